/*
 * Lists the volumes stored in BOOKID and hands the picked one back to the caller. FillList fills
 * the list box in bkord order and stores the bkid as item data, which the button handlers read
 * back to know the volume they act on. Deleting, editing and adding are done by other modules; the
 * handlers then patch the list box in place instead of refilling it. OnOK reads the chosen row
 * afresh from the database into m_chosen, so Chosen() is meaningful once Run has returned IDOK.
 */
#include "lineage/OpenVolumeDialog.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/VolumeDeletion.h"
#include "lineage/VolumeDialog.h"
#include "lineage/VolumeNames.h"
#include "lineage/LineageResources.h"

#include <string>

K_BEGIN_MESSAGE_MAP(OpenVolumeDialog, KDialog)
    K_ON_COMMAND(IDC_VOLUME_DELETE, OnDeleteVolume)
    K_ON_COMMAND(IDC_VOLUME_EDIT, OnEditVolume)
    K_ON_COMMAND(IDC_VOLUME_NEW, OnNewVolume)
K_END_MESSAGE_MAP()

const wchar_t* DeleteFilledVolumeQuestion() {
    // Two lines inside a frame of ★, 34 wide, filled with ideographic spaces.
    static const std::wstring text = [] {
        const std::wstring row(34, L'★');
        // The frame is 34 characters wide, which leaves 32 between the stars. The first line has
        // 10 characters, so 22 blanks are split 11 and 11; the second has 29, so 3 blanks are
        // split 1 and 2. A line must not exceed 32 characters, or the unsigned subtraction wraps.
        auto framed = [](const std::wstring& line) {
            const size_t inside = 32 - line.size();
            return L"★" + std::wstring(inside / 2, L'\x3000') + line + std::wstring(inside - inside / 2, L'\x3000') +
                   L"★";
        };
        return row + L"\n" + framed(L"！！！严重警告！！！") + L"\n" +
               framed(L"您要删除的分卷内包含有数据，删除后这些数据将不复存在！！！") + L"\n" + row +
               L"\n\n您还是确定要删除选定的分卷吗？";
    }();
    // The string is static, so the pointer stays valid after the return.
    return text.c_str();
}

int OpenVolumeDialog::Run(bool cancelDisabled) {
    // An earlier choice is dropped first, so a cancelled run leaves the id at -1.
    m_chosen = ChosenVolume{};
    return DoModal(IDD_OPEN_VOLUME, cancelDisabled ? 1 : 0);
}

bool OpenVolumeDialog::OnInitDialog(LPARAM initParam) {
    m_cancelDisabled = initParam != 0;
    ::SendDlgItemMessageW(Hwnd(), IDC_VOLUME_LIST, LB_SETITEMHEIGHT, 0, 18);
    FillList(m_currentVolumeId);
    // The dialogs behind these buttons are not part of the program yet.
    for (int id : {IDC_VOLUME_COPY, IDC_VOLUME_MERGE}) EnableDlgItem(id, false);
    EnableDlgItem(IDC_VOLUME_NEW, m_context != nullptr);
    if (m_cancelDisabled) EnableDlgItem(IDCANCEL, false);
    return KDialog::OnInitDialog(initParam);
}

void OpenVolumeDialog::FillList(int selectBkid) {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    m_ids.clear();
    // The ids are read to the end first, so stepping is over before GetVolumeName is called on the
    // same database.
    std::vector<int> ids;
    if (const KStatement stmt{m_db.Prepare(L"SELECT bkid FROM [BOOKID] WHERE type=1 ORDER BY bkord")})
        while (sqlite3_step(stmt.Get()) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt.Get(), 0));
    int selected = -1;
    for (int bkid : ids) {
        const LRESULT item =
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetVolumeName(m_db, bkid).c_str()));
        if (item < 0) continue;
        ::SendMessageW(list, LB_SETITEMDATA, item, bkid);
        m_ids.push_back(bkid);
        if (bkid == selectBkid) selected = static_cast<int>(item);
    }
    // With -1 as the current volume the first entry is preselected. Any other id that is not
    // listed leaves selected at -1, which clears the selection.
    if (selectBkid == -1 && !m_ids.empty()) selected = 0;
    ::SendMessageW(list, LB_SETCURSEL, selected, 0);
}

