/*
 * Checks the texts composed from a PersonRecord: on screen, in charts, in print and as the
 * export's entry head. Person builds a record, and many tests run it through ComposeGenealogyText
 * with a ComposeOptions bound to a LayoutSettings. Placeholders in sb_text, such as <1> or YANGZI,
 * are filled from the name lists of the record. The passes for era dates, spouse clauses and Su
 * notes are also called directly on a std::wstring, which they edit in place. The relation words
 * of ComposeEntryHead are looked up again to see that they lead back to their codes.
 */
#include "textengine/Composer.h"

#include "settings/LayoutSettings.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/RelationCodes.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A record as the parser stores it, built field by field.
PersonRecord Person(const wchar_t* father, int relation, const wchar_t* text) {
    PersonRecord r;
    r.Reset();
    r.sb_min = L"王五";
    r.sb_fu = father;
    r.sb_bei = static_cast<std::int16_t>(relation);
    r.sb_text = text;
    return r;
}

// The test framework makes a new fixture for each TEST_F, so m_layout starts fresh there; within
// one test the settings add up.
class Composing : public ::testing::Test {
protected:
    // adjust is a plain function pointer, so the lambdas passed in cannot capture. It runs after
    // the defaults are set, which lets a test replace nameOrder.
    std::wstring Compose(const PersonRecord& r, void (*adjust)(ComposeOptions&) = nullptr) {
        ComposeOptions o(m_layout);
        o.SetDefaultNameOrder();
        o.person = &r;
        if (adjust) adjust(o);
        return ComposeGenealogyText(o);
    }
    LayoutSettings m_layout;
};

// ---- the screen form ----------------------------------------------------------

TEST_F(Composing, SonsAreRankedOnScreen) {
    m_layout.Set(layout::kSonSeniorityWords, true);
    PersonRecord r = Person(L"李四", 1, L"，娶陈氏，<1>");
    // Slashes separate the names, and the names are counted: /甲/乙/ becomes 生子二. The youngest word
    // replaces the rank of the last son, so four sons read 长, 次, 三, 幼.
    r.sb_zi[0] = L"/甲/乙/";
    EXPECT_EQ(Compose(r), L"李四长子，娶陈氏，生子二：长甲、次乙。");
    m_layout.Set(layout::kYoungestChildWords, true);
    EXPECT_EQ(Compose(r), L"李四长子，娶陈氏，生子二：长甲、幼乙。");
    r.sb_zi[0] = L"/甲/乙/丙/丁/";
    EXPECT_EQ(Compose(r), L"李四长子，娶陈氏，生子四：长甲、次乙、三丙、幼丁。");
}

TEST_F(Composing, ClauseInTheMiddleKeepsItsComma) {
    m_layout.Set(layout::kSonSeniorityWords, true);
    PersonRecord r = Person(L"李四", 1, L"，娶陈氏<1>，葬祖山");
    r.sb_zi[0] = L"/甲/乙/";
    EXPECT_EQ(Compose(r), L"李四长子，娶陈氏，生子二：长甲、次乙，葬祖山。");
}

TEST_F(Composing, UnrankedSonsAndDaughters) {
    PersonRecord r = Person(L"李四", 2, L"，<1>，{1}");
    r.sb_zi[0] = L"/甲/乙/";
    r.sb_nv[0] = L"/秀英/秀兰适张门/";
    EXPECT_EQ(Compose(r), L"李四次子，生子二：甲、乙，生女二：秀英、秀兰适张门。");
    m_layout.Set(layout::kDaughterSeniorityWords, true);
    EXPECT_EQ(Compose(r), L"李四次子，生子二：甲、乙，生女二：长名秀英、次名秀兰适张门。");
    // A rank takes 名 before a name but 女 before an entry that opens with 适, which tells her
    // marriage and not her own name.
    r.sb_nv[0] = L"/秀英/适张门/";
    EXPECT_EQ(Compose(r), L"李四次子，生子二：甲、乙，生女二：长名秀英、次女适张门。");
}

