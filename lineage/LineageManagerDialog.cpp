/*
 * Runs the modal window that lists the lineages of a genealogy and lets the user edit, merge,
 * delete, renumber and reorder them. The first such change opens one pending transaction, later
 * ones join it, and saving commits the whole while leaving can discard it. Revoking splits,
 * resetting and switching the arrangement work outside that transaction and are therefore shut out
 * while it is open. Each list row owns a heap copy of its lineage data, which the handlers read
 * for ids and keep in step with the tables. On closing, the host is told if the structure changed.
 */
#include "lineage/LineageManagerDialog.h"

#include "entry/DataEntryDialog.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageInfoDialog.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageManagerDialogs.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/LineageTitles.h"
#include "lineage/PersonDeletion.h"
#include "lineage/ResetLineageDialog.h"
#include "lineage/VolumeNames.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/BoundQuery.h"

#include <commctrl.h>

#include <cwctype>

namespace {

struct ColumnSpec {
    const wchar_t* heading;
    int width;
};
// The order is binding: SetLineageRow writes cells 1 to 7 by position, and other handlers address
// the label as column 1 and the people count as column 7.
constexpr ColumnSpec kColumns[8] = {{L"序号", 40},      {L"世系名称", 240}, {L"页边标题", 150}, {L"顶栏标题", 100},
                                    {L"目录标题", 150}, {L"世数前缀", 80},  {L"世数后缀", 80},  {L"人数", 60}};
constexpr int kRowHeight = 20;

// Folds case one character at a time with towlower, so what OnFindNext accepts as a match depends
// on the current C locale.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

const wchar_t* kUpdateFailed = L"数据库更新失败，所作的修改已撤销！";

}  // namespace

K_BEGIN_MESSAGE_MAP(LineageManagerDialog, KFormView)
    K_ON_NOTIFY(LVN_ITEMCHANGED, IDC_LM_LIST, OnSelectionChanged)
    K_ON_NOTIFY(NM_DBLCLK, IDC_LM_LIST, OnDoubleClick)
    K_ON_NOTIFY(LVN_DELETEITEM, IDC_LM_LIST, OnDeleteItem)
    K_ON_BN_CLICKED(IDC_LM_EDIT, OnEdit)
    K_ON_BN_CLICKED(IDC_LM_MERGE, OnMerge)
    K_ON_BN_CLICKED(IDC_LM_DELETE, OnDelete)
    K_ON_BN_CLICKED(IDC_LM_CHANGE_GENERATION, OnChangeGeneration)
    K_ON_BN_CLICKED(IDC_LM_REVOKE, OnRevokeSplit)
    K_ON_BN_CLICKED(IDC_LM_OLD_ARRANGEMENT, OnSwitchArrangement)
    K_ON_BN_CLICKED(IDC_LM_RESET, OnReset)
    K_ON_BN_CLICKED(IDC_LM_FIND, OnFind)
    K_ON_BN_CLICKED(IDC_LM_UP, OnMoveUp)
    K_ON_BN_CLICKED(IDC_LM_DOWN, OnMoveDown)
    K_ON_BN_CLICKED(IDC_LM_SAVE, OnSave)
    K_ON_MESSAGE(kFindNextMessage, OnFindNext)
    K_ON_WM_DESTROY(OnDestroyDialog)
K_END_MESSAGE_MAP()

LineageManagerDialog::LineageManagerDialog(const LinkingContext& context, LineageManagerHost host)
    : m_context(context), m_host(std::move(host)) {}

LineageManagerDialog::~LineageManagerDialog() = default;

int LineageManagerDialog::Run() { return DoModal(IDD_LINEAGE_MANAGER); }

// The list row owns the returned data. The pointer dies with the row, so a handler that still
// needs the values after deleting or refilling rows has to copy them first.
const LineageRowData* LineageManagerDialog::Row(int index) const {
    return reinterpret_cast<const LineageRowData*>(m_list.GetItemData(index));
}

void LineageManagerDialog::Enable(int id, bool on) { ::EnableWindow(::GetDlgItem(Hwnd(), id), on ? TRUE : FALSE); }

void LineageManagerDialog::Show(int id, bool on) { ::ShowWindow(::GetDlgItem(Hwnd(), id), on ? SW_SHOW : SW_HIDE); }

