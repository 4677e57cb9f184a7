/*
 * Runs the update wizard as a real dialog against a local test server and checks what the user
 * sees and what is left on disk. A test usually serves files and a list, seeds the version
 * database and builds the wizard; Run then stays in the dialog while a WizardDriver waits for each
 * step's condition and performs its action, mostly by posting button clicks. Responders in the
 * fixture answer for signatures, program closing, process starts, message boxes and restarts, and
 * some record the request. Afterwards the tests compare page texts, files, stored versions and the
 * work folder.
 */
#include "updater/UpdateWizard.h"
#include "updater/UpdaterResources.h"
#include "updater/UpdaterSeams.h"

#include "framework/KLaunchSeam.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KSubclass.h"
#include "framework/KSystemQueries.h"
#include "updater/tests/PendingRenames.h"
#include "updater/tests/TestServer.h"
#include "updater/tests/ui/WizardDriver.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using updatertest::TextOf;
using updatertest::WizardDriver;

// Files beginning with these bytes count as signed in these tests; the responder in WizardTest
// looks at nothing else.
constexpr char kSigned[] = "MZSIGNED";

// The marker keeps a file that cannot be read apart from an empty one, so a test can assert
// absence with a plain comparison.
std::string Read(const std::wstring& path) {
    std::string bytes;
    return testsupport::ReadFileBytes(path, bytes) ? bytes : std::string("<missing>");
}

