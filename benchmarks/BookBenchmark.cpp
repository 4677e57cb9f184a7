// book_benchmark FILE.TXT [FILE.TXT ...]: for each genealogy text file (as the
// import benchmark reads them) imports it into a fresh genealogy through the
// linking code (not timed), then builds the book model of its volume and
// paginates it in the first classic style, 欧式, with the layout a new
// genealogy of that style gets, the way the page-number analysis runs
// (timed; the analysis also writes the page links of the placed persons).
// Prints the persons, the pages and last "seconds S".
#include "benchmarks/BookBenchmarkSupport.h"
#include "benchmarks/GenealogyTextImport.h"
#include "book/BookDocument.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/PreviewCommand.h"
#include "shell/data/GenealogySchema.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

LayoutSettings FirstClassicStyle() {
    LayoutCreationChoices choices;
    choices.genealogyName = L"王氏宗谱";
    choices.styleCode = 0;
    return MakeCreationDefaults(choices);
}

bool Benchmark(const wchar_t* file) {
    KDatabase db;
    std::wstring path;
    const LayoutSettings settings = FirstClassicStyle();
    if (!ImportIntoFreshGenealogy(file, db, L"kinloom-book-pages-benchmark.ZPD", settings, &path)) return false;

    // The volume of the imported lineages, as the print-volume dialog offers it.
    const int volume = db.QueryInt(
        L"SELECT sx_book FROM [tblShiXi] LEFT JOIN [BOOKID] ON bkid=sx_book WHERE sx_zhi<>0 "
        L"ORDER BY bkord LIMIT 1");
    std::unique_ptr<BookDocument> book =
        MakeBookDocument(BookSource::Read(db, L"tblShiBiao", settings), volume, false, false);
    KBusyWnd busy;  // not shown: nothing to cancel
    LARGE_INTEGER t0, t1;
    ::QueryPerformanceCounter(&t0);
    const bool paginated = book->Run(false, 2, &busy);
    ::QueryPerformanceCounter(&t1);
    const int placed = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg<>0");
    std::wprintf(L"volume %d %ls, pages %d (body %d), persons with a page %d\n", volume,
                 paginated ? L"paginated" : L"FAILED", book->pageCount, book->bodyPageCount, placed);
    const BookDocument::PhaseTimes& p = book->phaseTimes;
    std::wprintf(L"model %.3f s (lineages and copy %.3f, generate %.3f, order %.3f)\n",
                 p.lineages + p.generate + p.order + p.verify + p.other, p.lineages, p.generate, p.order);
    book.reset();
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.3f\n", CounterSeconds(t0, t1));
    return paginated;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    return RunOverFiles(argc, argv, L"book_benchmark FILE.TXT [FILE.TXT ...]", Benchmark);
}
