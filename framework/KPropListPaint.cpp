// The property list's painting into its back buffer, selection, expanding
// and collapsing by moving pixels, and its own scroll bar.
#include "framework/KPropList.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/detail/PropListWalk.h"

using kwin::detail::WalkShownRows;

namespace {

// The margin's fill covers x 0 to 17 and its closing line takes x 18, so row bands start at 19 and
// repainting a band leaves the margin and the line whole.
constexpr int kMarginRight = 18;  // x of the margin's closing line
constexpr int kBandLeft = 19;
constexpr int kGroupNameLeft = 23;
constexpr int kItemNameLeft = 30;
constexpr int kCheckNameLeft = 50;
constexpr int kLine = KPropList::kLineHeight;

const COLORREF kBoxFill = RGB(240, 240, 240);
const COLORREF kCheckFrame = RGB(28, 81, 128);
const COLORREF kCheckGradient = RGB(220, 220, 215);
const COLORREF kCheckMark = RGB(115, 194, 115);
const COLORREF kCheckFrameDisabled = RGB(202, 200, 187);

// The end coordinate is exclusive, here and in VLine: x1 = 6 with x2 = 13 colours the seven pixels
// 6 to 12.
void HLine(HDC dc, int x1, int x2, int y, COLORREF colour) { FillSolidRectXY(dc, x1, y, x2 - x1, 1, colour); }
void VLine(HDC dc, int x, int y1, int y2, COLORREF colour) { FillSolidRectXY(dc, x, y1, 1, y2 - y1, colour); }

void Text(HDC dc, const wchar_t* text, RECT r, UINT flags, COLORREF colour) {
    const COLORREF old = ::SetTextColor(dc, colour);
    ::DrawTextW(dc, text, -1, &r, flags | DT_NOPREFIX);
    ::SetTextColor(dc, old);
}

constexpr UINT kOneLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

}  // namespace

RECT KPropList::ClientRect() const {
    RECT r{};
    if (m_hwnd) ::GetClientRect(m_hwnd, &r);
    return r;
}

// Client y where the grid stops and the help area starts. It is negative when the window is lower
// than the help area.
int KPropList::GridBottom() const { return ClientRect().bottom - m_helpHeight; }

// Makes the memory DC and a bitmap that fits the window's width and all m_totalLines rows, at
// least as high as the client area. Sizing by m_totalLines instead of m_shownLines leaves room for
// Expand to push rows down without a new bitmap. A replaced bitmap starts with undefined pixels,
// so the caller has to redraw everything, as Redraw does.
bool KPropList::EnsureBuffer() {
    if (!m_hwnd) return false;
    const RECT client = ClientRect();
    const int width = client.right;
    // The extra pixel holds the grid line under the last row: row n has its content from kLine * n
    // + 1 and its closing line at kLine * (n + 1).
    int height = kLine * m_totalLines + 1;
    if (height < client.bottom) height = client.bottom;
    if (width <= 0 || height <= 0) return false;
    KClientDC windowDc(m_hwnd);
    HDC window = windowDc.Dc();
    if (!window) return false;
    if (!m_memDC.Dc()) {
        m_memDC.Attach(::CreateCompatibleDC(window));
        // Text is drawn over bands that are already filled, so it must not paint a background of
        // its own.
        if (m_memDC.Dc()) ::SetBkMode(m_memDC.Dc(), TRANSPARENT);
    }
    bool ok = m_memDC.Dc() != nullptr;
    if (ok && (m_backBitmap.IsNull() || width != m_bufferWidth || height != m_bufferHeight)) {
        HBITMAP bitmap = ::CreateCompatibleBitmap(window, width, height);
        if (bitmap) {
            // The new bitmap is selected before the old one is deleted, because GDI does not
            // delete a bitmap that is still selected into a DC.
            HGDIOBJ previous = ::SelectObject(m_memDC.Dc(), bitmap);
            // Only the first swap yields the bitmap the DC was born with. Later swaps yield our
            // own previous bitmap, which is deleted just below and must not be remembered.
            if (!m_memDCOldBitmap) m_memDCOldBitmap = previous;
            m_backBitmap.DeleteObject();
            m_backBitmap.Attach(bitmap);
            m_bufferWidth = width;
            m_bufferHeight = height;
        } else {
            // When no new bitmap can be had, an existing one stays in use with its old recorded
            // size, so drawing goes on within its bounds.
            ok = !m_backBitmap.IsNull();
        }
    }
    return ok;
}

