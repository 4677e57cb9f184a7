#pragma once
// A report list view of a dialog turned into a grouped list: collapsible
// group header rows, each followed (while expanded) by its items; every item
// has one text per data column, an image, a data pointer of the caller and
// colours of its own. The list view keeps only rows; groups, items and texts
// live here, and every row is owner-drawn.
//
// Invariants:
//  1. Every list-view row carries a TreeListRow record as its lParam: {group,
//     null} for a header row, {null, item} for an item row. The parent never
//     sees a record; notifications carry the caller's data pointer instead.
//  2. A group has a header row in normal mode always, in hide-empty mode only
//     while it holds an item; item rows exist only while their group has a
//     header row and is expanded.
//  3. Each item and each group is reported to the parent exactly once, with
//     its data pointer, when it is deleted: by the row's own LVN_DELETEITEM,
//     or, for one without a row, by an LVN_DELETEITEM with iItem 65530.
//  4. List-view column 0 is an 18-pixel margin holding the +/- boxes; data
//     column k is list-view column k + 1.
//  5. Insertions sent to the list view from outside are refused; the usual
//     reading and changing messages see the model.
#include "framework/KArray.h"
#include "framework/KGdi.h"
#include "framework/KListTip.h"
#include "framework/KSubclass.h"

#include <commctrl.h>

#include <cstdint>

struct TreeListGroup;
struct TreeListItem;

struct TreeListRow {
    TreeListGroup* group;
    TreeListItem* item;
};

struct TreeListGroup {
    TreeListRow* row = nullptr;
    uint16_t index = 0;
    uint16_t expanded = 0;
    void* data = nullptr;
    wchar_t* caption = nullptr;
    KArray<TreeListItem*> items;
};

struct TreeListItem {
    TreeListRow* row = nullptr;
    void* data = nullptr;
    int32_t image = 0;
    KArray<wchar_t*> texts;  // one slot per column; a slot may be null
    COLORREF textColor = CLR_INVALID;
    COLORREF backColor = CLR_INVALID;
    TreeListGroup* group = nullptr;
};

class KTreeList {
public:
    // The row number of a data-deletion notice for an item or group without a row.
    static constexpr int kNoRowItem = 65530;
    static constexpr int kMarginWidth = 18;
    static constexpr int kNarrowestColumn = 16;

    KTreeList();
    ~KTreeList();
    KTreeList(const KTreeList&) = delete;
    KTreeList& operator=(const KTreeList&) = delete;

    // False when a subclass cannot be installed (nothing stays installed).
    bool Create(HWND listView, const wchar_t* emptyText);
    HWND Destroy();
    // Only while the list has no group; Create resets it.
    void SetHideEmptyGroups(bool on);
    void SetRowHeight(int pixels);

    int AddColumn(int widthPixels, const wchar_t* caption, int format);
    int AddGroup(const wchar_t* caption, int expanded);
    int AddItem(int group, const wchar_t* firstText, int imageIndex, void* data, COLORREF backColor,
                COLORREF textColor);
    bool SetItemText(int group, int item, int column, const wchar_t* text);
    bool SetItemData(int group, int item, void* data);
    bool SetItemBkColor(int group, int item, COLORREF colour);
    void SetRowBkColor(int row, COLORREF colour);

    int GetGroupCount() const { return m_groups.GetSize(); }
    int GetItemCount(int group) const { return m_groups[group]->items.GetSize(); }
    const wchar_t* GetItemText(int group, int item, int column) const;
    void* GetItemData(int group, int item) const { return m_groups[group]->items[item]->data; }
    void* GetRowData(int row) const;
    bool RowToItem(int row, int& group, int& item) const;
    bool IsGroupExpanded(int group) const { return m_groups[group]->expanded != 0; }

    bool DeleteItem(int group, int item);
    bool DeleteRow(int row);
    bool RemoveAllItems();
    void DeleteAll();

    HWND Hwnd() const { return m_hwnd; }
    int ColumnCount() const { return m_columnCount; }
    int CurrentColumn() const { return m_currentColumn; }
    int RowHeight() const { return m_rowHeight; }
    KListTip& Tip() { return m_listTip; }
    // The cell under a point of the list view's client area: its row (-1 for
    // none) and list-view column.
    int CellAt(POINT point, int* column, RECT* cell) const;

private:
    static LRESULT ParentProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT ListProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT HeaderProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
    LRESULT OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
    LRESULT OnParentNotify(NMHDR* header, bool* handled);

    // Straight to the list view, past the interception.
    LRESULT Raw(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    TreeListRow* RecordAt(int row) const;
    int RowOfRecord(const TreeListRow* record) const;
    int InsertRow(int at, TreeListRow* record, int image);
    bool DeleteListRow(int row, bool report);
    void Notice(void* data);
    void FreeItem(TreeListItem* item);
    void FreeGroup(TreeListGroup* group);
    void Reindex();
    int InsertDataColumn(int dataIndex, const LVCOLUMNW* column);
    bool DeleteListColumn(int column);
    void RedrawItemRow(const TreeListItem* item);
    LRESULT GetItemFromModel(LVITEMW* item);
    LRESULT SetItemInModel(LVITEMW* item);
    void Expand(TreeListGroup* group, int headerRow);
    void Collapse(int headerRow);

    // Painting and input (KTreeListPaint.cpp).
    void DrawRow(DRAWITEMSTRUCT* item);
    void PaintEmptyText();
    void OnClick();
    bool OnDoubleClick(POINT point);
    bool OnKey(WORD key);
    void OnMouseMove(WPARAM keys, POINT point);
    void ToggleGroupAtRow(int row, TreeListGroup* group, bool fromDoubleClick);
    void RepaintCell(int row, int column);
    bool OnHeaderNotify(NMHDR* header, LRESULT* result);

    int32_t m_columnCount = 0;
    HWND m_hwnd = nullptr;
    KArray<TreeListGroup*> m_groups;
    COLORREF m_listBackColor;
    COLORREF m_highlightColor;
    COLORREF m_headerRowColor;
    COLORREF m_textBackColor;
    uint8_t m_verticalLines = 1;
    uint8_t m_horizontalLines = 1;
    int32_t m_stateImageWidth = 0;
    int32_t m_currentColumn = -1;
    int32_t m_rowHeight = 16;
    KGdiObject m_font;
    KGdiObject m_gridPen;
    int m_controlId = 0;
    int32_t m_hideEmptyGroups = 0;
    uint8_t m_dividerCursorAllowed = 1;
    uint8_t m_forwardDeletes = 1;
    void* m_deletingData = nullptr;
    bool m_inNotice = false;
    wchar_t* m_emptyText = nullptr;
    int32_t m_redraw = 1;
    KSubclassNode* m_parentNode = nullptr;
    KSubclassNode* m_listNode = nullptr;
    KSubclassNode* m_headerNode = nullptr;
    HWND m_parent = nullptr;
    HWND m_header = nullptr;
    KListTip m_listTip;
};
