// Kinloom started as a new user would start it: the built program run as a
// child process, its windows found and answered from here.
#include "entry/ExchangeDocument.h"
#include "framework/DatabaseSettings.h"
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "lineage/tests/ClanGenealogy.h"
#include "lineage/tests/LinkingTestSupport.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <sqlite3.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"翎帆宗谱管理系统";

std::wstring KinloomPath() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L'\\'));      // ...\tests
    path.resize(path.find_last_of(L'\\') + 1);  // ...\ (the build tree)
    return path + L"bin\\Kinloom.exe";
}

// Makes the rich-edit library unavailable to Kinloom while it exists, through
// Wine's per-program DLL overrides (a disabled library fails to load). The
// WINEDLLOVERRIDES variable does the same from a Unix shell, but Wine takes it
// from the Unix side only, so a Windows parent cannot hand it to its child.
class RichEditSwitchedOff {
public:
    RichEditSwitchedOff() {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            const wchar_t disabled[] = L"";
            m_set = ::RegSetValueExW(key, L"msftedit", 0, REG_SZ, reinterpret_cast<const BYTE*>(disabled),
                                     sizeof(disabled)) == ERROR_SUCCESS;
            ::RegCloseKey(key);
        }
    }
    ~RichEditSwitchedOff() { SwitchOn(); }
    RichEditSwitchedOff(const RichEditSwitchedOff&) = delete;
    RichEditSwitchedOff& operator=(const RichEditSwitchedOff&) = delete;

    bool IsSet() const { return m_set; }
    static void SwitchOn() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey); }

private:
    static constexpr const wchar_t* kProgramKey = L"Software\\Wine\\AppDefaults\\Kinloom.exe";
    static constexpr const wchar_t* kOverridesKey = L"Software\\Wine\\AppDefaults\\Kinloom.exe\\DllOverrides";
    bool m_set = false;
};

// Returns once the other process has painted the window: paint messages sent to
// another process's window are handled before RedrawWindow returns, and the
// round trip afterwards lets its thread go idle and put its drawing on the screen.
void PaintNow(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)) {
        ::WaitForInputIdle(process, 5000);
        ::CloseHandle(process);
    }
}