void KPropList::FillMargin(int top, int height) {
    HDC dc = m_memDC.Dc();
    FillSolidRectXY(dc, 0, top, kMarginRight, height, m_groupColor);
    VLine(dc, kMarginRight, top, top + height, m_gridColor);
}

// Draws the expand box at x 4 to 14, with its strokes crossing at x 9 and 10 pixels below the
// row's top. Filling the inside first wipes the vertical stroke, so the same call turns a plus
// into a minus when a group opens.
void KPropList::DrawBox(int line, bool expanded) {
    HDC dc = m_memDC.Dc();
    const int top = kLine * line + 5;
    Draw3dRectXY(dc, 4, top, 11, 11, m_gridColor, m_gridColor);
    FillSolidRectXY(dc, 5, top + 1, 9, 9, kBoxFill);
    HLine(dc, 6, 13, kLine * line + 10, RGB(0, 0, 0));
    if (!expanded) VLine(dc, 9, kLine * line + 7, kLine * line + 14, RGB(0, 0, 0));
}

// Paints the band and the name but neither the grid line nor the box. The band starts one pixel
// below the row's top and is kLine - 1 high, so it stays between the two grid lines, and SelectRow
// can repaint a row without restoring them.
void KPropList::DrawGroupRow(int line, const PropGroup* group, bool selected) {
    HDC dc = m_memDC.Dc();
    const int top = kLine * line;
    const COLORREF band = selected ? m_selectionColor : group->section ? m_groupColor : m_cellColor;
    FillSolidRectXY(dc, kBandLeft, top + 1, m_bufferWidth - kBandLeft, kLine - 1, band);
    KSelectObject useFont(dc, m_normalFont.Font());
    Text(dc, group->name, RECT{kGroupNameLeft, top + 1, m_bufferWidth, top + kLine}, kOneLine,
         selected ? m_selectionTextColor : m_textColor);
    useFont.Restore();
}

// Paints the name cell over all rows the item takes. A check item has no value cell, so its band
// runs to the buffer's right edge; for other kinds it ends just before m_splitterX and spares the
// splitter line. A selected but disabled item gets the group colour and keeps its grey text.
void KPropList::DrawItemName(int line, const PropItem* item, bool selected) {
    HDC dc = m_memDC.Dc();
    const bool check = item->kind == kPropCheck;
    const int top = kLine * line;
    const int bottom = kLine * (line + item->rows);
    const int bandRight = check ? m_bufferWidth : m_splitterX;
    COLORREF band = m_cellColor;
    COLORREF text = item->enabled ? m_textColor : m_grayTextColor;
    if (selected) {
        band = item->enabled ? m_selectionColor : m_groupColor;
        text = item->enabled ? m_selectionTextColor : m_grayTextColor;
    }
    FillSolidRectXY(dc, kBandLeft, top + 1, bandRight - kBandLeft, bottom - top - 1, band);
    KSelectObject useFont(dc, m_normalFont.Font());
    Text(dc, item->name,
         RECT{check ? kCheckNameLeft : kItemNameLeft, top + 1, check ? m_bufferWidth : m_splitterX - 1, bottom},
         kOneLine, text);
    useFont.Restore();
    // The band has just covered the area of the check box, so the box must be drawn again after
    // it. No erase or invalidation is asked for: the background is fresh and the caller
    // invalidates.
    if (check) DrawCheckItem(line, item->enabled, *static_cast<const uint8_t*>(item->value) != 0, 0, 0);
}

