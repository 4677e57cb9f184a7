/*
 * Shows one information balloon at a time, a popup cut to shape by a window region, and removes it
 * on input, a timeout or a change of activation. Show closes the previous balloon, fills the
 * shared state, lays the window out and only then installs the hooks and the timer. Closing goes
 * through DestroyWindow, whose WM_DESTROY releases hooks and timer and hands the focus back to the
 * target. The state is a single static record without a lock, and the hooks cover only the calling
 * thread, so calls belong on one thread with a message loop.
 */
#include "framework/KBalloonTip.h"

#include "framework/KGdi.h"
#include "framework/KSubclass.h"

#include <string>

namespace {

// Geometry of the balloon, in pixels.
constexpr int kMarginX = 12;     // text margin left and right; tail inset
constexpr int kMarginY = 10;     // text margin above and below
// The icon is 16 pixels wide, which leaves 5 before the text: the icon covers x 12 to 28 and the
// text starts at 33.
constexpr int kIconRoom = 21;    // extra width for the icon at the left
constexpr int kTailHeight = 25;  // the strip below the body that holds the tail
constexpr int kTailWidth = 25;
constexpr int kMinBodyHeight = 16;

// Apart from registered, the fields describe the balloon now up; null or 0 marks a hook or timer
// that is not set.
struct BalloonState {
    std::wstring text;
    HWND window = nullptr;
    HWND target = nullptr;
    HHOOK keyboardHook = nullptr;
    HHOOK mouseHook = nullptr;
    UINT_PTR timer = 0;
    bool registered = false;
};

BalloonState& State() {
    static BalloonState state;
    return state;
}

// The state of a balloon whose window went without its WM_DESTROY reaching
// the balloon (seen under Wine once the dialog that asked for it has ended) is
// dropped, hooks and timer with it, so that no dead window is reported shown.
void ForgetVanishedBalloon() {
    BalloonState& s = State();
    if (!s.window || IsWindow(s.window)) return;
    if (s.timer) KillTimer(nullptr, s.timer);
    if (s.keyboardHook) UnhookWindowsHookEx(s.keyboardHook);
    if (s.mouseHook) UnhookWindowsHookEx(s.mouseHook);
    // The window class outlives its windows, so its flag is carried over while the rest is reset.
    s = BalloonState{std::wstring(), nullptr, nullptr, nullptr, nullptr, 0, s.registered};
}

// A stock object, so it is never deleted.
HFONT BalloonFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HICON BalloonIcon() {
    static HICON icon = LoadIconW(nullptr, IDI_INFORMATION);
    return icon;
}

// Fires once in effect: closing the balloon kills the timer in WM_DESTROY.
void CALLBACK OnCloseTimer(HWND, UINT, UINT_PTR, DWORD) {
    GuardedCall([] {
        KBalloonTip::Close();
        return LRESULT(0);
    });
}

bool ClosesAndSwallows(WPARAM key) {
    switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return true;
    default:
        return key >= VK_F1 && key <= VK_F24;
    }
}

LRESULT KeyboardHookBody(int code, WPARAM wParam, LPARAM lParam) {
    BalloonState& s = State();
    // Bit 31 is set when a key is released. Releases pass untouched, so letting go of the key that
    // led to the balloon does not close it; a modifier pressed alone does not either.
    bool goingDown = (lParam & 0x80000000) == 0;
    if (code < 0 || !goingDown || wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU)
        return CallNextHookEx(s.keyboardHook, code, wParam, lParam);
    if (ClosesAndSwallows(wParam)) {
        KBalloonTip::Close();
        // A nonzero result keeps the key from its window, so Escape removes the balloon without
        // also cancelling the dialog beneath.
        return 1;
    }
    // The chain is called before Close, which unhooks this very hook and clears its handle.
    LRESULT result = CallNextHookEx(s.keyboardHook, code, wParam, lParam);
    KBalloonTip::Close();
    return result;
}

