// The commands of the file menu: import, volumes, exit.
#include "shell/MainFrame.h"

#include "lineage/OpenVolumeDialog.h"
#include "shell/data/GenealogySession.h"

void MainFrame::OnExit() { ::SendMessageW(Hwnd(), WM_CLOSE, 0, 0); }

int MainFrame::ChooseVolume(bool cancelDisabled) {
    OpenVolumeDialog volumes(GenealogySession::Current().currentVolumeId);
    const int result = volumes.Run(cancelDisabled);
    if (result != IDOK) return result;
    const ChosenVolume& chosen = volumes.Chosen();
    GenealogySession::Current().currentVolumeId = chosen.id;
    GenealogySession::Current().volumeName = chosen.name;
    GenealogySession::Current().personTable = chosen.personTable;
    // No window may go on showing records of the volume that was left.
    CloseAllChildren();
    SetTitleWithVolume();
    return result;
}

void MainFrame::SetTitleWithVolume() {
    if (!Hwnd()) return;
    KString title = L"翎帆宗谱管理 -【";
    title += GenealogySession::Current().name;
    title += L"（";
    title += GenealogySession::Current().volumeName;
    title += L"）】";
    ::SetWindowTextW(Hwnd(), title.GetString());
}

void MainFrame::OnOpenVolume() { ChooseVolume(false); }
