#include "scrivlet/TreeEntryDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryResources.h"
#include "entry/ExchangeDocument.h"
#include "entry/ToolButtons.h"
#include "framework/KMessageBox.h"
#include "framework/KNumericEdit.h"
#include "framework/KProgressDlg.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "scrivlet/EditRecordDialog.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/InputDialog.h"
#include "scrivlet/ListFindDialog.h"
#include "scrivlet/ScrivletResources.h"
#include "textengine/Colorize.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/PersonRecord.h"

#include <cstdarg>
#include <map>

namespace {

const wchar_t kGenerationQuestion[] =
    L"注意：此人的世数将会自动改变为第 %u 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？";

bool Groups() { return EntrySession::Current().lineageGroupMode; }

std::wstring VolumeTable() { return KDatabase::QuoteIdentifier(EntrySession::Current().volumeName); }

}  // namespace

const TreeEntryDialog::ToolButton TreeEntryDialog::kToolButtons[11] = {
    {IDC_TREE_EXPAND, IDI_MEMBER_EXPAND, L"将当前所选节点的子节点全部展开"},
    {IDC_TREE_FIND, IDI_MEMBER_FIND, L"从族丁结构图中当前选定的记录开始，向后查找族丁谱名"},
    {IDC_TREE_EDIT, IDI_MEMBER_EDIT, L"修改当前所选节点"},
    {IDC_TREE_DELETE, IDI_MEMBER_DELETE, L"删除当前所选节点"},
    {IDC_TREE_TO_TOP, 278, L"将当前所选节点从父节点断开，并移至顶层"},
    {IDC_TREE_UP, 220, L"将当前所选节点向上移"},
    {IDC_TREE_DOWN, 221, L"将当前所选节点向下移"},
    {IDC_TREE_LEVEL_UP, 279, L"将当前所选节点移至上一层"},
    {IDC_TREE_LEVEL_DOWN, 280, L"将当前所选节点移至下一层"},
    {IDC_TREE_SAVE_MOVES, 218, L"保存所移动的节点"},
    {IDC_TREE_GENERATION, 281, L"更改所选节点的世数"},
};

bool TreeEntryDialog::ExecOne(KDatabase& db, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    KString sql;
    sql.FormatV(format, args);
    va_end(args);
    return db.Exec(sql) && sqlite3_changes(db.GetHandle()) == 1;
}

K_BEGIN_MESSAGE_MAP(TreeEntryDialog, EntryDialog)
    K_ON_NOTIFY(TVN_SELCHANGEDW, IDC_TREE, OnSelChanged)
    K_ON_NOTIFY(TVN_DELETEITEMW, IDC_TREE, OnDeleteItem)
    K_ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnDoubleClick)
    K_ON_NOTIFY(NM_CUSTOMDRAW, IDC_TREE, OnCustomDraw)
    K_ON_EN_CHANGE(IDC_ENTRY_TEXT, OnTextChange)
    K_ON_EN_CHANGE(IDC_ENTRY_NAME, OnTextChange)
    K_ON_COMMAND(IDC_TREE_ADD_ROOT, OnAddRoot)
    K_ON_COMMAND(IDC_TREE_ADD_SIBLING, OnAddSibling)
    K_ON_COMMAND(IDC_TREE_EDIT, EditSelected)
    K_ON_COMMAND(IDC_TREE_DELETE, DeleteSelected)
    K_ON_COMMAND(IDC_TREE_GENERATION, ChangeGeneration)
    K_ON_COMMAND(IDC_TREE_EXPAND, OnExpand)
    K_ON_COMMAND(IDC_TREE_FIND, OnFind)
    K_ON_COMMAND(IDC_TREE_TO_TOP, MoveToTop)
    K_ON_COMMAND(IDC_TREE_UP, MoveUp)
    K_ON_COMMAND(IDC_TREE_DOWN, MoveDown)
    K_ON_COMMAND(IDC_TREE_LEVEL_UP, MoveLevelUp)
    K_ON_COMMAND(IDC_TREE_LEVEL_DOWN, MoveLevelDown)
    K_ON_COMMAND(IDC_TREE_SAVE_MOVES, OnSaveMoves)
    K_ON_MESSAGE(WM_SCRIVLET_FIND_NEXT, OnFindNext)
K_END_MESSAGE_MAP()

