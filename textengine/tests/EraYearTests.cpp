/*
 * Follows dates written in Chinese from text to year, and on to a person's life dates and the
 * packed birth date. ParseEraYear and YearOfDatePhrase read a year at the start of a text,
 * DatePhraseLength measures how far its year part reaches, and ExtractPersonFields finds birth and
 * death in a biography and deals them out to the person and the spouses. Failures come back as
 * years from -100000 downwards, so a caller has to test for them before using the number. The last
 * test checks that the search patterns match the names they are built from.
 */
#include "textengine/EraYear.h"
#include "textengine/LifeDates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected result for one text. The last four fields count only when a year is found, and consumed
// is the number of characters read from the input, not the length of the rewritten era text.
struct YearCase {
    const char* name;
    const wchar_t* text;
    int year;
    const wchar_t* eraYearText;
    const wchar_t* ganzhi;
    int consumed;
    int commonEra;
};
class EraYearReading : public ::testing::TestWithParam<YearCase> {};

TEST_P(EraYearReading, GivesYearAndNames) {
    const YearCase& c = GetParam();
    EraYearNames names;
    names.eraYearText = L"untouched";
    EXPECT_EQ(ParseEraYear(c.text, &names), c.year);
    // Real years lie above this bound. Below it are -100000 for no year found, -100001 for a vague
    // one, -100002 for an unreadable one and -100003 for one outside its era.
    if (c.year >= -99999) {
        EXPECT_EQ(names.eraYearText, std::wstring(c.eraYearText));
        EXPECT_EQ(names.ganzhiText, std::wstring(c.ganzhi));
        EXPECT_EQ(names.consumed, c.consumed);
        EXPECT_EQ(names.isCommonEra, c.commonEra);
    } else {
        EXPECT_EQ(names.eraYearText, L"untouched");  // filled only on success
    }
    // The names are optional; leaving them out must not change the year.
    EXPECT_EQ(ParseEraYear(c.text, nullptr), c.year);
}

