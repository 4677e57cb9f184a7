// import_benchmark FILE.TXT: reads a genealogy text file (UTF-16, one person a
// line, the generation in 【】 at its start) and, in one transaction, parses,
// links and inserts every line into a fresh genealogy the way the import of
// marked lines does (InsertPerson within a PersonInsertBatch). Prints the
// persons, how many were linked to a father, the result of the invariant
// check, and last "seconds S" for the whole parse, link and write.
#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PrintOrder.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/detail/WideText.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

bool ReadLines(const wchar_t* path, std::vector<std::wstring>& lines) {
    FILE* f = _wfopen(path, L"rb");
    if (!f) return false;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    size_t i = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE
                   ? 2
                   : 0;
    std::wstring line;
    for (; i + 1 < bytes.size(); i += 2) {
        const wchar_t c =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == L'\n' || c == L'\r') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

// The generation in 【】 at the start of the line (digits or Chinese numerals),
// the rest of the line through text; -1 without the mark.
int SplitGeneration(const std::wstring& line, std::wstring& text) {
    if (line.empty() || line[0] != L'【') return -1;
    const size_t close = line.find(L'】');
    if (close == std::wstring::npos) return -1;
    const std::wstring mark = line.substr(1, close - 1);
    text = line.substr(close + 1);
    int value = 0;
    bool digits = !mark.empty();
    for (wchar_t c : mark) {
        if (c >= L'0' && c <= L'9')
            value = value * 10 + (c - L'0');
        else if (c >= L'０' && c <= L'９')
            value = value * 10 + (c - L'０');
        else
            digits = false;
    }
    return digits ? value : ChineseToNumber(mark.c_str());
}

// The answers of a user who keeps what the text says: every rank question is
// answered No with "do not ask again" ticked, every choice cancelled.
class KeepEnteredAnswers : public LinkingDialogs {
public:
    int ChooseFather(const LinkingContext&, const PersonRecord&, int, int, int) override { return 0; }
    bool RenameChild(const LinkingContext&, int, PersonRecord*) override { return false; }
    int BindSameName(const LinkingContext&, const std::vector<FatherCandidate>&, const PersonRecord&) override {
        return 0;
    }
    int ChooseFatherLineage(const LinkingContext&, const std::vector<FatherCandidate>&, const PersonRecord&,
                            int*) override {
        return 0;
    }
    SiblingRankAnswer AskSiblingRank(const wchar_t*, bool* remember) override {
        *remember = true;
        return SiblingRankAnswer::kNo;
    }
    void Warn(const wchar_t*) override {}
    bool AskHonorific(const wchar_t*) override { return false; }
    int CorrectLineage(const LinkingContext&, const std::vector<FatherCandidate>&, const PersonRecord&) override {
        return 0;
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: import_benchmark FILE.TXT\n");
        return 2;
    }
    std::vector<std::wstring> lines;
    if (!ReadLines(argv[1], lines)) {
        std::fwprintf(stderr, L"cannot read %ls\n", argv[1]);
        return 1;
    }
    KDatabase::ConfigureEngine();
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"kinloom-import-benchmark.ZPD";
    ::DeleteFileW(path.c_str());
    KDatabase db;
    NewGenealogyRows rows;
    rows.surname = L"王";
    rows.name = L"王氏宗谱";
    if (!CreateGenealogyDatabase(db, path.c_str(), nullptr, 0, rows)) {
        std::fwprintf(stderr, L"cannot create the benchmark genealogy\n");
        return 1;
    }
    const LayoutSettings settings;
    LinkingContext context = LinkingContext::Read(db, L"tblShiBiao", settings);
    BlockLineageAssigner lineages(context);
    context.lineages = &lineages;
    KeepEnteredAnswers answers;
    context.dialogs = &answers;

    LARGE_INTEGER t0, t1, t2;
    ::QueryPerformanceCounter(&t0);
    const bool began = db.BeginTransaction();
    int inserted = 0, unmarked = 0;
    double parseSeconds = 0, insertSeconds = 0;
    std::map<int, int> failures;  // error code -> lines
    {
        PersonInsertBatch batch(context);
        for (const std::wstring& line : lines) {
            std::wstring body;
            const int generation = SplitGeneration(line, body);
            if (generation < 1) {
                ++unmarked;
                continue;
            }
            GenealogyTextEngine engine;
            PersonRecord r;
            KString text = ToKString(body);
            int id = -1;
            LARGE_INTEGER p0, p1, p2;
            ::QueryPerformanceCounter(&p0);
            const bool parsedWithFather = engine.ParseEntry(text, &r, false) != 0;
            ::QueryPerformanceCounter(&p1);
            parseSeconds += Seconds(p0, p1);
            if (parsedWithFather) {
                id = engine.InsertPerson(context, &r, -1, 0, 0, true, generation, 0, 0);
                ::QueryPerformanceCounter(&p2);
                insertSeconds += Seconds(p1, p2);
            } else if (engine.GetErrorCode() == kErrNoFather) {
                // A person without a father in the text: a root of the genealogy.
                KString again = ToKString(body);
                GenealogyTextEngine root;
                if (root.ParseEntry(again, &r, true)) {
                    r.sb_fuid = -1;
                    r.sb_shi = static_cast<std::int16_t>(generation);
                    r.sb_bei = -1;
                    r.sb_yxid = -1;
                    id = root.InsertPerson(context, &r, -1, 0, 0, false, -1, 0, 0);
                }
                if (id < 0) ++failures[root.GetErrorCode()];
            }
            if (id > 0)
                ++inserted;
            else if (engine.GetErrorCode() != kErrNoFather)
                ++failures[engine.GetErrorCode()];
        }
        LARGE_INTEGER f0, f1;
        ::QueryPerformanceCounter(&f0);
        if (!batch.Finish()) std::fwprintf(stderr, L"the print order could not be written\n");
        ::QueryPerformanceCounter(&f1);
        std::wprintf(L"parse %.2f s, link and insert %.2f s, print order %.2f s\n", parseSeconds, insertSeconds,
                     Seconds(f0, f1));
    }
    ::QueryPerformanceCounter(&t1);
    if (!db.CommitTransaction(began)) {
        std::fwprintf(stderr, L"the import could not be committed\n");
        return 1;
    }
    ::QueryPerformanceCounter(&t2);
    const int linked = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_fuid<>-1");
    const std::vector<std::wstring> faults = CheckVolumeInvariants(context);
    std::wprintf(L"lines %d, persons %d, linked to a father %d, not inserted %d, without a generation mark %d\n",
                 static_cast<int>(lines.size()), inserted, linked, static_cast<int>(lines.size()) - inserted - unmarked,
                 unmarked);
    for (const auto& [code, count] : failures) std::wprintf(L"  error %d: %d lines\n", code, count);
    std::wprintf(L"invariants: %ls\n", faults.empty() ? L"sound" : JoinInvariantFaults(faults).c_str());
    std::wprintf(L"parse, link and insert %.2f s, commit %.2f s, %.0f persons/s\n", Seconds(t0, t1), Seconds(t1, t2),
                 inserted / Seconds(t0, t2));
    db.Close();
    ::DeleteFileW(path.c_str());
    std::wprintf(L"seconds %.2f\n", Seconds(t0, t2));
    return 0;
}
