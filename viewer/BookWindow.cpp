/*
 * Shows the book in a popup window as large as the desktop and turns its sheets by timer. Layout
 * builds an off-screen buffer, SetPosition fills six slots with covers and rendered pages, and
 * Compose draws the spread into the buffer, from where Present or WM_PAINT copies it to the
 * screen. A key, a click or the automatic timer starts a turn; its ticks draw frames over the old
 * spread, and EndTurn moves to the new position. m_turning admits one turn at a time. The window
 * owns the covers, the cache owns the page bitmaps, and the slots only point at them.
 */
#include "viewer/BookWindow.h"

#include <imm.h>

#include <algorithm>

#include "viewer/ViewerResources.h"

using bookgeometry::kNothing;
using bookgeometry::PageKind;

namespace {

// At 4 bytes a pixel this caps the buffer at 256 MiB.
constexpr long long kMostBufferPixels = 64LL * 1024 * 1024;

SIZE SizeOf(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || ::GetObjectA(bitmap, sizeof info, &info) != sizeof info) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// Stretches the whole picture over the rectangle; the work context only lends
// its selection for the copy.
void StretchPicture(HDC target, HDC work, HBITMAP picture, int x, int y, int w, int h) {
    // A null bitmap has the size 0 by 0 and is skipped, so callers may pass a slot whose page was
    // not rendered.
    const SIZE size = SizeOf(picture);
    if (size.cx <= 0 || size.cy <= 0 || w <= 0 || h <= 0) return;
    const HGDIOBJ old = ::SelectObject(work, picture);
    ::StretchBlt(target, x, y, w, h, work, 0, 0, size.cx, size.cy, SRCCOPY);
    ::SelectObject(work, old);
}

bool Inside(long long x, long long y, long long left, long long top, long long width, long long height) {
    // The left and top edges belong to the area, the right and bottom ones do not: from 100 with a
    // width of 50, 149 is inside and 150 is not.
    return x >= left && x < left + width && y >= top && y < top + height;
}

HCURSOR Arrow() { return ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); }

}  // namespace

BookWindow::BookWindow() = default;

BookWindow::~BookWindow() {
    // The window goes first: its WM_DESTROY still needs the whole object, and WM_NCDESTROY then
    // sets m_window to null for the steps below.
    if (m_window) ::DestroyWindow(m_window);
    ReleaseCorner();
    ClearCache();
    DeletePictures();
    // These two come from LoadImageA without LR_SHARED and have to be destroyed; the corner
    // cursors come from LoadCursorA, are shared, and must not be.
    if (m_zoomCursor) ::DestroyCursor(m_zoomCursor);
    if (m_magnifier) ::DestroyCursor(m_magnifier);
    if (m_memory) {
        // GDI does not delete a bitmap that is selected into a context, so the one it replaced
        // goes back in first.
        if (m_buffer) ::SelectObject(m_memory, m_replaced);
        ::DeleteDC(m_memory);
    }
    if (m_buffer) ::DeleteObject(m_buffer);
}

