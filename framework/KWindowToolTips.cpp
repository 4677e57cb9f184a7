// Tool tips of windows: one tool-tip control per thread, owned by the
// top-level window under the mouse; a window that enables tool tips says which
// of its children is under the mouse (OnToolHitTest) and the control is told
// about that one tool only.
#include "framework/KWindow.h"

#include "framework/KWindowUtil.h"

#include <cstdlib>

namespace {

// The size of the structure's first layout, which older common controls accept too; they refuse a
// tool that announces a larger structure.
const UINT kToolInfoSize = TTTOOLINFOW_V1_SIZE;
// Both bits are private to this code: they travel in uFlags from a hit test and are stripped
// before a tool goes to the control.
constexpr UINT kFlagNotButton = 0x80000000u;
constexpr UINT kFlagAlwaysTip = 0x40000000u;

// The thread's tool-tip control.
class KToolTipCtrl : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    // The owner is passed as the parent and also kept as the owner override, so that
    // FilterToolTipMessage can later tell whether the control still belongs to the right top-level
    // window.
    bool CreateFor(HWND top, DWORD style) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&icc);
        SetOwnerOverride(top);
        return Create(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, top, nullptr);
    }
    HWND Owner() const { return OwnerOverride(); }

private:
    LRESULT OnEnable(WPARAM wParam, LPARAM) {
        ::SendMessageW(Hwnd(), TTM_ACTIVATE, wParam, 0);
        return 0;
    }
    // Answers which window counts as being under the screen point. WindowFromPoint passes over
    // disabled windows, so the children of the window it finds are searched once more; this lets
    // disabled controls have tips.
    LRESULT OnWindowFromPoint(WPARAM, LPARAM lParam) {
        POINT pt = *reinterpret_cast<POINT*>(lParam);
        HWND hwnd = ::WindowFromPoint(pt);
        if (!hwnd) return 0;
        // A drop-down combo box answers for its edit.
        if (HWND parent = ::GetParent(hwnd); parent && IsComboBoxOfStyle(parent, CBS_DROPDOWN))
            return reinterpret_cast<LRESULT>(parent);
        // A disabled child at the point answers for its parent.
        POINT client = pt;
        ::ScreenToClient(hwnd, &client);
        if (HWND child = ::ChildWindowFromPointEx(hwnd, client, CWP_SKIPINVISIBLE); child && child != hwnd)
            return reinterpret_cast<LRESULT>(child);
        return reinterpret_cast<LRESULT>(hwnd);
    }
};

K_BEGIN_MESSAGE_MAP(KToolTipCtrl, KWindow)
    K_ON_MESSAGE(WM_ENABLE, OnEnable)
    K_ON_MESSAGE(TTM_WINDOWFROMPOINT, OnWindowFromPoint)
K_END_MESSAGE_MAP()

struct TipThreadState {
    KWindowBase* lastHitWindow = nullptr;
    int lastHitCode = -1;
    TOOLINFOW lastTool{};  // cbSize 0 until a tool was registered
    // Owned here: freed by the destructor, or by FilterToolTipMessage when the top-level window
    // changes.
    KToolTipCtrl* toolTip = nullptr;

    TipThreadState() = default;
    // A copy would delete the same control a second time.
    TipThreadState(const TipThreadState&) = delete;
    TipThreadState& operator=(const TipThreadState&) = delete;
    ~TipThreadState() {
        if (toolTip) {
            toolTip->DestroyWindow();
            delete toolTip;
        }
    }
};

TipThreadState& TipState() {
    // Kept per thread because a window can be destroyed only by the thread that made it.
    thread_local TipThreadState state;
    return state;
}

// The control identifies a tool by hwnd and uId together, so the query, the add and the delete of
// a window's own tool must use this same pair.
TOOLINFOW WindowTool(HWND hwnd) {
    TOOLINFOW ti{};
    ti.cbSize = kToolInfoSize;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    return ti;
}

