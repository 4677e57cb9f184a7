/*
 * Adds check boxes to a Win32 list box by keeping a heap record with state, enabled flag and
 * owner's data in an item's data slot. Handlers for the item-data messages unwrap and wrap that
 * record, so callers see only their own value, while the class reaches the raw slot through
 * DefWindowProc. The set m_records holds the live records and decides whether a raw value is one.
 * Clicks and the space key change states and notify the parent; the owner-draw messages it
 * reflects end in OnChildNotify, which draws the check, hands the rest to DrawItem and its
 * companions, and frees the records of deleted items.
 */
#include "framework/KCheckListBox.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/detail/ListBoxMoves.h"
#include "framework/detail/WindowState.h"

#include <new>

// A message sent to the window passes through this map, a DefWindowProc call does not. Adding and
// inserting share a handler, as do LB_FINDSTRING and LB_SELECTSTRING; these handlers read the
// current message to tell which one came.
K_BEGIN_MESSAGE_MAP(KCheckListBox, KWindow)
    K_ON_WM_CREATE(OnCreate)
    K_ON_MESSAGE(WM_SETFONT, OnSetFont)
    K_ON_WM_LBUTTONDOWN(OnLButtonDown)
    K_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    K_ON_WM_KEYDOWN(OnKeyDown)
    K_ON_MESSAGE(LB_ADDSTRING, OnInsertString)
    K_ON_MESSAGE(LB_INSERTSTRING, OnInsertString)
    K_ON_MESSAGE(LB_GETITEMDATA, OnGetItemData)
    K_ON_MESSAGE(LB_SETITEMDATA, OnSetItemData)
    K_ON_MESSAGE(LB_FINDSTRING, OnFindString)
    K_ON_MESSAGE(LB_SELECTSTRING, OnFindString)
    K_ON_MESSAGE(LB_FINDSTRINGEXACT, OnFindStringExact)
    K_ON_MESSAGE(LB_SETITEMHEIGHT, OnSetItemHeight)
K_END_MESSAGE_MAP()

namespace {

// The list box's own procedure, below the check-list box's map: raw item
// data is the record there.
LRESULT SendStraight(void* context, UINT msg, WPARAM wParam, LPARAM lParam) {
    return static_cast<KCheckListBox*>(context)->DefWindowProc(msg, wParam, lParam);
}

const COLORREF kStripBorder = RGB(128, 128, 128);
const COLORREF kGreyInside = RGB(192, 192, 192);

}  // namespace

KCheckListBox::~KCheckListBox() {
    // Destroy while this class still answers the reflected WM_DELETEITEM.
    HWND hwnd = Hwnd();
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    // Catches records that no WM_DELETEITEM released. If OnFinalMessage has already run, the set
    // is empty and nothing is freed twice.
    FreeAllRecords();
}

void KCheckListBox::OnFinalMessage(HWND oldHwnd) {
    FreeAllRecords();
    KWindow::OnFinalMessage(oldHwnd);
}

DWORD KCheckListBox::Style() const { return static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE)); }
// Decides what lParam means when items are added or searched: text with LBS_HASSTRINGS, the
// owner's item data without it.
bool KCheckListBox::HasStrings() const { return (Style() & LBS_HASSTRINGS) != 0; }

int KCheckListBox::Count() const {
    return static_cast<int>(const_cast<KCheckListBox*>(this)->DefWindowProc(LB_GETCOUNT, 0, 0));
}

// The slot may hold a plain number of the owner's, such as 5, set before the list was attached.
// The value is therefore only looked up as a pointer and must not be dereferenced unless m_records
// contains it.
KCheckListBox::ItemRecord* KCheckListBox::RecordOf(LRESULT raw) const {
    if (raw == 0 || raw == LB_ERR) return nullptr;
    auto* record = reinterpret_cast<ItemRecord*>(raw);
    return m_records.count(record) ? record : nullptr;
}

