/*
 * Answers the questions the library's lineage dialog asks through its virtual methods, reading the
 * session's modes at the moment of each call. The typed parts are packed without a chart margin,
 * and edits get the filter that also covers texts set by the program.
 */
#include "scrivlet/EntryHelperDialogs.h"

#include "entry/EntryResources.h"
#include "entry/LineageNamePacking.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"

int AddZpLineageDialog::Run() { return DoModal(IDD_ADD_LINEAGE); }

bool AddZpLineageDialog::AsksStartGeneration() const { return EntrySession::Current().lineageGroupMode; }

// Only leading digits count: "12世" gives 12, while an empty box or a text starting with another
// character gives 0.
int AddZpLineageDialog::TypedStartGeneration() const {
    return ProjectSettings::LeadingNumber(ItemText(IDC_ZP_LINEAGE_START).c_str());
}

bool AddZpLineageDialog::MayAddRow() const { return EntrySession::Current().laopuMode; }

std::wstring AddZpLineageDialog::PackName(const ZpLineageTyped& typed) const {
    return PackLineageNameWithoutChartMargin(LineageNamePartsFrom<LineageNameParts>(typed));
}

// A text the program sets into an edit passes the filter too.
void AddZpLineageDialog::FilterEdit(HWND edit) { InstallEntryEditFilter(edit, inputfilter::kPlainPunctuation); }
