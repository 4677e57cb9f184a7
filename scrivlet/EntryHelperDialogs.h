#pragma once
// The small dialog the entry and edit dialogs run for a lineage of the old
// genealogy (239). The photos of a record (195) and the join point of a
// broken-generation text (179) are the data-entry library's dialogs.
#include "framework/KBuffer.h"
#include "framework/KDialog.h"
#include "framework/KString.h"

#include <string>

class KDatabase;

// The packed lineage name as the entry program writes it: name U+0005 chart
// name U+0006 "[" margin title "]{" top-bar title "}<" contents title ">"
// U+0007 chart contents title U+0008 "‘" residence "’" U+0001 prefix U+0002
// U+0003 suffix U+0004 (no chart-margin part).
struct ScrivletLineageName {
    std::wstring name, chartName, marginTitle, topBarTitle, tocTitle, chartTocTitle, residence, prefix, suffix;
};
std::wstring PackLineageName(const ScrivletLineageName& parts);

// Dialog 239 "添加世系信息": adds a row to 原系表 of the volume.
class AddZpLineageDialog : public KDialog {
public:
    AddZpLineageDialog(KDatabase& db, int bookid) : m_db(db), m_bookid(bookid) {}
    int Run();

    int lineageId = -1;
    int startGeneration = 0;
    KString packedName;

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    KDatabase& m_db;
    int m_bookid;
};
