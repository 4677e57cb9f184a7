/*
 * Reads and writes the SQLite exchange document: a CONFIG row, the ZPBOOK list of volumes, one
 * record table per volume named by its bookname, and the lineage table 原系表. Create makes the fixed
 * tables, AddVolume adds a ZPBOOK row together with its table, and records and lineages are then
 * inserted and read through the connection the caller passes in. Rows are read by column position,
 * so the select lists and the row readers must change together. The remaining functions work on
 * strings and numbers alone: text prefixes, the comma-separated tree text, the packed rank and the
 * project key.
 */
#include "entry/ExchangeDocument.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"

#include <windows.h>

namespace zp {
// Create inserts a single row here, and ReadConfig accepts the document only while there is
// exactly one.
const wchar_t kCreateConfig[] = L"CREATE TABLE [CONFIG](laopu_mode integer, sushi_mode integer, userinfo text)";
// A bookname is also the name of the volume's record table, so the two must change together, as
// RenameVolume does.
const wchar_t kCreateBooks[] =
    L"CREATE TABLE [ZPBOOK](bookid integer primary key AUTOINCREMENT,bookname TEXT default '')";
const wchar_t kCreateLineages[] =
    L"CREATE TABLE [原系表](编号 integer primary key AUTOINCREMENT, 世号 integer default 0, 裔号 integer default -1, "
    L"支号 integer default 0,世系名称 TEXT default '', 卷号 integer default 0, 世说 TEXT DEFAULT '')";
// Differs from kCreateLineages only in 卷号, which is TEXT here. ReadLineageRow copes with both, as
// SQLite converts numeric text such as "3" to 3 and other text to 0.
const wchar_t kCreateLineagesOfExport[] =
    L"CREATE TABLE [原系表](编号 integer primary key AUTOINCREMENT, 世号 integer default 0, 裔号 integer default -1, "
    L"支号 integer default 0,世系名称 TEXT default '', 卷号 TEXT, 世说 TEXT DEFAULT '')";
// The defaults matter: InsertRecord leaves 父辈 and 世数 out for a record outside a tree, and they
// then read as -1.
const wchar_t kVolumeColumns[] =
    L"ID INTEGER PRIMARY KEY AUTOINCREMENT,PUWEN TEXT,相片1 BLOB,相片2 BLOB,说明 TEXT,卷系 integer,世1 integer, "
    L"前辈 varchar(20), 世2 integer,房系 varchar(20) default '',支下 varchar(20) default '',侧边 varchar(30) "
    L"default '',父辈 integer default -1,辈份 integer default -1,世数 integer default -1";
// ReadRecordRow relies on this order. RenameVolume uses the list for both sides of its copy.
const wchar_t kRecordSelectList[] = L"ID,PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,辈份,世数";
}  // namespace zp

