/*
 * Shows the findings of the completeness analysis in a grouped list and lets the user preview,
 * mark, ignore, re-analyse, correct or delete what they refer to. The analysis gets the form
 * itself as its receiver; AddProblem copies each finding into m_rows and gives the list item a raw
 * pointer to the copy, so m_rows must outlive the items. Actions go from list row to group and
 * item and then to that pointer. UpdateSelection derives the preview and the enabled controls from
 * the selection, so it has to run after findings are added or removed. The two text caches are
 * held from OnInitDialog until the destructor.
 */
#include "shell/ProofingForm.h"

#include "entry/PersonPreview.h"
#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "framework/KTransaction.h"
#include "lineage/DateTableDialog.h"
#include "lineage/EntryLineageHost.h"
#include "lineage/PersonDeletion.h"
#include "lineage/PersonEditDialog.h"
#include "lineage/TextPreviewDialog.h"
#include "lineage/VolumeNames.h"
#include "shell/ProofingResources.h"
#include "shell/ResultWindow.h"
#include "shell/data/GenealogySession.h"
#include "textengine/BoundQuery.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/TextFormatRules.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// The background only mirrors ProblemRow::marked; SetRowMarked changes both together.
constexpr COLORREF kMarkedRow = RGB(255, 204, 153);
constexpr COLORREF kUnmarkedRow = RGB(255, 255, 255);

// The position here is also the index into m_links, so the two arrays must keep the same length.
constexpr int kLinkIds[7] = {IDC_PROOF_ANALYSE_ALL, IDC_PROOF_REANALYSE,   IDC_PROOF_IGNORE,     IDC_PROOF_FIX_RELATION,
                             IDC_PROOF_DATE_TABLE,  IDC_PROOF_FATHER_TEXT, IDC_PROOF_DETAIL_TEXT};
constexpr int kMarkingIds[6] = {IDC_PROOF_MARK,       IDC_PROOF_UNMARK, IDC_PROOF_MARK_ALL,
                                IDC_PROOF_UNMARK_ALL, IDC_PROOF_PRINT,  IDC_PROOF_MARK_VOLUME};

const wchar_t kFixQuestion[] =
    L"通常父子关系不正确主要发生在父子都是“世表详”的时候，\n\n因为只有这样才可能使其与子辈的“子、女、嗣子、祧子”关系不"
    L"正确"
    L"！\n\n\n\n您确定他们父子的世表都是“世表详”吗？";
const wchar_t kFixDone[] =
    L"父子关系已经自动修复，并且谱文预览窗口中的预览谱文已经更新了。\n\n\n\n请从预览谱文中检查修复后的结果是否正确。如"
    L"果不正确"
    L"的话，请记\n\n下记录编号，然后手工修复！";
const wchar_t kWriteFailed[] = L"无法保存到数据库，资料没有改变！";

}  // namespace

// Returns a reference to one static callable, so assigning through it replaces the editor for
// later edits. Its result says whether the edit was confirmed, and EditSelectedRecord redraws the
// preview only then.
ProofingPersonEditor& ProofingFormPersonEditor() {
    static ProofingPersonEditor editor = [](GenealogySession& session, int personId, const std::wstring& selectText) {
        PersonEditDialog dialog(SessionLinkingContext(session));
        return dialog.Run(personId, selectText.empty() ? nullptr : selectText.c_str()) == IDOK;
    };
    return editor;
}

// The links all arrive as KM_LINKCLICKED with the control id in wParam, while the marking buttons
// come as ordinary clicks.
K_BEGIN_MESSAGE_MAP(ProofingForm, KFormView)
    K_ON_MESSAGE(KM_LINKCLICKED, OnLinkClicked)
    K_ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROOF_LIST, OnItemChanged)
    K_ON_NOTIFY(NM_DBLCLK, IDC_PROOF_LIST, OnDoubleClick)
    K_ON_NOTIFY(LVN_KEYDOWN, IDC_PROOF_LIST, OnKeyDown)
    K_ON_WM_CTLCOLOR(OnColor)
    K_ON_BN_CLICKED(IDC_PROOF_MARK, OnMarkButton)
    K_ON_BN_CLICKED(IDC_PROOF_UNMARK, OnUnmarkButton)
    K_ON_BN_CLICKED(IDC_PROOF_MARK_ALL, OnMarkAllButton)
    K_ON_BN_CLICKED(IDC_PROOF_UNMARK_ALL, OnUnmarkAllButton)
    K_ON_WM_DESTROY(OnDestroyForm)