// Rebuilds the whole buffer from the group list and asks for a repaint. It does nothing without a
// usable buffer. It reads m_selected and m_selectedLine to highlight the row, so these must be up
// to date before the call.
void KPropList::Redraw() {
    if (!EnsureBuffer()) return;
    HDC dc = m_memDC.Dc();
    FillSolidRectXY(dc, 0, 0, m_bufferWidth, m_bufferHeight, m_cellColor);
    FillMargin(0, m_bufferHeight);
    if (m_totalLines == 0) {
        Invalidate();
        return;
    }
    // A splitter still at -1 has no position yet and is put in the middle. This waits until here
    // because the buffer's width is known only after EnsureBuffer.
    if (m_splitterX == -1) m_splitterX = m_bufferWidth / 2;
    WalkShownRows(m_firstGroup, [&](int line, PropGroup* group, PropItem* item) {
        if (item) {
            PaintItem(line, item);
        } else {
            // The line is compared along with the group, so a stale m_selectedLine would leave the
            // selected group without its highlight.
            DrawGroupRow(line, group, m_selected.group == group && m_selectedLine == line);
            HLine(dc, kMarginRight, m_bufferWidth, kLine * (line + 1), m_gridColor);
            DrawBox(line, group->expanded != 0);
        }
        return true;
    });
    Invalidate();
}

// Paints one item with its lower grid line; the line above it belongs to the row before. The value
// is drawn without erasing, so the cell must be blank already: both Redraw and Expand fill the
// area with m_cellColor first.
void KPropList::PaintItem(int line, PropItem* item) {
    if (!item || !m_memDC.Dc()) return;
    HDC dc = m_memDC.Dc();
    DrawItemName(line, item, m_selected.item == item);
    const int top = kLine * line;
    const int bottom = kLine * (line + item->rows);
    HLine(dc, kMarginRight, m_bufferWidth, bottom, m_gridColor);
    if (item->kind != kPropCheck) VLine(dc, m_splitterX, top, bottom, m_gridColor);
    if (item->kind != kPropCheck) DrawItemValue(line, item, 0, 0);  // the name drew the check box
}

// Draws a value according to the item's kind, which also decides how the value pointer is read: as
// a byte for a check, as a COLORREF for a colour. A button's pointer is not read here but handed
// to the owner as a key. The text colour is set once for the helpers, since DrawValueText and
// DrawColorValue use whatever colour the DC has.
void KPropList::DrawItemValue(int line, PropItem* item, int erase, int invalidate) {
    if (!m_memDC.Dc() || m_backBitmap.IsNull() || line < 0) return;
    HDC dc = m_memDC.Dc();
    const COLORREF oldText = ::SetTextColor(dc, item->enabled ? m_textColor : m_grayTextColor);
    switch (item->kind) {
    case kPropCheck:
        DrawCheckItem(line, item->enabled, *static_cast<const uint8_t*>(item->value) != 0, erase, invalidate);
        break;
    case kPropColor:
        DrawColorValue(line, *static_cast<const COLORREF*>(item->value), erase, invalidate);
        break;
    case kPropButton:
        DrawButtonValue(line, item->value, erase, invalidate);
        break;
    default:
        // Only a string may spread its text over several rows; other kinds use the first row even
        // if the item is higher.
        DrawValueText(line, ValueText(item), erase, invalidate, item->kind == kPropString ? item->rows : 1);
        break;
    }
    ::SetTextColor(dc, oldText);
}

// Turns buffer coordinates into client coordinates: with m_scrollPos at 40, buffer y 100 is client
// y 60. Nothing is invalidated while m_redraw is off, though the buffer itself has been changed.
void KPropList::InvalidateBufferRect(const RECT& bufferRect) {
    if (!m_hwnd || !m_redraw) return;
    RECT r = bufferRect;
    ::OffsetRect(&r, 0, -m_scrollPos);
    ::InvalidateRect(m_hwnd, &r, FALSE);
}

