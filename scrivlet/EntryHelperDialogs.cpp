#include "scrivlet/EntryHelperDialogs.h"

#include "entry/ExchangeDocument.h"
#include "framework/KBalloonTip.h"
#include "framework/KSystem.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"

std::wstring PackLineageName(const ScrivletLineageName& p) {
    return p.name + L'\x05' + p.chartName + L'\x06' + L'[' + p.marginTitle + L"]{" + p.topBarTitle + L"}<" +
           p.tocTitle + L'>' + L'\x07' + p.chartTocTitle + L'\x08' + L'\x2018' + p.residence + L'\x2019' + L'\x01' +
           p.prefix + L'\x02' + L'\x03' + p.suffix + L'\x04';
}

int AddZpLineageDialog::Run() { return DoModal(IDD_ADD_LINEAGE); }

bool AddZpLineageDialog::OnInitDialog(LPARAM initParam) {
    const bool groups = EntrySession::Current().lineageGroupMode;
    EnableDlgItem(IDC_LINEAGE_START, groups);
    EnableDlgItem(IDC_LINEAGE_START_LABEL, groups);
    for (int id = IDC_LINEAGE_NAME; id <= IDC_LINEAGE_SUFFIX; ++id)
        if (id != IDC_LINEAGE_START) InstallEntryEditFilter(::GetDlgItem(Hwnd(), id), 0x20000000);
    return KDialog::OnInitDialog(initParam);
}

void AddZpLineageDialog::OnOK() {
    const EntrySession& session = EntrySession::Current();
    const KString name = GetDlgItemText(IDC_LINEAGE_NAME);
    if (name.IsEmpty()) {
        KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_LINEAGE_NAME), L"请输入世系名称！", 0);
        return;
    }
    int start = 0;
    if (session.lineageGroupMode) {
        start = ProjectSettings::LeadingNumber(GetDlgItemText(IDC_LINEAGE_START));
        if (start <= 0) {
            KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_LINEAGE_START), L"请输入世系起始世数！", 0);
            return;
        }
    }
    ScrivletLineageName parts;
    parts.name = parts.chartName = parts.tocTitle = parts.chartTocTitle = name.GetString();
    parts.marginTitle = GetDlgItemText(IDC_LINEAGE_MARGIN_TITLE).GetString();
    parts.topBarTitle = GetDlgItemText(IDC_LINEAGE_TOP_TITLE).GetString();
    parts.residence = GetDlgItemText(IDC_LINEAGE_RESIDENCE).GetString();
    parts.prefix = GetDlgItemText(IDC_LINEAGE_PREFIX).GetString();
    parts.suffix = GetDlgItemText(IDC_LINEAGE_SUFFIX).GetString();
    ZpLineage row;
    row.startGeneration = start;
    row.name = PackLineageName(parts);
    row.volume = m_bookid;
    row.note = GetDlgItemText(IDC_LINEAGE_NOTE).GetString();
    const int id = session.laopuMode ? ZpDocument::AddLineage(m_db, row) : -1;
    if (id < 0) {
        AppMessageBox(L"添加老谱的世系信息失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    lineageId = id;
    startGeneration = start;
    packedName = row.name.c_str();
    EndDialog(IDOK);
}