TEST_F(Composing, DaughterKnownByHerMarriage) {
    PersonRecord r = Person(L"李四", 1, L"，{1}");
    r.sb_nv[0] = L"/适王/";
    m_layout.Set(layout::kDaughterSeniorityWords, true);
    EXPECT_EQ(Compose(r), L"李四长子，生女一：适王。");
    m_layout.Set(layout::kDaughtersWithoutSheng, true);
    EXPECT_EQ(Compose(r), L"李四长子，女一适王。");
}

TEST_F(Composing, SpecialClausesAndHeirs) {
    // YANGZI, JINV and #1# are placeholders for sb_yangzi, sb_jinv and sb_sizi1. With omitChildren
    // the two child clauses go together with their commas, while the heir sentence stays and loses
    // just the name.
    PersonRecord r = Person(L"李四", 1, L"，YANGZI，立胞弟王五之子#1#为嗣，JINV");
    r.sb_yangzi = L"/王八/";
    r.sb_sizi1 = L"/王九/";
    r.sb_jinv = L"/秀英/";
    EXPECT_EQ(Compose(r), L"李四长子，养子一：王八，立胞弟王五之子王九为嗣，继女一：秀英。");
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.omitChildren = true; }), L"李四长子，立胞弟王五之子为嗣。");
}

TEST_F(Composing, FullStops) {
    EXPECT_EQ(Compose(Person(L"李四", 1, L"，葬祖山")), L"李四长子，葬祖山。");
    EXPECT_EQ(Compose(Person(L"李四", 1, L"，葬祖山，")), L"李四长子，葬祖山。");
    EXPECT_EQ(Compose(Person(L"李四", 1, L"，葬祖山！")), L"李四长子，葬祖山！");
    EXPECT_EQ(Compose(Person(L"李四", 1, L"，葬祖山※")), L"李四长子，葬祖山。※");
    EXPECT_EQ(Compose(Person(L"李四", 1, L"")), L"李四长子。");
}

TEST_F(Composing, UnknownFatherGivesNoFatherPhrase) {
    PersonRecord r = Person(L"失讳", 1, L"，葬祖山");
    r.sb_zihao1 = L"子云";
    EXPECT_EQ(Compose(r), L"字子云，葬祖山。");
    r.sb_fu = L"○○";
    EXPECT_EQ(Compose(r), L"字子云，葬祖山。");
}

TEST_F(Composing, FatherPhraseShowsTheHonorificAndMarks) {
    // A closing G is written as 公. The first flag adds 公 to a name without it, the second puts the
    // marked run fff between the father's name and the relation word.
    PersonRecord r = Person(L"德G", 1, L"");
    EXPECT_EQ(ComposeFatherPhrase(r, false, false, m_layout, false), L"德公长子");
    r.sb_fu = L"李四";
    EXPECT_EQ(ComposeFatherPhrase(r, true, false, m_layout, false), L"李四公长子");
    EXPECT_EQ(ComposeFatherPhrase(r, false, true, m_layout, false),
              L"李四\x01\u0384"
              L"fff\x02\u0384长子");
    r.sb_bei = 0;
    m_layout.Set(layout::kZiForZhiZi, true);
    EXPECT_EQ(ComposeFatherPhrase(r, false, false, m_layout, false), L"李四子");
    r.sb_bei = -1;
    r.sb_fu = L"李四之女";
    EXPECT_EQ(ComposeFatherPhrase(r, false, false, m_layout, false), L"李四女");
    EXPECT_EQ(ComposeFatherPhrase(r, false, false, m_layout, true), L"李四之女");
}

