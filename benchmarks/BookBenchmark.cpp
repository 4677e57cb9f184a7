// book_benchmark FILE.TXT [FILE.TXT ...]: for each genealogy text file (as the
// import benchmark reads them) imports it into a fresh genealogy through the
// linking code (not timed), then builds the book model of its volume and
// paginates it in the first classic style, 欧式, with the layout a new
// genealogy of that style gets, the way the page-number analysis runs
// (timed; the analysis also writes the page links of the placed persons).
// Prints the persons, the pages, the times of the phases and last "seconds S".
//
// --style CODE first: paginates in that page style (0 to 10) instead, with
// the layout a new genealogy of that style gets.
// --dump OUT first: writes the placement of every entry (page, parts, column,
// extents, line spacing, a fingerprint of the text with its filled page
// numbers) and the stored page links of every person to OUT, so that two
// builds can be compared byte for byte (the model is then kept until the
// clock stopped). --profile first: prints the wall-clock window of the timed
// part (seconds since 1970), for cutting a profile recorded with the real-time
// clock (perf record -k realtime ...; perf report --time FROM,TO), and the
// windows of the pagination and of the page links within it.
#include "benchmarks/BookBenchmarkSupport.h"
#include "benchmarks/GenealogyTextImport.h"
#include "book/BookDocument.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/PreviewCommand.h"
#include "shell/data/GenealogySchema.h"

#include <sqlite3.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t* g_dump = nullptr;
bool g_profile = false;

double UnixSeconds() {
    FILETIME t;
    ::GetSystemTimePreciseAsFileTime(&t);
    const unsigned long long ticks = (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

std::uint32_t Fingerprint(const KString& text) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < text.GetLength(); ++i) h = (h ^ static_cast<std::uint16_t>(text.GetAt(i))) * 16777619u;
    return h;
}

bool Dump(const BookDocument& book, KDatabase& db) {
    FILE* out = _wfopen(g_dump, L"wb");
    if (!out) {
        std::fwprintf(stderr, L"cannot write %ls\n", g_dump);
        return false;
    }
    std::fprintf(out, "pages %d body %d\n", book.pageCount, book.bodyPageCount);
    int index = 0;
    for (const BookEntry* e = book.firstEntry; e; e = e->Next(), ++index) {
        std::fprintf(out, "%d id %u page %d parts %d column %d extent %d spacing %d text %08x |", index, e->personId,
                     static_cast<int>(e->page), e->partCount, e->columnPosition, e->measuredExtent, e->lineSpacing,
                     Fingerprint(e->body));
        for (int k = 0; k <= e->partCount; ++k) std::fprintf(out, " %d/%d", e->PartStart(k), e->Position(k));
        std::fputc('\n', out);
    }
    KRecordset links(&db);
    links.Open(
        L"SELECT sb_id,sb_turnnextbkpg,sb_turnbackbkpg,sb_dropsxtnextbkpg,sb_dropsxtbackbkpg FROM [tblShiBiao] "
        L"ORDER BY sb_id");
    while (!links.IsEOF()) {
        std::fprintf(out, "person %d links %d %d %d %d\n", links.GetInt(0, 0), links.GetInt(1, 0), links.GetInt(2, 0),
                     links.GetInt(3, 0), links.GetInt(4, 0));
        links.MoveNext();
    }
    std::fclose(out);
    return true;
}

int g_style = 0;

LayoutSettings NewGenealogyLayout() {
    LayoutCreationChoices choices;
    choices.genealogyName = L"王氏宗谱";
    choices.styleCode = g_style;
    return MakeCreationDefaults(choices);
}

bool Benchmark(const wchar_t* file) {
    KDatabase db;
    std::wstring path;
    LayoutSettings settings = NewGenealogyLayout();
    if (!ImportIntoFreshGenealogy(file, db, L"kinloom-book-pages-benchmark.ZPD", settings, &path)) return false;

    // The volume of the imported lineages, as the print-volume dialog offers it.
    const int volume = db.QueryInt(
        L"SELECT sx_book FROM [tblShiXi] LEFT JOIN [BOOKID] ON bkid=sx_book WHERE sx_zhi<>0 "
        L"ORDER BY bkord LIMIT 1");
    std::unique_ptr<BookDocument> book =
        MakeBookDocument(BookSource::Read(db, L"tblShiBiao", settings), volume, false, false);
    book->keepModelAfterRun = g_dump != nullptr;
    KBusyWnd busy;  // not shown: nothing to cancel
    LARGE_INTEGER t0, t1;
    int spilled = 0, written = 0, high = 0;
    if (g_profile) {
        sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &high, 1);
        sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &high, 1);
    }
    const double from = UnixSeconds();
    ::QueryPerformanceCounter(&t0);
    const bool paginated = book->Run(false, 2, &busy);
    ::QueryPerformanceCounter(&t1);
    const double to = UnixSeconds();
    if (g_profile) {
        sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &high, 0);
        sqlite3_db_status(db.GetHandle(), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &high, 0);
        std::wprintf(L"timed from %.6f to %.6f; pages in the file %d, pages written %d, cache spills %d\n", from, to,
                     db.QueryInt(L"PRAGMA page_count"), written, spilled);
        // The analysis' phases on the same clock, for cutting the profile to each.
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        const BookDocument::PhaseTimes& p = book->phaseTimes;
        const double paginationFrom = from + p.analysisStart - static_cast<double>(t0.QuadPart) / f.QuadPart;
        std::wprintf(L"pagination from %.6f to %.6f, page links to %.6f\n", paginationFrom, paginationFrom + p.paginate,
                     paginationFrom + p.paginate + p.pageLinks);
    }
    const int placed = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg<>0");
    std::wprintf(L"volume %d %ls, pages %d (body %d), persons with a page %d\n", volume,
                 paginated ? L"paginated" : L"FAILED", book->pageCount, book->bodyPageCount, placed);
    const BookDocument::PhaseTimes& p = book->phaseTimes;
    std::wprintf(L"model %.3f s (lineages and copy %.3f, generate %.3f, order %.3f)\n",
                 p.lineages + p.generate + p.order + p.verify + p.other, p.lineages, p.generate, p.order);
    std::wprintf(L"pagination %.3f s, page links %.3f s\n", p.paginate, p.pageLinks);
    const bool dumped = !g_dump || Dump(*book, db);
    book.reset();
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.3f\n", CounterSeconds(t0, t1));
    return paginated && dumped;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    for (;;) {
        if (argc >= 3 && std::wstring(argv[1]) == L"--dump") {
            g_dump = argv[2];
            argc -= 2;
            argv += 2;
        } else if (argc >= 3 && std::wstring(argv[1]) == L"--style") {
            g_style = std::clamp(_wtoi(argv[2]), 0, 10);
            argc -= 2;
            argv += 2;
        } else if (argc >= 2 && std::wstring(argv[1]) == L"--profile") {
            g_profile = true;
            --argc;
            ++argv;
        } else {
            break;
        }
    }
    return RunOverFiles(argc, argv, L"book_benchmark [--style CODE] [--dump OUT] [--profile] FILE.TXT [FILE.TXT ...]",
                        Benchmark);
}
