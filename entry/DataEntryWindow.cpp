/*
 * Hosts the entry form in an MDI child window and passes the frame's record commands on to it. The
 * constructor builds the form object on the host, creating the window creates the form's own
 * window inside it, and layout, focus and minimum size then follow the form while it has a window
 * handle. The command handlers and their enabling handlers share one test, TreeCommandReady, so a
 * menu item and its action agree on when they apply.
 */
#include "entry/DataEntryWindow.h"

#include "framework/KCmdUI.h"

K_BEGIN_MESSAGE_MAP(DataEntryWindow, KSingletonMDIChild)
    K_ON_WM_SETFOCUS(OnFocus)
    K_ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxInfo)
    K_ON_WM_DESTROY(OnDestroyWindow)
    K_ON_COMMAND(kRecordEditCommand, OnEditRecord)
    K_ON_COMMAND(kRecordDeleteCommand, OnDeleteRecord)
    K_ON_COMMAND(kRecordDateTableCommand, OnDateTable)
    K_ON_COMMAND(kRecordCorrectLineageCommand, OnCorrectLineage)
    K_ON_COMMAND(kRecordSplitLineageCommand, OnSplitLineage)
    K_ON_UPDATE_COMMAND_UI(kRecordEditCommand, OnUpdateEditRecord)
    K_ON_UPDATE_COMMAND_UI(kRecordDateTableCommand, OnUpdateEditRecord)
    K_ON_UPDATE_COMMAND_UI(kRecordDeleteCommand, OnUpdateTreeCommand)
    K_ON_UPDATE_COMMAND_UI(kRecordCorrectLineageCommand, OnUpdateTreeCommand)
    K_ON_UPDATE_COMMAND_UI(kRecordSplitLineageCommand, OnUpdateSplitLineage)
K_END_MESSAGE_MAP()

DataEntryWindow::DataEntryWindow(KMDIChildWnd** frameSlot, std::unique_ptr<EntryFormHost> host)
    : KSingletonMDIChild(frameSlot), m_host(std::move(host)) {
    // Tests m_host because the parameter has already been moved from. The form keeps working on
    // this raw pointer, so the host must outlive it.
    if (m_host) m_form = std::make_unique<DataEntryDialog>(m_host.get());
}

DataEntryWindow::~DataEntryWindow() {
    // The form's window is a child of this one and went with it.
    m_form.reset();
}

bool DataEntryWindow::OnCreateClient(CREATESTRUCTW*, UINT) {
    // Without a form (the family-tree work mode's comes with the volumes)
    // the window stays empty.
    if (!m_form) return true;
    if (!m_form->Create(m_form->TemplateId(), Hwnd())) return false;
    ::ShowWindow(m_form->Hwnd(), SW_SHOW);
    return true;
}

void DataEntryWindow::RecalcLayout() {
    KSingletonMDIChild::RecalcLayout();
    // Layout can run while the form has no window, before its creation or after its destruction.
    if (!m_form || !m_form->Hwnd()) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    ::MoveWindow(m_form->Hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
}

void DataEntryWindow::OnFocus(WPARAM) {
    if (m_form && m_form->Hwnd()) ::SetFocus(m_form->Hwnd());
}

LRESULT DataEntryWindow::OnMinMaxInfo(WPARAM, LPARAM lParam) {
    // The default handling fills the structure first; the form's minimum then overwrites its
    // values.
    const LRESULT result = Default();
    if (m_form && m_form->Hwnd()) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 990;
        info->ptMinTrackSize.y = 620;
    }
    return result;
}

void DataEntryWindow::OnDestroyWindow() {
    // The form's window goes before the default handling of this one; the form object itself stays
    // until the destructor.
    if (m_form && m_form->Hwnd()) ::DestroyWindow(m_form->Hwnd());
    Default();
}

int DataEntryWindow::SelectedPersonId() const { return m_form && m_form->Hwnd() ? m_form->SelectedPersonId() : -1; }

bool DataEntryWindow::TreeCommandReady() const {
    // SelectedPersonId gives -1 without a selected person, so 0 counts as a valid id.
    return m_form && m_form->Hwnd() && m_form->TreeHasFocus() && m_form->SelectedPersonId() >= 0;
}

void DataEntryWindow::OnEditRecord() {
    if (TreeCommandReady()) m_form->OnEditCommand();
}

void DataEntryWindow::OnDeleteRecord() {
    if (TreeCommandReady()) m_form->OnDeleteCommand();
}

void DataEntryWindow::OnDateTable() {
    if (TreeCommandReady()) m_form->ShowDateTable();
}

void DataEntryWindow::OnCorrectLineage() {
    if (TreeCommandReady()) m_form->CorrectLineageOfSelected();
}

void DataEntryWindow::OnSplitLineage() {
    if (TreeCommandReady()) m_form->SplitLineageOfSelected();
}

// m_host needs no test of its own: TreeCommandReady requires a form, and the constructor makes one
// only with a host. The && keeps that order.
void DataEntryWindow::OnUpdateEditRecord(KCmdUI* ui) { ui->Enable(TreeCommandReady() && m_host->CanEditRecords()); }

void DataEntryWindow::OnUpdateTreeCommand(KCmdUI* ui) { ui->Enable(TreeCommandReady()); }

void DataEntryWindow::OnUpdateSplitLineage(KCmdUI* ui) { ui->Enable(TreeCommandReady() && m_host->CanSplitLineage()); }
