// 修改当前所选节点 (2083) and the double click on the source tree: the shared
// "修改谱文" dialog on the selected record, written back into the document
// (or the text file) as one unit before the tree shows it.
#include "shell/ImportForm.h"

#include "entry/EntryResources.h"
#include "entry/PersonPreview.h"
#include "entry/ZpTextEditDialog.h"
#include "framework/KDatabase.h"
#include "framework/KMessageBox.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "framework/KTreeCtrl.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageManagerDialogs.h"
#include "lineage/LineageNameText.h"
#include "shell/ImportText.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"
#include "textengine/BoundQuery.h"
#include "textengine/LinkingContext.h"

namespace {

// The import window's form of the dialog: the open genealogy decides how a
// lineage is labelled and how one is added.
class ImportTextEditDialog : public ZpTextEditDialog {
public:
    // The context is read from the open genealogy, not from the document being imported, with
    // tblShiBiao as the table when the session names none. document is null when a plain text file
    // is edited.
    ImportTextEditDialog(GenealogySession& session, KDatabase* document, int volumeId)
        : ZpTextEditDialog(document, volumeId, session.FamilyTreeMode()),
          m_session(session),
          m_context(LinkingContext::Read(
              session.database, session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString(),
              session.layout)) {}

protected:
    KString LineageLabel(int startGeneration, const KString& packedName) const override {
        // Without a positive start generation there is nothing to number from, so even the
        // family-tree mode falls back to the plain name.
        if (m_session.FamilyTreeMode() && startGeneration > 0)
            return FormatLineageTitle(m_session.layout, startGeneration, packedName.GetString(), -1).c_str();
        return GetLineagePlainName(packedName.GetString()).c_str();
    }
    bool AddDocumentLineage(int* number, int* startGeneration, KString* packedName) override {
        AddZpLineageDialog add(m_context, *Document(), VolumeId());
        // A cancelled dialog leaves the three outputs untouched.
        if (add.Run() != IDOK) return false;
        *number = add.lineageNumber;
        *startGeneration = add.startGeneration;
        *packedName = add.packedName.c_str();
        return true;
    }

private:
    GenealogySession& m_session;
    LinkingContext m_context;
};

const wchar_t kGenerationQuestion[] =
    L"注意：此人的世数将会自动改变为第 %u 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？";

}  // namespace

// A nonzero result keeps the tree from also expanding or collapsing the item on the double click.
void ImportForm::OnSourceDoubleClick(NMHDR*, LRESULT* result) {
    *result = 1;
    EditSelected();
}

