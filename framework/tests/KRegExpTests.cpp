/*
 * Exercises the regular expression engine from pattern to edited text. The tests look at the
 * compiled program itself, a row of 16-bit words, at the hints and filters derived from it, at
 * match and span results, at whole-text edits and at the limits on size, depth and steps. Many
 * checks are table rows fed to one parameterized body that compiles a pattern and compares what
 * the object exposes. Search leaves its results in four public fields of that object, so they must
 * be read before the next search or edit.
 */
#include "framework/KRegExp.h"

#include "framework/KString.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The program as a row of node names, in the order the nodes are stored.
std::wstring Disassemble(const KRegExp& re) {
    // A node starts with three words, the first being the opcode and the second the offset to the
    // next node. Literal and class nodes carry a zero-terminated operand after them, so the walk
    // has to step over that text or it would read its units as opcodes.
    const std::uint16_t* p = re.GetProgram();
    const int size = re.GetProgramSize();
    std::wstring out;
    for (int i = 0; i < size;) {
        if (!out.empty()) out += L' ';
        const std::uint16_t op = p[i];
        i += 3;
        switch (op) {
        case KRegExp::kEnd:
            out += L"END";
            break;
        case KRegExp::kBol:
            out += L"BOL";
            break;
        case KRegExp::kEol:
            out += L"EOL";
            break;
        case KRegExp::kAny:
            out += L"ANY";
            break;
        case KRegExp::kBranch:
            out += L"BRANCH";
            break;
        case KRegExp::kBack:
            out += L"BACK";
            break;
        case KRegExp::kNothing:
            out += L"NOTHING";
            break;
        case KRegExp::kStar:
            out += L"STAR";
            break;
        case KRegExp::kPlus:
            out += L"PLUS";
            break;
        case KRegExp::kExactly:
        case KRegExp::kAnyOf:
        case KRegExp::kAnyBut:
            out += op == KRegExp::kExactly ? L"EXACTLY(" : op == KRegExp::kAnyOf ? L"ANYOF(" : L"ANYBUT(";
            while (p[i]) out += static_cast<wchar_t>(p[i++]);
            ++i;
            out += L')';
            break;
        default:
            // Group numbers are folded into the opcode: OPEN1 is kOpen + 1 and CLOSE1 is kClose +
            // 1. Numbers run from 1 to at most 99, so the opcode alone tells which parenthesis it
            // is.
            if (op > KRegExp::kOpen && op < KRegExp::kClose)
                out += L"OPEN" + std::to_wstring(op - KRegExp::kOpen);
            else if (op > KRegExp::kClose && op < KRegExp::kClose + 100)
                out += L"CLOSE" + std::to_wstring(op - KRegExp::kClose);
            else
                out += L"?";
        }
    }
    return out;
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct CompileCase {
    const char* name;
    const wchar_t* pattern;
    bool compiles;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be shown as raw bytes.
void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.name; }

class RegExpCompile : public ::testing::TestWithParam<CompileCase> {};

TEST_P(RegExpCompile, AcceptsOrRejects) {
    const CompileCase& c = GetParam();
    KRegExp re;
    EXPECT_EQ(re.Compile(c.pattern), c.compiles);
    EXPECT_EQ(re.IsCompiled(), c.compiles);
    // A failed compilation must leave the object unable to match. The text holds the pattern
    // characters themselves, so a leftover program would have a fair chance of finding something.
    if (!c.compiles) {
        EXPECT_FALSE(re.Search(L"abc*()[]|?+\\-", 0));
        EXPECT_EQ(re.matchStart, -1);
    }
}

// A quantifier needs something before it and cannot follow another quantifier. Under * or + a
// group must consume at least one unit, since a loop over an empty match would not advance: (a*)*
// fails, while (（.*）)* compiles because the two brackets are consumed in each round. A ? does not
// loop, so ()? is fine. A ] right after [ or [^ is a member, which leaves [] without an end.
INSTANTIATE_TEST_SUITE_P(
    Table, RegExpCompile,
    ::testing::Values(
        CompileCase{"nullPattern", nullptr, false}, CompileCase{"emptyPattern", L"", false},
        CompileCase{"starFirst", L"*a", false}, CompileCase{"plusFirst", L"+a", false},
        CompileCase{"questionFirst", L"?a", false}, CompileCase{"starAfterBar", L"a|*b", false},
        CompileCase{"starInGroupFirst", L"(*a)", false}, CompileCase{"twoStars", L"a**", false},
        CompileCase{"starQuestion", L"a*?", false}, CompileCase{"questionStar", L"a?*", false},
        CompileCase{"plusStar", L"a+*", false}, CompileCase{"starredGroupThatCanBeEmpty", L"(a*)*", false},
        CompileCase{"plusGroupWithEmptyAlternative", L"(a|)+", false}, CompileCase{"starredEmptyGroup", L"()*", false},
        CompileCase{"starredCaret", L"^*", false}, CompileCase{"plusDollar", L"$+", false},
        CompileCase{"starredOptionalGroup", L"(a?)*", false}, CompileCase{"unclosedGroup", L"(a", false},
        CompileCase{"lonelyOpen", L"(", false}, CompileCase{"unmatchedClose", L"a)", false},
        CompileCase{"lonelyClose", L")", false}, CompileCase{"classWithoutEnd", L"[ab", false},
        CompileCase{"bracketOnlyClass", L"[]", false}, CompileCase{"negatedBracketOnlyClass", L"[^]", false},
        CompileCase{"rangeBackwards", L"[z-a]", false}, CompileCase{"rangeAfterLeadingBracket", L"[]-a]", false},
        CompileCase{"rangeAfterLeadingHyphen", L"[--a]", false},
        CompileCase{"rangeEndPlainBackslash", L"[a-\\x]", false}, CompileCase{"trailingBackslash", L"ab\\", false},
        CompileCase{"zeroUnitEscape", L"a\\u0000", false}, CompileCase{"zeroUnitEscapeInClass", L"[a\\u0000]", false},
        CompileCase{"emptySecondAlternative", L"a|", true}, CompileCase{"emptyFirstAlternativeInGroup", L"(|a)", true},
        CompileCase{"emptyGroup", L"()", true}, CompileCase{"optionalEmptyGroup", L"()?", true},
        CompileCase{"optionalOptionalGroup", L"(a?)?", true}, CompileCase{"bracesAreLiteral", L"a{2}", true},
        CompileCase{"notAUnicodeEscape", L"\\uZZ", true}, CompileCase{"hyphensOnly", L"[--]", true},
        CompileCase{"trailingHyphen", L"[a-]", true}, CompileCase{"leadingBracket", L"[]a]", true},
        CompileCase{"rangeToEscape", L"[a-\\u0062]", true}, CompileCase{"equalRangeEnds", L"[a-a]", true},
        CompileCase{"backslashInClass", L"[\\.]", true}, CompileCase{"starredGroupWithWidth", L"(（.*）)*", true},
        CompileCase{"nestedStarredGroups", L"((a|b)c)+", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected program is spelled as Disassemble prints it, so a row pins the nodes, their
// operands and their order, but not the offsets that link them.
struct ProgramCase {
    const char* name;
    const wchar_t* pattern;
    const wchar_t* program;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class RegExpProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RegExpProgram, CompilesToNodes) {
    KRegExp re;
    ASSERT_TRUE(re.Compile(GetParam().pattern));
    EXPECT_EQ(Disassemble(re), GetParam().program);
}

// The first BRANCH is the pattern's own alternative. A quantifier binds to the last unit, so abc*
// splits into EXACTLY(ab) and a STAR over c. A star on a group becomes a choice: one branch runs
// the group and returns through BACK, the other is NOTHING and leaves the loop. An escaped unit
// gets an EXACTLY node of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, RegExpProgram,
    ::testing::Values(ProgramCase{"starOnLastUnitOfRun", L"abc*", L"BRANCH EXACTLY(ab) STAR EXACTLY(c) END"},
                      ProgramCase{"plusOnSet", L"[ab]+", L"BRANCH PLUS ANYOF(ab) END"},
                      ProgramCase{"starredGroupLoops", L"(ab)*",
                                  L"BRANCH BRANCH OPEN1 BRANCH EXACTLY(ab) CLOSE1 BACK BRANCH NOTHING END"},
                      ProgramCase{"plusGroupLoopsBack", L"(a)+",
                                  L"BRANCH OPEN1 BRANCH EXACTLY(a) CLOSE1 BRANCH BACK BRANCH NOTHING END"},
                      ProgramCase{"questionIsABranch", L"a?", L"BRANCH BRANCH EXACTLY(a) BRANCH NOTHING END"},
                      ProgramCase{"alternatives", L"a|", L"BRANCH EXACTLY(a) BRANCH NOTHING END"},
                      ProgramCase{"anchorsAnywhere", L"a^$", L"BRANCH EXACTLY(a) BOL EOL END"},
                      ProgramCase{"escapeIsOneUnit", L"\\.\\u4E00", L"BRANCH EXACTLY(.) EXACTLY(一) END"},
                      ProgramCase{"bracketFirstMember", L"[]a]", L"BRANCH ANYOF(]a) END"},
                      ProgramCase{"hyphenLastMember", L"[^a-]", L"BRANCH ANYBUT(a-) END"},
                      ProgramCase{"backslashMemberAndNext", L"[\\.]", L"BRANCH ANYOF(\\.) END"},
                      ProgramCase{"metaMembersInClass", L"[(*|).]", L"BRANCH ANYOF((*|).) END"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegExpProgram, RangeIsFirstUnitPlusMarkedRange) {
    KRegExp re;
    ASSERT_TRUE(re.Compile(L"[\\u4E00-\\u9FA5]"));
    const std::uint16_t* p = re.GetProgram();
    // The BRANCH header fills words 0 to 2, so the class node starts at 3 and its operand at 6.
    ASSERT_EQ(p[3], KRegExp::kAnyOf);
    // The range is stored as its first unit alone, two marker words, the rest of the range from
    // 4E01 to 9FA5, two closing words and the terminating zero.
    const std::uint16_t expected[] = {0x4E00, 0xFEFE, 0xFFEE, 0x4E01, 0x9FA5, 0xEEFF, 0xEFEF, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[6 + i], expected[i]) << "unit " << i;
    EXPECT_TRUE(KRegExp::ClassContains(p + 6, L'\u4E00'));
    EXPECT_TRUE(KRegExp::ClassContains(p + 6, L'\u9FA5'));
    // The neighbours of both ends must stay outside; an off-by-one in splitting off the first unit
    // would show around here.
    EXPECT_FALSE(KRegExp::ClassContains(p + 6, L'\u9FA6'));
    EXPECT_FALSE(KRegExp::ClassContains(p + 6, L'\u4DFF'));
}

TEST(RegExpProgram, ClassFiltersNeverRejectAMember) {
    // Each class node has a filter; every member of the class has its bit
    // set (a clear bit would make the matcher reject a member), and a class
    // of a few single units sets no more bits than it has members.
    struct FilterCase {
        const wchar_t* pattern;
        int classes;
        int mostBits;  // -1: not bounded (ranges)
    };
    // The negated class in the second row has nine members, because a backslash in a class is a
    // member of its own next to the period. The row with three classes applies its one bound, 4,
    // to each of them.
    const FilterCase cases[] = {
        {L"[abc]", 1, 3},
        {L"x[^\u3000 ，。\\.名字号]+y", 1, 9},
        {L"[a-z0-9０-９]+|[^\u4E00-\u9FA5]", 2, -1},
        {L"[\u0001-\uFFFD]", 1, -1},
        {L"([甲乙][子丑])|[一二\u0400]年", 3, 4},
        {L"abc", 0, 0},
    };
    for (const FilterCase& c : cases) {
        KRegExp re;
        ASSERT_TRUE(re.Compile(c.pattern));
        const std::uint16_t* p = re.GetProgram();
        int classes = 0;
        // Asks at every word and not just at node starts, so a filter attached to a wrong offset
        // is caught by the opcode check below.
        for (int node = 0; node < re.GetProgramSize(); ++node) {
            const std::uint32_t* bits = re.GetClassFilter(node);
            if (!bits) continue;
            ++classes;
            ASSERT_TRUE(p[node] == KRegExp::kAnyOf || p[node] == KRegExp::kAnyBut) << "node " << node;
            int set = 0;
            for (int w = 0; w < KRegExp::kClassFilterWords; ++w)
                for (int b = 0; b < 32; ++b) set += (bits[w] >> b) & 1;
            // The count may be lower than the number of members, as two units with the same
            // remainder share one bit.
            if (c.mostBits >= 0) {
                EXPECT_LE(set, c.mostBits) << "node " << node;
            }
            // Unit 0 ends the operand and cannot be a member, so the scan starts at 1. For ANYBUT
            // the members are the excluded units: there a clear bit proves that the unit is
            // accepted, for ANYOF that it is not.
            for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
                if (!KRegExp::ClassContains(p + node + 3, static_cast<wchar_t>(unit))) continue;
                const unsigned index = unit % KRegExp::kClassFilterBits;
                ASSERT_TRUE((bits[index / 32] >> (index % 32)) & 1u) << "node " << node << " unit " << unit;
            }
        }
        EXPECT_EQ(classes, c.classes);
    }
}

TEST(RegExpProgram, NodeOffsetsStayWithinTheProgram) {
    // Every next offset of every node lands on a node of the program.
    const wchar_t* patterns[] = {L"(a|b(c|d)*)+e?", L"[立抱以].*[^祠，。]*(x|y)", L"((ab)*c)?d+"};
    for (const wchar_t* pattern : patterns) {
        KRegExp re;
        ASSERT_TRUE(re.Compile(pattern));
        const std::uint16_t* p = re.GetProgram();
        const int size = re.GetProgramSize();
        // The first pass marks where nodes start. The second needs the whole map, because offsets
        // point forward as well as back.
        std::vector<bool> isNode(size, false);
        for (int i = 0; i < size;) {
            isNode[i] = true;
            const std::uint16_t op = p[i];
            i += 3;
            if (op == KRegExp::kExactly || op == KRegExp::kAnyOf || op == KRegExp::kAnyBut) {
                while (p[i]) ++i;
                ++i;
            }
        }
        for (int i = 0; i < size; ++i) {
            if (!isNode[i] || p[i + 1] == 0) continue;
            // Offsets are stored without a sign, and BACK is the opcode whose offset counts
            // backwards. An offset of 0, skipped above, means that no node follows.
            int target = p[i] == KRegExp::kBack ? i - p[i + 1] : i + p[i + 1];
            ASSERT_TRUE(target >= 0 && target < size && isNode[target]) << "node at " << i;
        }
        EXPECT_EQ(p[size - 3], KRegExp::kEnd);
    }
}

// What compilation learns to shorten a search: the one unit a match must begin with (0 if there is
// none), a leading caret, or a literal that a match must hold.
struct HintCase {
    const char* name;
    const wchar_t* pattern;
    wchar_t firstUnit;
    bool anchored;
    const wchar_t* mustLiteral;  // null: none
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class RegExpHints : public ::testing::TestWithParam<HintCase> {};

TEST_P(RegExpHints, SetAfterCompilation) {
    const HintCase& c = GetParam();
    KRegExp re;
    ASSERT_TRUE(re.Compile(c.pattern));
    EXPECT_EQ(re.GetFirstUnit(), static_cast<std::uint16_t>(c.firstUnit));
    EXPECT_EQ(re.IsAnchored(), c.anchored);
    if (!c.mustLiteral) {
        EXPECT_EQ(re.GetMustLiteral(), nullptr);
    } else {
        ASSERT_NE(re.GetMustLiteral(), nullptr);
        // The literal is exposed as 16-bit units. On Windows wchar_t has the same width, so it can
        // be read as a wide string up to its zero.
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(re.GetMustLiteral())), c.mustLiteral);
    }
}

// A pattern with two alternatives, such as ab|cd, gets none of the hints. The required literal
// shows up in the rows that begin with a loop: a*bcd*e has the fixed runs bc and e, because d
// belongs to its star, and the longer one wins. Between ab and cd, equally long, the later is
// taken.
INSTANTIATE_TEST_SUITE_P(Table, RegExpHints,
                         ::testing::Values(HintCase{"literalFirst", L"abc", L'a', false, nullptr},
                                           HintCase{"caretFirst", L"^ab", 0, true, nullptr},
                                           HintCase{"twoAlternativesNoHints", L"ab|cd", 0, false, nullptr},
                                           HintCase{"starFirstLongestLiteral", L"a*bcd*e", 0, false, L"bc"},
                                           HintCase{"tieGoesToLater", L"x*ab.*cd", 0, false, L"cd"},
                                           HintCase{"literalThenWildcardNotComplex", L"x.*yy", L'x', false, nullptr},
                                           HintCase{"groupLoopFirst", L"(ab)*cd", 0, false, L"cd"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Match and span are half-open ranges of offsets into the text. The span is what a wildcard period
// took, with -1 in both fields when there is none; starred sets and literals leave no span.
struct MatchCase {
    const char* name;
    const wchar_t* pattern;
    const wchar_t* text;
    int start;
    bool found;
    int matchStart, matchEnd, spanStart, spanEnd;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class RegExpMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegExpMatch, FindsMatchAndSpan) {
    const MatchCase& c = GetParam();
    KRegExp re;
    ASSERT_TRUE(re.Compile(c.pattern));
    // A search sets the four fields on a miss as well, so they are compared in either case and
    // must then read -1.
    EXPECT_EQ(re.Search(c.text, c.start), c.found);
    EXPECT_EQ(re.matchStart, c.matchStart);
    EXPECT_EQ(re.matchEnd, c.matchEnd);
    EXPECT_EQ(re.spanStart, c.spanStart);
    EXPECT_EQ(re.spanEnd, c.spanEnd);
}

constexpr bool kNo = false;
#define NO_MATCH kNo, -1, -1, -1, -1

// A star or plus on a single unit takes as little as it can when something follows, and all it can
// when it comes last. So a.*b stops at the first b of axbxb, and (a[0-9]*) matches just the a of
// a123, since the closing parenthesis is a node too. Loops on groups and ? are greedy: (ab)*abc on
// ababc first takes ab twice, then gives one back. The caret stands for the place where the search
// began, not for the start of the text. An empty text gives a miss even for x|.
INSTANTIATE_TEST_SUITE_P(
    Rules, RegExpMatch,
    ::testing::Values(MatchCase{"bracketedSpan", L"（.*）", L"甲（乙丙）丁", 0, true, 1, 5, 2, 4},
                      MatchCase{"shortestBracketedText", L"[(（].*[）)]", L"a（b）c）d", 0, true, 1, 4, 2, 3},
                      MatchCase{"lazyWildcard", L"a.*b", L"axbxb", 0, true, 0, 3, 1, 2},
                      MatchCase{"wildcardAtEndTakesAll", L"a.*", L"abc", 0, true, 0, 3, 1, 3},
                      MatchCase{"plusAtEndTakesAll", L"a+", L"aaab", 0, true, 0, 3, -1, -1},
                      MatchCase{"lazyPlusInMiddle", L"a.+b", L"abb", 0, true, 0, 3, 1, 2},
                      MatchCase{"lazySetBeforeLiteral", L"[0-9]*5", L"15255", 0, true, 0, 2, -1, -1},
                      MatchCase{"lazySetBeforeSet", L"a.*[xy]", L"aaxby", 0, true, 0, 3, 1, 2},
                      MatchCase{"closingParenthesisMakesLazy", L"(a[0-9]*)", L"a123", 0, true, 0, 1, -1, -1},
                      MatchCase{"lastNodeTakesAll", L"a[0-9]*", L"a123", 0, true, 0, 4, -1, -1},
                      MatchCase{"lastNodeOfAlternativeTakesAll", L"a[0-9]*|b", L"a123", 0, true, 0, 4, -1, -1},
                      MatchCase{"groupStarIsGreedy", L"(ab)*", L"ababx", 0, true, 0, 4, -1, -1},
                      MatchCase{"groupStarBacktracks", L"(ab)*abc", L"ababc", 0, true, 0, 5, -1, -1},
                      MatchCase{"groupPlusIsGreedy", L"(ab)+a", L"abababa", 0, true, 0, 7, -1, -1},
                      MatchCase{"questionIsGreedy", L"ab?", L"abc", 0, true, 0, 2, -1, -1},
                      MatchCase{"questionOnGroupIsGreedy", L"a(bc)?", L"abcd", 0, true, 0, 3, -1, -1},
                      MatchCase{"firstAlternativeWins", L"a|ab", L"ab", 0, true, 0, 1, -1, -1},
                      MatchCase{"longerFirstAlternativeWins", L"ab|a", L"ab", 0, true, 0, 2, -1, -1},
                      MatchCase{"leftmostPositionWins", L"b|a", L"ab", 0, true, 0, 1, -1, -1},
                      MatchCase{"emptyAlternativeMatchesEmpty", L"x|", L"ab", 0, true, 0, 0, -1, -1},
                      MatchCase{"quantifierOnLastUnitOnly", L"ab*", L"a", 0, true, 0, 1, -1, -1},
                      MatchCase{"plusOnLastUnitOnly", L"ab+c", L"abbc", 0, true, 0, 4, -1, -1},
                      MatchCase{"bracesAreLiteral", L"a{2}", L"aa{2}", 0, true, 1, 5, -1, -1},
                      MatchCase{"bracesCountNothing", L"a{2}", L"aa", 0, NO_MATCH},
                      MatchCase{"escapedPeriod", L"a\\.b", L"axb a.b", 0, true, 4, 7, -1, -1},
                      MatchCase{"escapedBackslash", L"\\\\", L"a\\b", 0, true, 1, 2, -1, -1},
                      MatchCase{"unicodeEscape", L"\\u4E00", L"x一", 0, true, 1, 2, -1, -1},
                      MatchCase{"ideographicSpaceEscape", L"王\\u3000五", L"李王\u3000五", 0, true, 1, 4, -1, -1},
                      MatchCase{"unicodeRangeInSet", L"[\\u4E00-\\u9FA5]+", L"ab中文c", 0, true, 2, 4, -1, -1},
                      MatchCase{"rangeEndIncluded", L"[\\u4E00-\\u9FA5]", L"\u9FA5", 0, true, 0, 1, -1, -1},
                      MatchCase{"pastRangeEnd", L"[\\u4E00-\\u9FA5]", L"\u9FA6", 0, NO_MATCH},
                      MatchCase{"negatedUnicodeRange", L"[^\\u4E00-\\u9FA5]", L"中x", 0, true, 1, 2, -1, -1},
                      MatchCase{"brokenEscapeIsLiteral", L"\\uZZ", L"auZZ", 0, true, 1, 4, -1, -1},
                      MatchCase{"wildcardTakesLineFeed", L"a.b", L"a\nb", 0, true, 0, 3, 1, 2},
                      MatchCase{"wildcardTakesCarriageReturn", L"a.b", L"a\rb", 0, true, 0, 3, 1, 2},
                      MatchCase{"negatedSetNotAtEnd", L"a[^x]", L"a", 0, NO_MATCH},
                      MatchCase{"bracketFirstInSet", L"[]a]", L"x]", 0, true, 1, 2, -1, -1},
                      MatchCase{"hyphenLastInSet", L"[a-]", L"x-", 0, true, 1, 2, -1, -1},
                      MatchCase{"rangeMembers", L"[b-d]+", L"abcde", 0, true, 1, 4, -1, -1},
                      MatchCase{"backslashIsSetMember", L"[\\.]", L"a\\", 0, true, 1, 2, -1, -1},
                      MatchCase{"periodAfterBackslashInSet", L"[\\.]", L"a.", 0, true, 1, 2, -1, -1},
                      MatchCase{"metaCharactersInSet", L"[(*|)]", L"a|b", 0, true, 1, 2, -1, -1},
                      MatchCase{"caretMatchesAtSearchStart", L"^b", L"ab", 1, true, 1, 2, -1, -1},
                      MatchCase{"caretNotAtTextStartAfterStart", L"^b", L"ab", 0, NO_MATCH},
                      MatchCase{"caretInsideGroup", L"(^|，)王", L"李，王", 0, true, 1, 3, -1, -1},
                      MatchCase{"caretInsideGroupAtSearchStart", L"(^|，)王", L"李，王", 2, true, 2, 3, -1, -1},
                      MatchCase{"caretAfterConsumedText", L"a^b", L"ab", 0, NO_MATCH},
                      MatchCase{"dollarAtEnd", L"b$", L"ab", 0, true, 1, 2, -1, -1},
                      MatchCase{"dollarBeforeEnd", L"a$", L"ab", 0, NO_MATCH},
                      MatchCase{"noWildcardNoSpan", L"abc", L"xabc", 0, true, 1, 4, -1, -1},
                      MatchCase{"spanKeptFromFailedAlternative", L"(a.x)|(ab)", L"aby", 0, true, 0, 2, 1, 2},
                      MatchCase{"spanStartAloneIsNoSpan", L"a.+|a", L"a", 0, true, 0, 1, -1, -1},
                      MatchCase{"searchFromOffset", L"ab", L"abab", 1, true, 2, 4, -1, -1},
                      MatchCase{"emptyText", L"a*", L"", 0, NO_MATCH},
                      MatchCase{"emptyTextEmptyPattern", L"x|", L"", 0, NO_MATCH},
                      MatchCase{"startAtLength", L"a", L"ab", 2, NO_MATCH},
                      MatchCase{"negativeStart", L"a", L"a", -1, NO_MATCH},
                      MatchCase{"mustLiteralAbsent", L"a*bc", L"aaab", 0, NO_MATCH},
                      MatchCase{"mustLiteralPresent", L"x*bc", L"abcd", 0, true, 1, 3, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The patterns of the genealogy-text parser, on genealogy phrases.
const wchar_t kHeirSentence[] =
    L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲]"
    L"[(祧*嗣)祧]曾*孙*))";
// Inside square brackets each character is a member, so the parentheses and star of (从*堂) are
// plain units here and not a group. The star after the class lets several of its units stand
// before 兄 or 弟, as in 从堂兄.
const wchar_t kKinshipWords[] =
    L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|([兼两二三四五六七八发]祧)|(（.*）)|([女赘]*婿)"
    L"|(外*甥)|([胞亲族堂从房内外][子侄])|(本姓侄)|(.*裔孙)|(.*后裔)|(.*支下)";
// The slashes enclose each name of the list and keep 王五 from matching the start of 王五六. The
// starred group allows notes in full-width parentheses after the name.
const wchar_t kSonName[] = L"/王五(（.*）)*/";
// G* lets the letter G be absent, so the bare name in /李/王/ is found too.
const wchar_t kHonorificSonName[] = L"/王G*(（.*）)*/";
// Between the optional notes the name may be followed by 适, 盟 or 嫁 and free text. In /秀英适李/ the
// span is 李, from 4 to 5.
const wchar_t kDaughterName[] = L"/秀英(（.*）)*((适|盟|嫁).*)*(（.*）)*/";

// With two periods the span reaches from the start of the first to the end of the last: in 立侄王五为嗣
// the first takes nothing at 1, the class takes 侄, and the second takes 王五 up to 4. The class
// between them needs one unit, so 立为嗣 has no match. 孙* stands before a closing parenthesis and
// takes the least, which leaves the 孙 of 立王五为嗣孙 out.
INSTANTIATE_TEST_SUITE_P(
    Genealogy, RegExpMatch,
    ::testing::Values(MatchCase{"heirNephew", kHeirSentence, L"立侄王五为嗣", 0, true, 0, 6, 1, 4},
                      MatchCase{"heirDoubleLine", kHeirSentence, L"抱养张三之子兼祧为嗣", 0, true, 0, 10, 1, 6},
                      MatchCase{"heirTrailingGrandsonLeftOut", kHeirSentence, L"立王五为嗣孙", 0, true, 0, 5, 1, 3},
                      MatchCase{"heirAcrossComma", kHeirSentence, L"立王五，为嗣", 0, true, 0, 6, 1, 4},
                      MatchCase{"heirInsideText", kHeirSentence, L"长子王大，立侄王五为嗣，娶李氏", 0, true, 5, 11, 6,
                                9},
                      MatchCase{"heirWithoutName", kHeirSentence, L"立为嗣", 0, NO_MATCH},
                      MatchCase{"heirExcludedFirst", kHeirSentence, L"以祠为嗣", 0, NO_MATCH},
                      MatchCase{"kinBrother", kKinshipWords, L"胞弟王五", 0, true, 0, 2, -1, -1},
                      MatchCase{"kinCousin", kKinshipWords, L"从堂兄王五（早卒）", 0, true, 0, 3, -1, -1},
                      MatchCase{"kinNote", kKinshipWords, L"王五（早卒）", 0, true, 2, 6, 3, 5},
                      MatchCase{"kinBranch", kKinshipWords, L"某某支下王五", 0, true, 0, 4, 0, 2},
                      MatchCase{"kinNephew", kKinshipWords, L"族侄王五", 0, true, 0, 2, -1, -1},
                      MatchCase{"kinSonInLaw", kKinshipWords, L"王五之婿", 0, true, 3, 4, -1, -1},
                      MatchCase{"kinNone", kKinshipWords, L"王五", 0, NO_MATCH},
                      MatchCase{"sonWithNote", kSonName, L"/王四/王五（早卒）/王六/", 0, true, 3, 11, 7, 9},
                      MatchCase{"sonNotAPrefix", kSonName, L"/王五六/", 0, NO_MATCH},
                      MatchCase{"sonHonorificMissing", kHonorificSonName, L"/李/王/", 0, true, 2, 5, -1, -1},
                      MatchCase{"daughterMarried", kDaughterName, L"/秀英适李/秀兰/", 0, true, 0, 6, 4, 5},
                      MatchCase{"daughterOtherName", kDaughterName, L"/秀兰/秀芳/", 0, NO_MATCH}),
    [](const auto& info) { return std::string(info.param.name); });

struct EditCase {
    const char* name;
    const wchar_t* pattern;
    const wchar_t* text;
    bool remove;  // RemoveAll, else ReplaceAll
    // Null works like an empty string when replacing; for removals the field is not used.
    const wchar_t* replacement;
    const wchar_t* result;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class RegExpEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(RegExpEdit, EditsEveryMatch) {
    const EditCase& c = GetParam();
    KRegExp re(c.pattern);
    ASSERT_TRUE(re.IsCompiled());
    KString text(c.text);
    if (c.remove)
        re.RemoveAll(text);
    else
        re.ReplaceAll(text, c.replacement);
    EXPECT_EQ(std::wstring(text.GetString()), c.result);
    // Offsets found before the edit would not fit the changed text, so an edit must leave the
    // results reset.
    EXPECT_EQ(re.matchStart, -1);
    EXPECT_EQ(re.matchEnd, -1);
    EXPECT_EQ(re.spanStart, -1);
    EXPECT_EQ(re.spanEnd, -1);
}

constexpr bool kRemove = true;
constexpr bool kReplace = false;

// After a removal the search goes on at the same offset, which is how ^x strips both x from xxy.
// After a replacement it goes on behind the inserted text, so putting aa for each a of aa gives
// aaaa and does not run forever. An empty match moves on by one unit: x* on ab with a hyphen gives
// -a-b, with none at the end because a search starting at the text's length finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RegExpEdit,
    ::testing::Values(EditCase{"removeFindsMatchBehindRemoved", L"a", L"aab", kRemove, nullptr, L"b"},
                      EditCase{"removeAnchorFollowsRemoved", L"^x", L"xxy", kRemove, nullptr, L"y"},
                      EditCase{"removeNotes", L"（.*）", L"王五（早卒）李四（无考）", kRemove, nullptr, L"王五李四"},
                      EditCase{"removeKinshipWords", kKinshipWords, L"从堂兄王五（早卒）", kRemove, nullptr, L"王五"},
                      EditCase{"removeWithEmptyMatchesEnds", L"x*", L"axxb", kRemove, nullptr, L"ab"},
                      EditCase{"replaceAdjacent", L"a", L"aa", kReplace, L"b", L"bb"},
                      EditCase{"replaceSeparated", L"a", L"axa", kReplace, L"b", L"bxb"},
                      EditCase{"replaceAdjacentPhrases", L"(无考)|(失考)", L"生卒无考失考", kReplace, L"不详",
                               L"生卒不详不详"},
                      EditCase{"replacementHoldsMatch", L"a", L"aa", kReplace, L"aa", L"aaaa"},
                      EditCase{"replaceWithEmptyMatchesEnds", L"x*", L"ab", kReplace, L"-", L"-a-b"},
                      EditCase{"replaceByNothing", L"a", L"aba", kReplace, nullptr, L"b"}),
    [](const auto& info) { return std::string(info.param.name); });

// The object was usable before, so this shows that a failing Compile throws the old program away
// and does not fall back on it.
TEST(RegExpSearch, FailedCompileDropsEarlierProgram) {
    KRegExp re(L"ab");
    ASSERT_TRUE(re.Search(L"xab", 0));
    EXPECT_FALSE(re.Compile(L"(ab"));
    EXPECT_FALSE(re.Search(L"xab", 0));
    EXPECT_EQ(re.matchStart, -1);
    EXPECT_EQ(re.matchEnd, -1);
}

TEST(RegExpSearch, UncompiledAndNullTextFind) {
    KRegExp none;
    EXPECT_FALSE(none.Search(L"abc", 0));
    KRegExp re(L"a");
    EXPECT_FALSE(re.Search(nullptr, 0));
}

// The first search leaves match and span set. A miss must clear them, or a caller would read
// offsets that belong to another text.
TEST(RegExpSearch, ResultsResetByEverySearch) {
    KRegExp re(L"（.*）");
    ASSERT_TRUE(re.Search(L"甲（乙）", 0));
    EXPECT_FALSE(re.Search(L"甲乙", 0));
    EXPECT_EQ(re.matchStart, -1);
    EXPECT_EQ(re.spanStart, -1);
    EXPECT_EQ(re.spanEnd, -1);
}

TEST(RegExpSearch, CompileFormatBuildsThePattern) {
    KRegExp re;
    // The arguments are filled in printf fashion, giving ^陈[大]. The caret then refuses 大陈大, where
    // the same two units stand at offset 1.
    re.CompileFormat(L"^%s[%c]", L"陈", L'大');
    ASSERT_TRUE(re.IsCompiled());
    EXPECT_TRUE(re.Search(L"陈大", 0));
    EXPECT_FALSE(re.Search(L"大陈大", 0));
}

namespace {

// A pattern of 1 to `longest` units of the alphabet from a seeded generator,
// so every run sees the same patterns.
std::wstring RandomPattern(unsigned& seed, const std::wstring& alphabet, int longest) {
    std::wstring pattern;
    // A linear congruential step on the caller's seed, which carries on from one pattern to the
    // next. The low bits of such a generator repeat quickly, so the upper 16 are used.
    seed = seed * 1103515245u + 12345u;
    const int length = 1 + static_cast<int>((seed >> 16) % longest);
    for (int j = 0; j < length; ++j) {
        seed = seed * 1103515245u + 12345u;
        pattern += alphabet[(seed >> 16) % alphabet.size()];
    }
    return pattern;
}

}  // namespace

TEST(RegExpLimits, RandomPatternsCompileOrFailCleanly) {
    // Patterns made of the pattern language's own characters: every one either
    // compiles or fails, and searches stay within the text.
    const wchar_t alphabet[] = L"ab.*+?|()[]^$-\\u4E0";
    const wchar_t* texts[] = {L"abab", L"a(b)*", L"\\u4E00一", L"-]^$"};
    unsigned seed = 7;
    int compiled = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::wstring pattern = RandomPattern(seed, alphabet, 12);
        KRegExp re;
        const bool ok = re.Compile(pattern.c_str());
        ASSERT_EQ(ok, re.IsCompiled());
        compiled += ok;
        for (const wchar_t* text : texts) {
            const int n = static_cast<int>(wcslen(text));
            // Patterns that failed to compile are searched too and must miss, as the assertion
            // after this branch demands.
            if (!re.Search(text, 0)) {
                ASSERT_EQ(re.matchStart, -1) << "pattern " << testing::PrintToString(pattern);
                continue;
            }
            ASSERT_TRUE(ok);
            ASSERT_TRUE(0 <= re.matchStart && re.matchStart <= re.matchEnd && re.matchEnd <= n);
            // The span is checked against the text only and not against the match, because a
            // failed alternative can leave its span behind.
            ASSERT_TRUE(re.spanStart == -1 || (re.spanStart <= n && re.spanEnd >= 0 && re.spanEnd <= n));
        }
    }
    EXPECT_GT(compiled, 400);  // the mix holds plenty of valid patterns
}

TEST(RegExpLimits, ProgramTooLargeFailsToCompile) {
    // The limit lies somewhere between these two lengths; the test does not pin the exact number.
    // One object compiles both, so the failure must also drop the program that fitted.
    std::wstring fits(30000, L'a');
    std::wstring tooLong(40000, L'a');
    KRegExp re;
    EXPECT_TRUE(re.Compile(fits.c_str()));
    EXPECT_FALSE(re.Compile(tooLong.c_str()));
    EXPECT_FALSE(re.IsCompiled());
}

TEST(RegExpLimits, AtMostNinetyNineGroups) {
    std::wstring groups;
    // Each group takes a numbered opcode above kOpen and another above kClose, and the hundredth
    // would need a number past 99.
    for (int i = 0; i < 99; ++i) groups += L"(a)";
    KRegExp re;
    EXPECT_TRUE(re.Compile(groups.c_str()));
    groups += L"(a)";
    EXPECT_FALSE(re.Compile(groups.c_str()));
}

TEST(RegExpLimits, LongGroupLoopMatches) {
    std::wstring text;
    // The repetitions make 2000 units, and the c added after them ends the match at 2001.
    for (int i = 0; i < 1000; ++i) text += L"ab";
    text += L"c";
    KRegExp re(L"(ab)*c");
    ASSERT_TRUE(re.Search(text.c_str(), 0));
    EXPECT_EQ(re.matchStart, 0);
    EXPECT_EQ(re.matchEnd, 2001);
}

TEST(RegExpLimits, RunawayGroupLoopEndsWithoutCrashing) {
    // Far deeper than the stack could follow one frame per repetition.
    std::wstring text;
    for (int i = 0; i < 200000; ++i) text += L"ab";
    KRegExp re(L"(ab)*(c|d)");
    // The pattern ends in c or d, so neither is required. The search cannot be settled by looking
    // for a literal and has to run the loop.
    ASSERT_EQ(re.GetMustLiteral(), nullptr);
    // Neither c nor d is in the text, so a miss is the right answer however the loop ends.
    EXPECT_FALSE(re.Search(text.c_str(), 0));
    EXPECT_EQ(re.matchStart, -1);
}

TEST(RegExpLimits, StepBudgetEndsARunawayBacktrack) {
    // (a|aa)* splits a run of a's in Fibonacci-many ways; the final c makes
    // every split fail, so without a limit this search would not end in
    // human time.
    std::wstring text(60, L'a');
    // If the text held no b, a check for a required literal could end the search before any
    // backtracking.
    text += L"cb";
    KRegExp re(L"(a|aa)*b");
    re.SetStepBudget(200000);
    const DWORD started = GetTickCount();
    // The b at offset 61 would match by itself, with the group taken zero times. The miss comes
    // from the budget, used up on attempts that start in the run of a's.
    EXPECT_FALSE(re.Search(text.c_str(), 0));
    EXPECT_TRUE(re.BudgetExceeded());
    // Unsigned subtraction gives the elapsed milliseconds even if the tick counter wraps in
    // between.
    EXPECT_LT(GetTickCount() - started, 2000u);
    EXPECT_EQ(re.matchStart, -1);
}

TEST(RegExpLimits, StepBudgetLeavesOrdinarySearchesAlone) {
    KRegExp re(L"(a|aa)*b");
    re.SetStepBudget(200000);
    // Four a's can be split in just five ways, so the budget is far from used up.
    ASSERT_TRUE(re.Search(L"xaaaab", 0));
    EXPECT_FALSE(re.BudgetExceeded());
    EXPECT_EQ(re.matchStart, 1);
    EXPECT_EQ(re.matchEnd, 6);
    // A plain miss is a miss, not an exhausted budget.
    EXPECT_FALSE(re.Search(L"xaaaac", 0));
    EXPECT_FALSE(re.BudgetExceeded());
    // The flag tells only of the last search.
    std::wstring runaway(60, L'a');
    runaway += L"cb";
    EXPECT_FALSE(re.Search(runaway.c_str(), 0));
    EXPECT_TRUE(re.BudgetExceeded());
    EXPECT_TRUE(re.Search(L"ab", 0));
    EXPECT_FALSE(re.BudgetExceeded());
}

}  // namespace

namespace {

// A start filter is a set of the units a match can begin with, which lets a search skip other
// positions. An alternative that begins with a caret may match at the search start whatever unit
// stands there, so that position has to be tried regardless of the filter.
struct StartFilterCase {
    const wchar_t* pattern;
    bool filtered;          // a start filter is built
    bool triesSearchStart;  // an alternative begins with '^'
};

// Every search from every start position of every text finds the same match
// and span with the start filter as by trying every position.
void ExpectSameSearches(KRegExp& re, const std::vector<std::wstring>& texts, const std::wstring& pattern) {
    for (const std::wstring& text : texts) {
        // The last start equals the text's length, so a search from the very end is compared too.
        for (int start = 0; start <= static_cast<int>(text.size()); ++start) {
            // The unfiltered search sets the standard. Its results are copied because the second
            // search overwrites the same fields.
            re.SetStartFilterUsed(false);
            const bool everywhere = re.Search(text.c_str(), start);
            const int expected[4] = {re.matchStart, re.matchEnd, re.spanStart, re.spanEnd};
            re.SetStartFilterUsed(true);
            // A failed ASSERT leaves only this helper, so the caller goes on with its next
            // pattern.
            ASSERT_EQ(re.Search(text.c_str(), start), everywhere)
                << testing::PrintToString(pattern) << " in " << testing::PrintToString(text) << " from " << start;
            const int found[4] = {re.matchStart, re.matchEnd, re.spanStart, re.spanEnd};
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(found[i], expected[i])
                    << testing::PrintToString(pattern) << " in " << testing::PrintToString(text) << " from " << start
                    << " result " << i;
        }
    }
}

}  // namespace

TEST(RegExpStartFilter, SearchesFindWhatTryingEveryPositionFinds) {
    // A filter needs first units that are known and few enough to leave some out. a* and a|b* can
    // match nothing and so begin anywhere, and a period or [^a] admits nearly every unit. The 33
    // units from 4E00 to 4E20 still get a filter, the wide range up to 9FA5 does not. In x*^y the
    // loop may take nothing, so the caret can come first and the search start must be tried.
    const StartFilterCase cases[] = {
        // The date phrase's beginning: the search start or one of the units.
        {L"(^|[氏生殁，。])[^\u3000 ，。名字]+(([甲乙][子丑])|([一二三0-9]年))[^，。]*生([，。]|$)|(生[于於])", true,
         true},
        {L"ab|cd", true, false},
        {L"[0-9０-９]+年|[甲乙丙]子", true, false},
        {L"a*b", true, false},
        {L"(ab)*c", true, false},
        {L"(a|aa)*b", true, false},
        {L"(xy)+z|q", true, false},
        {L"a?b|c", true, false},
        {L"x*^y|z", true, true},
        {L"((a|b)c|(d))e", true, false},
        {L"[\u4E00-\u4E20]x|y", true, false},
        // A match may begin anywhere, or the first unit / '^' already places it.
        {L"a*", false, false},
        {L"(ab)?", false, false},
        {L".b|c", false, false},
        {L"[^a]b|c", false, false},
        {L"a|$", false, false},
        {L"a|b*", false, false},
        {L"abc", false, false},
        {L"^ab", false, false},
        {L"[\u0001-\uFFFF]a|b", false, false},  // a class that sets every bit of the filter
        {L"[\u4E00-\u9FA5]x|y", false, false},
    };
    const std::vector<std::wstring> texts = {
        L"",
        L"ab",
        L"乾隆四十五年庚子生，于道光三年卒。",
        L"王氏生于甲子年，殁于乙丑。",
        L"xyxyz qab cd ababc aaab",
        L"dce bce ace yx yz 一x",
        L"生于生生生，生。年",
        L"0年12年０年 甲子 丙子",
    };
    for (const StartFilterCase& c : cases) {
        KRegExp re;
        ASSERT_TRUE(re.Compile(c.pattern)) << testing::PrintToString(std::wstring(c.pattern));
        // Checked apart from the comparison below, which would pass just as well if no filter were
        // ever built.
        EXPECT_EQ(re.GetStartFilter() != nullptr, c.filtered) << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_EQ(re.StartFilterTriesSearchStart(), c.triesSearchStart)
            << testing::PrintToString(std::wstring(c.pattern));
        ExpectSameSearches(re, texts, c.pattern);
    }
}

TEST(RegExpStartFilter, RandomPatternsFindWhatTryingEveryPositionFinds) {
    const wchar_t alphabet[] = L"ab生，.*+?|()[]^$-";
    const std::vector<std::wstring> texts = {L"abab", L"ba生，a", L"，，b生生a-", L"x]^$-ab"};
    unsigned seed = 20261217;
    int filtered = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring pattern = RandomPattern(seed, alphabet, 10);
        KRegExp re;
        if (!re.Compile(pattern.c_str())) continue;
        // Counted because the comparison says nothing about the filter for patterns that have
        // none.
        filtered += re.GetStartFilter() != nullptr;
        ExpectSameSearches(re, texts, pattern);
    }
    EXPECT_GT(filtered, 50);  // the mix holds plenty of patterns with a filter
}
