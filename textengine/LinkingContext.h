#pragma once
// What linking, inserting and deleting persons read of the open genealogy,
// handed in as a value (the engine never reads the session or the frame):
// the database, the current person table, the lineage sets, the layout values
// that decide lineage blocks, the work mode, and the two seams through which
// the engine reaches what lives above it (the user's choices and the lineage
// assignment).
#include "framework/KString.h"

#include <string>

class KDatabase;
class LayoutSettings;
class LinkingDialogs;
class PersonLineageAssigner;
class PersonInsertBatch;

struct LinkingContext {
    KDatabase* db = nullptr;
    KString table = L"tblShiBiao";              // the current person table (a name from BOOKID: quoted in SQL)
    bool hasOldLineages = false;                // the database has tblYuanXi
    bool oldLineageArrangement = false;         // layout +1698 (with tblYuanXi: sb_yxid is the lineage column)
    int styleCode = 0;                          // layout +1696
    int generationsPerLineage = 0;              // N, layout +1697 as applied with the style; 0 = unlimited
    int oldBookGenerationsPerLineage = 0;       // M, layout +1700
    bool familyTreeMode = false;                // config workmode = 1
    int firstGeneration = 1;                    // config 起始世数
    std::wstring generationPoem;                // config 行辈, one character per generation
    LinkingDialogs* dialogs = nullptr;          // null: every question is answered as cancelled
    PersonLineageAssigner* lineages = nullptr;  // required by InsertPerson
    PersonInsertBatch* batch = nullptr;         // set while a batch of insertions (an import) runs
    LayoutSettings* layout = nullptr;           // the open genealogy's record the values above came from

    // The layout values and the config row of the database, tblYuanXi's
    // presence, the record itself (it must outlive the context); the seams
    // stay null. Registers the SQL functions the searches
    // use (regexp, Mod) on the connection.
    static LinkingContext Read(KDatabase& db, const wchar_t* table, LayoutSettings& settings);

    // 后转 styles 2, 3, 7, 8.
    bool IsTurnBackStyle() const { return styleCode == 2 || styleCode == 3 || styleCode == 7 || styleCode == 8; }
    bool IsSuStyle() const { return styleCode == 4; }
    // The lineage set of the open genealogy: tblYuanXi / sb_yxid in the
    // old-lineage arrangement, else tblShiXi / sb_sxid.
    bool UsesOldLineageColumn() const { return hasOldLineages && oldLineageArrangement; }
    const wchar_t* LineageTable() const { return UsesOldLineageColumn() ? L"[tblYuanXi]" : L"[tblShiXi]"; }
    const wchar_t* LineageColumn() const { return UsesOldLineageColumn() ? L"sb_yxid" : L"sb_sxid"; }
    // The person table as a quoted SQL identifier.
    std::wstring Table() const;
    // The record the context was read from; a context put together by hand
    // reads a new, empty record.
    const LayoutSettings& Layout() const;
};
