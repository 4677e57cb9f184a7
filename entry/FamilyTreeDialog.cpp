/*
 * Fills a tree view with persons read from a database table and keeps labels, sibling order and
 * the id-to-item map in step as records are edited, deleted or renumbered. LoadMemberTree attaches
 * the tree and inserts rows through InsertPersonItem, which hangs heap-allocated node data on the
 * item and enters it in m_nodes; the tree's delete notification frees that data. The selection
 * drives the text box and the buttons, while editing, deleting and searching go to m_host.
 * LoadMemberTree has to run before the tree commands, and ReleaseTreeResources undoes its set-up.
 */
#include "entry/FamilyTreeDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryPhotoDialog.h"
#include "entry/EntryResources.h"
#include "entry/PersonPreview.h"
#include "entry/ToolButtons.h"
#include "framework/KDatabase.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/PersonRecord.h"
#include "textengine/TextFormatRules.h"

#include <commctrl.h>

namespace {

// Tree items hold their node data as the item's lParam.
MemberNodeData* DataOf(const KTreeCtrl& tree, HTREEITEM item) {
    return item ? reinterpret_cast<MemberNodeData*>(tree.GetItemData(item)) : nullptr;
}

// Sort callback for SortChildrenByPrintOrder; the two values are the items' lParams. Missing node
// data counts as print order 0, and comparing instead of subtracting cannot overflow.
int CALLBACK CompareByPrintOrder(LPARAM a, LPARAM b, LPARAM) {
    return static_cast<int>(GuardedCall([&] {
        const auto* x = reinterpret_cast<const MemberNodeData*>(a);
        const auto* y = reinterpret_cast<const MemberNodeData*>(b);
        const int px = x ? x->printOrder : 0, py = y ? y->printOrder : 0;
        return LRESULT(px < py ? -1 : px > py ? 1 : 0);
    }));
}

// The label without its generation ("张三【第3世】" -> "张三").
KString CutBeforeGeneration(const KString& label) {
    const int at = label.FindChar(L'【');
    return at >= 0 ? label.Left(at) : label;
}

}  // namespace

// TVN_DELETEITEMW has to stay mapped: its handler is where the node data of removed items is
// freed.
K_BEGIN_MESSAGE_MAP(FamilyTreeDialog, KFormView)
    K_ON_NOTIFY(TVN_DELETEITEMW, IDC_MEMBER_TREE, OnTreeDeleteItem)
    K_ON_NOTIFY(NM_DBLCLK, IDC_MEMBER_TREE, OnTreeDoubleClick)
    K_ON_NOTIFY(TVN_SELCHANGEDW, IDC_MEMBER_TREE, OnTreeSelChanged)
    K_ON_BN_CLICKED(IDC_MEMBER_EDIT, OnEditButton)
    K_ON_BN_CLICKED(IDC_MEMBER_DELETE, OnDeleteButton)
    K_ON_BN_CLICKED(IDC_MEMBER_FIND, OnFind)
    K_ON_BN_CLICKED(IDC_MEMBER_EXPAND, OnExpandCollapse)
    K_ON_BN_CLICKED(IDC_MEMBER_SHOW_GENERATIONS, OnShowGenerations)
    K_ON_BN_CLICKED(IDC_ENTRY_NUMERALS, OnNumeralsBox)
    K_ON_BN_CLICKED(IDC_ENTRY_NO_BLANKS, OnNoBlanksBox)
    K_ON_BN_CLICKED(IDC_ENTRY_PHOTOS, OnPhotos)
    K_ON_WM_CTLCOLOR(OnControlColor)
K_END_MESSAGE_MAP()

std::uint8_t FamilyTreeDialog::EntryFormOptions() const {
    // Without a host the options read as 0, which leaves both filter boxes unchecked.
    return m_host ? m_host->Context().Layout().Get(layout::kEntryFormOptions) : 0;
}

