#include "lineage/OpenVolumeDialog.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "lineage/VolumeNames.h"
#include "programs/Kinloom/resource.h"
#include "shell/GenealogySession.h"
#include "shell/MainFrame.h"

bool OpenVolumeDialog::OnInitDialog(LPARAM initParam) {
    m_cancelDisabled = initParam != 0;
    m_currentVolumeChanged = false;
    ::SendDlgItemMessageW(Hwnd(), IDC_VOLUME_LIST, LB_SETITEMHEIGHT, 0, 18);
    FillList(GenealogySession::currentVolumeId);
    // The dialogs behind these buttons are not part of the program yet.
    for (int id : {IDC_VOLUME_NEW, IDC_VOLUME_EDIT, IDC_VOLUME_DELETE, IDC_VOLUME_COPY, IDC_VOLUME_MERGE})
        EnableDlgItem(id, false);
    if (m_cancelDisabled) EnableDlgItem(IDCANCEL, false);
    return KDialog::OnInitDialog(initParam);
}

void OpenVolumeDialog::FillList(int selectBkid) {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    m_ids.clear();
    std::vector<int> ids;
    if (sqlite3_stmt* stmt = ApplicationDatabase.Prepare(L"SELECT bkid FROM [BOOKID] WHERE type=1 ORDER BY bkord")) {
        while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    int selected = -1;
    for (int bkid : ids) {
        const LRESULT item = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetVolumeName(bkid)));
        if (item < 0) continue;
        ::SendMessageW(list, LB_SETITEMDATA, item, bkid);
        m_ids.push_back(bkid);
        if (bkid == selectBkid) selected = static_cast<int>(item);
    }
    if (selectBkid == -1 && !m_ids.empty()) selected = 0;
    ::SendMessageW(list, LB_SETCURSEL, selected, 0);
}

int OpenVolumeDialog::SelectedVolume() const {
    HWND list = ::GetDlgItem(Hwnd(), IDC_VOLUME_LIST);
    const LRESULT item = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (item < 0) return -1;
    return static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
}

void SetTitleWithVolume() {
    MainFrame* frame = MainFrame::Instance();
    if (!frame || !frame->Hwnd()) return;
    KString title = L"翎帆宗谱管理 -【";
    title += GenealogySession::name;
    title += L"（";
    title += GenealogySession::volumeName;
    title += L"）】";
    ::SetWindowTextW(frame->Hwnd(), title.GetString());
}

void OpenVolumeDialog::OnOK() {
    const int bkid = SelectedVolume();
    // Without a chosen volume there is no person table to work on: stay.
    if (bkid <= 0) return;
    KRecordset row(&ApplicationDatabase);
    if (!row.OpenF(L"SELECT name,tblname FROM [BOOKID] WHERE bkid=%d", bkid) || row.IsEOF()) return;
    const wchar_t* name = row.GetText(0);
    const wchar_t* table = row.GetText(1);
    GenealogySession::currentVolumeId = bkid;
    GenealogySession::volumeName = name ? name : L"";
    // A volume made without a table of its own keeps its persons in the main one.
    GenealogySession::personTable = (table && *table) ? table : L"tblShiBiao";
    row.Close();
    if (MainFrame* frame = MainFrame::Instance()) frame->CloseAllChildren();
    SetTitleWithVolume();
    EndDialog(IDOK);
}

void OpenVolumeDialog::OnCancel() {
    if (m_cancelDisabled) return;  // Esc and the close box too: a volume must be chosen
    if (GenealogySession::currentVolumeId == -1) {
        EndDialog(IDCANCEL);
        return;
    }
    const int exists = ApplicationDatabase.QueryIntF(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=%d",
                                                     GenealogySession::currentVolumeId);
    if (exists <= 0) {
        AppMessageBox(L"分卷已被删除或合并，请另选一个分卷！", MB_ICONWARNING);
        return;
    }
    if (m_currentVolumeChanged)
        if (MainFrame* frame = MainFrame::Instance()) frame->CloseAllChildren();
    EndDialog(IDCANCEL);
}
