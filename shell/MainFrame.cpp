/*
 * Sets up the application's main MDI window, from choosing a genealogy to the message loop.
 * RunMainFrame opens a genealogy before it creates the window, because the session's mode and name
 * pick the menu, toolbar and title. Window creation then loads the background picture, subclasses
 * the MDI client and registers the callback that rebuilds the menus when the work mode changes.
 * Child windows are of two kinds: singletons, held in one slot each, and result windows, held in a
 * list. Both are closed before the frame finishes its own destruction. The global frame pointer
 * lets code without a frame reference reach this window.
 */
#include "shell/MainFrame.h"

#include "framework/KDatabase.h"
#include "framework/KGdi.h"
#include "framework/KMessageLoop.h"
#include "framework/KSystem.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"
#include "framework/KToolBar.h"
#include "entry/DataEntryWindow.h"
#include "printing/KDib.h"
#include "shell/ShellResources.h"
#include "shell/GenealogyAdding.h"
#include "shell/GenealogyChooserDialog.h"
#include "shell/GenealogyOpening.h"
#include "shell/GenealogyPasswordDialogs.h"
#include "shell/data/GenealogySession.h"
#include "shell/ImportWindow.h"
#include "shell/Startup.h"
#include "shell/UpdaterLauncher.h"
#include "shell/ProofingWindow.h"

namespace {

MainFrame* g_mainFrame = nullptr;

// The picture behind the MDI children, decoded once from the program's JPEG
// by the image class (the JPEG reader; the system's picture loader only for
// what its readers refuse).
KGdiObject& BackgroundPicture() {
    // Built on the first call and kept until the process ends, so the loader and the client's
    // window procedure share one bitmap.
    static KGdiObject picture;
    return picture;
}

// Repeated calls are cheap, since a picture already held ends the work at once. On failure the
// holder stays empty, and MdiClientProc then passes each message on unchanged.
bool LoadBackgroundPicture() {
    if (!BackgroundPicture().IsNull()) return true;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_BACKGROUND_PICTURE), L"JPEG");
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    // One test covers three steps: a resource not found or not loaded hands null down the chain to
    // here.
    if (!bytes) return false;
    KDib picture;
    if (!picture.LoadFromMemory(bytes, static_cast<int>(::SizeofResource(module, found)))) return false;
    return BackgroundPicture().Replace(picture.CreateBitmap());
}

