#pragma once
// Dialog 179 "定位断代谱文衔接点": where a partial text (断代谱文) joins the
// recorded tree. JoinPointDialog (the entry form's 添加为断代谱文) also finds
// the recorded ancestor, asking through the linking seam's same-name choice
// when several fit; OldTextJoinPointDialog only collects the three values.
// Neither writes anything.
#include "framework/KDialog.h"
#include "framework/KString.h"

struct LinkingContext;

// Shared by both: the numeric edits and OK enabled only while all three
// edits hold text.
class JoinPointDialogBase : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    bool OnInitDialog() override;

protected:
    // The two generations as typed (unsigned, 0 when empty or not a number).
    unsigned ElderGeneration() const;
    unsigned PersonGeneration() const;

private:
    void OnEditChanged();
};

class JoinPointDialog : public JoinPointDialogBase {
public:
    explicit JoinPointDialog(const LinkingContext& context) : m_context(context) {}
    void OnOK() override;

    int ancestorGeneration = 0;
    int personGeneration = 0;
    int ancestorId = -1;
    int ancestorLineage = -1;
    int joinRelation = 20000;

private:
    const LinkingContext& m_context;
};

// Prefilled with the three values when the caller edits an existing link;
// Run answers IDOK when they were confirmed, and then holds them.
class OldTextJoinPointDialog : public JoinPointDialogBase {
public:
    int Run();
    bool OnInitDialog() override;
    void OnOK() override;

    int ancestorGeneration = 0;  // 0 = none
    KString ancestorName;
    int personGeneration = 0;  // 0 = none
};