// The responders write into boxes, started and restarted through this. Members are destroyed in
// reverse order, so the responders must stay declared after the fields they use.
class WizardTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder root{L"wizard"};
    updatertest::ServedFolder served{L"wizard"};
    UpdaterSettings settings;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> started;
    // rfind with position 0 matches at the very start or not at all: "MZSIGNED c" is accepted,
    // "del *.*" is not, and neither is a file that cannot be read.
    KScopedSignatureResponder signatures{[](const wchar_t* path) {
        std::string bytes;
        return testsupport::ReadFileBytes(path, bytes) && bytes.rfind(kSigned, 0) == 0;
    }};
    KScopedProgramCloserResponder closer{[](const wchar_t*) { return true; }};
    // Nothing is started; the request is noted and reported as a success. A null program is stored
    // as an empty string because a wstring must not be built from null.
    KScopedProcessResponder processes{[this](const KProcessRequest& r) {
        started.emplace_back(r.program ? r.program : L"");
        return true;
    }};
    // Answers IDYES at once, since a real box would wait for a user, and keeps the text for the
    // tests.
    KScopedMessageBoxResponder answers{[this](const KMessageBoxRequest& r) {
        boxes.emplace_back(r.text);
        return IDYES;
    }};
    bool restarted = false;
    // The assignment is also the return value: it notes the request and reports success without
    // restarting the machine.
    KScopedRestartResponder restart{[this] { return restarted = true; }};

    // programFolder ends with a backslash, so appPath is a plain concatenation. Tests that change
    // cfgFile or rebootMode do so before they build the wizard from these settings.
    void SetUp() override {
        settings.appName = L"Kinloom";
        settings.programFolder = (root.Path() + L"\\").c_str();
        settings.programFileName = L"Updater.exe";
        settings.appPath = settings.programFolder + L"Kinloom.exe";
        settings.website = L"http://www.kinloom.example";
        settings.cfgFile = served.Url(L"list.txt").c_str();
    }
    std::wstring App(const wchar_t* name) const { return root.Path() + L"\\" + name; }
    // A failed ASSERT returns from this helper, not from the calling test, which goes on with the
    // failure recorded.
    void ServeList(const std::wstring& text) { ASSERT_TRUE(served.Put(L"list.txt", updatertest::ListBytes(text))); }
    // Creates the tables and stores versions as if earlier updates had been installed. A target
    // without a row counts as not installed, so an entry for it is offered as new. The values are
    // bound as parameters, so paths need no quoting.
    void Seed(std::initializer_list<std::pair<const wchar_t*, int>> rows) {
        UpdateDatabase db(settings.appName);
        ASSERT_TRUE(db.OpenOrCreate(settings.DatabasePath()));
        for (const auto& [file, version] : rows) {
            sqlite3_stmt* s = db.Database().Prepare(L"INSERT INTO \"Kinloom\" VALUES(?1, ?2)");
            ASSERT_TRUE(KDatabase::BindText(s, 1, file) && KDatabase::BindInt(s, 2, version));
            ASSERT_TRUE(KDatabase::StepAndFinalize(s));
        }
    }
    // Opens the database anew, so it reads what the wizard really committed. -1 means that the
    // target has no row, -2 that the database or one of its tables is missing.
    int Version(const wchar_t* target) {
        UpdateDatabase db(settings.appName);
        return db.OpenExisting(settings.DatabasePath()) ? db.InstalledVersion(target) : -2;
    }
    // The click is posted, not sent: the driver's action returns first and the wizard handles the
    // button later from its own message loop, as with a real click. Sending it would run the
    // handler inside the driver's callback.
    static void Press(UpdateWizard& w, int id) {
        ::PostMessageW(w.Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(w.Dialog(), id)));
    }
    // Both states matter: a page can be current while its Next button is still hidden or disabled,
    // and a click posted then would come too early.
    static bool NextReady(UpdateWizard& w) {
        HWND next = ::GetDlgItem(w.Dialog(), KWizard::kNextId);
        return ::IsWindowVisible(next) && ::IsWindowEnabled(next);
    }
    static std::wstring PageText(UpdateWizard& w, int page, int id) {
        return TextOf(::GetDlgItem(w.PageWindow(page), id));
    }
    // Closes the dialog directly, without going through a button, so that Run can return. The
    // lambda holds the wizard by reference, so a test must declare the wizard before the driver.
    static std::function<void()> Abort(UpdateWizard& w) {
        return [&w] { ::EndDialog(w.Dialog(), IDCANCEL); };
    }
    // Welcome, then Next: up to the page that the list leads to.
    static WizardDriver::Step Start(UpdateWizard& w) {
        return {"welcome", [&w] { return w.Dialog() && w.CurrentPage() == kPageWelcome; },
                [&w] { Press(w, KWizard::kNextId); }};
    }
    // The condition may be asked before the dialog exists, hence the test of Dialog() first. The
    // page is captured by value because the step outlives this call.
    static WizardDriver::Step OnPage(UpdateWizard& w, int page, std::function<void()> act) {
        return {"page", [&w, page] { return w.Dialog() && w.CurrentPage() == page; }, std::move(act)};
    }
    // Whatever the wizard left in the temporary folder of this run.
    static bool WorkFolderGone(const UpdateWizard& w) {
        // An empty path means that no folder was made, which counts as gone.
        return w.WorkFolder().IsEmpty() || ::GetFileAttributesW(w.WorkFolder()) == INVALID_FILE_ATTRIBUTES;
    }
};

// The stored version 3 equals the listed 3, so nothing is newer and the wizard goes from Welcome
// straight to the up-to-date page. The entry's address need not answer, since no file is fetched.
TEST_F(WizardTest, UpToDateListShowsTheWebsiteAndClose) {
    Seed({{L"\\a.txt", 3}});
    ServeList(L"V3\n\n1.a\n\nhttp://127.0.0.1:1/a\n3\n\\a.txt");
    UpdateWizard wizard(settings);
    // The texts are copied out inside the step, because the dialog's controls no longer exist once
    // Run has returned.
    std::wstring link, cancel, title;
    WizardDriver driver(
        {Start(wizard), OnPage(wizard, kPageUpToDate,
                               [&] {
                                   link = PageText(wizard, kPageUpToDate, IDC_UPD_LINK);
                                   title = PageText(wizard, kPageUpToDate, IDC_UPD_TITLE);
                                   cancel = TextOf(::GetDlgItem(wizard.Dialog(), IDCANCEL));
                                   // With nothing to install there is no next page; the Cancel
                                   // button, relabelled 关闭, is the way out.
                                   EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wizard.Dialog(), KWizard::kNextId)));
                                   Press(wizard, IDCANCEL);
                               })},
        Abort(wizard));
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(link, L"http://www.kinloom.example");
    EXPECT_EQ(title, L"Kinloom已经是最新版本");
    EXPECT_EQ(cancel, L"关闭");
}