K_END_MESSAGE_MAP()

ProofingForm::ProofingForm(GenealogySession& session) : m_session(session) {}

// The flag is set at the end of OnInitDialog, so a form whose dialog was never initialised
// releases nothing. The caches are given up in the reverse order of acquiring them.
ProofingForm::~ProofingForm() {
    if (m_holdsCaches) {
        PersonCache::End();
        TextFormatRuleCache::Release();
    }
}

bool ProofingForm::Create(HWND parent) { return KDialog::Create(IDD_PROOFING_FORM, parent); }

bool ProofingForm::OnInitDialog() {
    KFormView::OnInitDialog();
    AddAnchor(IDC_PROOF_LIST, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_PROOF_PREVIEW_LABEL, kAnchorNone, kAnchorMove);
    AddAnchor(IDC_PROOF_PREVIEW, kAnchorStretch, kAnchorMove);
    for (int id : {IDC_PROOF_REQUIRE_GANZHI, IDC_PROOF_BIRTH_FATHER, IDC_PROOF_ANALYSE_ALL, IDC_PROOF_REANALYSE,
                   IDC_PROOF_IGNORE, IDC_PROOF_PRINT_RANGE})
        AddAnchor(id, kAnchorMove, kAnchorNone);
    for (int id : kMarkingIds) AddAnchor(id, kAnchorMove, kAnchorNone);
    for (int id : {IDC_PROOF_FATHER_TEXT, IDC_PROOF_DETAIL_TEXT, IDC_PROOF_FIX_RELATION, IDC_PROOF_DATE_TABLE})
        AddAnchor(id, kAnchorMove, kAnchorMove);

    // Set before anything else needs it: the cache hold below, the analysis and the queries of
    // this form work on this context.
    m_context = SessionLinkingContext(m_session);
    m_list.Create(::GetDlgItem(Hwnd(), IDC_PROOF_LIST), L"");
    m_list.SetHideEmptyGroups(true);
    m_list.SetRowHeight(18);
    // SetRowTexts addresses these columns by position, 0 to 3, so a change of order here must be
    // made there too.
    const std::pair<int, const wchar_t*> columns[] = {
        {60, L"编号"}, {40, L"卷号"}, {260, L"资料索引"}, {580, L"问题描述"}};
    for (const auto& [width, caption] : columns) m_list.AddColumn(width, caption, LVCFMT_LEFT);
    // All groups are made up front in index order, so the group number of a finding can be used
    // directly as the list's group index.
    for (int g = 0; g < kProblemGroupCount; ++g) m_list.AddGroup(ProblemGroupCaption(g), 0);

    for (size_t i = 0; i < std::size(kLinkIds); ++i) {
        m_links[i].SetNotifyMessage(KM_LINKCLICKED);
        m_links[i].SubclassWindow(::GetDlgItem(Hwnd(), kLinkIds[i]), KWindowBase::kPlainObject);
    }
    HWND preview = ::GetDlgItem(Hwnd(), IDC_PROOF_PREVIEW);
    // A control does not own the font it gets by WM_SETFONT, so the font lives in a member for as
    // long as the preview may draw with it.
    if (m_previewFont.CreatePointFont(160, L"宋体"))
        ::SendMessageW(preview, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont.Font()), FALSE);
    m_previewBrush.Attach(::CreateSolidBrush(kPreviewBackground));

    TextFormatRuleCache::Acquire(m_session.database);
    PersonCache::Begin(false, PersonReadContextFor(m_context));
    m_holdsCaches = true;
    return true;
}

