/*
 * Carries out requests about volumes, lineages and persons by handing a stored LinkingContext to
 * the dialogs and record functions that do the work. The constructor prepares that context once,
 * with dialogs and a lineage assigner owned by the host, and the methods then share it. Correcting
 * a lineage is the exception: it runs on a context of its own, inside a transaction.
 */
#include "lineage/EntryLineageHost.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "lineage/DateTableDialog.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/LineageLabels.h"
#include "lineage/RecordEditing.h"
#include "lineage/PersonDeletion.h"
#include "lineage/VolumeDialog.h"
#include "lineage/VolumeNames.h"
#include "shell/data/LayoutSettingsStore.h"
#include "textengine/FatherLinking.h"

// Works on a copy, so the caller's context keeps its own pointers. The copy points at members of
// this host and must not be used after the host is gone.
EntryLineageHost::EntryLineageHost(const LinkingContext& context) : m_context(context) {
    m_context.dialogs = &m_dialogs;
    m_context.batch = nullptr;
    // The assignment holds a reference on the lineage-title cache while the
    // form is open.
    m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
    m_context.lineages = m_assigner.get();
}

EntryLineageHost::~EntryLineageHost() = default;

// The leading :: picks the free function of the same name; without it the lookup would stop at
// this member.
void EntryLineageHost::FillVolumeCombo(HWND combo, const wchar_t* firstItem, int selectBkid) {
    ::FillVolumeCombo(*m_context.db, m_context.Layout(), combo, firstItem, selectBkid);
}

std::wstring EntryLineageHost::VolumeName(int bkid) { return GetVolumeName(*m_context.db, bkid); }

std::wstring EntryLineageHost::LineageLabel(int volumeId, int startGeneration, const std::wstring& packedName) {
    return FormatLineageLabel(*m_context.db, m_context.Layout(), volumeId, startGeneration, packedName);
}

bool EntryLineageHost::AddVolume(HWND, int* volumeId, std::wstring* name) {
    VolumeDialog dialog(*m_context.db, CurrentVolumeType(*m_context.db, m_context.Layout()));
    // On cancel the output parameters are left untouched.
    if (dialog.Run() != IDOK) return false;
    *volumeId = dialog.volumeId;
    *name = dialog.name.GetString();
    return true;
}

bool EntryLineageHost::AddLineage(HWND, AddedLineage* added) {
    AddLineageDialog dialog(m_context, 0);
    if (dialog.Run() != IDOK) return false;
    added->lineageId = dialog.lineageId;
    added->volumeId = dialog.volumeId;
    added->startGeneration = dialog.startGeneration;
    added->packedName = dialog.packedName;
    // Gives the cache the new lineage's name straight away, under the id the dialog returned.
    SetCachedLineageName(m_context, dialog.lineageId, KString(dialog.packedName.c_str()));
    return true;
}

bool EntryLineageHost::DeletePerson(int personId) { return ::DeletePerson(m_context, personId, false, true); }

// m_findDialog is passed by value, so the move inside the function empties only the copy and the
// host can use its callback again.
int EntryLineageHost::CorrectLineage(int personId) { return CorrectLineageAsUser(m_context, personId, m_findDialog); }

// Dialogs and assigner are locals that the copied context points to, so that context is valid only
// during this call.
int CorrectLineageAsUser(const LinkingContext& base, int personId, std::function<int(HWND, int, int, int)> findDialog) {
    LinkingContext context = base;
    UserLinkingDialogs dialogs;
    dialogs.findDialog = std::move(findDialog);
    context.dialogs = &dialogs;
    context.batch = nullptr;
    BlockLineageAssigner assigner(context);
    context.lineages = &assigner;
    // The dialog moves the person inside this unit: kept only when it ends
    // with a new father.
    KTransaction unit(*context.db);
    if (!unit.IsOpen()) return 0;
    const int father = CorrectPersonLineage(context, personId);
    // Commit is not tried without a father, and a failed commit also gives 0. A positive result
    // therefore means the change was committed.
    if (father <= 0 || !unit.Commit()) return 0;
    return father;
}

bool EntryLineageHost::EditPerson(int personId, PersonRecord* saved) {
    // Only a result of 1 counts as success; every other value is reported as false.
    return EditPersonRecord(m_context, personId, nullptr, saved, false) == 1;
}

void EntryLineageHost::ShowDateTable(int personId) {
    DateTableDialog table(m_context, personId);
    table.Run();
}

bool EntryLineageHost::SetEntryFormOptions(std::uint8_t options) {
    // Without a layout nothing is written and the result is false.
    return m_context.layout && SaveEntryFormOptions(*m_context.db, *m_context.layout, options);
}

void EntryLineageHost::RunFindDialog(HWND owner, int position, int restartPosition, int notFoundValue) {
    // Calling an empty std::function would throw, so a host with no callback set does nothing
    // here.
    if (m_findDialog) m_findDialog(owner, position, restartPosition, notFoundValue);
}
