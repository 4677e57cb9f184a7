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
// --all-styles first: imports once and paginates in every style besides the
// classic ones (苏式 in free widths and in its three fixed modes, the four
// modern styles, 书籍式 in its four arrangements of the name, 书籍分栏式):
// the seconds of each, then every page drawn into a picture in memory at
// the preview's size, with the slowest page's milliseconds.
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
#include "book/BookPainter.h"
#include "book/BookPaginator.h"
#include "book/BookPrintJob.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "settings/LayoutFields.h"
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
bool g_allStyles = false;

LayoutSettings NewGenealogyLayout(int style = g_style) {
    LayoutCreationChoices choices;
    choices.genealogyName = L"王氏宗谱";
    choices.styleCode = style;
    return MakeCreationDefaults(choices);
}

// One page style with the options that choose its arrangement.
struct StyleVariant {
    const wchar_t* name;
    int style;
    std::uint8_t suColumns, nameLayout;
};
// clang-format off
constexpr StyleVariant kVariants[] = {
    {L"4 free widths", 4, 0, 0}, {L"4 one line a column", 4, 1, 0},
    {L"4 two lines a column", 4, 2, 0}, {L"4 dates beside", 4, 3, 0},
    {L"5", 5, 0, 0}, {L"6", 6, 0, 0}, {L"7", 7, 0, 0}, {L"8", 8, 0, 0},
    {L"9 name on its own line", 9, 0, 0}, {L"9 name in the text", 9, 0, 1},
    {L"9 name in its own width", 9, 0, 2}, {L"9 table", 9, 0, 3},
    {L"10", 10, 0, 0},
};
// clang-format on

// Paginates the volume in each variant and draws its pages; false when one failed.
bool AllStyles(KDatabase& db, int volume) {
    bool all = true;
    for (const StyleVariant& v : kVariants) {
        LayoutSettings settings = NewGenealogyLayout(v.style);
        settings.Set(layout::kSuColumnLayout, v.suColumns);
        settings.Set(layout::kNameLayout, v.nameLayout);
        std::unique_ptr<BookDocument> book =
            MakeBookDocument(BookSource::Read(db, L"tblShiBiao", settings), volume, false, false);
        book->keepModelAfterRun = true;
        KBusyWnd busy;
        LARGE_INTEGER t0, t1;
        ::QueryPerformanceCounter(&t0);
        const bool paginated = book->Run(false, BookRunMode::kPageAnalysis, &busy);
        ::QueryPerformanceCounter(&t1);
        // The preview's pagination, then every page drawn at the preview's size.
        int size[2] = {0, 0};
        BookPrintJob job(db);
        job.LoadSettings();
        job.GetPrintableSize(size);
        HDC screen = ::GetDC(nullptr);
        int pages = 0;
        BookPaginator paginator(*book, book->Style());
        const bool previewed = paginated && paginator.Paginate(screen, size[0], size[1], &pages);
        BookPainter painter(*book, book->Style(), paginator);
        constexpr int kPixelsWide = 1000;
        const int pixelsHigh =
            size[0] > 0 ? static_cast<int>(static_cast<long long>(size[1]) * kPixelsWide / size[0]) : 0;
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kPixelsWide, std::max(1, pixelsHigh));
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        double slowest = 0, total = 0;
        int slowestPage = 0;
        for (int page = 1; previewed && page <= pages; ++page) {
            ::PatBlt(memory, 0, 0, kPixelsWide, pixelsHigh, WHITENESS);
            ::SetMapMode(memory, MM_ANISOTROPIC);
            ::SetWindowExtEx(memory, size[0], size[1], nullptr);
            ::SetViewportExtEx(memory, kPixelsWide, pixelsHigh, nullptr);
            LARGE_INTEGER d0, d1;
            ::QueryPerformanceCounter(&d0);
            (void)painter.DrawPage(memory, size[0], size[1], page, false);
            ::QueryPerformanceCounter(&d1);
            ::SetMapMode(memory, MM_TEXT);
            const double s = CounterSeconds(d0, d1);
            total += s;
            if (s > slowest) {
                slowest = s;
                slowestPage = page;
            }
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        book->ReleasePageFonts();
        const BookDocument::PhaseTimes& p = book->phaseTimes;
        std::wprintf(
            L"%ls: %ls, pages %d, seconds %.3f (pagination %.3f), drawn %d pages in %.3f s, slowest page %d "
            L"%.1f ms\n",
            v.name, paginated && previewed ? L"paginated" : L"FAILED", book->pageCount, CounterSeconds(t0, t1),
            p.paginate, previewed ? pages : 0, total, slowestPage, slowest * 1000);
        all = all && paginated && previewed;
    }
    return all;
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
    if (g_allStyles) {
        book.reset();
        const bool all = AllStyles(db, volume);
        db.Close();
        ::DeleteFileW(path.c_str());
        return all;
    }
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
    const bool paginated = book->Run(false, BookRunMode::kPageAnalysis, &busy);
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
        } else if (argc >= 2 && std::wstring(argv[1]) == L"--all-styles") {
            g_allStyles = true;
            --argc;
            ++argv;
        } else if (argc >= 2 && std::wstring(argv[1]) == L"--profile") {
            g_profile = true;
            --argc;
            ++argv;
        } else {
            break;
        }
    }
    return RunOverFiles(
        argc, argv, L"book_benchmark [--style CODE | --all-styles] [--dump OUT] [--profile] FILE.TXT [FILE.TXT ...]",
        Benchmark);
}