int TreeEntryDialog::Run() {
    const EntrySession& s = EntrySession::Current();
    return DoModal(s.lineageGroupMode ? IDD_TREE_ENTRY_GROUPS : s.laopuMode ? IDD_TREE_ENTRY_LINEAGES : IDD_TREE_ENTRY);
}

EntryTreeNode* TreeEntryDialog::NodeOf(const KTreeCtrl& tree, HTREEITEM item) {
    return item ? reinterpret_cast<EntryTreeNode*>(tree.GetItemData(item)) : nullptr;
}

bool TreeEntryDialog::HasUnsavedMoves() const { return ::IsWindowEnabled(Item(IDC_TREE_SAVE_MOVES)) != FALSE; }

KString TreeEntryDialog::LineageText(int startGeneration, const KString& packedName) const {
    return Groups() ? LineageLabel(startGeneration, packedName) : LineagePlainName(packedName);
}

KString TreeEntryDialog::Caption(const EntryTreeNode& node, const KString& text) const {
    const int comma = text.FindChar(L'，');
    KString name;
    DisplayName(name, comma < 0 ? text : text.Left(comma));
    KString caption;
    caption.Format(L"%s【第%u世】", name.GetString(), node.generation);
    return caption;
}

void TreeEntryDialog::SetCaption(HTREEITEM item, const KString& text) {
    if (EntryTreeNode* node = NodeOf(m_tree, item))
        m_tree.SetItem(item, TVIF_TEXT, Caption(*node, text), 0, 0, 0, 0, 0);
}

void TreeEntryDialog::RebuildCaption(HTREEITEM item) {
    EntryTreeNode* node = NodeOf(m_tree, item);
    if (!node || node->header) return;
    KString text;
    Db().QueryStringF(text, L"SELECT PUWEN FROM %s WHERE ID=%d", VolumeTable().c_str(), node->id);
    SetCaption(item, text);
}

bool TreeEntryDialog::OnInitDialog(LPARAM initParam) {
    InitEntryDialog();
    m_tree.Attach(Item(IDC_TREE));
    const bool groups = Groups();
    m_tips.Create(Hwnd(), 0);
    for (const ToolButton& b : kToolButtons) {
        HWND button = Item(b.id);
        if (!button) continue;
        if (b.id == IDC_TREE_GENERATION && groups) {
            ::ShowWindow(button, SW_HIDE);
            continue;
        }
        SetToolButton(button, b.icon, b.tip, m_tips, m_icons);
    }
    for (int id :
         {IDC_TREE_ADD_SIBLING, IDC_TREE_EDIT, IDC_TREE_DELETE, IDC_TREE_TO_TOP, IDC_TREE_UP, IDC_TREE_DOWN,
          IDC_TREE_LEVEL_UP, IDC_TREE_LEVEL_DOWN, IDC_TREE_SAVE_MOVES, IDOK, IDC_TREE_ADD_ROOT, IDC_TREE_GENERATION})
        EnableDlgItem(id, false);
    HWND rich = Item(IDC_ENTRY_TEXT);
    PrepareRichEditBox(rich, 0x95);
    InstallEntryRichEditFilter(rich, 0x95);
    InstallEntryEditFilter(Item(IDC_ENTRY_NOTE), inputfilter::kPlainPunctuation | inputfilter::kEnterInsertsMark |
                                                     inputfilter::kCtrlEnterPressesOk);
    for (int id : {IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        InstallEntryEditFilter(Item(id), inputfilter::kPlainNoPunctuation | inputfilter::kCtrlEnterPressesOk);
    m_images.LoadBitmap(MAKEINTRESOURCEW(IDB_MEMBER_NODE), 20, 1, RGB(0, 0, 0));
    TreeView_SetImageList(m_tree.Hwnd(), m_images.List(), TVSIL_NORMAL);
    TreeView_SetItemHeight(m_tree.Hwnd(), 24);
    TreeView_SetBkColor(m_tree.Hwnd(), kEntryBackground);
    LoadTree();
    if (EntrySession::Current().laopuMode) {
        SetComboBoxItemHeight(Item(IDC_ENTRY_LINEAGE), 18);
        const int newest = m_currentLineage;
        for (const ZpLineage& l : ZpDocument::ReadLineages(Db(), EntrySession::Current().volumeId))
            AddLineageEntry(l.id, l.startGeneration, l.name.c_str());
        // The current lineage is the newest record's; none without records.
        m_currentLineage = -1;
        HWND combo = Item(IDC_ENTRY_LINEAGE);
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, i, 0)) == newest) {
                ::SendMessageW(combo, CB_SETCURSEL, i, 0);
                m_currentLineage = newest;
            }
    } else {
        m_currentLineage = -1;
    }
    EnableDlgItem(IDC_TREE_EXPAND, m_tree.GetRoot() != nullptr);
    EnableDlgItem(IDC_TREE_FIND, m_tree.GetRoot() != nullptr);
    UpdateButtons();
    AnchorControls();
    return KDialog::OnInitDialog(initParam);
}

