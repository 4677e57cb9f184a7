/*
 * Finds the installation's database files, brings older ones up to the program's version and moves
 * the application session to a chosen one. Both searches share one walk over the folder and open
 * every candidate under the installation key on a connection of its own. Opening then has two
 * stages: the configuration and password are dealt with on a separate connection, and only after
 * acceptance is the session's database closed and reopened on the new path. That step does not
 * compare version stamps, so a path should have passed one of the searches first. The prompt,
 * upgrade, work-mode callback and folder override are process-wide variables replaced through
 * setters.
 */
#include "shell/GenealogyOpening.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSqlFunctions.h"
#include "framework/KStatement.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogyPassword.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/GenealogyUpgrade.h"
#include "shell/data/LayoutSettingsStore.h"
#include "shell/data/LayoutStyleState.h"
#include "shell/UpgradeBusyWindow.h"
#include "shell/UpdaterLauncher.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

PasswordPromptFn g_passwordPrompt = nullptr;
UpgradeFn g_upgrade = UpgradeOnOpening;
WorkModeChangedFn g_workModeChanged = nullptr;
KString g_folderOverride;

// The stamp as stored, or false when it cannot be read. QueryInt gives -1 for
// a failing query or a missing row; no real stamp is 0xFFFFFFFF.
bool ReadStamp(KDatabase& db, std::uint32_t& stamp) {
    int value = db.QueryInt(L"SELECT 版本 FROM [config]");
    if (value == -1) return false;
    // The comparison with the program's stamp is unsigned: a value read as -2 becomes 0xFFFFFFFE
    // and counts as newer, not older.
    stamp = static_cast<std::uint32_t>(value);
    return true;
}

// A missing installation key gives the same false as a file that will not open, so the searches
// skip the file and OpenGenealogy returns 2.
bool OpenWithInstallationKey(KDatabase& db, const wchar_t* path) {
    const KeyRecord* key = InstallationKey();
    if (!key) return false;
    return db.Open(path, DatabaseKeyBytes(*key), kDatabaseKeyLength);
}

KString ConfigName(KDatabase& db) {
    KString name;
    db.QueryString(name, L"SELECT 宗谱名称 FROM [config]");
    return name;
}

// Exactly the extension ".ZPD", in any case. The folder search also finds a
// longer extension through its short name ("陈氏宗谱.ZPDBAK" as "~1.ZPD"): a
// backup is never offered, opened or upgraded as a genealogy.
bool HasGenealogyExtension(const wchar_t* name) {
    const wchar_t* dot = std::wcsrchr(name, L'.');
    // The length -1 compares the whole rest of the name: "a.zpd" matches, while "a.ZPDBAK" and a
    // name without a dot do not.
    return dot && ::CompareStringOrdinal(dot + 1, -1, L"ZPD", -1, TRUE) == CSTR_EQUAL;
}

// Calls fn(path) for every genealogy file of the folder until it returns false.
template <class Fn>
void ForEachDatabaseFile(const KString& folder, Fn fn) {
    std::wstring pattern = std::wstring(folder.GetString()) + L"\\*.ZPD*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // In a do-while loop, continue still evaluates the condition, so the search moves on to
        // the next entry.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!HasGenealogyExtension(found.cFileName)) continue;
        std::wstring path = std::wstring(folder.GetString()) + L"\\" + found.cFileName;
        if (!fn(path.c_str())) break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

struct ConfigRow {
    KString name, surname, poem, password;
    int firstGeneration = 1;
    WorkMode workMode = WorkMode::Professional;
};

// Missing columns or NULL values take the defaults of the column.
bool ReadConfigRow(KDatabase& db, ConfigRow& row) {
    KRecordset rs(&db);
    // SELECT * keeps the query valid for a database that lacks some of these columns; each is
    // looked up by name before it is read. Only a failing query or an empty table makes the whole
    // read fail.
    if (!rs.Open(L"SELECT * FROM [config] LIMIT 0,1") || rs.IsEOF()) return false;
    auto text = [&](const wchar_t* column) {
        const wchar_t* t = rs.FindColumn(column) >= 0 ? rs.GetTextByName(column) : nullptr;
        return KString(t ? t : L"");
    };
    row.name = text(L"宗谱名称");
    row.surname = text(L"姓氏");
    row.poem = text(L"行辈");
    row.password = text(L"口令");
    row.firstGeneration = rs.FindColumn(L"起始世数") >= 0 ? rs.GetIntByName(L"起始世数", 1) : 1;
    if (row.firstGeneration < 1) row.firstGeneration = 1;  // the founder's generation is at least 1
    const int workMode = rs.FindColumn(L"workmode") >= 0 ? rs.GetIntByName(L"workmode", 0) : 0;
    // Only the stored value 1 selects the family-tree mode; 0, a missing column and other numbers
    // all mean Professional.
    row.workMode = workMode == 1 ? WorkMode::FamilyTree : WorkMode::Professional;
    return true;
}

bool IsUsable(StampCheck check) { return check == StampCheck::Current || check == StampCheck::Upgraded; }

// Adapts the SQLite result code to the bool that a connection setup returns.
bool RegisterGenealogyFunctions(sqlite3* db) { return RegisterSqlFunctions(db) == SQLITE_OK; }

}  // namespace

