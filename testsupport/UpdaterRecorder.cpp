// Stands in for Updater.exe beside the test programs: appends its command line
// (UTF-16, one line) to the file named by KINLOOM_UPDATER_RECORD, and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    HANDLE f =
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 2;
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(f, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    WriteFile(f, L"\n", sizeof(wchar_t), &written, nullptr);
    CloseHandle(f);
    return 0;
}
