// The scroll-bar engine of the window skin: the geometry of each bar, the part
// under a point, its drawing, and the mouse tracking of arrows, page areas
// and the thumb in a modal loop that sends the owner the WM_HSCROLL and
// WM_VSCROLL messages the system's bars send.
#include "framework/KGdi.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinSchema.h"
#include "skin/SkinWindow.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// a * b / c over 64 bits, rounded half away from zero as MulDiv rounds; 0
// for a zero divisor; clamped to int.
int Scale(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t num = product < 0 ? -product : product;
    const std::int64_t den = c < 0 ? -c : c;
    // Adding half the divisor does the rounding: 5 / 2 becomes (5 + 1) / 2 = 3, and -5 / 2 becomes
    // -3 because the sign is put back afterwards.
    const std::int64_t magnitude = (num + den / 2) / den;
    return static_cast<int>(std::clamp<std::int64_t>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

int MetricOf(const SkinObject* object, int index) {
    const SkinMetrics* m = object->GetMetrics();
    return m ? m->Metric(index) : ::GetSystemMetrics(index);
}

// The range ends before the wheel messages, so the tracking loop dispatches those instead of
// taking them for moves.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }

}  // namespace

// Gives the control's bar in client coordinates and a frame bar in window coordinates. Drawing and
// hit testing must use the same system, which is why PaintScrollBar picks its DC, and
// ToBarCoordinates its conversion, by the kind of bar.
RECT SkinWindow::GetScrollBarRect(int kind) const {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (kind == SB_CTL) return client;
    // The client rectangle in window coordinates.
    POINT origin{0, 0};
    ::ClientToScreen(m_hwnd, &origin);
    POINT p = origin;
    ScreenToWindowMirrored(m_hwnd, &p);
    if (ExStyleOf(m_hwnd) & WS_EX_LAYOUTRTL) p.x -= client.right;  // the mirrored origin is the client's right edge
    const RECT c{p.x, p.y, p.x + client.right, p.y + client.bottom};
    if (kind == SB_VERT) {
        const int width = MetricOf(this, SM_CXVSCROLL);
        const int left = (ExStyleOf(m_hwnd) & WS_EX_LEFTSCROLLBAR) ? c.left - width : c.right;
        return RECT{left, c.top, left + width, c.bottom};
    }
    const int height = MetricOf(this, SM_CYHSCROLL);
    return RECT{c.left, c.bottom, c.right, c.bottom + height};
}

// Splits the bar along its length into arrow, track, thumb, track and arrow. The rectangle,
// direction, range, page and position must be set beforehand; a is the wanted arrow length and
// also the thumb length when there is no page.
void SkinWindow::LayoutScrollBar(ScrollBarState& s, int a) {
    s.start = s.vertical ? s.rect.top : s.rect.left;
    s.end = s.vertical ? s.rect.bottom : s.rect.right;
    s.acrossStart = s.vertical ? s.rect.left : s.rect.top;
    s.acrossEnd = s.vertical ? s.rect.right : s.rect.bottom;
    const int length = std::max(0, s.end - s.start);
    // A short bar shrinks both arrows alike: with length 20 and a = 17 each gets 10 pixels and no
    // track is left.
    const int e = std::max(0, std::min(a, length / 2));
    s.firstArrowEnd = s.start + e;
    s.secondArrowStart = s.end - e;
    // Both ends of the range count, so 0 to 99 is 100; 64 bits keep the sum from overflowing at
    // INT_MAX.
    const std::int64_t range = std::int64_t{s.maximum} + 1 - s.minimum;
    // A page larger than the range counts as the whole range, as the system keeps it.
    const std::int64_t page = range > 0 ? std::min<std::int64_t>(s.page, range) : s.page;
    const int between = length - 2 * e;
    s.thumbLength = a;
    // With range 0 to 99, page 10 and 200 pixels between the arrows the thumb gets 200 * 10 / 100
    // = 20 pixels. The lower bound, 16 or more, keeps it large enough to grab in a long range.
    if (page != 0 && range != 0) s.thumbLength = std::max(Scale(between, page, range), std::max(a / 2, 16));
    s.trackStart = s.start + e;
    s.trackRoom = std::max(0, between - s.thumbLength);
    const std::int64_t p = page != 0 ? page : 1;
    if (range == p) {
        s.thumbStart = s.trackStart - 1;
    } else {
        // The last position that scrolling reaches is maximum - page + 1, hence the divisor range
        // - p. With the numbers above the room is 180, and position 45 gives 45 * 180 / 90 = 90
        // pixels.
        const int offset = Scale(std::int64_t{s.position} - s.minimum, s.trackRoom, range - p);
        // A page larger than the range or a position outside it keeps the thumb on its track.
        s.thumbStart = s.trackStart + std::clamp(offset, 0, s.trackRoom);
    }
    s.thumbEnd = s.thumbStart + s.thumbLength;
}

void SkinWindow::UpdateScrollBarLayout(ScrollBarState& state) {
    state.rect = GetScrollBarRect(state.kind);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // If the query fails, the earlier values stay and the layout is computed from them.
    if (::GetScrollInfo(m_hwnd, state.kind, &info)) {
        state.minimum = info.nMin;
        state.maximum = info.nMax;
        state.page = static_cast<int>(std::min<UINT>(info.nPage, INT_MAX));
        state.position = info.nPos;
    }
    LayoutScrollBar(state, MetricOf(this, state.vertical ? SM_CYVSCROLL : SM_CXHSCROLL));
}

int SkinWindow::ScrollBarHitTest(const ScrollBarState& s, int x, int y) const {
    const POINT p{x, y};
    if (!s.shown || !::PtInRect(&s.rect, p)) return ScrollBarState::kNone;
    const int c = s.vertical ? y : x;
    // The arrows are tested before the thumb because a thumb that fills the range starts one pixel
    // before the track, and that pixel must still count as the first arrow.
    if (c < s.firstArrowEnd) return ScrollBarState::kFirstArrow;
    if (c >= s.secondArrowStart) return ScrollBarState::kSecondArrow;
    if (c < s.thumbStart) return ScrollBarState::kTrackBefore;
    if (c < s.thumbEnd) return ScrollBarState::kThumb;
    return ScrollBarState::kTrackAfter;
}

void SkinWindow::DrawScrollBar(HDC dc, const ScrollBarState& state) {
    SkinSchema* schema = GetSchema();
    if (!schema || !dc) return;
    // The paint DC is swapped for this call and then put back, so a paint already under way with
    // another DC can go on with its own.
    HDC saved = m_paintDc;
    m_paintDc = dc;
    schema->Frame()->DrawScrollBar(dc, *this, state);
    m_paintDc = saved;
}

void SkinWindow::PaintScrollBar(ScrollBarState& state) {
    if (!state.shown || !m_hwnd || !::IsWindow(m_hwnd)) return;
    const bool control = state.kind == SB_CTL;
    if (!control) {
        const bool present = state.kind == SB_VERT ? m_hasVertical : m_hasHorizontal;
        if (!present || !FramesOn() || m_recalc > 0) return;
    }
    HDC dc = control ? ::GetDC(m_hwnd) : ::GetWindowDC(m_hwnd);
    if (!dc) return;
    // TrackMouse places the thumb itself during a drag; a new layout would return it to the
    // position the owner last stored. A bar that is not being dragged is still refreshed.
    if (!(m_tracking && m_tracking->thumbDrag && m_tracking->bar == &state)) UpdateScrollBarLayout(state);
    if (state.rect.right > state.rect.left && state.rect.bottom > state.rect.top) {
        KMemDC mem(dc, &state.rect);
        if (mem.Dc()) DrawScrollBar(mem.Dc(), state);
    }
    ::ReleaseDC(m_hwnd, dc);
}

void SkinWindow::RedrawScrollBar(int bar) { PaintScrollBar(bar == SB_HORZ ? m_bars[0] : m_bars[1]); }

// ---- Tracking ----

POINT SkinWindow::ToBarCoordinates(POINT screen) const {
    if (m_tracking && !m_tracking->frameCoordinates) {
        ::ScreenToClient(m_hwnd, &screen);
        return screen;
    }
    return ToWindow(screen.x, screen.y);
}

// The message has room for just 16 bits of the position: 100000 arrives as 34464. For a control,
// SBM_GETSCROLLINFO gives the full value during a drag.
void SkinWindow::SendScroll(int code, int position) {
    if (!m_tracking || !m_tracking->receiver) return;
    const UINT msg = m_tracking->vertical ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageW(m_tracking->receiver, msg, MAKEWPARAM(code, static_cast<WORD>(position)),
                   reinterpret_cast<LPARAM>(m_tracking->control));
}

// Handles arrows and page areas: sends the command on the press and again when the cursor comes
// back to the part, and stops the timer when it is outside. The repeats in between come from
// TrackRepeat.
void SkinWindow::UpdateInside(POINT pt, bool atPress) {
    ScrollTrackState& t = *m_tracking;
    ScrollBarState& s = *t.bar;
    if (!atPress) UpdateScrollBarLayout(s);  // the owner may have moved the thumb
    RECT part = t.partRect;
    // Paging stops when the thumb reaches the cursor.
    if (t.code == SB_PAGEUP) (s.vertical ? part.bottom : part.right) = s.thumbStart;
    if (t.code == SB_PAGEDOWN) (s.vertical ? part.top : part.left) = s.thumbEnd;
    const bool inside = ::PtInRect(&part, pt) != FALSE;
    const bool entered = inside && (atPress || !t.inside);
    if (inside != t.inside || atPress) {
        t.inside = inside;
        s.hotPart = inside ? t.part : ScrollBarState::kNone;
        PaintScrollBar(s);
    }
    if (!inside) {
        ::KillTimer(m_hwnd, kRepeatTimer);
        return;
    }
    if (entered) {
        // With a double-click time of 500 ms the first repeat comes 400 ms after the press, but 50
        // ms after a return to the part.
        const UINT click = ::GetDoubleClickTime();
        ::SetTimer(m_hwnd, kRepeatTimer, atPress ? click * 4 / 5 : click / 10, nullptr);
        SendScroll(t.code, 0);
    }
}

void SkinWindow::TrackRepeat() {
    if (!m_tracking || m_tracking->thumbDrag) return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const bool wasInside = m_tracking->inside;
    UpdateInside(ToBarCoordinates(cursor), false);
    // If the cursor has just come back, UpdateInside has already sent the command, so the earlier
    // state is asked for too and the command isn't sent twice.
    if (m_tracking && wasInside && m_tracking->inside) {
        ::SetTimer(m_hwnd, kRepeatTimer, ::GetDoubleClickTime() / 10, nullptr);
        SendScroll(m_tracking->code, 0);
    }
}

void SkinWindow::EndTracking() {
    if (!m_tracking) return;
    ScrollTrackState& t = *m_tracking;
    const int code = t.code;
    t.code = -1;
    if (::GetCapture() == m_hwnd) ::ReleaseCapture();
    if (code == 4) {
        SendScroll(SB_THUMBPOSITION, t.trackPos);
        PaintScrollBar(*t.bar);
    } else {
        ::KillTimer(m_hwnd, kRepeatTimer);
    }
    SendScroll(SB_ENDSCROLL, 0);
    // Without a receiver the loop in TrackScrollBar ends and SendScroll does nothing. The record
    // itself stays until that loop is left, so callers on the way back can still look at it.
    t.receiver = nullptr;
}

void SkinWindow::TrackMouse(UINT msg, POINT pt) {
    if (!m_tracking) return;
    ScrollTrackState& t = *m_tracking;
    if (!t.thumbDrag) {
        if (msg == WM_LBUTTONUP) {
            EndTracking();
            return;
        }
        UpdateInside(pt, msg == WM_LBUTTONDOWN);
        return;
    }
    ScrollBarState& s = *t.bar;
    const int c = s.vertical ? pt.y : pt.x;
    const bool keep = ::PtInRect(&t.partRect, pt) != FALSE;
    // Outside the keep area the thumb goes back to where the drag began; once the cursor returns,
    // the drag resumes.
    const int pixel = keep ? std::clamp(c + t.offset, s.trackStart, s.trackStart + s.trackRoom) : s.dragThumbStart;
    if (pixel != t.lastPixel) {
        // This inverts LayoutScrollBar: with range 0 to 99, page 10 and room 180, a thumb 90
        // pixels along gives 90 * 90 / 180 = 45. The two ends are set directly, so they are
        // reached exactly whatever the rounding.
        int position = 0;
        if (!keep)
            position = s.position;  // snapped back: where the drag began
        else if (pixel <= s.trackStart)
            position = s.minimum;
        else if (pixel >= s.trackStart + s.trackRoom)
            position = s.page ? static_cast<int>(std::int64_t{s.maximum} - s.page + 1) : s.maximum;
        else
            position = static_cast<int>(std::clamp<std::int64_t>(
                std::int64_t{s.minimum} + Scale(std::int64_t{s.maximum} - s.minimum - (s.page ? s.page - 1 : 0),
                                                pixel - s.trackStart, s.trackRoom),
                INT_MIN, INT_MAX));
        // Stored before the send, because the owner may ask for the track position while it
        // handles the message.
        t.computedPos = position;
        if (position != t.trackPos) {
            SendScroll(SB_THUMBTRACK, position);
            t.trackPos = position;
        }
        t.lastPixel = pixel;
        s.thumbStart = pixel;
        s.thumbEnd = pixel + s.thumbLength;
        PaintScrollBar(s);
    }
    // The key state also ends the drag when the button is up but its release message never came
    // here.
    if (msg == WM_LBUTTONUP || !(::GetKeyState(VK_LBUTTON) & 0x8000)) EndTracking();
}

// Runs modally and returns when the tracking is over. The layout in s must be current at the call,
// and s must outlive the loop because the tracking record points to it.
void SkinWindow::TrackScrollBar(int x, int y, ScrollBarState& s, bool shiftDown) {
    if (m_tracking || !m_hwnd) return;
    auto t = std::make_unique<ScrollTrackState>();
    t->vertical = s.vertical;
    t->bar = &s;
    t->kind = s.kind;
    t->frameCoordinates = s.kind != SB_CTL;
    t->control = s.kind == SB_CTL ? m_hwnd : nullptr;
    t->receiver = s.kind == SB_CTL ? ::GetParent(m_hwnd) : m_hwnd;
    const int c = s.vertical ? y : x;
    const auto along = [&](int from, int to) {
        return s.vertical ? RECT{s.rect.left, from, s.rect.right, to} : RECT{from, s.rect.top, to, s.rect.bottom};
    };
    if (c < s.firstArrowEnd) {
        t->part = ScrollBarState::kFirstArrow;
        t->code = SB_LINEUP;
        t->partRect = along(s.start, s.firstArrowEnd);
    } else if (c >= s.secondArrowStart) {
        t->part = ScrollBarState::kSecondArrow;
        t->code = SB_LINEDOWN;
        t->partRect = along(s.secondArrowStart, s.end);
    } else if (c < s.thumbStart) {
        t->part = ScrollBarState::kTrackBefore;
        t->code = SB_PAGEUP;
        t->partRect = along(s.firstArrowEnd, s.thumbStart);
    } else if (c >= s.thumbEnd) {
        t->part = ScrollBarState::kTrackAfter;
        t->code = SB_PAGEDOWN;
        t->partRect = along(s.thumbEnd, s.secondArrowStart);
    } else {
        t->part = ScrollBarState::kThumb;
        t->thumbDrag = true;
    }
    if (shiftDown && (t->code == SB_PAGEUP || t->code == SB_PAGEDOWN)) {
        t->part = ScrollBarState::kThumb;
        t->thumbDrag = true;
    }
    if (t->thumbDrag) {
        if (s.thumbLength >= s.secondArrowStart - s.firstArrowEnd) return;  // no room to drag
        t->code = 4;
        const int thickness = s.acrossEnd - s.acrossStart;
        const int beyond = 2 * MetricOf(this, s.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
        RECT keep = s.rect;
        if (s.vertical)
            ::InflateRect(&keep, 8 * thickness, beyond);
        else
            ::InflateRect(&keep, beyond, 8 * thickness);
        // A vertical bar 17 pixels thick lets the cursor stray 8 * 17 = 136 pixels to either side
        // before the thumb snaps back.
        t->partRect = keep;
        s.dragThumbStart = s.thumbStart;
        t->lastPixel = s.thumbStart;
        t->trackPos = t->computedPos = s.position;
        // TrackMouse adds this to the cursor to keep the grip point: a thumb at 100 pressed at 107
        // gives -7. With Shift the thumb is centred on the cursor instead.
        t->offset = shiftDown ? -s.thumbLength / 2 : s.thumbStart - c;
    }
    s.hotPart = t->part;
    m_tracking = std::move(t);
    const HWND hwnd = m_hwnd;
    if (m_tracking->thumbDrag) SendScroll(SB_THUMBTRACK, s.position);
    ::SetCapture(hwnd);
    // This sends the first command of an arrow or page area, or brings the thumb to the cursor
    // after a Shift press. A plain thumb press leaves the thumb in place.
    TrackMouse(WM_LBUTTONDOWN, POINT{x, y});
    MSG msg{};
    while (m_tracking && m_tracking->receiver && ::GetCapture() == hwnd) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT is posted again so that the outer message loop gets it too.
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kRepeatTimer) {
            TrackRepeat();
            continue;
        }
        if (IsMouseMessage(msg.message)) {
            TrackMouse(msg.message, ToBarCoordinates(msg.pt));
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (::IsWindow(hwnd)) {
        ::KillTimer(hwnd, kRepeatTimer);
        if (::GetCapture() == hwnd) ::ReleaseCapture();
    }
    s.hotPart = ScrollBarState::kNone;
    // The record goes before the last paint, so PaintScrollBar makes a new layout and the thumb
    // settles at the position the owner has accepted.
    m_tracking.reset();
    PaintScrollBar(s);
}
