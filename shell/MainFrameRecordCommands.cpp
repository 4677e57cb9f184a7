// The record commands, which act on the active working window, and the
// searches that fill result windows.
#include "shell/MainFrame.h"

#include "entry/DataEntryWindow.h"
#include "framework/KRecordset.h"
#include "framework/KDatabase.h"
#include "framework/KSqlFunctions.h"
#include "framework/KSystem.h"
#include "shell/FindDialogs.h"
#include "shell/ImportWindow.h"
#include "shell/LineageSplit.h"
#include "shell/ProofingWindow.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"

#include "lineage/EntryLineageHost.h"
#include "settings/LayoutSettings.h"
#include "textengine/LinkingContext.h"

#include <commctrl.h>

// The data-entry window carries the record commands of its member tree
// itself; they reach it first as the active child.
static_assert(kRecordEditCommand == ID_EDIT_MODIFY_RECORD && kRecordDeleteCommand == ID_EDIT_DELETE_RECORD &&
                  kRecordDateTableCommand == ID_TOOLS_DATE_TABLE &&
                  kRecordCorrectLineageCommand == ID_EDIT_CORRECT_LINEAGE &&
                  kRecordSplitLineageCommand == ID_EDIT_SPLIT_LINEAGE,
              "the entry window carries the frame's record commands");

namespace {

// The entry form's host in the frame: the lineage library's operations, and
// 另立世系 of the selected person, which lives with the frame because every
// open list follows the record numbers it moves.
class FrameEntryHost : public EntryLineageHost {
public:
    using EntryLineageHost::EntryLineageHost;

    bool CanSplitLineage() const override { return true; }
    void SplitLineage(int personId) override {
        std::vector<SplitMember> members;
        int startGeneration = 0;
        std::wstring failure;
        if (!CollectSplitMembers(Context(), {personId}, &members, &startGeneration, &failure)) {
            if (!failure.empty()) AppMessageBox(failure.c_str(), MB_ICONWARNING);
            return;
        }
        std::vector<PersonIdShift> shifts;
        if (!::SplitLineage(Context(), members, startGeneration, &shifts)) return;
        if (MainFrame* frame = MainFrame::Instance()) frame->PersonsChanged(shifts);
    }
};

}  // namespace

std::unique_ptr<EntryFormHost> MakeEntryFormHost(GenealogySession& session) {
    if (session.FamilyTreeMode() || !session.database.IsOpen()) return nullptr;
    const wchar_t* table = session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString();
    auto host = std::make_unique<FrameEntryHost>(LinkingContext::Read(session.database, table, session.layout));
    host->SetFindDialogRunner(&RunListFindDialog);
    return host;
}

namespace {

// Shows the wait cursor until the command ends.
class WaitCursor {
public:
    WaitCursor() : m_old(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(m_old); }

private:
    HCURSOR m_old;
};

}  // namespace

ResultWindow* MainFrame::ActiveResultWindow() const {
    HWND active = MDIClient() ? reinterpret_cast<HWND>(::SendMessageW(MDIClient(), WM_MDIGETACTIVE, 0, 0)) : nullptr;
    return active ? m_resultWindows.WindowOf(active) : nullptr;
}