bool LineageManagerDialog::OnInitDialog() {
    KFormView::OnInitDialog();
    AddAnchor(IDC_LM_LIST, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_LM_OLD_ARRANGEMENT, kAnchorNone, kAnchorMove);
    for (int id : {IDC_LM_RESET, IDC_LM_INSERT, IDC_LM_JOIN, IDC_LM_MERGE, IDC_LM_DELETE, IDC_LM_EDIT,
                   IDC_LM_CHANGE_GENERATION, IDC_LM_REVOKE, IDC_LM_FIND, IDC_LM_UP, IDC_LM_DOWN})
        AddAnchor(id, kAnchorMove, kAnchorNone);
    AddAnchor(IDC_LM_SAVE, kAnchorMove, kAnchorMove);
    AddAnchor(IDCANCEL, kAnchorMove, kAnchorMove);

    m_list.Attach(::GetDlgItem(Hwnd(), IDC_LM_LIST));
    ::SendMessageW(m_list.Hwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.SetRowHeight(kRowHeight);
    for (int c = 0; c < 8; ++c) m_list.InsertColumn(c, kColumns[c].heading, LVCFMT_LEFT, kColumns[c].width);
    // The fill switches off the commands that need a selection, so it comes before the mode
    // decides about the remaining buttons.
    FillLineageList();

    // Inserting and joining branches are not offered by this window yet.
    Enable(IDC_LM_INSERT, false);
    Enable(IDC_LM_JOIN, false);
    // Family tree mode hides the commands that rearrange lineages as a whole; FillLineageList then
    // also narrows the list to the host's current volume.
    if (m_context.familyTreeMode) {
        for (int id : {IDC_LM_OLD_ARRANGEMENT, IDC_LM_RESET, IDC_LM_INSERT, IDC_LM_REVOKE, IDC_LM_MERGE})
            Show(id, false);
    } else {
        EnableCommandsAfterSave();
    }
    m_structureChanged = m_namesChanged = false;
    return true;
}

// The old book's switch, the reset and the revoke as the genealogy allows
// them when nothing is pending.
void LineageManagerDialog::EnableCommandsAfterSave() {
    if (m_context.familyTreeMode) return;
    // Both conditions are needed: there must be old lineages to show, and the old book must state
    // how many generations a lineage spans, because switching puts its number in place of the
    // current one.
    const bool switchable = m_context.hasOldLineages && m_context.oldBookGenerationsPerLineage != 0;
    Enable(IDC_LM_OLD_ARRANGEMENT, switchable);
    ::CheckDlgButton(Hwnd(), IDC_LM_OLD_ARRANGEMENT,
                     switchable && m_context.oldLineageArrangement ? BST_CHECKED : BST_UNCHECKED);
    // Reset and revoke rebuild the automatic lineages, so they stay off while the old arrangement
    // is in use; their handlers check the same again.
    const bool oldOn = switchable && m_context.oldLineageArrangement;
    Enable(IDC_LM_RESET, !oldOn);
    Enable(IDC_LM_REVOKE, !oldOn && HasSplitLineage());
}

// Looks for lineages that stand on their own (sx_yi is -1) although their head still has a father
// (sb_fuid is not -1), which are the ones a revoke could give back. Lineage row 1 is left out, and
// the inner join drops lineages whose head is not in the person table.
bool LineageManagerDialog::HasSplitLineage() {
    return m_context.db->QueryIntF(
               L"SELECT COUNT(*) FROM [tblShiXi] JOIN %s ON sx_zhi=sb_id WHERE sx_yi=-1 AND "
               L"sx_zhi>0 AND sx_id<>1 AND sb_fuid<>-1",
               m_context.Table().c_str()) > 0;
}

std::wstring LineageManagerDialog::IndentFor(int startGeneration) const {
    // Two blanks for each full five generations after the first: with a first generation of 1, a
    // start of 11 gives 10 / 5 * 2 = 4 blanks and a start of 8 gives 2. A negative result becomes
    // no indent, since the cast to size_t would make it huge.
    const int blanks = (startGeneration - m_context.firstGeneration) / 5 * 2;
    return std::wstring(blanks > 0 ? static_cast<size_t>(blanks) : 0, L' ');
}

void LineageManagerDialog::SetLineageRow(int index, const LineageRowData& data, const std::wstring& text) {
    int row = index;
    // A negative index appends a row: the list receives its own copy of the data and a number
    // taken from the count before the insert, so the first row reads 1. For an existing row the
    // allocation stays and only its content is overwritten, which keeps the item's pointer valid.
    if (row < 0) {
        const std::wstring number = std::to_wstring(m_list.GetItemCount() + 1);
        row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, m_list.GetItemCount(), number.c_str(), 0, 0, 0,
                                reinterpret_cast<LPARAM>(new LineageRowData(data)));
        if (row < 0) return;
    } else if (auto* stored = reinterpret_cast<LineageRowData*>(m_list.GetItemData(row))) {
        *stored = data;
    }
    const std::wstring label =
        IndentFor(data.startGeneration) +
        FormatLineageLabel(*m_context.db, m_context.Layout(), data.volumeId, data.startGeneration, text);
    // Column 0 holds the running number and is not rewritten here, hence the offset c + 1 below.
    // In Su style the people cell stays blank.
    const std::wstring cells[7] = {label,
                                   GetLineageMarginTitle(text, false),
                                   GetLineageTopTitle(text),
                                   GetLineageTocTitle(text, false),
                                   GetLineagePrefix(text),
                                   GetLineageSuffix(text),
                                   m_context.IsSuStyle() ? std::wstring() : std::to_wstring(data.people)};
    for (int c = 0; c < 7; ++c) m_list.SetItemText(row, c + 1, cells[c].c_str());
}

