#pragma once
// Puts the downloaded files in place, on a worker thread: closes the running
// application, unpacks archives, runs "auto.exe" set-up programs, imports one
// registry file, replaces each target after keeping a backup, and restores the
// backups when anything fails. The updater's own program is replaced by a
// batch file after the updater has ended; in reboot mode Windows moves the
// files at its next start.
//
// Invariants:
//  1. Nothing is put in place, run or imported before every archive of every
//     pair is unpacked and every file that needs a signature (NeedsSignature)
//     has been verified: a list that names one unsigned file changes nothing.
//  2. A registry file is imported only when it touches nothing but the
//     application's own key; a failed import (or, in reboot mode, a start-up
//     batch that cannot be written) fails the installation.
//  3. update.dbf's transaction is committed only after every pair installed
//     and the registry file imported; a failure restores every pair done so
//     far (backups of files that could not be restored stay).
//  4. The updater's own program is copied beside the old one under a
//     temporary name and renamed over it by the batch once the updater has
//     ended; the old program is never deleted before the new one is in its
//     place. The versions of the entries that carry it are recorded only when
//     a later run finds the new program in place (UpdateDatabase::HoldBack).
//  5. Nothing thrown on the installer's thread leaves it: a refused
//     allocation is a failed installation (ERROR_NOT_ENOUGH_MEMORY).
#include "framework/KWorkerThread.h"
#include "framework/KString.h"
#include "updater/UpdateList.h"
#include "updater/UpdateTargets.h"
#include "updater/UpdaterSettings.h"

#include <utility>
#include <vector>

class UpdateDatabase;

struct InstallPair {
    KString staging;  // both with a trailing backslash
    KString target;
    UpdateTargetKind kind = UpdateTargetKind::None;  // None: every file needs a signature
};

class UpdateInstaller : public KWorkerThread {
public:
    // The wizard's error codes that an installation reports.
    static constexpr int kErrorReplace = 3;
    static constexpr int kErrorBackup = 4;
    static constexpr int kErrorUnpack = 5;

    UpdateInstaller(const UpdaterSettings& settings, UpdateDatabase& database);
    ~UpdateInstaller() override;

    // What to install, where the private folder is, and whom to tell: when
    // Install ends, notifyMessage is posted to notifyWindow with wParam 1 for
    // success or 0, and lParam the error code. ownProgramEntries are the
    // taken entries that may carry the updater's own program (OwnProgramEntries).
    void Prepare(std::vector<InstallPair> pairs, const KString& workFolder, HWND notifyWindow, UINT notifyMessage,
                 std::vector<UpdateListEntry> ownProgramEntries = {});

    // 1 after success, 0 after a failure (Error() says which: one of the codes
    // above or ERROR_NOT_ENOUGH_MEMORY).
    int Install();
    int Error() const { return m_error; }
    // Left for the wizard's cleanup when it has to throw them away.
    KString& KeptRegFile() { return m_regFile; }
    KString& SelfReplaceBatch() { return m_selfBatch; }
    KString& SelfCopy() { return m_selfCopy; }

    // How often the self-replacing batch tries to rename the new program over
    // the old one, about a second apart, before it gives up (and removes the
    // new one, leaving the old program and its recorded version as they were).
    void SetBatchTries(int tries) { m_batchTries = tries; }

protected:
    int Run() override;

private:
    bool InstallAll();
    void UndoAfterFailure();
    bool VerifyStagedFiles(const KString& folder, UpdateTargetKind kind);
    bool TakeRegistryFiles(const KString& folder);
    bool ImportRegistryFile();
    bool ReplaceFiles(const KString& staging, const KString& target, const KString& backup);
    bool ReplaceOne(const KString& staged, const KString& name, const KString& target, const KString& backup);
    bool PlaceOwnProgram(const KString& staged);
    bool WriteSelfReplaceBatch(const KString& copy);
    bool WriteStartupRegBatch();

    const UpdaterSettings& m_settings;
    UpdateDatabase& m_database;
    std::vector<InstallPair> m_pairs;
    std::vector<UpdateListEntry> m_ownEntries;
    std::vector<std::pair<InstallPair, KString>> m_done;  // pairs begun, with their backup folders
    KString m_ownDigest;                                  // of the new program, once placed beside the old one
    KString m_startupBatch;
    KString m_workFolder;
    HWND m_notify = nullptr;
    UINT m_notifyMessage = 0;
    int m_error = 0;
    KString m_regFile;
    KString m_selfBatch;
    KString m_selfCopy;
    int m_batchTries = 60;
};

// The taken entries that may carry the updater's own program: those of the
// application's folder whose path is the program's file name, or an archive
// in that folder itself (it unpacks beside the program).
std::vector<UpdateListEntry> OwnProgramEntries(const std::vector<UpdateListEntry>& taken,
                                               const UpdaterSettings& settings);
