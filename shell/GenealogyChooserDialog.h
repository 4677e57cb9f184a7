#pragma once
// Dialog 172 "选择宗谱": lists every genealogy of the installation that opens
// (each version-checked while it is listed) and opens the chosen one.
#include "framework/KDialog.h"
#include "shell/ShellResources.h"
#include "shell/GenealogyOpening.h"

#include <vector>

class GenealogyChooserDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // session: the open genealogy, replaced by the one chosen.
    explicit GenealogyChooserDialog(GenealogySession& session) : m_session(session) {}
    // initParam 1 when an open genealogy is being switched from (the start passes 0).
    int Run(LPARAM initParam = 0) { return DoModal(IDD_CHOOSE_GENEALOGY, initParam); }

    bool OnInitDialog() override;
    void OnOK() override;

    const std::vector<FoundGenealogy>& Entries() const { return m_entries; }

private:
    // 添加宗谱: the wizard's new genealogy joins the list, selected.
    void OnAddGenealogy();

    GenealogySession& m_session;
    std::vector<FoundGenealogy> m_entries;
};
