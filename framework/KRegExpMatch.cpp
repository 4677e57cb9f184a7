// Matching of a compiled KRegExp program over a UTF-16 text.
//
// Invariants of the matcher:
//  1. Only the input position is restored on backtracking; the wildcard span
//     positions and the pending flag keep what a failed alternative or count
//     set until the next attempt at a new start position clears them.
//  2. Before each node, a pending wildcard ends the span at the input.
//  3. Recursion happens only at real choices (a BRANCH with a following
//     BRANCH, each count of a repetition); its depth is bounded, and a search
//     that would go deeper fails instead of exhausting the stack.
//  4. With a step budget, every node tried and every repetition count tried
//     is one step; a search that uses up the budget fails as a whole.
#include "framework/KRegExp.h"

#include "framework/KString.h"

#include <cwchar>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(std::uint16_t), "UTF-16 code units");

namespace {
// A level costs about 100 bytes of stack: this stays well inside the 2 MB
// stack of the programs while no genealogy text comes near it.
constexpr int kMaxDepth = 8000;
}  // namespace

class KRegExp::Matcher {
public:
    Matcher(const KRegExp& re, const wchar_t* end, const wchar_t* searchStart, long budget)
        : m_prog(re.m_program.get()),
          m_filterAt(re.m_classFilterAt.empty() ? nullptr : re.m_classFilterAt.data()),
          m_filterWords(re.m_classFilterWords.data()),
          m_end(end),
          m_searchStart(searchStart),
          m_budget(budget) {}

    bool Attempt(const wchar_t* at) {
        m_input = at;
        m_spanStartPos = nullptr;
        m_spanEndPos = nullptr;
        m_pending = false;
        m_depth = 0;
        if (!Match(0)) return false;
        m_matchStartPos = at;
        m_matchEndPos = m_input;
        if (m_spanStartPos && m_pending) m_spanEndPos = m_input;
        return true;
    }
    bool TooDeep() const { return m_tooDeep; }
    bool OverBudget() const { return m_overBudget; }

    const wchar_t* m_matchStartPos = nullptr;
    const wchar_t* m_matchEndPos = nullptr;
    const wchar_t* m_spanStartPos = nullptr;
    const wchar_t* m_spanEndPos = nullptr;

private:
    std::uint16_t Op(int node) const { return m_prog[node]; }
    int Next(int node) const { return NextNode(m_prog, node); }
    const std::uint16_t* Operand(int node) const { return m_prog + node + 3; }

    // Whether the unit is a member of the class node: its filter first, the
    // members one by one only when the filter's bit is set.
    bool InClass(int node, wchar_t unit) const {
        if (m_filterAt && m_filterAt[node] >= 0) {
            const std::uint32_t* bits = m_filterWords + m_filterAt[node];
            const unsigned index = static_cast<std::uint16_t>(unit) % kClassFilterBits;
            if (!((bits[index / 32] >> (index % 32)) & 1u)) return false;
        }
        return ClassContains(Operand(node), unit);
    }

    // The longest run from the input that the single-unit node matches.
    int Repeat(int node) const {
        switch (Op(node)) {
        case kAny:
            return static_cast<int>(m_end - m_input);
        case kExactly: {
            const wchar_t unit = static_cast<wchar_t>(*Operand(node));
            const wchar_t* p = m_input;
            while (p < m_end && *p == unit) ++p;
            return static_cast<int>(p - m_input);
        }
        case kAnyOf:
        case kAnyBut: {
            const bool member = Op(node) == kAnyOf;
            const wchar_t* p = m_input;
            while (p < m_end && InClass(node, *p) == member) ++p;
            return static_cast<int>(p - m_input);
        }
        default:
            return 0;
        }
    }

    // Counts one step; false (and the search abandoned) once the budget is spent.
    bool Step() {
        if (m_budget == 0 || ++m_steps <= m_budget) return true;
        m_overBudget = true;
        m_tooDeep = true;  // unwinds every pending choice at once
        return false;
    }