void KPropList::DrawValueText(int line, const KString& text, int erase, int invalidate, int rows) {
    if (!m_memDC.Dc()) return;
    HDC dc = m_memDC.Dc();
    RECT area{m_splitterX + 3, kLine * line + 1, m_bufferWidth - 1, kLine * (line + rows)};
    if (erase) FillSolidRect(dc, &area, m_cellColor);
    KSelectObject useFont(dc, m_normalFont.Font());
    RECT textArea = area;
    if (rows > 1) {
        // DT_VCENTER works only for single-line text, so wrapped text gets a fixed gap at the top
        // instead.
        textArea.top += 4;
        ::DrawTextW(dc, text, -1, &textArea, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    } else {
        ::DrawTextW(dc, text, -1, &textArea, kOneLine | DT_NOPREFIX);
    }
    useFont.Restore();
    if (invalidate) InvalidateBufferRect(area);
}

// Draws a 15 by 15 swatch with a black frame, then the colour's parts as text, two pixels to its
// right. Pure red reads RGB(255,0,0).
void KPropList::DrawColorValue(int line, COLORREF colour, int erase, int invalidate) {
    if (!m_memDC.Dc()) return;
    HDC dc = m_memDC.Dc();
    RECT area{m_splitterX + 3, kLine * line + 1, m_bufferWidth - 1, kLine * (line + 1)};
    if (erase) FillSolidRect(dc, &area, m_cellColor);
    const int left = m_splitterX + 3;
    const int top = kLine * line + 3;
    Draw3dRectXY(dc, left, top, 15, 15, RGB(0, 0, 0), RGB(0, 0, 0));
    FillSolidRectXY(dc, left + 1, top + 1, 13, 13, colour);
    KString text;
    text.Format(L"RGB(%d,%d,%d)", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    KSelectObject useFont(dc, m_normalFont.Font());
    RECT textArea{left + 17, area.top, area.right, area.bottom};
    ::DrawTextW(dc, text, -1, &textArea, kOneLine | DT_NOPREFIX);
    useFont.Restore();
    if (invalidate) InvalidateBufferRect(area);
}

// Asks the owner window for the text, passing the item's value pointer as the key and the address
// of a local string to fill. That address is good only during the call, so the owner must write
// the text before it returns and must not keep the pointer. Without an owner the text is empty,
// but the cell is still erased if asked.
void KPropList::DrawButtonValue(int line, void* key, int erase, int invalidate) {
    KString text;
    if (m_owner)
        ::SendMessageW(m_owner, KM_PROPBUTTONTEXT, reinterpret_cast<WPARAM>(key), reinterpret_cast<LPARAM>(&text));
    DrawValueText(line, text, erase, invalidate, 1);
}

// Draws the box at x 34 to 45, left of the name at kCheckNameLeft. A disabled box has a flat white
// inside instead of the gradient, and its tick takes the pale frame colour.
void KPropList::DrawCheckItem(int line, int enabled, int checked, int erase, int invalidate) {
    if (!m_memDC.Dc()) return;
    HDC dc = m_memDC.Dc();
    const int top = kLine * line + 4;
    const RECT box{34, top, 46, top + 12};
    if (erase) FillSolidRectXY(dc, box.left, box.top + 1, 12, 12, m_cellColor);
    const COLORREF frame = enabled ? kCheckFrame : kCheckFrameDisabled;
    Draw3dRect(dc, &box, frame, frame);
    RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    if (enabled) {
        FillGradient(dc, &inside, kCheckGradient, RGB(255, 255, 255), true);
    } else {
        FillSolidRect(dc, &inside, RGB(255, 255, 255));
    }
    if (checked) {
        const COLORREF mark = enabled ? kCheckMark : frame;
        const int l = 37;
        const int t = kLine * line + 7;
        KGdiObject pen(::CreatePen(PS_SOLID, 1, mark));
        KSelectObject usePen(dc, pen.Pen());
        // Three thin strokes, each one pixel lower than the last, make a thick tick. For k = 2 the
        // stroke runs from (37, t + 2) through (39, t + 4) towards (44, t - 1). Polyline leaves
        // out the end point, so the tick stays inside the frame.
        for (int k = 2; k <= 4; ++k) {
            const POINT points[3] = {{l, t + k}, {l + 2, t + k + 2}, {l + 7, t + k - 3}};
            ::Polyline(dc, points, 3);
        }
        usePen.Restore();
    }
    // The erase above reaches one pixel below the box, so the invalidated rectangle is one pixel
    // higher than the box too.
    if (invalidate) InvalidateBufferRect(RECT{box.left, box.top, box.right, box.bottom + 1});
}

// Moves the selection and repaints only the two names it touches; values and grid lines stay as
// they are. An open edit is ended first, while the old row is still selected, and even when the
// same row is chosen again. An empty row clears the selection and stores line -1 whatever line was
// passed. The passed line is returned unchanged.
int KPropList::SelectRow(int line, PropRow row) {
    EndEdit();
    if (line == m_selectedLine && row == m_selected) return line;
    // Without a buffer there is nothing to repaint; the stored state is enough for the next Redraw
    // to highlight the right row.
    if (!m_memDC.Dc() || m_backBitmap.IsNull()) {
        m_selectedLine = row.IsNone() ? -1 : line;
        m_selected = row;
        return line;
    }
    const PropRow old = m_selected;
    const int oldLine = m_selectedLine;
    m_selected = row;
    m_selectedLine = row.IsNone() ? -1 : line;
    if (oldLine >= 0 && !old.IsNone()) {
        // The old row is redrawn at its remembered line, which is why Expand and Collapse must
        // shift m_selectedLine whenever they move rows.
        if (old.group) {
            DrawGroupRow(oldLine, old.group, false);
        } else {
            DrawItemName(oldLine, old.item, false);
        }
    }
    if (!row.IsNone()) {
        if (row.group) {
            DrawGroupRow(line, row.group, true);
        } else {
            DrawItemName(line, row.item, true);
        }
    }
    // The whole window is invalidated, not just the two rows, because the help area shows the name
    // and help of the selected row.
    Invalidate();
    return line;
}

// Counts the rows that appear below a group when it opens, or vanish when it closes. The group's
// own expanded flag is not consulted, so the result is the same before and after a toggle. A
// section also owns the groups after it up to the next section. With own items of 1 and 3 rows, an
// open group of two single-row items and a closed group, a section gives 4 + 3 + 1 = 8.
int KPropList::RevealCount(const PropGroup* group) const {
    int lines = 0;
    for (const PropItem* item = group->firstItem; item; item = item->next) lines += item->rows;
    if (!group->section) return lines;
    for (const PropGroup* g = group->next; g && !g->section; g = g->next) {
        lines += 1;
        if (g->expanded)
            for (const PropItem* item = g->firstItem; item; item = item->next) lines += item->rows;
    }
    return lines;
}

// Opens a group by moving the pixels below it down and painting only the new rows. The group must
// be closed when this is called: its expanded flag is not checked, and a second call would add its
// rows to m_shownLines again. The line must be the group's present line in the buffer.
void KPropList::Expand(int line, PropGroup* group) {
    if (!group) return;
    const int b = RevealCount(group);
    group->expanded = 1;
    const bool drawn = m_memDC.Dc() && !m_backBitmap.IsNull();
    if (drawn) DrawBox(line, true);
    if (drawn) {
        // Pixels can be moved only inside a buffer of the right size.
        const RECT client = ClientRect();
        int height = kLine * m_totalLines + 1;
        if (height < client.bottom) height = client.bottom;
        if (client.right != m_bufferWidth || height != m_bufferHeight) {
            // Redraw compares m_selectedLine with the new positions, so the line is shifted before
            // the call, not after it.
            if (m_selectedLine > line) m_selectedLine += b;
            m_shownLines += b;
            UpdateScrollBar();
            Redraw();
            return;
        }
    }
    if (b > 0 && drawn) {
        HDC dc = m_memDC.Dc();
        const int from = kLine * line + kLine + 1;
        const int height = kLine * (m_shownLines - line - 1);
        if (height > 0) {
            // The source and target strips can overlap, so the pixels go through a temporary
            // bitmap and each copy has separate source and target surfaces.
            KBitmapDC temp(dc, m_bufferWidth, height);
            if (temp.Dc()) {
                ::BitBlt(temp.Dc(), 0, 0, m_bufferWidth, height, dc, 0, from, SRCCOPY);
                ::BitBlt(dc, 0, from + kLine * b, m_bufferWidth, height, temp.Dc(), 0, 0, SRCCOPY);
            }
        }
        // The gap still shows the rows that were moved away. It has to be blank, margin included,
        // before PaintItem draws values there without erasing.
        FillSolidRectXY(dc, 0, from, m_bufferWidth, kLine * b, m_cellColor);
        FillMargin(from, kLine * b);
        int next = line + 1;
        for (PropItem* item = group->firstItem; item; item = item->next) {
            PaintItem(next, item);
            next += item->rows;
        }
        // This walk must visit the same rows as RevealCount. Only then does it end on line + 1 +
        // b, exactly where the moved pixels begin.
        if (group->section) {
            for (PropGroup* g = group->next; g && !g->section; g = g->next) {
                // Revealed groups are drawn unselected, since Collapse takes the selection off the
                // rows it hides.
                DrawGroupRow(next, g, false);
                HLine(dc, kMarginRight, m_bufferWidth, kLine * (next + 1), m_gridColor);
                DrawBox(next, g->expanded != 0);
                ++next;
                if (!g->expanded) continue;
                for (PropItem* item = g->firstItem; item; item = item->next) {
                    PaintItem(next, item);
                    next += item->rows;
                }
            }
        }
    }
    if (m_selectedLine > line) m_selectedLine += b;  // the selection moved down with its pixels
    m_shownLines += b;
    UpdateScrollBar();
    Invalidate();
}

// Closes a group by pulling the pixels below it up over its rows. As with Expand, the present
// state is not checked: the group must be open, or m_shownLines loses rows that were not shown.
void KPropList::Collapse(int line, PropGroup* group) {
    if (!group) return;
    const int b = RevealCount(group);
    group->expanded = 0;
    const bool drawn = m_memDC.Dc() && !m_backBitmap.IsNull();
    if (drawn) DrawBox(line, false);
    if (b == 0) {
        Invalidate();
        return;
    }
    if (drawn) {
        HDC dc = m_memDC.Dc();
        const int to = kLine * line + kLine + 1;
        const int from = to + kLine * b;
        int height = kLine * (m_shownLines - line - 1 - b);
        if (height > 0) ::BitBlt(dc, 0, to, m_bufferWidth, height, dc, 0, from, SRCCOPY);
    }
    m_shownLines -= b;
    if (drawn) {
        // Computed from the reduced count. Everything below the last remaining row still holds old
        // pixels and is cleared down to the buffer's end; the + 1 spares that row's grid line.
        const int clearFrom = kLine * m_shownLines + 1;
        if (clearFrom < m_bufferHeight) {
            FillSolidRectXY(m_memDC.Dc(), 0, clearFrom, m_bufferWidth, m_bufferHeight - clearFrom, m_cellColor);
            FillMargin(clearFrom, m_bufferHeight - clearFrom);
        }
    }
    UpdateScrollBar();
    if (m_selectedLine > line && m_selectedLine <= line + b) {
        // The selected row is hidden: forget it without drawing over the moved pixels.
        EndEdit();
        m_selected = PropRow{};
        m_selectedLine = -1;
        // With the old selection cleared, SelectRow cannot return early and paints only the
        // group's row. It also invalidates the window, so this branch needs no call of its own.
        SelectRow(line, PropRow{group, nullptr});
    } else {
        if (m_selectedLine > line + b) m_selectedLine -= b;
        Invalidate();
    }
}

// Fits the scroll range, the bar and the position to m_shownLines and the window, so it must run
// after either changes. It creates the bar on first need and hides it, with the position back at
// 0, when all rows fit. It does not repaint the grid.
void KPropList::UpdateScrollBar() {
    if (!m_hwnd) return;
    const RECT client = ClientRect();
    const int page = client.bottom - m_helpHeight;
    if (page < 0) return;
    // The range is in pixels, not rows: 600 pixels of rows in a grid 400 high leave 200 to scroll.
    m_maxScroll = kLine * m_shownLines - page;
    if (m_maxScroll <= 0) {
        m_maxScroll = 0;
        m_scrollPos = 0;
        if (m_scrollBar) ::ShowWindow(m_scrollBar, SW_HIDE);
        return;
    }
    const int width = ::GetSystemMetrics(SM_CXVSCROLL);
    if (!m_scrollBar) {
        // The bar is created without WS_VISIBLE and is shown below, by the same check that brings
        // back a hidden one.
        m_scrollBar = ::CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | 3, client.right - width, 0, width, page,
                                        m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kScrollBarId)),
                                        ::GetModuleHandleW(nullptr), nullptr);
        if (!m_scrollBar) return;
    }
    if (!::IsWindowVisible(m_scrollBar)) ::ShowWindow(m_scrollBar, SW_SHOWNA);
    RECT now{};
    ::GetWindowRect(m_scrollBar, &now);
    ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&now), 2);
    // The bar's place is compared in client coordinates and it is moved only if it differs, which
    // spares it a repaint on each call.
    if (now.left != client.right - width || now.top != 0 || now.right != client.right || now.bottom != page)
        ::MoveWindow(m_scrollBar, client.right - width, 0, width, page, TRUE);
    // After rows were closed or the window grew, the old position may lie past the new end.
    if (m_scrollPos > m_maxScroll) m_scrollPos = m_maxScroll;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Windows lets the thumb go no further than nMax - nPage + 1. With a page of 400 and
    // m_maxScroll of 200, nMax is 599 and the last position is 200, which is m_maxScroll.
    info.nMax = m_maxScroll + page - 1;
    info.nPage = static_cast<UINT>(page);
    info.nPos = m_scrollPos;
    ::SetScrollInfo(m_scrollBar, SB_CTL, &info, TRUE);
}

