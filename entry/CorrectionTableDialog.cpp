/*
 * Lets the user edit the wrong/right pairs of cortbl through a list and a small entry dialog, run
 * them over the stored records, and move them in and out of files. The lParam of a list row
 * carries the cortbl id, and updates and deletes go by that id, never by the text shown. Add and
 * Modify pass the words through CorrectionEntryDialog, then through the duplicate search FindNext,
 * then to the database, and touch the list last. The run over the records and the export read the
 * pairs from the table again, not from the list.
 */
#include "entry/CorrectionTableDialog.h"

#include "entry/CorrectionTable.h"
#include "entry/EntryResources.h"
#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KFileDialogs.h"
#include "framework/KProgressDlg.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "textengine/BoundQuery.h"

#include <commctrl.h>

#include <cwctype>
#include <vector>

namespace {

constexpr UINT kFindNextMessage = 0x812C;  // AM_FINDNEXT of the in-list find dialog
const wchar_t kFilter[] = L"谱文自动纠错文件|*.lfjbfix||";
const wchar_t kExists[] = L"要设置的项目已经存在！";
const wchar_t kWriteFailed[] = L"无法保存到数据库，资料没有改变！";

// Both sides of a comparison go through this, so "Ab" and "aB" count as the same wrong word.
// Characters without letter case come back unchanged.
std::wstring Lowered(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring ItemText(HWND list, int row, int column) {
    wchar_t text[2048] = {};
    ListView_GetItemText(list, row, column, text, 2048);
    return text;
}

// Succeeds only when the whole file was read; a short read counts as a failure. An empty file
// succeeds with no bytes, and its rejection is left to the parser.
bool ReadWholeFile(const wchar_t* path, std::vector<char>& bytes) {
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The limit of 67,108,864 bytes also keeps the size inside the DWORD used here and the int
    // that Import casts it to.
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart < 64 * 1024 * 1024;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() ||
             (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    ::CloseHandle(file);
    return ok;
}

// CREATE_ALWAYS empties an existing file at once, so the caller has the bytes ready before it
// calls this. A partial write is reported as a failure.
bool WriteWholeFile(const wchar_t* path, const KBuffer& bytes) {
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, bytes.GetData(), static_cast<DWORD>(bytes.GetLength()), &written, nullptr) &&
                    written == static_cast<DWORD>(bytes.GetLength());
    ::CloseHandle(file);
    return ok;
}

}  // namespace

K_BEGIN_MESSAGE_MAP(CorrectionEntryDialog, KDialog)
    K_ON_EN_CHANGE(IDC_CORRECTION_ERROR, OnEdited)
    K_ON_EN_CHANGE(IDC_CORRECTION_RIGHT, OnEdited)
K_END_MESSAGE_MAP()

int CorrectionEntryDialog::Run() { return DoModal(IDD_CORRECTION_ENTRY); }

// The buffer has one place more than the reported length because GetWindowTextW also writes a
// terminating zero. The second resize cuts to the count really copied: two characters need a
// buffer of 3 and leave a string of 2.
std::wstring CorrectionEntryDialog::Text(int id) const {
    HWND edit = ::GetDlgItem(Hwnd(), id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool CorrectionEntryDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    ::SetDlgItemTextW(Hwnd(), IDC_CORRECTION_ERROR, m_initialError.c_str());
    ::SetDlgItemTextW(Hwnd(), IDC_CORRECTION_RIGHT, m_initialRight.c_str());
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    // An empty right word means a new pair, so typing starts at the wrong word; when modifying,
    // the right word gets the focus and is selected whole.
    HWND focus = ::GetDlgItem(Hwnd(), m_initialRight.empty() ? IDC_CORRECTION_ERROR : IDC_CORRECTION_RIGHT);
    ::SetFocus(focus);
    if (!m_initialRight.empty()) ::SendMessageW(focus, EM_SETSEL, 0, -1);
    // False tells the dialog manager that the focus was already set; true would move it to the
    // default control.
    return false;
}

// OK is enabled only for a pair that has a wrong word, would change something, and differs from
// what the dialog opened with. An empty right word is allowed, so a pair can delete the wrong
// word.
void CorrectionEntryDialog::OnEdited() {
    const std::wstring error = Text(IDC_CORRECTION_ERROR), right = Text(IDC_CORRECTION_RIGHT);
    const bool ok = !error.empty() && error != right && (error != m_initialError || right != m_initialRight);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), ok ? TRUE : FALSE);
}

void CorrectionEntryDialog::OnOK() {
    std::wstring error = Text(IDC_CORRECTION_ERROR), right = Text(IDC_CORRECTION_RIGHT);
    if (error.empty() || error == right) return;
    // The check may rewrite right, which is why it works on a local copy: 甲乙 with 甲乙丙 gives 甲\乙\丙.
    // The members are set only after acceptance, so a refusal leaves the dialog open with the
    // typed words still in the edits.
    const CorrectionRefusal refusal = CheckCorrectionPair(error, right);
    if (refusal != CorrectionRefusal::kNone) {
        AppMessageBox(CorrectionRefusalText(refusal), MB_ICONWARNING);
        return;
    }
    m_error = error;
    m_right = right;
    KDialog::OnOK();
}

