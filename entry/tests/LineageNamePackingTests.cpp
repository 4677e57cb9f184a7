/*
 * Pins, character by character, the packed string that joins the parts of a lineage name, with
 * control characters, brackets and quotes marking where each part begins or ends.
 */
#include "entry/LineageNamePacking.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LineageNameParts SomeParts() {
    LineageNameParts p;
    p.name = L"陈氏后裔";
    p.chartName = L"陈氏*世系图";
    p.marginTitle = L"陈氏；支下";
    p.chartMarginTitle = L"图边";
    p.topBarTitle = L"顶栏";
    p.tocTitle = L"目录题";
    p.chartTocTitle = L"图目录";
    p.residence = L"义乌";
    p.prefix = L"第";
    p.suffix = L"世";
    return p;
}

}  // namespace

TEST(LineageNamePacking, TheEntryProgramsFormIsTheFirstNineParts) {
    const LineageNameParts p = SomeParts();
    EXPECT_EQ(PackLineageNameWithoutChartMargin(p),
              L"陈氏后裔\x0005陈氏*世系图\x0006[陈氏；支下]{顶栏}<目录题>\x0007图目录\x0008\x2018义乌\x2019"
              L"\x0001第\x0002\x0003世\x0004");
}

// The full form is the shorter one plus a tail, so the two must stay in step. Empty parts still
// leave their delimiters, which keeps every part findable by its marks.
TEST(LineageNamePacking, TheFullFormAddsTheChartMarginTitleLast) {
    const LineageNameParts p = SomeParts();
    EXPECT_EQ(PackLineageName(p), PackLineageNameWithoutChartMargin(p) + L"\x0009图边\x000A");
    EXPECT_EQ(PackLineageName(LineageNameParts{}),
              L"\x0005\x0006[]{}<>\x0007\x0008\x2018\x2019\x0001\x0002\x0003\x0004\x0009\x000A");
}
