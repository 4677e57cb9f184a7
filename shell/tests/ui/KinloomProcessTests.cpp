// Kinloom started as a new user would start it: the built program run as a
// child process, its windows found and answered from here.
#include "framework/KWin32.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"翎帆宗谱管理系统";

std::wstring KinloomPath() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L'\\'));            // ...\tests
    path.resize(path.find_last_of(L'\\') + 1);        // ...\ (the build tree)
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
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS) {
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

class Child {
public:
    Child() {
        std::wstring commandLine = L"\"" + KinloomPath() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        m_started = ::CreateProcessW(KinloomPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &m_info) != FALSE;
    }
    ~Child() {
        if (!m_started)
            return;
        if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(m_info.hProcess, 99);
        ::CloseHandle(m_info.hThread);
        ::CloseHandle(m_info.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_started; }
    DWORD Id() const { return m_info.dwProcessId; }

    // Waits for the end; false when it is still running after the timeout.
    bool WaitForExit(DWORD milliseconds, DWORD* code) const {
        if (::WaitForSingleObject(m_info.hProcess, milliseconds) != WAIT_OBJECT_0)
            return false;
        ::GetExitCodeProcess(m_info.hProcess, code);
        return true;
    }
    // Waits for the end while watching for a titled window; false when it is
    // still running after the timeout.
    bool WaitForExitWatching(DWORD milliseconds, DWORD* code, bool* windowSeen) const {
        for (DWORD waited = 0; waited < milliseconds; waited += 100) {
            *windowSeen = *windowSeen || FindTitledWindow() != nullptr;
            if (WaitForExit(100, code))
                return true;
        }
        return false;
    }
    bool Running() const { return ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

    // A visible top-level window of this process with the application title.
    HWND FindTitledWindow() const {
        struct Search {
            DWORD pid;
            HWND found;
        } search{m_info.dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hwnd, &pid);
                wchar_t caption[64] = {};
                ::GetWindowTextW(hwnd, caption, 64);
                if (pid == s->pid && ::IsWindowVisible(hwnd) && wcscmp(caption, kTitle) == 0) {
                    s->found = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND WaitForTitledWindow(DWORD milliseconds) const {
        for (DWORD waited = 0; waited < milliseconds && Running(); waited += 100) {
            if (HWND hwnd = FindTitledWindow())
                return hwnd;
            ::Sleep(100);
        }
        return FindTitledWindow();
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
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t className[32] = {};
            ::GetClassNameW(child, className, 32);
            if (_wcsicmp(className, L"Static") == 0) {
                wchar_t buffer[1024] = {};
                ::GetWindowTextW(child, buffer, 1024);
                auto* t = reinterpret_cast<Text*>(param);
                if (wcslen(buffer) > t->longest.size())
                    t->longest = buffer;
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
    ::Sleep(700);  // let the other process paint its box before the capture
    // PrintWindow cannot draw another process's window: capture the screen.
    testsupport::SaveScreenScreenshot(L"kinloom-no-richedit");
    Answer(box, IDNO);
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExit(20000, &code)) << "Kinloom did not end after No";
    EXPECT_EQ(code, 0u);
}

TEST(KinloomStart, WithRichEditPassesItsChecksAndEndsQuietly) {
    RichEditSwitchedOff::SwitchOn();
    Child kinloom;
    ASSERT_TRUE(kinloom.Started());
    bool boxSeen = false;
    DWORD code = 1;
    ASSERT_TRUE(kinloom.WaitForExitWatching(30000, &code, &boxSeen));
    EXPECT_FALSE(boxSeen);
    EXPECT_EQ(code, 0u);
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

}  // namespace
