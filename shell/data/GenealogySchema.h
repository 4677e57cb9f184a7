#pragma once
// The schema of a genealogy database: every table, column order, default and
// index, and the rows a new database starts with. Table names are written in
// square brackets in every statement; readers that select every column of a
// person table read them by position, so the column list is the single
// definition of person tables.
#include <cstdint>

class KDatabase;

// config.版本 of a database this build writes: an MS-DOS date in the high 16
// bits (2008-05-30) and a build counter in the low 16 bits, compared unsigned.
inline constexpr std::uint32_t kCurrentDatabaseStamp = 952033596u;

// The 74 columns of a person table, in order, for CREATE TABLE [name](...).
extern const wchar_t* const kPersonColumns;

// The ten columns of a lineage table (tblShiXi, tblYuanXi), in order.
extern const wchar_t* const kLineageColumnList;

// Creates every table and index of a new genealogy; tblYuanXi and its indexes
// only with the old book's lineages. Runs inside the caller's transaction.
bool CreateGenealogyTables(KDatabase& db, bool withOldLineages);

// A volume's own person table of the family-tree mode, with its indexes named
// after it ("FUID_<table>_IDX" ...). The name is quoted, never spliced raw.
bool CreateVolumePersonTable(KDatabase& db, const wchar_t* table);
// tblShiBiao with its own nine indexes, any other name as a volume's table.
bool CreatePersonTableWithIndexes(KDatabase& db, const wchar_t* table);
// tblShiXi or tblYuanXi with its indexes.
bool CreateLineageTable(KDatabase& db, const wchar_t* table);
// One of the four front-matter catalogues (tblPXCatalog, tblPhotoCatalog,
// tblQltCatalog, tblYltCatalog).
bool CreateCatalogueTable(KDatabase& db, const wchar_t* table);

// What the new-genealogy wizard puts into the first rows. Texts are bound.
struct NewGenealogyRows {
    const wchar_t* surname = L"";             // 姓氏
    const wchar_t* name = L"";                // 宗谱名称, also the disc title
    int founderGeneration = 1;                // 起始世数
    const wchar_t* generationPoem = L"";      // 行辈
    const wchar_t* founderLineageName = L"";  // 始祖世系名称
    const wchar_t* founderLineageText = L"";  // tblShiXi.sx_name of lineage 1
    const wchar_t* lineageNotes = L"";        // tblShiXi.sx_memo of lineage 1
    int workMode = 0;                         // 0 professional, 1 family tree
    bool withOldLineages = false;             // tblYuanXi is kept
    const void* layoutSettings = nullptr;     // config.设置 (null leaves it NULL)
    int layoutSettingsSize = 0;
    std::uint32_t randomStamp = 0;  // config.zpindf
};

// The rows of PRNORD, MZHHORD, BOOKID, EBOOK, NETPU, lineage 1 and the config
// row. Runs inside the caller's transaction.
bool WriteInitialRows(KDatabase& db, const NewGenealogyRows& rows);

// Creates the file under the key with the whole schema and its first rows, as
// one transaction: either all of it is there or the file holds no schema.
bool CreateGenealogyDatabase(KDatabase& db, const wchar_t* path, const void* key, int keyLength,
                             const NewGenealogyRows& rows);
