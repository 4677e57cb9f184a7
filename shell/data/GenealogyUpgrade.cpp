/*
 * Brings an older genealogy file to the current schema within one transaction. UpgradeGenealogy
 * turns away files that are too old; for the others RunSteps compares the file's stamp with the
 * stamp of each step, runs those the file has not had, oldest first, and writes the new stamp at
 * the end. Every write goes through UpgradeRun, which numbers it so that a test can make a chosen
 * one fail, while reads go directly to the connection. Tables are rebuilt by way of a temporary
 * copy, with row counts compared before anything is dropped. The first false ends the run before
 * the commit.
 */
#include "shell/data/GenealogyUpgrade.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/UpgradeSettingsSteps.h"

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stamps of the schema steps, oldest first.
constexpr std::uint32_t kStampPersonTables = 818919149u;
constexpr std::uint32_t kStampCatalogueOrder = 818919184u;
constexpr std::uint32_t kStampNameKinds = 818919195u;
constexpr std::uint32_t kStampGraveAndOriginCatalogues = 943643855u;  // this one included
constexpr std::uint32_t kStampDenseLineageIds = 943643860u;
// Files at or above this stamp do not get their settings written back, so it has to name the
// newest of the settings steps.
constexpr std::uint32_t kStampLastSettingsStep = kStampGenerationBoxBorder;

// A static inside a function exists from its first use on, whatever the order of initialisation.
// An empty injector means that no statement is made to fail.
UpgradeFaultInjector& FaultInjector() {
    static UpgradeFaultInjector injector;
    return injector;
}

std::wstring Quoted(const std::wstring& name) { return KDatabase::QuoteIdentifier(name.c_str()); }

// NULL comes back as an empty string. The text is copied because SQLite's pointer holds only until
// the next step, and the cast relies on the 16-bit wchar_t of Windows.
std::wstring ColumnText(sqlite3_stmt* stmt, int column) {
    const void* text = sqlite3_column_text16(stmt, column);
    return text ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
}

// The names of a column list such as "sb_id integer primary key, sb_shi integer default 0".
std::vector<std::wstring> ColumnNames(const wchar_t* definitions) {
    std::vector<std::wstring> names;
    std::wstring all = definitions;
    size_t start = 0;
    // Splits at every comma without regard to brackets or quotes, so the definitions must not
    // contain any inside. For the part " sb_shi integer" first is 1 and last is 7, which gives the
    // six characters sb_shi.
    while (start < all.size()) {
        size_t end = all.find(L',', start);
        if (end == std::wstring::npos) end = all.size();
        std::wstring part = all.substr(start, end - start);
        size_t first = part.find_first_not_of(L' ');
        if (first != std::wstring::npos) {
            size_t last = part.find(L' ', first);
            names.push_back(part.substr(first, last == std::wstring::npos ? std::wstring::npos : last - first));
        }
        // At the last part end equals the length, so start moves past it and the loop ends.
        start = end + 1;
    }
    return names;
}

// Names are joined without quoting. The callers pass spellings taken from the schema's own lists,
// not from the file.
std::wstring Joined(const std::vector<std::wstring>& names, const wchar_t* prefix = L"") {
    std::wstring out;
    for (const std::wstring& name : names) {
        if (!out.empty()) out += L", ";
        out += prefix + name;
    }
    return out;
}

// One run of the upgrade: every statement goes through it, is counted for the
// fault injector of the tests and is checked.
class UpgradeRun {
public:
    UpgradeRun(KDatabase& db, UpgradeProgress* progress) : m_db(db), m_progress(progress) {}

    // The number is taken before the statement runs, so one that the injector refuses never
    // reaches the database.
    bool Exec(const std::wstring& sql) { return Allowed() && m_db.Exec(sql.c_str()); }

