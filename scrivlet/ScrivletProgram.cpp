#include "scrivlet/ScrivletProgram.h"

#include "framework/KCommonControls.h"
#include "framework/KSystem.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/ScrivletSettings.h"
#include "scrivlet/StartDialog.h"
#include "scrivlet/TextEntryDialog.h"
#include "scrivlet/TreeEntryDialog.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "framework/KDatabase.h"

#include <shellapi.h>

namespace {

void AskForRichEdit() {
    const KString text =
        KString(L"本软件需要用到 RichEdit 4.0 或以上版本，由于您的系统没有提供，\n软件无法运行，请从我们的网站 ") +
        kScrivletWebSite + L" 下载！\n\n您想现在就访问我们的网站吗？";
    if (AppMessageBox(text, MB_YESNO | MB_ICONERROR) == IDYES)
        ::ShellExecuteW(nullptr, L"open", kScrivletDownloadPage, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace

int RunDataEntryProgram(HINSTANCE instance) {
    KDatabase::ConfigureEngine();
    // The program never records a main window in the instance mapping, so a
    // second start finds no window to bring forward and simply ends.
    if (!CheckSingleInstance()) return 0;
    // The theme carried in the program, before its first window; a theme that
    // cannot be loaded leaves the system's look. Every path out of here, a
    // throw included, shuts the engine down before static destructors run.
    LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", instance);
    const SkinManagerShutdown skinShutdown;
    EntrySession& session = EntrySession::Current();
    session.Apply(ProjectSettings::Load(instance));
    session.Reset();
    InitCommonControlClasses(ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES);
    SetAppTitle(KString(L"【") + session.settings.title + L"】专用Scrivlet");
    if (!LoadRichEditLibrary(L"Msftedit.dll")) {
        AskForRichEdit();
        return 0;
    }
    {
        StartDialog start;
        if (start.Run() != IDOK) return 0;
    }
    // One entry dialog for the rest of the run, chosen by the settings.
    if (session.settings.sushiMode) {
        TextEntryDialog entry;
        entry.Run();
    } else {
        TreeEntryDialog entry;
        entry.Run();
    }
    session.database.Close();
    return 0;
}
