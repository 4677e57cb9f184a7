/*
 * Checks the era table row by row and the functions that turn its rows into years, year texts,
 * search patterns and packed dates. The first tests walk the whole table for structural rules, the
 * next compare chosen rows field by field, and the rest feed fixed inputs to the reckoning,
 * writing, cleaning and packing functions. Many expectations rest on row numbers, so inserting or
 * moving a row breaks them together: row 100 is 乾隆 in the chosen rows, in the year texts and in
 * the formatting cases. Years BC are negative, there is no year 0, and -841 is the earliest year
 * the table may hold.
 */
#include "textengine/EraTable.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Building a std::wstring from a null pointer is undefined, and some patterns and display names
// are null. Both sides of a comparison pass through here, so null equals null but differs from an
// empty string.
std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"<none>"); }

// The groups of the table in their order: dynasty id and row count.
struct Group {
    int dynasty;
    int rows;
};
// The table does not follow the dynasty ids: 57 opens it, and 0 comes only after 56. Row numbers
// follow from adding up the counts: 35 + 22 = 57 rows stand before dynasty 64, so its 16 rows are
// 57 to 72, which is where the two 至元 rows, 58 and 71, lie.
const std::vector<Group> kGroups = {
    {57, 35}, {58, 22}, {64, 16}, {65, 17}, {66, 4},  {67, 13}, {50, 5},  {51, 75}, {52, 5},  {53, 5},
    {54, 2},  {55, 2},  {56, 2},  {0, 3},   {1, 25},  {2, 33},  {3, 11},  {4, 24},  {5, 12},  {6, 32},
    {7, 9},   {8, 33},  {9, 32},  {10, 27}, {11, 24}, {12, 19}, {13, 11}, {14, 31}, {15, 2},  {16, 48},
    {17, 40}, {18, 10}, {19, 5},  {20, 18}, {21, 16}, {22, 20}, {23, 9},  {24, 8},  {25, 8},  {26, 8},
    {27, 5},  {28, 8},  {29, 10}, {30, 5},  {31, 7},  {32, 6},  {33, 5},  {34, 4},  {35, 7},  {36, 3},
    {37, 4},  {38, 6},  {39, 3},  {40, 12}, {41, 8},  {42, 13}, {43, 3},  {44, 7},  {45, 40}, {46, 4},
    {47, 3},  {48, 9},  {49, 9},  {59, 32}, {60, 23}, {61, 3},  {62, 6},  {63, 21}, {68, 1},  {69, 1}};

// One row index runs on through all the groups, so a row added to or missing from one group shows
// up as a wrong dynasty at the next boundary.
TEST(EraTableInvariants, GroupsInOrderWithTheirRowCounts) {
    int row = 0;
    for (const Group& g : kGroups) {
        for (int i = 0; i < g.rows; ++i, ++row) {
            // Must stop the test, not just record a failure, because the next line reads the table
            // at this index.
            ASSERT_LT(row, kEraRowCount);
            ASSERT_EQ(EraTableRow(row).dynasty, g.dynasty) << "row " << row;
        }
    }
    // Catches surplus rows after the last group, which the loop alone would never visit.
    EXPECT_EQ(row, kEraRowCount);
}

TEST(EraTableInvariants, ChronologicalWithinEachGroupAndEndsNotBeforeStarts) {
    for (int row = 0; row < kEraRowCount; ++row) {
        const EraRow& r = EraTableRow(row);
        EXPECT_LE(r.firstYear, r.endYear) << "row " << row;
        EXPECT_GE(r.firstYear, kEarliestYear) << "row " << row;
        // Start years are compared only between neighbours of one dynasty, because the table goes
        // back in time between groups: row 202 starts in 954 and row 203 in -841. Equal start
        // years are allowed.
        if (row > 0 && EraTableRow(row - 1).dynasty == r.dynasty) {
            EXPECT_LE(EraTableRow(row - 1).firstYear, r.firstYear) << "row " << row;
        }
        // Row 202 is the one row free to differ here; its extension of 2 is fixed by its entry
        // among the chosen rows below.
        EXPECT_TRUE(r.limitExtension == 1 || row == 202) << "row " << row;
        ASSERT_NE(r.dynastyPattern, nullptr);
        // The dynasty pattern is never null, but it is an empty string from the republic row
        // onwards and only there. The comparison fails both for an empty pattern in an earlier row
        // and for a filled one in a later row.
        EXPECT_EQ(r.dynastyPattern[0] == 0, row >= kEraRepublicRow) << "row " << row;
        // The emperor or the era may be null, as 周宣王 has no era and 民国 no emperor, but a row with
        // neither would have nothing of its own to be recognised by.
        EXPECT_TRUE(r.emperorPattern || r.eraPattern) << "row " << row;
    }
}

