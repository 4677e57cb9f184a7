#pragma once
// KRegExp: the system's regular-expression engine over UTF-16 text, in the
// classic design of a pattern compiled into a program of nodes and run by a
// backtracking matcher.
//
// Rules every caller relies on (the genealogy-text parser most of all):
//  1. Matching is leftmost: the first start position that matches wins, and at
//     that position the first alternative that leads to a match.
//  2. '*' and '+' on a single-unit atom ('.', a class, one literal unit, an
//     escape) are minimal: they take the fewest repetitions the rest of the
//     pattern allows, except when the repeated atom is the very last node of
//     the pattern (nothing follows it, not even ')'), where they take the
//     whole run. '*' and '+' on a group, and every '?', are greedy.
//  3. '^' matches only at the position the search started from, wherever it
//     stands in the pattern; '$' only at the end of the text.
//  4. Groups capture nothing. The one capture is the wildcard span: from where
//     the first '.' of the successful attempt began consuming to where the
//     input stood when the node after the last consuming '.' was reached.
//  5. A pattern that does not compile leaves no program; every search fails.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KString;

class KRegExp {
public:
    explicit KRegExp(const wchar_t* pattern = nullptr);
    ~KRegExp();
    KRegExp(const KRegExp&) = delete;
    KRegExp& operator=(const KRegExp&) = delete;

    // False for a null or empty pattern or a syntax error; then no program
    // remains. A previous program is freed first.
    bool Compile(const wchar_t* pattern);
    // The pattern is formatted (wide printf, Microsoft conventions) first.
    void CompileFormat(const wchar_t* format, ...);

    // The text as a pattern that matches exactly that text: every character
    // with a meaning of its own (^ $ . [ ( ) | ? + * and the backslash) gets a backslash. A
    // name from a user or a record goes into a pattern only through this.
    // length -1: up to the terminator.
    static std::wstring Escape(const wchar_t* text, int length = -1);
    // One unit: escaped when it has a meaning of its own.
    static void AppendEscaped(std::wstring& pattern, wchar_t unit);
    bool IsCompiled() const { return m_program != nullptr; }

    // The first match that begins at or after start. False (and all four
    // results -1) without a program, for a null or empty text, or when start
    // does not name a unit of the text.
    bool Search(const wchar_t* text, int start = 0);

    // A limit on the work of one Search, in matcher steps (a node tried, a
    // repetition count tried), for patterns a user types: backtracking over a
    // pattern like "(a|aa)*b" can take exponential time. A search that runs
    // out fails and BudgetExceeded() tells so until the next search. 0 (the
    // default) sets no limit.
    void SetStepBudget(long steps) { m_stepBudget = steps > 0 ? steps : 0; }
    long GetStepBudget() const { return m_stepBudget; }
    bool BudgetExceeded() const { return m_budgetExceeded; }

    // Deletes every match; each new search starts where the deleted match
    // began, so a match right behind it is found too.
    void RemoveAll(KString& text);
    // Replaces every non-overlapping match by the literal replacement (null =
    // none); each new search starts right after the inserted text, so
    // inserted text is never searched again and adjacent matches are all
    // replaced: a by b on aa gives bb.
    void ReplaceAll(KString& text, const wchar_t* replacement);

    // Results of the last search as unit offsets from the start of the
    // searched text, -1 when not set. Callers read them directly.
    int spanStart = -1;
    int spanEnd = -1;
    int matchStart = -1;
    int matchEnd = -1;

    // The compiled program (nodes of three units {opcode, next offset, 0},
    // operands right behind their node), for inspection; null when none.
    const std::uint16_t* GetProgram() const { return m_program.get(); }
    int GetProgramSize() const { return m_programSize; }
    std::uint16_t GetFirstUnit() const { return m_firstUnit; }
    bool IsAnchored() const { return m_anchored; }
    // The literal every match must contain, zero-terminated; null when none.
    const std::uint16_t* GetMustLiteral() const { return m_mustLiteral; }

    // Opcodes of the program.
    enum Opcode : std::uint16_t {
        kEnd = 0,
        kBol = 1,
        kEol = 2,
        kAny = 3,
        kAnyOf = 4,
        kAnyBut = 5,
        kBranch = 6,
        kBack = 7,
        kExactly = 8,
        kNothing = 9,
        kStar = 10,
        kPlus = 11,
        kOpen = 20,
        kClose = 120,
    };
    // A range lo..hi inside a class operand is written as these six units.
    static constexpr std::uint16_t kRangeMark1 = 0xFEFE, kRangeMark2 = 0xFFEE;
    static constexpr std::uint16_t kRangeEnd1 = 0xEEFF, kRangeEnd2 = 0xEFEF;

    static bool ClassContains(const std::uint16_t* classOperand, wchar_t unit);
    // Each class node of the program gets a filter of kClassFilterBits bits:
    // the bit of (unit mod kClassFilterBits) is set for every member, so a
    // clear bit tells at once that a unit is not a member and only the few
    // units whose bit is set are compared one by one.
    static constexpr int kClassFilterBits = 1024;
    static constexpr int kClassFilterWords = kClassFilterBits / 32;
    // The filter words of the class node at index; null when it has none.
    const std::uint32_t* GetClassFilter(int node) const;
    // The units a match can begin with, as a filter of kClassFilterBits bits
    // like a class node's; null when a match may begin with any unit or with
    // none (a pattern that can match the empty text, or begins with '.', a
    // negated class or '$'), and for patterns the first unit or '^' already
    // places. Search then tries only the positions whose unit passes, and the
    // search start itself when an alternative begins with '^'.
    const std::uint32_t* GetStartFilter() const { return m_startFilter.empty() ? nullptr : m_startFilter.data(); }
    bool StartFilterTriesSearchStart() const { return m_startAtSearchStart; }
    // For comparisons: false makes Search try every position as if no start
    // filter had been built. True by default.
    void SetStartFilterUsed(bool used) { m_useStartFilter = used; }
    // At the letter after a backslash: the unit of "u" and exactly four
    // hexadecimal digits, the position moved behind them; -1 and the position
    // unchanged otherwise.
    static int ParseUnicodeEscape(const wchar_t*& position);
    // The node that follows the node at index, -1 when none.
    static int NextNode(const std::uint16_t* program, int node) {
        const int offset = program[node + 1];
        if (offset == 0) return -1;
        return program[node] == kBack ? node - offset : node + offset;
    }

private:
    class Matcher;
    void FreeProgram();
    void SetSearchHints(bool startsComplex);
    void BuildClassFilters();
    void BuildStartFilter();

    std::unique_ptr<std::uint16_t[]> m_program;
    int m_programSize = 0;
    std::uint16_t m_firstUnit = 0;
    bool m_anchored = false;
    const std::uint16_t* m_mustLiteral = nullptr;
    int m_mustLength = 0;
    // Per node of the program, the first word of its class filter in
    // m_classFilterWords, -1 for a node that is no class; empty when the
    // program's layout could not be walked (every class test then compares).
    std::vector<std::int32_t> m_classFilterAt;
    std::vector<std::uint32_t> m_classFilterWords;
    // Filter of the units a match can begin with (kClassFilterWords words),
    // empty when none was built.
    std::vector<std::uint32_t> m_startFilter;
    bool m_startAtSearchStart = false;
    bool m_useStartFilter = true;
    long m_stepBudget = 0;
    bool m_budgetExceeded = false;
};