// The era text is rewritten from the year found: 光绪庚子年 gives 1900, and 1900 - 1874 = 26 makes it
// 光绪廿六年. A pair told after the year is consumed too: 光绪二十六年 is 6 characters and 岁次庚子 4 more. After
// 建国 or 中华人民共和国 two digits are the end of a calendar year, not a count: 五九 is 1959 and 二一 is 2021.
// Such years, like plain ones, are marked as common era and get 公元 in front, which is not counted
// as consumed.
INSTANTIATE_TEST_SUITE_P(
    Table, EraYearReading,
    ::testing::Values(YearCase{"qianlong45", L"乾隆四十五年", 1780, L"乾隆四十五年", L"庚子", 6, 0},
                      YearCase{"qianlong45FollowedByMonth", L"乾隆四十五年三月初五日", 1780, L"乾隆四十五年", L"庚子",
                               6, 0},
                      YearCase{"withDynastyAndEmperor", L"清高宗乾隆元年", 1736, L"清高宗乾隆元年", L"丙辰", 7, 0},
                      YearCase{"guangxuGengzi", L"光绪庚子年", 1900, L"光绪廿六年", L"庚子", 5, 0},
                      YearCase{"guangxuNianSuici", L"光绪二十六年岁次庚子", 1900, L"光绪廿六年", L"庚子", 10, 0},
                      YearCase{"republic37", L"民国三十七年", 1948, L"民国三十七年", L"戊子", 6, 0},
                      // The era's last year, 1949, is inside it; the year after it is not.
                      YearCase{"republic38LastYear", L"民国三十八年", 1949, L"民国三十八年", L"己丑", 6, 0},
                      YearCase{"republic39OutOfRange", L"民国三十九年", -100003, L"", L"", 0, 0},
                      YearCase{"qianlong61LastYear", L"乾隆六十一年", 1796, L"乾隆六十一年", L"丙辰", 6, 0},
                      YearCase{"qianlong62OutOfRange", L"乾隆六十二年", -100003, L"", L"", 0, 0},
                      YearCase{"gongheFirst", L"共和元年", -841, L"共和元年", L"庚申", 4, 0},
                      YearCase{"gongheGengshen", L"共和庚申年", -841, L"共和元年", L"庚申", 5, 0},
                      YearCase{"jianlongFirst", L"建隆元年", 960, L"建隆元年", L"庚申", 4, 0},
                      YearCase{"qiandeVariant", L"宋干德二年", 964, L"宋干德二年", L"甲子", 5, 0},
                      YearCase{"zhiyuanFirstRow", L"至元三年", 1266, L"至元三年", L"丙寅", 4, 0},
                      YearCase{"zhiyuanBothOutOfRange", L"至元四十年", -100003, L"", L"", 0, 0},
                      YearCase{"tianfuOfLaterHan", L"天福十二年", 947, L"天福十二年", L"丁未", 5, 0},
                      YearCase{"xiandeExtension", L"显德七年", 960, L"显德七年", L"庚申", 4, 0},
                      YearCase{"commonEra", L"一九四九年", 1949, L"公元一九四九年", L"己丑", 5, 1},
                      YearCase{"commonEraWithPrefix", L"公元一九八〇年", 1980, L"公元一九八〇年", L"庚申", 7, 1},
                      YearCase{"commonEraAscii", L"1985年", 1985, L"公元1985年", L"乙丑", 5, 1},
                      YearCase{"peoplesRepublic", L"中华人民共和国五九年", 1959, L"公元一九五九年", L"己亥", 10, 1},
                      YearCase{"jianguoTwoDigits", L"建国二一年", 2021, L"公元二零二一年", L"辛丑", 5, 1},
                      YearCase{"qianlongNianjian", L"乾隆年间", -100001, L"", L"", 0, 0},
                      YearCase{"someYear", L"某年", -100001, L"", L"", 0, 0},
                      YearCase{"qianlongWithoutNumber", L"乾隆年", -100001, L"", L"", 0, 0},
                      YearCase{"approximate", L"约乾隆十年", -100001, L"", L"", 0, 0},
                      YearCase{"noYearMark", L"乾隆", -100000, L"", L"", 0, 0},
                      YearCase{"unknownEra", L"甲乙四十年", -100000, L"", L"", 0, 0},
                      YearCase{"unreadableAfterEra", L"乾隆间年", -100002, L"", L"", 0, 0},
                      YearCase{"empty", L"", -100000, L"", L"", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EraYearReadingNull, NullTextHasNoYear) { EXPECT_EQ(ParseEraYear(nullptr, nullptr), -100000); }

// The flag starts at 7 so that a call which fails to set it is noticed. 至元 stands in two rows,
// beginning in 1264 and 1335, so its second year may be 1265 or 1336; the earlier one is returned
// and the flag tells that another reading exists.
TEST(DatePhraseYear, TwoRowsOfOneEraNameMarkTheYearAmbiguous) {
    int ambiguous = 7;
    EXPECT_EQ(YearOfDatePhrase(L"乾隆四十五年", &ambiguous), 1780);
    EXPECT_EQ(ambiguous, 0);
    EXPECT_EQ(YearOfDatePhrase(L"至元二年", &ambiguous), 1265);  // 1265 and 1336 both valid
    EXPECT_EQ(ambiguous, 1);
    // Year 40 would be 1303 or 1374, past the ends of both eras (1295 and 1341). The flag is still
    // 1, so it does not by itself mean that a valid year was found.
    EXPECT_EQ(YearOfDatePhrase(L"至元四十年", &ambiguous), -100003);
    EXPECT_EQ(ambiguous, 1);
    EXPECT_EQ(YearOfDatePhrase(L"天福十二年", &ambiguous), 947);  // only the second reading holds
    EXPECT_EQ(ambiguous, 0);
    // This reader does not know the form, although ParseEraYear reads the same text as 1959. The
    // two are not interchangeable.
    EXPECT_EQ(YearOfDatePhrase(L"中华人民共和国五九年", &ambiguous), -100000);
}

// Length in characters from the start of the text through the year part, or -1 if no year part is
// recognised.
struct LengthCase {
    const char* name;
    const wchar_t* text;
    int length;
};
class DateYearPartLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DateYearPartLength, Measures) { EXPECT_EQ(DatePhraseLength(GetParam().text), GetParam().length); }

// The year part ends after 年 or 岁, or after a pair that directly follows 年: 光绪二十六年庚子 is 8. A pair
// directly before 年 takes that 年 in, giving 5 for 光绪庚子年. When 年 comes only later, as in 嘉庆十年 of
// the next clause, the pair itself ends the part at 4; otherwise the birth date would swallow the
// death date.
INSTANTIATE_TEST_SUITE_P(Table, DateYearPartLength,
                         ::testing::Values(LengthCase{"throughNian", L"乾隆四十五年三月", 6},
                                           LengthCase{"pairAfterNian", L"光绪二十六年庚子三月", 8},
                                           LengthCase{"pairRightBeforeNian", L"光绪庚子年三月", 5},
                                           LengthCase{"pairWellBeforeNian", L"光绪庚子三月，卒于嘉庆十年", 4},
                                           LengthCase{"onlyPair", L"光绪庚子三月", 4}, LengthCase{"sui", L"三十岁", 3},
                                           LengthCase{"neither", L"三月初五", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// With whole set, the date texts keep month, day and hour; without it they stop after the year.
// The years are the same either way.
struct LifeCase {
    const char* name;
    const wchar_t* text;
    bool whole;
    int birthYear;
    const wchar_t* birthText;
    int deathYear;
    const wchar_t* deathText;
};
class PersonLifeDates : public ::testing::TestWithParam<LifeCase> {};

TEST_P(PersonLifeDates, ReadsOwnDates) {
    const LifeCase& c = GetParam();
    LifeDates d;
    // Null for the spouse list means that spouses are not wanted.
    ExtractPersonFields(c.text, d, nullptr, c.whole);
    EXPECT_EQ(d.birthYear, c.birthYear);
    EXPECT_EQ(d.birthText, std::wstring(c.birthText));
    EXPECT_EQ(d.deathYear, c.deathYear);
    EXPECT_EQ(d.deathText, std::wstring(c.deathText));
}

// The date may follow its verb (生于…) or precede it (…生), and both orders can stand in one text. 殁
// and 卒 both tell a death, while a burial told by 葬 must not replace it. A birth marked as lost
// leaves year and text unset without disturbing the death. In the last case the year is outside
// its era, yet the text is kept beside -100003, so a filled text does not prove a usable year.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonLifeDates,
    ::testing::Values(
        LifeCase{"explicitWhole", L"公生于乾隆四十五年三月初五日子时，卒于嘉庆十年", true, 1780,
                 L"乾隆四十五年三月初五日子时", 1805, L"嘉庆十年"},
        LifeCase{"explicitYearOnly", L"公生于乾隆四十五年三月初五日子时，卒于嘉庆十年", false, 1780, L"乾隆四十五年",
                 1805, L"嘉庆十年"},
        LifeCase{"dateBeforeVerb", L"乾隆四十五年生，嘉庆十年卒", false, 1780, L"乾隆四十五年", 1805, L"嘉庆十年"},
        LifeCase{"usualStoredText", L"，生于乾隆四十五年三月初五日子时，殁于嘉庆十年，葬祖山", true, 1780,
                 L"乾隆四十五年三月初五日子时", 1805, L"嘉庆十年"},
        LifeCase{"lostDate", L"，生失考，卒于嘉庆十年", false, -100000, L"", 1805, L"嘉庆十年"},
        LifeCase{"noDates", L"，葬祖山", false, -100000, L"", -100000, L""},
        // A 于 after the delimiter, with the verb after the date: the date starts after the 于.
        LifeCase{"yuThenDateThenBirth", L"，于道光三年二月十二日生，", true, 1823, L"道光三年二月十二日", -100000, L""},
        LifeCase{"yuThenDateThenBirthYearOnly", L"王甲，於道光三年二月十二日生", false, 1823, L"道光三年", -100000,
                 L""},
        LifeCase{"yuThenDateThenDeath", L"，于嘉庆十年卒", false, -100000, L"", 1805, L"嘉庆十年"},
        LifeCase{"yuBeforeBothDates", L"，于道光三年二月十二日生，于咸丰二年卒，葬祖山", true, 1823,
                 L"道光三年二月十二日", 1852, L"咸丰二年"},
        // 元年 is the first year of the era wherever a numeral year may stand.
        LifeCase{"yuanNianBirthAfterYu", L"，于咸丰元年生", false, 1851, L"咸丰元年", -100000, L""},
        LifeCase{"yuanNianDeathBeforeVerb", L"，咸丰元年卒", false, -100000, L"", 1851, L"咸丰元年"},
        LifeCase{"yuanNianBothBeforeVerbs", L"咸丰元年三月初五日生，同治元年卒，葬祖山", true, 1851,
                 L"咸丰元年三月初五日", 1862, L"同治元年"},
        LifeCase{"yuanNianBeforeBurial", L"，同治元年卒，同治元年葬祖山", false, -100000, L"", 1862, L"同治元年"},
        LifeCase{"republicLastYearBirth", L"，生于民国三十八年", false, 1949, L"民国三十八年", -100000, L""},
        LifeCase{"republicLastYearBeforeVerb", L"，民国三十八年卒", false, -100000, L"", 1949, L"民国三十八年"},
        LifeCase{"republicAfterItsEnd", L"，生于民国三十九年", false, -100003, L"民国三十九年", -100000, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// From 配 on, dates belong to the spouse. The person's own birth stays at -100000 even though the
// text contains no other birth.
TEST(SpouseLifeDates, SpouseBirthIsNotTheOwnBirth) {
    LifeDates own;
    SpouseList spouses;
    ExtractPersonFields(L"配王氏，生于乾隆五十年", own, &spouses, true);
    EXPECT_EQ(own.birthYear, -100000);
    ASSERT_EQ(spouses.size(), 1u);
    EXPECT_EQ(spouses[0].birthYear, 1785);
}

// One spouse with her dates after 于 and before the verb, 元年 as the first year.
TEST(SpouseLifeDates, SpouseDatesAfterYuWithTheVerbAfterTheDate) {
    // The first text has 于 before both dates, the second only before the death, so both forms are
    // tried on the spouse. The years follow from the eras' first years: 乾隆五十年 is 1735 + 50 = 1785.
    const struct {
        const wchar_t* text;
        int birthYear;
        const wchar_t* birthText;
        int deathYear;
        const wchar_t* deathText;
    } cases[] = {
        {L"王甲，配王氏，于乾隆五十年生，于嘉庆十年卒", 1785, L"乾隆五十年", 1805, L"嘉庆十年"},
        {L"王甲，配王氏，咸丰元年生，于同治元年卒", 1851, L"咸丰元年", 1862, L"同治元年"},
    };
    for (const auto& c : cases) {
        LifeDates own;
        SpouseList spouses;
        ExtractPersonFields(c.text, own, &spouses, true);
        // The person must not inherit either date, since both stand after the spouse is
        // introduced.
        EXPECT_EQ(own.birthYear, -100000);
        EXPECT_EQ(own.deathYear, -100000);
        // Stops the case before the list is indexed, because reading spouses[0] of an empty list
        // is undefined.
        ASSERT_EQ(spouses.size(), 1u);
        EXPECT_EQ(spouses[0].birthYear, c.birthYear);
        EXPECT_EQ(spouses[0].birthText, c.birthText);
        EXPECT_EQ(spouses[0].deathYear, c.deathYear);
        EXPECT_EQ(spouses[0].deathText, c.deathText);
    }
}

// The death stands behind the second wife, so its position would give it to 李氏. The name before 妣
// decides instead: 王 leads back to the first spouse, and 李氏 keeps -100000.
TEST(SpouseLifeDates, DeathToldLaterUnderTheSpouseMarker) {
    LifeDates own;
    SpouseList spouses;
    ExtractPersonFields(L"配王氏，继配李氏，王妣殁于嘉庆元年", own, &spouses, false);
    ASSERT_EQ(spouses.size(), 2u);
    EXPECT_EQ(spouses[0].deathYear, 1796);
    EXPECT_EQ(spouses[0].deathText, L"嘉庆元年");
    EXPECT_EQ(spouses[1].deathYear, -100000);
}

// The spouse's key comes from her name as typed: a character that a pattern
// reads as syntax is still only that character.
TEST(SpouseLifeDates, DeathToldLaterMatchesTheKeyLiterally) {
    // Each text has a first wife whose name is a pattern sign and a second named 李. Read as a
    // wildcard, the dot would match 李 as well, and the first wife would wrongly receive the death
    // in the first text. The second and third texts show that the sign still finds its own wife
    // when it is the one before 妣.
    const struct {
        const wchar_t* text;
        int first, second;
    } cases[] = {
        {L"配.氏，继配李氏，李妣殁于嘉庆元年", -100000, 1796},
        {L"配.氏，继配李氏，.妣殁于嘉庆元年", 1796, -100000},
        {L"配[氏，继配李氏，[妣殁于嘉庆元年", 1796, -100000},
        {L"配*氏，继配李氏，李妣殁于嘉庆元年", -100000, 1796},
    };
    for (const auto& c : cases) {
        LifeDates own;
        SpouseList spouses;
        ExtractPersonFields(c.text, own, &spouses, false);
        ASSERT_EQ(spouses.size(), 2u) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(spouses[0].deathYear, c.first) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(spouses[1].deathYear, c.second) << testing::PrintToString(std::wstring(c.text));
    }
}

// The packed value holds year, month code, day and hour, with 0 in the parts that are not told and
// 0 as a whole when there is no usable birth.
struct PackedCase {
    const char* name;
    const wchar_t* text;
    PackedDate packed;
};
class BirthDatePacking : public ::testing::TestWithParam<PackedCase> {};

// Only the person's own birth is packed; a death or a spouse's birth in the same text contributes
// nothing.
TEST_P(BirthDatePacking, PacksTheBirth) { EXPECT_EQ(ParseDatePhrase(GetParam().text), GetParam().packed); }

// An ordinary month m has the code 2m - 1 and its leap month 2m, so 三月 is 5, 闰三月 is 6 and 十一月 is
// 21. 冬月 and 腊月 are read as the eleventh and twelfth months, 21 and 23. Hours count from 子 as 1,
// which makes 卯 4, 午 7 and 亥 12. A vague year such as 乾隆年间 yields 0 rather than a packed failure
// code.
INSTANTIATE_TEST_SUITE_P(
    Table, BirthDatePacking,
    ::testing::Values(PackedCase{"fullDate", L"，生于乾隆四十五年三月初五日子时，卒于嘉庆十年",
                                 PackDate(1780, 5, 5, 1)},
                      PackedCase{"leapMonth", L"，生于乾隆四十五年闰三月初五日", PackDate(1780, 6, 5, 0)},
                      PackedCase{"firstDay", L"，生于乾隆四十五年正月初一日", PackDate(1780, 1, 1, 0)},
                      PackedCase{"tenthDay", L"，生于乾隆四十五年十一月初十日午时", PackDate(1780, 21, 10, 7)},
                      PackedCase{"nianDay", L"，生于乾隆四十五年腊月廿九日", PackDate(1780, 23, 29, 0)},
                      PackedCase{"twentyThird", L"，生于乾隆四十五年冬月二十三日亥时", PackDate(1780, 21, 23, 12)},
                      PackedCase{"fifteenth", L"，生于乾隆四十五年八月十五日", PackDate(1780, 15, 15, 0)},
                      PackedCase{"yearOnly", L"，生于光绪庚子年", PackDate(1900, 0, 0, 0)},
                      // 共和元年 alone must not pack to 0, which reads as no date.
                      PackedCase{"earliestYear", L"，生于共和元年", kPackedYearOnlyOfEarliestYear},
                      PackedCase{"noBirth", L"，卒于嘉庆十年", 0},
                      PackedCase{"yuThenDateThenBirth", L"，于道光三年二月十二日生，", PackDate(1823, 3, 12, 0)},
                      PackedCase{"yuThenDateThenBirthWithHour", L"，於道光三年闰二月十二日卯时生，于咸丰元年卒",
                                 PackDate(1823, 4, 12, 4)},
                      PackedCase{"yuThenDateThenDeathOnly", L"，于嘉庆十年卒", 0},
                      PackedCase{"spouseBirthIsNotTheOwn", L"，配王氏，于乾隆五十年生", 0},
                      PackedCase{"vagueBirth", L"，生于乾隆年间", 0},
                      PackedCase{"yuanNianBeforeVerb", L"，咸丰元年二月初三日生", PackDate(1851, 3, 3, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The era is found although the text is in traditional characters, and the names come back
// simplified: 光緒 is returned as 光绪.
TEST(EraYearReadingTraditional, TraditionalEraNamesReadAsSimplified) {
    EraYearNames names;
    EXPECT_EQ(ParseEraYear(L"光緒庚子年", &names), 1900);
    EXPECT_EQ(names.eraYearText, L"光绪廿六年");
    // The count applies to the text as passed in, so a caller can cut the original string with it.
    EXPECT_EQ(names.consumed, 5);
    EXPECT_EQ(ParseEraYear(L"民國三十七年", nullptr), 1948);
}

}  // namespace

namespace {

// Every searchable row's pattern compiles and matches the row's own full name
// (dynasty, emperor and era as written in their first form).
TEST(EraPatternsCompiled, EveryRowMatchesItsOwnName) {
    for (int row = 0; row < kEraSearchRows; ++row) {
        const EraRow& r = EraTableRow(row);
        // Built in the order in which the search pattern expects its parts: dynasty, emperor, era.
        // For row 1 this gives 北宋太祖乾德.
        std::wstring name = CleanEraPatternText(r.dynastyPattern);
        if (r.emperorPattern) name += CleanEraPatternText(r.emperorPattern);
        if (r.eraPattern) name += CleanEraPatternText(r.eraPattern);
        int length = 0;
        // The length is worth checking only after a match, so a failure ends the test here.
        ASSERT_TRUE(MatchEraRow(row, name, &length)) << "row " << row;
        // The leading groups are optional, so a successful match alone would not show that the
        // whole name was read. For 北宋太祖乾德 the length must be 6.
        EXPECT_EQ(length, static_cast<int>(name.size())) << "row " << row;
    }
    // The first index past the searchable rows has to be refused. The table itself goes on beyond
    // it, so the search bound and the row count must not be mixed up.
    EXPECT_FALSE(MatchEraRow(kEraSearchRows, L"民国", nullptr));
}

}  // namespace
