// The marks of faulty text agree with what the parser and the validation accept.
#include "textengine/Colorize.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/SampleGenealogyText.h"
#include "textengine/WideText.h"
#include "textengine/tests/ParserTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The reference the marks are measured against. A parse that returns 1 but leaves an error code
// counts as refused, and validation runs only after a clean parse. ValidatePersonRecord takes the
// father flag the other way round, hence the negation.
bool Accepted(const std::wstring& text, bool noFather, int* code = nullptr) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString copy = ToKString(text);
    const bool ok = engine.ParseEntry(copy, &r, noFather) == 1 && engine.GetErrorCode() == 0 &&
                    engine.ValidatePersonRecord(r, !noFather) == 1;
    if (code) *code = engine.GetErrorCode();
    return ok;
}

// Turns the faults into one comparable string: a struck clause comes out as "[，字乙]struck ". The
// trailing space belongs to the format, so the expected strings of FaultMarkCases end with it; no
// faults give an empty string.
std::wstring Describe(const std::wstring& text, const std::vector<TextFault>& faults) {
    std::wstring d;
    for (const TextFault& f : faults)
        d += L"[" + text.substr(f.start, f.end - f.start) + (f.strikeout ? L"]struck " : L"] ");
    return d;
}

// Where each failing text of the parser's table is marked: the marked part
// and whether it is struck through.
struct ExpectedMark {
    const wchar_t* part;
    bool struck;
};
// Keyed by the case names of kEntryCases: a case that fails there needs an entry here under the
// same name, or the test below stops at it.
const std::map<std::string, ExpectedMark>& TableMarks() {
    static const std::map<std::string, ExpectedMark> marks = {
        {"noComma", {L"王五李四长子", false}},
        {"noFatherBeforeRelation", {L"长子", false}},
        {"noRelationWord", {L"李四，字子云", false}},
        {"emptyCourtesyName", {L"，字", false}},
        {"courtesyNameTwiceWarns", {L"，字乙", true}},
        {"emptyNameKind", {L"，乳名", false}},
        {"emptySiblingOrder", {L"，行", false}},
        {"fewerNamesThanCount", {L"生子", false}},
        {"moreNamesThanCount", {L"生子", false}},
        {"noCount", {L"生子", false}},
        {"emptyChildName", {L"生子", false}},
        {"noSlash", {L"生子", false}},
        {"elevenCharacterSon", {L"生子", false}},
        {"sevenSonClauses", {L"生子一/庚/", true}},
        {"twoAdoptedClauses", {L"养子一/王七/", true}},
        {"heirNotInText", {L"立王弟九为嗣", false}},
        {"heirNameTooLong", {L"立胞弟王五之子王九十为嗣", false}},
        {"sonAndDaughterOfOneName", {L"生女一/王六/", false}},
        {"daughtersOfOneName", {L"生女二/秀英/秀英/", false}},
        {"daughtersOfOneNameMarriedApart", {L"生女二/秀英适张/秀英适李/", false}},
        {"childrenAfterColonRefused", {L"生子", false}},
    };
    return marks;
}

TEST(FaultMarks, AgreeWithTheParsersTable) {
    for (const parsertable::EntryCase& c : parsertable::kEntryCases) {
        const std::wstring text = c.text;
        const std::vector<TextFault> faults = FindGenealogyTextFaults(text, c.noFather);
        if (Accepted(text, c.noFather)) {
            EXPECT_TRUE(faults.empty()) << c.name << ": " << testing::PrintToString(Describe(text, faults));
            continue;
        }
        auto expected = TableMarks().find(c.name);
        ASSERT_NE(expected, TableMarks().end()) << c.name << " fails but has no expected mark";
        const std::wstring part = expected->second.part;
        // The last occurrence counts as the expected place, so a part that appears twice in a text
        // is matched at its later one.
        const size_t at = text.rfind(part);
        ASSERT_NE(at, std::wstring::npos) << c.name;
        bool found = false;
        // One fault with the exact range and strikeout is enough; further marks do not fail this
        // test, whereas FaultMarkCases compares the whole list.
        for (const TextFault& f : faults)
            found = found || (f.start == static_cast<int>(at) && f.end == static_cast<int>(at + part.size()) &&
                              f.strikeout == expected->second.struck);
        EXPECT_TRUE(found) << c.name << ": " << testing::PrintToString(Describe(text, faults));
    }
}

struct MarkCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* marks;
};
class FaultMarkCases : public ::testing::TestWithParam<MarkCase> {};

TEST_P(FaultMarkCases, MarkedWhereTheFaultIs) {
    const std::wstring text = GetParam().text;
    EXPECT_EQ(Describe(text, FindGenealogyTextFaults(text, false)), GetParam().marks);
}

