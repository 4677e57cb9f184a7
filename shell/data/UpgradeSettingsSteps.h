#pragma once
// The changes that bringing an older genealogy up to date makes to its
// stored layout-settings record, by the database stamp it was written with.
// Each step applies when the stamp is below the step's own stamp, in the
// order of the releases that introduced them.
#include "settings/LayoutSettings.h"

#include <cstdint>

// Stamps at which the record changed.
inline constexpr std::uint32_t kStampHangingTopBarText = 816821929;
inline constexpr std::uint32_t kStampBranchLeader = 818919113;
inline constexpr std::uint32_t kStampChartTextExtraction = 818919195;
inline constexpr std::uint32_t kStampLineageNoteFont = 825210659;
inline constexpr std::uint32_t kStampChartSpacings = 825210660;
inline constexpr std::uint32_t kStampHangingMargins = 943643808;
inline constexpr std::uint32_t kStampPrefaceSubtitleFont = 943643908;
inline constexpr std::uint32_t kStampGenerationBoxBorder = 943644072;

void ApplyUpgradeSettingsSteps(LayoutSettings& settings, std::uint32_t stamp);