// Rebuilds the list from the table. Emptying the control makes it send a delete notification for
// the old rows, and OnDeleteItem frees their data there. The refill also clears m_editing without
// touching m_pending, so callers must have settled the pending transaction first.
void LineageManagerDialog::FillLineageList() {
    ::SendMessageW(m_list.Hwnd(), LVM_DELETEALLITEMS, 0, 0);
    // A lineage without a head person (sx_zhi of 0 or less) is not listed.
    std::wstring where = L"sx_zhi>0";
    if (m_context.familyTreeMode) where += L" AND sx_book=" + std::to_wstring(m_host.currentVolumeId);
    BoundQuery rows(*m_context.db,
                    L"SELECT sx_id,sx_zhi,sx_shi,sx_book,sx_peoples,sx_yi,sx_name FROM %s WHERE %s "
                    L"ORDER BY sx_book,sx_prnord",
                    m_context.LineageTable(), where.c_str());
    while (rows.Next()) {
        LineageRowData data;
        data.lineageId = rows.Int(0);
        data.head = rows.Int(1);
        data.startGeneration = rows.Int(2);
        data.volumeId = rows.Int(3);
        data.people = rows.Int(4);
        // sx_yi otherwise holds the head of another lineage, which is why the merges redirect it;
        // -1 marks a lineage with no such link.
        data.founded = rows.Int(5) == -1;
        SetLineageRow(-1, data, rows.Text(6));
    }
    // No row is selected after a refill, so these commands wait for OnSelectionChanged, and Save
    // waits for the next BeginLineageEdit.
    for (int id :
         {IDC_LM_CHANGE_GENERATION, IDC_LM_MERGE, IDC_LM_UP, IDC_LM_DOWN, IDC_LM_EDIT, IDC_LM_SAVE, IDC_LM_DELETE})
        Enable(id, false);
    m_orderChanged = false;
    m_editing = false;
}

// Each hit is the starting point of the next search, beginning at -1, so the rows come out in
// ascending order. The merges rely on this when they remove rows from the end.
std::vector<int> LineageManagerDialog::SelectedRows() const {
    std::vector<int> rows;
    for (int i = -1;;) {
        i = static_cast<int>(::SendMessageW(m_list.Hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        if (i < 0) break;
        rows.push_back(i);
    }
    return rows;
}

void LineageManagerDialog::OnSelectionChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // The control sends this notification for text changes too; only a state change can alter the
    // selection.
    if (!(change->uChanged & LVIF_STATE)) return;
    const std::vector<int> rows = SelectedRows();
    const bool one = rows.size() == 1, some = !rows.empty();
    Enable(IDC_LM_UP, some);
    Enable(IDC_LM_DOWN, some);
    Enable(IDC_LM_EDIT, one);
    Enable(IDC_LM_DELETE, one);
    bool changeGeneration = false;
    if (one) {
        const LineageRowData* row = Row(rows[0]);
        // Changing the generation is offered for a lineage that stands on its own, except that of
        // person 1, and only if the member found first has no father.
        if (row && row->founded && row->head != 1) {
            BoundQuery first(*m_context.db, L"SELECT sb_fuid FROM %s WHERE %s=?1 LIMIT 1", m_context.Table().c_str(),
                             m_context.LineageColumn());
            first.Bind(1, row->lineageId);
            // A lineage without members also qualifies. The test for a row comes first, so the
            // father id is read only when there is one.
            changeGeneration = !first.Next() || first.Int(0) == -1;
        }
    }
    Enable(IDC_LM_CHANGE_GENERATION, changeGeneration);
    // A merge needs two or more rows that all start at the same generation: starts of 11 and 11
    // pass, 11 and 16 do not. Among the automatic lineages, one that stands on its own also rules
    // it out.
    bool merge = rows.size() > 1;
    for (int r : rows) {
        const LineageRowData* row = Row(r);
        if (!row || row->startGeneration != Row(rows[0])->startGeneration ||
            (!m_context.UsesOldLineageColumn() && row->founded))
            merge = false;
    }
    Enable(IDC_LM_MERGE, merge);
}

void LineageManagerDialog::OnDoubleClick(NMHDR*, LRESULT*) {
    if (SelectedRows().size() == 1) OnEdit();
}

// The single place where row data is freed. It runs for one removed row, for a refill and for the
// final clearing, so handlers that remove rows must not delete the data themselves.
void LineageManagerDialog::OnDeleteItem(NMHDR* header, LRESULT*) {
    delete reinterpret_cast<LineageRowData*>(reinterpret_cast<const NMLISTVIEW*>(header)->lParam);
}

// Opens the outer transaction at the first change and returns at once for later ones. m_editing is
// set only after the transaction is open, so while it is true m_pending can be used. On false
// nothing was begun and the caller has to stop before writing.
bool LineageManagerDialog::BeginLineageEdit() {
    if (m_editing) return true;
    auto pending = std::make_unique<KTransaction>(*m_context.db);
    if (!pending->IsOpen()) return false;
    m_pending = std::move(pending);
    m_editing = true;
    Enable(IDC_LM_SAVE, true);
    // The reset, the revoke and the switch commit independently of the pending edit, so they stay
    // off until EnableCommandsAfterSave decides about them again.
    for (int id : {IDC_LM_RESET, IDC_LM_REVOKE, IDC_LM_INSERT, IDC_LM_OLD_ARRANGEMENT}) Enable(id, false);
    return true;
}

// Ends the savepoint of one change. A failed commit falls through to the same rollback as a failed
// step. Only this change is undone: what earlier handlers did stays in the pending transaction and
// can still be saved.
bool LineageManagerDialog::FinishEdit(KTransaction& edit, bool ok) {
    if (ok && edit.Commit()) return true;
    edit.Rollback();
    AppMessageBox(kUpdateFailed, MB_OK | MB_ICONWARNING);
    return false;
}

// ---- 编辑 ----------------------------------------------------------------------------------

void LineageManagerDialog::OnEdit() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    LineageRowData data = *Row(rows[0]);
    KDatabase& db = *m_context.db;
    std::wstring text, memo;
    {
        BoundQuery q(db, L"SELECT sx_name,sx_memo FROM %s WHERE sx_id=?1", m_context.LineageTable());
        q.Bind(1, data.lineageId);
        if (q.Next()) {
            text = q.Text(0);
            memo = q.Text(1);
        }
    }
    LineageInfoDialog dialog(&text, &memo);
    // The transaction is opened only after OK, so a cancelled dialog leaves the window without a
    // pending edit.
    if (dialog.Run(L"修改世系信息") != IDOK || !BeginLineageEdit()) return;
    KTransaction edit(db, KTransaction::Savepoint);
    BoundQuery write(db, L"UPDATE %s SET sx_name=?1,sx_memo=?2 WHERE sx_id=?3", m_context.LineageTable());
    write.Bind(1, text).Bind(2, memo).Bind(3, data.lineageId);
    bool ok = edit.IsOpen() && write.Run();
    // The lineage headed by person 1 has its name in more places: the plain name in the config
    // table and, if there are old lineages, the packed name in the lineage table not in use. They
    // change in the same savepoint, so the name stays the same in both arrangements.
    if (ok && data.head == 1) {
        BoundQuery founder(db, L"UPDATE [config] SET [始祖世系名称]=?1");
        founder.Bind(1, GetLineagePlainName(text));
        ok = founder.Run();
        if (ok && m_context.hasOldLineages) {
            BoundQuery other(db, L"UPDATE %s SET sx_name=?1 WHERE sx_yi=-1 AND sx_zhi=1",
                             m_context.UsesOldLineageColumn() ? L"[tblShiXi]" : L"[tblYuanXi]");
            other.Bind(1, text);
            ok = other.Run();
        }
    }
    // The row is rewritten only after the savepoint is committed, so the list does not show a name
    // that was undone.
    if (!FinishEdit(edit, ok)) return;
    m_namesChanged = true;
    SetLineageRow(rows[0], data, text);
}

