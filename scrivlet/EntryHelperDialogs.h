#pragma once
// The small dialog the entry and edit dialogs run for a lineage of the old
// genealogy (239). The photos of a record (195) and the join point of a
// broken-generation text (179) are the data-entry library's dialogs.
#include "entry/ZpLineageDialog.h"

#include <string>

// Dialog 239 "添加世系信息": adds a row to 原系表 of the volume. The start
// generation is asked only in the lineage-group arrangement, a row is added
// only in the old-book mode, a name is required and the name text is packed
// the entry program's way.
class AddZpLineageDialog : public ZpLineageDialog {
public:
    AddZpLineageDialog(KDatabase& db, int bookid) : ZpLineageDialog(db, bookid) {}
    int Run();

protected:
    bool AsksStartGeneration() const override;
    int TypedStartGeneration() const override;
    bool MayAddRow() const override;
    bool RequiresName() const override { return true; }
    std::wstring PackName(const ZpLineageTyped& typed) const override;
    void FilterEdit(HWND edit) override;
};
