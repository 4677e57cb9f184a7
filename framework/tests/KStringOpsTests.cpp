/*
 * Tests the KString operations for fields, replacing, cutting, trimming and searching, and the
 * conversion between simplified and traditional Chinese. Tables of cases cover operations with
 * many index variants, and single tests cover sequences where one call works on the result of the
 * one before. Besides the text, several tests compare buffer addresses, because copies share one
 * buffer until one of them is changed. Texts with a zero unit inside show which operations stop
 * there and which use the full length.
 */
#include "framework/KString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built from the stored length, so that units behind a zero unit take part in the comparison.
std::wstring W(const KString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

struct FieldCase {
    const char* name;
    const wchar_t* text;
    int index;
    const wchar_t* field;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class StringGetField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(StringGetField, ByUnitAndByText) {
    const FieldCase& c = GetParam();
    KString text(c.text);
    EXPECT_EQ(W(text.GetField(c.index, L',')), c.field);
    // The same fields with a two-unit separator.
    KString wide(c.text);
    // Repeats the case with "||" as separator, so the second half of this test also relies on
    // Replace working.
    wide.Replace(L",", L"||");
    KString wideField(c.field);
    wideField.Replace(L",", L"||");  // only the whole text holds separators
    EXPECT_EQ(W(wide.GetFieldStr(c.index, L"||")), W(wideField));
}

// An index past the last field gives the same empty text as an empty field, so callers cannot tell
// the two apart by the result. A negative index returns the whole text.
INSTANTIATE_TEST_SUITE_P(Table, StringGetField,
                         ::testing::Values(FieldCase{"first", L"a,b,,c", 0, L"a"},
                                           FieldCase{"emptyBetweenSeparators", L"a,b,,c", 2, L""},
                                           FieldCase{"last", L"a,b,,c", 3, L"c"},
                                           FieldCase{"pastLast", L"a,b,,c", 4, L""},
                                           FieldCase{"negativeIsWhole", L"a,b,,c", -1, L"a,b,,c"},
                                           FieldCase{"noSeparator", L"王五", 0, L"王五"},
                                           FieldCase{"trailingSeparatorGivesEmptyLast", L"a,", 1, L""},
                                           FieldCase{"leadingSeparatorGivesEmptyFirst", L",a", 0, L""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The count is the number of separators plus one, except that an empty text has no fields.
// "a||b||" has two separators and so three fields, the last one empty.
TEST(StringFields, CountsOfFields) {
    EXPECT_EQ(KString().GetFieldCount(L','), 0);
    EXPECT_EQ(KString(L"abc").GetFieldCount(L','), 1);
    EXPECT_EQ(KString(L",").GetFieldCount(L','), 2);
    EXPECT_EQ(KString(L"a||b||").GetFieldCountStr(L"||"), 3);
    EXPECT_EQ(KString().GetFieldCountStr(L"||"), 0);
    EXPECT_EQ(KString(L"aaaa").CountStr(L"aa"), 2);  // no overlaps
    EXPECT_EQ(KString(L"a,b,,c").Count(L','), 3);
}

TEST(StringFields, FieldOfTextWithZeroUnitStopsThere) {
    // GetField stops at the zero unit, so field 1 is "b" and field 2 is empty, while CountStr
    // below goes on and finds the second comma too.
    const wchar_t units[] = {L'a', L',', L'b', 0, L',', L'c'};
    KString text(units, 6);
    EXPECT_EQ(W(text.GetField(1, L',')), L"b");
    EXPECT_EQ(W(text.GetField(2, L',')), L"");
    EXPECT_EQ(text.CountStr(L","), 2);
}

struct SetFieldCase {
    const char* name;
    const wchar_t* text;
    int index;
    const wchar_t* value;
    const wchar_t* result;
};
void PrintTo(const SetFieldCase& c, std::ostream* os) { *os << c.name; }

class StringSetField : public ::testing::TestWithParam<SetFieldCase> {};

TEST_P(StringSetField, ReplacesOrAppends) {
    KString text(GetParam().text);
    text.SetField(GetParam().index, L',', GetParam().value);
    EXPECT_EQ(W(text), GetParam().result);
}

// Missing separators are added until the field exists. "a,b" ends with field 1, so setting field 3
// appends two commas and then the value, and an empty text needs two commas for field 2.
INSTANTIATE_TEST_SUITE_P(Table, StringSetField,
                         ::testing::Values(SetFieldCase{"appendsMissingFields", L"a,b", 3, L"x", L"a,b,,x"},
                                           SetFieldCase{"replacesMiddle", L"a,b,c", 1, L"y", L"a,y,c"},
                                           SetFieldCase{"fillsEmptyLast", L"a,", 1, L"x", L"a,x"},
                                           SetFieldCase{"replacesFirst", L"a,b", 0, L"zz", L"zz,b"},
                                           SetFieldCase{"intoEmptyText", L"", 2, L"q", L",,q"},
                                           SetFieldCase{"negativeChangesNothing", L"a,b", -1, L"q", L"a,b"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    const wchar_t* text;
    // Units from start up to but not including end are removed, so 1 to 3 in "abcd" takes out
    // "bc".
    int start, end;
    const wchar_t* insert;
    const wchar_t* result;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class StringReplaceRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(StringReplaceRange, RemovesThenInserts) {
    const RangeCase& c = GetParam();
    KString text(c.text);
    text.ReplaceRange(c.start, c.end, c.insert);
    EXPECT_EQ(W(text), c.result);
}

// A negative end removes nothing and inserts at start. A negative start inserts at the front and
// also removes nothing, even with end 2. An end past the length is cut back to it, and a start
// past the length appends.
INSTANTIATE_TEST_SUITE_P(Table, StringReplaceRange,
                         ::testing::Values(RangeCase{"middle", L"abcd", 1, 3, L"X", L"aXd"},
                                           RangeCase{"negativeEndInserts", L"abcd", 2, -1, L"X", L"abXcd"},
                                           RangeCase{"endPastLength", L"abcd", 2, 99, L"X", L"abX"},
                                           RangeCase{"negativeStartPrepends", L"abcd", -3, 2, L"X", L"Xabcd"},
                                           RangeCase{"startPastLengthAppends", L"abcd", 9, 12, L"X", L"abcdX"},
                                           RangeCase{"nullTextDeletes", L"abcd", 0, 2, nullptr, L"cd"},
                                           RangeCase{"wholeText", L"abcd", 0, 4, L"", L""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* oldText;
    const wchar_t* newText;
    const wchar_t* result;
    // The number of replacements that Replace must return.
    int count;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class StringReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplace, EveryOccurrenceOnce) {
    const ReplaceCase& c = GetParam();
    KString text(c.text);
    EXPECT_EQ(text.Replace(c.oldText, c.newText), c.count);
    EXPECT_EQ(W(text), c.result);
}

// The search goes on behind the inserted text; replacing a by ab would otherwise find its own a
// again without end. Occurrences do not overlap, so "aaaa" holds "aa" twice. An empty or null
// search text matches nothing, and a null replacement deletes.
INSTANTIATE_TEST_SUITE_P(Table, StringReplace,
                         ::testing::Values(ReplaceCase{"insertedTextNotSearchedAgain", L"aaa", L"a", L"ab", L"ababab",
                                                       3},
                                           ReplaceCase{"nonOverlapping", L"aaaa", L"aa", L"b", L"bb", 2},
                                           ReplaceCase{"shrinks", L"无考失考无考", L"无考", L"", L"失考", 2},
                                           ReplaceCase{"nullNewDeletes", L"a-b-c", L"-", nullptr, L"abc", 2},
                                           ReplaceCase{"allGone", L"xx", L"x", nullptr, L"", 2},
                                           ReplaceCase{"absent", L"abc", L"x", L"y", L"abc", 0},
                                           ReplaceCase{"emptyOld", L"abc", L"", L"y", L"abc", 0},
                                           ReplaceCase{"nullOld", L"abc", nullptr, L"y", L"abc", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringReplace, AbsentTextLeavesSharedBufferShared) {
    KString a(L"abc");
    KString b(a);
    EXPECT_EQ(b.Replace(L"x", L"y"), 0);
    // Equal addresses mean that both strings still share one buffer. A replacement that changes
    // nothing must not split them, and that includes replacing a character by itself.
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(b.ReplaceChar(L'q', L'q'), 0);
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(b.Replace(L"b", L"B"), 1);
    EXPECT_EQ(W(a), L"abc");
    EXPECT_EQ(W(b), L"aBc");
}

TEST(StringReplace, TextFromInsideTheBuffer) {
    KString s(L"abcabc");
    // Both arguments point into the buffer being changed, so their text has to survive until the
    // replacing is done. Two occurrences become six units each, 12 in all.
    s.Replace(s.GetString() + 3, s.GetString());  // "abc" by "abcabc"
    EXPECT_EQ(W(s), L"abcabcabcabc");
    KString t(L"xy");
    // The source is again the string's own buffer: "xy" goes between x and y.
    t.Insert(1, t.GetString(), 2);
    EXPECT_EQ(W(t), L"xxyy");
}

TEST(StringCutting, MidLeftRight) {
    KString abcd(L"abcd");
    EXPECT_EQ(W(abcd.Mid(2, 100)), L"cd");
    EXPECT_EQ(W(abcd.Mid(5, 1)), L"");
    // A negative start moves to 0 without shortening the count, so two units come back, not one.
    EXPECT_EQ(W(abcd.Mid(-1, 2)), L"ab");
    EXPECT_EQ(W(abcd.Mid(1, -2)), L"");
    EXPECT_EQ(W(abcd.MidFrom(3)), L"d");
    EXPECT_EQ(W(abcd.Right(2)), L"cd");
    EXPECT_EQ(W(abcd.Left(-4)), L"");
    // A cut that covers the whole text returns the same buffer instead of a copy.
    EXPECT_EQ(abcd.Left(10).GetString(), abcd.GetString());  // shares the buffer
    EXPECT_EQ(abcd.Right(4).GetString(), abcd.GetString());
    EXPECT_EQ(abcd.Mid(0, 4).GetString(), abcd.GetString());
    // Stops at the first unit found in the set, here c, whatever the order inside the set.
    EXPECT_EQ(W(abcd.SpanExcluding(L"dc")), L"ab");
}

TEST(StringCutting, CharactersCountSurrogatePairsOnce) {
    // U+20000 lies outside the 16-bit range and takes two units, so the text has 4 units but 3
    // characters. LeftChars(2) must therefore return 3 units and not cut the pair in half.
    KString text(L"a\U00020000b");  // a, one pair, b
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(text.GetCharCount(), 3);
    EXPECT_EQ(W(text.LeftChars(2)), L"a\U00020000");
    EXPECT_EQ(W(text.LeftChars(1)), L"a");
    EXPECT_EQ(W(text.LeftChars(9)), W(text));
}

TEST(StringChanging, DeleteInsertRemove) {
    KString s(L"abcdef");
    // The negative index moves to 0 and the count stays 2, so "ab" goes.
    s.Delete(-2, 2);
    EXPECT_EQ(W(s), L"cdef");
    s.Delete(2, 100);
    EXPECT_EQ(W(s), L"cd");
    s.Delete(5, 1);
    EXPECT_EQ(W(s), L"cd");
    // An index past the end appends and a negative one inserts at the front. The result is the new
    // length.
    EXPECT_EQ(s.InsertChar(99, L'e'), 3);
    EXPECT_EQ(s.InsertChar(-1, L'b'), 4);
    EXPECT_EQ(W(s), L"bcde");
    // The last argument limits how much is inserted, so just "XY" of "XYZ" arrives.
    EXPECT_EQ(s.Insert(2, L"XYZ", 2), 6);
    EXPECT_EQ(W(s), L"bcXYde");
    EXPECT_EQ(s.Insert(0, nullptr), 6);
    EXPECT_EQ(s.Insert(0, L"12", 0), 8);  // a length below 1 takes the whole text
    EXPECT_EQ(W(s), L"12bcXYde");
    KString many(L"a-b-c");
    EXPECT_EQ(many.Remove(L'-'), 2);
    EXPECT_EQ(W(many), L"abc");
    EXPECT_EQ(many.ReplaceChar(L'b', L'x'), 1);
    EXPECT_EQ(W(many), L"axc");
}

TEST(StringChanging, InsertIntoSharedLeavesOtherHolder) {
    KString a(L"abc");
    KString b(a);
    // The insertion must first give b a buffer of its own, or a would change with it.
    b.InsertChar(1, L'X');
    EXPECT_EQ(W(a), L"abc");
    EXPECT_EQ(W(b), L"aXbc");
}

TEST(StringChanging, CaseAndReverse) {
    KString s(L"AbZ王É");
    s.MakeLower();
    EXPECT_EQ(W(s), L"abz王É");  // only A to Z fold
    const wchar_t units[] = {L'a', L'b', L'c', 0, L'd'};
    KString r(units, 5);
    // Reverses the text up to the first zero unit; the zero and the d behind it stay in place.
    r.MakeReverse();
    EXPECT_EQ(W(r), std::wstring(L"cba\0d", 5));
}

TEST(StringChanging, Trimming) {
    KString s(L"xxabxx");
    // The result tells whether something was removed, so a second call on the trimmed text gives
    // false.
    EXPECT_TRUE(s.TrimLeftChar(L'x'));
    EXPECT_FALSE(s.TrimLeftChar(L'x'));
    EXPECT_TRUE(s.TrimRightChar(L'x'));
    EXPECT_EQ(W(s), L"ab");
    KString p(L"，。王五。，");
    // The argument is a set of characters, not a prefix; both marks go although they stand in the
    // other order in the text.
    EXPECT_TRUE(p.TrimLeftSet(L"。，"));
    EXPECT_TRUE(p.TrimRightSet(L"。，"));
    EXPECT_EQ(W(p), L"王五");
    KString empty;
    EXPECT_FALSE(empty.TrimRightSet(L"a"));
    EXPECT_FALSE(empty.TrimLeftSet(L"a"));
}

TEST(StringChanging, PrefixAndSuffix) {
    KString s(L"cde");
    // A suffix longer than the text must be turned down before comparing, since its start would
    // lie in front of the buffer.
    EXPECT_FALSE(s.RemoveSuffix(L"abcde"));
    EXPECT_EQ(W(s), L"cde");
    // Empty and null texts count as not found, so nothing is removed and the result is false.
    EXPECT_FALSE(s.RemoveSuffix(L""));
    EXPECT_FALSE(s.RemovePrefix(nullptr));
    EXPECT_TRUE(s.RemoveSuffix(L"de"));
    EXPECT_EQ(W(s), L"c");
    KString name(L"王氏宗谱");
    EXPECT_TRUE(name.RemovePrefix(L"王氏"));
    EXPECT_EQ(W(name), L"宗谱");
    EXPECT_FALSE(name.RemovePrefix(L"谱"));
}

TEST(StringSearching, ForwardFinds) {
    KString s(L"abcdab");
    EXPECT_EQ(s.FindChar(L'b'), 1);
    EXPECT_EQ(s.FindChar(L'b', 2), 5);
    // Index 6 is the length of the text, which leaves nothing to search.
    EXPECT_EQ(s.FindChar(L'a', 6), -1);
    EXPECT_EQ(s.FindOneOf(L"dc", 0), 2);
    EXPECT_EQ(s.FindOneOf(L"xy", 0), -1);
    EXPECT_EQ(s.Find(L"da"), 3);
    EXPECT_EQ(s.FindFrom(L"ab", 1), 4);
    // An empty text is found right at the start index, even at the end of the text, but no longer
    // beyond it.
    EXPECT_EQ(KString(L"abcd").FindFrom(L"", 2), 2);
    EXPECT_EQ(KString(L"abcd").FindFrom(L"", 4), 4);
    EXPECT_EQ(KString(L"abcd").FindFrom(L"a", 5), -1);
    EXPECT_EQ(KString(L"xabcx").FindNoCase(L"ABC"), 1);
    EXPECT_EQ(KString(L"xÉx").FindNoCase(L"é"), -1);  // only A to Z fold
}

TEST(StringSearching, BackwardFinds) {
    KString s(L"abcab");
    EXPECT_EQ(s.ReverseFindStr(L"ab"), 3);
    // The occurrence at 3 lies behind the start index 2, so the one at 0 is the answer.
    EXPECT_EQ(s.ReverseFindStr(L"ab", 2), 0);
    EXPECT_EQ(s.ReverseFindStr(L"ab", -2), -1);
    // Backwards an empty text is not found, unlike in FindFrom.
    EXPECT_EQ(s.ReverseFindStr(L""), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 3);
    EXPECT_EQ(s.ReverseFind(L'a', 2), 0);
    // A start index past the end is taken as the end.
    EXPECT_EQ(s.ReverseFind(L'b', 99), 4);
    EXPECT_EQ(KString().ReverseFind(L'a'), -1);
    EXPECT_EQ(s.ReverseFindOneOf(L"c"), 2);
    EXPECT_EQ(s.ReverseFindOneOf(L"b", 3), 1);
    const wchar_t units[] = {L'a', 0, L'a'};
    EXPECT_EQ(KString(units, 3).ReverseFind(L'a'), 0);  // up to the first zero unit
}

TEST(StringFields, ExtractFieldOfCText) {
    KString out(L"keep");
    // Without a source text the output keeps its old content.
    EXPECT_FALSE(ExtractField(out, nullptr, 0, L','));
    EXPECT_EQ(W(out), L"keep");
    EXPECT_TRUE(ExtractField(out, L"whole", 0, L','));
    EXPECT_EQ(W(out), L"whole");
    EXPECT_TRUE(ExtractField(out, L"a,b,c", 2, L','));
    EXPECT_EQ(W(out), L"c");
    // An empty field that exists gives true; the missing field 3 below gives false and also
    // empties the output. Callers need the result to tell the two apart.
    EXPECT_TRUE(ExtractField(out, L"a,,c", 1, L','));
    EXPECT_EQ(W(out), L"");
    EXPECT_FALSE(ExtractField(out, L"a,b", 3, L','));
    EXPECT_TRUE(out.IsEmpty());
}

struct ScriptCase {
    const char* name;
    const wchar_t* simplified;
    const wchar_t* traditional;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ChineseScript : public ::testing::TestWithParam<ScriptCase> {};

// Each row is converted in both directions, so a new row must use characters that map back to
// exactly the same text.
TEST_P(ChineseScript, BothWays) {
    EXPECT_EQ(W(ToTraditionalChinese(GetParam().simplified)), GetParam().traditional);
    EXPECT_EQ(W(ToSimplifiedChinese(GetParam().traditional)), GetParam().simplified);
}

INSTANTIATE_TEST_SUITE_P(Table, ChineseScript,
                         ::testing::Values(ScriptCase{"surnames", L"陈东刘", L"陳東劉"},
                                           ScriptCase{"genealogyWords", L"宗谱世系传记", L"宗譜世系傳記"},
                                           ScriptCase{"dateWords", L"四十五年殁于", L"四十五年歿於"},
                                           ScriptCase{"unchangedText", L"王五 ABC 123", L"王五 ABC 123"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChineseScript, LengthAndEmptyText) {
    // The length limits how many units of the source are converted, so the third character is left
    // out.
    EXPECT_EQ(W(ToTraditionalChinese(L"陈东刘", 2)), L"陳東");
    EXPECT_EQ(W(ToSimplifiedChinese(L"陳東劉", 1)), L"陈");
    EXPECT_TRUE(ToTraditionalChinese(L"").IsEmpty());
    EXPECT_TRUE(ToTraditionalChinese(nullptr).IsEmpty());
}

}  // namespace
