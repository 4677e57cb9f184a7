#pragma once
// The import of a genealogy text file as the benchmarks do it: UTF-16 lines,
// one person a line with its generation in 【】 at the start, parsed, linked
// and inserted into a genealogy within one PersonInsertBatch, by a user who
// keeps what the text says.
#include "lineage/LineageTitles.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"

#include <map>
#include <string>
#include <vector>

class KDatabase;
class LayoutSettings;

// A fresh genealogy 王氏宗谱 (surname 王) in the user's temporary folder under
// the file name (an older file of that name is deleted); its path in *path.
// The layout settings, when given, are stored in it as the wizard stores its
// own. False, with a message on stderr, when it cannot be created.
bool CreateBenchmarkGenealogy(KDatabase& db, const wchar_t* fileName, std::wstring* path,
                              const LayoutSettings* settings = nullptr);

// The lines of a UTF-16 file (a byte-order mark is skipped); false when it cannot be read.
bool ReadGenealogyLines(const wchar_t* path, std::vector<std::wstring>& lines);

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

// The linking context of the person table tblShiBiao with the real lineage
// assignment and the answers of a user who keeps what the text says.
struct BenchmarkLinking {
    BenchmarkLinking(KDatabase& db, LayoutSettings& settings)
        : context(LinkingContext::Read(db, L"tblShiBiao", settings)), lineages(context) {
        context.lineages = &lineages;
        context.dialogs = &answers;
    }
    LinkingContext context;
    BlockLineageAssigner lineages;
    KeepEnteredAnswers answers;
};

struct GenealogyImportResult {
    int inserted = 0;
    int unmarked = 0;             // lines without a generation mark
    std::map<int, int> failures;  // error code -> lines
    double parseSeconds = 0, insertSeconds = 0, printOrderSeconds = 0;
    bool printOrderWritten = false;
};

// Parses, links and inserts every line (the caller holds the transaction and
// has set the context's dialogs and lineage assigner).
GenealogyImportResult ImportGenealogyLines(LinkingContext& context, const std::vector<std::wstring>& lines);

// Seconds between two performance-counter readings.
double CounterSeconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
