// The tree list's owner drawing of its rows, the empty-list text, the clicks
// that open and close groups, the Left and Right keys, the header rules and
// the tip for clipped texts.
#include "framework/KTreeList.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KThreadState.h"

#include <cwchar>

namespace {

// LineTo leaves out the end point, so callers pass bounds.bottom or bounds.right as the end: a
// line from y 0 to y 16 colours pixels 0 to 15 and stays inside a 16-pixel row.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

}  // namespace

// Hit testing walks the rows on screen and then adds up live column widths, so it follows resizing
// and scrolling. On a miss, or outside report view, it returns -1 with *column at -1 and leaves
// *cell untouched, so callers must check the row first.
int KTreeList::CellAt(POINT point, int* column, RECT* cell) const {
    if (column) *column = -1;
    if (!m_hwnd || (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT) return -1;
    const int count = static_cast<int>(Raw(LVM_GETITEMCOUNT));
    const int top = static_cast<int>(Raw(LVM_GETTOPINDEX));
    // LVM_GETCOUNTPERPAGE counts only fully visible rows, so the loop includes one more for a row
    // cut off at the bottom: top 10 with 5 per page tests rows 10 to 15. In an empty list last
    // becomes -1 and the loop does not run.
    int last = top + static_cast<int>(Raw(LVM_GETCOUNTPERPAGE));
    if (last > count - 1) last = count - 1;
    for (int row = top; row <= last; ++row) {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        if (!Raw(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds))) continue;
        if (!::PtInRect(&bounds, point)) continue;
        // This is negative once the list is scrolled to the right, which keeps the column walk in
        // client coordinates.
        int left = bounds.left;
        for (int c = 0; c < m_columnCount; ++c) {
            const int width = static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
            const int right = left + width;
            // Both edges count, so a point on a shared edge goes to the left column: with an
            // 18-pixel margin at x 0, x 18 is still column 0.
            if (point.x >= left && point.x <= right) {
                if (column) *column = c;
                if (cell) *cell = RECT{left, bounds.top, right, bounds.bottom};
                return row;
            }
            left = right;
        }
        // Rows do not overlap, so once this one holds the point but none of its columns does, no
        // later row can match.
        return -1;
    }
    return -1;
}