class Child {
public:
    explicit Child(const std::wstring& program = KinloomPath()) {
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        m_started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &m_info) != FALSE;
    }
    ~Child() {
        if (!m_started) return;
        if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_info.hProcess, 99);
        ::CloseHandle(m_info.hThread);
        ::CloseHandle(m_info.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_started; }
    DWORD Id() const { return m_info.dwProcessId; }

    // Waits for the end; false when it is still running after the timeout.
    bool WaitForExit(DWORD milliseconds, DWORD* code) const {
        if (::WaitForSingleObject(m_info.hProcess, milliseconds) != WAIT_OBJECT_0) return false;
        ::GetExitCodeProcess(m_info.hProcess, code);
        return true;
    }
    // Waits for the end while watching for a titled window; false when it is
    // still running after the timeout.
    bool WaitForExitWatching(DWORD milliseconds, DWORD* code, bool* windowSeen) const {
        for (DWORD waited = 0; waited < milliseconds; waited += 100) {
            *windowSeen = *windowSeen || FindTitledWindow() != nullptr;
            if (WaitForExit(100, code)) return true;
        }
        return false;
    }
    bool Running() const { return ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

    // A visible top-level window of this process with the application title.
    HWND FindTitledWindow() const { return FindWindowCaptioned(kTitle); }

    // A visible top-level window of this process with the caption (any
    // caption when null) and, when given, the window class.
    HWND FindWindowCaptioned(const wchar_t* wanted, const wchar_t* className = nullptr) const {
        struct Search {
            DWORD pid;
            const wchar_t* caption;
            const wchar_t* className;
            HWND found;
        } search{m_info.dwProcessId, wanted, className, nullptr};
        ::EnumWindows(
            [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hwnd, &pid);
                wchar_t caption[128] = {};
                ::GetWindowTextW(hwnd, caption, 128);
                wchar_t name[64] = {};
                ::GetClassNameW(hwnd, name, 64);
                if (pid == s->pid && ::IsWindowVisible(hwnd) && (!s->caption || wcscmp(caption, s->caption) == 0) &&
                    (!s->className || wcscmp(name, s->className) == 0)) {
                    s->found = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND WaitForTitledWindow(DWORD milliseconds) const { return WaitForWindowCaptioned(kTitle, milliseconds); }

    HWND WaitForWindowCaptioned(const wchar_t* caption, DWORD milliseconds) const {
        for (DWORD waited = 0; waited < milliseconds && Running(); waited += 100) {
            if (HWND hwnd = FindWindowCaptioned(caption)) return hwnd;
            ::Sleep(100);
        }
        return FindWindowCaptioned(caption);
    }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_info{};
};

// The longest static text of a message box: its message.
std::wstring MessageTextOf(HWND box) {
    struct Text {
        std::wstring longest;
    } text;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM param) CALLBACK -> BOOL {
            wchar_t className[32] = {};
            ::GetClassNameW(child, className, 32);
            if (_wcsicmp(className, L"Static") == 0) {
                wchar_t buffer[1024] = {};
                ::GetWindowTextW(child, buffer, 1024);
                auto* t = reinterpret_cast<Text*>(param);
                if (wcslen(buffer) > t->longest.size()) t->longest = buffer;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text.longest;
}

void Answer(HWND box, int button) {
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
}

TEST(KinloomStart, WithoutRichEditAsksYesNoAndEndsOnNo) {
    RichEditSwitchedOff off;
    ASSERT_TRUE(off.IsSet());
    Child kinloom;
    ASSERT_TRUE(kinloom.Started()) << "no program at " << std::string(KinloomPath().begin(), KinloomPath().end());
    HWND box = kinloom.WaitForTitledWindow(30000);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    const std::wstring text = MessageTextOf(box);
    EXPECT_EQ(text.rfind(L"本软件需要用到 RichEdit 4.0 或以上版本，由于您的系统没有提供，", 0), 0u);
    EXPECT_NE(text.find(L"您想现在就访问我们的网站吗？"), std::wstring::npos);
    EXPECT_NE(::GetDlgItem(box, IDYES), nullptr);
    EXPECT_NE(::GetDlgItem(box, IDNO), nullptr);
    EXPECT_EQ(::GetDlgItem(box, IDOK), nullptr);
    PaintNow(box);
    // PrintWindow cannot draw another process's window: capture the screen.
    testsupport::SaveScreenScreenshot(L"kinloom-no-richedit");
    Answer(box, IDNO);
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExit(20000, &code)) << "Kinloom did not end after No";
    EXPECT_EQ(code, 0u);
}

// A fresh installation: the program alone in a folder of its own, with no
// key file and no "ZPDATA".
class FreshInstallation {
public:
    FreshInstallation() : m_folder(L"install") {
        m_copied = ::CopyFileW(KinloomPath().c_str(), Program().c_str(), TRUE) != FALSE;
    }
    bool Ready() const { return m_copied; }
    std::wstring Program() const { return m_folder.File(L"Kinloom.exe"); }
    std::wstring File(const wchar_t* name) const { return m_folder.File(name); }

private:
    testsupport::ScratchFolder m_folder;
    bool m_copied = false;
};

TEST(KinloomStart, WithRichEditPassesItsChecksAndACancelledWizardEndsQuietly) {
    RichEditSwitchedOff::SwitchOn();
    FreshInstallation installation;
    ASSERT_TRUE(installation.Ready());
    Child kinloom(installation.Program());
    ASSERT_TRUE(kinloom.Started());
    // No genealogy yet: the new-genealogy wizard is the first thing shown.
    HWND wizard = kinloom.WaitForWindowCaptioned(L"添加宗谱", 30000);
    ASSERT_NE(wizard, nullptr) << "no wizard on a fresh installation";
    EXPECT_EQ(kinloom.FindTitledWindow(), nullptr) << "the wizard runs before any frame or message";
    Answer(wizard, IDCANCEL);
    bool boxSeen = false;
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExitWatching(30000, &code, &boxSeen));
    EXPECT_FALSE(boxSeen);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(::GetFileAttributesW(installation.File(L"ZPDATA").c_str()), INVALID_FILE_ATTRIBUTES)
        << "a cancelled wizard makes no genealogy folder";
}

TEST(KinloomStart, SecondCopyEndsWhileTheFirstRuns) {
    RichEditSwitchedOff off;
    ASSERT_TRUE(off.IsSet());
    Child first;  // held at its rich-edit question, so it keeps running
    ASSERT_TRUE(first.Started());
    HWND box = first.WaitForTitledWindow(30000);
    ASSERT_NE(box, nullptr);

    Child second;
    ASSERT_TRUE(second.Started());
    bool secondShowedBox = false;
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExitWatching(30000, &code, &secondShowedBox)) << "the second copy kept running";
    EXPECT_FALSE(secondShowedBox);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(::IsWindow(box));

    Answer(box, IDNO);
    ASSERT_TRUE(first.WaitForExit(20000, &code));

    // With the first gone, a new start is a first instance again.
    Child third;
    ASSERT_TRUE(third.Started());
    HWND again = third.WaitForTitledWindow(30000);
    ASSERT_NE(again, nullptr);
    Answer(again, IDNO);
    EXPECT_TRUE(third.WaitForExit(20000, &code));
}

// The new-genealogy wizard of another process, driven through its windows.
// Every message is sent with a time-out, so a box the program shows in the
// middle makes the step fail instead of hanging the test.
class RemoteWizard {
public:
    RemoteWizard(const Child& child, HWND wizard) : m_child(child), m_wizard(wizard) {}

    // The visible page: a dialog child of the wizard's frame.
    HWND Page() const {
        for (HWND child = ::GetWindow(m_wizard, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            ::GetClassNameW(child, name, 16);
            if (wcscmp(name, L"#32770") == 0 && ::IsWindowVisible(child)) return child;
        }
        return nullptr;
    }
    std::wstring PageTitle() const { return Text(::GetDlgItem(Page(), 2293)); }
    HWND Field(int id) const { return ::GetDlgItem(Page(), id); }

    static std::wstring Text(HWND hwnd) {
        wchar_t text[512] = {};
        DWORD_PTR got = 0;
        if (!hwnd ||
            !::SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &got))
            return L"(no answer)";
        return text;
    }
    bool SetField(int id, const wchar_t* text) const {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(Field(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                                     &result) != 0;
    }
    // The page is told that a field lost the focus, as when the user tabs on.
    bool LeaveField(int id) const {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(Page(), WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                                     reinterpret_cast<LPARAM>(Field(id)), SMTO_NORMAL, 5000, &result) != 0;
    }
    bool Press(int id, UINT timeout = 5000) const {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(m_wizard, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(::GetDlgItem(m_wizard, id)), SMTO_NORMAL, timeout,
                                     &result) != 0;
    }
    bool Next() const { return Press(kNext); }
    bool Click(int id) const {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(Field(id), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    }
    // Next is refused: the page stays, and a new balloon points at the page.
    void ExpectRefused(const std::wstring& title) {
        HWND before = Balloon();
        ASSERT_TRUE(Next());
        EXPECT_EQ(PageTitle(), title);
        HWND balloon = Balloon();
        EXPECT_NE(balloon, nullptr) << "no balloon";
        EXPECT_NE(balloon, before) << "no new balloon";
        if (balloon) ::PostMessageW(balloon, WM_CLOSE, 0, 0);
        for (int i = 0; i < 50 && Balloon(); ++i) ::Sleep(20);
    }
    HWND Balloon() const { return m_child.FindWindowCaptioned(nullptr, L"QZVLIB_BALLOONMSG_TIP_CLASS"); }
    void Shot(const wchar_t* name) const {
        PaintNow(m_wizard);
        testsupport::SaveScreenScreenshot(name);
    }

    static constexpr int kNext = 4098;

private:
    const Child& m_child;
    HWND m_wizard;
};

const wchar_t* const kTitles[] = {
    L" 欢迎使用“翎帆宗谱排版管理系统”！",
    L" 输入宗谱名称和姓氏",
    L" 输入家族的统一行辈（全部选填，可直接下一步）",
    L" 选择工作模式",
    L" 选择要使用的体例",
    L" 输入始祖的世系信息（全部选填，可直接下一步）",
    L" 输入始祖的相关信息",
    L" 请按照录入规则对照老谱输入始祖的谱文（世表）",
    L" 资料收集完毕，感谢您认真填写！",
};

constexpr wchar_t kFrameCaption[] = L"翎帆宗谱管理 -【陈氏宗谱】";

// What a new genealogy holds, written here from the tables and rows a new
// genealogy must have.
void ExpectNewGenealogy(const std::wstring& file, const std::wstring& keyFile) {
    std::unique_ptr<KeyRecord> key = ReadKeyStore(keyFile.c_str());
    ASSERT_NE(key, nullptr) << "the start made no installation key";
    KDatabase db;
    ASSERT_TRUE(db.Open(file.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength)) << "not under the installation key";

    std::set<std::wstring> names;
    sqlite3_stmt* stmt = db.Prepare(L"SELECT name FROM sqlite_master WHERE type IN ('table', 'index')");
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        names.insert(static_cast<const wchar_t*>(sqlite3_column_text16(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const wchar_t* expected :
         {L"config",          L"tblQltCatalog", L"tblQiuLongTu",  L"tblYltCatalog",  L"tblYuanLiu",     L"IMAGES",
          L"tblPhotoCatalog", L"tblPXCatalog",  L"tblPuXu",       L"tblPhotos",      L"tblShiXi",       L"tblYuanXi",
          L"tblShiBiao",      L"symtbl",        L"cortbl",        L"PRNORD",         L"MZHHORD",        L"BOOKID",
          L"EBOOK",           L"NETPU",         L"DBLPG",         L"FUID_IDX",       L"SHI_IDX",        L"MIN_IDX",
          L"PRNORD_IDX",      L"SX_IDX",        L"YX_IDX",        L"HANGXU_IDX",     L"SHIXU_IDX",      L"BEI_IDX",
          L"ORD_IDX",         L"PX_PRNORD_IDX", L"PT_PRNORD_IDX", L"QLT_PRNORD_IDX", L"YLT_PRNORD_IDX", L"BOOK_ORDER",
          L"SX_YI_IDX",       L"SX_ZHI_IDX",    L"SX_PRNORD_IDX", L"SX_BOOK_IDX",    L"YUANXI_IDX",     L"YX_YI_IDX",
          L"YX_ZHI_IDX",      L"YX_PRNORD_IDX", L"YX_BOOK_IDX",   L"MZHHORD_IDX"})
        EXPECT_TRUE(names.count(expected)) << "missing " << std::string(expected, expected + wcslen(expected));

    KString text;
    db.QueryString(text,
                   L"SELECT 宗谱名称 || '|' || 姓氏 || '|' || 起始世数 || '|' || 行辈 || '|' || DPMC FROM [config]");
    EXPECT_STREQ(text.GetString(), L"陈氏宗谱|陈|1|\x3000\x3000文章华国|陈氏宗谱")
        << "the poem for generation 3 is aligned to the founder of generation 1";
    EXPECT_EQ(unsigned(db.QueryInt(L"SELECT 版本 FROM [config]")), 952033596u);
    EXPECT_EQ(db.QueryInt(L"SELECT workmode FROM [config]"), 0);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [config]"), 1);

    LayoutCreationChoices choices;
    choices.genealogyName = L"陈氏宗谱";
    choices.oldGenealogyMode = true;  // offered and checked for the first style
    const LayoutSettings defaults = MakeCreationDefaults(choices);
    stmt = db.Prepare(L"SELECT 设置 FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const int size = sqlite3_column_bytes(stmt, 0);
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
    EXPECT_EQ(size, 2876);
    EXPECT_TRUE(blob && size == 2876 && std::equal(blob, blob + size, defaults.Data())) << "not the default block";
    sqlite3_finalize(stmt);

    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [PRNORD]"), 3);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [MZHHORD]"), 26);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]"), 2);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [EBOOK]"), 1);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [NETPU]"), 1);
    for (const wchar_t* table : {L"tblShiXi", L"tblYuanXi"}) {
        std::wstring sql = std::wstring(L"SELECT COUNT(*) FROM [") + table +
                           L"] WHERE sx_id=1 AND sx_yi=-1 AND instr(sx_name, '陈氏世系') > 0";
        EXPECT_EQ(db.QueryInt(sql.c_str()), 1) << "lineage 1 in " << std::string(table, table + wcslen(table));
    }
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), 1);
    db.QueryString(text,
                   L"SELECT sb_id || '|' || sb_min || '|' || sb_shi || '|' || sb_fu || '|' || sb_fuid || '|' || "
                   L"sb_sxid || '|' || sb_yxid || '|' || sb_shizu FROM [tblShiBiao]");
    EXPECT_STREQ(text.GetString(), L"1|陈一公|1|始祖|-1|1|1|1");
    db.Close();
}

