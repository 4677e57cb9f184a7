#pragma once
// Dialog 226 "行几信息管理": the sibling orders (行几) of the current person
// table generation by generation. Showing a generation computes its orders
// the first time (ComputeSiblingOrder, one unit each; all generations in one
// unit); the list shows each person's 行, birth date, the kind of order and
// the order itself, the preview the person's composed text. Double-clicking a
// row opens the record editor on the person; after a save the row and the
// orders of the person's generation are read again.
//
// Invariants:
//  1. Each row's item data is the person's sb_id; the list holds only the
//     persons of the shown generation that pass the type filter.
//  2. A generation is computed at most once while the dialog is open, except
//     after the record editor saved one of its persons.
//  3. The text-format rules are held from the dialog's start to its end, so
//     the preview composes as the book does.
#include "entry/SiblingOrder.h"
#include "framework/KDialog.h"
#include "framework/KGdi.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

class LayoutSettings;
class TextFormatRuleHold;

// The kinds the type combo (2058) keeps.
enum class SiblingOrderFilter { kAll = 0, kManual = 1, kAutomatic = 2, kUnknown = 3 };

class SiblingOrderDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // The record editor on a person (dialog 119, 284 in the family-tree work
    // mode); true when the user saved the person. Without one a double click
    // does nothing.
    using PersonEditor = std::function<bool(int personId)>;

    SiblingOrderDialog(const SiblingOrderContext& context, const LayoutSettings& layout, bool familyTreeMode,
                       PersonEditor editor = {});
    ~SiblingOrderDialog() override;

    int Run();

    bool OnInitDialog(LPARAM initParam) override;

    // The generation the list shows (0: all).
    int ShownGeneration() const { return m_shown; }

private:
    void OnGenerationChange();
    void OnTypeChange();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    HBRUSH OnColor(HDC dc, HWND control, UINT type);

    void FillGenerations();
    // Computes what is not computed yet and fills the list (0: all generations).
    void Show(int generation);
    void Compute(int generation);
    void FillList(int generation);
    void ShowPreview(int personId);
    // The row of the person after the record editor saved him.
    void Refresh(int item, int personId);
    int SelectedFilter() const;
    // The lowest and highest generation of the person table; false when it is empty.
    bool GenerationRange(int* lowest, int* highest) const;

    SiblingOrderContext m_context;
    const LayoutSettings& m_layout;
    bool m_familyTreeMode;
    PersonEditor m_editor;
    std::unique_ptr<TextFormatRuleHold> m_rules;
    std::set<int> m_computed;
    int m_shown = -1;
    bool m_filling = false;
    KGdiObject m_previewFont;
    KGdiObject m_previewBrush;
};
