#pragma once
// The text-list entry dialog (1001 with the lineage choice, 111 without):
// one person's genealogy text after another, each accepted text one row of
// the volume's record table, no tree structure. The list shows the three
// newest records of earlier sessions (grey) and the records added since.
#include "scrivlet/EntryDialog.h"

class TextEntryDialog : public EntryDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    int Run();

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;
    void OnCancel() override;

    // Writes the text of 1000 as a new record; false (input kept) when it
    // does not parse or cannot be stored.
    bool SaveRecord(int elderGeneration, const KString& elderName, int ownGeneration);
    void AddRecentItem(int id, const KString& name, bool atTop);
    int GreyCount() const { return m_greyCount; }

private:
    void OnTextChange();
    void OnAddBroken();
    void ShowAll();
    void ShowPreview();
    void EditSelected();
    void OnFind();
    LRESULT OnFindNext(WPARAM after, LPARAM text);
    LRESULT OnDrawItem(WPARAM id, LPARAM item);
    KString ItemName(const wchar_t* text) const;

    int m_greyCount = 0;
};
