/*
 * Draws the two arrows of an up-down control with the theme and keeps track of which one is hot or
 * pressed. Mouse messages pass through HitTest into m_hot and m_pressed and invalidate the
 * control, and DrawClient turns these fields into parts and states with ArrowRect and ArrowState.
 * Presses and releases also go on to the base class. All of them share one numbering: 1 is the
 * left or lower arrow, 2 the right or upper one, and 0 neither.
 */
#include "skin/SkinSpin.h"

#include "framework/KGdi.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinThemeClass.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

constexpr int kUp = 1, kDown = 2, kUpHorz = 3, kDownHorz = 4;
constexpr int kNormal = 1, kHot = 2, kPressed = 3, kDisabled = 4;
constexpr int kBorderColorProperty = 3801;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)); }

}  // namespace

SkinObject* MakeSkinSpin() { return new SkinSpin(); }

int SkinSpin::HitTest(POINT p) const {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (!::PtInRect(&client, p)) return 0;
    if (StyleOf(m_hwnd) & UDS_HORZ) {
        // The middle pixel belongs to neither arrow: in a width of 21 the middle is 10, so 0 to 9
        // give 1, 11 to 20 give 2 and 10 gives 0.
        const int middle = client.right / 2;
        return p.x < middle ? 1 : p.x > middle ? 2 : 0;
    }
    const int middle = client.bottom / 2;
    return p.y > middle ? 1 : p.y < middle ? 2 : 0;
}

bool SkinSpin::IsDrawnEnabled() const {
    int low = 0, high = 0;
    ::SendMessageW(m_hwnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    // An empty range leaves nothing to step through, so the arrows look disabled even though the
    // window is enabled; a disabled buddy has the same effect.
    if (low == high || !::IsWindowEnabled(m_hwnd)) return false;
    HWND buddy = reinterpret_cast<HWND>(::SendMessageW(m_hwnd, UDM_GETBUDDY, 0, 0));
    return !buddy || ::IsWindowEnabled(buddy);
}

int SkinSpin::ArrowState(int hitPart) const {
    if (!IsDrawnEnabled()) return kDisabled;
    // A pressed arrow looks pressed while the cursor is on it and hot after the cursor has left.
    // The other arrow stays normal during a press.
    if (m_pressed == hitPart) return m_hot == hitPart ? kPressed : kHot;
    if (m_hot == hitPart && m_pressed == 0) return kHot;
    return kNormal;
}

HWND SkinSpin::BuddyWithEdge() const {
    HWND buddy = reinterpret_cast<HWND>(::SendMessageW(m_hwnd, UDM_GETBUDDY, 0, 0));
    if (!buddy || !(::GetWindowLongPtrW(buddy, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return nullptr;
    return buddy;
}

// Beside a buddy with a client edge the control carries on the buddy's border, so one pixel is
// kept free at the top, the bottom and the outer side, but none where the two meet.
RECT SkinSpin::ArrowArea(const RECT& client) const {
    RECT area = client;
    const DWORD style = StyleOf(m_hwnd);
    if (BuddyWithEdge() && (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        if (style & UDS_ALIGNRIGHT)
            --area.right;
        else
            ++area.left;
        ++area.top;
        --area.bottom;
    }
    return area;
}

RECT SkinSpin::ArrowRect(const RECT& client, int hitPart, int* part) const {
    const RECT area = ArrowArea(client);
    const bool horizontal = (StyleOf(m_hwnd) & UDS_HORZ) != 0;
    LONG RECT::*low = horizontal ? &RECT::left : &RECT::top;
    LONG RECT::*high = horizontal ? &RECT::right : &RECT::bottom;
    // Halves are measured from both ends so that they are equal: an area from 1 to 20 gives (1 +
    // 20) / 2 - 1 = 9, so the arrows span 1 to 10 and 11 to 20 with one pixel between them.
    const int extent = (area.*low + area.*high) / 2 - area.*low;
    // The left or upper arrow takes the first half, the other its mirror.
    const bool first = horizontal ? hitPart == 1 : hitPart == 2;
    RECT r = area;
    if (first)
        r.*high = area.*low + extent;
    else
        r.*low = area.*high - extent;
    if (part) *part = horizontal ? (hitPart == 1 ? kDownHorz : kUpHorz) : (hitPart == 2 ? kUp : kDown);
    return r;
}

void SkinSpin::DrawClient(HDC dc, const RECT& client) {
    SkinMetrics* metrics = m_manager && m_manager->Schema() ? m_manager->Schema()->Metrics() : nullptr;
    if (metrics) ::FillRect(dc, &client, metrics->GetBrush(COLOR_BTNFACE));
    const DWORD style = StyleOf(m_hwnd);
    if (BuddyWithEdge() && metrics) {
        ::FillRect(dc, &client, metrics->GetBrush(COLOR_WINDOW));
        SkinThemeClass* edit = m_manager->FindThemeClass(this, L"EDIT");
        const COLORREF border = edit ? edit->GetColor(0, 0, kBorderColorProperty, CLR_INVALID) : CLR_INVALID;
        if ((style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && border != CLR_INVALID) {
            HBRUSH brush = ::CreateSolidBrush(border);
            ::FrameRect(dc, &client, brush);
            ::DeleteObject(brush);
            // The side that meets the buddy joins its border.
            const int x = (style & UDS_ALIGNRIGHT) ? client.left : client.right - 1;
            // The column leaves out the first and last row, so the top and bottom border lines run
            // on unbroken to the buddy.
            const RECT column{x, client.top + 1, x + 1, client.bottom - 1};
            ::FillRect(dc, &column, metrics->GetBrush(COLOR_WINDOW));
        }
    }
    SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(this, L"SPIN") : nullptr;
    if (!c) return;
    for (int hit = 1; hit <= 2; ++hit) {
        int part = 0;
        const RECT r = ArrowRect(client, hit, &part);
        c->DrawBackground(dc, part, ArrowState(hit), r);
    }
}

void SkinSpin::SetHot(int part) {
    if (part == m_hot) return;
    m_hot = part;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
    // Leave tracking is used up by one WM_MOUSELEAVE, so it is requested again whenever the cursor
    // enters an arrow; without it the arrow would stay hot after the cursor has gone.
    if (part) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hwnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&tme);
    }
}

LRESULT SkinSpin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT painted = 0;
    if (PaintBuffered(msg, wParam, lParam, &painted)) return painted;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        SetHot(HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_MOUSELEAVE:
        SetHot(0);
        return 0;
    case WM_LBUTTONDOWN: {
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        const int part = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (part) {
            m_pressed = part;
            // ArrowState shows the pressed picture just when hot and pressed agree, so both are
            // set here in case no mouse move came before the press.
            m_hot = part;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return r;
    }
    case WM_LBUTTONUP:
        if (m_pressed) {
            m_pressed = 0;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return SkinWindow::WindowProc(msg, wParam, lParam);
    default:
        return SkinWindow::WindowProc(msg, wParam, lParam);
    }
}
