// Compilation of KRegExp patterns.
//
// Invariants of the program:
//  1. A node is three units {opcode, next, 0}; next counts forward from the
//     node (backward for BACK), 0 = none, and fits a signed 16-bit value, so a
//     program never exceeds kMaxProgram units.
//  2. The program starts with the BRANCH of the first top-level alternative;
//     the last node of every alternative is linked to the END (or, inside a
//     group, to the group's CLOSE).
//  3. STAR and PLUS are followed directly by the one single-unit node they
//     repeat; that node's own next stays 0.
//  4. EXACTLY and class operands end with a 0 unit and hold no other 0 unit.
#include "framework/KRegExp.h"

#include "framework/KString.h"

#include <cstdarg>
#include <vector>

namespace {

constexpr int kMaxProgram = 32767;
constexpr int kMaxGroups = 99;

// Flags a parse step reports.
constexpr int kHasWidth = 1;       // cannot match the empty text
constexpr int kSimple = 2;         // one unit wide, repeatable by STAR/PLUS
constexpr int kStartsComplex = 4;  // begins with a quantified or grouped term

bool IsQuantifier(wchar_t c) { return c == L'*' || c == L'+' || c == L'?'; }

bool IsMeta(wchar_t c) {
    switch (c) {
    case L'^':
    case L'$':
    case L'.':
    case L'[':
    case L'(':
    case L')':
    case L'|':
    case L'?':
    case L'+':
    case L'*':
    case L'\\':
        return true;
    default:
        return false;
    }
}

class Compiler {
public:
    explicit Compiler(const wchar_t* pattern) : m_pos(pattern) {}

    // The program, or false on a syntax error. flags receives the top-level
    // expression's flags.
    bool Run(int& flags) {
        int root = Expression(false, flags);
        return root >= 0 && !m_failed;
    }
    std::vector<std::uint16_t>& Code() { return m_code; }

private:
    int Fail() {
        m_failed = true;
        return -1;
    }

    int NewNode(std::uint16_t op) {
        int at = static_cast<int>(m_code.size());
        if (at + 3 > kMaxProgram) return Fail();
        m_code.push_back(op);
        m_code.push_back(0);
        m_code.push_back(0);
        return at;
    }
    void Emit(std::uint16_t unit) {
        if (static_cast<int>(m_code.size()) >= kMaxProgram) {
            Fail();
            return;
        }
        m_code.push_back(unit);
    }
    // A node inserted in front of the operand that starts at 'at' (the last
    // thing emitted, so nothing yet points into it).
    void InsertNode(std::uint16_t op, int at) {
        if (static_cast<int>(m_code.size()) + 3 > kMaxProgram) {
            Fail();
            return;
        }
        const std::uint16_t node[3] = {op, 0, 0};
        m_code.insert(m_code.begin() + at, node, node + 3);
    }

    int Next(int node) const { return KRegExp::NextNode(m_code.data(), node); }
    // Links the last node of the chain that starts at p to target.
    void Tail(int p, int target) {
        if (m_failed || p < 0 || target < 0) return;
        int scan = p;
        for (int next = Next(scan); next >= 0; next = Next(scan)) scan = next;
        int offset = m_code[scan] == KRegExp::kBack ? scan - target : target - scan;
        if (offset <= 0 || offset > kMaxProgram) {
            Fail();
            return;
        }
        m_code[scan + 1] = static_cast<std::uint16_t>(offset);
    }
    // Tail on the operand of a BRANCH; nothing for any other node.
    void OperandTail(int p, int target) {
        if (m_failed || p < 0 || m_code[p] != KRegExp::kBranch) return;
        Tail(p + 3, target);
    }

