/*
 * Asks which volume to preview and whether names are drawn red, and can first run the page
 * analysis of the whole book. OnInitDialog fills the list and enables controls from the context
 * and layout; OnOK reads them back into the public result fields. OnAnalyse clears the stored page
 * references, has the caller's callback paginate each volume, then counts the persons still
 * without one. PrintableVolumes supplies both the drop-down and the analysis loop, so both cover
 * the same volumes in the same order.
 */
#include "lineage/PrintVolumeDialog.h"

#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KMessageBox.h"
#include "lineage/LineageResources.h"
#include "lineage/VolumeNames.h"
#include "settings/LayoutFields.h"
#include "shell/data/PageLinks.h"

namespace {

// 欧式, 吊线式 and their turn-back forms draw the names that can be shown red.
bool StyleDrawsRedNames(int style) { return style >= 0 && style <= 3; }

}  // namespace

std::vector<int> PrintableVolumes(KDatabase& db, const wchar_t* lineageTable) {
    std::vector<int> ids;
    // The LEFT JOIN keeps a volume that has no BOOKID row; its bkord is then NULL, which SQLite
    // sorts first.
    const KStatement stmt(db.PrepareF(
        L"SELECT DISTINCT sx_book FROM [%s] LEFT JOIN [BOOKID] ON bkid=sx_book WHERE sx_zhi<>0 ORDER BY bkord",
        lineageTable));
    if (!stmt) return ids;
    while (sqlite3_step(stmt.Get()) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt.Get(), 0));
    return ids;
}

K_BEGIN_MESSAGE_MAP(PrintVolumeDialog, KDialog)
    K_ON_BN_CLICKED(IDC_PRINT_ANALYSE, OnAnalyse)
K_END_MESSAGE_MAP()

int PrintVolumeDialog::Run() { return DoModal(m_context.familyTreeMode ? IDD_PRINT_VOLUME_FAMILY : IDD_PRINT_VOLUME); }

void PrintVolumeDialog::FillVolumes() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_PRINT_VOLUME_LIST);
    m_ids.clear();
    for (int bkid : PrintableVolumes(*m_context.db, m_context.lineageTable.GetString())) {
        const std::wstring name = GetVolumeName(*m_context.db, bkid);
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // CB_ADDSTRING reports failure as a negative value. Skipping the id here too keeps m_ids
        // to the entries really in the list.
        if (item < 0) continue;
        ::SendMessageW(combo, CB_SETITEMDATA, item, bkid);
        m_ids.push_back(bkid);
    }
    if (!m_ids.empty()) ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

bool PrintVolumeDialog::OnInitDialog(LPARAM initParam) {
    const LayoutSettings& layout = *m_context.layout;
    const int style = layout.Get(layout::kStyleCode);
    if (!m_context.familyTreeMode) FillVolumes();
    // The analysis runs the book's pagination, which the caller hands in.
    EnableDlgItem(IDC_PRINT_ANALYSE, m_context.analyseVolume && openReferences != 0);
    // The double-page list is a dialog this program does not have yet: its
    // button stays disabled until then.
    EnableDlgItem(IDC_PRINT_DOUBLE_PAGES, false);
    const bool redAllowed = StyleDrawsRedNames(style);
    EnableDlgItem(IDC_PRINT_RED_NAMES, redAllowed);
    // Where the style draws no red names the box stays disabled, whatever the last choice was;
    // style 4, for instance, ends with redNames false on OK.
    if (redAllowed) ::CheckDlgButton(Hwnd(), IDC_PRINT_RED_NAMES, m_context.redNames ? BST_CHECKED : BST_UNCHECKED);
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
        // An empty list has no selection, so CB_GETCURSEL is negative and volumeId becomes -1,
        // still with IDOK.
        volumeId = item < 0 ? -1 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, item, 0));
    }
    redNames = ::IsWindowEnabled(::GetDlgItem(Hwnd(), IDC_PRINT_RED_NAMES)) &&
               ::IsDlgButtonChecked(Hwnd(), IDC_PRINT_RED_NAMES) == BST_CHECKED;
    EndDialog(IDOK);
}

// The layouts that print page references: the turn-back styles and the
// hanging-line chart with the page of each entry.
bool PrintVolumeDialog::AnalysisApplies() const {
    const LayoutSettings& layout = *m_context.layout;
    return IsTurnBackStyle(layout.Get(layout::kStyleCode)) ||
           (layout.Get(layout::kChartKind) == 3 && layout.Get(layout::kChartEntryPageReference) != 0);
}

void PrintVolumeDialog::OnAnalyse() {
    // The button's state does not depend on the layout, so AnalysisApplies is tested here, before
    // any reference is cleared.
    if (openReferences == 0 || !m_context.analyseVolume || !AnalysisApplies()) return;
    const std::wstring table = KDatabase::QuoteIdentifier(m_context.personTable.GetString());
    static const wchar_t kClear[] =
        L"UPDATE %s SET sb_turnnextbkpg=0,sb_turnbackbkpg=0,sb_dropsxtnextbkpg=0,sb_dropsxtbackbkpg=0";
    KBusyWnd busy;
    busy.Show(true, L"正在准备进行全文分析页码，请稍候...");
    KDatabase& db = *m_context.db;
    // Every reference goes back to 0 first, so that a 0 found after the run marks a person no
    // volume placed. If this fails, the loop stops before its first volume.
    bool ok = db.ExecF(kClear, table.c_str());
    const std::vector<int> volumes = PrintableVolumes(db, m_context.lineageTable.GetString());
    for (int volume : volumes) {
        if (!ok || busy.IsCancelled()) break;
        ok = m_context.analyseVolume(volume, busy);
    }
    // A cancel during the last volume also lands here. openReferences keeps its old value and the
    // button stays enabled, so the analysis can be started again.
    if (!ok || busy.IsCancelled()) {
        // The book stays "not analysed": record 1 carries no reference.
        (void)MarkPageLinksStale(db, m_context.personTable.GetString());
        return;
    }
    busy.Close();
    // LIMIT 1 applies to the single row COUNT returns and does not cap the number: 12 open persons
    // give 12.
    const int open = db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_turnnextbkpg=0 LIMIT 1", table.c_str());
    openReferences = open > 0 ? open : 0;
    if (openReferences == 0) {
        EnableDlgItem(IDC_PRINT_ANALYSE, false);
        return;
    }
    // Answering No leaves the dialog open with the new count, so a volume can still be previewed.
    if (AppMessageBoxEx(L"警告！全文页码分析未完成，因为有部分资料未安排分卷！！！\n\n您想在搜索窗口中查看是有哪些资料"
                        L"未安排分卷吗？",
                        MB_YESNO | MB_ICONWARNING) == IDYES) {
        showUnanalysed = true;
        EndDialog(IDCANCEL);
    }
}
