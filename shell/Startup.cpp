#include "shell/Startup.h"

#include "framework/DatabaseSettings.h"
#include "framework/KCommonControls.h"
#include "framework/KDatabase.h"
#include "framework/KMessageBox.h"
#include "framework/KPathHelpers.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "printing/PhotoImages.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogySession.h"
#include "shell/GenealogyOpening.h"
#include "shell/MainFrame.h"
#include "shell/ShellResources.h"
#include "shell/UpdaterLauncher.h"

KString DownloadPageAddress() { return KString(WebPageAddress(WebPage::Download).c_str()); }

bool CheckRichEdit(const wchar_t* library) {
    if (LoadRichEditLibrary(library)) return true;
    if (AppMessageBoxId(IDS_NO_RICHEDIT, MB_YESNO | MB_ICONSTOP) == IDYES) OpenWebPage(WebPage::Download);
    return false;
}

namespace {

// The start-up's own failures speak through the framework's message box.
void ShowStopMessage(UINT id) {
    KString text;
    text.LoadString(id);
    AppMessageBoxEx(text.GetString(), MB_OK | MB_ICONSTOP);
}

}  // namespace

bool LoadInstallationKeyOrWarn(const wchar_t* path) {
    if (LoadInstallationKey(path)) return true;
    ShowStopMessage(IDS_CANNOT_ENCRYPT_DATABASE);
    return false;
}

bool ConfigureDatabaseEngine() { return KDatabase::ConfigureEngine(); }

namespace {

// The message each fatal code ends the program with.
struct FatalMessage {
    KFatalCode code;
    UINT messageId;
};
constexpr FatalMessage kFatalMessages[] = {
    {KFatalCode::HandedToUpdater, 0},  // ends without a word
    {KFatalCode::Exception, IDS_FATAL_EXCEPTION},
    {KFatalCode::NotEnoughRights, IDS_NOT_ENOUGH_RIGHTS},
    {KFatalCode::ArchiveFault, IDS_FATAL_EXCEPTION},
};

// A code of no row is a failure all the same: it speaks as an exception does.
UINT FatalMessageId(int code) {
    for (const FatalMessage& m : kFatalMessages)
        if (static_cast<int>(m.code) == code) return m.messageId;
    return IDS_FATAL_EXCEPTION;
}

}  // namespace

UINT RunGuarded(KDatabase& db, const std::function<void()>& body) {
    UINT shown = 0;
    bool failed = true;
    try {
        body();
        // A window procedure parks what was thrown through it and ends the loop.
        int parked = 0;
        if (TakeParkedFatal(&parked)) throw parked;
        failed = false;
    } catch (int code) {
        shown = FatalMessageId(code);
    } catch (...) {
        shown = IDS_FATAL_EXCEPTION;
    }
    if (failed) db.CloseRollingBack();
    if (shown) ShowStopMessage(shown);
    return shown;
}

int RunKinloom() {
    if (!CheckSingleInstance()) return 0;
    SetAppTitle(kAppTitle);
    InitCommonControlClasses(0xFF);
    if (!CheckRichEdit(kRichEditLibrary)) return 0;
    if (!LoadInstallationKeyOrWarn(MakeFullPath(kKeyStoreFileName).GetString())) return 0;
    ConfigureDatabaseEngine();
    SetGenealogyUpgrade(UpgradeOnOpening);
    InstallDibPhotoImages();
    GenealogySession session;
    RunGuarded(session.database, [&session] { RunMainFrame(session); });
    FreeInstallationKey();
    session.database.Close();
    return 0;
}
