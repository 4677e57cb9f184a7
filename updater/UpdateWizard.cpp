/*
 * Drives an update from the list to the finished page. The downloader runs on request threads and
 * only posts messages; NotifyProc passes them to OnNotify on the user-interface thread, where the
 * pages change. A list fetch ends in OnListArrived, which checks the list and queues the files;
 * these arrive one after another on a single request, and OnAllDownloaded then hands the install
 * list to OnNext for the installer. The mode field tells the callbacks and the stall timer what is
 * being fetched, so it is set before a request starts. Failures meet in ShowUpdateError, and
 * OnDestroy rolls back a transaction that is still open.
 */
#include "updater/UpdateWizard.h"

#include "framework/KBusyBar.h"
#include "framework/KCriticalSection.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"
#include "updater/HttpErrorText.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateList.h"
#include "updater/UpdaterResources.h"
#include "updater/UpdaterSeams.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr DWORD kErrorList = 1;  // bad list, bad target, update.dbf unusable
constexpr DWORD kErrorSave = 2;  // a staging folder or file not written
constexpr DWORD kErrorTimeout = 12002;
constexpr wchar_t kNotifyClass[] = L"KinloomUpdaterNotify";

// In the order of UpdatePage, since the constructor adds the pages from this table and they are
// addressed by those numbers afterwards.
constexpr int kPageDialogs[kUpdatePageCount] = {IDD_UPDATE_WELCOME,  IDD_UPDATE_CHECKING,   IDD_UPDATE_NEWVERSION,
                                                IDD_UPDATE_DOWNLOAD, IDD_UPDATE_INSTALLING, IDD_UPDATE_FINISHED,
                                                IDD_UPDATE_UPTODATE, IDD_UPDATE_FAILED};
// m_labels holds the page titles at 0 to 7, so the two extra labels take 8 and 9. A new page needs
// these numbers and the array size moved up.
constexpr int kWarningLabel = 8;
constexpr int kRestartLabel = 9;

KString Concat(std::initializer_list<const wchar_t*> parts) {
    KString text;
    for (const wchar_t* p : parts) text += p;
    return text;
}

}  // namespace

// The updater's small codes and the WinINet codes, which lie above 12000, share one number space
// without meeting. The stall time-out has no case of its own and takes its text from
// GetInternetErrorText.
KString UpdateErrorText(DWORD code, bool fetchingList) {
    switch (code) {
    case 1:
        return KString(L"无效的更新配置文件，或在下载过程中损坏！");
    case 2:
        return KString(L"您的系统操作权限不够，无法保存下载的更新！");
    case 3:
        return KString(L"要更新的组件中，有组件正在使用，请重新启动计算机后再试。");
    case 4:
        return KString(L"您的系统操作权限不够");
    case 5:
        return KString(L"更新组件在下载过程中损坏，请稍候再试...");
    case 12007:
        return KString(L"网络连接超时，可能是您的网络连接不到更新服务器。");
    case 12028:
        return KString(fetchingList ? L"无法获取更新配置文件！" : L"更新文件未找到！请稍候更新！");
    default:
        return GetInternetErrorText(code);
    }
}

int DownloadPercent(std::int64_t received, std::int64_t total) {
    if (total <= 0 || received <= 0) return 0;
    // The division rounds down, so 999 of 1000 bytes shows 99 and 100 appears only when everything
    // has arrived. More bytes than announced are held at 100.
    return static_cast<int>(std::min<std::int64_t>(received * 100 / total, 100));
}

// ---- UpdateDownloader ------------------------------------------------------

UpdateDownloader::UpdateDownloader(UpdateWizard& wizard, const UpdaterSettings& settings)
    : m_wizard(wizard), m_settings(settings) {}

// Requests must end while this class still exists, because their callbacks are overrides that use
// its members.
UpdateDownloader::~UpdateDownloader() { ReleaseAll(); }

// PostMessageW returns without waiting for the window, so a request thread never waits here for
// the user interface. Without a notify window the message is dropped.
void UpdateDownloader::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND notify = m_wizard.NotifyWindow()) ::PostMessageW(notify, message, wParam, lParam);
}