LRESULT MouseHookBody(int code, WPARAM wParam, LPARAM lParam) {
    // The chain's result is returned unchanged, so a click that closes the balloon still reaches
    // the window it was meant for.
    LRESULT result = CallNextHookEx(State().mouseHook, code, wParam, lParam);
    if (code >= 0) {
        switch (wParam) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_MOUSEWHEEL:
            KBalloonTip::Close();
            break;
        default:
            break;
        }
    }
    return result;
}

// The hooks run inside the system's input handling: nothing may unwind through it.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&] { return KeyboardHookBody(code, wParam, lParam); });
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&] { return MouseHookBody(code, wParam, lParam); });
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // GetWindowRgn copies into an existing region, hence the empty one. Its window coordinates
    // serve for the client dc because the popup has no border or caption.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && GetWindowRgn(hwnd, region) != ERROR) {
        FillRgn(dc, region, GetSysColorBrush(COLOR_WINDOW));
        FrameRgn(dc, region, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
    }
    if (region) DeleteObject(region);
    DrawIconEx(dc, kMarginX, kMarginY, BalloonIcon(), 16, 16, 0, nullptr, DI_NORMAL);
    RECT client;
    GetClientRect(hwnd, &client);
    client.left = kMarginX + kIconRoom;
    client.top = kMarginY;
    KSelectObject useFont(dc, BalloonFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring& text = State().text;
    // Font and flags must match the measuring call in LayOut, or the text no longer fits the
    // computed width.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_LEFT | DT_NOPREFIX);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    useFont.Restore();
    EndPaint(hwnd, &ps);
}

LRESULT BalloonProcBody(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
    case WM_MOUSEACTIVATE:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MENUCOMMAND:
    case WM_ENTERMENULOOP:
        // DestroyWindow runs the WM_DESTROY case before it returns. MA_NOACTIVATE then stops the
        // click from activating a window that is gone.
        DestroyWindow(hwnd);
        return message == WM_MOUSEACTIVATE ? MA_NOACTIVATE : 0;
    case WM_DESTROY: {
        BalloonState& s = State();
        if (s.timer) KillTimer(nullptr, s.timer);
        s.timer = 0;
        if (s.keyboardHook) UnhookWindowsHookEx(s.keyboardHook);
        if (s.mouseHook) UnhookWindowsHookEx(s.mouseHook);
        s.keyboardHook = s.mouseHook = nullptr;
        // SetFocus sends messages at once, and their handlers may call back into the balloon. The
        // target is therefore copied out and the state emptied first, so that they find no
        // balloon.
        HWND target = s.target;
        s.target = nullptr;
        s.window = nullptr;
        s.text.clear();
        if (target && IsWindow(target)) SetFocus(target);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK BalloonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&] { return BalloonProcBody(hwnd, message, wParam, lParam); });
}