// Covers an older file that is replaced (1 to 2), a new file in a subfolder that the test does not
// create, and a program that needs a signature. The starred second note makes the list's warning
// count, so it shows on the download page and in one message box.
TEST_F(WizardTest, ThreeFilesDownloadedInstalledAndCommitted) {
    ASSERT_TRUE(testsupport::WriteFileBytes(App(L"a.txt"), "old a"));
    Seed({{L"\\a.txt", 1}});
    std::string big(200000, 'b');
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ASSERT_TRUE(served.Put(L"b.txt", big));
    ASSERT_TRUE(served.Put(L"c.exe", std::string(kSigned) + " c"));
    // The second file is served slowly, which gives the watch below time to see its progress text
    // and a percentage other than 0%.
    ServeList(L"版本 3.0\n\n1.第一\n*2.第二\n\n*请先关闭\\n程序\n\n" + served.Url(L"a.txt") + L"\n2\n\\a.txt\n" +
              served.Url(L"b.txt", L"slow") + L"\n2\n\\data\\b.txt\n" + served.Url(L"c.exe") + L"\n7\n\\c.exe");
    UpdateWizard wizard(settings);
    std::set<std::wstring> progress;
    std::wstring notes, shot, finishedCancel;
    WizardDriver driver(
        {Start(wizard),
         {"new version", [&] { return wizard.CurrentPage() == kPageNewVersion && NextReady(wizard); },
          [&] {
              // No message number has been stored yet, so both notes are shown, followed by the
              // closing sentence as number 3.
              notes = PageText(wizard, kPageNewVersion, IDC_UPD_NOTES);
              Press(wizard, KWizard::kNextId);
          }},
         {"downloaded",
          [&] {
              // The label is part of the condition: Next has to read 安装更新 before the click, so the
              // step waits for the finished download and not just for the page.
              return wizard.CurrentPage() == kPageDownload && NextReady(wizard) &&
                     TextOf(::GetDlgItem(wizard.Dialog(), KWizard::kNextId)) == L"安装更新";
          },
          [&] {
              EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(wizard.PageWindow(kPageDownload), IDC_UPD_WARNING)));
              Press(wizard, KWizard::kNextId);
          }},
         OnPage(wizard, kPageFinished,
                [&] {
                    finishedCancel = TextOf(::GetDlgItem(wizard.Dialog(), IDCANCEL));
                    Press(wizard, IDCANCEL);
                })},
        Abort(wizard));
    // Samples the page while the wizard runs. The same text is seen many times, so a set keeps
    // each one once; the picture is taken once, when the second file has moved past 0%.
    driver.watch = [&] {
        if (!wizard.Dialog() || wizard.CurrentPage() != kPageDownload) return;
        const std::wstring text = PageText(wizard, kPageDownload, IDC_UPD_PROGRESS_TEXT);
        progress.insert(text);
        const std::wstring percent = PageText(wizard, kPageDownload, IDC_UPD_PERCENT);
        if (shot.empty() && text.find(L"第 2 个") != std::wstring::npos && percent != L"0%")
            shot = testsupport::SaveWindowScreenshot(wizard.Dialog(), L"updater-download");
    };
    // True tells the caller that the update is done and the application can be started again; the
    // cancelled and failed runs below give false.
    EXPECT_TRUE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(notes, L" 1、第一；\r\n 2、第二；\r\n 3、修正了一些其他小问题。\r\n");
    EXPECT_TRUE(progress.count(L"正在下载更新文件(共 3 个，正下载第 2 个)："));
    EXPECT_FALSE(shot.empty());
    // One box and no more: the warning, with its backslash and n turned into a line break.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"*请先关闭\n程序");
    EXPECT_EQ(finishedCancel, L"关闭");
    EXPECT_EQ(Read(App(L"a.txt")), "new a");
    EXPECT_EQ(Read(App(L"data\\b.txt")), big);
    EXPECT_EQ(Read(App(L"c.exe")), std::string(kSigned) + " c");
    EXPECT_EQ(Version(L"\\a.txt"), 2);
    EXPECT_EQ(Version(L"\\c.exe"), 7);
    EXPECT_TRUE(WorkFolderGone(wizard));
}