// Empties and destroys the list while m_rows still exists, then drops both text windows. The
// caches stay held until the destructor.
void ProofingForm::OnDestroyForm() {
    m_list.DeleteAll();
    m_list.Destroy();
    m_fatherPreview.reset();
    m_detailPreview.reset();
    Default();
}

// Read anew for each analysis, so changing a check box has no effect on findings already listed.
ProofingOptions ProofingForm::ReadOptions() const {
    ProofingOptions options;
    options.requireGanzhi = ::IsDlgButtonChecked(Hwnd(), IDC_PROOF_REQUIRE_GANZHI) == BST_CHECKED;
    options.checkBirthFatherNotes = ::IsDlgButtonChecked(Hwnd(), IDC_PROOF_BIRTH_FATHER) == BST_CHECKED;
    return options;
}

void ProofingForm::EnableControl(int id, bool on) { ::EnableWindow(::GetDlgItem(Hwnd(), id), on ? TRUE : FALSE); }

// Mark and Unmark are turned off even when on is true, because they depend on the selection. A
// caller that enables marking must run UpdateSelection afterwards to set these two.
void ProofingForm::EnableMarking(bool on) {
    for (int id : kMarkingIds) EnableControl(id, on && id != IDC_PROOF_MARK && id != IDC_PROOF_UNMARK);
    if (!on) {
        EnableControl(IDC_PROOF_MARK, false);
        EnableControl(IDC_PROOF_UNMARK, false);
    }
}

// Replaces the whole list by a new run over the table. Marks are lost with the old rows, since
// they live only in the ProblemRow objects.
void ProofingForm::AnalyseAll() {
    EnableMarking(false);
    // Without this, a slot left waiting could capture the first new finding instead of a new item
    // being added.
    m_pendingGroup = m_pendingItem = -1;
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    // The items go before m_rows is cleared below, because their data points into it.
    m_list.RemoveAllItems();
    const ProofingOptions options = ReadOptions();
    KProgressDlg progress;
    // The run does not depend on the progress window: if it cannot be created, null is passed on
    // and the analysis goes ahead without it.
    const bool shown = progress.Create(L"正在分析...", true, 3, 300);
    if (shown) {
        progress.SetRange(0, m_context.db->QueryIntF(L"SELECT COUNT(*) FROM %s", m_context.Table().c_str()));
        progress.SetText(L"正在对资料进行完整性检查...");
    }
    // The run reads the table as it is now: the form's hold is given up, so
    // that the cache is loaded anew unless another holder keeps it.
    PersonCache::End();
    PersonCache::Begin(true, PersonReadContextFor(m_context), shown ? &progress : nullptr);
    m_rows.clear();
    AnalyseVolume(m_context, options, *this, shown ? &progress : nullptr);
    if (shown) progress.Destroy();
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
    EnableMarking(true);
    UpdateSelection();
}

// Takes one finding, either into the slot ReanalyseSelected left waiting or as a new item.
// Example: with group 2, item 4 pending, the first finding of group 2 overwrites item 4 and keeps
// its place; the next one is added as a new item.
bool ProofingForm::AddProblem(int group, const ProblemRow& row, const std::wstring& message) {
    // Each finding is allocated on its own, so the pointer held by the list stays valid when the
    // vector grows. Deleting a list item does not free it; m_rows is emptied by the next full
    // analysis.
    m_rows.push_back(std::make_unique<ProblemRow>(row));
    ProblemRow* data = m_rows.back().get();
    if (m_pendingGroup == group && m_pendingItem >= 0 && m_pendingItem < m_list.GetItemCount(group)) {
        const int item = m_pendingItem;
        // Cleared at once, so that the slot is used for one finding only.
        m_pendingGroup = m_pendingItem = -1;
        m_list.SetItemData(group, item, data);
        // The reused item may still have the colour of a marked finding.
        m_list.SetItemBkColor(group, item, kUnmarkedRow);
        SetRowTexts(group, item, *data, message);
        return true;
    }
    const int item = m_list.AddItem(group, std::to_wstring(row.person).c_str(), 0, data, kUnmarkedRow, CLR_INVALID);
    if (item < 0) return false;
    SetRowTexts(group, item, *data, message);
    return true;
}

