// The commands of the file menu: import, export, volumes, exit.
#include "shell/MainFrame.h"

#include "framework/KDatabase.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/OpenVolumeDialog.h"
#include "shell/ZpExportDialog.h"
#include "shell/data/GenealogySession.h"
#include "textengine/LinkingContext.h"

void MainFrame::OnExportZpDocument() {
    ZpExportDialog dialog(m_session);
    dialog.Run();
}

void MainFrame::OnExit() { ::SendMessageW(Hwnd(), WM_CLOSE, 0, 0); }

int MainFrame::ChooseVolume(bool cancelDisabled) {
    const LinkingContext context = LinkingContext::Read(m_session.database, m_session.personTable, m_session.layout);
    OpenVolumeDialog volumes(m_session.database, m_session.currentVolumeId);
    volumes.SetLinkingContext(&context);
    const int result = volumes.Run(cancelDisabled);
    if (result != IDOK) return result;
    const ChosenVolume& chosen = volumes.Chosen();
    m_session.currentVolumeId = chosen.id;
    m_session.volumeName = chosen.name;
    m_session.personTable = chosen.personTable;
    // No window may go on showing records of the volume that was left.
    CloseAllChildren();
    SetTitleWithVolume();
    return result;
}

void MainFrame::SetTitleWithVolume() {
    if (!Hwnd()) return;
    KString title = L"翎帆宗谱管理 -【";
    title += m_session.name;
    title += L"（";
    title += m_session.volumeName;
    title += L"）】";
    ::SetWindowTextW(Hwnd(), title.GetString());
}

void MainFrame::OnOpenVolume() { ChooseVolume(false); }

// The new volume is not made current: the volume chooser does that.
void MainFrame::OnNewVolume() {
    const LinkingContext context = LinkingContext::Read(m_session.database, m_session.personTable, m_session.layout);
    AddLineageDialog dialog(context, m_session.currentVolumeId);
    dialog.Run(true);
}
