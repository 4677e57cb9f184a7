/*
 * Installs staged files pair by pair and takes the work back when a step fails. Prepare stores the
 * job, Run calls Install on the worker thread and posts the result, and Install wraps InstallAll
 * so that a false return and an exception both lead to UndoAfterFailure. InstallAll goes from
 * steps that leave the targets alone (unpack, verify, take out registry files) to replacing files,
 * importing, committing the database and starting the batch. m_done and the members that hold file
 * names record what has been made so far, and the undo works from these records.
 */
#include "updater/UpdateInstaller.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KSystem.h"
#include "framework/KSystemQueries.h"
#include "framework/KTextFile.h"
#include "updater/UpdateDatabase.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateTargets.h"
#include "updater/UpdaterSeams.h"

#include <initializer_list>
#include <new>
#include <string>
#include <utility>

namespace {

bool SameText(const KString& a, const wchar_t* b) {
    return ::CompareStringOrdinal(a, a.GetLength(), b, -1, TRUE) == CSTR_EQUAL;
}

bool EndsWithNoCase(const KString& text, const wchar_t* ending) {
    const int n = lstrlenW(ending);
    return text.GetLength() >= n && ::CompareStringOrdinal(text.Right(n), n, ending, n, TRUE) == CSTR_EQUAL;
}

KString Quoted(const KString& text) { return KString(L"\"") + text + L"\""; }

// A .reg file whose keys all lie below the application's own key.
bool RegistryFileIsAllowed(const KString& path, const KString& appName) {
    unsigned size = 0;
    const void* view = MapFileReadOnly(path, &size);
    if (!view) return false;
    const bool ok = RegistryFileTouchesOnlyAppKey(view, size, appName);
    UnmapFile(view);
    return ok;
}

}  // namespace

// Both are kept as references and must outlive the installer.
UpdateInstaller::UpdateInstaller(const UpdaterSettings& settings, UpdateDatabase& database)
    : m_settings(settings), m_database(database) {}

// The thread uses the members, so it has to end here, before they are destroyed; the base class
// destructor would be too late.
UpdateInstaller::~UpdateInstaller() { StopAndWait(); }

void UpdateInstaller::Prepare(std::vector<InstallPair> pairs, const KString& workFolder, HWND notifyWindow,
                              UINT notifyMessage, std::vector<UpdateListEntry> ownProgramEntries) {
    // Written without a lock: call this before the thread is started, not while Install runs.
    m_pairs = std::move(pairs);
    m_ownEntries = std::move(ownProgramEntries);
    m_workFolder = workFolder;
    m_notify = notifyWindow;
    m_notifyMessage = notifyMessage;
    m_error = 0;
}

int UpdateInstaller::Run() {
    const int result = Install();
    if (m_notify) ::PostMessageW(m_notify, m_notifyMessage, static_cast<WPARAM>(result), static_cast<LPARAM>(m_error));
    return result;
}

int UpdateInstaller::Install() {
    m_error = 0;
    m_done.clear();
    m_ownDigest.Empty();
    m_startupBatch.Empty();
    try {
        if (InstallAll()) return 1;
    } catch (const std::bad_alloc&) {
        m_error = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        m_error = kErrorReplace;
    }
    if (m_error == 0) m_error = kErrorReplace;
    // The undo builds path strings and may itself throw, for example when memory is short.
    try {
        UndoAfterFailure();
    } catch (...) {
        // What could not be put back keeps its backup (invariant 3).
    }
    return 0;
}