// A change of size (as when the dialog is maximised): extra width widens the
// tree and the preview and moves everything right of them; extra height
// lengthens the tree, the text group and the text box and moves what lies
// below them.
void TreeEntryDialog::AnchorControls() {
    RECT tree{}, text{};
    ::GetWindowRect(Item(IDC_TREE), &tree);
    ::GetWindowRect(Item(IDC_ENTRY_TEXT), &text);
    for (HWND child = ::GetWindow(Hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        if (id <= 0 || id == 0xFFFF) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        if (id == IDC_TREE) {
            AddAnchor(id, kAnchorStretch, kAnchorStretch);
        } else if (r.left < tree.right) {
            if (r.top >= tree.bottom)
                AddAnchor(id, id == IDC_ENTRY_PREVIEW ? kAnchorStretch : kAnchorNone, kAnchorMove);
        } else if (id == IDC_ENTRY_TEXT_GROUP || id == IDC_ENTRY_TEXT) {
            AddAnchor(id, kAnchorMove, kAnchorStretch);
        } else {
            AddAnchor(id, kAnchorMove, r.top >= text.bottom ? kAnchorMove : kAnchorNone);
        }
    }
}

void TreeEntryDialog::LoadTree() {
    KDatabase& db = Db();
    const std::wstring table = VolumeTable();
    KProgressDlg progress;
    progress.Create(L"请稍候...", false, 3, 300);
    progress.SetText(L"正在读取族丁结构图，请稍候...");
    progress.SetRange(0, db.QueryIntF(L"SELECT COUNT(ID) FROM %s", table.c_str()));
    std::map<int, HTREEITEM> placed;
    int lastHeaderLineage = -1;
    bool headerAdded = false;
    int largest = -1;
    HTREEITEM largestItem = nullptr;
    KStatement rows(db.PrepareF(L"SELECT ID,PUWEN,父辈,卷系,世数 FROM %s ORDER BY 卷系,世数", table.c_str()));
    while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.Get();
        // Integers are read as 32 bits: a stored 4294967295 is the root's -1.
        const int id = static_cast<int>(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)));
        const auto* stored = static_cast<const wchar_t*>(sqlite3_column_text16(s, 1));
        const int father = static_cast<int>(static_cast<std::uint32_t>(sqlite3_column_int64(s, 2)));
        const int lineage = static_cast<int>(static_cast<std::uint32_t>(sqlite3_column_int64(s, 3)));
        const int generation = static_cast<int>(static_cast<std::uint32_t>(sqlite3_column_int64(s, 4)));
        const KString text = stored ? stored : L"";
        HTREEITEM parent = nullptr;
        if (father != -1) {
            const auto found = placed.find(father);
            if (found != placed.end()) parent = found->second;
        }
        if (father == -1 && Groups() && (!headerAdded || lineage != lastHeaderLineage)) {
            AddLineageHeader(lineage);
            headerAdded = true;
            lastHeaderLineage = lineage;
        }
        auto* node = new EntryTreeNode{id, lineage, generation, false, false};
        HTREEITEM item =
            m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, Caption(*node, text), 0, 0, 0,
                              0, reinterpret_cast<LPARAM>(node), parent ? parent : TVI_ROOT, TVI_LAST);
        if (!item) {
            delete node;
            continue;
        }
        if (parent) TreeView_Expand(m_tree.Hwnd(), parent, TVE_EXPAND);
        placed[id] = item;
        if (id > largest) {
            largest = id;
            largestItem = item;
            m_currentLineage = lineage;
        }
        progress.StepIt();
    }
    progress.Destroy();
    if (largestItem) {
        TreeView_SelectItem(m_tree.Hwnd(), largestItem);
        TreeView_EnsureVisible(m_tree.Hwnd(), largestItem);
    }
}

