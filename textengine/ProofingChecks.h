#pragma once
// The checks of automatic proof-reading: each person record of the current
// volume is judged against its father's record, its children's records, its
// own heir sentences and its dates, and every finding goes as one problem row
// to a sink (the proofing form, or a plain collector).
//
// Invariants:
//  1. A problem code names one kind of finding for one person: the same code
//     for the same person always means the same finding, which is what lets a
//     code be ignored for good through the person's skip list (sb_skiperrors,
//     16-bit little-endian codes). A code in the skip list never reaches the
//     sink.
//  2. The checks read the record as the person cache holds it (placeholders
//     expanded, life dates read); fathers, detail records and birth fathers
//     are read from the table and expanded the same way. Every name goes to
//     the database as a bound parameter and into a pattern only escaped.
//  3. Nothing is written but the repair of a summary entry's detail link that
//     names no row. A detail link is followed at most once per record, so two
//     entries whose links name each other cannot hold a check.
#include "textengine/LifeDates.h"
#include "textengine/LinkingContext.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class KBuffer;
class KProgressDlg;
struct PersonCacheEntry;
struct PersonRecord;

// The groups of the problem list, in their order.
enum ProblemGroup : int {
    kProblemMissingRecord = 0,
    kProblemNotNamedByFather = 1,
    kProblemHeirKindsMixed = 2,  // no check reports into it
    kProblemBirthFatherUnknown = 3,
    kProblemTooYoung = 4,
    kProblemTooOld = 5,
    kProblemCoupleAgeGap = 6,
    kProblemLifeSpan = 7,
    kProblemSpouseDates = 8,
    kProblemParentDates = 9,
    kProblemDateFormat = 10,
    kProblemGanzhiWrong = 11,
    kProblemGanzhiMissing = 12,
    kProblemEraAmbiguous = 13,
};
constexpr int kProblemGroupCount = 14;
// The group's header in the list.
const wchar_t* ProblemGroupCaption(int group);

// What one row of the problem list carries.
struct ProblemRow {
    std::wstring checkedText;   // the date text whose check gave the row, else empty
    int proposedRelation = -1;  // for codes 1701-1731: the relation the father's record names
    int person = -1;            // sb_id of the checked record
    int father = -1;            // its sb_fuid
    int detail = -1;            // sb_id of the father's detail record read instead of the father
    int volume = 0;             // bkid of the record's lineage's volume
    std::uint16_t code = 0;
    std::uint16_t marked = 0;  // chosen for printing
};

class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    // True when a row was added (or an old one rewritten).
    virtual bool AddProblem(int group, const ProblemRow& row, const std::wstring& message) = 0;
};

struct ProofingOptions {
    bool requireGanzhi = false;          // 检查是否录入了干支
    bool checkBirthFatherNotes = false;  // 检查生父下有没有注明出嗣
};

// The skip list of a blob of 16-bit little-endian codes (an odd last byte is
// no code).
std::vector<std::uint16_t> SkipListOf(const void* bytes, int count);
// The blob with the code appended.
[[nodiscard]] bool AppendSkipCode(KBuffer& blob, std::uint16_t code);

// The pattern that finds a stored name in one of a father's child lists: the
// escaped name, a final marker G or Z optional, an optional note （…） and,
// for a daughter, what follows 适, 盟 or 嫁, between slashes.
std::wstring BuildChildNamePattern(const std::wstring& storedName, bool daughter);

// A fault of a birth or death date text (the text after its keyword, the
// year the date parser read from it): the group, the code's offset from the
// date's base (1-12) and the message; nothing when the text passes.
struct DateTextFault {
    int group;
    int offset;
    std::wstring message;
};
std::optional<DateTextFault> JudgeDateText(const std::wstring& text, int year, bool requireGanzhi);

class ProofingChecks {
public:
    ProofingChecks(const LinkingContext& context, ProblemSink& sink, const ProofingOptions& options = {});
    ProofingChecks(const ProofingChecks&) = delete;
    ProofingChecks& operator=(const ProofingChecks&) = delete;

    void SetOptions(const ProofingOptions& options) { m_options = options; }
    // Runs every check on the record; codes of the skip list are dropped.
    void CheckRecord(const PersonCacheEntry& entry, const std::vector<std::uint16_t>& skipList);

    // The relation under which the father's record names the person of that
    // name and relation code; -1 when it names him nowhere.
    static int InferRelationFromFather(const PersonRecord& father, int ownCode, const std::wstring& pattern);

private:
    struct ParentDates {
        LifeDates father;
        SpouseList spouses;
    };

    bool Report(int group, int code, const std::wstring& message, int proposedRelation = -1);
    int VolumeOfRecord();
    bool ReadExpanded(int id, PersonRecord& out);

    void CheckDateEras();
    std::optional<ParentDates> CheckFatherRelation();
    void ReportRelationMismatch(int relationCase, unsigned message, const PersonRecord& holder,
                                const std::wstring& pattern);
    bool FollowDetailLink(PersonRecord& holder, std::set<int>& visited);
    std::optional<ParentDates> DatesOf(const PersonRecord& holder);
    void CheckLifeSpans(const std::optional<ParentDates>& parents);
    void CheckDateText(const std::wstring& text, int year, int base);
    void CheckChildRecords();
    void CheckListedChildren(const std::wstring& list, int base, const wchar_t* word);
    bool HasChildRecord(const std::wstring& name);
    void CheckHeirSentences();
    bool BirthFatherTellsOfHeir(const std::wstring& birthFather, const std::wstring& heir, int relationCode);

    const LinkingContext& m_context;
    ProblemSink& m_sink;
    ProofingOptions m_options;
    std::wstring m_table;  // quoted
    const PersonCacheEntry* m_entry = nullptr;
    const std::vector<std::uint16_t>* m_skip = nullptr;
    int m_detailId = -1;
    int m_volume = 0;
    bool m_volumeRead = false;
    std::wstring m_checkedText;
};

// Runs the checks over every row of the context's person table, in table
// order, after loading the person cache (a hold taken and released here; the
// cache stays loaded while another holder keeps it). The progress dialog, when
// given, gets the range of the rows and is stepped once a row; a cancel ends
// the run with the rows found so far. False when the rows could not be read
// or the run was cancelled.
bool AnalyseVolume(const LinkingContext& context, const ProofingOptions& options, ProblemSink& sink,
                   KProgressDlg* progress = nullptr);
