#pragma once
// Dialog 170 "插入世系": a branch whose father is only described ("王甲，李乙
// 长子，...") is entered as a root record (no father record, no relation):
// its first person founds a new lineage, in a volume of its own list and,
// where the old book's set exists, in both sets; or he joins a lineage
// inserted before. The branch is tied to its fathers later by the join.
//
// Every refusal is a balloon at its control with nothing written; the
// writing is one transaction after the parse, rolled back whole on any
// failure. Names, memos and texts reach the database bound.
#include "framework/KDialog.h"

#include <string>

class LineageManagerDialog;
struct LinkingContext;

// The parts of the typed text: the name, the father information (the
// words before the relation word, the word included) and the rest.
struct DetachedText {
    std::wstring name, father, rest;
};
// False with the balloon's text in *refusal when the text does not split.
bool SplitDetachedText(const std::wstring& text, DetachedText* parts, const wchar_t** refusal);

class InsertLineageDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // owner: the lineage manager told of every lineage made or grown (null:
    // none).
    InsertLineageDialog(const LinkingContext& context, LineageManagerDialog* owner)
        : m_context(context), m_owner(owner) {}

    int Run();

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnChooseMode();
    void OnAddVolume();
    // The volume of the other lineage set for the chosen one: one of the same
    // name, or a copy of it added at the end of that list; -1 on failure.
    int MirroredVolume(int volume, int otherType);
    int NewLineageRow(const wchar_t* table, int start, const std::wstring& name, int volume, const std::wstring& memo);
    bool Insert();

    const LinkingContext& m_context;
    LineageManagerDialog* m_owner;
};
