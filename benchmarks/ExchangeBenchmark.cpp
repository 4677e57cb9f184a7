// exchange_benchmark FILE.TXT: imports a genealogy text file (UTF-16, one
// person a line, the generation in 【】 at its start) the way import_benchmark
// does (not timed), then times the export of its volume to an exchange
// document with father links, and the import of every record of that
// document into a fresh genealogy of the same project key by the import
// window's own code (the window stays hidden): the persons with their
// subtrees, their removal from the document and the imported-records tree.
// Prints each figure and last "seconds S" for the export and the import.
#include "benchmarks/GenealogyTextImport.h"
#include "framework/KDatabase.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageSeam.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "shell/ImportForm.h"
#include "shell/ZpExport.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/LayoutSettingsStore.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/ParseErrors.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/WideText.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring g_document;

BOOL WINAPI ChooseDocument(OPENFILENAMEW* ofn) {
    std::wcsncpy(ofn->lpstrFile, g_document.c_str(), ofn->nMaxFile);
    return TRUE;
}

// A genealogy made as the benchmarks make one, opened as the session sees it.
bool OpenBenchmarkSession(GenealogySession& session, const wchar_t* file, LayoutSettings& settings) {
    std::wstring path;
    if (!CreateBenchmarkGenealogy(session.database, file, &path, &settings)) return false;
    LoadLayoutSettings(session.database, session.layout);
    session.name = L"王氏宗谱";
    session.surname = L"王";
    session.personTable = L"tblShiBiao";
    session.lineageTable = L"tblShiXi";
    session.lineageColumn = L"sb_sxid";
    session.path = path.c_str();
    return true;
}

// Parses, links and inserts the lines in one transaction.
bool ImportLines(GenealogySession& session, const std::vector<std::wstring>& lines, int* inserted) {
    BenchmarkLinking linking(session.database, session.layout);
    const bool began = session.database.BeginTransaction();
    *inserted = ImportGenealogyLines(linking.context, lines).inserted;
    return session.database.CommitTransaction(began);
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) { return CounterSeconds(a, b); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: exchange_benchmark FILE.TXT\n");
        return 2;
    }
    std::vector<std::wstring> lines;
    if (!ReadGenealogyLines(argv[1], lines)) {
        std::fwprintf(stderr, L"cannot read %ls\n", argv[1]);
        return 1;
    }
    KDatabase::ConfigureEngine();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::LoadLibraryW(L"Msftedit.dll");
    LayoutCreationChoices wizard;
    wizard.genealogyName = L"王氏宗谱";
    LayoutSettings settings = MakeCreationDefaults(wizard);

    GenealogySession source;
    int persons = 0;
    if (!OpenBenchmarkSession(source, L"kinloom-exchange-source.ZPD", settings) ||
        !ImportLines(source, lines, &persons)) {
        std::fwprintf(stderr, L"cannot import the text file\n");
        return 1;
    }
    std::wprintf(L"persons in the source genealogy: %d\n", persons);

    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    g_document = std::wstring(folder) + L"kinloom-exchange-benchmark.ZP";
    ::DeleteFileW(g_document.c_str());
    ZpExportChoice choice;
    choice.path = g_document;
    choice.volumes = {2};
    choice.fatherLinks = true;
    LARGE_INTEGER t0, t1, t2, t3;
    ::QueryPerformanceCounter(&t0);
    const ZpExportOutcome exported = ExportToZpDocument(source, choice);
    ::QueryPerformanceCounter(&t1);
    if (exported != ZpExportOutcome::Exported) {
        std::fwprintf(stderr, L"the export failed\n");
        return 1;
    }
    std::wprintf(L"export with father links: %.2f s\n", Seconds(t0, t1));
    source.Reset();

    // The fresh genealogy holds the clan's founders, as a new genealogy holds its founder.
    std::vector<std::wstring> founders;
    for (const std::wstring& line : lines) {
        const size_t close = line.find(L'】');
        KString text(close == std::wstring::npos ? line.c_str() : line.c_str() + close + 1);
        PersonRecord r;
        GenealogyTextEngine engine;
        if (!engine.ParseEntry(text, &r, false) && engine.GetErrorCode() == kErrNoFather) founders.push_back(line);
    }
    GenealogySession target;
    int founded = 0;
    if (!OpenBenchmarkSession(target, L"kinloom-exchange-target.ZPD", settings) ||
        !ImportLines(target, founders, &founded)) {
        std::fwprintf(stderr, L"cannot make the target genealogy\n");
        return 1;
    }

    // The import window's form, hidden, driven as its buttons drive it.
    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    int messages = 0;
    KScopedMessageBoxResponder answers([&](const KMessageBoxRequest& r) {
        if (++messages <= 5) std::fwprintf(stderr, L"message: %ls\n", r.text);
        return IDOK;
    });
    KeepEnteredAnswers keep;
    ImportForm::SetLinkingDialogs(&keep);
    KFileDialogCalls calls;
    calls.getOpenFileName = ChooseDocument;
    SetFileDialogCalls(&calls);
    int imported = 0;
    {
        ImportForm form(target);
        if (!host || !form.Create(host)) {
            std::fwprintf(stderr, L"cannot make the import form\n");
            return 1;
        }
        form.ChooseFile();
        if (!form.HasDocument()) {
            std::fwprintf(stderr, L"the document did not open\n");
            return 1;
        }
        form.MarkAll();
        ::QueryPerformanceCounter(&t2);
        form.ImportSelected();
        ::QueryPerformanceCounter(&t3);
        imported = target.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]") - founded;
        std::wprintf(
            L"import of the document's records: %d persons (%d founders were there), %.2f s, document %ls\n", imported,
            founded, Seconds(t2, t3),
            ::GetFileAttributesW(g_document.c_str()) == INVALID_FILE_ATTRIBUTES ? L"emptied and deleted" : L"left");
        form.DestroyWindow();
    }
    SetFileDialogCalls(nullptr);
    ImportForm::SetLinkingDialogs(nullptr);
    ::DestroyWindow(host);
    LinkingContext check = LinkingContext::Read(target.database, L"tblShiBiao", target.layout);
    const std::vector<std::wstring> faults = CheckVolumeInvariants(check);
    std::wprintf(L"invariant check: %ls; messages: %d\n", faults.empty() ? L"clean" : faults.front().c_str(), messages);
    std::wprintf(L"seconds %.2f\n", Seconds(t0, t1) + Seconds(t2, t3));
    return imported + founded == persons ? 0 : 1;
}