    // A statement with bound parameters; null statements fail.
    bool Run(KStatement stmt) {
        // A statement that could not be prepared fails here without using up a number. Callers
        // rely on this and leave the check for null to Run.
        if (!stmt) return false;
        if (!Allowed()) return false;
        const int rc = sqlite3_step(stmt.Get());
        // A returned row counts as success too. The statement is stepped once and its row is not
        // read.
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    // A schema operation of several statements, counted as one.
    template <class Operation>
    bool Schema(Operation operation) {
        // The statements inside the operation go straight to the connection, so a test can refuse
        // the operation as a whole but not stop it halfway.
        return Allowed() && operation();
    }

    KDatabase& Db() { return m_db; }
    void Pump() {
        if (m_progress) m_progress->Pump();
    }

    // A missing table gives an empty list and no error; RebuildPersonTable uses that to recognise
    // it.
    std::vector<std::wstring> Columns(const std::wstring& table) {
        std::vector<std::wstring> names;
        KStatement stmt(m_db.Prepare((L"PRAGMA table_info(" + Quoted(table) + L")").c_str()));
        while (stmt && sqlite3_step(stmt.Get()) == SQLITE_ROW) names.push_back(ColumnText(stmt.Get(), 1));
        return names;
    }

    // Ignores case, as SQLite does for column names, and queries the table again on each call, so
    // it sees columns added in between.
    bool HasColumn(const std::wstring& table, const wchar_t* column) {
        for (const std::wstring& name : Columns(table))
            if (_wcsicmp(name.c_str(), column) == 0) return true;
        return false;
    }

    // -1 when the query fails.
    long long Count(const std::wstring& table) {
        // Also finds temporary tables by their bare name, since SQLite looks in temp first. The -1
        // of a failure never equals a real row count, so comparisons with one fail as they should.
        KStatement stmt(m_db.Prepare((L"SELECT COUNT(*) FROM " + Quoted(table)).c_str()));
        long long count = -1;
        if (stmt && sqlite3_step(stmt.Get()) == SQLITE_ROW) count = sqlite3_column_int64(stmt.Get(), 0);
        return count;
    }

    // A column that an older release may or may not have added already.
    bool AddColumnIfMissing(const wchar_t* table, const wchar_t* column, const wchar_t* definition) {
        // SQLite reports an error when an existing column is added, hence the look first. The
        // definition repeats the column's name, because it alone goes into the SQL; rows already
        // present take its default.
        if (HasColumn(table, column)) return true;
        return Exec(L"ALTER TABLE " + Quoted(table) + L" ADD COLUMN " + definition);
    }

private:
    // Numbers start at 0 and advance even without an injector. An injector that returns true for 3
    // makes the fourth operation of the run fail.
    bool Allowed() {
        const int index = m_statements++;
        return !(FaultInjector() && FaultInjector()(index));
    }

    KDatabase& m_db;
    UpgradeProgress* m_progress;
    int m_statements = 0;
};

// A person table rebuilt with today's columns; every row keeps its values
// column by column and columns the old table lacked get their defaults.
bool RebuildPersonTable(UpgradeRun& run, const std::wstring& table) {
    const std::vector<std::wstring> current = ColumnNames(kPersonColumns);
    const std::vector<std::wstring> old = run.Columns(table);
    if (old.empty()) return false;  // the table a volume names must exist
    // Holds the shared columns in today's order and spelling. Columns that only the old table has
    // are not in it and disappear with that table.
    std::vector<std::wstring> common;
    for (const std::wstring& column : current)
        for (const std::wstring& have : old)
            if (_wcsicmp(column.c_str(), have.c_str()) == 0) common.push_back(column);
    const long long rows = run.Count(table);
    if (rows < 0) return false;

    const std::wstring list = Joined(common);
    const std::wstring all = Joined(current);
    const std::wstring quoted = Quoted(table);
    // The first copy lists only the shared columns, so the temporary table fills the rest with
    // defaults; the second can then list them all. The old table is dropped only once the copy has
    // as many rows, and with it go its indexes, whose names the new table needs. sb_id is copied
    // like any other column, so references between persons still hold. TEMPTBL is dropped in the
    // end because the next volume creates it again. sb_skiperrors is then emptied in every row.
    bool ok = run.Exec(std::wstring(L"CREATE TEMP TABLE [TEMPTBL](") + kPersonColumns + L")") &&
              run.Exec(L"INSERT INTO temp.[TEMPTBL](" + list + L") SELECT " + list + L" FROM " + quoted) &&
              run.Count(L"TEMPTBL") == rows && run.Exec(L"DROP TABLE " + quoted) &&
              run.Schema([&] { return CreatePersonTableWithIndexes(run.Db(), table.c_str()); }) &&
              run.Exec(L"INSERT INTO " + quoted + L"(" + all + L") SELECT " + all + L" FROM temp.[TEMPTBL]") &&
              run.Count(table) == rows && run.Exec(L"DROP TABLE temp.[TEMPTBL]") &&
              run.Exec(L"UPDATE " + quoted + L" SET sb_skiperrors=X''");
    run.Pump();
    return ok;
}

bool RebuildPersonTables(UpgradeRun& run, int workMode) {
    std::vector<std::wstring> tables;
    if (workMode == 0) {
        tables.push_back(L"tblShiBiao");
    } else {
        // DISTINCT keeps a table shared by several volumes from being rebuilt twice. The names are
        // collected first and the statement ends with this block, since SQLite refuses to drop a
        // table while a query is still open.
        KStatement stmt(run.Db().Prepare(L"SELECT DISTINCT tblname FROM [BOOKID] ORDER BY bkid"));
        if (!stmt) return false;
        while (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
            std::wstring name = ColumnText(stmt.Get(), 0);
            if (!name.empty()) tables.push_back(name);
        }
    }
    for (const std::wstring& table : tables)
        if (!RebuildPersonTable(run, table)) return false;
    return true;
}

// What turns one fixed section of an old file into a catalogue with its own table.
struct Catalogue {
    const wchar_t* catalogueTable;
    const wchar_t* contentTable;
    // PRNORD.po_id of the section after the step; the next field is the value it replaces.
    int printOrderId;
    int oldPrintOrderId;
    int lineageKind;  // sx_yi of its catalogue lineages
    int oldZhi;       // sx_zhi of the old fixed lineage
    // Becomes both the sx_name of the lineages and the _name of the catalogue's first row.
    const wchar_t* name;
};

// For the grave maps the PRNORD entry -1 becomes 200001, the lineage with sx_yi -1 and sx_zhi -1
// becomes -4 and -1, and all rows of tblQiuLongTu get catalog 1, the id of the row that
// insertFirst writes.
bool MoveToCatalogue(UpgradeRun& run, const Catalogue& c, bool withYuanXi) {
    auto lineage = [&](const wchar_t* table) {
        // The founder's lineage has sx_yi -1 as well, but its sx_zhi is 1; the negative oldZhi
        // values leave it alone. A file without a matching lineage is no failure, as an UPDATE of
        // no rows succeeds.
        KStatement stmt(run.Db().Prepare(
            (std::wstring(L"UPDATE [") + table + L"] SET sx_yi=?1, sx_zhi=-1, sx_name=?2 WHERE sx_yi=-1 AND sx_zhi=?3")
                .c_str()));
        if (stmt && (sqlite3_bind_int(stmt.Get(), 1, c.lineageKind) != SQLITE_OK ||
                     sqlite3_bind_text16(stmt.Get(), 2, c.name, -1, SQLITE_TRANSIENT) != SQLITE_OK ||
                     sqlite3_bind_int(stmt.Get(), 3, c.oldZhi) != SQLITE_OK)) {
            return false;
        }
        return run.Run(std::move(stmt));
    };
    // The catalogue's first row, prepared once its table exists.
    auto insertFirst = [&] {
        KStatement insert(run.Db().Prepare(
            (std::wstring(L"INSERT INTO [") + c.catalogueTable + L"](id, _name, _mulu) VALUES(1, ?1, 0)").c_str()));
        if (insert && sqlite3_bind_text16(insert.Get(), 1, c.name, -1, SQLITE_TRANSIENT) != SQLITE_OK) {
            return false;
        }
        return run.Run(std::move(insert));
    };
    // The catalogue table has to exist before insertFirst prepares its statement, and the catalog
    // column before the last UPDATE sets it.
    return run.Schema([&] { return CreateCatalogueTable(run.Db(), c.catalogueTable); }) &&
           run.Exec(L"UPDATE [PRNORD] SET po_id=" + std::to_wstring(c.printOrderId) + L" WHERE po_id=" +
                    std::to_wstring(c.oldPrintOrderId)) &&
           lineage(L"tblShiXi") && (!withYuanXi || lineage(L"tblYuanXi")) && insertFirst() &&
           run.AddColumnIfMissing(c.contentTable, L"catalog", L"catalog integer default 0") &&
           run.Exec(std::wstring(L"UPDATE [") + c.contentTable + L"] SET catalog=1");
}

// The order matters. The two catalogues first move away from -1 and -2, and only then do the fixed
// sections move in: -3 to -1, -4 to -2, and -5 to the -3 that has just become free. In another
// order two sections would share a po_id and the next UPDATE would move both.
bool MakeGraveAndOriginCatalogues(UpgradeRun& run, bool withYuanXi) {
    const Catalogue graves{L"tblQltCatalog", L"tblQiuLongTu", 200001, -1, -4, -1, L"坵垅图(墓图)"};
    const Catalogue origins{L"tblYltCatalog", L"tblYuanLiu", 300001, -2, -5, -2, L"源流图"};
    // Older databases numbered the sections -1 grave maps, -2 origin charts,
    // -3 世表, -4 目录, -5 速查表; the fixed three become -1, -2, -3.
    return MoveToCatalogue(run, graves, withYuanXi) && MoveToCatalogue(run, origins, withYuanXi) &&
           run.Exec(L"UPDATE [PRNORD] SET po_id=-1 WHERE po_id=-3") &&
           run.Exec(L"UPDATE [PRNORD] SET po_id=-2 WHERE po_id=-4") &&
           run.Exec(L"UPDATE [PRNORD] SET po_id=-3 WHERE po_id=-5");
}

// The person table of a volume: BOOKID's tblname, tblShiBiao when it has none.
std::wstring VolumeTable(KDatabase& db, int bkid) {
    // An unknown bkid or a failed query also ends at tblShiBiao and is not reported as an error.
    KStatement stmt(db.Prepare(L"SELECT tblname FROM [BOOKID] WHERE bkid=?1"));
    std::wstring table;
    if (stmt && sqlite3_bind_int(stmt.Get(), 1, bkid) == SQLITE_OK && sqlite3_step(stmt.Get()) == SQLITE_ROW)
        table = ColumnText(stmt.Get(), 0);
    return table.empty() ? std::wstring(L"tblShiBiao") : table;
}

// Lineage ids of one lineage table made dense with the founder's lineage as
// 1; the persons follow their lineages through one mapping per person table,
// so each reference changes exactly once.
bool RenumberLineages(UpgradeRun& run, const wchar_t* table, const wchar_t* personColumn, bool movesFounderIds) {
    const std::vector<std::wstring> current = ColumnNames(kLineageColumnList);
    const std::vector<std::wstring> old = run.Columns(table);
    std::vector<std::wstring> common;  // every lineage column but sx_id that the old table has
    for (const std::wstring& column : current) {
        if (column == L"sx_id") continue;
        for (const std::wstring& have : old)
            if (_wcsicmp(column.c_str(), have.c_str()) == 0) common.push_back(column);
    }
    const long long rows = run.Count(table);
    if (rows < 0) return false;
    const std::wstring list = Joined(common);
    const std::wstring quoted = Quoted(table);
    // new_id is handed out in order of insertion, so the founder's lineage goes in first and gets
    // 1. It is then deleted from the old table, or the second INSERT would copy it again. With ids
    // 3, 7 and 9 and the founder at 7, the result is 7 to 1, 3 to 2 and 9 to 3. The count must
    // equal that of the start before anything else is touched.
    if (!run.Exec(L"CREATE TEMP TABLE [temp_sx](new_id integer primary key, old_id integer, " +
                  std::wstring(kLineageColumnList).substr(std::wstring(kLineageColumnList).find(L',') + 1) + L")") ||
        !run.Exec(L"INSERT INTO temp.[temp_sx](old_id, " + list + L") SELECT sx_id, " + list + L" FROM " + quoted +
                  L" WHERE sx_yi=-1 AND sx_zhi=1 ORDER BY rowid") ||
        !run.Exec(L"DELETE FROM " + quoted + L" WHERE sx_yi=-1 AND sx_zhi=1") ||
        !run.Exec(L"INSERT INTO temp.[temp_sx](old_id, " + list + L") SELECT sx_id, " + list + L" FROM " + quoted +
                  L" ORDER BY rowid") ||
        run.Count(L"temp_sx") != rows) {
        return false;
    }
    run.Pump();

    // old id -> new id, by the person table of the lineage's volume.
    std::map<std::wstring, std::vector<std::pair<int, int>>> moves;
    // Only lineages whose id changes need a mapping. Those with a negative sx_zhi, such as the
    // catalogue lineages, are left out, so no person is moved on their account.
    KStatement stmt(run.Db().Prepare(
        L"SELECT new_id, old_id, sx_book FROM temp.[temp_sx] WHERE new_id<>old_id AND sx_zhi>=0 AND sx_shi>0"));
    if (!stmt) return false;
    while (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
        const int newId = sqlite3_column_int(stmt.Get(), 0), oldId = sqlite3_column_int(stmt.Get(), 1);
        moves[VolumeTable(run.Db(), sqlite3_column_int(stmt.Get(), 2))].push_back({oldId, newId});
    }
    // Ends the read on temp_sx. The statement lives until the function returns, and an open query
    // would block the DROP TABLE statements below.
    stmt.Reset();

    for (const auto& [personTable, pairs] : moves) {
        // Created and dropped once per person table, so no mapping of one volume can reach the
        // persons of another.
        if (!run.Exec(L"CREATE TEMP TABLE [temp_map](old_id integer primary key, new_id integer)")) return false;
        for (const auto& [oldId, newId] : pairs)
            if (!run.Exec(L"INSERT INTO temp.[temp_map] VALUES(" + std::to_wstring(oldId) + L", " +
                          std::to_wstring(newId) + L")"))
                return false;
        const std::wstring quotedPersons = Quoted(personTable);
        // sb_shizu may follow only one of the two lineage tables. RunSteps passes opposite flags
        // for tblShiXi and tblYuanXi, so no value is renumbered twice.
        std::vector<const wchar_t*> columns{personColumn};
        if (movesFounderIds) columns.push_back(L"sb_shizu");
        for (const wchar_t* column : columns) {
            if (!run.HasColumn(personTable, column)) continue;  // nothing refers to lineages there
            const std::wstring c = column;
            // One UPDATE for all pairs: with 7 to 1 and 1 to 2, separate updates could carry a
            // person from 7 to 1 and on to 2. The IN condition spares references without a
            // mapping, which the subquery would otherwise set to NULL.
            if (!run.Exec(L"UPDATE " + quotedPersons + L" SET " + c +
                          L"=(SELECT new_id FROM temp.[temp_map] WHERE old_id=" + quotedPersons + L"." + c +
                          L") WHERE " + c + L" IN (SELECT old_id FROM temp.[temp_map])"))
                return false;
        }
        if (!run.Exec(L"DROP TABLE temp.[temp_map]")) return false;
        run.Pump();
    }

    // temp_sx is now the only complete copy, as the founder's lineage has already left the old
    // table. It is dropped only after the count agrees, and must be gone before the call for the
    // other lineage table creates it again.
    return run.Exec(L"DROP TABLE " + quoted) && run.Schema([&] { return CreateLineageTable(run.Db(), table); }) &&
           run.Exec(L"INSERT INTO " + quoted + L"(sx_id, " + list + L") SELECT new_id, " + list +
                    L" FROM temp.[temp_sx] ORDER BY new_id") &&
           run.Count(table) == rows && run.Exec(L"DROP TABLE temp.[temp_sx]");
}

// False when the query fails or config has no row. A NULL 设置 is no failure: it is passed on with
// size 0.
bool ReadSettings(KDatabase& db, LayoutSettings& settings) {
    KStatement stmt(db.Prepare(L"SELECT [设置] FROM [config] LIMIT 0,1"));
    if (!stmt) return false;
    bool ok = sqlite3_step(stmt.Get()) == SQLITE_ROW;
    if (ok) settings.AssignBlob(sqlite3_column_blob(stmt.Get(), 0), size_t(sqlite3_column_bytes(stmt.Get(), 0)));
    return ok;
}

// Needs no WHERE because config holds a single row. SQLITE_TRANSIENT makes SQLite take its own
// copy of the bytes.
bool WriteSettings(UpgradeRun& run, const LayoutSettings& settings) {
    KStatement stmt(run.Db().Prepare(L"UPDATE [config] SET [设置]=?1"));
    if (stmt &&
        sqlite3_bind_blob(stmt.Get(), 1, settings.Data(), int(settings.Size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        return false;
    }
    return run.Run(std::move(stmt));
}

// A file with stamp 818919190, for example, skips the person tables and the catalogue order, then
// gets the name kinds, the grave and origin catalogues and the dense lineage ids.
bool RunSteps(UpgradeRun& run, std::uint32_t stamp) {
    KDatabase& db = run.Db();
    const bool withYuanXi = db.TableExists(L"tblYuanXi");
    const int workMode = db.QueryInt(L"SELECT workmode FROM [config]");

    LayoutSettings settings;
    if (!ReadSettings(db, settings)) return false;
    // Brought up to date in memory even when nothing is written back, because the renumbering
    // below reads the old-book mode from these settings.
    ApplyUpgradeSettingsSteps(settings, stamp);
    if (stamp < kStampLastSettingsStep && !WriteSettings(run, settings)) return false;

    if (stamp < kStampPersonTables && !RebuildPersonTables(run, workMode)) return false;
    if (stamp < kStampCatalogueOrder &&
        !(run.AddColumnIfMissing(L"tblPXCatalog", L"_mulu", L"_mulu integer default 0") &&
          run.AddColumnIfMissing(L"tblPhotoCatalog", L"_mulu", L"_mulu integer default 0") &&
          run.Exec(L"UPDATE [tblPXCatalog] SET _mulu=0") && run.Exec(L"UPDATE [tblPhotoCatalog] SET _mulu=0")))
        return false;
    if (stamp < kStampNameKinds &&
        !run.Exec(L"INSERT INTO [MZHHORD](po_id, po_name, po_order) VALUES(24, '本行', 24), (25, '原名', 25), "
                  L"(26, '考名', 26)"))
        return false;
    // Compared with <= where the other steps use <: a file that carries exactly this stamp still
    // needs the step.
    if (stamp <= kStampGraveAndOriginCatalogues && !MakeGraveAndOriginCatalogues(run, withYuanXi)) return false;
    if (stamp < kStampDenseLineageIds) {
        // The old-book mode decides whose ids sb_shizu holds: those of tblYuanXi when it is set,
        // otherwise those of tblShiXi.
        const bool oldBook = settings.Get(layout::kOldGenealogyMode);
        if (!RenumberLineages(run, L"tblShiXi", L"sb_sxid", !oldBook)) return false;
        if (withYuanXi && !RenumberLineages(run, L"tblYuanXi", L"sb_yxid", oldBook)) return false;
    }
    // Written last and in the same transaction, so a file never carries the current stamp without
    // having gone through all its steps.
    return run.Exec(L"UPDATE [config] SET [版本]=" + std::to_wstring(kCurrentDatabaseStamp));
}

}  // namespace

// Returns the injector that was set before, so that a test can put it back; an empty one switches
// the faults off.
UpgradeFaultInjector SetUpgradeFaultInjector(UpgradeFaultInjector injector) {
    UpgradeFaultInjector previous = std::move(FaultInjector());
    FaultInjector() = std::move(injector);
    return previous;
}

UpgradeResult UpgradeGenealogy(KDatabase& db, const wchar_t* genealogyName, std::uint32_t stamp, std::wstring* message,
                               UpgradeProgress* progress) {
    const std::wstring name = genealogyName ? genealogyName : L"";
    if (progress) progress->SetText((L"软件已经升级，正在更新【" + name + L"】...").c_str());
    // Decided before a transaction is opened, so a file that is too old is not written to. This
    // stamp itself still counts as too old.
    if (stamp <= kLastUnupgradableStamp) {
        if (message)
            *message =
                L"您目前使用的版本太旧，新版已经停止对其进行升级！\n\n宗谱【" + name + L"】没有被打开，也没有被改动。";
        return UpgradeResult::TooOld;
    }
    // The upgrade must own its transaction: inside another one it could not roll back.
    {
        // The inner block ends the transaction before the failure is reported, so by the time the
        // caller sees Failed nothing is pending. Commit comes last in the condition and is skipped
        // once any earlier part is false.
        KTransaction unit(db);
        UpgradeRun run(db, progress);
        if (unit && !unit.Joined() && RunSteps(run, stamp) && unit.Commit()) return UpgradeResult::Upgraded;
    }
    if (message) *message = L"宗谱【" + name + L"】无法升级到当前版本，宗谱文件保持原样，没有被打开！";
    return UpgradeResult::Failed;
}
