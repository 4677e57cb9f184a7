#pragma once
// The composer: a stored PersonRecord turned back into the genealogy text
// (谱文) of the person, for the screen, the printed book, the lineage charts
// and the exchange export. A head (father and relation, then the name fields
// in the genealogy's order) is followed by the body: sb_text with the
// text-format rules applied, dates annotated, spouse clauses marked and the
// children's clauses written out in place of their placeholders.
//
// The composed text may hold run marks of the text renderer: U+0001 and a
// code character open a run, U+0002 and the same code close it. Codes used
// here: "a" the head, "b" an empty hanging-indent run, "c" the Su-style name,
// "d"/"e" a name field's label/value, 4/5 a spouse keyword/name, 6 a child's
// note, 7 a children's clause label, 8 a child's name, 16 a chart child line,
// 900 (U+0384) the father's position mark, 901 and up the children's and
// heirs' position marks. U+0003 U+0004 is the indent mark of a sunk name
// field; U+037D-U+0383 are the Su style's double-row note marks.
//
// Invariants:
//  1. Composition reads only its options: the record, the layout record, the
//     work mode and the name order; it never writes the database. The held
//     text-format rules (TextFormatRules.h) are applied when the cache is held.
//  2. The record is not changed; nextRunCode and noteWidth of the options are.
//  3. Every "\" of the result is removed at the end: it marks characters that
//     earlier steps had to leave alone.
#include "framework/KString.h"
#include "textengine/PersonRecord.h"

#include <array>
#include <cstdint>
#include <string>

class KDatabase;
class LayoutSettings;

constexpr int kNameOrderSize = 26;

struct ComposeOptions {
    // The defaults of the screen callers; rankSons and rankDaughters come from
    // the layout (+1625 and +1624).
    explicit ComposeOptions(const LayoutSettings& layout, bool familyTreeMode = false);

    bool composeText = true;   // false: a print entry gets only its heading
    bool printLayout = false;  // the printed book
    bool chartText = false;    // a lineage chart or compact display
    bool childRunLines = false;
    std::uint32_t spouseStyle = 0;  // low 16 bits the keyword, high 16 bits the name (bit 0 run, >= 2 break)
    const PersonRecord* person = nullptr;
    bool tabAfterHead = false;
    bool noHeadBreak = false;
    bool omitChildren = false;
    bool bodyAfterTab = false;
    bool chartChildRuns = false;
    bool headOnly = false;
    int dateMode = 0;  // era-date annotation 0-9
    bool nameMarks = false;
    bool fatherHonorific = false;
    bool keepMarks = true;
    bool rankSons = false;
    bool rankDaughters = false;
    int suMode = 0;  // 1 deceased detection for 讳, 2 the name before the body
    bool stripBrackets = false;
    bool daughtersInline = false;
    bool trimChartEnds = false;
    bool headRun = false;
    int noteWidth = 18;
    int nextRunCode = 500;
    std::array<int, kNameOrderSize> nameOrder;  // po_id values of MZHHORD in po_order order, -1 after them

    const LayoutSettings* layout;  // the open genealogy's layout record
    bool familyTreeMode;           // config workmode = 1
    int currentYear = 0;           // for deceased detection; 0: the local clock's year

    // The name order of the genealogy: "SELECT po_id FROM [MZHHORD] ORDER BY po_order".
    void LoadNameOrder(KDatabase& db);
    // The order a new genealogy starts with (行几 first, the schema's rows).
    void SetDefaultNameOrder();
    int StyleCode() const;
};

// The composed text of the options' person.
KString& ComposeGenealogyText(KString& out, ComposeOptions* options);
std::wstring ComposeGenealogyText(ComposeOptions& options);

// The father's name and the relation term: the first part of the head.
KString& ComposeFatherPhrase(KString& out, const PersonRecord& person, bool fatherHonorific, bool nameMarks,
                             const LayoutSettings& layout, bool familyTreeMode);
std::wstring ComposeFatherPhrase(const PersonRecord& person, bool fatherHonorific, bool nameMarks,
                                 const LayoutSettings& layout, bool familyTreeMode);

// Appends the name fields in the options' name order.
void ComposeNameFields(ComposeOptions* options, std::wstring& text);

// The standard entry text of the exchange export: 【世】, name, father and
// relation (之子 form), every name field, "|" and the expanded text.
void ComposeEntryHead(const PersonRecord& person, KString& out, bool withGeneration, bool familyTreeMode);

// Steps of the body, exposed for their own tests.
void MarkSpouseClauses(std::wstring& text, std::uint32_t spouseStyle);
void AnnotateEraDates(std::wstring& text, bool printLayout, int dateMode, int styleCode);
void ComposeSuDateNotes(std::wstring& text, int* noteWidth);
void ExpandChildClauses(std::wstring& text, ComposeOptions* options);

// Run marks: U+0001 code / U+0002 code.
inline std::wstring RunOpen(wchar_t code) { return std::wstring{L'\x01', code}; }
inline std::wstring RunClose(wchar_t code) { return std::wstring{L'\x02', code}; }
// The text without any run mark (a U+0001 or U+0002 and the code after it).
std::wstring RemoveRunMarks(const std::wstring& text);