bool UpdateInstaller::InstallAll() {
    // A program that will not end is reported, never killed.
    if (!m_settings.rebootMode && !m_settings.appPath.IsEmpty() && !CloseRunningProgram(m_settings.appPath)) {
        m_error = kErrorReplace;
        return false;
    }
    // Every pair is unpacked before the next loop, so the files that came out of archives are
    // verified too.
    for (const InstallPair& pair : m_pairs) {
        if (!ExtractRarFiles(pair.staging)) {
            m_error = kErrorUnpack;
            return false;
        }
    }
    // Registry files leave the staging folders here, otherwise ReplaceFiles would put them into
    // the target like other files.
    for (const InstallPair& pair : m_pairs) {
        if (!VerifyStagedFiles(pair.staging, pair.kind) || !TakeRegistryFiles(pair.staging)) {
            m_error = kErrorReplace;
            return false;
        }
    }
    // In reboot mode the moves below cannot be taken back: the batch that
    // imports the registry file at the next logon is written first.
    if (m_settings.rebootMode && !m_regFile.IsEmpty() && !WriteStartupRegBatch()) {
        m_error = kErrorReplace;
        return false;
    }
    for (const InstallPair& pair : m_pairs) {
        KString backup;
        if (!CreateStagingFolder(m_workFolder, backup)) {
            m_error = kErrorBackup;
            return false;
        }
        // Recorded before the replacing starts, so a pair that fails half-way is restored as well.
        m_done.emplace_back(pair, backup);
        if (!ReplaceFiles(pair.staging, pair.target, backup)) {
            m_error = kErrorReplace;
            return false;
        }
    }
    if (!m_settings.rebootMode && !ImportRegistryFile()) {
        m_error = kErrorReplace;
        return false;
    }
    // A batch name is set only when this run placed a new program. An archive that merely might
    // have held it sets none, and its version is not held back.
    if (!m_selfBatch.IsEmpty()) {
        for (const UpdateListEntry& entry : m_ownEntries) {
            if (!m_database.HoldBack(entry, m_ownDigest)) {
                m_error = kErrorReplace;
                return false;
            }
        }
    }
    // The last step whose result can fail the installation; the backups are needed until it has
    // succeeded.
    if (!m_database.Commit()) {
        m_error = kErrorReplace;
        return false;
    }
    for (const auto& entry : m_done) DeleteFolderTree(entry.second, false);
    m_done.clear();
    m_regFile.Empty();  // imported and deleted, or kept for the start-up batch
    m_startupBatch.Empty();
    // The batch can finish its rename only once the updater has ended, so nothing here depends on
    // its outcome.
    if (!m_selfBatch.IsEmpty()) {
        const KString cmd = GetSystemFolder() + L"cmd.exe";
        const KString line = Quoted(cmd) + L" /c " + Quoted(m_selfBatch);
        StartProcess(KProcessRequest{cmd, line, SW_HIDE, false});
        // Both names are forgotten so that cleanup through SelfReplaceBatch() and SelfCopy() does
        // not delete files the batch still needs.
        m_selfBatch.Empty();
        m_selfCopy.Empty();
    }
    return true;
}

void UpdateInstaller::UndoAfterFailure() {
    for (const auto& [pair, backup] : m_done)
        if (RestoreFromBackup(pair.target, backup)) DeleteFolderTree(backup, false);
    m_done.clear();
    // In reboot mode this also removes the start-up batch, which would otherwise run at the next
    // logon for an installation that failed.
    for (KString* made : {&m_regFile, &m_startupBatch, &m_selfBatch, &m_selfCopy}) {
        if (!made->IsEmpty()) ::DeleteFileW(*made);
        made->Empty();
    }
}

bool UpdateInstaller::VerifyStagedFiles(const KString& folder, UpdateTargetKind kind) {
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (!IsSafeRelativePath(entry.name)) return false;
        if (entry.isFolder) {
            if (!VerifyStagedFiles(folder + entry.name + L"\\", kind)) return false;
        } else if (NeedsSignature(kind, entry.name) && !VerifyCodeSignature(folder + entry.name)) {
            return false;
        }
    }
    return true;
}

// A later registry file replaces an earlier one as the one to import.
bool UpdateInstaller::TakeRegistryFiles(const KString& folder) {
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        const KString staged = folder + entry.name;
        if (entry.isFolder) {
            if (!TakeRegistryFiles(staged + L"\\")) return false;
            continue;
        }
        if (!EndsWithNoCase(entry.name, L".reg")) continue;
        if (!RegistryFileIsAllowed(staged, m_settings.appName)) return false;
        const KString copy = CreateUniqueFile(m_workFolder, L".reg");
        if (copy.IsEmpty()) return false;
        if (!::CopyFileW(staged, copy, FALSE)) {
            ::DeleteFileW(copy);
            return false;
        }
        ::DeleteFileW(staged);
        // m_regFile lasts across pairs, so the last registry file of the last pair that has one is
        // what remains.
        if (!m_regFile.IsEmpty()) ::DeleteFileW(m_regFile);
        m_regFile = copy;
    }
    return true;
}

