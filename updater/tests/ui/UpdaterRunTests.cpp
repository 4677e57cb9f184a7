/*
 * Runs the updater's silent check, its command-line reading and the built Updater.exe against a
 * test server. The fixture's tests share one settings object: Seed records an installed version in
 * the update database, Serve publishes the list to compare it with, and Check runs the check while
 * a WizardDriver answers the reminder. The outcome is read from the returned bool and the count of
 * reminders. What a test seeds and serves must be in place before it calls Check.
 */
#include "updater/UpdateDatabase.h"
#include "updater/UpdaterResources.h"
#include "updater/UpdaterRun.h"

#include "framework/KMessageSeam.h"
#include "updater/tests/TestServer.h"
#include "updater/tests/ui/WizardDriver.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using updatertest::WizardDriver;

class SilentCheck : public ::testing::Test {
protected:
    testsupport::ScratchFolder root{L"check"};
    updatertest::ServedFolder served{L"check"};
    UpdaterSettings settings;
    void SetUp() override {
        settings.appName = L"Kinloom";
        // The folder keeps its trailing backslash, the same form the command-line test passes to
        // ReadUpdaterCommandLine.
        settings.programFolder = (root.Path() + L"\\").c_str();
        settings.programFileName = L"Updater.exe";
        settings.website = L"http://www.kinloom.example";
        settings.cfgFile = served.Url(L"lfjb_update.txt").c_str();
        settings.check = true;
    }
    std::wstring shot;
    // The table name in the INSERT is the same text as settings.appName, so the two must change
    // together. A failed ASSERT leaves only this helper; the test that called it runs on.
    void Seed(int version) {
        UpdateDatabase db(settings.appName);
        ASSERT_TRUE(db.OpenOrCreate(settings.DatabasePath()));
        ASSERT_TRUE(db.Database().Exec(
            (L"INSERT INTO \"Kinloom\" VALUES('\\Kinloom.exe', " + std::to_wstring(version) + L")").c_str()));
    }
    // Serve(L"V2", 9) publishes the title V2, an empty line, the note 1.a, another empty line, an
    // address, then 9 and \Kinloom.exe on lines of their own.
    void Serve(const std::wstring& title, int version) {
        ASSERT_TRUE(
            served.Put(L"lfjb_update.txt", updatertest::ListBytes(title + L"\n\n1.a\n\nhttp://h/k\n" +
                                                                  std::to_wstring(version) + L"\n\\Kinloom.exe\n")));
    }
    // Runs the check; the reminder, when it comes, is answered with the button.
    bool Check(int button, int& reminders, std::wstring* text = nullptr, unsigned timeout = 20000,
               const wchar_t* screenshot = nullptr) {
        // Tests reuse one counter over several checks, so it has to start from zero on each run.
        reminders = 0;
        // The driver must exist before RunSilentCheck starts, because its timer ticks arrive
        // through the message loop that runs during that call. It has a single step, so it answers
        // one reminder per run; when none comes, the step stays pending and the driver is
        // destroyed on return.
        WizardDriver driver(
            {{"reminder",
              [] {
                  // #32770 is the window class of standard dialogs. The title alone could match a
                  // box that is not shown yet, hence the visibility test.
                  HWND box = ::FindWindowW(L"#32770", L"升级提醒");
                  return box && ::IsWindowVisible(box);
              },
              [&] {
                  HWND box = ::FindWindowW(L"#32770", L"升级提醒");
                  // Text and picture are taken while the box is still open. The click is posted,
                  // not sent, so this timer callback returns before the dialog handles it.
                  ++reminders;
                  if (text) *text = updatertest::TextOf(::GetDlgItem(box, IDC_UPD_TEXT));
                  if (screenshot) shot = testsupport::SaveWindowScreenshot(box, screenshot);
                  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
              }}},
            [] {}, 60000);
        return RunSilentCheck(settings, timeout);
    }
};

