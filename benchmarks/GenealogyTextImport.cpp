/*
 * Makes fresh genealogy databases for the benchmarks and turns UTF-16 text into linked person
 * rows, timing parsing, insertion and the print order apart. A caller creates the genealogy, reads
 * the lines and hands them over with a linking context. A line with a usable generation mark is
 * parsed and inserted under its father, or parsed again as a root when it names none. The inserts
 * share one batch, which is finished after the last line.
 */
#include "benchmarks/GenealogyTextImport.h"

#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/PrintOrder.h"
#include "textengine/WideText.h"

#include <cstdio>

bool CreateBenchmarkGenealogy(KDatabase& db, const wchar_t* fileName, std::wstring* path,
                              const LayoutSettings* settings) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    *path = std::wstring(folder) + fileName;
    ::DeleteFileW(path->c_str());
    NewGenealogyRows rows;
    rows.surname = L"王";
    rows.name = L"王氏宗谱";
    // Without settings the layout fields keep the values NewGenealogyRows starts with.
    if (settings) {
        rows.layoutSettings = settings->Data();
        rows.layoutSettingsSize = int(settings->Size());
    }
    if (!CreateGenealogyDatabase(db, path->c_str(), nullptr, 0, rows)) {
        std::fwprintf(stderr, L"cannot create the benchmark genealogy\n");
        return false;
    }
    return true;
}

double CounterSeconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

bool ReadGenealogyLines(const wchar_t* path, std::vector<std::wstring>& lines) {
    // Binary mode matters: text mode would translate single bytes and break the UTF-16 pairs.
    FILE* f = _wfopen(path, L"rb");
    if (!f) return false;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    // Without the mark FF FE reading starts at byte 0, and the bytes are still taken as
    // little-endian.
    size_t i = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE
                   ? 2
                   : 0;
    std::wstring line;
    // Needs two bytes per turn, so an odd last byte is ignored. The bytes 10 30 give 0x3010, the
    // opening 【.
    for (; i + 1 < bytes.size(); i += 2) {
        const wchar_t c =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == L'\n' || c == L'\r') {
            // Blank lines are dropped, which also makes CR LF count as one line end.
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line may lack a line end.
    if (!line.empty()) lines.push_back(line);
    return true;
}

namespace {

// The generation in 【】 at the start of the line (digits or Chinese numerals),
// the rest of the line through text; -1 without the mark.
int SplitGeneration(const std::wstring& line, std::wstring& text) {
    // On -1 the text is left untouched.
    if (line.empty() || line[0] != L'【') return -1;
    const size_t close = line.find(L'】');
    if (close == std::wstring::npos) return -1;
    const std::wstring mark = line.substr(1, close - 1);
    text = line.substr(close + 1);
    int value = 0;
    // An empty mark, or one with any character that is not a digit, goes whole to ChineseToNumber.
    // Half-width and full-width digits may mix: 【１2】 runs through 1 to 12.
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

}  // namespace

GenealogyImportResult ImportGenealogyLines(LinkingContext& context, const std::vector<std::wstring>& lines) {
    GenealogyImportResult result;
    int& inserted = result.inserted;
    int& unmarked = result.unmarked;
    double& parseSeconds = result.parseSeconds;
    double& insertSeconds = result.insertSeconds;
    std::map<int, int>& failures = result.failures;
    {
        // The batch spans the whole loop, and the enclosing block ends it before the result is
        // returned.
        PersonInsertBatch batch(context);
        for (const std::wstring& line : lines) {
            std::wstring body;
            const int generation = SplitGeneration(line, body);
            // A mark that reads as 0 or less is counted as unmarked too.
            if (generation < 1) {
                ++unmarked;
                continue;
            }
            // A new engine for each line, so its error code speaks of this line alone.
            GenealogyTextEngine engine;
            PersonRecord r;
            KString text = ToKString(body);
            int id = -1;
            LARGE_INTEGER p0, p1, p2;
            ::QueryPerformanceCounter(&p0);
            const bool parsedWithFather = engine.ParseEntry(text, &r, false) != 0;
            ::QueryPerformanceCounter(&p1);
            parseSeconds += CounterSeconds(p0, p1);
            if (parsedWithFather) {
                id = engine.InsertPerson(context, &r, -1, 0, 0, true, generation, 0, 0);
                ::QueryPerformanceCounter(&p2);
                insertSeconds += CounterSeconds(p1, p2);
            } else if (engine.GetErrorCode() == kErrNoFather) {
                // A person without a father in the text: a root of the genealogy.
                KString again = ToKString(body);
                GenealogyTextEngine root;
                if (root.ParseEntry(again, &r, true)) {
                    // Set after the parse and before the insert: a root carries its generation in
                    // the record, while the call itself passes -1 for it.
                    r.sb_fuid = -1;
                    r.sb_shi = static_cast<std::int16_t>(generation);
                    r.sb_bei = -1;
                    r.sb_yxid = -1;
                    id = root.InsertPerson(context, &r, -1, 0, 0, false, -1, 0, 0);
                }
                // The failure is counted under the root engine's code. The first engine still
                // holds kErrNoFather, so the check below does not count the line again.
                if (id < 0) ++failures[root.GetErrorCode()];
            }
            if (id > 0)
                ++inserted;
            else if (engine.GetErrorCode() != kErrNoFather)
                ++failures[engine.GetErrorCode()];
        }
        LARGE_INTEGER f0, f1;
        ::QueryPerformanceCounter(&f0);
        // Failure here is only reported on stderr; the counts and times are returned all the same.
        if (!batch.Finish()) std::fwprintf(stderr, L"the print order could not be written\n");
        ::QueryPerformanceCounter(&f1);
        result.printOrderSeconds = CounterSeconds(f0, f1);
    }
    return result;
}
