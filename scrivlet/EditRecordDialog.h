#pragma once
// "修改谱文": corrects one record of the volume. The opener fills the fields
// from the record's row, runs the dialog from the resource of its entry style
// and on OK writes the fields back; the dialog itself writes nothing but the
// lineage rows its 2085 adds. OK is enabled only while something differs
// from what was loaded (or a photo, link or lineage was changed).
#include "framework/KBuffer.h"
#include "framework/KDialog.h"
#include "framework/KString.h"

class EntryDialog;

class EditRecordDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit EditRecordDialog(EntryDialog* opener = nullptr) : m_opener(opener) {}
    // resource: 213, 1002, 1007, 1008, 1009 or 1010.
    int Run(int resource) { return DoModal(static_cast<UINT>(resource), resource); }

    KString text, note;
    KBuffer photo1, photo2;
    int elderGeneration = 0;
    KString elderName;
    int ownGeneration = 0;
    KString house, branch, sideTitle;
    int lineage = -1;
    KString name, fatherRelation, quickName;  // 1007 and 1008: split from the text

    bool photosChanged = false, linkChanged = false, lineageChanged = false;

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    bool HasNameFields() const { return m_resource == 1007 || m_resource == 1008; }
    bool HasLink() const { return m_resource == 1009 || m_resource == 1010; }
    void OnFieldChange();
    void OnPhotos();
    void OnSetBroken();
    void OnChangeElder();
    void OnSetOrdinary();
    void OnLineageChosen();
    void AddLineage();
    void OnNumerals();
    void OnNoBlanks();
    void MarkChanged(bool& mark);

    EntryDialog* m_opener;
    int m_resource = 0;
    KString m_loaded[8];  // 20, 21, 42, 43, 44, 22, 23, 24 as loaded
};