// Joins the ancestor chain of the father with the person's own name, which is read from the table
// at each call. With a father of 0 or -1 the text is the name alone.
std::wstring ProofingForm::ChainOf(const ProblemRow& row) const {
    KString name;
    BoundQuery q(*m_context.db, L"SELECT sb_min FROM %s WHERE sb_id=?1", m_context.Table().c_str());
    q.Bind(1, row.person);
    const std::wstring stored = q.Next() ? q.Text(0) : std::wstring();
    return (row.father > 0 ? BuildAncestorChain(m_context, row.father) : std::wstring()) + DisplayNameOf(stored);
}

void ProofingForm::SetRowTexts(int group, int item, const ProblemRow& row, const std::wstring& message) {
    m_list.SetItemText(group, item, 0, std::to_wstring(row.person).c_str());
    m_list.SetItemText(group, item, 1, GetVolumeName(*m_context.db, row.volume).c_str());
    m_list.SetItemText(group, item, 2, ChainOf(row).c_str());
    m_list.SetItemText(group, item, 3, message.c_str());
}

// Gives the selected rows in ascending order. They are list rows, not items: group headers can be
// among them, so callers resolve each one through FindingAt or RowAt.
std::vector<int> ProofingForm::SelectedListRows() const {
    std::vector<int> rows;
    if (!m_list.Hwnd()) return rows;
    // The search begins after the given index, so -1 includes row 0 and passing r moves on to the
    // next selected row.
    for (int r = ListView_GetNextItem(m_list.Hwnd(), -1, LVNI_SELECTED); r >= 0;
         r = ListView_GetNextItem(m_list.Hwnd(), r, LVNI_SELECTED))
        rows.push_back(r);
    return rows;
}

bool ProofingForm::FindingAt(int listRow, int& group, int& item) const {
    // A header row names its group with no item.
    return m_list.RowToItem(listRow, group, item) && item >= 0;
}

const ProblemRow* ProofingForm::RowAt(int listRow) const {
    int group = -1, item = -1;
    if (!FindingAt(listRow, group, item)) return nullptr;
    return static_cast<const ProblemRow*>(m_list.GetItemData(group, item));
}

// Unlike FindingAt, this accepts a header row too and gives its group; -1 means the row belongs to
// none.
int ProofingForm::GroupOfListRow(int listRow) const {
    int group = -1, item = -1;
    return m_list.RowToItem(listRow, group, item) ? group : -1;
}

// Follows the order of the list, not of m_rows, which may still contain findings whose items were
// deleted. The pointers hold until the next full analysis.
std::vector<const ProblemRow*> ProofingForm::Rows() const {
    std::vector<const ProblemRow*> rows;
    for (int g = 0; g < m_list.GetGroupCount(); ++g)
        for (int i = 0; i < m_list.GetItemCount(g); ++i)
            rows.push_back(static_cast<const ProblemRow*>(m_list.GetItemData(g, i)));
    return rows;
}

// Null when nothing, several rows or a lone group header is selected; the actions for one record
// rely on this to do nothing then.
const ProblemRow* ProofingForm::SingleSelected() const {
    const std::vector<int> rows = SelectedListRows();
    return rows.size() == 1 ? RowAt(rows[0]) : nullptr;
}

void ProofingForm::ShowPreview(int personId) {
    ::SetDlgItemTextW(Hwnd(), IDC_PROOF_PREVIEW, personId > 0 ? NamedPersonPreview(m_context, personId).c_str() : L"");
}