bool BookWindow::Create(const char* title, int largeIcon, int smallIcon, bool rightToLeft) {
    if (m_window) return false;
    m_rightToLeft = rightToLeft;
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    const auto icon = ::LoadIconA(instance, MAKEINTRESOURCEA(largeIcon));
    const auto small =
        static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(smallIcon), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (!zoomwindow::RegisterViewerClass(instance, kClassName, WindowProc, icon, small)) return false;
    if (!zoomwindow::RegisterZoomClass(instance)) return false;
    if (!m_rightCursor) m_rightCursor = ::LoadCursorA(instance, MAKEINTRESOURCEA(IDC_BOOK_CORNER_RIGHT));
    if (!m_leftCursor) m_leftCursor = ::LoadCursorA(instance, MAKEINTRESOURCEA(IDC_BOOK_CORNER_LEFT));
    if (!m_zoomCursor)
        m_zoomCursor = static_cast<HCURSOR>(
            ::LoadImageA(instance, MAKEINTRESOURCEA(IDC_BOOK_ZOOM), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    if (!m_magnifier)
        m_magnifier = static_cast<HCURSOR>(
            ::LoadImageA(instance, MAKEINTRESOURCEA(IDC_BOOK_MAGNIFIER), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    RECT desktop;
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    // The object travels as the creation parameter and WindowProc stores it at WM_NCCREATE, so
    // messages sent during creation already reach it.
    const HWND window = ::CreateWindowExA(0, kClassName, title, WS_POPUP, 0, 0, desktop.right - desktop.left,
                                          desktop.bottom - desktop.top, nullptr, nullptr, instance, this);
    if (!window) return false;
    ::ImmAssociateContext(window, nullptr);
    // A WM_SIZE during creation may have built the buffer already.
    if (!m_buffer) {
        RECT client;
        ::GetClientRect(window, &client);
        Layout(client.right, client.bottom);
    }
    return true;
}

void BookWindow::SetLayoutValues(const bookgeometry::LayoutInput& values) {
    const bookgeometry::LayoutInput sizes = m_values;
    m_values = values;
    // The sizes come from the pictures, not from the header.
    m_values.frameWidth = sizes.frameWidth, m_values.frameHeight = sizes.frameHeight;
    m_values.nominalWidth = sizes.nominalWidth, m_values.nominalHeight = sizes.nominalHeight;
    if (m_window) Layout(m_client.right, m_client.bottom);
}

void BookWindow::DeletePictures() {
    HBITMAP* pictures[] = {&m_background, &m_front, &m_insideFront, &m_insideBack, &m_back};
    for (HBITMAP* p : pictures) {
        if (*p) ::DeleteObject(*p);
        *p = nullptr;
    }
}

bool BookWindow::SetImages(HBITMAP background, HBITMAP front, HBITMAP insideFront, HBITMAP insideBack, HBITMAP back,
                           int pageCount, int printedWidth, int printedHeight) {
    // Refused before anything changes: on false the old book stays and the new bitmaps remain the
    // caller's. On success the window takes them over and deletes them later. The background alone
    // may be null; Compose then fills with grey.
    if (!front || !insideFront || !insideBack || !back) return false;
    // Has to come before m_pageCount changes, since ClearCache tells pages from covers by that
    // count. Under a new count a cached page could pass for a cover and its bitmap would not be
    // deleted.
    ClearCache();
    // The slots may point at the old covers, and Layout below draws from the slots, so they are
    // emptied before those bitmaps are deleted.
    for (int i = 0; i < 6; ++i) m_slot[i] = nullptr, m_slotIndex[i] = kNothing;
    DeletePictures();
    m_background = background, m_front = front, m_insideFront = insideFront, m_insideBack = insideBack, m_back = back;
    m_pageCount = bookgeometry::EvenPageCount(pageCount);
    const SIZE frame = SizeOf(front);
    m_values.frameWidth = std::max<int>(frame.cx, printedWidth);
    m_values.frameHeight = std::max<int>(frame.cy, printedHeight);
    m_values.nominalWidth = printedWidth, m_values.nominalHeight = printedHeight;
    m_position = -2;
    if (m_window) {
        Layout(m_client.right, m_client.bottom);
        ::InvalidateRect(m_window, nullptr, FALSE);
    }
    if (m_pageCount != 0) Reset(true);
    return true;
}

void BookWindow::ClearCache() {
    for (CachedPage& c : m_cache) {
        // Entries for covers only borrow the window's own pictures; deleting them here would leave
        // m_front and the others dangling.
        if (KindOf(c.index) == PageKind::Page && c.bitmap) ::DeleteObject(c.bitmap);
        c = CachedPage();
    }
    // The slots pointed into the cache and the pictures: none of them shows now.
    for (int i = 0; i < 6; ++i) {
        if (KindOf(m_slotIndex[i]) == PageKind::Page) m_slot[i] = nullptr, m_slotIndex[i] = kNothing;
    }
}

void BookWindow::SetPageCount(long long count) {
    // The old count is still needed here to recognise the cached pages.
    ClearCache();
    for (int i = 0; i < 6; ++i) m_slot[i] = nullptr, m_slotIndex[i] = kNothing;
    m_pageCount = bookgeometry::EvenPageCount(count);
    m_position = -2;
    if (m_pageCount != 0) Reset(true);
}

PageKind BookWindow::KindOf(int index) const { return bookgeometry::KindOf(index, m_pageCount); }

HBITMAP BookWindow::Cover(int index) const {
    if (index == -2) return m_front;
    if (index == -1) return m_insideFront;
    if (index == m_pageCount) return m_insideBack;
    if (index == m_pageCount + 1) return m_back;
    return nullptr;
}

// Gives no bitmap. The slot then keeps its index with a null picture, and DrawSlot shows only the
// paper.
HBITMAP BookWindow::RenderPage(int, int, int) { return nullptr; }

// A cached page is handed over, not copied: its entry is emptied, so the caller holds the only
// reference and has to store or delete it. A cover stays the window's property.
HBITMAP BookWindow::GetPage(int index) {
    switch (KindOf(index)) {
    case PageKind::Cover:
        return Cover(index);
    case PageKind::Page:
        for (CachedPage& c : m_cache) {
            if (c.index == index) {
                const HBITMAP bitmap = c.bitmap;
                c = CachedPage();
                return bitmap;
            }
        }
        if (!m_layout.ok) return nullptr;
        return RenderPage(index, m_layout.printedWidth, m_layout.printedHeight);
    case PageKind::Nothing:
        break;
    }
    return nullptr;
}

void BookWindow::SetPosition(int position) {
    if (position < -2 || position > m_pageCount + 2) return;
    const bookgeometry::Slots s = bookgeometry::SlotsFor(position, m_rightToLeft);
    const int indices[6] = {s.left, s.right, s.beyondLeft[0], s.beyondLeft[1], s.beyondRight[0], s.beyondRight[1]};
    HBITMAP fetched[6];
    // All six are fetched before anything is deleted, so pages still needed are reused. Going from
    // position 4 to 6 in a left-to-right book of 20 pages keeps 3 to 6 and renders 7 and 8; the
    // loop below deletes what is left in the cache, 1 and 2.
    for (int i = 0; i < 6; ++i) fetched[i] = GetPage(indices[i]);
    for (CachedPage& c : m_cache) {
        if (KindOf(c.index) == PageKind::Page && c.bitmap) ::DeleteObject(c.bitmap);
    }
    for (int i = 0; i < 6; ++i) {
        m_cache[i] = CachedPage{indices[i], fetched[i]};
        m_slot[i] = fetched[i];
        m_slotIndex[i] = indices[i];
    }
    m_position = position;
    if (m_buffer) Compose();
}

void BookWindow::Turn(bool toward) {
    // Bitmaps are compared, not indices, so two null slots also count as nothing shown; the target
    // is then one of the two ends.
    const bool nothingShown = m_slot[kSlotLeft] == m_slot[kSlotRight];
    SetPosition(bookgeometry::TurnTarget(m_position, m_pageCount, toward, m_rightToLeft, nothingShown));
}

void BookWindow::Reset(bool toFront) {
    // Making both slots equal is what sends Turn to an end: -2 for true, n + 2 for false. The
    // cache still holds the bitmap dropped from the slot, and SetPosition reuses or deletes it.
    m_slot[kSlotLeft] = m_slot[kSlotRight];
    m_slotIndex[kSlotLeft] = m_slotIndex[kSlotRight];
    Turn(toFront);
}

// True means that the request is dealt with, by a cover turn or by being ignored; false leaves it
// to the caller to start a page turn.
bool BookWindow::TurnCover(bool toward) {
    if (m_turning) return true;
    // A book that cannot be laid out turns nothing: the key is consumed.
    if (!m_layout.ok || !m_buffer) return true;
    m_curl = false;
    const bookgeometry::CoverTurn c = bookgeometry::TurnCoverAt(m_position, m_pageCount, toward, m_rightToLeft);
    if (c.starts) {
        m_progress = 0;
        m_turning = true;
        m_direction = c.direction;
        StartTimer(kCoverTurnTimer, m_speed);
    }
    return c.handled;
}

bool BookWindow::TurnPage(bool toward) {
    if (m_turning || !m_layout.ok || !m_buffer) return false;
    m_progress = 0;
    m_curl = false;
    m_direction = toward ? kTurnRightSheet : kTurnLeftSheet;
    m_turning = true;
    StartTimer(kPageTurnTimer, m_speed);
    return true;
}

void BookWindow::SetAutoTurn(bool on) {
    // Switching on twice does not restart the wait. Switching off lets a running turn finish,
    // since EndTurn starts this timer again only while m_autoTurn is set.
    if (on && !m_autoTurn) {
        m_autoTurn = true;
        StartTimer(kAutoTurnTimer, m_delay);
    } else if (!on) {
        m_autoTurn = false;
        if (m_window) ::KillTimer(m_window, kAutoTurnTimer);
    }
}

void BookWindow::SetSpeed(int milliseconds) { m_speed = milliseconds > 0 ? milliseconds : 1; }

void BookWindow::SetDelay(int milliseconds) { m_delay = milliseconds > 0 ? milliseconds : 1000; }

void BookWindow::StartTimer(UINT_PTR id, int period) {
    // An id that is already in use has its timer replaced, so a restart begins a full new period.
    if (m_window) ::SetTimer(m_window, id, UINT(std::max(period, 1)), nullptr);
}

void BookWindow::ShowPanel(bool shown) {
    if (m_panel) ::ShowWindow(m_panel, shown ? SW_SHOWNA : SW_HIDE);
}

void BookWindow::Layout(int width, int height) {
    const bookgeometry::Layout before = m_layout;
    m_layout = bookgeometry::LayOut(width, height, m_values);
    m_client = RECT{0, 0, std::max(width, 0), std::max(height, 0)};
    // Made once, at the first layout with a window; before that only the numbers are computed and
    // no buffer exists.
    if (!m_memory && m_window) {
        const HDC dc = ::GetDC(m_window);
        m_memory = ::CreateCompatibleDC(dc);
        ::ReleaseDC(m_window, dc);
        if (m_memory) ::SetStretchBltMode(m_memory, COLORONCOLOR);
    }
    if (m_buffer) {
        ::SelectObject(m_memory, m_replaced);
        ::DeleteObject(m_buffer);
        m_buffer = nullptr, m_replaced = nullptr, m_bits = nullptr;
    }
    // The product is formed in long long, as it could overflow an int. Beyond the limit there is
    // no buffer, and TurnCover and TurnPage then start nothing.
    if (m_memory && width > 0 && height > 0 && static_cast<long long>(width) * height <= kMostBufferPixels) {
        BITMAPINFO bi{};
        // The negative height puts the top row first in m_bits, and 32 bits a pixel make each row
        // exactly width * 4 bytes. The DarkenSpine call relies on both.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_buffer = ::CreateDIBSection(m_memory, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_buffer) m_replaced = ::SelectObject(m_memory, m_buffer);
    }
    // Pages were rendered at the old printed size: render them again.
    if (m_layout.printedWidth != before.printedWidth || m_layout.printedHeight != before.printedHeight) {
        // Read before ClearCache empties the page slots, or an open spread would look like nothing
        // shown.
        const bool shown = m_slot[kSlotLeft] != m_slot[kSlotRight];
        ClearCache();
        if (m_pageCount != 0 && shown) {
            // SetPosition renders at the new size and composes by itself, so the Compose at the
            // end is skipped.
            SetPosition(m_position);
            return;
        }
    }
    Compose();
}

TurnGeometry BookWindow::Geometry() const {
    TurnGeometry g;
    g.bookX = m_layout.bookX, g.bookY = m_layout.bookY;
    g.pageWidth = m_layout.pageWidth, g.pageHeight = m_layout.pageHeight;
    g.printedX = m_layout.printedX, g.printedY = m_layout.printedY;
    g.printedWidth = m_layout.printedWidth, g.printedHeight = m_layout.printedHeight;
    return g;
}

void BookWindow::DrawSlot(HDC work, int index, HBITMAP bitmap, bool rightSide) {
    const bookgeometry::Layout& l = m_layout;
    const int x = l.bookX + (rightSide ? l.pageWidth : 0);
    switch (KindOf(index)) {
    case PageKind::Cover:
        StretchPicture(m_memory, work, bitmap, x, l.bookY, l.pageWidth, l.pageHeight);
        break;
    case PageKind::Page: {
        // Left pages lie on the inside of the front cover when pages run left
        // to right, right pages on the inside of the back cover.
        const HBITMAP paper = rightSide != m_rightToLeft ? m_insideBack : m_insideFront;
        StretchPicture(m_memory, work, paper, x, l.bookY, l.pageWidth, l.pageHeight);
        // The printed areas meet at the spine: the left one ends there and the right one starts
        // there.
        StretchPicture(m_memory, work, bitmap, rightSide ? l.bookX + l.pageWidth : l.printedX, l.printedY,
                       l.printedWidth, l.printedHeight);
        break;
    }
    case PageKind::Nothing:
        break;
    }
}

// Naming the same slot twice means that nothing is replaced.
void BookWindow::Compose() { ComposeWith(kSlotLeft, kSlotLeft); }

// Draws the whole spread with one side showing the content of another slot, which a cover turn
// uses for what lies under the lifted sheet. The slots themselves do not change, so a plain
// Compose brings the old spread back.
void BookWindow::ComposeWith(TurnSlot replaced, TurnSlot shown) {
    if (!m_memory || !m_buffer) return;
    const HDC work = ::CreateCompatibleDC(m_memory);
    if (!work) return;
    if (m_background) {
        StretchPicture(m_memory, work, m_background, 0, 0, m_client.right, m_client.bottom);
    } else {
        const HBRUSH grey = ::CreateSolidBrush(RGB(64, 64, 64));
        ::FillRect(m_memory, &m_client, grey);
        ::DeleteObject(grey);
    }
    if (m_layout.ok) {
        int left = m_slotIndex[kSlotLeft], right = m_slotIndex[kSlotRight];
        HBITMAP leftBitmap = m_slot[kSlotLeft], rightBitmap = m_slot[kSlotRight];
        if (replaced != shown && replaced == kSlotLeft) left = m_slotIndex[shown], leftBitmap = m_slot[shown];
        if (replaced != shown && replaced == kSlotRight) right = m_slotIndex[shown], rightBitmap = m_slot[shown];
        DrawSlot(work, left, leftBitmap, false);
        DrawSlot(work, right, rightBitmap, true);
        const bool leftPage = KindOf(left) == PageKind::Page, rightPage = KindOf(right) == PageKind::Page;
        // GDI may still hold drawing calls in its batch, so they are flushed before the bits are
        // changed directly. A spread without a page gets no shadow.
        if (leftPage || rightPage) {
            ::GdiFlush();
            bookgeometry::DarkenSpine(static_cast<std::uint8_t*>(m_bits), m_client.right, m_client.bottom,
                                      m_client.right * 4, m_layout.bookX + m_layout.pageWidth, m_layout.printedY,
                                      m_layout.printedY + m_layout.printedHeight, leftPage, rightPage);
        }
    }
    ::DeleteDC(work);
}

// Copies the buffer without waiting for WM_PAINT, so each frame of a turn shows at once.
void BookWindow::Present() {
    if (!m_window) return;
    const HDC dc = ::GetDC(m_window);
    if (m_buffer) ::BitBlt(dc, 0, 0, m_client.right, m_client.bottom, m_memory, 0, 0, SRCCOPY);
    ::ReleaseDC(m_window, dc);
}

BookWindow::Pointer BookWindow::PointerAt(int x, int y) const {
    const bookgeometry::Layout& l = m_layout;
    if (!l.ok || !Inside(x, y, l.bookX, l.bookY, 2LL * l.pageWidth, l.pageHeight)) return Pointer::Arrow;
    const long long spine = static_cast<long long>(l.bookX) + l.pageWidth;
    const bool rightHalf = x >= spine;
    const PageKind kind = KindOf(m_slotIndex[rightHalf ? kSlotRight : kSlotLeft]);
    const Pointer corner = rightHalf ? Pointer::RightCorner : Pointer::LeftCorner;
    // A cover can be turned from anywhere on its half, a page only from the square below.
    // OnButtonDown applies the same areas, so a change here has to be made there too.
    if (kind == PageKind::Cover) return corner;
    if (kind != PageKind::Page) return Pointer::Arrow;
    // The square lies in the outer bottom corner of the printed area: with the spine at 500 and a
    // printed width of 300, its right edge is at 800.
    const long long squareX = rightHalf ? spine + l.printedWidth - kCornerSquare : l.printedX;
    if (Inside(x, y, squareX, static_cast<long long>(l.printedY) + l.printedHeight - kCornerSquare, kCornerSquare,
               kCornerSquare))
        return corner;
    // One rectangle of double width covers both printed areas, because they meet at the spine.
    if (Inside(x, y, l.printedX, l.printedY, 2LL * l.printedWidth, l.printedHeight)) return Pointer::Magnifier;
    return Pointer::Arrow;
}

bool BookWindow::OnSetCursor(LPARAM lp) {
    // False hands the message to DefWindowProcA, which picks the cursor while the book turns by
    // itself or the zoom is open.
    if (LOWORD(lp) != HTCLIENT || m_autoTurn || zoom.window) return false;
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_window, &pt);
    HCURSOR cursor = Arrow();
    switch (PointerAt(pt.x, pt.y)) {
    case Pointer::LeftCorner:
        // A cursor that failed to load leaves the arrow in place.
        cursor = m_leftCursor ? m_leftCursor : cursor;
        break;
    case Pointer::RightCorner:
        cursor = m_rightCursor ? m_rightCursor : cursor;
        break;
    case Pointer::Magnifier:
        cursor = m_magnifier ? m_magnifier : cursor;
        break;
    case Pointer::Arrow:
        break;
    }
    ::SetCursor(cursor);
    return true;
}

void BookWindow::OnKey(WPARAM key) {
    if (zoom.window || m_autoTurn || m_turning) return;
    if (key != VK_LEFT && key != VK_RIGHT) return;
    const bool left = key == VK_LEFT;
    // The high bit says that the key is down, which makes the short value negative.
    if (::GetKeyState(VK_CONTROL) < 0) {
        // Ctrl+Left: the front cover when pages run left to right.
        Reset(left != m_rightToLeft);
        Present();
        return;
    }
    // The left key turns the right sheet over to the left. TurnCover has to be asked first,
    // because TurnPage does not check whether a cover is due.
    if (!TurnCover(left)) TurnPage(left);
}

void BookWindow::OnButtonDown(int x, int y) {
    if (zoom.window) return;
    if (m_autoTurn) {
        // A held button pauses the automatic turning: AutoTurnTick and PageTurnTick return early
        // until it is released.
        m_suspended = true;
        return;
    }
    if (m_turning || !m_layout.ok) return;
    const bookgeometry::Layout& l = m_layout;
    if (!Inside(x, y, l.bookX, l.bookY, 2LL * l.pageWidth, l.pageHeight)) return;
    const long long spine = static_cast<long long>(l.bookX) + l.pageWidth;
    const bool rightHalf = x >= spine;
    const PageKind kind = KindOf(m_slotIndex[rightHalf ? kSlotRight : kSlotLeft]);
    if (kind == PageKind::Nothing) return;
    if (kind == PageKind::Cover) {
        // A cover on the right half turns to the left, one on the left half to the right.
        TurnCover(rightHalf);
        return;
    }
    const long long squareX = rightHalf ? spine + l.printedWidth - kCornerSquare : l.printedX;
    if (!Inside(x, y, squareX, static_cast<long long>(l.printedY) + l.printedHeight - kCornerSquare, kCornerSquare,
                kCornerSquare))
        return;
    // Remembers the pressed side, 1 for left and 2 for right; 0 means that no corner is held.
    m_corner = rightHalf ? 2 : 1;
    // The capture tells the window when another one takes the mouse, so
    // that the cursor is never left confined.
    ::SetCapture(m_window);
    // ClipCursor takes screen coordinates, so the client rectangle is mapped before it is used.
    RECT client;
    ::GetClientRect(m_window, &client);
    ::MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::ClipCursor(&client);
    m_progress = 0;
    // Set while the button is held, though no timer runs yet, so that keys and the cover turn are
    // blocked until the release.
    m_turning = true;
}

void BookWindow::OnButtonUp() {
    if (zoom.window) return;
    if (m_autoTurn) m_suspended = false;
    if (!m_corner) return;
    const int corner = m_corner;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; ReleaseCorner then
    // finds no press and returns.
    m_corner = 0;
    // TurnPage below refuses to start while this is set.
    m_turning = false;
    ::ClipCursor(nullptr);
    if (::GetCapture() == m_window) ::ReleaseCapture();
    // TurnCover is not asked here, because a corner press begins only on a half that shows a page.
    TurnPage(corner == 2);
}

// Gives up a press without turning anything, when the capture or the activation is lost or the
// window goes. Further calls find m_corner at 0 and do nothing.
void BookWindow::ReleaseCorner() {
    if (!m_corner) return;
    m_corner = 0;
    m_turning = false;
    ::ClipCursor(nullptr);
    if (m_window && ::GetCapture() == m_window) ::ReleaseCapture();
}

void BookWindow::OnTimer(UINT_PTR id) {
    // Ticks are dropped while the zoom is open, but the timers run on, so a turn resumes from its
    // last progress afterwards.
    if (zoom.window) return;
    if (id == kCoverTurnTimer) {
        CoverTurnTick();
    } else if (id == kPageTurnTimer) {
        PageTurnTick();
    } else if (id == kAutoTurnTimer) {
        AutoTurnTick();
    }
}

void BookWindow::CoverTurnTick() {
    const TurnTick tick = NextCoverTurnTick(m_progress);
    if (tick.ended) {
        // EndTurn composes and presents the new spread, so the last tick draws no frame of its
        // own.
        EndTurn(kCoverTurnTimer);
        ::SetCursor(Arrow());
        return;
    }
    m_progress = tick.progress;
    const auto d = static_cast<TurnDirection>(m_direction);
    // The side the sheet has left shows the slot uncovered beneath it; the moving sheet is then
    // drawn on top, unless its picture is null.
    ComposeWith(d == kTurnLeftSheet ? kSlotLeft : kSlotRight, CoverTurnUncoveredSlot(d));
    const CoverSheet sheet = CoverSheetAt(d, m_progress, Geometry());
    if (m_slot[sheet.face]) DrawCoverTurnFrame(m_memory, sheet, m_slot[sheet.face]);
    Present();
}

void BookWindow::PageTurnTick() {
    if (m_suspended) return;
    const TurnTick tick = NextPageTurnTick(m_progress, m_layout.printedWidth);
    if (tick.ended) {
        EndTurn(kPageTurnTimer);
        return;
    }
    m_progress = tick.progress;
    // Frames are drawn straight into the buffer, so the still spread is restored first to wipe out
    // the previous one.
    Compose();
    const auto d = static_cast<TurnDirection>(m_direction);
    const TurnGeometry g = Geometry();
    const PageTurnFrame frame = PageTurnAt(d, m_progress, m_curl, g);
    const TurnSlot revealed = PageTurnRevealedSlot(d);
    const int index = m_slotIndex[revealed];
    // Index -1 or n is the inside of a cover, which DrawSlot stretches over the whole page area
    // and not just the printed part, so the rectangle depends on it.
    const RECT rect = PageTurnRevealedRect(d, index == -1 || index == m_pageCount, g);
    DrawPageTurnFrame(m_memory, frame, m_slot[revealed], rect, m_slot[PageTurnBackSlot(d)]);
    Present();
}

void BookWindow::EndTurn(UINT_PTR timer) {
    ::KillTimer(m_window, timer);
    // The position moves only now, because the frames of the turn were drawn from the slots of the
    // old one.
    Turn(m_direction == kTurnRightSheet);
    m_turning = false;
    // The automatic wait counts from the end of the turn, not from its start.
    if (m_autoTurn) StartTimer(kAutoTurnTimer, m_delay);
    Present();
}

void BookWindow::AutoTurnTick() {
    // Returns with the timer still running, so the turn is tried again one period later.
    if (m_suspended) return;
    ::KillTimer(m_window, kAutoTurnTimer);
    if (!m_autoTurn) return;
    // The side that reading moves towards. At n + 2 this slot has the index n + 2, which is
    // nothing, and that marks the end of the book.
    const TurnSlot last = m_rightToLeft ? kSlotLeft : kSlotRight;
    if (KindOf(m_slotIndex[last]) == PageKind::Nothing) {
        // The end of the book: from the front again.
        Reset(true);
        Present();
        StartTimer(kAutoTurnTimer, m_delay);
        return;
    }
    const bool forward = !m_rightToLeft;
    // The timer was stopped above so that it cannot fire during the turn; EndTurn starts it again.
    if (!TurnCover(forward)) TurnPage(forward);
    // Nothing could turn (a book that cannot be laid out): keep waiting
    // rather than end the automatic turning unseen.
    if (!m_turning) StartTimer(kAutoTurnTimer, m_delay);
}

LRESULT CALLBACK BookWindow::WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    // Messages that arrive earlier find no object in the window's extra bytes and get the default
    // handling. m_window is set here because Handle needs it before CreateWindowExA has returned.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<BookWindow*>(reinterpret_cast<const CREATESTRUCTA*>(lp)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<BookWindow*>(::GetWindowLongPtrA(window, 0));
    if (!self) return ::DefWindowProcA(window, message, wp, lp);
    // The last message of a window: the link is cut on both sides, so nothing later reaches the
    // object and the destructor does not destroy the window again.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(window, 0, 0);
        self->m_window = nullptr;
        return ::DefWindowProcA(window, message, wp, lp);
    }
    return self->Handle(message, wp, lp);
}

LRESULT BookWindow::Handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_DESTROY:
        // Done while m_window is still valid, so that both the cursor and the capture are given
        // back.
        ReleaseCorner();
        ::KillTimer(m_window, kCoverTurnTimer);
        ::KillTimer(m_window, kPageTurnTimer);
        ::KillTimer(m_window, kAutoTurnTimer);
        ::PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (wp == SIZE_MINIMIZED) {
            m_suspended = true;
        } else if (m_suspended) {
            // The next size message after a minimise only lifts the pause and keeps the buffer and
            // layout from before.
            m_suspended = false;
        } else {
            Layout(LOWORD(lp), HIWORD(lp));
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a buffer, since they mark the area as painted;
        // otherwise WM_PAINT would keep coming.
        const HDC dc = ::BeginPaint(m_window, &ps);
        if (m_buffer) ::BitBlt(dc, 0, 0, m_client.right, m_client.bottom, m_memory, 0, 0, SRCCOPY);
        ::EndPaint(m_window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a flash before the buffer is copied over
        // the client area.
        return 1;
    case WM_SETCURSOR:
        if (OnSetCursor(lp)) return TRUE;
        break;
    case WM_KEYDOWN:
        OnKey(wp);
        return 0;
    case WM_LBUTTONDOWN:
        // The cast to short keeps the sign, since client coordinates can be negative while the
        // mouse is captured.
        OnButtonDown(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
        if (!zoom.window) {
            zoomwindow::Spread spread;
            spread.layout = m_layout;
            spread.position = m_position;
            spread.pageCount = m_pageCount;
            spread.rightToLeft = m_rightToLeft;
            spread.turning = m_turning;
            zoomwindow::OpenZoom(this, spread, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        }
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Another window took the mouse (a message box, Alt+Tab): the press
        // is over and the cursor goes free.
        ReleaseCorner();
        break;
    case WM_ACTIVATE:
        // Losing the activation ends the press too, so the cursor is not left confined to a window
        // no longer in use.
        if (LOWORD(wp) == WA_INACTIVE) ReleaseCorner();
        break;
    case WM_ACTIVATEAPP:
        if (!wp) ReleaseCorner();
        break;
    case WM_TIMER:
        OnTimer(wp);
        return 0;
    case kTrackEnded:
        // The handler is optional; without one the end of a track is ignored.
        if (m_trackEnded) m_trackEnded(m_window);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(m_window, message, wp, lp);
}
