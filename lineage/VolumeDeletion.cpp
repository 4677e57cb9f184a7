/*
 * Deletes a volume from the outside in: its person table, then four kinds of catalogue, then its
 * BOOKID row and its remaining tblYuanXi rows. The table name is read from the BOOKID row before
 * anything is deleted. Each step runs only if the one before it succeeded, and the savepoint is
 * committed only when all did. Within a kind, the lineage rows supply the catalogue ids, so they
 * are read first and deleted last.
 */
#include "lineage/VolumeDeletion.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

// The lineage row stores the catalogue id negated in sx_zhi: -12 there means catalogue 12.
std::vector<int> CatalogueIds(KDatabase& db, const wchar_t* lineageTable, int kind, int volumeId) {
    std::vector<int> ids;
    KStatement stmt(
        db.PrepareF(L"SELECT -sx_zhi FROM [%s] WHERE sx_yi=%d AND sx_book=%d", lineageTable, kind, volumeId));
    if (!stmt) return ids;
    while (sqlite3_step(stmt.Get()) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt.Get(), 0));
    return ids;
}

bool RunWithId(KDatabase& db, const wchar_t* sql, int id) {
    sqlite3_stmt* stmt = db.Prepare(sql);
    if (!stmt) return false;
    KDatabase::BindInt(stmt, 1, id);
    return KDatabase::StepAndFinalize(stmt);
}

}  // namespace

bool DeleteVolumeCatalogues(KDatabase& db, const wchar_t* catalogueTable, const wchar_t* itemTable, int kind,
                            int offset, int volumeId) {
    const bool oldBook = db.TableExists(L"tblYuanXi");
    std::vector<int> ids = CatalogueIds(db, L"tblShiXi", kind, volumeId);
    if (oldBook) {
        // An id found in both tables is handled twice; the second round simply matches no rows.
        for (int id : CatalogueIds(db, L"tblYuanXi", kind, volumeId)) ids.push_back(id);
    }
    const std::wstring items = KDatabase::QuoteIdentifier(itemTable);
    const std::wstring catalogues = KDatabase::QuoteIdentifier(catalogueTable);
    const std::wstring images =
        L"DELETE FROM [IMAGES] WHERE id IN (SELECT rec_imgidx FROM " + items + L" WHERE catalog=?1 AND rec_imgidx>0)";
    const std::wstring itemRows = L"DELETE FROM " + items + L" WHERE catalog=?1";
    const std::wstring catalogueRow = L"DELETE FROM " + catalogues + L" WHERE id=?1";
    for (int id : ids) {
        // The picture statement finds its IMAGES rows through rec_imgidx of the item rows, so it
        // must run before those are deleted.
        if (kind != -5 && !RunWithId(db, images.c_str(), id)) return false;
        if (!RunWithId(db, itemRows.c_str(), id)) return false;
        if (!RunWithId(db, catalogueRow.c_str(), id)) return false;
        // With offset 200000, catalogue 12 has print section 200012. The sections of two kinds
        // stay apart only while catalogue ids are below 100000.
        if (!RunWithId(db, L"DELETE FROM [PRNORD] WHERE po_id=?1", offset + id)) return false;
    }
    if (!db.ExecF(L"DELETE FROM [tblShiXi] WHERE sx_yi=%d AND sx_book=%d", kind, volumeId)) return false;
    if (oldBook && !db.ExecF(L"DELETE FROM [tblYuanXi] WHERE sx_yi=%d AND sx_book=%d", kind, volumeId)) return false;
    return true;
}

// The result tells whether the BOOKID row exists, not whether it names a table: true with "" is a
// volume without a table of its own. A name that does not fit the buffer is left out whole, so the
// caller never gets a cut-off name to drop.
bool VolumePersonTable(KDatabase& db, int bkid, wchar_t* out, int capacity) {
    if (!out || capacity < 1) return false;
    out[0] = L'\0';
    KStatement stmt(db.Prepare(L"SELECT tblname FROM [BOOKID] WHERE bkid=?1"));
    if (!stmt) return false;
    KDatabase::BindInt(stmt.Get(), 1, bkid);
    bool found = false;
    if (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
        found = true;
        const auto* name = static_cast<const wchar_t*>(sqlite3_column_text16(stmt.Get(), 0));
        if (name && std::wcscmp(name, L"tblShiBiao") != 0 && static_cast<int>(std::wcslen(name)) < capacity)
            std::wcscpy(out, name);
    }
    return found;
}

bool DeleteVolume(KDatabase& db, int bkid) {
    wchar_t table[128];
    if (!VolumePersonTable(db, bkid, table, 128)) return false;
    // Inside another unit only this deletion is undone when a step fails.
    KTransaction unit(db, KTransaction::Savepoint);
    if (!unit) return false;  // never piece by piece
    bool ok = true;
    if (table[0]) {
        const std::wstring drop = L"DROP TABLE IF EXISTS " + KDatabase::QuoteIdentifier(table);
        ok = db.Exec(drop.c_str());
    }
    ok = ok && DeleteVolumeCatalogues(db, L"tblPXCatalog", L"tblPuXu", -3, 100000, bkid);
    ok = ok && DeleteVolumeCatalogues(db, L"tblPhotoCatalog", L"tblPhotos", -2, 0, bkid);
    ok = ok && DeleteVolumeCatalogues(db, L"tblQltCatalog", L"tblQiuLongTu", -4, 200000, bkid);
    ok = ok && DeleteVolumeCatalogues(db, L"tblYltCatalog", L"tblYuanLiu", -5, 300000, bkid);
    ok = ok && RunWithId(db, L"DELETE FROM [BOOKID] WHERE bkid=?1", bkid);
    // The catalogue calls removed only rows of their four sx_yi kinds; this takes the volume's
    // other rows, whatever their sx_yi.
    if (ok && db.TableExists(L"tblYuanXi")) ok = RunWithId(db, L"DELETE FROM [tblYuanXi] WHERE sx_book=?1", bkid);
    return ok && unit.Commit();
}