// A row whose era name occurs twice points to its namesake, and -1 means there is none. 至元 is such
// a pair: row 58 (from 1264) holds 71, and row 71 (from 1335) holds 58. Changing one end without
// the other fails here.
TEST(EraTableInvariants, OtherRowLinksPointBothWaysBetweenEqualEraNames) {
    int links = 0;
    for (int row = 0; row < kEraRowCount; ++row) {
        const int other = EraTableRow(row).otherRow;
        if (other < 0) continue;
        ++links;
        // Guards the table reads below, which use the link as an index.
        ASSERT_LT(other, kEraRowCount);
        EXPECT_NE(other, row);
        EXPECT_EQ(EraTableRow(other).otherRow, row) << "row " << row;
        EXPECT_EQ(Text(EraTableRow(other).eraPattern), Text(EraTableRow(row).eraPattern)) << "row " << row;
        // Rows without an era compare equal above as two nulls, so the emperor names have to agree
        // instead.
        if (!EraTableRow(row).eraPattern) {
            EXPECT_EQ(Text(EraTableRow(other).emperorPattern), Text(EraTableRow(row).emperorPattern));
        }
    }
    // Keeps the test from passing on a table without links. One pair counts twice, once from each
    // end.
    EXPECT_GE(links, 2);
}

// A display name is optional: 弘光 in row 90 has none. The total guards against names being lost or
// added unnoticed, so it has to change together with the table.
TEST(EraTableInvariants, ThreeHundredSeventyRowsCarryADisplayName) {
    int named = 0;
    for (int row = 0; row < kEraRowCount; ++row) named += EraTableRow(row).displayName != nullptr;
    EXPECT_EQ(named, 370);
}

// Valid indexes run from 0 to 68, and an index outside them gives null instead of a text. Dynasty
// 69, used by the last row of the table, therefore has no label. The space before the bracket
// differs between labels: an ordinary one in the first two, U+3000 in the other two.
TEST(EraTableInvariants, DynastyLabelsAreSixtyNineWithIdeographicSpaces) {
    EXPECT_STREQ(DynastyLabel(0), L"西周 (前841－前771)");
    EXPECT_STREQ(DynastyLabel(68), L"中华民国 (1912－1949)");
    EXPECT_STREQ(DynastyLabel(38), L"十六国：夏\u3000(407－431)");
    EXPECT_STREQ(DynastyLabel(40), L"南北朝：宋\u3000(420－479)");
    EXPECT_EQ(DynastyLabel(69), nullptr);
    EXPECT_EQ(DynastyLabel(-1), nullptr);
}

// Expected values of one row. Null stands for a missing pattern or display name, and -1 in the
// link field for no namesake.
struct TellingRow {
    const char* name;
    int row;
    int dynasty;
    const wchar_t* emperor;
    const wchar_t* era;
    int first;
    int end;
    const wchar_t* display;
    int other;
    int extension;
};
class EraTellingRows : public ::testing::TestWithParam<TellingRow> {};