// Six 生子 clauses pass and the seventh is struck through whole; the eighth also lacks a count and
// is struck at its keyword only. 养子 and 养女 are limited separately, so 养女一/秀/ stays unmarked. In
// heirWordsAreNoClauses the 养子 inside the 立…为嗣 sentence does not count, which leaves 养子一/王八/ as
// the first. A courtesy name given twice is a fault when the values differ, not when they are
// equal.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultMarkCases,
    ::testing::Values(
        MarkCase{"noComma", L"王五李四长子字子云", L"[王五李四长子字子云] "},
        MarkCase{"secondCourtesyName", L"王五，李四长子，字子云，字伯翔", L"[，字伯翔]struck "},
        MarkCase{"emptyStyleName", L"王五，李四长子，号", L"[，号] "},
        MarkCase{"courtesyNameTooLong", L"王五，李四长子，字子云云云，号竹林", L"[，字子云云云] "},
        MarkCase{"nameTooLong", L"王一二三四五六七八九十，李四长子", L"[王一二三四五六七八九十] "},
        MarkCase{"fatherTooLong", L"王五，李一二三四五六七八九十长子", L"[李一二三四五六七八九十长子] "},
        MarkCase{"nameIsFather", L"李四，李四长子", L"[李四长子] "},
        MarkCase{"longSiblingOrderAccepted", L"王五，李四长子，行十一甲乙，字子云", L""},
        MarkCase{"longNameKindAccepted", L"王五，李四长子，乳名阿狗仔儿乖，字子云", L""},
        MarkCase{"sameValueTwiceAccepted", L"王五，李四长子，字甲，字甲", L""},
        MarkCase{"sevenSonClauses",
                 L"王五，李四长子，生子一/甲/，生子一/乙/，生子一/丙/，生子一/丁/，生子一/戊/，生子一/己/，生子一/庚/"
                 L"，生子/辛/",
                 L"[生子一/庚/]struck [生子]struck "},
        MarkCase{"secondAdopted", L"王五，李四长子，养子一/王六/，养子一/王七/，养女一/秀/，养女二/兰/",
                 L"[养子一/王七/]struck [养女]struck "},
        MarkCase{"everyFaultMarked", L"王五，李四长子，字，号竹林，生子二/王六/，生女一//", L"[，字] [生子] [生女] "},
        MarkCase{"heirWordsAreNoClauses", L"王五，李四长子，立胞弟王五之养子王九为嗣，养子一/王八/", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultMarks, NoneOnGeneratedGenealogy) {
    SampleGenealogyText samples(4711);
    for (int i = 0; i < 20000; ++i) {
        const std::wstring text = samples.Next();
        ASSERT_TRUE(Accepted(text, false)) << testing::PrintToString(text);
        const std::vector<TextFault> faults = FindGenealogyTextFaults(text, false);
        ASSERT_TRUE(faults.empty()) << testing::PrintToString(text) << " "
                                    << testing::PrintToString(Describe(text, faults));
    }
}

// Damaged texts: a text is marked exactly when it is not accepted.
TEST(FaultMarks, ExactlyWhenRefusedOnDamagedText) {
    SampleGenealogyText samples(99);
    int refused = 0, accepted = 0, disagreements = 0;
    for (int i = 0; i < 6000; ++i) {
        // One text in five is noise, the others are generated entries with damage. The father flag
        // follows i % 7, so both kinds run in both modes.
        const std::wstring text = i % 5 == 4 ? samples.Noise() : samples.Mutate(samples.Next());
        const bool noFather = i % 7 == 0;
        int code = 0;
        const bool ok = Accepted(text, noFather, &code);
        // Skipped before the counts, since an empty text has no range a mark could cover even when
        // it is refused.
        if (text.empty()) continue;  // nothing to mark
        const std::vector<TextFault> faults = FindGenealogyTextFaults(text, noFather);
        (ok ? accepted : refused) += 1;
        // ok and faults.empty() must be equal. The counter goes up on a disagreement alone, and
        // the first 40 are printed so that one broken rule does not flood the log.
        if (ok != faults.empty() && ++disagreements <= 40)
            ADD_FAILURE() << (ok ? "accepted but marked: " : "refused but unmarked: ") << code << " "
                          << testing::PrintToString(text) << " " << testing::PrintToString(Describe(text, faults));
    }
    EXPECT_EQ(disagreements, 0);
    // Floors that keep the test meaningful: if nearly all texts fell on one side, agreement would
    // prove little.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(accepted, 500);
}

}  // namespace