namespace {

// The low 32 bits of a stored integer (NULL: 0).
int Int32Column(sqlite3_stmt* stmt, int column) {
    // Going through 32 bits undoes the unsigned form InsertRecord writes: 4294967295 comes back as
    // -1, and a plain -1 stays -1.
    return static_cast<int>(static_cast<std::uint32_t>(sqlite3_column_int64(stmt, column)));
}

// NULL reads as empty text. The copy is needed because SQLite's pointer is valid only until the
// statement steps on.
std::wstring TextColumn(sqlite3_stmt* stmt, int column) {
    const void* text = sqlite3_column_text16(stmt, column);
    return text ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
}

// NULL, a zero-length blob and a failed copy all leave out empty, so the caller cannot tell them
// apart.
void BlobColumn(sqlite3_stmt* stmt, int column, KBuffer& out) {
    out.Free();
    const void* bytes = sqlite3_column_blob(stmt, column);
    const int count = sqlite3_column_bytes(stmt, column);
    if (bytes && count > 0 && !out.Set(bytes, count)) out.Free();
}

bool StepDone(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// The numbers are positions in kRecordSelectList; a column inserted in the middle there shifts all
// that follow it here.
void ReadRecordRow(sqlite3_stmt* stmt, ZpRecord& r) {
    r.id = Int32Column(stmt, 0);
    r.text = TextColumn(stmt, 1);
    BlobColumn(stmt, 2, r.photo1);
    BlobColumn(stmt, 3, r.photo2);
    r.note = TextColumn(stmt, 4);
    r.lineage = Int32Column(stmt, 5);
    r.elderGeneration = Int32Column(stmt, 6);
    r.elderName = TextColumn(stmt, 7);
    r.ownGeneration = Int32Column(stmt, 8);
    r.house = TextColumn(stmt, 9);
    r.branch = TextColumn(stmt, 10);
    r.sideTitle = TextColumn(stmt, 11);
    r.father = Int32Column(stmt, 12);
    r.packedRank = Int32Column(stmt, 13);
    r.generation = Int32Column(stmt, 14);
}

void ReadLineageRow(sqlite3_stmt* stmt, ZpLineage& l) {
    l.id = Int32Column(stmt, 0);
    l.startGeneration = Int32Column(stmt, 1);
    l.yi = Int32Column(stmt, 2);
    l.zhi = Int32Column(stmt, 3);
    l.name = TextColumn(stmt, 4);
    l.volume = Int32Column(stmt, 5);
    l.note = TextColumn(stmt, 6);
}

// ReadLineageRow reads these by position, so the order is fixed.
const wchar_t kLineageSelectList[] = L"编号,世号,裔号,支号,世系名称,卷号,世说";

}  // namespace

bool ZpDocument::Open(KDatabase& db, const wchar_t* path) { return db.Open(path, nullptr, 0); }

// Makes the document with its fixed tables and config row but no volume. CannotInitialise means
// the file was made but could not be filled, and its deletion was attempted.
ZpDocument::CreateResult ZpDocument::Create(const wchar_t* path, const ZpConfig& config) {
    KDatabase db;
    if (!db.Create(path, nullptr, 0)) return CreateResult::CannotCreate;
    bool ok = db.Exec(zp::kCreateLineages) && db.Exec(zp::kCreateBooks) && db.Exec(zp::kCreateConfig);
    if (ok) {
        // The statement lives in this block so that it is gone before the connection closes below.
        KStatement insert(db.Prepare(L"INSERT INTO [CONFIG] VALUES(?1,?2,?3)"));
        ok = insert && KDatabase::BindInt(insert.Get(), 1, config.laopuMode) &&
             KDatabase::BindInt(insert.Get(), 2, config.sushiMode) &&
             KDatabase::BindText(insert.Get(), 3, config.userinfo.c_str()) && StepDone(insert.Get());
    }
    if (!ok) {
        // Closed before the delete, because Windows will not delete a file SQLite still holds
        // open.
        db.CloseRollingBack();
        ::DeleteFileW(path);
        return CreateResult::CannotInitialise;
    }
    db.Close();
    return CreateResult::Created;
}

// -1 reports a failed query, which keeps it apart from 0, no row with this key.
int ZpDocument::CountConfigRowsWithKey(KDatabase& db, const wchar_t* projectKey) {
    KStatement count(db.Prepare(L"SELECT count(*) FROM [CONFIG] WHERE userinfo=?1"));
    if (!count || !KDatabase::BindText(count.Get(), 1, projectKey ? projectKey : L"") ||
        sqlite3_step(count.Get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(count.Get(), 0);
}

// Exactly one matching row is required: none, two or more, a failed query (-1) and a file that
// does not open all give false.
bool ZpDocument::BelongsToProject(const wchar_t* path, const wchar_t* projectKey) {
    KDatabase db;
    if (!Open(db, path)) return false;
    const bool belongs = CountConfigRowsWithKey(db, projectKey) == 1;
    db.Close();
    return belongs;
}

// LIMIT 2 is enough to tell one row from several: the second step must find the end. With two rows
// the answer is false, though out has already been filled from the first.
bool ZpDocument::ReadConfig(KDatabase& db, ZpConfig& out) {
    KStatement rows(db.Prepare(L"SELECT laopu_mode,sushi_mode,userinfo FROM [CONFIG] LIMIT 2"));
    if (!rows || sqlite3_step(rows.Get()) != SQLITE_ROW) return false;
    out.laopuMode = Int32Column(rows.Get(), 0);
    out.sushiMode = Int32Column(rows.Get(), 1);
    out.userinfo = TextColumn(rows.Get(), 2);
    return sqlite3_step(rows.Get()) == SQLITE_DONE;
}

// The inner LIMIT 1 makes the count 0 or 1, so a large volume is not counted through.
bool ZpDocument::VolumeTableHasRows(KDatabase& db, const wchar_t* volume) {
    const std::wstring sql =
        L"SELECT COUNT(*) FROM (SELECT 1 FROM " + KDatabase::QuoteIdentifier(volume) + L" LIMIT 1)";
    return db.QueryInt(sql.c_str()) > 0;
}

// A failed query looks the same as a document without volumes: the list is empty. With onlyFilled,
// volumes without a table or without records are left out.
std::vector<ZpVolume> ZpDocument::ReadVolumes(KDatabase& db, bool onlyFilled) {
    std::vector<ZpVolume> volumes;
    {
        // The block ends this statement before the filter below starts querying the volume tables.
        KStatement rows(db.Prepare(L"SELECT bookid, bookname FROM [ZPBOOK]"));
        while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW)
            volumes.push_back({Int32Column(rows.Get(), 0), TextColumn(rows.Get(), 1)});
    }
    if (onlyFilled) {
        std::vector<ZpVolume> filled;
        // Existence is tested first, so that no rows are asked of a missing table. The names are
        // moved out, leaving volumes fit only to be discarded.
        for (ZpVolume& v : volumes)
            if (db.TableExists(v.bookname.c_str()) && VolumeTableHasRows(db, v.bookname.c_str()))
                filled.push_back(std::move(v));
        return filled;
    }
    return volumes;
}

// An unknown bookid, a failed query and a volume with no name all give an empty string.
std::wstring ZpDocument::ReadVolumeName(KDatabase& db, int bookid) {
    KStatement row(db.PrepareF(L"SELECT bookname FROM [ZPBOOK] WHERE bookid=%u", bookid));
    if (!row || sqlite3_step(row.Get()) != SQLITE_ROW) return std::wstring();
    return TextColumn(row.Get(), 0);
}

// The name is the user's text, so it is quoted as an identifier; a bound parameter cannot stand
// for a table name. Fails when the table exists already.
bool ZpDocument::CreateVolumeTable(KDatabase& db, const wchar_t* name) {
    const std::wstring sql = L"CREATE TABLE " + KDatabase::QuoteIdentifier(name) + L"(" + zp::kVolumeColumns + L")";
    return db.Exec(sql.c_str());
}

// Adds the ZPBOOK row and its table together or not at all. A savepoint can nest, so the caller
// may already have a transaction open.
int ZpDocument::AddVolume(KDatabase& db, const wchar_t* name) {
    KTransaction unit(db, KTransaction::Savepoint);
    if (!unit) return -1;
    KStatement insert(db.Prepare(L"INSERT INTO [ZPBOOK](bookname) VALUES(?1)"));
    if (!insert || !KDatabase::BindText(insert.Get(), 1, name) || sqlite3_step(insert.Get()) != SQLITE_DONE) return -1;
    // bookid is the integer primary key and therefore the row id just assigned.
    const int bookid = static_cast<int>(db.LastInsertRowId());
    if (!CreateVolumeTable(db, name)) return -1;  // the unit takes the ZPBOOK row back
    return unit.Commit() ? bookid : -1;
}

// Renames by building a new table, copying the records and dropping the old table, all within one
// savepoint. The same old and new name fails, since the table to be created is already there. Each
// early return leaves the unit uncommitted, which takes back the steps before it.
bool ZpDocument::RenameVolume(KDatabase& db, int bookid, const wchar_t* oldName, const wchar_t* newName) {
    KTransaction unit(db, KTransaction::Savepoint);
    if (!unit) return false;
    KStatement update(db.Prepare(L"UPDATE [ZPBOOK] SET bookname=?1 WHERE bookid=?2"));
    // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is what
    // catches an unknown bookid.
    if (!update || !KDatabase::BindText(update.Get(), 1, newName) || !KDatabase::BindInt(update.Get(), 2, bookid) ||
        sqlite3_step(update.Get()) != SQLITE_DONE || sqlite3_changes(db.GetHandle()) != 1)
        return false;
    if (!CreateVolumeTable(db, newName)) return false;
    const std::wstring oldTable = KDatabase::QuoteIdentifier(oldName);
    // ID is among the copied columns, so each record keeps its number in the new table.
    const std::wstring copy = L"INSERT INTO " + KDatabase::QuoteIdentifier(newName) + L"(" + zp::kRecordSelectList +
                              L") SELECT " + zp::kRecordSelectList + L" FROM " + oldTable;
    if (!db.Exec(copy.c_str())) return false;
    // Dropped last, when its rows are already in the new table.
    if (!db.Exec((L"DROP TABLE " + oldTable).c_str())) return false;
    return unit.Commit();
}

// Reads a whole volume with the photos in memory, ordered by 卷系; the order within one lineage is
// not fixed by the query.
bool ZpDocument::ReadRecords(KDatabase& db, const wchar_t* volume, std::vector<ZpRecord>& out) {
    out.clear();
    const std::wstring sql = std::wstring(L"SELECT ") + zp::kRecordSelectList + L" FROM " +
                             KDatabase::QuoteIdentifier(volume) + L" ORDER BY 卷系";
    KStatement rows(db.Prepare(sql.c_str()));
    if (!rows) return false;
    int rc;
    while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
        out.emplace_back();
        ReadRecordRow(rows.Get(), out.back());
    }
    // The loop also ends on an error. The answer is then false, while out holds the rows read up
    // to that point.
    return rc == SQLITE_DONE;
}

// When false is returned, for a missing id as for a failed query, out has not been touched.
bool ZpDocument::ReadRecord(KDatabase& db, const wchar_t* volume, int id, ZpRecord& out) {
    const std::wstring sql = std::wstring(L"SELECT ") + zp::kRecordSelectList + L" FROM " +
                             KDatabase::QuoteIdentifier(volume) + L" WHERE ID=?1";
    KStatement row(db.Prepare(sql.c_str()));
    if (!row || !KDatabase::BindInt(row.Get(), 1, id) || sqlite3_step(row.Get()) != SQLITE_ROW) return false;
    ReadRecordRow(row.Get(), out);
    return true;
}

// Returns the new record's ID, or -1. The database assigns the ID, so r.id is ignored, and 辈份 is
// not among the columns written, whatever r.packedRank holds. With tree set, the father and the
// generation are stored as well.
int ZpDocument::InsertRecord(KDatabase& db, const wchar_t* volume, const ZpRecord& r, bool tree) {
    std::wstring sql = L"INSERT INTO " + KDatabase::QuoteIdentifier(volume) +
                       L"(PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边";
    sql += tree ? L",父辈,世数)VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)"
                : L")VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)";
    KStatement insert(db.Prepare(sql.c_str()));
    if (!insert) return -1;
    sqlite3_stmt* s = insert.Get();
    // A record without a father is stored as the unsigned form of -1, as the
    // entry program always wrote it; readers take the low 32 bits.
    bool ok = KDatabase::BindText(s, 1, r.text.c_str()) && KDatabase::BindBuffer(s, 2, r.photo1) &&
              KDatabase::BindBuffer(s, 3, r.photo2) && KDatabase::BindText(s, 4, r.note.c_str()) &&
              KDatabase::BindInt(s, 5, r.lineage) &&
              sqlite3_bind_int64(s, 6, static_cast<std::uint32_t>(r.elderGeneration)) == SQLITE_OK &&
              KDatabase::BindText(s, 7, r.elderName.c_str()) &&
              sqlite3_bind_int64(s, 8, static_cast<std::uint32_t>(r.ownGeneration)) == SQLITE_OK &&
              KDatabase::BindText(s, 9, r.house.c_str()) && KDatabase::BindText(s, 10, r.branch.c_str()) &&
              KDatabase::BindText(s, 11, r.sideTitle.c_str());
    // Parameters 12 and 13 exist only in the tree form of the statement; binding them in the other
    // form would fail and refuse the record.
    if (tree)
        ok = ok && sqlite3_bind_int64(s, 12, static_cast<std::uint32_t>(r.father)) == SQLITE_OK &&
             sqlite3_bind_int64(s, 13, static_cast<std::uint32_t>(r.generation)) == SQLITE_OK;
    if (!ok || sqlite3_step(s) != SQLITE_DONE) return -1;
    return static_cast<int>(db.LastInsertRowId());
}

// The number is printed with %u, so a negative id becomes a huge one: -1 asks for 4294967295.
bool ZpDocument::ReadLineage(KDatabase& db, int id, ZpLineage& out) {
    KStatement row(db.PrepareF(L"SELECT %s FROM [原系表] WHERE 编号=%u", kLineageSelectList, id));
    if (!row || sqlite3_step(row.Get()) != SQLITE_ROW) return false;
    ReadLineageRow(row.Get(), out);
    return true;
}

// An error ends the list early without notice, so an empty result can mean either no lineages or a
// failed query.
std::vector<ZpLineage> ZpDocument::ReadLineages(KDatabase& db, int volume) {
    std::vector<ZpLineage> lineages;
    KStatement rows(db.PrepareF(L"SELECT %s FROM [原系表] WHERE 卷号=%u ORDER BY 编号", kLineageSelectList, volume));
    while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW) {
        lineages.emplace_back();
        ReadLineageRow(rows.Get(), lineages.back());
    }
    return lineages;
}

