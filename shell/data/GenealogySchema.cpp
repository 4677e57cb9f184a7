/*
 * Builds an empty genealogy database from fixed SQL text and writes the rows a new one starts
 * with. CreateGenealogyDatabase is the whole path: open the file, start a transaction, create the
 * tables and indexes, insert the rows, and commit last. The functions near the end make a single
 * table from the same column lists and index arrays, so a table that the upgrade rebuilds matches
 * one made for a new file. Each function stops at its first failed statement and returns false;
 * taking back what was already done is left to the owner of the transaction.
 */
#include "shell/data/GenealogySchema.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"

#include <string>

// The upgrade also reads this text as data: it splits it at every comma and takes the first word
// of each part as a column name. A default or type that contains a comma would therefore break the
// rebuild of old tables. Every literal must keep its closing comma and space, because the compiler
// joins them without a separator. A column added here reaches existing files only through an
// upgrade step.
const wchar_t* const kPersonColumns =
    L"sb_id integer primary key AUTOINCREMENT, sb_shi integer default 0, sb_min TEXT default '', "
    L"sb_min1 TEXT default '', sb_min2 TEXT default '', sb_hui TEXT default '', sb_zihao1 TEXT default '', "
    L"sb_hao1 TEXT default '', sb_fu TEXT default '', sb_fuid integer default 0, sb_bei integer default 0, "
    L"sb_tiaozi1 TEXT default '', sb_sizi1 TEXT default '', "
    L"sb_zi1 TEXT default '', sb_nv1 TEXT default '', sb_zi2 TEXT default '', sb_nv2 TEXT default '', "
    L"sb_zi3 TEXT default '', sb_nv3 TEXT default '', sb_zi4 TEXT default '', sb_nv4 TEXT default '', "
    L"sb_zi5 TEXT default '', sb_nv5 TEXT default '', sb_zi6 TEXT default '', sb_nv6 TEXT default '', "
    L"sb_text text, sb_sxid integer default 0, sb_detail integer default -1, "
    L"sb_turnnextbkpg integer default 0, sb_hangji TEXT default '', sb_skiperrors BLOB, sb_photo1 BLOB, "
    L"sb_photo2 BLOB, sb_min3 TEXT default '', sb_zihao2 TEXT default '', sb_zihao3 TEXT default '', "
    L"sb_hao2 TEXT default '', sb_hao3 TEXT default '', sb_sizi2 TEXT default '', sb_sinv TEXT default '', "
    L"sb_yangzi TEXT default '', sb_yangnv TEXT default '', sb_memo text, sb_shixu integer default 0, "
    L"sb_hangxu integer default 0, sb_hangwen TEXT default '', sb_tiaozi2 TEXT default '', "
    L"sb_tiaonv TEXT default '', sb_children integer default 0, sb_turnbackbkpg integer default 0, "
    L"sb_shizu integer default 0, sb_aizi TEXT default '', sb_jizi TEXT default '', sb_ainv TEXT default '', "
    L"sb_jinv TEXT default '', sb_zhuizi TEXT default '', sb_yxid integer default -1, "
    L"sb_fangxi TEXT default '', sb_prnord integer, sb_zhixia TEXT default '', "
    L"sb_cebiantitle TEXT default '', sb_sisun1 TEXT default '', s_tiaosun1 TEXT default '', "
    L"sb_sisun2 TEXT default '', sb_tiaosun2 TEXT default '', sb_dictname TEXT default '', "
    L"sb_dropsxtnextbkpg integer default 0, sb_dropsxtbackbkpg integer default 0, "
    L"sb_sicunsun TEXT default '', sb_linespace integer default 0, sb_bx integer default 0, "
    L"sb_yizi TEXT default '', sb_mizi TEXT default '', sb_pname TEXT default ''";

