#pragma once
// The entry form of the professional work mode (dialog 111, or 251 when the
// genealogy keeps the old book's lineages): the compiler types one person's
// text after another; 添加 parses it, links it to the father named in it and
// writes it as one row of the current person table, and the member tree gains
// the new node.
//
// Invariants:
//  1. Nothing is written but by the engine's insertions, each one unit of
//     work: a failed or cancelled 添加 leaves the database as it was and the
//     form with every input.
//  2. colourAfterFailure is 0 at opening, 1 from the first failed 添加, 0
//     again after a successful one; while it is 1 every change of the text
//     recolours it.
//  3. Outside the old-lineage arrangement selectedLineage is -1.
#include "entry/FamilyTreeDialog.h"

#include <string>

class DataEntryDialog : public FamilyTreeDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit DataEntryDialog(EntryFormHost* host);
    ~DataEntryDialog() override;

    // 251 in the old-lineage arrangement, else 111.
    UINT TemplateId() const;
    bool OldLineageArrangement() const;

    bool OnInitDialog() override;
    void OnOK() override { OnAdd(); }
    void OnCancel() override { OnClose(); }

    // What other parts call on the open form.
    void FillVolumeCombos();
    void FillLineageCombo(int lineageId);
    void UpdateLineageItem(int lineageId, int volumeId, int startGeneration, const std::wstring& packedName);
    void UpdateVolumeItem(int volumeId, const std::wstring& name, bool select);
    void CorrectLineageOfSelected();
    void SplitLineageOfSelected();
    // The node of a person written elsewhere (or by this form): its item,
    // made with every missing ancestor when the father has none.
    HTREEITEM AddTreeNode(int fatherId, int personId, int generation, const KString& name, const KString& pname,
                          int printOrder);
    // The next person item after `after` (null: from the start) whose label,
    // cut before "【" when generations are shown, equals text ignoring case.
    HTREEITEM FindNext(const wchar_t* text, HTREEITEM after);

    int SelectedLineage() const { return m_selectedLineage; }
    int ParentScopeVolume() const { return m_parentScopeVolume; }
    int EntryVolume() const { return m_entryVolume; }
    bool ColourAfterFailure() const { return m_colourAfterFailure != 0; }

private:
    void OnAdd();
    void OnAddPartialText();
    // The lineage list after an entry that founded an old lineage.
    void ShowFoundedOldLineage(int personId);
    void OnClose();
    void OnTextChanged();
    void OnLineageSelEndOk();
    void OnScopeSelEndOk();
    void OnAddLineageOrVolume();
    void OnDeleteEmptyLineage();
    void OnSyncLineage();
    LRESULT OnFindNextMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroyForm();
    void OnTreeSelectionChanged() override;

    KString RichText() const;
    void ColourText(const KString& typed, bool noFather);
    void ClearInputs();
    void LoadChildNodes(int personId, HTREEITEM item);
    static void OnItemMoved(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, LPARAM self);

    std::int16_t m_colourAfterFailure = 0;
    int m_selectedLineage = -1;
    int m_parentScopeVolume = 0;
    int m_entryVolume = 0;
};

// Sent by the find dialog to its owner: wParam the position of the item to
// search after (-1: from the start, FamilyTreeDialog::PositionOfItem), lParam
// the text; the answer is the position of the item found, or -1.
inline constexpr UINT kFindNextMessage = 0x812C;
