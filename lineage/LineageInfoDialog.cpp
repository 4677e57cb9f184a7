#include "lineage/LineageInfoDialog.h"

#include "lineage/LineageResources.h"

int LineageInfoDialog::Run() { return DoModal(IDD_LINEAGE_INFO); }

bool LineageInfoDialog::OnInitDialog(LPARAM initParam) {
    ::SetDlgItemTextW(Hwnd(), IDC_LINEAGE_NAME, m_info.name.c_str());
    ::SetDlgItemTextW(Hwnd(), IDC_LINEAGE_NOTE, m_info.note.c_str());
    ::CheckDlgButton(Hwnd(), IDC_LINEAGE_KEEP_IN_OLD, m_info.keepInOldLineage ? BST_CHECKED : BST_UNCHECKED);
    return KDialog::OnInitDialog(initParam);
}

void LineageInfoDialog::OnOK() {
    m_info.name = GetDlgItemText(IDC_LINEAGE_NAME).GetString();
    m_info.note = GetDlgItemText(IDC_LINEAGE_NOTE).GetString();
    m_info.keepInOldLineage = ::IsDlgButtonChecked(Hwnd(), IDC_LINEAGE_KEEP_IN_OLD) == BST_CHECKED;
    EndDialog(IDOK);
}