int OpenVolumeDialog::SelectedVolume() const {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    const LRESULT item = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (item < 0) return -1;
    return static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
}

void OpenVolumeDialog::OnDeleteVolume() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) return;
    const int bkid = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
    if (bkid == 1) {
        AppMessageBox(L"始祖世系不能删除！", MB_ICONERROR);
        return;
    }
    if (AppMessageBox(L"您确定要删除选定的分卷吗？\n\n注意：如果选定的分卷内有数据，会被再次要求确认！",
                      MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    wchar_t table[128];
    if (!VolumePersonTable(m_db, bkid, table, 128)) return;
    // An empty table name means the volume has no person table of its own, so there is nothing to
    // count and no second question.
    if (table[0]) {
        const std::wstring count = L"SELECT COUNT(*) FROM " + KDatabase::QuoteIdentifier(table) + L" LIMIT 0,1";
        if (m_db.QueryInt(count.c_str()) > 0 &&
            AppMessageBox(DeleteFilledVolumeQuestion(), MB_YESNO | MB_ICONERROR) != IDYES)
            return;
    }
    // A failed deletion changed nothing: the volume stays in the list.
    if (!DeleteVolume(m_db, bkid)) return;
    ::SendMessageW(list, LB_DELETESTRING, item, 0);
    m_ids.erase(m_ids.begin() + item);
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    // Selects the entry that moved up into the gap, or else the new last one: of 4 entries,
    // deleting index 1 selects index 1 again, deleting index 3 selects index 2.
    if (count > 0) ::SendMessageW(list, LB_SETCURSEL, item < count ? item : count - 1, 0);
}

void OpenVolumeDialog::OnEditVolume() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) return;
    VolumeDialog dialog(m_db, 1);
    dialog.volumeId = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
    // A list box has no message that changes an entry's text, so the entry is deleted and inserted
    // again at the same index. Its item data goes with the old entry and has to be set anew.
    if (dialog.Run() != IDOK) return;
    ::SendMessageW(list, LB_DELETESTRING, item, 0);
    ::SendMessageW(list, LB_INSERTSTRING, item, reinterpret_cast<LPARAM>(dialog.name.GetString()));
    ::SendMessageW(list, LB_SETITEMDATA, item, dialog.volumeId);
    ::SendMessageW(list, LB_SETCURSEL, item, 0);
}

void OpenVolumeDialog::OnNewVolume() {
    if (!m_context) return;
    AddLineageDialog add(*m_context, m_currentVolumeId);
    if (add.Run(true) != IDOK) return;
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    const LRESULT item = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(add.volumeName.GetString()));
    if (item < 0) return;
    ::SendMessageW(list, LB_SETITEMDATA, item, add.volumeId);
    ::SendMessageW(list, LB_SETCURSEL, item, 0);
    m_ids.push_back(add.volumeId);
}

void OpenVolumeDialog::OnOK() {
    const int bkid = SelectedVolume();
    // Without a chosen volume there is no person table to work on: stay.
    if (bkid <= 0) return;
    KRecordset row(&m_db);
    if (!row.OpenF(L"SELECT name,tblname FROM [BOOKID] WHERE bkid=%d", bkid) || row.IsEOF()) return;
    const wchar_t* name = row.GetText(0);
    const wchar_t* table = row.GetText(1);
    // The texts are taken over into m_chosen while the recordset they were read from is still
    // open.
    m_chosen.id = bkid;
    m_chosen.name = name ? name : L"";
    // A volume made without a table of its own keeps its persons in the main one.
    m_chosen.personTable = (table && *table) ? table : L"tblShiBiao";
    row.Close();
    EndDialog(IDOK);
}

void OpenVolumeDialog::OnCancel() {
    if (m_cancelDisabled) return;  // Esc and the close box too: a volume must be chosen
    if (m_currentVolumeId == -1) {
        EndDialog(IDCANCEL);
        return;
    }
    // The current volume may have been deleted in this very dialog. Closing would leave the caller
    // on a volume that is gone, so the dialog stays open until another one is chosen.
    const int exists = m_db.QueryIntF(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=%d", m_currentVolumeId);
    if (exists <= 0) {
        AppMessageBox(L"分卷已被删除或合并，请另选一个分卷！", MB_ICONWARNING);
        return;
    }
    EndDialog(IDCANCEL);
}