K_BEGIN_MESSAGE_MAP(CorrectionTableDialog, KDialog)
    K_ON_BN_CLICKED(IDC_CORRECTION_ADD, Add)
    K_ON_BN_CLICKED(IDC_CORRECTION_MODIFY, Modify)
    K_ON_BN_CLICKED(IDC_CORRECTION_DELETE, DeleteSelected)
    K_ON_BN_CLICKED(IDC_CORRECTION_RUN, CorrectRecords)
    K_ON_BN_CLICKED(IDC_CORRECTION_FIND, OnFind)
    K_ON_BN_CLICKED(IDC_CORRECTION_EXPORT, Export)
    K_ON_BN_CLICKED(IDC_CORRECTION_IMPORT, Import)
    K_ON_NOTIFY(LVN_ITEMCHANGED, IDC_CORRECTION_LIST, OnSelectionChanged)
    K_ON_MESSAGE(kFindNextMessage, OnFindNext)
K_END_MESSAGE_MAP()

int CorrectionTableDialog::Run() { return DoModal(IDD_CORRECTION_TABLE); }

HWND CorrectionTableDialog::List() const { return ::GetDlgItem(Hwnd(), IDC_CORRECTION_LIST); }

// The columns must exist before Fill, since the rows put the wrong word in column 0 and the right
// word in column 1, where ItemText reads them back.
bool CorrectionTableDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    HWND list = List();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 170;
    column.pszText = const_cast<wchar_t*>(L"错误");
    ListView_InsertColumn(list, 0, &column);
    column.pszText = const_cast<wchar_t*>(L"正确");
    ListView_InsertColumn(list, 1, &column);
    Fill();
    EnableButtons();
    return true;
}

void CorrectionTableDialog::Fill() {
    ListView_DeleteAllItems(List());
    BoundQuery q(*m_context.db, L"SELECT id, error, right FROM [cortbl] ORDER BY id");
    while (q.Next()) AppendRow(q.Int(0), q.Text(1), q.Text(2));
}

// Adds the row at the end and returns its index, or -1 when the control refused it. The id must be
// stored here, because Modify and DeleteSelected have no other way back to the cortbl row.
int CorrectionTableDialog::AppendRow(int id, const std::wstring& error, const std::wstring& right) {
    HWND list = List();
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(error.c_str());
    item.lParam = id;
    const int row = ListView_InsertItem(list, &item);
    if (row >= 0) ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(right.c_str()));
    return row;
}

void CorrectionTableDialog::SelectOnly(int row) {
    HWND list = List();
    // Item index -1 addresses all rows, so the old selection is cleared before the one row is set.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
}

// Compares the whole wrong word, not a part of it, and does not wrap around: after = 2 starts at
// row 3, after = -1 at row 0. Since a hit is also selected, the duplicate checks of Add and Modify
// show the user the row that is in the way.
int CorrectionTableDialog::FindNext(int after, const wchar_t* text) {
    HWND list = List();
    const std::wstring wanted = Lowered(text ? text : L"");
    for (int row = after + 1; row < ListView_GetItemCount(list); ++row)
        if (Lowered(ItemText(list, row, 0)) == wanted) {
            SelectOnly(row);
            return row;
        }
    return -1;
}

LRESULT CorrectionTableDialog::OnFindNext(WPARAM wParam, LPARAM lParam) {
    return FindNext(static_cast<int>(wParam), reinterpret_cast<const wchar_t*>(lParam));
}

void CorrectionTableDialog::OnFind() {
    // The three values match FindNext: start before row 0, restart from there, and take -1 as
    // nothing found.
    if (m_find) m_find(Hwnd(), -1, -1, -1);
    ::SetFocus(List());
}

void CorrectionTableDialog::EnableButtons() {
    const int selected = static_cast<int>(ListView_GetSelectedCount(List()));
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_CORRECTION_MODIFY), selected == 1 ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_CORRECTION_DELETE), selected >= 1 ? TRUE : FALSE);
}

void CorrectionTableDialog::OnSelectionChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    EnableButtons();
}

void CorrectionTableDialog::Add() {
    CorrectionEntryDialog entry(L"", L"");
    if (entry.Run() == IDOK) {
        const int existing = FindNext(-1, entry.Error().c_str());
        if (existing >= 0) {
            AppMessageBox(kExists, MB_ICONWARNING);
        } else {
            BoundQuery insert(*m_context.db, L"INSERT INTO [cortbl](error, right) VALUES(?1, ?2)");
            // The id comes from the connection's last insert, so it must be read before another
            // insert runs on it.
            if (insert.Bind(1, entry.Error()).Bind(2, entry.Right()).Run())
                SelectOnly(AppendRow(static_cast<int>(m_context.db->LastInsertRowId()), entry.Error(), entry.Right()));
            else
                AppMessageBox(kWriteFailed, MB_ICONWARNING);
        }
    }
    ::SetFocus(List());
}