// The control matches tools by window, so it gets a copy of the message with hwnd set to the
// window under the mouse. Client coordinates must then be recomputed: with the target's client
// origin at (300, 200), a screen point of (310, 225) becomes lParam (10, 25). Non-client messages
// carry screen coordinates and keep their lParam.
void RelayToolTipEvent(HWND toolTip, const MSG* msg) {
    MSG copy = *msg;
    POINT pt = msg->pt;
    HWND target =
        reinterpret_cast<HWND>(::SendMessageW(toolTip, TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&pt)));
    if (target) copy.hwnd = target;
    if (copy.message >= WM_MOUSEFIRST && copy.message <= WM_MBUTTONDBLCLK && target) {
        POINT client = msg->pt;
        ::ScreenToClient(target, &client);
        copy.lParam = MAKELPARAM(client.x, client.y);
    }
    ::SendMessageW(toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
}

bool AnyMouseButtonDown() {
    return (::GetKeyState(VK_LBUTTON) | ::GetKeyState(VK_RBUTTON) | ::GetKeyState(VK_MBUTTON)) & 0x8000;
}

}  // namespace

bool KWindow::EnableToolTips(bool enable) {
    if (!enable && m_toolTipsEnabled) {
        TipThreadState& tips = TipState();
        if (tips.lastHitWindow == this) CancelToolTips(true);
        if (tips.toolTip && tips.toolTip->Hwnd()) {
            TOOLINFOW ti = WindowTool(Hwnd());
            ::SendMessageW(tips.toolTip->Hwnd(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        }
        if (tips.lastHitWindow == this) {
            tips.lastHitWindow = nullptr;
            tips.lastHitCode = -1;
        }
    }
    m_toolTipsEnabled = enable;
    return true;
}

// Switches the control off but keeps it and its tools. The tip stays away while the mouse remains
// on the same tool, since FilterToolTipMessage activates the control only when the hit changes.
void KWindow::CancelToolTips(bool) {
    TipThreadState& tips = TipState();
    if (tips.toolTip && tips.toolTip->Hwnd()) ::SendMessageW(tips.toolTip->Hwnd(), TTM_ACTIVATE, FALSE, 0);
}

int KWindow::OnToolHitTest(int x, int y, TOOLINFOW* info) {
    HWND child = ChildWindowFromPoint(Hwnd(), x, y);
    if (!child) return -1;
    const int id = static_cast<unsigned short>(::GetDlgCtrlID(child));
    if (info && info->cbSize >= kToolInfoSize) {
        info->hwnd = Hwnd();
        info->uId = reinterpret_cast<UINT_PTR>(child);
        info->uFlags |= TTF_IDISHWND;
        // The control asks for the text when it needs it, through a notification to info->hwnd.
        info->lpszText = LPSTR_TEXTCALLBACKW;
        if (!(::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) info->uFlags |= kFlagNotButton | TTF_CENTERTIP;
    }
    return id;
}

// Mouse moves and button releases choose the tool, while key and button presses hide the tip. The
// hit is compared with the thread's last one: going from child id 5 to id 7 registers a new tool
// and wakes the control, while a further move within 7 is only relayed.
void KWindow::FilterToolTipMessage(MSG* msg) {
    const UINT m = msg->message;
    TipThreadState& tips = TipState();
    const bool mouseMoveOrUp =
        m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE || m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
    // The nearest window object from the message's window up; it owns the
    // tips when it has them enabled. Plain controls without an object (the
    // children the tips are about) are passed over.
    KWindow* owner = nullptr;
    for (HWND up = msg->hwnd; up; up = ::GetParent(up)) {
        KWindow* w = FromHandle(up);
        if (!w) continue;
        if (w->m_toolTipsEnabled) owner = w;
        break;
    }
    if (mouseMoveOrUp) {
        // Nothing changes while a button is held, as in a drag; the button-up messages are let in
        // above so that the tip can be chosen right after it.
        if (AnyMouseButtonDown()) return;
        if (owner != this) {
            if (!owner) {
                tips.lastHitWindow = nullptr;
                tips.lastHitCode = -1;
            }
            return;
        }
        HWND top = GetTopLevelAncestor();
        // The control is owned by one top-level window, so another one needs a new control.
        // lastTool is reset as well, because it was registered with the old control.
        if (tips.toolTip && tips.toolTip->Owner() != top) {
            tips.toolTip->DestroyWindow();
            delete tips.toolTip;
            tips.toolTip = nullptr;
            tips.lastTool = TOOLINFOW{};
        }
        if (!tips.toolTip) {
            auto* control = new KToolTipCtrl();
            if (!control->CreateFor(top, TTS_ALWAYSTIP)) {
                delete control;
                return;
            }
            ::SendMessageW(control->Hwnd(), TTM_ACTIVATE, FALSE, 0);
            tips.toolTip = control;
        }
        HWND tipHwnd = tips.toolTip->Hwnd();
        TOOLINFOW self = WindowTool(Hwnd());
        if (!::SendMessageW(tipHwnd, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&self))) {
            self = WindowTool(Hwnd());
            ::SendMessageW(tipHwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&self));
        }
        POINT pt = msg->pt;
        ::ScreenToClient(Hwnd(), &pt);
        TOOLINFOW hitInfo{};
        // Must be set before the test: OnToolHitTest fills in only a structure that announces
        // enough room.
        hitInfo.cbSize = kToolInfoSize;
        const int hit = OnToolHitTest(pt.x, pt.y, &hitInfo);
        KWindowBase* hitWindow = hit == -1 ? nullptr : this;
        if (hit != tips.lastHitCode || hitWindow != tips.lastHitWindow) {
            if (hit == -1) {
                ::SendMessageW(tipHwnd, TTM_ACTIVATE, FALSE, 0);
            } else {
                // The registered copy loses the private flags; hitInfo keeps them for lastTool,
                // where OnActivateTopLevel looks for kFlagAlwaysTip.
                TOOLINFOW reg = hitInfo;
                reg.uFlags &= ~(kFlagNotButton | kFlagAlwaysTip);
                ::SendMessageW(tipHwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&reg));
                if ((hitInfo.uFlags & kFlagAlwaysTip) || IsTopParentActive()) {
                    ::SendMessageW(tipHwnd, TTM_ACTIVATE, TRUE, 0);
                    ::SetWindowPos(tipHwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
                }
            }
            RelayToolTipEvent(tipHwnd, msg);
            if (tips.lastTool.cbSize) {
                TOOLINFOW old = tips.lastTool;
                old.uFlags &= ~(kFlagNotButton | kFlagAlwaysTip);
                ::SendMessageW(tipHwnd, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&old));
            }
            tips.lastHitWindow = hitWindow;
            tips.lastHitCode = hit;
            tips.lastTool = hit == -1 ? TOOLINFOW{} : hitInfo;
        } else if (hit != -1) {
            RelayToolTipEvent(tipHwnd, msg);
        }
        // A text that is neither the callback marker nor a resource string is heap memory handed
        // over by the hit test, so it must come from malloc. The control keeps its own copy of a
        // tool's text.
        if (hitInfo.lpszText != LPSTR_TEXTCALLBACKW && !hitInfo.hinst && hitInfo.lpszText) free(hitInfo.lpszText);
        return;
    }
    if (!m_toolTipsEnabled || owner != this) return;
    if (m >= WM_KEYFIRST && m <= WM_KEYLAST) {
        CancelToolTips(true);
        return;
    }
    switch (m) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        CancelToolTips(false);
        break;
    default:
        break;
    }
}

LRESULT KWindow::OnActivateTopLevel(WPARAM wParam, LPARAM) {
    // A low word of 0 is WA_INACTIVE. The tip then goes away unless the last tool carries
    // kFlagAlwaysTip, the flag that also lets a tip appear while the top-level window is inactive.
    if (LOWORD(wParam) == 0) {
        TipThreadState& tips = TipState();
        if (!(tips.lastTool.cbSize && (tips.lastTool.uFlags & kFlagAlwaysTip))) CancelToolTips(true);
    }
    return 0;
}
