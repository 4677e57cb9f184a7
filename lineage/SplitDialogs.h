#pragma once
// The two questions of 另立世系 among the old book's lineages (tblYuanXi):
// SplitPlacementDialog (295) asks whether a person who does not stand in the
// first column of his lineage becomes the first column of the new one or keeps
// his place in the generations; SplitTargetDialog (1018) asks, for a person at
// the start generation, whether a new lineage is made or which lineage of the
// same start generation he joins, showing its first-column members. Neither
// writes anything.
#include "framework/KDialog.h"
#include "lineage/LineageResources.h"

struct LinkingContext;

class SplitPlacementDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // IDOK or IDCANCEL; after IDOK firstColumn tells the choice.
    int Run() { return DoModal(IDD_SPLIT_PLACEMENT); }
    bool OnInitDialog() override;
    void OnOK() override;

    // 1: 另立到世系的第一栏; 0: 保持在世系中的位置.
    int firstColumn = 1;
};

class SplitTargetDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // startGeneration: the start generation of the lineage in whose first
    // column the person stands.
    SplitTargetDialog(const LinkingContext& context, int startGeneration)
        : m_context(context), m_startGeneration(startGeneration) {}

    // IDOK or IDCANCEL; after IDOK target tells the choice.
    int Run() { return DoModal(IDD_SPLIT_TARGET); }
    bool OnInitDialog() override;
    void OnOK() override;

    // -1: 建立一个新的世系; otherwise the sx_id of the lineage to join.
    int target = -1;

private:
    void OnChooseNew() { EnableOtherLineage(false); }
    void OnChooseOther() { EnableOtherLineage(true); }
    void EnableOtherLineage(bool enable);
    void OnLineageChanged();
    void OnMemberChanged();

    const LinkingContext& m_context;
    int m_startGeneration;
};