std::uint32_t FamilyTreeDialog::RichEditFilterFlags() const {
    const std::uint8_t options = EntryFormOptions();
    std::uint32_t flags = 0x95;
    // Bits 0 and 1 of the stored options each add one filter to the fixed base flags; options 3
    // adds both. OnFilterBox uses the same bit numbers.
    if (options & 1) flags |= inputfilter::kChineseNumerals;
    if (options & 2) flags |= inputfilter::kNoBlanks;
    return flags;
}

// Returns the item with the highest id among the rows loaded and puts that row's lineage in
// *lineage. With no rows the result is null and *lineage stays -1.
HTREEITEM FamilyTreeDialog::LoadMemberTree(KProgressDlg* progress, int* lineage) {
    if (lineage) *lineage = -1;
    HWND rich = ::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT);
    const std::uint32_t richFlags = RichEditFilterFlags();
    if (rich) {
        InstallRichEditFilter(rich, richFlags);
        PrepareRichEditBox(rich, richFlags);
    }
    const std::uint8_t options = EntryFormOptions();
    ::CheckDlgButton(Hwnd(), IDC_ENTRY_NUMERALS, (options & 1) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(Hwnd(), IDC_ENTRY_NO_BLANKS, (options & 2) ? BST_CHECKED : BST_UNCHECKED);
    if (HWND memo = ::GetDlgItem(Hwnd(), IDC_ENTRY_MEMO)) InstallEditFilter(memo, 0x20000090);
    for (int id : {IDC_ENTRY_ZHIXIA, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_FANGXI})
        if (HWND edit = ::GetDlgItem(Hwnd(), id)) InstallEditFilter(edit, 0x10000010);

    // A window does not take ownership of a font set by WM_SETFONT, so the font is a member that
    // outlives this call.
    if (m_textFont.CreatePointFont(115, L"宋体"))
        ::SendDlgItemMessageW(Hwnd(), IDC_MEMBER_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.Font()), FALSE);
    // OnControlColor hands out this brush whenever the text box is painted, so it has to live as
    // long as the box does.
    m_textBrush.Replace(::CreateSolidBrush(kPersonTextBackground));

    // The tooltip window comes first because SetToolButton registers the button texts with it.
    m_toolTip.Create(Hwnd(), 0);
    SetToolButton(IDC_MEMBER_EXPAND, IDI_MEMBER_EXPAND, L"将当前所选节点的子节点全部展开");
    SetToolButton(IDC_MEMBER_FIND, IDI_MEMBER_FIND, L"从族丁结构图中当前选定的记录开始，向后查找族丁谱名");
    SetToolButton(IDC_MEMBER_EDIT, IDI_MEMBER_EDIT, L"修改当前所选节点");
    SetToolButton(IDC_MEMBER_DELETE, IDI_MEMBER_DELETE, L"删除当前所选节点");

    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_MEMBER_TREE);
    m_tree.Attach(treeWindow);
    // A second load keeps the list already made; ReleaseTreeResources destroys it.
    if (!m_nodeImages.List()) m_nodeImages.LoadBitmap(MAKEINTRESOURCEW(IDB_MEMBER_NODE), 20, 1, RGB(0, 0, 0));
    ::SendMessageW(treeWindow, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(treeWindow, TVM_SETITEMHEIGHT, 24, 0);
    TreeView_SetImageList(treeWindow, m_nodeImages.List(), TVSIL_NORMAL);
    ::SendMessageW(treeWindow, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(kPersonTextBackground));
    if (m_host) TextFormatRuleCache::Acquire(*m_host->Context().db);
    // Cleared before the rows are inserted, because FormatNodeLabel reads it for the labels built
    // below.
    m_showGenerations = false;

    HTREEITEM newest = nullptr;
    int newestId = -1;
    if (m_host && m_host->Context().db) {
        const LinkingContext& c = m_host->Context();
        KRecordset rows(c.db);
        // Ordering by generation puts a father before his children, so he is already in m_nodes
        // when they arrive. Within a generation the print order becomes the sibling order, since
        // items are appended last.
        if (rows.OpenF(
                L"SELECT sb_id,sb_fuid,sb_min,sb_prnord,sb_shi,sb_yxid,sb_pname FROM %s ORDER BY sb_shi,sb_prnord",
                c.Table().c_str())) {
            HTREEITEM previousParent = nullptr;
            for (; !rows.IsEOF(); rows.MoveNext()) {
                // Cancelling keeps the rows inserted so far, and the result is then the newest of
                // those.
                if (progress && progress->CheckCancel()) break;
                const int id = rows.GetInt(0, -1), father = rows.GetInt(1, -1);
                HTREEITEM parent = nullptr;
                // A father of -1 marks a top-level person; parent stays null and the item goes
                // under the root.
                if (father != -1) {
                    auto found = m_nodes.find(father);
                    // A father not yet in the tree (a later generation, a
                    // missing record): beside the previous row.
                    parent = found != m_nodes.end() ? found->second : previousParent;
                }
                const wchar_t* name = rows.GetText(2);
                const wchar_t* pname = rows.GetText(6);
                HTREEITEM item = InsertPersonItem(parent, id, rows.GetInt(3, 0), rows.GetInt(4, 0), rows.GetInt(5, -1),
                                                  KString(name ? name : L""), KString(pname ? pname : L""));
                // Remembers the parent used, not the item itself: if this row went under item P
                // and the next row's father is unknown, that row also goes under P. Before the
                // first row it is null, meaning the root.
                previousParent = parent;
                // Rows come by generation, not by id, so the maximum is tracked: ids 7, 12, 9 end
                // with 12.
                if (item && id > newestId) {
                    newestId = id;
                    newest = item;
                    if (lineage) *lineage = rows.GetInt(5, -1);
                }
                if (progress) progress->StepIt();
            }
        }
    }
    ::SendMessageW(treeWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(treeWindow, nullptr, TRUE);
    return newest;
}

HTREEITEM FamilyTreeDialog::InsertPersonItem(HTREEITEM parent, int id, int printOrder, int generation, int lineage,
                                             const KString& name, const KString& pname) {
    // Owned by this function until the insertion succeeds, then by the tree item, whose delete
    // notification frees it.
    auto* data = new MemberNodeData;
    data->personId = id;
    data->printOrder = printOrder;
    // Stored in 16 bits, so the generation is expected to lie in 0 to 65535. OnShowGenerations
    // later builds labels from this value.
    data->generation = static_cast<std::uint16_t>(generation);
    data->lineageId = lineage;
    const KString label = FormatNodeLabel(generation, name, pname);
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, label.GetString(), 0,
                                       0, 0, 0, reinterpret_cast<LPARAM>(data), parent ? parent : TVI_ROOT, TVI_LAST);
    // No item exists, so no delete notification will ever free the data.
    if (!item) {
        delete data;
        return nullptr;
    }
    // If an id occurs twice, the later item takes the map entry; ForgetSubtree allows for that.
    m_nodes[id] = item;
    return item;
}

