#include "lineage/PrintVolumeDialog.h"

#include "framework/KDatabase.h"
#include "lineage/LineageResources.h"
#include "lineage/VolumeNames.h"
#include "settings/LayoutFields.h"

int PreviewRedNames = 0;

namespace {

// 欧式, 吊线式 and their turn-back forms draw the names that can be shown red.
bool StyleDrawsRedNames(int style) { return style >= 0 && style <= 3; }

}  // namespace

std::vector<int> PrintableVolumes(const wchar_t* lineageTable) {
    std::vector<int> ids;
    sqlite3_stmt* stmt = ApplicationDatabase.PrepareF(
        L"SELECT DISTINCT sx_book FROM [%s] LEFT JOIN [BOOKID] ON bkid=sx_book WHERE sx_zhi<>0 ORDER BY bkord",
        lineageTable);
    if (!stmt) return ids;
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    return ids;
}

int PrintVolumeDialog::Run() { return DoModal(m_context.familyTreeMode ? IDD_PRINT_VOLUME_FAMILY : IDD_PRINT_VOLUME); }

void PrintVolumeDialog::FillVolumes() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_PRINT_VOLUME_LIST);
    m_ids.clear();
    for (int bkid : PrintableVolumes(m_context.lineageTable.GetString())) {
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetVolumeName(bkid)));
        if (item < 0) continue;
        ::SendMessageW(combo, CB_SETITEMDATA, item, bkid);
        m_ids.push_back(bkid);
    }
    if (!m_ids.empty()) ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

bool PrintVolumeDialog::OnInitDialog(LPARAM initParam) {
    const LayoutSettings& layout = m_context.layout ? *m_context.layout : LayoutSettings::Current();
    const int style = layout.Get(layout::kStyleCode);
    if (!m_context.familyTreeMode) FillVolumes();
    // The full-text page analysis and the double-page list run the book's
    // pagination and the double-page dialog, which this program does not
    // have yet: their buttons stay disabled until then.
    EnableDlgItem(IDC_PRINT_ANALYSE, false);
    EnableDlgItem(IDC_PRINT_DOUBLE_PAGES, false);
    const bool redAllowed = StyleDrawsRedNames(style);
    EnableDlgItem(IDC_PRINT_RED_NAMES, redAllowed);
    if (redAllowed) ::CheckDlgButton(Hwnd(), IDC_PRINT_RED_NAMES, PreviewRedNames ? BST_CHECKED : BST_UNCHECKED);
    // The watermark is not offered: its text is never read.
    EnableDlgItem(IDC_PRINT_WATERMARK_LABEL, false);
    EnableDlgItem(IDC_PRINT_WATERMARK, false);
    return KDialog::OnInitDialog(initParam);
}

void PrintVolumeDialog::OnOK() {
    if (m_context.familyTreeMode) {
        volumeId = m_context.currentVolumeId;
    } else {
        HWND combo = ::GetDlgItem(Hwnd(), IDC_PRINT_VOLUME_LIST);
        const LRESULT item = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
        volumeId = item < 0 ? -1 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, item, 0));
    }
    PreviewRedNames = (::IsWindowEnabled(::GetDlgItem(Hwnd(), IDC_PRINT_RED_NAMES)) &&
                       ::IsDlgButtonChecked(Hwnd(), IDC_PRINT_RED_NAMES) == BST_CHECKED)
                          ? 1
                          : 0;
    EndDialog(IDOK);
}