TEST_F(Composing, NameFieldsInTheGenealogysOrder) {
    PersonRecord r = Person(L"李四", 1, L"，葬祖山");
    r.sb_zihao1 = L"子云";
    r.sb_hao1 = L"竹林";
    r.sb_hangji = L"三";
    // The groups are stored in another order than the one expected below, so the output follows
    // the name order and not the storage. 原派 is also the start of 原派名, and the two must be told
    // apart.
    r.sb_hui = MakeNameKindGroup(L"讳", KString(L"某")) + MakeNameKindGroup(L"原派名", KString(L"德")) +
               MakeNameKindGroup(L"原派", KString(L"文"));
    EXPECT_EQ(Compose(r), L"李四长子，行三，原派文，原派名德，讳某，字子云，号竹林，葬祖山。");
    // 9 selects 号 and 6 selects 字; -1 ends the list, and a field not listed, such as 行三, is left
    // out.
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.nameOrder = {9, 6, -1}; }), L"李四长子，号竹林，字子云，葬祖山。");
    m_layout.Set(layout::kNameCaptionFont, FontSpec{L"黑体", 0});
    // The expected literal is split after \x01 and \x02 because a hex escape takes in all hex
    // digits that follow: \x01d would be one character.
    EXPECT_EQ(Compose(r,
                      [](ComposeOptions& o) {
                          o.nameOrder = {6, -1};
                          o.printLayout = true;
                      }),
              L"李四长子，\x01"
              L"d字\x02"
              L"d子云，葬祖山。");
    r.sb_hui = MakeNameKindGroup(L"官名", KString(L"翰林"));
    m_layout.Set(layout::kOfficialNameContentOnly, true);
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.nameOrder = {13, -1}; }), L"李四长子，翰林，葬祖山。");
}

TEST_F(Composing, HeadSplitsAtTheTabAndRunsMarkTheHead) {
    PersonRecord r = Person(L"李四", 1, L"，葬祖山");
    r.sb_zihao1 = L"子云";
    EXPECT_EQ(Compose(r,
                      [](ComposeOptions& o) {
                          o.tabAfterHead = true;
                          o.headRun = true;
                      }),
              L"\x01"
              L"a李四长子\x02"
              L"a\t，字子云，葬祖山。");
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.headOnly = true; }), L"李四长子");
    r.sb_fu = L"";
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.tabAfterHead = true; }), L"\t字子云，葬祖山。");
}

// ---- chart text ------------------------------------------------------------------

TEST_F(Composing, ChartTextDropsPunctuationAndBreaksAtMarks) {
    PersonRecord r = Person(L"李四", 1, L"，娶陈氏※葬祖山，<1>");
    r.sb_zi[0] = L"/甲/乙/";
    r.sb_zihao1 = L"子云";
    // Commas disappear and ※ becomes a line break. Each child stands on a line of its own,
    // indented by two ideographic spaces.
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.chartText = true; }),
              L"李四长子\n字子云娶陈氏\n葬祖山\n生子二\n\u3000\u3000甲\n\u3000\u3000乙\n");
    // With child runs the indent gives way to a run around each name, and the first child follows
    // 生子二 without a break.
    EXPECT_EQ(Compose(r,
                      [](ComposeOptions& o) {
                          o.chartText = true;
                          o.childRunLines = o.chartChildRuns = true;
                      }),
              L"李四长子\n字子云娶陈氏\n葬祖山\n生子二\x01\x10甲\x02\x10\n\x01\x10乙\x02\x10\n");
}

TEST_F(Composing, MarksBecomeBreaksUnlessKept) {
    PersonRecord r = Person(L"李四", 1, L"，娶陈氏※，葬祖山");
    // The comma after ※ moves in front of it when marks are kept; when they turn into breaks it is
    // dropped.
    EXPECT_EQ(Compose(r), L"李四长子，娶陈氏，※葬祖山。");
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.keepMarks = false; }), L"李四长子，娶陈氏\n葬祖山。");
}

// ---- the print layout -----------------------------------------------------------------

struct EraCase {
    const char* name;
    int style;
    int mode;
    const wchar_t* expected;
};

class EraAnnotation : public ::testing::TestWithParam<EraCase> {};

TEST_P(EraAnnotation, OfEachMode) {
    const EraCase& c = GetParam();
    LayoutSettings layout;
    layout.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    PersonRecord r = Person(L"李四", 1, L"，道光三十年生，娶王氏");
    ComposeOptions o(layout);
    o.person = &r;
    o.printLayout = true;
    o.dateMode = c.mode;
    EXPECT_EQ(ComposeGenealogyText(o), std::wstring(L"李四长子，") + c.expected + L"生，娶王氏。");
}

