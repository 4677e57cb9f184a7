/*
 * Crafts an old genealogy by working backwards: it creates the tables and initial rows with the
 * ordinary schema code, then undoes schema changes according to the stamp. Lineages come next,
 * then persons that refer to them by id, and the stamp is written to the config table last, all
 * inside one transaction. The choices made from the stamp early on (old person table, old
 * sections, sparse lineage ids) also decide the form of the later inserts, so they have to stay
 * consistent throughout. The remaining functions run statements and read back rows and column
 * names as text.
 */
#include "shell/data/tests/OldGenealogyForms.h"

#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>

namespace oldforms {

namespace {

// The person table of releases before the person tables were rebuilt.
const wchar_t kOldPersonTable[] =
    L"(sb_id integer primary key AUTOINCREMENT, sb_shi integer default 0, sb_min TEXT default '', "
    L"sb_fu TEXT default '', sb_fuid integer default 0, sb_bei integer default 0, sb_text text, "
    L"sb_sxid integer default 0, sb_yxid integer default -1, sb_skiperrors BLOB, sb_prnord integer)";

}  // namespace

std::wstring Str(long long v) { return std::to_wstring(v); }

// The expectation is not fatal, so crafting goes on after a failed statement and one run can
// report several. Callers that need to stop can use the result.
bool Exec(KDatabase& db, const std::wstring& sql) {
    bool ok = db.Exec(sql.c_str());
    EXPECT_TRUE(ok) << std::string(sql.begin(), sql.end());
    return ok;
}

// A statement that cannot be prepared yields no rows, just like an empty result. NULL is returned
// as "<null>" so that it differs from an empty text.
std::vector<std::vector<std::wstring>> Rows(KDatabase& db, const wchar_t* sql) {
    std::vector<std::vector<std::wstring>> rows;
    sqlite3_stmt* stmt = db.Prepare(sql);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::wstring> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // SQLite owns this buffer and may reuse it at the next step, so the text is copied
            // into the row at once. The cast relies on wchar_t being 16 bits wide, as on Windows.
            const void* t = sqlite3_column_text16(stmt, c);
            row.push_back(t ? static_cast<const wchar_t*>(t) : L"<null>");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

std::set<std::wstring> ColumnsOf(KDatabase& db, const wchar_t* table) {
    std::set<std::wstring> names;
    // table_info gives one row per column with the name in the second field. A table that does not
    // exist gives no rows, hence an empty set.
    for (auto& row : Rows(db, (std::wstring(L"PRAGMA table_info([") + table + L"])").c_str())) names.insert(row[1]);
    return names;
}

// A father of -1 means none. The lineage text is looked up in the ids map of CraftOldGenealogy, so
// it must match one of the three keys there; an unknown text would silently get id 0.
const Person kPersons[4] = {{1, 1, L"陈一公", -1, L"founder"},
                            {2, 2, L"陈仁", 1, L"二房"},
                            {3, 2, L"陈义", 1, L"三房"},
                            {4, 3, L"陈礼", 3, L"三房"}};

// A failed ASSERT only returns from this function. The calling test runs on unless it checks for a
// fatal failure itself.
void CraftOldGenealogy(const std::wstring& path, const Crafted& c, const void* key, int keyLength) {
    KDatabase db;
    ASSERT_TRUE(db.Create(path.c_str(), key, keyLength));
    const bool began = db.BeginTransaction();
    ASSERT_TRUE(CreateGenealogyTables(db, c.oldBook));
    LayoutSettings settings = MakeCreationDefaults({L"陈氏宗谱", 0, 5, 5, c.oldBook, !c.familyTree});
    settings.Set(layout::kHangingChartTopBarText, L"旧");
    NewGenealogyRows rows;
    rows.surname = L"陈";
    rows.name = L"陈氏宗谱";
    rows.founderLineageText = L"founder";
    rows.workMode = c.familyTree ? 1 : 0;
    rows.withOldLineages = c.oldBook;
    rows.layoutSettings = settings.Data();
    rows.layoutSettingsSize = int(settings.Size());
    ASSERT_TRUE(WriteInitialRows(db, rows));

    const bool oldPersons = c.stamp < 818919149u;
    if (oldPersons) {
        Exec(db, L"DROP TABLE [tblShiBiao]");
        Exec(db, std::wstring(L"CREATE TABLE [tblShiBiao]") + kOldPersonTable);
    }
    if (c.stamp < 818919184u) {
        Exec(db, L"ALTER TABLE [tblPXCatalog] DROP COLUMN _mulu");
        Exec(db, L"ALTER TABLE [tblPhotoCatalog] DROP COLUMN _mulu");
    }
    if (c.stamp < 818919195u) Exec(db, L"DELETE FROM [MZHHORD] WHERE po_id IN (24, 25, 26)");
    // Unlike the limits above, this one includes its stamp: 943643855 still gets the old sections,
    // while 943643856 does not but keeps sparse lineage ids, which last up to 943643859.
    const bool oldSections = c.stamp <= 943643855u;
    if (oldSections) {
        Exec(db, L"DROP TABLE [tblQltCatalog]");
        Exec(db, L"DROP TABLE [tblYltCatalog]");
        Exec(db, L"ALTER TABLE [tblQiuLongTu] DROP COLUMN catalog");
        Exec(db, L"ALTER TABLE [tblYuanLiu] DROP COLUMN catalog");
        Exec(db, L"DELETE FROM [PRNORD]");
        Exec(db,
             L"INSERT INTO [PRNORD](po_id, po_name, po_order) VALUES(-1, '坵垅图', 4), (-2, '源流图', 5), "
             L"(-3, '世表', 3), (-4, '目录', 1), (-5, '速查表', 2)");
        Exec(db, L"INSERT INTO [tblQiuLongTu](rec_title) VALUES('祖墓')");
    }
    // Lineages: sparse ids with the founder's at 5 before the renumbering, dense after.
    const bool sparse = c.stamp < 943643860u;
    const int founderId = sparse ? 5 : 1, secondId = sparse ? 1 : 2, thirdId = sparse ? 2 : 3;
    for (const wchar_t* table : {L"tblShiXi", L"tblYuanXi"}) {
        // The second lineage table gets rows only for an old book.
        if (std::wstring(table) == L"tblYuanXi" && !c.oldBook) continue;
        const std::wstring t = std::wstring(L"[") + table + L"]";
        Exec(db, L"DELETE FROM " + t);
        const int book = std::wstring(table) == L"tblShiXi" ? 2 : 1;
        Exec(db, L"INSERT INTO " + t + L"(sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book) VALUES(" + Str(secondId) +
                     L", 2, " + Str(founderId) + L", 1, '二房', " + Str(book) + L"), (" + Str(thirdId) + L", 2, " +
                     Str(founderId) + L", 2, '三房', " + Str(book) + L"), (" + Str(founderId) +
                     L", 1, -1, 1, 'founder', " + Str(book) + L")");
        // Ids 7 and 8 lie above the highest lineage id in use, 5, so these two extra rows cannot
        // collide with the lineages.
        if (oldSections)
            Exec(db, L"INSERT INTO " + t +
                         L"(sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book) VALUES(7, 0, -1, -1, "
                         L"'坟', 0), (8, 0, -1, -2, '源', 0)");
    }
    std::map<std::wstring, int> ids{{L"founder", founderId}, {L"二房", secondId}, {L"三房", thirdId}};
    std::vector<std::wstring> tables{L"tblShiBiao"};
    if (c.familyTree) {
        Exec(db, L"INSERT INTO [BOOKID](bkid, name, tblname, type, bkord) VALUES(3, '卷二', '卷二 表', 2, 2)");
        // The second person table takes the same form as the first, old or current, because the
        // loop below inserts the same columns into both. Its name contains a space and needs the
        // brackets.
        Exec(db, L"CREATE TABLE [卷二 表]" +
                     std::wstring(oldPersons ? kOldPersonTable : (std::wstring(L"(") + kPersonColumns + L")").c_str()));
        tables.push_back(L"卷二 表");
    }
    for (const std::wstring& table : tables) {
        for (const Person& p : kPersons) {
            const std::wstring lineage = Str(ids[p.lineage]);
            std::wstring columns = L"sb_id, sb_shi, sb_min, sb_fuid, sb_text, sb_sxid, sb_yxid";
            // Names go into the SQL unescaped, so they must not contain an apostrophe. Person 4
            // with sparse ids and no old book gives 4, 3, '陈礼', 3, '谱文陈礼', 2, -1.
            std::wstring values = Str(p.id) + L", " + Str(p.generation) + L", '" + p.name + L"', " + Str(p.father) +
                                  L", '谱文" + p.name + L"', " + lineage + L", " + (c.oldBook ? lineage : L"-1");
            // The old person table has no sb_shizu column, and naming it there would make the
            // insert fail.
            if (!oldPersons) {
                columns += L", sb_shizu";
                values += L", " + Str(founderId);
            }
            Exec(db, L"INSERT INTO [" + table + L"](" + columns + L") VALUES(" + values + L")");
        }
    }
    Exec(db, L"UPDATE [config] SET [版本]=" + Str(c.stamp));
    ASSERT_TRUE(db.CommitTransaction(began));
    db.Close();
}

}  // namespace oldforms