    // Alternatives, as a group (paren) or the whole pattern.
    int Expression(bool paren, int& flags) {
        flags = kHasWidth;
        int head = -1;
        int group = 0;
        if (paren) {
            if (m_groups >= kMaxGroups) return Fail();
            group = ++m_groups;
            head = NewNode(static_cast<std::uint16_t>(KRegExp::kOpen + group));
            if (head < 0) return -1;
        }
        for (;;) {
            int branchFlags = 0;
            int branch = Branch(branchFlags);
            if (branch < 0) return -1;
            if (head < 0)
                head = branch;
            else
                Tail(head, branch);
            if (!(branchFlags & kHasWidth)) flags &= ~kHasWidth;
            flags |= branchFlags & kStartsComplex;
            if (*m_pos != L'|') break;
            ++m_pos;
        }
        int ender = NewNode(paren ? static_cast<std::uint16_t>(KRegExp::kClose + group)
                                  : static_cast<std::uint16_t>(KRegExp::kEnd));
        if (ender < 0) return -1;
        Tail(head, ender);
        for (int branch = head; branch >= 0 && !m_failed; branch = Next(branch)) {
            if (branch == ender) break;
            OperandTail(branch, ender);
        }
        if (paren) {
            if (*m_pos != L')') return Fail();  // an unclosed group
            ++m_pos;
        } else if (*m_pos != 0) {
            return Fail();  // a ')' without its '('
        }
        return m_failed ? -1 : head;
    }

    // One alternative: a BRANCH node followed by its terms.
    int Branch(int& flags) {
        flags = 0;
        int branch = NewNode(KRegExp::kBranch);
        if (branch < 0) return -1;
        int chain = -1;
        while (*m_pos != 0 && *m_pos != L'|' && *m_pos != L')') {
            int termFlags = 0;
            int latest = Term(termFlags);
            if (latest < 0) return -1;
            flags |= termFlags & kHasWidth;
            if (chain < 0)
                flags |= termFlags & kStartsComplex;
            else
                Tail(chain, latest);
            chain = latest;
        }
        if (chain < 0 && NewNode(KRegExp::kNothing) < 0) return -1;
        return m_failed ? -1 : branch;
    }

    // An atom and its quantifier.
    int Term(int& flags) {
        int atomFlags = 0;
        int atom = Atom(atomFlags);
        if (atom < 0) return -1;
        wchar_t op = *m_pos;
        if (!IsQuantifier(op)) {
            flags = atomFlags;
            return atom;
        }
        if (!(atomFlags & kHasWidth) && op != L'?') return Fail();  // a repetition of something that can be empty
        flags = op == L'*' ? kStartsComplex : op == L'+' ? (kHasWidth | kStartsComplex) : 0;
        bool simple = (atomFlags & kSimple) != 0;
        if (op == L'*' && simple) {
            InsertNode(KRegExp::kStar, atom);
        } else if (op == L'*') {
            // x* as BRANCH(x, BACK to the BRANCH) | BRANCH(NOTHING)
            InsertNode(KRegExp::kBranch, atom);
            OperandTail(atom, NewNode(KRegExp::kBack));
            OperandTail(atom, atom);
            Tail(atom, NewNode(KRegExp::kBranch));
            Tail(atom, NewNode(KRegExp::kNothing));
        } else if (op == L'+' && simple) {
            InsertNode(KRegExp::kPlus, atom);
        } else if (op == L'+') {
            // x+ as x, then BRANCH(BACK to x) | BRANCH(NOTHING)
            int loop = NewNode(KRegExp::kBranch);
            Tail(atom, loop);
            Tail(NewNode(KRegExp::kBack), atom);
            Tail(loop, NewNode(KRegExp::kBranch));
            Tail(atom, NewNode(KRegExp::kNothing));
        } else {
            // x? as BRANCH(x) | BRANCH(NOTHING)
            InsertNode(KRegExp::kBranch, atom);
            Tail(atom, NewNode(KRegExp::kBranch));
            int nothing = NewNode(KRegExp::kNothing);
            Tail(atom, nothing);
            OperandTail(atom, nothing);
        }
        ++m_pos;
        if (IsQuantifier(*m_pos)) return Fail();  // a quantifier on a quantifier
        return m_failed ? -1 : atom;
    }

