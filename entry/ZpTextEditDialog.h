#pragma once
// "修改谱文": corrects one record of an exchange document's volume, in both
// programs (Scrivlet's entry dialogs and Kinloom's import window). The
// opener fills the fields from the record's row, runs the dialog from one of
// the templates below and on OK writes the fields back; the dialog itself
// writes nothing but the lineage rows its 添加世系 adds. OK is enabled only
// while something differs from what was loaded (or a photo, the
// broken-generation link or the lineage was changed).
//
// Templates: 213 (text and side data), 1002 (with the lineage list), 1007
// (with the name fields), 1008 (lineage list and name fields), 1009 (lineage
// list and the broken-generation buttons), 1010 (the buttons), 1011 (the
// text alone). The programs differ in how the edits are filtered, how a
// lineage is labelled and how one is added: the virtual functions.
#include "entry/InputFilter.h"
#include "framework/KBuffer.h"
#include "framework/KDialog.h"
#include "framework/KString.h"

class KDatabase;

class ZpTextEditDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // document: the exchange document whose 原系表 lists the lineages of
    // volumeId (templates 1002, 1008, 1009); joinNames: templates 1007 and
    // 1008 join the name fields back into the text on OK.
    ZpTextEditDialog(KDatabase* document, int volumeId, bool joinNames)
        : m_document(document), m_volumeId(volumeId), m_joinNames(joinNames) {}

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

protected:
    // The filters of the text (a rich edit) and of the note.
    virtual void PrepareEdits(HWND text, HWND note);
    // The check boxes under the text switch filter bits of the text.
    virtual void ToggleTextFilter(InputFilterFlags bits);
    // A lineage of the list from its 世号 and packed 世系名称.
    virtual KString LineageLabel(int startGeneration, const KString& packedName) const = 0;
    // 添加世系: a new row of 原系表; false when none was added.
    virtual bool AddDocumentLineage(int* number, int* startGeneration, KString* packedName) = 0;

    KDatabase* Document() const { return m_document; }
    int VolumeId() const { return m_volumeId; }

private:
    bool HasNameFields() const { return m_resource == 1007 || m_resource == 1008; }
    bool HasLink() const { return m_resource == 1009 || m_resource == 1010; }
    bool TextOnly() const { return m_resource == 1011; }
    void OnFieldChange();
    void OnPhotos();
    void OnSetBroken();
    void OnChangeElder();
    void OnSetOrdinary();
    void OnLineageChosen();
    void OnAddLineage();
    void OnNumerals();
    void OnNoBlanks();
    void MarkChanged(bool& mark);

    KDatabase* m_document;
    int m_volumeId;
    bool m_joinNames;
    int m_resource = 0;
    KString m_loaded[8];  // 20, 21, 42, 43, 44, 22, 23, 24 as loaded
};
