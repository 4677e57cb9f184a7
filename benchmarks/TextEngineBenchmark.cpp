// Parses 20,000 realistic genealogy texts, then parses them again and writes
// each as a row of a fresh genealogy's person table in one transaction, and
// prints persons per second for both.
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "framework/KTransaction.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/SampleGenealogyText.h"
#include "textengine/detail/WideText.h"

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
    texts.reserve(kPersons);
    for (int i = 0; i < kPersons; ++i) texts.push_back(samples.Next());

    LARGE_INTEGER t0, t1, t2;
    ::QueryPerformanceCounter(&t0);
    int parsed = 0;
    for (const std::wstring& t : texts) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(t);
        parsed += engine.ParseEntry(text, &r, false);
    }
    ::QueryPerformanceCounter(&t1);

    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"kinloom-benchmark.ZPD";
    ::DeleteFileW(path.c_str());
    KDatabase db;
    NewGenealogyRows rows;
    rows.surname = L"王";
    rows.name = L"王氏宗谱";
    if (!CreateGenealogyDatabase(db, path.c_str(), nullptr, 0, rows)) {
        std::fwprintf(stderr, L"cannot create the benchmark genealogy\n");
        return 1;
    }
    LARGE_INTEGER w0;
    ::QueryPerformanceCounter(&w0);
    KTransaction unit(db);
    int written = 0;
    for (const std::wstring& t : texts) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(t);
        if (engine.ParseEntry(text, &r, false) && engine.InsertPersonRow(&db, &r) > 0) ++written;
    }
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