// Exactly one selected finding enables the actions for a single record. Any other selection, a
// lone header included, clears the preview and leaves only ignoring and marking possible.
void ProofingForm::UpdateSelection() {
    const std::vector<int> selected = SelectedListRows();
    const ProblemRow* single = selected.size() == 1 ? RowAt(selected[0]) : nullptr;
    if (single) {
        ShowPreview(single->person);
        EnableControl(IDC_PROOF_FATHER_TEXT, single->father > 0);
        if (single->father > 0) {
            // An open text window follows the selection, but none is opened here; that takes a
            // click on the link.
            if (m_fatherPreview && m_fatherPreview->Hwnd())
                m_fatherPreview->ShowPerson(Hwnd(), L"父辈谱文", single->father);
        } else {
            // A person without a father has nothing to show, so the window is destroyed rather
            // than left with the previous father's text.
            m_fatherPreview.reset();
        }
        EnableControl(IDC_PROOF_DETAIL_TEXT, single->detail > 0);
        if (single->detail > 0) {
            if (m_detailPreview && m_detailPreview->Hwnd())
                m_detailPreview->ShowPerson(Hwnd(), L"父辈详细谱文", single->detail);
        } else {
            m_detailPreview.reset();
        }
        EnableControl(IDC_PROOF_MARK, !single->marked);
        EnableControl(IDC_PROOF_UNMARK, single->marked != 0);
        EnableControl(IDC_PROOF_REANALYSE, true);
        EnableControl(IDC_PROOF_IGNORE, true);
        EnableControl(IDC_PROOF_DATE_TABLE, true);
        // A proposed relation of -1 means that there is nothing to fix.
        EnableControl(IDC_PROOF_FIX_RELATION, single->proposedRelation != -1);
        return;
    }
    for (int id : {IDC_PROOF_FATHER_TEXT, IDC_PROOF_DETAIL_TEXT, IDC_PROOF_REANALYSE, IDC_PROOF_FIX_RELATION,
                   IDC_PROOF_DATE_TABLE})
        EnableControl(id, false);
    // A mixed selection offers both buttons: of three findings with one marked, two can still be
    // marked and one unmarked.
    bool anyFinding = false, anyMarked = false, anyUnmarked = false;
    for (int r : selected)
        if (const ProblemRow* row = RowAt(r)) {
            anyFinding = true;
            (row->marked ? anyMarked : anyUnmarked) = true;
        }
    EnableControl(IDC_PROOF_IGNORE, anyFinding);
    EnableControl(IDC_PROOF_MARK, selected.size() >= 2 && anyUnmarked);
    EnableControl(IDC_PROOF_UNMARK, selected.size() >= 2 && anyMarked);
    if (m_fatherPreview && m_fatherPreview->Hwnd()) m_fatherPreview->Clear();
    if (m_detailPreview && m_detailPreview->Hwnd()) m_detailPreview->Clear();
    ::SetDlgItemTextW(Hwnd(), IDC_PROOF_PREVIEW, L"");
}

// Removes a person's findings from every group. Painting is off meanwhile, and the list is
// invalidated at the end because switching it on again does not repaint by itself. The caller
// still has to run UpdateSelection.
void ProofingForm::RemoveRowsOf(int personId) {
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    // Counting down keeps the indices of the items still to be visited valid after a deletion.
    for (int g = 0; g < m_list.GetGroupCount(); ++g)
        for (int i = m_list.GetItemCount(g) - 1; i >= 0; --i)
            if (static_cast<const ProblemRow*>(m_list.GetItemData(g, i))->person == personId) m_list.DeleteItem(g, i);
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
}

