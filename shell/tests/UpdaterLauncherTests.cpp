/*
 * Checks how the updater program is started and how the site's pages are opened. The command line
 * is compared as text and also split by Windows as a started program would see it. One test starts
 * real processes, which write their command lines to a file named by an environment variable; the
 * others put responders in place of the launching calls and look at the requests. The expected
 * program paths come from the running test program itself.
 */
#include "shell/UpdaterLauncher.h"

#include "framework/KLaunchSeam.h"
#include "framework/KWin32.h"
#include "shell/SiteSettings.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// Points the recording stand-in of Updater.exe at a scratch file and reads
// back what it recorded.
class RecordedUpdater : public ::testing::Test {
protected:
    // Child processes inherit the environment, so the variable must be set before StartUpdater is
    // called.
    void SetUp() override {
        m_record = m_folder.File(L"updater-record.txt");
        SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", m_record.c_str());
    }
    // A null value removes the variable, so processes started by later tests do not record into
    // this test's file.
    void TearDown() override { SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", nullptr); }

    // The recorded command lines, once `count` of them have arrived (5 s at most).
    std::vector<std::wstring> WaitForLines(std::size_t count) {
        std::vector<std::wstring> lines;
        for (int tries = 0; tries < 100; ++tries) {
            std::string bytes;
            // Each try reads the whole file again, so lines from the try before would be counted
            // twice.
            lines.clear();
            if (testsupport::ReadFileBytes(m_record, bytes)) {
                // The file holds UTF-16 text, two bytes for each character; an odd byte at the end
                // of an unfinished write is left out.
                std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
                std::size_t start = 0, end;
                // A line counts only once its line break is there, so a record still being written
                // is not returned cut short.
                while ((end = text.find(L'\n', start)) != std::wstring::npos) {
                    lines.push_back(text.substr(start, end - start));
                    start = end + 1;
                }
                if (lines.size() >= count) return lines;
            }
            Sleep(50);
        }
        // When the time is up the caller gets what did arrive, and its check of the count reports
        // the lack.
        return lines;
    }

    testsupport::ScratchFolder m_folder;
    std::wstring m_record;
};

}  // namespace

TEST(UpdaterCommandLine, HasItsFixedOptionsQuotingAndLeadingBlank) {
    std::wstring site = kWebSite, app = kUpdateAppName;
    std::wstring withCheck = BuildUpdaterCommandLine(true, L"C:\\Program Files\\Kinloom\\Kinloom.exe");
    EXPECT_EQ(withCheck, L" -check -appname:\"" + app + L"\" -apppath:\"C:\\Program Files\\Kinloom\\Kinloom.exe\"" +
                             L" -website:\"" + site + L"\" -cfgfile:\"" + site + L"/update/lfjb.txt\"");
    std::wstring without = BuildUpdaterCommandLine(false, L"C:\\K\\Kinloom.exe");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(without.rfind(L" -appname:\"", 0), 0u) << "without the check it begins with -appname";
    EXPECT_EQ(without.find(L"-check"), std::wstring::npos);
    // The leading \" -check\" is 7 characters long; everything after it must be the same with and
    // without the check.
    EXPECT_EQ(withCheck.substr(7), BuildUpdaterCommandLine(false, L"C:\\Program Files\\Kinloom\\Kinloom.exe"));
}

TEST(UpdaterCommandLine, APathWithBlanksStaysOneValue) {
    // A program name is put in front because CommandLineToArgvW treats the first argument as the
    // program. With five options that makes six arguments, and -apppath is number 3.
    std::wstring line = L"Updater.exe" + BuildUpdaterCommandLine(true, L"C:\\My Programs\\Kin loom\\Kinloom.exe");
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, 6);
    EXPECT_STREQ(argv[1], L"-check");
    EXPECT_EQ(std::wstring(argv[3]), L"-apppath:C:\\My Programs\\Kin loom\\Kinloom.exe");
    EXPECT_EQ(std::wstring(argv[5]), std::wstring(L"-cfgfile:") + kWebSite + L"/update/lfjb.txt");
    // CommandLineToArgvW returns one block for the array and its strings, so a single LocalFree
    // releases everything.
    LocalFree(argv);
}

TEST_F(RecordedUpdater, StartsUpdaterBesideTheProgramWithExactlyItsCommandLine) {
    ASSERT_TRUE(StartUpdater(true));
    ASSERT_TRUE(StartUpdater(false));
    std::vector<std::wstring> lines = WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u);
    // the two processes may record in either order
    std::wstring check = BuildUpdaterCommandLine(true, ThisProgram());
    std::wstring plain = BuildUpdaterCommandLine(false, ThisProgram());
    EXPECT_TRUE((lines[0] == check && lines[1] == plain) || (lines[0] == plain && lines[1] == check))
        << "recorded:\n"
        << testing::PrintToString(lines);
}

TEST(UpdaterStart, GoesThroughTheProcessSeamWithoutWaiting) {
    std::vector<KProcessRequest> seen;
    // The texts are copied during the call, since the pointers in a stored request need not be
    // valid afterwards. From seen itself only plain values are read.
    std::vector<std::wstring> programs, lines;
    KScopedProcessResponder process([&](const KProcessRequest& request) {
        seen.push_back(request);
        programs.push_back(request.program ? request.program : L"");
        lines.push_back(request.commandLine ? request.commandLine : L"");
        return false;  // a program that would not start
    });
    EXPECT_FALSE(StartUpdater(true)) << "the seam's failure is the outcome";
    ASSERT_EQ(seen.size(), 1u);
    // The + 1 keeps the backslash, so the file name can be added directly.
    const std::wstring folder = ThisProgram().substr(0, ThisProgram().find_last_of(L'\\') + 1);
    EXPECT_EQ(programs[0], folder + L"Updater.exe");
    EXPECT_EQ(lines[0], BuildUpdaterCommandLine(true, ThisProgram()));
    EXPECT_EQ(seen[0].showCommand, SW_SHOWNORMAL);
    EXPECT_FALSE(seen[0].wait);
}

TEST(WebPages, OpenTheSitePagesWithTheirShowCommands) {
    std::vector<std::wstring> opened;
    std::vector<KShellOpenRequest> requests;
    KScopedShellOpenResponder shell([&](const KShellOpenRequest& request) {
        opened.push_back(request.file ? request.file : L"");
        requests.push_back(request);
        return true;
    });
    // Turns any attempt to start a program into a test failure.
    KScopedProcessResponder process([](const KProcessRequest&) {
        ADD_FAILURE() << "a web page must not start a program";
        return false;
    });
    struct Row {
        WebPage page;
        const wchar_t* path;
        int show;
    };
    const Row rows[] = {{WebPage::Home, L"/", SW_SHOWMAXIMIZED},
                        {WebPage::Forum, L"/bbs/", SW_SHOWMAXIMIZED},
                        {WebPage::Help, L"/help/help.htm", SW_SHOWNORMAL},
                        {WebPage::Download, L"/download.asp", SW_SHOWMAXIMIZED}};
    for (const Row& row : rows) {
        // Emptied for each page, so index 0 is always the request of the current row and a second
        // request would be noticed.
        opened.clear();
        requests.clear();
        OpenWebPage(row.page);
        ASSERT_EQ(opened.size(), 1u) << row.path;
        EXPECT_EQ(opened[0], std::wstring(kWebSite) + row.path);
        EXPECT_EQ(requests[0].showCommand, row.show) << row.path;
        EXPECT_EQ(requests[0].owner, nullptr);
        EXPECT_STREQ(requests[0].verb, L"open");
        EXPECT_EQ(requests[0].parameters, nullptr);
    }
}
