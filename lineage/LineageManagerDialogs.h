#pragma once
// The small dialogs of the lineage manager and of the exchange documents:
// 更改世数 (264, a lineage's start generation and every descendant with it),
// 指定世数 (1003, a generation number), 合并老谱世系 (175, the lineage the
// others merge into), 撤销另立世系 (292, the split-off lineages to revoke) and
// 添加世系 (1012, a lineage row of an exchange document's 原系表).
//
// Only 264 and 1012 write: 264 inside one unit of work (joined to the
// manager's when it has one open), 1012 one bound row. 1003, 175 and 292
// return what the user chose; the caller applies it.
#include "entry/ZpLineageDialog.h"
#include "framework/KDialog.h"
#include "lineage/LineageResources.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class KDatabase;
class LayoutSettings;
struct LinkingContext;

// Every person of the subtree under personId (him too) moves by delta
// generations, also those standing in other lineages. False when a write
// failed; a cycle in sb_fuid is walked once.
bool ShiftSubtreeGeneration(const LinkingContext& context, int personId, int delta);

// What 264 changes: the lineage (its id in the open genealogy's lineage table)
// and its start generation, the new one after IDOK.
struct LineageGeneration {
    int lineageId = 0;
    int startGeneration = 0;
};

class ChangeGenerationDialog : public KDialog {
public:
    explicit ChangeGenerationDialog(const LinkingContext& context) : m_context(context) {}

    int Run(LineageGeneration* lineage);
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    bool Apply(int newStart);
    void EnableInputs(bool on);

    const LinkingContext& m_context;
    LineageGeneration* m_lineage = nullptr;
};

class GenerationInputDialog : public KDialog {
public:
    int Run() { return DoModal(IDD_GENERATION_INPUT); }
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // Shown when not -1; after IDOK the generation (> 0).
    int generation = -1;
};

// One selected row of the lineage manager's list.
struct MergeLineageRow {
    int lineageId = 0;
    int volumeId = 0;
    int startGeneration = 0;
    std::wstring name;  // the row's name column as shown
};

class MergeOldLineageDialog : public KDialog {
public:
    // db and layout: the open genealogy the rows' labels are read from.
    MergeOldLineageDialog(KDatabase& db, const LayoutSettings& layout, std::vector<MergeLineageRow> rows)
        : m_db(db), m_layout(layout), m_rows(std::move(rows)) {}

    int Run() { return DoModal(IDD_MERGE_OLD_LINEAGE); }
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // After IDOK: the row the others merge into.
    MergeLineageRow chosen;

private:
    KDatabase& m_db;
    const LayoutSettings& m_layout;
    std::vector<MergeLineageRow> m_rows;
};

// The two statements that revoke the split-off lineages (ids in list order):
// their first-column persons leave them, then the lineage rows go.
std::pair<std::wstring, std::wstring> RevokeSplitStatements(const std::vector<int>& lineageIds);

class RevokeSplitDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // The in-list find dialog of the program (it lives above this library):
    // owner, position, restart position, not-found value.
    using FindDialogRunner = std::function<int(HWND, int, int, int)>;
    explicit RevokeSplitDialog(const LinkingContext& context, FindDialogRunner find = {})
        : m_context(context), m_find(std::move(find)) {}

    int Run() { return DoModal(IDD_REVOKE_SPLIT); }
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // After IDOK: the statements for the lineage manager to run.
    std::wstring clearPersons, deleteLineages;

private:
    void OnSelectAll();
    void OnInvert();
    void OnSelectNone();
    void OnFind();
    LRESULT OnFindNext(WPARAM position, LPARAM text);

    const LinkingContext& m_context;
    FindDialogRunner m_find;
};

// Dialog 1012 "添加世系": the start generation is asked in the family-tree
// work mode, and a row is added only where the open genealogy keeps the old
// book's lineages.
class AddZpLineageDialog : public ZpLineageDialog {
public:
    // context: the open genealogy (its work mode and whether it keeps the old
    // book's lineages); document: the open exchange document.
    AddZpLineageDialog(const LinkingContext& context, KDatabase& document, int volumeNumber)
        : ZpLineageDialog(document, volumeNumber), m_context(context) {}

    int Run() { return DoModal(IDD_ADD_ZP_LINEAGE); }

protected:
    bool AsksStartGeneration() const override;
    int TypedStartGeneration() const override;
    bool MayAddRow() const override;
    std::wstring PackName(const ZpLineageTyped& typed) const override;

private:
    const LinkingContext& m_context;
};
