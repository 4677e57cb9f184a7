#pragma once
// Thin wrappers over the list box, combo box and list view of a dialog. They
// hold nothing but the window handle and never destroy it: a dialog makes one
// on the stack around its control.
//
// What must stay true when items move: an item's data goes with it. Before a
// wrapper deletes an item whose data it has copied to a new item, it sets the
// old item's data to 0, so that owner-drawn lists and deletion notifications
// that free their item data never free the moved data.
#include "framework/KHandle.h"
#include "framework/KString.h"

#include <commctrl.h>

class KListBox : public KHandle {
public:
    KListBox() = default;
    explicit KListBox(HWND list) { m_handle = list; }
    ~KListBox() override { Detach(); }

    HWND Hwnd() const { return static_cast<HWND>(m_handle); }

    // The item's text whatever its length; the text's length (LB_ERR for a bad index).
    int GetText(int index, KString& out) const;
    // The first index after `after` (from 0 when after is -1) whose data equals data; -1 when none.
    int FindItemData(LPARAM data, int after) const;
    // False for an index that is not below the count. Keeps the item's data and the selection index.
    bool ReplaceString(int index, const wchar_t* text);
    // The item's new index.
    int MoveItem(int from, int to);
    bool MoveSelectionUp();
    bool MoveSelectionDown();
};

class KComboBox : public KHandle {
public:
    KComboBox() = default;
    explicit KComboBox(HWND combo) { m_handle = combo; }
    ~KComboBox() override { Detach(); }

    HWND Hwnd() const { return static_cast<HWND>(m_handle); }

    // The first index from max(after + 1, 0) whose data equals data; -1 when none.
    int FindItemData(LPARAM data, int after) const;
};

class KListCtrl : public KHandle {
public:
    KListCtrl() = default;
    explicit KListCtrl(HWND list) { m_handle = list; }
    ~KListCtrl() override { Detach(); }

    HWND Hwnd() const { return static_cast<HWND>(m_handle); }

    bool GetItemRect(int item, RECT* rect, int code) const;
    bool GetSubItemRect(int item, int subItem, int code, RECT* rect) const;
    // width and subItem -1 leave those fields out.
    int InsertColumn(int column, const wchar_t* heading, int format, int width = -1, int subItem = -1);
    int InsertItem(UINT mask, int item, const wchar_t* text, UINT state, UINT stateMask, int image, LPARAM lParam);
    // Appends a row of `count` texts (the first as the item, the others as
    // sub-items); the new index, or -1 when the row could not be inserted.
    template <class... Texts>
    int AddRow(int count, Texts... texts) {
        const wchar_t* list[] = {static_cast<const wchar_t*>(texts)..., nullptr};
        return AddRowTexts(count < int(sizeof...(Texts)) ? count : int(sizeof...(Texts)), list);
    }
    int AddRowTexts(int count, const wchar_t* const* texts);
    bool SetItem(int item, int subItem, UINT mask, const wchar_t* text, int image, UINT state, UINT stateMask,
                 LPARAM lParam);
    bool SetItemState(int item, UINT state, UINT mask);
    bool SetItemText(int item, int subItem, const wchar_t* text);
    // The whole text, however long.
    KString GetItemText(int item, int subItem) const;
    LPARAM GetItemData(int item) const;
    // False when the list has no header.
    bool DeleteAllColumns();
    // Rows keep the height of a 1 x cy small image list that is set and destroyed again.
    void SetRowHeight(int cy);
    int FindItemText(const wchar_t* text, int after) const;
    int FindItemData(LPARAM lParam, int after) const;
    // Each column as wide as the larger of its content and its heading.
    void AutoSizeColumns();
    // With renumber, column 0 of every row between the old and new place is
    // rewritten as the row's 1-based number. The moved row is selected and
    // focused; its new index.
    int MoveItem(int from, int to, bool renumber);
    bool MoveSelectionUp(bool renumber);
    // False also when no row is selected.
    bool MoveSelectionDown(bool renumber);

    int GetItemCount() const;
    int GetColumnCount() const;
};
