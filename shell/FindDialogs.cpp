/*
 * Collects search conditions and column choices from the user and turns them into a record-list
 * query that the caller reads after the modal run. Where a dialog has a column list, the session's
 * mask is spread over check boxes on opening and folded back into the session on OK. The find
 * dialog also hands it with the field values to BuildFindStatement; the full-text dialog needs
 * keywords only. The list find dialog makes no query: it sends AM_FINDNEXT to its owner, keeps the
 * answered position and searches on from there.
 */
#include "shell/FindDialogs.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "lineage/VolumeNames.h"
#include "shell/data/GenealogySession.h"

// ---- ResultColumnChecks ------------------------------------------------------

bool ResultColumnChecks::Attach(HWND list) { return list && m_list.Attach(list); }

// Rebuilds the box from the table, so it may be called again at any time; without an attached list
// it does nothing.
void ResultColumnChecks::Fill(std::uint32_t mask) {
    HWND list = m_list.Hwnd();
    if (!list) return;
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The table row is kept as item data, so Mask finds the right bits even where the position in
    // the box differs from the row.
    for (int row = 0; row < kResultColumnCount; ++row) {
        const LRESULT item =
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ResultColumnTable[row].label));
        // LB_ADDSTRING answers a negative value on failure; that row is left out, as there is no
        // item to tag or check.
        if (item < 0) continue;
        ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(item), row);
        m_list.SetCheck(static_cast<int>(item),
                        IsResultColumnChosen(row, mask) ? KCheckListBox::kChecked : KCheckListBox::kUnchecked);
    }
}

// Goes from checked items through their row numbers to the table bits. With no list, or a failed
// count of -1, the loop does not run and the mask is 0.
std::uint32_t ResultColumnChecks::Mask() const {
    HWND list = m_list.Hwnd();
    std::uint32_t mask = 0;
    const int count = list ? static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        if (m_list.GetCheck(i) != KCheckListBox::kChecked) continue;
        const int row = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, i, 0));
        // Failed item data comes back as -1 and is kept from indexing the table. Bits are joined
        // by OR, so rows that share a bit do not disturb each other: 1 and 3 give 3.
        if (row >= 0 && row < kResultColumnCount) mask |= ResultColumnTable[row].bits;
    }
    return mask;
}

// Needs no row numbers, as it works on box positions alone. A state other than checked becomes
// checked.
void ResultColumnChecks::Invert() {
    HWND list = m_list.Hwnd();
    const int count = list ? static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i)
        m_list.SetCheck(
            i, m_list.GetCheck(i) == KCheckListBox::kChecked ? KCheckListBox::kUnchecked : KCheckListBox::kChecked);
}

// ---- FindRecordsDialog -------------------------------------------------------

K_BEGIN_MESSAGE_MAP(FindRecordsDialog, KDialog)
    K_ON_BN_CLICKED(IDC_FIND_EXPAND, OnExpand)
    K_ON_EN_CHANGE(IDC_FIND_FIRST_ID, OnFirstIdChanged)
    K_ON_EN_CHANGE(IDC_FIND_LAST_ID, OnLastIdChanged)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_ALL, OnCheckAll)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_NONE, OnCheckNone)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_INVERT, OnCheckInvert)
K_END_MESSAGE_MAP()

int FindRecordsDialog::Run() {
    // Set before DoModal, because OnInitDialog and the later handlers use it to decide which
    // controls they may touch.
    m_professional = !m_session.FamilyTreeMode();
    return DoModal(m_professional ? IDD_FIND_RECORDS : IDD_FIND_RECORDS_FAMILY, -1);
}

bool FindRecordsDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    if (m_professional) {
        m_columns.Attach(::GetDlgItem(Hwnd(), IDC_LIST_COLUMN_CHECKS));
        m_columns.Fill(ListColumnMask(m_session.layout));
        m_wide = true;
        // The dialog opens in the narrow state, so the first click on the expander widens the
        // client area from 332 to 557 pixels.
        SetClientSize(kCompact);
        m_wide = false;
        HWND volumes = ::GetDlgItem(Hwnd(), IDC_FIND_VOLUME);
        // Item data 0 stands for no volume and is what ReadCriteria returns while this entry is
        // selected.
        const LRESULT none = ::SendMessageW(volumes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"<未指定>"));
        ::SendMessageW(volumes, CB_SETITEMDATA, static_cast<WPARAM>(none), 0);
        // A table name cannot be passed as a query value, so it is quoted as an identifier before
        // it goes into the text.
        const std::wstring table = KDatabase::QuoteIdentifier(
            m_session.lineageTable.IsEmpty() ? L"tblShiXi" : m_session.lineageTable.GetString());
        // The numbers are read to the end before GetVolumeName uses the same database, so name
        // lookups do not fall between two row moves. If the query fails, only <未指定> is offered.
        std::vector<int> books;
        KRecordset rows(&m_session.database);
        if (rows.OpenF(L"SELECT DISTINCT sx_book FROM %s WHERE sx_zhi>0 ORDER BY sx_book", table.c_str()))
            for (; !rows.IsEOF(); rows.MoveNext()) books.push_back(rows.GetInt(0, 0));
        for (int book : books) {
            const LRESULT item = ::SendMessageW(
                volumes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetVolumeName(m_session.database, book).c_str()));
            ::SendMessageW(volumes, CB_SETITEMDATA, static_cast<WPARAM>(item), book);
        }
        ::SendMessageW(volumes, CB_SETCURSEL, 0, 0);
    }
    // Neither field has been typed into yet, so whichever is used first leads the other.
    m_firstFollows = m_lastFollows = true;
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_FIND_NAME));
    // False tells the dialog manager to leave the focus where it was just set.
    return false;
}