// The proofing form while the proofing window is the active child, else null.
static ProofingForm* ActiveProofingForm(const MainFrame& frame) {
    HWND mdi = frame.MDIClient();
    HWND active = mdi ? reinterpret_cast<HWND>(::SendMessageW(mdi, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    if (!active || !frame.proofingWindow || frame.proofingWindow->Hwnd() != active) return nullptr;
    ProofingForm* form = static_cast<ProofingWindow*>(frame.proofingWindow)->Form();
    return form && form->Hwnd() ? form : nullptr;
}

// A result window active: its list decides; 40008 and 40009 need exactly one
// selected row, 40048 and 40093 at least one; 40034 is left as it is (enabled
// by the idle update, as a command with a handler). The entry window answers
// them itself while it is active; the proofing window's commands act on one
// selected finding.
void MainFrame::OnUpdateRecordCommand(KCmdUI* ui) {
    if (ProofingForm* form = ActiveProofingForm(*this)) {
        ui->Enable(form->SingleSelected() != nullptr);
        return;
    }
    ResultWindow* window = ActiveResultWindow();
    if (!window || !window->ListView()) {
        ui->Enable(false);
        return;
    }
    const int selected = ListView_GetSelectedCount(window->ListView());
    switch (ui->id) {
    case ID_EDIT_MODIFY_RECORD:
        ui->Enable(selected == 1);
        break;
    case ID_EDIT_DELETE_RECORD:
        ui->Enable(selected >= 1);
        break;
    default:
        break;  // the date table: left as it is
    }
}

void MainFrame::OnUpdateProfessionalRecordCommand(KCmdUI* ui) {
    if (ProofingForm* form = ActiveProofingForm(*this)) {
        const ProblemRow* row = form->SingleSelected();
        ui->Enable(!m_session.FamilyTreeMode() && ui->id == ID_EDIT_CORRECT_LINEAGE && row && row->person > 1);
        return;
    }
    ResultWindow* window = ActiveResultWindow();
    if (m_session.FamilyTreeMode() || !window || !window->ListView()) {
        ui->Enable(false);
        return;
    }
    const int selected = ListView_GetSelectedCount(window->ListView());
    ui->Enable(ui->id == ID_EDIT_CORRECT_LINEAGE ? selected == 1 : selected >= 1);
}

void MainFrame::OnUpdateProfessional(KCmdUI* ui) { ui->Enable(!m_session.FamilyTreeMode()); }

void MainFrame::OnModifyRecord() {
    if (ProofingForm* form = ActiveProofingForm(*this))
        form->EditSelectedRecord();
    else if (ResultWindow* window = ActiveResultWindow())
        window->EditSelected();
}
void MainFrame::OnDeleteRecord() {
    if (ProofingForm* form = ActiveProofingForm(*this))
        form->DeleteSelectedRecord();
    else if (ResultWindow* window = ActiveResultWindow())
        window->DeleteSelected();
}
void MainFrame::OnDateTable() {
    if (ProofingForm* form = ActiveProofingForm(*this))
        form->ShowDateTable();
    else if (ResultWindow* window = ActiveResultWindow())
        window->ShowDateTable();
}
void MainFrame::OnSplitLineage() {
    if (m_session.FamilyTreeMode()) return;
    if (ResultWindow* window = ActiveResultWindow()) window->SplitSelected();
}

// The entry window answers 40009 itself while active; then the proofing
// window; then the result windows.
void MainFrame::OnCorrectLineage() {
    if (m_session.FamilyTreeMode()) return;
    if (ProofingForm* form = ActiveProofingForm(*this))
        form->CorrectSelectedLineage();
    else if (ResultWindow* window = ActiveResultWindow())
        window->CorrectSelected();
}

void MainFrame::OnListColumns() {
    ListColumnsDialog dialog(m_session);
    dialog.Run();
}

bool MainFrame::ShowRecordList(int kind, const RecordListQuery& query, bool newWindow) {
    KRecordset rows(&m_session.database);
    const long budgetFailures = GetSqlRegExpBudgetFailures();
    if (!query.Open(rows)) {
        if (GetSqlRegExpBudgetFailures() != budgetFailures)
            AppMessageBox(L"查找失败：正则表达式过于复杂，查找已中止！", MB_ICONWARNING);
        else
            AppMessageBoxId(IDS_FIND_QUERY_FAILED, MB_ICONWARNING);
        return false;
    }
    if (rows.IsEOF()) {
        AppMessageBoxId(IDS_FIND_NO_RECORDS, MB_ICONWARNING);
        return false;
    }
    ResultWindow* window = newWindow ? nullptr : m_resultWindows.MostRecentOfKind(kind);
    if (!window) window = CreateResultWindow(kind);
    if (!window) return false;
    window->SetBaseSelect(query.base.c_str());
    window->FillResultList(rows, true);
    return true;
}

int MainFrame::FindRecords(const wchar_t* whereClause, bool newWindow) {
    WaitCursor wait;
    ResultWindow* existing = m_resultWindows.MostRecentOfKind(kResultFind);
    if (existing && existing != ActiveResultWindow()) {
        ::SendMessageW(MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(existing->Hwnd()), 0);
        return 1;
    }
    RecordListQuery query;
    if (whereClause) {
        query.base = BuildRecordListSelect(RecordListSource::Of(m_session));
        query.sql = query.base + whereClause;
    } else {
        FindRecordsDialog dialog(m_session);
        if (dialog.Run() != IDOK) return 0;
        query = dialog.Query();
        newWindow = dialog.NewWindow();
    }
    return ShowRecordList(kResultFind, query, newWindow) ? 1 : 0;
}

void MainFrame::OpenListWindow(int kind) {
    WaitCursor wait;
    ResultWindow* existing = m_resultWindows.MostRecentOfKind(kind);
    if (existing && existing != ActiveResultWindow()) {
        ::SendMessageW(MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(existing->Hwnd()), 0);
        return;
    }
    const RecordListSource source = RecordListSource::Of(m_session);
    RecordListQuery query;
    switch (kind) {
    case kResultSameName:
        BuildSameNameList(source, &query);
        break;
    case kResultUnusualCharacters:
        BuildUnusualCharacterList(source, UnusualCharacterPattern(), &query);
        break;
    case kResultFullText: {
        FullTextSearchDialog dialog(m_session);
        if (dialog.Run() != IDOK) return;
        query = dialog.Query();
        break;
    }
    case kResultDetailLinks:
        BuildDescendantDetailList(source, &query);
        break;
    default:
        return;
    }
    ShowRecordList(kind, query, false);
}

void MainFrame::PersonsChanged(const std::vector<PersonIdShift>& shifts) {
    m_resultWindows.ForEach([&shifts](ResultWindow* window) { window->ShiftPersonIds(shifts); });
    if (shifts.empty()) return;
    // The entry form's tree follows its persons; the proofing window, whose
    // problem list holds ids of its own, is closed.
    if (entryWindow)
        if (DataEntryDialog* form = static_cast<DataEntryWindow*>(entryWindow)->Form(); form && form->Hwnd())
            form->RenumberPersons([&shifts](int id) { return ShiftedPersonId(id, shifts); });
    if (proofingWindow) proofingWindow->DestroyWindow();
    if (auto* import = dynamic_cast<ImportWindow*>(Singleton(SingletonKind::Import)); import && import->Form())
        import->Form()->ShiftPersonIds([&shifts](int id) { return ShiftedPersonId(id, shifts);
});
}