TEST_P(EraTellingRows, HoldExactly) {
    const TellingRow& t = GetParam();
    const EraRow& r = EraTableRow(t.row);
    EXPECT_EQ(r.dynasty, t.dynasty);
    EXPECT_EQ(Text(r.emperorPattern), Text(t.emperor));
    EXPECT_EQ(Text(r.eraPattern), Text(t.era));
    EXPECT_EQ(r.firstYear, t.first);
    EXPECT_EQ(r.endYear, t.end);
    EXPECT_EQ(Text(r.displayName), Text(t.display));
    EXPECT_EQ(r.otherRow, t.other);
    EXPECT_EQ(r.limitExtension, t.extension);
}

// The rows picked here cover the ends of the table, both 至元 rows, years BC, a missing era, a
// missing emperor, missing display names and the one extension of 2. Neighbouring eras share a
// year: 建隆 ends in 963, where 乾德 starts.
INSTANTIATE_TEST_SUITE_P(
    Table, EraTellingRows,
    ::testing::Values(TellingRow{"jianlong", 0, 57, L"太祖", L"建隆", 960, 963, L"宋太祖建隆", -1, 1},
                      TellingRow{"qiande", 1, 57, L"太祖", L"[乾干]德", 963, 968, L"宋太祖乾德", -1, 1},
                      TellingRow{"zhiyuanFirst", 58, 64, L"世祖", L"至元", 1264, 1295, L"元世祖至元", 71, 1},
                      TellingRow{"zhiyuanSecond", 71, 64, L"(惠宗)|(顺帝)", L"至元", 1335, 1341, L"元顺帝至元", 58, 1},
                      TellingRow{"hongguang", 90, 66, L"(安宗)|(简帝)", L"弘光", 1644, 1645, nullptr, -1, 1},
                      TellingRow{"qianlong", 100, 67, L"高宗", L"[乾干]隆", 1736, 1796, L"清乾隆", -1, 1},
                      TellingRow{"xuantong", 106, 67, L"溥仪", L"宣统", 1909, 1912, L"清宣统", -1, 1},
                      TellingRow{"xiande", 202, 56, L"(太祖)|(世宗)|(恭帝)", L"显德", 954, 960, L"后周太祖显德", -1, 2},
                      TellingRow{"gonghe", 203, 0, L"厉王", L"共和", -841, -827, L"周厉王共和", -1, 1},
                      TellingRow{"xuanwang", 204, 0, L"宣王", nullptr, -827, -781, L"周宣王", -1, 1},
                      TellingRow{"republic", 987, 68, nullptr, L"民国", 1912, 1949, L"民国", -1, 1},
                      TellingRow{"peoplesRepublic", 988, 69, nullptr, L"中华人民共和国", 1949, 8000, nullptr, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A search pattern is the row's patterns joined behind a start anchor. All groups but the last
// carry a star and may be absent from the text; the last one must match. Row 1 thus accepts 乾德
// alone as well as 宋太祖乾德, while row 204 has no era, so its emperor 宣王 becomes the required part.
TEST(EraTellingRowsPatterns, DynastyPatternsOfTheTellingRows) {
    // The star applies to 北 alone, so both 宋 and 北宋 match.
    EXPECT_STREQ(EraTableRow(0).dynastyPattern, L"北*宋");
    EXPECT_EQ(BuildEraPattern(1), L"^(北*宋)*(太祖)*([乾干]德)");
    EXPECT_EQ(BuildEraPattern(204), L"^(西*周)*(宣王)");
}

struct GanzhiCase {
    const char* name;
    int year;
    const wchar_t* pair;
};
class YearGanzhi : public ::testing::TestWithParam<GanzhiCase> {};

TEST_P(YearGanzhi, NamesTheYear) { EXPECT_EQ(GanzhiOfYear(GetParam().year), std::wstring(GetParam().pair)); }

// Fixes the step across the missing year 0: 1 BC is 庚申 and AD 1 is 辛酉, the very next pair. The
// years 1780 and 1900 are 120 apart, two full cycles, and so share 庚子.
INSTANTIATE_TEST_SUITE_P(Table, YearGanzhi,
                         ::testing::Values(GanzhiCase{"adOne", 1, L"辛酉"}, GanzhiCase{"oneBc", -1, L"庚申"},
                                           GanzhiCase{"y1924", 1924, L"甲子"}, GanzhiCase{"y1949", 1949, L"己丑"},
                                           GanzhiCase{"earliest", -841, L"庚申"}, GanzhiCase{"y1780", 1780, L"庚子"},
                                           GanzhiCase{"y1900", 1900, L"庚子"},
                                           GanzhiCase{"beforeEarliest", -842, L"己未"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair's place fixes stem and branch through its remainders by 10 and 12. For 庚申 the place is
// 56: remainder 6 gives the seventh stem, remainder 8 the ninth branch. What is not a valid pair
// gives -1, null and empty text included.
TEST(GanzhiIndexOf, PlacesInTheCycle) {
    EXPECT_EQ(GanzhiIndex(L"甲子"), 0);
    EXPECT_EQ(GanzhiIndex(L"乙丑"), 1);
    EXPECT_EQ(GanzhiIndex(L"甲戌"), 10);
    EXPECT_EQ(GanzhiIndex(L"庚申"), 56);
    EXPECT_EQ(GanzhiIndex(L"癸亥"), 59);
    EXPECT_EQ(GanzhiIndex(L"甲甲"), -1);
    EXPECT_EQ(GanzhiIndex(L"甲丑"), -1);  // stem and branch of different parity never pair
    EXPECT_EQ(GanzhiIndex(L"甲"), -1);
    EXPECT_EQ(GanzhiIndex(L""), -1);
    EXPECT_EQ(GanzhiIndex(nullptr), -1);
    // Each year's pair must be followed by the next one in the cycle, with 癸亥 (59) wrapping to 甲子
    // (0). Year 0 is left out, and the year after -1 is taken as 1, so a slip at the turn of the
    // eras would show here.
    for (int year = -841; year < 2100; ++year)
        if (year != 0) {
            ASSERT_EQ((GanzhiIndex(GanzhiOfYear(year).c_str()) + 1) % 60,
                      GanzhiIndex(GanzhiOfYear(year == -1 ? 1 : year + 1).c_str()))
                << year;
        }
}

// The base is the year before the era's first, so that base plus number gives the year. The limit
// is exclusive. For 乾隆, which runs from 1736 to 1796, they are 1735 and 1797.
struct InEraCase {
    const char* name;
    const wchar_t* number;
    int base;
    const wchar_t* ganzhi;
    int limit;
    int year;
};
class YearWithinEra : public ::testing::TestWithParam<InEraCase> {};

TEST_P(YearWithinEra, Reckons) {
    const InEraCase& c = GetParam();
    EXPECT_EQ(YearInEra(c.number, c.base, c.ganzhi, c.limit), c.year);
}

// A number is added to the base: 1735 + 45 = 1780. A pair gives the first year after the base that
// bears it: 1735 is place 51 and 甲子 place 0, so 9 years on is 1744. From 1908, 庚子 comes only in
// 1960, past the limit of 1913, hence -100003. With no number, a missing pair and an impossible
// one both give -100001, while unreadable words give -100002. A base of 0 stands for the year
// before AD 1.
INSTANTIATE_TEST_SUITE_P(Table, YearWithinEra,
                         ::testing::Values(InEraCase{"fortyFive", L"四十五年", 1735, L"", 1797, 1780},
                                           InEraCase{"twenty", L"二十", 1735, L"", 1797, 1755},
                                           InEraCase{"fifteen", L"十五", 1735, L"", 1797, 1750},
                                           InEraCase{"nianThree", L"廿三", 1735, L"", 1797, 1758},
                                           InEraCase{"tenAlone", L"十", 1735, L"", 1797, 1745},
                                           InEraCase{"first", L"元", 1735, L"", 1797, 1736},
                                           InEraCase{"outOfRange", L"六十二", 1735, L"", 1797, -100003},
                                           InEraCase{"lastYearInRange", L"六十一", 1735, L"", 1797, 1796},
                                           InEraCase{"ganzhiAfterBase", L"", 1874, L"庚子", 1913, 1900},
                                           InEraCase{"ganzhiWrapsTheCycle", L"", 1735, L"甲子", 1797, 1744},
                                           InEraCase{"ganzhiOutOfRange", L"", 1908, L"庚子", 1913, -100003},
                                           InEraCase{"emptyWithoutPairIsVague", L"", 1735, L"", 1797, -100001},
                                           InEraCase{"wordsWithoutPairUnreadable", L"间", 1735, L"", 1797, -100002},
                                           InEraCase{"badPairUnreadable", L"", 1735, L"甲丑", 1797, -100001},
                                           // 共和 began in 841 BC, the first year of the cycle the chronology counts
                                           // from; the year before it must still have a sexagenary name.
                                           InEraCase{"gongheGengshen", L"", -842, L"庚申", -826, -841},
                                           InEraCase{"gongheXinyou", L"", -842, L"辛酉", -826, -840},
                                           InEraCase{"gongheFirstByNumber", L"元", -842, L"", -826, -841},
                                           InEraCase{"eraFromAdOneByPair", L"", 0, L"辛酉", 7, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first year is written 元 rather than 一, and 21 takes the short form 廿一, while 45 is spelled
// out as 四十五. Row -1 means no era and gives an empty text.
TEST(EraYearWriting, YearWithinEraText) {
    EXPECT_EQ(EraYearTextOf(1736, 100), L"元年");
    EXPECT_EQ(EraYearTextOf(1780, 100), L"四十五年");
    EXPECT_EQ(EraYearTextOf(1756, 100), L"廿一年");
    EXPECT_EQ(EraYearTextOf(1734, 100), L"前一年");
    EXPECT_EQ(EraYearTextOf(1733, 100), L"前二年");
    EXPECT_EQ(EraYearTextOf(1780, -1), L"");
}

struct FormatCase {
    const char* name;
    int year;
    const wchar_t* text;
    int row;
};
class EraYearFormatting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EraYearFormatting, ChoosesTheFirstNamedRow) {
    // A preset text shows whether the function wrote its output at all; the last case of the table
    // relies on it.
    std::wstring out = L"unchanged";
    EXPECT_EQ(FormatEraYearText(GetParam().year, out), GetParam().row);
    EXPECT_EQ(out, std::wstring(GetParam().text));
}

// An end year counts for the next era here: 1796 ends 乾隆 and starts 嘉庆, and row 101 is chosen. For
// the same reason 960 goes to 建隆 in row 0. Year numbers count the first year as one: from -827 to
// -800 is 廿八. For 1980 the row is still returned, though no text is written, so callers cannot
// take a row number as proof of a text.
INSTANTIATE_TEST_SUITE_P(Table, EraYearFormatting,
                         ::testing::Values(FormatCase{"qianlong45", 1780, L"清乾隆四十五年", 100},
                                           FormatCase{"qianlongFirst", 1736, L"清乾隆元年", 100},
                                           FormatCase{"jianlongFirst", 960, L"宋太祖建隆元年", 0},
                                           FormatCase{"yearOfChangeGoesToEarlierRow", 1796, L"清嘉庆元年", 101},
                                           FormatCase{"republic", 1948, L"民国三十七年", 987},
                                           FormatCase{"gonghe", -841, L"周厉王共和元年", 203},
                                           FormatCase{"xuanwang", -800, L"周宣王廿八年", 204},
                                           FormatCase{"peoplesRepublicIsNeverWritten", 1980, L"unchanged", 988}),
                         [](const auto& info) { return std::string(info.param.name); });

// Turns a pattern into a readable name by keeping the first of several bracketed alternatives and
// the first character of a set, and dropping the star.
TEST(EraPatternText, CleansPatterns) {
    EXPECT_EQ(CleanEraPatternText(L"(惠宗)|(顺帝)"), L"惠宗");
    EXPECT_EQ(CleanEraPatternText(L"(太祖)|(世宗)|(恭帝)"), L"太祖");
    EXPECT_EQ(CleanEraPatternText(L"北*宋"), L"北宋");
    EXPECT_EQ(CleanEraPatternText(L"[乾干]德"), L"乾德");
    // A bar between bare characters separates no groups; only the sign itself goes.
    EXPECT_EQ(CleanEraPatternText(L"a|b"), L"ab");
}

// The month is a code, not a month number: the third month is 5 and the leap third month 6.
struct PackCase {
    const char* name;
    int year, month, day, hour;
    PackedDate packed;
};
class DatePacking : public ::testing::TestWithParam<PackCase> {};

// Checks both directions, so a change to the bit layout has to be made in packing and unpacking
// alike.
TEST_P(DatePacking, PacksAndUnpacks) {
    const PackCase& c = GetParam();
    const PackedDate p = PackDate(c.year, c.month, c.day, c.hour);
    EXPECT_EQ(p, c.packed);
    const UnpackedDate u = UnpackDate(p);
    EXPECT_EQ(u.year, c.year);
    EXPECT_EQ(u.monthCode, c.month);
    EXPECT_EQ(u.day, c.day);
    EXPECT_EQ(u.hour, c.hour);
}

// The year, counted from -841, sits above bit 16; month code, day and hour follow in steps of 32.
// For the first case that is 2621 in the upper part and (5 * 32 + 5) * 32 + 1 = 5281 below. In the
// year -841 the upper part is 0, so the month alone gives 1 << 10, and with no month either the
// sum would be 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DatePacking,
    ::testing::Values(PackCase{"qianlong", 1780, 5, 5, 1, ((1780 + 841) << 16) | ((5 * 32 + 5) * 32 + 1)},
                      PackCase{"yearOnly", 1900, 0, 0, 0, (1900 + 841) << 16},
                      PackCase{"earliestWithMonth", -841, 1, 0, 0, 1 << 10},
                      // 0 means no date: 共和元年 alone must still be a date, and the earliest one.
                      PackCase{"earliestYearAlone", -841, 0, 0, 0, kPackedYearOnlyOfEarliestYear}),
    [](const auto& info) { return std::string(info.param.name); });

// Packed dates are compared as plain integers, so the special value for -841 has to be above 0 and
// still below any date of that year with a month.
TEST(DatePackingOrder, EarliestYearAloneSortsBeforeEveryOtherDate) {
    const PackedDate alone = PackDate(-841, 0, 0, 0);
    EXPECT_NE(alone, 0);
    EXPECT_LT(alone, PackDate(-841, 1, 1, 1));
    EXPECT_LT(alone, PackDate(-840, 0, 0, 0));
    EXPECT_LT(PackDate(1780, 5, 5, 1), PackDate(1780, 6, 1, 1));  // leap third month after the third
    EXPECT_EQ(UnpackDate(0).year, kYearNone);
}

}  // namespace

#include "framework/KString.h"

namespace {

// Phrases are simplified before the era search, so every character a pattern
// requires literally must survive simplification (乾 becomes 干: it is written [乾干]).
TEST(EraTablePatterns, LiteralCharactersAreSimplifiedForms) {
    for (int row = 0; row < kEraRowCount; ++row) {
        const EraRow& r = EraTableRow(row);
        for (const wchar_t* p : {r.dynastyPattern, r.emperorPattern, r.eraPattern}) {
            if (!p) continue;
            bool inSet = false;
            // Characters inside square brackets are skipped, since one of them may be a
            // traditional form as long as another matches the simplified text. The bound of 0x2E80
            // leaves out the ASCII signs of the pattern syntax.
            for (const wchar_t* c = p; *c; ++c) {
                if (*c == L'[')
                    inSet = true;
                else if (*c == L']')
                    inSet = false;
                else if (!inSet && *c > 0x2E80) {
                    // Converts one character by itself, so a conversion that depends on
                    // neighbouring characters is not covered.
                    const KString s = ToSimplifiedChinese(c, 1);
                    EXPECT_EQ(s.GetAt(0), *c) << "row " << row << " character U+" << std::hex << int(*c);
                }
            }
        }
    }
}

}  // namespace
