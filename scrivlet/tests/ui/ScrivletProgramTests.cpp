// The built program: one instance at a time, its start dialog, and the copy
// of it that Kinloom carries.
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the built executables from outside, by comparing their resources and by running Scrivlet
// as a separate process. The programs are looked for in the bin folder beside the test program's
// own folder, so they must be built before these tests run. The process test finds the start
// dialog by class and title, steers it with window messages and reads the exit codes. The resource
// tests map the executables as data files, so none of their code runs.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.resize(folder.find_last_of(L'\\'));  // build\tests
    folder.resize(folder.find_last_of(L'\\'));  // build
    return folder + L"\\bin";
}

// Returns the process handle, which the caller must close, or null when the start failed.
HANDLE Start(const std::wstring& program) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a path with spaces together.
    std::wstring line = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Polls every 100 ms and returns null once the time is used up. The title alone decides, whichever
// process owns the window.
HWND WaitForWindow(const wchar_t* title, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 100) {
        if (HWND w = FindWindowW(L"#32770", title)) return w;
        Sleep(100);
    }
    return nullptr;
}

const wchar_t kStartTitle[] = L"【太原王氏宗谱】专用Scrivlet";

BOOL CALLBACK CollectDialogId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
    // Only numeric ids are collected; for a resource named by a string the value is a pointer and
    // no id.
    if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(ids)->push_back(LOWORD(name));
    return TRUE;
}

// A missing dialog gives an empty string. The bytes are copied, so they stay valid after the
// module is freed.
std::string DialogBytes(HMODULE module, WORD id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found) return {};
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

}  // namespace

TEST(ScrivletProgram, KinloomCarriesTheBuiltProgramByteForByte) {
    const std::wstring bin = ProgramFolder();
    std::string built;
    ASSERT_TRUE(testsupport::ReadFileBytes(bin + L"\\Scrivlet.exe", built));
    HMODULE kinloom = LoadLibraryExW((bin + L"\\Kinloom.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(kinloom, nullptr);
    HRSRC found = FindResourceW(kinloom, MAKEINTRESOURCEW(103), L"EXEC");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(kinloom, found);
    const void* bytes = LockResource(LoadResource(kinloom, found));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, built.size());
    // The size is tested again because the expectation above does not stop the test, and memcmp
    // must not read past the shorter block.
    EXPECT_TRUE(size == built.size() && std::memcmp(bytes, built.data(), size) == 0);
    FreeLibrary(kinloom);
}

TEST(ScrivletProgram, ASecondStartEndsAtOnceAndTheFirstEndsWithItsStartDialog) {
    // The program runs as a copy in a folder of its own, so the checks for data files start from
    // an empty folder.
    testsupport::ScratchFolder folder(L"scrivletrun");
    const std::wstring program = folder.File(L"Scrivlet.exe");
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\Scrivlet.exe").c_str(), program.c_str(), FALSE));
    HANDLE first = Start(program);
    ASSERT_NE(first, nullptr);
    // The second start has to wait for this dialog, which shows that the first instance is up.
    HWND start = WaitForWindow(kStartTitle, 60000);
    ASSERT_NE(start, nullptr) << "the start dialog of the first instance";
    HANDLE second = Start(program);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WaitForSingleObject(second, 60000), WAIT_OBJECT_0) << "the second instance ends by itself";
    // A start value other than 0, so that a failed query of the exit code cannot pass as success.
    DWORD code = 99;
    GetExitCodeProcess(second, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(second);
    // The search begins after the first dialog in Z order and so does not return that window
    // itself.
    EXPECT_EQ(FindWindowExW(nullptr, start, L"#32770", kStartTitle), nullptr) << "no second start dialog";
    EXPECT_EQ(SendDlgItemMessageW(start, 2038, CB_GETCOUNT, 0, 0), 0) << "a folder without data files";
    PostMessageW(start, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WaitForSingleObject(first, 60000), WAIT_OBJECT_0) << "cancelling ends the program";
    code = 99;
    GetExitCodeProcess(first, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(first);
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(folder.File(L"*.ZP").c_str(), &data);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no file was made";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// The data-entry library's forms use some of Scrivlet's dialog ids; the
// program must carry its own dialogs under them, as its test programs do.
TEST(ScrivletProgram, CarriesItsOwnDialogsUnderEveryId) {
    HMODULE program = LoadLibraryExW((ProgramFolder() + L"\\Scrivlet.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    std::vector<WORD> ids;
    // The dialogs of this test program serve as the reference, both for the list of ids and for
    // the expected bytes.
    EnumResourceNamesW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5), CollectDialogId,
                       reinterpret_cast<LONG_PTR>(&ids));
    // With an empty list the loop below would pass without comparing anything.
    EXPECT_GT(ids.size(), 10u);
    for (WORD id : ids) {
        const std::string own = DialogBytes(GetModuleHandleW(nullptr), id);
        // Needed beside the comparison, since two missing dialogs would both be empty and so
        // equal.
        EXPECT_FALSE(own.empty()) << "dialog " << id;
        EXPECT_TRUE(DialogBytes(program, id) == own) << "dialog " << id;
    }
    FreeLibrary(program);
}