HTREEITEM TreeEntryDialog::AddLineageHeader(int lineage) {
    ZpLineage row;
    ZpDocument::ReadLineage(Db(), lineage, row);
    auto* node = new EntryTreeNode{-1, lineage, -1, false, true};
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LineageLabel(row.startGeneration, row.name.c_str()), 0,
                                       0, 0, 0, reinterpret_cast<LPARAM>(node), TVI_ROOT, TVI_LAST);
    if (!item) delete node;
    return item;
}

HTREEITEM TreeEntryDialog::LastOfLineageGroup(int lineage) {
    HTREEITEM last = nullptr;
    bool inGroup = false;
    for (HTREEITEM item = m_tree.GetRoot(); item; item = m_tree.GetNextSibling(item)) {
        EntryTreeNode* node = NodeOf(m_tree, item);
        if (node && node->header) {
            if (inGroup) break;
            inGroup = node->lineage == lineage;
            if (inGroup) last = item;
        } else if (inGroup) {
            last = item;
        }
    }
    return last;
}

HTREEITEM TreeEntryDialog::InsertTreeNode(int id, int lineage, int generation, const KString& text, HTREEITEM parent,
                                          HTREEITEM after) {
    const bool firstItem = m_tree.GetRoot() == nullptr;
    if (!parent && Groups() && after == nullptr) {
        after = LastOfLineageGroup(lineage);
        if (!after) after = AddLineageHeader(lineage);
    }
    auto* node = new EntryTreeNode{id, lineage, generation, false, false};
    HTREEITEM item =
        m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, Caption(*node, text), 0, 0, 0, 0,
                          reinterpret_cast<LPARAM>(node), parent ? parent : TVI_ROOT, after ? after : TVI_LAST);
    if (!item) {
        delete node;
        return nullptr;
    }
    TreeView_EnsureVisible(m_tree.Hwnd(), item);
    TreeView_SelectItem(m_tree.Hwnd(), item);
    if (firstItem) {
        EnableDlgItem(IDC_TREE_EXPAND, true);
        EnableDlgItem(IDC_TREE_FIND, true);
    }
    return item;
}

HTREEITEM TreeEntryDialog::TopLevelAncestor(HTREEITEM item) {
    while (item && m_tree.GetParent(item)) item = m_tree.GetParent(item);
    return item;
}

bool TreeEntryDialog::HasInput() const {
    if (Groups()) return ::GetWindowTextLengthW(Item(IDC_ENTRY_NAME)) > 0;
    return ::GetWindowTextLengthW(Item(IDC_ENTRY_TEXT)) > 0;
}

