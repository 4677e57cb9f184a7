/*
 * Builds a new genealogy database on disk from a filled plan and a founder record.
 * CreateNewGenealogyFile first makes the checks that need no database (folder, existing file,
 * key), then creates the file and writes tables, first rows and founder inside one transaction.
 * Each failure after the file was created goes through a clean-up that deletes it, and the caller
 * gets a code that NewGenealogyFailureMessage turns into text.
 */
#include "shell/NewGenealogyFile.h"

#include "framework/DatabaseSettings.h"
#include "framework/KDatabase.h"
#include "framework/KRandom.h"
#include "framework/KTransaction.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/GenealogyTextEngine.h"

namespace {

// Read just before the final commit in CreateNewGenealogyFile; it stays set until a test clears
// it.
bool g_commitFault = false;

// Adds the closing backslash only where it is missing. An empty folder stays empty, so the paths
// built on it are relative.
std::wstring Folder(const std::wstring& programFolder) {
    std::wstring folder = programFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "ZPDATA" is made when it is missing; it must then take a new file.
bool PrepareDataFolder(const std::wstring& folder) {
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) return false;
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    // Creating a real file is the test of write access, since the folder's attributes do not tell
    // it. The delete-on-close flag removes the probe when its handle is closed.
    std::wstring probe = folder + L"\\~kinloom-write-test.tmp";
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

// The database must be closed first, because Windows does not delete a file that is held open
// without delete sharing. The rollback journal beside it goes too, so that it cannot be taken for
// the journal of a later file of the same name.
void RemoveFailedFile(KDatabase& db, const std::wstring& path) {
    db.CloseRollingBack();
    ::DeleteFileW(path.c_str());
    ::DeleteFileW((path + L"-journal").c_str());
}

}  // namespace

void SetNewGenealogyCommitFaultForTesting(bool fail) { g_commitFault = fail; }

const wchar_t* NewGenealogyFailureMessage(NewGenealogyFailure failure) {
    switch (failure) {
    case NewGenealogyFailure::None:
    case NewGenealogyFailure::FounderNotWritten:
        return L"";
    case NewGenealogyFailure::FolderNotWritable:
        return L"文件夹读写权限不够或磁盘已经写保护，无法创建宗谱文件！";
    case NewGenealogyFailure::FileExists:
        return L"在 ZPDATA 目录中存在以该宗谱名称命名的宗谱文件！";
    case NewGenealogyFailure::NoKey:
        return L"无法对宗谱数据库进行加密！请确认您是否有足够的文件权限！";
    case NewGenealogyFailure::CannotCreate:
        return L"无法创建宗谱文件！请检查 ZPDATA 目录是否存在，以及是否有读写权限！";
    case NewGenealogyFailure::CannotInitialise:
        return L"无法初始化宗谱数据文件，请检查输入的宗谱名称、行辈和始祖的世系名称！";
    }
    return L"";
}

std::wstring GenealogyFilePath(const std::wstring& programFolder, const std::wstring& name) {
    return Folder(programFolder) + L"ZPDATA\\" + name + L".ZPD";
}

std::wstring KeyStorePath(const std::wstring& programFolder) { return Folder(programFolder) + kKeyStoreFileName; }

NewGenealogyFailure CreateNewGenealogyFile(const NewGenealogyPlan& plan, PersonRecord& founder,
                                           GenealogyTextEngine& engine, std::wstring& path) {
    if (!PrepareDataFolder(Folder(plan.programFolder) + L"ZPDATA")) return NewGenealogyFailure::FolderNotWritable;
    const std::wstring file = GenealogyFilePath(plan.programFolder, plan.name);
    // This must come before Create: the failure paths below delete the file at this path, and an
    // existing genealogy must not reach them.
    if (FileExists(file)) return NewGenealogyFailure::FileExists;

    const KeyRecord* key = plan.key;
    if (!key) return NewGenealogyFailure::NoKey;

    KDatabase db;
    if (!db.Create(file.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength)) {
        ::DeleteFileW(file.c_str());
        return NewGenealogyFailure::CannotCreate;
    }
    KTransaction unit(db);
    if (!unit || !CreateGenealogyTables(db, plan.oldBookLineages)) {
        RemoveFailedFile(db, file);
        return NewGenealogyFailure::CannotInitialise;
    }

    LayoutCreationChoices choices;
    choices.genealogyName = plan.name;
    choices.styleCode = std::uint8_t(plan.styleCode);
    choices.generationsPerLineage = std::uint8_t(plan.generationsPerLineage);
    choices.generationsPerChart = std::uint8_t(plan.generationsPerChart);
    choices.oldGenealogyMode = plan.oldBookLineages;
    choices.founderTypedByEntryRules = !plan.familyTreeMode;
    const LayoutSettings settings = MakeCreationDefaults(choices);

    NewGenealogyRows rows;
    rows.surname = plan.surname.c_str();
    rows.name = plan.name.c_str();
    rows.founderGeneration = plan.founderGeneration;
    rows.generationPoem = plan.generationPoem.c_str();
    rows.founderLineageName = plan.lineageName.c_str();
    rows.founderLineageText = plan.lineageText.c_str();
    rows.lineageNotes = plan.lineageNotes.c_str();
    rows.workMode = plan.familyTreeMode ? 1 : 0;
    rows.withOldLineages = plan.oldBookLineages;
    rows.layoutSettings = settings.Data();
    rows.layoutSettingsSize = int(settings.Size());
    KRandom random;
    rows.randomStamp = random.NextUInt32();
    if (!WriteInitialRows(db, rows)) {
        RemoveFailedFile(db, file);
        return NewGenealogyFailure::CannotInitialise;
    }

    // These fields are set in the caller's own record and stay set even when the insert or the
    // commit then fails.
    founder.sb_shi = std::int16_t(plan.founderGeneration);
    founder.sb_fuid = -1;
    founder.sb_bei = -1;
    founder.sb_sxid = founder.sb_yxid = founder.sb_shizu = 1;
    // The engine belongs to the caller, who can still ask it for its error code after
    // FounderNotWritten.
    if (engine.InsertPersonRow(&db, &founder) < 0) {
        RemoveFailedFile(db, file);
        return NewGenealogyFailure::FounderNotWritten;
    }
    // The engine wrote the founder into this unit; a failing commit is no fault of the text.
    if (g_commitFault)
        ::sqlite3_commit_hook(
            db.GetHandle(), [](void*) { return 1; }, nullptr);
    // With the test fault on, the hook returns 1, which makes SQLite turn the commit into a
    // rollback, so the same branch runs as for a real failure.
    if (!unit.Commit()) {
        RemoveFailedFile(db, file);
        return NewGenealogyFailure::CannotCreate;
    }
    db.Close();
    // Set only here, so a failed creation leaves the caller's string as it was.
    path = file;
    return NewGenealogyFailure::None;
}
