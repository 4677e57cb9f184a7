#pragma once
// A search-result window: an MDI child of the main frame showing one record
// list as a table (list view 2051) with a read-only preview of the selected
// person below it (edit 20), a splitter bar between them at first at 70 % of
// the window's height.
//
// The frame keeps its result windows in a ResultWindowList ordered by last
// activation (the most recent at the tail). Invariants:
//  1. A window is in the list from the moment the frame appends it after
//     making it until its window is destroyed; then it leaves the list and
//     deletes itself.
//  2. Activating a listed window moves it to the tail.
#include "framework/KList.h"
#include "framework/KGdi.h"
#include "framework/KMDIWnd.h"
#include "framework/KString.h"

class ResultWindow;

class ResultWindowList {
public:
    void Append(ResultWindow* window);
    void Remove(ResultWindow* window);
    void MoveToTail(ResultWindow* window);
    bool Contains(const ResultWindow* window) const;
    // The most recently activated window of the kind, or null.
    ResultWindow* MostRecentOfKind(int kind) const;
    ResultWindow* First() const;
    int Count() const { return m_windows.GetCount(); }
    bool IsEmpty() const { return m_windows.IsEmpty(); }

private:
    KPosition Find(const ResultWindow* window) const;
    KList<ResultWindow*> m_windows;
};

inline constexpr int kResultListId = 2051;
inline constexpr int kResultPreviewId = 20;
inline constexpr COLORREF kPreviewBackground = RGB(255, 255, 225);

class ResultWindow : public KMDIChildWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    // kind: 0 the find result, 1 same name and generation, 2 unusual characters,
    // 3 full-text search, 4 summary entries with descendants.
    ResultWindow(int kind, ResultWindowList* registry) : m_kind(kind), m_registry(registry) {}

    int Kind() const { return m_kind; }
    HWND ListView() const { return m_list; }
    HWND Preview() const { return m_preview; }
    HWND Splitter() const { return m_splitter; }
    const KString& BaseSelect() const { return m_baseSelect; }
    void SetBaseSelect(const KString& select) { m_baseSelect = select; }

    void RecalcLayout() override;

protected:
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void OnFinalMessage(HWND oldHwnd) override;

private:
    LRESULT OnActivateResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnFocus(WPARAM wParam, LPARAM lParam);
    HBRUSH OnColor(HDC dc, HWND control, UINT type);

    const int m_kind;
    ResultWindowList* m_registry;
    KString m_baseSelect;
    HWND m_list = nullptr;
    HWND m_preview = nullptr;
    HWND m_splitter = nullptr;
    KGdiObject m_previewFont;
    KGdiObject m_previewBrush;
};
