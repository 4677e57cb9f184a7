// import_benchmark FILE.TXT: reads a genealogy text file (UTF-16, one person a
// line, the generation in 【】 at its start) and, in one transaction, parses,
// links and inserts every line into a fresh genealogy the way the import of
// marked lines does (InsertPerson within a PersonInsertBatch). Prints the
// persons, how many were linked to a father, the result of the invariant
// check, the file's pages and how the page cache held them (hits, misses:
// pages read again, spills: dirty pages written before the commit), and last
// "seconds S" for the whole parse, link and write. With
// --profile first it also prints the statements that took the most time, the
// numbers in their text folded to #, so one shape of query counts once. With
// --dump OUT first it writes every row of the person and lineage tables to
// OUT (UTF-16, a tab between values), so two builds' writes can be compared.
#include "benchmarks/GenealogyTextImport.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PrintOrder.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

struct StatementCost {
    std::int64_t nanoseconds = 0;
    int runs = 0;
};

// The statement's text with every run of digits as one #.
std::string StatementShape(const char* sql) {
    std::string shape;
    for (const char* p = sql; p && *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (shape.empty() || shape.back() != '#') shape += '#';
        } else {
            shape += *p;
        }
    }
    return shape;
}

int ProfileStatement(unsigned, void* costs, void* stmt, void* nanoseconds) {
    StatementCost& cost = (*static_cast<std::map<std::string, StatementCost>*>(
        costs))[StatementShape(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))];
    cost.nanoseconds += *static_cast<std::int64_t*>(nanoseconds);
    ++cost.runs;
    return 0;
}

void PrintStatementCosts(const std::map<std::string, StatementCost>& costs) {
    std::vector<std::pair<std::string, StatementCost>> sorted(costs.begin(), costs.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.nanoseconds > b.second.nanoseconds; });
    std::int64_t total = 0;
    int runs = 0;
    for (const auto& [shape, cost] : sorted) {
        total += cost.nanoseconds;
        runs += cost.runs;
    }
    std::wprintf(L"statements: %d runs of %d shapes, %.2f s in SQLite\n", runs, static_cast<int>(sorted.size()),
                 total / 1e9);
    for (size_t i = 0; i < sorted.size() && i < 25; ++i)
        std::wprintf(L"  %7.3f s %7d  %.160hs\n", sorted[i].second.nanoseconds / 1e9, sorted[i].second.runs,
                     sorted[i].first.c_str());
}

// Every row of the table in key order, values between tabs, one row a line.
void DumpTable(KDatabase& db, const wchar_t* table, const wchar_t* key, FILE* out) {
    KStatement stmt(db.PrepareF(L"SELECT * FROM %s ORDER BY %s", table, key));
    if (!stmt) return;
    std::fwrite(table, sizeof(wchar_t), std::wcslen(table), out);
    std::fwrite(L"\n", sizeof(wchar_t), 1, out);
    while (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt.Get()); ++i) {
            const void* text = sqlite3_column_text16(stmt.Get(), i);
            if (i) std::fwrite(L"\t", sizeof(wchar_t), 1, out);
            if (text) std::fwrite(text, 1, sqlite3_column_bytes16(stmt.Get(), i), out);
        }
        std::fwrite(L"\n", sizeof(wchar_t), 1, out);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool profile = argc == 3 && std::wstring(argv[1]) == L"--profile";
    const wchar_t* dump = argc == 4 && std::wstring(argv[1]) == L"--dump" ? argv[2] : nullptr;
    if (argc != 2 && !profile && !dump) {
        std::fwprintf(stderr, L"usage: import_benchmark [--profile | --dump OUT] FILE.TXT\n");
        return 2;
    }
    const wchar_t* file = argv[argc - 1];
    std::vector<std::wstring> lines;
    if (!ReadGenealogyLines(file, lines)) {
        std::fwprintf(stderr, L"cannot read %ls\n", file);
        return 1;
    }
    KDatabase::ConfigureEngine();
    KDatabase db;
    std::wstring path;
    // The layout a genealogy made by the new-genealogy wizard starts with, so
    // that the figure is the import a user gets (automatic lineages included).
    LayoutCreationChoices wizard;
    wizard.genealogyName = L"王氏宗谱";
    LayoutSettings settings = MakeCreationDefaults(wizard);
    if (!CreateBenchmarkGenealogy(db, L"kinloom-import-benchmark.ZPD", &path, &settings)) return 1;
    std::wprintf(L"layout: the wizard's defaults (style %d, %d generations per lineage, %d per chart, %ls mode)\n",
                 int(settings.Get(layout::kStyleCode)), int(settings.Get(layout::kGenerationsPerLineage)),
                 int(settings.Get(layout::kGenerationsPerChart)),
                 wizard.founderTypedByEntryRules ? L"professional" : L"family-tree");
    BenchmarkLinking linking(db, settings);
    LinkingContext& context = linking.context;
    std::map<std::string, StatementCost> costs;
    if (profile) sqlite3_trace_v2(db.GetHandle(), SQLITE_TRACE_PROFILE, &ProfileStatement, &costs);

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
    // How the page cache held the work before the commit: pages read from the
    // file again (each deciphered anew) and dirty pages written out early.
    int hits = 0, misses = 0, spills = 0, unused = 0;
    sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &unused, 0);
    sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &unused, 0);
    sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_SPILL, &spills, &unused, 0);
    if (!db.CommitTransaction(began)) {
        std::fwprintf(stderr, L"the import could not be committed\n");
        return 1;
    }
    ::QueryPerformanceCounter(&t2);
    if (profile) {
        sqlite3_trace_v2(db.GetHandle(), 0, nullptr, nullptr);
        PrintStatementCosts(costs);
    }
    const int pages = db.QueryInt(L"PRAGMA page_count");
    std::wprintf(L"pages %d (%.1f MB), cache hits %d, misses %d, spills %d\n", pages,
                 static_cast<double>(pages) * db.QueryInt(L"PRAGMA page_size") / 1048576.0, hits, misses, spills);
    const int linked = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_fuid<>-1");
    const std::vector<std::wstring> faults = CheckVolumeInvariants(context);
    std::wprintf(L"lines %d, persons %d, linked to a father %d, not inserted %d, without a generation mark %d\n",
                 static_cast<int>(lines.size()), inserted, linked, static_cast<int>(lines.size()) - inserted - unmarked,
                 unmarked);
    for (const auto& [code, count] : failures) std::wprintf(L"  error %d: %d lines\n", code, count);
    std::wprintf(L"invariants: %ls\n", faults.empty() ? L"sound" : JoinInvariantFaults(faults).c_str());
    std::wprintf(L"parse, link and insert %.2f s, commit %.2f s, %.0f persons/s\n", CounterSeconds(t0, t1),
                 CounterSeconds(t1, t2), inserted / CounterSeconds(t0, t2));
    if (dump) {
        FILE* out = _wfopen(dump, L"wb");
        if (!out) {
            std::fwprintf(stderr, L"cannot write %ls\n", dump);
        } else {
            DumpTable(db, L"[tblShiBiao]", L"sb_id", out);
            DumpTable(db, L"[tblShiXi]", L"sx_id", out);
            std::fclose(out);
        }
    }
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.2f\n", CounterSeconds(t0, t2));
    return 0;
}
