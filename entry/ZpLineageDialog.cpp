/*
 * Collects the typed parts of a new lineage, checks them and has ZpDocument::AddLineage insert one
 * row. OnInitDialog filters the text edits and sets which controls can be used; OnOK then reads
 * the edits back and closes the dialog only when a positive row number came back. The derived
 * class decides through virtual functions what is asked, required, allowed and packed. The public
 * result fields are written just before EndDialog, so a refusal or a failed insert leaves them as
 * they were.
 */
#include "entry/ZpLineageDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryResources.h"
#include "entry/ExchangeDocument.h"
#include "entry/InputFilter.h"
#include "framework/KBalloonTip.h"
#include "framework/KSystem.h"

namespace {

constexpr int kTextEdits[] = {IDC_ZP_LINEAGE_NAME,  IDC_ZP_LINEAGE_MARGIN_TITLE, IDC_ZP_LINEAGE_TOP_TITLE,
                              IDC_ZP_LINEAGE_NOTE,  IDC_ZP_LINEAGE_RESIDENCE,    IDC_ZP_LINEAGE_PREFIX,
                              IDC_ZP_LINEAGE_SUFFIX};

}  // namespace

bool ZpLineageDialog::OnInitDialog(LPARAM initParam) {
    for (int id : kTextEdits) FilterEdit(::GetDlgItem(Hwnd(), id));
    const bool asked = AsksStartGeneration();
    for (int id : {IDC_ZP_LINEAGE_START, IDC_ZP_LINEAGE_START_LABEL}) ::EnableWindow(::GetDlgItem(Hwnd(), id), asked);
    return KDialog::OnInitDialog(initParam);
}

void ZpLineageDialog::FilterEdit(HWND edit) { InstallEditFilter(edit, inputfilter::kPlainPunctuation); }

std::wstring ZpLineageDialog::ItemText(int id) const {
    HWND edit = ::GetDlgItem(Hwnd(), id);
    const int length = ::GetWindowTextLengthW(edit);
    // GetWindowTextW writes a terminating null after the text, so the buffer is one character
    // longer than the text and the null is cut off below. An empty edit gives length 0 and an
    // empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void ZpLineageDialog::OnOK() {
    ZpLineageTyped typed;
    typed.name = ItemText(IDC_ZP_LINEAGE_NAME);
    if (typed.name.empty() && RequiresName()) {
        KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_ZP_LINEAGE_NAME), L"请输入世系名称！", 0);
        return;
    }
    int start = 0;
    if (AsksStartGeneration()) {
        start = TypedStartGeneration();
        if (start <= 0) {
            KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_ZP_LINEAGE_START), L"请输入世系起始世数！", 0);
            return;
        }
    }
    typed.marginTitle = ItemText(IDC_ZP_LINEAGE_MARGIN_TITLE);
    typed.topBarTitle = ItemText(IDC_ZP_LINEAGE_TOP_TITLE);
    typed.residence = ItemText(IDC_ZP_LINEAGE_RESIDENCE);
    typed.prefix = ItemText(IDC_ZP_LINEAGE_PREFIX);
    typed.suffix = ItemText(IDC_ZP_LINEAGE_SUFFIX);
    ZpLineage row;
    row.startGeneration = start;
    row.yi = -1;
    row.zhi = 0;
    row.name = PackName(typed);
    row.volume = m_volume;
    row.note = ItemText(IDC_ZP_LINEAGE_NOTE);
    // AddLineage answers -1 for a failed insert; a new 编号 is 1 or more.
    const int number = MayAddRow() ? ZpDocument::AddLineage(m_document, row) : -1;
    // The dialog stays open here with everything typed still in its edits.
    if (number <= 0) {
        AppMessageBox(L"添加老谱的世系信息失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    lineageNumber = number;
    startGeneration = start;
    packedName = row.name;
    EndDialog(IDOK);
}
