#pragma once
// The update wizard: welcome, checking, new version and its notes, download
// with progress, installation, finished, up to date, failed. It owns the
// download (UpdateDownloader, an HTTP owner) and the installation
// (UpdateInstaller, a worker thread).
//
// Invariants:
//  1. Windows are touched only on the user-interface thread. The downloader's
//     notifications (WinINet's threads, under the request lock) and the
//     installer's end (its thread) post to the wizard's notify window.
//  2. update.dbf is open from the list's arrival to the wizard's end; its
//     transaction is committed by the installer after a complete success and
//     rolled back in every other case when the wizard ends.
//  3. Every failure ends on the failed page with the staging folders deleted;
//     nothing is written outside the private work folder before the
//     installation starts.
//  4. A download that shows no progress for the stall limit is ended as a
//     time-out.
#include "framework/KColorLabel.h"
#include "framework/KHyperLink.h"
#include "framework/KUniqueHandle.h"
#include "framework/KWizard.h"
#include "updater/HttpClient.h"
#include "updater/UpdateDatabase.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdateTargets.h"
#include "updater/UpdaterSettings.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UpdateWizard;

enum UpdatePage : int {
    kPageWelcome = 0,
    kPageChecking,
    kPageNewVersion,
    kPageDownload,
    kPageInstalling,
    kPageFinished,
    kPageUpToDate,
    kPageFailed,
    kUpdatePageCount
};

// The texts of the failed page by code: 1 to 5 the updater's own, else a
// WinINet code (12028 reads differently for the list and for the files).
KString UpdateErrorText(DWORD code, bool fetchingList);

// How much of a file has arrived, 0 to 100, in 64-bit arithmetic (a 32-bit
// product overflows above about 43 MB); 0 without a known length.
int DownloadPercent(std::int64_t received, std::int64_t total);

// The HTTP owner of the wizard: fetches the list, then each file into its
// staging folder, all on one request.
class UpdateDownloader : public HttpClient {
public:
    UpdateDownloader(UpdateWizard& wizard, const UpdaterSettings& settings);
    ~UpdateDownloader() override;

    // Only while no request runs (the notify messages say when).
    void SetFiles(std::vector<UpdateListEntry> files, const KString& workFolder, const UpdateRoots& roots);
    std::string TakeList();
    std::vector<InstallPair> TakeInstallList();
    std::vector<KString> StagingFolders() const;
    void ForgetStaging();
    int FilesTotal() const { return int(m_files.size()); }
    // GetTickCount of the last sign of life of a request.
    DWORD LastActivity() const { return m_lastActivity; }
    void Touch() { m_lastActivity = ::GetTickCount(); }
    std::atomic<int> mode{0};  // 1 list, 2 files, 0 otherwise

protected:
    void OnStep(HttpRequest& request, int step) override;
    DWORD OnBodyData(HttpRequest& request, const std::uint8_t* data, size_t size) override;
    void OnDataComplete(HttpRequest& request, const std::uint8_t* data, size_t size) override;
    void OnProgress(HttpRequest& request, std::int64_t total, std::int64_t received) override;
    void OnError(HttpRequest& request, DWORD code) override;

private:
    // The current file goes to its staging file block by block, never whole
    // in memory. 0, or the wizard's error code.
    DWORD OpenStagedFile();
    DWORD FinishStagedFile();
    bool StagingFolderOf(UpdateTargetKind kind, KString& folder);
    void Post(UINT message, WPARAM wParam, LPARAM lParam);

    UpdateWizard& m_wizard;
    const UpdaterSettings& m_settings;
    std::string m_list;
    std::vector<UpdateListEntry> m_files;
    size_t m_started = 0;  // files started so far
    int m_lastPercent = -1;
    KString m_workFolder;
    UpdateRoots m_roots;
    std::map<int, KString> m_staging;  // by target kind
    std::vector<InstallPair> m_installList;
    KFileHandle m_stagedFile;  // of the file being fetched, while its body arrives
    UpdateTargetKind m_stagedKind = UpdateTargetKind::None;
    std::atomic<DWORD> m_lastActivity{0};
};

class UpdateWizard : public KWizard {
public:
    // Posted to the notify window.
    static constexpr UINT kMsgListArrived = WM_APP + 1;
    static constexpr UINT kMsgFileStarted = WM_APP + 2;  // wParam file number, lParam total
    static constexpr UINT kMsgProgress = WM_APP + 3;     // wParam percent
    static constexpr UINT kMsgAllDownloaded = WM_APP + 4;
    static constexpr UINT kMsgError = WM_APP + 5;      // wParam code
    static constexpr UINT kMsgInstalled = WM_APP + 6;  // wParam 1 or 0, lParam error code
    static constexpr UINT_PTR kStallTimer = 1;

    explicit UpdateWizard(const UpdaterSettings& settings);
    ~UpdateWizard() override;

    // Runs the wizard; true when an installation in normal mode succeeded.
    bool Run();
    bool Installed() const { return m_installed; }
    HWND NotifyWindow() const { return m_notify; }
    // A request that shows no sign of life for this long ends as a time-out.
    void SetStallLimit(DWORD milliseconds) { m_stallLimit = milliseconds; }
    const KString& WorkFolder() const { return m_workFolder; }

protected:
    void OnInit(HWND dialog) override;
    void OnDestroy(HWND dialog) override;
    INT_PTR PageProc(int pageIndex, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnNext(int pageIndex) override;
    bool OnCancel() override;

private:
    static LRESULT CALLBACK NotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnNotify(UINT msg, WPARAM wParam, LPARAM lParam);
    void InitPage(int pageIndex, HWND page);
    void StartFetch(int page, int mode);
    void OnListArrived();
    void OnAllDownloaded();
    void OnInstalled(bool ok, int error);
    void ShowUpdateError(DWORD code, bool fetchingList = false);
    void Cleanup(bool atRestart);
    HWND Button(int id) const { return ::GetDlgItem(Dialog(), id); }
    void SetPageText(int page, int control, const wchar_t* text);

    const UpdaterSettings& m_settings;
    UpdateDatabase m_database;
    UpdateDownloader m_downloader;
    UpdateInstaller m_installer;
    KColorLabel m_labels[10];
    KHyperLink m_link;
    HBITMAP m_picture = nullptr;
    HWND m_notify = nullptr;
    KString m_workFolder;
    KString m_title;
    KString m_notes;
    KString m_warning;
    std::vector<KString> m_stagingFolders;  // of the install list, for cleanup
    std::vector<InstallPair> m_installList;
    std::vector<UpdateListEntry> m_taken;  // the entries being installed
    bool m_installed = false;
    bool m_failed = false;
    DWORD m_stallLimit = 180000;
};

// Builds the wizard, runs it, and starts the application again after a
// successful installation in normal mode.
void RunUpdateWizard(const UpdaterSettings& settings);
