#pragma once
// Loading and saving a genealogy's layout settings (config.设置) through its
// database.
#include <cstdint>

class KDatabase;
class LayoutSettings;
struct GenealogySession;
struct LayoutStyleState;

// Reads config.设置 into the block: the block starts from the defaults of a new
// record, then takes at most 2876 bytes of the blob, so a short blob never
// leaves another genealogy's bytes behind. False when the row cannot be read
// (the block then holds the defaults).
bool LoadLayoutSettings(KDatabase& db, LayoutSettings& settings);

// Writes the block in one transaction (with resetPageTurns the four page-turn
// columns of person 1 of personTable are cleared first), then applies its
// style to this same block and to style (the stored bytes are those before
// the style's adjustments). False, with nothing written and the block and the
// style as they were, when any statement fails.
[[nodiscard]] bool SaveLayoutSettings(KDatabase& db, LayoutSettings& settings, LayoutStyleState& style,
                                      bool resetPageTurns, const wchar_t* personTable = L"tblShiBiao");
// The same for the session's block, style state, database and current person table.
[[nodiscard]] bool SaveLayoutSettings(GenealogySession& session, bool resetPageTurns);

// The entry forms' options (byte 2634: bit 0 Chinese numerals, bit 1 no
// blanks) set in the block and saved as SaveLayoutSettings saves it.
[[nodiscard]] bool SaveEntryFormOptions(KDatabase& db, LayoutSettings& settings, std::uint8_t options);

// True when the old-book arrangement (byte 1698 of the settings) is off;
// otherwise says so in a warning box and gives false. Commands that cannot run
// in that arrangement ask first.
bool EnsureNotOldGenealogyMode(const LayoutSettings& settings);
