/*
 * Builds a top-level window from resources that share one id and keeps its bars, client window and
 * active view working together. LoadFrame creates the window, whose creation message makes the
 * client and a first layout, then adds tool bar, menu images and accelerators; InitialUpdateFrame
 * picks the view and shows the frame. From then on commands, focus and scrolling go to the active
 * view first, and popup menus have their items updated before they appear. RecalcLayout runs again
 * after a size change or a change of the tool bar's buttons.
 */
#include "framework/KFrameWnd.h"

#include "framework/KMenuImages.h"
#include "framework/KMessageLoop.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "framework/KToolBar.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/FrameHelpers.h"

#include <cstring>

namespace {

HINSTANCE ProgramModule() { return ::GetModuleHandleW(nullptr); }

using kwin::detail::IsKeyboardMessage;

}  // namespace

#define K_ON_TOOLTIP_TEXT(code, fn) \
    K_ROW(WM_NOTIFY, static_cast<uint16_t>(code), 0, 0xFFFF, kSig_b_notify_id, bool(UINT, NMHDR*, LRESULT*), fn)

K_BEGIN_MESSAGE_MAP(KFrameWnd, KWindow)
    K_ON_WM_CREATE(OnCreate)
    K_ON_WM_SIZE(OnSize)
    K_ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
    K_ON_WM_ERASEBKGND(OnEraseBackground)
    K_ON_MESSAGE(WM_HSCROLL, OnHScroll)
    K_ON_MESSAGE(WM_VSCROLL, OnVScroll)
    K_ON_MESSAGE(kMsgActivateTopLevel, OnActivateTopLevelFrame)
    K_ON_WM_CLOSE(OnClose)
    K_ON_WM_DESTROY(OnDestroy)
    K_ON_MESSAGE(WM_INITMENU, OnInitMenu)
    K_ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    K_ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
    K_ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
    K_ON_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
    K_ON_TOOLTIP_TEXT(TTN_NEEDTEXTW, OnToolTipText)
    K_ON_TOOLTIP_TEXT(TTN_NEEDTEXTA, OnToolTipText)
K_END_MESSAGE_MAP()

KFrameWnd::KFrameWnd() = default;
KFrameWnd::~KFrameWnd() = default;

// False means that the window could not be created, or that a tool bar resource exists but its bar
// could not be built, in which case the window is destroyed again. A missing tool bar or
// accelerator resource is not a failure.
bool KFrameWnd::LoadFrame(UINT resourceId, DWORD style, HWND parent) {
    HINSTANCE module = ProgramModule();
    HICON icon = ::LoadIconW(module, MAKEINTRESOURCEW(resourceId));
    // The class keeps the icon and menu of its first registration, so the
    // frame's own menu is given to the window itself: a second frame of
    // another resource id in the same run gets its own menu, not the first's.
    RegisterFrameworkWindowClass(kFrameWindowClass, icon, MAKEINTRESOURCEW(resourceId),
                                 reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                                 CS_HREDRAW | CS_VREDRAW, icon);
    KString title = kwin::detail::FirstLineOfString(resourceId);
    m_showCommand = SW_SHOWNORMAL;
    // The maximised state is taken out of the style and kept as a show command, which
    // InitialUpdateFrame uses when it first shows the main frame.
    if (style & WS_MAXIMIZE) {
        m_showCommand = SW_SHOWMAXIMIZED;
        style &= ~WS_MAXIMIZE;
    }
    HMENU menu = ::LoadMenuW(module, MAKEINTRESOURCEW(resourceId));
    if (!Create(0, kFrameWindowClass, title.GetString(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, parent, menu, nullptr)) {
        // A window owns its menu once it has been created; without a window the menu has to be
        // destroyed here.
        if (menu) ::DestroyMenu(menu);
        return false;
    }
    // The first frame loaded becomes the main window and names the application, by string 0xE000
    // if there is one, otherwise by its own title.
    if (!MainWindowObject()) {
        MainWindowObject() = this;
        SetMainWindow(Hwnd());
        KString appTitle;
        SetAppTitle(appTitle.LoadString(0xE000) ? appTitle.GetString() : title.GetString());
    }

    if (::FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(kResourceToolBar))) {
        auto bar = std::make_unique<KToolBar>();
        if (!bar->Create(Hwnd(), 0x50402834u, kToolBarId) || !bar->LoadToolBar(resourceId)) {
            bar.reset();
            DestroyWindow();
            return false;
        }
        m_toolBar = std::move(bar);
        m_menuImages = std::make_unique<KMenuImages>();
        // The menu pictures are taken from the tool bar's window, so the bar must be loaded first.
        m_menuImages->LoadFromToolBar(m_toolBar->Hwnd(), resourceId);
        RecalcLayout();
    }
    m_accelerators = ::LoadAcceleratorsW(module, MAKEINTRESOURCEW(resourceId));
    // InitialUpdateFrame sends this message again when it makes the frame visible, so a
    // descendant's handler must bear a second call.
    SendToDescendants(Hwnd(), kMsgInitialUpdate, 0, 0, true, true);
    return true;
}

