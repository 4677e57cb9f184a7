#pragma once
// The family-tree entry dialog (1005; 1006 with the lineage choice; 1004 in
// lineage groups): the volume's records as the tree "族丁结构图", built from
// 父辈 (father's ID), 世数 and 卷系. Every record operation writes at once;
// moves change only the tree until 2243 saves the new structure, which
// renumbers the whole volume in tree order.
//
// Invariants:
//  1. The tree shows what the file holds: an operation that writes changes
//     the tree only after its transaction committed.
//  2. While moves are unsaved (2243 enabled) deletion is disabled and closing
//     asks whether to save.
//  3. After a save the volume's IDs run 1, 2, 3 ... in pre-order and every
//     父辈 is the father's new ID (-1 at the top level).
#include "framework/KGdi.h"
#include "framework/KToolTip.h"
#include "framework/KTreeCtrl.h"
#include "scrivlet/EntryDialog.h"

#include <vector>

// The data of every tree item.
struct EntryTreeNode {
    int id = -1;          // the record's ID; -1 for a header
    int lineage = 0;      // 卷系
    int generation = -1;  // 世数; -1 for a header
    bool moved = false;   // drawn red until the next save
    bool header = false;  // a lineage header (lineage groups only)
};

class TreeEntryDialog : public EntryDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    int Run();

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;  // add as a child
    void OnCancel() override;
    bool PreTranslateMessage(MSG* msg) override;

    KTreeCtrl& Tree() { return m_tree; }
    // The tool buttons under the tree: each one's icon and tip (更改世数 is
    // hidden in the lineage-group arrangement).
    struct ToolButton {
        int id;
        int icon;
        const wchar_t* tip;
    };
    static const ToolButton kToolButtons[11];
    static EntryTreeNode* NodeOf(const KTreeCtrl& tree, HTREEITEM item);
    bool HasUnsavedMoves() const;

    // The record operations (also reached through the buttons).
    bool SaveRecord(bool asSiblingOrRoot, bool asRoot);
    void EditSelected();
    void DeleteSelected();
    // False when a statement failed: nothing was changed then.
    bool SaveMovedNodes();
    void ChangeGeneration();

protected:
    KString LineageText(int startGeneration, const KString& packedName) const override;

private:
    // One formatted statement that must change exactly one row.
    static bool ExecOne(KDatabase& db, const wchar_t* format, ...);
    void LoadTree();
    KString Caption(const EntryTreeNode& node, const KString& text) const;
    void SetCaption(HTREEITEM item, const KString& text);
    void RebuildCaption(HTREEITEM item);
    HTREEITEM AddLineageHeader(int lineage);
    HTREEITEM InsertTreeNode(int id, int lineage, int generation, const KString& text, HTREEITEM parent,
                             HTREEITEM after);
    void RemoveEmptyHeader(HTREEITEM item);
    void CollectSubtree(HTREEITEM item, std::vector<HTREEITEM>& deepestFirst);
    bool UpdateDescendants(HTREEITEM item, int lineage, int generation, std::vector<HTREEITEM>* touched);
    HTREEITEM TopLevelAncestor(HTREEITEM item);
    HTREEITEM LastOfLineageGroup(int lineage);
    bool HasInput() const;
    void EnableMoves(bool unsaved);

    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    void UpdateButtons();
    void OnTextChange();
    void OnAddRoot() { SaveRecord(true, true); }
    void OnAddSibling() { SaveRecord(true, false); }
    void OnExpand();
    void OnFind();
    LRESULT OnFindNext(WPARAM after, LPARAM text);

    // Moves (only the tree changes until the save).
    bool ConfirmMove();
    static void OnNodeMoved(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, LPARAM user);
    void Move(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);
    void MoveUp();
    void MoveDown();
    void MoveLevelUp();
    void MoveLevelDown();
    void MoveToTop();
    void OnSaveMoves() { SaveMovedNodes(); }
    void AnchorControls();

    KTreeCtrl m_tree;
    KImageList m_images;
    KToolTip m_tips;
    std::vector<HICON> m_icons;
};