// Paints the background picture stretched over the whole MDI client; without
// a picture the client keeps its own background.
LRESULT MdiClientProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HBITMAP picture = BackgroundPicture().Bitmap();
    // Returning 1 tells Windows the background is erased. The picture covers the whole client
    // anyway, so erasing first would only flicker.
    if (picture && msg == WM_ERASEBKGND) return 1;
    if (picture && msg == WM_PAINT) {
        KPaintDC dc(hwnd);
        RECT client;
        ::GetClientRect(hwnd, &client);
        BITMAP bm = {};
        ::GetObjectW(picture, sizeof bm, &bm);
        KDC mem(::CreateCompatibleDC(dc.Dc()));
        // Locals are destroyed in reverse order, so the selection ends before the memory DC it
        // works on is released.
        KSelectObject selected(mem.Dc(), picture);
        ::SetStretchBltMode(dc.Dc(), HALFTONE);
        ::StretchBlt(dc.Dc(), 0, 0, client.right, client.bottom, mem.Dc(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        return 0;
    }
    // The scale depends on the client's size. Without a full repaint, a resize could refresh just
    // the newly uncovered strip and leave the rest at the old scale.
    if (picture && msg == WM_SIZE) ::InvalidateRect(hwnd, nullptr, FALSE);
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

// The work-mode callback is a plain function without context, so it finds the frame through
// Instance(). Before the window exists, or once the frame is gone, it does nothing.
void RebuildMenusForWorkMode() {
    if (MainFrame* frame = MainFrame::Instance())
        if (frame->Hwnd()) frame->SetUpMenus(true);
}

#define K_ON_UPDATE(id, fn) K_ON_UPDATE_COMMAND_UI(id, fn)

}  // namespace

// The two rows of a command may stand apart within their group, so adding or removing a command
// means looking for both its K_ON_COMMAND and its K_ON_UPDATE row.
K_BEGIN_MESSAGE_MAP(MainFrame, KMDIFrameWnd)
    K_ON_WM_CREATE(OnCreate)
    K_ON_WM_DESTROY(OnDestroyFrame)
    // A command gets its update row together with its handler: until then
    // neither menu nor toolbar finds a handler and the framework greys it.
    // File
    K_ON_COMMAND(ID_FILE_IMPORT, OnImport)
    K_ON_COMMAND(ID_FILE_OPEN_VOLUME, OnOpenVolume)
    K_ON_COMMAND(ID_FILE_EXIT, OnExit)
    K_ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPrintPreview)
    K_ON_UPDATE(ID_FILE_PRINT_PREVIEW, OnUpdateAlways)
    K_ON_COMMAND(ID_FILE_PAGE_SETUP, OnPageSetup)
    K_ON_UPDATE(ID_FILE_PAGE_SETUP, OnUpdateAlways)
    K_ON_UPDATE(ID_FILE_IMPORT, OnUpdateAlways)
    K_ON_UPDATE(ID_FILE_OPEN_VOLUME, OnUpdateFamilyTree)
    K_ON_UPDATE(ID_FILE_EXIT, OnUpdateAlways)
    K_ON_COMMAND(ID_EXPORT_ZP_DOCUMENT, OnExportZpDocument)
    K_ON_UPDATE(ID_EXPORT_ZP_DOCUMENT, OnUpdateAlways)
    // Records
    K_ON_COMMAND(ID_EDIT_ENTER_RECORDS, OnEnterRecords)
    K_ON_UPDATE(ID_EDIT_ENTER_RECORDS, OnUpdateAlways)
    K_ON_COMMAND(ID_EDIT_MODIFY_RECORD, OnModifyRecord)
    K_ON_COMMAND(ID_EDIT_DELETE_RECORD, OnDeleteRecord)
    K_ON_COMMAND(ID_EDIT_SPLIT_LINEAGE, OnSplitLineage)
    K_ON_COMMAND(ID_EDIT_CORRECT_LINEAGE, OnCorrectLineage)
    K_ON_COMMAND(ID_TOOLS_DATE_TABLE, OnDateTable)
    K_ON_UPDATE(ID_EDIT_MODIFY_RECORD, OnUpdateRecordCommand)
    K_ON_UPDATE(ID_EDIT_DELETE_RECORD, OnUpdateRecordCommand)
    K_ON_UPDATE(ID_TOOLS_DATE_TABLE, OnUpdateRecordCommand)
    K_ON_UPDATE(ID_EDIT_CORRECT_LINEAGE, OnUpdateProfessionalRecordCommand)
    K_ON_UPDATE(ID_EDIT_SPLIT_LINEAGE, OnUpdateProfessionalRecordCommand)
    // Searches
    K_ON_COMMAND(ID_EDIT_FIND_RECORDS, OnFindRecords)
    K_ON_COMMAND(ID_EDIT_FULL_TEXT_SEARCH, OnFullTextSearch)
    K_ON_COMMAND(ID_EDIT_LIST_DETAIL_LINKS, OnListDetailLinks)
    K_ON_COMMAND(ID_EDIT_LIST_SAME_NAME, OnListSameName)
    K_ON_COMMAND(ID_EDIT_LIST_UNUSUAL_CHARS, OnListUnusualCharacters)
    K_ON_COMMAND(ID_EDIT_LIST_COLUMNS, OnListColumns)
    K_ON_UPDATE(ID_EDIT_FIND_RECORDS, OnUpdateAlways)
    K_ON_UPDATE(ID_EDIT_FULL_TEXT_SEARCH, OnUpdateAlways)
    K_ON_UPDATE(ID_EDIT_LIST_DETAIL_LINKS, OnUpdateAlways)
    K_ON_UPDATE(ID_EDIT_LIST_SAME_NAME, OnUpdateAlways)
    K_ON_UPDATE(ID_EDIT_LIST_UNUSUAL_CHARS, OnUpdateAlways)
    K_ON_UPDATE(ID_EDIT_LIST_COLUMNS, OnUpdateProfessional)
    // Genealogy
    K_ON_COMMAND(ID_GENEALOGY_SWITCH, OnSwitchGenealogy)
    K_ON_COMMAND(ID_GENEALOGY_ADD, OnAddGenealogy)
    K_ON_COMMAND(ID_GENEALOGY_PASSWORD, OnSetPassword)
    K_ON_COMMAND(ID_GENEALOGY_PROOFING, OnProofing)
    K_ON_COMMAND(ID_GENEALOGY_LINEAGE_CHART, OnLineageChart)
    K_ON_COMMAND(ID_GENEALOGY_SIBLING_ORDER, OnSiblingOrders)
    K_ON_COMMAND(ID_GENEALOGY_LINEAGES, OnLineageManager)
    K_ON_COMMAND(ID_GENEALOGY_PAGE_LAYOUT, OnPageLayout)
    K_ON_UPDATE(ID_GENEALOGY_PAGE_LAYOUT, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_SWITCH, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_ADD, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_PASSWORD, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_PROOFING, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_LINEAGE_CHART, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_SIBLING_ORDER, OnUpdateAlways)
    K_ON_UPDATE(ID_GENEALOGY_LINEAGES, OnUpdateAlways)
    // Tools and help
    K_ON_COMMAND(ID_HELP_WEB_SITE, OnWebSite)
    K_ON_COMMAND(ID_HELP_ONLINE_HELP, OnOnlineHelp)
    K_ON_COMMAND(ID_HELP_FEEDBACK, OnFeedback)
    K_ON_COMMAND(ID_HELP_ONLINE_UPDATE, OnOnlineUpdate)
    K_ON_UPDATE(ID_HELP_ONLINE_UPDATE, OnUpdateAlways)
    K_ON_UPDATE(ID_HELP_WEB_SITE, OnUpdateAlways)
    K_ON_UPDATE(ID_HELP_ONLINE_HELP, OnUpdateAlways)
    K_ON_UPDATE(ID_HELP_FEEDBACK, OnUpdateAlways)
