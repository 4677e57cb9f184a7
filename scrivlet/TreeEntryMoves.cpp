// Moves of the family-tree entry dialog and the save of the new structure:
// a move changes only the tree; the save renumbers the whole volume in tree
// order in one unit that commits only when every statement succeeded.
#include "framework/KMessageBox.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/InputDialog.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/TreeEntryDialog.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Reorders the nodes of the dialog's tree and later writes the resulting structure to the volume's
// table. Each move command derives a new parent and an insertion point from the selection, asks
// for confirmation and calls Move, which registers OnNodeMoved for the time of the tree operation
// so that generations follow the new parent. A move leaves the node ids alone, so SaveMovedNodes
// can still find the old rows by them. ChangeGeneration writes to the database at once instead of
// waiting for the save. Both database paths build a plan first and change the nodes only after the
// commit.
bool Groups() { return EntrySession::Current().lineageGroupMode; }

std::wstring VolumeTable() { return KDatabase::QuoteIdentifier(EntrySession::Current().volumeName); }

// One record of the new numbering, applied to the tree after the commit.
struct Renumbered {
    HTREEITEM item;
    int id, father, generation, lineage;
};

}  // namespace

// A ticked "don't ask again" is remembered in the program's registry key, for
// this and every later run.
bool TreeEntryDialog::ConfirmMove() {
    // Any answer but OK makes the calling command return before it has changed a node. The text
    // warns that father name and relationship need correcting by hand; the moves adjust only
    // position, generation and lineage.
    return AppMessageBoxEx(L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。",
                           MB_OKCANCEL | MB_ICONQUESTION | kMbDontAskAgain) == IDOK;
}

// Static, so the dialog arrives through the user value. The generation is read from the new
// parent, so in a moved subtree a parent must be reported before its children.
void TreeEntryDialog::OnNodeMoved(HTREEITEM, HTREEITEM newParent, HTREEITEM newItem, LPARAM user) {
    auto* self = reinterpret_cast<TreeEntryDialog*>(user);
    EntryTreeNode* node = NodeOf(self->m_tree, newItem);
    if (!node) return;
    node->moved = true;
    EntryTreeNode* parent = NodeOf(self->m_tree, newParent);
    // At root level or under a header there is no generation to inherit, so the node keeps its
    // own. MoveLevelUp and MoveToTop therefore set theirs before the move.
    if (parent && !parent->header) {
        node->generation = parent->generation + 1;
        if (Groups()) node->lineage = parent->lineage;
        self->RebuildCaption(newItem);
    }
}

void TreeEntryDialog::Move(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) {
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, FALSE, 0);
    m_tree.SetMoveCallback(&TreeEntryDialog::OnNodeMoved, reinterpret_cast<LPARAM>(this));
    HTREEITEM moved = m_tree.MoveItem(item, newParent, after);
    // Cleared right away, so the callback with its pointer to this dialog is active only during
    // this one move.
    m_tree.SetMoveCallback(nullptr, 0);
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_tree.Hwnd(), nullptr, TRUE);
    // Returns only after redrawing is switched on again; otherwise a failed move would leave the
    // tree frozen.
    if (!moved) return;
    if (EntryTreeNode* node = NodeOf(m_tree, moved)) node->moved = true;
    TreeView_SelectItem(m_tree.Hwnd(), moved);
    EnableDlgItem(IDC_TREE_SAVE_MOVES, true);
    UpdateButtons();
    ::SetFocus(m_tree.Hwnd());
}

void TreeEntryDialog::MoveUp() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    HTREEITEM previous = item ? TreeView_GetPrevSibling(m_tree.Hwnd(), item) : nullptr;
    if (!previous || !ConfirmMove()) return;
    // Items can only be inserted after another one, so the target is the sibling two places up.
    // With A, B, C, moving C inserts it after A and gives A, C, B; moving B finds nothing before A
    // and uses TVI_FIRST.
    HTREEITEM before = TreeView_GetPrevSibling(m_tree.Hwnd(), previous);
    Move(item, m_tree.GetParent(item), before ? before : TVI_FIRST);
}

void TreeEntryDialog::MoveDown() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    HTREEITEM next = item ? m_tree.GetNextSibling(item) : nullptr;
    if (!next || !ConfirmMove()) return;
    Move(item, m_tree.GetParent(item), next);
}

void TreeEntryDialog::MoveLevelUp() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    HTREEITEM parent = item ? m_tree.GetParent(item) : nullptr;
    if (!parent || !ConfirmMove()) return;
    HTREEITEM grandparent = m_tree.GetParent(parent);
    if (!grandparent) {
        // Out of the top-level parent: the node becomes a root one generation higher.
        if (EntryTreeNode* node = NodeOf(m_tree, item)) node->generation -= 1;
        RebuildCaption(item);
    }
    // Inserted after its former parent, the node becomes that parent's next sibling.
    Move(item, grandparent, parent);
}

void TreeEntryDialog::MoveLevelDown() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    HTREEITEM previous = item ? TreeView_GetPrevSibling(m_tree.Hwnd(), item) : nullptr;
    if (!previous || !ConfirmMove()) return;
    // The node becomes the last child of the sibling above it, and OnNodeMoved gives it that
    // sibling's generation plus one.
    Move(item, previous, TVI_LAST);
}

