#include "viewer/ZoomWindow.h"

#include <imm.h>

#include <cmath>

namespace zoomwindow {

using bookgeometry::KindOf;
using bookgeometry::PageKind;

int ZoomPageAt(const Spread& s, int x, int y) {
    const auto& l = s.layout;
    if (!l.ok || s.turning || l.printedWidth <= 0 || l.printedHeight <= 0) return bookgeometry::kNothing;
    const long long left = l.printedX, spine = left + l.printedWidth, right = left + 2LL * l.printedWidth;
    if (x < left || x >= right || y < l.printedY || y >= static_cast<long long>(l.printedY) + l.printedHeight)
        return bookgeometry::kNothing;
    const bookgeometry::Slots slots = bookgeometry::SlotsFor(s.position, s.rightToLeft);
    const int index = x < spine ? slots.left : slots.right;
    return KindOf(index, s.pageCount) == PageKind::Page ? index : bookgeometry::kNothing;
}

bool ZoomSize(int clientWidth, int printedWidth, int printedHeight, int* width, int* height) {
    *width = *height = 0;
    if (printedWidth <= 0 || printedHeight <= 0 || clientWidth - kMargin <= 0) return false;
    const double k = static_cast<double>(clientWidth - kMargin) / printedWidth;
    const double w = std::floor(printedWidth * k + 0.5), h = std::floor(printedHeight * k + 0.5);
    if (w < 1 || h < 1 || w > kMaxZoomSide || h > kMaxZoomSide || w * h > static_cast<double>(kMaxZoomPixels))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

int WheelPixels(int delta, UINT lines, int pageSize) {
    if (lines == WHEEL_PAGESCROLL) return MulDiv(-delta, 1, WHEEL_DELTA) * pageSize;
    return MulDiv(-delta, static_cast<int>(lines), WHEEL_DELTA) * kLineStep;
}

namespace {

ZoomOwner* OwnerOf(HWND window) { return reinterpret_cast<ZoomOwner*>(::GetWindowLongPtrA(window, 0)); }

UINT WheelLines() {
    // Asked once per run; 3 when the system does not answer.
    static const UINT lines = [] {
        UINT value = 3;
        if (!::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &value, 0)) value = 3;
        return value;
    }();
    return lines;
}

void Confine(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    ::ClipCursor(&r);
}

void DropBitmap(ZoomState& z) {
    if (z.bitmap) {
        ::SelectObject(z.memory, z.replaced);
        ::DeleteObject(z.bitmap);
        z.bitmap = nullptr;
        z.replaced = nullptr;
    }
    z.width = z.height = 0;
}

void SetScrollRange(HWND window, int contentHeight) {
    RECT client;
    ::GetClientRect(window, &client);
    const int clientHeight = client.bottom - client.top;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    if (clientHeight < contentHeight) {
        si.nMin = 0;
        si.nMax = contentHeight - 1;
        si.nPage = static_cast<UINT>(clientHeight);
        si.nPos = 0;
        ::SetScrollInfo(window, SB_VERT, &si, TRUE);
        ::EnableScrollBar(window, SB_VERT, ESB_ENABLE_BOTH);
    } else {
        si.nMin = 0;
        si.nMax = 0;
        si.nPage = 0;
        si.nPos = 0;
        ::SetScrollInfo(window, SB_VERT, &si, TRUE);
        ::EnableScrollBar(window, SB_VERT, ESB_DISABLE_BOTH);
    }
}

void ScrollBy(HWND window, int request, int amount) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!::GetScrollInfo(window, SB_VERT, &si)) return;
    long long pos = si.nPos;
    switch (request) {
    case SB_LINEUP:
        pos -= kLineStep;
        break;
    case SB_LINEDOWN:
        pos += kLineStep;
        break;
    case SB_PAGEUP:
        pos -= si.nPage;
        break;
    case SB_PAGEDOWN:
        pos += si.nPage;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = si.nTrackPos;
        break;
    case -1:
        pos += amount;
        break;  // the wheel
    default:
        return;
    }
    const long long most = static_cast<long long>(si.nMax) - si.nPage + 1;
    if (pos > most) pos = most;
    if (pos < si.nMin) pos = si.nMin;
    if (pos == si.nPos) return;
    const int diff = static_cast<int>(pos) - si.nPos;
    si.fMask = SIF_POS;
    si.nPos = static_cast<int>(pos);
    ::SetScrollInfo(window, SB_VERT, &si, TRUE);
    ::ScrollWindow(window, 0, -diff, nullptr, nullptr);
    ::UpdateWindow(window);
}