// ---- 合并世系 ----------------------------------------------------------------------------

void LineageManagerDialog::OnMerge() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() < 2) return;
    // The two sets differ in table and person column, and also in who survives: for old lineages
    // the user picks the target, while automatic ones go into the first selected row under a newly
    // entered name.
    if (m_context.UsesOldLineageColumn())
        MergeOldLineages(rows);
    else
        MergeLineages(rows);
}

void LineageManagerDialog::MergeOldLineages(const std::vector<int>& rows) {
    std::vector<MergeLineageRow> choices;
    for (int r : rows) {
        const LineageRowData* row = Row(r);
        choices.push_back({row->lineageId, row->volumeId, row->startGeneration, m_list.GetItemText(r, 1).GetString()});
    }
    MergeOldLineageDialog dialog(*m_context.db, m_context.Layout(), choices);
    if (dialog.Run() != IDOK || !BeginLineageEdit()) return;
    KDatabase& db = *m_context.db;
    const std::wstring t = m_context.Table();
    int targetRow = -1;
    // The dialog answers with a lineage id, which is turned back into a list row here; if no
    // selected row has it, the merge stops before any write.
    for (int r : rows)
        if (Row(r)->lineageId == dialog.chosen.lineageId) targetRow = r;
    if (targetRow < 0) return;
    LineageRowData target = *Row(targetRow);
    KTransaction edit(db, KTransaction::Savepoint);
    bool ok = edit.IsOpen();
    // The new count is the sum of the stored counts, so 12, 5 and 3 people give 20; nobody is
    // counted again in the person table.
    int total = target.people;
    std::vector<int> gone;
    for (int r : rows) {
        const LineageRowData* row = Row(r);
        if (r == targetRow || !ok) continue;
        total += row->people;
        // The order matters: first the members move to the target, then the lineages hanging from
        // the absorbed head are linked to the target's head, and only then does the row go, when
        // nothing updated here refers to it any more. One failed step makes the loop skip the
        // remaining rows.
        ok = db.ExecF(L"UPDATE %s SET sb_yxid=%d,sb_shizu=%d WHERE sb_yxid=%d", t.c_str(), target.lineageId,
                      target.lineageId, row->lineageId) &&
             db.ExecF(L"UPDATE [tblYuanXi] SET sx_yi=%d WHERE sx_yi=%d", target.head, row->head) &&
             DeleteLineageRow(m_context, true, row->lineageId);
        gone.push_back(r);
    }
    ok = ok && db.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=%d WHERE sx_id=%d", total, target.lineageId);
    if (!FinishEdit(edit, ok)) return;
    m_namesChanged = true;
    target.people = total;
    if (!m_context.IsSuStyle()) m_list.SetItemText(targetRow, 7, std::to_wstring(total).c_str());
    // The target's data is updated before any row is removed, because a removal above it would
    // shift targetRow.
    if (auto* stored = reinterpret_cast<LineageRowData*>(m_list.GetItemData(targetRow))) *stored = target;
    // Rows go from the highest index down, since each removal moves the later ones up: with rows 2
    // and 5, removing 2 first would turn 5 into 4.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        ::SendMessageW(m_list.Hwnd(), LVM_DELETEITEM, static_cast<WPARAM>(*it), 0);
}

