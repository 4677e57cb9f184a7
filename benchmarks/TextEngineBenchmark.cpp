// Parses 20,000 realistic genealogy texts, then parses them again and writes
// each as a row of a fresh genealogy's person table in one transaction, and
// prints persons per second for both.
#include "benchmarks/GenealogyTextImport.h"
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "framework/KTransaction.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/SampleGenealogyText.h"
#include "textengine/WideText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int wmain() {
    constexpr int kPersons = 20000;
    SampleGenealogyText samples(7u);
    std::vector<std::wstring> texts;
    // All texts are made before the clock starts, so that making them is in neither figure.
    texts.reserve(kPersons);
    for (int i = 0; i < kPersons; ++i) texts.push_back(samples.Next());

    LARGE_INTEGER t0, t1, t2;
    ::QueryPerformanceCounter(&t0);
    int parsed = 0;
    for (const std::wstring& t : texts) {
        // A new engine and record for every text keep one person's parse from touching the next;
        // their construction and the string conversion are part of the measured time.
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(t);
        parsed += engine.ParseEntry(text, &r, false);
    }
    ::QueryPerformanceCounter(&t1);

    KDatabase db;
    std::wstring path;
    if (!CreateBenchmarkGenealogy(db, L"kinloom-benchmark.ZPD", &path)) return 1;
    // The second clock starts only now, so that creating the genealogy is left out of the
    // parse-plus-write figure.
    LARGE_INTEGER w0;
    ::QueryPerformanceCounter(&w0);
    KTransaction unit(db);
    int written = 0;
    for (const std::wstring& t : texts) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(t);
        // The text is parsed again here, so the difference between the two times is the cost of
        // writing. A person counts as written only when the insert returns a positive number.
        if (engine.ParseEntry(text, &r, false) && engine.InsertPersonRow(&db, &r) > 0) ++written;
    }
    // The commit is inside the measured time. If it fails no row was kept, so the count falls to 0
    // and the exit code becomes 1.
    if (!unit.Commit()) written = 0;
    ::QueryPerformanceCounter(&t2);
    db.Close();
    ::DeleteFileW(path.c_str());

    const double parseSeconds = Seconds(t0, t1);
    const double writeSeconds = Seconds(w0, t2);
    std::wprintf(L"texts: %d, parsed: %d, written: %d\n", kPersons, parsed, written);
    std::wprintf(L"parse alone:       %.0f persons/s (%.3f s)\n", kPersons / parseSeconds, parseSeconds);
    std::wprintf(L"parse plus write:  %.0f persons/s (%.3f s, one transaction)\n", kPersons / writeSeconds,
                 writeSeconds);
    return parsed == kPersons && written == kPersons ? 0 : 1;
}
