// A child program for the crash tests: it writes to a database until its parent
// kills it. Its first line says it has started; each later line reports work
// that has been committed.
//   framework_crash_child insert <path> <key>   batches of 20 rows, one transaction each
//   framework_crash_child rekey <path> <from> <to>   one change of key
#include "framework/KDatabase.h"
#include "framework/KWin32.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Report("started\n");
    KDatabase::ConfigureEngine();
    if (argc == 4 && std::wcscmp(argv[1], L"insert") == 0) return Insert(argv[2], KeyBytes(argv[3]));
    if (argc == 5 && std::wcscmp(argv[1], L"rekey") == 0) return Rekey(argv[2], KeyBytes(argv[3]), KeyBytes(argv[4]));
    return 1;
}