bool TreeEntryDialog::SaveRecord(bool asSiblingOrRoot, bool asRoot) {
    if (!HasLineageOrSay()) return false;
    EntrySession& session = EntrySession::Current();
    const bool groups = Groups();
    KString text = GetDlgItemText(IDC_ENTRY_TEXT);
    if (groups) {
        ZpTreeText parts;
        parts.name = GetDlgItemText(IDC_ENTRY_NAME).GetString();
        if (parts.name.empty()) return false;
        parts.father = GetDlgItemText(IDC_ENTRY_FATHER_RELATION).GetString();
        parts.quickName = GetDlgItemText(IDC_ENTRY_QUICK_NAME).GetString();
        parts.body = text.GetString();
        text = ZpDocument::ComposeTreeText(parts).c_str();
    } else {
        GenealogyTextEngine engine;
        PersonRecord parsed;
        KString consumed = text;
        if (!engine.ParseEntry(consumed, &parsed, false)) {
            engine.ShowParseError();
            ::SetFocus(Item(IDC_ENTRY_TEXT));
            return false;
        }
    }
    int lineage = session.laopuMode ? m_currentLineage : session.volumeId;
    HTREEITEM selected = TreeView_GetSelection(m_tree.Hwnd());
    EntryTreeNode* reference = NodeOf(m_tree, selected);
    if (reference && reference->header) reference = nullptr, selected = nullptr;
    HTREEITEM parent = nullptr, after = nullptr;
    int father = -1, generation = 0;
    bool saveMovesAfter = false;
    if (asRoot) {
        if (groups) {
            generation = Db().QueryIntF(L"SELECT 世号 FROM [原系表] WHERE 编号=%u", m_currentLineage);
        } else {
            InputDialog ask;
            if (ask.Run(InputDialog::NewGeneration) != IDOK) return false;
            generation = ask.generation;
            after = selected ? TopLevelAncestor(selected) : TVI_LAST;
        }
    } else {
        if (!reference) {
            AppMessageBox(L"请从左侧的树形列表中选择一个参考节点！", MB_OK | MB_ICONWARNING);
            ::SetFocus(m_tree.Hwnd());
            return false;
        }
        if (asSiblingOrRoot) {
            if (HTREEITEM up = m_tree.GetParent(selected)) {
                EntryTreeNode* parentNode = NodeOf(m_tree, up);
                parent = up;
                after = selected;
                father = parentNode->id;
                generation = parentNode->generation + 1;
                if (groups) lineage = parentNode->lineage;
            } else {
                after = selected;
                generation = reference->generation;
                if (groups) lineage = reference->lineage;
                saveMovesAfter = m_tree.GetNextSibling(selected) != nullptr;
            }
        } else {
            const int limit = session.generationsPerLineage;
            if (limit != 0 && limit < m_tree.GetLevel(selected) + 2) {
                KString message;
                message.Format(
                    L"添加失败：您设定的宗谱为每个世系管理 %u "
                    L"世，不能再向下添加子女！\n\n　　如果要继续添加，请用“添加为根节点”添加！",
                    limit);
                AppMessageBox(message, MB_OK | MB_ICONWARNING);
                return false;
            }
            parent = selected;
            after = TVI_LAST;
            father = reference->id;
            generation = reference->generation + 1;
            if (groups) lineage = reference->lineage;
        }
    }
    ZpRecord r;
    r.text = text.GetString();
    r.photo1 = m_photo1;
    r.photo2 = m_photo2;
    r.note = GetDlgItemText(IDC_ENTRY_NOTE).GetString();
    r.lineage = lineage;
    r.house = GetDlgItemText(IDC_ENTRY_HOUSE).GetString();
    r.branch = GetDlgItemText(IDC_ENTRY_BRANCH).GetString();
    r.sideTitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE).GetString();
    r.father = father;
    r.generation = generation;
    const int id = ZpDocument::InsertRecord(Db(), session.volumeName, r, true);
    if (id < 0) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return false;
    }
    InsertTreeNode(id, lineage, generation, text, parent, after);
    if (saveMovesAfter) SaveMovedNodes();
    ClearPhotos();
    for (int field : {IDC_ENTRY_TEXT, IDC_ENTRY_NOTE, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        ::SetDlgItemTextW(Hwnd(), field, L"");
    if (groups)
        for (int field : {IDC_ENTRY_FATHER_RELATION, IDC_ENTRY_NAME, IDC_ENTRY_QUICK_NAME})
            ::SetDlgItemTextW(Hwnd(), field, L"");
    ::SetFocus(Item(groups ? IDC_ENTRY_NAME : IDC_ENTRY_TEXT));
    return true;
}

void TreeEntryDialog::OnOK() { SaveRecord(false, false); }

void TreeEntryDialog::UpdateButtons() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    EntryTreeNode* node = NodeOf(m_tree, item);
    const bool record = node && !node->header;
    const bool unsaved = HasUnsavedMoves();
    const bool input = HasInput();
    if (record) {
        ZpRecord r;
        ZpDocument::ReadRecord(Db(), EntrySession::Current().volumeName, node->id, r);
        ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, r.text.c_str());
    }
    auto isRecord = [this](HTREEITEM i) {
        EntryTreeNode* n = NodeOf(m_tree, i);
        return n && !n->header;
    };
    HTREEITEM previous = record ? TreeView_GetPrevSibling(m_tree.Hwnd(), item) : nullptr;
    const bool hasParent = record && m_tree.GetParent(item) != nullptr;
    bool down = record && isRecord(previous);
    if (down && Groups())
        down = EntrySession::Current().generationsPerLineage >=
               m_tree.GetLevel(previous) + m_tree.GetSubtreeDepth(item) + 2;
    EnableDlgItem(IDC_TREE_EDIT, record);
    EnableDlgItem(IDC_TREE_DELETE, record && !unsaved);
    EnableDlgItem(IDC_TREE_TO_TOP, hasParent);
    EnableDlgItem(IDC_TREE_LEVEL_UP, hasParent);
    if (!Groups()) EnableDlgItem(IDC_TREE_GENERATION, record && !hasParent);
    EnableDlgItem(IDC_TREE_DOWN, record && isRecord(m_tree.GetNextSibling(item)));
    EnableDlgItem(IDC_TREE_UP, record && isRecord(previous));
    EnableDlgItem(IDC_TREE_LEVEL_DOWN, down);
    EnableDlgItem(IDOK, record && input);
    EnableDlgItem(IDC_TREE_ADD_SIBLING, record && input);
    EnableDlgItem(IDC_TREE_ADD_ROOT, input);
}