namespace {

// The declared lengths are not enforced by SQLite, so a password record of 114 characters or more
// fits in 口令 although it says VARCHAR(20). Columns without a default, such as 设置, border and
// otherfont, are NULL until something writes them.
const wchar_t kConfigTable[] =
    L"CREATE TABLE [config]([姓氏] varchar(2) default '', [宗谱名称] varchar(10) default '', "
    L"[起始世数] integer default 0, [行辈] TEXT default '', [始祖世系名称] varchar(20) default '', "
    L"[世系名设置] TEXT default '01111111111111111111111111111111111111111111111111', "
    L"[房谱标记] integer default 0, [设置] blob, [打印机设置] blob, [版本] INTEGER default 0, "
    L"[口令] VARCHAR(20) default '', [DPMC] VARCHAR(9) default '', [ZZDW] VARCHAR(8) default '', "
    L"[LXDH] VARCHAR(25) default '', [QQHM] VARCHAR(25) default '', [otherfont] blob, [flags] integer, "
    L"[workmode] integer, [SXN] TEXT default '', [SXT] TEXT default '', [PGL] TEXT default '', "
    L"[TPB] TEXT default '', [MUL1] TEXT default '', [MUL2] TEXT default '', [border] blob, [zpindf] integer)";

}  // namespace

// sx_id has to stay first and its definition must hold no comma: the upgrade cuts this text at the
// first comma to put its own two id columns in place of sx_id.
const wchar_t* const kLineageColumnList =
    L"sx_id integer primary key AUTOINCREMENT, sx_shi integer default 0, sx_yi integer default 0, "
    L"sx_zhi integer default 0, sx_name TEXT default '', sx_book integer default 0, sx_memo TEXT default '', "
    L"sx_prnord integer default 0, sx_fangpu integer default 0, sx_peoples integer default 1";