// Seed is not called, so there is no installed version to compare with the served 9.
TEST_F(SilentCheck, WithoutUpdateDbfShowsNothing) {
    Serve(L"V2", 9);
    int reminders = 0;
    EXPECT_FALSE(Check(IDOK, reminders));
    EXPECT_EQ(reminders, 0);
}

// The installed and the served version are both 9; equal does not count as newer.
TEST_F(SilentCheck, VersionsNotNewerEndSilently) {
    Seed(9);
    Serve(L"V2", 9);
    int reminders = 0;
    EXPECT_FALSE(Check(IDOK, reminders));
    EXPECT_EQ(reminders, 0);
}

TEST_F(SilentCheck, NewerVersionRemindsAndUpgradeNowAnswersTrue) {
    Seed(1);
    Serve(L"V2", 9);
    int reminders = 0;
    std::wstring text;
    EXPECT_TRUE(Check(IDOK, reminders, &text, 20000, L"updater-reminder"));
    EXPECT_EQ(reminders, 1);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(text, L"检测到“Kinloom”有新版本发布，是否立即升级？");
}

// The served version stays 9 throughout and only the title changes, which shows that a skip is
// remembered by title and not by version.
TEST_F(SilentCheck, SkippedListIsNotOfferedAgainButANewTitleIs) {
    Seed(1);
    Serve(L"V2", 9);
    int reminders = 0;
    EXPECT_FALSE(Check(IDC_UPD_SKIP, reminders));
    EXPECT_EQ(reminders, 1);
    // IDOK would make the check answer true if the reminder came up, so false with a count of 0
    // shows that it did not.
    EXPECT_FALSE(Check(IDOK, reminders));
    EXPECT_EQ(reminders, 0);
    EXPECT_FALSE(Check(IDCANCEL, reminders));  // still skipped, not asked
    EXPECT_EQ(reminders, 0);
    Serve(L"V3", 9);
    EXPECT_FALSE(Check(IDCANCEL, reminders));
    EXPECT_EQ(reminders, 1);
}

// Version 1 is seeded so that a missing database cannot be the reason for the silence.
TEST_F(SilentCheck, EveryFailureEndsQuietly) {
    Seed(1);
    ASSERT_TRUE(served.Put(L"b.txt", std::string(3000, 'x')));
    int reminders = 0;
    // The addresses are a list never put on the server, one served with "stall", the server's loop
    // address, a scheme other than http, and port 1.
    for (const std::wstring& url :
         {served.Url(L"none.txt"), served.Url(L"b.txt", L"stall"), updatertest::ServerUrl(L"loop/0"),
          std::wstring(L"ftp://127.0.0.1/x"), std::wstring(L"http://127.0.0.1:1/x")}) {
        settings.cfgFile = url.c_str();
        const DWORD start = ::GetTickCount();
        EXPECT_FALSE(Check(IDOK, reminders, nullptr, 3000));
        EXPECT_EQ(reminders, 0);
        // Unsigned subtraction stays right when the tick counter wraps. The bound is five times
        // the 3000 ms timeout, which leaves room for a slow machine.
        EXPECT_LT(::GetTickCount() - start, 15000u);
    }
    // A list that breaks the grammar.
    ASSERT_TRUE(served.Put(L"lfjb_update.txt", updatertest::ListBytes(L"V2\nnot empty\n")));
    // The loop left cfgFile at its last failing address. The list served now has text on its
    // second line, where Serve writes an empty one.
    settings.cfgFile = served.Url(L"lfjb_update.txt").c_str();
    EXPECT_FALSE(Check(IDOK, reminders));
    EXPECT_EQ(reminders, 0);
}

