/*
 * Shows the persons found by a record list as rows, with the composed text of one of them below,
 * and runs the commands on the selected rows. A row keeps its person's sb_id as item data, and the
 * commands go from row to id to a fresh database read, so the list itself holds only display text.
 * New contents and single-row refreshes append a condition to the same base SELECT, whose text
 * ends with WHERE, which keeps the columns in step with the headings. A separate registry holds
 * the open windows ordered by last activation; a window moves itself to the tail when activated
 * and leaves the registry just before it deletes itself.
 */
#include "shell/ResultWindow.h"

#include "entry/EditFilters.h"
#include "entry/EntryResources.h"
#include "entry/GenealogyHelpers.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KListControls.h"
#include "framework/KRecordset.h"
#include "framework/KSplitter.h"
#include "framework/KSystem.h"
#include "lineage/DateTableDialog.h"
#include "lineage/EntryLineageHost.h"
#include "lineage/PersonDeletion.h"
#include "lineage/RecordEditing.h"
#include "lineage/VolumeNames.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/LineageSplit.h"
#include "shell/MainFrame.h"
#include "shell/RecordLists.h"
#include "shell/SessionReadContext.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"
#include "textengine/Composer.h"
#include "textengine/FatherLinking.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRows.h"
#include "textengine/TextFormatRules.h"

#include <commctrl.h>
#include <algorithm>
#include <windowsx.h>

// The editor is one static object handed out by reference, so a caller can put another in its
// place; EditSelected does nothing when it is empty. The default reports true only when
// EditPersonRecord gives 1, and only then is the row read again.
PersonEditor& ResultWindowPersonEditor() {
    static PersonEditor editor = [](GenealogySession& session, int personId) {
        return EditPersonRecord(SessionLinkingContext(session), personId, nullptr, nullptr, false) == 1;
    };
    return editor;
}

// The context is built anew on each call, so a command works with the table and layout the session
// has at that moment. The table name is passed bare here; only statements composed in this window
// use the quoted form.
LinkingContext SessionLinkingContext(GenealogySession& session) {
    return LinkingContext::Read(session.database,
                                session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString(),
                                session.layout);
}