namespace {

const wchar_t* const kLineageColumns = kLineageColumnList;
// The four front-matter catalogues share one column list.
#define KL_CATALOGUE_COLUMNS L"(id integer primary key AUTOINCREMENT, _name text default '', _mulu integer default 0)"

// Run from top to bottom, so each index stands after the table it belongs to. The config, person
// and lineage tables are missing here because CreateGenealogyTables makes them first, from their
// own texts. No statement says IF NOT EXISTS: creating the schema twice in one database fails
// instead of passing quietly.
const wchar_t* const kTables[] = {
    L"CREATE TABLE [BOOKID](bkid integer primary key AUTOINCREMENT, name text default '', "
    L"tblname text default '', pgstart integer default 0, type integer, bkord integer, func integer)",
    L"CREATE INDEX BOOK_ORDER ON [BOOKID](bkord)",
    L"CREATE TABLE [PRNORD](id integer primary key AUTOINCREMENT, po_id integer, po_name text, po_order integer)",
    L"CREATE INDEX ORD_IDX ON [PRNORD](po_order)",
    L"CREATE TABLE [MZHHORD](id integer primary key AUTOINCREMENT, po_id integer, po_name text, po_order integer)",
    L"CREATE INDEX MZHHORD_IDX ON [MZHHORD](po_order)",
    L"CREATE TABLE [IMAGES](id integer primary key AUTOINCREMENT, image blob)",
    L"CREATE TABLE [tblPuXu](rec_id integer primary key AUTOINCREMENT, rec_title TEXT, rec_body TEXT, "
    L"rec_foot TEXT, rec_prnord integer default 0, rec_page integer default 0, rec_method integer default 0, "
    L"rec_space integer default 0, catalog integer default 0, rec_imgidx integer default 0, "
    L"rec_pgtitle TEXT default '')",
    L"CREATE TABLE [tblPhotos](rec_id integer primary key AUTOINCREMENT, rec_body text, "
    L"rec_prnord integer default 0, rec_method integer default 0, rec_space integer default 0, "
    L"catalog integer default 0, rec_title TEXT, rec_imgidx integer default 0, rec_pgtitle TEXT default '')",
    L"CREATE TABLE [tblQiuLongTu](rec_id integer primary key AUTOINCREMENT, rec_title varchar(50) default '', "
    L"rec_body text, rec_prnord integer default 0, rec_method integer default 0, rec_space integer default 0, "
    L"rec_imgidx integer default 0, rec_pgtitle TEXT default '', catalog integer default 0)",
    L"CREATE TABLE [tblYuanLiu](rec_id integer primary key AUTOINCREMENT, rec_title varchar(50) default '', "
    L"rec_data blob, rec_method integer default 0, rec_prnord integer default 0, rec_pgtitle TEXT default '', "
    L"catalog integer default 0)",
    L"CREATE TABLE [tblPXCatalog]" KL_CATALOGUE_COLUMNS,
    L"CREATE TABLE [tblPhotoCatalog]" KL_CATALOGUE_COLUMNS,
    L"CREATE TABLE [tblQltCatalog]" KL_CATALOGUE_COLUMNS,
    L"CREATE TABLE [tblYltCatalog]" KL_CATALOGUE_COLUMNS,
    L"CREATE INDEX PX_PRNORD_IDX ON [tblPuXu](rec_prnord)",
    L"CREATE INDEX PT_PRNORD_IDX ON [tblPhotos](rec_prnord)",
    L"CREATE INDEX QLT_PRNORD_IDX ON [tblQiuLongTu](rec_prnord)",
    L"CREATE INDEX YLT_PRNORD_IDX ON [tblYuanLiu](rec_prnord)",
    L"CREATE TABLE [symtbl](id integer primary key AUTOINCREMENT, key text default '', symbol integer default 0, "
    L"crlf integer default 0, blanks integer default 0, bgmode integer default 0, fontname text default '', "
    L"fontsize integer default 0, reval integer default 0)",
    L"CREATE TABLE [cortbl](id integer primary key AUTOINCREMENT, error text default '', right text default '')",
    L"CREATE TABLE [DBLPG](id integer primary key AUTOINCREMENT, book integer, pgstart integer, pgfrom integer)",
    L"CREATE TABLE [EBOOK](output text default '', bgground text default '', cover1 text default '', "
    L"cover2 text default '', cover3 text default '', cover4 text default '', speed integer default 10, "
    L"delay integer default 5000, autoflip integer default 0, quality integer default 0, pass text default '', "
    L"bgsound text default '', bgx integer, bgy integer, cvxy integer)",
    L"CREATE TABLE [NETPU](output text default '', bgground text default '', cover1 text default '', "
    L"cover2 text default '', cover3 text default '', cover4 text default '', delay integer default 3, "
    L"autoflip integer default 0, pass text default '')",
};

// SQLite keeps index names in one namespace for the whole database, so these cannot share names
// with the indexes of tblYuanXi or of the person tables.
const wchar_t* const kShiXiIndexes[] = {
    L"CREATE INDEX SX_YI_IDX ON [tblShiXi](sx_yi)",
    L"CREATE INDEX SX_ZHI_IDX ON [tblShiXi](sx_zhi)",
    L"CREATE INDEX SX_PRNORD_IDX ON [tblShiXi](sx_prnord)",
    L"CREATE INDEX SX_BOOK_IDX ON [tblShiXi](sx_book)",
    // A new lineage takes its print position from the lineages of its volume:
    // the next one by id and the largest position, each one seek with these.
    L"CREATE INDEX SX_BOOK_ZHI_IDX ON [tblShiXi](sx_book, sx_zhi)",
    L"CREATE INDEX SX_BOOK_PRNORD_IDX ON [tblShiXi](sx_book, sx_prnord)",
};

// Not a plain copy of the set above: YUANXI_IDX leads with sx_id, and there is no index on sx_book
// with sx_zhi.
const wchar_t* const kYuanXiIndexes[] = {
    L"CREATE INDEX YUANXI_IDX ON [tblYuanXi](sx_id, sx_yi, sx_zhi, sx_book)",
    L"CREATE INDEX YX_YI_IDX ON [tblYuanXi](sx_yi)",
    L"CREATE INDEX YX_ZHI_IDX ON [tblYuanXi](sx_zhi)",
    L"CREATE INDEX YX_PRNORD_IDX ON [tblYuanXi](sx_prnord)",
    L"CREATE INDEX YX_BOOK_IDX ON [tblYuanXi](sx_book)",
    L"CREATE INDEX YX_BOOK_PRNORD_IDX ON [tblYuanXi](sx_book, sx_prnord)",
};

// One index of a person table under both naming schemes. A null prefix marks an index that volume
// tables go without.
struct PersonIndex {
    const wchar_t* name;    // of tblShiBiao
    const wchar_t* prefix;  // of a volume's own table: prefix + table + "_IDX"
    const wchar_t* column;
};

// BEI_IDX belongs to tblShiBiao only; volume tables have the other eight.
const PersonIndex kPersonIndexes[] = {
    {L"FUID_IDX", L"FUID_", L"sb_fuid"},       {L"SHI_IDX", L"SHI_", L"sb_shi"},       {L"MIN_IDX", L"MIN_", L"sb_min"},
    {L"PRNORD_IDX", L"PRNORD_", L"sb_prnord"}, {L"SX_IDX", L"SX_", L"sb_sxid"},        {L"YX_IDX", L"YX_", L"sb_yxid"},
    {L"HANGXU_IDX", L"HANGXU_", L"sb_hangxu"}, {L"SHIXU_IDX", L"SHIXU_", L"sb_shixu"}, {L"BEI_IDX", nullptr, L"sb_bei"},
};

// One row of MZHHORD: id fills both id and po_id, and order fills po_order.
struct NameKind {
    int id;
    const wchar_t* name;
    int order;
};

// Ids and orders each run from 1 to 26 without a gap or a repeat, but in different sequences: 原行
// has id 23 and order 2, 考名 has id 26 and order 12. The upgrade adds ids 24 to 26 to old files
// with an order equal to the id, so those files sort these three differently from a new one.
const NameKind kNameKinds[] = {
    {1, L"行几", 1},   {2, L"讳", 8},     {3, L"名", 9},     {4, L"又名", 10},   {5, L"亦名", 11},  {6, L"字", 13},
    {7, L"又字", 14},  {8, L"亦字", 15},  {9, L"号", 16},    {10, L"又号", 17},  {11, L"亦号", 18}, {12, L"学名", 19},
    {13, L"官名", 20}, {14, L"法名", 21}, {15, L"职名", 22}, {16, L"笔名", 23},  {17, L"官讳", 24}, {18, L"乳名", 25},
    {19, L"庠名", 26}, {20, L"派名", 5},  {21, L"原派", 6},  {22, L"原派名", 7}, {23, L"原行", 2},  {24, L"本行", 3},
    {25, L"原名", 4},  {26, L"考名", 12},
};

// Statements after the first failure are not run, and those before it stay in effect until the
// caller's transaction is rolled back.
bool ExecAll(KDatabase& db, const wchar_t* const* statements, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!db.Exec(statements[i])) return false;
    }
    return true;
}

