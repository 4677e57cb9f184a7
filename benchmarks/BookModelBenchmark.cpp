// book_model_benchmark FILE.TXT [FILE.TXT ...]: for each genealogy text file
// (as the import benchmark reads them: UTF-16, one person a line, the
// generation in 【】 at its start) imports it into a fresh genealogy through
// the linking code, then builds the book model of the whole volume the way
// the page-number analysis does, and prints the persons, the entries, the
// seconds of BuildPrintModel's phases and last "seconds S" for the model.
#include "benchmarks/BookBenchmarkSupport.h"
#include "benchmarks/GenealogyTextImport.h"
#include "book/BookDocument.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/LinkingContext.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool Benchmark(const wchar_t* file) {
    KDatabase db;
    std::wstring path;
    const LayoutSettings settings;
    if (!ImportIntoFreshGenealogy(file, db, L"kinloom-book-benchmark.ZPD", settings, &path)) return false;

    BookDocument doc(BookSource::Read(db, L"tblShiBiao", settings), 2, false, true);
    doc.keepModelAfterRun = true;
    KBusyWnd busy;  // not shown: nothing to cancel
    LARGE_INTEGER t0, t1;
    ::QueryPerformanceCounter(&t0);
    const bool built = doc.Run(false, 2, &busy);
    ::QueryPerformanceCounter(&t1);
    int entries = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) ++entries;
    const BookDocument::PhaseTimes& p = doc.phaseTimes;
    std::wprintf(L"model %ls, entries %d, missing %d\n", built ? L"built" : L"FAILED", entries, doc.unprintedReported);
    std::wprintf(L"phases: lineages and copy %.3f s, generate %.3f s, order %.3f s, verify %.3f s, other %.3f s\n",
                 p.lineages, p.generate, p.order, p.verify, p.other);
    std::wprintf(L"  of generate: reading rows %.3f s, composing %.3f s\n", p.read, p.compose);
    const double model = p.lineages + p.generate + p.order + p.verify + p.other;
    std::wprintf(L"Run (tables, model, clean-up) %.3f s\n", CounterSeconds(t0, t1));
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.3f\n", model);
    return built;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    return RunOverFiles(argc, argv, L"book_model_benchmark FILE.TXT [FILE.TXT ...]", Benchmark);
}
