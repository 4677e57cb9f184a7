#pragma once
// Dialog 280 "请选择要管理的分卷": the choice of the volume worked on in the
// family-tree work mode. OK makes the chosen volume current (its id, name and
// person table), closes the frame's working windows and puts the volume into
// the caption. Run with 1 (a genealogy has just been switched to) it cannot
// be cancelled: a volume must be chosen.
#include "framework/KDialog.h"

#include <vector>

class OpenVolumeDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    int Run(LPARAM cancelDisabled) { return DoModal(280, cancelDisabled); }

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;
    void OnCancel() override;

    // The bkid of each list entry, in list order.
    const std::vector<int>& VolumeIds() const { return m_ids; }

private:
    // 删除分卷: volume 1 is refused; the others after one question, and a
    // second one when the volume's person table holds persons.
    void OnDeleteVolume();
    // 修改分卷信息: dialog 298 on the selected volume; its entry shows the new name.
    void OnEditVolume();
    void FillList(int selectBkid);
    int SelectedVolume() const;

    std::vector<int> m_ids;
    bool m_cancelDisabled = false;
    bool m_currentVolumeChanged = false;
};

// The second question before a volume with persons is deleted.
const wchar_t* DeleteFilledVolumeQuestion();

// "翎帆宗谱管理 -【name（volume）】".
void SetTitleWithVolume();
