/*
 * Carries an old settings record forward through a series of stamp checks. The thresholds ascend,
 * so a record that enters one step also enters the later ones, and a later step may overwrite what
 * an earlier one wrote.
 */
#include "shell/data/UpgradeSettingsSteps.h"

using namespace layout;

namespace {

// Older records kept the generation-box border as a byte with other values and
// a separate "boxed" flag at +1679; the flag now means something else.
std::uint8_t NewGenerationBoxBorder(int style, bool boxedFlag, std::uint8_t old) {
    if (IsBookStyle(style)) {
        // For a boxed book style the old values 0, 1 and 2 become 0, 5 and 6; unboxed, they become
        // 0, 1 and 4.
        if (boxedFlag) return old == 0 ? 0 : old == 1 ? 5 : 6;
        return old == 1 ? 1 : old == 2 ? 4 : 0;
    }
    return boxedFlag ? 6 : 0;
}

}  // namespace

void ApplyUpgradeSettingsSteps(LayoutSettings& s, std::uint32_t stamp) {
    if (stamp < kStampHangingTopBarText) {
        s.Set(kHangingChartTopBarText, L"世代繁昌；源远流长");
        s.Set(kPrintAncestorList, s.Get(kAncestorListDepth) != 0);
    }
    if (stamp < kStampBranchLeader) s.Set(kBranchInfoLeader, 0x25B2);
    if (stamp < kStampChartTextExtraction) {
        std::uint32_t extraction = 0;
        // These spacings must be read before the chart-spacings step below overwrites them. Note
        // character spacing 10 with both line spacings 0 gives 1024 + 1 = 1025.
        if (s.Get(kHangingChartNoteCharSpacing) != 0) extraction |= 1024;
        if (s.Get(kHangingChartNoteLineSpacing) == 0) extraction |= 1;
        if (s.Get(kChartLineSpacing) != 0) extraction |= 0x8000000;
        s.Set(kChartTextExtraction, extraction);
        if (s.Get(kDateCompletion) != 0) s.Set(kDateCompletion, 2);
        s.Set(kChartCharSpacing, 0);
    }
    if (stamp < kStampLineageNoteFont) s.Set(kLineageNoteFont, s.Get(kBodyFont));
    if (stamp < kStampChartSpacings) {
        // Replaces the 0 that the extraction step has just set for older stamps.
        s.Set(kChartCharSpacing, 100);
        s.Set(kChartLineSpacing, 120);
        s.Set(kHangingChartNoteLineSpacing, 120);
        s.Set(kHangingChartNoteCharSpacing, 120);
    }
    if (stamp < kStampHangingMargins) {
        for (ByteField f : {kHangingNameToBorder, kHangingTextToBorder, kHangingNameToPrevious, kHangingTextToName})
            s.Set(f, 8);
    }
    if (stamp < kStampPrefaceSubtitleFont) s.Set(kPrefaceSubtitleFont, FontSpec{L"宋体", 1609});
    if (stamp < kStampGenerationBoxBorder) {
        s.Set(kGenerationBoxBorder,
              NewGenerationBoxBorder(s.Get(kStyleCode), s.Get(kGenerationNumeralJoiner), s.Get(kGenerationBoxBorder)));
        // Cleared only after the call above has read it as the old boxed flag.
        s.Set(kGenerationNumeralJoiner, false);
    }
}