    int Atom(int& flags) {
        flags = 0;
        switch (*m_pos) {
        case L'^':
            ++m_pos;
            return NewNode(KRegExp::kBol);
        case L'$':
            ++m_pos;
            return NewNode(KRegExp::kEol);
        case L'.':
            ++m_pos;
            flags = kHasWidth | kSimple;
            return NewNode(KRegExp::kAny);
        case L'[':
            ++m_pos;
            flags = kHasWidth | kSimple;
            return Class();
        case L'(': {
            ++m_pos;
            int groupFlags = 0;
            int group = Expression(true, groupFlags);
            flags = groupFlags & (kHasWidth | kStartsComplex);
            return group;
        }
        case L'*':
        case L'+':
        case L'?':
            return Fail();  // a quantifier with nothing before it
        case L'\\': {
            ++m_pos;
            if (*m_pos == 0) return Fail();
            int unit = KRegExp::ParseUnicodeEscape(m_pos);
            if (unit < 0) unit = *m_pos++;
            if (unit == 0) return Fail();  // no text holds a 0 unit before its end
            int node = NewNode(KRegExp::kExactly);
            Emit(static_cast<std::uint16_t>(unit));
            Emit(0);
            flags = kHasWidth | kSimple;
            return m_failed ? -1 : node;
        }
        case 0:
        case L'|':
        case L')':
            return Fail();  // cannot happen: a branch stops before these
        default: {
            int length = 0;
            while (m_pos[length] != 0 && !IsMeta(m_pos[length])) ++length;
            // The quantifier after a run applies to its last unit alone.
            if (length > 1 && IsQuantifier(m_pos[length])) --length;
            int node = NewNode(KRegExp::kExactly);
            for (int i = 0; i < length; ++i) Emit(static_cast<std::uint16_t>(m_pos[i]));
            Emit(0);
            m_pos += length;
            flags = kHasWidth | (length == 1 ? kSimple : 0);
            return m_failed ? -1 : node;
        }
        }
    }

    // After '[': the members up to the closing ']'.
    int Class() {
        std::uint16_t op = KRegExp::kAnyOf;
        if (*m_pos == L'^') {
            op = KRegExp::kAnyBut;
            ++m_pos;
        }
        int node = NewNode(op);
        if (node < 0) return -1;
        wchar_t previous = 0;
        bool afterLeadingMember = false;
        if (*m_pos == L']' || *m_pos == L'-') {
            previous = *m_pos++;
            Emit(previous);
            afterLeadingMember = true;
        }
        while (*m_pos != 0 && *m_pos != L']') {
            if (*m_pos == L'-') {
                ++m_pos;
                if (*m_pos == L']' || *m_pos == 0) {
                    Emit(L'-');
                    previous = L'-';
                    afterLeadingMember = false;
                    continue;
                }
                if (afterLeadingMember) return Fail();
                int last;
                if (*m_pos == L'\\') {
                    const wchar_t* escape = m_pos + 1;
                    last = KRegExp::ParseUnicodeEscape(escape);
                    if (last < 0) return Fail();  // a range end must be a unit escape
                    m_pos = escape;
                } else {
                    last = *m_pos++;
                }
                if (last == 0 || last < previous) return Fail();
                // previous itself is already a member.
                if (last > previous) {
                    Emit(KRegExp::kRangeMark1);
                    Emit(KRegExp::kRangeMark2);
                    Emit(static_cast<std::uint16_t>(previous + 1));
                    Emit(static_cast<std::uint16_t>(last));
                    Emit(KRegExp::kRangeEnd1);
                    Emit(KRegExp::kRangeEnd2);
                }
                previous = static_cast<wchar_t>(last);
            } else if (*m_pos == L'\\') {
                const wchar_t* escape = m_pos + 1;
                int unit = KRegExp::ParseUnicodeEscape(escape);
                if (unit == 0) return Fail();
                if (unit > 0) {
                    m_pos = escape;
                    previous = static_cast<wchar_t>(unit);
                } else {
                    // A backslash is a member itself; the unit after it is
                    // read as usual.
                    previous = *m_pos++;
                }
                Emit(previous);
            } else {
                previous = *m_pos++;
                Emit(previous);
            }
            afterLeadingMember = false;
        }
        Emit(0);
        if (*m_pos != L']') return Fail();  // a class without its ']'
        ++m_pos;
        return m_failed ? -1 : node;
    }

    const wchar_t* m_pos;
    std::vector<std::uint16_t> m_code;
    int m_groups = 0;
    bool m_failed = false;
};

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

}  // namespace

KRegExp::KRegExp(const wchar_t* pattern) {
    if (pattern) Compile(pattern);
}

KRegExp::~KRegExp() = default;

void KRegExp::FreeProgram() {
    m_program.reset();
    m_programSize = 0;
    m_firstUnit = 0;
    m_anchored = false;
    m_mustLiteral = nullptr;
    m_mustLength = 0;
    m_classFilterAt.clear();
    m_classFilterWords.clear();
    m_startFilter.clear();
    m_startAtSearchStart = false;
}

