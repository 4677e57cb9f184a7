#pragma once
// Lets the user sort a report list view by clicking a column header: the
// first click on a column sorts ascending, the next on the same column
// descending. Right-aligned columns sort by the number their texts start
// with, the others by text in code-unit order. The sorted column's header is
// drawn by the sorter with an etched triangle (up: ascending).
//
// A row moves whole: its texts, image, data and state. Rows with equal keys
// may change their order.
#include "framework/KHandle.h"
#include "framework/KSubclass.h"

class KListViewSorter : public KHandle {
public:
    KListViewSorter() = default;
    ~KListViewSorter() override;

    // False for a null window or when the list view cannot be subclassed.
    bool Attach(HANDLE listView) override;
    HANDLE Detach() override;
    HWND ListView() const { return static_cast<HWND>(m_handle); }

    // Nothing when the list has no header or no such column.
    void SortByColumn(int column, bool ascending);

    int SortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending != 0; }

    // The value a right-aligned column sorts by: the leading decimal digits
    // after an optional sign; 0 when the text does not start with a number.
    static long long LeadingNumber(const wchar_t* text);

private:
    static LRESULT NodeProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnHeaderClick(int column);
    void DrawHeaderItem(const DRAWITEMSTRUCT* item) const;

    KSubclassNode* m_node = nullptr;
    int m_ascending = 0;
    int m_sortColumn = -1;
};
