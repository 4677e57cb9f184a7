// Folivue.exe itself: started on a book written to a copy of it, and carried by
// Kinloom.exe byte for byte.
#include "testsupport/EBookBuilder.h"
#include "testsupport/TestFiles.h"
#include "viewer/EBookFormat.h"
#include "viewer/ViewerResources.h"
#include "viewer/tests/ui/MusicTestSupport.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using viewertest::FilesIn;

// Waits for a visible dialog window of the process with the caption; null after the timeout.
HWND WaitForWindow(DWORD processId, const wchar_t* caption, DWORD milliseconds = 30000) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        HWND found = nullptr;
        while ((found = ::FindWindowExW(nullptr, found, L"#32770", caption)) != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(found, &owner);
            if (owner == processId && ::IsWindowVisible(found)) return found;
        }
        ::Sleep(50);
    }
    return nullptr;
}

// The text of a message box window: its static text control.
std::wstring BoxText(HWND box) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 256);
    return text;
}

class Program {
public:
    explicit Program(const std::wstring& path) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + path + L"\"";
        m_started = ::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &m_process) != FALSE;
    }
    ~Program() {
        if (!m_started) return;
        if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_process.hProcess, 9);
        ::CloseHandle(m_process.hThread);
        ::CloseHandle(m_process.hProcess);
    }
    bool Started() const { return m_started; }
    DWORD Id() const { return m_process.dwProcessId; }
    // The exit code once it ended within the time, else -1.
    long long WaitForEnd(DWORD milliseconds = 30000) const {
        if (::WaitForSingleObject(m_process.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// The process's top-level window of the class, visible; null after the timeout.
HWND WaitForClass(DWORD processId, const char* className, DWORD milliseconds = 30000) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        HWND found = nullptr;
        while ((found = ::FindWindowExA(nullptr, found, className, nullptr)) != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(found, &owner);
            if (owner == processId && ::IsWindowVisible(found)) return found;
        }
        ::Sleep(50);
    }
    return nullptr;
}

// The panel of the process's book: the dialog owned by the book window, made
// after the window is shown and shown when set up; null after the timeout.
HWND PanelOf(HWND book, DWORD milliseconds = 30000) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        HWND found = nullptr;
        while ((found = ::FindWindowExW(nullptr, found, L"#32770", nullptr)) != nullptr) {
            // Shown only once it is set up.
            if (::GetWindow(found, GW_OWNER) == book && ::IsWindowVisible(found)) return found;
        }
        ::Sleep(50);
    }
    return nullptr;
}

void Press(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// A book of one-page volumes with the given names (code page 936).
testsupport::EBookSpec BookOf(std::initializer_list<const char*> names, bool compressed = false) {
    testsupport::EBookSpec spec;
    int seed = 0;
    for (const char* name : names) {
        testsupport::EBookVolumeSpec volume;
        volume.name = name;
        volume.compressed = compressed;
        volume.pages = {testsupport::RecordGenealogyPage(seed++)};
        spec.volumes.push_back(volume);
    }
    return spec;
}

TEST(FolivueProgram, WithoutABookItEndsAfterItsMessage) {
    testsupport::ScratchFolder folder(L"folivue");
    const std::wstring copy = folder.File(L"Bare.exe");
    ASSERT_TRUE(::CopyFileW(testsupport::FolivueExePath().c_str(), copy.c_str(), FALSE));
    Program program(copy);
    ASSERT_TRUE(program.Started());
    // Captioned with the program file's name without its extension.
    HWND box = WaitForWindow(program.Id(), L"Bare");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"文件已损坏！");
    Press(box, IDOK);
    EXPECT_EQ(program.WaitForEnd(), 0);
}

TEST(FolivueProgram, AsksTheAccessPasswordAndOpensTheBook) {
    testsupport::EBookSpec spec = BookOf({"\xBE\xED\xD2\xBB"}, true);  // 卷一
    spec.password = "\xC3\xDC\xC2\xEB";                                // 密码
    testsupport::ScratchFolder folder(L"folivue");
    const std::wstring book = folder.File(L"Locked.exe");
    ASSERT_TRUE(testsupport::WriteEBookProgram(testsupport::FolivueExePath(), book, testsupport::BuildEBook(spec)));
    Program program(book);
    ASSERT_TRUE(program.Started());
    HWND dialog = WaitForWindow(program.Id(), L"密码验证");
    ASSERT_NE(dialog, nullptr);
    ::SetDlgItemTextW(dialog, IDC_BOOK_PASSWORD, L"密");
    Press(dialog, IDOK);
    HWND box = WaitForWindow(program.Id(), L"Locked");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"输入的密码不正确！");
    Press(box, IDOK);
    ASSERT_TRUE(WaitForWindow(program.Id(), L"密码验证") == dialog);
    ::SetDlgItemTextW(dialog, IDC_BOOK_PASSWORD, L"密码");
    Press(dialog, IDOK);
    // The book opens its one volume in the book window, full-screen and
    // top-most on the front cover, captioned with the book title.
    HWND window = WaitForClass(program.Id(), "LFJB_FLIPBOOK");
    ASSERT_NE(window, nullptr);
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"测试宗谱");
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r;
    ::GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, ::GetSystemMetrics(SM_CYSCREEN));
    // The panel's exit button ends the program.
    HWND panel = PanelOf(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(::GetDlgItem(panel, IDC_PANEL_EXIT) != nullptr);
    wchar_t text[32] = {};
    ::GetDlgItemTextW(panel, IDC_PANEL_AUTO_TURN, text, 32);
    EXPECT_STREQ(text, L"开始自动翻页");
    Press(panel, IDC_PANEL_EXIT);
    EXPECT_EQ(program.WaitForEnd(), 0);
}