// 道光 counts from 1821, so its 30th year is 1821 + 29 = 1850, a 庚戌 year. Mode 1 adds the cycle name
// alone, modes 2 to 5 also the year in round brackets, with or without 公元 and 年, and 6 and 9 put
// it in quotation marks. Style 5 writes Arabic digits and has brackets even in mode 7; style 9
// uses half-width brackets.
INSTANTIATE_TEST_SUITE_P(Table, EraAnnotation,
                         ::testing::Values(EraCase{"none", 0, 0, L"道光三十年"},
                                           EraCase{"ganzhiOnly", 0, 1, L"道光三十年庚戌"},
                                           EraCase{"year", 0, 2, L"道光三十年庚戌（一八五○）"},
                                           EraCase{"yearNian", 0, 3, L"道光三十年庚戌（一八五○年）"},
                                           EraCase{"commonEra", 0, 4, L"道光三十年庚戌（公元一八五○）"},
                                           EraCase{"commonEraNian", 0, 5, L"道光三十年庚戌（公元一八五○年）"},
                                           EraCase{"quotedYear", 0, 6, L"道光三十年庚戌“一八五○”"},
                                           EraCase{"quotedCommonEraNian", 0, 9, L"道光三十年庚戌“公元一八五○年”"},
                                           EraCase{"modernDigits", 5, 5, L"道光三十年庚戌（公元1850年）"},
                                           EraCase{"modernNoQuotes", 5, 7, L"道光三十年庚戌（1850年）"},
                                           EraCase{"bookBrackets", 9, 4, L"道光三十年庚戌(公元1850)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EraDates, VerbWithYuAndAnExistingGanzhi) {
    // 庚子 is already there, so that date gets the year alone, while 嘉庆十年 (1796 + 9 = 1805) gets
    // both parts.
    std::wstring t = L"，生于乾隆四十五年庚子三月初五日子时，殁于嘉庆十年";
    AnnotateEraDates(t, true, 5, 0);
    EXPECT_EQ(t, L"，生于乾隆四十五年庚子（公元一七八○年）三月初五日子时，殁于嘉庆十年乙丑（公元一八○五年）");
    std::wstring bracketed = L"，生于乾隆四十五年（1780）";
    AnnotateEraDates(bracketed, true, 5, 0);
    EXPECT_EQ(bracketed, L"，生于乾隆四十五年庚子（1780）");
    std::wstring firstYear = L"，咸丰元年生";
    AnnotateEraDates(firstYear, true, 5, 0);
    EXPECT_EQ(firstYear, L"，咸丰元年辛亥（公元一八五一年）生");
    std::wstring commonEra = L"，生于一九四九年";
    AnnotateEraDates(commonEra, true, 5, 0);
    EXPECT_EQ(commonEra.find(L"（"), std::wstring::npos);
}

struct SpouseCase {
    const char* name;
    std::uint32_t style;
    const wchar_t* expected;
};

class SpouseRuns : public ::testing::TestWithParam<SpouseCase> {};

TEST_P(SpouseRuns, OfEachStyle) {
    std::wstring t = L"，娶王氏，继配李氏，生子一";
    MarkSpouseClauses(t, GetParam().style);
    EXPECT_EQ(t, GetParam().expected);
}

// The bits are independent: 0x1 puts run 4 around the keyword, 0x2 a break before it, 0x10000 run
// 5 around the name and 0x20000 a break between keyword and name. 0x30003 sets all four, and the
// breaks stay outside the runs.
INSTANTIATE_TEST_SUITE_P(
    Table, SpouseRuns,
    ::testing::Values(
        SpouseCase{"keywordRun", 0x1, L"，\x01\x04娶\x02\x04王氏，\x01\x04继配\x02\x04李氏，生子一"},
        SpouseCase{"breakBeforeKeyword", 0x2, L"，\n娶王氏，\n继配李氏，生子一"},
        SpouseCase{"nameRun", 0x10000, L"，娶\x01\x05王氏\x02\x05，继配\x01\x05李氏\x02\x05，生子一"},
        SpouseCase{"breakAfterKeyword", 0x20000, L"，娶\n王氏，继配\n李氏，生子一"},
        SpouseCase{"bothRuns", 0x10001,
                   L"，\x01\x04娶\x02\x04\x01\x05王氏\x02\x05，\x01\x04继配\x02\x04\x01\x05李氏\x02\x05，生子一"},
        SpouseCase{
            "runsAndBreaks", 0x30003,
            L"，\n\x01\x04娶\x02\x04\n\x01\x05王氏\x02\x05，\n\x01\x04继配\x02\x04\n\x01\x05李氏\x02\x05，生子一"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpouseClauses, SkippedAfterTheirStopWordsAndWhenShort) {
    // 配 after 与 and 娶 after a backslash open no spouse clause, so nothing changes although both
    // runs are asked for.
    std::wstring t = L"与配王氏合葬，\\娶李氏";
    MarkSpouseClauses(t, 0x10001);
    EXPECT_EQ(t, L"与配王氏合葬，\\娶李氏");
    // The name run closes after 女 just as it does after 氏 in the table, which leaves 士 outside.
    std::wstring ended = L"配王女士生于乾隆";
    MarkSpouseClauses(ended, 0x10000);
    EXPECT_EQ(ended, L"配\x01\x05王女\x02\x05士生于乾隆");
}

TEST_F(Composing, SuStyleNotesAroundTheLifeDates) {
    m_layout.Set(layout::kStyleCode, 4);
    m_layout.Set(layout::kSuColumnLayout, 3);
    PersonRecord r = Person(L"李四", 1, L"，配王氏，生于道光三十年时，葬祖山。");
    EXPECT_EQ(Compose(r, [](ComposeOptions& o) { o.printLayout = true; }),
              L"李四长子，配王氏\u037E生于道光三十年时\u037D葬祖山。");
}

TEST(SuNotes, MarksOfEachKind) {
    int width = 18;
    // The comma before 卒于 becomes U+037F, the one before 生卒失考 U+037E, and the line break U+0381.
    // Brackets turn into U+0382 and U+0383 around 祖山 but stay as they are inside the death note.
    std::wstring t = L"，卒于咸丰元年（早卒）\n生子一，生卒失考，葬（祖山）";
    ComposeSuDateNotes(t, &width);
    EXPECT_EQ(t, L"\u037F卒于咸丰元年（早卒）\u0381生子一\u037E生卒失考\u037D葬\u0382祖山\u0383");
    EXPECT_EQ(width, 18);
    // width goes in and out. This date does not fit 18: 时 is its 20th character, so width grows to
    // 20 and U+0381 goes in right after it.
    std::wstring wide = L"生于大清道光三十年庚戌十二月二十九日子时又二十刻";
    ComposeSuDateNotes(wide, &width);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(wide, L"\u037E生于大清道光三十年庚戌十二月二十九日子时\u0381又二十刻");
}

// 讳 and 名 in the Su style with deceased detection (suMode 1): a deceased
// person's own name is his 讳, a living one's his 名.
struct SuNameCase {
    const char* name;
    int style;
    int suMode;
    const wchar_t* min;   // sb_min as stored
    const wchar_t* min1;  // sb_min1
    const wchar_t* hui;   // the value of a 讳 group, or null
    const wchar_t* text;  // sb_text
    int generation;
    int oldestLiving;  // layout +1688
    int year;          // the current year
    const wchar_t* expected;
};

class SuNames : public ::testing::TestWithParam<SuNameCase> {};

TEST_P(SuNames, FollowWhetherThePersonIsDeceased) {
    const SuNameCase& c = GetParam();
    LayoutSettings layout;
    layout.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    layout.Set(layout::kOldestLivingGeneration, c.oldestLiving);
    PersonRecord r = Person(L"李四", 1, c.text);
    r.sb_min = c.min;
    r.sb_min1 = c.min1;
    r.sb_shi = static_cast<std::int16_t>(c.generation);
    if (c.hui) r.sb_hui = MakeNameKindGroup(L"讳", KString(c.hui));
    ComposeOptions o(layout);
    o.SetDefaultNameOrder();
    o.person = &r;
    // Style code 4 and suMode 1 are needed together: the last two cases of the table drop one of
    // them, and 王五 is no longer written.
    o.suMode = c.suMode;
    o.currentYear = c.year;
    EXPECT_EQ(ComposeGenealogyText(o), c.expected);
}

// The name becomes 讳 after a death word that is the person's own and not the spouse's, with a 讳
// group, for a generation before the oldest living one (3 against 10), or for a birth more than
// 150 years back. 道光三十年 is 1850: in 2001 that is 151 years and gives 讳, in 2000 it is 150 and
// still 名.
INSTANTIATE_TEST_SUITE_P(
    Table, SuNames,
    ::testing::Values(SuNameCase{"livingNameIsMing", 4, 1, L"王五", L"甲", nullptr, L"，娶李氏", 20, 0, 2000,
                                 L"李四长子，名王五，还名甲，娶李氏。"},
                      SuNameCase{"livingWithoutFurtherName", 4, 1, L"王五", L"", nullptr, L"，娶李氏", 20, 0, 2000,
                                 L"李四长子，名王五，娶李氏。"},
                      SuNameCase{"deathWordMakesTheNameHui", 4, 1, L"王五", L"甲", nullptr, L"，卒于咸丰元年", 20, 0,
                                 2000, L"李四长子，讳王五，名甲，卒于咸丰元年。"},
                      SuNameCase{"deathOfTheSpouseOnlyIsNoSign", 4, 1, L"王五", L"", nullptr, L"，娶李氏，卒于咸丰元年",
                                 20, 0, 2000, L"李四长子，名王五，娶李氏，卒于咸丰元年。"},
                      SuNameCase{"huiGroupFollowsAsYouHui", 4, 1, L"王五", L"甲", L"某", L"，娶李氏", 20, 0, 2000,
                                 L"李四长子，讳王五，又讳某，名甲，娶李氏。"},
                      SuNameCase{"aboveTheOldestLivingGeneration", 4, 1, L"王五G", L"", nullptr, L"，娶李氏", 3, 10,
                                 2000, L"李四长子，讳王五公，娶李氏。"},
                      SuNameCase{"bornMoreThan150YearsAgo", 4, 1, L"王五", L"", nullptr, L"，道光三十年生", 20, 0, 2001,
                                 L"李四长子，讳王五，道光三十年生。"},
                      SuNameCase{"born150YearsAgo", 4, 1, L"王五", L"", nullptr, L"，道光三十年生", 20, 0, 2000,
                                 L"李四长子，名王五，道光三十年生。"},
                      SuNameCase{"otherStylesKeepTheStoredFields", 0, 1, L"王五", L"甲", L"某", L"，卒于咸丰元年", 20,
                                 0, 2000, L"李四长子，讳某，名甲，卒于咸丰元年。"},
                      SuNameCase{"suWithoutDetection", 4, 0, L"王五", L"甲", nullptr, L"，卒于咸丰元年", 20, 0, 2000,
                                 L"李四长子，名甲，卒于咸丰元年。"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the export's entry text -------------------------------------------------------------

struct TermCase {
    int code;
    const wchar_t* term;
};

TEST(EntryHead, ForEveryRelationCode) {
    // Up to 88 the code is a son's rank, and from 101 to 193 a daughter's with 100 added, so 105
    // is 五女. From 2002 to 2009 the last digit becomes the number before 祧, while 2010 and 2099
    // fall back to plain 祧子.
    const TermCase cases[] = {
        {-1, L""},           {0, L"之子"},        {1, L"长子"},        {2, L"次子"},        {3, L"三子"},
        {10, L"十子"},       {21, L"二十一子"},   {29, L"二十九子"},   {50, L"五十子"},     {88, L"八十八子"},
        {89, L"螟蛉子"},     {90, L"义子"},       {91, L"祧孙"},       {92, L"嗣孙"},       {93, L"赘子"},
        {94, L"爱子"},       {95, L"继子"},       {96, L"祧子"},       {97, L"嗣子"},       {98, L"养子"},
        {99, L"幼子"},       {100, L"之女"},      {101, L"长女"},      {102, L"次女"},      {105, L"五女"},
        {121, L"二十一女"},  {193, L"九十三女"},  {194, L"爱女"},      {195, L"继女"},      {196, L"祧女"},
        {197, L"嗣女"},      {198, L"养女"},      {199, L"幼女"},      {1000, L"嗣子"},     {2000, L"祧子"},
        {2001, L"兼祧嗣子"}, {2002, L"两祧嗣子"}, {2006, L"六祧嗣子"}, {2009, L"九祧嗣子"}, {2010, L"祧子"},
        {2099, L"祧子"},     {3000, L"嗣孙"},     {4000, L"承祧孙"},   {5000, L"嗣曾孙"},   {20000, L""},
        {20007, L""},
    };
    for (const TermCase& c : cases) {
        PersonRecord r = Person(L"李四", c.code, L"");
        KString head;
        ComposeEntryHead(r, head, false, false);
        const std::wstring term = c.term;
        // 李四 + 十子 would read as 李 + 四十子: a backslash keeps them apart.
        const bool marked = c.code == 10;
        EXPECT_EQ(Wide(head), std::wstring(L"王五，李四") + (marked ? L"\\" : L"") + term) << c.code;
        if (term.empty()) continue;
        // The head reads back as the same father and, but for the words that
        // listed heirs share with heir sentences, the same code.
        const std::wstring relation = Wide(head).substr(3);
        int index = -1;
        const int at = FindRelationKeyword(relation.c_str(), &index);
        // relation no longer has the three leading characters 王五，, so the word starts at 2, right
        // after 李四, or at 3 when the backslash stands between.
        ASSERT_EQ(at, marked ? 3 : 2) << c.code;
        EXPECT_EQ(std::wstring(RelationKeywordAt(index).word), term) << c.code;
        // One word can stand for two codes: 97 and 1000 both write 嗣子, so a lookup by the word can
        // give back just one of them.
        if (c.code == 91 || c.code == 92 || c.code == 96 || c.code == 97 || (c.code >= 2010 && c.code <= 2099))
            continue;
        EXPECT_EQ(RelationKeywordAt(index).code, c.code) << c.code;
    }
}

TEST(EntryHead, EveryFieldAndTheExpandedText) {
    PersonRecord r = Person(L"德G", 2, L"，娶陈氏，<1>，{1}，YANGZI，立胞弟王五之子#1#为嗣");
    r.sb_min = L"王五G";
    r.sb_pname = L"子明";
    r.sb_shi = 12;
    r.sb_dictname = L"五";
    r.sb_min1 = L"甲";
    r.sb_hui = MakeNameKindGroup(L"讳", KString(L"某"));
    r.sb_zihao1 = L"子云";
    r.sb_hao2 = L"竹林";
    r.sb_hangji = L"三";
    r.sb_zi[0] = L"/王六/王七/";
    r.sb_nv[0] = L"/秀英/";
    r.sb_yangzi = L"/王八/";
    r.sb_sizi1 = L"/王九/";
    KString head;
    // With the first flag on, 【12世】 and <五> stand in front of the name, | parts the name fields
    // from the text, and the child placeholders expand to the slash form, as in 生子二/王六/王七/.
    ComposeEntryHead(r, head, true, false);
    EXPECT_EQ(Wide(head),
              L"【12世】<五>王五公(子明)，德公次子，名甲，讳某，字子云，又号竹林，行三|，娶陈氏，"
              L"生子二/王六/王七/，生女一/秀英/，养子一/王八/，立胞弟王五之子王九为嗣");
    // head still holds the first result, and the expected start shows that it is replaced. The
    // second flag gives the father without the relation word and then sb_dictname; what follows
    // these 13 characters is not compared.
    ComposeEntryHead(r, head, false, true);
    EXPECT_EQ(Wide(head).substr(0, 13), L"王五公(子明)，德公，五，");
}

}  // namespace
