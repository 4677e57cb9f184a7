// find_benchmark: a clan of 20,000 persons typed as genealogy text and linked
// the way an import links them, then the searches of the find dialog and the
// full-text search over it: each statement is built as the dialogs build it,
// run to its last row, and timed (the best of five runs and the first, in
// milliseconds). Only the name test of 名 uses an index (MIN_IDX) on its own;
// every other condition reads the whole person table, which the connection's
// page cache then keeps deciphered.
#include "benchmarks/GenealogyTextImport.h"
#include "lineage/tests/ClanGenealogy.h"
#include "framework/KRecordset.h"
#include "framework/KSqlFunctions.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "shell/RecordLists.h"

#include <cstdio>
#include <string>

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

// Runs the query to its end five times; the rows, the time of the first run
// and the best time.
int Run(KDatabase& db, const RecordListQuery& query, double* first, double* best) {
    int rows = 0;
    *best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
        LARGE_INTEGER t0, t1;
        ::QueryPerformanceCounter(&t0);
        KRecordset set(&db);
        rows = 0;
        if (!query.Open(set)) return -1;
        for (; !set.IsEOF(); set.MoveNext()) ++rows;
        ::QueryPerformanceCounter(&t1);
        if (attempt == 0) *first = Milliseconds(t0, t1);
        if (Milliseconds(t0, t1) < *best) *best = Milliseconds(t0, t1);
    }
    return rows;
}

}  // namespace

int wmain() {
    constexpr int kPersons = 20000;
    KDatabase::ConfigureEngine();
    KDatabase db;
    std::wstring path;
    if (!CreateBenchmarkGenealogy(db, L"kinloom-find-benchmark.ZPD", &path)) return 1;
    LayoutSettings settings;
    BenchmarkLinking linking(db, settings);
    LinkingContext& context = linking.context;
    const int inserted = InsertClan(db, context, kPersons);
    std::wprintf(L"persons %d\n", inserted);

    RecordListSource source;
    source.columnMask = 0x1FFF7249;  // the columns of a new genealogy
    struct Case {
        const wchar_t* label;
        FindCriteria criteria;
    };
    FindCriteria name;
    name.name = ClanName(12345);
    FindCriteria fuzzy = name;
    fuzzy.fuzzy = true;
    FindCriteria father;
    father.father = ClanName(4000);
    FindCriteria words;
    words.text = L"乾隆 四十五";
    const Case cases[] = {{L"name", name}, {L"fuzzy name", fuzzy}, {L"father", father}, {L"text words", words}};
    for (const Case& c : cases) {
        RecordListQuery query;
        BuildFindStatement(c.criteria, source, &query);
        double first = 0, ms = 0;
        const int hits = Run(db, query, &first, &ms);
        std::wprintf(L"find %ls: %d rows, %.1f ms (first run %.1f ms)\n", c.label, hits, ms, first);
    }
    for (const wchar_t* keywords : {L"\x5F20 \x4E09", L"\x5E08\x4ECE"}) {
        RecordListQuery query;
        BuildFullTextList(source, keywords, &query);
        const long compiles = GetSqlRegExpCompileCount();
        double first = 0, ms = 0;
        const int hits = Run(db, query, &first, &ms);
        std::wprintf(L"full text (%d keywords): %d rows, %.1f ms (first run %.1f ms), %ld pattern compiles in 5 runs\n",
                     static_cast<int>(SplitWords(keywords).size()), hits, ms, first,
                     GetSqlRegExpCompileCount() - compiles);
    }
    db.Close();
    ::DeleteFileW(path.c_str());
    return 0;
}
