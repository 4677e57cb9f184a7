/*
 * Checks the KString entry points for cyclic year names, era years, date phrases and person
 * fields, then the layout of the tables behind the searches. Out-parameters start with a
 * recognisable value, so a test can tell whether a call replaced it or left it. The table tests
 * pin row positions and ids, because callers use a found index to read the row directly.
 */
#include "textengine/EraTable.h"
#include "textengine/EraYear.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LifeDates.h"
#include "textengine/RelationCodes.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The KString forms of the eras and dates that callers outside the text
// engine use: each must hand back exactly what the working form computes,
// overwrite (or, where stated, keep) the out-parameter, and read a KString
// argument whole.

struct GanzhiCase {
    const char* name;
    int year;
    const wchar_t* ganzhi;
};
class GanzhiIntoKString : public ::testing::TestWithParam<GanzhiCase> {};

TEST_P(GanzhiIntoKString, ReplacesTheOutParameter) {
    // Old text longer than the two-character result, so appending or a partial overwrite would
    // show.
    KString out(L"旧的文字");
    YearToGanzhi(GetParam().year, out);
    EXPECT_EQ(Wide(out), std::wstring(GetParam().ganzhi));
}

// Years BC are negative and there is no year 0: -1 is 庚申 and the next year, 1, is 辛酉. From -841 to
// -1 is 840 years, fourteen full cycles of 60, so both have the same name.
INSTANTIATE_TEST_SUITE_P(Table, GanzhiIntoKString,
                         ::testing::Values(GanzhiCase{"firstYearAD", 1, L"辛酉"},
                                           GanzhiCase{"firstYearBC", -1, L"庚申"},
                                           GanzhiCase{"jiazi1924", 1924, L"甲子"},
                                           GanzhiCase{"jichou1949", 1949, L"己丑"},
                                           GanzhiCase{"gonghe", -841, L"庚申"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatKCase {
    const char* name;
    int year;
    const wchar_t* text;
    int row;
};
class EraYearIntoKString : public ::testing::TestWithParam<FormatKCase> {};

TEST_P(EraYearIntoKString, WritesOrKeepsTheOutParameter) {
    KString out(L"unchanged");
    EXPECT_EQ(FormatEraYear(GetParam().year, out), GetParam().row);
    EXPECT_EQ(Wide(out), std::wstring(GetParam().text));
}

// The year within an era counts from 1, so 1948 is 1948 - 1912 + 1 = 37. For 1980 a row number
// still comes back while the text stays as it was, so the return value alone does not tell that
// text was written.
INSTANTIATE_TEST_SUITE_P(Table, EraYearIntoKString,
                         ::testing::Values(FormatKCase{"qianlong45", 1780, L"清乾隆四十五年", 100},
                                           FormatKCase{"republic", 1948, L"民国三十七年", 987},
                                           FormatKCase{"gonghe", -841, L"周厉王共和元年", 203},
                                           FormatKCase{"noRowKeepsText", 1980, L"unchanged", 988}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EraYearTextIntoKString, ReturnsTheOutParameterItself) {
    KString out(L"旧");
    KString& back = EraYearText(out, 1780, 100);
    EXPECT_EQ(&back, &out);
    EXPECT_EQ(Wide(out), L"四十五年");
    // Row 100 has 1736 as its first year, as 1780 is its 45th. 1733 gives 1733 - 1736 + 1 = -2,
    // written as 前二年.
    EXPECT_EQ(Wide(EraYearText(out, 1733, 100)), L"前二年");
    // Row -1 empties the out-parameter instead of keeping the text of the previous call.
    EXPECT_EQ(Wide(EraYearText(out, 1780, -1)), L"");
}

TEST(DatePhrasesFromKString, ReadTheWholeText) {
    // Neither 0 nor 1, so both results below must really be written by the call.
    int ambiguous = 7;
    // The Yuan dynasty used 至元 twice; the earlier era is returned and the flag reports the doubt.
    EXPECT_EQ(YearOfDatePhrase(KString(L"至元二年"), &ambiguous), 1265);
    EXPECT_EQ(ambiguous, 1);
    EXPECT_EQ(YearOfDatePhrase(KString(L"乾隆四十五年"), &ambiguous), 1780);
    EXPECT_EQ(ambiguous, 0);
    // The cast picks the pointer overload. Null gives -100000, which cannot be mistaken for a year
    // BC.
    EXPECT_EQ(YearOfDatePhrase(static_cast<const wchar_t*>(nullptr), &ambiguous), -100000);

    const KString text(L"，生于乾隆四十五年三月初五日子时，卒于嘉庆十年");
    // The birth date is taken and the later death date ignored. 三月 is passed as 5, not 3, and 子时
    // as 1.
    EXPECT_EQ(ParseDatePhrase(text), PackDate(1780, 5, 5, 1));
    EXPECT_EQ(ParseDatePhrase(KString()), 0);

    LifeDates dates;
    SpouseList spouses;
    // The birth after 配李氏 belongs to the spouse: 四十七年 gives 1782 there, while the person keeps
    // 1780.
    ExtractPersonFields(KString(L"生于乾隆四十五年。配李氏，生于乾隆四十七年"), dates, &spouses, false);
    EXPECT_EQ(dates.birthYear, 1780);
    EXPECT_EQ(dates.birthText, L"乾隆四十五年");
    ASSERT_EQ(spouses.size(), 1u);
    EXPECT_EQ(spouses[0].birthYear, 1782);
}

TEST(DynastyRows, IdsRunInOrderAndLabelsAreTheListed) {
    // An id equals its row number, so it can index the table; a row inserted in the middle must
    // renumber those after it.
    for (int i = 0; i < kDynastyCount; ++i) EXPECT_EQ(DynastyTable[i].id, i) << i;
    EXPECT_EQ(std::wstring(DynastyTable[0].label), L"西周 (前841－前771)");
    EXPECT_EQ(std::wstring(DynastyTable[38].label), L"十六国：夏\u3000(407－431)");
    EXPECT_EQ(std::wstring(DynastyTable[44].label), L"南北朝：陈\u3000(557－589)");
    EXPECT_EQ(std::wstring(DynastyTable[67].label), L"清朝 (1616－1912)");
    EXPECT_EQ(std::wstring(DynastyTable[68].label), L"中华民国 (1912－1949)");
}

TEST(RelationKeywordRows, FoundIndexNamesTheRowOfTheTable) {
    const RelationKeyword* table = RelationKeywordTable();
    int index = -1;
    // The match must begin at 2 and take the whole of 二十一子. Stopping at the shorter 十一子 would give
    // code 11 instead of 21.
    ASSERT_EQ(FindRelationKeyword(KString(L"王五二十一子"), &index), 2);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kRelationKeywordCount);
    EXPECT_EQ(std::wstring(table[index].word), L"二十一子");
    EXPECT_EQ(table[index].code, 21);
    EXPECT_EQ(std::wstring(table[0].word), L"公子");
    EXPECT_EQ(std::wstring(table[101].word), L"五十子");
    EXPECT_EQ(table[101].code, 50);
    EXPECT_EQ(std::wstring(table[kRelationKeywordCount - 1].word), L"九十三女");
    // Daughters are coded 100 above their number, so the ninety-third is 193.
    EXPECT_EQ(table[kRelationKeywordCount - 1].code, 193);
    std::set<std::wstring> words;
    for (int i = 0; i < kRelationKeywordCount; ++i) words.insert(table[i].word);
    EXPECT_EQ(words.size(), static_cast<size_t>(kRelationKeywordCount));  // no word twice
}

TEST(FieldKeywordRows, EveryNameFieldOnceThenTheStopPatterns) {
    std::set<int> nameIds;
    for (int i = 0; i < 26; ++i) {
        EXPECT_NE(FieldKeywordTable[i].id, kStopField) << i;
        nameIds.insert(FieldKeywordTable[i].id);
    }
    // 26 distinct ids with a smallest of 1 and a largest of 26 leave no gap and no repeat.
    EXPECT_EQ(nameIds.size(), 26u);
    EXPECT_EQ(*nameIds.begin(), 1);
    EXPECT_EQ(*nameIds.rbegin(), 26);
    for (int i = 26; i < kFieldKeywordCount; ++i) EXPECT_EQ(FieldKeywordTable[i].id, kStopField) << i;

    int index = -1, id = -1, end = -1;
    // 字 stands at index 2 and the end is one past it, 3, where the value 子明 begins.
    EXPECT_EQ(FindFieldKeyword(KString(L"王五字子明"), &index, &id, 0, &end), 2);
    ASSERT_GE(index, 0);
    EXPECT_EQ(FieldKeywordTable[index].id, id);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(end, 3);
}

}  // namespace
