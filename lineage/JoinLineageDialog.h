#pragma once
// Dialog 256 "衔接世系": the detached lineages; for the chosen one the
// lineages whose persons its roots' father texts describe, each with its
// match rate; "开始衔接" binds all roots to a fully matching lineage and the
// dialog stays open for the next.
#include "framework/KDialog.h"
#include "lineage/LineageJoin.h"

#include <memory>
#include <vector>

struct LinkingContext;

class JoinLineageDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit JoinLineageDialog(const LinkingContext& context) : m_context(context) {}

    int Run();
    // Whether a join was made.
    bool Joined() const { return m_joined; }

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnLineageChosen();
    void OnGroupChosen();
    int ChosenLineage() const;

    const LinkingContext& m_context;
    std::vector<std::unique_ptr<JoinCandidateGroup>> m_groups;
    int m_roots = 0;
    bool m_joined = false;
};
