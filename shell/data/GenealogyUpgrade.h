#pragma once
// Bringing a genealogy written by an older release up to the current schema
// and settings.
//
// Invariants:
//  1. The whole upgrade is one transaction. Every statement is checked; the
//     first that fails rolls everything back, so the file is left exactly as
//     it was and keeps its old stamp (the upgrade is tried again next time).
//  2. The current stamp is written only as the last statement before the
//     commit: a stamped database is a completely upgraded one.
//  3. Rows are copied between old and new tables with explicit column lists
//     (the columns both tables have); a copy that does not carry every row
//     fails the upgrade, so no person is ever lost.
//  4. A database too old to upgrade is refused, unchanged, and not to be opened.
#include <cstdint>
#include <functional>
#include <string>

class KDatabase;

// The oldest stamp that can no longer be upgraded (this one and older).
inline constexpr std::uint32_t kLastUnupgradableStamp = 814724768u;

enum class UpgradeResult {
    Upgraded,  // stamped current and committed
    TooOld,    // refused with its message; nothing changed
    Failed,    // rolled back with its message; nothing changed
};

// Shows what is being upgraded and keeps the window responsive during long
// steps (the busy window); null shows nothing.
struct UpgradeProgress {
    virtual ~UpgradeProgress() = default;
    virtual void SetText(const wchar_t* text) = 0;
    virtual void Pump() = 0;
};

// Upgrades the open database whose stored stamp is `stamp` (older than the
// current one). For TooOld and Failed, message receives the text to show the
// user (warning icon), naming the genealogy; the caller shows it and does not
// open the genealogy.
UpgradeResult UpgradeGenealogy(KDatabase& db, const wchar_t* genealogyName, std::uint32_t stamp, std::wstring* message,
                               UpgradeProgress* progress = nullptr);

// For tests: called with the running number (from 0) of every statement the
// upgrade is about to run; returning true makes that statement fail.
using UpgradeFaultInjector = std::function<bool(int statement)>;
UpgradeFaultInjector SetUpgradeFaultInjector(UpgradeFaultInjector injector);
