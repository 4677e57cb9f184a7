/*
 * Pins down the packed lineage-name format from both sides: what PackLineageName writes and what
 * each reader gets back. The tests go from the empty and the full text to a text with its last
 * parts absent, then to fall-backs between parts, and end with malformed texts. The expected
 * strings spell out the delimiters, so a change to the order or the characters of the format fails
 * here first.
 */
#include "lineage/LineageNameText.h"

#include <gtest/gtest.h>

namespace {

// Each part has a different value, so a reader that returns a neighbouring part is caught. The
// stars and full-width semicolons check that such characters come back unchanged.
LineageNameParts FullParts() {
    LineageNameParts p;
    p.name = L"陈氏后裔";
    p.chartName = L"陈氏*世系图";
    p.marginTitle = L"陈氏；支下";
    p.chartMarginTitle = L"图边";
    p.topBarTitle = L"顶栏一；顶栏二；首页";
    p.tocTitle = L"目录题";
    p.chartTocTitle = L"图目录";
    p.residence = L"义乌";
    p.prefix = L"第";
    p.suffix = L"世";
    return p;
}

// The name stands first without delimiters; the other nine parts have an opening and a closing one
// each, and 9 x 2 = 18.
TEST(LineageNameText, TenEmptyPartsAreTheEighteenDelimiters) {
    std::wstring expected = L"\x0005\x0006[]{}<>\x0007\x0008\x2018\x2019\x0001\x0002\x0003\x0004\x0009\x000A";
    EXPECT_EQ(PackLineageName(LineageNameParts{}), expected);
    EXPECT_EQ(expected.size(), 18u);
}

TEST(LineageNameText, EveryPartReadsBackFromThePackedText) {
    LineageNameParts p = FullParts();
    std::wstring text = PackLineageName(p);
    // The last delimiter, \x000A, is the newline character itself.
    EXPECT_EQ(text.back(), L'\n');
    EXPECT_EQ(GetLineagePlainName(text), p.name);
    EXPECT_EQ(GetLineageChartName(text, false), p.chartName);
    EXPECT_EQ(GetLineageMarginTitle(text, false), p.marginTitle);
    EXPECT_EQ(GetLineageChartMarginTitle(text, false), p.chartMarginTitle);
    EXPECT_EQ(GetLineageTopTitle(text), p.topBarTitle);
    EXPECT_EQ(GetLineageTocTitle(text, false), p.tocTitle);
    EXPECT_EQ(GetLineageChartTocTitle(text, false), p.chartTocTitle);
    EXPECT_EQ(GetLineageResidence(text), p.residence);
    EXPECT_EQ(GetLineagePrefix(text), p.prefix);
    EXPECT_EQ(GetLineageSuffix(text), p.suffix);
}

// The text stops after \x0008, so residence, prefix, suffix and chart margin title have no
// delimiters at all and must read as empty. With fall-back on, the chart margin title comes from
// the chart name without its star: 二房*世系 gives 二房世系.
TEST(LineageNameText, AutomaticLineageTextHasNoLaterParts) {
    // An automatic lineage writes parts 1 to 6 only.
    std::wstring text = L"二房支下\x0005二房*世系\x0006[二房]{顶}<目>\x0007图目\x0008";
    EXPECT_EQ(GetLineagePlainName(text), L"二房支下");
    EXPECT_EQ(GetLineageResidence(text), L"");
    EXPECT_EQ(GetLineagePrefix(text), L"");
    EXPECT_EQ(GetLineageSuffix(text), L"");
    EXPECT_EQ(GetLineageChartMarginTitle(text, false), L"");
    EXPECT_EQ(GetLineageChartMarginTitle(text, true), L"二房世系");
    EXPECT_EQ(GetLineageChartTocTitle(text, false), L"图目");
}

// With only the name set, all five readers fall back to it, but just the chart TOC title and the
// chart margin title drop the star. Once the chart name is set, the chart TOC title prefers it to
// the name: 图*名 gives 图名, while the chart name read directly keeps its star.
TEST(LineageNameText, FallBacksTakeTheNameAndDropStarsOnlyWhereTheyShould) {
    LineageNameParts p;
    p.name = L"长房*支下";
    std::wstring text = PackLineageName(p);
    EXPECT_EQ(GetLineageChartName(text, true), L"长房*支下");
    EXPECT_EQ(GetLineageChartTocTitle(text, true), L"长房支下");
    EXPECT_EQ(GetLineageChartMarginTitle(text, true), L"长房支下");
    EXPECT_EQ(GetLineageMarginTitle(text, true), L"长房*支下");
    EXPECT_EQ(GetLineageTocTitle(text, true), L"长房*支下");
    EXPECT_EQ(GetLineageMarginTitle(text, false), L"");
    // A set part never falls back.
    p.chartName = L"图*名";
    text = PackLineageName(p);
    EXPECT_EQ(GetLineageChartTocTitle(text, true), L"图名");
    EXPECT_EQ(GetLineageChartName(text, true), L"图*名");
}

std::wstring NameAndMargin(const wchar_t* name, const wchar_t* margin) {
    LineageNameParts p;
    p.name = name;
    p.marginTitle = margin;
    return PackLineageName(p);
}

// The name field becomes the suffix of the generated test's name, so it must be unique in the
// table and made of letters and digits.
struct MalformedCase {
    const char* name;
    std::wstring text;
    std::wstring plain;
    std::wstring margin;
};
class MalformedLineageText : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLineageText, ReadersFindTheFirstBoundaries) {
    EXPECT_EQ(GetLineagePlainName(GetParam().text), GetParam().plain);
    EXPECT_EQ(GetLineageMarginTitle(GetParam().text, false), GetParam().margin);
}

// In the first case the margin runs from the first "[" to the first "]", so it takes in the rest
// of the name and the empty chart name's delimiters. In the last, the plain name loses "[乙}" while
// the margin reader goes on to "]" and gets 乙}丙.
INSTANTIATE_TEST_SUITE_P(Table, MalformedLineageText,
                         ::testing::Values(
                             // A name with "[" is cut before it.
                             MalformedCase{"bracketInName", NameAndMargin(L"陈[氏", L"页边"), L"陈",
                                           L"氏\x0005\x0006[页边"},
                             MalformedCase{"emptyText", L"", L"", L""},
                             MalformedCase{"openingWithoutClosing", L"陈氏[页边", L"陈氏[页边", L""},
                             MalformedCase{"plainText", L"陈氏宗谱", L"陈氏宗谱", L""},
                             // A closing character of another part ends the removal early.
                             MalformedCase{"foreignCloserInsidePart", L"甲[乙}丙]丁", L"甲丙]丁", L"乙}丙"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