void OnSize(HWND window, ZoomOwner* owner) {
    ZoomState& z = owner->zoom;
    Confine(window);
    DropBitmap(z);
    if (!z.memory) z.memory = ::CreateCompatibleDC(nullptr);
    RECT client;
    ::GetClientRect(window, &client);
    int w = 0, h = 0;
    if (z.memory && ZoomSize(client.right - client.left, owner->PrintedWidth(), owner->PrintedHeight(), &w, &h)) {
        z.bitmap = owner->RenderPage(z.page, w, h);
        if (z.bitmap) {
            z.replaced = ::SelectObject(z.memory, z.bitmap);
            z.width = w;
            z.height = h;
        }
    }
    SetScrollRange(window, z.height + kMargin);
}

void OnPaint(HWND window, ZoomOwner* owner) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    RECT client;
    ::GetClientRect(window, &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    const ZoomState& z = owner->zoom;
    if (z.bitmap) {
        const int pos = ::GetScrollPos(window, SB_VERT);
        ::SetViewportOrgEx(dc, 0, -pos, nullptr);
        ::BitBlt(dc, (client.right - z.width) / 2, kTop, z.width, z.height, z.memory, 0, 0, SRCCOPY);
    }
    ::EndPaint(window, &ps);
}

void OnDestroy(ZoomOwner* owner) {
    ZoomState& z = owner->zoom;
    z.window = nullptr;
    if (owner->AutoTurnOn()) owner->SetSuspended(false);
    DropBitmap(z);
    if (z.memory) ::DeleteDC(z.memory);
    z.memory = nullptr;
    z.page = bookgeometry::kNothing;
    ::ClipCursor(nullptr);
    owner->ShowPanel(true);
}

LRESULT CALLBACK ZoomProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        ::SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    ZoomOwner* owner = OwnerOf(window);
    if (!owner) return ::DefWindowProcA(window, message, wp, lp);
    switch (message) {
    case WM_CREATE:
        owner->zoom.window = window;
        owner->ShowPanel(false);
        return 0;
    case WM_SIZE:
        OnSize(window, owner);
        return 0;
    case WM_PAINT:
        OnPaint(window, owner);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            ::SetCursor(owner->ZoomCursor());
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) ::SetFocus(window);
        return 0;
    case WM_SETFOCUS:
        Confine(window);
        return 0;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        // A message box, Alt+Tab or another window taking the input: the
        // cursor is not left confined to a window the user cannot reach.
        ::ClipCursor(nullptr);
        break;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) {
            ::DestroyWindow(window);
            return 0;
        }
        if (wp == VK_UP || wp == VK_DOWN) {
            ScrollBy(window, wp == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        ::DestroyWindow(window);
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(window);
        return 0;
    case WM_VSCROLL:
        ScrollBy(window, LOWORD(wp), 0);
        return 0;
    case WM_MOUSEWHEEL: {
        if (GET_KEYSTATE_WPARAM(wp) & (MK_SHIFT | MK_CONTROL)) return 1;
        if (::GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_PAGE;
            ::GetScrollInfo(window, SB_VERT, &si);
            ScrollBy(window, -1, WheelPixels(GET_WHEEL_DELTA_WPARAM(wp), WheelLines(), static_cast<int>(si.nPage)));
        }
        return 0;
    }
    case WM_DESTROY:
        OnDestroy(owner);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, wp, lp);
}

}  // namespace

bool RegisterViewerClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (::GetClassInfoExA(instance, name, &wc)) return true;
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOWFRAME);
    wc.lpszClassName = name;
    return ::RegisterClassExA(&wc) != 0;
}

bool RegisterZoomClass(HINSTANCE instance) {
    return RegisterViewerClass(instance, kClassName, ZoomProc, nullptr, nullptr);
}

bool OpenZoom(ZoomOwner* owner, const Spread& spread, int x, int y) {
    if (owner->zoom.window) return false;
    const int page = ZoomPageAt(spread, x, y);
    if (page == bookgeometry::kNothing) return false;
    if (owner->AutoTurnOn()) owner->SetSuspended(true);
    owner->zoom.page = page;
    const HWND parent = owner->OwnerWindow();
    const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    if (!RegisterZoomClass(instance)) return false;
    const HWND window = ::CreateWindowExA(
        0, kClassName, kTitle, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL, 0, 0,
        ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), parent, nullptr, instance, owner);
    if (!window) {
        if (owner->AutoTurnOn()) owner->SetSuspended(false);
        owner->zoom.page = bookgeometry::kNothing;
        return false;
    }
    ::ImmAssociateContext(window, nullptr);
    ::SetFocus(window);
    return true;
}

}  // namespace zoomwindow
