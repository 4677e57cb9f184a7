#include "textengine/EraYear.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Phrases where a shorter row matches the start too: an era-less reign row
// before an era of the same ruler (汉文帝 / 汉文帝后元), an era name that is
// the start of a later one (建武 / 建武中元). Both readers must take the
// longer row; rows matching equally much keep the table order.
struct LongestCase {
    const char* name;
    const wchar_t* text;
    int year;
    const wchar_t* eraYearText;
};
class EraLongestMatch : public ::testing::TestWithParam<LongestCase> {};

TEST_P(EraLongestMatch, BothReadersTakeTheRowThatMatchesMost) {
    const LongestCase& c = GetParam();
    EraYearNames names;
    EXPECT_EQ(ParseEraYear(c.text, &names), c.year);
    EXPECT_EQ(names.eraYearText, std::wstring(c.eraYearText));
    int ambiguous = 7;
    EXPECT_EQ(YearOfDatePhrase(c.text, &ambiguous), c.year);
    EXPECT_EQ(ambiguous, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EraLongestMatch,
    ::testing::Values(LongestCase{"wendiHouyuanFirst", L"汉文帝后元元年", -163, L"汉文帝后元元年"},
                      LongestCase{"wendiHouyuanSixth", L"西汉文帝后元六年", -158, L"西汉文帝后元六年"},
                      LongestCase{"wendiReignWithoutEra", L"汉文帝十年", -170, L"汉文帝十年"},
                      LongestCase{"jingdiZhongyuan", L"汉景帝中元三年", -147, L"汉景帝中元三年"},
                      LongestCase{"jingdiHouyuan", L"汉景帝后元二年", -142, L"汉景帝后元二年"},
                      LongestCase{"wudiHouyuan", L"汉武帝后元二年", -87, L"汉武帝后元二年"},
                      LongestCase{"jianwuZhongyuan", L"建武中元二年", 57, L"建武中元二年"},
                      LongestCase{"jianwuSharedNameKeepsFirstRow", L"建武二年", 26, L"建武二年"},
                      LongestCase{"jianwuOfEasternJin", L"晋元帝建武元年", 317, L"晋元帝建武元年"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
