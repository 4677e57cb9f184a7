// book_model_benchmark [--runs N] [--style CODE] [--dump OUT] FILE.TXT [FILE.TXT ...]:
// for each genealogy text file (as the import benchmark reads them: UTF-16,
// one person a line, the generation in 【】 at its start) imports it into a
// fresh genealogy through the linking code, then builds the book model of the
// whole volume the way the page-number analysis does, N times (default 1),
// and prints the persons, the entries, the seconds of BuildPrintModel's
// phases, the thread's processor seconds of the run (steadier than the clock
// on a loaded machine) and last "seconds S": the fastest model of the N.
// --style CODE takes the layout a new genealogy of that style gets (as
// book_benchmark does for style 0) instead of the built-in settings.
// --dump OUT writes the first run's whole model (every entry's fields and
// texts in print order, the chart order, the document's measures) to OUT
// (UTF-8, one file for all the files given), so that two builds can be
// compared byte for byte.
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
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int g_runs = 1;
// -1 keeps the settings as LayoutSettings constructs them; any value from 0 up makes Benchmark
// take the layout from MakeCreationDefaults.
int g_style = -1;
// Opened once by wmain and shared by all files of the command line; null means that no dump was
// asked for.
FILE* g_dump = nullptr;

// ---- the model dump ----------------------------------------------------------------

void DumpText(FILE* out, const wchar_t* name, const wchar_t* text, int length) {
    // The UTF-8 is put together by hand, so the dumped bytes do not depend on the C locale.
    std::string utf8;
    for (int i = 0; i < length; ++i) {
        unsigned c = text[i];
        // A surrogate pair becomes one code point: D840 DC0B gives 10000 + (40 << 10) + B = 2000B
        // in hex. A surrogate without its partner is left as it is and written by the three-byte
        // branch, so it still shows in a comparison.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned>(text[i + 1]) - 0xDC00);
            ++i;
        }
        char buffer[8];
        // Control characters become \x and two hex digits, so a line feed inside a text is written
        // as \x0A and the entry stays on one line. The backslash is escaped too, otherwise a typed
        // "\x0A" would look the same as a real line feed.
        if (c < 0x20 || c == '\\') {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            utf8 += buffer;
        } else if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 王, 738B in hex, becomes E7 8E 8B.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // A zero character inside the text was escaped to \x00 above, so %s cannot stop at it.
    std::fprintf(out, " %ls=[%s]", name, utf8.c_str());
}

void DumpText(FILE* out, const wchar_t* name, const KString& text) {
    DumpText(out, name, text.GetString(), text.GetLength());
}

// Links are written as person ids because addresses differ from run to run. The wider signed type
// keeps the -1 for a null link apart from every unsigned id.
long long IdOf(const BookEntry* e) { return e ? static_cast<long long>(e->personId) : -1; }

// Writes one entry as one line. What cannot be compared between two builds is reduced: linked
// entries to their ids, photos to present or not, and the chart's text breaks to their number.
void DumpEntry(FILE* out, const BookEntry& e) {
    std::fprintf(out,
                 "entry %lld father %d lineage %d/%d generation %d relation %d bx %d level %d/%d page %d parts %d "
                 "starts %d/%d rank %d order %d children %d nameOnly %d detail %d root %u lineageOrder %d "
                 "extent %d column %d spacing %d/%d chart %d/%d/%d/%d crossRef %u class %u turn %d cont %d "
                 "split %u origin %u groupId %d segment %d group %d photos %d/%d hidden %u counter %d",
                 IdOf(&e), e.fatherId, e.lineageId, e.originalLineageId, e.generation, e.relation, e.detailFlags,
                 e.level, e.originalLevel, e.page, e.partCount, e.lineageStart, e.generationStart, e.rankInGeneration,
                 e.printOrder, e.childCount, e.nameOnly, e.detailId, e.rootId, e.lineageOrder, e.measuredExtent,
                 e.columnPosition, e.defaultLineSpacing, e.lineSpacing, e.chartX, e.chartPage,
                 static_cast<int>(e.chartTextBreaks.size()), e.lineageMemoHeight, e.crossReferenceComplete,
                 e.relationClass, e.turnFlag, e.continuation, e.isSplitCopy, e.originChartKind, e.chartGroupId,
                 e.chartSegmentStart, e.chartGroupStart, e.photo1 ? 1 : 0, e.photo2 ? 1 : 0, e.fatherLineHidden,
                 e.counter);
    std::fprintf(out, " links %lld/%lld/%lld/%lld/%lld", IdOf(e.parent), IdOf(e.parentLink), IdOf(e.FirstChild()),
                 IdOf(e.NextSibling()), IdOf(e.nextInChart));
    std::fprintf(out, " lists");
    // Each list is enclosed in parentheses even when empty, so the three keep their places in the
    // line and an entry moving from one list to another shows up.
    for (const std::vector<BookEntry*>* list : {&e.extraParents, &e.mergedEntries, &e.waitList}) {
        std::fprintf(out, " (");
        for (const BookEntry* x : *list) std::fprintf(out, " %lld", IdOf(x));
        std::fprintf(out, " )");
    }
    std::fprintf(out, " partStarts");
    for (std::int32_t v : e.partStarts) std::fprintf(out, " %d", v);
    std::fprintf(out, " positions");
    for (std::int32_t v : e.positions) std::fprintf(out, " %d", v);
    DumpText(out, L"heading", e.heading);
    DumpText(out, L"name", e.displayName);
    DumpText(out, L"body", e.body);
    DumpText(out, L"chart", e.chartText);
    for (const KString& t : e.bookTexts) DumpText(out, L"book", t);
    for (int i = 0; i < e.OwnedTextCount(); ++i) DumpText(out, L"owned", e.ownedTexts[i]);
    DumpText(out, L"branch", e.branchName);
    DumpText(out, L"topBar", e.topBarText);
    DumpText(out, L"zhixia", e.zhixiaText);
    DumpText(out, L"label", e.generationLabel);
    DumpText(out, L"memo", e.lineageMemo);
    DumpText(out, L"search", e.searchText);
    DumpText(out, L"side", e.sideTitle);
    DumpText(out, L"personal", e.personalName);
    for (const KString& t : e.ancestorLines) DumpText(out, L"ancestor", t);
    std::fprintf(out, "\n");
}

