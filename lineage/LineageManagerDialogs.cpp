/*
 * Shows modal dialogs whose OnOK checks the input, keeps the window open with a message while it
 * is unusable, and stores the result before EndDialog(IDOK), for the caller to read after DoModal
 * returns. List items carry a row index or a lineage id as item data, so a choice is not parsed
 * back from its label. Of the code here only the generation change writes to the database: it
 * shifts whole subtrees, then rereads the lineages' generations from their heads, in one
 * transaction. The revoke dialog merely builds its SQL.
 */
#include "lineage/LineageManagerDialogs.h"

#include "entry/DataEntryDialog.h"
#include "entry/EntryResources.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/detail/ListBoxItems.h"
#include "textengine/LinkingContext.h"
#include "textengine/BoundQuery.h"

#include <cwctype>
#include <unordered_set>

namespace {

using lineage::detail::AddListItem;
using lineage::detail::ListItemText;

HWND LineageList(HWND dialog) { return ::GetDlgItem(dialog, IDC_LINEAGE_CHOICE_LIST); }

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The number typed into the edit when it is 1 .. maximum; else 0.
int TypedInRange(HWND dialog, int id, UINT maximum) {
    // GetDlgItemInt clears this flag for empty, non-numeric or overflowing text. Zero can stand
    // for failure in the result because it lies outside the accepted range.
    BOOL numeric = FALSE;
    const UINT typed = ::GetDlgItemInt(dialog, id, &numeric, FALSE);
    return numeric && typed > 0 && typed <= maximum ? static_cast<int>(typed) : 0;
}

// The number typed into the edit when it is 1 .. maximum; else -1, with the
// balloon at the edit.
int TypedNumber(HWND dialog, int id, UINT maximum, const wchar_t* balloon) {
    if (const int typed = TypedInRange(dialog, id, maximum)) return typed;
    KBalloonTip::Show(::GetDlgItem(dialog, id), balloon, 0);
    return -1;
}

// The largest value that still fits an int, so the cast in TypedInRange cannot turn a typed number
// negative.
constexpr UINT kAnyGeneration = 0x7FFFFFFF;

}  // namespace

// ---- the generation of a subtree -----------------------------------------------------

bool ShiftSubtreeGeneration(const LinkingContext& c, int personId, int delta) {
    // An explicit stack replaces recursion, so a very deep line of descent cannot exhaust the call
    // stack.
    std::vector<int> pending{personId};
    std::unordered_set<int> seen;
    while (!pending.empty()) {
        const int id = pending.back();
        pending.pop_back();
        // A person reached twice is skipped; otherwise he would move by twice the delta, and a
        // cycle would never end.
        if (!seen.insert(id).second) continue;
        // The shift is relative, so distances inside the subtree stay as they were: with delta 3,
        // a father at 5 and his son at 6 become 8 and 9.
        BoundQuery shift(*c.db, L"UPDATE %s SET sb_shi=sb_shi+?1 WHERE sb_id=?2", c.Table().c_str());
        shift.Bind(1, delta).Bind(2, id);
        if (!shift.Run()) return false;
        BoundQuery children(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1", c.Table().c_str());
        children.Bind(1, id);
        while (children.Next()) pending.push_back(children.Int(0));
        // Next() also ends the loop when reading fails, so Ok() must tell that from the last
        // child. On false, part of the subtree has already moved, and the caller has to undo its
        // transaction.
        if (!children.Ok()) return false;
    }
    return true;
}

// ---- 264 更改世数 ------------------------------------------------------------------------

int ChangeGenerationDialog::Run(LineageGeneration* lineage) {
    // Set before DoModal because OnInitDialog already reads it. The caller's struct must live
    // until the dialog closes.
    m_lineage = lineage;
    return DoModal(IDD_CHANGE_GENERATION, reinterpret_cast<LPARAM>(lineage));
}

bool ChangeGenerationDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    ::SetDlgItemInt(Hwnd(), IDC_GENERATION_OLD, static_cast<UINT>(m_lineage->startGeneration), FALSE);
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_GENERATION_NEW));
    return false;  // the focus is set
}

