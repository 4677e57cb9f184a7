/*
 * Checks the text helpers around a person record: relation words are cut from names, and a
 * trailing 公 or 祖 is exchanged with the one-letter markers G and Z. Most cases sit in tables that
 * feed parameterised tests. The encoding tests pass a callback that talks to them through two
 * globals, so these are set before each call. The last tests cover resetting, copying and marked
 * text groups.
 */
#include "textengine/PersonRecord.h"

#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits or underscores.
struct KinCase {
    const char* name;
    const wchar_t* phrase;
    const wchar_t* bare;
};
class KinshipWords : public ::testing::TestWithParam<KinCase> {};

TEST_P(KinshipWords, LeaveTheBareName) {
    KString p(GetParam().phrase);
    StripKinshipWords(p);
    EXPECT_EQ(Wide(p), std::wstring(GetParam().bare));
}

// Words in front and notes behind both go: 从堂兄王五（早卒） loses 从堂兄 and the bracketed note and leaves
// 王五.
INSTANTIATE_TEST_SUITE_P(Table, KinshipWords,
                         ::testing::Values(KinCase{"brother", L"胞弟王五", L"王五"},
                                           KinCase{"cousinWithNote", L"从堂兄王五（早卒）", L"王五"},
                                           KinCase{"branchDescendant", L"某某支下王五", L"王五"},
                                           KinCase{"nephew", L"胞侄王九", L"王九"},
                                           KinCase{"sonInLaw", L"赘婿王九", L"王九"},
                                           KinCase{"leadingNephewCharacter", L"侄王九", L"王九"},
                                           KinCase{"plainName", L"王九", L"王九"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HonorificMarker, StripAndDisplay) {
    KString out;
    EXPECT_EQ(Wide(StripHonorificSuffix(out, KString(L"德G"))), L"德");
    EXPECT_EQ(Wide(StripHonorificSuffix(out, KString(L"G"))), L"");
    EXPECT_EQ(Wide(StripHonorificSuffix(out, KString(L"德GZ"))), L"德G");  // only the last marker goes
    // A written-out 公 is no marker and stays.
    EXPECT_EQ(Wide(StripHonorificSuffix(out, KString(L"德公"))), L"德公");
    EXPECT_EQ(Wide(DisplayName(out, KString(L"德Z"))), L"德祖");
    EXPECT_EQ(Wide(DisplayName(out, KString(L"德G"))), L"德公");
    EXPECT_EQ(Wide(DisplayName(out, KString(L"德明"))), L"德明");
}

// Keeps the pointer, not a copy, so the question's text must still exist after the encoding call
// returns.
const wchar_t* g_asked = nullptr;
bool g_answer = false;
bool Answer(const wchar_t* question) {
    g_asked = question;
    return g_answer;
}

struct EncodeCase {
    const char* name;
    const wchar_t* before;
    bool answer;
    bool asks;
    const wchar_t* after;
};
class HonorificEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(HonorificEncoding, AsksForShortNamesOnly) {
    const EncodeCase& c = GetParam();
    // Cleared so that a question from an earlier case cannot count as one asked here.
    g_asked = nullptr;
    g_answer = c.answer;
    KString name(c.before);
    EncodeHonorificSuffix(name, Answer);
    EXPECT_EQ(Wide(name), std::wstring(c.after));
    EXPECT_EQ(g_asked != nullptr, c.asks);
}

// Where no question is expected, the answer is set against the expected result: 王德公 is encoded
// despite a no, and 德明 stays despite a yes.
INSTANTIATE_TEST_SUITE_P(Table, HonorificEncoding,
                         ::testing::Values(EncodeCase{"twoCharactersYes", L"德公", true, true, L"德G"},
                                           EncodeCase{"twoCharactersNo", L"德公", false, true, L"德公"},
                                           EncodeCase{"oneCharacterAsks", L"公", true, true, L"G"},
                                           EncodeCase{"threeCharactersWithoutAsking", L"王德公", false, false,
                                                      L"王德G"},
                                           EncodeCase{"ancestor", L"德祖", true, true, L"德Z"},
                                           EncodeCase{"otherLastCharacter", L"德明", true, false, L"德明"},
                                           EncodeCase{"empty", L"", true, false, L""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HonorificEncodingQuestion, NamesTheCharacter) {
    g_answer = false;
    KString name(L"德祖");
    EncodeHonorificSuffix(name, Answer);
    ASSERT_NE(g_asked, nullptr);
    EXPECT_EQ(std::wstring(g_asked), L"系统发现谱名的最后一个字为“祖”字，请问是对他的尊称吗？");
}

TEST(PersonRecordReset, ClearsEveryTextAndSetsTheNoneValues) {
    PersonRecord r;
    r.sb_pname = L"子明";
    // Index 5 is the last of the six lists, so a reset that stops early is noticed.
    r.sb_zi[5] = L"/甲/";
    r.sb_id = 9;
    r.sb_bei = 3;
    r.sb_detail = 4;
    ASSERT_TRUE(r.sb_photo1.Set("ab", 2));
    r.Reset();
    EXPECT_TRUE(r.sb_pname.IsEmpty());
    EXPECT_TRUE(r.sb_zi[5].IsEmpty());
    EXPECT_EQ(r.sb_id, 0);
    EXPECT_EQ(r.sb_bei, -1);
    EXPECT_EQ(r.sb_detail, -1);
    EXPECT_EQ(r.sb_sxid, -1);
    EXPECT_EQ(r.sb_yxid, -1);
    EXPECT_EQ(r.sb_photo1.GetLength(), 0);
}

TEST(PersonRecordCopy, IsIndependent) {
    PersonRecord a;
    a.sb_min = L"王五";
    PersonRecord b = a;
    b.sb_min += L"六";
    EXPECT_EQ(Wide(a.sb_min), L"王五");
    EXPECT_EQ(Wide(b.sb_min), L"王五六");
}

TEST(NameKindGroups, AreRunMarkedLabelAndValue) {
    // The literals are split because a hex escape takes in every hex digit after it: \x01 followed
    // directly by d would become the single character \x1d.
    EXPECT_EQ(Wide(MakeNameKindGroup(L"讳", KString(L"某"))),
              L"\x01"
              L"d讳\x02"
              L"d\x01"
              L"e某\x02"
              L"e");
}

}  // namespace
