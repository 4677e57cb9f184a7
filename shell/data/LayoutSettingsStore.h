#pragma once
// Loading and saving the open genealogy's layout settings (config.设置) through
// the application database.
class KDatabase;
class LayoutSettings;

// Reads config.设置 into the block: the block starts from the defaults of a new
// record, then takes at most 2876 bytes of the blob, so a short blob never
// leaves another genealogy's bytes behind. False when the row cannot be read
// (the block then holds the defaults).
bool LoadLayoutSettings(KDatabase& db, LayoutSettings& settings);
bool LoadLayoutSettings();

// Writes the block in one transaction (with resetPageTurns the four page-turn
// columns of person 1 of the current person table are cleared first), then
// applies its style to this same block (the stored bytes are those before the
// style's adjustments). False, with nothing written and the block as it was,
// when any statement fails.
[[nodiscard]] bool SaveLayoutSettings(KDatabase& db, LayoutSettings& settings, bool resetPageTurns);
[[nodiscard]] bool SaveLayoutSettings(bool resetPageTurns);

// True when the old-book arrangement (byte 1698 of the open genealogy's
// settings) is off; otherwise says so in a warning box and gives false.
// Commands that cannot run in that arrangement ask first.
bool EnsureNotOldGenealogyMode();