// l.id is ignored; the database assigns the number, which is returned, or -1 on failure.
int ZpDocument::AddLineage(KDatabase& db, const ZpLineage& l) {
    KStatement insert(db.Prepare(L"INSERT INTO [原系表](世号,裔号,支号,世系名称,卷号,世说) VALUES(?1,?2,?3,?4,?5,?6)"));
    if (!insert) return -1;
    sqlite3_stmt* s = insert.Get();
    if (!KDatabase::BindInt(s, 1, l.startGeneration) || !KDatabase::BindInt(s, 2, l.yi) ||
        !KDatabase::BindInt(s, 3, l.zhi) || !KDatabase::BindText(s, 4, l.name.c_str()) ||
        !KDatabase::BindInt(s, 5, l.volume) || !KDatabase::BindText(s, 6, l.note.c_str()) ||
        sqlite3_step(s) != SQLITE_DONE)
        return -1;
    return static_cast<int>(db.LastInsertRowId());
}

// Takes a leading number in 【】 off the text: "【12】abc" returns 12 and leaves "abc". Without a
// closing bracket, with nothing between the brackets or with anything but the digits 0 to 9, it
// returns -1 and the text stays whole.
int ZpDocument::TakeGenerationPrefix(std::wstring& text) {
    if (text.size() < 3 || text[0] != L'\u3010') return -1;
    const size_t close = text.find(L'\u3011', 1);
    if (close == std::wstring::npos || close == 1) return -1;
    long long value = 0;
    for (size_t i = 1; i < close; ++i) {
        // The limit is tested before the next digit is added, so the largest value is 100000000 *
        // 10 + 9 = 1000000009, which still fits an int.
        if (text[i] < L'0' || text[i] > L'9' || value > 100000000) return -1;
        value = value * 10 + (text[i] - L'0');
    }
    text.erase(0, close + 1);
    return static_cast<int>(value);
}

