// The tree list's model, its building interface, the mapping between rows and
// the model, and the interception of the list view's own messages.
#include "framework/KTreeList.h"

#include "framework/KWindowUtil.h"

#include <cwchar>
#include <new>

namespace {

// Returns a new[] copy that the caller owns and frees with delete[]. Null comes back for a null
// text and also when memory runs out, so a caller that must tell the two apart checks its input
// too, as SetItemText does.
wchar_t* CopyText(const wchar_t* text) {
    if (!text) return nullptr;
    const size_t length = wcslen(text);
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy) wmemcpy(copy, text, length + 1);
    return copy;
}

// Lists the notifications whose structure starts with the NMLISTVIEW fields and names a row.
// OnParentNotify hides these for group rows and swaps the row record in lParam for the caller's
// data on item rows.
bool IsItemNotification(UINT code) {
    switch (code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_COLUMNCLICK:
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
    case LVN_ITEMACTIVATE:
    case LVN_HOTTRACK:
    case NM_DBLCLK:
    case NM_RCLICK:
    case NM_RDBLCLK:
        return true;
    default:
        return false;
    }
}

}  // namespace

KTreeList::KTreeList()
    : m_listBackColor(::GetSysColor(COLOR_WINDOW)),
      m_highlightColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_headerRowColor(::GetSysColor(COLOR_BTNFACE)),
      m_textBackColor(::GetSysColor(COLOR_WINDOW)) {}

KTreeList::~KTreeList() { Destroy(); }

// Sends a message past ListProc to the list view's own handling. The model must use this for rows:
// the same message sent to the window would be answered by OnListMessage, where LVM_INSERTITEMW is
// refused and LVM_GETITEMW returns the caller's data instead of the row record.
LRESULT KTreeList::Raw(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (!m_listNode) return m_hwnd ? ::SendMessageW(m_hwnd, msg, wParam, lParam) : 0;
    return CallNextSubclassProc(m_listNode, msg, wParam, lParam);
}