void UpdateDownloader::SetFiles(std::vector<UpdateListEntry> files, const KString& workFolder,
                                const UpdateRoots& roots) {
    m_files = std::move(files);
    // Zero makes the next step 0 start with the first file. The old staging folders are only
    // forgotten here, not deleted; that is the work of Cleanup.
    m_started = 0;
    m_workFolder = workFolder;
    m_roots = roots;
    m_staging.clear();
    m_installList.clear();
}

std::string UpdateDownloader::TakeList() {
    std::string list;
    list.swap(m_list);
    return list;
}

std::vector<InstallPair> UpdateDownloader::TakeInstallList() { return std::move(m_installList); }

std::vector<KString> UpdateDownloader::StagingFolders() const {
    std::vector<KString> folders;
    for (const auto& entry : m_staging) folders.push_back(entry.second);
    return folders;
}

void UpdateDownloader::ForgetStaging() {
    ReleaseAll();  // no notification writes to the staged file any more
    // The staged file is open without sharing, so its handle has to be closed before Cleanup can
    // delete the folder around it.
    m_stagedFile.Reset();
    m_staging.clear();
    m_installList.clear();
    m_files.clear();
}

void UpdateDownloader::OnStep(HttpRequest& r, int step) {
    Touch();
    if (step == 0) {
        if (mode == 1) {
            Connect(r, m_settings.cfgFile);
        } else if (mode == 2 && m_started < m_files.size()) {
            // m_started counts from 1: it is the number shown to the user, and the current file is
            // m_files[m_started - 1]. Zero means that no file has been started.
            ++m_started;
            // No percentage equals -1, so the first progress of each file is posted even when it
            // is 0.
            m_lastPercent = -1;
            m_stagedFile.Reset();
            Post(UpdateWizard::kMsgFileStarted, m_started, static_cast<LPARAM>(m_files.size()));
            Connect(r, m_files[m_started - 1].url);
        }
    } else if (step == 1) {
        OpenRequest(r, L"GET", kGetFlags);
    } else if (step == 2) {
        SendRequest(r);
    }
}

void UpdateDownloader::OnProgress(HttpRequest&, std::int64_t total, std::int64_t received) {
    Touch();
    if (mode != 2) return;
    const int percent = DownloadPercent(received, total);
    // Progress that does not change the whole percentage posts nothing, which keeps a large file
    // from flooding the message queue with one message per block.
    if (percent == m_lastPercent) return;
    m_lastPercent = percent;
    Post(UpdateWizard::kMsgProgress, static_cast<WPARAM>(percent), 0);
}

bool UpdateDownloader::StagingFolderOf(UpdateTargetKind kind, KString& folder) {
    // All files of one kind share a folder, made when the first of them arrives. It is looked up
    // with find so that a failed creation leaves no empty entry in the map.
    auto it = m_staging.find(int(kind));
    if (it != m_staging.end()) {
        folder = it->second;
        return true;
    }
    if (!CreateStagingFolder(m_workFolder, folder)) return false;
    m_staging[int(kind)] = folder;
    return true;
}

