/*
 * Runs a thin bar that the user drags to divide an area of the parent between two panes.
 * CreateSplitterWindow passes a KSplitter record to the new window, and WM_CREATE stores it in the
 * window bytes, where the window procedure and the public functions find it again. Mouse moves
 * change only the record's position and the inverted drag line; PlacePanes turns that position
 * into window rectangles after the release or on a layout call. Position must stay unchanged
 * between drawing the line and erasing it.
 */
#include "framework/KSplitter.h"

#include "framework/KGdi.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/SplitterProbe.h"

#include <windowsx.h>

#include <algorithm>

namespace {

constexpr wchar_t kSideBySideClass[] = L"QZV_HSplitter";
constexpr wchar_t kStackedClass[] = L"QZV_VSplitter";
constexpr int kBarThickness = 2;

SplitterMessageProbe g_probe = nullptr;

struct KSplitter {
    HWND pane1 = nullptr;  // left or upper
    HWND pane2 = nullptr;  // right or lower
    bool sideBySide = true;
    double areaTop = 0;
    double areaLeft = 0;
    double areaRight = 0;
    double areaBottom = 0;
    double position = 0;  // left or top edge of the bar, parent's client coordinates
    HWND parent = nullptr;
    HPEN dragPen = nullptr;
    bool dragging = false;  // the drag line is on the parent