// A new user's first start: the wizard, driven through every page with its
// checks, makes the genealogy and the frame opens on it; the next start
// opens it directly.
TEST(KinloomStart, FirstStartMakesTheGenealogyWithTheWizardAndOpensIt) {
    RichEditSwitchedOff::SwitchOn();
    FreshInstallation installation;
    ASSERT_TRUE(installation.Ready());
    const std::wstring file = installation.File(L"ZPDATA\\陈氏宗谱.ZPD");
    {
        Child kinloom(installation.Program());
        ASSERT_TRUE(kinloom.Started());
        HWND window = kinloom.WaitForWindowCaptioned(L"添加宗谱", 30000);
        ASSERT_NE(window, nullptr) << "no wizard on a fresh installation";
        RemoteWizard wizard(kinloom, window);
        for (int i = 0; i < 50 && wizard.PageTitle() != kTitles[0]; ++i) ::Sleep(100);
        ASSERT_EQ(wizard.PageTitle(), kTitles[0]);
        wizard.Shot(L"first-start-0-welcome");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[1]);
        wizard.ExpectRefused(kTitles[1]);  // no name
        ASSERT_TRUE(wizard.SetField(20, L"陈氏宗谱"));
        ASSERT_TRUE(wizard.LeaveField(20));
        EXPECT_EQ(RemoteWizard::Text(wizard.Field(21)), L"陈") << "the surname comes from the name";
        wizard.Shot(L"first-start-1-name");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[2]);
        ASSERT_TRUE(wizard.SetField(20, L"文章华国"));
        ASSERT_TRUE(wizard.SetField(21, L"3"));
        wizard.Shot(L"first-start-2-poem");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[3]);
        DWORD_PTR checked = 0;
        ::SendMessageTimeoutW(wizard.Field(2039), BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &checked);
        EXPECT_EQ(checked, DWORD_PTR(BST_CHECKED)) << "professional mode is the default";
        wizard.Shot(L"first-start-3-work-mode");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[4]);
        wizard.Shot(L"first-start-4-style");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[5]);
        ASSERT_TRUE(wizard.SetField(20, L"陈氏世系"));
        wizard.Shot(L"first-start-5-lineage");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[6]);
        wizard.ExpectRefused(kTitles[6]);  // no founder's name
        ASSERT_TRUE(wizard.SetField(21, L"陈一公"));
        wizard.Shot(L"first-start-6-founder");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[7]);
        wizard.ExpectRefused(kTitles[7]);  // no text
        ASSERT_TRUE(wizard.SetField(20, L"字子明。"));
        wizard.Shot(L"first-start-7-founder-text");
        ASSERT_TRUE(wizard.Next());

        ASSERT_EQ(wizard.PageTitle(), kTitles[8]);
        wizard.Shot(L"first-start-8-done");
        EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing exists before Finish";
        ASSERT_TRUE(wizard.Press(RemoteWizard::kNext, 60000)) << "Finish did not come back";

        HWND frame = kinloom.WaitForWindowCaptioned(kFrameCaption, 60000);
        ASSERT_NE(frame, nullptr) << "the frame did not open on the new genealogy";
        EXPECT_EQ(kinloom.FindWindowCaptioned(L"添加宗谱"), nullptr);
        EXPECT_EQ(kinloom.FindTitledWindow(), nullptr) << "a message was shown";
        wizard.Shot(L"first-start-9-frame");
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        DWORD code = 1;
        ASSERT_TRUE(kinloom.WaitForExit(30000, &code));
        EXPECT_EQ(code, 0u);
    }
    ExpectNewGenealogy(file, installation.File(kKeyStoreFileName));

    // The second start finds the one genealogy and opens it without a wizard.
    Child again(installation.Program());
    ASSERT_TRUE(again.Started());
    HWND frame = nullptr;
    bool wizardSeen = false;
    for (int i = 0; i < 600 && !frame && again.Running(); ++i) {
        wizardSeen = wizardSeen || again.FindWindowCaptioned(L"添加宗谱") != nullptr;
        frame = again.FindWindowCaptioned(kFrameCaption);
        if (!frame) ::Sleep(100);
    }
    ASSERT_NE(frame, nullptr) << "the second start did not open the genealogy";
    EXPECT_FALSE(wizardSeen);
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(again.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}

