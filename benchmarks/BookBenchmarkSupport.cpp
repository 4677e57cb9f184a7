/*
 * Reads a genealogy text file, creates a database and imports the lines in one transaction,
 * leaving the database open for the caller to measure. RunOverFiles sets up the database engine
 * once and then passes each file argument to the given benchmark.
 */
#include "benchmarks/BookBenchmarkSupport.h"

#include "benchmarks/GenealogyTextImport.h"
#include "framework/KDatabase.h"
#include "framework/KWin32.h"

#include <cstdio>
#include <vector>

bool ImportIntoFreshGenealogy(const wchar_t* file, KDatabase& db, const wchar_t* fileName, LayoutSettings& settings,
                              std::wstring* path) {
    std::vector<std::wstring> lines;
    if (!ReadGenealogyLines(file, lines)) {
        std::fwprintf(stderr, L"cannot read %ls\n", file);
        return false;
    }
    if (!CreateBenchmarkGenealogy(db, fileName, path)) return false;
    BenchmarkLinking linking(db, settings);
    const bool began = db.BeginTransaction();
    const GenealogyImportResult imported = ImportGenealogyLines(linking.context, lines);
    if (!db.CommitTransaction(began)) {
        std::fwprintf(stderr, L"the import could not be committed\n");
        return false;
    }
    std::wprintf(L"%ls: persons %d\n", file, imported.inserted);
    return true;
}

int RunOverFiles(int argc, wchar_t** argv, const wchar_t* usage, bool (*benchmark)(const wchar_t* file)) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: %ls\n", usage);
        return 2;
    }
    KDatabase::ConfigureEngine();
    bool ok = true;
    // The call stands before "&& ok", so a file that fails does not keep the later ones from
    // running.
    for (int i = 1; i < argc; ++i) ok = benchmark(argv[i]) && ok;
    return ok ? 0 : 1;
}
