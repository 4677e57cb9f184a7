#pragma once
// GenealogyTextEngine: reads one person's genealogy text (谱文) into a
// PersonRecord and reports precisely what is wrong when it cannot.
//
// Invariants:
//  1. The engine holds one error code (ParseErrorCode), 0 when made. A failing
//     operation sets it and returns a failed result; nothing ever clears it, so
//     a successful parse may leave a warning (a field given twice) set.
//  2. ParseEntry resets the record first; on failure the record holds what was
//     filled before the failure and the caller discards it.
//  3. sb_text keeps the free text with every child clause and heir name
//     replaced by a placeholder: <n> {n} for the n-th sons' and daughters'
//     clause, YANGZI ... TIAONV for special clauses, #n# *n* !n! @n@ $n$ for
//     heirs of heir sentences. Each special token stands at most once.
#include "framework/KString.h"
#include "textengine/ParseErrors.h"
#include "textengine/PersonRecord.h"

#include <optional>
#include <string>

class KBuffer;
class KDatabase;
class KTransaction;
struct LinkingContext;

class GenealogyTextEngine {
public:
    int GetErrorCode() const { return m_code; }
    void SetErrorCode(int code) { m_code = code; }

    // 1 on success, 0 with the code set. The text is consumed during the parse.
    int ParseEntry(KString& text, PersonRecord* out, bool noFather);
    // The child, heir and free-text part; stores sb_text, sb_detail (-1) and sb_bx.
    int ParseRemainder(KString& text, PersonRecord* out);

    // 1 when the record fits the widths of the printed book, 0 with the code set.
    int ValidatePersonRecord(const PersonRecord& r, bool withFather);
    // Writes a parsed record as a new row of the person table; the new sb_id,
    // or -1 with the code set. Splits off the bracketed second name and sets sb_shixu.
    // table: the current person table of the open genealogy.
    int InsertPersonRow(KDatabase* db, PersonRecord* r, const wchar_t* table = L"tblShiBiao");

    // ---- linking and inserting (LinkingContext.h; the dialogs through its seam) ----
    // Links the person to the father (fatherId -1: searched by the father's
    // name) and sets sb_fuid, sb_shi and sb_fu; may correct sb_bei and mark
    // sb_min. False with the code set, or after a cancelled question.
    bool FindFather(const LinkingContext& context, PersonRecord* person, int fatherId, int volumeA, int volumeB,
                    int generation);
    // The father id, -1 when no candidate exists, 0 on cancel or failure.
    int PickFatherCandidate(const LinkingContext& context, PersonRecord* person, int volumeA, int volumeB);
    bool CheckFatherLineage(const LinkingContext& context, int oldLineage, int fatherId, int step);
    bool CheckOldLineageRange(const LinkingContext& context, int oldLineage, int generation);
    // Writes the person as a new row linked to the father, in the print
    // order, counted in the father and the lineage: one unit of work (a
    // transaction, or a savepoint inside the caller's) that either completes
    // or leaves the database as it was, the father's list entries the search
    // completed included. What the user confirmed in a dialog of the search
    // before the unit began (an edit of a candidate, a renamed list entry) is
    // the user's own and is kept. The new sb_id, or -1 with the code set (or
    // after a cancelled question).
    int InsertPerson(const LinkingContext& context, PersonRecord* person, int fatherId, int volumeA, int volumeB,
                     bool link, int generation, int printOrder, int volumeId);
    // A partial text: a placeholder 失讳 for every generation missing between
    // the elder and the person, then the person, all in one unit.
    int InsertPartialText(const LinkingContext& context, PersonRecord* person, int elderGeneration, int elderOldLineage,
                          int elderId, int generation, int oldLineage, short relationCode, const KBuffer& photo1,
                          const KBuffer& photo2, int volumeA, int volumeB, int volumeId);

