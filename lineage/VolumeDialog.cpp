/*
 * Adds or edits one BOOKID row, with volumeId choosing between the two. Opening the dialog fills
 * the controls from the row or from defaults. OK checks the input, writes with a single statement,
 * and only then sets the public fields and closes. Every earlier return leaves the dialog open
 * with the user's input in place.
 */
#include "lineage/VolumeDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KRecordset.h"
#include "lineage/LineageResources.h"

#include <cwchar>

int VolumeDialog::Run() { return DoModal(IDD_VOLUME); }

bool VolumeDialog::OnInitDialog(LPARAM initParam) {
    // These defaults, page 1 with both boxes checked, serve a new volume and also stand when
    // volumeId matches no row.
    int page = 1;
    int func = 3;
    if (volumeId != -1) {
        KRecordset row(&m_db);
        if (row.OpenF(L"SELECT name,pgstart,func FROM [BOOKID] WHERE bkid=%d", volumeId) && !row.IsEOF()) {
            const wchar_t* stored = row.GetText(0);
            ::SetDlgItemTextW(Hwnd(), IDC_VOLUME_NAME, stored ? stored : L"");
            page = row.GetInt(1, 0) + 1;
            func = row.GetInt(2, 0);
        }
    }
    ::SetDlgItemInt(Hwnd(), IDC_VOLUME_FIRST_PAGE, static_cast<UINT>(page), FALSE);
    ::CheckDlgButton(Hwnd(), IDC_VOLUME_HAS_TOC, (func & 1) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(Hwnd(), IDC_VOLUME_HAS_QUICK_TABLE, (func & 2) ? BST_CHECKED : BST_UNCHECKED);
    return KDialog::OnInitDialog(initParam);
}

void VolumeDialog::OnOK() {
    HWND nameEdit = ::GetDlgItem(Hwnd(), IDC_VOLUME_NAME);
    HWND pageEdit = ::GetDlgItem(Hwnd(), IDC_VOLUME_FIRST_PAGE);
    KString typed = GetDlgItemText(IDC_VOLUME_NAME);
    if (typed.IsEmpty()) {
        KBalloonTip::Show(nameEdit, L"请输入分卷名称！", 0);
        return;
    }
    BOOL numeric = FALSE;
    // An empty field leaves numeric FALSE. Page 0 is refused too, because the stored value is the
    // page minus one and would become -1.
    const UINT page = ::GetDlgItemInt(Hwnd(), IDC_VOLUME_FIRST_PAGE, &numeric, FALSE);
    if (!numeric || page == 0) {
        KBalloonTip::Show(pageEdit, L"请输入分卷的起始页码！", 0);
        return;
    }
    // A table of contents alone gives 1, a quick-lookup table alone 2, both 3; OnInitDialog tests
    // the same bits.
    const int func = (::IsDlgButtonChecked(Hwnd(), IDC_VOLUME_HAS_TOC) == BST_CHECKED ? 1 : 0) |
                     (::IsDlgButtonChecked(Hwnd(), IDC_VOLUME_HAS_QUICK_TABLE) == BST_CHECKED ? 2 : 0);
    const int start = static_cast<int>(page) - 1;
    if (volumeId == -1) {
        const KStatement same(m_db.Prepare(L"SELECT COUNT(*) FROM [BOOKID] WHERE type=?1 AND name=?2"));
        if (!same) return;
        KDatabase::BindInt(same.Get(), 1, m_volumeType);
        KDatabase::BindText(same.Get(), 2, typed.GetString());
        // -1 stands for a failed query, so only an exact 0 goes on to the insert. A failure
        // returns without the balloon, which is kept for names that really exist.
        const int existing = sqlite3_step(same.Get()) == SQLITE_ROW ? sqlite3_column_int(same.Get(), 0) : -1;
        if (existing != 0) {
            if (existing > 0) KBalloonTip::Show(nameEdit, L"该分卷名称已经存在！", 0);
            return;
        }
        const int order = m_db.QueryIntF(L"SELECT MAX(bkord)+1 FROM [BOOKID] WHERE type=%d", m_volumeType);
        // tblname is written empty, so VolumePersonTable later reports "" for this volume and
        // DeleteVolume drops no table for it.
        KStatement insert(m_db.Prepare(
            L"INSERT INTO [BOOKID](bkid,name,tblname,pgstart,type,bkord,func) VALUES(NULL,?1,'',?2,?3,?4,?5)"));
        if (!insert) return;
        KDatabase::BindText(insert.Get(), 1, typed.GetString());
        KDatabase::BindInt(insert.Get(), 2, start);
        KDatabase::BindInt(insert.Get(), 3, m_volumeType);
        // The first volume of a type has no order to follow (MAX is NULL).
        KDatabase::BindInt(insert.Get(), 4, order > 0 ? order : 1);
        KDatabase::BindInt(insert.Get(), 5, func);
        // StepAndFinalize finalizes the statement itself; Release gives up ownership first so that
        // the KStatement destructor does not finalize it again.
        if (!KDatabase::StepAndFinalize(insert.Release())) return;
        volumeId = static_cast<int>(m_db.LastInsertRowId());
    } else {
        // Type, order and table name are not in the SET list, so an edit leaves the volume in its
        // place in the list.
        KStatement update(m_db.Prepare(L"UPDATE [BOOKID] SET name=?1,pgstart=?2,func=?3 WHERE bkid=?4"));
        if (!update) return;
        KDatabase::BindText(update.Get(), 1, typed.GetString());
        KDatabase::BindInt(update.Get(), 2, start);
        KDatabase::BindInt(update.Get(), 3, func);
        KDatabase::BindInt(update.Get(), 4, volumeId);
        if (!KDatabase::StepAndFinalize(update.Release())) return;
    }
    name = typed;
    pgstart = start;
    EndDialog(IDOK);
}