// The fixed names of the schema, in the brackets every statement writes them in.
std::wstring Bracketed(const wchar_t* table) { return std::wstring(L"[") + table + L"]"; }

// ownVolume decides both the quoting and the index names. For a volume table V2 the first index is
// FUID_V2_IDX; for tblShiBiao it is FUID_IDX. A null or empty name is refused before any SQL is
// built.
bool CreatePersonTable(KDatabase& db, const wchar_t* table, bool ownVolume) {
    if (table == nullptr || *table == 0) return false;
    // A volume's table name comes from data: a double-quoted identifier, which
    // (unlike brackets) can hold any character.
    const std::wstring quoted = ownVolume ? KDatabase::QuoteIdentifier(table) : Bracketed(table);
    if (!db.Exec((L"CREATE TABLE " + quoted + L"(" + kPersonColumns + L")").c_str())) return false;
    for (const PersonIndex& index : kPersonIndexes) {
        // Has to come before the name is built, since a std::wstring cannot be made from a null
        // prefix.
        if (ownVolume && index.prefix == nullptr) continue;
        // The table's name is part of the index name because two volumes with a plain FUID_IDX
        // would collide, and the second CREATE INDEX would fail.
        const std::wstring name = ownVolume ? std::wstring(index.prefix) + table + L"_IDX" : std::wstring(index.name);
        // The index name contains the volume's name and so needs quoting as well; the column comes
        // from the constant array and goes in as it is.
        const std::wstring sql =
            L"CREATE INDEX " + KDatabase::QuoteIdentifier(name.c_str()) + L" ON " + quoted + L"(" + index.column + L")";
        if (!db.Exec(sql.c_str())) return false;
    }
    return true;
}

// Writes the founder's lineage as sx_id 1 with sx_yi -1 and sx_zhi 1. The upgrade finds the
// founder's lineage by exactly this pair of sx_yi and sx_zhi, so the values must not change on one
// side only. The fixed id means the table must not hold a lineage 1 yet. Columns not named here,
// sx_fangpu and sx_peoples, take their defaults 0 and 1.
bool InsertLineageOne(KDatabase& db, const wchar_t* table, int book, const NewGenealogyRows& rows) {
    KStatement stmt(db.Prepare((L"INSERT INTO " + Bracketed(table) +
                                L"(sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book, sx_memo, sx_prnord) "
                                L"VALUES(1, ?1, -1, 1, ?2, ?3, ?4, 1)")
                                   .c_str()));
    bool ok = KDatabase::BindInt(stmt.Get(), 1, rows.founderGeneration) &&
              KDatabase::BindText(stmt.Get(), 2, rows.founderLineageText ? rows.founderLineageText : L"") &&
              KDatabase::BindInt(stmt.Get(), 3, book) &&
              KDatabase::BindText(stmt.Get(), 4, rows.lineageNotes ? rows.lineageNotes : L"");
    if (!ok) {
        return false;
    }
    // The statement is handed over here and must not be used afterwards; on the early return above
    // it is still held by stmt.
    return KDatabase::StepAndFinalize(stmt.Release());
}

