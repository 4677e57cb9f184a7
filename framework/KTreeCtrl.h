#pragma once
// A thin wrapper over a tree view: texts of any length, pre-order walks and
// searches, counts, and the move of whole subtrees.
//
// A moved item is copied with its text, images, data and state (less
// selection and expansion) to a new item; its children follow recursively;
// the old item's data is set to 0 before the old item is deleted, so that a
// deletion handler never frees moved data. A moved subtree therefore comes
// back collapsed and unselected, its items with new handles.
#include "framework/KHandle.h"
#include "framework/KString.h"

#include <commctrl.h>

class KTreeCtrl : public KHandle {
public:
    // Called by MoveItem for every item it copies.
    using MoveCallback = void (*)(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, LPARAM user);

    KTreeCtrl() = default;
    explicit KTreeCtrl(HWND tree) { m_handle = tree; }
    ~KTreeCtrl() override { Detach(); }

    HWND Hwnd() const { return static_cast<HWND>(m_handle); }

    bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const;
    KString GetItemText(HTREEITEM item) const;
    // False when the item cannot be read.
    bool GetItemTextInto(HTREEITEM item, KString& out) const;
    UINT GetItemState(HTREEITEM item, UINT stateMask) const;
    LPARAM GetItemData(HTREEITEM item) const;
    int ItemHasChildren(HTREEITEM item) const;
    bool SetItem(HTREEITEM item, UINT mask, const wchar_t* text, int image, int selectedImage, UINT state,
                 UINT stateMask, LPARAM lParam);
    HTREEITEM InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM lParam, HTREEITEM parent, HTREEITEM after);
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;

    // The next item in pre-order after `after` whose text contains text (case-sensitive).
    HTREEITEM FindNextContaining(const wchar_t* text, HTREEITEM after) const;
    // The next item in pre-order after `after` whose text, cut after the first
    // prefix and before the first suffix, equals key ignoring case.
    HTREEITEM FindNextByField(const wchar_t* key, const wchar_t* prefix, const wchar_t* suffix, HTREEITEM after) const;
    void ExpandAll(HTREEITEM item);
    void CollapseAll(HTREEITEM item);
    HTREEITEM GetPrevOrParent(HTREEITEM item) const;
    // The pre-order successor: first child, else next sibling, else the next
    // sibling of the nearest ancestor that has one; null at the end.
    HTREEITEM GetNextInOrder(HTREEITEM item) const;

    void SetMoveCallback(MoveCallback callback, LPARAM user) {
        m_moveCallback = callback;
        m_moveUser = user;
    }
    // Null newParent is the top level. Null when nothing moved because the
    // new parent is the item or lies in its subtree; the item itself when it
    // already stands at the place asked for; otherwise the new item.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);

    int GetSubtreeDepth(HTREEITEM item) const;
    int GetLevel(HTREEITEM item) const;
    int GetChildCount(HTREEITEM item) const;
    int GetDescendantCount(HTREEITEM item) const;

    // Null or TVI_ROOT: the first top-level item.
    HTREEITEM GetChild(HTREEITEM item) const {
        return item && item != TVI_ROOT ? Next(item, TVGN_CHILD) : Next(nullptr, TVGN_ROOT);
    }
    HTREEITEM GetNextSibling(HTREEITEM item) const { return Next(item, TVGN_NEXT); }
    HTREEITEM GetParent(HTREEITEM item) const { return Next(item, TVGN_PARENT); }
    HTREEITEM GetRoot() const { return Next(nullptr, TVGN_ROOT); }

private:
    HTREEITEM Next(HTREEITEM item, UINT code) const;

    MoveCallback m_moveCallback = nullptr;
    LPARAM m_moveUser = 0;
};