namespace {

// The pointer belongs to the session's string or to a literal: use it before the session's table
// name can change.
const wchar_t* CurrentPersonTableName(const GenealogySession& session) {
    return session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString();
}

std::wstring CurrentPersonTable(const GenealogySession& session) {
    return KDatabase::QuoteIdentifier(CurrentPersonTableName(session));
}

// The person's row with every column, read into a record; false when missing.
bool ReadPerson(GenealogySession& session, int personId, PersonRecord* person) {
    KRecordset row(&session.database);
    // A failed query and a missing person give the same false, and the record is then left as the
    // caller had it.
    if (!row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", CurrentPersonTable(session).c_str(), personId) || row.IsEOF())
        return false;
    ReadPersonRecord(row, person, false, SessionReadContext(session));
    return true;
}

// The display name, a line break and the composed text with the options of
// the one-person preview.
std::wstring PreviewText(GenealogySession& session, const PersonRecord& person) {
    const LayoutSettings& layout = session.layout;
    ComposeOptions options(layout, session.FamilyTreeMode());
    // The options keep only the address of the person, so the record must outlive the composing
    // below.
    options.person = &person;
    options.dateMode = layout.Get(layout::kDateCompletion);
    options.noteWidth = 18;
    options.nextRunCode = 500;
    options.LoadNameOrder(session.database);
    KString name;
    DisplayName(name, person.sb_min);
    std::wstring text = name.GetString();
    // A multi-line EDIT control breaks lines at CR LF; a lone line feed would not start a new
    // line.
    text += L"\r\n";
    text += RemoveRunMarks(ComposeGenealogyText(options));
    return text;
}

}  // namespace

// ---- ResultWindowList ------------------------------------------------------

KPosition ResultWindowList::Find(const ResultWindow* window) const {
    for (KPosition pos = m_windows.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the comparison, so the position of the window just read has
        // to be kept aside.
        KPosition here = pos;
        if (m_windows.GetNext(pos) == window) return here;
    }
    return nullptr;
}

void ResultWindowList::Append(ResultWindow* window) {
    // A null or an already listed window is ignored, so a window stands in the list at most once
    // and a single Remove takes it out entirely. A new window enters at the tail and thus counts
    // as the most recent.
    if (window && !Find(window)) m_windows.AddTail(window);
}

void ResultWindowList::Remove(ResultWindow* window) {
    if (KPosition pos = Find(window)) m_windows.RemoveAt(pos);
}

void ResultWindowList::MoveToTail(ResultWindow* window) {
    KPosition pos = Find(window);
    // A window that is not listed is not added here, and one already at the tail needs no move.
    if (!pos || pos == m_windows.GetTailPosition()) return;
    m_windows.RemoveAt(pos);
    m_windows.AddTail(window);
}

bool ResultWindowList::Contains(const ResultWindow* window) const { return Find(window) != nullptr; }

// Walks from the tail, where MoveToTail puts the window last activated, so the first match is the
// latest used of that kind. Null when no window of the kind is open.
ResultWindow* ResultWindowList::MostRecentOfKind(int kind) const {
    for (KPosition pos = m_windows.GetTailPosition(); pos;) {
        ResultWindow* window = m_windows.GetPrev(pos);
        if (window->Kind() == kind) return window;
    }
    return nullptr;
}

ResultWindow* ResultWindowList::First() const {
    KPosition pos = m_windows.GetHeadPosition();
    return pos ? m_windows.GetAt(pos) : nullptr;
}

ResultWindow* ResultWindowList::WindowOf(HWND hwnd) const {
    for (KPosition pos = m_windows.GetHeadPosition(); pos;) {
        ResultWindow* window = m_windows.GetNext(pos);
        if (window->Hwnd() == hwnd) return window;
    }
    return nullptr;
}

void ResultWindowList::ForEach(const std::function<void(ResultWindow*)>& fn) const {
    // A copy: fn may close windows.
    std::vector<ResultWindow*> windows;
    for (KPosition pos = m_windows.GetHeadPosition(); pos;) windows.push_back(m_windows.GetNext(pos));
    for (ResultWindow* window : windows) fn(window);
}

// ---- ResultWindow ----------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ResultWindow, KMDIChildWnd)
    K_ON_MESSAGE(WM_MDIACTIVATE, OnActivateResult)
    K_ON_MESSAGE(WM_SETFOCUS, OnFocus)
    K_ON_WM_CTLCOLOR(OnColor)
    K_ON_NOTIFY(LVN_ITEMCHANGED, kResultListId, OnItemChanged)
    K_ON_NOTIFY(NM_DBLCLK, kResultListId, OnDoubleClick)
K_END_MESSAGE_MAP()

bool ResultWindow::OnCreateClient(CREATESTRUCTW*, UINT) {
    // Both controls are created with no size; RecalcLayout places them. The return on failure
    // comes before the rule cache is acquired, so m_holdsRules is set only when there is something
    // to give back in OnFinalMessage.
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    m_list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, Hwnd(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kResultListId)), module, nullptr);
    m_preview =
        ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0, 0,
                          Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kResultPreviewId)), module, nullptr);
    if (!m_list || !m_preview) return false;
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    if (m_previewFont.CreatePointFont(160, L"宋体"))
        ::SendMessageW(m_preview, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont.Font()), FALSE);
    m_previewBrush.Attach(::CreateSolidBrush(kPreviewBackground));
    // The bar starts at 70 % of the height; the user may move it, and a new
    // window size keeps the share it then has.
    m_splitter = CreateSplitterWindow(Hwnd(), m_list, m_preview, false, nullptr, 70);
    // These two kinds carry a picture 40 pixels wide in the first column, whose halves
    // OnDoubleClick tells apart. The same pair of kinds is tested in FillResultList and
    // OnDoubleClick: change all three together. The other kinds get a set row height instead.
    if (m_kind == kResultFind || m_kind == kResultDetailLinks) {
        if (m_rowPicture.LoadBitmap(MAKEINTRESOURCEW(IDB_FATHER_SON), 40, 0, kRowPictureMask))
            ListView_SetImageList(m_list, m_rowPicture.List(), LVSIL_SMALL);
    } else {
        KListCtrl(m_list).SetRowHeight(20);
    }
    InstallEraYearTip(m_preview);
    TextFormatRuleCache::Acquire(m_session.database);
    m_holdsRules = true;
    m_sorter.Attach(m_list);
    return true;
}

