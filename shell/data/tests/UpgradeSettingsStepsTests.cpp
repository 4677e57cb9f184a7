/*
 * Runs crafted settings records through ApplyUpgradeSettingsSteps with different stamps and checks
 * which values change. The stamp passed in selects the steps: a step runs when the record's stamp
 * is below the step's own. Each test therefore picks a stamp just at or below a limit, or one
 * older or newer than the whole range, and compares with the values put in by OldRecord.
 */
#include "shell/data/UpgradeSettingsSteps.h"

#include <gtest/gtest.h>

namespace {

using namespace layout;

// A record as an old release might have left it: everything that a step
// touches set to a recognisable value.
LayoutSettings OldRecord() {
    LayoutSettings s;
    s.Set(kHangingChartTopBarText, L"旧");
    s.Set(kAncestorListDepth, 3);
    s.Set(kBranchInfoLeader, 0x25CF);
    s.Set(kHangingChartNoteCharSpacing, 90);
    s.Set(kHangingChartNoteLineSpacing, 0);
    s.Set(kChartLineSpacing, 110);
    s.Set(kDateCompletion, 5);
    s.Set(kChartCharSpacing, 77);
    // The body font differs from the two fonts below, so a font copied from it can be recognised:
    // the lineage note font ends as 楷体 1605, while the preface subtitle font becomes a fixed 宋体
    // 1609.
    s.Set(kBodyFont, FontSpec{L"楷体", 1605});
    s.Set(kLineageNoteFont, FontSpec{L"旧体", 1601});
    s.Set(kPrefaceSubtitleFont, FontSpec{L"旧体", 1601});
    s.Set(kHangingTextToName, 3);
    // These three work together in one step: style 9 with the joiner on and border 1 gives border
    // 5 and switches the joiner off.
    s.Set(kStyleCode, 9);
    s.Set(kGenerationNumeralJoiner, true);
    s.Set(kGenerationBoxBorder, 1);
    return s;
}

TEST(UpgradeSettingsSteps, OldestUpgradableRecordGetsEveryStep) {
    LayoutSettings s = OldRecord();
    ApplyUpgradeSettingsSteps(s, 814724769);
    EXPECT_EQ(s.Get(kHangingChartTopBarText), L"世代繁昌；源远流长");
    EXPECT_TRUE(s.Get(kPrintAncestorList));
    EXPECT_EQ(s.Get(kBranchInfoLeader), 0x25B2);
    // 1716 non-zero, 1665 zero, 1850 non-zero.
    EXPECT_EQ(s.Get(kChartTextExtraction), 1024u | 1u | 0x8000000u);
    EXPECT_EQ(s.Get(kDateCompletion), 2);
    EXPECT_EQ(s.Get(kLineageNoteFont), (FontSpec{L"楷体", 1605}));
    // The later spacing step overrides the earlier zeroing.
    EXPECT_EQ(s.Get(kChartCharSpacing), 100);
    EXPECT_EQ(s.Get(kChartLineSpacing), 120);
    EXPECT_EQ(s.Get(kHangingChartNoteLineSpacing), 120);
    EXPECT_EQ(s.Get(kHangingChartNoteCharSpacing), 120);
    EXPECT_EQ(s.Get(kHangingTextToName), 8);
    EXPECT_EQ(s.Get(kPrefaceSubtitleFont), (FontSpec{L"宋体", 1609}));
    EXPECT_EQ(s.Get(kGenerationBoxBorder), 5);
    EXPECT_FALSE(s.Get(kGenerationNumeralJoiner));
}

// At the stamp of the border step nothing runs at all, so no step may have a later stamp. A new
// step added after it needs this test's first stamp moved up.
TEST(UpgradeSettingsSteps, CurrentRecordIsLeftAlone) {
    LayoutSettings s = OldRecord();
    LayoutSettings before = s;
    ApplyUpgradeSettingsSteps(s, kStampGenerationBoxBorder);
    EXPECT_EQ(s, before);
    ApplyUpgradeSettingsSteps(s, 952033595);
    EXPECT_EQ(s, before);
}

TEST(UpgradeSettingsSteps, EachStepStartsAtItsStamp) {
    // Just below a step's stamp the step runs; at its stamp it does not.
    LayoutSettings s = OldRecord();
    // The subtitle step is skipped at its own stamp, yet the border step, which is later, still
    // runs.
    ApplyUpgradeSettingsSteps(s, kStampPrefaceSubtitleFont);
    EXPECT_EQ(s.Get(kPrefaceSubtitleFont), (FontSpec{L"旧体", 1601}));
    EXPECT_EQ(s.Get(kGenerationBoxBorder), 5);
    // The call above has already changed the record, so each stamp starts again from a new one.
    s = OldRecord();
    ApplyUpgradeSettingsSteps(s, kStampPrefaceSubtitleFont - 1);
    EXPECT_EQ(s.Get(kPrefaceSubtitleFont), (FontSpec{L"宋体", 1609}));
    s = OldRecord();
    ApplyUpgradeSettingsSteps(s, kStampChartSpacings - 1);  // after the extraction step
    EXPECT_EQ(s.Get(kChartTextExtraction), 0u);
    EXPECT_EQ(s.Get(kChartCharSpacing), 100);
    EXPECT_EQ(s.Get(kLineageNoteFont), (FontSpec{L"旧体", 1601}));
    EXPECT_EQ(s.Get(kHangingChartTopBarText), L"旧");
}

// Inputs of the border step and the border expected from them; flag is the joiner setting, which
// ends up off in every row.
struct BorderCase {
    const char* name;
    int style;
    bool flag;
    int old;
    int result;
};
class GenerationBoxBorderUpgrade : public ::testing::TestWithParam<BorderCase> {};
TEST_P(GenerationBoxBorderUpgrade, IsRecomputed) {
    LayoutSettings s;
    s.Set(kStyleCode, std::uint8_t(GetParam().style));
    s.Set(kGenerationNumeralJoiner, GetParam().flag);
    s.Set(kGenerationBoxBorder, std::uint8_t(GetParam().old));
    // One below the last step's stamp, so that the earlier steps stay out of the result.
    ApplyUpgradeSettingsSteps(s, kStampGenerationBoxBorder - 1);
    EXPECT_EQ(s.Get(kGenerationBoxBorder), GetParam().result);
    EXPECT_FALSE(s.Get(kGenerationNumeralJoiner));
}
// With the flag on, an old border of 1 becomes 5 and the larger values 2 and 3 become 6, while 0
// stays 0. With it off, styles 9 and 10 keep 1, turn 2 into 4 and reset 7 to 0, whereas style 4
// turns 2 into 0.
INSTANTIATE_TEST_SUITE_P(
    Table, GenerationBoxBorderUpgrade,
    ::testing::Values(BorderCase{"bookFlagZero", 9, true, 0, 0}, BorderCase{"bookFlagOne", 10, true, 1, 5},
                      BorderCase{"bookFlagOther", 9, true, 3, 6}, BorderCase{"bookOne", 9, false, 1, 1},
                      BorderCase{"bookTwo", 10, false, 2, 4}, BorderCase{"bookOther", 9, false, 7, 0},
                      BorderCase{"verticalFlag", 0, true, 2, 6}, BorderCase{"verticalNoFlag", 4, false, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