// Checks one person again and replaces his findings in all groups. The selected item is kept as a
// slot, so a problem that persists in its group stays where the user was looking.
void ProofingForm::ReanalyseSelected() {
    const std::vector<int> selected = SelectedListRows();
    if (selected.size() != 1 || !RowAt(selected[0])) return;
    int group = -1, item = -1;
    FindingAt(selected[0], group, item);
    const int person = RowAt(selected[0])->person;
    // Every other row of the person goes; the selected one waits for the
    // first new finding of its group.
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    for (int g = 0; g < m_list.GetGroupCount(); ++g)
        for (int i = m_list.GetItemCount(g) - 1; i >= 0; --i) {
            if (g == group && i == item) continue;
            if (static_cast<const ProblemRow*>(m_list.GetItemData(g, i))->person != person) continue;
            m_list.DeleteItem(g, i);
            // Deleting an item above the selected one shifts it up: if item 3 goes while item 5 is
            // selected, the slot becomes item 4.
            if (g == group && i < item) --item;
        }
    // Set only now, when the deletions are done and the index is final; AddProblem uses it during
    // the check below.
    m_pendingGroup = group;
    m_pendingItem = item;
    KRecordset row(m_context.db);
    if (row.OpenF(L"SELECT sb_skiperrors FROM %s WHERE sb_id=%d", m_context.Table().c_str(), person) && !row.IsEOF()) {
        int bytes = 0;
        const void* blob = row.GetBlob(0, bytes);
        const std::vector<std::uint16_t> skip = SkipListOf(blob, bytes);
        // Only the skip list comes fresh from the table. The record itself is taken from the
        // cache, which is why FixRelationCode refreshes the entry after its write.
        if (const PersonCacheEntry* entry = PersonCache::Find(person)) {
            ProofingChecks checks(m_context, *this, ReadOptions());
            checks.CheckRecord(*entry, skip);
        }
    }
    // Still pending means that no new finding of this group took the slot, so the old finding no
    // longer applies and its item goes.
    if (m_pendingGroup == group && m_pendingItem >= 0) m_list.DeleteItem(group, m_pendingItem);
    m_pendingGroup = m_pendingItem = -1;
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
    UpdateSelection();
}

// Adds the code of each selected finding to its person's skip list, then removes the items. The
// database comes first and in one unit, so the list changes only when every code was stored.
void ProofingForm::IgnoreSelectedProblems() {
    struct Ignored {
        int group, item;
        const ProblemRow* row;
    };
    std::vector<Ignored> ignored;
    for (int r : SelectedListRows()) {
        int group = -1, item = -1;
        if (FindingAt(r, group, item))
            ignored.push_back({group, item, static_cast<const ProblemRow*>(m_list.GetItemData(group, item))});
    }
    if (ignored.empty()) return;
    bool stored = false;
    {
        // The block ends the unit before the message below, so no transaction stays open while the
        // user reads it.
        KTransaction unit(m_session.database);
        stored = unit.IsOpen();
        for (const Ignored& i : ignored) {
            if (!stored) break;
            KRecordset row(m_context.db);
            KBuffer blob;
            if (!row.OpenF(L"SELECT sb_skiperrors FROM %s WHERE sb_id=%d", m_context.Table().c_str(), i.row->person) ||
                row.IsEOF()) {
                stored = false;
                break;
            }
            // The list is read again for each finding, inside the unit. When two findings of one
            // person are selected, the second append therefore starts from the list the first one
            // wrote.
            row.GetBlobInto(0, blob);
            row.Close();
            BoundQuery write(*m_context.db, L"UPDATE %s SET sb_skiperrors=?1 WHERE sb_id=?2",
                             m_context.Table().c_str());
            stored = AppendSkipCode(blob, i.row->code) && write.Bind(1, blob).Bind(2, i.row->person).Run();
        }
        stored = stored && unit.Commit();
    }
    if (!stored) {
        AppMessageBox(kWriteFailed, MB_ICONWARNING);
        return;
    }
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    // From the last item of each group up, so that the indices still to go stay.
    std::sort(ignored.begin(), ignored.end(), [](const Ignored& a, const Ignored& b) {
        return a.group != b.group ? a.group > b.group : a.item > b.item;
    });
    for (const Ignored& i : ignored) m_list.DeleteItem(i.group, i.item);
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
    UpdateSelection();
}