    double Start() const { return sideBySide ? areaLeft : areaTop; }
    double End() const { return sideBySide ? areaRight : areaBottom; }
    double Extent() const { return End() - Start(); }
};

KSplitter* RecordOf(HWND bar) {
    // Other window classes may keep something else in their window bytes, so the class is checked
    // before the bytes are read as a record.
    if (!bar || !(IsWindowClass(bar, kSideBySideClass) || IsWindowClass(bar, kStackedClass))) return nullptr;
    return reinterpret_cast<KSplitter*>(::GetWindowLongPtrW(bar, 0));
}

void SetArea(KSplitter* s, const RECT& area) {
    s->areaLeft = area.left;
    s->areaTop = area.top;
    s->areaRight = area.right;
    s->areaBottom = area.bottom;
}

void DrawDragLine(const KSplitter* s) {
    KClientDC windowDc(s->parent);
    HDC dc = windowDc.Dc();
    if (!dc) return;
    const int oldRop = ::SetROP2(dc, R2_NOTXORPEN);
    KSelectObject usePen(dc, s->dragPen);
    const int p = static_cast<int>(s->position);
    if (s->sideBySide) {
        ::MoveToEx(dc, p, static_cast<int>(s->areaTop), nullptr);
        ::LineTo(dc, p, static_cast<int>(s->areaBottom));
    } else {
        ::MoveToEx(dc, static_cast<int>(s->areaLeft), p, nullptr);
        ::LineTo(dc, static_cast<int>(s->areaRight), p);
    }
    usePen.Restore();
    ::SetROP2(dc, oldRop);
}

// pane1's current width (side by side) or height (stacked).
int Pane1Size(const KSplitter* s) {
    RECT r{};
    ::GetWindowRect(s->pane1, &r);
    return s->sideBySide ? r.right - r.left : r.bottom - r.top;
}

// One batch for the three windows. After a drag pane1 is only resized and the
// bar only moved; otherwise all three are placed.
void PlacePanes(HWND bar, const KSplitter* s, bool afterDrag) {
    const int left = static_cast<int>(s->areaLeft);
    const int top = static_cast<int>(s->areaTop);
    const int width = static_cast<int>(s->areaRight - s->areaLeft);
    const int height = static_cast<int>(s->areaBottom - s->areaTop);
    // With an area from 0 to 402 and the bar at 100, pane1 takes 0 to 100, the bar 100 to 102 and
    // pane2 the remaining 300.
    const int p = static_cast<int>(s->position);
    const UINT pane1Flags = SWP_NOZORDER | (afterDrag ? SWP_NOMOVE : 0);
    const UINT barFlags = SWP_NOZORDER | (afterDrag ? SWP_NOSIZE : 0);
    HDWP batch = ::BeginDeferWindowPos(3);
    if (s->sideBySide) {
        // A failed DeferWindowPos returns null and the whole batch is lost, so later calls and
        // EndDeferWindowPos are skipped.
        if (batch) batch = ::DeferWindowPos(batch, s->pane1, nullptr, left, top, p - left, height, pane1Flags);
        if (batch) batch = ::DeferWindowPos(batch, bar, nullptr, p, top, kBarThickness, height, barFlags);
        if (batch)
            batch = ::DeferWindowPos(batch, s->pane2, nullptr, p + kBarThickness, top,
                                     static_cast<int>(s->areaRight) - p - kBarThickness, height, SWP_NOZORDER);
    } else {
        if (batch) batch = ::DeferWindowPos(batch, s->pane1, nullptr, left, top, width, p - top, pane1Flags);
        if (batch) batch = ::DeferWindowPos(batch, bar, nullptr, left, p, width, kBarThickness, barFlags);
        if (batch)
            batch = ::DeferWindowPos(batch, s->pane2, nullptr, left, p + kBarThickness, width,
                                     static_cast<int>(s->areaBottom) - p - kBarThickness, SWP_NOZORDER);
    }
    if (batch) ::EndDeferWindowPos(batch);
}

void EndDrag(KSplitter* s, HWND bar) {
    DrawDragLine(s);
    s->dragging = false;  // before the release: losing the capture must not erase twice
    if (::GetCapture() == bar) ::ReleaseCapture();
}

LRESULT SplitterProcBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_probe) g_probe(hwnd, msg);
    // Null until WM_CREATE has stored the record, as window bytes start at zero, so the handlers
    // test it.
    auto* s = reinterpret_cast<KSplitter*>(::GetWindowLongPtrW(hwnd, 0));
    switch (msg) {
    case WM_CREATE: {
        s = static_cast<KSplitter*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
        if (s) s->dragPen = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (s) {
            ::SetCapture(hwnd);
            // Taken from the pane's real size, which other code may have changed since position
            // was last set.
            s->position = s->Start() + Pane1Size(s);
            s->dragging = true;
            DrawDragLine(s);
        }
        break;
    case WM_MOUSEMOVE:
        if (s && s->dragging && (wParam & MK_LBUTTON) && ::GetCapture() == hwnd) {
            const double low = s->Start() + 4;
            // Leaves each pane at least 4 pixels, the 6 being 4 plus the bar's 2: in an area from
            // 0 to 402 the bar stays between 4 and 396.
            const double high = s->End() - 6;
            // In an area shorter than 10 pixels low exceeds high; no position passes this test
            // then, which also keeps std::clamp from getting its bounds in the wrong order.
            if (s->position >= low && s->position <= high) {
                DrawDragLine(s);
                const int offset = s->sideBySide ? GET_X_LPARAM(lParam) : GET_Y_LPARAM(lParam);
                // The mouse is reported relative to the bar, which stays put until the release, so
                // the offset is added to the bar's resting place and not to the last position.
                // With the bar at 100, offsets 30 and then 35 give 130 and 135.
                s->position = std::clamp(s->Start() + Pane1Size(s) + offset, low, high);
                DrawDragLine(s);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // A release without a drag of ours (the press went elsewhere) has no line to erase.
        if (s && s->dragging) {
            // The line is erased before the panes move, as inverting pixels that were repainted
            // meanwhile would leave a mark.
            EndDrag(s, hwnd);
            PlacePanes(hwnd, s, true);
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse mid-drag: the line goes, the panes stay.
        if (s && s->dragging) {
            DrawDragLine(s);
            s->dragging = false;
            // Back to where the bar still stands, so that GetSplitterPosition and the next layout
            // do not use the abandoned place.
            s->position = s->Start() + Pane1Size(s);
        }
        break;
    case WM_NCDESTROY:
        if (s) {
            if (s->dragPen) ::DeleteObject(s->dragPen);
            delete s;
            ::SetWindowLongPtrW(hwnd, 0, 0);
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SplitterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&] { return SplitterProcBody(hwnd, msg, wParam, lParam); });
}

}  // namespace

SplitterMessageProbe SetSplitterMessageProbe(SplitterMessageProbe probe) {
    const SplitterMessageProbe previous = g_probe;
    g_probe = probe;
    return previous;
}

HWND CreateSplitterWindow(HWND parent, HWND pane1, HWND pane2, bool sideBySide, const RECT* area, int percent) {
    if (!parent) return nullptr;
    auto* s = new KSplitter;
    s->pane1 = pane1;
    s->pane2 = pane2;
    s->sideBySide = sideBySide;
    s->parent = parent;
    RECT shared{};
    if (area) {
        shared = *area;
    } else {
        ::GetClientRect(parent, &shared);
    }
    SetArea(s, shared);

    // There is one class per direction because the cursor belongs to the class; each is registered
    // when the first bar needs it.
    const wchar_t* className = sideBySide ? kSideBySideClass : kStackedClass;
    HCURSOR cursor = ::LoadCursorW(nullptr, sideBySide ? IDC_SIZEWE : IDC_SIZENS);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (!::GetClassInfoExW(GetInstanceHandle(), className, &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &SplitterProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = GetInstanceHandle();
        wc.hCursor = cursor;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = className;
        if (!::RegisterClassExW(&wc)) {
            delete s;
            return nullptr;
        }
    }
    HWND bar = ::CreateWindowExW(0, className, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                 GetInstanceHandle(), s);
    if (!bar) {  // refused before WM_CREATE took the record
        delete s;
        return nullptr;
    }
    // Only the length without the bar is shared out: 402 pixels at 25 percent give (402 - 2) *
    // 0.25 = 100.
    s->position = (s->Extent() - kBarThickness) * percent * 0.01 + s->Start();
    LayoutSplitterPanes(bar, nullptr);
    return bar;
}

bool LayoutSplitterPanes(HWND bar, const RECT* newArea) {
    KSplitter* s = RecordOf(bar);
    if (!s) return false;
    if (newArea) {
        const double oldExtent = s->Extent() - kBarThickness;
        // Worked out before SetArea replaces the old area. A bar at 100 of 400 free pixels has a
        // share of 25, and a new length of 802 puts it at 200. Without free length the share is 0.
        const double share = oldExtent != 0 ? (s->position - s->Start()) * 100 / oldExtent : 0;
        SetArea(s, *newArea);
        s->position = s->Start() + share * (s->Extent() - kBarThickness) * 0.01;
    }
    PlacePanes(bar, s, false);
    return true;
}

double GetSplitterPosition(HWND bar) {
    const KSplitter* s = RecordOf(bar);
    return s ? s->position : -1;
}