// The entries come from a function and not a string, because the table is built before a test has
// its ServedFolder and the addresses depend on it. Lambdas without captures convert to this
// pointer type.
struct FailureCase {
    const char* name;
    // The list's entries after the header; %1 the served folder's address of a.txt.
    std::wstring (*entries)(const updatertest::ServedFolder& s);
    const wchar_t* text;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// TestWithParam would bring in a second ::testing::Test base beside the one in WizardTest;
// WithParamInterface adds just the parameter.
class WizardFailure : public WizardTest, public ::testing::WithParamInterface<FailureCase> {};
// An update is all or nothing. The cases with entries list a good a.txt first and something bad
// second, and a.txt must still keep its old contents and version 1 afterwards.
TEST_P(WizardFailure, EndsOnTheFailedPageWithNothingChanged) {
    ASSERT_TRUE(testsupport::WriteFileBytes(App(L"a.txt"), "old a"));
    Seed({{L"\\a.txt", 1}});
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ASSERT_TRUE(served.Put(L"b.bin", std::string(4000, 'x')));
    ASSERT_TRUE(served.Put(L"tool.bat", "del *.*"));
    ServeList(L"V2\n\n1.a\n\n" + GetParam().entries(served));
    UpdateWizard wizard(settings);
    // The stalled case relies on this limit: the wizard has to give up on a server that stops
    // sending and show 超时错误 by itself.
    wizard.SetStallLimit(2000);
    std::wstring text;
    WizardDriver driver({Start(wizard),
                         {"new version or failed",
                          [&] {
                              // A case may fail on the list, on a download or at installation. The
                              // two middle steps therefore also accept the failed page, and their
                              // actions press Next only while the expected page is still there.
                              // The traversal case is on the failed page after Welcome, so both
                              // steps pass without a click.
                              return wizard.CurrentPage() == kPageFailed ||
                                     (wizard.CurrentPage() == kPageNewVersion && NextReady(wizard));
                          },
                          [&] {
                              if (wizard.CurrentPage() == kPageNewVersion) Press(wizard, KWizard::kNextId);
                          }},
                         {"downloaded or failed",
                          [&] {
                              return wizard.CurrentPage() == kPageFailed ||
                                     (wizard.CurrentPage() == kPageDownload && NextReady(wizard));
                          },
                          [&] {
                              if (wizard.CurrentPage() == kPageDownload) Press(wizard, KWizard::kNextId);
                          }},
                         OnPage(wizard, kPageFailed,
                                [&] {
                                    text = PageText(wizard, kPageFailed, IDC_UPD_TEXT);
                                    Press(wizard, IDCANCEL);
                                })},
                        Abort(wizard), 40000);
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(Read(App(L"a.txt")), "old a");
    EXPECT_EQ(Version(L"\\a.txt"), 1);
    EXPECT_EQ(Version(L"\\b.bin"), -1);
    // The traversal target \..\evil.txt would land one folder above the application's. The check
    // runs for every case and costs nothing in the others.
    EXPECT_EQ(Read(root.Path() + L"\\..\\evil.txt"), "<missing>");
    EXPECT_TRUE(WorkFolderGone(wizard));
    EXPECT_TRUE(started.empty());
}
INSTANTIATE_TEST_SUITE_P(
    Server, WizardFailure,
    ::testing::Values(
        FailureCase{"secondFileMissing",
                    [](const updatertest::ServedFolder& s) {
                        // none.bin is never put on the server, so the first download succeeds and
                        // the second finds no file.
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"none.bin") + L"\n2\n\\b.bin";
                    },
                    L"更新文件未找到！请稍候更新！"},
        FailureCase{"listWithoutEntries", [](const updatertest::ServedFolder&) { return std::wstring(L"\0", 0); },
                    L"无效的更新配置文件，或在下载过程中损坏！"},
        FailureCase{"traversal",
                    [](const updatertest::ServedFolder& s) {
                        // One target that leaves its folder spoils the whole list, the valid a.txt
                        // included, with the same text as for a damaged list.
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"b.bin") + L"\n2\n\\..\\evil.txt";
                    },
                    L"无效的更新配置文件，或在下载过程中损坏！"},
        FailureCase{"unsignedBatch",
                    [](const updatertest::ServedFolder& s) {
                        // The last extension of \b.bin.bat makes it executable, so it needs a
                        // signature even in the application's own folder, and the served bytes do
                        // not start with kSigned. The user reads the text for components in use.
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"tool.bat") + L"\n2\n\\b.bin.bat";
                    },
                    L"要更新的组件中，有组件正在使用，请重新启动计算机后再试。"},
        FailureCase{"stalled",
                    [](const updatertest::ServedFolder& s) {
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"b.bin", L"stall") + L"\n2\n\\b.bin";
                    },
                    L"超时错误"},
        FailureCase{"cutShort",
                    [](const updatertest::ServedFolder& s) {
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"b.bin", L"short") + L"\n2\n\\b.bin";
                    },
                    L"连接已中止"},
        FailureCase{"lyingLength",
                    [](const updatertest::ServedFolder& s) {
                        // A false length and a body that is cut short end alike: the received data
                        // does not match what was announced, and the text is that of a broken
                        // connection.
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + s.Url(L"b.bin", L"lie") + L"\n2\n\\b.bin";
                    },
                    L"连接已中止"},
        FailureCase{"redirectLoop",
                    [](const updatertest::ServedFolder& s) {
                        // This address belongs to the server itself and not to the served folder.
                        // It keeps redirecting, so the wizard must stop following at some point.
                        return s.Url(L"a.txt") + L"\n2\n\\a.txt\n" + updatertest::ServerUrl(L"loop/0") +
                               L"\n2\n\\b.bin";
                    },
                    L"重定向失败"}),
    [](const auto& info) { return std::string(info.param.name); });