// Blocks OK, Cancel and the edit while Apply works. Only a failure switches them on again, since
// success closes the dialog.
void ChangeGenerationDialog::EnableInputs(bool on) {
    for (int id : {IDOK, IDCANCEL, IDC_GENERATION_NEW}) ::EnableWindow(::GetDlgItem(Hwnd(), id), on);
}

void ChangeGenerationDialog::OnOK() {
    const int typed = TypedNumber(Hwnd(), IDC_GENERATION_NEW, 1000, L"请输入有效的世系起始世数！");
    if (typed < 0) return;
    EnableInputs(false);
    // An unchanged number skips the database and still ends with IDOK. Apply computes its delta
    // from the old startGeneration, so the struct may take the new value only afterwards.
    if (typed != m_lineage->startGeneration && !Apply(typed)) {
        EnableInputs(true);
        AppMessageBox(L"数据库更新失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    m_lineage->startGeneration = typed;
    EndDialog(IDOK);
}

// The persons of the lineage's first column and all their descendants move;
// the lineages take the generation of their heads again.
bool ChangeGenerationDialog::Apply(int newStart) {
    const LinkingContext& c = m_context;
    KTransaction unit(*c.db);
    if (!unit.IsOpen()) return false;
    // The ids are collected before anything moves, because the query selects by sb_shi, the very
    // column the shifts change.
    std::vector<int> firstColumn;
    {
        BoundQuery q(*c.db, L"SELECT sb_id FROM %s WHERE sb_shi=?1 AND %s=?2", c.Table().c_str(), c.LineageColumn());
        q.Bind(1, m_lineage->startGeneration).Bind(2, m_lineage->lineageId);
        while (q.Next()) firstColumn.push_back(q.Int(0));
        if (!q.Ok()) return false;
    }
    // Negative when the lineage moves up: from 5 to 2 gives -3.
    const int delta = newStart - m_lineage->startGeneration;
    for (int id : firstColumn)
        if (!ShiftSubtreeGeneration(c, id, delta)) return false;
    // Descendants who moved may head other lineages, so every row with a head is refreshed, not
    // just the edited one. This must follow the shifts, or it would copy the old generations.
    if (!c.db->ExecF(L"UPDATE [tblShiXi] SET sx_shi=(SELECT sb_shi FROM %s WHERE sb_id=sx_zhi) WHERE sx_zhi>0",
                     c.Table().c_str()))
        return false;
    if (c.hasOldLineages &&
        !c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_shi=(SELECT sb_shi FROM %s WHERE sb_id=sx_zhi) WHERE sx_zhi>0",
                     c.Table().c_str()))
        return false;
    // Each earlier return leaves the unit uncommitted, so the shifts and the lineage tables are
    // only kept together.
    return unit.Commit();
}

// ---- 1003 指定世数 -----------------------------------------------------------------------

bool GenerationInputDialog::OnInitDialog(LPARAM initParam) {
    // The edit stays blank for -1, the value that means no generation was given.
    if (generation != -1) ::SetDlgItemInt(Hwnd(), IDC_GENERATION_INPUT, static_cast<UINT>(generation), FALSE);
    return KDialog::OnInitDialog(initParam);
}

void GenerationInputDialog::OnOK() {
    const int typed = TypedNumber(Hwnd(), IDC_GENERATION_INPUT, kAnyGeneration, L"请输入有效的世数！");
    if (typed < 0) return;
    generation = typed;
    EndDialog(IDOK);
}

// ---- 175 合并老谱世系 --------------------------------------------------------------------

bool MergeOldLineageDialog::OnInitDialog(LPARAM initParam) {
    HWND list = LineageList(Hwnd());
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 18);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const MergeLineageRow& row = m_rows[i];
        // Strips the leading spaces, ordinary and ideographic, from the name as the list shows it.
        // A name of nothing but spaces becomes empty.
        const size_t first = row.name.find_first_not_of(L" \u3000");
        const std::wstring name = first == std::wstring::npos ? std::wstring() : row.name.substr(first);
        AddListItem(list, FormatLineageLabel(m_db, m_layout, row.volumeId, row.startGeneration, name),
                    static_cast<LPARAM>(i));
    }
    return KDialog::OnInitDialog(initParam);
}

