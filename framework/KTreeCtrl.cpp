/*
 * Turns calls on item handles into tree view messages sent to Hwnd(), and builds walks, searches,
 * counts and subtree moves on top of them. Single-item calls fill a TVITEMW for the control to
 * read or complete, while navigation goes through Next, which the header's GetChild,
 * GetNextSibling and GetParent share. The searches step with GetNextInOrder and read through
 * GetItemText. The tree itself lives in the control; what the object adds is the move callback and
 * its user value, so these must be set before MoveItem is called.
 */
#include "framework/KTreeCtrl.h"

#include <cwchar>

HTREEITEM KTreeCtrl::Next(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Hwnd(), TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// TVM_GETITEMRECT reads the item handle from the start of the very RECT it then fills, so the
// handle is written there first. False also means that the item is not visible, for instance under
// a collapsed parent, and rect then holds no usable rectangle.
bool KTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const {
    if (!rect || !item) return false;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return ::SendMessageW(Hwnd(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}

bool KTreeCtrl::GetItemTextInto(HTREEITEM item, KString& out) const {
    out.Empty();
    if (!item) return false;
    // The message does not report a needed length, so the text is read again with a doubled buffer
    // (256, 512, 1024 and so on) until it fits with room to spare.
    for (int size = 256;; size *= 2) {
        wchar_t* buffer = out.GetBuffer(size);
        buffer[0] = 0;
        TVITEMW it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = size;
        if (!::SendMessageW(Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) {
            out.ReleaseBuffer(0);
            return false;
        }
        // The control may hand back its own buffer instead of filling ours.
        const wchar_t* text = it.pszText ? it.pszText : L"";
        // The foreign text is copied before out's own buffer is closed and replaced.
        if (text != buffer) {
            KString copy(text);
            out.ReleaseBuffer(0);
            out = copy;
            return true;
        }
        buffer[size - 1] = 0;
        const int length = static_cast<int>(wcslen(buffer));
        out.ReleaseBuffer(length);
        // A text that fills the buffer to the last place may have been cut: 255 characters in 256
        // places lead to another round with 512, 254 do not. The limit of 1 << 24 ends the loop
        // for a control that fills whatever it is given.
        if (length + 1 != size || size >= (1 << 24)) return true;
    }
}

KString KTreeCtrl::GetItemText(HTREEITEM item) const {
    KString text;
    GetItemTextInto(item, text);
    return text;
}

UINT KTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const {
    TVITEMW it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.stateMask = stateMask;
    if (!item || !::SendMessageW(Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    // The control may return state bits outside the mask, so they are cut off here.
    return it.state & stateMask;
}

// Zero stands both for stored data of 0 and for an item that cannot be read.
LPARAM KTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    if (!item || !::SendMessageW(Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    return it.lParam;
}

int KTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    TVITEMW it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = item;
    if (!item || !::SendMessageW(Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    return it.cChildren;
}

// The control ignores fields whose flag is absent from mask, so callers may pass zeros for them,
// as MoveItem does when it clears the data alone.
bool KTreeCtrl::SetItem(HTREEITEM item, UINT mask, const wchar_t* text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM lParam) {
    TVITEMW it{};
    it.mask = mask | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = const_cast<wchar_t*>(text);
    it.iImage = image;
    it.iSelectedImage = selectedImage;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = lParam;
    return item && ::SendMessageW(Hwnd(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)) != 0;
}

HTREEITEM KTreeCtrl::InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<wchar_t*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = lParam;
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Hwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM KTreeCtrl::HitTest(POINT point, UINT* flags) const {
    TVHITTESTINFO hit{};
    hit.pt = point;
    auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(Hwnd(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (flags) *flags = hit.flags;
    return item;
}

HTREEITEM KTreeCtrl::GetNextInOrder(HTREEITEM item) const {
    if (!item) return nullptr;
    if (HTREEITEM child = GetChild(item)) return child;
    // Starting at the item itself lets one loop try its own sibling first and then those of its
    // ancestors.
    for (HTREEITEM up = item; up; up = GetParent(up)) {
        if (HTREEITEM next = GetNextSibling(up)) return next;
    }
    return nullptr;
}

HTREEITEM KTreeCtrl::FindNextContaining(const wchar_t* text, HTREEITEM after) const {
    if (!text || !after) return nullptr;
    // The start item is not tested, so passing the last hit as `after` continues the search. It
    // ends at the last item without wrapping round.
    for (HTREEITEM item = GetNextInOrder(after); item; item = GetNextInOrder(item)) {
        if (wcsstr(GetItemText(item), text)) return item;
    }
    return nullptr;
}

// With prefix "[" and suffix "]", the text "Disk [C] ok" becomes "C] ok" and then "C", which
// matches key "c". A null or empty prefix or suffix skips its cut; a marker that is not found
// empties the text, so it can match just an empty key.
HTREEITEM KTreeCtrl::FindNextByField(const wchar_t* key, const wchar_t* prefix, const wchar_t* suffix,
                                     HTREEITEM after) const {
    if (!key || !after) return nullptr;
    for (HTREEITEM item = GetNextInOrder(after); item; item = GetNextInOrder(item)) {
        KString text = GetItemText(item);
        if (!text.IsEmpty() && prefix && *prefix) {
            const int at = text.Find(prefix);
            text = at < 0 ? KString() : text.MidFrom(at + static_cast<int>(wcslen(prefix)));
        }
        if (!text.IsEmpty() && suffix && *suffix) {
            const int at = text.Find(suffix);
            text = at < 0 ? KString() : text.Left(at);
        }
        if (::lstrcmpiW(text, key) == 0) return item;
    }
    return nullptr;
}

void KTreeCtrl::ExpandAll(HTREEITEM item) {
    // A zero answer from the control ends this branch, so the children below it are not visited.
    if (!item || !::SendMessageW(Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item))) return;
    for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) ExpandAll(child);
}

void KTreeCtrl::CollapseAll(HTREEITEM item) {
    if (!item || !::SendMessageW(Hwnd(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item))) return;
    for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) CollapseAll(child);
}

HTREEITEM KTreeCtrl::GetPrevOrParent(HTREEITEM item) const {
    if (!item) return nullptr;
    if (HTREEITEM previous = Next(item, TVGN_PREVIOUS)) return previous;
    return GetParent(item);
}

HTREEITEM KTreeCtrl::MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) {
    if (!item) return nullptr;
    if (!newParent) newParent = TVI_ROOT;
    HTREEITEM parent = GetParent(item);
    // GetParent gives null for a top-level item while newParent is TVI_ROOT by now, so both are
    // brought to the same form before comparing.
    if ((parent ? parent : TVI_ROOT) == newParent) {
        bool inPlace;
        if (after == TVI_FIRST) {
            inPlace = GetChild(newParent) == item;
        } else if (after == TVI_LAST) {
            inPlace = GetNextSibling(item) == nullptr;
        } else if (after == TVI_ROOT || after == TVI_SORT) {
            inPlace = true;
        } else {
            inPlace = GetNextSibling(after) == item;
        }
        if (inPlace) return item;
    }
    // Walking up from the new parent finds the item if the target lies inside its own subtree.
    // Copying there would feed the loop below with its own copies.
    if (newParent != TVI_ROOT) {
        for (HTREEITEM up = newParent; up; up = GetParent(up)) {
            if (up == item) return nullptr;
        }
    }
    wchar_t text[512] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE | TVIF_SELECTEDIMAGE;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = 512;
    it.stateMask =
        ~static_cast<UINT>(TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_EXPANDPARTIAL);
    if (!::SendMessageW(Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
    text[511] = 0;
    const UINT state = it.state & it.stateMask;
    HTREEITEM moved =
        InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE, it.pszText ? it.pszText : L"",
                   it.iImage, it.iSelectedImage, state, it.stateMask, it.lParam, newParent, after);
    if (!moved) return nullptr;
    // The callback runs while old and new item both exist and before the children move, so a
    // parent is reported ahead of its children.
    if (m_moveCallback) m_moveCallback(item, newParent == TVI_ROOT ? nullptr : newParent, moved, m_moveUser);
    // Each move deletes the child it copied, so the first child is always the next one.
    for (HTREEITEM child = GetChild(item); child; child = GetChild(item)) {
        // TVI_LAST keeps the children in their old order, since they are taken from the front.
        if (!MoveItem(child, moved, TVI_LAST)) break;
    }
    if (it.lParam) SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, 0);
    ::SendMessageW(Hwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    return moved;
}

int KTreeCtrl::GetSubtreeDepth(HTREEITEM item) const {
    // Starting at -1 makes a leaf 0 deep; an item with a child and a grandchild gives 2.
    int deepest = -1;
    for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) {
        const int depth = GetSubtreeDepth(child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + 1;
}

int KTreeCtrl::GetLevel(HTREEITEM item) const {
    if (!item || item == TVI_ROOT) return 0;
    int level = 0;
    for (HTREEITEM up = GetParent(item); up; up = GetParent(up)) ++level;
    return level;
}

int KTreeCtrl::GetChildCount(HTREEITEM item) const {
    int count = 0;
    for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) ++count;
    return count;
}

// The item itself is not counted: two children, one of them with three leaves, give 5.
int KTreeCtrl::GetDescendantCount(HTREEITEM item) const {
    int count = 0;
    for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) count += 1 + GetDescendantCount(child);
    return count;
}