void TreeEntryDialog::OnSelChanged(NMHDR*, LRESULT* result) {
    UpdateButtons();
    *result = 0;
}

void TreeEntryDialog::OnDeleteItem(NMHDR* header, LRESULT* result) {
    const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(header);
    delete reinterpret_cast<EntryTreeNode*>(tv->itemOld.lParam);
    *result = 0;
}

void TreeEntryDialog::OnDoubleClick(NMHDR*, LRESULT* result) {
    EditSelected();
    *result = 1;
}

void TreeEntryDialog::OnTextChange() {
    if (!Groups()) {
        const KString text = GetDlgItemText(IDC_ENTRY_TEXT);
        ColorizeGenealogyText(Item(IDC_ENTRY_TEXT), true, text, false);
    }
    UpdateButtons();
}

void TreeEntryDialog::OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
    auto* node = reinterpret_cast<EntryTreeNode*>(draw->nmcd.lItemlParam);
    if (!node) return;
    const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    if (node->header) {
        RECT r = draw->nmcd.rc;
        if (::IsRectEmpty(&r)) return;
        HBRUSH fill = ::CreateSolidBrush(RGB(192, 192, 192));
        ::FillRect(draw->nmcd.hdc, &r, fill);
        ::DeleteObject(fill);
        HBRUSH frame = ::CreateSolidBrush(RGB(128, 128, 128));
        ::FrameRect(draw->nmcd.hdc, &r, frame);
        ::DeleteObject(frame);
        const KString caption = m_tree.GetItemText(item);
        ::SetBkMode(draw->nmcd.hdc, TRANSPARENT);
        ::SetTextColor(draw->nmcd.hdc, RGB(0, 0, 0));
        ::DrawTextW(draw->nmcd.hdc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        *result = CDRF_SKIPDEFAULT;
        return;
    }
    const bool selectedWithoutFocus = (draw->nmcd.uItemState & CDIS_SELECTED) && ::GetFocus() != m_tree.Hwnd();
    if (selectedWithoutFocus) {
        draw->clrText = node->moved ? RGB(255, 0, 0) : RGB(255, 255, 255);
        draw->clrTextBk = RGB(0, 0, 0);
        *result = CDRF_NEWFONT;
    } else if (node->moved) {
        draw->clrText = RGB(255, 0, 0);
        *result = CDRF_NEWFONT;
    }
}

void TreeEntryDialog::EditSelected() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    EntryTreeNode* node = NodeOf(m_tree, item);
    if (!node || node->header) return;
    EntrySession& session = EntrySession::Current();
    ZpRecord r;
    if (!ZpDocument::ReadRecord(Db(), session.volumeName, node->id, r)) return;
    const bool groups = Groups();
    const bool top = m_tree.GetParent(item) == nullptr;
    EditRecordDialog edit(this);
    edit.text = r.text.c_str();
    edit.note = r.note.c_str();
    edit.photo1 = r.photo1;
    edit.photo2 = r.photo2;
    edit.house = r.house.c_str();
    edit.branch = r.branch.c_str();
    edit.sideTitle = r.sideTitle.c_str();
    edit.lineage = r.lineage;
    const int resource = groups              ? (top ? IDD_EDIT_TREE_GROUP_TOP : IDD_EDIT_TREE_GROUP_CHILD)
                         : session.laopuMode ? IDD_EDIT_TREE_LINEAGES
                                             : IDD_EDIT_TREE;
    if (edit.Run(resource) != IDOK) return;
    const bool lineageChanged = edit.lineage != node->lineage;
    const bool regroup = groups && top && lineageChanged;
    int generation = node->generation;
    KTransaction unit(Db());
    if (!unit) return;
    if (regroup) {
        generation = Db().QueryIntF(L"SELECT 世号 FROM [原系表] WHERE 编号=%u", edit.lineage);
        if (generation != node->generation) {
            KString question;
            question.Format(kGenerationQuestion, generation);
            if (AppMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;  // the unit rolls back
        }
    }
    std::wstring sql =
        L"UPDATE " + VolumeTable() + L" SET PUWEN=?1,说明=?2,相片1=?3,相片2=?4,房系=?5,支下=?6,侧边=?7,卷系=?8";
    if (regroup) sql += L",世数=?10";
    sql += L" WHERE ID=?9";
    KStatement update(Db().Prepare(sql.c_str()));
    sqlite3_stmt* s = update.Get();
    bool stored = s && KDatabase::BindText(s, 1, edit.text) && KDatabase::BindText(s, 2, edit.note) &&
                  KDatabase::BindBuffer(s, 3, edit.photo1) && KDatabase::BindBuffer(s, 4, edit.photo2) &&
                  KDatabase::BindText(s, 5, edit.house) && KDatabase::BindText(s, 6, edit.branch) &&
                  KDatabase::BindText(s, 7, edit.sideTitle) && KDatabase::BindInt(s, 8, edit.lineage) &&
                  KDatabase::BindInt(s, 9, node->id) && (!regroup || KDatabase::BindInt(s, 10, generation)) &&
                  sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(Db().GetHandle()) == 1;
    update = KStatement();
    std::vector<HTREEITEM> touched;
    if (stored && regroup) stored = UpdateDescendants(item, edit.lineage, generation, nullptr);
    // The tree shows the edit only once the file holds it.
    if (!stored || !unit.Commit()) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    node->lineage = lineageChanged ? edit.lineage : node->lineage;
    SetCaption(item, edit.text);
    if (regroup) {
        node->generation = generation;
        SetCaption(item, edit.text);
        HTREEITEM after = LastOfLineageGroup(edit.lineage);
        if (!after) after = AddLineageHeader(edit.lineage);
        RemoveEmptyHeader(item);
        item = m_tree.MoveItem(item, nullptr, after);
        UpdateDescendants(item, edit.lineage, generation, &touched);
        TreeView_SelectItem(m_tree.Hwnd(), item);
    }
    ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, edit.text);
}