void MergeOldLineageDialog::OnOK() {
    HWND list = LineageList(Hwnd());
    // LB_GETCURSEL gives LB_ERR, which is negative, when nothing is selected.
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) {
        KBalloonTip::Show(list, L"请从列表中选择要合并到哪个世系", 0);
        return;
    }
    // The item data is the index into m_rows stored at filling, so the lookup does not depend on
    // the item's position in the list.
    chosen = m_rows[static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, item, 0))];
    EndDialog(IDOK);
}

// ---- 292 撤销另立世系 --------------------------------------------------------------------

std::pair<std::wstring, std::wstring> RevokeSplitStatements(const std::vector<int>& lineageIds) {
    // Builds the comma list for both statements: ids 4 and 7 give "4,7". Only integers are
    // inserted, so no quoting is needed. OnOK refuses an empty selection before calling this.
    std::wstring ids;
    for (int id : lineageIds) {
        if (!ids.empty()) ids += L',';
        ids += std::to_wstring(id);
    }
    // The first column of a lineage: its start generation, the grandson heirs
    // (91, 92, 3000, 4000) one below it, the great-grandson heir (5000) two.
    std::wstring clear =
        L"UPDATE [tblShiBiao] SET sb_sxid=0,sb_shizu=0 WHERE sb_id IN (SELECT sb_id FROM [tblShiBiao] LEFT JOIN "
        L"[tblShiXi] ON sb_sxid=sx_id WHERE (sb_shi=sx_shi OR (sb_shi=sx_shi+1 AND sb_bei IN (91,92,3000,4000,5000)) "
        L"OR (sb_shi=sx_shi+2 AND sb_bei=5000)) AND sb_sxid IN (";
    // For a lineage starting at generation 10 this matches its persons at 10, those at 11 whose
    // sb_bei is 91, 92, 3000, 4000 or 5000, and those at 12 with 5000.
    clear += ids + L"))";
    // The order of the pair matters: the first statement joins tblShiXi to read sx_shi, so it
    // would match nobody once the rows are deleted.
    return {clear, L"DELETE FROM [tblShiXi] WHERE sx_id IN (" + ids + L")"};
}

K_BEGIN_MESSAGE_MAP(RevokeSplitDialog, KDialog)
    K_ON_BN_CLICKED(IDC_REVOKE_ALL, OnSelectAll)
    K_ON_BN_CLICKED(IDC_REVOKE_INVERT, OnInvert)
    K_ON_BN_CLICKED(IDC_REVOKE_NONE, OnSelectNone)
    K_ON_BN_CLICKED(IDC_REVOKE_FIND, OnFind)
    K_ON_MESSAGE(kFindNextMessage, OnFindNext)
K_END_MESSAGE_MAP()

bool RevokeSplitDialog::OnInitDialog(LPARAM initParam) {
    HWND list = LineageList(Hwnd());
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 18);
    // The sb_fuid test also drops lineages whose head is not found in tblShiBiao, because a
    // comparison with the join's NULL is not true. The item data is the lineage id itself, which
    // OnOK passes on directly.
    BoundQuery rows(*m_context.db,
                    L"SELECT sx_id,sx_book,sx_name,sx_shi FROM [tblShiXi] LEFT JOIN [tblShiBiao] ON sx_zhi=sb_id "
                    L"WHERE sx_yi=-1 AND sx_zhi>0 AND sx_id<>1 AND sb_fuid!=-1");
    while (rows.Next())
        AddListItem(list, FormatLineageLabel(*m_context.db, m_context.Layout(), rows.Int(1), rows.Int(3), rows.Text(2)),
                    rows.Int(0));
    return KDialog::OnInitDialog(initParam);
}