    bool Enter() {
        if (++m_depth > kMaxDepth) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    bool Match(int scan) {
        if (m_tooDeep || !Enter()) return false;
        bool result = MatchFrom(scan);
        --m_depth;
        return result;
    }

    bool MatchFrom(int scan) {
        while (scan >= 0) {
            if (!Step()) return false;
            if (m_pending) {
                m_pending = false;
                m_spanEndPos = m_input;
            }
            int next = Next(scan);
            const std::uint16_t op = Op(scan);
            switch (op) {
            case kEnd:
                return true;
            case kBol:
                if (m_input != m_searchStart) return false;
                break;
            case kEol:
                if (m_input != m_end) return false;
                break;
            case kAny:
                if (m_input >= m_end) return false;
                if (!m_spanStartPos) m_spanStartPos = m_input;
                ++m_input;
                m_pending = true;
                break;
            case kAnyOf:
            case kAnyBut:
                if (m_input >= m_end || InClass(scan, *m_input) != (op == kAnyOf)) return false;
                ++m_input;
                break;
            case kExactly: {
                const std::uint16_t* literal = Operand(scan);
                const wchar_t* p = m_input;
                for (; *literal; ++literal, ++p) {
                    if (p >= m_end || static_cast<std::uint16_t>(*p) != *literal) return false;
                }
                m_input = p;
                break;
            }
            case kBranch:
                if (next < 0 || Op(next) != kBranch) {
                    next = scan + 3;  // no choice: follow the operand
                } else {
                    do {
                        const wchar_t* save = m_input;
                        if (Match(scan + 3)) return true;
                        if (m_tooDeep) return false;
                        m_input = save;
                        scan = Next(scan);
                    } while (scan >= 0 && Op(scan) == kBranch);
                    return false;
                }
                break;
            case kBack:
            case kNothing:
                break;
            case kStar:
            case kPlus:
                return Repeated(scan, next);
            default:
                if (op >= kOpen && op < kClose + 100) break;  // groups capture nothing
                return false;
            }
            scan = next;
        }
        return false;
    }

    bool Repeated(int scan, int next) {
        const int repeated = scan + 3;
        const bool wildcard = Op(repeated) == kAny;
        const wchar_t follow = (next >= 0 && Op(next) == kExactly) ? static_cast<wchar_t>(*Operand(next)) : 0;
        if (wildcard && !m_spanStartPos) m_spanStartPos = m_input;
        const wchar_t* save = m_input;
        const int run = Repeat(repeated);
        const int minimum = Op(scan) == kStar ? 0 : 1;
        if (run < minimum) return false;
        if (next >= 0 && Op(next) == kEnd) {
            // The last node of the pattern takes the whole run.
            m_input = save + run;
            if (wildcard) m_pending = true;
            return true;
        }
        for (int count = minimum; count <= run; ++count) {
            if (!Step()) return false;
            m_input = save + count;
            if (follow && (m_input >= m_end || *m_input != follow)) continue;
            if (wildcard) m_pending = true;
            if (Match(next)) return true;
            if (m_tooDeep) return false;
        }
        return false;
    }

    const std::uint16_t* m_prog;
    const std::int32_t* m_filterAt;
    const std::uint32_t* m_filterWords;
    const wchar_t* m_end;
    const wchar_t* m_searchStart;
    const wchar_t* m_input = nullptr;
    bool m_pending = false;
    bool m_tooDeep = false;
    bool m_overBudget = false;
    int m_depth = 0;
    const long m_budget;
    long m_steps = 0;
};

bool KRegExp::Search(const wchar_t* text, int start) {
    matchStart = matchEnd = spanStart = spanEnd = -1;
    m_budgetExceeded = false;
    if (!m_program || !text || start < 0) return false;
    const int length = static_cast<int>(wcslen(text));
    if (start >= length) return false;
    const wchar_t* end = text + length;
    const wchar_t* from = text + start;
    if (m_mustLiteral) {
        std::wstring_view rest(from, static_cast<size_t>(end - from));
        std::wstring_view must(reinterpret_cast<const wchar_t*>(m_mustLiteral), static_cast<size_t>(m_mustLength));
        if (rest.find(must) == std::wstring_view::npos) return false;
    }
    Matcher matcher(*this, end, from, m_stepBudget);
    bool found = false;
    if (m_anchored) {
        found = matcher.Attempt(from);
    } else if (m_firstUnit) {
        for (const wchar_t* at = from; at < end && !found && !matcher.TooDeep(); ++at) {
            if (static_cast<std::uint16_t>(*at) == m_firstUnit) found = matcher.Attempt(at);
        }
    } else if (!m_startFilter.empty() && m_useStartFilter) {
        // Every match begins with a unit that passes the filter (none at the
        // end of the text), or at the search start through '^'.
        const std::uint32_t* bits = m_startFilter.data();
        for (const wchar_t* at = from; at < end && !found && !matcher.TooDeep(); ++at) {
            const unsigned index = static_cast<std::uint16_t>(*at) % kClassFilterBits;
            if (((bits[index / 32] >> (index % 32)) & 1u) || (at == from && m_startAtSearchStart))
                found = matcher.Attempt(at);
        }
    } else {
        for (const wchar_t* at = from; at <= end && !found && !matcher.TooDeep(); ++at) found = matcher.Attempt(at);
    }
    if (!found) {
        m_budgetExceeded = matcher.OverBudget();
        return false;
    }
    matchStart = static_cast<int>(matcher.m_matchStartPos - text);
    matchEnd = static_cast<int>(matcher.m_matchEndPos - text);
    if (matcher.m_spanStartPos && matcher.m_spanEndPos) {
        spanStart = static_cast<int>(matcher.m_spanStartPos - text);
        spanEnd = static_cast<int>(matcher.m_spanEndPos - text);
    }
    return true;
}

void KRegExp::RemoveAll(KString& text) {
    for (int position = 0; Search(text.GetString(), position);) {
        const int start = matchStart;
        const int end = matchEnd;
        text.ReplaceRange(start, end, nullptr);
        // An empty match removes nothing: step over it instead of finding it
        // again for ever.
        position = end > start ? start : start + 1;
    }
    matchStart = matchEnd = spanStart = spanEnd = -1;
}

void KRegExp::ReplaceAll(KString& text, const wchar_t* replacement) {
    const int length = replacement ? static_cast<int>(wcslen(replacement)) : 0;
    for (int position = 0; Search(text.GetString(), position);) {
        const int start = matchStart;
        const int end = matchEnd;
        text.ReplaceRange(start, end, replacement);
        // Right behind the inserted text; behind one more unit after an empty
        // match, which would otherwise be found again at the same place.
        position = start + length + (end > start ? 0 : 1);
    }
    matchStart = matchEnd = spanStart = spanEnd = -1;
}
