#pragma once
// Dialog 145 "复位世系": before the automatic lineages are rebuilt, the title
// templates they are named by (SXN, SXT, MUL1, MUL2, PGL, TPB), the naming
// digit of every block of generations (世系名设置: at which ancestor the
// block is split) and the scope of the reset (the whole genealogy or one
// volume).
//
// The dialog writes nothing: after IDOK the caller asks its question and,
// on Yes, writes the rules (WriteNamingRules, only for the whole genealogy)
// and resets the lineages inside one unit, so that a No or a failed reset
// leaves the config row as it was.
#include "framework/KDialog.h"
#include "framework/KPropList.h"
#include "framework/KString.h"

#include <string>
#include <vector>

struct LinkingContext;

class ResetLineageDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // The naming digits hold one character a block: at most this many blocks.
    static constexpr int kMaxBlocks = 127;

    // blockSize: N' of the genealogy's style (a size below 1 counts as 1).
    ResetLineageDialog(const LinkingContext& context, int blockSize);

    int Run();

    // After IDOK: -1 for the whole genealogy, else a volume id.
    int Scope() const { return m_scope; }
    // After IDOK with the whole genealogy: the rebuilt digits.
    const std::wstring& NamingDigits() const { return m_digits; }
    // Writes 世系名设置 and the six templates, bound; false when it failed.
    [[nodiscard]] bool WriteNamingRules() const;

    // For the window tests.
    KPropList& PropList() { return m_list; }
    int BlockCount() const { return static_cast<int>(m_choices.size()); }
    int* BlockChoice(int block) { return &m_choices[static_cast<size_t>(block)]; }
    // The entries of a block's choice, in order.
    std::vector<std::wstring> BlockEntries(int block) const;
    std::wstring BlockLabel(int block) const;
    KString* Template(int index) { return &m_templates[index]; }

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnScopeChanged();
    void OnDestroyDialog();
    std::wstring EntryText(int generation) const;

    const LinkingContext& m_context;
    int m_blockSize;
    int m_scope = -1;
    std::wstring m_digits;
    KPropList m_list;
    KString m_templates[6];  // SXN, SXT, MUL1, MUL2, PGL, TPB in the grid's order
    KString m_founderName;
    std::vector<int> m_choices;  // block k's choice index (block 0 has none)
    std::vector<std::wstring> m_labels;
};