KFrameWnd* KFrameWnd::GetActiveFrame() { return this; }

// The default client is a plain edit control. It is created with no size because RecalcLayout
// places it, and it must carry clientId, by which the layout and InitialUpdateFrame find it. An
// override has to keep to that id too.
bool KFrameWnd::OnCreateClient(CREATESTRUCTW*, UINT clientId) {
    HWND client = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Hwnd(),
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(clientId)), ProgramModule(), nullptr);
    return client != nullptr;
}

LRESULT KFrameWnd::OnCreate(LPARAM lParam) {
    // The default handling comes first, and -1 from either step makes the system abandon the
    // window. The client must exist before the layout below can place it.
    if (Default() == -1) return -1;
    if (!OnCreateClient(reinterpret_cast<CREATESTRUCTW*>(lParam), kClientWindowId)) return -1;
    RecalcLayout();
    return 0;
}

void KFrameWnd::RecalcLayout() {
    // Moving the children can send size messages that lead back here; the flag turns such a nested
    // call into nothing.
    if (m_inRecalcLayout || !Hwnd()) return;
    m_inRecalcLayout = true;
    KLayoutRecord layout;
    layout.deferral = ::BeginDeferWindowPos(8);
    ::GetClientRect(Hwnd(), &layout.freeRect);
    HWND client = nullptr;
    for (HWND child = ::GetTopWindow(Hwnd()); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The client is only remembered in this pass, since its place is whatever freeRect holds
        // after the other children have answered kMsgSizeParent. Children without a framework
        // object are not asked.
        if (::GetDlgCtrlID(child) == static_cast<int>(kClientWindowId)) {
            client = child;
            continue;
        }
        if (KWindow* object = KWindow::FromHandle(child))
            CallWindowProcedure(object, child, kMsgSizeParent, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (client) {
        // A client with a one-pixel WS_BORDER and a free area of 0,0 to 100,100 is placed at -1,-1
        // to 101,101, so that its border is clipped by the frame.
        RECT r = layout.freeRect;
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(client, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(client, GWL_EXSTYLE)) & ~WS_EX_CLIENTEDGE;
        // The client's own borders stay outside the free area; its sunken edge stays inside.
        ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
        RepositionWindow(&layout, client, r);
    }
    if (layout.deferral) ::EndDeferWindowPos(layout.deferral);
    m_inRecalcLayout = false;
}

void KFrameWnd::ActivateFrame(int showCommand) {
    // -1 asks for no particular state: a hidden frame is shown, a minimised one restored, and for
    // any other it stays -1, so the frame is brought to the top without a ShowWindow call.
    if (showCommand == -1) {
        if (!::IsWindowVisible(Hwnd()))
            showCommand = SW_SHOWNORMAL;
        else if (::IsIconic(Hwnd()))
            showCommand = SW_RESTORE;
    }
    const bool bringToTop = showCommand != SW_HIDE && showCommand != SW_SHOWNOACTIVATE && showCommand != SW_MINIMIZE &&
                            showCommand != SW_SHOWMINNOACTIVE && showCommand != SW_SHOWNA;
    // The last active popup is raised rather than the frame itself, so an open dialog of the frame
    // stays in front of it.
    if (bringToTop) ::BringWindowToTop(::GetLastActivePopup(Hwnd()));
    if (showCommand != -1) {
        ::ShowWindow(Hwnd(), showCommand);
        if (bringToTop) ::BringWindowToTop(::GetLastActivePopup(Hwnd()));
    }
}

void KFrameWnd::NotifyView(KWindow* view, bool activate, KWindow* activated, KWindow* deactivated) {
    // A view with the KViewActivation interface is told of both directions. Any other window just
    // receives the focus on activation, and only while its top-level parent is active, so the
    // focus is not pulled from elsewhere. A null view does nothing, because the cast of null is
    // null.
    if (auto* v = dynamic_cast<KViewActivation*>(view)) {
        v->OnActivateView(activate, activated, deactivated);
    } else if (view && activate && view->IsTopParentActive()) {
        ::SetFocus(view->Hwnd());
    }
}

void KFrameWnd::InitialUpdateFrame(bool makeVisible) {
    KWindow* madeActive = nullptr;
    // A client that is a view becomes the active view even when makeVisible is false, but it is
    // notified only at the end, once the frame has been shown and activated.
    if (!m_activeView) {
        KWindow* client = KWindow::FromHandle(FindDescendantWindow(Hwnd(), static_cast<int>(kClientWindowId)));
        if (client && client->IsView()) {
            m_activeView = client;
            madeActive = client;
        }
    }
    if (!makeVisible) return;
    SendToDescendants(Hwnd(), kMsgInitialUpdate, 0, 0, true, true);
    int show = -1;
    // The stored show command serves once; later calls pass -1 and leave a visible frame's state
    // alone.
    if (MainWindowObject() == this) {
        show = m_showCommand;
        m_showCommand = -1;
    }
    ActivateFrame(show);
    if (madeActive) NotifyView(madeActive, true, madeActive, madeActive);
}

// The old view is told before m_activeView changes, and it is told even when notify is false; that
// flag governs only the new view's notification. A null view leaves the frame without an active
// one.
void KFrameWnd::SetActiveView(KWindow* view, bool notify) {
    if (view == m_activeView) return;
    KWindow* old = m_activeView;
    if (old) {
        NotifyView(old, false, view, old);
        if (m_activeView != old) return;  // the notification set another view
    }
    m_activeView = view;
    if (view && notify) NotifyView(view, true, view, old);
}

bool KFrameWnd::LoadToolBar(UINT resourceId) {
    if (!m_toolBar || !m_toolBar->LoadToolBar(resourceId)) return false;
    if (m_menuImages) m_menuImages->LoadFromToolBar(m_toolBar->Hwnd(), resourceId);
    RecalcLayout();
    return true;
}

bool KFrameWnd::SetToolBarImages(UINT normal, UINT hot, UINT disabled) {
    if (!m_toolBar || !m_toolBar->SetImageLists(normal, hot, disabled, CLR_NONE)) return false;
    return m_menuImages && m_menuImages->RefreshImageList(m_toolBar->Hwnd());
}

bool KFrameWnd::DeleteToolBarButton(UINT commandId) {
    if (!m_toolBar) return false;
    // TB_DELETEBUTTON takes a position in the bar, not a command id.
    const int index = m_toolBar->CommandToIndex(commandId);
    if (index < 0) return false;
    const bool deleted = ::SendMessageW(m_toolBar->Hwnd(), TB_DELETEBUTTON, index, 0) != 0;
    RecalcLayout();
    return deleted;
}

// Closes the open list of the combo box that has the focus, unless the action concerns that combo
// itself. exceptWindow is the window that was clicked, or the frame when a menu opens.
void KFrameWnd::CancelComboDropDown(HWND exceptWindow) {
    HWND focus = ::GetFocus();
    if (!focus || focus == exceptWindow) return;
    // The drop-down list of a combo box is a child-style window whose parent is the desktop. A
    // click in it must not close it before the choice is made.
    if (exceptWindow && (::GetWindowLongPtrW(exceptWindow, GWL_STYLE) & WS_CHILD) &&
        ::GetParent(exceptWindow) == ::GetDesktopWindow())
        return;
    HWND combo = nullptr;
    // A drop-down list holds the focus itself, whereas in an editable combo the inner edit control
    // has it, so there the parent is tested.
    if (IsComboBoxOfStyle(focus, CBS_DROPDOWNLIST)) {
        combo = focus;
    } else {
        HWND parent = ::GetParent(focus);
        if (parent && parent != exceptWindow && IsComboBoxOfStyle(parent, CBS_DROPDOWN)) combo = parent;
    }
    if (combo) ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// The active view gets the first chance at a command, and the frame handles what the view leaves.
bool KFrameWnd::OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) {
    if (m_activeView && m_activeView->OnCmdMsg(id, code, extra, info)) return true;
    return KWindow::OnCmdMsg(id, code, extra, info);
}

bool KFrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_NCLBUTTONDOWN) CancelComboDropDown(msg->hwnd);
    KWindow::PreTranslateMessage(msg);
    // A true result tells the caller that the key has become a command and must not be dispatched
    // any more. KFormView relies on this when it asks the frames around it.
    if (IsKeyboardMessage(msg->message) && m_accelerators)
        return ::TranslateAcceleratorW(Hwnd(), m_accelerators, msg) != 0;
    return false;
}

