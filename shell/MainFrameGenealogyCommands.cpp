// The commands of the genealogy menu: switching, adding, the password,
// proofing, the lineage chart, the sibling orders and the layout settings.
#include "shell/MainFrame.h"

#include "framework/KDatabase.h"
#include "entry/SiblingOrderDialog.h"
#include "framework/KMessageBox.h"
#include "framework/KSystem.h"
#include "lineage/LineageManagerDialog.h"
#include "lineage/PersonEditDialog.h"
#include "entry/DataEntryDialog.h"
#include "entry/DataEntryWindow.h"
#include "shell/FindDialogs.h"
#include "shell/GenealogyAdding.h"
#include "shell/GenealogyChooserDialog.h"
#include "shell/GenealogyPasswordDialogs.h"
#include "shell/LayoutSettingsSheet.h"
#include "shell/data/LayoutSettingsStore.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"
#include "textengine/LinkingContext.h"

// In family-tree mode the volume chooser runs next, and its OK has already closed the children and
// put the volume in the caption. The early return keeps SetTitleFromGenealogy from replacing that
// caption with the plain one. With any other result, or outside that mode, the steps below do both
// jobs.
void MainFrame::OnSwitchGenealogy() {
    GenealogyChooserDialog chooser(m_session);
    if (chooser.Run(1) != IDOK) return;  // the open genealogy is unchanged
    if (m_session.FamilyTreeMode()) {
        // A chosen volume closes the children and sets the caption.
        if (ChooseVolume(true) == IDOK) return;
    }
    // No window may go on showing records of the genealogy that was closed.
    CloseAllChildren();
    SetTitleFromGenealogy();
}

void MainFrame::OnAddGenealogy() { AddGenealogy(m_session, nullptr); }

void MainFrame::OnSetPassword() {
    SetPasswordDialog dialog(m_session.database);
    dialog.Run();
}

void MainFrame::OnLineageChart() { AppMessageBoxEx(L"本功能目前正在开发中，暂不能使用！", MB_OK | MB_ICONINFORMATION); }

// A double click on a person opens the record editor on him.
void MainFrame::OnSiblingOrders() {
    const GenealogySession& session = m_session;
    LayoutSettings& layout = m_session.layout;
    const LinkingContext context = LinkingContext::Read(m_session.database, session.personTable, layout);
    // The callback holds the local context by reference, so the context must outlive the dialog.
    // It reports true only when the editor ended with OK.
    SiblingOrderDialog dialog(SiblingOrderContext::Read(m_session.database, session.personTable, layout), layout,
                              session.FamilyTreeMode(), [&context](int personId) {
                                  PersonEditDialog editor(context);
                                  return editor.Run(personId) == IDOK;
                              });
    dialog.Run();
}

// The dialog reaches the frame and the session only through the host's callbacks, which must be
// set before the host is moved into it.
void MainFrame::OnLineageManager() {
    GenealogySession& session = m_session;
    const LinkingContext context = LinkingContext::Read(session.database, session.personTable, session.layout);
    LineageManagerHost host;
    host.currentVolumeId = session.currentVolumeId;
    host.runFind = &RunListFindDialog;
    // The layout passed in is ignored: the session's own record is what gets stored, with the
    // page-link reset requested.
    host.saveLayout = [&session](LayoutSettings&) { return SaveLayoutSettings(session, true); };
    // Table and column must change together, since one names the lineage set and the other the
    // person column pointing into it. The old pair needs both the request and hasOldLineages: with
    // true and false the result is still tblShiXi and sb_sxid.
    host.arrangementChanged = [&session](bool oldArrangement) {
        const bool old = oldArrangement && session.hasOldLineages;
        session.lineageTable = old ? L"tblYuanXi" : L"tblShiXi";
        session.lineageColumn = old ? L"sb_yxid" : L"sb_sxid";
    };
    // The entry window may be closed, or its form not yet created, so each is tested before the
    // combo is refilled.
    host.lineagesChanged = [this] {
        if (!entryWindow) return;
        if (DataEntryDialog* form = static_cast<DataEntryWindow*>(entryWindow)->Form(); form && form->Hwnd())
            form->FillLineageCombo(-1);
    };
    LineageManagerDialog dialog(context, std::move(host));
    dialog.Run();
}

void MainFrame::OnPageLayout() {
    LayoutSheetContext context;
    context.db = &m_session.database;
    // With no person table set, the context keeps its default.
    if (!m_session.personTable.IsEmpty()) context.personTable = m_session.personTable.GetString();
    context.generationPoem = m_session.generationPoem.GetString();
    // The base counts the generations before the first one: a base of 20 gives 21.
    context.firstGeneration = m_session.generationBase + 1;
    context.familyTree = m_session.FamilyTreeMode();
    LayoutSettingsSheet sheet(m_session.layout, context);
    const std::optional<LayoutSettings> chosen = sheet.Run();
    if (!chosen) return;  // Cancel: the record and the database stay as they were
    // This copy serves both the comparison and the rollback.
    const LayoutSettings before = m_session.layout;
    const bool resetPageLinks = LayoutChangeResetsPageLinks(before, *chosen);
    // The save takes its values from the session, so the new record has to be in place first; a
    // failed save puts the old one back, keeping memory in step with the database.
    m_session.layout = *chosen;
    if (!SaveLayoutSettings(m_session, resetPageLinks)) {
        m_session.layout = before;
        AppMessageBox(L"版面设置保存失败，宗谱中的设置没有改变！", MB_ICONWARNING);
    }
}