// The record in the row's lParam decides the layout: a group gets the box and caption and returns
// early, an item gets the margin, its cells and the focus frame. Colours, image and texts come
// from the model; the list view supplies only geometry, state and column formats.
void KTreeList::DrawRow(DRAWITEMSTRUCT* dis) {
    if (!dis || static_cast<int>(dis->itemID) < 0) return;
    HDC dc = dis->hDC;
    const int row = static_cast<int>(dis->itemID);
    LVITEMW it{};
    it.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    it.iItem = row;
    it.stateMask = 0xFFFF;
    // Raw is needed here because the intercepted message would answer from the model, and drawing
    // needs the record itself.
    if (!Raw(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return;
    const auto* record = reinterpret_cast<const TreeListRow*>(it.lParam);
    if (!record) return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    // A selected row is highlighted only while the list has the focus, the row is a drop target,
    // or the list has LVS_SHOWSELALWAYS.
    const bool selected = (it.state & LVIS_SELECTED) &&
                          (::GetFocus() == m_hwnd || (it.state & LVIS_DROPHILITED) || (style & LVS_SHOWSELALWAYS));
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    Raw(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
    const int saved = ::SaveDC(dc);
    KSelectObject usePen(dc, m_gridPen.Pen());
    KSelectObject useFont(dc, m_font.Font());
    ::SetBkMode(dc, TRANSPARENT);
    const TreeListItem* item = record->item;
    COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    if (selected) {
        text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (item && item->textColor != CLR_INVALID) {
        text = item->textColor;
    }
    ::SetTextColor(dc, text);
    // Selection wins over an item's own colour, which wins over the list's default; CLR_INVALID
    // marks an item without its own colour.
    COLORREF back = m_headerRowColor;
    if (selected) {
        back = m_highlightColor;
    } else if (item) {
        back = item->backColor != CLR_INVALID ? item->backColor : m_textBackColor;
    }
    FillSolidRect(dc, &bounds, back);
    const int height = bounds.bottom - bounds.top;
    if (record->group) {
        const TreeListGroup* group = record->group;
        const int left = bounds.left + 3;
        // Centres the 11-pixel box vertically: a 16-pixel row gives (16 - 11) / 2 = 2, so the box
        // covers rows 2 to 12.
        const int top = bounds.top + (height - 11) / 2;
        Draw3dRectXY(dc, left, top, 11, 11, RGB(0, 0, 0), RGB(0, 0, 0));
        FillSolidRectXY(dc, left + 1, top + 1, 9, 9, RGB(255, 255, 255));
        // Both bars are 5 pixels long and cross at pixel 5,5, the middle of the box. The
        // horizontal one is always drawn; the vertical one turns minus into plus for a collapsed
        // group.
        FillSolidRectXY(dc, left + 3, top + 5, 5, 1, RGB(0, 0, 0));
        if (!group->expanded) FillSolidRectXY(dc, left + 5, top + 3, 1, 5, RGB(0, 0, 0));
        // Under an expanded group the line starts at 16, where the item rows draw their margin
        // rule (18 - 2), so the margin runs on unbroken into the items. A collapsed group is
        // closed off across the full width.
        Line(dc, group->expanded ? bounds.left + 16 : bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom - 1);
        Line(dc, bounds.right - 1, bounds.top, bounds.right - 1, bounds.bottom);
        if (group->caption && *group->caption) {
            RECT caption{bounds.left + 20, bounds.top, bounds.right, bounds.bottom};
            ::DrawTextW(dc, group->caption, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
        } else {
            // A header row without a caption shows the column dividers instead.
            int x = bounds.left;
            for (int c = 0; c < m_columnCount; ++c) {
                x += static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
                Line(dc, x - 1, bounds.top, x - 1, bounds.bottom);
            }
        }
        useFont.Restore();
        usePen.Restore();
        ::RestoreDC(dc, saved);
        return;
    }
    // An item row.
    if (HIMAGELIST states = reinterpret_cast<HIMAGELIST>(Raw(LVM_GETIMAGELIST, LVSIL_STATE))) {
        const int stateImage = static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12);
        if (stateImage > 0) ::ImageList_Draw(states, stateImage, dc, bounds.left, bounds.top, ILD_TRANSPARENT);
    }
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(Raw(LVM_GETIMAGELIST, LVSIL_SMALL))) {
        // The icon is skipped when the list view leaves it less than 16 pixels of width. Selected
        // and cut rows blend it.
        RECT icon{};
        icon.left = LVIR_ICON;
        if (Raw(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon)) &&
            icon.right - icon.left >= 16)
            ::ImageList_Draw(images, item->image, dc, icon.left, icon.top,
                             ILD_TRANSPARENT | (selected || (it.state & LVIS_CUT) ? ILD_BLEND50 : 0));
    }
    const int marginWidth = static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, 0));
    const int marginEnd = bounds.left + marginWidth;
    // The margin is repainted in the header row colour, so neither selection nor item colour
    // reaches into it. The last 2 pixels are left for the rule and the gap after it.
    FillSolidRectXY(dc, bounds.left, bounds.top, marginWidth - 2, height, m_headerRowColor);
    Line(dc, marginEnd - 2, bounds.top, marginEnd - 2, bounds.bottom);
    RECT clip{};
    ::GetClipBox(dc, &clip);
    // Cells are limited to the clip box: the loop ends at the first column beyond its right edge,
    // while columns left of it only advance x.
    int x = marginEnd;
    for (int c = 1; c < m_columnCount; ++c) {
        const int width = static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
        if (x > clip.right) break;
        const int right = x + width;
        if (right >= clip.left) {
            const int slot = c - 1;
            // An item may have fewer texts than there are columns, and a slot may be null; both
            // give an empty cell that still gets its divider.
            const wchar_t* cellText = slot < item->texts.GetSize() ? item->texts[slot] : nullptr;
            if (cellText && *cellText) {
                LVCOLUMNW column{};
                column.mask = LVCF_FMT;
                Raw(LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
                UINT align = DT_LEFT;
                if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = DT_RIGHT;
                if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = DT_CENTER;
                // Text is inset by 6 pixels on each side: an 80-pixel column at x 18 draws between
                // 24 and 92.
                RECT textRect{x + 6, bounds.top, right - 6, bounds.bottom};
                ::DrawTextW(dc, cellText, -1, &textRect,
                            align | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
            }
            if (m_verticalLines) Line(dc, right - 1, bounds.top, right - 1, bounds.bottom);
        }
        x = right;
    }
    if (m_horizontalLines) Line(dc, marginEnd, bounds.bottom - 1, bounds.right, bounds.bottom - 1);
    if (it.state & LVIS_FOCUSED) {
        // The focus frame surrounds all data columns, not just the current one, and stops short of
        // the horizontal grid line.
        RECT focus{marginEnd, bounds.top, bounds.right, bounds.bottom - 1};
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        if (KThreadState* state = KThreadState::Get()) ::FrameRect(dc, &focus, state->GetHalftoneBrush());
    }
    useFont.Restore();
    usePen.Restore();
    ::RestoreDC(dc, saved);
}

// The test is on rows, not groups, so the text also appears in hide-empty mode when groups exist
// but none has an item. Drawing goes through a client DC, so it must follow the list view's own
// painting or be covered by it.
void KTreeList::PaintEmptyText() {
    if (!m_hwnd || Raw(LVM_GETITEMCOUNT) != 0) return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    // Stays zero when the header is hidden, so the area then starts at 2; a header ending at 24
    // makes it start at 26.
    RECT header{};
    if (m_header && ::IsWindowVisible(m_header)) {
        ::GetWindowRect(m_header, &header);
        ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&header), 2);
    }
    KClientDC windowDc(m_hwnd);
    HDC dc = windowDc.Dc();
    if (!dc) return;
    RECT area{client.left, header.bottom + 2, client.right, client.bottom};
    FillSolidRect(dc, &area, m_textBackColor);
    if (m_emptyText && *m_emptyText) {
        KSelectObject selection(dc, m_font.Font());
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        ::DrawTextW(dc, m_emptyText, -1, &area, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        ::SetTextColor(dc, oldText);
        ::SetBkMode(dc, oldMode);
        selection.Restore();
    }
}

// The column is ignored and the whole row is invalidated. No erase is needed because DrawRow fills
// the full row background.
void KTreeList::RepaintCell(int row, int) {
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    if (Raw(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        ::InvalidateRect(m_hwnd, &bounds, FALSE);
}

// The row must be the header row of this group. Rows are inserted or removed first and the
// expanded flag is flipped here afterwards, so callers must not change it themselves.
void KTreeList::ToggleGroupAtRow(int row, TreeListGroup* group, bool fromDoubleClick) {
    if (group->expanded) {
        Collapse(row);
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        if (Raw(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)) &&
            bounds.right < client.right) {
            RECT below{bounds.right, bounds.bottom, client.right, client.bottom};
            ::InvalidateRect(m_hwnd, &below, TRUE);
        }
    } else {
        Expand(group, row);
        // Only opening by double-click tells the parent, as a WM_COMMAND with the control's id.
        // SendMessage is synchronous, so the handler runs before the flag below is flipped.
        if (fromDoubleClick && m_parent) ::SendMessageW(m_parent, WM_COMMAND, MAKEWPARAM(m_controlId, 0), 0);
    }
    group->expanded = group->expanded ? 0 : 1;
    ::InvalidateRect(m_hwnd, nullptr, TRUE);
    RepaintCell(row, 0);
}

// The position comes from the cursor at the time of the call, not from the mouse message.
void KTreeList::OnClick() {
    ::SetFocus(m_hwnd);
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hwnd, &p);
    int column = -1;
    const int row = CellAt(p, &column, nullptr);
    if (row < 0) return;
    TreeListRow* record = RecordAt(row);
    if (!record) return;
    // A single click toggles only in the margin; elsewhere on a header row it selects the row like
    // any other.
    if (record->group && column == 0) {
        ToggleGroupAtRow(row, record->group, false);
        return;
    }
    // The clicked column becomes the starting point for the Left and Right keys.
    if (column != m_currentColumn) {
        RepaintCell(row, m_currentColumn);
        RepaintCell(row, column);
        m_currentColumn = column;
    }
    LVITEMW state{};
    // With state and mask equal, both bits are set on this row and its other state bits stay as
    // they are.
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Raw(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

bool KTreeList::OnDoubleClick(POINT point) {
    ::SetFocus(m_hwnd);
    int column = -1;
    const int row = CellAt(point, &column, nullptr);
    // The margin is left to OnClick, so a double-click toggles only from column 1 on, and only on
    // a header row.
    if (row < 0 || column < 1) return false;
    TreeListRow* record = RecordAt(row);
    if (!record || !record->group) return false;
    ToggleGroupAtRow(row, record->group, true);
    return true;
}

bool KTreeList::OnKey(WORD key) {
    if (m_listTip.IsVisible()) m_listTip.Hide();
    if (key != VK_LEFT && key != VK_RIGHT) return false;
    const int old = m_currentColumn;
    if (key == VK_LEFT) {
        // Covers both the margin column 0 and the initial -1; the key counts as used although
        // nothing moves.
        if (m_currentColumn < 1) return true;
        --m_currentColumn;
    } else {
        if (m_currentColumn >= m_columnCount - 1) return true;
        ++m_currentColumn;
    }
    const int focused = static_cast<int>(Raw(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused < 0) return false;
    const int width = static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(m_currentColumn)));
    // Columns narrower than 5 pixels, such as hidden ones, can become current but cause no
    // scrolling or repainting.
    if (m_currentColumn >= 0 && width >= 5) {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        Raw(LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&bounds));
        int left = bounds.left;
        for (int c = 0; c < m_currentColumn; ++c)
            left += static_cast<int>(Raw(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        // Report view scrolls by pixels: a column starting at -30 scrolls by -30, and one from 250
        // to 350 in a 300-pixel client scrolls by 50. The left edge is tested first, so it wins
        // when a column sticks out on both sides.
        if (left < client.left) {
            Raw(LVM_SCROLL, static_cast<WPARAM>(left - client.left), 0);
        } else if (left + width > client.right) {
            Raw(LVM_SCROLL, static_cast<WPARAM>(left + width - client.right), 0);
        }
        RepaintCell(focused, old);
        RepaintCell(focused, m_currentColumn);
    }
    return true;
}

void KTreeList::OnMouseMove(WPARAM keys, POINT point) {
    // Any held button, Shift or Ctrl suppresses the tip.
    if (keys != 0 || !m_listTip.Window()) return;
    int column = -1;
    RECT cell{};
    const int row = CellAt(point, &column, &cell);
    if (row < 0 || column < 1) return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (!::PtInRect(&client, point)) return;
    // A partly scrolled-out cell is cut to its visible part, so the tip gets the space in which
    // the text can really be seen.
    if (cell.right > client.right) cell.right = client.right;
    const TreeListRow* record = RecordAt(row);
    if (!record || !record->item) return;
    const int slot = column - 1;
    if (slot >= record->item->texts.GetSize() || !record->item->texts[slot]) return;
    cell.top -= 1;
    m_listTip.Show(cell, record->item->texts[slot], 5);
}

// A true return with *result TRUE vetoes the change; false leaves the notice to its normal
// handling. ANSI and Unicode codes share a branch because the fields read here have the same
// layout in both.
bool KTreeList::OnHeaderNotify(NMHDR* header, LRESULT* result) {
    auto* notice = reinterpret_cast<NMHEADERW*>(header);
    switch (header->code) {
    case HDN_BEGINTRACKW:
    case HDN_BEGINTRACKA:
        if (notice->iItem == 0) {
            *result = TRUE;
            return true;
        }
        return false;
    case HDN_ITEMCHANGINGW:
    case HDN_ITEMCHANGINGA:
        // The margin's width is fixed, and data columns stop at kNarrowestColumn: 15 is refused,
        // 16 passes. Changes that do not touch the width are let through.
        if (notice->pitem && (notice->pitem->mask & HDI_WIDTH) &&
            (notice->iItem == 0 || notice->pitem->cxy < kNarrowestColumn)) {
            *result = TRUE;
            return true;
        }
        return false;
    default:
        return false;
    }
}