// regedit answers 0 only for an import that succeeded.
bool UpdateInstaller::ImportRegistryFile() {
    if (m_regFile.IsEmpty()) return true;
    const KString regedit = GetWindowsFolder() + L"regedit.exe";
    const KString line = Quoted(regedit) + L" /s " + Quoted(m_regFile);
    // Starts as a failure, so an exit code that is never filled in does not pass for success.
    DWORD exitCode = 1;
    KProcessRequest request{regedit, line, SW_HIDE, true};
    request.exitCode = &exitCode;
    if (!StartProcess(request) || exitCode != 0) return false;
    ::DeleteFileW(m_regFile);
    return true;
}

bool UpdateInstaller::ReplaceFiles(const KString& staging, const KString& target, const KString& backup) {
    for (const FolderEntry& entry : ListFolderEntries(staging)) {
        if (!IsSafeRelativePath(entry.name)) return false;
        if (entry.isFolder) {
            const KString sub = entry.name + L"\\";
            // The backup mirrors the target's folders, which lets RestoreFromBackup walk both side
            // by side: data\a.dll is saved as data\a.dll below the backup folder.
            if (!CreateFolderPath(target + sub, false) || !CreateFolderPath(backup + sub, false)) return false;
            if (!ReplaceFiles(staging + sub, target + sub, backup + sub)) return false;
            continue;
        }
        if (!ReplaceOne(staging + entry.name, entry.name, target, backup)) return false;
    }
    return true;
}

