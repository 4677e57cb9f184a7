/*
 * Exports in two stages over two connections. CreateDocument first builds the empty tables and the
 * CONFIG row through a connection of its own and closes it; ExportToZpDocument then attaches that
 * file to the genealogy's connection and fills it in one transaction, front matter first and then
 * the volumes in the order chosen. A single VolumeWriter serves the whole run, so old lineages and
 * father rows met in one volume are still known in the next. Helpers report failure as false, and
 * the first false ends the work and removes the file.
 */
#include "shell/ZpExport.h"

#include "entry/ExchangeDocument.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KString.h"
#include "framework/KTransaction.h"
#include "shell/SessionReadContext.h"
#include "shell/data/GenealogySession.h"
#include "textengine/Composer.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"

#include <windows.h>

#include <unordered_map>

// The dialog's check boxes are matched to these rows by index, so the two arrays must be reordered
// together. The pointer to member lets loops read or set the choice's flag as choice.*kind.chosen.
// A row with pictures set must have a rec_imgidx column in its records table, since
// CopyFrontMatter selects it; origin charts are left out of that query.
const ZpFrontMatterKind kZpFrontMatterKinds[4] = {
    {&ZpExportChoice::prefaces, L"tblPXCatalog", L"tblPuXu", true},
    {&ZpExportChoice::photos, L"tblPhotoCatalog", L"tblPhotos", true},
    {&ZpExportChoice::graveMaps, L"tblQltCatalog", L"tblQiuLongTu", true},
    {&ZpExportChoice::originCharts, L"tblYltCatalog", L"tblYuanLiu", false},
};

