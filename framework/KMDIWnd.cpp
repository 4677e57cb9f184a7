/*
 * Implements the main frame and the child windows of a multiple document interface. The frame
 * creates the system's MDI client window and offers commands and messages to the active child
 * before handling them itself. Children are created, activated and destroyed by messages to that
 * client, which decides the active child; MDIGetActive asks it each time instead of storing the
 * answer. On activation a child puts its shared menu into the frame and adjusts the client's
 * sunken edge. A child hidden while it is the only candidate is marked pseudo-inactive, because
 * the client still reports it as active.
 */
#include "framework/KMDIWnd.h"

#include "framework/KMessageLoop.h"
#include "framework/KString.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/FrameHelpers.h"

namespace {

HINSTANCE ProgramModule() { return ::GetModuleHandleW(nullptr); }

using kwin::detail::IsKeyboardMessage;

// A row for a tooltip text request from any control id. The notification codes are negative
// numbers, so they are cut to 16 bits: TTN_NEEDTEXTW, -530, becomes 0xFDEE.
#define K_ON_TOOLTIP_TEXT_CHILD(code, fn) \
    K_ROW(WM_NOTIFY, static_cast<uint16_t>(code), 0, 0xFFFF, kSig_b_notify_id, bool(UINT, NMHDR*, LRESULT*), fn)

}  // namespace

// ---- KMDIFrameWnd ----------------------------------------------------------

K_BEGIN_MESSAGE_MAP(KMDIFrameWnd, KFrameWnd)
    K_ON_WM_SIZE(OnMDISize)
    K_ON_WM_DESTROY(OnMDIDestroy)
    K_ON_COMMAND(kIdWindowArrange, OnWindowArrange)
    K_ON_COMMAND(kIdWindowCascade, OnWindowCascade)
    K_ON_COMMAND(kIdWindowTileHorz, OnWindowTileHorz)
    K_ON_COMMAND(kIdWindowTileVert, OnWindowTileVert)
    K_ON_UPDATE_COMMAND_UI(kIdWindowNew, OnUpdateWindowCommand)
    K_ON_UPDATE_COMMAND_UI(kIdWindowArrange, OnUpdateWindowCommand)
    K_ON_UPDATE_COMMAND_UI(kIdWindowCascade, OnUpdateWindowCommand)
    K_ON_UPDATE_COMMAND_UI(kIdWindowTileHorz, OnUpdateWindowCommand)
    K_ON_UPDATE_COMMAND_UI(kIdWindowTileVert, OnUpdateWindowCommand)
K_END_MESSAGE_MAP()

KMDIFrameWnd::~KMDIFrameWnd() = default;

bool KMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, HWND parent) {
    if (!KFrameWnd::LoadFrame(resourceId, style, parent)) return false;
    // Remembered once the window exists, since children later replace the menu; it comes back when
    // the last child is deactivated or the frame is destroyed.
    m_defaultMenu = ::GetMenu(Hwnd());
    return true;
}

// The frame itself stands in when no child is active, so the result is not null.
KFrameWnd* KMDIFrameWnd::GetActiveFrame() {
    KMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<KFrameWnd*>(child) : this;
}

bool KMDIFrameWnd::OnCreateClient(CREATESTRUCTW* cs, UINT clientId) {
    // No window menu is named here; a child supplies it with WM_MDISETMENU when it becomes active.
    CLIENTCREATESTRUCT ccs = {nullptr, kFirstMDIChildId};
    // MDIS_ALLCHILDSTYLES makes the client honour the styles given for a child; without it, only a
    // few of them count.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES;
    const DWORD scroll = cs ? (cs->style & (WS_HSCROLL | WS_VSCROLL)) : 0;
    if (scroll) {
        // Scroll bars asked for on the frame belong to the MDI client, so the bits move from one
        // to the other.
        ModifyWindowStyle(Hwnd(), scroll, 0, SWP_FRAMECHANGED | SWP_NOREDRAW);
        style |= scroll;
    }
    // Created with no size; the frame's layout gives it one.
    m_mdiClient = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"mdiclient", nullptr, style, 0, 0, 0, 0, Hwnd(),
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(clientId)), ProgramModule(), &ccs);
    if (!m_mdiClient) return false;
    ::BringWindowToTop(m_mdiClient);
    return true;
}

