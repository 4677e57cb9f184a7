// The record commands: entering records, and the commands that act on the
// active working window.
#include "shell/MainFrame.h"

// No working window (result list, entry form, proofing) is active: the record
// commands have nothing to act on.
void MainFrame::OnUpdateRecordCommand(KCmdUI* ui) { ui->Enable(false); }
void MainFrame::OnUpdateProfessionalRecordCommand(KCmdUI* ui) { ui->Enable(false); }