bool KRegExp::Compile(const wchar_t* pattern) {
    FreeProgram();
    matchStart = matchEnd = -1;
    if (!pattern || !*pattern) return false;
    Compiler compiler(pattern);
    int flags = 0;
    if (!compiler.Run(flags)) return false;
    std::vector<std::uint16_t>& code = compiler.Code();
    m_programSize = static_cast<int>(code.size());
    m_program.reset(new std::uint16_t[m_programSize]);
    for (int i = 0; i < m_programSize; ++i) m_program[i] = code[i];
    SetSearchHints((flags & kStartsComplex) != 0);
    BuildClassFilters();
    BuildStartFilter();
    return true;
}

void KRegExp::BuildClassFilters() {
    // The nodes lie one behind the other: three units, then for a literal or a
    // class its zero-terminated operand (range ends are never zero).
    std::vector<std::int32_t> at(static_cast<size_t>(m_programSize), -1);
    std::vector<std::uint32_t> words;
    const std::uint16_t* prog = m_program.get();
    int node = 0;
    while (node + 3 <= m_programSize) {
        const std::uint16_t op = prog[node];
        int operandEnd = node + 3;
        if (op == kExactly || op == kAnyOf || op == kAnyBut) {
            while (operandEnd < m_programSize && prog[operandEnd] != 0) ++operandEnd;
            if (operandEnd >= m_programSize) return;  // no terminator: leave every class unfiltered
            ++operandEnd;
        }
        if (op == kAnyOf || op == kAnyBut) {
            at[static_cast<size_t>(node)] = static_cast<std::int32_t>(words.size());
            words.resize(words.size() + kClassFilterWords, 0);
            std::uint32_t* bits = words.data() + words.size() - kClassFilterWords;
            auto set = [bits](unsigned unit) {
                const unsigned index = unit % kClassFilterBits;
                bits[index / 32] |= 1u << (index % 32);
            };
            for (const std::uint16_t* p = prog + node + 3; *p;) {
                if (p[0] == kRangeMark1 && p[1] == kRangeMark2 && p[2] && p[3] && p[4] == kRangeEnd1 &&
                    p[5] == kRangeEnd2) {
                    if (p[3] >= p[2] && p[3] - p[2] >= kClassFilterBits - 1) {
                        for (int w = 0; w < kClassFilterWords; ++w) bits[w] = ~0u;
                    } else {
                        for (unsigned unit = p[2]; unit <= p[3]; ++unit) set(unit);
                    }
                    p += 6;
                    continue;
                }
                set(*p);
                ++p;
            }
        }
        node = operandEnd;
    }
    if (node != m_programSize) return;  // the walk lost the layout: no filters
    m_classFilterAt = std::move(at);
    m_classFilterWords = std::move(words);
}