void KFrameWnd::OnSize(WPARAM type, UINT, UINT) {
    Default();
    // A minimised frame has no client area to share out, so the children keep their last places
    // until it is restored.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

LRESULT KFrameWnd::OnSetFocusMessage(WPARAM, LPARAM) {
    if (m_activeView) {
        ::SetFocus(m_activeView->Hwnd());
        return 0;
    }
    return Default();
}

LRESULT KFrameWnd::OnEraseBackground(WPARAM) {
    // The value 1 reports the background as erased. The view paints that area itself, and erasing
    // it first would flicker.
    if (m_activeView) return 1;
    return Default();
}

LRESULT KFrameWnd::ForwardScroll(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_activeView) return ::SendMessageW(m_activeView->Hwnd(), msg, wParam, lParam);
    return Default();
}

LRESULT KFrameWnd::OnHScroll(WPARAM wParam, LPARAM lParam) { return ForwardScroll(WM_HSCROLL, wParam, lParam); }
LRESULT KFrameWnd::OnVScroll(WPARAM wParam, LPARAM lParam) { return ForwardScroll(WM_VSCROLL, wParam, lParam); }

LRESULT KFrameWnd::OnActivateTopLevelFrame(WPARAM wParam, LPARAM lParam) {
    // the tool tips close with the deactivation, as in every window
    if (LOWORD(wParam) == WA_INACTIVE) CancelToolTips(true);
    (void)lParam;
    // Only the main frame passes deactivation on to a view, with null as the activated one.
    // Activation is not reported to the view from here.
    if (LOWORD(wParam) == WA_INACTIVE && MainWindowObject() == this) {
        KFrameWnd* frame = GetActiveFrame();
        KWindow* view = m_activeView ? m_activeView : (frame ? frame->m_activeView : nullptr);
        if (view) NotifyView(view, false, nullptr, view);
    }
    ::PostMessageW(Hwnd(), kMsgKickIdle, 0, 0);
    return 0;
}