// Needs a document whose model is still in memory, since it follows the entries' own links. The
// entries are written in full along Next(); the chart chain repeats only the ids, so a change in
// the chart order alone stays easy to find.
void DumpModel(FILE* out, const wchar_t* file, const BookDocument& doc) {
    std::fprintf(out, "model of %ls\n", file);
    std::fprintf(out,
                 "longestName %d longestHeading %d unprintedAdjust %d unprinted %d merged %u perTable %d "
                 "chartGenerations %d volumeLabelSuppressed %u nameColumnWidth %d catalogues %d turnBack %d\n",
                 doc.longestNameLength, doc.longestHeadingLength, doc.unprintedAdjust, doc.unprintedReported,
                 doc.lineagesMerged, doc.generationsPerTable, doc.chartGenerations, doc.volumeLabelSuppressed,
                 doc.nameColumnWidth, static_cast<int>(doc.catalogues.size()),
                 static_cast<int>(doc.turnBackLinks.size()));
    for (const auto& [id, e] : doc.turnBackLinks) std::fprintf(out, "turnBack %u -> %lld\n", id, IdOf(e));
    // The markup runs come first and the format runs follow without a heading between them. The
    // font is reduced to 1 or 0, as its value is no use in comparing two runs.
    for (const std::vector<FormatRun>* runs : {&doc.markupRuns, &doc.formatRuns})
        for (const FormatRun& r : *runs)
            std::fprintf(out, "run %u-%u flags %X spacing %d colours %lX/%lX font %d\n", r.firstCode, r.lastCode,
                         r.flags, r.lineSpacing, static_cast<unsigned long>(r.backColor),
                         static_cast<unsigned long>(r.textColor), r.font ? 1 : 0);
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) DumpEntry(out, *e);
    std::fprintf(out, "chart order");
    for (const BookEntry* e = doc.firstChartEntry; e; e = e->nextInChart) std::fprintf(out, " %lld", IdOf(e));
    std::fprintf(out, "\n");
}