// "<abc>rest" returns "abc" and leaves "rest". "<>rest" loses its brackets too but returns an
// empty name, so an empty result does not prove that the text is unchanged.
std::wstring ZpDocument::TakeQuickLookupName(std::wstring& text) {
    if (text.empty() || text[0] != L'<') return std::wstring();
    const size_t close = text.find(L'>', 1);
    if (close == std::wstring::npos) return std::wstring();
    std::wstring name = text.substr(1, close - 1);
    text.erase(0, close + 1);
    return name;
}

// Cuts at the first three full-width commas; later ones belong to the body. With fewer commas,
// what follows the last one is the body: "A，B" gives the name A and the body B, with father and
// quickName empty.
ZpTreeText ZpDocument::SplitTreeText(const std::wstring& text) {
    ZpTreeText parts;
    std::wstring* fields[3] = {&parts.name, &parts.father, &parts.quickName};
    size_t start = 0;
    for (std::wstring* field : fields) {
        const size_t comma = text.find(L'\uFF0C', start);
        if (comma == std::wstring::npos) break;
        *field = text.substr(start, comma - start);
        start = comma + 1;
    }
    parts.body = text.substr(start);
    return parts;
}

// All three commas are written even around empty fields, so SplitTreeText finds each part again,
// provided the first three fields contain no full-width comma themselves.
std::wstring ZpDocument::ComposeTreeText(const ZpTreeText& p) {
    return p.name + L"\uFF0C" + p.father + L"\uFF0C" + p.quickName + L"\uFF0C" + p.body;
}

