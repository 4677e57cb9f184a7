// book_model_benchmark [--runs N] FILE.TXT [FILE.TXT ...]: for each genealogy
// text file (as the import benchmark reads them: UTF-16, one person a line,
// the generation in 【】 at its start) imports it into a fresh genealogy
// through the linking code, then builds the book model of the whole volume
// the way the page-number analysis does, N times (default 1), and prints the
// persons, the entries, the seconds of BuildPrintModel's phases, the thread's
// processor seconds of the run (steadier than the clock on a loaded machine)
// and last "seconds S": the fastest model of the N.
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

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int g_runs = 1;

double ThreadSeconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// One model of the whole volume: its seconds (the phases summed), -1 when it failed.
double BuildModel(KDatabase& db, const LayoutSettings& settings) {
    BookDocument doc(BookSource::Read(db, L"tblShiBiao", settings), 2, false, true);
    doc.keepModelAfterRun = true;
    KBusyWnd busy;  // not shown: nothing to cancel
    LARGE_INTEGER t0, t1;
    const double cpu0 = ThreadSeconds();
    ::QueryPerformanceCounter(&t0);
    const bool built = doc.Run(false, 2, &busy);
    ::QueryPerformanceCounter(&t1);
    const double cpu = ThreadSeconds() - cpu0;
    int entries = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) ++entries;
    const BookDocument::PhaseTimes& p = doc.phaseTimes;
    std::wprintf(L"model %ls, entries %d, missing %d\n", built ? L"built" : L"FAILED", entries, doc.unprintedReported);
    std::wprintf(L"phases: lineages and copy %.3f s, generate %.3f s, order %.3f s, verify %.3f s, other %.3f s\n",
                 p.lineages, p.generate, p.order, p.verify, p.other);
    std::wprintf(L"  of generate: reading rows %.3f s, composing %.3f s\n", p.read, p.compose);
    std::wprintf(L"Run (tables, model, clean-up) %.3f s, processor %.3f s\n", CounterSeconds(t0, t1), cpu);
    return built ? p.lineages + p.generate + p.order + p.verify + p.other : -1;
}

bool Benchmark(const wchar_t* file) {
    KDatabase db;
    std::wstring path;
    const LayoutSettings settings;
    if (!ImportIntoFreshGenealogy(file, db, L"kinloom-book-benchmark.ZPD", settings, &path)) return false;
    double best = -1;
    for (int run = 0; run < g_runs; ++run) {
        const double model = BuildModel(db, settings);
        if (model < 0) {
            best = -1;
            break;
        }
        if (best < 0 || model < best) best = model;
    }
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.3f\n", best);
    return best >= 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* usage = L"book_model_benchmark [--runs N] FILE.TXT [FILE.TXT ...]";
    if (argc > 2 && std::wcscmp(argv[1], L"--runs") == 0) {
        g_runs = std::max(1, _wtoi(argv[2]));
        // The count stands where the files' list expects the program's name.
        return RunOverFiles(argc - 2, argv + 2, usage, Benchmark);
    }
    return RunOverFiles(argc, argv, usage, Benchmark);
}
