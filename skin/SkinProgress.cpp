/*
 * Paints a progress bar with theme parts while the control itself keeps the range and position.
 * For each paint, Layout gathers the window style, the theme's sizes and the control's values,
 * Chunks turns them into rectangles by arithmetic alone, and DrawClient draws the bar and then
 * those rectangles. The marquee is the exception: its offset lives here, is moved by StepMarquee
 * from the timer or PBM_STEPIT, and is read back by the next Layout.
 */
#include "skin/SkinProgress.h"

#include "framework/KGdi.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinThemeClass.h"
#include "skin/UxThemeApi.h"

#include <commctrl.h>

#include <climits>

namespace {

constexpr int kBar = 1, kBarVert = 2, kChunk = 3, kChunkVert = 4;
constexpr int kChunkSizeProperty = 2411, kSpaceSizeProperty = 2412, kSizingMarginsProperty = 3601;
constexpr int kSmoothMarqueeWidth = 40;
constexpr int kMarqueeChunks = 5;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)); }

int Height(const RECT& r) { return r.bottom - r.top; }
int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

SkinObject* MakeSkinProgress() { return new SkinProgress(); }

std::vector<RECT> SkinProgressLayout::Chunks() const {
    std::vector<RECT> out;
    if (marquee) {
        // Without a theme size a chunk is two thirds of the inner height, so a height of 12 gives
        // 8.
        const int size = chunkGiven ? chunk : Height(inner) * 2 / 3;
        const int start = inner.left + offset;
        if (size != 1 || space != 0) {
            int x = start;
            for (int i = 0; i < kMarqueeChunks; ++i) {
                // Chunks that run off the right end continue from the left. With inner 0 to 100,
                // size 8, space 2 and offset 75 they start at 75, 85 and 95, the last clipped to
                // 100, and then at 0 and 10.
                if (x >= inner.right) x = inner.left;
                RECT r{x, inner.top, x + size, inner.bottom};
                if (r.right > inner.right) r.right = inner.right;
                if (r.right > r.left) out.push_back(r);
                x += size + space;
            }
        } else {
            RECT r{start, inner.top, start + kSmoothMarqueeWidth, inner.bottom};
            // The excess is measured before clipping and drawn again at the left: inner 0 to 100
            // with start 80 gives 80 to 100 and 0 to 20.
            const int over = r.right - inner.right;
            if (r.right > inner.right) r.right = inner.right;
            if (r.right > r.left) out.push_back(r);
            if (over > 0) out.push_back(RECT{inner.left, inner.top, inner.left + over, inner.bottom});
        }
        return out;
    }
    const int extent = vertical ? Height(inner) : Width(inner);
    // MulDiv keeps a 64-bit intermediate product, so a large range doesn't overflow. An empty or
    // reversed range gives 0, and like a position at or below the low limit it shows no chunks.
    const int length = high > low ? ::MulDiv(extent, pos - low, high - low) : 0;
    if (length <= 0) return out;
    int size = chunkGiven ? chunk : (vertical ? Width(client) : Height(client)) * 2 / 3;
    // A chunk size of at most 1 with no space means a smooth bar, drawn as one rectangle of the
    // exact length.
    if (size <= 1 && space == 0) {
        out.push_back(vertical ? RECT{inner.left, inner.bottom - length, inner.right, inner.bottom}
                               : RECT{inner.left, inner.top, inner.left + length, inner.bottom});
        return out;
    }
    if (size <= 1) size = 1;
    // Rounds up, so a step that has begun shows a whole chunk. With size 8 and space 2, a length
    // of 50 gives 59 / 10 = 5 chunks and 51 gives 60 / 10 = 6.
    const int count = (length + space + size - 1) / (space + size);
    for (int i = 0; i < count; ++i) {
        const int step = i * (size + space);
        if (vertical) {
            // Vertical bars fill from the bottom upwards.
            const int bottom = inner.bottom - step;
            if (bottom <= client.top) break;
            int top = bottom - size;
            if (top <= client.top) top = client.top + 1;
            out.push_back(RECT{inner.left, top, inner.right, bottom});
        } else {
            const int left = inner.left + step;
            if (left >= client.right) break;
            int right = left + size;
            // The last chunk stops one pixel short of the client edge: with a client right of 100,
            // a chunk from 95 to 103 ends at 99.
            if (right >= client.right) right = client.right - 1;
            out.push_back(RECT{left, inner.top, right, inner.bottom});
        }
    }
    return out;
}