// As a user works: F3 in the running program on a genealogy of 300 persons,
// part of a name typed with 进行模糊查询, and the result window lists the hits.
TEST(KinloomFind, F3FindsPersonsOfAGenealogyOfThreeHundred) {
    RichEditSwitchedOff::SwitchOn();
    FreshInstallation installation;
    ASSERT_TRUE(installation.Ready());
    ::CreateDirectoryW(installation.File(L"ZPDATA").c_str(), nullptr);
    std::unique_ptr<KeyRecord> key = CreateKeyStore(installation.File(kKeyStoreFileName).c_str());
    ASSERT_NE(key, nullptr);
    constexpr int kPersons = 300;
    {
        KDatabase db;
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        ASSERT_TRUE(CreateGenealogyDatabase(db, installation.File(L"ZPDATA\\王氏宗谱.ZPD").c_str(),
                                            DatabaseKeyBytes(*key), kDatabaseKeyLength, rows));
        LayoutSettings settings;
        LinkingContext context = LinkingContext::Read(db, L"tblShiBiao", settings);
        BlockLineageAssigner lineages(context);
        context.lineages = &lineages;
        ScriptedDialogs answers;
        context.dialogs = &answers;
        ASSERT_EQ(InsertClan(db, context, kPersons), kPersons);
        db.Close();
    }
    Child kinloom(installation.Program());
    ASSERT_TRUE(kinloom.Started());
    HWND frame = kinloom.WaitForWindowCaptioned(L"翎帆宗谱管理 -【王氏宗谱】", 60000);
    ASSERT_NE(frame, nullptr) << "the genealogy did not open";
    PaintNow(frame);
    // F3 through the frame's accelerators.
    ::PostMessageW(frame, WM_KEYDOWN, VK_F3, 0);
    ::PostMessageW(frame, WM_KEYUP, VK_F3, 0xC0000001);
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
        dialog = kinloom.FindWindowCaptioned(L"查找资料", L"#32770");
        if (!dialog) ::Sleep(100);
    }
    ASSERT_NE(dialog, nullptr) << "F3 showed no find dialog";
    // The first 150 clan members share the first character of their given name.
    const std::wstring typed = ClanName(7).substr(0, 2);
    DWORD_PTR result = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(::GetDlgItem(dialog, 2001), WM_SETTEXT, 0,
                                      reinterpret_cast<LPARAM>(typed.c_str()), SMTO_NORMAL, 5000, &result));
    ::SendMessageTimeoutW(::GetDlgItem(dialog, 2007), BM_SETCHECK, BST_CHECKED, 0, SMTO_NORMAL, 5000, &result);
    PaintNow(dialog);
    testsupport::SaveScreenScreenshot(L"kinloom-find-dialog");
    Answer(dialog, IDOK);
    HWND list = nullptr;
    for (int i = 0; i < 300 && !list; ++i) {
        HWND client = ::FindWindowExW(frame, nullptr, L"MDIClient", nullptr);
        for (HWND child = client ? ::GetWindow(client, GW_CHILD) : nullptr; child && !list;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            HWND found = ::GetDlgItem(child, 2051);
            if (found && ::SendMessageTimeoutW(found, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &result) && result > 0)
                list = found;
        }
        if (!list) ::Sleep(100);
    }
    ASSERT_NE(list, nullptr) << "no result window with rows";
    // The rows arrive while the busy window keeps the messages flowing: wait
    // until the list stops growing.
    DWORD_PTR previous = 0;
    for (int i = 0; i < 100; ++i) {
        ::Sleep(100);
        ::SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &result);
        if (result == previous && result >= 150) break;
        previous = result;
    }
    EXPECT_EQ(result, 150u) << "every member whose given name begins so";
    PaintNow(frame);
    testsupport::SaveScreenScreenshot(L"kinloom-find-result");
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}