// Attaches to an existing list view, which loses its rows and columns. The parent is subclassed
// too, because drawing, measuring and notifications arrive there. m_hwnd is set only once all
// three subclasses stand; a failure before that removes those already installed and returns false.
bool KTreeList::Create(HWND listView, const wchar_t* emptyText) {
    if (m_hwnd || !listView) return false;
    HWND parent = ::GetParent(listView);
    m_parentNode = parent ? InstallSubclass(parent, &ParentProc, reinterpret_cast<LONG_PTR>(this)) : nullptr;
    m_listNode = m_parentNode ? InstallSubclass(listView, &ListProc, reinterpret_cast<LONG_PTR>(this)) : nullptr;
    if (!m_listNode) {
        if (m_parentNode) RemoveSubclass(m_parentNode);
        m_parentNode = nullptr;
        return false;
    }
    LONG_PTR style = ::GetWindowLongPtrW(listView, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(LVS_TYPEMASK | LVS_SORTASCENDING | LVS_SORTDESCENDING);
    style |= LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHAREIMAGELISTS | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(listView, GWL_STYLE, style);
    ::SetWindowLongPtrW(listView, GWL_EXSTYLE, ::GetWindowLongPtrW(listView, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
    // The header is requested after the switch to report style, since it belongs to that view.
    m_header = reinterpret_cast<HWND>(CallNextSubclassProc(m_listNode, LVM_GETHEADER, 0, 0));
    m_headerNode = m_header ? InstallSubclass(m_header, &HeaderProc, reinterpret_cast<LONG_PTR>(this)) : nullptr;
    if (!m_headerNode) {
        RemoveSubclass(m_listNode);
        RemoveSubclass(m_parentNode);
        m_listNode = m_parentNode = nullptr;
        m_header = nullptr;
        return false;
    }
    m_hwnd = listView;
    m_parent = parent;
    // Rows found in the list view were not made by this model, so their deletion is kept from the
    // parent, and no lParam of theirs is read as a row record.
    m_forwardDeletes = 0;
    Raw(LVM_DELETEALLITEMS);
    // Going from the last column to the first keeps the remaining indexes valid.
    for (int c = static_cast<int>(::SendMessageW(m_header, HDM_GETITEMCOUNT, 0, 0)) - 1; c >= 0; --c)
        Raw(LVM_DELETECOLUMN, static_cast<WPARAM>(c));
    m_listTip.Create(listView);
    m_gridPen.Attach(::CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
    LOGFONTW logFont{};
    // The list view's font is duplicated, so m_font owns a handle of its own that Destroy can
    // delete.
    if (::GetObjectW(GetWindowFont(listView), sizeof(logFont), &logFont))
        m_font.Attach(::CreateFontIndirectW(&logFont));
    delete[] m_emptyText;
    m_emptyText = CopyText(emptyText);
    m_controlId = ::GetDlgCtrlID(listView);
    m_forwardDeletes = 1;
    m_hideEmptyGroups = 0;
    m_deletingData = nullptr;
    m_redraw = 1;
    m_columnCount = 0;
    return true;
}

// Detaches from the window without destroying it and returns its handle, or null when nothing was
// attached. The model is emptied first, because DeleteAll still needs m_parent for its notices and
// the parent subclass to swallow the row deletions.
HWND KTreeList::Destroy() {
    if (!m_hwnd) return nullptr;
    DeleteAll();
    if (m_headerNode) RemoveSubclass(m_headerNode);
    if (m_listNode) RemoveSubclass(m_listNode);
    if (m_parentNode) RemoveSubclass(m_parentNode);
    m_headerNode = m_listNode = m_parentNode = nullptr;
    delete[] m_emptyText;
    m_emptyText = nullptr;
    m_listTip.Destroy();
    m_gridPen.DeleteObject();
    m_font.DeleteObject();
    HWND old = m_hwnd;
    m_hwnd = nullptr;
    m_header = nullptr;
    m_parent = nullptr;
    m_columnCount = 0;
    return old;
}

void KTreeList::SetHideEmptyGroups(bool on) {
    // The setting can change only while there are no groups, because AddGroup decides by it
    // whether a group gets a row at once.
    if (m_groups.GetSize() == 0) m_hideEmptyGroups = on ? 1 : 0;
}

void KTreeList::SetRowHeight(int pixels) {
    m_rowHeight = pixels;
    if (!m_hwnd) return;
    RECT r{};
    ::GetWindowRect(m_hwnd, &r);
    WINDOWPOS pos{};
    pos.hwnd = m_hwnd;
    pos.cx = r.right - r.left;
    pos.cy = r.bottom - r.top;
    // The window keeps its size and place. The message makes the list view ask for its item height
    // again through WM_MEASUREITEM, which OnParentMessage answers with m_rowHeight.
    pos.flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    ::SendMessageW(m_hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// ---- Rows ----

TreeListRow* KTreeList::RecordAt(int row) const {
    if (!m_hwnd || row < 0) return nullptr;
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    if (!Raw(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
    return reinterpret_cast<TreeListRow*>(it.lParam);
}

// Finds the row by the record pointer kept in its lParam, searching from the top. Rows shift with
// insertions and deletions, so the position is looked up when needed and not stored; -1 means no
// such row.
int KTreeList::RowOfRecord(const TreeListRow* record) const {
    if (!record) return -1;
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(record);
    return static_cast<int>(Raw(LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

int KTreeList::InsertRow(int at, TreeListRow* record, int image) {
    LVITEMW it{};
    // A record has either a group or an item set. Group rows get no image.
    it.mask = LVIF_PARAM | (record->item ? LVIF_IMAGE : 0);
    it.iItem = at;
    it.iImage = image;
    it.lParam = reinterpret_cast<LPARAM>(record);
    return static_cast<int>(Raw(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

// Deletes one row of the list view and frees its record (the model keeps its
// group or item); report off hides the row's deletion from the parent.
bool KTreeList::DeleteListRow(int row, bool report) {
    // The record is fetched first, since the row that leads to it is about to go. It is freed only
    // after the deletion, because OnParentNotify reads it while the list view reports
    // LVN_DELETEITEM.
    TreeListRow* record = RecordAt(row);
    const uint8_t forward = m_forwardDeletes;
    if (!report) m_forwardDeletes = 0;
    const bool deleted = Raw(LVM_DELETEITEM, static_cast<WPARAM>(row)) != 0;
    m_forwardDeletes = forward;
    if (!deleted) return false;
    if (record) {
        // Clearing the back pointer keeps FreeItem and FreeGroup from deleting the record a second
        // time, and marks the item or group as having no row.
        if (record->item) record->item->row = nullptr;
        if (record->group) record->group->row = nullptr;
        delete record;
    }
    return true;
}

// Tells the parent that data is going away when no row deletion can say so, as with items of a
// collapsed group. It imitates LVN_DELETEITEM with the row number kNoRowItem; while it runs,
// GetItemFromModel answers a query for that number with m_deletingData.
void KTreeList::Notice(void* data) {
    if (!m_parent) return;
    NMLISTVIEW notice{};
    notice.hdr.hwndFrom = m_hwnd;
    notice.hdr.idFrom = static_cast<UINT_PTR>(m_controlId);
    notice.hdr.code = LVN_DELETEITEM;
    notice.iItem = kNoRowItem;
    notice.lParam = reinterpret_cast<LPARAM>(data);
    // The parent may cause another deletion from inside its handler, so the outer notice's values
    // are saved and put back afterwards.
    void* const previous = m_deletingData;
    const bool wasIn = m_inNotice;
    m_deletingData = data;
    m_inNotice = true;
    ::SendMessageW(m_parent, WM_NOTIFY, static_cast<WPARAM>(m_controlId), reinterpret_cast<LPARAM>(&notice));
    m_deletingData = previous;
    m_inNotice = wasIn;
}

// Frees the texts and the record but not the caller's data, which the parent learns of through a
// notice. The item must already be out of its group's list, or leave it right after.
void KTreeList::FreeItem(TreeListItem* item) {
    for (wchar_t* text : item->texts) delete[] text;
    delete item->row;
    delete item;
}

void KTreeList::FreeGroup(TreeListGroup* group) {
    delete[] group->caption;
    delete group->row;
    delete group;
}

// Groups carry their own position so that a row can be mapped to a group without a search; it has
// to be renewed after a group is removed.
void KTreeList::Reindex() {
    for (int i = 0; i < m_groups.GetSize(); ++i) m_groups[i]->index = static_cast<uint16_t>(i);
}

// ---- Building ----

int KTreeList::AddColumn(int widthPixels, const wchar_t* caption, int format) {
    if (!m_hwnd) return -1;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = format;
    column.cx = widthPixels;
    column.pszText = const_cast<wchar_t*>(caption ? caption : L"");
    // This goes to the window and not through Raw, so that OnListMessage passes it to
    // InsertDataColumn, which adds the margin and shifts the texts. The index -1 means append, and
    // the result is a data index.
    return static_cast<int>(
        ::SendMessageW(m_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&column)));
}

// List view column 0 is an empty margin, so data column n is list view column n + 1. m_columnCount
// includes the margin: the first call raises it from 0 to 1 for the margin and then to 2, and
// returns 0.
int KTreeList::InsertDataColumn(int dataIndex, const LVCOLUMNW* column) {
    if (!column) return -1;
    if (m_columnCount == 0) {
        LVCOLUMNW margin{};
        margin.mask = LVCF_WIDTH | LVCF_TEXT;
        margin.cx = kMarginWidth;
        margin.pszText = const_cast<wchar_t*>(L"");
        if (Raw(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&margin)) < 0) return -1;
        m_columnCount = 1;
    }
    const int dataCount = m_columnCount - 1;
    // A negative or too large index appends.
    if (dataIndex < 0 || dataIndex > dataCount) dataIndex = dataCount;
    if (Raw(LVM_INSERTCOLUMNW, static_cast<WPARAM>(dataIndex + 1), reinterpret_cast<LPARAM>(column)) < 0) return -1;
    for (TreeListGroup* group : m_groups) {
        for (TreeListItem* item : group->items) {
            // Existing items get an empty slot at the same place, so that later texts stay under
            // their columns.
            if (dataIndex <= item->texts.GetSize()) item->texts.InsertAt(dataIndex, nullptr);
        }
    }
    ++m_columnCount;
    return dataIndex;
}

// Here column is the list view's index with the margin counted, so column 1 owns texts slot 0.
// Removing the margin itself touches no text.
bool KTreeList::DeleteListColumn(int column) {
    if (!Raw(LVM_DELETECOLUMN, static_cast<WPARAM>(column))) return false;
    if (column >= 1) {
        for (TreeListGroup* group : m_groups) {
            for (TreeListItem* item : group->items) {
                if (column - 1 < item->texts.GetSize()) {
                    delete[] item->texts[column - 1];
                    item->texts.RemoveAt(column - 1);
                }
            }
        }
    }
    if (m_columnCount > 0) --m_columnCount;
    return true;
}

// Returns the new group's index, or -1. With empty groups hidden, the group exists in the model
// without a row until AddItem gives it one.
int KTreeList::AddGroup(const wchar_t* caption, int expanded) {
    if (!m_hwnd) return -1;
    auto* group = new (std::nothrow) TreeListGroup;
    if (!group) return -1;
    group->expanded = expanded ? 1 : 0;
    group->caption = CopyText(caption);
    if (!m_hideEmptyGroups) {
        group->row = new (std::nothrow) TreeListRow{group, nullptr};
        if (!group->row || InsertRow(static_cast<int>(Raw(LVM_GETITEMCOUNT)), group->row, 0) < 0) {
            // FreeGroup also frees the record, which no row refers to after a failed insertion.
            FreeGroup(group);
            return -1;
        }
    }
    group->index = static_cast<uint16_t>(m_groups.Add(group));
    return group->index;
}

// Returns the item's index within its group, or -1 with the item freed. The item enters
// group->items only as the last step, so a failure leaves nothing half-built in that list.
int KTreeList::AddItem(int groupIndex, const wchar_t* firstText, int imageIndex, void* data, COLORREF backColor,
                       COLORREF textColor) {
    if (!m_hwnd || groupIndex < 0 || groupIndex >= m_groups.GetSize()) return -1;
    TreeListGroup* group = m_groups[groupIndex];
    auto* item = new (std::nothrow) TreeListItem;
    if (!item) return -1;
    // The new array is sized first and then set to null slot by slot, because FreeItem deletes
    // whatever the slots hold.
    item->texts.SetSize(m_columnCount > 0 ? m_columnCount : 1);
    for (wchar_t*& slot : item->texts) slot = nullptr;
    item->texts[0] = CopyText(firstText);
    item->image = imageIndex;
    item->data = data;
    item->backColor = backColor;
    item->textColor = textColor;
    item->group = group;
    if (!group->row) {
        group->row = new (std::nothrow) TreeListRow{group, nullptr};
        if (!group->row || InsertRow(static_cast<int>(Raw(LVM_GETITEMCOUNT)), group->row, 0) < 0) {
            delete group->row;
            group->row = nullptr;
            FreeItem(item);
            return -1;
        }
    }
    // In a collapsed group the item stays without a row; Expand creates it later.
    if (group->expanded) {
        const int header = RowOfRecord(group->row);
        const int count = static_cast<int>(Raw(LVM_GETITEMCOUNT));
        int at = header + 1;
        // The new row goes below the group's last item, which is just before the next group row or
        // at the end. With the header at row 3, items at 4 and 5 and another group at 6, it is
        // inserted at 6.
        while (at < count) {
            const TreeListRow* record = RecordAt(at);
            if (record && record->group) break;
            ++at;
        }
        item->row = new (std::nothrow) TreeListRow{nullptr, item};
        if (!item->row || InsertRow(at, item->row, imageIndex) < 0) {
            FreeItem(item);
            return -1;
        }
    }
    return group->items.Add(item);
}

// The group and item indexes must be valid; a column out of range gives null, as does an empty
// slot. The pointer belongs to the model and ends with the next change of that text or the item's
// deletion.
const wchar_t* KTreeList::GetItemText(int group, int item, int column) const {
    const TreeListItem* it = m_groups[group]->items[item];
    return column >= 0 && column < it->texts.GetSize() ? it->texts[column] : nullptr;
}

bool KTreeList::SetItemText(int group, int item, int column, const wchar_t* text) {
    if (group < 0 || group >= m_groups.GetSize() || item < 0 || item >= m_groups[group]->items.GetSize()) return false;
    TreeListItem* it = m_groups[group]->items[item];
    if (column < 0 || column >= it->texts.GetSize()) return false;
    wchar_t* copy = CopyText(text);
    // The copy is made before the old text is freed, so running out of memory leaves the item
    // unchanged. A null text is valid and clears the slot.
    if (text && !copy) return false;
    delete[] it->texts[column];
    it->texts[column] = copy;
    RedrawItemRow(it);
    return true;
}

bool KTreeList::SetItemData(int group, int item, void* data) {
    if (group < 0 || group >= m_groups.GetSize() || item < 0 || item >= m_groups[group]->items.GetSize()) return false;
    m_groups[group]->items[item]->data = data;
    return true;
}

bool KTreeList::SetItemBkColor(int group, int item, COLORREF colour) {
    if (group < 0 || group >= m_groups.GetSize() || item < 0 || item >= m_groups[group]->items.GetSize()) return false;
    TreeListItem* it = m_groups[group]->items[item];
    it->backColor = colour;
    RedrawItemRow(it);
    return true;
}

void KTreeList::SetRowBkColor(int row, COLORREF colour) {
    TreeListRow* record = RecordAt(row);
    if (!record || !record->item) return;
    record->item->backColor = colour;
    RedrawItemRow(record->item);
}

void KTreeList::RedrawItemRow(const TreeListItem* item) {
    // Nothing is drawn while redraw is off or when the item has no row on screen; the model
    // already holds the new value for the next paint.
    if (!m_redraw || !item->group->row || !item->group->expanded || !item->row) return;
    const int row = RowOfRecord(item->row);
    if (row < 0) return;
    Raw(LVM_REDRAWITEMS, static_cast<WPARAM>(row), static_cast<LPARAM>(row));
    ::UpdateWindow(m_hwnd);
}

// ---- Reading ----

void* KTreeList::GetRowData(int row) const {
    const TreeListRow* record = RecordAt(row);
    if (!record) return nullptr;
    return record->item ? record->item->data : record->group->data;
}

// For a group row, item is set to -1. For an item row the index is its distance from the header:
// row 5 under a header at row 3 is item 1. This relies on an expanded group's rows following the
// order of group->items without gaps.
bool KTreeList::RowToItem(int row, int& group, int& item) const {
    const TreeListRow* record = RecordAt(row);
    if (!record) return false;
    if (record->group) {
        group = record->group->index;
        item = -1;
        return true;
    }
    const TreeListGroup* owner = record->item->group;
    group = owner->index;
    item = RowOfRecord(owner->row) >= 0 ? row - RowOfRecord(owner->row) - 1 : -1;
    return item >= 0;
}

// ---- Expanding and collapsing ----

void KTreeList::Expand(TreeListGroup* group, int headerRow) {
    // Sent through Raw so that m_redraw keeps the caller's setting, which the last line restores.
    // Sent to the window, it would overwrite m_redraw with 0.
    Raw(WM_SETREDRAW, FALSE);
    for (int i = 0; i < group->items.GetSize(); ++i) {
        TreeListItem* item = group->items[i];
        if (item->row) continue;
        item->row = new (std::nothrow) TreeListRow{nullptr, item};
        if (!item->row) break;
        // Item i belongs at headerRow + 1 + i, which holds because the rows of the items before it
        // are already there. A failure ends the loop, and the remaining items stay without rows.
        if (InsertRow(headerRow + 1 + i, item->row, item->image) < 0) {
            delete item->row;
            item->row = nullptr;
            break;
        }
    }
    Raw(WM_SETREDRAW, m_redraw);
}

// Removes the rows below the header until a group row or the end of the list follows. The items
// stay in the model, so their deletion is not reported to the parent; DeleteListRow clears their
// row pointers, which lets Expand create them again.
void KTreeList::Collapse(int headerRow) {
    Raw(WM_SETREDRAW, FALSE);
    for (;;) {
        const TreeListRow* next = RecordAt(headerRow + 1);
        if (!next || !next->item) break;
        if (!DeleteListRow(headerRow + 1, false)) break;
    }
    Raw(WM_SETREDRAW, m_redraw);
}

// ---- Deleting ----

bool KTreeList::DeleteItem(int groupIndex, int itemIndex) {
    if (groupIndex < 0 || groupIndex >= m_groups.GetSize()) return false;
    TreeListGroup* group = m_groups[groupIndex];
    if (itemIndex < -1 || itemIndex >= group->items.GetSize()) return false;
    if (itemIndex == -1) {
        if (group->row && group->expanded && group->items.GetSize() > 0) {
            const int header = RowOfRecord(group->row);
            Raw(WM_SETREDRAW, FALSE);
            while (group->items.GetSize() > 0) {
                TreeListItem* item = group->items[0];
                if (item->row)
                    DeleteListRow(header + 1, true);
                else
                    Notice(item->data);
                group->items.RemoveAt(0);
                FreeItem(item);
            }
            Raw(WM_SETREDRAW, m_redraw);
        } else {
            for (int i = group->items.GetSize() - 1; i >= 0; --i) {
                Notice(group->items[i]->data);
                FreeItem(group->items[i]);
            }
            group->items.RemoveAll();
        }
        if (group->row) {
            // This frees the group's record but not the group, so the group can still be taken out
            // of the list and freed below.
            DeleteListRow(RowOfRecord(group->row), true);
        } else {
            Notice(group->data);
        }
        m_groups.RemoveAt(groupIndex);
        FreeGroup(group);
        Reindex();
        return true;
    }
    TreeListItem* item = group->items[itemIndex];
    if (item->row) {
        // If the list view refuses, the model has not been changed yet and still matches the rows.
        if (!DeleteListRow(RowOfRecord(item->row), true)) return false;
    } else {
        Notice(item->data);
    }
    group->items.RemoveAt(itemIndex);
    FreeItem(item);
    // The group stays in the model and merely loses its row, so the parent is not told. AddItem
    // gives it a row again.
    if (m_hideEmptyGroups && group->row && group->items.GetSize() == 0) DeleteListRow(RowOfRecord(group->row), false);
    return true;
}

// A group row takes its whole group with it, since item then stays -1.
bool KTreeList::DeleteRow(int row) {
    int group = -1;
    int item = -1;
    const TreeListRow* record = RecordAt(row);
    if (!record) return false;
    if (record->group) {
        group = record->group->index;
    } else if (!RowToItem(row, group, item)) {
        return false;
    }
    return DeleteItem(group, item);
}

// Removes the items but keeps the groups, unlike DeleteAll. If a row cannot be deleted it stops
// with false; items removed up to then stay removed.
bool KTreeList::RemoveAllItems() {
    Raw(WM_SETREDRAW, FALSE);
    for (TreeListGroup* group : m_groups) {
        if (group->row && group->expanded) {
            const int header = RowOfRecord(group->row);
            while (group->items.GetSize() > 0) {
                TreeListItem* item = group->items[0];
                if (item->row && !DeleteListRow(header + 1, true)) {
                    // Redraw must be restored on this early way out as well, or the list view
                    // would stay frozen.
                    Raw(WM_SETREDRAW, m_redraw);
                    return false;
                }
                if (!item->row) Notice(item->data);
                group->items.RemoveAt(0);
                FreeItem(item);
            }
        } else {
            for (int i = group->items.GetSize() - 1; i >= 0; --i) {
                Notice(group->items[i]->data);
                FreeItem(group->items[i]);
            }
            group->items.RemoveAll();
        }
        // An emptied group hides its row without a report, as in DeleteItem.
        if (m_hideEmptyGroups && group->row) DeleteListRow(RowOfRecord(group->row), false);
    }
    Raw(WM_SETREDRAW, m_redraw);
    if (m_redraw) ::InvalidateRect(m_hwnd, nullptr, TRUE);
    return true;
}

void KTreeList::DeleteAll() {
    if (m_hwnd) {
        const uint8_t forward = m_forwardDeletes;
        // The rows go silently and in one step. Their records survive this, because Raw bypasses
        // DeleteListRow, and are freed with their items and groups below; the parent is told there
        // through Notice, whether or not an item had a row.
        m_forwardDeletes = 0;
        Raw(LVM_DELETEALLITEMS);
        m_forwardDeletes = forward;
    }
    for (int g = m_groups.GetSize() - 1; g >= 0; --g) {
        TreeListGroup* group = m_groups[g];
        for (int i = group->items.GetSize() - 1; i >= 0; --i) {
            TreeListItem* item = group->items[i];
            for (wchar_t*& text : item->texts) {
                delete[] text;
                // The slots are null before the notice goes out, so a parent that reads the item's
                // texts from its handler finds none; FreeItem then deletes null pointers, which
                // does nothing.
                text = nullptr;
            }
            Notice(item->data);
            FreeItem(item);
        }
        group->items.RemoveAll();
        Notice(group->data);
        FreeGroup(group);
    }
    m_groups.RemoveAll();
}

// ---- The list view's messages as the model answers them ----

LRESULT KTreeList::GetItemFromModel(LVITEMW* it) {
    if (!it) return 0;
    // During a notice there is no row to read, so the data being deleted is answered from
    // m_deletingData, and only to a query for exactly LVIF_PARAM.
    if (m_inNotice && it->iItem == kNoRowItem) {
        if (it->mask != LVIF_PARAM) return 0;
        it->lParam = reinterpret_cast<LPARAM>(m_deletingData);
        return 1;
    }
    LVITEMW raw = *it;
    // The record is needed whatever was asked for, so lParam is added to the query. The query is a
    // copy, which keeps the record pointer out of the caller's structure.
    raw.mask = it->mask | LVIF_PARAM;
    raw.pszText = it->pszText;
    const LRESULT ok = Raw(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&raw));
    const auto* record = reinterpret_cast<const TreeListRow*>(raw.lParam);
    if (!ok || !record) return 0;
    if (it->mask & LVIF_STATE) it->state = raw.state;
    if (it->mask & LVIF_INDENT) it->iIndent = raw.iIndent;
    const wchar_t* text = L"";
    if (record->group) {
        if (it->mask & LVIF_PARAM) it->lParam = reinterpret_cast<LPARAM>(record->group->data);
        if (it->iSubItem == 0 && record->group->caption) text = record->group->caption;
    } else {
        const TreeListItem* item = record->item;
        if (it->mask & LVIF_PARAM) it->lParam = reinterpret_cast<LPARAM>(item->data);
        if (it->mask & LVIF_IMAGE) it->iImage = item->image;
        // The subitem is a data column and is used as the texts index directly, without the
        // margin.
        if (it->iSubItem >= 0 && it->iSubItem < item->texts.GetSize() && item->texts[it->iSubItem])
            text = item->texts[it->iSubItem];
    }
    if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
        // One place is kept for the ending zero: with cchTextMax 4, "abcdef" is returned as "abc".
        const size_t room = static_cast<size_t>(it->cchTextMax) - 1;
        const size_t length = wcslen(text) < room ? wcslen(text) : room;
        wmemcpy(it->pszText, text, length);
        it->pszText[length] = 0;
    }
    if (!(it->mask & LVIF_PARAM)) it->lParam = 0;
    return 1;
}

// Stores data, image and text in the model and passes on only what the list view keeps itself,
// such as selection state. A missing row gives -1.
LRESULT KTreeList::SetItemInModel(LVITEMW* it) {
    if (!it) return FALSE;
    if (m_inNotice && it->iItem == kNoRowItem) return -1;
    TreeListRow* record = RecordAt(it->iItem);
    if (!record) return -1;
    LVITEMW rest = *it;
    if (record->group) {
        if (it->mask & LVIF_PARAM) record->group->data = reinterpret_cast<void*>(it->lParam);
        // LVIF_PARAM must not reach the list view in either branch: its lParam holds the row
        // record, and overwriting it would cut the row off from the model.
        rest.mask &= ~static_cast<UINT>(LVIF_PARAM | LVIF_IMAGE | LVIF_TEXT);
    } else {
        TreeListItem* item = record->item;
        if (it->mask & LVIF_PARAM) item->data = reinterpret_cast<void*>(it->lParam);
        if (it->mask & LVIF_IMAGE) item->image = it->iImage;
        if ((it->mask & LVIF_TEXT) && it->iSubItem >= 0 && it->iSubItem < item->texts.GetSize()) {
            // The list view's callback marker is not a readable string, so it is stored as an
            // empty text, just like null.
            wchar_t* copy = CopyText(it->pszText && it->pszText != LPSTR_TEXTCALLBACKW ? it->pszText : L"");
            delete[] item->texts[it->iSubItem];
            item->texts[it->iSubItem] = copy;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        rest.mask &= ~static_cast<UINT>(LVIF_PARAM | LVIF_TEXT);
    }
    if (!rest.mask) return TRUE;
    // What is left applies to the row as a whole, and the list view accepts state changes on
    // subitem 0.
    rest.iSubItem = 0;
    return Raw(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rest));
}

LRESULT KTreeList::ParentProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<KTreeList*>(GetSubclassData(node));
    bool handled = false;
    const LRESULT result = list->OnParentMessage(msg, wParam, lParam, &handled);
    if (handled) return result;
    // The parent window is going away, so the node is forgotten here, and Destroy will not try to
    // remove it later.
    if (msg == WM_NCDESTROY) list->m_parentNode = nullptr;
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

LRESULT KTreeList::ListProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<KTreeList*>(GetSubclassData(node));
    bool handled = false;
    const LRESULT result = list->OnListMessage(msg, wParam, lParam, &handled);
    if (handled) return result;
    if (msg == WM_NCDESTROY) {
        const LRESULT r = CallNextSubclassProc(node, msg, wParam, lParam);
        // The node is forgotten only after the call, so Raw can still go through it while the list
        // view handles its last message.
        list->m_listNode = nullptr;
        return r;
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

LRESULT KTreeList::HeaderProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<KTreeList*>(GetSubclassData(node));
    if (msg == WM_NCHITTEST) {
        // The casts to short keep the sign: on a monitor left of or above the primary one, screen
        // coordinates are negative.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(hwnd, &p);
        RECT first{};
        ::SendMessageW(hwnd, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        const int half = ::GetSystemMetrics(SM_CXCURSOR) / 2;
        // Around the margin's right edge the resize cursor is suppressed, within half a cursor
        // width on both sides. With a cursor 32 wide and the edge at 20, that is x from 4 to 36.
        // The result is kept for the WM_SETCURSOR that follows the hit test.
        list->m_dividerCursorAllowed = p.x >= first.right - half && p.x <= first.right + half ? 0 : 1;
    } else if (msg == WM_SETCURSOR && !list->m_dividerCursorAllowed) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
    } else if (msg == WM_NCDESTROY) {
        const LRESULT r = CallNextSubclassProc(node, msg, wParam, lParam);
        list->m_headerNode = nullptr;
        return r;
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

// Cases that return have answered the message. Those that break only take note of something, and
// the end of the method sets handled to false so that ListProc passes the message on.
LRESULT KTreeList::OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    switch (msg) {
    case LVM_INSERTITEMW:
    case LVM_INSERTITEMA:
        // Rows come from groups and items alone; a foreign row would have no record behind its
        // lParam.
        return -1;
    case LVM_DELETEITEM:
        // A parent that answers a notice by deleting its row number has nothing to delete.
        if (m_inNotice && static_cast<int>(wParam) == kNoRowItem) return 0;
        return DeleteRow(static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS:
        return RemoveAllItems() ? TRUE : FALSE;
    case LVM_GETITEMW:
        return GetItemFromModel(reinterpret_cast<LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        if (!it) return 0;
        LVITEMW query = *it;
        query.mask = LVIF_TEXT;
        query.iItem = static_cast<int>(wParam);
        if (!GetItemFromModel(&query)) return 0;
        // The query shares the caller's buffer, so the text has been written there and its length
        // can be measured after the call.
        return it->pszText ? static_cast<LRESULT>(wcslen(it->pszText)) : 0;
    }
    case LVM_SETITEMW:
        return SetItemInModel(reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        if (!it) return FALSE;
        LVITEMW change = *it;
        change.mask = LVIF_TEXT;
        change.iItem = static_cast<int>(wParam);
        // SetItemInModel can return -1, which would count as success in a BOOL; the comparison
        // turns it into FALSE.
        return SetItemInModel(&change) == TRUE;
    }
    case LVM_GETNEXTITEM: {
        const LRESULT row = Raw(msg, wParam, lParam);
        const TreeListRow* record = RecordAt(static_cast<int>(row));
        // A group row found by the list view is reported as no row, so callers looking for the
        // selected item do not get a header. A result of -1 has no record and passes unchanged.
        return record && record->group ? -1 : row;
    }
    case LVM_INSERTCOLUMNW:
        return InsertDataColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteListColumn(static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_SETBKCOLOR:
        m_listBackColor = static_cast<COLORREF>(lParam);
        break;
    case LVM_SETTEXTBKCOLOR:
        m_textBackColor = static_cast<COLORREF>(lParam);
        break;
    case LVM_SETIMAGELIST:
        if (wParam == LVSIL_STATE) {
            int cx = 0;
            int cy = 0;
            m_stateImageWidth =
                lParam && ::ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lParam), &cx, &cy) ? cx : 0;
        }
        break;
    case WM_SETREDRAW: {
        // The caller's wish is remembered because the model turns redraw off and on for its own
        // work and must return to this state.
        m_redraw = static_cast<int32_t>(wParam);
        const LRESULT r = Raw(msg, wParam, lParam);
        if (wParam) ::InvalidateRect(m_hwnd, nullptr, TRUE);
        return r;
    }
    case WM_DESTROY: {
        // Whatever the list view deletes on its way out is reported once, by Destroy.
        m_forwardDeletes = 0;
        const LRESULT r = Raw(msg, wParam, lParam);
        m_forwardDeletes = 1;
        Destroy();
        return r;
    }
    case WM_PAINT: {
        // The list view paints first, so that the empty text lies on top of its background.
        Raw(msg, wParam, lParam);
        PaintEmptyText();
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (::GetFocus() != m_hwnd) ::SetFocus(m_hwnd);
        break;
    case WM_LBUTTONDBLCLK:
        if (OnDoubleClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))})) return 0;
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (::GetFocus() != m_hwnd) ::SetFocus(m_hwnd);
        m_listTip.Hide();
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || header->hwndFrom != m_header) break;
        LRESULT result = 0;
        if (OnHeaderNotify(header, &result)) return result;
        if (header->code == HDN_ENDTRACKW || header->code == HDN_ENDTRACKA) {
            // The list view takes over the new column width before all rows are redrawn with it.
            result = Raw(msg, wParam, lParam);
            const LRESULT count = Raw(LVM_GETITEMCOUNT);
            if (count > 0) Raw(LVM_REDRAWITEMS, 0, count - 1);
            return result;
        }
        break;
    }
    default:
        break;
    }
    *handled = false;
    return 0;
}

LRESULT KTreeList::OnParentMessage(UINT msg, WPARAM, LPARAM lParam, bool* handled) {
    *handled = false;
    if (!m_hwnd) return 0;
    switch (msg) {
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT carries no window handle, so the list view is recognised by type and
        // control id.
        if (!item || item->CtlType != ODT_LISTVIEW || static_cast<int>(item->CtlID) != m_controlId) return 0;
        item->itemHeight = static_cast<UINT>(m_rowHeight);
        *handled = true;
        return 1;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (!item || item->hwndItem != m_hwnd) return 0;
        DrawRow(item);
        *handled = true;
        return 1;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || header->hwndFrom != m_hwnd) return 0;
        return OnParentNotify(header, handled);
    }
    default:
        return 0;
    }
}

// Decides what the parent sees of the list view's notifications: those marked as handled stop
// here, the others go on, with the row record in lParam replaced by the caller's data where
// needed.
LRESULT KTreeList::OnParentNotify(NMHDR* header, bool* handled) {
    const UINT code = header->code;
    if (code == NM_CLICK) {
        OnClick();
        *handled = true;
        return 0;
    }
    if (code == LVN_KEYDOWN) {
        if (OnKey(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey)) {
            *handled = true;
            return 0;
        }
        return 0;
    }
    if (code == NM_CUSTOMDRAW) {
        *handled = true;
        return 0;
    }
    if (code == LVN_DELETEITEM) {
        auto* notice = reinterpret_cast<NMLISTVIEW*>(header);
        if (notice->iItem == kNoRowItem && m_inNotice) return 0;  // our own notice: on to the parent
        if (!m_forwardDeletes) {
            *handled = true;
            return 0;
        }
        const auto* record = reinterpret_cast<const TreeListRow*>(notice->lParam);
        // The parent gets its own data, not the record. Changing the structure in place is enough,
        // because the same structure is passed on to it.
        if (record) notice->lParam = reinterpret_cast<LPARAM>(record->item ? record->item->data : record->group->data);
        return 0;
    }
    if (code == LVN_DELETEALLITEMS) {
        if (!m_forwardDeletes) {
            *handled = true;
            // FALSE lets the list view continue with one LVN_DELETEITEM for each row, and the
            // branch above swallows those while m_forwardDeletes is 0.
            return FALSE;
        }
        return 0;
    }
    if (IsItemNotification(code)) {
        auto* notice = reinterpret_cast<NMLISTVIEW*>(header);
        // Some of these codes come without a row, such as a column click or a click on empty
        // space; they reach the parent unchanged.
        if (notice->iItem < 0) return 0;
        const TreeListRow* record = RecordAt(notice->iItem);
        if (record && record->group) {
            *handled = true;
            return 0;
        }
        // A notification that carries no lParam is left as it is.
        if (record && notice->lParam) notice->lParam = reinterpret_cast<LPARAM>(record->item->data);
    }
    return 0;
}