void KRegExp::BuildStartFilter() {
    // The first unit or '^' already tells where attempts go; without class
    // filters the layout of the program is not known.
    if (m_anchored || m_firstUnit || m_classFilterAt.empty()) return;
    const std::uint16_t* prog = m_program.get();
    std::vector<std::uint32_t> bits(kClassFilterWords, 0);
    bool atSearchStart = false;
    // The single-unit node a match may begin with: its units into the filter;
    // false for one that may consume any unit ('.', a negated class).
    const auto addFirst = [&](int node) {
        if (prog[node] == kExactly) {
            const unsigned index = prog[node + 3] % kClassFilterBits;
            bits[index / 32] |= 1u << (index % 32);
            return true;
        }
        if (prog[node] != kAnyOf || m_classFilterAt[static_cast<size_t>(node)] < 0) return false;
        const std::uint32_t* members = m_classFilterWords.data() + m_classFilterAt[static_cast<size_t>(node)];
        for (int w = 0; w < kClassFilterWords; ++w) bits[static_cast<size_t>(w)] |= members[w];
        return true;
    };
    // Every node the matcher can reach from the start before it consumes a
    // unit, each once: what follows a node that consumes is not a beginning.
    std::vector<bool> seen(static_cast<size_t>(m_programSize), false);
    std::vector<int> pending = {0};
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        if (node < 0) continue;  // the chain ends without END: no match this way
        if (node + 3 > m_programSize) return;
        if (seen[static_cast<size_t>(node)]) continue;
        seen[static_cast<size_t>(node)] = true;
        const int next = NextNode(prog, node);
        const std::uint16_t op = prog[node];
        switch (op) {
        case kBol:
            // Matches only at the search start, which is then tried whatever
            // its unit.
            atSearchStart = true;
            break;
        case kExactly:
        case kAnyOf:
            if (!addFirst(node)) return;
            break;
        case kBranch:
            if (next < 0 || prog[next] != kBranch) {
                pending.push_back(node + 3);
            } else {
                for (int branch = node; branch >= 0 && prog[branch] == kBranch; branch = NextNode(prog, branch))
                    pending.push_back(branch + 3);
            }
            break;
        case kStar:
            if (!addFirst(node + 3)) return;
            pending.push_back(next);  // no repetition at all
            break;
        case kPlus:
            if (!addFirst(node + 3)) return;
            break;
        case kBack:
        case kNothing:
            pending.push_back(next);
            break;
        default:
            if (op >= kOpen && op < kClose + 100) {
                pending.push_back(next);
                break;
            }
            // END (the empty text matches), '$', '.', a negated class: a
            // match may begin anywhere.
            return;
        }
    }
    bool everyUnit = true;
    for (std::uint32_t word : bits) everyUnit = everyUnit && word == ~0u;
    if (everyUnit) return;
    m_startFilter = std::move(bits);
    m_startAtSearchStart = atSearchStart;
}

const std::uint32_t* KRegExp::GetClassFilter(int node) const {
    if (node < 0 || static_cast<size_t>(node) >= m_classFilterAt.size() || m_classFilterAt[node] < 0) return nullptr;
    return m_classFilterWords.data() + m_classFilterAt[node];
}

void KRegExp::CompileFormat(const wchar_t* format, ...) {
    if (!format) {
        Compile(nullptr);
        return;
    }
    KString pattern;
    va_list args;
    va_start(args, format);
    pattern.FormatV(format, args);
    va_end(args);
    Compile(pattern.GetString());
}

void KRegExp::SetSearchHints(bool startsComplex) {
    const std::uint16_t* prog = m_program.get();
    auto next = [prog](int node) { return NextNode(prog, node); };
    int afterFirst = next(0);
    if (afterFirst < 0 || prog[afterFirst] != kEnd) return;  // more than one top-level alternative
    int scan = 3;                                            // the operand of the only BRANCH
    if (prog[scan] == kExactly)
        m_firstUnit = prog[scan + 3];
    else if (prog[scan] == kBol)
        m_anchored = true;
    if (!startsComplex) return;
    for (; scan >= 0; scan = next(scan)) {
        if (prog[scan] != kExactly) continue;
        int length = 0;
        while (prog[scan + 3 + length] != 0) ++length;
        if (length >= m_mustLength) {
            m_mustLiteral = prog + scan + 3;
            m_mustLength = length;
        }
    }
}

int KRegExp::ParseUnicodeEscape(const wchar_t*& position) {
    const wchar_t* p = position;
    if (!p || p[0] != L'u') return -1;
    int value = 0;
    for (int i = 1; i <= 4; ++i) {
        int digit = HexDigit(p[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    position = p + 5;
    return value;
}

bool KRegExp::ClassContains(const std::uint16_t* cls, wchar_t unit) {
    const std::uint16_t u = static_cast<std::uint16_t>(unit);
    for (const std::uint16_t* p = cls; *p;) {
        if (p[0] == kRangeMark1 && p[1] == kRangeMark2 && p[2] && p[3] && p[4] == kRangeEnd1 && p[5] == kRangeEnd2) {
            if (u >= p[2] && u <= p[3]) return true;
            p += 6;
            continue;
        }
        if (*p == u) return true;
        ++p;
    }
    return false;
}

void KRegExp::AppendEscaped(std::wstring& pattern, wchar_t unit) {
    if (IsMeta(unit)) pattern += L'\\';
    pattern += unit;
}

std::wstring KRegExp::Escape(const wchar_t* text, int length) {
    std::wstring pattern;
    if (!text) return pattern;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i) AppendEscaped(pattern, text[i]);
    return pattern;
}