// The relation code goes in the high 16 bits and bx in the low 16: 2 and 5 give 0x00020005. The
// mask keeps a negative bx from spilling into the code.
std::uint32_t ZpDocument::PackRank(int relationCode, int bx) {
    return (static_cast<std::uint32_t>(relationCode) << 16) | (static_cast<std::uint32_t>(bx) & 0xFFFFu);
}

void ZpDocument::UnpackRank(int packed, int& relationCode, int& bxLow) {
    const std::uint32_t bits = static_cast<std::uint32_t>(packed);
    // The high half is sign-extended, so a relation code of -1 returns as -1. The low half is not:
    // a bx packed as -1 returns as 65535.
    relationCode = static_cast<std::int16_t>(bits >> 16);
    bxLow = static_cast<int>(bits & 0xFFFFu);
}

// The surname followed by up to five UTF-16 units of the generation poem, or of the name when the
// poem is empty.
std::wstring ZpDocument::ProjectKeyOf(const std::wstring& surname, const std::wstring& name,
                                      const std::wstring& generationPoem) {
    std::wstring from = generationPoem;
    if (!from.empty()) {
        // Leading ideographic spaces are skipped. A poem made up of nothing else is erased whole,
        // and the key is then the surname alone, as the name is used only when the poem came in
        // empty.
        from.erase(0, from.find_first_not_of(L'\u3000') == std::wstring::npos ? from.size()
                                                                              : from.find_first_not_of(L'\u3000'));
    } else {
        from = name;
    }
    return surname + from.substr(0, 5);
}