// Index -1 makes LB_SETSEL act on all items at once.
void RevokeSplitDialog::OnSelectAll() { ::SendMessageW(LineageList(Hwnd()), LB_SETSEL, TRUE, -1); }

void RevokeSplitDialog::OnSelectNone() { ::SendMessageW(LineageList(Hwnd()), LB_SETSEL, FALSE, -1); }

void RevokeSplitDialog::OnInvert() {
    HWND list = LineageList(Hwnd());
    for (int i = 0, n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        ::SendMessageW(list, LB_SETSEL, ::SendMessageW(list, LB_GETSEL, i, 0) > 0 ? FALSE : TRUE, i);
}

void RevokeSplitDialog::OnFind() {
    HWND list = LineageList(Hwnd());
    // The search starts at the caret item. The matching happens in OnFindNext, to which the
    // message map routes kFindNextMessage; without a runner only the focus moves.
    if (m_find) m_find(Hwnd(), static_cast<int>(::SendMessageW(list, LB_GETCARETINDEX, 0, 0)), -1, -1);
    ::SetFocus(list);
}

// The next item after the position whose text holds the search text, letter
// case ignored, becomes the only selected one.
LRESULT RevokeSplitDialog::OnFindNext(WPARAM position, LPARAM text) {
    const auto* wanted = reinterpret_cast<const wchar_t*>(text);
    if (!wanted) return -1;
    const std::wstring needle = Lower(wanted);
    HWND list = LineageList(Hwnd());
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    // Position 4 starts at item 5, and a position of -1 starts at item 0. The search does not
    // wrap: past the last item the result is -1.
    for (int i = static_cast<int>(position) + 1; i >= 0 && i < count; ++i) {
        if (Lower(ListItemText(list, i)).find(needle) == std::wstring::npos) continue;
        ::SendMessageW(list, LB_SETSEL, FALSE, -1);
        ::SendMessageW(list, LB_SETSEL, TRUE, i);
        ::SendMessageW(list, LB_SETCARETINDEX, i, FALSE);
        return i;
    }
    return -1;
}

void RevokeSplitDialog::OnOK() {
    HWND list = LineageList(Hwnd());
    std::vector<int> ids;
    for (int i = 0, n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        if (::SendMessageW(list, LB_GETSEL, i, 0) > 0)
            ids.push_back(static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, i, 0)));
    if (ids.empty()) {
        AppMessageBox(L"请选择需要撤销的世系！", MB_OK | MB_ICONWARNING);
        return;
    }
    // Both strings are members, so they outlive the window and the caller can run them after the
    // dialog has closed.
    std::tie(clearPersons, deleteLineages) = RevokeSplitStatements(ids);
    EndDialog(IDOK);
}

// ---- 1012 添加世系 (exchange document) -----------------------------------------------------

bool AddZpLineageDialog::AsksStartGeneration() const { return m_context.familyTreeMode; }

// Gives 0 for empty or out-of-range input without a balloon, unlike TypedNumber.
int AddZpLineageDialog::TypedStartGeneration() const {
    return TypedInRange(Hwnd(), IDC_ZP_LINEAGE_START, kAnyGeneration);
}

// A genealogy without the old book's lineages has nowhere to take the
// document's lineage rows to.
bool AddZpLineageDialog::MayAddRow() const { return m_context.hasOldLineages; }

std::wstring AddZpLineageDialog::PackName(const ZpLineageTyped& typed) const {
    // The typed margin title is put into the chart margin title after the general copy, so this
    // assignment decides that part.
    LineageNameParts parts = LineageNamePartsFrom<LineageNameParts>(typed);
    parts.chartMarginTitle = typed.marginTitle;
    return PackLineageName(parts);
}
