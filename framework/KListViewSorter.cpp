/*
 * Sorts the rows of a list view in place and draws the headers of clicked columns. A subclass node
 * on the list view receives the header's notifications: a left click goes to OnHeaderClick, which
 * picks the direction and calls SortByColumn, and that runs a RowSorter over the control's own
 * items. m_sortColumn and m_ascending carry the result over to DrawHeaderItem, which runs when the
 * header asks for painting. The node holds a pointer to the sorter, so it has to be removed before
 * the sorter dies.
 */
#include "framework/KListViewSorter.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KListControls.h"

#include <commctrl.h>

#include <cwchar>
#include <vector>

namespace {

// The state bits that travel with a row when two rows trade places.
constexpr UINT kCarriedState =
    LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;

// Reduces a 64-bit difference to -1, 0 or 1; a plain cast to int could lose the high bits and turn
// a large difference into 0.
int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The rows of one sort: the texts of the sort column and the comparison.
class RowSorter {
public:
    RowSorter(HWND list, int column, bool byNumber, bool ascending)
        : m_list(list), m_column(column), m_byNumber(byNumber), m_ascending(ascending) {
        m_columns = KListCtrl(list).GetColumnCount();
    }

    // Quicksort over the rows low to high, both included. Ascending keys 3, 1, 2 take pivot 1:
    // rows 0 and 1 are swapped to give 1, 3, 2, then Sort(1, 2) swaps the last two. An empty list
    // arrives as high = -1 and returns at once.
    void Sort(int low, int high) {
        if (low >= high) return;
        // The pivot is kept as text, not as a row number, because swaps may move its row.
        const KString pivot = Key((low + high) / 2);
        int i = low;
        int j = high;
        while (i <= j) {
            if (m_ascending) {
                while (Compare(Key(i), pivot) < 0 && i < high) ++i;
                while (Compare(Key(j), pivot) > 0 && j > low) --j;
            } else {
                while (Compare(Key(i), pivot) > 0 && i < high) ++i;
                while (Compare(Key(j), pivot) < 0 && j > low) --j;
            }
            if (j < i) break;
            if (::lstrcmpW(Key(i), Key(j)) != 0) Swap(i, j);
            // Both ends step on even when nothing was swapped; with equal keys the loop would
            // otherwise never end.
            ++i;
            --j;
        }
        if (low < j) Sort(low, j);
        if (i < high) Sort(i, high);
    }

private:
    KString Key(int row) const { return KListCtrl(m_list).GetItemText(row, m_column); }

    // The subtraction cannot overflow: LeadingNumber stays below about 2.9e18 in size, so a
    // difference stays below 5.8e18, within the range of long long.
    int Compare(const KString& a, const KString& b) const {
        if (m_byNumber) return Sign(KListViewSorter::LeadingNumber(a) - KListViewSorter::LeadingNumber(b));
        return Sign(wcscmp(a, b));
    }

    // Exchanges the texts column by column, then image, data and state by reading both items and
    // writing each to the other's index.
    void Swap(int a, int b) const {
        KListCtrl list(m_list);
        for (int c = 0; c < m_columns; ++c) {
            const KString textA = list.GetItemText(a, c);
            list.SetItemText(a, c, list.GetItemText(b, c));
            list.SetItemText(b, c, textA);
        }
        LVITEMW itemA{};
        LVITEMW itemB{};
        for (LVITEMW* it : {&itemA, &itemB}) {
            it->mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
            it->stateMask = kCarriedState;
        }
        itemA.iItem = a;
        itemB.iItem = b;
        ::SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&itemA));
        ::SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&itemB));
        itemA.iItem = b;
        itemB.iItem = a;
        // The mask covers cleared bits too, so a row that was not selected also removes the
        // selection at its new place.
        itemA.stateMask = itemB.stateMask = kCarriedState;
        ::SendMessageW(m_list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&itemA));
        ::SendMessageW(m_list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&itemB));
    }

    HWND m_list;
    int m_column;
    bool m_byNumber;
    bool m_ascending;
    int m_columns = 0;
};

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)); }

}  // namespace

// Takes the node off the window, which would otherwise keep calling NodeProc with a dead sorter.
KListViewSorter::~KListViewSorter() { Detach(); }

// "-12 kg" gives -12, "1,234" gives 1, and " 5" gives 0 because leading blanks are not skipped.
long long KListViewSorter::LeadingNumber(const wchar_t* text) {
    if (!text) return 0;
    bool negative = false;
    if (*text == L'-' || *text == L'+') negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        // Once the value reaches 2^58, further digits are passed over, so the product cannot
        // overflow.
        if (value < (1LL << 58)) value = value * 10 + (*text - L'0');
    }
    return negative ? -value : value;
}

// The handle is attached first because ListView() reads it for the subclassing; if that fails, the
// handle is given up again. A new list starts with no sorted column.
bool KListViewSorter::Attach(HANDLE listView) {
    if (m_handle) Detach();
    if (!KHandle::Attach(listView)) return false;
    m_sortColumn = -1;
    m_ascending = 0;
    m_node = InstallSubclass(ListView(), &NodeProc, reinterpret_cast<LONG_PTR>(this));
    if (!m_node) {
        KHandle::Detach();
        return false;
    }
    return true;
}

