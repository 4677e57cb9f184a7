#include "scrivlet/ScrivletEraYear.h"

#include "framework/KRegExp.h"
#include "textengine/EraTable.h"
#include "textengine/EraYear.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EraYearCase {
    const char* name;
    const wchar_t* text;
    int year;
    const wchar_t* eraText;  // null: not checked
};

class ScrivletEraYears : public ::testing::TestWithParam<EraYearCase> {};

}  // namespace

TEST_P(ScrivletEraYears, ReadAsTheEntryProgramReadsThem) {
    EraYearNames names;
    EXPECT_EQ(ParseScrivletEraYear(GetParam().text, &names), GetParam().year);
    if (GetParam().eraText) {
        EXPECT_EQ(names.eraYearText, GetParam().eraText);
        EXPECT_EQ(names.ganzhiText, GanzhiOfYear(GetParam().year));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScrivletEraYears,
                         ::testing::Values(EraYearCase{"qianlong", L"乾隆十年", 1745, L"乾隆十年"},
                                           EraYearCase{"minguo", L"民国三十年", 1941, L"民国三十年"},
                                           EraYearCase{"digits", L"一九八五", 1985, L"公元一九八五年"},
                                           EraYearCase{"digitsWithMark", L"一九八五年", 1985, nullptr},
                                           EraYearCase{"mixedDigits", L"1９〇五", 1905, nullptr},
                                           EraYearCase{"fiveDigits", L"一九八五五", kYearNone, nullptr},
                                           EraYearCase{"badDigit", L"一九八x", kYearUnreadable, nullptr},
                                           // After the end of the first 天福 row (944); the later 天福 row does
                                           // not place it before its own end, so the first row stays.
                                           EraYearCase{"tianfu", L"天福十年", 945, L"天福十年"},
                                           EraYearCase{"firstYear", L"乾隆元年", 1736, L"乾隆元年"},
                                           EraYearCase{"ganzhiOnly", L"光绪庚子年", 1900, nullptr},
                                           EraYearCase{"twentyThree", L"康熙廿三年", 1684, nullptr},
                                           EraYearCase{"noEra", L"某某十年", kYearNone, nullptr},
                                           EraYearCase{"prc", L"中华人民共和国五年", kYearNone, nullptr},
                                           EraYearCase{"emptyNumber", L"乾隆", kYearVague, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrivletEraTable, SevenRowsReadTheirOwnEmperorPattern) {
    EXPECT_STREQ(ScrivletEmperorPattern(89), L"思宗");
    EXPECT_STREQ(ScrivletEmperorPattern(197), L"高祖");
    EXPECT_STREQ(ScrivletEmperorPattern(0), EraTableRow(0).emperorPattern);
}

TEST(ScrivletEraTable, TheEmperorOfARowDecidesWhichTextsItReads) {
    KRegExp own, kinloom;
    ASSERT_TRUE(BuildEraPattern(197, own));
    ASSERT_TRUE(kinloom.Compile(BuildEraPattern(197).c_str()));
    // The dynasty and the emperor are optional at the start in both tables.
    EXPECT_TRUE(own.Search(L"后晋高祖天福") && own.matchStart == 0);
    EXPECT_TRUE(own.Search(L"高祖天福") && own.matchStart == 0);
    EXPECT_TRUE(own.Search(L"天福") && own.matchStart == 0);
    // 出帝 is an emperor of the row in Kinloom's table and not in the entry program's.
    EXPECT_TRUE(kinloom.Search(L"出帝天福") && kinloom.matchStart == 0);
    EXPECT_FALSE(own.Search(L"出帝天福") && own.matchStart == 0);
    // So the same text is a year in Kinloom and none in the entry program.
    EXPECT_EQ(ParseEraYear(L"出帝天福三年", nullptr), 938);
    EXPECT_EQ(ParseScrivletEraYear(L"出帝天福三年", nullptr), kYearNone);
}

TEST(ScrivletEraTable, YearNumbers) {
    EXPECT_EQ(ParseYearNumber(L"元", 1735, L""), 1736);
    EXPECT_EQ(ParseYearNumber(L"十五年", 1735, L""), 1750);
    EXPECT_EQ(ParseYearNumber(L"二十", 1735, L""), 1755);
    EXPECT_EQ(ParseYearNumber(L"卅", 1735, L""), 1765);
    EXPECT_EQ(ParseYearNumber(L"", 1735, L""), kYearVague);
    EXPECT_EQ(ParseYearNumber(L"x", 1735, L""), kYearUnreadable);
    EXPECT_TRUE(FormatYearInEra(1736, -1).IsEmpty());
}

namespace {

struct TipCase {
    const char* name;
    const wchar_t* selection;
    const wchar_t* tip;  // "" for no tip
};

class ScrivletEraYearTips : public ::testing::TestWithParam<TipCase> {};

}  // namespace

// The tip names the year the entry program's reader gives, labelled with the
// era of that year and its 干支, where Kinloom's reader would differ.
TEST_P(ScrivletEraYearTips, NameTheYearTheEntryProgramReads) {
    EXPECT_EQ(ScrivletEraYearTipText(GetParam().selection), GetParam().tip);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrivletEraYearTips,
    ::testing::Values(TipCase{"qianlong", L"乾隆十年", L"公元 1745 年【清乾隆十年乙丑】"},
                      TipCase{"minguo", L"民国三十年", L"公元 1941 年【民国三十年辛巳】"},
                      TipCase{"digits", L"一九八五", L"公元 1985 年【乙丑】"},
                      TipCase{"tianfu", L"天福十年", L"公元 945 年【后晋出帝开运二年乙巳】"},
                      // The entry program's own emperor pattern of the row.
                      TipCase{"laterLiangTaizu", L"后梁太祖贞明三年", L"公元 917 年【后梁末帝贞明三年丁丑】"},
                      // The year of the 干支 after the era's start, past the era's end.
                      TipCase{"ganzhiPastTheEra", L"光绪甲子年", L"公元 1924 年【民国十三年甲子】"},
                      TipCase{"prc", L"中华人民共和国五年", L""}, TipCase{"noYear", L"陈一公", L""},
                      TipCase{"fiveDigits", L"一九八五五", L""}),
    [](const auto& info) { return std::string(info.param.name); });
