#pragma once
// Dialog 177 "世系管理": the lineages of the open genealogy's lineage set in
// print order, which the user moves, renames, merges and deletes, whose
// first generation he changes, and from which he revokes splits and switches
// the old book's arrangement.
//
// Invariants:
//  1. The list edits (move, edit, merge, delete, a changed first generation)
//     write inside one pending transaction that the first of them opens;
//     保存 commits it, 退出 with Yes rolls it back. Each edit is a savepoint
//     of its own: when one of its statements fails, the edit is undone whole
//     with a message and the list keeps what the table holds.
//  2. The revoke and the arrangement switch run only while nothing is
//     pending, each as one unit that commits only whole; the open
//     genealogy's lineage set changes only after the switch committed.
//  3. Names and memos reach the database only as bound parameters; the
//     lineage table and column come from the open genealogy.
#include "framework/KFormView.h"
#include "framework/KListControls.h"
#include "textengine/LinkingContext.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KTransaction;
class LayoutSettings;

// What the manager needs of the program above it.
struct LineageManagerHost {
    // The volume of the family-tree work mode (its lineages only are listed).
    int currentVolumeId = -1;
    // The in-list find dialog: owner, position, restart position, not-found value.
    std::function<int(HWND, int, int, int)> runFind;
    // Writes the layout record with the page links of person 1 cleared,
    // joining the caller's unit; false when it failed.
    std::function<bool(LayoutSettings&)> saveLayout;
    // After the arrangement switch committed: whether the open genealogy now
    // works on the old book's lineage set.
    std::function<void(bool oldArrangement)> arrangementChanged;
    // On closing after lineages were made, renamed or deleted: the entry
    // form refills its lineage list.
    std::function<void()> lineagesChanged;
};

// The item data of a row (owned by the row).
struct LineageRowData {
    int lineageId = 0;
    int head = 0;  // sx_zhi
    int startGeneration = 0;
    int volumeId = 0;
    int people = 0;
    bool founded = false;  // sx_yi = -1
    int spare = 0;
};

class LineageManagerDialog : public KFormView {
    K_DECLARE_MESSAGE_MAP()

public:
    // context: the open genealogy; its layout record is the one the
    // arrangement switch changes.
    LineageManagerDialog(const LinkingContext& context, LineageManagerHost host);
    ~LineageManagerDialog() override;

    int Run();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Opens the pending transaction when none is; false when it cannot.
    bool BeginLineageEdit();
    bool Editing() const { return m_editing; }

    // For the window tests.
    KListCtrl& List() { return m_list; }
    const LineageRowData* Row(int index) const;
    const LinkingContext& Context() const { return m_context; }

private:
    void FillLineageList();
    void SetLineageRow(int index, const LineageRowData& data, const std::wstring& text);
    std::wstring IndentFor(int startGeneration) const;
    bool HasSplitLineage();
    void EnableCommandsAfterSave();
    std::vector<int> SelectedRows() const;
    void Enable(int id, bool on);
    void Show(int id, bool on);
    // A savepoint of the pending transaction for one edit; ends it (kept or
    // undone whole, with the message).
    bool FinishEdit(KTransaction& edit, bool ok);

    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    void OnEdit();
    void OnMerge();
    void MergeOldLineages(const std::vector<int>& rows);
    void MergeLineages(const std::vector<int>& rows);
    void OnDelete();
    void OnChangeGeneration();
    void OnRevokeSplit();
    void OnSwitchArrangement();
    void OnReset();
    void OnFind();
    LRESULT OnFindNext(WPARAM position, LPARAM text);
    void OnMoveUp();
    void OnMoveDown();
    void OnSave();
    void OnExit();
    void OnDestroyDialog();
    void Close(int code);

    LinkingContext m_context;
    LineageManagerHost m_host;
    KListCtrl m_list;
    std::unique_ptr<KTransaction> m_pending;
    bool m_structureChanged = false;
    bool m_namesChanged = false;
    bool m_orderChanged = false;
    bool m_editing = false;
};