K_END_MESSAGE_MAP()

MainFrame::MainFrame(GenealogySession& session) : m_session(session) { g_mainFrame = this; }

MainFrame::~MainFrame() {
    // Destroying the window runs OnDestroyFrame, which needs the result list and the singleton
    // slots. It must happen here, while the members are still alive.
    if (Hwnd()) ::DestroyWindow(Hwnd());
    if (m_menu) ::DestroyMenu(m_menu);
    // The constructor overwrites the pointer, so an older frame must not clear it once a newer one
    // has registered itself.
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

// Null outside a frame's lifetime. A frame can exist before its window does, so callers that need
// the window also check Hwnd().
MainFrame* MainFrame::Instance() { return g_mainFrame; }

UINT MainFrame::FrameResourceId() const { return m_session.FamilyTreeMode() ? IDR_FAMILYTREE_FRAME : IDR_MAINFRAME; }
UINT MainFrame::ToolBarBitmapId() const {
    return m_session.FamilyTreeMode() ? IDB_TOOLBAR_FAMILYTREE : IDB_TOOLBAR_MAINFRAME;
}

bool MainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    // The slots are emptied before the window exists, so the first request for a singleton finds
    // null and creates one.
    importWindow = proofingWindow = entryWindow = nullptr;
    return KMDIFrameWnd::PreCreateWindow(cs);
}

LRESULT MainFrame::OnCreate(LPARAM lParam) {
    if (KFrameWnd::OnCreate(lParam) == -1) return -1;
    LoadBackgroundPicture();
    // Runs after the picture is loaded, so the client's first paint can already show it.
    if (MDIClient()) InstallSubclass(MDIClient(), MdiClientProc, 0);
    HICON icon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
    if (icon) ::SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SetTitleFromGenealogy();
    StartUpdater(true);
    SetWorkModeChanged(RebuildMenusForWorkMode);
    return 0;
}

KString VersionItemText() {
    KString text;
    // %02u keeps the last two numbers at two digits: 2 prints as 02, while 15 stays 15.
    text.Format(L"版本号: %u.%u Build %04u%02u%02u", 7u, 1u, 2012u, 2u, 15u);
    return text;
}