// Null means a bad index or an item that has no record yet; GetCheck and IsItemEnabled then answer
// unchecked and enabled.
KCheckListBox::ItemRecord* KCheckListBox::RecordAt(int index) const {
    if (!Hwnd() || index < 0 || index >= Count()) return nullptr;
    return RecordOf(const_cast<KCheckListBox*>(this)->DefWindowProc(LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// A new record starts unchecked and enabled. It is registered at once, because RecordOf recognises
// only members of m_records. Null means it could not be allocated.
KCheckListBox::ItemRecord* KCheckListBox::MakeRecord(LPARAM data) {
    auto* record = new (std::nothrow) ItemRecord{kUnchecked, 1, data};
    if (record) m_records.insert(record);
    return record;
}

void KCheckListBox::FreeRecord(ItemRecord* record) {
    // Erasing first makes null, foreign or already freed pointers harmless.
    if (record && m_records.erase(record)) delete record;
}

void KCheckListBox::FreeAllRecords() {
    for (ItemRecord* record : m_records) delete record;
    m_records.clear();
}

// Three states run 0, 1, 2, 0 and two states run 0, 1, 0. A state out of range is folded back: 2
// in a two-state list becomes 0.
int KCheckListBox::NextState(int state) const {
    const int n = m_checkStyle == BS_AUTO3STATE ? 3 : 2;
    return state < n ? (state + 1) % n : state % n;
}

void KCheckListBox::SetCheck(int index, int state) {
    // Two-state styles have no third state, so the request is ignored rather than changed to
    // another state.
    if (state == kIndeterminate && (m_checkStyle == BS_CHECKBOX || m_checkStyle == BS_AUTOCHECKBOX)) return;
    if (!Hwnd() || index < 0 || index >= Count()) return;
    ItemRecord* record = RecordAt(index);
    if (!record) {
        // Data given before the list box was attached stays the owner's.
        const LRESULT raw = DefWindowProc(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        record = MakeRecord(raw == LB_ERR ? 0 : raw);
        if (!record) return;
        // This must bypass the message map: OnSetItemData would take the record pointer for the
        // owner's data and wrap it in a second record. If storing fails, no item refers to the
        // record, so it is freed.
        if (DefWindowProc(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record)) == LB_ERR) {
            FreeRecord(record);
            return;
        }
    }
    record->state = state;
    InvalidateCheck(index);
}

int KCheckListBox::GetCheck(int index) const {
    const ItemRecord* record = RecordAt(index);
    return record ? record->state : kUnchecked;
}

bool KCheckListBox::IsItemEnabled(int index) const {
    const ItemRecord* record = RecordAt(index);
    return record ? record->enabled != 0 : true;
}

// Changes disabled items too and sends the parent no notification. Redrawing is off during the
// loop, and one invalidation at the end replaces one for each item.
void KCheckListBox::CheckAll(bool checked) {
    ::SendMessageW(Hwnd(), WM_SETREDRAW, FALSE, 0);
    const int count = Count();
    for (int i = 0; i < count; ++i) SetCheck(i, checked ? kChecked : kUnchecked);
    ::SendMessageW(Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

// SendStraight gives the helper the raw slot, so it handles the record itself rather than the
// owner's data and the check state can travel with the item.
int KCheckListBox::MoveItem(int from, int to) {
    return kwin::detail::ListBoxMoveItem({Hwnd(), this, &SendStraight}, from, to);
}
bool KCheckListBox::MoveSelectionUp() { return kwin::detail::ListBoxMoveSelectionUp({Hwnd(), this, &SendStraight}); }
bool KCheckListBox::MoveSelectionDown() {
    return kwin::detail::ListBoxMoveSelectionDown({Hwnd(), this, &SendStraight});
}

// Besides returning the least row height, this refreshes m_textHeight, which DrawItem uses to
// centre the label. The extra pixel matches the one by which DrawCheck lowers the box: text 16 and
// check 13 give 16, text 12 and check 13 give 14.
int KCheckListBox::ItemHeight() {
    const DWORD style = Style();
    if ((style & LBS_OWNERDRAWFIXED) && (style & LBS_HASSTRINGS)) {
        KClientDC windowDc(Hwnd());
        HDC dc = windowDc.Dc();
        if (dc) {
            auto font = reinterpret_cast<HFONT>(::SendMessageW(Hwnd(), WM_GETFONT, 0, 0));
            KSelectObject selection(dc, font);
            TEXTMETRICW metrics{};
            if (::GetTextMetricsW(dc, &metrics)) m_textHeight = metrics.tmHeight;
            // The old font has to be back in the DC before windowDc releases it.
            selection.Restore();
        }
        return m_textHeight > m_checkHeight + 1 ? m_textHeight : m_checkHeight + 1;
    }
    return m_checkHeight + 1;
}

int KCheckListBox::HitTest(int x, int y, bool* onCheck) const {
    if (onCheck) *onCheck = false;
    HWND list = Hwnd();
    const DWORD style = Style();
    const int count = Count();
    const int top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    int index = -1;
    RECT itemRect{};
    if ((style & LBS_OWNERDRAWFIXED) && !(style & LBS_MULTICOLUMN)) {
        const int height = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        // Rows of equal height allow plain arithmetic. With height 16, top index 5 and 8 items, y
        // = 40 gives index 7, while y = 48 lies below the last row and gives -1.
        if (height <= 0 || y < 0 || y >= height * (count - top)) return -1;
        index = top + y / height;
    } else {
        RECT client{};
        ::GetClientRect(list, &client);
        // Rows of varying height or several columns have no such formula, so the rectangles are
        // asked for one by one from the first visible item until one starts below the client area.
        for (int i = top; i < count; ++i) {
            if (::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&itemRect)) ==
                LB_ERR)
                break;
            if (itemRect.top >= client.bottom) break;
            const POINT p{x, y};
            if (::PtInRect(&itemRect, p)) {
                index = i;
                break;
            }
        }
        if (index < 0) return -1;
    }
    ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&itemRect));
    // The check column is m_checkWidth + 2 wide. InvalidateCheck, DrawCheck and the label offset
    // in OnChildNotify use the same width, so all four must change together.
    if (onCheck) *onCheck = x < itemRect.left + m_checkWidth + 2;
    return index;
}

void KCheckListBox::InvalidateCheck(int index) const {
    RECT r{};
    if (::SendMessageW(Hwnd(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
        return;
    r.right = r.left + m_checkWidth + 2;
    ::InvalidateRect(Hwnd(), &r, FALSE);
}

void KCheckListBox::NotifyParent() const {
    HWND parent = ::GetParent(Hwnd());
    if (!parent) return;
    const int id = ::GetDlgCtrlID(Hwnd());
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, kCheckChanged), reinterpret_cast<LPARAM>(Hwnd()));
}

void KCheckListBox::ApplyToSelected(int state) {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL gives a negative value on failure, hence the test for more than zero. Disabled
        // items keep their state even when selected.
        if (::SendMessageW(Hwnd(), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 && IsItemEnabled(i)) SetCheck(i, state);
    }
}

// ---- messages ----

LRESULT KCheckListBox::OnCreate(LPARAM) {
    const LRESULT result = Default();
    const DWORD style = Style();
    // A result of -1 means that creation failed, so there is no list to size.
    if (result != -1 && (style & LBS_OWNERDRAWFIXED) && (style & LBS_HASSTRINGS))
        DefWindowProc(LB_SETITEMHEIGHT, 0, MAKELPARAM(ItemHeight(), 0));
    return result;
}

LRESULT KCheckListBox::OnSetFont(WPARAM, LPARAM) {
    // The font must be set first, because ItemHeight asks the window for it with WM_GETFONT.
    const LRESULT result = Default();
    const DWORD style = Style();
    if ((style & LBS_OWNERDRAWFIXED) && (style & LBS_HASSTRINGS))
        DefWindowProc(LB_SETITEMHEIGHT, 0, MAKELPARAM(ItemHeight(), 0));
    return result;
}

void KCheckListBox::OnLButtonDown(WPARAM, LPARAM point) {
    ::SetFocus(Hwnd());
    bool onCheck = false;
    // The casts to short keep negative coordinates negative: 0xFFFF becomes -1 instead of 65535.
    const int index = HitTest(static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)), &onCheck);
    if (!TogglesOnInput() || index < 0 || !onCheck || !IsItemEnabled(index)) {
        Default();
        return;
    }
    const int state = NextState(GetCheck(index));
    SetCheck(index, state);
    const bool several = (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    // In a multiple-selection list, a click on the check of a selected item gives the whole
    // selection the new state. The list box does not get this click, since its own handling would
    // change the selection. Any other check click still selects as usual.
    if (several && ::SendMessageW(Hwnd(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0) {
        ApplyToSelected(state);
    } else {
        Default();
    }
    // One notification covers the whole group, sent after both states and selection are settled.
    NotifyParent();
}

// The second of two quick clicks arrives as a double click; on the check it counts as another
// press, so fast clicking toggles every time.
LRESULT KCheckListBox::OnLButtonDblClk(WPARAM keys, LPARAM point) {
    bool onCheck = false;
    const int index = HitTest(static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)), &onCheck);
    if (index >= 0 && onCheck) {
        OnLButtonDown(keys, point);
        return 0;
    }
    return Default();
}

void KCheckListBox::OnKeyDown(WPARAM key, UINT, UINT) {
    const int caret = static_cast<int>(::SendMessageW(Hwnd(), LB_GETCARETINDEX, 0, 0));
    if (key != VK_SPACE || caret < 0 || caret >= Count() || !TogglesOnInput()) {
        Default();
        return;
    }
    const bool enabled = IsItemEnabled(caret);
    const bool selected = ::SendMessageW(Hwnd(), LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0;
    // With LBS_MULTIPLESEL the space key also flips the selection, which is done here because
    // Default is not called. On an unselected item it only selects; on a selected one it toggles
    // the check and then deselects. A disabled item is just deselected.
    if (Style() & LBS_MULTIPLESEL) {
        if (enabled && selected) {
            SetCheck(caret, NextState(GetCheck(caret)));
            NotifyParent();
        }
        if (!enabled) {
            ::SendMessageW(Hwnd(), LB_SETSEL, FALSE, caret);
        } else {
            ::SendMessageW(Hwnd(), LB_SETSEL, selected ? FALSE : TRUE, caret);
        }
        return;
    }
    if (!enabled) {
        ::SendMessageW(Hwnd(), LB_SETSEL, FALSE, caret);
        return;
    }
    const int state = NextState(GetCheck(caret));
    SetCheck(caret, state);
    // In an extended-selection list the caret item's new state spreads to all enabled selected
    // items.
    if (Style() & LBS_EXTENDEDSEL) ApplyToSelected(state);
    NotifyParent();
}

LRESULT KCheckListBox::OnInsertString(WPARAM wParam, LPARAM lParam) {
    const UINT msg = kwin::detail::CurrentMessage()->message;
    // An item with text gets no record yet; SetCheck or OnSetItemData makes one when it is first
    // needed.
    if (HasStrings()) return DefWindowProc(msg, wParam, lParam);
    ItemRecord* record = MakeRecord(lParam);
    if (!record) return LB_ERRSPACE;
    // A sorted list may ask for comparisons during this call. The record is already registered, so
    // the WM_COMPAREITEM branch can unwrap it.
    const LRESULT result = DefWindowProc(msg, wParam, reinterpret_cast<LPARAM>(record));
    if (result == LB_ERR || result == LB_ERRSPACE) FreeRecord(record);
    return result;
}

LRESULT KCheckListBox::OnGetItemData(WPARAM wParam, LPARAM lParam) {
    const LRESULT raw = DefWindowProc(LB_GETITEMDATA, wParam, lParam);
    if (raw == LB_ERR) return LB_ERR;
    const ItemRecord* record = RecordOf(raw);
    return record ? record->data : raw;
}

LRESULT KCheckListBox::OnSetItemData(WPARAM wParam, LPARAM lParam) {
    const LRESULT raw = DefWindowProc(LB_GETITEMDATA, wParam, 0);
    if (raw == LB_ERR) return LB_ERR;
    // An existing record keeps its check state and enabled flag; only the owner's value is
    // replaced.
    if (ItemRecord* record = RecordOf(raw)) {
        record->data = lParam;
        return TRUE;
    }
    ItemRecord* record = MakeRecord(lParam);
    if (!record) return LB_ERR;
    const LRESULT result = DefWindowProc(LB_SETITEMDATA, wParam, reinterpret_cast<LPARAM>(record));
    if (result == LB_ERR) FreeRecord(record);
    return result;
}

// The owner's values are compared here because the list box itself would see record pointers. The
// search includes start, treats -1 as 0 and ends at the last item without wrapping.
int KCheckListBox::FindOwnerData(int start, LPARAM data) const {
    const int count = Count();
    for (int i = start < 0 ? 0 : start; i < count; ++i) {
        const LRESULT raw = const_cast<KCheckListBox*>(this)->DefWindowProc(LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        const ItemRecord* record = RecordOf(raw);
        if ((record ? record->data : raw) == data) return i;
    }
    return LB_ERR;
}

LRESULT KCheckListBox::OnFindString(WPARAM wParam, LPARAM lParam) {
    const UINT msg = kwin::detail::CurrentMessage()->message;
    if (HasStrings()) return DefWindowProc(msg, wParam, lParam);
    const int found = FindOwnerData(static_cast<int>(wParam), lParam);
    if (msg == LB_SELECTSTRING && found != LB_ERR) ::SendMessageW(Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    return found;
}

LRESULT KCheckListBox::OnFindStringExact(WPARAM wParam, LPARAM lParam) {
    // A sorted list without strings is searched by the list box through WM_COMPAREITEM, where
    // OnChildNotify unwraps the stored records and passes the sought value on unchanged.
    if (Style() & (LBS_HASSTRINGS | LBS_SORT)) return DefWindowProc(LB_FINDSTRINGEXACT, wParam, lParam);
    return FindOwnerData(static_cast<int>(wParam), lParam);
}

LRESULT KCheckListBox::OnSetItemHeight(WPARAM wParam, LPARAM lParam) {
    int height = LOWORD(lParam);
    const int least = ItemHeight();
    // A height too small for the text or the check is raised: with a least height of 14, a request
    // for 10 sets 14.
    if (height < least) height = least;
    return DefWindowProc(LB_SETITEMHEIGHT, wParam, MAKELPARAM(height, 0));
}

// ---- owner drawing, reflected from the parent ----

bool KCheckListBox::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT local = 0;
    if (!result) result = &local;
    switch (msg) {
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (!item) break;
        // In an empty list itemID is -1, so there is no check to draw. A mere focus change does
        // not touch the check column either.
        if (static_cast<int>(item->itemID) >= 0 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) DrawCheck(item);
        // The label is drawn from a copy, with the rectangle moved past the check and the owner's
        // data put in; the system's structure stays unchanged.
        DRAWITEMSTRUCT owner = *item;
        owner.rcItem.left += m_checkWidth + 2;
        const ItemRecord* record = RecordOf(static_cast<LRESULT>(item->itemData));
        owner.itemData = record ? static_cast<ULONG_PTR>(record->data) : item->itemData;
        DrawItem(&owner);
        *result = TRUE;
        return true;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!item) break;
        const UINT proposed = static_cast<UINT>(ItemHeight());
        MEASUREITEMSTRUCT owner = *item;
        owner.itemHeight = proposed;
        owner.itemWidth = static_cast<UINT>(-1);
        const ItemRecord* record = RecordOf(static_cast<LRESULT>(item->itemData));
        if (record) owner.itemData = static_cast<ULONG_PTR>(record->data);
        MeasureItem(&owner);
        // MeasureItem may ask for more height but not less, so the check always fits.
        item->itemHeight = owner.itemHeight > proposed ? owner.itemHeight : proposed;
        item->itemWidth = owner.itemWidth;
        *result = TRUE;
        return true;
    }
    case WM_COMPAREITEM: {
        auto* item = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        if (!item) break;
        COMPAREITEMSTRUCT owner = *item;
        if (const ItemRecord* a = RecordOf(static_cast<LRESULT>(item->itemData1)))
            owner.itemData1 = static_cast<ULONG_PTR>(a->data);
        if (const ItemRecord* b = RecordOf(static_cast<LRESULT>(item->itemData2)))
            owner.itemData2 = static_cast<ULONG_PTR>(b->data);
        *result = CompareItem(&owner);
        return true;
    }
    case WM_DELETEITEM: {
        auto* item = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        if (!item) break;
        LRESULT raw = static_cast<LRESULT>(item->itemData);
        // When the message carries no data the slot itself is read, so that the record is still
        // found and freed.
        if (!raw && Hwnd()) raw = DefWindowProc(LB_GETITEMDATA, item->itemID, 0);
        ItemRecord* record = RecordOf(raw);
        DELETEITEMSTRUCT owner = *item;
        owner.itemData = record ? static_cast<ULONG_PTR>(record->data) : item->itemData;
        // The owner's value was copied just above, as the record is gone after this. DeleteItem
        // therefore sees only that value.
        FreeRecord(record);
        DeleteItem(&owner);
        *result = TRUE;
        return true;
    }
    }
    return KWindow::OnChildNotify(msg, wParam, lParam, result);
}

// Draws the three boxes side by side into one bitmap, ordered by state, so that DrawCheck can find
// a box at m_checkWidth * state.
void KCheckListBox::MakeStrip(HDC compatible) {
    HBITMAP bitmap = ::CreateCompatibleBitmap(compatible, 3 * m_checkWidth, m_checkHeight);
    if (!bitmap) return;
    m_strip.Attach(bitmap);
    KDC dc(::CreateCompatibleDC(compatible));
    if (!dc.Dc()) return;
    KSelectObject selected(dc.Dc(), bitmap);
    dc.FillSolidRectXY(0, 0, 3 * m_checkWidth, m_checkHeight, kStripBorder);
    for (int cell = 0; cell < 3; ++cell) {
        const int x = cell * m_checkWidth;
        // The strip was filled with the border colour, so an inside one pixel smaller on each side
        // leaves a frame.
        dc.FillSolidRectXY(x + 1, 1, m_checkWidth - 2, m_checkHeight - 2, cell == 2 ? kGreyInside : RGB(255, 255, 255));
        if (cell == 0) continue;
        // Each entry is the top row of a vertical stroke three pixels tall, since LineTo leaves
        // out its end point. The seven strokes go down from row 4 to 6 and back up to 2, which
        // forms the tick.
        static const int kTickRows[7] = {4, 5, 6, 5, 4, 3, 2};
        KGdiObject pen(::CreatePen(PS_SOLID, 1, cell == 1 ? RGB(0, 0, 0) : kStripBorder));
        KSelectObject usePen(dc.Dc(), pen.Pen());
        for (int k = 0; k < 7; ++k) {
            ::MoveToEx(dc.Dc(), x + 2 + k, kTickRows[k], nullptr);
            ::LineTo(dc.Dc(), x + 2 + k, kTickRows[k] + 3);
        }
        // The pen must leave the DC before the KGdiObject that owns it goes at the end of this
        // pass.
        usePen.Restore();
    }
    // A bitmap can be selected into only one DC at a time, and DrawCheck selects this one into its
    // own.
    selected.Restore();
}

void KCheckListBox::DrawCheck(const DRAWITEMSTRUCT* item) {
    const ItemRecord* record = RecordOf(static_cast<LRESULT>(item->itemData));
    const bool disabled = !::IsWindowEnabled(Hwnd()) || (record && !record->enabled);
    const COLORREF back =
        (item->itemState & ODS_SELECTED) && !disabled ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255);
    // Made on the first draw, when a DC with the right colour format is at hand, and kept for
    // later items.
    if (m_strip.IsNull()) MakeStrip(item->hDC);
    const RECT& r = item->rcItem;
    FillSolidRectXY(item->hDC, r.left, r.top, m_checkWidth + 2, r.bottom - r.top, back);
    if (m_strip.IsNull()) return;
    int state = record ? record->state : kUnchecked;
    // A state outside 0 to 2 would copy from beyond the strip.
    if (state < 0 || state > 2) state = kUnchecked;
    HDC strip = ::CreateCompatibleDC(item->hDC);
    if (!strip) return;
    KSelectObject selection(strip, m_strip.Bitmap());
    const int height = r.bottom - r.top;
    // A row 20 high with a check of 13 gives 3, and the box starts one pixel lower. In a row too
    // low for the box the offset stays 0 instead of going negative.
    const int dy = (height - m_checkHeight) / 2 > 0 ? (height - m_checkHeight) / 2 : 0;
    ::BitBlt(item->hDC, r.left + 1, r.top + dy + 1, m_checkWidth, m_checkHeight, strip, m_checkWidth * state, 0,
             SRCCOPY);
    selection.Restore();
    ::DeleteDC(strip);
}

