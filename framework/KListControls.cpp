/*
 * Drives list boxes, combo boxes and list views by sending window messages to the wrapped handle;
 * the controls hold the state, so each call reads it afresh. Most list box work on text and moves
 * is handed to shared helpers. In the list view, MoveItem carries a row to a new place by
 * inserting a copy and deleting the original, and the two selection movers call it row by row with
 * redrawing switched off. Indexes shift during such a move, so the order of insertion, copying and
 * deletion matters.
 */
#include "framework/KListControls.h"

#include "framework/detail/ListBoxMoves.h"

#include <vector>

using kwin::detail::WindowChannel;

// ---- KListBox ----

int KListBox::GetText(int index, KString& out) const {
    return kwin::detail::ListBoxGetText(WindowChannel(Hwnd()), index, out);
}

int KListBox::FindItemData(LPARAM data, int after) const {
    const int count = static_cast<int>(::SendMessageW(Hwnd(), LB_GETCOUNT, 0, 0));
    // A negative start searches from 0; otherwise the search begins behind the given index, so
    // passing back the last hit walks through items that share the same data.
    for (int i = after < 0 ? 0 : after + 1; i < count; ++i) {
        if (::SendMessageW(Hwnd(), LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return i;
    }
    return -1;
}

// A list box cannot change a string in place, so the item is deleted and inserted again at its
// index. Selection and data are read first, because the deletion loses both.
bool KListBox::ReplaceString(int index, const wchar_t* text) {
    HWND list = Hwnd();
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return false;
    const LRESULT selection = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    const LRESULT data = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    ::SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // LB_INSERTSTRING takes -1 as "append". With 3 items, replacing index 2 passes -1, while
    // replacing index 1 passes 1. Unlike LB_ADDSTRING, it does not sort, so the item keeps its
    // place.
    const LRESULT inserted = ::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index == count - 1 ? -1 : index),
                                            reinterpret_cast<LPARAM>(text ? text : L""));
    // If reading the old data failed, the new item gets 0 rather than the error code.
    if (inserted >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(inserted), data == LB_ERR ? 0 : data);
    // The count is back to what it was, so the old selection index names the same place again.
    if (selection != LB_ERR) ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    return inserted >= 0;
}

int KListBox::MoveItem(int from, int to) { return kwin::detail::ListBoxMoveItem(WindowChannel(Hwnd()), from, to); }
bool KListBox::MoveSelectionUp() { return kwin::detail::ListBoxMoveSelectionUp(WindowChannel(Hwnd())); }
bool KListBox::MoveSelectionDown() { return kwin::detail::ListBoxMoveSelectionDown(WindowChannel(Hwnd())); }

// ---- KComboBox ----