void KFrameWnd::OnClose() {
    // This is settled before DestroyWindow, after which only the local value is used.
    const bool main = MainWindowObject() == this;
    DestroyWindow();
    if (main) ::PostQuitMessage(0);
}

void KFrameWnd::OnDestroy() {
    m_menuImages.reset();
    m_toolBar.reset();
    Default();
}

LRESULT KFrameWnd::OnInitMenu(WPARAM wParam, LPARAM) {
    auto menu = reinterpret_cast<HMENU>(wParam);
    // The menu bar itself is left out; the pictures are for popups.
    if (m_menuImages && menu != ::GetMenu(Hwnd())) m_menuImages->PrepareMenu(menu);
    return Default();
}

LRESULT KFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
    auto popup = reinterpret_cast<HMENU>(wParam);
    if (m_menuImages && popup != ::GetMenu(Hwnd())) m_menuImages->PrepareMenu(popup);
    // A nonzero high word marks the window menu, whose items the system updates itself.
    if (HIWORD(lParam)) return Default();  // the system menu
    CancelComboDropDown(Hwnd());
    UpdatePopupItems(popup);
    return 0;
}

// Offers each command of a popup to the handlers through one KCmdUI, so they can change it before
// it is drawn. The indexes are kept right even when a handler removes or adds items on the way.
void KFrameWnd::UpdatePopupItems(HMENU popup) {
    KCmdUI ui;
    ui.menu = popup;
    HWND top = GetTopLevelParent();
    HMENU bar = top ? ::GetMenu(top) : nullptr;
    if (bar) {
        const int n = ::GetMenuItemCount(bar);
        for (int i = 0; i < n; ++i)
            if (::GetSubMenu(bar, i) == popup) ui.parentMenu = bar;
    }
    int count = ::GetMenuItemCount(popup);
    ui.indexMax = static_cast<uint32_t>(count);
    for (int index = 0; index < count; ++index) {
        ui.index = static_cast<uint32_t>(index);
        const UINT id = ::GetMenuItemID(popup, index);
        if (id == 0) continue;  // separator
        // An id of -1 marks an item that opens a submenu. It is updated under the id of the
        // submenu's first entry, and skipped when that entry is a separator or a submenu itself.
        if (id == static_cast<UINT>(-1)) {
            HMENU sub = ::GetSubMenu(popup, index);
            if (!sub) continue;
            const UINT first = ::GetMenuItemID(sub, 0);
            if (first == 0 || first == static_cast<UINT>(-1)) continue;
            ui.id = first;
            ui.subMenu = sub;
            ui.DoUpdate(this, false);
        } else {
            ui.id = id;
            ui.subMenu = nullptr;
            // Ids from 0xF000 up are the range of system commands such as SC_SIZE.
            ui.DoUpdate(this, id < 0xF000);
        }
        // An update handler may have removed items from this popup: step back
        // by the number removed and past items that still carry the same id.
        const int now = ::GetMenuItemCount(popup);
        // If the handler at index 2 of 5 items removes one, now is 4 and index drops to 1. The
        // inner loop looks at 2, passes items with the id just handled, and steps back once, so
        // the outer increment lands on the first item not yet seen.
        if (now < count) {
            index -= count - now;
            while (++index < now && ::GetMenuItemID(popup, index) == ui.id) {}
            --index;
        }
        count = now;
        ui.indexMax = static_cast<uint32_t>(count);
    }
}