// A font goes outside the application's folder and so needs a signature, hence the kSigned prefix.
// The process id in the name keeps the test away from real fonts, and the file is deleted at the
// end because it lands in the machine's own folder.
TEST_F(WizardTest, FontTargetIsStagedApartAndInstalledIntoTheFontsFolder) {
    Seed({{L"\\a.txt", 1}});
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ASSERT_TRUE(served.Put(L"f.ttf", std::string(kSigned) + " font"));
    const std::wstring font = L"kinloom-test-" + std::to_wstring(::GetCurrentProcessId()) + L".ttf";
    const std::wstring installed = std::wstring(GetWindowsFolder().GetString()) + L"fonts\\" + font;
    ServeList(L"V2\n\n\n" + served.Url(L"a.txt") + L"\n2\n\\a.txt\n" + served.Url(L"f.ttf") + L"\n2\n$fonts$\\" + font);
    UpdateWizard wizard(settings);
    WizardDriver driver({Start(wizard),
                         {"new version", [&] { return wizard.CurrentPage() == kPageNewVersion && NextReady(wizard); },
                          [&] { Press(wizard, KWizard::kNextId); }},
                         {"downloaded", [&] { return wizard.CurrentPage() == kPageDownload && NextReady(wizard); },
                          [&] { Press(wizard, KWizard::kNextId); }},
                         OnPage(wizard, kPageFinished, [&] { Press(wizard, IDCANCEL); })},
                        Abort(wizard));
    EXPECT_TRUE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(Read(App(L"a.txt")), "new a");
    EXPECT_EQ(Read(installed), std::string(kSigned) + " font");
    // The font must not appear under the application's folder as well, which would mean that its
    // kind was lost on the way.
    EXPECT_EQ(Read(App(font.c_str())), "<missing>");
    ::DeleteFileW(installed.c_str());
}