void LineageManagerDialog::MergeLineages(const std::vector<int>& rows) {
    std::wstring text, memo;
    LineageInfoDialog dialog(&text, &memo);
    if (dialog.Run(L"请输入合并后的世系信息") != IDOK || !BeginLineageEdit()) return;
    KDatabase& db = *m_context.db;
    const std::wstring t = m_context.Table();
    // The topmost selected row survives with its id, head and start generation; name and memo are
    // replaced by what the user entered.
    LineageRowData target = *Row(rows[0]);
    KTransaction edit(db, KTransaction::Savepoint);
    BoundQuery name(db, L"UPDATE [tblShiXi] SET sx_name=?1,sx_memo=?2 WHERE sx_id=?3");
    name.Bind(1, text).Bind(2, memo).Bind(3, target.lineageId);
    bool ok = edit.IsOpen() && name.Run();
    int total = target.people;
    for (size_t k = 1; k < rows.size() && ok; ++k) {
        const LineageRowData* row = Row(rows[k]);
        total += row->people;
        // As with the old lineages, members and linked lineages are moved before the emptied row
        // is deleted. The condition in the loop head stops at the first failure, and FinishEdit
        // then undoes the rows already merged together with the new name.
        ok = db.ExecF(L"UPDATE %s SET sb_sxid=%d WHERE sb_sxid=%d", t.c_str(), target.lineageId, row->lineageId) &&
             db.ExecF(L"UPDATE [tblShiXi] SET sx_yi=%d WHERE sx_yi=%d", target.head, row->head) &&
             DeleteLineageRow(m_context, false, row->lineageId);
    }
    ok = ok && db.ExecF(L"UPDATE [tblShiXi] SET sx_peoples=%d WHERE sx_id=%d", total, target.lineageId);
    if (!FinishEdit(edit, ok)) return;
    m_namesChanged = true;
    target.people = total;
    SetLineageRow(rows[0], target, text);
    // Going down keeps the remaining indexes valid, and stopping at 1 spares the target in
    // rows[0]. OnMerge guarantees at least two rows, so the unsigned start value is 1 or more.
    for (size_t k = rows.size() - 1; k >= 1; --k)
        ::SendMessageW(m_list.Hwnd(), LVM_DELETEITEM, static_cast<WPARAM>(rows[k]), 0);
}

// ---- 删除世系 ----------------------------------------------------------------------------

void LineageManagerDialog::OnDelete() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    const LineageRowData data = *Row(rows[0]);
    // The lineage headed by person 1 is the root of the genealogy and is refused before any
    // transaction is opened.
    if (data.head == 1) {
        AppMessageBox(L"始祖世系不能删除！", MB_OK | MB_ICONERROR);
        return;
    }
    KDatabase& db = *m_context.db;
    const std::wstring t = m_context.Table();
    const wchar_t* column = m_context.LineageColumn();
    // Pairs each child c with his father f and counts children outside this lineage whose father
    // is inside it. For a lineage starting at generation 11, a son in generation 16 who belongs to
    // another lineage blocks the deletion, since he would lose his father.
    if (db.QueryIntF(L"SELECT COUNT(*) FROM %s c JOIN %s f ON c.sb_fuid=f.sb_id WHERE f.%s=%d AND c.%s<>%d AND "
                     L"c.sb_shi>%d",
                     t.c_str(), t.c_str(), column, data.lineageId, column, data.lineageId, data.startGeneration) > 0) {
        AppMessageBox(L"此世系有后代世系，无法删除！", MB_OK | MB_ICONERROR);
        return;
    }
    if (!BeginLineageEdit()) return;
    KTransaction edit(db, KTransaction::Savepoint);
    bool ok = edit.IsOpen();
    std::vector<int> members;
    {
        // The ids are collected before the first deletion, so the query does not run over a table
        // that is being changed.
        BoundQuery q(db, L"SELECT sb_id FROM %s WHERE %s=?1 ORDER BY sb_id DESC", t.c_str(), column);
        q.Bind(1, data.lineageId);
        while (q.Next()) members.push_back(q.Int(0));
        // Next also ends the loop when reading fails; this check keeps a partial list from passing
        // as the complete one.
        ok = ok && q.Ok();
    }
    for (int id : members) {
        if (!ok) break;
        // A member may have gone already with his father's subtree.
        if (db.QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_id=%d", t.c_str(), id) == 0) continue;
        ok = DeletePerson(m_context, id, true, true);
    }
    // An automatic lineage is named after ancestors outside it: its row
    // stays when its last member goes, and goes here.
    const bool oldSet = m_context.UsesOldLineageColumn();
    // The row may have gone with its last member, so it is looked for first. The id is passed in
    // the place of the lineage set in use, and the other place gets -1.
    if (ok && db.QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sx_id=%d", m_context.LineageTable(), data.lineageId) > 0)
        ok = DeleteEmptyLineages(m_context, oldSet ? data.lineageId : -1, oldSet ? -1 : data.lineageId);
    if (!FinishEdit(edit, ok)) return;
    ::SendMessageW(m_list.Hwnd(), LVM_DELETEITEM, static_cast<WPARAM>(rows[0]), 0);
    m_namesChanged = true;
}

// ---- 更改世数 ----------------------------------------------------------------------------

void LineageManagerDialog::OnChangeGeneration() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    // Remembered because a cancel may take down only a transaction opened for this dialog, not one
    // that holds earlier unsaved changes.
    const bool wasEditing = m_editing;
    if (!BeginLineageEdit()) return;
    KDatabase& db = *m_context.db;
    LineageGeneration lineage{Row(rows[0])->lineageId, Row(rows[0])->startGeneration};
    int result = IDCANCEL;
    {
        // The dialog runs inside its own savepoint. The block ends that savepoint before the code
        // below may roll back the outer transaction around it.
        KTransaction edit(db, KTransaction::Savepoint);
        ChangeGenerationDialog dialog(m_context);
        result = edit.IsOpen() ? dialog.Run(&lineage) : IDCANCEL;
        if (result == IDOK) {
            // A commit that fails is handled like a cancel from here on, so the list is left as it
            // was.
            if (!FinishEdit(edit, true)) result = IDCANCEL;
        } else {
            edit.Rollback();
        }
    }
    if (result != IDOK) {
        if (!wasEditing) {
            // Nothing was changed: the transaction opened for the dialog goes.
            m_pending->Rollback();
            m_pending.reset();
            m_editing = false;
            Enable(IDC_LM_SAVE, false);
            EnableCommandsAfterSave();
        }
        return;
    }
    m_structureChanged = true;
    // The change can reach other lineages than the selected one, so every row compares its
    // generation with the table and only those that differ are touched.
    for (int r = 0, n = m_list.GetItemCount(); r < n; ++r) {
        auto* row = reinterpret_cast<LineageRowData*>(m_list.GetItemData(r));
        if (!row) continue;
        const int now = db.QueryIntF(L"SELECT sx_shi FROM %s WHERE sx_id=%d", m_context.LineageTable(), row->lineageId);
        if (now == row->startGeneration) continue;
        row->startGeneration = now;
        std::wstring label = m_list.GetItemText(r, 1).GetString();
        // Takes off the old indent before the new one is added: with a first generation of 1,
        // going from 11 to 16 replaces four blanks by six. A label of blanks alone is erased
        // whole, as npos is no usable length.
        label.erase(0,
                    label.find_first_not_of(L' ') == std::wstring::npos ? label.size() : label.find_first_not_of(L' '));
        m_list.SetItemText(r, 1, (IndentFor(now) + label).c_str());
    }
}