bool TreeEntryDialog::UpdateDescendants(HTREEITEM item, int lineage, int generation, std::vector<HTREEITEM>* touched) {
    for (HTREEITEM child = m_tree.GetChild(item); child; child = m_tree.GetNextSibling(child)) {
        EntryTreeNode* node = NodeOf(m_tree, child);
        if (!node) continue;
        if (touched) {
            // The tree after the commit.
            node->lineage = lineage;
            node->generation = generation + 1;
            RebuildCaption(child);
            touched->push_back(child);
        } else {
            if (!ExecOne(Db(), L"UPDATE %s SET 卷系=%u,世数=%u WHERE ID=%u", VolumeTable().c_str(), lineage,
                         generation + 1, node->id))
                return false;
        }
        if (!UpdateDescendants(child, lineage, generation + 1, touched)) return false;
    }
    return true;
}

void TreeEntryDialog::RemoveEmptyHeader(HTREEITEM item) {
    if (!Groups()) return;
    HTREEITEM before = TreeView_GetPrevSibling(m_tree.Hwnd(), item);
    if (!before) before = m_tree.GetParent(item);
    EntryTreeNode* beforeNode = NodeOf(m_tree, before);
    if (!beforeNode || !beforeNode->header) return;
    HTREEITEM next = m_tree.GetNextSibling(item);
    EntryTreeNode* nextNode = NodeOf(m_tree, next);
    if (!next || (nextNode && nextNode->header)) TreeView_DeleteItem(m_tree.Hwnd(), before);
}

void TreeEntryDialog::CollectSubtree(HTREEITEM item, std::vector<HTREEITEM>& deepestFirst) {
    for (HTREEITEM child = m_tree.GetChild(item); child; child = m_tree.GetNextSibling(child)) {
        CollectSubtree(child, deepestFirst);
        deepestFirst.push_back(child);
    }
}

void TreeEntryDialog::DeleteSelected() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    EntryTreeNode* node = NodeOf(m_tree, item);
    if (!node || node->header || HasUnsavedMoves()) return;
    const bool withChildren = m_tree.GetChild(item) != nullptr;
    const wchar_t* question =
        withChildren ? L"警告：您选择的节点包含子节点！\n\n确定要删除吗？" : L"您确定要删除选中的节点吗？";
    if (AppMessageBox(question, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    // The descendants, deepest first, and the node itself: one unit, and the
    // tree loses its items only when the file lost the rows.
    std::vector<HTREEITEM> doomed;
    CollectSubtree(item, doomed);
    doomed.push_back(item);
    KTransaction unit(Db());
    bool deleted = static_cast<bool>(unit);
    for (HTREEITEM d : doomed) {
        if (!deleted) break;
        deleted = ExecOne(Db(), L"DELETE FROM %s WHERE ID=%u", VolumeTable().c_str(), NodeOf(m_tree, d)->id);
    }
    if (!deleted || !unit.Commit()) {
        AppMessageBox(L"删除失败！", MB_OK | MB_ICONWARNING);
        ::SetFocus(m_tree.Hwnd());
        return;
    }
    RemoveEmptyHeader(item);
    TreeView_DeleteItem(m_tree.Hwnd(), item);
    if (!m_tree.GetRoot()) {
        for (int id : {IDC_TREE_EXPAND, IDC_TREE_FIND, IDC_TREE_EDIT, IDC_TREE_DELETE}) EnableDlgItem(id, false);
        ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, L"");
    }
    ::SetFocus(m_tree.Hwnd());
}