DWORD UpdateDownloader::OpenStagedFile() {
    const UpdateTarget target = ParseUpdateTarget(m_files[m_started - 1].target);
    if (target.kind == UpdateTargetKind::None) return kErrorList;
    KString staging;
    if (!StagingFolderOf(target.kind, staging)) return kErrorSave;
    // The relative path is kept below the staging folder, so the installer can take over the tree
    // as it is. For "skins\a.png" the folder "skins" must exist first, as CreateFileW makes no
    // folders.
    const KString staged = staging + target.relative;
    if (!CreateFolderPath(staged, true)) return kErrorSave;
    // No sharing: no other program can open the file while its body arrives. A second entry with
    // the same target replaces the first one's content.
    m_stagedFile.Reset(::CreateFileW(staged, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_stagedFile) return kErrorSave;
    m_stagedKind = target.kind;
    return 0;
}

DWORD UpdateDownloader::OnBodyData(HttpRequest& r, const std::uint8_t* data, size_t size) {
    Touch();
    // The list is left to the base class and comes back in one piece in OnDataComplete; only files
    // are written block by block.
    if (mode != 2) return HttpClient::OnBodyData(r, data, size);
    if (m_started == 0) return kErrorSave;
    // The first block of a body opens the file, since OnStep closed the previous one. Later blocks
    // find it open and append.
    if (!m_stagedFile) {
        if (const DWORD error = OpenStagedFile()) return error;
    }
    DWORD written = 0;
    // A short write counts as a failure too, so a full disk cannot leave a cut file that passes as
    // complete.
    if (!::WriteFile(m_stagedFile.Get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size)
        return kErrorSave;
    return 0;
}

// An empty body has opened nothing yet: the file is made empty.
DWORD UpdateDownloader::FinishStagedFile() {
    if (!m_stagedFile) {
        if (const DWORD error = OpenStagedFile()) return error;
    }
    // Release gives up the handle before it is closed, so m_stagedFile cannot close it a second
    // time. A failed close is reported as a save error.
    const bool closed = ::CloseHandle(m_stagedFile.Release()) != FALSE;
    if (!closed) return kErrorSave;
    const KString staging = m_staging[int(m_stagedKind)];
    // One pair stands for a whole staging folder. Three application files and one system file give
    // two pairs, not four.
    const bool firstOfKind = std::none_of(m_installList.begin(), m_installList.end(),
                                          [&](const InstallPair& pair) { return pair.kind == m_stagedKind; });
    if (firstOfKind) m_installList.push_back(InstallPair{staging, m_roots.Of(m_stagedKind), m_stagedKind});
    return 0;
}

void UpdateDownloader::OnDataComplete(HttpRequest& r, const std::uint8_t* data, size_t size) {
    Touch();
    if (mode == 1) {
        // The bytes are copied before the message is posted, because the window handles it later,
        // on another thread, through TakeList.
        m_list.assign(reinterpret_cast<const char*>(data), size);
        Post(UpdateWizard::kMsgListArrived, 0, 0);
        return;
    }
    if (mode != 2 || m_started == 0) return;
    // The file must be finished before OnStep moves on: that call raises m_started and resets the
    // handle, and both still belong to the file just received.
    if (const DWORD error = FinishStagedFile()) {
        Post(UpdateWizard::kMsgError, error, 0);
        return;  // the request ends here
    }
    // With three files, the first completion finds 1 below 3 and starts the second. The third
    // finds 3 equal to 3 and reports the end.
    if (m_started < m_files.size()) {
        OnStep(r, 0);  // the next file on the same request
        return;
    }
    Post(UpdateWizard::kMsgAllDownloaded, 0, 0);
}

// The mode is recorded in lParam at the moment of the error. ShowUpdateError sets it to 0 later,
// and the text for 12028 depends on whether the list was being fetched.
void UpdateDownloader::OnError(HttpRequest&, DWORD code) { Post(UpdateWizard::kMsgError, code, mode == 1); }

// ---- UpdateWizard ---------------------------------------------------------

UpdateWizard::UpdateWizard(const UpdaterSettings& settings)
    : m_settings(settings),
      m_database(settings.appName),
      m_downloader(*this, settings),
      m_installer(settings, m_database) {
    for (int id : kPageDialogs) AddPage(static_cast<UINT>(id));
}

// Both workers are stopped in the body, before the members go: those declared after them would
// otherwise be destroyed while a request or the installer still ran.
UpdateWizard::~UpdateWizard() {
    m_downloader.ReleaseAll();
    m_installer.StopAndWait();
    if (m_picture) ::DeleteObject(m_picture);
}

bool UpdateWizard::Run() {
    m_picture = static_cast<HBITMAP>(
        ::LoadImageW(GetInstanceHandle(), MAKEINTRESOURCEW(IDB_UPDATE_WIZARD), IMAGE_BITMAP, 0, 0, 0));
    const KString caption = m_settings.appName + L"在线升级向导";
    DoModal(caption, m_picture, kPageWelcome, false, false, false);
    // True only in normal mode; after a success in restart mode m_installed stays false.
    return m_installed;
}

LRESULT CALLBACK UpdateWizard::NotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT {
        auto* wizard = reinterpret_cast<UpdateWizard*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The pointer is empty until OnInit has stored it, so messages sent during creation take
        // the default path. The range test relies on the message numbers being consecutive; a new
        // one must lie between these two or move the bound.
        if (wizard && (msg == WM_TIMER || (msg >= kMsgListArrived && msg <= kMsgInstalled))) {
            wizard->OnNotify(msg, wParam, lParam);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    });
}

void UpdateWizard::OnInit(HWND) {
    RegisterWindowClass(kNotifyClass, &UpdateWizard::NotifyProc, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // A message-only window, never visible. It exists before the first fetch, because Post drops
    // what has no window to go to.
    m_notify =
        ::CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetInstanceHandle(), nullptr);
    if (m_notify) {
        ::SetWindowLongPtrW(m_notify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::SetTimer(m_notify, kStallTimer, 1000, nullptr);
    }
}

void UpdateWizard::OnDestroy(HWND) {
    // The order matters: requests end first so that nothing writes any more, the transaction is
    // rolled back while the database is open, and the files go before the database is closed.
    m_downloader.ReleaseAll();
    if (m_database.InTransaction()) m_database.Rollback();
    Cleanup(false);
    m_database.Close();
    if (m_notify) {
        ::KillTimer(m_notify, kStallTimer);
        ::DestroyWindow(m_notify);
        // From here on NotifyWindow returns null and Post does nothing.
        m_notify = nullptr;
    }
}

bool UpdateWizard::OnCancel() {
    // The installation cannot be stopped half-way (its button is disabled too).
    if (m_installer.GetExitCode() == STILL_ACTIVE) return false;
    m_downloader.ReleaseAll();
    return true;
}

void UpdateWizard::SetPageText(int page, int control, const wchar_t* text) {
    // A page without a window is skipped. InitPage fills it from the members when it is created,
    // which is why OnListArrived sets m_title and m_notes before it shows a page.
    if (HWND window = PageWindow(page)) ::SetDlgItemTextW(window, control, text);
}

void UpdateWizard::InitPage(int pageIndex, HWND page) {
    const wchar_t* app = m_settings.appName;
    // The label objects belong to the wizard and not to the page, since they must last as long as
    // the window they are attached to.
    KColorLabel& title = m_labels[pageIndex];
    if (HWND bar = ::GetDlgItem(page, IDC_UPD_TITLE)) {
        title.SubclassWindow(bar, KWindowBase::kPlainObject);
        title.SetFont(L"微软雅黑", 140, true, false, false);
        title.SetShadow(1, RGB(192, 192, 192));
    }
    switch (pageIndex) {
    case kPageWelcome:
        ::SetDlgItemTextW(page, IDC_UPD_TITLE, Concat({L"欢迎使用", app, L"在线升级向导"}));
        ::SetDlgItemTextW(page, IDC_UPD_TEXT, Concat({L"本向导可以帮助您将“", app, L"”升级到最新版本。"}));
        break;
    case kPageChecking:
    case kPageInstalling:
        AttachBusyBar(::GetDlgItem(page, IDC_UPD_BUSY));
        if (pageIndex == kPageInstalling)
            ::SetDlgItemTextW(page, IDC_UPD_TEXT, Concat({L"正在将“", app, L"”更新到最新版本，请稍候..."}));
        break;
    case kPageNewVersion:
        ::SetDlgItemTextW(page, IDC_UPD_VERSION, m_title);
        ::SetDlgItemTextW(page, IDC_UPD_NOTES, m_notes);
        break;
    case kPageDownload: {
        ::SetDlgItemTextW(page, IDC_UPD_VERSION, m_title);
        ::SendDlgItemMessageW(page, IDC_UPD_PROGRESS, PBM_SETRANGE32, 0, 100);
        KColorLabel& warning = m_labels[kWarningLabel];
        warning.SubclassWindow(::GetDlgItem(page, IDC_UPD_WARNING), KWindowBase::kPlainObject);
        // The label is prepared here but stays hidden until OnAllDownloaded shows it.
        warning.SetTextColor(RGB(255, 0, 0));
        ::ShowWindow(::GetDlgItem(page, IDC_UPD_WARNING), SW_HIDE);
        break;
    }
    case kPageFinished: {
        ::SetDlgItemTextW(page, IDC_UPD_TEXT, Concat({L"恭喜您！“", app, L"”已经更新到最新版本。"}));
        KColorLabel& note = m_labels[kRestartLabel];
        HWND noteWindow = ::GetDlgItem(page, IDC_UPD_RESTART_NOTE);
        note.SubclassWindow(noteWindow, KWindowBase::kPlainObject);
        note.SetTextColor(RGB(255, 0, 0));
        note.SetFont(L"宋体", 100, true, false, false);
        ::ShowWindow(noteWindow, m_settings.rebootMode ? SW_SHOW : SW_HIDE);
        break;
    }
    case kPageUpToDate:
        ::SetDlgItemTextW(page, IDC_UPD_TITLE, Concat({app, L"已经是最新版本"}));
        ::SetDlgItemTextW(page, IDC_UPD_TEXT, Concat({L"您当前使用的“", app, L"”已经是最新版本，无需升级。"}));
        ::SetDlgItemTextW(page, IDC_UPD_LINK_LEAD, Concat({L"如果想了解“", app, L"”的最新动态，敬请关注："}));
        m_link.SubclassWindow(::GetDlgItem(page, IDC_UPD_LINK), KWindowBase::kPlainObject);
        ::SetDlgItemTextW(page, IDC_UPD_LINK, m_settings.website);
        m_link.SetURL(m_settings.website);
        break;
    default:
        break;
    }
}

INT_PTR UpdateWizard::PageProc(int pageIndex, HWND page, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) InitPage(pageIndex, page);
    return 0;
}

// Back stays disabled while a request runs: going back would leave it running.
void UpdateWizard::StartFetch(int page, int mode) {
    ShowPage(page);
    if (page == kPageDownload) ::ShowWindow(::GetDlgItem(PageWindow(kPageDownload), IDC_UPD_WARNING), SW_HIDE);
    ::EnableWindow(Button(kNextId), FALSE);
    ::EnableWindow(Button(kBackId), FALSE);
    // Set before Get, because the callbacks read it to choose between the list and the files.
    m_downloader.mode = mode;
    // Restarts the stall clock. A user may read the notes for ten minutes; with the time of the
    // list fetch still in place, the first timer tick would end the new download as a time-out.
    m_downloader.Touch();
    m_downloader.Get(reinterpret_cast<DWORD_PTR>(this));
}

void UpdateWizard::OnNext(int pageIndex) {
    switch (pageIndex) {
    case kPageWelcome:
        StartFetch(kPageChecking, 1);
        break;
    case kPageNewVersion:
        StartFetch(kPageDownload, 2);
        break;
    case kPageDownload: {
        // The install list is filled only by OnAllDownloaded, so Next does nothing here until
        // every file has arrived.
        if (m_downloader.HasRequests() || m_installList.empty()) return;
        if (!m_warning.IsEmpty()) {
            const KMessageBoxRequest box{Dialog(), m_warning, m_settings.appName, MB_ICONWARNING | MB_YESNO};
            // Any answer but Yes leaves the page as it is, with the files kept, and Next can be
            // pressed again.
            if (ShowMessageBox(box) != IDYES) return;
        }
        ShowPage(kPageInstalling);
        ::ShowWindow(Button(kNextId), SW_HIDE);
        ::EnableWindow(Button(kBackId), FALSE);
        ::EnableWindow(Button(IDCANCEL), FALSE);
        m_downloader.mode = 0;
        // The installer gets the window and message number for its report, so its end arrives in
        // OnNotify like the downloader's messages.
        m_installer.Prepare(m_installList, m_workFolder, m_notify, kMsgInstalled,
                            OwnProgramEntries(m_taken, m_settings));
        // If the start fails, no kMsgInstalled is awaited. The Cancel button disabled above is
        // therefore enabled here and the failure shown at once.
        if (!m_installer.Start(false, false)) {
            ::EnableWindow(Button(IDCANCEL), TRUE);
            ShowUpdateError(UpdateInstaller::kErrorReplace);
        }
        break;
    }
    case kPageFinished:
        if (m_settings.rebootMode) RestartWindows();
        break;
    default:
        break;
    }
}

void UpdateWizard::OnNotify(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        // Only a running fetch can stall; time spent reading a page does not count. The unsigned
        // difference survives the wrap of the tick count: from 0xFFFFFF00 to 0x100 it gives 0x200,
        // or 512 ms.
        if (wParam == kStallTimer && !m_failed && (m_downloader.mode == 1 || m_downloader.mode == 2) &&
            m_downloader.HasRequests() && ::GetTickCount() - m_downloader.LastActivity() > m_stallLimit) {
            m_downloader.ReleaseAll();
            ShowUpdateError(kErrorTimeout);
        }
        return;
    }
    // Messages posted before the requests were released can still be in the queue after a failure
    // and must not bring back another page. The installer's report passes, since it enables the
    // Cancel button again.
    if (m_failed && msg != kMsgInstalled) return;
    switch (msg) {
    case kMsgListArrived:
        OnListArrived();
        break;
    case kMsgFileStarted: {
        KString text;
        text.Format(L"正在下载更新文件(共 %u 个，正下载第 %u 个)：", static_cast<unsigned>(lParam),
                    static_cast<unsigned>(wParam));
        SetPageText(kPageDownload, IDC_UPD_PROGRESS_TEXT, text);
        SetPageText(kPageDownload, IDC_UPD_PERCENT, L"0%");
        ::SendDlgItemMessageW(PageWindow(kPageDownload), IDC_UPD_PROGRESS, PBM_SETPOS, 0, 0);
        break;
    }
    case kMsgProgress:
        if (CurrentPage() == kPageDownload) {
            KString text;
            text.Format(L"%u%%", static_cast<unsigned>(wParam));
            ::SendDlgItemMessageW(PageWindow(kPageDownload), IDC_UPD_PROGRESS, PBM_SETPOS, wParam, 0);
            SetPageText(kPageDownload, IDC_UPD_PERCENT, text);
        }
        break;
    case kMsgAllDownloaded:
        OnAllDownloaded();
        break;
    case kMsgError: {
        m_downloader.ReleaseAll();
        ShowUpdateError(static_cast<DWORD>(wParam), lParam != 0);
        break;
    }
    case kMsgInstalled:
        OnInstalled(wParam != 0, static_cast<int>(lParam));
        break;
    default:
        break;
    }
}