int KComboBox::FindItemData(LPARAM data, int after) const {
    const int count = static_cast<int>(::SendMessageW(Hwnd(), CB_GETCOUNT, 0, 0));
    for (int i = after + 1 < 0 ? 0 : after + 1; i < count; ++i) {
        if (::SendMessageW(Hwnd(), CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return i;
    }
    return -1;
}

// ---- KListCtrl ----

namespace {

// Switches a list's redrawing off for a scope, so that a loop of row moves does not flicker. The
// destructor switches it on again on every way out of the scope, and repaints the whole list
// because changes made meanwhile were not drawn.
class ListRedrawOff {
public:
    explicit ListRedrawOff(HWND list) : m_list(list) { ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0); }
    ~ListRedrawOff() {
        ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_list, nullptr, TRUE);
    }
    // A copy would switch redrawing on when it died, while the first object still needs it off.
    ListRedrawOff(const ListRedrawOff&) = delete;
    ListRedrawOff& operator=(const ListRedrawOff&) = delete;

private:
    HWND m_list;
};

bool IsRowSelected(HWND list, int row) {
    return (::SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// The nearest selected row above `row` (index below it), or -1.
int SelectedRowAbove(HWND list, int row) {
    for (int r = row - 1; r >= 0; --r) {
        if (IsRowSelected(list, r)) return r;
    }
    return -1;
}

}  // namespace

int KListCtrl::GetItemCount() const { return static_cast<int>(::SendMessageW(Hwnd(), LVM_GETITEMCOUNT, 0, 0)); }

// The number of columns is asked of the header control; without a header the answer is 0, which
// MoveItem has to allow for.
int KListCtrl::GetColumnCount() const {
    auto header = reinterpret_cast<HWND>(::SendMessageW(Hwnd(), LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

bool KListCtrl::GetItemRect(int item, RECT* rect, int code) const {
    if (!rect) return false;
    // LVM_GETITEMRECT reads the wanted part of the item (an LVIR_ code) from left before it
    // overwrites the rectangle.
    rect->left = code;
    return ::SendMessageW(Hwnd(), LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)) != 0;
}

bool KListCtrl::GetSubItemRect(int item, int subItem, int code, RECT* rect) const {
    if (!rect) return false;
    // Here the rectangle carries two inputs: the sub-item index in top and the LVIR_ code in left.
    rect->top = subItem;
    rect->left = code;
    return ::SendMessageW(Hwnd(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)) != 0;
}

int KListCtrl::InsertColumn(int column, const wchar_t* heading, int format, int width, int subItem) {
    LVCOLUMNW col{};
    // The mask tells the control which fields to read, so width and sub-item add their flags below
    // only when given.
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = format;
    col.pszText = const_cast<wchar_t*>(heading ? heading : L"");
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    return static_cast<int>(
        ::SendMessageW(Hwnd(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

// The control reads just the fields named in mask, so callers pass 0 or null for the others. The
// sub-item stays 0, as an insertion needs; other columns are filled afterwards through
// SetItemText.
int KListCtrl::InsertItem(UINT mask, int item, const wchar_t* text, UINT state, UINT stateMask, int image,
                          LPARAM lParam) {
    LVITEMW it{};
    it.mask = mask;
    it.iItem = item;
    it.pszText = const_cast<wchar_t*>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = lParam;
    return static_cast<int>(::SendMessageW(Hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

int KListCtrl::AddRowTexts(int count, const wchar_t* const* texts) {
    if (count < 1 || !texts) return -1;
    // Inserting at the item count appends. The index that comes back is used for the other
    // columns, since a sorting list may place the row elsewhere.
    const int row = InsertItem(LVIF_TEXT, GetItemCount(), texts[0] ? texts[0] : L"", 0, 0, 0, 0);
    if (row < 0) return -1;
    for (int i = 1; i < count; ++i) SetItemText(row, i, texts[i]);
    return row;
}

bool KListCtrl::SetItem(int item, int subItem, UINT mask, const wchar_t* text, int image, UINT state, UINT stateMask,
                        LPARAM lParam) {
    LVITEMW it{};
    it.mask = mask;
    it.iItem = item;
    it.iSubItem = subItem;
    it.pszText = const_cast<wchar_t*>(text);
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = lParam;
    return ::SendMessageW(Hwnd(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)) != 0;
}

// Changes just the state bits set in mask: state 0 with mask LVIS_SELECTED deselects the item. The
// control takes item -1 to mean all items.
bool KListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMW it{};
    it.state = state;
    it.stateMask = mask;
    return ::SendMessageW(Hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

bool KListCtrl::SetItemText(int item, int subItem, const wchar_t* text) {
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = const_cast<wchar_t*>(text ? text : L"");
    return ::SendMessageW(Hwnd(), LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

// The control does not report that a text was cut, so the buffer is doubled until the text leaves
// room to spare. A text of 300 characters first fills 255 of 256, which is taken as possibly cut,
// and then fits into 512. The doubling ends at 1 << 24 characters, where the text is returned as
// far as it was read.
KString KListCtrl::GetItemText(int item, int subItem) const {
    KString out;
    for (int size = 256;; size *= 2) {
        wchar_t* buffer = out.GetBuffer(size);
        buffer[0] = 0;
        LVITEMW it{};
        it.iSubItem = subItem;
        it.pszText = buffer;
        it.cchTextMax = size;
        const LRESULT length =
            ::SendMessageW(Hwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        // Brings the reply into 0 to size - 1, so that the terminator written next stays inside
        // the requested size; a failed read gives an empty text.
        const int got = length > 0 && length < size ? static_cast<int>(length) : (length >= size ? size - 1 : 0);
        buffer[got] = 0;
        out.ReleaseBuffer(got);
        if (got + 1 != size || size >= (1 << 24)) return out;
    }
}

// Returns 0 when the item cannot be read, which a caller cannot tell from stored data of 0.
LPARAM KListCtrl::GetItemData(int item) const {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    if (!::SendMessageW(Hwnd(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    return it.lParam;
}

bool KListCtrl::DeleteAllColumns() {
    if (!::SendMessageW(Hwnd(), LVM_GETHEADER, 0, 0)) return false;
    // Goes from the last column to the first, so a deletion does not shift the indexes still to be
    // visited.
    for (int c = GetColumnCount() - 1; c >= 0; --c) ::SendMessageW(Hwnd(), LVM_DELETECOLUMN, static_cast<WPARAM>(c), 0);
    return true;
}

void KListCtrl::SetRowHeight(int cy) {
    // In report view a row is at least as tall as the small image list's images, so an image one
    // pixel wide and cy high sets the height. If the list cannot be created, the control is left
    // as it was.
    HIMAGELIST rows = ::ImageList_Create(1, cy, ILC_COLOR4, 1, 1);
    if (!rows) return;
    ::SendMessageW(Hwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(rows));
    // A list view that does not share its image lists destroys them with
    // itself; only a sharing one leaves the list to us.
    if (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & LVS_SHAREIMAGELISTS) ::ImageList_Destroy(rows);
}

// Compares the whole item text, not sub-items. The search starts behind `after`, with -1 meaning
// from the beginning, and gives -1 when nothing matches.
int KListCtrl::FindItemText(const wchar_t* text, int after) const {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = text ? text : L"";
    return static_cast<int>(
        ::SendMessageW(Hwnd(), LVM_FINDITEMW, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&find)));
}

int KListCtrl::FindItemData(LPARAM lParam, int after) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = lParam;
    return static_cast<int>(
        ::SendMessageW(Hwnd(), LVM_FINDITEMW, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&find)));
}

// The control gives no width without applying it, so each column is set to fit its content,
// measured, set to fit its heading, measured again, and then given the larger: 80 and 120 end as
// 120. Redrawing is off meanwhile, for the header too, as it is a window of its own.
void KListCtrl::AutoSizeColumns() {
    HWND list = Hwnd();
    auto header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (header) ::SendMessageW(header, WM_SETREDRAW, FALSE, 0);
    const int columns = GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), LVSCW_AUTOSIZE);
        const LRESULT byContent = ::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0);
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), LVSCW_AUTOSIZE_USEHEADER);
        // For the last column, LVSCW_AUTOSIZE_USEHEADER also stretches to the remaining width of
        // the list, so that column usually fills it.
        const LRESULT byHeader = ::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0);
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), byContent > byHeader ? byContent : byHeader);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    if (header) {
        ::SendMessageW(header, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(header, nullptr, TRUE);
    }
    ::InvalidateRect(list, nullptr, TRUE);
}

// Moving 1 to 3 inserts the copy at 4, deletes row 1, and the copy slides up to 3. Moving 3 to 1
// inserts at 1, which pushes the original to 4, where it is deleted. The row's data and column
// texts are carried over. An index out of range or a failed insertion gives -1.
int KListCtrl::MoveItem(int from, int to, bool renumber) {
    if (from == to) return to;
    const int count = GetItemCount();
    if (from < 0 || from >= count || to < 0 || to >= count) return -1;
    const int oldPlace = from;
    // A list without a header still has its item text to carry.
    const int columns = GetColumnCount() > 0 ? GetColumnCount() : 1;
    // On the way down the original still occupies a row above the target, so the copy goes one
    // further; deleting the original closes that gap.
    const int insertAt = from < to ? to + 1 : to;
    int moved = InsertItem(LVIF_PARAM, insertAt, nullptr, 0, 0, 0, GetItemData(from));
    if (moved < 0) return -1;
    if (moved < from) ++from;  // the insertion pushed it down
    for (int c = columns - 1; c >= 0; --c) SetItemText(moved, c, GetItemText(from, c));
    // Both rows hold the same data at this point. Clearing the old one before the deletion keeps a
    // handler that frees item data from freeing what the new row now uses.
    SetItem(from, 0, LVIF_PARAM, nullptr, 0, 0, 0, 0);
    ::SendMessageW(Hwnd(), LVM_DELETEITEM, static_cast<WPARAM>(from), 0);
    // Deleting a row above the copy moves the copy up by one.
    if (from < moved) --moved;
    if (renumber) {
        // Rows outside this span kept their positions and so their numbers. The original index is
        // needed here because from may have been raised above.
        const int first = oldPlace < moved ? oldPlace : moved;
        const int last = oldPlace < moved ? moved : oldPlace;
        for (int r = first; r <= last; ++r) {
            KString number;
            number.Format(L"%u", static_cast<unsigned>(r + 1));
            SetItemText(r, 0, number);
        }
    }
    // The inserted row starts unselected, so the selection is set again; the row thus stays
    // selected for the next move.
    SetItemState(moved, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return moved;
}

// Moves the selected rows from top to bottom, the first by one place and each later one to
// directly below the one before. Rows 2 and 4 end at 1 and 2, so a scattered selection closes up.
bool KListCtrl::MoveSelectionUp(bool renumber) {
    HWND list = Hwnd();
    int row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0) return false;
    int target = row - 1;
    // With row 0 selected nothing moves, even if further rows are selected.
    if (target < 0) return false;
    ListRedrawOff redraw(list);
    while (row >= 0) {
        const int moved = MoveItem(row, target, renumber);
        if (moved < 0) break;
        target = moved + 1;
        // The search starts behind the row just placed, so that row is not found again although it
        // is selected.
        row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(moved), LVNI_SELECTED));
    }
    return true;
}

// The mirror of MoveSelectionUp, working from the bottom so that rows already placed are not met
// again. Of 5 rows with 0 and 2 selected, 2 goes to 3 and then 0 goes to 2. Nothing moves when the
// last row is selected.
bool KListCtrl::MoveSelectionDown(bool renumber) {
    HWND list = Hwnd();
    const int count = GetItemCount();
    if (count < 1 || IsRowSelected(list, count - 1)) return false;
    const int lowest = SelectedRowAbove(list, count - 1);
    if (lowest < 0) return false;
    ListRedrawOff redraw(list);
    int target = lowest + 1;
    for (int row = lowest; row >= 0; row = SelectedRowAbove(list, target)) {
        const int moved = MoveItem(row, target, renumber);
        if (moved < 0) break;
        // The next row goes directly above the one just placed, and the search for it continues
        // above that target.
        target = moved - 1;
    }
    return true;
}
