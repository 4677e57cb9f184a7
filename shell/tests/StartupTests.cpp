/*
 * Checks the startup and shutdown steps that need no main window: resource texts, the message
 * shown for a failure, the RichEdit check, the SQLite configuration and the fate of an open
 * transaction. Message boxes and web page requests go to responders that record them and return a
 * chosen answer, so the tests run unattended. RunGuarded is tested from two sides, once for the
 * message it reports and once for what remains in the database file.
 */
#include "shell/Startup.h"

#include "framework/KDatabase.h"
#include "shell/data/GenealogySession.h"
#include "framework/KLaunchSeam.h"
#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"
#include "framework/KThreadState.h"
#include "shell/ShellResources.h"
#include "shell/SiteSettings.h"
#include "testsupport/KStringPrint.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

// Records every box and answers with a fixed button.
class BoxRecorder {
public:
    // The lambda keeps its own copy of the answer but reaches the list through this. m_scope is
    // declared after boxes, so it stops answering before the list is destroyed.
    explicit BoxRecorder(int answer)
        : m_scope([this, answer](const KMessageBoxRequest& request) {
              boxes.push_back(Box{request.text, request.caption, request.flags});
              return answer;
          }) {}
    std::vector<Box> boxes;

private:
    KScopedMessageBoxResponder m_scope;
};

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
    // The length is tested first, because the subtraction would wrap around for a text shorter
    // than the suffix and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct TextCase {
    const char* name;
    UINT id;
    const wchar_t* text;
};

class KinloomStrings : public ::testing::TestWithParam<TextCase> {};