void TreeEntryDialog::MoveToTop() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    if (!item || !m_tree.GetParent(item) || !ConfirmMove()) return;
    HTREEITEM ancestor = TopLevelAncestor(item);
    EntryTreeNode* node = NodeOf(m_tree, item);
    EntryTreeNode* top = NodeOf(m_tree, ancestor);
    // With lineage groups the node takes over generation and lineage of its top-level ancestor,
    // after a second question. Without them it keeps its generation, as OnNodeMoved changes
    // nothing for a null parent.
    if (Groups() && node && top) {
        KString question;
        question.Format(
            L"注意：此人的世数将会自动改变为第 %u "
            L"世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？",
            top->generation);
        if (AppMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
        node->generation = top->generation;
        node->lineage = top->lineage;
        RebuildCaption(item);
    }
    Move(item, nullptr, ancestor);
}

bool TreeEntryDialog::SaveMovedNodes() {
    HTREEITEM first = m_tree.GetRoot();
    while (first && NodeOf(m_tree, first) && NodeOf(m_tree, first)->header) first = m_tree.GetNextSibling(first);
    if (!first) return true;
    KDatabase& db = Db();
    const std::wstring table = VolumeTable();
    const int max = db.QueryIntF(L"SELECT MAX(ID) FROM %s", table.c_str());
    // The new numbering in pre-order: every node, then its children, then its
    // next sibling; headers are skipped.
    std::vector<Renumbered> plan;
    // A local struct cannot use the function's local variables, so the dialog and the plan are
    // passed in as references.
    struct Walker {
        TreeEntryDialog& dialog;
        std::vector<Renumbered>& plan;
        void Walk(HTREEITEM item, const Renumbered* parent) {
            for (; item; item = dialog.m_tree.GetNextSibling(item)) {
                EntryTreeNode* node = NodeOf(dialog.m_tree, item);
                if (!node || node->header) continue;
                // The id is the position in the plan, counted from 1, and a root's father is -1. A
                // root with children A and C, where A has a child B, gives root 1, A 2, B 3, C 4.
                Renumbered r{item, static_cast<int>(plan.size()) + 1, -1, node->generation, node->lineage};
                if (parent) {
                    r.father = parent->id;
                    r.generation = parent->generation + 1;
                    if (Groups()) r.lineage = parent->lineage;
                }
                plan.push_back(r);
                // The children get a pointer to a local copy, not to the plan's element, because
                // the recursion appends to the vector and may reallocate it.
                const Renumbered self = r;
                Walk(dialog.m_tree.GetChild(item), &self);
            }
        }
    } walker{*this, plan};
    walker.Walk(first, nullptr);
    KTransaction unit(db);
    bool ok = unit && max >= 0;
    // Shifts every row above the old range first, so a new id cannot meet an old one still in use.
    // With ids 1 to 3, max is 3 and the rows become 5 to 7, which leaves 1 to 3 free.
    if (ok) ok = db.ExecF(L"UPDATE %s SET ID=ID+%u", table.c_str(), max + 1);
    for (const Renumbered& r : plan) {
        if (!ok) break;
        // The node still holds its old id here, which plus the shift gives the row's present id.
        // Updating the nodes before this loop is done would address wrong rows.
        const int shifted = max + 1 + NodeOf(m_tree, r.item)->id;
        ok = Groups() ? ExecOne(db, L"UPDATE %s SET ID=%u,卷系=%d,父辈=%d,世数=%d WHERE ID=%u", table.c_str(), r.id,
                                r.lineage, r.father, r.generation, shifted)
                      : ExecOne(db, L"UPDATE %s SET ID=%u,父辈=%d,世数=%d WHERE ID=%u", table.c_str(), r.id, r.father,
                                r.generation, shifted);
    }
    // A half-renumbered volume is never kept: the tree and the rows stay as they were.
    if (!ok || !unit.Commit()) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        return false;
    }
    for (const Renumbered& r : plan) {
        EntryTreeNode* node = NodeOf(m_tree, r.item);
        node->id = r.id;
        node->generation = r.generation;
        node->lineage = r.lineage;
        node->moved = false;
        RebuildCaption(r.item);
    }
    EnableDlgItem(IDC_TREE_SAVE_MOVES, false);
    ::InvalidateRect(m_tree.Hwnd(), nullptr, TRUE);
    UpdateButtons();
    return true;
}

void TreeEntryDialog::ChangeGeneration() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    EntryTreeNode* node = NodeOf(m_tree, item);
    // Only a root's generation can be set directly; that of a child follows from its parent.
    if (!node || node->header || m_tree.GetParent(item)) return;
    InputDialog input;
    input.generation = node->generation;
    if (input.Run(InputDialog::ChangeGeneration) != IDOK || input.generation == node->generation) return;
    // The node and every descendant in one unit; the tree follows after the commit.
    std::vector<std::pair<HTREEITEM, int>> plan;
    struct Walker {
        KTreeCtrl& tree;
        std::vector<std::pair<HTREEITEM, int>>& plan;
        void Walk(HTREEITEM item, int generation) {
            // Records the item itself and then its children, but not its siblings, so other roots
            // keep their generation. A root set to 5 gives its children 6 and its grandchildren 7.
            plan.push_back({item, generation});
            for (HTREEITEM child = tree.GetChild(item); child; child = tree.GetNextSibling(child))
                Walk(child, generation + 1);
        }
    } walker{m_tree, plan};
    walker.Walk(item, input.generation);
    KTransaction unit(Db());
    bool ok = static_cast<bool>(unit);
    const std::wstring table = VolumeTable();
    for (const auto& [changed, generation] : plan) {
        if (!ok) break;
        ok =
            ExecOne(Db(), L"UPDATE %s SET 世数=%u WHERE ID=%u", table.c_str(), generation, NodeOf(m_tree, changed)->id);
    }
    if (!ok || !unit.Commit()) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    for (const auto& [changed, generation] : plan) {
        NodeOf(m_tree, changed)->generation = generation;
        RebuildCaption(changed);
    }
}
