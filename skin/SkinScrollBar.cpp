/*
 * Draws and drives a scroll-bar control with the theme's pictures. Messages enter WindowProc:
 * painting goes through Draw, which refreshes the layout in m_bar and hands it to the window
 * skin's drawing, while a press goes to TrackScrollBar, which holds on to it until the drag or
 * repeat is over. Both work on m_bar, so its layout must be fresh before a press is tracked and
 * must be left alone while the thumb is dragged.
 */
#include "skin/SkinScrollBar.h"

#include "framework/KGdi.h"
#include "skin/SkinManager.h"
#include "skin/SkinThemeClass.h"

#include <windowsx.h>

namespace {
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)); }
}  // namespace

SkinScrollBar::SkinScrollBar() {
    m_bar.kind = ScrollBarState::kControl;
    m_bar.control = true;
}

SkinObject* MakeSkinScrollBar() { return new SkinScrollBar(); }

bool SkinScrollBar::IsSizeBox() const { return (StyleOf(m_hwnd) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

void SkinScrollBar::Draw(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0 || !dc) return;
    KMemDC mem(dc, &client);
    if (!mem.Dc()) return;
    const DWORD style = StyleOf(m_hwnd);
    if (IsSizeBox()) {
        FillBackground(mem.Dc(), client, WM_CTLCOLORSTATIC);
        if (style & SBS_SIZEGRIP)
            if (SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(this, L"SCROLLBAR") : nullptr)
                c->DrawBackground(mem.Dc(), 10, 1, client);
        return;
    }
    m_bar.shown = true;
    m_bar.vertical = (style & SBS_VERT) != 0;
    // During a drag the stored position can lag behind the thumb, so a new layout here would pull
    // the thumb back.
    if (!(Tracking() && Tracking()->thumbDrag)) UpdateScrollBarLayout(m_bar);
    DrawScrollBar(mem.Dc(), m_bar);
}

// Paints at once instead of invalidating, so a new position shows without waiting for the next
// WM_PAINT.
void SkinScrollBar::PaintNow() {
    if (!::IsWindowVisible(m_hwnd)) return;
    if (HDC dc = ::GetDC(m_hwnd)) {
        Draw(dc);
        ::ReleaseDC(m_hwnd, dc);
    }
}

LRESULT SkinScrollBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const LRESULT r = DefaultWindowProc(msg, wParam, lParam);
        if (r == -1) return -1;
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        DefaultWindowProc(msg, wParam, lParam);
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the painting covers the whole control
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        if (msg == WM_PRINTCLIENT || wParam) {
            Draw(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hwnd, &ps);
        Draw(dc);
        ::EndPaint(m_hwnd, &ps);
        return 0;
    }
    case SBM_SETPOS: {
        // The redraw flag is withheld from the native control, which would otherwise paint its own
        // bar over the skin; PaintNow honours the caller's flag instead.
        const LRESULT r = DefaultWindowProc(msg, wParam, FALSE);
        if (lParam) PaintNow();
        return r;
    }
    case SBM_SETSCROLLINFO: {
        // Same as for SBM_SETPOS, but here the redraw flag is wParam.
        const LRESULT r = DefaultWindowProc(msg, FALSE, lParam);
        if (wParam) PaintNow();
        return r;
    }
    case SBM_GETSCROLLINFO: {
        const LRESULT r = DefaultWindowProc(msg, wParam, lParam);
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        // The native control takes no part in the skin's drag, so the track position comes from
        // the tracking record. The size check makes sure that the caller's structure has room for
        // nTrackPos.
        if (info && info->cbSize >= sizeof(SCROLLINFO) && (info->fMask & SIF_TRACKPOS) && Tracking() &&
            Tracking()->thumbDrag)
            info->nTrackPos = Tracking()->computedPos;
        return r;
    }
    case WM_MOUSEMOVE: {
        if (IsSizeBox()) return DefaultWindowProc(msg, wParam, lParam);
        const int part = ScrollBarHitTest(m_bar, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (part != m_bar.hotPart) {
            m_bar.hotPart = part;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
            if (part) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hwnd, 0};
                ::TrackMouseEvent(&tme);
            }
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (m_bar.hotPart) {
            m_bar.hotPart = ScrollBarState::kNone;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (IsSizeBox()) return DefaultWindowProc(msg, wParam, lParam);
        m_bar.vertical = (StyleOf(m_hwnd) & SBS_VERT) != 0;
        // TrackScrollBar takes its rectangles from the record as it stands, so they are renewed
        // first. The press is not passed on, which keeps the native tracking loop from starting.
        UpdateScrollBarLayout(m_bar);
        TrackScrollBar(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), m_bar, (wParam & MK_SHIFT) != 0);
        return 0;
    default:
        return SkinWindow::WindowProc(msg, wParam, lParam);
    }
}