// Without a theme class the inner rectangle stays equal to the client and the chunk sizes keep the
// structure's defaults.
SkinProgressLayout SkinProgress::Layout(const RECT& client) const {
    SkinProgressLayout layout;
    const DWORD style = StyleOf(m_hwnd);
    layout.client = client;
    layout.vertical = (style & PBS_VERTICAL) != 0;
    layout.marquee = (style & PBS_MARQUEE) != 0;
    layout.offset = m_marqueeOffset;
    layout.inner = client;
    SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(const_cast<SkinProgress*>(this), L"PROGRESS") : nullptr;
    const int bar = layout.vertical ? kBarVert : kBar;
    if (c) {
        const RECT m = c->GetRect(bar, 0, kSizingMarginsProperty, 0, 0, 0, 0);
        layout.inner.left += m.left;
        layout.inner.right -= m.right;
        layout.inner.top += m.top;
        layout.inner.bottom -= m.bottom;
        // INT_MIN stands for "not in the theme", which keeps a chunk size of 0 set by the theme
        // distinct from a missing one.
        const int chunk = c->GetInt(bar, 0, kChunkSizeProperty, INT_MIN);
        layout.chunkGiven = chunk != INT_MIN;
        layout.chunk = layout.chunkGiven ? chunk : 0;
        layout.space = c->GetInt(bar, 0, kSpaceSizeProperty, 2);
    }
    PBRANGE range{};
    ::SendMessageW(m_hwnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    layout.low = range.iLow;
    layout.high = range.iHigh;
    layout.pos = static_cast<int>(::SendMessageW(m_hwnd, PBM_GETPOS, 0, 0));
    return layout;
}

// The button-face fill comes first because WM_ERASEBKGND erases nothing, so whatever the theme
// parts leave uncovered would show old pixels. Without a theme class the fill is all that is
// drawn.
void SkinProgress::DrawClient(HDC dc, const RECT& client) {
    if (SkinMetrics* metrics = m_manager && m_manager->Schema() ? m_manager->Schema()->Metrics() : nullptr)
        ::FillRect(dc, &client, metrics->GetBrush(COLOR_BTNFACE));
    SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(this, L"PROGRESS") : nullptr;
    if (!c) return;
    const bool vertical = (StyleOf(m_hwnd) & PBS_VERTICAL) != 0;
    c->DrawBackground(dc, vertical ? kBarVert : kBar, 0, client);
    for (const RECT& r : Layout(client).Chunks()) c->DrawBackground(dc, vertical ? kChunkVert : kChunk, 0, r);
}

void SkinProgress::StepMarquee(int steps) {
    const SkinProgressLayout layout = Layout([this] {
        RECT r{};
        ::GetClientRect(m_hwnd, &r);
        return r;
    }());
    // The size must be worked out as in the marquee part of Chunks, or the chunks would not move
    // by whole steps. A smooth marquee has no chunk to measure and moves 8 pixels instead.
    int size = layout.chunkGiven ? layout.chunk : Height(layout.inner) * 2 / 3;
    if (size == 1 && layout.space == 0) size = 8;
    m_marqueeOffset += steps * (size + layout.space);
    // Wrapping takes off one inner width and keeps the excess, so the motion doesn't jump: with
    // inner 0 to 100, an offset of 105 becomes 5.
    if (m_marqueeOffset > layout.inner.right)
        m_marqueeOffset = m_marqueeOffset + layout.inner.left - layout.inner.right;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void SkinProgress::SetStaticEdge(bool wanted) {
    const LONG_PTR ex = ::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    // Leaves when the edge is already as wanted, which spares a frame recalculation. After a real
    // change SWP_FRAMECHANGED is needed, since the system keeps using the old frame until then.
    if (((ex & WS_EX_STATICEDGE) != 0) == wanted) return;
    ::SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, wanted ? (ex | WS_EX_STATICEDGE) : (ex & ~WS_EX_STATICEDGE));
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SkinProgress::OnThemeChanged(bool wasActive, bool isActive) {
    SkinWindow::OnThemeChanged(wasActive, isActive);
    if (!m_hwnd) return;
    // The edge goes when either this engine or the system draws themed controls; the system is
    // asked only when the engine's theme is off.
    bool noEdge = m_manager && m_manager->IsThemeActive();
    if (!noEdge) {
        UxThemeHandle system;
        noEdge = system.IsThemeActive();
    }
    SetStaticEdge(!noEdge);
}

LRESULT SkinProgress::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT painted = 0;
    if (PaintBuffered(msg, wParam, lParam, &painted)) return painted;
    // Read for each message, because a program can switch the marquee style on or off while the
    // bar exists.
    const bool marquee = (StyleOf(m_hwnd) & PBS_MARQUEE) != 0;
    switch (msg) {
    case WM_CREATE:
        // -1 means that creation failed and the window is about to be destroyed, so its style is
        // left alone.
        if (SkinWindow::WindowProc(msg, wParam, lParam) == -1) return -1;
        if (m_manager && m_manager->IsThemeActive()) SetStaticEdge(false);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, which avoids flicker; DrawClient fills the background itself.
        return 1;
    case PBM_SETPOS: {
        // The control stores the new position first, so the repaint reads it back through
        // PBM_GETPOS.
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return r;
    }
    case PBM_STEPIT:
        if (!marquee) return SkinWindow::WindowProc(msg, wParam, lParam);
        StepMarquee(1);
        return 1;
    case PBM_SETMARQUEE:
        // Each PBM_SETMARQUEE starts again from the left with the old timer gone. A zero wParam or
        // an interval that isn't positive leaves the marquee standing.
        m_marqueeOffset = 0;
        m_marqueeInterval = 0;
        if (!marquee) return SkinWindow::WindowProc(msg, wParam, lParam);
        ::KillTimer(m_hwnd, kMarqueeTimer);
        if (wParam && static_cast<int>(lParam) > 0) {
            m_marqueeInterval = static_cast<int>(lParam);
            ::SetTimer(m_hwnd, kMarqueeTimer, static_cast<UINT>(m_marqueeInterval), nullptr);
        }
        return 1;
    case WM_TIMER:
        // Short intervals take two steps a tick: with size 8 and space 2, that is 20 pixels at 50
        // ms but 10 at 51 ms.
        if (wParam == kMarqueeTimer && marquee) StepMarquee(m_marqueeInterval <= 50 ? 2 : 1);
        return SkinWindow::WindowProc(msg, wParam, lParam);
    default:
        return SkinWindow::WindowProc(msg, wParam, lParam);
    }
}