// With reload, the menu and toolbar are loaded again for the current mode. Without it, those
// LoadFrame brought are only adjusted. The adjustments run both ways because freshly loaded
// resources contain the unwanted items again.
void MainFrame::SetUpMenus(bool reload) {
    if (reload) {
        HMENU loaded = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(FrameResourceId()));
        if (loaded) {
            ::SetMenu(Hwnd(), loaded);
            // SetMenu does not destroy the menu it replaces, so the previous one is freed here,
            // after the window has let go of it. If loading fails, the old menu stays in use.
            if (m_menu) ::DestroyMenu(m_menu);
            m_menu = loaded;
            m_defaultMenu = loaded;
        }
        LoadToolBar(FrameResourceId());
    }
    SetToolBarImages(ToolBarBitmapId(), 0, 0);
    // Read after the exchange above, so the edits below reach the menu now shown.
    HMENU bar = ::GetMenu(Hwnd());
    if (bar) {
        wchar_t buffer[160] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = buffer;
        info.cch = 160;
        if (::GetMenuItemInfoW(bar, ID_VERSION_ITEM, FALSE, &info)) {
            KString text = VersionItemText();
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
            // The flags were read first and are only added to, which keeps whatever else the
            // resource set on the item.
            info.fType |= MFT_RIGHTJUSTIFY;
            info.fState |= MFS_GRAYED;
            info.dwTypeData = const_cast<wchar_t*>(text.GetString());
            ::SetMenuItemInfoW(bar, ID_VERSION_ITEM, FALSE, &info);
        }
    }
    // The system offers no such commands.
    DeleteToolBarButton(ID_RESERVED_40068);
    if (bar) ::DeleteMenu(bar, ID_RESERVED_40068, MF_BYCOMMAND);
    if (bar) ::DeleteMenu(bar, ID_RESERVED_40132, MF_BYCOMMAND);
    DeleteToolBarButton(ID_RESERVED_40044);
    if (bar) ::DeleteMenu(bar, ID_RESERVED_40044, MF_BYCOMMAND);
    ::DrawMenuBar(Hwnd());
}

void MainFrame::SetTitleFromGenealogy() {
    KString title = L"翎帆宗谱管理 -【";
    title += m_session.name;
    title += L"】";
    ::SetWindowTextW(Hwnd(), title.GetString());
}

void MainFrame::CloseAllChildren() {
    // The first entry is fetched anew each round because a destroyed window deletes itself and
    // leaves the list. Afterwards its pointer is only compared, never followed.
    while (ResultWindow* window = m_resultWindows.First()) {
        window->DestroyWindow();
        // A window that did not go (no window left to destroy) must not hold the loop.
        if (m_resultWindows.First() == window) m_resultWindows.Remove(window);
    }
    // The loop holds the addresses of the slots, so each slot is read when its turn comes and one
    // emptied meanwhile is skipped.
    for (KMDIChildWnd** child : {&proofingWindow, &importWindow, &entryWindow}) {
        if (*child) (*child)->DestroyWindow();
    }
}

// A new kind needs a case here and in ActivateOrCreateSingleton, since callers dereference the
// result without testing for null.
KMDIChildWnd** MainFrame::SingletonSlot(SingletonKind kind) {
    switch (kind) {
    case SingletonKind::Import:
        return &importWindow;
    case SingletonKind::Proofing:
        return &proofingWindow;
    case SingletonKind::DataEntry:
        return &entryWindow;
    }
    return nullptr;
}

KMDIChildWnd* MainFrame::Singleton(SingletonKind kind) const {
    return *const_cast<MainFrame*>(this)->SingletonSlot(kind);
}