// Builds a label from the raw record name. With generations shown, name 张三, pname 子明 and
// generation 3 give 张三（子明）【第3世】, provided DisplayName leaves the name as it is; an empty pname
// drops the round brackets.
KString FamilyTreeDialog::FormatNodeLabel(int generation, const KString& name, const KString& pname) const {
    KString label;
    DisplayName(label, name);
    if (!pname.IsEmpty()) label += KString(L"（") + pname + KString(L"）");
    if (m_showGenerations) {
        KString withGeneration;
        withGeneration.Format(L"%s【第%u世】", label.GetString(), static_cast<unsigned>(generation));
        return withGeneration;
    }
    return label;
}

// Works from the text already shown, so no record is read. Only the text changes; the generation
// in the node data stays as it was.
void FamilyTreeDialog::RelabelNode(HTREEITEM item, int generation) {
    KString label = m_tree.GetItemText(item);
    if (m_showGenerations) label = CutBeforeGeneration(label);
    // The label is already the display name: FormatNodeLabel must not turn a
    // final G of a shown name again.
    KString shown = label;
    if (m_showGenerations) shown.Format(L"%s【第%u世】", label.GetString(), static_cast<unsigned>(generation));
    m_tree.SetItem(item, TVIF_TEXT, shown.GetString(), 0, 0, 0, 0, 0);
}