// The downloads themselves succeed; the refusal comes when Next starts the installation, so the
// driver goes through the download page first. One unsigned file is enough to stop the whole
// update.
TEST_F(WizardTest, AHostileListOfUnsignedSystemFilesAndLoadableTypesIsRefusedWithNothingWritten) {
    ASSERT_TRUE(testsupport::WriteFileBytes(App(L"a.txt"), "old a"));
    Seed({{L"\\a.txt", 1}});
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ASSERT_TRUE(served.Put(L"x.bin", "not signed"));
    // Unique names in the machine's own folders, so that a failure overwrites nothing.
    const std::wstring tag = L"kinloom-test-" + std::to_wstring(::GetCurrentProcessId());
    // The first three need a signature because of their folder, whatever the name: the one under
    // drivers\etc has no extension at all. The other ten lie in the application's folder and need
    // it because of their file type.
    const std::vector<std::wstring> targets = {L"$sys$\\drivers\\etc\\" + tag,
                                               L"$win$\\" + tag + L".inf",
                                               L"$fonts$\\" + tag + L".ttf",
                                               L"\\help.chm",
                                               L"\\pinyin.ime",
                                               L"\\codec.acm",
                                               L"\\zh-CN.mui",
                                               L"\\old.hlp",
                                               L"\\console.msc",
                                               L"\\site.url",
                                               L"\\Kinloom.exe.manifest",
                                               L"\\Kinloom.exe.local",
                                               L"\\setup.inf"};
    std::wstring entries = served.Url(L"a.txt") + L"\n2\n\\a.txt";
    // Each entry brings the line end in front of it, so the list ends right after the last target,
    // with no empty lines that could be taken for a trailer.
    for (const std::wstring& target : targets) entries += L"\n" + served.Url(L"x.bin") + L"\n2\n" + target;
    ServeList(L"V2\n\n\n" + entries);
    const KString windows = GetWindowsFolder();
    // The full paths of the first three targets, which App() cannot build because they lie outside
    // the application's folder.
    const std::wstring placed[] = {std::wstring(GetSystemFolder().GetString()) + L"drivers\\etc\\" + tag,
                                   std::wstring(windows.GetString()) + tag + L".inf",
                                   std::wstring(windows.GetString()) + L"fonts\\" + tag + L".ttf"};
    UpdateWizard wizard(settings);
    std::wstring text;
    WizardDriver driver({Start(wizard),
                         {"new version", [&] { return wizard.CurrentPage() == kPageNewVersion && NextReady(wizard); },
                          [&] { Press(wizard, KWizard::kNextId); }},
                         {"downloaded", [&] { return wizard.CurrentPage() == kPageDownload && NextReady(wizard); },
                          [&] { Press(wizard, KWizard::kNextId); }},
                         OnPage(wizard, kPageFailed,
                                [&] {
                                    text = PageText(wizard, kPageFailed, IDC_UPD_TEXT);
                                    Press(wizard, IDCANCEL);
                                })},
                        Abort(wizard), 60000);
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(text, L"要更新的组件中，有组件正在使用，请重新启动计算机后再试。");
    EXPECT_EQ(Read(App(L"a.txt")), "old a") << "not even the harmless file is put in place";
    for (const std::wstring& target : targets) {
        if (target[0] == L'\\') {
            // The leading backslash is skipped because App() adds one itself.
            EXPECT_EQ(Read(App(target.c_str() + 1)), "<missing>") << target.c_str();
        }
        EXPECT_EQ(Version(target.c_str()), -1);
    }
    for (const std::wstring& path : placed) {
        // The delete after each check removes what a failed run may have left in the system
        // folders; normally there is nothing to delete.
        EXPECT_EQ(Read(path), "<missing>");
        ::DeleteFileW(path.c_str());
    }
    EXPECT_EQ(Version(L"\\a.txt"), 1);
    EXPECT_TRUE(WorkFolderGone(wizard));
    EXPECT_TRUE(started.empty());
}