// Windows sizes the outer frame, so the wanted client size is first enlarged by the borders and
// caption that the current styles give.
void FindRecordsDialog::SetClientSize(SIZE size) {
    RECT r = {0, 0, size.cx, size.cy};
    ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE)));
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FindRecordsDialog::OnExpand() {
    m_wide = !m_wide;
    SetClientSize(m_wide ? kWide : kCompact);
}

// As long as the user types into one field only, the other follows it; once
// both were typed into, neither follows any more.
void FindRecordsDialog::Couple(int changed, int other, bool& changedFollows, bool& otherFollows) {
    // Cleared before the text is copied. Setting the other field raises its own EN_CHANGE, which
    // calls this method again with the roles swapped; that inner call then stops at the check
    // below instead of writing back.
    changedFollows = false;
    if (!otherFollows) return;
    ::SetDlgItemTextW(Hwnd(), other, GetDlgItemText(changed).GetString());
    // The inner call has just cleared this flag as if the user had typed there, so it is restored.
    // Typing 1 and 2 in the first field thus gives 1, then 12 in the last one.
    otherFollows = true;
}
void FindRecordsDialog::OnFirstIdChanged() {
    Couple(IDC_FIND_FIRST_ID, IDC_FIND_LAST_ID, m_firstFollows, m_lastFollows);
}
void FindRecordsDialog::OnLastIdChanged() {
    Couple(IDC_FIND_LAST_ID, IDC_FIND_FIRST_ID, m_lastFollows, m_firstFollows);
}

// Zero means no condition, so an empty field, a typed 0 and a number too large for UINT all read
// the same.
unsigned FindRecordsDialog::ReadNumber(int id) const {
    BOOL ok = FALSE;
    const UINT value = ::GetDlgItemInt(Hwnd(), id, &ok, FALSE);
    return ok ? value : 0;  // a text that is not a number counts as empty
}

FindCriteria FindRecordsDialog::ReadCriteria() const {
    auto text = [this](int id) { return std::wstring(GetDlgItemText(id).GetString()); };
    auto checked = [this](int id) { return ::IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED; };
    FindCriteria c;
    c.name = text(IDC_FIND_NAME);
    c.father = text(IDC_FIND_FATHER);
    c.text = text(IDC_FIND_TEXT);
    c.generation = ReadNumber(IDC_FIND_GENERATION);
    c.firstId = ReadNumber(IDC_FIND_FIRST_ID);
    c.lastId = ReadNumber(IDC_FIND_LAST_ID);
    c.womenOnly = checked(IDC_FIND_WOMEN);
    c.hasPhoto = checked(IDC_FIND_PHOTO);
    c.hasBranchText = checked(IDC_FIND_BRANCH_TEXT);
    c.hasLineText = checked(IDC_FIND_LINE_TEXT);
    c.hasSideTitle = checked(IDC_FIND_SIDE_TITLE);
    c.fuzzy = checked(IDC_FIND_FUZZY);
    // These controls are read in the professional mode only; otherwise the members keep the
    // defaults of FindCriteria.
    if (m_professional) {
        c.rank = text(IDC_FIND_RANK);
        c.child = text(IDC_FIND_CHILD);
        c.noText = checked(IDC_FIND_NO_TEXT);
        c.textIsRegExp = checked(IDC_FIND_REGEXP);
        HWND volumes = ::GetDlgItem(Hwnd(), IDC_FIND_VOLUME);
        const LRESULT item = ::SendMessageW(volumes, CB_GETCURSEL, 0, 0);
        if (item >= 0) c.volume = static_cast<int>(::SendMessageW(volumes, CB_GETITEMDATA, item, 0));
    }
    return c;
}

// The column choice is stored before the conditions are tested, so it is kept even when the find
// is refused. A refusal leaves the dialog open for another try.
void FindRecordsDialog::OnOK() {
    RecordListSource source = RecordListSource::Of(m_session);
    // Takes the mode the dialog was opened in, so the statement fits the fields that were shown.
    source.familyTreeMode = !m_professional;
    if (m_professional) {
        source.columnMask = m_columns.Mask();
        StoreListColumnMask(m_session, source.columnMask);
    }
    if (!BuildFindStatement(ReadCriteria(), source, &m_query)) {
        AppMessageBoxId(IDS_FIND_NEEDS_CONDITION, MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_FIND_NAME));
        return;
    }
    // Copied into a member because the caller asks for it after the window is gone.
    m_newWindow = ::IsDlgButtonChecked(Hwnd(), IDC_FIND_NEW_WINDOW) == BST_CHECKED;
    EndDialog(IDOK);
}

