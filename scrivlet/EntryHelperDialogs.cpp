#include "scrivlet/EntryHelperDialogs.h"

#include "entry/EntryResources.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"

std::wstring PackLineageName(const ScrivletLineageName& p) {
    return p.name + L'\x05' + p.chartName + L'\x06' + L'[' + p.marginTitle + L"]{" + p.topBarTitle + L"}<" +
           p.tocTitle + L'>' + L'\x07' + p.chartTocTitle + L'\x08' + L'\x2018' + p.residence + L'\x2019' + L'\x01' +
           p.prefix + L'\x02' + L'\x03' + p.suffix + L'\x04';
}

int AddZpLineageDialog::Run() { return DoModal(IDD_ADD_LINEAGE); }

bool AddZpLineageDialog::AsksStartGeneration() const { return EntrySession::Current().lineageGroupMode; }

int AddZpLineageDialog::TypedStartGeneration() const {
    return ProjectSettings::LeadingNumber(ItemText(IDC_ZP_LINEAGE_START).c_str());
}

bool AddZpLineageDialog::MayAddRow() const { return EntrySession::Current().laopuMode; }

std::wstring AddZpLineageDialog::PackName(const ZpLineageTyped& typed) const {
    return PackLineageName(LineageNamePartsFrom<ScrivletLineageName>(typed));
}

// A text the program sets into an edit passes the filter too.
void AddZpLineageDialog::FilterEdit(HWND edit) { InstallEntryEditFilter(edit, inputfilter::kPlainPunctuation); }