// Throws the fatal code 3 from the page-show hook when the list's answer
// shows the up-to-date page: on the notify window's procedure.
class WizardThrowingOnUpToDate : public UpdateWizard {
public:
    using UpdateWizard::UpdateWizard;
    // Keeps the throw to a single time, should the page be shown again, and lets the test confirm
    // that the hook was reached.
    bool thrown = false;

protected:
    // The throw comes before the base class has prepared the page; other pages go straight to the
    // base and behave as usual.
    void OnPageShow(int pageIndex, HWND page) override {
        if (pageIndex == kPageUpToDate && !thrown) {
            thrown = true;
            ThrowFatal(KFatalCode::NotEnoughRights);
        }
        UpdateWizard::OnPageShow(pageIndex, page);
    }
};

// The driver has no step after Welcome, so the wizard must end by itself. An exception cannot pass
// through a window procedure back to Run, so the code is put aside and fetched later with
// TakeParkedFatal.
TEST_F(WizardTest, AFatalCodeThrownWhileANotificationIsHandledIsParkedAndEndsTheWizard) {
    int stale = 0;
    // Empties the place first, so a code left by an earlier test cannot be mistaken for this one.
    TakeParkedFatal(&stale);
    Seed({{L"\\a.txt", 3}});
    ServeList(L"V3\n\n1.a\n\nhttp://127.0.0.1:1/a\n3\n\\a.txt");
    WizardThrowingOnUpToDate wizard(settings);
    WizardDriver driver({Start(wizard)}, Abort(wizard));
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_TRUE(wizard.thrown);
    // Starts at -1, so the 3 checked below must come from the parked code.
    int parked = -1;
    ASSERT_TRUE(TakeParkedFatal(&parked)) << "the code was parked for the program's entry";
    EXPECT_EQ(parked, 3);
    MSG msg;
    bool quit = false;
    // Waits up to two seconds for WM_QUIT; the unsigned subtraction stays right when the tick
    // count wraps. Taking the message out of the queue matters too, since it would otherwise end
    // the message loop of the next test's dialog.
    for (DWORD start = ::GetTickCount(); !quit && ::GetTickCount() - start < 2000;) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
        ::Sleep(5);
    }
    EXPECT_TRUE(quit) << "the quit stays posted for the program's loop";
}

// A missing list has its own text, different from the one for a missing update file in
// secondFileMissing. The address is changed before the wizard is built, and no database is seeded
// because nothing gets that far.
TEST_F(WizardTest, ListNotFoundReadsAsTheListsError) {
    settings.cfgFile = served.Url(L"nothing.txt").c_str();
    UpdateWizard wizard(settings);
    std::wstring text;
    WizardDriver driver({Start(wizard), OnPage(wizard, kPageFailed,
                                               [&] {
                                                   text = PageText(wizard, kPageFailed, IDC_UPD_TEXT);
                                                   Press(wizard, IDCANCEL);
                                               })},
                        Abort(wizard));
    wizard.Run();
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(text, L"无法获取更新配置文件！");
}