// ---- the list ----------------------------------------------------------------

int ResultWindow::RowCount() const { return m_list ? ListView_GetItemCount(m_list) : 0; }

// Gives 0 for a row outside the list. Callers rely on 0 being no person: ShowPreview then clears
// the text and RefreshRow refuses.
int ResultWindow::PersonOfRow(int row) const {
    return row >= 0 && row < RowCount() ? static_cast<int>(KListCtrl(m_list).GetItemData(row)) : 0;
}

std::wstring ResultWindow::RowText(int row, int column) const {
    return KListCtrl(m_list).GetItemText(row, column).GetString();
}

std::vector<int> ResultWindow::SelectedRows() const {
    std::vector<int> rows;
    // The search starts after the given index, so -1 includes row 0. The rows come in ascending
    // order, which DeleteSelected needs and which makes rows[0] the topmost selected row.
    for (int i = -1; m_list && (i = ListView_GetNextItem(m_list, i, LVNI_SELECTED)) >= 0;) rows.push_back(i);
    return rows;
}

void ResultWindow::SelectOnly(int row) {
    // Index -1 applies the change to all items, so a negative row just clears the selection.
    ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        ListView_SetItemState(m_list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(m_list, row, FALSE);
    }
}

// Columns from the fourth result column on; the chain first, then the
// volume's name or the cleaned text of each column.
void ResultWindow::SetRowTexts(int row, KRecordset& rows, bool withChain) {
    KListCtrl list(m_list);
    // Result columns 1 (father) and 2 (name) have no list column of their own: together they make
    // the chain in list column 1. The ancestors are looked up from the father's number, with -1
    // when there is none, and the person's own name is put at the end.
    if (withChain) {
        KString chain;
        BuildAncestorChain(m_session.database, CurrentPersonTableName(m_session), chain, rows.GetInt(1, -1));
        KString name;
        DisplayName(name, KString(rows.GetText(2) ? rows.GetText(2) : L""));
        chain += name;
        list.SetItemText(row, 1, chain.GetString());
    }
    for (int column = 3; column < rows.GetColumnCount(); ++column) {
        // Because two result columns share one list column, the rest stand one place further left:
        // result column 3 goes to list column 2, 4 to 3. The headings in FillResultList use the
        // same shift, and m_volumeColumn is a list column, not a result column.
        const int listColumn = column - 1;
        if (listColumn == m_volumeColumn)
            list.SetItemText(row, listColumn, GetVolumeName(m_session.database, rows.GetInt(column, 0)).c_str());
        else
            list.SetItemText(row, listColumn, CleanListText(rows.GetText(column)).c_str());
    }
}