// Expects the raw name from the record, unlike RelabelNode, which starts from a finished label.
void FamilyTreeDialog::SetNodeLabel(HTREEITEM item, int generation, const KString& name, const KString& pname) {
    m_tree.SetItem(item, TVIF_TEXT, FormatNodeLabel(generation, name, pname).GetString(), 0, 0, 0, 0, 0);
}

// Gives -1 when no tree is attached, nothing is selected or a lineage header is selected, so
// callers treat all three as no person.
int FamilyTreeDialog::SelectedPersonId() const {
    if (!m_tree.Hwnd()) return -1;
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    const MemberNodeData* data = DataOf(m_tree, item);
    return data && !data->lineageHeader ? data->personId : -1;
}

HTREEITEM FamilyTreeDialog::ItemOfPerson(int personId) const {
    auto found = m_nodes.find(personId);
    return found != m_nodes.end() ? found->second : nullptr;
}

MemberNodeData* FamilyTreeDialog::NodeData(HTREEITEM item) const { return DataOf(m_tree, item); }

bool FamilyTreeDialog::TreeHasFocus() const { return m_tree.Hwnd() && ::GetFocus() == m_tree.Hwnd(); }

void FamilyTreeDialog::ShowSelectedText() {
    HWND box = ::GetDlgItem(Hwnd(), IDC_MEMBER_TEXT);
    const int id = SelectedPersonId();
    if (id < 0 || !m_host) {
        ::SetWindowTextW(box, L"");
        return;
    }
    ShowPersonText(m_host->Context(), id, box);
}

// Reads the direct children's print orders back from the database, one query per child. It has to
// run before SortChildrenByPrintOrder, which compares only the values held in the node data.
void FamilyTreeDialog::RefreshChildPrintOrders(HTREEITEM item) {
    if (!m_host) return;
    const LinkingContext& c = m_host->Context();
    for (HTREEITEM child = m_tree.GetChild(item); child; child = m_tree.GetNextSibling(child))
        if (MemberNodeData* data = DataOf(m_tree, child))
            data->printOrder =
                c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", c.Table().c_str(), data->personId);
}

// Sorts the direct children only; a null item sorts the top level.
void FamilyTreeDialog::SortChildrenByPrintOrder(HTREEITEM item) {
    TVSORTCB sort{};
    sort.hParent = item ? item : TVI_ROOT;
    sort.lpfnCompare = CompareByPrintOrder;
    ::SendMessageW(m_tree.Hwnd(), TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void FamilyTreeDialog::RenumberPersons(const std::function<int(int)>& newId) {
    // A second map is filled because old and new ids may overlap: with 1 becoming 2 and 2 becoming
    // 1, changing m_nodes in place would overwrite an entry not yet visited. newId must give
    // distinct ids, or entries are lost.
    MemberNodeMap renumbered;
    for (const auto& [id, item] : m_nodes) {
        const int moved = newId(id);
        if (MemberNodeData* data = NodeData(item)) data->personId = moved;
        renumbered[moved] = item;
    }
    m_nodes.swap(renumbered);
    // The selected person now has another id, so the text is fetched again under it.
    ShowSelectedText();
}

// Removes the item and its descendants from m_nodes. Call it while the items still exist, since it
// walks the tree and reads node data that deletion frees.
void FamilyTreeDialog::ForgetSubtree(HTREEITEM item) {
    if (!item) return;
    if (const MemberNodeData* data = DataOf(m_tree, item)) {
        auto found = m_nodes.find(data->personId);
        // The entry goes only if it points at this very item; for a repeated id it may belong to
        // another item that remains.
        if (found != m_nodes.end() && found->second == item) m_nodes.erase(found);
    }
    for (HTREEITEM child = m_tree.GetChild(item); child; child = m_tree.GetNextSibling(child)) ForgetSubtree(child);
}

void FamilyTreeDialog::OnTreeDeleteItem(NMHDR* header, LRESULT*) {
    auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
    // The tree sends this for each removed item, descendants included, so the lParam must be null
    // or a MemberNodeData made with new, and nobody else may delete it.
    delete reinterpret_cast<MemberNodeData*>(view->itemOld.lParam);
}

void FamilyTreeDialog::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    OnEditCommand();
    *result = 1;  // handled: the tree neither expands nor collapses
}

void FamilyTreeDialog::OnTreeSelChanged(NMHDR*, LRESULT*) { OnTreeSelectionChanged(); }

void FamilyTreeDialog::OnTreeSelectionChanged() {
    ShowSelectedText();
    // A lineage header counts as no selection, so both buttons are disabled for it. Editing also
    // needs the host's consent.
    const bool selected = SelectedPersonId() >= 0;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_MEMBER_EDIT), selected && m_host && m_host->CanEditRecords());
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_MEMBER_DELETE), selected);
}

