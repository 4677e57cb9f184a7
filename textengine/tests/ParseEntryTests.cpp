/*
 * Runs the parser over the rows of kEntryCases and compares the return value, the error code and
 * either the whole record or the message. Single tests then cover what one row cannot show: reuse
 * of an engine and record, turning placeholders back into clauses, the keyword search and the
 * trimming of punctuation.
 */
#include "textengine/GenealogyTextEngine.h"

#include "textengine/WideText.h"
#include "textengine/tests/ParserTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using parsertable::Describe;
using parsertable::EntryCase;
using parsertable::kEntryCases;

class ParseEntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ParseEntryTable, GivesRecordOrError) {
    const EntryCase& c = GetParam();
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(c.text);
    EXPECT_EQ(engine.ParseEntry(text, &r, c.noFather), c.result);
    EXPECT_EQ(engine.GetErrorCode(), c.code);
    // The branch follows the return value, not the code, because a successful parse may still
    // leave a warning code.
    if (c.result == 1) {
        EXPECT_EQ(Describe(r), std::wstring(c.expected));
    } else {
        // Stops here on a null message, since building a std::wstring from a null pointer is
        // undefined.
        ASSERT_NE(ParseErrorText(c.code), nullptr);
        EXPECT_EQ(std::wstring(ParseErrorText(engine.GetErrorCode())), std::wstring(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseEntryTable, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseEntryState, ResetBeforeEachParse) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString first(L"王五（子明），李四长子，字子云，生子一/王六/");
    ASSERT_EQ(engine.ParseEntry(first, &r, false), 1);
    KString second(L"赵六，钱七次子");
    ASSERT_EQ(engine.ParseEntry(second, &r, false), 1);
    // The second text has no courtesy name and no sons, so anything left from the first parse
    // would appear as an extra line.
    EXPECT_EQ(Describe(r), L"bei=2\nmin=赵六\nfu=钱七\n");
}

TEST(ExpandPlaceholdersOf, RestoresTheClauses) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(L"王五，李四长子，娶陈氏，生子二/王六/王七/，生女一/秀英/，养子一/王八/，立胞弟王五之子王九为嗣");
    ASSERT_EQ(engine.ParseEntry(text, &r, false), 1);
    ExpandPlaceholders(r);
    EXPECT_EQ(Wide(r.sb_text), L"，娶陈氏，生子二/王六/王七/，生女一/秀英/，养子一/王八/，立胞弟王五之子王九为嗣");
}

TEST(ExpandPlaceholdersOf, AdoptedFormOfASonsList) {
    PersonRecord r;
    r.sb_zi[0] = L"/王六/";
    // The record holds only the name list, so the count 一 in the result comes from the one name in
    // it. The ^1^ form draws on the first sons list but is worded 养子.
    r.sb_text = L"，^1^";
    ExpandPlaceholders(r);
    EXPECT_EQ(Wide(r.sb_text), L"，养子一/王六/");
}

TEST(FieldKeywordSearch, KeywordWithItsCommaBeatsTheStopAtTheSameStart) {
    int index = -1, id = -1, end = -1;
    // The comma is at index 2 and 号 at 3, so the match starts at 2 and ends at 4, where the value
    // 竹林 begins.
    EXPECT_EQ(FindFieldKeyword(KString(L"子云，号竹林"), &index, &id, 0, &end), 2);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(FindFieldKeyword(KString(L"子云"), &index, &id, 0, &end), -1);
    EXPECT_EQ(FindFieldKeyword(KString(L"甲乙\\字丙"), &index, &id, 0, &end), -1);
}

TEST(PunctuationTrimming, AtMostOneOfEachInOrder) {
    KString a(L"，。；：、，王");
    // One each of ，。；：、 is removed; the second comma stays because the comma has already had its
    // turn.
    TrimLeadingPunctuation(a);
    EXPECT_EQ(Wide(a), L"，王");
    KString b(L"王。，");
    TrimTrailingPunctuation(b);
    EXPECT_EQ(Wide(b), L"王");
    KString c(L"王，。");  // the comma goes first, so the full stop before it stays
    TrimTrailingPunctuation(c);
    EXPECT_EQ(Wide(c), L"王，");
}

}  // namespace