bool RegisterBalloonClass() {
    BalloonState& s = State();
    if (s.registered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BalloonProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = KBalloonTip::kClassName;
    // An existing class counts as success. A real failure leaves the flag false, and the next Show
    // tries again.
    s.registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return s.registered;
}

// Sizes the balloon for its text, puts the tail's tip on the point within the
// work area, cuts the window to the balloon's outline and shows it.
void LayOut(HWND hwnd, POINT tip) {
    const std::wstring& text = State().text;
    RECT measured = {0, 0, 0, 0};
    KClientDC windowDc(hwnd);
    HDC dc = windowDc.Dc();
    KSelectObject useFont(dc, BalloonFont());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    useFont.Restore();
    int textWidth = measured.right - measured.left;
    int textHeight = measured.bottom - measured.top;
    int bodyHeight = textHeight + 2 * kMarginY;
    if (bodyHeight < kMinBodyHeight) bodyHeight = kMinBodyHeight;
    // A text of 100 by 13 pixels gives cx = 100 + 24 + 21 = 145, a body height of 33 and cy = 58.
    int cx = textWidth + 2 * kMarginX + kIconRoom;
    int cy = bodyHeight + kTailHeight;

    RECT bounds;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0);
    InflateRect(&bounds, -kMarginX, -kMarginY);
    // The tail's tip lies kMarginX in from the right edge and kMarginY above the bottom. For the
    // 145 by 58 balloon and the point (500, 300), x is 367 and y is 252, which puts the tip at
    // (367 + 133, 252 + 48), exactly on the point.
    int x = tip.x - cx + kMarginX;
    int y = tip.y - cy + kMarginY;
    bool tailLeft = false;
    if (x < bounds.left) {
        x = bounds.left;
        // With no room to the left of the point, the body starts at the border and the tail moves
        // to its left end.
        tailLeft = true;
    }
    if (y < bounds.top) y = bounds.top;
    if (x + cx > bounds.right) x = bounds.right - cx;
    if (y + cy > bounds.bottom) y = bounds.bottom - cy;

    HRGN body = CreateRoundRectRgn(0, 0, cx, bodyHeight, 12, 10);
    POINT tail[3];
    if (tailLeft) {
        // The tail starts kMarginY inside the body, so the two regions overlap and merge into one
        // outline without a seam.
        tail[0] = {kMarginX, bodyHeight - kMarginY};
        tail[1] = {kMarginX + kTailWidth, bodyHeight + kTailHeight - kMarginY};
        tail[2] = {kMarginX + kTailWidth, bodyHeight - kMarginY};
    } else {
        tail[0] = {cx - kMarginX, bodyHeight - kMarginY};
        tail[1] = {cx - kMarginX, bodyHeight + kTailHeight - kMarginY};
        tail[2] = {cx - kMarginX - kTailWidth, bodyHeight - kMarginY};
    }
    HRGN tailRegion = CreatePolygonRgn(tail, 3, ALTERNATE);
    CombineRgn(body, body, tailRegion, RGN_OR);
    DeleteObject(tailRegion);
    SetWindowRgn(hwnd, body, TRUE);  // the window owns the region from here on
    // Showing comes after the region is set, so the bare rectangle never appears. SWP_NOACTIVATE
    // matters because WM_ACTIVATE makes the balloon destroy itself.
    SetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

}  // namespace

void KBalloonTip::Show(HWND target, const wchar_t* text, int seconds, const POINT* at) {
    // A call without target or text returns before Close, so a balloon already up stays.
    if (!target || !text || !*text) return;
    Close();
    if (!RegisterBalloonClass()) return;
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return;
    BalloonState& s = State();
    // The state must be filled before LayOut, which measures the stored text.
    s.window = hwnd;
    s.target = target;
    s.text = text;
    POINT tip;
    if (at) {
        // The point is in screen coordinates, like the target's centre used in its absence.
        tip = *at;
    } else {
        RECT r;
        GetWindowRect(target, &r);
        tip = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    LayOut(hwnd, tip);
    DWORD thread = GetCurrentThreadId();
    // The balloon does not take the focus, so keys go to other windows and only a hook sees them.
    s.keyboardHook = SetWindowsHookExW(WH_KEYBOARD, KeyboardHook, nullptr, thread);
    s.mouseHook = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, thread);
    // With 0 or fewer seconds the balloon has no time limit. A timer without a window gets its id
    // from the system, and KillTimer needs that id later.
    if (seconds > 0) s.timer = SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000u, OnCloseTimer);
}

void KBalloonTip::Close() {
    ForgetVanishedBalloon();
    // WM_DESTROY has cleared the state when this returns, so Show can start afresh; without a
    // balloon nothing happens.
    if (State().window) DestroyWindow(State().window);
}

HWND KBalloonTip::Window() {
    ForgetVanishedBalloon();
    return State().window;
}

HWND KBalloonTip::Target() {
    ForgetVanishedBalloon();
    return State().target;
}

// The pointer leads into the shared state and holds only until the balloon closes or is replaced.
const wchar_t* KBalloonTip::Text() {
    ForgetVanishedBalloon();
    return State().window ? State().text.c_str() : L"";
}