KMDIChildWnd* KMDIFrameWnd::MDIGetActive(bool* maximized) const {
    // Set first, so that the early returns leave a defined value.
    if (maximized) *maximized = false;
    if (!m_mdiClient) return nullptr;
    BOOL max = FALSE;
    auto hwnd = reinterpret_cast<HWND>(::SendMessageW(m_mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max)));
    auto* child = dynamic_cast<KMDIChildWnd*>(KWindow::FromHandle(hwnd));
    // The client goes on naming a hidden child when it has no other to activate. ActivateFrame
    // marks that case, and callers see it as no active child.
    if (child && child->PseudoInactive() && !::IsWindowVisible(hwnd)) return nullptr;
    if (maximized && child) *maximized = max != FALSE;
    return child;
}

// WS_OVERLAPPEDWINDOW has no visible bit, so CreateMDI leaves the window unshown. The menu and
// accelerators are handed over before InitialUpdateFrame, so that they are in place when the child
// is activated.
bool KMDIFrameWnd::CreateChild(KMDIChildWnd* child, UINT resourceId, HMENU sharedMenu, HACCEL accelerators) {
    if (!child || !child->Create(resourceId, WS_OVERLAPPEDWINDOW, this)) return false;
    child->SetSharedMenu(sharedMenu);
    child->SetAccelerators(accelerators);
    child->InitialUpdateFrame(true);
    return true;
}

// Finds the popup that holds the window commands, where the system is to list the open children.
// It searches from the right and looks only at the direct items of each popup; null when there is
// none.
HMENU KMDIFrameWnd::FindWindowMenu(HMENU menu) {
    if (!menu) return nullptr;
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (!sub) continue;
        for (int j = 0, n = ::GetMenuItemCount(sub); j < n; ++j) {
            // Separators give 0 and nested popups give 0xFFFFFFFF, which is above the range.
            const UINT id = ::GetMenuItemID(sub, j);
            if (id >= kIdWindowNew && id <= 0xE13F) return sub;
        }
    }
    return nullptr;
}

// DefFrameProcW takes the place of the ordinary default procedure, as MDI menus, focus and sizing
// depend on it.
LRESULT KMDIFrameWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcW(Hwnd(), m_mdiClient, msg, wParam, lParam);
}

// The active child gets the command first, then the frame's own handlers. What remains goes to the
// system only if it is a menu or accelerator command from 0xF000 up: SC_RESTORE, 0xF120, passes
// the mask test, while 0xE130 does not.
bool KMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (KMDIChildWnd* child = MDIGetActive()) {
        if (CallWindowProcedure(child, child->Hwnd(), WM_COMMAND, wParam, lParam)) return true;
    }
    if (KFrameWnd::OnCommand(wParam, lParam)) return true;
    if (lParam == 0 && (LOWORD(wParam) & 0xF000) == 0xF000) {
        ::DefFrameProcW(Hwnd(), m_mdiClient, WM_COMMAND, wParam, lParam);
        return true;
    }
    return false;
}

// The same order as OnCommand, so a child's handler wins over one of the frame for the same id.
bool KMDIFrameWnd::OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) {
    if (KMDIChildWnd* child = MDIGetActive()) {
        if (child->OnCmdMsg(id, code, extra, info)) return true;
    }
    return KFrameWnd::OnCmdMsg(id, code, extra, info);
}

bool KMDIFrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_NCLBUTTONDOWN) CancelComboDropDown(msg->hwnd);
    KWindow::PreTranslateMessage(msg);
    // The child's accelerators come before the frame's, so one key can mean something else while
    // that child is active.
    if (KMDIChildWnd* child = MDIGetActive()) {
        if (child->PreTranslateMessage(msg)) return true;
    }
    if (IsKeyboardMessage(msg->message)) {
        if (m_accelerators && ::TranslateAcceleratorW(Hwnd(), m_accelerators, msg)) return true;
        // The system's MDI keys, such as Ctrl+F4 and Ctrl+F6, come last, after both accelerator
        // tables have declined the key.
        if (!m_activeView && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && m_mdiClient)
            return ::TranslateMDISysAccel(m_mdiClient, msg) != 0;
    }
    return false;
}