    // Shows the current code's text in the framework's message box (warning
    // icon, OK, the application title); nothing for a code without text. The
    // code stays as it is.
    void ShowParseError() const;

private:
    bool ParseFields(std::wstring& text, PersonRecord* out);
    bool ParseRemainderText(std::wstring& text, PersonRecord* out);
    bool StoreField(int id, const std::wstring& value, PersonRecord* out);
    bool SetFieldOnce(KString& field, const std::wstring& value, int emptyCode, int differentCode);
    int ParseChildList(const std::wstring& text, int pos, bool daughters, KString& list);
    bool ParseClauses(std::wstring& text, const wchar_t* word, KString* lists, wchar_t open, wchar_t close,
                      bool daughters, int tooManyCode);
    bool ParseSpecialChildren(std::wstring& text, const wchar_t* word, KString& list, const wchar_t* token, int code);
    int TagRelationPhrases(std::wstring& text, int s, int e, PersonRecord* out);
    bool CheckDuplicateSiblingNames(const PersonRecord& r);
    bool SettleChosenFather(const LinkingContext& context, PersonRecord* person, int fatherId, bool sync, bool resolve);
    bool Link(const LinkingContext& context, PersonRecord* person, int fatherId, int step);
    int InsertLinked(const LinkingContext& context, PersonRecord* person, int fatherId, int volumeA, int volumeB,
                     bool link, int generation, int printOrder, int volumeId);
    // Inside InsertPerson: begins the insertion's unit (a savepoint inside the
    // caller's transaction) unless it has begun; false when it cannot. Called
    // before the insertion's first write, which is the father search's first
    // completed list entry or else the print-order step: the questions of the
    // search before it run outside the unit, so what the user confirmed there
    // (an edit of a candidate in the record editor, a renamed list entry) is
    // kept whatever becomes of the insertion. Outside InsertPerson: true.
    bool BeginInsertionUnit(const LinkingContext& context);
    bool Fail(int code) {
        m_code = code;
        return false;
    }
    int Refuse(int code) {
        m_code = code;
        return 0;
    }
    int RefuseInsert(int code) {
        m_code = code;
        return -1;
    }

    int m_code = 0;
    std::optional<KTransaction>* m_insertionUnit = nullptr;  // the running InsertPerson's unit
};

// The old lineage (sx_id of tblYuanXi) of a placeholder of the generation
// between an elder and a partial text, or -1; blocks of M generations (M of 0:
// the old lineage is one block).
int FindOldLineageForGeneration(const LinkingContext& context, int fatherId, int fatherGeneration, int fatherOldLineage,
                                int personGeneration, int personOldLineage, int generation);

// Field keywords: 32 patterns searched together; ids 1..26 are name fields,
// kStopField ends the field part of the text.
constexpr int kFieldKeywordCount = 32;
constexpr int kStopField = 65535;
struct FieldKeyword {
    const wchar_t* pattern;  // a Pattern (regular expression) text
    int id;
};
extern const FieldKeyword FieldKeywordTable[kFieldKeywordCount];
// The start of the earliest keyword match at or after start, -1 when none;
// the table index, the id and the end of the match through the out-parameters.
int FindFieldKeyword(const KString& text, int* index, int* id, int start, int* end);
int FindFieldKeyword(const std::wstring& text, int* index, int* id, int start, int* end);

// Remove at most one "，", then one "。", "；", "：" and "、", in that order.
void TrimLeadingPunctuation(KString& text);
void TrimTrailingPunctuation(KString& text);
void TrimLeadingPunctuation(std::wstring& text);
void TrimTrailingPunctuation(std::wstring& text);

// Reads the list of a child clause that starts at pos (after 生子, 养女 ...):
// the count, then as many '/'-separated names. The characters of the clause
// read, or -1 with *code set (32 no count, 33 slashes or a name too long, 34 an
// empty name). list (may be null) gets the names between their slashes.
int MeasureChildList(const std::wstring& text, int pos, bool daughters, KString* list, int* code);

// The next heir sentence (立胞弟王五之子王九为嗣) at or after from: from 立, 抱
// or 以 to the end of its heir word; one after a backslash, or broken by
// punctuation or a bracket, is passed over.
bool FindHeirSentence(const std::wstring& text, int from, int* start, int* end);

// The record is a summary entry whose details stand in another record.
bool IsDetailElsewhereEntry(const PersonRecord& r);
// Rewrites sb_text with every placeholder replaced by its clause or name.
void ExpandPlaceholders(PersonRecord& r);