TEST(FolivueProgram, OffersTheVolumeDialogForABookOfSeveralVolumes) {
    testsupport::EBookSpec spec = BookOf({"\xBE\xED\xD2\xBB", "\xBE\xED\xB6\xFE"});  // 卷一, 卷二
    spec.autoTurnAtStart = 1;
    testsupport::ScratchFolder folder(L"folivue");
    const std::wstring book = folder.File(L"Volumes.exe");
    ASSERT_TRUE(testsupport::WriteEBookProgram(testsupport::FolivueExePath(), book, testsupport::BuildEBook(spec)));
    Program program(book);
    ASSERT_TRUE(program.Started());
    // Captioned with the book title.
    HWND dialog = WaitForWindow(program.Id(), L"测试宗谱");
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, IDC_BOOK_VOLUME_LIST);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    wchar_t name[16] = {};
    ::SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, L"卷二");
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    Press(dialog, IDOK);
    // The book turns on its own from the start; closing its window ends it.
    HWND window = WaitForClass(program.Id(), "LFJB_FLIPBOOK");
    ASSERT_NE(window, nullptr);
    HWND panel = PanelOf(window);
    ASSERT_NE(panel, nullptr);
    wchar_t text[32] = {};
    ::GetDlgItemTextW(panel, IDC_PANEL_AUTO_TURN, text, 32);
    EXPECT_STREQ(text, L"停止自动翻页");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(panel, IDC_PANEL_VOLUME))) << "two volumes";
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForEnd(), 0);
}

// The temporary folder of the programs this process starts, for the scope.
class TemporaryFolderOfChildren {
public:
    explicit TemporaryFolderOfChildren(const std::wstring& folder) {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[MAX_PATH] = {};
            const DWORD n = ::GetEnvironmentVariableW(name, old, MAX_PATH);
            m_saved.push_back(n > 0 && n < MAX_PATH ? std::wstring(old) : std::wstring());
            ::SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~TemporaryFolderOfChildren() {
        ::SetEnvironmentVariableW(L"TMP", m_saved[0].empty() ? nullptr : m_saved[0].c_str());
        ::SetEnvironmentVariableW(L"TEMP", m_saved[1].empty() ? nullptr : m_saved[1].c_str());
    }

private:
    std::vector<std::wstring> m_saved;
};

TEST(FolivueProgram, MusicFilesLiveOnlyWhileTheBookIsOpen) {
    testsupport::EBookSpec spec = BookOf({"\xBE\xED\xD2\xBB"});  // 卷一
    // A track that plays, one that does not decode, and one whose extension
    // would leave the folder.
    spec.music = {{"wav", musictest::ToneWavBytes(20.0, 22050, 1, 16)},
                  {"mp3", std::string(300, 'm')},
                  {"..\\x", std::string(8, 'x')}};
    testsupport::ScratchFolder folder(L"folivue");
    testsupport::ScratchFolder temp(L"foltemp");
    const std::wstring book = folder.File(L"Music.exe");
    ASSERT_TRUE(testsupport::WriteEBookProgram(testsupport::FolivueExePath(), book, testsupport::BuildEBook(spec)));
    for (int end = 0; end < 2; ++end) {
        TemporaryFolderOfChildren scope(temp.Path());
        Program program(book);
        ASSERT_TRUE(program.Started());
        HWND window = WaitForClass(program.Id(), "LFJB_FLIPBOOK");
        ASSERT_NE(window, nullptr);
        HWND panel = PanelOf(window);
        ASSERT_NE(panel, nullptr);
        // The two usable tracks are written, the first plays; no placeholder
        // of the temporary-name call is left beside them.
        EXPECT_EQ(FilesIn(temp.Path()), 2u);
        wchar_t text[32] = {};
        ::GetDlgItemTextW(panel, IDC_PANEL_MUSIC, text, 32);
        EXPECT_STREQ(text, L"停止播放音乐");
        if (end == 0)
            Press(panel, IDC_PANEL_EXIT);
        else
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForEnd(), 0);
        EXPECT_EQ(FilesIn(temp.Path()), 0u) << "nothing of the run is left, end " << end;
    }
}

TEST(FolivueProgram, KinloomCarriesItByteForByte) {
    std::string folivue;
    ASSERT_TRUE(testsupport::ReadFileBytes(testsupport::FolivueExePath(), folivue));
    const std::wstring kinloom =
        testsupport::FolivueExePath().substr(0, testsupport::FolivueExePath().size() - 11) + L"Kinloom.exe";
    HMODULE module = ::LoadLibraryExW(kinloom.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(277), L"EXEC");
    ASSERT_NE(found, nullptr);
    const void* data = ::LockResource(::LoadResource(module, found));
    const DWORD size = ::SizeofResource(module, found);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, folivue.size());
    EXPECT_TRUE(std::string(static_cast<const char*>(data), size) == folivue);
    ::FreeLibrary(module);
}

}  // namespace