// A minimized frame has no client area to divide, so its layout is left alone.
void KMDIFrameWnd::OnMDISize(WPARAM type, UINT, UINT) {
    // no default processing: it would move the client over the bars
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void KMDIFrameWnd::OnMDIDestroy() {
    OnDestroy();
    // Windows destroys the menu attached to a window along with it. Putting the default menu back
    // keeps a child's shared menu from going down with the frame.
    if (m_mdiClient && ::IsWindow(m_mdiClient) && m_defaultMenu != ::GetMenu(Hwnd()))
        ::SendMessageW(m_mdiClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(m_defaultMenu), 0);
}

// Affects minimized children only; it lines up their icons.
void KMDIFrameWnd::OnWindowArrange() { ::SendMessageW(m_mdiClient, WM_MDIICONARRANGE, 0, 0); }
void KMDIFrameWnd::OnWindowCascade() { ::SendMessageW(m_mdiClient, WM_MDICASCADE, 0, 0); }
// Horizontal tiling stacks wide windows above each other, vertical tiling sets them side by side.
void KMDIFrameWnd::OnWindowTileHorz() { ::SendMessageW(m_mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0); }
void KMDIFrameWnd::OnWindowTileVert() { ::SendMessageW(m_mdiClient, WM_MDITILE, MDITILE_VERTICAL, 0); }
// The commands are greyed as well when the only child is hidden and pseudo-inactive.
void KMDIFrameWnd::OnUpdateWindowCommand(KCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }

// ---- KMDIChildWnd ----------------------------------------------------------

K_BEGIN_MESSAGE_MAP(KMDIChildWnd, KFrameWnd)
    K_ON_MESSAGE(WM_NCCREATE, OnNcCreateChild)
    K_ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateChild)
    K_ON_MESSAGE(WM_NCACTIVATE, OnNcActivateChild)
    K_ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChangingChild)
    K_ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
    K_ON_WM_DESTROY(OnChildDestroy)
    K_ON_TOOLTIP_TEXT_CHILD(TTN_NEEDTEXTW, OnChildToolTipText)
    K_ON_TOOLTIP_TEXT_CHILD(TTN_NEEDTEXTA, OnChildToolTipText)
K_END_MESSAGE_MAP()

KMDIChildWnd::~KMDIChildWnd() = default;

// One resource id supplies the title, taken from the first line of its string, and the icon.
bool KMDIChildWnd::Create(UINT resourceId, DWORD style, KMDIFrameWnd* parentFrame) {
    KString title = kwin::detail::FirstLineOfString(resourceId);
    HICON icon = ::LoadIconW(ProgramModule(), MAKEINTRESOURCEW(resourceId));
    RegisterWindowClass(kMDIChildWindowClass, ::DefMDIChildProcW, 0, CS_HREDRAW | CS_VREDRAW,
                        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), icon, icon,
                        MAKEINTRESOURCEW(resourceId));
    return CreateMDI(kMDIChildWindowClass, title.GetString(), style, parentFrame);
}