void FamilyTreeDialog::OnEditCommand() {
    const int id = SelectedPersonId();
    // Checked again here because a double click arrives without passing through the Edit button's
    // enabled state.
    if (id < 0 || !m_host || !m_host->CanEditRecords()) return;
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    PersonRecord saved;
    if (m_host->EditPerson(id, &saved)) {
        ShowPersonText(m_host->Context(), id, ::GetDlgItem(Hwnd(), IDC_MEMBER_TEXT));
        SetNodeLabel(item, saved.sb_shi, saved.sb_min, saved.sb_pname);
        // Outside family-tree mode the children's print orders are reread after a successful edit,
        // and then the children are sorted by them.
        if (!m_host->Context().familyTreeMode) {
            RefreshChildPrintOrders(item);
            SortChildrenByPrintOrder(item);
        }
    }
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
}

void FamilyTreeDialog::OnDeleteCommand() {
    const int id = SelectedPersonId();
    if (id < 0 || !m_host) return;
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    if (m_host->DeletePerson(id)) {
        // Only after the host reports success, and before TreeView_DeleteItem, which frees the
        // node data this needs.
        ForgetSubtree(item);
        TreeView_DeleteItem(m_tree.Hwnd(), item);
    }
    ::SetFocus(m_tree.Hwnd());
}

void FamilyTreeDialog::ShowDateTable() {
    const int id = SelectedPersonId();
    if (id < 0 || !m_host || !m_host->CanEditRecords()) return;
    m_host->ShowDateTable(id);
}

// Counts steps of GetNextInOrder from the root item, which is position 0; lineage headers count
// too. A null item or one not reached gives -1. ItemAtPosition walks the same way, so the two are
// inverse.
int FamilyTreeDialog::PositionOfItem(HTREEITEM item) const {
    if (!item) return -1;
    int position = 0;
    for (HTREEITEM at = m_tree.GetRoot(); at; at = m_tree.GetNextInOrder(at), ++position)
        if (at == item) return position;
    return -1;
}

HTREEITEM FamilyTreeDialog::ItemAtPosition(int position) const {
    if (position < 0) return nullptr;
    HTREEITEM at = m_tree.GetRoot();
    // A position past the end runs out of items and yields null.
    for (; at && position > 0; --position) at = m_tree.GetNextInOrder(at);
    return at;
}

// The search goes on after the selected item; when it reaches the end the
// dialog may start again before the first item (-1).
void FamilyTreeDialog::OnFind() {
    // With nothing selected the position is -1, so the search starts before the first item.
    if (m_host) m_host->RunFindDialog(Hwnd(), PositionOfItem(TreeView_GetSelection(m_tree.Hwnd())), -1, -1);
    ::SetFocus(m_tree.Hwnd());
}

void FamilyTreeDialog::OnExpandCollapse() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    // Without a selection the button acts on the first top-level item; an empty tree leaves
    // nothing to do.
    if (!item) item = m_tree.GetRoot();
    if (!item) return;
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, FALSE, 0);
    // The state of the chosen item alone decides the direction for its whole subtree.
    if (m_tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)
        m_tree.CollapseAll(item);
    else
        m_tree.ExpandAll(item);
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_tree.Hwnd(), nullptr, TRUE);
}