LRESULT KFrameWnd::OnExitMenuLoop(WPARAM, LPARAM) {
    // The menu loop has ended, so the items prepared while popups opened are released together.
    if (m_menuImages) m_menuImages->ReleaseItems();
    return Default();
}

LRESULT KFrameWnd::OnDrawItem(WPARAM wParam, LPARAM lParam) {
    // What the menu pictures do not recognise as theirs goes on to the general window handling;
    // the same holds for measuring.
    if (m_menuImages && m_menuImages->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return 1;
    return KWindow::WindowProc(WM_DRAWITEM, wParam, lParam);
}

LRESULT KFrameWnd::OnMeasureItem(WPARAM wParam, LPARAM lParam) {
    if (m_menuImages && m_menuImages->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return 1;
    return KWindow::WindowProc(WM_MEASUREITEM, wParam, lParam);
}

// Answers both the wide and the ANSI request for a tip. The text is the part of the command's
// string after its first line break, so "Open a file\nOpen" shows "Open"; a string without a break
// gives an empty tip. Without any string it returns false and leaves the request unanswered.
bool KFrameWnd::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    UINT_PTR id = header->idFrom;
    const bool wide = header->code == TTN_NEEDTEXTW;
    const UINT flags =
        wide ? reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(header)->uFlags;
    // With this flag idFrom is a window handle, so the control id has to be fetched from that
    // window.
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    KString tip;
    if (id != 0) {
        KString full;
        if (!full.LoadString(static_cast<UINT>(id))) return false;
        const wchar_t* nl = wcschr(full.GetString(), L'\n');
        if (nl) tip = nl + 1;
    }
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        // The built-in buffer holds 80 characters, so a longer tip is cut to 79 and the
        // terminator.
        lstrcpynW(info->szText, tip.GetString(), 80);
        info->lpszText = info->szText;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        ::WideCharToMultiByte(CP_ACP, 0, tip.GetString(), -1, info->szText, 80, nullptr, nullptr);
        // When the converted text does not fit, WideCharToMultiByte leaves the buffer without a
        // terminator, so one is set in the last place.
        info->szText[79] = 0;
        info->lpszText = info->szText;
    }
    if (result) *result = 0;
    ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    return true;
}
