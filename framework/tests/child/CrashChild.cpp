// A child program for the crash tests: it writes to a database until its parent
// kills it. Its first line says it has started; each later line reports work
// that has been committed.
//   framework_crash_child insert <path> <key>   batches of 20 rows, one transaction each
//   framework_crash_child rekey <path> <from> <to>   one change of key
//   framework_crash_child engine <path>   how the engine set up at start serves
//       one connection holding many prepared statements (one line of figures)
#include "framework/KDatabase.h"
#include "framework/KWin32.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void Report(const char* line) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line, DWORD(std::strlen(line)), &written, nullptr);
}

std::string KeyBytes(const wchar_t* name) {
    std::string key;
    for (const wchar_t* p = name; *p; ++p) key += char(*p);
    return key + " of the crash test";
}

int Insert(const wchar_t* path, const std::string& key) {
    KDatabase db;
    if (!db.Create(path, key.data(), int(key.size()))) return 2;
    if (!db.Exec(L"CREATE TABLE IF NOT EXISTS t(id integer primary key, batch integer, payload text)")) return 3;
    int batch = db.QueryInt(L"SELECT ifnull(max(batch), 0) FROM t");
    for (;;) {
        ++batch;
        const bool began = db.BeginTransaction();
        bool ok = began;
        for (int i = 0; ok && i < 20; ++i) {
            ok = db.ExecF(
                L"INSERT INTO t(batch, payload) VALUES(%d, printf('%%d-%%d-', %d, %d) || "
                L"hex(randomblob(150)))",
                batch, batch, i);
        }
        if (!ok || !db.CommitTransaction(began)) return 4;
        char line[32];
        std::snprintf(line, sizeof(line), "%d\n", batch);
        Report(line);
    }
}

int Rekey(const wchar_t* path, const std::string& from, const std::string& to) {
    KDatabase db;
    if (!db.Open(path, from.data(), int(from.size()))) return 2;
    if (!db.ChangeKey(to.data(), int(to.size()))) return 3;
    Report("done\n");
    return 0;
}

// Holds `statements` distinct prepared statements open at once, as an import's
// statement cache does, and reports what ConfigureEngine returned, the memory
// SQLite counts as in use, and how the connection's lookaside memory served.
int Engine(bool configured, const wchar_t* path, int statements) {
    KDatabase db;
    if (!db.Create(path, nullptr, 0)) return 2;
    if (!db.Exec(L"CREATE TABLE IF NOT EXISTS t(id integer primary key, x text, y integer)")) return 3;
    std::vector<sqlite3_stmt*> open;
    for (int i = 0; i < statements; ++i) {
        sqlite3_stmt* stmt = db.PrepareF(L"SELECT x, y + %d FROM t WHERE id=%d OR y=%d", i, i, i);
        if (!stmt) return 4;
        sqlite3_step(stmt);
        open.push_back(stmt);
    }
    int used = 0, highest = 0, full = 0, unused = 0;
    sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_LOOKASIDE_USED, &used, &highest, 0);
    sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_LOOKASIDE_MISS_FULL, &unused, &full, 0);
    char line[160];
    std::snprintf(line, sizeof(line), "configured %d memory %lld lookaside %d full %d\n", configured ? 1 : 0,
                  static_cast<long long>(sqlite3_memory_used()), highest, full);
    Report(line);
    for (sqlite3_stmt* stmt : open) sqlite3_finalize(stmt);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Report("started\n");
    const bool configured = KDatabase::ConfigureEngine();
    if (argc == 3 && std::wcscmp(argv[1], L"engine") == 0) return Engine(configured, argv[2], 200);
    if (argc == 4 && std::wcscmp(argv[1], L"insert") == 0) return Insert(argv[2], KeyBytes(argv[3]));
    if (argc == 5 && std::wcscmp(argv[1], L"rekey") == 0) return Rekey(argv[2], KeyBytes(argv[3]), KeyBytes(argv[4]));
    return 1;
}
