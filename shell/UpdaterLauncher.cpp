#include "shell/UpdaterLauncher.h"

#include "framework/KPathHelpers.h"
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
    KString updater = MakeFullPath(L"Updater.exe");
    if (!FileExists(updater.GetString())) return false;
    std::wstring line = BuildUpdaterCommandLine(check, GetExeName(true).GetString());
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(updater.GetString(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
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
