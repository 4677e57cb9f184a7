#include "updater/UpdateInstaller.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KFindFile.h"
#include "framework/KSystem.h"
#include "framework/KSystemQueries.h"
#include "framework/KTextFile.h"
#include "updater/UpdateDatabase.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateTargets.h"
#include "updater/UpdaterSeams.h"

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

UpdateInstaller::UpdateInstaller(const UpdaterSettings& settings, UpdateDatabase& database)
    : m_settings(settings), m_database(database) {}

UpdateInstaller::~UpdateInstaller() { StopAndWait(); }

void UpdateInstaller::Prepare(std::vector<InstallPair> pairs, const KString& workFolder, HWND notifyWindow,
                              UINT notifyMessage) {
    m_pairs = std::move(pairs);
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
    // A program that will not end is reported, never killed.
    if (!m_settings.rebootMode && !m_settings.appPath.IsEmpty() && !CloseRunningProgram(m_settings.appPath)) {
        m_error = kErrorReplace;
        return 0;
    }
    std::vector<std::pair<InstallPair, KString>> done;  // pair, backup folder
    for (const InstallPair& pair : m_pairs) {
        KString backup;
        if (!InstallFolder(pair, backup)) {
            for (const auto& [earlier, earlierBackup] : done)
                if (RestoreFromBackup(earlier.target, earlierBackup)) DeleteFolderTree(earlierBackup, false);
            return 0;
        }
        done.emplace_back(pair, backup);
    }
    for (const auto& entry : done) DeleteFolderTree(entry.second, false);

    if (!m_regFile.IsEmpty()) {
        if (!m_settings.rebootMode) {
            const KString regedit = GetWindowsFolder() + L"regedit.exe";
            const KString line = Quoted(regedit) + L" /s " + Quoted(m_regFile);
            StartProcess(KProcessRequest{regedit, line, SW_HIDE, true});
            ::DeleteFileW(m_regFile);
        } else {
            WriteStartupRegBatch();
        }
        m_regFile.Empty();
    }
    if (!m_selfBatch.IsEmpty()) {
        const KString cmd = GetSystemFolder() + L"cmd.exe";
        const KString line = Quoted(cmd) + L" /c " + Quoted(m_selfBatch);
        StartProcess(KProcessRequest{cmd, line, SW_HIDE, false});
        m_selfBatch.Empty();
        m_selfCopy.Empty();
    }
    if (!m_database.Commit()) {
        m_error = kErrorReplace;
        return 0;
    }
    return 1;
}

bool UpdateInstaller::InstallFolder(const InstallPair& pair, KString& backup) {
    if (!CreateStagingFolder(m_workFolder, backup)) {
        m_error = kErrorBackup;
        return false;
    }
    if (!ExtractRarFiles(pair.staging)) {
        DeleteFolderTree(backup, false);
        m_error = kErrorUnpack;
        return false;
    }
    if (ReplaceFiles(pair.staging, pair.target, backup)) return true;
    if (RestoreFromBackup(pair.target, backup)) DeleteFolderTree(backup, false);
    m_error = kErrorReplace;
    return false;
}

bool UpdateInstaller::ReplaceFiles(const KString& staging, const KString& target, const KString& backup) {
    std::vector<std::pair<KString, bool>> entries;
    {
        KFindFile find;
        for (bool more = find.FindFirst(staging, true); more; more = find.FindNext()) {
            if (find.IsDots()) continue;
            entries.emplace_back(KString(find.GetFileName()), find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY));
        }
    }
    for (const auto& [name, isFolder] : entries) {
        if (!IsSafeRelativePath(name)) return false;
        if (isFolder) {
            const KString sub = name + L"\\";
            if (!CreateFolderPath(target + sub, false) || !CreateFolderPath(backup + sub, false)) return false;
            if (!ReplaceFiles(staging + sub, target + sub, backup + sub)) return false;
            continue;
        }
        if (!ReplaceOne(staging + name, name, target, backup)) return false;
    }
    return true;
}

