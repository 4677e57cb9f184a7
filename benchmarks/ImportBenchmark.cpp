// import_benchmark FILE.TXT: reads a genealogy text file (UTF-16, one person a
// line, the generation in 【】 at its start) and, in one transaction, parses,
// links and inserts every line into a fresh genealogy the way the import of
// marked lines does (InsertPerson within a PersonInsertBatch). Prints the
// persons, how many were linked to a father, the result of the invariant
// check, and last "seconds S" for the whole parse, link and write.
#include "benchmarks/GenealogyTextImport.h"
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PrintOrder.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/detail/WideText.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: import_benchmark FILE.TXT\n");
        return 2;
    }
    std::vector<std::wstring> lines;
    if (!ReadGenealogyLines(argv[1], lines)) {
        std::fwprintf(stderr, L"cannot read %ls\n", argv[1]);
        return 1;
    }
    KDatabase::ConfigureEngine();
    KDatabase db;
    std::wstring path;
    if (!CreateBenchmarkGenealogy(db, L"kinloom-import-benchmark.ZPD", &path)) return 1;
    const LayoutSettings settings;
    BenchmarkLinking linking(db, settings);
    LinkingContext& context = linking.context;

    LARGE_INTEGER t0, t1, t2;
    ::QueryPerformanceCounter(&t0);
    const bool began = db.BeginTransaction();
    int inserted = 0, unmarked = 0;
    double parseSeconds = 0, insertSeconds = 0;
    std::map<int, int> failures;  // error code -> lines
    {
        const GenealogyImportResult imported = ImportGenealogyLines(context, lines);
        inserted = imported.inserted;
        unmarked = imported.unmarked;
        failures = imported.failures;
        parseSeconds = imported.parseSeconds;
        insertSeconds = imported.insertSeconds;
        const double printOrderSeconds = imported.printOrderSeconds;
        std::wprintf(L"parse %.2f s, link and insert %.2f s, print order %.2f s\n", parseSeconds, insertSeconds,
                     printOrderSeconds);
    }
    ::QueryPerformanceCounter(&t1);
    if (!db.CommitTransaction(began)) {
        std::fwprintf(stderr, L"the import could not be committed\n");
        return 1;
    }
    ::QueryPerformanceCounter(&t2);
    const int linked = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_fuid<>-1");
    const std::vector<std::wstring> faults = CheckVolumeInvariants(context);
    std::wprintf(L"lines %d, persons %d, linked to a father %d, not inserted %d, without a generation mark %d\n",
                 static_cast<int>(lines.size()), inserted, linked, static_cast<int>(lines.size()) - inserted - unmarked,
                 unmarked);
    for (const auto& [code, count] : failures) std::wprintf(L"  error %d: %d lines\n", code, count);
    std::wprintf(L"invariants: %ls\n", faults.empty() ? L"sound" : JoinInvariantFaults(faults).c_str());
    std::wprintf(L"parse, link and insert %.2f s, commit %.2f s, %.0f persons/s\n", CounterSeconds(t0, t1),
                 CounterSeconds(t1, t2), inserted / CounterSeconds(t0, t2));
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.2f\n", CounterSeconds(t0, t2));
    return 0;
}
