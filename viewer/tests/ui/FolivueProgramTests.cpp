// Folivue.exe itself: started on a book written to a copy of it, and carried by
// Kinloom.exe byte for byte.
#include "testsupport/EBookBuilder.h"
#include "testsupport/TestFiles.h"
#include "viewer/EBookFormat.h"
#include "viewer/ViewerResources.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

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
    // The book opens its one volume; the book window is not part of the program yet.
    EXPECT_EQ(program.WaitForEnd(), 0);
}

TEST(FolivueProgram, OffersTheVolumeDialogForABookOfSeveralVolumes) {
    const testsupport::EBookSpec spec = BookOf({"\xBE\xED\xD2\xBB", "\xBE\xED\xB6\xFE"});  // 卷一, 卷二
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
    EXPECT_EQ(program.WaitForEnd(), 0);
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