// In this mode the new files are not put in place; their moves are registered with Windows for the
// next start. The staged copies must survive until then, so the work folder is not expected to be
// gone here.
TEST_F(WizardTest, RebootModeOffersRestartAndLeavesFilesAlone) {
    ASSERT_TRUE(testsupport::WriteFileBytes(App(L"a.txt"), "old a"));
    Seed({{L"\\a.txt", 1}});
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ServeList(L"V2\n\n\n" + served.Url(L"a.txt") + L"\n2\n\\a.txt");
    settings.rebootMode = true;
    // Declared before the wizard, so it is destroyed after it and covers all that the wizard
    // registers.
    updatertest::PendingRenames renames;
    UpdateWizard wizard(settings);
    std::wstring next, cancel;
    bool noteShown = false;
    WizardDriver driver(
        {Start(wizard),
         {"new version", [&] { return wizard.CurrentPage() == kPageNewVersion && NextReady(wizard); },
          [&] { Press(wizard, KWizard::kNextId); }},
         {"downloaded", [&] { return wizard.CurrentPage() == kPageDownload && NextReady(wizard); },
          [&] { Press(wizard, KWizard::kNextId); }},
         {"finished", [&] { return wizard.CurrentPage() == kPageFinished && NextReady(wizard); },
          [&] {
              next = TextOf(::GetDlgItem(wizard.Dialog(), KWizard::kNextId));
              cancel = TextOf(::GetDlgItem(wizard.Dialog(), IDCANCEL));
              noteShown = ::IsWindowVisible(::GetDlgItem(wizard.PageWindow(kPageFinished), IDC_UPD_RESTART_NOTE));
              Press(wizard, KWizard::kNextId);
          }},
         {"restart asked", [&] { return restarted; }, [&] { Press(wizard, IDCANCEL); }}},
        Abort(wizard));
    EXPECT_FALSE(wizard.Run());  // nothing to start again: Windows restarts
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(next, L"立即重启");
    EXPECT_EQ(cancel, L"暂不启动");
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(Read(App(L"a.txt")), "old a");
    // The version is recorded now although the old file is still there: the wizard will not be
    // running when Windows carries out the move. The entry found in renames is what makes the
    // stored 2 come true.
    EXPECT_EQ(Version(L"\\a.txt"), 2);
    EXPECT_NE(renames.Text().find(L"a.txt"), std::wstring::npos);
    DeleteFolderTree(wizard.WorkFolder(), false);  // its removal at the restart is undone with the list
}

// a.txt is fully downloaded when the second file's text appears, and the slow b.bin leaves time to
// cancel. A finished download must still not be installed or recorded.
TEST_F(WizardTest, CancelDuringDownloadLeavesNoStagingAndNoVersion) {
    Seed({{L"\\a.txt", 1}});
    ASSERT_TRUE(served.Put(L"a.txt", "new a"));
    ASSERT_TRUE(served.Put(L"b.bin", std::string(100000, 'b')));
    ServeList(L"V2\n\n\n" + served.Url(L"a.txt") + L"\n2\n\\a.txt\n" + served.Url(L"b.bin", L"slow") + L"\n2\n\\b.bin");
    UpdateWizard wizard(settings);
    WizardDriver driver({Start(wizard),
                         {"new version", [&] { return wizard.CurrentPage() == kPageNewVersion && NextReady(wizard); },
                          [&] { Press(wizard, KWizard::kNextId); }},
                         {"second file",
                          [&] {
                              return wizard.CurrentPage() == kPageDownload &&
                                     PageText(wizard, kPageDownload, IDC_UPD_PROGRESS_TEXT).find(L"第 2 个") !=
                                         std::wstring::npos;
                          },
                          [&] { Press(wizard, IDCANCEL); }}},
                        Abort(wizard));
    EXPECT_FALSE(wizard.Run());
    EXPECT_EQ(driver.Failed(), "");
    EXPECT_EQ(Version(L"\\a.txt"), 1);
    // The test never writes this file itself, so its absence shows that nothing was copied out of
    // the staging folder.
    EXPECT_EQ(Read(App(L"a.txt")), "<missing>");
    EXPECT_TRUE(WorkFolderGone(wizard));
}

}  // namespace