void UpdateWizard::OnListArrived() {
    const std::string body = m_downloader.TakeList();
    // The list fetch is over, so the stall timer has nothing to watch until StartFetch sets a mode
    // again.
    m_downloader.mode = 0;
    if (!m_database.OpenOrCreate(m_settings.DatabasePath())) return ShowUpdateError(kErrorList);
    UpdateList list;
    // Entries read before a breach are still in the list, but the wizard installs from a complete
    // list or not at all.
    if (ReadUpdateList(body.data(), static_cast<unsigned>(body.size()), m_settings.appName, list) !=
        UpdateListStatus::Ok)
        return ShowUpdateError(kErrorList);
    // Every target is checked before anything is fetched or written.
    for (const UpdateListEntry& entry : list.entries)
        if (ParseUpdateTarget(entry.target).kind == UpdateTargetKind::None) return ShowUpdateError(kErrorList);
    // Read before TakeNewEntries works on the database, so that the notes are chosen by the state
    // before this update.
    const int storedMsgId = m_database.StoredMsgId();
    std::vector<UpdateListEntry> taken;
    if (!m_database.TakeNewEntries(list, taken)) return ShowUpdateError(kErrorList);
    // Nothing new means no work folder and no download. The wizard ends on its own page, with only
    // the close button left.
    if (taken.empty()) {
        ShowPage(kPageUpToDate);
        ::ShowWindow(Button(kNextId), SW_HIDE);
        ::EnableWindow(Button(kBackId), FALSE);
        ::SetWindowTextW(Button(IDCANCEL), L"关闭");
        return;
    }
    m_workFolder = CreateWorkFolder();
    if (m_workFolder.IsEmpty()) return ShowUpdateError(kErrorSave);
    m_title = list.title;
    m_notes = ComposeReleaseNotes(list.notes, storedMsgId);
    m_warning = list.warning;
    // Copied before the move below empties taken; OnNext needs these entries later for the
    // installer.
    m_taken = taken;
    m_downloader.SetFiles(std::move(taken), m_workFolder, UpdateRoots::FromSystem(m_settings.programFolder));
    ShowPage(kPageNewVersion);
    SetPageText(kPageNewVersion, IDC_UPD_VERSION, m_title);
    SetPageText(kPageNewVersion, IDC_UPD_NOTES, m_notes);
    SetPageText(kPageDownload, IDC_UPD_VERSION, m_title);
    ::EnableWindow(Button(kNextId), TRUE);
    ::EnableWindow(Button(kBackId), FALSE);
}