// As a user imports: 导入 in the running program, the document typed into the
// open dialog, its first record ticked by a click on its check image, then
// 开始导入; the records leave the file and stand in the genealogy and on the
// right.
TEST(KinloomImport, ADocumentChosenAndTickedIsImported) {
    RichEditSwitchedOff::SwitchOn();
    FreshInstallation installation;
    ASSERT_TRUE(installation.Ready());
    ::CreateDirectoryW(installation.File(L"ZPDATA").c_str(), nullptr);
    std::unique_ptr<KeyRecord> key = CreateKeyStore(installation.File(kKeyStoreFileName).c_str());
    ASSERT_NE(key, nullptr);
    constexpr int kRecords = 7;
    const std::wstring genealogy = installation.File(L"ZPDATA\\王氏宗谱.ZPD");
    {
        KDatabase db;
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        ASSERT_TRUE(CreateGenealogyDatabase(db, genealogy.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength, rows));
        LayoutSettings settings;
        LinkingContext context = LinkingContext::Read(db, L"tblShiBiao", settings);
        BlockLineageAssigner lineages(context);
        context.lineages = &lineages;
        ScriptedDialogs answers;
        context.dialogs = &answers;
        ASSERT_EQ(InsertClan(db, context, 1), 1);  // the founder
        db.Close();
    }
    // The founder and six descendants, as an export of the clan writes them.
    const std::wstring document = installation.File(L"王氏.ZP");
    {
        ZpConfig config;
        config.userinfo = ZpDocument::ProjectKeyOf(L"王", L"王氏宗谱", L"");
        ASSERT_EQ(ZpDocument::Create(document.c_str(), config), ZpDocument::CreateResult::Created);
        KDatabase doc;
        ASSERT_TRUE(ZpDocument::Open(doc, document.c_str()));
        ASSERT_GT(ZpDocument::AddVolume(doc, L"卷一"), 0);
        for (int i = 0; i < kRecords; ++i) {
            ZpRecord r;
            r.id = i + 1;
            r.text = ClanText(i, kRecords);
            r.father = i == 0 ? -1 : (i - 1) / 3 + 1;
            r.generation = i == 0 ? 1 : i <= 3 ? 2 : 3;
            ASSERT_GT(ZpDocument::InsertRecord(doc, L"卷一", r, true), 0);
        }
    }
    Child kinloom(installation.Program());
    ASSERT_TRUE(kinloom.Started());
    HWND frame = kinloom.WaitForWindowCaptioned(L"翎帆宗谱管理 -【王氏宗谱】", 60000);
    ASSERT_NE(frame, nullptr) << "the genealogy did not open";
    ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
    HWND form = nullptr;
    for (int i = 0; i < 100 && !form; ++i) {
        HWND client = ::FindWindowExW(frame, nullptr, L"MDIClient", nullptr);
        HWND window = client ? ::FindWindowExW(client, nullptr, nullptr, L"导入资料") : nullptr;
        form = window ? ::GetWindow(window, GW_CHILD) : nullptr;
        if (!form) ::Sleep(100);
    }
    ASSERT_NE(form, nullptr) << "导入 showed no import window";
    ::PostMessageW(::GetDlgItem(form, 2076), BM_CLICK, 0, 0);
    HWND open = nullptr;
    for (int i = 0; i < 100 && !open; ++i) {
        open = kinloom.FindWindowCaptioned(L"打开", L"#32770");
        if (!open) ::Sleep(100);
    }
    ASSERT_NE(open, nullptr) << "2076 showed no open dialog";
    DWORD_PTR result = 0;
    HWND name = ::GetDlgItem(open, 1148);
    if (!name) name = ::GetDlgItem(open, 1152);
    ASSERT_NE(name, nullptr);
    ::SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(document.c_str()), SMTO_NORMAL, 5000, &result);
    Answer(open, IDOK);
    HWND tree = ::GetDlgItem(form, 2143);
    for (int i = 0; i < 100; ++i) {
        ::SendMessageTimeoutW(tree, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &result);
        if (result == kRecords) break;
        ::Sleep(100);
    }
    ASSERT_EQ(result, static_cast<DWORD_PTR>(kRecords)) << "the document's records are not in the source tree";
    // A click on the first item's check image, the cursor there as a user's would be.
    ::SendMessageTimeoutW(tree, TVM_GETINDENT, 0, 0, SMTO_NORMAL, 5000, &result);
    POINT at{static_cast<LONG>(result) + 7, 7};
    POINT screen = at;
    ::ClientToScreen(tree, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ::Sleep(300);
    PaintNow(frame);
    testsupport::SaveScreenScreenshot(L"kinloom-import-ticked");
    ::PostMessageW(::GetDlgItem(form, 2029), BM_CLICK, 0, 0);
    HWND done = ::GetDlgItem(form, 2145);
    for (int i = 0; i < 100; ++i) {
        ::SendMessageTimeoutW(done, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &result);
        if (result == kRecords) break;
        ::Sleep(100);
    }
    EXPECT_EQ(result, static_cast<DWORD_PTR>(kRecords)) << "the imported records are not on the right";
    ::SendMessageTimeoutW(tree, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &result);
    EXPECT_EQ(result, 0u);
    PaintNow(frame);
    testsupport::SaveScreenScreenshot(L"kinloom-import-window");
    EXPECT_EQ(::GetFileAttributesW(document.c_str()), INVALID_FILE_ATTRIBUTES) << "the emptied document stays";
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
    KDatabase db;
    ASSERT_TRUE(db.Open(genealogy.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength));
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), kRecords);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] s JOIN [tblShiBiao] f ON f.sb_id=s.sb_fuid"),
              kRecords - 1);
}

}  // namespace
