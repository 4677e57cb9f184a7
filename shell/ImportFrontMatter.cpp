/*
 * Moves up to four kinds of catalogue entries, with their records and pictures, out of an attached
 * document into the open database. ImportZpFrontMatter attaches the document, asks about each kind
 * whose record table exists and runs an accepted kind in a transaction of its own. Within it
 * MovePictures comes before MergeKind, because MergeKind ends by dropping the record table from
 * which the picture numbers are read. Rows get their new numbers from the highest numbers already
 * in the genealogy, so the shifts used for catalogue, records and pictures must be read before
 * anything is copied.
 */
#include "shell/ImportFrontMatter.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "shell/ZpExport.h"
#include "shell/data/GenealogySession.h"
#include "textengine/BoundQuery.h"

#include <vector>

namespace {

const wchar_t kAlias[] = L"INPORT";

// What the import adds to the export's table of kinds, in the same order.
struct FrontMatterPlace {
    const wchar_t* question;
    int code;       // sx_yi of the kind's catalogue rows in the lineage tables
    // Both ends are exclusive when existing entries are sought. A new entry gets low plus its
    // renumbered catalogue id, so entry 7 of the first kind becomes po_id 100007.
    int low, high;  // the kind's po_id range in PRNORD
};
const FrontMatterPlace kPlaces[4] = {
    {L"要导入的宗谱文件中含有“谱序”，要导入吗？", -3, 100000, 200000},
    {L"要导入的宗谱文件中含有“相片”，要导入吗？", -2, 0, 100000},
    {L"要导入的宗谱文件中含有“坵垅图(墓图)”，要导入吗？", -4, 200000, 300000},
    {L"要导入的宗谱文件中含有“源流图”，要导入吗？", -5, 300000, 400000},
};

bool DocumentHas(KDatabase& db, const wchar_t* table) {
    BoundQuery q(db, L"SELECT COUNT(*) FROM %s.sqlite_master WHERE type='table' AND name=?1", kAlias);
    return q.Bind(1, table).Next() && q.Int(0) > 0;
}

// Moves the pictures the kind's records name, renumbered past the
// genealogy's; a picture another kind of the document still names is copied
// and left for it.
bool MovePictures(KDatabase& db, const ZpFrontMatterKind& kind) {
    const int top = db.QueryInt(L"SELECT IFNULL(MAX(id), 0) FROM [IMAGES]");
    if (top < 0) return false;
    std::wstring others;
    for (const ZpFrontMatterKind& other : kZpFrontMatterKinds) {
        // A kind merged earlier has lost its table in the document, and a subquery naming it would
        // fail the whole DELETE, hence the test for existence.
        if (&other == &kind || !other.pictures || !DocumentHas(db, other.records)) continue;
        others += std::wstring(L" AND id NOT IN (SELECT rec_imgidx FROM ") + kAlias + L".[" + other.records + L"])";
    }
    // The order matters: the copy and the delete both find pictures by the old rec_imgidx, so the
    // references are shifted last. With a highest genealogy picture of 50, picture 3 becomes 53; a
    // 0 means no picture and stays 0.
    return db.ExecF(
               L"INSERT INTO [IMAGES] SELECT id+%d, image FROM %s.[IMAGES] WHERE id IN (SELECT rec_imgidx FROM "
               L"%s.[%s] WHERE rec_imgidx<>0)",
               top, kAlias, kAlias, kind.records) &&
           db.ExecF(L"DELETE FROM %s.[IMAGES] WHERE id IN (SELECT rec_imgidx FROM %s.[%s] WHERE rec_imgidx<>0)%s",
                    kAlias, kAlias, kind.records, others.c_str()) &&
           db.ExecF(L"UPDATE %s.[%s] SET rec_imgidx=rec_imgidx+%d WHERE rec_imgidx<>0", kAlias, kind.records, top);
}

bool MergeKind(GenealogySession& session, const ZpFrontMatterKind& kind, const FrontMatterPlace& place) {
    KDatabase& db = session.database;
    const wchar_t* catalogue = kind.catalogue;
    // This is the shift for the catalogue ids. With 12 here, document entry 1 goes to 10000013 and
    // then to 13.
    const int maxId = db.QueryIntF(L"SELECT IFNULL(MAX(id), 0) FROM [%s]", catalogue);
    const int entries = db.QueryIntF(L"SELECT COUNT(*) FROM %s.[%s]", kAlias, catalogue);
    if (maxId < 0 || entries < 0) return false;
    // The detour keeps the key free of collisions while the ids move.
    if (!db.ExecF(L"UPDATE %s.[%s] SET id=id+%d", kAlias, catalogue, maxId + 10000000) ||
        !db.ExecF(L"UPDATE %s.[%s] SET id=id-%d", kAlias, catalogue, 10000000) ||
        !db.ExecF(L"INSERT INTO [%s] SELECT * FROM %s.[%s]", catalogue, kAlias, catalogue))
        return false;

    // Right after the kind's last entry, or just before the genealogy body.
    int order = db.QueryIntF(L"SELECT IFNULL(MAX(po_order), 0) FROM [PRNORD] WHERE po_id>%d AND po_id<%d", place.low,
                             place.high);
    // Zero means the kind has no entry yet. If the body row stands at 5, order becomes 4; two new
    // entries push the body to 7 and take 5 and 6. Without a body row the result is -1, which the
    // next line lifts to 0.
    if (order == 0) order = db.QueryInt(L"SELECT IFNULL(MAX(po_order), 0) FROM [PRNORD] WHERE po_id=-1") - 1;
    if (order < 0) order = 0;
    if (!db.ExecF(L"UPDATE [PRNORD] SET po_order=po_order+%d WHERE po_order>%d", entries, order)) return false;
    {
        BoundQuery rows(db, L"SELECT id, _name FROM %s.[%s] ORDER BY id", kAlias, catalogue);
        std::vector<std::pair<int, std::wstring>> read;
        while (rows.Next()) read.push_back({rows.Int(0), rows.Text(1)});
        // A read that broke off must not pass for a short list, since the gap in the print order
        // was made for the full count.
        if (!rows.Ok()) return false;
        for (const auto& [id, name] : read) {
            if (!BoundQuery(db, L"INSERT INTO [PRNORD](po_id, po_name, po_order) VALUES(?1, ?2, ?3)")
                     .Bind(1, place.low + id)
                     .Bind(2, name)
                     .Bind(3, ++order)
                     .Run())
                return false;
        }
    }
    std::vector<const wchar_t*> lineageTables = {L"tblShiXi"};
    if (session.hasOldLineages) lineageTables.push_back(L"tblYuanXi");
    for (const wchar_t* table : lineageTables) {
        // In family tree mode the entries go to the current volume. Otherwise they join the book
        // of the kind's latest rows, or failing that the book of the row with -1 in both columns.
        int book = session.FamilyTreeMode() ? session.currentVolumeId : 0;
        if (!session.FamilyTreeMode()) {
            book = db.QueryIntF(L"SELECT IFNULL(MAX(sx_book), 0) FROM [%s] WHERE sx_yi=%d", table, place.code);
            if (book <= 0) book = db.QueryIntF(L"SELECT sx_book FROM [%s] WHERE sx_yi=-1 AND sx_zhi=-1 LIMIT 1", table);
        }
        if (book < 0) book = 0;
        // sx_zhi holds the negated catalogue id, already renumbered, which ties this row to its
        // entry.
        if (!db.ExecF(L"INSERT INTO [%s](sx_shi, sx_yi, sx_zhi, sx_name, sx_book, sx_prnord) SELECT 0, %d, -id, _name, "
                      L"%d, 0 FROM %s.[%s]",
                      table, place.code, book, kAlias, catalogue))
            return false;
    }
    const int maxRecord = db.QueryIntF(L"SELECT IFNULL(MAX(rec_id), 0) FROM [%s]", kind.records);
    const int maxOrder = db.QueryIntF(L"SELECT IFNULL(MAX(rec_prnord), 0) FROM [%s]", kind.records);
    if (maxRecord < 0 || maxOrder < 0) return false;
    // catalog moves by the same amount as the catalogue ids above, so each record still points at
    // its own entry.
    return db.ExecF(L"UPDATE %s.[%s] SET rec_id=rec_id+%d, rec_prnord=rec_prnord+%d, catalog=catalog+%d", kAlias,
                    kind.records, maxRecord + 10000000, maxOrder, maxId) &&
           db.ExecF(L"UPDATE %s.[%s] SET rec_id=rec_id-%d", kAlias, kind.records, 10000000) &&
           db.ExecF(L"INSERT INTO [%s] SELECT * FROM %s.[%s]", kind.records, kAlias, kind.records) &&
           db.ExecF(L"DROP TABLE %s.[%s]", kAlias, kind.records) && db.ExecF(L"DROP TABLE %s.[%s]", kAlias, catalogue);
}

}  // namespace

ZpFrontMatterResult ImportZpFrontMatter(GenealogySession& session, const wchar_t* path,
                                        const std::function<bool(const wchar_t*)>& accept) {
    ZpFrontMatterResult result;
    KDatabase& db = session.database;
    // Each kind begins its own transaction below, so a connection already in one is refused, with
    // attached left false.
    if (db.InTransaction() || !db.Attach(path, kAlias, nullptr, 0)) return result;
    result.attached = true;
    for (size_t i = 0; i < 4; ++i) {
        const ZpFrontMatterKind& kind = kZpFrontMatterKinds[i];
        if (!DocumentHas(db, kind.records)) continue;
        if (!accept(kPlaces[i].question)) {
            ++result.declined;
            continue;
        }
        KTransaction unit(db);
        const bool ok =
            unit.IsOpen() && (!kind.pictures || MovePictures(db, kind)) && MergeKind(session, kind, kPlaces[i]);
        if (ok && unit.Commit()) {
            ++result.imported;
        } else {
            // A failed kind is counted and the loop goes on, since its rollback leaves the
            // remaining kinds untouched.
            unit.Rollback();
            ++result.failed;
        }
    }
    db.Detach(kAlias);
    return result;
}