void FamilyTreeDialog::OnShowGenerations() {
    m_showGenerations = ::IsDlgButtonChecked(Hwnd(), IDC_MEMBER_SHOW_GENERATIONS) == BST_CHECKED;
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, FALSE, 0);
    for (HTREEITEM item = m_tree.GetRoot(); item;) {
        const MemberNodeData* data = DataOf(m_tree, item);
        if (data && data->lineageHeader) {
            // A header's subtree holds no person items.
            HTREEITEM next = m_tree.GetNextSibling(item);
            // Without a next sibling, the nearest ancestor that has one supplies the next item. If
            // none has, next stays null and the outer loop ends.
            for (HTREEITEM up = item; !next && up; up = m_tree.GetParent(up)) next = m_tree.GetNextSibling(up);
            item = next;
            continue;
        }
        if (data) {
            // Cut in both directions, so switching on never adds a second generation: 张三【第3世】
            // becomes 张三 first and then gets its suffix again.
            const KString cut = CutBeforeGeneration(m_tree.GetItemText(item));
            KString label = cut;
            if (m_showGenerations)
                label.Format(L"%s【第%u世】", cut.GetString(), static_cast<unsigned>(data->generation));
            m_tree.SetItem(item, TVIF_TEXT, label.GetString(), 0, 0, 0, 0, 0);
        }
        item = m_tree.GetNextInOrder(item);
    }
    ::SendMessageW(m_tree.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_tree.Hwnd(), nullptr, TRUE);
}

void FamilyTreeDialog::OnFilterBox(int bit) {
    const int id = bit == 0 ? IDC_ENTRY_NUMERALS : IDC_ENTRY_NO_BLANKS;
    const bool on = ::IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED;
    std::uint8_t options = EntryFormOptions();
    // Changes one bit and keeps the others: options 1 with bit 1 switched on gives 3, switched off
    // again 1.
    options = static_cast<std::uint8_t>(on ? options | (1u << bit) : options & ~(1u << bit));
    // A failed save only warns; the filter of the open text box still follows the check box below.
    if (m_host && m_host->Context().db && !m_host->SetEntryFormOptions(options))
        AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
    HWND rich = ::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT);
    if (KSubclassNode* node = FindRichEditFilter(rich)) {
        const std::uint32_t flag = bit == 0 ? inputfilter::kChineseNumerals : inputfilter::kNoBlanks;
        const std::uint32_t flags = GetFilterFlags(node);
        // Only this box's flag changes, so the base flags set by RichEditFilterFlags and the other
        // box's flag survive.
        SetFilterFlags(node, on ? flags | flag : flags & ~flag);
    }
    ::SetFocus(rich);
}

void FamilyTreeDialog::OnPhotos() {
    // The dialog gets the addresses of the form's own photo buffers, not copies.
    EntryPhotoDialog dialog(&photo1, &photo2);
    dialog.Run();
}

HBRUSH FamilyTreeDialog::OnControlColor(HDC dc, HWND control, UINT) {
    // Until LoadMemberTree has made the brush, the text box is painted with the default colours
    // like the other controls.
    if (control == ::GetDlgItem(Hwnd(), IDC_MEMBER_TEXT) && m_textBrush.Brush()) {
        ::SetBkColor(dc, kPersonTextBackground);
        return m_textBrush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void FamilyTreeDialog::SetToolButton(int buttonId, int iconId, const wchar_t* tip) {
    ::SetToolButton(::GetDlgItem(Hwnd(), buttonId), iconId, tip, m_toolTip, m_buttonIcons);
}

void FamilyTreeDialog::ReleaseTreeResources() {
    // Tests the tree handle, so it must come before Detach below; a form whose tree was never
    // attached releases nothing.
    if (m_host && m_host->Context().db && m_tree.Hwnd()) TextFormatRuleCache::Release();
    m_toolTip.Destroy();
    for (HICON icon : m_buttonIcons) ::DestroyIcon(icon);
    m_buttonIcons.clear();
    // The tree lets go of the image list before it is destroyed, because a tree view does not own
    // its list and would otherwise keep a dead handle.
    if (m_tree.Hwnd()) TreeView_SetImageList(m_tree.Hwnd(), nullptr, TVSIL_NORMAL);
    m_nodeImages.Destroy();
    m_tree.Detach();
}
