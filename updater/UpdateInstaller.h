#pragma once
// Puts the downloaded files in place, on a worker thread: closes the running
// application, unpacks archives, runs "auto.exe" set-up programs, imports one
// registry file, replaces each target after keeping a backup, and restores the
// backups when anything fails. The updater's own program is replaced by a
// batch file after the updater has ended; in reboot mode Windows moves the
// files at its next start.
//
// Invariants:
//  1. Every file that Windows would run or load is verified
//     (VerifyCodeSignature) before it is run or put in place.
//  2. A registry file is imported only when it touches nothing but the
//     application's own key.
//  3. update.dbf's transaction is committed only after every pair installed.
//  4. A failure restores every pair done so far; backups of files that could
//     not be restored stay.
#include "framework/KWorkerThread.h"
#include "framework/KString.h"
#include "updater/UpdaterSettings.h"

#include <vector>

class UpdateDatabase;

struct InstallPair {
    KString staging;  // both with a trailing backslash
    KString target;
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
    // success or 0, and lParam the error code.
    void Prepare(std::vector<InstallPair> pairs, const KString& workFolder, HWND notifyWindow, UINT notifyMessage);

    // 1 after success, 0 after a failure (Error() says which).
    int Install();
    int Error() const { return m_error; }
    // Left for the wizard's cleanup when it has to throw them away.
    KString& KeptRegFile() { return m_regFile; }
    KString& SelfReplaceBatch() { return m_selfBatch; }
    KString& SelfCopy() { return m_selfCopy; }

    // How often the self-replacing batch tries to delete the old program,
    // about a second apart, before it gives up.
    void SetBatchTries(int tries) { m_batchTries = tries; }

protected:
    int Run() override;

private:
    bool InstallFolder(const InstallPair& pair, KString& backup);
    bool ReplaceFiles(const KString& staging, const KString& target, const KString& backup);
    bool ReplaceOne(const KString& staged, const KString& name, const KString& target, const KString& backup);
    bool WriteSelfReplaceBatch(const KString& copy);
    bool WriteStartupRegBatch();

    const UpdaterSettings& m_settings;
    UpdateDatabase& m_database;
    std::vector<InstallPair> m_pairs;
    KString m_workFolder;
    HWND m_notify = nullptr;
    UINT m_notifyMessage = 0;
    int m_error = 0;
    KString m_regFile;
    KString m_selfBatch;
    KString m_selfCopy;
    int m_batchTries = 60;
};