// Turns a null text into '', so that the config columns hold an empty string and not NULL.
const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

// withOldLineages must have the same value here as in the rows passed to WriteInitialRows: with a
// mismatch the first lineage would go into a missing tblYuanXi, or the table would stay empty. The
// upgrade later tells from the presence of tblYuanXi whether the file keeps old lineages.
bool CreateGenealogyTables(KDatabase& db, bool withOldLineages) {
    if (!db.Exec(kConfigTable) || !CreatePersonTable(db, L"tblShiBiao", false)) return false;
    if (!db.Exec((std::wstring(L"CREATE TABLE [tblShiXi](") + kLineageColumns + L")").c_str()) ||
        !ExecAll(db, kShiXiIndexes, std::size(kShiXiIndexes))) {
        return false;
    }
    if (withOldLineages && (!db.Exec((std::wstring(L"CREATE TABLE [tblYuanXi](") + kLineageColumns + L")").c_str()) ||
                            !ExecAll(db, kYuanXiIndexes, std::size(kYuanXiIndexes)))) {
        return false;
    }
    return ExecAll(db, kTables, std::size(kTables));
}

// Treats every name as a volume's, even tblShiBiao, which would then get the prefixed index names
// and no BEI_IDX. CreatePersonTableWithIndexes makes that distinction.
bool CreateVolumePersonTable(KDatabase& db, const wchar_t* table) { return CreatePersonTable(db, table, true); }

// Expects the freshly created, empty tables: the rows carry fixed ids, and a second run would fail
// on the first primary key.
bool WriteInitialRows(KDatabase& db, const NewGenealogyRows& rows) {
    // The fixed sections have the negative po_id values -1 to -3, the same ones the upgrade gives
    // them in old files. They sort as 目录, 速查表, 世表.
    if (!db.Exec(L"INSERT INTO [PRNORD](id, po_id, po_name, po_order) VALUES(1, -1, '世表', 3), "
                 L"(2, -2, '目录', 1), (3, -3, '速查表', 2)")) {
        return false;
    }
    for (const NameKind& kind : kNameKinds) {
        // Prepared anew in each round because StepAndFinalize uses the statement up. ?1 appears
        // twice, so one bind fills both id and po_id.
        KStatement stmt(db.Prepare(L"INSERT INTO [MZHHORD](id, po_id, po_name, po_order) VALUES(?1, ?1, ?2, ?3)"));
        if (!KDatabase::BindInt(stmt.Get(), 1, kind.id) || !KDatabase::BindText(stmt.Get(), 2, kind.name) ||
            !KDatabase::BindInt(stmt.Get(), 3, kind.order)) {
            return false;
        }
        if (!KDatabase::StepAndFinalize(stmt.Release())) return false;
    }
    // Both volumes name tblShiBiao, so the two lineages below lead to the same person table: the
    // one in tblShiXi belongs to bkid 2, the one in tblYuanXi to bkid 1. The upgrade follows
    // sx_book to BOOKID in the same way.
    if (!db.Exec(L"INSERT INTO [BOOKID](bkid, name, tblname, pgstart, type, bkord, func) VALUES"
                 L"(1, '卷一', 'tblShiBiao', 0, 1, 1, 3), (2, '卷一', 'tblShiBiao', 0, 2, 1, 3)") ||
        !db.Exec(L"INSERT INTO [EBOOK](speed, delay) VALUES(10, 5000)") ||
        !db.Exec(L"INSERT INTO [NETPU](delay) VALUES(3)") || !InsertLineageOne(db, L"tblShiXi", 2, rows)) {
        return false;
    }
    if (rows.withOldLineages && !InsertLineageOne(db, L"tblYuanXi", 1, rows)) return false;

    // ?2 fills both 宗谱名称 and DPMC. 口令 is not listed and keeps its default '', so a new genealogy
    // starts without a password.
    KStatement stmt(db.Prepare(
        L"INSERT INTO [config]([姓氏], [宗谱名称], [起始世数], [行辈], [始祖世系名称], [设置], [版本], [DPMC], "
        L"[flags], [workmode], [SXN], [SXT], [PGL], [TPB], [MUL1], [MUL2], [zpindf]) "
        L"VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?2, 0, ?8, 'xx后裔yy支下世系', 'xx后裔yy支下世系*世系图', "
        L"'xx后裔yy支下世系', 'yy世系', 'yy支下世系', 'yy支下世系图', ?9)"));
    // With null layoutSettings parameter 6 stays unbound, which SQLite stores as NULL. The two
    // stamps are unsigned 32-bit values and are bound as 64-bit: a randomStamp of 3000000000 would
    // turn negative as an int. stmt is tested before the first direct sqlite3 call.
    bool ok = KDatabase::BindText(stmt.Get(), 1, OrEmpty(rows.surname)) &&
              KDatabase::BindText(stmt.Get(), 2, OrEmpty(rows.name)) &&
              KDatabase::BindInt(stmt.Get(), 3, rows.founderGeneration) &&
              KDatabase::BindText(stmt.Get(), 4, OrEmpty(rows.generationPoem)) &&
              KDatabase::BindText(stmt.Get(), 5, OrEmpty(rows.founderLineageName)) &&
              (rows.layoutSettings == nullptr ||
               KDatabase::BindBlob(stmt.Get(), 6, rows.layoutSettings, rows.layoutSettingsSize)) &&
              stmt && sqlite3_bind_int64(stmt.Get(), 7, kCurrentDatabaseStamp) == SQLITE_OK &&
              KDatabase::BindInt(stmt.Get(), 8, rows.workMode) &&
              sqlite3_bind_int64(stmt.Get(), 9, rows.randomStamp) == SQLITE_OK;
    if (!ok) {
        return false;
    }
    return KDatabase::StepAndFinalize(stmt.Release());
}

