/*
 * Runs EraYearTipText on selected pieces of text and compares the whole tip, from dated years to
 * the error tip and the empty string for no tip.
 */
#include "entry/EditFilters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TipCase {
    const char* name;
    const wchar_t* selection;
    const wchar_t* tip;  // "" : no tip
};

class EraYearTip : public ::testing::TestWithParam<TipCase> {};

TEST_P(EraYearTip, TextOfTheSelection) { EXPECT_EQ(EraYearTipText(GetParam().selection), GetParam().tip); }

// 民国 year 1 is 1912, so 民国三十七年 is 1911 + 37 = 1948. No 甲子 year falls in 光绪, as the nearest are
// 1864 and 1924.
INSTANTIATE_TEST_SUITE_P(
    Table, EraYearTip,
    ::testing::Values(TipCase{"eraWithSexagenaryYear", L"光緒庚子年", L"公元 1900 年【光绪廿六年庚子】"},
                      TipCase{"eraWithNumberedYear", L"清高宗乾隆四十五年", L"公元 1780 年【清高宗乾隆四十五年庚子】"},
                      TipCase{"republic", L"民国三十七年", L"公元 1948 年【民国三十七年戊子】"},
                      TipCase{"beforeTheCommonEra", L"汉高祖元年", L"公元前 206 年【汉高祖元年乙未】"},
                      TipCase{"sexagenaryYearOutsideTheEra", L"光绪甲子年", L"无此年号或干支"},
                      TipCase{"noYearAtAll", L"陈一公", L""}, TipCase{"eraWithoutYear", L"乾隆年间", L""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