KString GenealogyFolder() {
    if (!g_folderOverride.IsEmpty()) return g_folderOverride;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    std::size_t slash = folder.find_last_of(L"\\/");
    // The substring keeps its trailing separator: "C:\App\x.exe" gives "C:\App\ZPDATA".
    folder = (slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1)) + L"ZPDATA";
    return KString(folder.c_str());
}

void SetGenealogyFolderForTesting(const wchar_t* folder) { g_folderOverride = folder ? folder : L""; }

// Returns the previous prompt so that a caller can put it back. With none installed, OpenGenealogy
// treats a protected genealogy as cancelled.
PasswordPromptFn SetPasswordPrompt(PasswordPromptFn fn) {
    PasswordPromptFn old = g_passwordPrompt;
    g_passwordPrompt = fn;
    return old;
}

UpgradeFn SetGenealogyUpgrade(UpgradeFn fn) {
    UpgradeFn old = g_upgrade;
    g_upgrade = fn ? fn : UpgradeOnOpening;
    return old;
}

bool UpgradeOnOpening(KDatabase& db, const wchar_t* genealogyName, std::uint32_t stamp, UpgradeProgress* progress) {
    std::wstring message;
    if (UpgradeGenealogy(db, genealogyName, stamp, &message, progress) == UpgradeResult::Upgraded) return true;
    AppMessageBox(message.c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

WorkModeChangedFn SetWorkModeChanged(WorkModeChangedFn fn) {
    WorkModeChangedFn old = g_workModeChanged;
    g_workModeChanged = fn;
    return old;
}

StampCheck CheckGenealogyVersion(KDatabase& db, const wchar_t* genealogyName, UpgradeProgress* progress) {
    std::uint32_t stamp = 0;
    if (!ReadStamp(db, stamp)) return StampCheck::Unreadable;
    // The upgrade's answer decides alone: after true the stamp is not read again.
    if (stamp < kCurrentDatabaseStamp) {
        return g_upgrade(db, genealogyName, stamp, progress) ? StampCheck::Upgraded : StampCheck::Refused;
    }
    if (stamp > kCurrentDatabaseStamp) {
        StartUpdater(false);
        // Leaves by an exception that neither search catches, so a single newer file ends the
        // whole listing, not just its own entry.
        ThrowFatal(KFatalCode::HandedToUpdater);
    }
    return StampCheck::Current;
}

std::vector<FoundGenealogy> ScanGenealogies(const wchar_t* folder, std::size_t limit, UpgradeProgress* progress) {
    std::vector<FoundGenealogy> found;
    ForEachDatabaseFile(KString(folder), [&](const wchar_t* path) {
        KDatabase db;
        if (!OpenWithInstallationKey(db, path)) return true;
        // The name is read before the version check because an upgrade is given it.
        KString name = ConfigName(db);
        if (!IsUsable(CheckGenealogyVersion(db, name.GetString(), progress))) return true;
        found.push_back({KString(path), name});
        // Returning false ends the walk. Files skipped above do not count towards the limit: with
        // limit 2, the walk stops at the second usable genealogy.
        return limit == 0 || found.size() < limit;
    });
    return found;
}

int FindSingleGenealogy(KString& path) {
    path = L"";
    int result = 1;
    UpgradeBusyWindow busy;
    ForEachDatabaseFile(GenealogyFolder(), [&](const wchar_t* file) {
        KDatabase db;
        if (!OpenWithInstallationKey(db, file)) return true;
        // An empty path means that no usable genealogy has been found yet. Files that fail the
        // version check leave it empty, so the next file is again treated as the first.
        if (path.IsEmpty()) {
            KString name = ConfigName(db);
            if (!IsUsable(CheckGenealogyVersion(db, name.GetString(), &busy))) return true;
            path = file;
            return true;
        }
        std::uint32_t stamp = 0;
        if (!ReadStamp(db, stamp)) return true;  // a second file that is no genealogy
        // path keeps the first genealogy here; callers must look at the result before using it.
        result = 0;
        return false;
    });
    return result;
}

bool VerifyGenealogyPassword(KDatabase& db, const wchar_t* typed) {
    KString stored;
    db.QueryString(stored, L"SELECT 口令 FROM [config]");
    // The match comes first, because a plain value is replaced by a record made from the typed
    // text.
    if (!GenealogyPassword::Verify(typed, stored.GetString())) return false;
    if (GenealogyPassword::Classify(stored.GetString()) == GenealogyPassword::StoredKind::Plain) {
        std::wstring record;
        // The outcome of the replacement does not affect the answer: if it fails, the password was
        // still correct, and a value that stays plain is tried again at the next match.
        if (GenealogyPassword::MakeRecord(typed, record)) {
            KStatement stmt(db.Prepare(L"UPDATE [config] SET 口令=?"));
            if (stmt && KDatabase::BindText(stmt.Get(), 1, record.c_str())) KDatabase::StepAndFinalize(stmt.Release());
        }
    }
    return true;
}

int OpenGenealogy(GenealogySession& session, const wchar_t* path) {
    if (!path || !*path) return 2;
    ConfigRow config;
    {
        // This connection has its own scope, so it is finished before the session's database opens
        // the same file.
        KDatabase local;
        if (!OpenWithInstallationKey(local, path)) return 2;
        if (!ReadConfigRow(local, config)) return 2;
        if (!config.password.IsEmpty()) {
            // The prompt's answers become this function's results: 4 (refused) gives 1, anything
            // else but IDOK gives 2. The session has not been touched at this point.
            const int answer = g_passwordPrompt ? g_passwordPrompt(local) : IDCANCEL;
            if (answer == 4) return 1;
            if (answer != IDOK) return 2;
        }
        local.Close();
    }
    // Accepted: only now does the application database move to the new file.
    KDatabase& db = session.database;
    db.Close();
    if (!OpenWithInstallationKey(db, path)) {
        // session.path still names the old genealogy, because it is assigned only after a
        // successful open; that makes the way back possible.
        if (!session.path.IsEmpty()) OpenWithInstallationKey(db, session.path);
        return 2;
    }
    RegisterGenealogyFunctions(db.GetHandle());
    db.AddConnectionSetup(RegisterGenealogyFunctions);  // so that a compacted or re-keyed connection keeps them
    LayoutSettings& settings = session.layout;
    // The settings must be loaded before ApplyLayoutStyle, which is given the style code and
    // generations per lineage taken from them.
    LoadLayoutSettings(db, settings);
    session.path = path;
    session.name = config.name;
    ApplyLayoutStyle(settings.Get(layout::kStyleCode), settings.Get(layout::kGenerationsPerLineage), settings);
    // The base is one less than the first generation: 1 gives 0, and 5 gives 4.
    session.generationBase = config.firstGeneration - 1;
    session.surname = config.surname;
    session.generationPoem = config.poem;
    session.genealogyCount = 1;
    session.personTable = L"tblShiBiao";
    // A volume of the genealogy that was open means nothing in this one.
    session.currentVolumeId = -1;
    session.volumeName = L"";
    session.hasOldLineages = db.TableExists(L"tblYuanXi");
    // The old lineage table is used only if it exists and the layout asks for it. Table and column
    // must be switched together, as each column belongs to its table.
    const bool oldBook = session.hasOldLineages && settings.Get(layout::kOldGenealogyMode);
    session.lineageTable = oldBook ? L"tblYuanXi" : L"tblShiXi";
    session.lineageColumn = oldBook ? L"sb_yxid" : L"sb_sxid";
    // Comes last so that the callback finds the session complete, with the new mode already set.
    if (config.workMode != session.workMode) {
        session.workMode = config.workMode;
        if (g_workModeChanged) g_workModeChanged();
    }
    return 0;
}