struct MissingCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const wchar_t* line;
};
class MissingOptions : public ::testing::TestWithParam<MissingCase> {};
TEST_P(MissingOptions, StopMessageAndNothingElse) {
    std::vector<std::pair<std::wstring, UINT>> boxes;
    // Stands in for the user and records each box; it refers to boxes, which is declared first and
    // so outlives it.
    KScopedMessageBoxResponder answers([&](const KMessageBoxRequest& r) {
        boxes.emplace_back(r.text, r.flags);
        return IDOK;
    });
    EXPECT_EQ(RunUpdater(GetParam().line), 0);
    // Has to be an ASSERT, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, L"本程序不能独立运行！");
    // The flags can carry button bits too; the mask leaves just the icon.
    EXPECT_EQ(boxes[0].second & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}
// The cases are no options at all, a website given but empty, and no cfgfile. The last one has
// -check, so even a silent run shows the message.
INSTANTIATE_TEST_SUITE_P(
    Lines, MissingOptions,
    ::testing::Values(MissingCase{"nothing", L""},
                      MissingCase{"emptyWebsite",
                                  L"-appname:\"K\" -apppath:\"C:\\K.exe\" -website:\"\" -cfgfile:\"http://h/x\""},
                      MissingCase{"noCfgFile", L"-check -appname:K -apppath:C:\\K.exe -website:http://h"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdaterCommandLine, ReadsKinloomsLineAndConfinesTheApplication) {
    UpdaterSettings s;
    ASSERT_TRUE(ReadUpdaterCommandLine(
        L" -check -appname:\"Kinloom\" -apppath:\"C:\\Prog Files\\K\\Kinloom.exe\" -website:\"http://w\" "
        L"-cfgfile:\"http://w/update/lfjbup.txt\" /REBOOT",
        KString(L"C:\\Prog Files\\K\\"), KString(L"Updater.exe"), s));
    EXPECT_TRUE(s.check);
    EXPECT_TRUE(s.rebootMode);
    // The file name lfjbup.txt is replaced by lfjb_update.txt while the folder part of the address
    // is kept.
    EXPECT_EQ(s.cfgFile, L"http://w/update/lfjb_update.txt");
    EXPECT_EQ(s.appPath, L"C:\\Prog Files\\K\\Kinloom.exe");
    // In turn: another folder, the updater itself, a file that is not an .exe, and a path that
    // leads back to the right folder through "..".
    for (const wchar_t* elsewhere : {L"C:\\Other\\Kinloom.exe", L"C:\\Prog Files\\K\\Updater.exe",
                                     L"C:\\Prog Files\\K\\run.bat", L"C:\\Prog Files\\K\\..\\K\\Kinloom.exe"}) {
        const std::wstring line = std::wstring(L"-appname:A -website:w -cfgfile:c -apppath:\"") + elsewhere + L"\"";
        // A refused path does not fail the whole line; only appPath comes back empty. On the first
        // pass s still holds the accepted path, so the call must have cleared it.
        ASSERT_TRUE(ReadUpdaterCommandLine(line.c_str(), KString(L"C:\\Prog Files\\K\\"), KString(L"Updater.exe"), s));
        EXPECT_TRUE(s.appPath.IsEmpty());
    }
}

}  // namespace

namespace {

// Updater.exe itself, started the way Kinloom starts it at every start.
TEST(UpdaterProgram, SilentCheckWithoutHistoryEndsAtOnceWithoutWindow) {
    const std::wstring exe = KINLOOM_UPDATER_EXE;
    const std::wstring folder = exe.substr(0, exe.rfind(L'\\') + 1);
    ASSERT_NE(::GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES);
    // An existing database would change what the program does, so the test is skipped, not failed.
    if (::GetFileAttributesW((folder + L"update.dbf").c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "update.dbf beside Updater.exe: this build has run the wizard";
    // Not const, because CreateProcessW may write into the command-line buffer.
    std::wstring line = L"\"" + exe + L"\" -check -appname:\"Kinloom\" -apppath:\"" + folder +
                        L"Kinloom.exe\" -website:\"http://www.kinloom.example\" -cfgfile:\"" +
                        updatertest::ServerUrl(L"f/none/lfjb.txt") + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const DWORD waited = ::WaitForSingleObject(pi.hProcess, 30000);
    if (waited != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 1);  // our own child, stuck
    // Starts at 1 so that a failed exit code query cannot pass for the expected 0.
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(code, 0u);
    // The check must not create the database either, or the next run would no longer be one
    // without history.
    EXPECT_EQ(::GetFileAttributesW((folder + L"update.dbf").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
