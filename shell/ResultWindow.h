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
#include "framework/KListViewSorter.h"
#include "framework/KMDIWnd.h"
#include "framework/KString.h"

#include <functional>
#include <string>
#include <vector>

class KRecordset;
struct GenealogySession;
struct LinkingContext;
struct PersonRecord;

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
    // The listed window whose window is hwnd, or null.
    ResultWindow* WindowOf(HWND hwnd) const;
    void ForEach(const std::function<void(ResultWindow*)>& fn) const;
    int Count() const { return m_windows.GetCount(); }
    bool IsEmpty() const { return m_windows.IsEmpty(); }

private:
    KPosition Find(const ResultWindow* window) const;
    KList<ResultWindow*> m_windows;
};

inline constexpr int kResultListId = 2051;
inline constexpr int kResultPreviewId = 20;
inline constexpr COLORREF kPreviewBackground = RGB(255, 255, 225);
inline constexpr COLORREF kRowPictureMask = RGB(0, 128, 128);

// A block of record numbers that moved: every id from atId on grew by count
// (MakeRoomForRecords). Lists that hold person ids follow it.
struct PersonIdShift {
    int atId;
    int count;
};
inline int ShiftedPersonId(int id, const std::vector<PersonIdShift>& shifts) {
    for (const PersonIdShift& s : shifts)
        if (id >= s.atId) id += s.count;
    return id;
}

// The record editor as the result window reaches it: true when the person
// was saved. The record editor (dialog 119, 284 in the family-tree mode) on
// the window's genealogy unless a test puts another in its place.
using PersonEditor = std::function<bool(GenealogySession& session, int personId)>;
PersonEditor& ResultWindowPersonEditor();

class ResultWindow : public KMDIChildWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    // kind: 0 the find result, 1 same name and generation, 2 unusual characters,
    // 3 full-text search, 4 summary entries with descendants.
    // session: the open genealogy the rows are read from (it outlives the window).
    ResultWindow(GenealogySession& session, int kind, ResultWindowList* registry)
        : m_session(session), m_kind(kind), m_registry(registry) {}

    int Kind() const { return m_kind; }
    HWND ListView() const { return m_list; }
    HWND Preview() const { return m_preview; }
    HWND Splitter() const { return m_splitter; }
    const KString& BaseSelect() const { return m_baseSelect; }
    void SetBaseSelect(const KString& select) { m_baseSelect = select; }

    void RecalcLayout() override;

    // Replaces the rows (and with resetColumns the columns) by those of an
    // opened recordset whose columns are sb_id, sb_fuid, sb_min and the chosen
    // ones.
    void FillResultList(KRecordset& rows, bool resetColumns);
    // Runs base + condition into the list, keeping the columns; false when the
    // statement failed or gave no row (the list then keeps its rows).
    bool FillFromCondition(const std::wstring& condition, bool* failed = nullptr);

    int RowCount() const;
    int PersonOfRow(int row) const;
    std::wstring RowText(int row, int column) const;
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);
    int VolumeColumn() const { return m_volumeColumn; }
    bool ShowsGeneration() const { return m_showsGeneration; }
    KListViewSorter& Sorter() { return m_sorter; }

    // The record commands of a result window.
    void EditSelected();
    void DeleteSelected();
    void ShowDateTable();
    void SplitSelected();
    // 修正世系 of the first selected row's person (never the founder's record);
    // the rows of his moved subtree show their new ancestors.
    void CorrectSelected();
    // Walks to the father or the children of the row's person (the two halves
    // of the row picture).
    void ShowFatherOf(int row);
    void ShowChildrenOf(int row);
    // Re-reads the row's person through the base SELECT: the chain keeps its
    // ancestors (or is built again with newAncestors), the other columns and
    // the preview are rewritten. False when the person is gone.
    bool RefreshRow(int row, bool newAncestors = false);
    // The record numbers moved: every row follows its person.
    void ShiftPersonIds(const std::vector<PersonIdShift>& shifts);

protected:
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void OnFinalMessage(HWND oldHwnd) override;

private:
    LRESULT OnActivateResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnFocus(WPARAM wParam, LPARAM lParam);
    HBRUSH OnColor(HDC dc, HWND control, UINT type);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void SetRowTexts(int row, KRecordset& rows, bool withChain);
    void ShowPreview(int personId);

    GenealogySession& m_session;
    const int m_kind;
    ResultWindowList* m_registry;
    KString m_baseSelect;
    HWND m_list = nullptr;
    HWND m_preview = nullptr;
    HWND m_splitter = nullptr;
    KGdiObject m_previewFont;
    KGdiObject m_previewBrush;
    KImageList m_rowPicture;
    KListViewSorter m_sorter;
    int m_volumeColumn = -1;
    bool m_showsGeneration = false;
    bool m_holdsRules = false;
};

// The linking context of the open genealogy as the record commands need it
// (the questions of deletion are message boxes of their own).
LinkingContext SessionLinkingContext(GenealogySession& session);