// After a successful Create the connection stays open whatever the result, so on false it is for
// the caller to close it.
bool CreateGenealogyDatabase(KDatabase& db, const wchar_t* path, const void* key, int keyLength,
                             const NewGenealogyRows& rows) {
    if (!db.Create(path, key, keyLength)) return false;
    if (db.TableExists(L"config")) return false;  // never written over an existing genealogy
    KTransaction unit(db);
    // A joined transaction would leave the commit to someone else, and the promise of all or
    // nothing could not be kept here.
    if (!unit || unit.Joined()) return false;
    // Commit is reached only when both halves succeeded; otherwise unit goes out of scope
    // uncommitted.
    return CreateGenealogyTables(db, rows.withOldLineages) && WriteInitialRows(db, rows) && unit.Commit();
}

// Null is tested first because a std::wstring cannot be made from it; it then goes on as a volume
// name, which CreatePersonTable refuses. The comparison is case-sensitive, so any other spelling
// of tblShiBiao is indexed as a volume's table.
bool CreatePersonTableWithIndexes(KDatabase& db, const wchar_t* table) {
    return CreatePersonTable(db, table, table == nullptr || std::wstring(table) != L"tblShiBiao");
}

// Only the two known names pass, and null becomes an empty name that fails the test. That is what
// allows the name to be put in brackets, where nothing is escaped. The upgrade calls this after
// dropping the old table, which also frees the index names.
bool CreateLineageTable(KDatabase& db, const wchar_t* table) {
    const std::wstring name = table ? table : L"";
    if (name != L"tblShiXi" && name != L"tblYuanXi") return false;
    if (!db.Exec((L"CREATE TABLE " + Bracketed(table) + L"(" + kLineageColumns + L")").c_str())) return false;
    return name == L"tblShiXi" ? ExecAll(db, kShiXiIndexes, std::size(kShiXiIndexes))
                               : ExecAll(db, kYuanXiIndexes, std::size(kYuanXiIndexes));
}

// Admits only the four known names, for the same reason as CreateLineageTable. The column list is
// the macro used for new files, and catalogues have no further index.
bool CreateCatalogueTable(KDatabase& db, const wchar_t* table) {
    const std::wstring name = table ? table : L"";
    if (name != L"tblPXCatalog" && name != L"tblPhotoCatalog" && name != L"tblQltCatalog" && name != L"tblYltCatalog")
        return false;
    return db.Exec((L"CREATE TABLE " + Bracketed(table) + KL_CATALOGUE_COLUMNS).c_str());
}