void ResultWindow::FillResultList(KRecordset& rows, bool resetColumns) {
    KBusyWnd busy;
    busy.Show(false, L"正在查找资料，请稍等...");
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    KListCtrl list(m_list);
    // Headings come from the aliases of the recordset, so the columns are rebuilt only for a new
    // base SELECT. Both members are cleared first, as the new query may lack the generation or the
    // volume; a stale m_volumeColumn would make SetRowTexts read another column as a volume
    // number.
    if (resetColumns) {
        m_showsGeneration = false;
        m_volumeColumn = -1;
        list.DeleteAllColumns();
        list.InsertColumn(0, L"编号", LVCFMT_RIGHT, 100);
        list.InsertColumn(1, L"谱名列表", LVCFMT_LEFT, 280);
        for (int column = 3; column < rows.GetColumnCount(); ++column) {
            const std::wstring heading = rows.GetColumnName(column) ? rows.GetColumnName(column) : L"";
            int format = LVCFMT_LEFT, width = 40;
            if (heading == L"世") {
                format = LVCFMT_RIGHT;
                m_showsGeneration = true;
            } else if (heading == L"子" || heading == L"女") {
                width = 120;
            } else if (heading == L"卷号") {
                width = 80;
                m_volumeColumn = column - 1;
            }
            list.InsertColumn(column - 1, heading.c_str(), format, width);
        }
    }
    // Only the rows go here; the headings stay unless they were rebuilt above. The preview is
    // emptied too, since its person may not be in the new rows.
    ListView_DeleteAllItems(m_list);
    ::SetWindowTextW(m_preview, L"");
    const bool picture = m_kind == kResultFind || m_kind == kResultDetailLinks;
    for (int row = 0; !rows.IsEOF(); rows.MoveNext(), ++row) {
        busy.Pump();
        const int id = rows.GetInt(0, 0);
        // Sixteen characters hold any 32-bit number: the longest, -2147483648, takes 11 and the
        // terminator one more.
        wchar_t number[16];
        swprintf(number, 16, L"%d", id);
        // The id goes into the item data, where PersonOfRow finds it; the visible number is only
        // text. The texts are then set on the index the list returned, not on the one asked for.
        const int item = list.InsertItem(LVIF_TEXT | LVIF_PARAM | (picture ? LVIF_IMAGE : 0), row, number, 0, 0,
                                         picture ? 0 : -1, id);
        if (item >= 0) SetRowTexts(item, rows, true);
    }
    list.AutoSizeColumns();
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

bool ResultWindow::FillFromCondition(const std::wstring& condition, bool* failed) {
    KRecordset rows(&m_session.database);
    // The condition must begin with a blank, because the base ends directly with the word WHERE.
    const std::wstring sql = std::wstring(m_baseSelect.GetString()) + condition;
    const bool ok = rows.Open(sql.c_str());
    if (failed) *failed = !ok;
    // The rows on screen are replaced only when there is something to show: a failed or empty
    // query leaves the list as it was. Both return false, and a caller that must tell them apart
    // passes the flag.
    if (!ok || rows.IsEOF()) return false;
    FillResultList(rows, false);
    return true;
}

void ResultWindow::ShowPreview(int personId) {
    PersonRecord person;
    if (personId <= 0 || !ReadPerson(m_session, personId, &person)) {
        ::SetWindowTextW(m_preview, L"");
        return;
    }
    ::SetWindowTextW(m_preview, PreviewText(m_session, person).c_str());
}

void ResultWindow::OnItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // The notice also comes for changes of focus or image. Only a flip of the selected bit counts:
    // from focused (1) to focused and selected (3) differs by 2 and goes on, while 0 to 1 differs
    // by 1 and is ignored.
    if (!(change->uChanged & LVIF_STATE) || ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
    if (ListView_GetSelectedCount(m_list) == 0) {
        ::SetWindowTextW(m_preview, L"");
        return;
    }
    ShowPreview(PersonOfRow(change->iItem));
}

void ResultWindow::OnDoubleClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
    LVHITTESTINFO hit = {};
    hit.pt = activate->ptAction;
    // A double click on the blank area below or beside the rows hits no item and does nothing.
    if (ListView_SubItemHitTest(m_list, &hit) < 0 || hit.iItem < 0) return;
    const bool picture = m_kind == kResultFind || m_kind == kResultDetailLinks;
    RECT icon = {};
    // The icon rectangle is in client coordinates, as is the click. With its left edge at 4, a
    // click at x 23 shows the father and one at 24 the children; a click elsewhere in the row
    // edits the selected person.
    if (picture && hit.iSubItem == 0 && ListView_GetItemRect(m_list, hit.iItem, &icon, LVIR_ICON) &&
        ::PtInRect(&icon, hit.pt)) {
        if (hit.pt.x < icon.left + 20)
            ShowFatherOf(hit.iItem);
        else
            ShowChildrenOf(hit.iItem);
    } else {
        EditSelected();
    }
    ::SetFocus(m_list);
}

void ResultWindow::ShowFatherOf(int row) {
    // The father's number is read from the table, not from the row, so a father changed since the
    // list was filled is found. Zero or less means that he has none.
    const int father = m_session.database.QueryIntF(L"SELECT sb_fuid FROM %s WHERE sb_id=%u",
                                                    CurrentPersonTable(m_session).c_str(), PersonOfRow(row));
    if (father <= 0) {
        AppMessageBox(L"已经到了最顶端了，不能再向前移！", MB_ICONWARNING);
        return;
    }
    wchar_t condition[64];
    swprintf(condition, 64, L" sb_id=%u ORDER BY sb_id", static_cast<unsigned>(father));
    FillFromCondition(condition);
}