void CorrectionTableDialog::Modify() {
    HWND list = List();
    const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0) return;
    const std::wstring oldError = ItemText(list, row, 0);
    CorrectionEntryDialog entry(oldError, ItemText(list, row, 1));
    if (entry.Run() == IDOK) {
        // When only letter case changed, a search would hit the edited row itself and refuse the
        // edit, so it is skipped. Otherwise a hit is another pair with that wrong word.
        const int other = Lowered(entry.Error()) == Lowered(oldError) ? -1 : FindNext(-1, entry.Error().c_str());
        if (other >= 0 && other != row) {
            AppMessageBox(kExists, MB_ICONWARNING);
        } else {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            ListView_GetItem(list, &item);
            BoundQuery update(*m_context.db, L"UPDATE [cortbl] SET error=?1, right=?2 WHERE id=?3");
            if (update.Bind(1, entry.Error()).Bind(2, entry.Right()).Bind(3, static_cast<int>(item.lParam)).Run()) {
                ListView_SetItemText(list, row, 0, const_cast<wchar_t*>(entry.Error().c_str()));
                ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(entry.Right().c_str()));
            } else {
                AppMessageBox(kWriteFailed, MB_ICONWARNING);
            }
        }
    }
    ::SetFocus(list);
}

// The database rows go first, in one transaction; the list rows are removed only after the commit,
// so a failure midway leaves the list complete.
void CorrectionTableDialog::DeleteSelected() {
    HWND list = List();
    std::vector<int> rows;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0;
         r = ListView_GetNextItem(list, r, LVNI_SELECTED))
        rows.push_back(r);
    if (rows.empty()) return;
    KTransaction unit(*m_context.db);
    bool stored = unit.IsOpen();
    for (int r : rows) {
        if (!stored) break;
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = r;
        ListView_GetItem(list, &item);
        BoundQuery del(*m_context.db, L"DELETE FROM [cortbl] WHERE id=?1");
        stored = del.Bind(1, static_cast<int>(item.lParam)).Run();
    }
    if (!stored || !unit.Commit()) {
        AppMessageBox(kWriteFailed, MB_ICONWARNING);
        return;
    }
    // From the bottom up, so the remaining indices stay valid: with rows 1 and 3, removing 1 first
    // would turn row 3 into row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) ListView_DeleteItem(list, *it);
    EnableButtons();
}

void CorrectionTableDialog::CorrectRecords() {
    KProgressDlg progress;
    const bool shown = progress.Create(L"请稍侯...", true, 3, 300);
    if (shown) {
        progress.SetRange(0, m_context.db->QueryIntF(L"SELECT COUNT(*) FROM %s", m_context.Table().c_str()));
        progress.SetText(L"正在修正数据库中的资料错误...");
    }
    // The run does not depend on the progress window: when it could not be created, a null pointer
    // is passed and the records are corrected all the same.
    ApplyCorrectionsToRecords(m_context, ReadCorrectionPairs(*m_context.db), shown ? &progress : nullptr);
    if (shown) progress.Destroy();
}

void CorrectionTableDialog::Export() {
    const KString path = ShowSaveFileDialog(Hwnd(), kFilter, nullptr, L"lfjbfix", L"导出谱文自动纠错文件...");
    if (path.IsEmpty()) return;
    KBuffer file;
    // The target file is opened only when sealing the pairs succeeded, so a failure there does not
    // empty a file the user chose to overwrite.
    const bool ok = WriteCorrectionFile(ReadCorrectionPairs(*m_context.db), CorrectionFileKey().c_str(), file) &&
                    WriteWholeFile(path.GetString(), file);
    AppMessageBox(ok ? L"恭喜您！谱文自动纠错文件导出成功！" : L"很抱歉！无法导出谱文自动纠错文件！",
                  ok ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void CorrectionTableDialog::Import() {
    const KString path = ShowOpenFileDialog(Hwnd(), kFilter, L"导入谱文自动纠错文件...");
    if (path.IsEmpty()) return;
    std::vector<char> bytes;
    std::vector<CorrectionPair> pairs;
    // The steps stop at the first failure, and the table is reached only with a file that was
    // fully read and accepted. A result of 0 new pairs still counts as success; only a negative
    // one is an error.
    const bool ok =
        ReadWholeFile(path.GetString(), bytes) &&
        ReadCorrectionFile(bytes.data(), static_cast<int>(bytes.size()), CorrectionFileKey().c_str(), pairs) &&
        ImportCorrectionPairs(*m_context.db, pairs) >= 0;
    ::SendMessageW(List(), WM_SETREDRAW, FALSE, 0);
    Fill();  // what cortbl holds
    ::SendMessageW(List(), WM_SETREDRAW, TRUE, 0);
    AppMessageBox(ok ? L"恭喜您！您指定的谱文自动纠错文件已成功导入！" : L"很抱歉！无法导入您指定的谱文自动纠错文件！",
                  ok ? MB_ICONINFORMATION : MB_ICONWARNING);
}