bool UpdateInstaller::ReplaceOne(const KString& staged, const KString& name, const KString& target,
                                 const KString& backup) {
    // Run from the staging folder and then deleted, so it is not placed in the target. The name
    // counts in subfolders as well.
    if (SameText(name, L"auto.exe")) {
        if (!RunProcess(staged, nullptr, SW_HIDE, true)) return false;
        ::DeleteFileW(staged);
        return true;
    }
    // Only in the program's own folder; a file of the same name elsewhere is replaced like any
    // other. A running program's file cannot be overwritten, hence the separate path.
    if (SameText(name, m_settings.programFileName) &&
        ::CompareStringOrdinal(target, -1, m_settings.programFolder, -1, TRUE) == CSTR_EQUAL)
        return PlaceOwnProgram(staged);
    const KString destination = target + name;
    // Windows carries out these moves at its next start, so no backup is made and nothing is
    // replaced now.
    if (m_settings.rebootMode)
        return ::MoveFileExW(staged, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;

    if (::GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES) {
        if (!::CopyFileW(destination, backup + name, TRUE)) return false;
        if (::GetFileAttributesW(staged) & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        // Windows does not delete the file of a running program. For an .exe that program is asked
        // to close and the deletion is tried once more; other files fail at once.
        if (!::DeleteFileW(destination)) {
            if (!EndsWithNoCase(name, L".exe") || !CloseRunningProgram(destination) || !::DeleteFileW(destination))
                return false;
        }
    }
    return ::MoveFileW(staged, destination) != FALSE;
}

// The new program goes beside the old one under a temporary name (one folder,
// so the batch's rename cannot fail half-way), copied and checked here while
// the updater can still report a failure.
bool UpdateInstaller::PlaceOwnProgram(const KString& staged) {
    const KString copy = CreateUniqueFile(m_settings.programFolder, L".new");
    if (copy.IsEmpty()) return false;
    m_selfCopy = copy;  // from here on a failure removes it
    if (!::CopyFileW(staged, copy, FALSE)) return false;
    m_ownDigest = FileDigest(copy);
    // Without the check for an empty digest, two unreadable files would compare equal and pass.
    if (m_ownDigest.IsEmpty() || m_ownDigest != FileDigest(staged)) return false;
    if (!WriteSelfReplaceBatch(copy)) return false;
    return ::DeleteFileW(staged) != FALSE;
}

bool UpdateInstaller::WriteSelfReplaceBatch(const KString& copy) {
    const KString batch = CreateUniqueFile(m_workFolder, L".bat");
    if (batch.IsEmpty()) return false;
    m_selfBatch = batch;  // from here on a failure removes it
    const KString folder = m_settings.programFolder;
    const KString self = folder + m_settings.programFileName;
    // The batch switches to the drive before cd, since cd alone does not change it. It takes the
    // disappearance of the copy as the sign that the move worked. Each failed move raises tries by
    // one, and ping -n 2 pauses for about a second: with m_batchTries at 60, the sixtieth failed
    // move leads to giveup after 59 pauses, about a minute.
    KTextFile file;
    if (!file.OpenWrite(batch, false, false)) return false;
    // The rename waits until the updater has ended; a batch that cannot do it
    // after a bounded number of tries removes the new program and leaves the
    // old one where it is. The old program is never deleted first.
    bool ok = file.WriteFormat(L"@echo off\n") > 0 && file.WriteFormat(L"set tries=0\n") > 0 &&
              file.WriteFormat(L":try\n") > 0 && file.WriteFormat(L"%s\n", folder.Left(2).GetString()) > 0 &&
              file.WriteFormat(L"cd %s\n", Quoted(folder).GetString()) > 0 &&
              file.WriteFormat(L"move /y %s %s > nul 2>&1\n", Quoted(copy).GetString(), Quoted(self).GetString()) > 0 &&
              file.WriteFormat(L"if not exist %s goto done\n", Quoted(copy).GetString()) > 0 &&
              file.WriteFormat(L"set /a tries=tries+1\n") > 0 &&
              file.WriteFormat(L"if %%tries%% geq %d goto giveup\n", m_batchTries) > 0 &&
              file.WriteFormat(L"ping -n 2 127.0.0.1 > nul\n") > 0 && file.WriteFormat(L"goto try\n") > 0 &&
              file.WriteFormat(L":giveup\n") > 0 && file.WriteFormat(L"del %s\n", Quoted(copy).GetString()) > 0 &&
              file.WriteFormat(L":done\n") > 0 && file.WriteFormat(L"del %s\n", Quoted(batch).GetString()) > 0;
    file.Close();
    return ok;
}

bool UpdateInstaller::WriteStartupRegBatch() {
    KString startup;
    if (!ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            L"Startup", startup) ||
        startup.IsEmpty())
        return false;
    // Without the backslash the batch would land beside the start-up folder: Startup plus x.bat
    // would give Startupx.bat.
    if (startup.GetAt(startup.GetLength() - 1) != L'\\') startup += L'\\';
    const KString batch = CreateUniqueFile(startup, L".bat");
    if (batch.IsEmpty()) return false;
    m_startupBatch = batch;  // a later failure removes it
    KTextFile file;
    // The batch deletes the registry file and then itself, so it runs once. The file in the work
    // folder has to stay until that logon.
    bool ok = file.OpenWrite(batch, false, false) && file.WriteFormat(L"@echo off\n") > 0 &&
              file.WriteFormat(L"regedit/s %s\n", Quoted(m_regFile).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(m_regFile).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(batch).GetString()) > 0;
    file.Close();
    return ok;
}

std::vector<UpdateListEntry> OwnProgramEntries(const std::vector<UpdateListEntry>& taken,
                                               const UpdaterSettings& settings) {
    std::vector<UpdateListEntry> own;
    for (const UpdateListEntry& entry : taken) {
        const UpdateTarget target = ParseUpdateTarget(entry.target);
        if (target.kind != UpdateTargetKind::Application) continue;
        // The place of an archive decides where its files go: pack.rar can bring the program into
        // its folder, tools\pack.rar cannot.
        const bool atRoot = target.relative.FindChar(L'\\') < 0;
        if (SameText(target.relative, settings.programFileName) || (atRoot && EndsWithNoCase(target.relative, L".rar")))
            own.push_back(entry);
    }
    return own;
}