bool UpdateInstaller::ReplaceOne(const KString& staged, const KString& name, const KString& target,
                                 const KString& backup) {
    if (IsExecutableFileName(name) && !VerifyCodeSignature(staged)) return false;

    if (SameText(name, L"auto.exe")) {
        if (!RunProcess(staged, nullptr, SW_HIDE, true)) return false;
        ::DeleteFileW(staged);
        return true;
    }
    if (EndsWithNoCase(name, L".reg")) {
        if (!RegistryFileIsAllowed(staged, m_settings.appName)) return false;
        const KString copy = CreateUniqueFile(m_workFolder, L".reg");
        if (copy.IsEmpty() || !::CopyFileW(staged, copy, FALSE)) return false;
        ::DeleteFileW(staged);
        if (!m_regFile.IsEmpty()) ::DeleteFileW(m_regFile);
        m_regFile = copy;
        return true;
    }
    if (SameText(name, m_settings.programFileName) &&
        ::CompareStringOrdinal(target, -1, m_settings.programFolder, -1, TRUE) == CSTR_EQUAL) {
        KString copyFolder;
        if (!CreateStagingFolder(m_workFolder, copyFolder)) return false;
        const KString copy = copyFolder + m_settings.programFileName;
        if (!::CopyFileW(staged, copy, TRUE)) return false;
        if (!WriteSelfReplaceBatch(copy)) {
            ::DeleteFileW(copy);
            return false;
        }
        if (!::DeleteFileW(staged)) {
            ::DeleteFileW(m_selfBatch);
            ::DeleteFileW(copy);
            m_selfBatch.Empty();
            m_selfCopy.Empty();
            return false;
        }
        return true;
    }
    const KString destination = target + name;
    if (m_settings.rebootMode)
        return ::MoveFileExW(staged, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;

    if (::GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES) {
        if (!::CopyFileW(destination, backup + name, TRUE)) return false;
        if (::GetFileAttributesW(staged) & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFileW(destination)) {
            if (!EndsWithNoCase(name, L".exe") || !CloseRunningProgram(destination) || !::DeleteFileW(destination))
                return false;
        }
    }
    return ::MoveFileW(staged, destination) != FALSE;
}

bool UpdateInstaller::WriteSelfReplaceBatch(const KString& copy) {
    const KString batch = CreateUniqueFile(m_workFolder, L".bat");
    if (batch.IsEmpty()) return false;
    const KString folder = m_settings.programFolder;
    const KString self = folder + m_settings.programFileName;
    KTextFile file;
    if (!file.OpenWrite(batch, false, false)) {
        ::DeleteFileW(batch);
        return false;
    }
    // The old program goes once the updater has ended; the batch gives up
    // after a bounded number of tries instead of looping for ever.
    bool ok = file.WriteFormat(L"@echo off\n") > 0 && file.WriteFormat(L"set tries=0\n") > 0 &&
              file.WriteFormat(L":try\n") > 0 && file.WriteFormat(L"%s\n", folder.Left(2).GetString()) > 0 &&
              file.WriteFormat(L"cd %s\n", Quoted(folder).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(m_settings.programFileName).GetString()) > 0 &&
              file.WriteFormat(L"if not exist %s goto copy\n", Quoted(self).GetString()) > 0 &&
              file.WriteFormat(L"set /a tries=tries+1\n") > 0 &&
              file.WriteFormat(L"if %%tries%% geq %d goto done\n", m_batchTries) > 0 &&
              file.WriteFormat(L"ping -n 2 127.0.0.1 > nul\n") > 0 && file.WriteFormat(L"goto try\n") > 0 &&
              file.WriteFormat(L":copy\n") > 0 &&
              file.WriteFormat(L"copy %s %s\n", Quoted(copy).GetString(), Quoted(self).GetString()) > 0 &&
              file.WriteFormat(L":done\n") > 0 && file.WriteFormat(L"del %s\n", Quoted(copy).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(batch).GetString()) > 0;
    file.Close();
    if (!ok) {
        ::DeleteFileW(batch);
        return false;
    }
    m_selfBatch = batch;
    m_selfCopy = copy;
    return true;
}

bool UpdateInstaller::WriteStartupRegBatch() {
    KString startup;
    if (!ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            L"Startup", startup) ||
        startup.IsEmpty())
        return false;
    if (startup.GetAt(startup.GetLength() - 1) != L'\\') startup += L'\\';
    const KString batch = CreateUniqueFile(startup, L".bat");
    if (batch.IsEmpty()) return false;
    KTextFile file;
    bool ok = file.OpenWrite(batch, false, false) && file.WriteFormat(L"@echo off\n") > 0 &&
              file.WriteFormat(L"regedit/s %s\n", Quoted(m_regFile).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(m_regFile).GetString()) > 0 &&
              file.WriteFormat(L"del %s\n", Quoted(batch).GetString()) > 0;
    file.Close();
    if (!ok) ::DeleteFileW(batch);
    return ok;
}