void UpdateWizard::OnAllDownloaded() {
    m_downloader.mode = 0;
    // A filled install list is what lets OnNext pass the download page. The folders are copied as
    // well, because Cleanup looks at this copy first.
    m_installList = m_downloader.TakeInstallList();
    m_stagingFolders = m_downloader.StagingFolders();
    HWND page = PageWindow(kPageDownload);
    ::SetDlgItemTextW(page, IDC_UPD_PROGRESS_TEXT, L"所有更新都下载完成，请点击“安装更新”。");
    ::ShowWindow(::GetDlgItem(page, IDC_UPD_PROGRESS), SW_HIDE);
    ::ShowWindow(::GetDlgItem(page, IDC_UPD_PERCENT), SW_HIDE);
    ::ShowWindow(::GetDlgItem(page, IDC_UPD_WARNING), SW_SHOW);
    ::SetDlgItemTextW(page, IDC_UPD_TITLE, L"开始安装更新");
    ::SetWindowTextW(Button(kNextId), L"安装更新");
    ::EnableWindow(Button(kNextId), TRUE);
}

void UpdateWizard::OnInstalled(bool ok, int error) {
    ::EnableWindow(Button(IDCANCEL), TRUE);
    // A failure reported without a code is shown as kErrorReplace, so that the page always has a
    // reason to name.
    if (!ok) return ShowUpdateError(static_cast<DWORD>(error ? error : UpdateInstaller::kErrorReplace));
    Cleanup(m_settings.rebootMode);
    if (m_settings.rebootMode) {
        ::SetWindowTextW(Button(kNextId), L"立即重启");
        ::ShowWindow(Button(kNextId), SW_SHOW);
        ::EnableWindow(Button(kNextId), TRUE);
        ::SetWindowTextW(Button(IDCANCEL), L"暂不启动");
    } else {
        // Set only in normal mode. In restart mode the application must not be started again
        // before Windows has restarted.
        m_installed = true;
        ::SetWindowTextW(Button(IDCANCEL), L"关闭");
    }
    ShowPage(kPageFinished);
    ::EnableWindow(Button(kBackId), FALSE);
}