// The node goes before the handle. A second call finds m_node null and skips the removal.
HANDLE KListViewSorter::Detach() {
    if (m_node) RemoveSubclass(m_node);
    m_node = nullptr;
    return KHandle::Detach();
}

void KListViewSorter::SortByColumn(int column, bool ascending) {
    HWND list = ListView();
    HWND header = list ? HeaderOf(list) : nullptr;
    // The checks up to the format query come before any change, so a failed call leaves the
    // recorded column and direction alone.
    if (!header || column < 0 || column >= static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0))) return;
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item))) return;
    m_sortColumn = column;
    m_ascending = ascending ? 1 : 0;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // The header's alignment decides the comparison: right-aligned means by number.
    RowSorter sorter(list, column, (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT, ascending);
    sorter.Sort(0, static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) - 1);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void KListViewSorter::OnHeaderClick(int column) {
    // Clicks on columns 2, 2, 0 sort ascending, descending, ascending.
    m_ascending = column != m_sortColumn ? 1 : !m_ascending;
    m_sortColumn = column;
    HWND header = HeaderOf(ListView());
    if (header) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item))) {
            // Owner drawing makes the header send WM_DRAWITEM to its parent, the list view, where
            // NodeProc picks it up. The flag stays on columns clicked earlier, which are then
            // drawn without a triangle.
            item.fmt |= HDF_OWNERDRAW;
            ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
        }
        ::InvalidateRect(header, nullptr, TRUE);
    }
    SortByColumn(m_sortColumn, m_ascending != 0);
}

LRESULT KListViewSorter::NodeProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* sorter = reinterpret_cast<KListViewSorter*>(GetSubclassData(node));
    switch (msg) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHEADERW*>(lParam);
        // A header may send the wide or the ANSI code; button 0 is the left one. The message is
        // still passed on afterwards.
        if (header && (header->hdr.code == HDN_ITEMCLICKW || header->hdr.code == HDN_ITEMCLICKA) &&
            header->iButton == 0)
            sorter->OnHeaderClick(header->iItem);
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_HEADER) {
            sorter->DrawHeaderItem(item);
            return TRUE;
        }
        break;
    }
    case WM_NCDESTROY: {
        // The window's nodes go with it.
        LRESULT result = CallNextSubclassProc(node, msg, wParam, lParam);
        // Forgotten only after the rest of the chain has run, so that a later Detach does not try
        // to remove a node that is gone.
        sorter->m_node = nullptr;
        sorter->KHandle::Detach();
        return result;
    }
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

void KListViewSorter::DrawHeaderItem(const DRAWITEMSTRUCT* item) const {
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    FillSolidRect(dc, &box, ::GetSysColor(COLOR_BTNFACE));

    wchar_t text[256] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT | HDI_FORMAT;
    hd.pszText = text;
    // One less than the buffer, whose zeroed last element keeps the text terminated.
    hd.cchTextMax = 255;
    ::SendMessageW(item->hwndItem, HDM_GETITEMW, item->itemID, reinterpret_cast<LPARAM>(&hd));
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;
    if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) {
        flags |= DT_CENTER;
    } else if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) {
        flags |= DT_RIGHT;
    }

    RECT textRect = box;
    // A pressed header moves its text one pixel right and, as the text is centred vertically, one
    // pixel down.
    if (item->itemState & ODS_SELECTED) {
        textRect.left += 1;
        textRect.right += 1;
        textRect.top += 2;
    }
    // A quarter of the height is the unit for margins and triangle. With height 20, m is 5: the
    // text of a sorted column ends at right - 20, and the triangle's foot reaches to right - 17,
    // so they do not touch.
    const int m = (box.bottom - box.top) / 4;
    const bool sorted = static_cast<int>(item->itemID) == m_sortColumn;
    if (sorted) textRect.right -= 3 * m;
    textRect.left += m;
    textRect.right -= m;
    // A column too narrow for the margins gets no text.
    if (textRect.right > textRect.left) {
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextW(dc, text, -1, &textRect, flags);
    }
    if (sorted) {
        KGdiObject light(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT)));
        KGdiObject shadow(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)));
        const int r = box.right;
        const int b = box.bottom;
        KSelectObject pen(dc, light.Pen());
        // Ascending draws the right side and base light and the left side dark; descending draws
        // the right side light and the left side and top dark.
        if (m_ascending) {
            ::MoveToEx(dc, r - 2 * m, m, nullptr);
            ::LineTo(dc, r - m, b - m - 1);
            ::LineTo(dc, r - 3 * m - 2, b - m - 1);
            KSelectObject dark(dc, shadow.Pen());
            ::MoveToEx(dc, r - 3 * m - 1, b - m - 1, nullptr);
            ::LineTo(dc, r - 2 * m, m - 1);
        } else {
            ::MoveToEx(dc, r - m - 1, m, nullptr);
            ::LineTo(dc, r - 2 * m - 1, b - m);
            KSelectObject dark(dc, shadow.Pen());
            ::MoveToEx(dc, r - 2 * m - 2, b - m, nullptr);
            ::LineTo(dc, r - 3 * m - 1, m);
            ::LineTo(dc, r - m - 1, m);
        }
        pen.Restore();
    }
    ::RestoreDC(dc, saved);
}
