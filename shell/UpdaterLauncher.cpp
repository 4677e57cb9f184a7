/*
 * Builds the updater's arguments and the web site's addresses as strings, then hands them to the
 * launch seam. StartUpdater and OpenWebPage keep the string in a local, because the request they
 * pass on holds a bare pointer into it. Both halves start from kWebSite, and the paths appended
 * here bring their own leading slash.
 */
#include "shell/UpdaterLauncher.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KWin32.h"
#include "shell/SiteSettings.h"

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
    const std::wstring line = BuildUpdaterCommandLine(check, GetExeName(true).GetString());
    return StartProcess(KProcessRequest{updater.GetString(), line.c_str(), SW_SHOWNORMAL, false});
}

// Forum gives kWebSite followed by "/bbs/"; a value outside the enumeration would return the bare
// root.
std::wstring WebPageAddress(WebPage page) {
    std::wstring address = kWebSite;
    switch (page) {
    case WebPage::Home:
        address += L"/";
        break;
    case WebPage::Forum:
        address += L"/bbs/";
        break;
    case WebPage::Help:
        address += L"/help/help.htm";
        break;
    case WebPage::Download:
        address += L"/download.asp";
        break;
    }
    return address;
}

void OpenWebPage(WebPage page) {
    const int show = page == WebPage::Help ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED;
    const std::wstring address = WebPageAddress(page);
    ShellOpen(KShellOpenRequest{nullptr, L"open", address.c_str(), nullptr, show});
}