void FindRecordsDialog::OnCancel() {
    // The column checks are kept even when the find is cancelled.
    if (m_professional) StoreListColumnMask(m_session, m_columns.Mask());
    EndDialog(IDCANCEL);
}

// ---- ListColumnsDialog -------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ListColumnsDialog, KDialog)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_ALL, OnCheckAll)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_NONE, OnCheckNone)
    K_ON_BN_CLICKED(IDC_LIST_CHECK_INVERT, OnCheckInvert)
K_END_MESSAGE_MAP()

bool ListColumnsDialog::OnInitDialog(LPARAM initParam) {
    // Attach has to come first, since Fill returns at once without a list window.
    m_columns.Attach(::GetDlgItem(Hwnd(), IDC_LIST_COLUMN_CHECKS));
    m_columns.Fill(ListColumnMask(m_session.layout));
    return KDialog::OnInitDialog(initParam);
}

void ListColumnsDialog::OnOK() {
    // Only OK stores the mask here, whereas FindRecordsDialog stores it on cancel too.
    StoreListColumnMask(m_session, m_columns.Mask());
    EndDialog(IDOK);
}

// ---- FullTextSearchDialog ----------------------------------------------------

int FullTextSearchDialog::Run() { return DoModal(IDD_FULL_TEXT_SEARCH); }

void FullTextSearchDialog::OnOK() {
    const KString keywords = GetDlgItemText(IDC_FULL_TEXT_KEYWORDS);
    // Only a text of length zero is refused; blanks count as keywords.
    if (keywords.IsEmpty()) {
        KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_FULL_TEXT_KEYWORDS), L"请输入要搜索的文字！", 0);
        return;
    }
    BuildFullTextList(RecordListSource::Of(m_session), keywords.GetString(), &m_query);
    EndDialog(IDOK);
}

// ---- ListFindDialog ----------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ListFindDialog, KDialog)
    K_ON_BN_CLICKED(IDC_LIST_FIND_NEXT, OnFindNext)
    K_ON_EN_CHANGE(IDC_LIST_FIND_TEXT, OnTextChanged)
K_END_MESSAGE_MAP()

std::wstring& ListFindDialog::LastText() {
    static std::wstring text;
    return text;
}

int ListFindDialog::Run() { return DoModal(IDD_LIST_FIND); }

bool ListFindDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    // Setting the text below raises EN_CHANGE and so runs OnTextChanged, which must not see a hit
    // from an earlier run.
    m_found = false;
    ::SetDlgItemTextW(Hwnd(), IDC_LIST_FIND_TEXT, LastText().c_str());
    m_found = false;
    EnableDlgItem(IDC_LIST_FIND_NEXT, !LastText().empty());
    return true;
}

// A changed text gives the button its first caption again but keeps m_position, so the new text is
// searched from the last hit onward.
void ListFindDialog::OnTextChanged() {
    EnableDlgItem(IDC_LIST_FIND_NEXT, ::GetWindowTextLengthW(::GetDlgItem(Hwnd(), IDC_LIST_FIND_TEXT)) > 0);
    if (m_found) {
        m_found = false;
        ::SetDlgItemTextW(Hwnd(), IDC_LIST_FIND_NEXT, L"查找");
    }
}

// Each click asks the owner at most twice: once from the current position and, if the user agrees,
// once more from the restart position.
void ListFindDialog::OnFindNext() {
    LastText() = GetDlgItemText(IDC_LIST_FIND_TEXT).GetString();
    const LPARAM text = reinterpret_cast<LPARAM>(LastText().c_str());
    // Starts as the not-found value, which no hit can equal, so the last comparison can only
    // succeed after a restart.
    int previous = m_notFound;
    int answer = static_cast<int>(::SendMessageW(m_owner, AM_FINDNEXT, static_cast<WPARAM>(m_position), text));
    while (answer == m_notFound) {
        // A miss that began at the restart position has covered everything, so there is nothing
        // left to offer. This also ends the loop after the second miss.
        if (m_position == m_restart) {
            AppMessageBox(L"要查找的内容未找到！", MB_ICONWARNING);
            return;
        }
        if (AppMessageBox(L"要查找的内容未找到！需要从头部开始重新查找吗？", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Remembers the last hit. If the only match is at 7, the search after 7 fails, the restart
        // answers 7 again, and the user is told that there is no other.
        previous = m_position;
        m_position = m_restart;
        answer = static_cast<int>(::SendMessageW(m_owner, AM_FINDNEXT, static_cast<WPARAM>(m_position), text));
    }
    m_found = true;
    m_position = answer;
    if (answer == previous)
        AppMessageBox(L"在其它位置未找到！", MB_ICONWARNING);
    else
        ::SetDlgItemTextW(Hwnd(), IDC_LIST_FIND_NEXT, L"继续查找");
}

// The position reached is not returned; the owner learns of it only through the AM_FINDNEXT
// messages it answers.
int RunListFindDialog(HWND owner, int position, int restartPosition, int notFoundValue) {
    ListFindDialog dialog(owner, position, restartPosition, notFoundValue);
    return dialog.Run();
}
