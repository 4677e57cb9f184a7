#pragma once
// Finding the genealogies of the installation ("ZPDATA\*.ZPD"), checking
// their version stamps and opening one into the application database.
//
// Invariants:
// 1. A file is listed only when it opens under the installation key and its
//    version stamp can be read; anything else is left out without a message.
//    An older file is listed only once it has been upgraded; one that cannot
//    be is left out after its message, unchanged.
// 2. Opening verifies the password on a connection of its own; the application
//    session (its database and fields) changes only once the new genealogy is
//    accepted, so a refused or cancelled switch leaves the old one in use.
// 3. A database newer than the program hands the program to the updater:
//    CheckGenealogyVersion throws the integer 0 after starting it.
#include "framework/KString.h"

#include <cstdint>
#include <vector>

class KDatabase;
struct GenealogySession;
struct UpgradeProgress;

// Refused: an older database that could not be brought up to date (too old,
// or its upgrade failed and was rolled back); the user has been told which,
// and the genealogy is neither listed nor opened.
enum class StampCheck { Current, Upgraded, Unreadable, Refused };

// Compares config.版本 with the program's stamp: an older database is upgraded
// (through the upgrade seam), a newer one starts the updater without "-check"
// and throws 0; a stamp that cannot be read gives Unreadable. progress (the
// lister's busy window) is what an upgrade shows while it runs.
StampCheck CheckGenealogyVersion(KDatabase& db, const wchar_t* genealogyName, UpgradeProgress* progress = nullptr);

// The databases of the folder that open and whose stamps are readable, each
// version-checked, in the order the file search gives them; at most `limit`
// (0: all). The names are config.宗谱名称.
struct FoundGenealogy {
    KString path;
    KString name;
};
std::vector<FoundGenealogy> ScanGenealogies(const wchar_t* folder, std::size_t limit,
                                            UpgradeProgress* progress = nullptr);

// 1 when at most one database opens (path = it, or empty for none); 0 as soon
// as a second one opens (that one is not version-checked).
int FindSingleGenealogy(KString& path);

// 0 opened into the session (its database, layout and fields); 1 the
// password was refused four times; 2 not opened (the file did not open, or the
// password dialog was cancelled).
int OpenGenealogy(GenealogySession& session, const wchar_t* path);

// Checks a typed password against config.口令 of the database; a plain value
// from an older version that matches is replaced by a password record at once.
bool VerifyGenealogyPassword(KDatabase& db, const wchar_t* typed);

// The folder of the installation's genealogies: "ZPDATA" beside the program.
KString GenealogyFolder();

// Seams that tests and the program fill in.
// Runs dialog 185 for the database: IDOK, IDCANCEL, or 4 after four misses.
using PasswordPromptFn = int (*)(KDatabase& db);
PasswordPromptFn SetPasswordPrompt(PasswordPromptFn fn);
// Brings an older database (stored stamp given) up to date: true when it was
// upgraded; false when it was refused, after telling the user. Null restores
// UpgradeOnOpening.
using UpgradeFn = bool (*)(KDatabase& db, const wchar_t* genealogyName, std::uint32_t stamp, UpgradeProgress* progress);
UpgradeFn SetGenealogyUpgrade(UpgradeFn fn);
// The program's upgrade: UpgradeGenealogy, whose refusal (too old, or failed
// and rolled back) is shown with a warning icon.
bool UpgradeOnOpening(KDatabase& db, const wchar_t* genealogyName, std::uint32_t stamp,
                      UpgradeProgress* progress = nullptr);
// Called after a genealogy of another work mode was opened (the frame rebuilds
// its menus).
using WorkModeChangedFn = void (*)();
WorkModeChangedFn SetWorkModeChanged(WorkModeChangedFn fn);
// The folder searched for genealogies (tests point it at a scratch folder).
void SetGenealogyFolderForTesting(const wchar_t* folder);