namespace {

// The SQL strings below spell this schema name out as EXPORT, so a change here has to be made in
// them too.
const wchar_t kAlias[] = L"EXPORT";

std::wstring Text(const KString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// The genealogy's own statement for one of its fixed tables, so that the
// document's copy has exactly its columns and SELECT * copies it whole.
bool CopyTableDefinition(KDatabase& genealogy, KDatabase& document, const wchar_t* table) {
    // A table the genealogy lacks yields no row and therefore false, which ends the creation of
    // the document.
    KStatement definition(genealogy.Prepare(L"SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
    if (!definition || !KDatabase::BindText(definition.Get(), 1, table) || sqlite3_step(definition.Get()) != SQLITE_ROW)
        return false;
    // The text belongs to the statement and stays valid until it is stepped again or finalized, so
    // definition has to live until Exec has returned.
    const void* sql = sqlite3_column_text16(definition.Get(), 0);
    return sql && document.Exec(static_cast<const wchar_t*>(sql));
}

// Decides whether the document gets an IMAGES table. CopyFrontMatter writes to that table under
// the same condition, a chosen kind with pictures, so the two must stay in agreement.
bool ChoosesPictures(const ZpExportChoice& choice) {
    for (const ZpFrontMatterKind& kind : kZpFrontMatterKinds)
        if (choice.*kind.chosen && kind.pictures) return true;
    return false;
}

// The empty document: the chosen kinds' tables, then 原系表, ZPBOOK and the
// one CONFIG row, as one transaction of its own connection.
bool CreateDocument(KDatabase& genealogy, const ZpExportChoice& choice, const std::wstring& key, bool oldLineages) {
    KDatabase document;
    if (!document.Create(choice.path.c_str(), nullptr, 0)) return false;
    bool ok = false;
    {
        // The inner block ends the transaction object before the connection is closed further
        // down.
        KTransaction unit(document);
        ok = unit.IsOpen();
        // Once a step has failed, ok stays false and the remaining kinds are passed over, as are
        // the later steps, which test it first.
        for (const ZpFrontMatterKind& kind : kZpFrontMatterKinds) {
            if (!ok || !(choice.*kind.chosen)) continue;
            ok = CopyTableDefinition(genealogy, document, kind.catalogue) &&
                 CopyTableDefinition(genealogy, document, kind.records);
        }
        if (ok && ChoosesPictures(choice)) ok = CopyTableDefinition(genealogy, document, L"IMAGES");
        ok = ok && document.Exec(zp::kCreateLineagesOfExport) && document.Exec(zp::kCreateBooks) &&
             document.Exec(zp::kCreateConfig);
        if (ok) {
            KStatement config(
                document.Prepare(L"INSERT INTO [CONFIG](laopu_mode,sushi_mode,userinfo) VALUES(?1,0,?2)"));
            ok = config && KDatabase::BindInt(config.Get(), 1, oldLineages ? 1 : 0) &&
                 KDatabase::BindText(config.Get(), 2, key.c_str()) && sqlite3_step(config.Get()) == SQLITE_DONE;
        }
        ok = ok && unit.Commit();
    }
    // The connection is closed before the deletion because Windows does not delete a file that
    // SQLite still holds open.
    if (!ok) {
        document.CloseRollingBack();
        ::DeleteFileW(choice.path.c_str());
        return false;
    }
    return document.Close() == SQLITE_OK;
}

bool CopyFrontMatter(KDatabase& db, const ZpExportChoice& choice) {
    std::wstring pictureSources;
    // Collects one SELECT for the records table of a chosen picture kind. Photos and grave maps
    // together give "SELECT rec_imgidx FROM [tblPhotos] WHERE rec_imgidx<>0 UNION SELECT
    // rec_imgidx FROM [tblQiuLongTu] WHERE rec_imgidx<>0"; index 0 is left out as naming no
    // picture.
    for (const ZpFrontMatterKind& kind : kZpFrontMatterKinds) {
        if (!(choice.*kind.chosen)) continue;
        if (!db.ExecF(L"INSERT INTO EXPORT.[%s] SELECT * FROM [%s]", kind.catalogue, kind.catalogue) ||
            !db.ExecF(L"INSERT INTO EXPORT.[%s] SELECT * FROM [%s]", kind.records, kind.records))
            return false;
        if (!kind.pictures) continue;
        if (!pictureSources.empty()) pictureSources += L" UNION ";
        pictureSources += std::wstring(L"SELECT rec_imgidx FROM [") + kind.records + L"] WHERE rec_imgidx<>0";
    }
    // One statement over every kind: a picture two kinds share goes in once.
    if (pictureSources.empty()) return true;
    // An index without a row in IMAGES adds nothing here and does not fail the export.
    return db.Exec(
        (L"INSERT INTO EXPORT.[IMAGES] SELECT * FROM [IMAGES] WHERE id IN (" + pictureSources + L")").c_str());
}

// Writes volumes one after another into the attached document. Write sets m_bookid and
// m_quotedVolume for the current volume, and WritePerson and LineageOf rely on them; the two maps
// are kept from volume to volume. The session and the choice are held by reference and must
// outlive the writer.
class VolumeWriter {
public:
    VolumeWriter(GenealogySession& session, const ZpExportChoice& choice)
        : m_session(session), m_db(session.database), m_choice(choice) {}

    // Registers the volume in ZPBOOK, creates its table, works out which persons belong to it and
    // copies them row by row. False leaves a partly written volume behind, which the caller's
    // rollback takes back.
    bool Write(int bkid) {
        KString name;
        m_db.QueryStringF(name, L"SELECT name FROM [BOOKID] WHERE bkid=%d", bkid);
        // The name query alone is not taken as proof that the volume exists; an unknown bkid is
        // recognised by this count and fails the export.
        if (m_db.QueryIntF(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=%d", bkid) < 1) return false;
        KStatement book(m_db.Prepare(L"INSERT INTO EXPORT.[ZPBOOK](bookname) VALUES(?1)"));
        if (!book || !KDatabase::BindText(book.Get(), 1, name) || sqlite3_step(book.Get()) != SQLITE_DONE) return false;
        // Has to be read before another insert on this connection, which would replace the last
        // row id.
        m_bookid = static_cast<int>(m_db.LastInsertRowId());
        m_quotedVolume = L"EXPORT." + KDatabase::QuoteIdentifier(name);
        if (!m_db.Exec((L"CREATE TABLE " + m_quotedVolume + L"(" + zp::kVolumeColumns + L")").c_str())) return false;

        std::wstring table;
        std::wstring where;
        // In family tree mode a volume names its own person table, which is copied whole.
        // Otherwise the volumes share one person table, and the persons are picked through the
        // lineages that belong to the volume.
        if (m_session.FamilyTreeMode()) {
            KString own;
            m_db.QueryStringF(own, L"SELECT tblname FROM [BOOKID] WHERE bkid=%d", bkid);
            if (own.IsEmpty()) return false;
            table = Text(own);
        } else {
            table = Text(m_session.personTable.IsEmpty() ? KString(L"tblShiBiao") : m_session.personTable);
            std::wstring ids;
            KStatement lineages(m_db.PrepareF(L"SELECT sx_id FROM [%s] WHERE sx_book=%d AND sx_yi>=-1 AND sx_shi>0",
                                              static_cast<const wchar_t*>(m_session.lineageTable), bkid));
            if (!lineages) return false;
            int rc;
            while ((rc = sqlite3_step(lineages.Get())) == SQLITE_ROW) {
                // Lineages 3 and 7 give "3,7" and so the condition "IN (3,7)". The ids are read as
                // integers, so the list can be joined into the SQL text without quoting.
                if (!ids.empty()) ids += L',';
                ids += std::to_wstring(sqlite3_column_int(lineages.Get(), 0));
            }
            if (rc != SQLITE_DONE) return false;
            // A volume without lineages exports its empty table.
            if (ids.empty()) return true;
            where = L" WHERE " + Text(m_session.lineageColumn) + L" IN (" + ids + L")";
        }
        // Generation first with print order gives "sb_shi,sb_prnord"; without either option the
        // order is "sb_prnord". The order also decides which fathers already have a row when their
        // children are written.
        std::wstring order = m_choice.generationFirst ? L"sb_shi," : L"";
        order += m_choice.entryOrder ? L"sb_id" : L"sb_prnord";
        KStatement persons(m_db.Prepare(
            (L"SELECT * FROM " + KDatabase::QuoteIdentifier(table.c_str()) + where + L" ORDER BY " + order).c_str()));
        if (!persons) return false;
        PersonReadContext context = SessionReadContext(m_session);
        context.table = table.c_str();
        int rc;
        while ((rc = sqlite3_step(persons.Get())) == SQLITE_ROW) {
            PersonRecord person;
            ReadPersonRecord(persons.Get(), &person, true, context);
            if (!WritePerson(person)) return false;
        }
        // The loop also stops on a read error; SQLITE_DONE alone shows that the last person was
        // reached.
        return rc == SQLITE_DONE;
    }

private:
    // 卷系 of a person: his old lineage's row of the document (copied the
    // first time it is met), or sb_yxid as it is.
    bool LineageOf(const PersonRecord& person, int& out) {
        // Without old lineages, or with -1, the person's own value goes into the document
        // unchanged.
        out = person.sb_yxid;
        if (!m_session.hasOldLineages || person.sb_yxid == -1) return true;
        auto known = m_lineages.find(person.sb_yxid);
        if (known != m_lineages.end()) {
            out = known->second;
            return true;
        }
        // INSERT ... SELECT succeeds even when no source row matches. The count of changes catches
        // an sb_yxid that tblYuanXi lacks; without it the row id read next would be that of an
        // earlier insert.
        if (!m_db.ExecF(L"INSERT INTO EXPORT.[原系表](世号, 裔号, 支号, 世系名称, 卷号, 世说) "
                        L"SELECT sx_shi,sx_yi,sx_zhi,sx_name,%d,sx_memo FROM [tblYuanXi] WHERE sx_id=%d",
                        m_bookid, static_cast<int>(person.sb_yxid)) ||
            sqlite3_changes(m_db.GetHandle()) != 1)
            return false;
        out = static_cast<int>(m_db.LastInsertRowId());
        m_lineages.emplace(person.sb_yxid, out);
        return true;
    }

    bool WritePerson(const PersonRecord& person) {
        int lineage = -1;
        if (!LineageOf(person, lineage)) return false;
        // A father is found if his row was written earlier in this run; otherwise, or with links
        // switched off, 父辈 stays -1.
        int father = -1;
        if (m_choice.fatherLinks) {
            auto written = m_rows.find(person.sb_fuid);
            if (written != m_rows.end()) father = written->second;
        }
        KString text;
        ComposeEntryHead(person, text, false, m_session.FamilyTreeMode());
        // The packed rank is unsigned 32-bit. Binding it as a 64-bit integer keeps a value with
        // the top bit set positive, where a 32-bit signed binding would make it negative.
        const std::uint32_t rank = ZpDocument::PackRank(person.sb_bei, person.sb_bx);
        KStatement insert(m_db.Prepare(
            (L"INSERT INTO " + m_quotedVolume +
             L"(PUWEN,相片1,相片2,说明,卷系,父辈,辈份,世数,房系,支下,侧边) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)")
                .c_str()));
        const bool ok =
            insert && KDatabase::BindText(insert.Get(), 1, text) &&
            KDatabase::BindBuffer(insert.Get(), 2, person.sb_photo1) &&
            KDatabase::BindBuffer(insert.Get(), 3, person.sb_photo2) &&
            KDatabase::BindText(insert.Get(), 4, person.sb_memo) && KDatabase::BindInt(insert.Get(), 5, lineage) &&
            KDatabase::BindInt(insert.Get(), 6, father) && sqlite3_bind_int64(insert.Get(), 7, rank) == SQLITE_OK &&
            KDatabase::BindInt(insert.Get(), 8, person.sb_shi) &&
            KDatabase::BindText(insert.Get(), 9, person.sb_fangxi) &&
            KDatabase::BindText(insert.Get(), 10, person.sb_zhixia) &&
            KDatabase::BindText(insert.Get(), 11, person.sb_cebiantitle) && sqlite3_step(insert.Get()) == SQLITE_DONE;
        if (!ok) return false;
        // Remembered after the insert has succeeded, so that children written later can refer to
        // this row.
        if (m_choice.fatherLinks) m_rows[person.sb_id] = static_cast<int>(m_db.LastInsertRowId());
        return true;
    }

    GenealogySession& m_session;
    KDatabase& m_db;
    const ZpExportChoice& m_choice;
    int m_bookid = 0;
    std::wstring m_quotedVolume;
    std::unordered_map<int, int> m_lineages;  // sx_id of tblYuanXi -> 原系表.编号
    std::unordered_map<int, int> m_rows;      // sb_id -> the document's ID
};

}  // namespace

std::wstring ZpProjectKeyOf(const GenealogySession& session) {
    return ZpDocument::ProjectKeyOf(Text(session.surname), Text(session.name), Text(session.generationPoem));
}

std::wstring ZpProposedFileName(const std::wstring& genealogyName) {
    std::wstring name = genealogyName;
    // The name "A/B?. " becomes "A_B_. " here, loses its blank and dot below, and ends as
    // "A_B_.ZP".
    for (wchar_t& c : name)
        if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    // Windows drops blanks and dots at the end of a name.
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
    // A name that is empty, or made up of blanks and dots, would otherwise leave a bare extension.
    if (name.empty()) name = L"_";
    return name + L".ZP";
}

// The order of steps matters: the document's own connection is closed before the attach, the
// attach comes before the transaction, and the transaction is over before the detach, because
// SQLite does not detach a database in the middle of one.
ZpExportOutcome ExportToZpDocument(GenealogySession& session, const ZpExportChoice& choice) {
    KDatabase& db = session.database;
    if (!CreateDocument(db, choice, ZpProjectKeyOf(session), session.hasOldLineages))
        return ZpExportOutcome::CannotCreate;
    bool ok = db.Attach(choice.path.c_str(), kAlias, nullptr, 0);
    if (ok) {
        KTransaction unit(db);
        // A unit that joined a transaction already running is refused, since the commit below has
        // to be the one that completes the export.
        ok = unit.IsOpen() && !unit.Joined();
        if (ok) ok = CopyFrontMatter(db, choice);
        VolumeWriter writer(session, choice);
        for (int bkid : choice.volumes) {
            if (!ok) break;
            ok = writer.Write(bkid);
        }
        if (ok) {
            ok = unit.Commit();
        } else {
            unit.Rollback();
        }
        // Detaching closes the document's file, which the deletion after a failure depends on.
        db.Detach(kAlias);
    }
    // Also reached when the attach failed, because CreateDocument has already left a file by then.
    if (!ok) {
        ::DeleteFileW(choice.path.c_str());
        return ZpExportOutcome::Failed;
    }
    return ZpExportOutcome::Exported;
}