void TreeEntryDialog::OnExpand() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    if (!item) item = m_tree.GetRoot();
    if (!item) return;
    if (m_tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)
        m_tree.CollapseAll(item);
    else
        m_tree.ExpandAll(item);
}

void TreeEntryDialog::OnFind() {
    ListFindDialog find(Hwnd(), reinterpret_cast<LPARAM>(TreeView_GetSelection(m_tree.Hwnd())),
                        reinterpret_cast<LPARAM>(TVI_ROOT), 0);
    find.Run();
}

LRESULT TreeEntryDialog::OnFindNext(WPARAM after, LPARAM text) {
    HTREEITEM from = reinterpret_cast<HTREEITEM>(after);
    if (from == TVI_ROOT) from = nullptr;
    const auto* wanted = reinterpret_cast<const wchar_t*>(text);
    HTREEITEM match = nullptr;
    if (!from) {
        // From the tree's beginning: the first item counts too.
        HTREEITEM first = m_tree.GetRoot();
        const KString caption = first ? m_tree.GetItemText(first) : KString();
        EntryTreeNode* firstNode = NodeOf(m_tree, first);
        if (first && caption.Find(wanted) >= 0 && !(firstNode && firstNode->header)) match = first;
        from = first;
    }
    while (!match && from) {
        from = m_tree.FindNextContaining(wanted, from);
        EntryTreeNode* node = NodeOf(m_tree, from);
        if (from && !(node && node->header)) match = from;
    }
    if (!match) return 0;
    TreeView_EnsureVisible(m_tree.Hwnd(), match);
    TreeView_SelectItem(m_tree.Hwnd(), match);
    return reinterpret_cast<LRESULT>(match);
}

bool TreeEntryDialog::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) &&
        (msg->wParam == VK_MENU || msg->wParam == VK_F10))
        return true;
    if (msg->message == WM_KEYDOWN && (::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_SHIFT) & 0x8000)) {
        UINT code = 0;
        switch (msg->wParam) {
        case VK_LEFT:
            code = TVGN_PARENT;
            break;
        case VK_UP:
            code = TVGN_PREVIOUSVISIBLE;
            break;
        case VK_RIGHT:
            code = TVGN_CHILD;
            break;
        case VK_DOWN:
            code = TVGN_NEXTVISIBLE;
            break;
        default:
            break;
        }
        if (code) {
            if (HTREEITEM selected = TreeView_GetSelection(m_tree.Hwnd()))
                if (HTREEITEM next = TreeView_GetNextItem(m_tree.Hwnd(), selected, code))
                    TreeView_SelectItem(m_tree.Hwnd(), next);
            return true;
        }
    }
    return KDialog::PreTranslateMessage(msg);
}

void TreeEntryDialog::OnCancel() {
    if (HasUnsavedMoves()) {
        const int answer =
            AppMessageBox(L"您已经改变了族丁结构图中的节点，需要保存吗？", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            ::SetFocus(m_tree.Hwnd());
            return;
        }
        if (answer == IDYES && !SaveMovedNodes()) return;
    }
    bool typed = !m_photo1.IsEmpty() || !m_photo2.IsEmpty();
    for (int id : {IDC_ENTRY_TEXT, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE, IDC_ENTRY_NOTE,
                   IDC_ENTRY_FATHER_RELATION, IDC_ENTRY_NAME, IDC_ENTRY_QUICK_NAME})
        if (HWND field = Item(id)) typed = typed || ::GetWindowTextLengthW(field) > 0;
    if (typed && AppMessageBox(L"您确定要放弃当前窗口中录入的资料吗？", MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return;
    }
    for (HICON icon : m_icons) ::DestroyIcon(icon);
    m_icons.clear();
    EndDialog(IDCANCEL);
}