void MaximizeWithoutAnimation(HWND mdiClient, HWND child) {
    ANIMATIONINFO animation = {};
    animation.cbSize = sizeof animation;
    // The animation setting belongs to the whole desktop, so it is changed only if it could be
    // read and was on, and is restored right after the synchronous maximize. The final 0 keeps the
    // change out of the user's profile.
    const bool known = ::SystemParametersInfoW(SPI_GETANIMATION, sizeof animation, &animation, 0) != FALSE;
    const bool wasOn = known && animation.iMinAnimate != 0;
    if (wasOn) {
        animation.iMinAnimate = 0;
        ::SystemParametersInfoW(SPI_SETANIMATION, sizeof animation, &animation, 0);
    }
    ::SendMessageW(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    if (wasOn) {
        animation.iMinAnimate = 1;
        ::SystemParametersInfoW(SPI_SETANIMATION, sizeof animation, &animation, 0);
    }
}

void MainFrame::ActivateOrCreateSingleton(SingletonKind kind) {
    KMDIChildWnd** slot = SingletonSlot(kind);
    if (*slot) {
        ::SendMessageW(MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>((*slot)->Hwnd()), 0);
        return;
    }
    KSingletonMDIChild* child = nullptr;
    UINT title = 0;
    switch (kind) {
    case SingletonKind::Import:
        child = new ImportWindow(slot, m_session);
        title = IDS_IMPORT_WINDOW_TITLE;
        break;
    case SingletonKind::Proofing:
        child = new ProofingWindow(slot, m_session);
        title = IDS_PROOFING_WINDOW_TITLE;
        break;
    case SingletonKind::DataEntry:
        child = new DataEntryWindow(slot, MakeEntryFormHost(m_session));
        title = IDS_ENTRY_WINDOW_TITLE;
        break;
    }
    if (!KSingletonMDIChild::CreateIn(this, child, title)) return;
    // The window is reached through the slot, so the slot must be filled by the time CreateIn
    // succeeds.
    MaximizeWithoutAnimation(MDIClient(), (*slot)->Hwnd());
}

ResultWindow* MainFrame::CreateResultWindow(int kind) {
    // Taken before Append, after which the list is no longer empty.
    const bool first = m_resultWindows.IsEmpty();
    auto* window = new ResultWindow(m_session, kind, &m_resultWindows);
    // Listed from the start, so that a window made and destroyed again (which
    // deletes itself and leaves the list) can be told from one never made.
    m_resultWindows.Append(window);
    if (!CreateChild(window, IDS_RESULT_WINDOW_TITLE, nullptr, nullptr)) {
        // The pointer may already dangle here, so the list is asked before anything touches the
        // window. Only one still listed is removed and deleted.
        if (m_resultWindows.Contains(window)) {
            m_resultWindows.Remove(window);
            delete window;
        }
        return nullptr;
    }
    // Later windows need no such call, as MDI carries the maximized state over to the next active
    // child.
    if (first) MaximizeWithoutAnimation(MDIClient(), window->Hwnd());
    return window;
}

bool MainFrame::OpenInitialGenealogy() {
    KString path;
    // A session that already has a name skips the scan and goes straight to the chooser, as does a
    // scan returning 0. Otherwise an empty path leads to the wizard and a filled one is opened
    // directly.
    if (!m_session.name.IsEmpty() || FindSingleGenealogy(path) == 0) {
        GenealogyChooserDialog chooser(m_session);
        return chooser.Run() == IDOK;
    }
    if (path.IsEmpty()) {
        // A fresh installation: the wizard makes the first genealogy, which the
        // scan must then find like any other (a cancelled wizard ends the start).
        AddGenealogy(m_session, nullptr);
        if (m_session.genealogyCount != 1) return false;
        FindSingleGenealogy(path);
        if (path.IsEmpty()) return false;
    }
    // Here 0 means success, unlike the scan's 0 above.
    return OpenGenealogy(m_session, path.GetString()) == 0;
}

void MainFrame::OnDestroyFrame() {
    CloseAllChildren();
    OnMDIDestroy();
}

void MainFrame::OnUpdateAlways(KCmdUI* ui) { ui->Enable(true); }
void MainFrame::OnUpdateFamilyTree(KCmdUI* ui) { ui->Enable(m_session.FamilyTreeMode()); }

// Returns false when no genealogy was opened or the frame could not be created. Cancelling the
// volume choice still returns true, without entering the message loop, and the local frame's
// destructor then removes the window.
bool RunMainFrame(GenealogySession& session) {
    // Set before the first genealogy is opened, so the prompt is in place if opening needs a
    // password.
    SetPasswordPrompt(RunGenealogyPasswordDialog);
    MainFrame frame(session);
    if (!frame.OpenInitialGenealogy()) return false;
    if (!frame.LoadFrame(frame.FrameResourceId(), WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, nullptr)) return false;
    SetAppTitle(kAppTitle);
    frame.SetUpMenus(false);
    frame.InitialUpdateFrame(true);
    if (session.FamilyTreeMode()) {
        // The frame with menu 102 is shown first; without a volume there is nothing to work on.
        if (frame.ChooseVolume(false) != IDOK) return true;
    }
    RunMessageLoop();
    return true;
}