// ---- 撤销另立世系 --------------------------------------------------------------------------

void LineageManagerDialog::OnRevokeSplit() {
    // The revoke commits its own transaction and rebuilds automatic lineages, so it runs neither
    // during a pending edit nor under the old arrangement.
    if (m_editing || m_context.UsesOldLineageColumn()) return;
    RevokeSplitDialog dialog(m_context, m_host.runFind);
    if (dialog.Run() != IDOK) return;
    KDatabase& db = *m_context.db;
    KBusyWnd busy;
    busy.Show(true, L"正在撤销另立世系，请稍候...");
    // Paired with ReleaseLineageTitles below. Between the two, failures and a cancel only set ok
    // to false and never return, so the release is always reached.
    AcquireLineageTitles(m_context, false);
    bool ok = false;
    {
        KTransaction unit(db);
        // The dialog supplies both statements as text. They run inside the unit, and the people
        // who then have sb_sxid 0 are the ones to be placed again.
        ok = unit.IsOpen() && db.Exec(dialog.clearPersons.c_str()) && db.Exec(dialog.deleteLineages.c_str());
        std::vector<std::pair<int, int>> detached;
        {
            BoundQuery q(db, L"SELECT sb_id,sb_shi FROM [tblShiBiao] WHERE sb_sxid=0 ORDER BY sb_prnord");
            while (ok && q.Next()) detached.push_back({q.Int(0), q.Int(1)});
        }
        // The loop reads and writes tblShiBiao by name, so the helpers get a copy of the context
        // that points at the same table, whatever table the window works on.
        LinkingContext main = m_context;
        main.table = L"tblShiBiao";
        for (const auto& [id, generation] : detached) {
            if (!ok) break;
            busy.Pump();
            // A cancel counts as a failure: the commit is skipped, and the people placed so far
            // are not kept.
            if (busy.IsCancelled()) {
                ok = false;
                break;
            }
            // A person the walk above already placed keeps his lineage.
            if (db.QueryIntF(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=%d", id) != 0) continue;
            int shizu = 0;
            const int lineage = FindOrCreatePersonLineage(main, generation, id, shizu, 0);
            // A lineage id of 0 or less means none was found or created and stops the whole
            // revoke. The person's own row is written before PropagateLineage starts from him, and
            // that walk is why later entries of the list may already have a lineage.
            ok = lineage > 0 &&
                 db.ExecF(L"UPDATE [tblShiBiao] SET sb_sxid=%d,sb_shizu=%d WHERE sb_id=%d", lineage, shizu, id) &&
                 PropagateLineage(main, generation, id, &busy);
        }
        // People have moved between lineages, so the stored counts are taken anew from the person
        // table instead of being adjusted.
        ok = ok && db.Exec(
                       L"UPDATE [tblShiXi] SET sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] WHERE "
                       L"sb_sxid=sx_id) WHERE sx_zhi>0 OR sx_yi>=0");
        // The revoked rows leave their places in the print order: the rest
        // close up (ties, if any, by id).
        ok = ok && db.Exec(
                       L"UPDATE [tblShiXi] SET sx_prnord=(SELECT COUNT(*) FROM [tblShiXi] b WHERE b.sx_prnord>=1 "
                       L"AND (b.sx_prnord<[tblShiXi].sx_prnord OR (b.sx_prnord=[tblShiXi].sx_prnord AND "
                       L"b.sx_id<=[tblShiXi].sx_id))) WHERE sx_prnord>=1");
        ok = ok && unit.Commit();
    }
    ReleaseLineageTitles();
    busy.Close();
    if (!ok) AppMessageBox(L"撤销另立世系没有完成，世系没有改变！", MB_OK | MB_ICONWARNING);
    // Or-ed so that a failed attempt does not erase a change noted earlier.
    m_structureChanged = m_structureChanged || ok;
    FillLineageList();
    EnableCommandsAfterSave();
}

// ---- 复位世系 ----------------------------------------------------------------------------

void LineageManagerDialog::OnReset() {
    if (m_editing || m_context.UsesOldLineageColumn()) return;
    KDatabase& db = *m_context.db;
    bool ok = true;
    // With no fixed number of generations per lineage the rules dialog is skipped: one question,
    // then a reset of everything, which is what the scope -1 stands for. Other scopes are volume
    // ids.
    if (m_context.generationsPerLineage == 0) {
        if (AppMessageBox(L"您确定要对世系进行复位吗？", MB_YESNO | MB_ICONWARNING) != IDYES) return;
        ok = ResetLineages(m_context, -1);
    } else {
        ResetLineageDialog rules(m_context, LineageBlockSize(m_context));
        if (rules.Run() != IDOK) return;
        KString question;
        if (rules.Scope() == -1)
            question = L"复位世系的话将会清除世系的设置，并且需要重新分卷。您确定要继续吗？";
        else
            question.Format(L"您确定要重新复位“%s”吗？", GetVolumeName(db, rules.Scope()).c_str());
        if (AppMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
        // The rules and the lineages they name change together or not at all.
        KTransaction unit(db);
        // The chain stops at the first false, so the commit is reached only when the rules were
        // written and the lineages rebuilt.
        ok = unit.IsOpen() && rules.WriteNamingRules() && ResetLineages(m_context, rules.Scope()) && unit.Commit();
    }
    if (!ok) AppMessageBox(L"复位世系没有完成，世系没有改变！", MB_OK | MB_ICONWARNING);
    m_structureChanged = m_structureChanged || ok;
    FillLineageList();
    EnableCommandsAfterSave();
}

// ---- 按老谱世系进行编排 -------------------------------------------------------------------

void LineageManagerDialog::OnSwitchArrangement() {
    if (m_context.familyTreeMode || !m_context.layout) return;
    const bool on = ::IsDlgButtonChecked(Hwnd(), IDC_LM_OLD_ARRANGEMENT) == BST_CHECKED;
    // The check box already shows the wanted state when this handler runs, so each way out without
    // a switch has to set the mark back.
    if (m_editing || on == m_context.oldLineageArrangement) {
        ::CheckDlgButton(Hwnd(), IDC_LM_OLD_ARRANGEMENT, m_context.oldLineageArrangement ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    if (AppMessageBox(on ? L"您确定要使用老谱世系吗？" : L"您确定将让系统自动管理世系吗？",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        ::CheckDlgButton(Hwnd(), IDC_LM_OLD_ARRANGEMENT, on ? BST_UNCHECKED : BST_CHECKED);
        return;
    }
    LayoutSettings& layout = *m_context.layout;
    // Rolling back the transaction restores the database but not these objects in memory, so both
    // are copied before the first change and put back after a failure.
    const LayoutSettings before = layout;
    const LinkingContext contextBefore = m_context;
    KDatabase& db = *m_context.db;
    bool ok = false;
    {
        KTransaction unit(db);
        if (on) {
            layout.Set(layout::kOldGenealogyMode, true);
            // The number in use is put aside before the old book's number replaces it. With 5 in
            // use and 8 in the old book, 5 is kept and 8 takes effect; switching back restores 5
            // and clears the kept value to 0.
            layout.Set(layout::kNormalGenerationsPerLineage, layout.Get(layout::kGenerationsPerLineage));
            layout.Set(layout::kGenerationsPerLineage, layout.Get(layout::kOldBookGenerationsPerLineage));
        } else {
            layout.Set(layout::kOldGenealogyMode, false);
            layout.Set(layout::kGenerationsPerLineage, layout.Get(layout::kNormalGenerationsPerLineage));
            layout.Set(layout::kNormalGenerationsPerLineage, static_cast<std::uint8_t>(0));
        }
        const std::uint8_t perLineage = layout.Get(layout::kGenerationsPerLineage);
        // The chart follows the lineage length, but 0 would leave it without generations, so 5 is
        // used then.
        layout.Set(layout::kGenerationsPerChart, static_cast<std::uint8_t>(perLineage ? perLineage : 5));
        ok = unit.IsOpen() && m_host.saveLayout && m_host.saveLayout(layout);
        // The context is read again from the changed layout, but only the two fields that depend
        // on the arrangement are taken over. This comes before ResetLineages, which receives this
        // context.
        const LinkingContext switched = LinkingContext::Read(db, m_context.table.GetString(), layout);
        m_context.oldLineageArrangement = switched.oldLineageArrangement;
        m_context.generationsPerLineage = switched.generationsPerLineage;
        // For the old arrangement it is enough to copy each person's old lineage id into sb_shizu;
        // on the way back the automatic lineages are rebuilt completely.
        if (on)
            ok = ok && db.ExecF(L"UPDATE %s SET sb_shizu=sb_yxid", m_context.Table().c_str());
        else
            ok = ok && ResetLineages(m_context, -1);
        ok = ok && unit.Commit();
    }
    if (!ok) {
        layout = before;
        m_context = contextBefore;
        ::CheckDlgButton(Hwnd(), IDC_LM_OLD_ARRANGEMENT, on ? BST_UNCHECKED : BST_CHECKED);
        AppMessageBox(L"世系编排方式没有改变：保存设置时出错！", MB_OK | MB_ICONWARNING);
        return;
    }
    // The host hears of the switch only after the commit, when settings, context and tables agree.
    if (m_host.arrangementChanged) m_host.arrangementChanged(on);
    m_structureChanged = true;
    FillLineageList();
    EnableCommandsAfterSave();
}

// ---- 查找, 上移, 下移 ------------------------------------------------------------------------

void LineageManagerDialog::OnFind() {
    if (m_host.runFind) {
        const std::vector<int> rows = SelectedRows();
        // Hands over the first selected row as the position, or -1 without a selection.
        m_host.runFind(Hwnd(), rows.empty() ? -1 : rows[0], -1, -1);
    }
    ::SetFocus(m_list.Hwnd());
}

// Searches the labels below the given position without regard to case and returns the row found or
// -1. Position -1 begins at row 0, and the search does not wrap around at the end.
LRESULT LineageManagerDialog::OnFindNext(WPARAM position, LPARAM text) {
    const auto* wanted = reinterpret_cast<const wchar_t*>(text);
    if (!wanted) return -1;
    const std::wstring needle = Lower(wanted);
    for (int i = static_cast<int>(position) + 1, n = m_list.GetItemCount(); i >= 0 && i < n; ++i) {
        if (Lower(m_list.GetItemText(i, 1).GetString()).find(needle) == std::wstring::npos) continue;
        // Item -1 addresses all rows, so the old selection is cleared first and the hit is the
        // only one left selected.
        m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ::SendMessageW(m_list.Hwnd(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), FALSE);
        return i;
    }
    return -1;
}

// Moves rows in the list only; the new order reaches the table in OnSave. The move is tried first,
// so a selection that cannot go further up opens no transaction.
void LineageManagerDialog::OnMoveUp() {
    if (m_list.MoveSelectionUp(false) && BeginLineageEdit()) m_orderChanged = true;
    ::SetFocus(m_list.Hwnd());
}

void LineageManagerDialog::OnMoveDown() {
    if (m_list.MoveSelectionDown(false) && BeginLineageEdit()) m_orderChanged = true;
    ::SetFocus(m_list.Hwnd());
}

// ---- 保存, 退出 --------------------------------------------------------------------------

void LineageManagerDialog::OnSave() {
    if (!m_editing) return;
    KDatabase& db = *m_context.db;
    bool ok = true;
    // Print order follows the list from top to bottom, row 0 getting 1. Because every listed row
    // is rewritten, it is done once here and not at each move. The savepoint must be finished
    // before the outer transaction commits.
    if (m_orderChanged) {
        KTransaction edit(db, KTransaction::Savepoint);
        ok = edit.IsOpen();
        for (int r = 0, n = m_list.GetItemCount(); r < n && ok; ++r)
            ok = db.ExecF(L"UPDATE %s SET sx_prnord=%d WHERE sx_id=%d", m_context.LineageTable(), r + 1,
                          Row(r)->lineageId);
        ok = ok && db.ExecF(
                       L"UPDATE %s SET sb_turnnextbkpg=0,sb_turnbackbkpg=0,sb_dropsxtnextbkpg=0,"
                       L"sb_dropsxtbackbkpg=0 WHERE sb_id=1",
                       m_context.Table().c_str());
        ok = ok && edit.Commit();
    }
    ok = ok && m_pending->Commit();
    if (!ok) {
        // What cannot be committed is rolled back whole: the list shows the table again.
        m_pending->Rollback();
        AppMessageBox(L"保存世系的修改失败，所作的修改已撤销！", MB_OK | MB_ICONWARNING);
    }
    m_pending.reset();
    // Done after success and failure alike, once the transaction is settled, so the names are read
    // from what the database really holds.
    ReloadLineageTitleNames(m_context);
    m_editing = false;
    m_orderChanged = false;
    Enable(IDC_LM_SAVE, false);
    EnableCommandsAfterSave();
    if (!ok) {
        FillLineageList();
        return;
    }
    // A changed name counts for the host only once it is committed; until then m_namesChanged
    // keeps it apart, and OnExit can drop it along with the edit.
    if (m_namesChanged) m_structureChanged = true;
    m_namesChanged = false;
}

void LineageManagerDialog::OnExit() {
    if (m_editing) {
        // Any answer but yes keeps the window open with the pending edit untouched. After a yes
        // the rollback comes before Close, so the host's callback does not see discarded changes.
        if (AppMessageBox(L"您确定要放弃所作的设置吗？", MB_YESNO | MB_ICONWARNING) != IDYES) return;
        m_pending->Rollback();
        m_pending.reset();
        m_editing = false;
        m_namesChanged = false;
    }
    Close(IDCANCEL);
}

void LineageManagerDialog::OnOK() {}  // Return in the list closes nothing

void LineageManagerDialog::OnCancel() { OnExit(); }

// Reports to the host once, however many changes were made, and before the dialog ends. Family
// tree mode sends no report.
void LineageManagerDialog::Close(int code) {
    if (m_structureChanged && !m_context.familyTreeMode && m_host.lineagesChanged) m_host.lineagesChanged();
    EndDialog(code);
}

void LineageManagerDialog::OnDestroyDialog() {
    // Catches a window that is destroyed while an edit is still pending: what was not saved is
    // rolled back.
    if (m_pending) {
        m_pending->Rollback();
        m_pending.reset();
    }
    ::SendMessageW(m_list.Hwnd(), LVM_DELETEALLITEMS, 0, 0);
    // Detached only after the rows are cleared, because the clearing goes through m_list's window
    // and frees the row data.
    m_list.Detach();
    Default();
}