// Edits the selected record in a dialog filled from its item. A text file is rewritten whole; a
// document is updated in one transaction. In both cases the item in memory and the tree change
// only after the write has succeeded, so a failure leaves them showing the old state.
void ImportForm::EditSelected() {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    HTREEITEM selected = TreeView_GetSelection(treeWindow);
    const int node = NodeOfItem(selected);
    // Covers no selection as well as headers, which carry no record to edit.
    if (node < 0 || m_source.Nodes()[static_cast<size_t>(node)].item.isHeader) return;
    ImportItem& item = m_source.Node(node).item;

    if (m_textFile) {
        ImportTextEditDialog edit(m_session, nullptr, 0);
        edit.text = item.text.c_str();
        if (edit.Run(IDD_EDIT_TEXT_ONLY) != IDOK) return;
        // The file first: the list shows what the file holds.
        std::vector<std::wstring> lines;
        // Only top-level items are walked, in tree order, and each gives one entry; the edited one
        // contributes its new text while its item still holds the old.
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) {
            const int n = NodeOfItem(at);
            if (n >= 0)
                lines.push_back(n == node ? std::wstring(edit.text.GetString())
                                          : m_source.Nodes()[static_cast<size_t>(n)].item.text);
        }
        if (!RewriteImportTextFile(m_path, lines)) {
            Warn(L"无法保存文件！");
            return;
        }
        item.text = edit.text.GetString();
        tree.SetItem(selected, TVIF_TEXT, item.text.c_str(), 0, 0, 0, 0, 0);
        ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, item.text.c_str());
        return;
    }

    // Matters only in the family-tree form, where a top person gets a different dialog from a
    // descendant.
    const bool root = tree.GetParent(selected) == nullptr;
    int resource = 0;
    if (IsListDocument()) {
        resource = m_session.hasOldLineages ? IDD_EDIT_LIST_LINEAGES : IDD_EDIT_LIST;
    } else if (!m_session.FamilyTreeMode()) {
        resource = m_session.hasOldLineages ? IDD_EDIT_TREE_LINEAGES : IDD_EDIT_TREE;
    } else {
        resource = root ? IDD_EDIT_TREE_GROUP_TOP : IDD_EDIT_TREE_GROUP_CHILD;
    }
    ImportTextEditDialog edit(m_session, &m_document, m_volumeId);
    edit.text = item.text.c_str();
    edit.note = item.note.c_str();
    edit.photo1 = item.photo1;
    edit.photo2 = item.photo2;
    edit.elderGeneration = item.gen1;
    edit.elderName = item.ancestorName.c_str();
    edit.ownGeneration = item.gen2;
    edit.house = item.house.c_str();
    edit.branch = item.branch.c_str();
    edit.sideTitle = item.sideTitle.c_str();
    edit.lineage = item.lineageNo;
    if (edit.Run(resource) != IDOK) return;

    // A table name cannot be a bound parameter, so the volume is quoted into the SQL text.
    const std::wstring volume = KDatabase::QuoteIdentifier(m_volumeName.c_str());
    // The returns below that come before Commit rely on this object to drop the open transaction
    // when it goes out of scope.
    KTransaction unit(m_document);
    if (!unit.IsOpen()) {
        Warn(L"保存失败，资料文件没有改动！");
        return;
    }
    // A root's new lineage in the family-tree form brings its first
    // generation, and his descendants follow one below the other.
    const bool regroup = resource == IDD_EDIT_TREE_GROUP_TOP && edit.lineage != item.lineageNo;
    int generation = item.generation;
    if (regroup) {
        const int first = m_document.QueryIntF(L"SELECT 世号 FROM [原系表] WHERE 编号=%d", edit.lineage);
        // Without a positive first generation the person keeps his own. The question is also
        // skipped when the number would not change, but the new lineage is still passed down to
        // the descendants.
        if (first > 0 && first != item.generation) {
            KString question;
            question.Format(kGenerationQuestion, first);
            // Any answer but Yes abandons the whole edit, including changed text and pictures;
            // nothing has been written yet.
            if (AppMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
            generation = first;
        }
    }
    const bool link = resource == IDD_EDIT_LIST_LINEAGES || resource == IDD_EDIT_LIST;
    std::wstring sql =
        L"UPDATE " + volume + L" SET PUWEN=?1, 说明=?2, 相片1=?3, 相片2=?4, 房系=?5, 支下=?6, 侧边=?7, 卷系=?8";
    // The parameters carry explicit numbers so that the optional parts do not shift the others: ID
    // stays ?9 whether or not ?10 or ?11 to ?13 are present. The two options exclude each other,
    // since regroup needs a tree dialog and link a list dialog.
    if (regroup) sql += L", 世数=?10";
    if (link) sql += L", 世1=?11, 前辈=?12, 世2=?13";
    sql += L" WHERE ID=?9";
    // The statement goes in through "%s" so that a percent sign in the volume's name is not taken
    // as a format.
    BoundQuery row(m_document, L"%s", sql.c_str());
    row.Bind(1, edit.text.GetString())
        .Bind(2, edit.note.GetString())
        .Bind(3, edit.photo1)
        .Bind(4, edit.photo2)
        .Bind(5, edit.house.GetString())
        .Bind(6, edit.branch.GetString())
        .Bind(7, edit.sideTitle.GetString())
        .Bind(8, edit.lineage)
        .Bind(9, item.id);
    if (regroup) row.Bind(10, generation);
    if (link) row.Bind(11, edit.elderGeneration).Bind(12, edit.elderName.GetString()).Bind(13, edit.ownGeneration);
    // An UPDATE that matches no row still succeeds in SQLite, so the count of changed rows is what
    // shows that the record was there.
    bool ok = row.Run() && sqlite3_changes(m_document.GetHandle()) == 1;
    // The descendants' new lineage and generations, parents first.
    std::vector<std::pair<int, int>> below;  // node, generation
    if (ok && regroup) {
        // Each entry pairs an item with its new generation, and children are computed from that.
        // With a root moved to 5 and steps of 1, his children get 6 and his grandchildren 7.
        std::vector<std::pair<HTREEITEM, int>> stack = {{selected, generation}};
        while (ok && !stack.empty()) {
            const auto [at, atGeneration] = stack.back();
            stack.pop_back();
            for (HTREEITEM child = tree.GetChild(at); ok && child; child = tree.GetNextSibling(child)) {
                const int n = NodeOfItem(child);
                // An item without a node is passed over together with everything below it.
                if (n < 0) continue;
                const int g = atGeneration + m_source.Nodes()[static_cast<size_t>(n)].item.generationStep;
                ok = BoundQuery(m_document, L"UPDATE %s SET 卷系=?1, 世数=?2 WHERE ID=?3", volume.c_str())
                         .Bind(1, edit.lineage)
                         .Bind(2, g)
                         .Bind(3, m_source.Nodes()[static_cast<size_t>(n)].item.id)
                         .Run() &&
                     sqlite3_changes(m_document.GetHandle()) == 1;
                // Remembered rather than applied at once, because the items in memory must not
                // change before the commit.
                below.push_back({n, g});
                stack.push_back({child, g});
            }
        }
    }
    // One failed descendant makes ok false and ends both loops, so a lineage is never committed
    // half moved.
    if (!ok || !unit.Commit()) {
        Warn(L"保存失败，资料文件没有改动！");
        return;
    }
    item.text = edit.text.GetString();
    item.note = edit.note.GetString();
    item.photo1 = edit.photo1;
    item.photo2 = edit.photo2;
    item.house = edit.house.GetString();
    item.branch = edit.branch.GetString();
    item.sideTitle = edit.sideTitle.GetString();
    item.lineageNo = edit.lineage;
    // Only the list dialogs save the elder's link; in the other forms these item fields keep their
    // values, as do the columns.
    if (link) {
        item.gen1 = edit.elderGeneration;
        item.ancestorName = edit.elderName.GetString();
        item.gen2 = edit.ownGeneration;
    }
    item.generation = generation;
    tree.SetItem(selected, TVIF_TEXT, ImportSourceTree::ItemText(item, IsListDocument()).c_str(), 0, 0, 0, 0, 0);
    // Empty unless the lineage was regrouped. Labels are rebuilt after lineage and generation are
    // set, since ItemText works from the item.
    for (const auto& [n, g] : below) {
        ImportItem& child = m_source.Node(n).item;
        child.lineageNo = edit.lineage;
        child.generation = g;
        tree.SetItem(ItemOfNode(n), TVIF_TEXT, ImportSourceTree::ItemText(child, IsListDocument()).c_str(), 0, 0, 0, 0,
                     0);
    }
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, item.text.c_str());
}