void KCheckListBox::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item) return;
    HDC dc = item->hDC;
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        // The record is found by index, because itemData already holds the owner's value here.
        const ItemRecord* record =
            static_cast<int>(item->itemID) >= 0 ? RecordAt(static_cast<int>(item->itemID)) : nullptr;
        const bool disabled = !::IsWindowEnabled(Hwnd()) || (record && !record->enabled);
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        COLORREF text = RGB(0, 0, 0);
        COLORREF back = RGB(255, 255, 255);
        if (disabled) {
            text = RGB(128, 128, 128);
        } else if (selected) {
            text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
            back = ::GetSysColor(COLOR_HIGHLIGHT);
        }
        // The text height is 0 until ItemHeight has measured the font, and the label could not be
        // centred without it.
        if (m_textHeight == 0) ItemHeight();
        const COLORREF oldText = ::SetTextColor(dc, text);
        const COLORREF oldBack = ::SetBkColor(dc, back);
        KString label;
        // A list without strings keeps an empty label, so only the background is painted.
        if (static_cast<int>(item->itemID) >= 0 && HasStrings())
            kwin::detail::ListBoxGetText({Hwnd(), this, &SendStraight}, static_cast<int>(item->itemID), label);
        const RECT& r = item->rcItem;
        const int height = r.bottom - r.top;
        const int dy = (height - m_textHeight) / 2 > 0 ? (height - m_textHeight) / 2 : 0;
        ::ExtTextOutW(dc, r.left + 3, r.top + dy, ETO_OPAQUE, &r, label, static_cast<UINT>(label.GetLength()), nullptr);
        ::SetTextColor(dc, oldText);
        ::SetBkColor(dc, oldBack);
        // The opaque text output has wiped the focus frame, so a full draw puts it back. The exact
        // comparison matters: DrawFocusRect inverts pixels, and a second call for ODA_FOCUS below
        // would remove the frame again.
        if ((item->itemState & ODS_FOCUS) && item->itemAction == ODA_DRAWENTIRE) ::DrawFocusRect(dc, &item->rcItem);
    }
    if (item->itemAction & ODA_FOCUS) ::DrawFocusRect(dc, &item->rcItem);
}

// Doing nothing accepts the height proposed by OnChildNotify.
void KCheckListBox::MeasureItem(MEASUREITEMSTRUCT*) {}
int KCheckListBox::CompareItem(COMPAREITEMSTRUCT*) { return 0; }
void KCheckListBox::DeleteItem(DELETEITEMSTRUCT*) {}