void ResultWindow::ShowChildrenOf(int row) {
    wchar_t condition[64];
    // The children replace the rows of the list; when there are none, the list stays and only the
    // message appears.
    swprintf(condition, 64, L" sb_fuid=%u ORDER BY sb_id", static_cast<unsigned>(PersonOfRow(row)));
    // A query that failed has not shown that there are no children.
    bool failed = false;
    if (!FillFromCondition(condition, &failed))
        AppMessageBoxId(failed ? IDS_RENAME_UPDATE_FAILED : IDS_FIND_NO_CHILDREN, MB_ICONWARNING);
}

// Reads one person again through the base SELECT, so the row gets the same columns as the others.
// Returns false and leaves the texts alone when the row has no person, the query fails or the
// person is gone. On success the preview changes to this person, even if another row is selected.
bool ResultWindow::RefreshRow(int row, bool newAncestors) {
    const int id = PersonOfRow(row);
    KRecordset rows(&m_session.database);
    const std::wstring sql = std::wstring(m_baseSelect.GetString()) + L" sb_id=" + std::to_wstring(id);
    if (id <= 0 || !rows.Open(sql.c_str()) || rows.IsEOF()) return false;
    if (newAncestors) {
        SetRowTexts(row, rows, true);
        ShowPreview(id);
        return true;
    }
    // The ancestors stay; the name after them is the person's new one.
    std::wstring chain = RowText(row, 1);
    // The arrow is four characters long and is kept: in "A -> B -> C" the last one starts at 6,
    // the first 10 characters "A -> B -> " stay, and the new name follows. Without an arrow the
    // row has no ancestors and the name stands alone.
    const size_t arrow = chain.rfind(L" -> ");
    chain = arrow == std::wstring::npos ? std::wstring() : chain.substr(0, arrow + 4);
    KString name;
    DisplayName(name, KString(rows.GetText(2) ? rows.GetText(2) : L""));
    chain += name.GetString();
    KListCtrl(m_list).SetItemText(row, 1, chain.c_str());
    SetRowTexts(row, rows, false);
    ShowPreview(id);
    return true;
}

void ResultWindow::EditSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const int id = PersonOfRow(rows[0]);
    PersonRecord person;
    // The record is read only to learn that the person still exists; the editor gets just the
    // number.
    if (!ReadPerson(m_session, id, &person)) return;  // deleted elsewhere: nothing to edit
    PersonEditor& editor = ResultWindowPersonEditor();
    if (editor && editor(m_session, id)) RefreshRow(rows[0]);
}

void ResultWindow::ShowDateTable() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    DateTableDialog dialog(SessionLinkingContext(m_session), PersonOfRow(rows[0]));
    dialog.Run();
}

void ResultWindow::DeleteSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const bool several = rows.size() > 1;
    if (several && AppMessageBox(L"您确定要删除选定的多条记录吗？", MB_YESNO | MB_ICONWARNING) != IDYES) return;
    // One context serves the whole run of deletions.
    const LinkingContext context = SessionLinkingContext(m_session);
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    // From the last row up, so that the indices of the rows still to go stay.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A row leaves the list only when its person was really deleted; one that was refused
        // stays visible.
        if (DeletePerson(context, PersonOfRow(*it), several, true)) ListView_DeleteItem(m_list, *it);
    }
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

void ResultWindow::CorrectSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const int id = PersonOfRow(rows[0]);
    if (id <= 1) return;  // the founder's record is never corrected
    const LinkingContext context = SessionLinkingContext(m_session);
    if (CorrectLineageAsUser(context, id) <= 0) return;
    // He and his descendants have new fathers' lines and generations.
    const std::vector<int> moved = SubtreeIds(context, id);
    for (int row = 0; row < RowCount(); ++row)
        if (std::find(moved.begin(), moved.end(), PersonOfRow(row)) != moved.end()) RefreshRow(row, true);
    // Each refreshed row has put its own person into the preview; this brings back the corrected
    // one.
    ShowPreview(id);
}

