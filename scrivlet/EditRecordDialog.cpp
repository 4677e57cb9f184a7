/*
 * Fits the library's record text editor to the running session. The base class receives the
 * database, volume and group mode once, at construction, so the data file must be open and the
 * volume chosen first. The overrides then supply filters, labels and the add-lineage step.
 */
#include "scrivlet/EditRecordDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryResources.h"
#include "scrivlet/EntryDialog.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntryHelperDialogs.h"
#include "scrivlet/EntrySession.h"

EditRecordDialog::EditRecordDialog(EntryDialog* opener)
    : ZpTextEditDialog(&EntrySession::Current().database, EntrySession::Current().volumeId,
                       EntrySession::Current().lineageGroupMode),
      m_opener(opener) {}

void EditRecordDialog::PrepareEdits(HWND text, HWND note) {
    PrepareRichEditBox(text, 0x95);
    InstallEntryRichEditFilter(text, 0x95);
    if (note) InstallEntryEditFilter(note, inputfilter::kPlainPunctuation);
}

void EditRecordDialog::ToggleTextFilter(InputFilterFlags bits) {
    ToggleEntryFilterBits(::GetDlgItem(Hwnd(), IDC_ZP_EDIT_TEXT), bits);
}

// The leading :: selects the free function of the same name; without it the call would find this
// member again and recurse.
KString EditRecordDialog::LineageLabel(int startGeneration, const KString& packedName) const {
    return EntrySession::Current().lineageGroupMode && startGeneration > 0 ? ::LineageLabel(startGeneration, packedName)
                                                                           : LineagePlainName(packedName);
}

// On cancel the three outputs stay untouched, so the caller may read them only after true.
bool EditRecordDialog::AddDocumentLineage(int* number, int* startGeneration, KString* packedName) {
    AddZpLineageDialog add(*Document(), VolumeId());
    if (add.Run() != IDOK) return false;
    *number = add.lineageNumber;
    *startGeneration = add.startGeneration;
    *packedName = add.packedName.c_str();
    // The opener selects the new lineage and makes it current for its next record too. It may be
    // null.
    if (m_opener) m_opener->AddLineageEntry(add.lineageNumber, add.startGeneration, *packedName);
    return true;
}