double ThreadSeconds() {
    FILETIME created, exited, kernel, user;
    // A failed query gives 0, which spoils only the printed processor figure and not the
    // benchmark's result.
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        // A FILETIME counts steps of 100 nanoseconds in two 32-bit halves: 156,250 steps divided
        // by 1e7 are 0.015625 seconds.
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// One model of the whole volume: its seconds (the phases summed), -1 when it failed.
double BuildModel(KDatabase& db, LayoutSettings& settings, const wchar_t* dumpAs) {
    // The source is read and the document made before the clocks start, so neither is part of the
    // time of Run. Each run gets a document of its own.
    BookDocument doc(BookSource::Read(db, L"tblShiBiao", settings), 2, false, true);
    // Has to be set before Run, because the entries are counted and perhaps dumped after it has
    // returned.
    doc.keepModelAfterRun = true;
    KBusyWnd busy;  // not shown: nothing to cancel
    LARGE_INTEGER t0, t1;
    // Kernel and user time of this thread alone: waiting and other processes lengthen the clock's
    // figure but not this one.
    const double cpu0 = ThreadSeconds();
    ::QueryPerformanceCounter(&t0);
    const bool built = doc.Run(false, 2, &busy);
    ::QueryPerformanceCounter(&t1);
    const double cpu = ThreadSeconds() - cpu0;
    // Counting and dumping wait until both clocks have been read, so they add nothing to the
    // figures.
    int entries = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) ++entries;
    // A failed model is not dumped. Benchmark passes a name only when g_dump is open, so the
    // stream needs no test of its own here.
    if (dumpAs && built) DumpModel(g_dump, dumpAs, doc);
    const BookDocument::PhaseTimes& p = doc.phaseTimes;
    std::wprintf(L"model %ls, entries %d, missing %d\n", built ? L"built" : L"FAILED", entries, doc.unprintedReported);
    std::wprintf(L"phases: lineages and copy %.3f s, generate %.3f s, order %.3f s, verify %.3f s, other %.3f s\n",
                 p.lineages, p.generate, p.order, p.verify, p.other);
    std::wprintf(L"  of generate: reading rows %.3f s, composing %.3f s\n", p.read, p.compose);
    std::wprintf(L"Run (tables, model, clean-up) %.3f s, processor %.3f s\n", CounterSeconds(t0, t1), cpu);
    // The reading and composing times are left out of the sum because they lie within generate and
    // would count twice. A real sum is not negative, so -1 can mean failure.
    return built ? p.lineages + p.generate + p.order + p.verify + p.other : -1;
}

// Imports the file once and builds the model g_runs times from that same database, so the runs
// differ only in timing and the fastest is the least disturbed one.
bool Benchmark(const wchar_t* file) {
    KDatabase db;
    std::wstring path;
    LayoutSettings settings;
    // The layout is settled before the import because the linking uses it as well as the model;
    // both have to work with the same settings.
    if (g_style >= 0) {
        LayoutCreationChoices choices;
        choices.genealogyName = L"王氏宗谱";
        choices.styleCode = g_style;
        settings = MakeCreationDefaults(choices);
    }
    if (!ImportIntoFreshGenealogy(file, db, L"kinloom-book-benchmark.ZPD", settings, &path)) return false;
    // Stays -1 until a run succeeds, and a later failure puts it back. Times of 0.42, 0.39 and
    // 0.41 leave 0.39, while a failure in the second run gives -1 although the first was good.
    double best = -1;
    for (int run = 0; run < g_runs; ++run) {
        // Only the first run gets the name, so the dump is the same length whatever --runs says.
        const double model = BuildModel(db, settings, run == 0 && g_dump ? file : nullptr);
        if (model < 0) {
            best = -1;
            break;
        }
        if (best < 0 || model < best) best = model;
    }
    // Closed first, so that no open handle stands in the way of deleting the file.
    db.Close();
    ::DeleteFileW(path.c_str());
    // Printed after a failure too, then as -1.000.
    std::wprintf(L"seconds %.3f\n", best);
    return best >= 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* usage = L"book_model_benchmark [--runs N] [--style CODE] [--dump OUT] FILE.TXT [FILE.TXT ...]";
    // The options; the files' list then starts where the program's name stood.
    int first = 1;
    // Only noted while the options are read and opened afterwards, so a repeated --dump creates
    // just the last file named.
    const wchar_t* dump = nullptr;
    // Every option takes a value, hence the steps of two and the test that first + 1 exists. The
    // first argument that is no option ends the loop and starts the list of files.
    for (; first + 1 < argc; first += 2) {
        // _wtoi gives 0 for text that is no number, so such a value means one run for --runs and
        // style 0 for --style.
        if (std::wcscmp(argv[first], L"--runs") == 0)
            g_runs = std::max(1, _wtoi(argv[first + 1]));
        else if (std::wcscmp(argv[first], L"--style") == 0)
            g_style = std::max(0, _wtoi(argv[first + 1]));
        else if (std::wcscmp(argv[first], L"--dump") == 0)
            dump = argv[first + 1];
        else
            break;
    }
    // Opened before the first import, so a bad path ends the program at once. Binary mode keeps
    // the line feeds as they are written.
    if (dump && !(g_dump = _wfopen(dump, L"wb"))) {
        std::fwprintf(stderr, L"cannot write %ls\n", dump);
        return 2;
    }
    // RunOverFiles skips element 0, so it gets the argument before the first file in that place.
    // For "--runs 3 a.txt b.txt" argc is 5 and first is 3: the count passed is 3 and a.txt is
    // element 1. Without files the count is 1 and the usage is printed.
    const int result = RunOverFiles(argc - first + 1, argv + first - 1, usage, Benchmark);
    if (g_dump) std::fclose(g_dump);
    return result;
}
