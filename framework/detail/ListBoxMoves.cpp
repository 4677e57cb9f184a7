/*
 * Moves list box items by inserting a copy and deleting the original, with messages sent through a
 * ListBoxChannel. ListBoxMoveItem moves one item with its text and data; the two selection
 * functions call it for the current item or for each selected one, then select the result again.
 * They hold a RedrawOff meanwhile, so the intermediate states are not painted.
 */
#include "framework/detail/ListBoxMoves.h"

#include <vector>

namespace kwin::detail {

namespace {

LRESULT SendToWindow(void* context, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(static_cast<HWND>(context), msg, wParam, lParam);
}

// Stops painting for its lifetime. Turning redraw back on does not repaint by itself, hence the
// InvalidateRect. It keeps a reference, so the channel must outlive it.
class RedrawOff {
public:
    explicit RedrawOff(const ListBoxChannel& list) : m_list(list) { m_list(WM_SETREDRAW, FALSE); }
    ~RedrawOff() {
        m_list(WM_SETREDRAW, TRUE);
        if (m_list.window) ::InvalidateRect(m_list.window, nullptr, TRUE);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    const ListBoxChannel& m_list;
};

int Count(const ListBoxChannel& list) { return static_cast<int>(list(LB_GETCOUNT)); }

}  // namespace

ListBoxChannel WindowChannel(HWND list) { return ListBoxChannel{list, list, &SendToWindow}; }

// Returns the length LB_GETTEXT reports, or LB_ERR with out left empty.
int ListBoxGetText(const ListBoxChannel& list, int index, KString& out) {
    const LRESULT length = list(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR) {
        out.Empty();
        return LB_ERR;
    }
    // Without strings the list box copies the item's data: room for a pointer at least.
    const int room = static_cast<int>(length) + 1 + static_cast<int>(sizeof(LPARAM) / sizeof(wchar_t));
    wchar_t* buffer = out.GetBuffer(room);
    const LRESULT got = list(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    if (got == LB_ERR) {
        out.ReleaseBuffer(0);
        return LB_ERR;
    }
    // Clamps the terminator to the buffer, since the reported length need not match the earlier
    // one.
    buffer[got < room ? got : room - 1] = 0;
    out.ReleaseBuffer(static_cast<int>(got < room ? got : room - 1));
    return static_cast<int>(got);
}

// Returns the item's final index, or LB_ERR. The copy goes in before the original is deleted, so a
// failed insertion leaves the list as it was.
int ListBoxMoveItem(const ListBoxChannel& list, int from, int to) {
    const int count = Count(list);
    if (from < 0 || from >= count || to < 0 || to >= count) return LB_ERR;
    if (from == to) return from;
    KString text;
    if (ListBoxGetText(list, from, text) == LB_ERR) return LB_ERR;
    // Moving down, the original still occupies a place above. From 1 to 3, the copy goes in at 4
    // and becomes 3 once item 1 is deleted.
    const int insertAt = from < to ? to + 1 : to;
    // An index of -1 appends at the end.
    const LRESULT inserted = list(LB_INSERTSTRING, static_cast<WPARAM>(insertAt == count ? -1 : insertAt),
                                  reinterpret_cast<LPARAM>(text.GetString()));
    if (inserted == LB_ERR || inserted == LB_ERRSPACE) return LB_ERR;
    int newIndex = static_cast<int>(inserted);
    if (newIndex < from) ++from;  // the insertion pushed it down
    const LRESULT data = list(LB_GETITEMDATA, static_cast<WPARAM>(from));
    list(LB_SETITEMDATA, static_cast<WPARAM>(newIndex), data == LB_ERR ? 0 : data);
    // The data now belongs to the copy. Clearing it first keeps the deletion from reporting it to
    // the owner in WM_DELETEITEM.
    list(LB_SETITEMDATA, static_cast<WPARAM>(from), 0);
    list(LB_DELETESTRING, static_cast<WPARAM>(from));
    if (from < newIndex) --newIndex;
    return newIndex;
}

namespace {

// Sized for count indices, then cut to the number actually filled in; empty on failure. Callers
// rely on ascending order.
std::vector<int> SelectedItems(const ListBoxChannel& list, int count) {
    std::vector<int> items(static_cast<size_t>(count > 0 ? count : 0));
    if (count <= 0) return items;
    const LRESULT got = list(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    items.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return items;
}

}  // namespace

// A single-selection list answers LB_GETSELCOUNT with LB_ERR; a
// multiple-selection list, even with one item selected, is moved by its
// selected items (its LB_GETCURSEL is the caret, not the selection).
bool ListBoxMoveSelectionUp(const ListBoxChannel& list) {
    const LRESULT selCount = list(LB_GETSELCOUNT);
    if (selCount == LB_ERR) {
        const LRESULT current = list(LB_GETCURSEL);
        // Nothing selected, or already at the top.
        if (current == LB_ERR || current <= 0) return false;
        RedrawOff redraw(list);
        const int moved = ListBoxMoveItem(list, static_cast<int>(current), static_cast<int>(current) - 1);
        list(LB_SETCURSEL, static_cast<WPARAM>(moved));
        return true;
    }
    const std::vector<int> selected = SelectedItems(list, static_cast<int>(selCount));
    if (selected.empty()) return false;
    int target = selected.front() - 1;
    if (target < 0) return false;
    const int first = target;
    int last = target;
    RedrawOff redraw(list);
    // Gathers the selected items into one block starting just above the first. With 2 and 4
    // selected, 2 goes to 1 and 4 to 2. Each move shifts only the items between its two places, so
    // the later indices stay valid.
    for (int index : selected) {
        last = ListBoxMoveItem(list, index, target);
        target = last + 1;
    }
    // The copies were inserted unselected, so the block is selected anew, here 1 to 2.
    list(LB_SELITEMRANGEEX, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    return true;
}

bool ListBoxMoveSelectionDown(const ListBoxChannel& list) {
    const int count = Count(list);
    const LRESULT selCount = list(LB_GETSELCOUNT);
    if (selCount == LB_ERR) {
        const LRESULT current = list(LB_GETCURSEL);
        if (current == LB_ERR || current >= count - 1) return false;
        RedrawOff redraw(list);
        const int moved = ListBoxMoveItem(list, static_cast<int>(current), static_cast<int>(current) + 1);
        list(LB_SETCURSEL, static_cast<WPARAM>(moved));
        return true;
    }
    const std::vector<int> selected = SelectedItems(list, static_cast<int>(selCount));
    if (selected.empty()) return false;
    int target = selected.back() + 1;
    if (target >= count) return false;
    RedrawOff redraw(list);
    // Goes from the last item to the first so that the lower indices stay valid. With 1 and 3
    // selected, 3 goes to 4 and 1 to 3.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        target = ListBoxMoveItem(list, *it, target) - 1;
    }
    // target has ended one below the block: 2 in that example, so 3 to 4 are selected.
    list(LB_SELITEMRANGEEX, static_cast<WPARAM>(target + 1), static_cast<LPARAM>(selected.back() + 1));
    return true;
}

}  // namespace kwin::detail