// Writes the proposed relation code of the selected finding after the user confirms, then brings
// the preview and the cached record up to date.
void ProofingForm::FixRelationCode() {
    const std::vector<int> selected = SelectedListRows();
    int group = -1, item = -1;
    if (selected.size() != 1 || !FindingAt(selected[0], group, item)) return;
    auto* row = static_cast<ProblemRow*>(m_list.GetItemData(group, item));
    if (row->proposedRelation == -1) return;
    if (AppMessageBox(kFixQuestion, MB_YESNO | MB_ICONWARNING) != IDYES) return;
    BoundQuery write(*m_context.db, L"UPDATE %s SET sb_bei=?1 WHERE sb_id=?2", m_context.Table().c_str());
    const bool ran = write.Bind(1, row->proposedRelation).Bind(2, row->person).Run();
    BoundQuery check(*m_context.db, L"SELECT sb_bei FROM %s WHERE sb_id=?1", m_context.Table().c_str());
    check.Bind(1, row->person);
    // The code is read back and must equal the proposal, so a statement that ran without leaving
    // it in the row is reported as a failure as well.
    if (!ran || QueryIntOr(check, -100) != row->proposedRelation) {
        AppMessageBox(kWriteFailed, MB_ICONWARNING);
        return;
    }
    ShowPreview(row->person);
    KRecordset stored(m_context.db);
    // The whole record is loaded again to replace the cache entry; otherwise a later check of this
    // person would still work on the old relation code.
    if (stored.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", m_context.Table().c_str(), row->person) && !stored.IsEOF()) {
        PersonRecord record;
        PersonReadContext read;
        read.db = m_context.db;
        read.table = m_context.table;
        read.familyTreeMode = m_context.familyTreeMode;
        ReadPersonFields(stored, &record, read);
        PersonCache::Refresh(record);
    }
    // Marks the proposal as used, so the fix is not offered again for this finding.
    row->proposedRelation = -1;
    EnableControl(IDC_PROOF_FIX_RELATION, false);
    AppMessageBox(kFixDone, MB_ICONINFORMATION);
}

// Opens the editor with the text the finding refers to. A confirmed edit refreshes the preview but
// not the findings, which stay until the person is analysed again.
void ProofingForm::EditSelectedRecord() {
    const ProblemRow* row = SingleSelected();
    if (!row) return;
    ProofingPersonEditor& editor = ProofingFormPersonEditor();
    const int person = row->person;
    if (editor && editor(m_session, person, row->checkedText)) ShowPreview(person);
}

void ProofingForm::DeleteSelectedRecord() {
    const ProblemRow* row = SingleSelected();
    if (!row) return;
    // The id is copied because it is needed after the deletion, when this row's item is about to
    // be removed.
    const int person = row->person;
    if (!DeletePerson(m_context, person, false, true)) return;
    RemoveRowsOf(person);
    // With the last finding gone there is nothing left to mark or print.
    if (Rows().empty()) EnableMarking(false);
    UpdateSelection();
}

// Person 1 is refused, being the founder. After a successful correction every finding of the
// person gets the new father and a rebuilt ancestor chain, not just the selected one.
void ProofingForm::CorrectSelectedLineage() {
    const ProblemRow* row = SingleSelected();
    if (!row || row->person <= 1) return;
    const int person = row->person;
    if (CorrectLineageAsUser(m_context, person) <= 0) return;
    BoundQuery father(*m_context.db, L"SELECT sb_fuid FROM %s WHERE sb_id=?1", m_context.Table().c_str());
    father.Bind(1, person);
    // If no father can be read this is -1, and ChainOf then shows the person's name alone.
    const int newFather = QueryIntOr(father, -1);
    for (int g = 0; g < m_list.GetGroupCount(); ++g)
        for (int i = 0; i < m_list.GetItemCount(g); ++i) {
            auto* r = static_cast<ProblemRow*>(m_list.GetItemData(g, i));
            if (r->person != person) continue;
            r->father = newFather;
            m_list.SetItemText(g, i, 2, ChainOf(*r).c_str());
        }
    ShowPreview(person);
}

void ProofingForm::ShowDateTable() {
    const ProblemRow* row = SingleSelected();
    if (!row) return;
    DateTableDialog dialog(m_context, row->person);
    dialog.Run();
}