TEST_P(KinloomStrings, TextIsExact) {
    // The text comes from the string resources, so these cases also fail if the resource is not
    // linked into the test program.
    KString text;
    ASSERT_TRUE(text.LoadString(GetParam().id));
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, KinloomStrings,
                         ::testing::Values(TextCase{"title", IDS_APP_TITLE, L"翎帆宗谱管理系统"},
                                           TextCase{"cannotEncrypt", IDS_CANNOT_ENCRYPT_DATABASE,
                                                    L"无法对宗谱数据库进行加密！请确认您是否有足够的文件权限！"},
                                           TextCase{"fatal", IDS_FATAL_EXCEPTION, L"应用程序发生异常，系统强制退出！"},
                                           TextCase{"rights", IDS_NOT_ENOUGH_RIGHTS,
                                                    L"您的操作权限不够，请以管理员身份登录！"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KinloomStrings, RichEditMessageAsksAndNamesTheSite) {
    KString text;
    ASSERT_TRUE(text.LoadString(IDS_NO_RICHEDIT));
    const std::wstring s = text.GetString();
    // Only the beginning and the end are compared literally; the site address in between is taken
    // from its constant.
    EXPECT_TRUE(StartsWith(s, L"本软件需要用到 RichEdit 4.0 或以上版本，由于您的系统没有提供，"));
    EXPECT_TRUE(EndsWith(s, L"您想现在就访问我们的网站吗？"));
    EXPECT_NE(s.find(kWebSite), std::wstring::npos);
}

// One way for the guarded run to end. A null text means that no box may appear, and message is
// then 0.
struct FatalCase {
    const char* name;
    int thrown;  // -100: a standard exception, -200: nothing thrown
    UINT message;
    const wchar_t* text;
};

class FatalHandler : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalHandler, ShowsTheMessageOfTheFailure) {
    SetAppTitle(kAppTitle);
    BoxRecorder recorder(IDOK);
    const int thrown = GetParam().thrown;
    // Set only if the work gets to its end, which tells a silent throw of 0 from a run in which
    // nothing was thrown.
    bool after = false;
    KDatabase db;
    // The return value is the string id of the message shown, or 0 if there was none.
    const UINT shown = RunGuarded(db, [&] {
        // The two special values are sorted out first; any other number is thrown as the int
        // itself, including 0.
        if (thrown == -100) throw std::runtime_error("broken");
        if (thrown != -200) throw thrown;
        after = true;
    });
    EXPECT_EQ(shown, GetParam().message);
    if (!GetParam().text) {
        EXPECT_TRUE(recorder.boxes.empty());
        EXPECT_EQ(after, thrown == -200);
        return;
    }
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, GetParam().text);
    EXPECT_EQ(recorder.boxes[0].caption, L"翎帆宗谱管理系统");
    EXPECT_EQ(recorder.boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

// Code 3 has a message of its own and 0 is silent. Other codes, known or not, and standard
// exceptions share the general message.
INSTANTIATE_TEST_SUITE_P(
    Table, FatalHandler,
    ::testing::Values(FatalCase{"two", 2, IDS_FATAL_EXCEPTION, L"应用程序发生异常，系统强制退出！"},
                      FatalCase{"three", 3, IDS_NOT_ENOUGH_RIGHTS, L"您的操作权限不够，请以管理员身份登录！"},
                      FatalCase{"zeroIsSilent", 0, 0, nullptr},
                      FatalCase{"archiveFault", 111, IDS_FATAL_EXCEPTION, L"应用程序发生异常，系统强制退出！"},
                      FatalCase{"unknownCodeSpeaks", 77, IDS_FATAL_EXCEPTION, L"应用程序发生异常，系统强制退出！"},
                      FatalCase{"otherException", -100, IDS_FATAL_EXCEPTION, L"应用程序发生异常，系统强制退出！"},
                      FatalCase{"nothingThrown", -200, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEditCheck, MissingLibraryAsksAndYesOpensTheDownloadPage) {
    SetAppTitle(kAppTitle);
    // Start as if no library had been loaded by this process yet.
    HMODULE& held = KThreadState::Get()->richEditModule;
    const HMODULE saved = held;
    held = nullptr;
    std::vector<std::wstring> opened;
    // Stays in force for the blocks below, so a page opened after the answer No would be noticed
    // too.
    KScopedShellOpenResponder shell([&](const KShellOpenRequest& request) {
        EXPECT_STREQ(request.verb, L"open");
        EXPECT_EQ(request.showCommand, SW_SHOWMAXIMIZED);
        EXPECT_EQ(request.owner, nullptr);
        opened.emplace_back(request.file);
        return true;
    });
    {
        // The answer decides only whether the download page is opened; the check itself fails
        // either way.
        BoxRecorder no(IDNO);
        EXPECT_FALSE(CheckRichEdit(L"no_such_richedit.dll"));
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONSTOP));
        EXPECT_TRUE(StartsWith(no.boxes[0].text, L"本软件需要用到 RichEdit 4.0"));
        EXPECT_EQ(no.boxes[0].caption, L"翎帆宗谱管理系统");
        EXPECT_TRUE(opened.empty());
    }
    {
        BoxRecorder yes(IDYES);
        EXPECT_FALSE(CheckRichEdit(L"no_such_richedit.dll"));
        EXPECT_EQ(yes.boxes.size(), 1u);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(StartsWith(opened[0], L"http"));
        EXPECT_TRUE(EndsWith(opened[0], L"/download.asp"));
        EXPECT_EQ(opened[0], std::wstring(DownloadPageAddress().GetString()));
    }
    {
        // Once the library is there, no box at all.
        BoxRecorder none(IDNO);
        EXPECT_TRUE(CheckRichEdit(kRichEditLibrary));
        EXPECT_TRUE(none.boxes.empty());
    }
    // If another handle was held before, the new one is freed and the old one put back. If none
    // was held, the library just loaded stays with the thread.
    if (held != saved && saved) {
        ::FreeLibrary(held);
        held = saved;
    }
}

// The engine is configured once per process, before any other use, so the
// check runs in a fresh process of its own (other tests here use SQLite).
int ConfigureInFreshProcess() {
    // Each failing step has its own exit code, so a failed test tells which one it was; 0 means
    // all passed.
    if (!ConfigureDatabaseEngine()) return 1;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 2;
    const bool noMutex = sqlite3_db_mutex(db) == nullptr;  // no mutexes in single-thread mode
    sqlite3_close(db);
    if (!noMutex) return 3;
    // Opening the database above has initialised SQLite, and sqlite3_config is refused from then
    // on. A second call that succeeded would mean the setting was not checked.
    return ConfigureDatabaseEngine() ? 4 : 0;  // too late once the engine runs
}

TEST(DatabaseEngineDeathTest, ConfiguredSingleThreadedBeforeFirstUse) {
    // The statement runs in a child process and its exit code is compared with 0. GoogleTest also
    // runs suites whose names end in DeathTest before the others.
    EXPECT_EXIT(std::exit(ConfigureInFreshProcess()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Work left in an open transaction when the run ends: kept after an orderly
// end, rolled back after a failure, so half-done work never reaches the file.
class EndOfRunTransaction : public ::testing::TestWithParam<bool> {};

TEST_P(EndOfRunTransaction, CommitsOnlyAnOrderlyEnd) {
    const bool fails = GetParam();
    SetAppTitle(kAppTitle);
    // The failing run shows a box, which would otherwise wait for a click.
    KScopedMessageBoxResponder answer([](const KMessageBoxRequest&) { return IDOK; });
    testsupport::ScratchFolder folder;
    const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
    const std::string key(128, '\x21');
    {
        // The inner block ends the creating connection before the session opens the same file. The
        // table is made outside the later transaction, so a rollback takes away only the rows.
        KDatabase db;
        ASSERT_TRUE(db.Create(path.c_str(), key.data(), int(key.size())));
        ASSERT_TRUE(db.Exec(L"CREATE TABLE t(x integer)"));
    }
    GenealogySession session;
    ASSERT_TRUE(session.database.Open(path.c_str(), key.data(), int(key.size())));
    RunGuarded(session.database, [&] {
        ASSERT_TRUE(session.database.BeginTransaction());
        ASSERT_TRUE(session.database.Exec(L"INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)"));
        // Both rows are already inserted but not committed, so the result must be 0 or 2; a count
        // of 1 would mean half the work was kept.
        if (fails) throw 2;
    });
    session.database.Close();  // the orderly close of the run's last step

    KDatabase check;
    ASSERT_TRUE(check.Open(path.c_str(), key.data(), int(key.size())));
    EXPECT_EQ(check.QueryInt(L"SELECT count(*) FROM t"), fails ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Table, EndOfRunTransaction, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("afterFailure") : std::string("orderly");
});

}  // namespace
