// A child program for the crash test of inserting persons: it inserts persons
// through InsertPerson, each insert its own transaction, until the genealogy
// holds the given number or its parent kills it. Its first line says it has
// started; each later line is the id of a person whose insert has committed.
//   linking_crash_child insert <path> <persons>
// Person i is the son of person i / 2 (the founder is record 1), so the print
// order of every insert moves rows all over the table.
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

void Report(const char* line) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line, DWORD(std::strlen(line)), &written, nullptr);
}

int Insert(const wchar_t* path, int persons) {
    KDatabase db;
    if (!db.Open(path, nullptr, 0)) return 2;
    // A kill ends the process, not the machine: what SQLite handed to the
    // system stays, so the journal alone decides what survives and waiting
    // for the disk at every commit would only slow the test down.
    db.Exec(L"PRAGMA synchronous=OFF");
    LayoutSettings settings;
    LinkingContext context = LinkingContext::Read(db, L"tblShiBiao", settings);
    BlockLineageAssigner assigner(context);
    context.lineages = &assigner;
    GenealogyTextEngine engine;
    for (int i = db.QueryInt(L"SELECT IFNULL(MAX(sb_id),0) FROM [tblShiBiao]") + 1; i <= persons; ++i) {
        const int father = i / 2;
        PersonRecord r;
        r.sb_min = (L"王" + std::to_wstring(i)).c_str();
        r.sb_fu = (L"王" + std::to_wstring(father)).c_str();
        r.sb_fuid = father;
        r.sb_shi =
            static_cast<std::int16_t>(db.QueryIntF(L"SELECT sb_shi FROM [tblShiBiao] WHERE sb_id=%d", father) + 1);
        r.sb_bei = static_cast<std::int16_t>(i % 2 == 0 ? 1 : 2);
        r.sb_yxid = -1;
        r.sb_text = L"娶李氏，生于民国三十年";
        const int id = engine.InsertPerson(context, &r, father, 0, 0, false, -1, 0, 0);
        if (id != i) return 3;
        char line[32];
        std::snprintf(line, sizeof(line), "%d\n", id);
        Report(line);
    }
    Report("done\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Report("started\n");
    KDatabase::ConfigureEngine();
    if (argc == 4 && std::wcscmp(argv[1], L"insert") == 0)
        return Insert(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
    return 1;
}