bool KMDIChildWnd::CreateMDI(const wchar_t* className, const wchar_t* title, DWORD style, KMDIFrameWnd* parentFrame) {
    // Without a parent the main window is used, provided that it is an MDI frame.
    if (!parentFrame) parentFrame = dynamic_cast<KMDIFrameWnd*>(MainWindowObject());
    if (!parentFrame || !parentFrame->MDIClient()) return false;
    // Gives the client its current size before the system derives default positions from it.
    parentFrame->RecalcLayout();
    CREATESTRUCTW cs = {};
    cs.hInstance = ProgramModule();
    cs.hwndParent = parentFrame->Hwnd();
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    // PreCreateWindow may change class, title, instance and style, and these are copied below.
    // Position and size are not: the system chooses them.
    if (!PreCreateWindow(cs)) return false;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = cs.hInstance;
    mcs.x = CW_USEDEFAULT;
    mcs.y = CW_USEDEFAULT;
    mcs.cx = CW_USEDEFAULT;
    mcs.cy = CW_USEDEFAULT;
    // The window is made hidden and unmaximized, and shown further down according to the style the
    // caller passed.
    mcs.style = static_cast<DWORD>(cs.style) & ~(WS_VISIBLE | WS_MAXIMIZE);
    // The hook ties this object to the window created inside the next SendMessageW. It must
    // enclose that call alone, or another window could be bound to the object.
    HookWindowCreate(this, false);
    auto hwnd = reinterpret_cast<HWND>(
        ::SendMessageW(parentFrame->MDIClient(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    UnhookWindowCreate();
    // A window that was made but not bound to this object counts as failure.
    if (!hwnd || Hwnd() != hwnd) return false;
    // The window is shown before it is activated, and the menu is refreshed last, when the child's
    // final state is known.
    if (style & WS_VISIBLE) {
        ::BringWindowToTop(hwnd);
        if (style & WS_MINIMIZE)
            ::ShowWindow(hwnd, SW_SHOWMINIMIZED);
        else if (style & WS_MAXIMIZE)
            ::ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        else
            ::ShowWindow(hwnd, SW_SHOWNORMAL);
        ::SendMessageW(parentFrame->MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
        ::SendMessageW(parentFrame->MDIClient(), WM_MDIREFRESHMENU, 0, 0);
    }
    return true;
}

// Two steps up: the child's parent is the MDI client, whose parent is the frame. Null when either
// is missing or the frame is of another class.
KMDIFrameWnd* KMDIChildWnd::GetMDIFrame() const {
    HWND client = ::GetParent(Hwnd());
    return client ? dynamic_cast<KMDIFrameWnd*>(KWindow::FromHandle(::GetParent(client))) : nullptr;
}

// An MDI child has to be closed through its client, which then activates another child and updates
// the window list; a direct DestroyWindow call would bypass that.
bool KMDIChildWnd::DestroyWindow() {
    if (!Hwnd()) return false;
    ::SendMessageW(::GetParent(Hwnd()), WM_MDIDESTROY, reinterpret_cast<WPARAM>(Hwnd()), 0);
    return true;
}

LRESULT KMDIChildWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefMDIChildProcW(Hwnd(), msg, wParam, lParam);
}

// Accelerators are translated for the frame's window, not the child's. The command comes back
// through the frame's OnCommand, which offers it to the active child first.
bool KMDIChildWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_NCLBUTTONDOWN) CancelComboDropDown(msg->hwnd);
    KWindow::PreTranslateMessage(msg);
    if (IsKeyboardMessage(msg->message) && m_accelerators) {
        KMDIFrameWnd* frame = GetMDIFrame();
        if (frame && ::TranslateAcceleratorW(frame->Hwnd(), m_accelerators, msg)) return true;
    }
    return false;
}

// The client loses its sunken edge while a maximized child without an edge of its own fills it,
// and has it otherwise. A child that is not the active one changes nothing. True means that the
// edge changed, and only then is clientRect filled.
bool KMDIChildWnd::UpdateClientEdge(RECT* clientRect) {
    KMDIFrameWnd* frame = GetMDIFrame();
    if (!frame) return false;
    HWND client = frame->MDIClient();
    KMDIChildWnd* active = frame->MDIGetActive();
    if (active && active != this) return false;
    const LONG_PTR exStyle = ::GetWindowLongPtrW(client, GWL_EXSTYLE);
    const bool keepEdge =
        !active || (::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) || !::IsZoomed(Hwnd());
    const LONG_PTR wanted = keepEdge ? (exStyle | WS_EX_CLIENTEDGE) : (exStyle & ~WS_EX_CLIENTEDGE);
    // Also ends a nested call: the SetWindowPos below may resize a maximized child, which leads
    // back here, and the new style is already stored by then.
    if (wanted == exStyle) return false;
    ::RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    ::SetWindowLongPtrW(client, GWL_EXSTYLE, wanted);
    ::SetWindowPos(client, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOCOPYBITS);
    // Measured after the frame change, so the rectangle has the new size.
    if (clientRect) ::GetClientRect(client, clientRect);
    return true;
}

void KMDIChildWnd::ActivateFrame(int showCommand) {
    // Taken before the base call, to tell afterwards whether this call showed or hid the window.
    const bool wasVisible = ::IsWindowVisible(Hwnd()) != FALSE;
    KMDIFrameWnd* frame = GetMDIFrame();
    // -1 leaves the choice to this method: a child is maximized if the active one is, or if its
    // own style says so. A normal child passes -1 on to the base class.
    if (showCommand == -1) {
        bool maximized = false;
        if (frame) frame->MDIGetActive(&maximized);
        const LONG_PTR style = ::GetWindowLongPtrW(Hwnd(), GWL_STYLE);
        if (maximized || (style & WS_MAXIMIZE))
            showCommand = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            showCommand = SW_SHOWMINIMIZED;
    }
    KFrameWnd::ActivateFrame(showCommand);
    if (!frame) return;
    ::SendMessageW(frame->MDIClient(), WM_MDIREFRESHMENU, 0, 0);
    const bool visible = ::IsWindowVisible(Hwnd()) != FALSE;
    if (visible == wasVisible) return;
    // The client never saw this child as inactive, so it sends no WM_MDIACTIVATE when the child
    // reappears; the activation is carried out by hand.
    if (visible && m_pseudoInactive) {
        OnMDIActivate(true, this, nullptr);
    } else if (!visible) {
        // A child just hidden should not stay active, so the client is told to move to the next
        // one. If it still names this child, there was no other to take over.
        auto active = reinterpret_cast<HWND>(::SendMessageW(frame->MDIClient(), WM_MDIGETACTIVE, 0, 0));
        if (active == Hwnd()) {
            ::SendMessageW(frame->MDIClient(), WM_MDINEXT, 0, 0);
            active = reinterpret_cast<HWND>(::SendMessageW(frame->MDIClient(), WM_MDIGETACTIVE, 0, 0));
            if (active == Hwnd()) {
                OnMDIActivate(false, nullptr, this);
                // Must follow OnMDIActivate, which resets the flag.
                m_pseudoInactive = true;
            }
        }
    }
}

void KMDIChildWnd::OnMDIActivate(bool activate, KWindow* activated, KWindow* deactivated) {
    m_pseudoInactive = false;
    UpdateClientEdge(nullptr);
    KMDIFrameWnd* frame = GetMDIFrame();
    if (m_activeView) {
        if (activate) {
            // The view is told of its activation only while the frame is the thread's active
            // window.
            if (frame && ::GetActiveWindow() == frame->Hwnd()) NotifyView(m_activeView, true, m_activeView, nullptr);
        } else {
            NotifyView(m_activeView, false, activated, m_activeView);
        }
    }
    if (!frame) return;
    HWND client = frame->MDIClient();
    // When one child follows another, the new one installs its own menu and the old one only
    // refreshes. The default menu returns only when nothing takes over, that is, when activated is
    // null.
    if (m_sharedMenu && activate) {
        ::SendMessageW(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(m_sharedMenu),
                       reinterpret_cast<LPARAM>(KMDIFrameWnd::FindWindowMenu(m_sharedMenu)));
    } else if (m_sharedMenu && !activate && !activated) {
        ::SendMessageW(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(frame->DefaultMenu()), 0);
    } else {
        ::SendMessageW(client, WM_MDIREFRESHMENU, 0, 0);
    }
    ::DrawMenuBar(frame->Hwnd());
    (void)deactivated;
}

// Both children concerned receive this message, with the losing window in wParam and the gaining
// one in lParam; comparing with the own handle tells the two cases apart.
LRESULT KMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam) {
    auto deactivatedHwnd = reinterpret_cast<HWND>(wParam);
    auto activatedHwnd = reinterpret_cast<HWND>(lParam);
    const bool activate = activatedHwnd == Hwnd();
    OnMDIActivate(activate, KWindow::FromHandle(activatedHwnd), KWindow::FromHandle(deactivatedHwnd));
    return Default();
}

