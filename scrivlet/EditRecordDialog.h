#pragma once
// "修改谱文" in the entry program: the data-entry library's dialog on the
// open volume, with the entry program's filters and lineage labels; a
// lineage it adds is told to the opening entry dialog.
#include "entry/ZpTextEditDialog.h"

class EntryDialog;

class EditRecordDialog : public ZpTextEditDialog {
public:
    explicit EditRecordDialog(EntryDialog* opener = nullptr);

protected:
    void PrepareEdits(HWND text, HWND note) override;
    void ToggleTextFilter(InputFilterFlags bits) override;
    KString LineageLabel(int startGeneration, const KString& packedName) const override;
    bool AddDocumentLineage(int* number, int* startGeneration, KString* packedName) override;

private:
    EntryDialog* m_opener;
};
