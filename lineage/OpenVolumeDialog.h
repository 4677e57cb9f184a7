#pragma once
// Dialog 280 "请选择要管理的分卷": the choice of the volume worked on in the
// family-tree work mode. OK returns the chosen volume (its id, name and person
// table); the caller makes it current. Run with cancelDisabled (a genealogy
// has just been switched to) it cannot be cancelled: a volume must be chosen.
#include "framework/KDialog.h"
#include "framework/KString.h"

#include <vector>

class KDatabase;
struct LinkingContext;

struct ChosenVolume {
    int id = -1;  // bkid
    KString name;
    KString personTable;  // the main table for a volume made without one of its own
};

class OpenVolumeDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // currentVolumeId: the bkid of the volume worked on now, -1 before any.
    explicit OpenVolumeDialog(KDatabase& db, int currentVolumeId = -1) : m_db(db), m_currentVolumeId(currentVolumeId) {}
    int Run(bool cancelDisabled);
    // The open genealogy as the add-lineage dialog reads it: with it the
    // 新建分卷 button adds a volume (dialog 239 in volume mode). It must
    // outlive the dialog's run.
    void SetLinkingContext(const LinkingContext* context) { m_context = context; }
    // The volume OK chose (id -1 until then).
    const ChosenVolume& Chosen() const { return m_chosen; }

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
    // 新建分卷: the new volume with its person table and first lineage is
    // appended and selected.
    void OnNewVolume();
    void FillList(int selectBkid);
    int SelectedVolume() const;

    KDatabase& m_db;
    const LinkingContext* m_context = nullptr;
    std::vector<int> m_ids;
    int m_currentVolumeId;
    ChosenVolume m_chosen;
    bool m_cancelDisabled = false;
};

// The second question before a volume with persons is deleted.
const wchar_t* DeleteFilledVolumeQuestion();