void UpdateWizard::ShowUpdateError(DWORD code, bool fetchingList) {
    // Set first, so that messages still in the queue find the wizard failed and are ignored.
    m_failed = true;
    m_downloader.mode = 0;
    ShowPage(kPageFailed);
    ::ShowWindow(Button(kNextId), SW_HIDE);
    ::EnableWindow(Button(kBackId), FALSE);
    ::SetWindowTextW(Button(IDCANCEL), L"关闭");
    Cleanup(false);
    // Comes after ShowPage, since SetPageText needs the window of the page. The database is not
    // touched here; OnDestroy rolls it back when the wizard closes.
    SetPageText(kPageFailed, IDC_UPD_TEXT, UpdateErrorText(code, fetchingList));
}

void UpdateWizard::Cleanup(bool atRestart) {
    std::vector<KString> folders = m_stagingFolders;
    // If the download did not finish, m_stagingFolders is still empty and the folders made so far
    // are known only to the downloader. They are fetched before ForgetStaging clears them.
    if (folders.empty()) folders = m_downloader.StagingFolders();
    m_downloader.ForgetStaging();
    m_installList.clear();
    m_stagingFolders.clear();
    for (KString* kept : {&m_installer.KeptRegFile(), &m_installer.SelfReplaceBatch(), &m_installer.SelfCopy()}) {
        if (!kept->IsEmpty()) ::DeleteFileW(*kept);
        // The strings are the installer's own, reached by reference. Emptying them keeps a second
        // Cleanup, such as the one in OnDestroy, from deleting the same names again.
        kept->Empty();
    }
    for (const KString& folder : folders) DeleteFolderTree(folder, atRestart);
    // RemoveDirectoryW removes only an empty folder, so the staging folders must go first. If one
    // of them is still there, the work folder stays.
    if (!atRestart && !m_workFolder.IsEmpty()) ::RemoveDirectoryW(m_workFolder);
}

void RunUpdateWizard(const UpdaterSettings& settings) {
    bool installed = false;
    {
        // The inner block destroys the wizard, and with it the database and both workers, before
        // the application is started. The settings are held by reference and must outlive it.
        UpdateWizard wizard(settings);
        installed = wizard.Run();
    }
    if (installed && !settings.appPath.IsEmpty()) RunProcess(settings.appPath, nullptr, SW_SHOWNORMAL, false);
}
