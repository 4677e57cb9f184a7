#pragma once
// The proofing window's form (133): runs the proofing checks over every
// record of the current volume, shows the findings grouped in list 2051,
// previews the record of the selected finding, and acts on findings.
//
// Invariants:
//  1. Every item of the list carries a ProblemRow the form keeps; a row
//     whose item left the list stays kept (and unused) until the next run
//     replaces every row, so no item ever points at a freed row.
//  2. A row leaves the list (ignored, its record deleted) only when what
//     removes it was stored; a write that failed is told to the user and the
//     row stays. A relation code is reported repaired only when its UPDATE
//     changed the row.
//  3. Deleting a record removes every row of that person, so no row acts on
//     an id a later insert may take.
//  4. The form holds the text-format rules and the person cache from its
//     creation to its destruction; each run loads the cache under a hold of
//     its own.
#include "framework/KFormView.h"
#include "framework/KGdi.h"
#include "framework/KHyperLink.h"
#include "framework/KTreeList.h"
#include "textengine/LinkingContext.h"
#include "textengine/ProofingChecks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GenealogySession;
class TextPreviewDialog;

// The record editor as the form reaches it: true when the person was saved;
// selectText, when not empty, is the text the editor selects. The record
// editor of the genealogy unless a test puts another in its place.
using ProofingPersonEditor =
    std::function<bool(GenealogySession& session, int personId, const std::wstring& selectText)>;
ProofingPersonEditor& ProofingFormPersonEditor();

class ProofingForm : public KFormView, private ProblemSink {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit ProofingForm(GenealogySession& session);
    ~ProofingForm() override;

    bool Create(HWND parent);

    // Link 2115: every row replaced by the findings of a new run.
    void AnalyseAll();
    // Link 2116: the selected row's person checked again; the first finding of
    // the row's group takes the row's place.
    void ReanalyseSelected();
    // Link 2308: the codes of the selected rows go to their persons' skip
    // lists, in one unit; the rows leave the list when it was stored.
    void IgnoreSelectedProblems();
    // Link 2117: the relation the father's record names is stored.
    void FixRelationCode();
    // Double click, F2 or 40008.
    void EditSelectedRecord();
    // 40048.
    void DeleteSelectedRecord();
    // 40009.
    void CorrectSelectedLineage();
    // Link 2119 and 40034.
    void ShowDateTable();
    // Buttons 2010-2013.
    void MarkSelected(bool mark);
    void MarkAll(bool mark);

    KTreeList& List() { return m_list; }
    // The rows of the list in list order (findings only) and the selected ones.
    std::vector<const ProblemRow*> Rows() const;
    std::vector<int> SelectedListRows() const;
    const ProblemRow* RowAt(int listRow) const;
    int GroupOfListRow(int listRow) const;
    // The row of one finding selected alone, or null.
    const ProblemRow* SingleSelected() const;
    const LinkingContext& Context() const { return m_context; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool AddProblem(int group, const ProblemRow& row, const std::wstring& message) override;
    bool FindingAt(int listRow, int& group, int& item) const;
    ProofingOptions ReadOptions() const;
    void EnableControl(int id, bool on);
    void RemoveRowsOf(int personId);
    void SetRowMarked(int group, int item, bool mark);
    void UpdateSelection();
    void ShowPreview(int personId);
    void SetRowTexts(int group, int item, const ProblemRow& row, const std::wstring& message);
    std::wstring ChainOf(const ProblemRow& row) const;
    void EnableMarking(bool on);

    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnKeyDown(NMHDR* header, LRESULT* result);
    HBRUSH OnColor(HDC dc, HWND control, UINT type);
    void OnMarkButton();
    void OnUnmarkButton();
    void OnMarkAllButton();
    void OnUnmarkAllButton();
    void OnDestroyForm();

    GenealogySession& m_session;
    LinkingContext m_context;
    KTreeList m_list;
    std::vector<std::unique_ptr<ProblemRow>> m_rows;
    KHyperLink m_links[7];
    KGdiObject m_previewFont;
    KGdiObject m_previewBrush;
    std::unique_ptr<TextPreviewDialog> m_fatherPreview;
    std::unique_ptr<TextPreviewDialog> m_detailPreview;
    bool m_holdsCaches = false;
    // The row a re-analysis gives back to the first finding of its group.
    int m_pendingGroup = -1;
    int m_pendingItem = -1;
};