void ResultWindow::SplitSelected() {
    std::vector<int> ids;
    for (int row : SelectedRows()) ids.push_back(PersonOfRow(row));
    if (ids.empty()) return;
    const LinkingContext context = SessionLinkingContext(m_session);
    std::vector<SplitMember> members;
    int startGeneration = 0;
    std::wstring failure;
    // Collecting can stop without a reason text, and then no message is shown.
    if (!CollectSplitMembers(context, ids, &members, &startGeneration, &failure)) {
        if (!failure.empty()) AppMessageBox(failure.c_str(), MB_ICONWARNING);
        return;
    }
    std::vector<PersonIdShift> shifts;
    if (!SplitLineage(context, members, startGeneration, &shifts)) return;
    // Generations and record numbers changed under every open list.
    if (MainFrame* frame = MainFrame::Instance(); frame && frame->ResultWindows().Contains(this))
        frame->PersonsChanged(shifts);
    else
        ShiftPersonIds(shifts);
}

// Runs in two passes, since RefreshRow queries by the id in the item data: all rows must carry
// their new numbers first. Each row is shifted exactly once from its old number, so with shifts 5
// to 6 and 6 to 7 the row of 5 ends at 6 and is not carried on to 7.
void ResultWindow::ShiftPersonIds(const std::vector<PersonIdShift>& shifts) {
    KListCtrl list(m_list);
    for (int row = 0; row < RowCount(); ++row) {
        const int id = PersonOfRow(row);
        const int moved = ShiftedPersonId(id, shifts);
        if (moved == id) continue;
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = moved;
        ListView_SetItem(m_list, &item);
        list.SetItemText(row, 0, std::to_wstring(moved).c_str());
    }
    // A moved number may stand anywhere in a row's chain of ancestors: every
    // row is shown with the ancestors it has now.
    for (int row = 0; row < RowCount(); ++row) RefreshRow(row, true);
}

void ResultWindow::RecalcLayout() {
    KMDIChildWnd::RecalcLayout();
    if (!m_list || !m_preview) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    // With a working splitter the panes keep the user's share. The fixed division below is the
    // fallback: a height of 600 gives 420 to the list and 180 to the preview.
    if (m_splitter && LayoutSplitterPanes(m_splitter, &r)) return;
    const int split = (r.bottom - r.top) * 70 / 100;
    ::MoveWindow(m_list, 0, 0, r.right, split, TRUE);
    ::MoveWindow(m_preview, 0, split, r.right, r.bottom - split, TRUE);
}

LRESULT ResultWindow::OnActivateResult(WPARAM wParam, LPARAM lParam) {
    LRESULT result = OnMDIActivateMessage(wParam, lParam);
    // Windows sends this message to the child losing activation as well as to the one gaining it;
    // lParam names the one gaining it, so only that window moves to the tail.
    if (reinterpret_cast<HWND>(lParam) == Hwnd() && m_registry) m_registry->MoveToTail(this);
    return result;
}

LRESULT ResultWindow::OnFocus(WPARAM, LPARAM) {
    // The frame window itself has no use for the keyboard, so the focus is passed on to the list.
    if (m_list) ::SetFocus(m_list);
    return 0;
}

HBRUSH ResultWindow::OnColor(HDC dc, HWND control, UINT) {
    // Both settings are needed: the background colour fills behind the characters, the brush the
    // rest of the control. The window keeps owning the brush it returns.
    if (control == m_preview && m_previewBrush.Brush()) {
        ::SetBkColor(dc, kPreviewBackground);
        return m_previewBrush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void ResultWindow::OnFinalMessage(HWND oldHwnd) {
    // The order matters: the sorter lets go of the list, the rule cache is released only if it was
    // acquired, and the registry drops the pointer before the object is gone. The window must have
    // been created with new, and no member may be touched after the last line.
    m_sorter.Detach();
    if (m_holdsRules) TextFormatRuleCache::Release();
    m_holdsRules = false;
    KMDIChildWnd::OnFinalMessage(oldHwnd);
    if (m_registry) m_registry->Remove(this);
    delete this;
}
