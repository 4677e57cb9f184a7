/*
 * Takes one updater run from the command line to the wizard. RunUpdater reads the settings,
 * settles waiting versions and, when the check option is present, opens the wizard only if
 * RunSilentCheck agrees. That check lets UpdateCheckClient fetch the list while the calling thread
 * sits in a message loop; a body, an error or the timer ends the loop with a quit code. Only then
 * is the list parsed, compared with the database and put to the user in ReminderDialog.
 */
#include "updater/UpdaterRun.h"

#include "framework/KDatabase.h"
#include "framework/KDialog.h"
#include "framework/KMessageLoop.h"
#include "framework/KPathHelpers.h"
#include "framework/KSystem.h"
#include "framework/KSystemQueries.h"
#include "updater/HttpClient.h"
#include "updater/UpdateDatabase.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateList.h"
#include "updater/UpdateWizard.h"
#include "updater/UpdaterResources.h"

#include <string>

namespace {

// Ends the silent check's loop: a body arrived, or there is nothing to show.
constexpr WPARAM kQuitNothing = 0;
// Must differ from kQuitNothing, since the loop's exit code alone tells a received body from an
// error or a timeout.
constexpr WPARAM kQuitBody = 2;

// The silent check's HTTP owner. It only keeps the body and posts WM_QUIT to
// the thread that runs the check; the list is read there, after the loop.
class UpdateCheckClient : public HttpClient {
public:
    explicit UpdateCheckClient(const UpdaterSettings& settings) : m_settings(settings) {}
    // Requests are released here, while m_body and the overrides still exist; the base destructor
    // runs after both are gone.
    ~UpdateCheckClient() override { ReleaseAll(); }

    std::string TakeBody() {
        std::string body;
        body.swap(m_body);
        return body;
    }

protected:
    void OnStep(HttpRequest& r, int step) override {
        if (step == 0)
            Connect(r, m_settings.cfgFile);
        else if (step == 1)
            OpenRequest(r, L"GET", kGetFlags);
        else if (step == 2)
            SendRequest(r);
    }
    // The body is stored before the quit message is posted, so the waiting thread finds it
    // complete. The explicit size keeps zero bytes inside it.
    void OnDataComplete(HttpRequest& r, const std::uint8_t* data, size_t size) override {
        m_body.assign(reinterpret_cast<const char*>(data), size);
        Quit(r, kQuitBody);
    }
    void OnError(HttpRequest& r, DWORD) override { Quit(r, kQuitNothing); }

private:
    // The request's context is the thread id that RunSilentCheck passed to Get.
    void Quit(HttpRequest& r, WPARAM code) {
        ::PostThreadMessageW(static_cast<DWORD>(GetContext(r)), WM_QUIT, code, 0);
    }
    const UpdaterSettings& m_settings;
    std::string m_body;
};

// Runs inside the check's own message loop, so PostQuitMessage reaches that loop. A timeout then
// looks the same as an error.
void CALLBACK EndStalledCheck(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(static_cast<int>(kQuitNothing)); }

class ReminderDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()
public:
    ReminderDialog(const UpdaterSettings& settings, std::uint32_t messageId)
        : m_settings(settings), m_messageId(messageId) {}
    bool OnInitDialog() override {
        KString text;
        text.Format(L"检测到“%s”有新版本发布，是否立即升级？", m_settings.appName.GetString());
        ::SetDlgItemTextW(Hwnd(), IDC_UPD_TEXT, text);
        return true;
    }
    void OnOK() override { EndDialog(IDOK); }
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnSkipUpdate() {
        UpdateDatabase db(m_settings.appName);
        // A later silent check that reads the same message id stops before the reminder; a list
        // with another id asks again.
        if (db.OpenExisting(m_settings.DatabasePath())) db.SetSkipId(m_messageId);
        EndDialog(IDCANCEL);
    }
    const UpdaterSettings& m_settings;
    std::uint32_t m_messageId;
};

K_BEGIN_MESSAGE_MAP(ReminderDialog, KDialog)
    K_ON_COMMAND(IDC_UPD_SKIP, OnSkipUpdate)
K_END_MESSAGE_MAP()

}  // namespace

int RunReminderDialog(const UpdaterSettings& settings, std::uint32_t messageId) {
    ReminderDialog dialog(settings, messageId);
    return dialog.DoModal(IDD_UPDATE_REMINDER) == IDOK ? 1 : 2;
}

bool RunSilentCheck(const UpdaterSettings& settings, unsigned timeoutMs) {
    UpdateDatabase db(settings.appName);
    if (!db.OpenExisting(settings.DatabasePath())) return false;

    std::string body;
    {
        UpdateCheckClient client(settings);
        // The thread needs its queue before a notification can post to it.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, timeoutMs, EndStalledCheck);
        // The result can be ignored: a failed start is also told through OnError, whose WM_QUIT
        // then waits in the queue and ends the loop at once.
        client.Get(static_cast<DWORD_PTR>(::GetCurrentThreadId()));
        const int code = RunMessageLoop();
        ::KillTimer(nullptr, timer);
        // Released before TakeBody, so that no notification touches the body while it is swapped
        // out.
        client.ReleaseAll();
        if (code != static_cast<int>(kQuitBody)) return false;
        body = client.TakeBody();
    }

    UpdateList list;
    const UpdateListStatus status =
        ReadUpdateList(body.data(), static_cast<unsigned>(body.size()), settings.appName, list);
    if (status == UpdateListStatus::BadHeader || list.title.IsEmpty()) return false;
    if (list.hasSections && !list.sectionFound) return false;
    if (!db.AnyEntryNeedsUpdate(list)) return false;
    if (static_cast<std::uint32_t>(db.SkipId()) == list.messageId) return false;
    // Closed first because the reminder's skip button opens the same database through its own
    // object.
    db.Close();
    return RunReminderDialog(settings, list.messageId) == 1;
}

void SettleOwnProgram(const UpdaterSettings& settings) {
    UpdateDatabase db(settings.appName);
    if (!db.OpenExisting(settings.DatabasePath())) return;
    // A failure leaves the versions waiting for the next run.
    db.SettlePending(FileDigest(settings.programFolder + settings.programFileName));
}

int RunUpdater(const wchar_t* commandLine) {
    KDatabase::ConfigureEngine();
    UpdaterSettings settings;
    if (!ReadUpdaterCommandLine(commandLine, GetExeFolder(), GetExeName(false), settings)) {
        AppMessageBox(L"本程序不能独立运行！", MB_ICONSTOP);
        return 0;
    }
    // Comes before the check, so that versions recorded here already count when the list is
    // compared.
    SettleOwnProgram(settings);
    if (settings.check && !RunSilentCheck(settings, kSilentCheckTimeoutMs)) return 0;
    RunUpdateWizard(settings);
    return 0;
}