LRESULT KMDIChildWnd::OnNcCreateChild(WPARAM wParam, LPARAM lParam) {
    // A zero result ends the creation of the window.
    if (!Default()) return 0;
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    if (cs) {
        // Asked a second time because MDICREATESTRUCTW has no field for an extended style. Only
        // dwExStyle is taken from this call.
        PreCreateWindow(*cs);
        if (cs->dwExStyle) ::SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, cs->dwExStyle);
    }
    (void)wParam;
    return 1;
}

// A click anywhere in an inactive child activates it, unless the default answer refuses
// activation.
LRESULT KMDIChildWnd::OnMouseActivateChild(WPARAM, LPARAM) {
    LRESULT result = Default();
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
    if (KMDIFrameWnd* frame = GetMDIFrame()) {
        if (frame->MDIGetActive() != this)
            ::SendMessageW(frame->MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Hwnd()), 0);
    }
    return result;
}

LRESULT KMDIChildWnd::OnNcActivateChild(WPARAM, LPARAM) { return Default(); }

LRESULT KMDIChildWnd::OnWindowPosChangingChild(WPARAM, LPARAM lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pos && !(pos->flags & SWP_NOSIZE)) {
        RECT client;
        // A changed edge makes the proposed size of a maximized child out of date, so it is worked
        // out again from the new client area.
        if (UpdateClientEdge(&client) && ::IsZoomed(Hwnd())) {
            const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE));
            const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE));
            ::AdjustWindowRectEx(&client, style, FALSE, exStyle);
            // The child's frame lies outside the client area. For a client of 800 by 600 and a
            // frame of 8 pixels, 31 at the top, x is -8, y is -31, cx is 816 and cy is 639.
            pos->x = client.left;
            pos->y = client.top;
            pos->cx = client.right - client.left;
            pos->cy = client.bottom - client.top;
        }
    }
    return Default();
}

void KMDIChildWnd::OnChildDestroy() {
    // Runs while the window still has its parents, through which the frame is found.
    UpdateClientEdge(nullptr);
    OnDestroy();
}

bool KMDIChildWnd::OnChildToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    return OnToolTipText(id, header, result);
}