void ProofingForm::SetRowMarked(int group, int item, bool mark) {
    auto* row = static_cast<ProblemRow*>(m_list.GetItemData(group, item));
    row->marked = mark ? 1 : 0;
    m_list.SetItemBkColor(group, item, mark ? kMarkedRow : kUnmarkedRow);
}

// Header rows in the selection are skipped. Afterwards all selected findings share one state, so
// only the opposite action is offered and a full UpdateSelection is not needed.
void ProofingForm::MarkSelected(bool mark) {
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    for (int r : SelectedListRows()) {
        int group = -1, item = -1;
        if (FindingAt(r, group, item)) SetRowMarked(group, item, mark);
    }
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
    EnableControl(IDC_PROOF_MARK, !mark);
    EnableControl(IDC_PROOF_UNMARK, mark);
}

void ProofingForm::MarkAll(bool mark) {
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, FALSE, 0);
    for (int g = 0; g < m_list.GetGroupCount(); ++g)
        for (int i = 0; i < m_list.GetItemCount(g); ++i) SetRowMarked(g, i, mark);
    ::SendMessageW(m_list.Hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.Hwnd(), nullptr, TRUE);
    // The selection may be empty, single or multiple here, so the buttons are derived from it
    // again rather than set directly.
    UpdateSelection();
}

void ProofingForm::OnMarkButton() { MarkSelected(true); }
void ProofingForm::OnUnmarkButton() { MarkSelected(false); }
void ProofingForm::OnMarkAllButton() { MarkAll(true); }
void ProofingForm::OnUnmarkAllButton() { MarkAll(false); }

LRESULT ProofingForm::OnLinkClicked(WPARAM wParam, LPARAM) {
    switch (static_cast<int>(wParam)) {
    case IDC_PROOF_ANALYSE_ALL:
        AnalyseAll();
        break;
    case IDC_PROOF_REANALYSE:
        ReanalyseSelected();
        break;
    case IDC_PROOF_IGNORE:
        IgnoreSelectedProblems();
        break;
    case IDC_PROOF_FIX_RELATION:
        FixRelationCode();
        break;
    case IDC_PROOF_DATE_TABLE:
        ShowDateTable();
        break;
    case IDC_PROOF_FATHER_TEXT:
    case IDC_PROOF_DETAIL_TEXT: {
        const ProblemRow* row = SingleSelected();
        if (!row) break;
        const bool father = wParam == IDC_PROOF_FATHER_TEXT;
        // Each kind of text has its own window, created at the first click and reused until
        // UpdateSelection or the form's destruction drops it.
        std::unique_ptr<TextPreviewDialog>& window = father ? m_fatherPreview : m_detailPreview;
        if (!window) window = std::make_unique<TextPreviewDialog>(m_context);
        window->ShowPerson(Hwnd(), father ? L"父辈谱文" : L"父辈详细谱文", father ? row->father : row->detail);
        break;
    }
    default:
        break;
    }
    return 0;
}

void ProofingForm::OnItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // The list also reports changes of text and focus. Only a flip of the selected bit counts:
    // from focused (1) to focused and selected (3) the difference is 2, so the form updates; a
    // mere move of the focus is ignored.
    if (!(change->uChanged & LVIF_STATE) || ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
    UpdateSelection();
}

void ProofingForm::OnDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    if (!SingleSelected()) return;
    EditSelectedRecord();
    ::SetFocus(m_list.Hwnd());
}

void ProofingForm::OnKeyDown(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_F2) EditSelectedRecord();
}

// Only the preview is coloured. The text background must match the brush, or the letters would
// stand on boxes of another colour. The brush is kept in a member because the handle is returned
// anew for each paint and stays the form's property.
HBRUSH ProofingForm::OnColor(HDC dc, HWND control, UINT) {
    if (control == ::GetDlgItem(Hwnd(), IDC_PROOF_PREVIEW) && m_previewBrush.Brush()) {
        ::SetBkColor(dc, kPreviewBackground);
        return m_previewBrush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}
