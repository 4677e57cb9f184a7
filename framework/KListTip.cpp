/*
 * Shows one popup window over a list cell whose text is too wide for it. Create must come first;
 * Show then measures the text, places the window, draws it and takes the mouse capture, so that
 * moves and clicks elsewhere on the thread's windows still reach Handle. Handle ends the display
 * through Hide and passes the input on: keys to the owner, mouse messages through HandOn. A null
 * m_hwnd marks the state without a window, in which Show and Hide do nothing.
 */
#include "framework/KListTip.h"

#include "framework/KGdi.h"
#include "framework/KSubclass.h"
#include "framework/KWindowUtil.h"

namespace {

// The window under a screen point, the owner standing in for the tip itself.
HWND TargetAt(POINT screen, HWND tip, HWND owner) {
    HWND under = ::WindowFromPoint(screen);
    return !under || under == tip ? owner : under;
}

}  // namespace

bool KListTip::Create(HWND owner) {
    Destroy();
    m_owner = owner;
    if (!RegisterWindowClass(kClassName, &WindowProcedure, 0, CS_SAVEBITS, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1),
                             nullptr, nullptr, nullptr))
        return false;
    m_hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                               nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hwnd) return false;
    ::SetLastError(0);
    ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // SetWindowLongPtrW returns the former value, which is 0 here even on success, so only the
    // error code, cleared beforehand, tells a failure.
    if (::GetLastError() != 0) {
        ::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return false;
    }
    return true;
}

void KListTip::Destroy() {
    if (m_hwnd) {
        HWND hwnd = m_hwnd;
        // Cleared before DestroyWindow, like the user data, so messages sent during destruction
        // find no tip and get default processing.
        m_hwnd = nullptr;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (::GetCapture() == hwnd) ::ReleaseCapture();
        ::DestroyWindow(hwnd);
    }
}

bool KListTip::IsVisible() const { return m_hwnd && ::IsWindowVisible(m_hwnd); }

void KListTip::Hide() {
    if (!m_hwnd) return;
    if (::GetCapture() == m_hwnd) ::ReleaseCapture();
    ::ShowWindow(m_hwnd, SW_HIDE);
}

void KListTip::Show(RECT cell, const wchar_t* text, int inset) {
    // A visible tip is left as it is, so a caller changing cells must call Hide first. GetFocus is
    // null when no window of this thread has the focus, and the tip then stays hidden.
    if (!m_hwnd || ::IsRectEmpty(&cell) || !text || !*text || IsVisible() || !::GetFocus()) return;
    const int width = cell.right - cell.left;
    const int height = cell.bottom - cell.top;
    // The cell in the tip's client coordinates: the window starts inset pixels right of the cell
    // and its border adds one more. A cell 100 wide and 18 high with inset 4 gives {-5, -1, 96,
    // 19}.
    m_keepRect = RECT{-inset - 1, -1, width - inset, height + 1};
    POINT topLeft{cell.left, cell.top};
    ::ClientToScreen(m_owner, &topLeft);
    HFONT font = GetWindowFont(m_owner);
    SIZE size{};
    if (KClientDC windowDc(m_hwnd); HDC dc = windowDc.Dc()) {
        KSelectObject selection(dc, font);
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        selection.Restore();
    }
    // Text that fits needs no tip: with width 100 and inset 4, a text of 89 pixels gives 89 + 8 +
    // 3 = 100 and returns, one of 90 goes on.
    if (size.cx + 2 * inset + 3 <= width) return;
    m_text = text;
    ::SetWindowPos(m_hwnd, HWND_TOPMOST, topLeft.x + inset, topLeft.y, size.cx + 3, height,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Draws at once instead of waiting for WM_PAINT, which comes after other queued messages;
    // later repaints use m_text.
    if (KClientDC windowDc(m_hwnd); HDC dc = windowDc.Dc()) {
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        KSelectObject selection(dc, font);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        ::DrawTextW(dc, m_text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
        ::SetBkMode(dc, oldMode);
        selection.Restore();
    }
    ::SetCapture(m_hwnd);
}

LRESULT CALLBACK KListTip::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT {
        auto* tip = reinterpret_cast<KListTip*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!tip) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        return tip->Handle(msg, wParam, lParam);
    });
}

// Posts client coordinates when the point hits the target's client area, else screen coordinates
// with the hit-test code. Callers hide the tip first, so that WindowFromPoint finds what lies
// beneath it.
void KListTip::HandOn(UINT clientMsg, UINT nonClientMsg, WPARAM keys, LPARAM point) {
    // The casts keep the sign: under capture, points left of or above the tip are negative.
    POINT screen{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    ::ClientToScreen(m_hwnd, &screen);
    HWND target = TargetAt(screen, m_hwnd, m_owner);
    const LRESULT hit = ::SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTCLIENT) {
        POINT client = screen;
        ::ScreenToClient(target, &client);
        ::PostMessageW(target, clientMsg, keys, MAKELPARAM(client.x, client.y));
    } else {
        ::PostMessageW(target, nonClientMsg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
    }
}

LRESULT KListTip::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = m_hwnd;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        KSelectObject selection(dc, GetWindowFont(m_owner));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        ::DrawTextW(dc, m_text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
        selection.Restore();
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (!::PtInRect(&m_keepRect, p)) {
            Hide();
            HandOn(WM_MOUSEMOVE, WM_NCMOUSEMOVE, wParam, lParam);
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        Hide();
        ::PostMessageW(m_owner, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        Hide();
        const UINT nonClient = msg == WM_LBUTTONDOWN   ? WM_NCLBUTTONDOWN
                               : msg == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN
                                                       : WM_NCMBUTTONDOWN;
        HandOn(msg, nonClient, wParam, lParam);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}