void KPropList::Invalidate() {
    if (m_redraw && m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

// Turns a scroll code into a pixel position and keeps it within 0 and m_maxScroll. Line steps move
// by one row, page steps by the bar's page size, or by one row if that cannot be read. Only the
// thumb codes use pos; codes not listed leave the position alone.
void KPropList::OnVScroll(int code, int pos) {
    if (m_maxScroll == 0) return;
    int page = kLine;
    if (m_scrollBar) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_PAGE;
        if (::GetScrollInfo(m_scrollBar, SB_CTL, &info)) page = static_cast<int>(info.nPage);
    }
    int next = m_scrollPos;
    switch (code) {
    case SB_LINEUP:
        next = m_scrollPos - kLine;
        break;
    case SB_LINEDOWN:
        next = m_scrollPos + kLine;
        break;
    case SB_PAGEUP:
        next = m_scrollPos - page;
        break;
    case SB_PAGEDOWN:
        next = m_scrollPos + page;
        break;
    case SB_TOP:
        next = 0;
        break;
    case SB_BOTTOM:
        next = m_maxScroll;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = pos;
        break;
    default:
        return;
    }
    if (next < 0) next = 0;
    if (next > m_maxScroll) next = m_maxScroll;
    ScrollTo(next);
}

// Takes a position as it comes, without limiting it to the range; OnVScroll does that before
// calling. An open edit is ended before the position changes. The buffer needs no redraw, because
// OnPaint only copies from another height.
void KPropList::ScrollTo(int pos) {
    if (pos == m_scrollPos) return;
    EndEdit();
    m_scrollPos = pos;
    if (m_scrollBar) ::SetScrollPos(m_scrollBar, SB_CTL, pos, TRUE);
    const RECT client = ClientRect();
    // The help area and the bar's strip do not scroll, so they are left out of the repaint.
    RECT grid{0, 0, client.right - ::GetSystemMetrics(SM_CXVSCROLL), client.bottom - m_helpHeight};
    ::InvalidateRect(m_hwnd, &grid, FALSE);
}

// Composes the window in a memory DC: the visible part of the buffer, then the help area, then a
// tint if the window is disabled. With a given DC the whole client area is painted, since there is
// no update rectangle to go by.
void KPropList::OnPaint(HDC given) {
    KPaintDC paint(m_hwnd, given);
    if (!paint.Dc()) return;
    const RECT client = ClientRect();
    // Children (the scroll bar and an open editor) paint themselves.
    for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // A hidden child must not be cut out, or its place would stay unpainted.
        if (!::IsWindowVisible(child)) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
        ::ExcludeClipRect(paint.Dc(), r.left, r.top, r.right, r.bottom);
    }
    KMemDC dc(paint.Dc(), &client, true);
    HDC mem = dc.Dc();
    if (!m_firstGroup) {
        FillSolidRect(mem, &client, ::GetSysColor(COLOR_WINDOW));
        return;
    }
    const int gridBottom = client.bottom - m_helpHeight;
    if (m_memDC.Dc() && !m_backBitmap.IsNull()) {
        RECT update = given ? client : paint.Paint().rcPaint;
        if (::IsRectEmpty(&update)) update = client;
        // The buffer goes on below the visible grid, so the copy is cut off where the help area
        // begins.
        if (update.bottom > gridBottom) update.bottom = gridBottom;
        if (update.bottom > update.top)
            ::BitBlt(mem, update.left, update.top, update.right - update.left, update.bottom - update.top, m_memDC.Dc(),
                     update.left, update.top + m_scrollPos, SRCCOPY);
    }
    RECT help{0, gridBottom, client.right, client.bottom};
    FillSolidRect(mem, &help, m_helpBackColor);
    HLine(mem, 0, client.right, gridBottom, m_gridColor);
    if (!m_selected.IsNone()) {
        const KString& name = m_selected.item ? m_selected.item->name : m_selected.group->name;
        const KString& helpText = m_selected.item ? m_selected.item->help : m_selected.group->help;
        RECT inset{help.left + 5, help.top + 5, help.right - 5, help.bottom - 5};
        const int oldMode = ::SetBkMode(mem, TRANSPARENT);
        const COLORREF oldText = ::SetTextColor(mem, m_textColor);
        KSelectObject useFont(mem, m_boldFont.Font());
        RECT nameRect = inset;
        ::DrawTextW(mem, name, -1, &nameRect, DT_SINGLELINE | DT_NOPREFIX);
        // Measured while the bold font is still selected, because the help text starts below the
        // bold name: a height of 16 puts it 19 pixels below the inset's top.
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(mem, &metrics);
        if (!helpText.IsEmpty()) {
            KSelectObject normalFont(mem, m_normalFont.Font());
            RECT helpRect{inset.left, inset.top + metrics.tmHeight + 3, inset.right, inset.bottom};
            ::DrawTextW(mem, helpText, -1, &helpRect, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        }
        useFont.Restore();
        ::SetTextColor(mem, oldText);
        ::SetBkMode(mem, oldMode);
    }
    // Comes last so that the tint covers the grid and the help area alike.
    if (!::IsWindowEnabled(m_hwnd)) TintSelectedBitmap(mem, RGB(192, 192, 192), RGB(128, 128, 128), 70);
}

// Refits the buffer and the bar to the new size; minimising is ignored. The editor is closed
// before the redraw and opened anew afterwards, so that it is placed by the new layout, and the
// focus is then set to the list.
void KPropList::OnSize(WPARAM kind) {
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    const bool editing = Editor() != nullptr;
    EndEdit();
    Redraw();
    UpdateScrollBar();
    if (editing) {
        BeginEdit();
        ::SetFocus(m_hwnd);
    }
}
