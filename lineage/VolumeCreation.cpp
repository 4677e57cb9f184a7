/*
 * Makes a volume in a fixed order inside one savepoint: draw an unused table name, insert the
 * BOOKID row that carries it, create the table, commit. A name counts as unused only when neither
 * a BOOKID row nor a table of the database has it. The caller's tableName is written only after
 * the commit, so on any failure it keeps its old value.
 */
#include "lineage/VolumeCreation.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/BoundQuery.h"

#include <chrono>
#include <cwchar>
#include <random>

namespace {

// A table name no other volume row and no table of the database already has;
// two volumes made within one millisecond draw again.
std::wstring FreshTableName(KDatabase& db) {
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                        ::GetTickCount());
    // COUNT(*) gives a row even when nothing matches, so no row means the query failed. That and
    // sixteen taken names both end in "", which CreateVolume turns into kVolumeNotCreated.
    for (int attempt = 0; attempt < 16; ++attempt) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        const std::wstring name = VolumeTableName(now, static_cast<unsigned>(random() % 32768u));
        BoundQuery used(db, L"SELECT COUNT(*) FROM [BOOKID] WHERE tblname=?1");
        used.Bind(1, name);
        if (!used.Next()) return L"";
        if (used.Int(0) == 0 && !db.TableExists(name.c_str())) return name;
    }
    return L"";
}

}  // namespace

std::wstring VolumeTableName(const SYSTEMTIME& t, unsigned random) {
    wchar_t text[96];
    // 2024-3-5 7:08:09.010 with random 42 gives "2024357891042". Without padding, 1 November and
    // 11 January both write "111", so different times can share a text and the caller must check
    // it.
    std::swprintf(text, std::size(text), L"%u%u%u%u%u%u%u%u", unsigned(t.wYear), unsigned(t.wMonth), unsigned(t.wDay),
                  unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond), unsigned(t.wMilliseconds), random);
    return text;
}

int CreateVolume(KDatabase& db, const wchar_t* name, KString& tableName, int pgstart, int func, bool checkName) {
    if (name == nullptr) name = L"";
    if (checkName) {
        BoundQuery same(db, L"SELECT bkid FROM [BOOKID] WHERE type=1 AND name=?1");
        same.Bind(1, name);
        if (same.Next() && same.Int(0) > 0) return kVolumeNameTaken;
    }
    KTransaction unit(db, KTransaction::Savepoint);
    if (!unit) return kVolumeNotCreated;
    const std::wstring table = FreshTableName(db);
    if (table.empty()) return kVolumeNotCreated;
    BoundQuery insert(db,
                      L"INSERT INTO [BOOKID](bkid,name,tblname,pgstart,type,bkord,func) "
                      L"VALUES(NULL,?1,?2,?3,1,(SELECT COALESCE(MAX(bkord),0)+1 FROM [BOOKID] WHERE type=1),?4)");
    insert.Bind(1, name).Bind(2, table).Bind(3, pgstart).Bind(4, func);
    if (!insert.Run()) return kVolumeNotCreated;
    const int bkid = static_cast<int>(db.LastInsertRowId());
    // The unit's rollback takes the row back with the table.
    if (bkid <= 0 || !CreateVolumePersonTable(db, table.c_str()) || !unit.Commit()) return kVolumeNotCreated;
    tableName = table.c_str();
    return bkid;
}
