#include "shell/UpdaterLauncher.h"

#include "framework/KWin32.h"
#include "shell/SiteSettings.h"

#include <shellapi.h>

#include <vector>

namespace {

void ShellOpen(const wchar_t* address, int showCommand) {
    ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, showCommand);
}

ShellOpenFn& ShellOpenSeam() {
    static ShellOpenFn fn = ShellOpen;
    return fn;
}

std::wstring ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ProgramFolderFile(const wchar_t* name) {
    std::wstring path = ProgramPath();
    std::size_t slash = path.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + name;
}

}  // namespace

std::wstring BuildUpdaterCommandLine(bool check, const std::wstring& programPath) {
    std::wstring line = check ? L" -check" : L"";
    line += L" -appname:\"";
    line += kUpdateAppName;
    line += L"\" -apppath:\"";
    line += programPath;
    line += L"\" -website:\"";
    line += kWebSite;
    line += L"\" -cfgfile:\"";
    line += kWebSite;
    line += L"/update/lfjb.txt\"";
    return line;
}

bool StartUpdater(bool check) {
    std::wstring updater = ProgramFolderFile(L"Updater.exe");
    if (GetFileAttributesW(updater.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    std::wstring line = BuildUpdaterCommandLine(check, ProgramPath());
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(updater.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

std::wstring WebPageAddress(WebPage page) {
    std::wstring address = kWebSite;
    switch (page) {
    case WebPage::Home: address += L"/"; break;
    case WebPage::Forum: address += L"/bbs/"; break;
    case WebPage::Help: address += L"/help/help.htm"; break;
    case WebPage::Download: address += L"/download.asp"; break;
    }
    return address;
}

void OpenWebPage(WebPage page) {
    int show = page == WebPage::Help ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED;
    ShellOpenSeam()(WebPageAddress(page).c_str(), show);
}

ShellOpenFn SetShellOpenForTesting(ShellOpenFn fn) {
    ShellOpenFn old = ShellOpenSeam();
    ShellOpenSeam() = fn ? fn : ShellOpen;
    return old;
}
