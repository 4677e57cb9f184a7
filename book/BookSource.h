#pragma once
// What a book reads of the open genealogy, handed in as a value: the
// database, the layout record, the linking context (current person table,
// lineage set, style, generations per lineage, work mode, first generation,
// generation poem) and the config row's genealogy name and surname.
#include "framework/KString.h"
#include "textengine/LinkingContext.h"

#include <string>

class KDatabase;
class LayoutSettings;

struct BookSource {
    KDatabase* db = nullptr;
    const LayoutSettings* layout = nullptr;
    LinkingContext linking;
    std::wstring genealogyName;  // config.宗谱名称
    std::wstring surname;        // config.姓氏

    // From the database's config row and the layout record, for the person table.
    static BookSource Read(KDatabase& db, const wchar_t* personTable, LayoutSettings& layout);

    bool FamilyTreeMode() const { return linking.familyTreeMode; }
    // The person table as a quoted identifier.
    std::wstring PersonTable() const { return linking.Table(); }
    // "[tblShiXi]" or "[tblYuanXi]", "sb_sxid" or "sb_yxid".
    const wchar_t* LineageTable() const { return linking.LineageTable(); }
    const wchar_t* LineageColumn() const { return linking.LineageColumn(); }
};
