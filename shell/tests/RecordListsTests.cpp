/*
 * Checks the statements behind the record lists by running them on a small family and comparing
 * the names that come back. A test fills find criteria or a list source, a builder writes the SQL
 * and its bound values into a RecordListQuery, and the fixture opens that query and reads the
 * names. The find conditions go through one table of cases; other tests first change stored rows,
 * or compare the SQL text itself. Word splitting, full-text patterns and text cleaning are checked
 * directly, without a query.
 */
#include "shell/RecordLists.h"

#include "framework/KSqlFunctions.h"
#include "shell/tests/FindGenealogy.h"
#include "textengine/EraYear.h"

namespace {

// Gives each test the same family to search, and turns a set of criteria into the list of names
// found. Tests may alter rows by SQL before they search.
class FindConditions : public FindGenealogy {
protected:
    void SetUp() override {
        FindGenealogy::SetUp();
        AddFamily();
        ExpectSound();
    }
    // A statement that fails to open would look like a search without hits, so opened is checked
    // apart from the names. EXPECT is used because the ASSERT macros cannot leave a function that
    // returns a value.
    std::vector<std::wstring> Find(const FindCriteria& criteria) {
        RecordListQuery query;
        EXPECT_TRUE(BuildFindStatement(criteria, RecordListSource::Of(m_session), &query));
        bool opened = false;
        std::vector<std::wstring> names = Names(query, &opened);
        EXPECT_TRUE(opened);
        return names;
    }
};

// One row of the find table. The name becomes the suffix of the test's name, so it must be unique
// and made of letters and digits.
struct FindCase {
    const char* name;
    FindCriteria criteria;
    std::vector<std::wstring> hits;  // in print order
};
// GoogleTest picks this up when it prints a parameter; without it a failing case would be shown as
// raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

// Lets a table entry set just the fields it is about, inside an expression; the rest keep their
// defaults. It takes a plain function pointer, so the lambdas cannot capture anything.
FindCriteria Criteria(void (*fill)(FindCriteria&)) {
    FindCriteria c;
    fill(c);
    return c;
}

class FindConditionCases : public FindConditions, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindConditionCases, FindsTheExpectedPersonsInPrintOrder) {
    // Comparing whole vectors checks the order of the names as well as which ones were found.
    EXPECT_EQ(Find(GetParam().criteria), GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, FindConditionCases,
    ::testing::Values(
        FindCase{"exactName", Criteria([](FindCriteria& c) { c.name = L"王明"; }), {L"王明"}},
        // The courtesy name 德明 of 王德 is an equal name field.
        FindCase{"courtesyName", Criteria([](FindCriteria& c) { c.name = L"德明"; }), {L"王德"}},
        FindCase{"fuzzyName",
                 Criteria([](FindCriteria& c) {
                     // The same text as the case before, now matched as a part: besides the
                     // courtesy name of 王德 it is contained in the name 王德明.
                     c.name = L"德明";
                     c.fuzzy = true;
                 }),
                 {L"王德", L"王德明"}},
        FindCase{"honorificName", Criteria([](FindCriteria& c) { c.name = L"王光公"; }), {L"王光公"}},
        FindCase{"father", Criteria([](FindCriteria& c) { c.father = L"王德"; }), {L"王明", L"王亮", L"秀英"}},
        FindCase{"fuzzyFather",
                 Criteria([](FindCriteria& c) {
                     c.father = L"王德";
                     c.fuzzy = true;
                 }),
                 {L"王明", L"王亮", L"秀英"}},
        FindCase{
            "generation", Criteria([](FindCriteria& c) { c.generation = 3; }), {L"王明", L"王亮", L"秀英", L"王德明"}},
        FindCase{"generationAndFather",
                 Criteria([](FindCriteria& c) {
                     // Conditions narrow each other: generation 3 alone gives four persons, and
                     // the father 王仁 leaves one of them.
                     c.generation = 3;
                     c.father = L"王仁";
                 }),
                 {L"王德明"}},
        FindCase{"recordRange",
                 Criteria([](FindCriteria& c) {
                     // Both ends belong to the range, so 2 to 3 gives two records.
                     c.firstId = 2;
                     c.lastId = 3;
                 }),
                 {L"王德", L"王仁"}},
        // Born in 乾隆 years: the era in the text.
        FindCase{"birthEra", Criteria([](FindCriteria& c) { c.text = L"乾隆"; }), {L"王德", L"王明"}},
        FindCase{"twoWordsBothNeeded", Criteria([](FindCriteria& c) { c.text = L"  乾隆   六十年 "; }), {L"王明"}},
        FindCase{"regExpAlternatives",
                 Criteria([](FindCriteria& c) {
                     // As a regular expression, words parted by a blank are alternatives and one
                     // of them is enough. Plain words must all be present, as the case with 六十年
                     // shows.
                     c.text = L"嘉庆 道光";
                     c.textIsRegExp = true;
                 }),
                 {L"王仁", L"王德明"}},
        FindCase{"regExpOneWord",
                 Criteria([](FindCriteria& c) {
                     // The dot stands for any one character, here the 乾 of 清乾隆.
                     c.text = L"生于清.隆";
                     c.textIsRegExp = true;
                 }),
                 {L"王德", L"王明"}},
        // 王亮 is listed as "王亮（早卒）": a whole entry closed by the note.
        FindCase{"childExact", Criteria([](FindCriteria& c) { c.child = L"王亮"; }), {L"王德"}},
        FindCase{"childExactIsNoPart", Criteria([](FindCriteria& c) { c.child = L"德明"; }), {}},
        FindCase{"childFuzzy",
                 Criteria([](FindCriteria& c) {
                     // Matched as a part, the text is found inside the entry 王德明 in the children
                     // of 王仁; the exact search just above finds nobody.
                     c.child = L"德明";
                     c.fuzzy = true;
                 }),
                 {L"王仁"}},
        FindCase{"childFuzzyIsAPattern",
                 Criteria([](FindCriteria& c) {
                     c.child = L"王.明";
                     c.fuzzy = true;
                 }),
                 {L"王仁"}},
        // Exactly, the text is a name, never a pattern: "." is no wildcard.
        FindCase{"childExactDotIsText", Criteria([](FindCriteria& c) { c.child = L"王."; }), {}},
        FindCase{"womenOnly", Criteria([](FindCriteria& c) { c.womenOnly = true; }), {L"秀英"}},
        // A quote is text: it finds nothing and breaks nothing.
        FindCase{"quoteInName", Criteria([](FindCriteria& c) { c.name = L"王'明"; }), {}},
        // A LIKE wildcard typed by the user is a character of the name.
        FindCase{"percentIsText",
                 Criteria(
                     [](FindCriteria& c) {
                         // Taken as a wildcard, this would match every name in a fuzzy search. The
                         // empty result shows that it is compared as an ordinary character.
                         c.name = L"%";
                         c.fuzzy = true;
                     }),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindConditions, ChildExactEscapesTheNameAsAPattern) {
    // Children are stored as entries between slashes. Left unescaped, the parentheses would form a
    // group, and the pattern would look for 王一 instead of the stored 王(一).
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_zi1='/王(一)/' WHERE sb_min='王亮'"));
    FindCriteria c;
    c.child = L"王(一)";
    EXPECT_EQ(Find(c), (std::vector<std::wstring>{L"王亮"}));
}

// A quote stored in a name is found as the character it is, exactly and in
// part.
TEST_F(FindConditions, AQuoteInANameIsFoundAsText) {
    // The doubled quote is SQL's way of writing one quote inside a literal, so the stored name is
    // 王'明.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_min='王''明' WHERE sb_min='王明'"));
    FindCriteria exact;
    exact.name = L"王'明";
    EXPECT_EQ(Find(exact), (std::vector<std::wstring>{L"王'明"}));
    FindCriteria part;
    part.name = L"'明";
    part.fuzzy = true;
    EXPECT_EQ(Find(part), (std::vector<std::wstring>{L"王'明"}));
}

TEST_F(FindConditions, ANameEndingInAnHonorificFindsTheMarkedAndTheBareName) {
    // Stored names mark a final 公 as G and 祖 as Z.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_min='王光G' WHERE sb_min='王光公'"));
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_min='王亮Z' WHERE sb_min='王亮'"));
    // The typed ending need not agree with the stored mark: 王光公, 王光祖 and the bare 王光 all find 王光G.
    // The mark does not make a bare name a partial one either, since 王亮 finds 王亮Z without fuzzy,
    // while 亮 is tried with it.
    struct {
        const wchar_t* typed;
        bool fuzzy;
        std::vector<std::wstring> hits;
    } cases[] = {{L"王光公", false, {L"王光G"}}, {L"王光", false, {L"王光G"}}, {L"王光祖", false, {L"王光G"}},
                 {L"王亮", false, {L"王亮Z"}},   {L"亮", true, {L"王亮Z"}},    {L"王光公", true, {L"王光G"}}};
    for (const auto& c : cases) {
        FindCriteria criteria;
        criteria.name = c.typed;
        criteria.fuzzy = c.fuzzy;
        EXPECT_EQ(Find(criteria), c.hits) << ::testing::PrintToString(std::wstring(c.typed));
    }
}

TEST_F(FindConditions, GenerationBelowTheFirstCountsFromIt) {
    // The first generation is numbered 20 here. A typed number below that is counted from it, so 3
    // means 20 + 3 - 1 = 22 and finds 王明, as 22 itself does. 19 is also below 20 and becomes 38,
    // where there is nobody.
    OpenGenealogy(20);
    // The father goes in before the son, whose text refers to him by name.
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子"), 0);
    struct {
        unsigned typed;
        std::vector<std::wstring> hits;
    } cases[] = {{3, {L"王明"}}, {22, {L"王明"}}, {2, {L"王德"}}, {21, {L"王德"}}, {19, {}}, {1, {L"王始Z"}}};
    for (const auto& c : cases) {
        FindCriteria criteria;
        criteria.generation = c.typed;
        EXPECT_EQ(Find(criteria), c.hits) << c.typed;
    }
}

TEST_F(FindConditions, TheStatementIsBuiltInItsOrder) {
    RecordListSource source = RecordListSource::Of(m_session);
    // With no optional columns the select keeps its three fixed ones, which keeps the expected
    // text short.
    source.columnMask = 0;
    RecordListQuery query;
    FindCriteria none;
    // Criteria that ask for nothing give no statement at all, rather than one that lists
    // everybody.
    EXPECT_FALSE(BuildFindStatement(none, source, &query));
    FindCriteria women;
    women.womenOnly = true;
    ASSERT_TRUE(BuildFindStatement(women, source, &query));
    EXPECT_EQ(query.base,
              L"SELECT sb_id,sb_fuid,sb_min FROM \"tblShiBiao\" LEFT JOIN [tblShiXi] ON sb_sxid=sx_id WHERE");
    EXPECT_EQ(query.sql, query.base + L" (sb_bei>=100 AND sb_bei<200) ORDER BY sb_prnord");
    // The criteria still ask for women, so both conditions apply. The generation comes first and
    // AND appears only between two conditions.
    women.generation = 3;
    ASSERT_TRUE(BuildFindStatement(women, source, &query));
    EXPECT_EQ(query.sql, query.base + L" sb_shi=3 AND (sb_bei>=100 AND sb_bei<200) ORDER BY sb_prnord");
    // User text is bound, never written into the statement.
    FindCriteria named;
    named.name = L"王'明";
    ASSERT_TRUE(BuildFindStatement(named, source, &query));
    // The character could only be in the SQL if the typed name had been written into it; the
    // parameter list must hold it instead.
    EXPECT_EQ(query.sql.find(L"王"), std::wstring::npos);
    EXPECT_FALSE(query.params.empty());
}

TEST_F(FindConditions, WordsAreThePartsBetweenRunsOfBlanks) {
    // Runs of blanks never yield empty words, a tab counts as a blank, and blanks at either end
    // are dropped.
    EXPECT_EQ(SplitWords(L"甲  乙"), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_EQ(SplitWords(L"甲   乙"), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_EQ(SplitWords(L" \t甲\t乙 "), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_TRUE(SplitWords(L"   ").empty());
}

TEST_F(FindConditions, BirthYearsOfTheEraHitsAreInTheEra) {
    FindCriteria c;
    c.text = L"生于清乾隆";
    const std::vector<std::wstring> hits = Find(c);
    ASSERT_EQ(hits.size(), 2u);
    for (const std::wstring& name : hits) {
        KRecordset row(&m_session.database);
        ASSERT_TRUE(row.OpenF(L"SELECT sb_text FROM [tblShiBiao] WHERE sb_id=%d", IdOf(name.c_str())));
        const std::wstring text = row.GetText(0);
        // The year is read from the phrase starting at the era name, so the text before it is cut
        // off first.
        const size_t at = text.find(L"乾隆");
        ASSERT_NE(at, std::wstring::npos);
        const int year = YearOfDatePhrase(text.substr(at).c_str(), nullptr);
        // The era's first year is 1736, so its sixtieth is 1736 + 59 = 1795; both limits are
        // included.
        EXPECT_GE(year, 1736) << ::testing::PrintToString(name);
        EXPECT_LE(year, 1795) << ::testing::PrintToString(name);
    }
}

TEST_F(FindConditions, ARunawayUserPatternFailsTheStatementInsteadOfHanging) {
    ASSERT_TRUE(SetPersonText(m_session.database, L"王亮", RunawayText()));
    FindCriteria c;
    // A run of 甲 can be split into ones and twos in a number of ways that grows exponentially with
    // its length. If no 丙 follows, a backtracking matcher tries them all.
    c.text = L"(甲|甲甲)*丙";
    c.textIsRegExp = true;
    RecordListQuery query;
    // Building succeeds because the pattern is only bound at this point; the failure comes when
    // the statement runs.
    ASSERT_TRUE(BuildFindStatement(c, RecordListSource::Of(m_session), &query));
    // The counter runs on for the whole process, so only its growth counts. A growth of exactly 1
    // means the statement stopped at the first row that used up the budget.
    const long before = GetSqlRegExpBudgetFailures();
    KRecordset rows(&m_session.database);
    EXPECT_FALSE(query.Open(rows));
    EXPECT_EQ(GetSqlRegExpBudgetFailures() - before, 1);
}

// ---- the fixed lists --------------------------------------------------------

TEST_F(FindConditions, TheSameNameListShowsNamesakesOfOneGeneration) {
    RecordListQuery query;
    BuildSameNameList(RecordListSource::Of(m_session), &query);
    EXPECT_TRUE(Names(query, nullptr).empty());
    // Two 王华 of generation 4, sons of 王亮 and of 王德明, and a 王东 alone.
    ASSERT_GT(Insert(L"王东，王亮长子"), 0);
    // One 王华 has no namesake yet, so the list must stay empty after this insert.
    ASSERT_GT(Insert(L"王华，王亮次子"), 0);
    BuildSameNameList(RecordListSource::Of(m_session), &query);
    EXPECT_TRUE(Names(query, nullptr).empty());
    // 王亮 and 王德明 are both of generation 3, so their sons share generation 4 although their fathers
    // differ. Now both bearers of the name are listed, not just the second.
    ASSERT_GT(Insert(L"王华，王德明长子"), 0);
    BuildSameNameList(RecordListSource::Of(m_session), &query);
    EXPECT_EQ(Names(query, nullptr), (std::vector<std::wstring>{L"王华", L"王华"}));
}

TEST_F(FindConditions, TheDetailListHasSummaryEntriesWithDescendants) {
    // Both persons get the mark, but 王亮 has no descendants in this family. Only the marked person
    // with descendants may appear.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_bx=1 WHERE sb_id IN (%d,%d)", IdOf(L"王德"),
                                         IdOf(L"王亮")));
    RecordListQuery query;
    BuildDescendantDetailList(RecordListSource::Of(m_session), &query);
    EXPECT_EQ(Names(query, nullptr), (std::vector<std::wstring>{L"王德"}));
}

TEST_F(FindConditions, TheUnusualCharacterListFindsCharactersOutsideThePattern) {
    RecordListQuery query;
    // A pattern of the program's own: CJK ideographs and ASCII are standard.
    BuildUnusualCharacterList(RecordListSource::Of(m_session),
                              L"[^\\u0009\\u000A\\u000D\\u0020-\\u007e\\u3000-\\u303f"
                              L"\\u4e00-\\u9fff\\uff00-\\uffef]+",
                              &query);
    EXPECT_TRUE(Names(query, nullptr).empty());
    // U+20000 takes two UTF-16 units, and neither the character nor its surrogates fall in a range
    // of the pattern. The query is not built again: opening the same statement once more must see
    // the new row.
    ASSERT_GT(Insert(L"王东，王亮长子，居\U00020000里"), 0);
    EXPECT_EQ(Names(query, nullptr), (std::vector<std::wstring>{L"王东"}));
    EXPECT_NE(UnusualCharacterPattern().find(L"\\u"), std::wstring::npos);
}

TEST_F(FindConditions, TheBaseSelectFollowsTheColumnMask) {
    RecordListSource source = RecordListSource::Of(m_session);
    source.columnMask = 0x1000;  // 讳 alone brings 女 with it
    EXPECT_EQ(BuildRecordListSelect(source),
              L"SELECT sb_id,sb_fuid,sb_min,sb_hui AS 其他,sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6 as 女 FROM "
              L"\"tblShiBiao\" LEFT JOIN [tblShiXi] ON sb_sxid=sx_id WHERE");
    // The mask still asks for 讳, but in this mode the select ignores it and adds only the
    // generation column.
    source.familyTreeMode = true;
    EXPECT_EQ(
        BuildRecordListSelect(source),
        L"SELECT sb_id,sb_fuid,sb_min,sb_shi AS 世 FROM \"tblShiBiao\" LEFT JOIN [tblShiXi] ON sb_sxid=sx_id WHERE");
    source.familyTreeMode = false;
    // This changes the joined table and the key column together: tblYuanXi goes with sb_yxid,
    // tblShiXi with sb_sxid.
    source.joinOldLineages = true;
    source.columnMask = 0;
    EXPECT_EQ(BuildRecordListSelect(source),
              L"SELECT sb_id,sb_fuid,sb_min FROM \"tblShiBiao\" LEFT JOIN [tblYuanXi] ON sb_yxid=sx_id WHERE");
    // Choosing 女 alone is choosing 讳 and 子 as well.
    int chosen = 0;
    // Going through the whole column table also proves that no column beyond the three expected is
    // chosen.
    for (int row = 0; row < kResultColumnCount; ++row) chosen += IsResultColumnChosen(row, 0x3000) ? 1 : 0;
    EXPECT_EQ(chosen, 3);
}

// ---- full text ----------------------------------------------------------------

TEST(FullTextPatterns, KeywordsBecomeGroupsInTheirOrder) {
    // Without a blank the text is used as a pattern unchanged. Any blank switches to groups, even
    // a leading one before a single word, and .* after each group lets other text stand between
    // the keywords.
    EXPECT_EQ(FullTextPattern(L"张.三"), L"张.三");
    EXPECT_EQ(FullTextPattern(L"张 三"), L"(张).*(三).*");
    EXPECT_EQ(FullTextPattern(L"张  三"), L"(张).*(三).*");
    EXPECT_EQ(FullTextPattern(L" 张"), L"(张).*");
    EXPECT_EQ(FullTextPattern(L"   "), L").*");
}

TEST_F(FindConditions, FullTextFindsTheKeywordsOnlyInTheirOrder) {
    RecordListQuery query;
    // 王仁: 张氏 ... 三年; 王明: 三岁 ... 张氏.
    BuildFullTextList(RecordListSource::Of(m_session), L"张 三", &query);
    // Sorting takes the row order out of the comparison; only the set of persons matters here.
    EXPECT_EQ(Sorted(Names(query, nullptr)), (std::vector<std::wstring>{L"王仁"}));
    BuildFullTextList(RecordListSource::Of(m_session), L"三 张", &query);
    EXPECT_EQ(Sorted(Names(query, nullptr)), (std::vector<std::wstring>{L"王明"}));
    // Across columns: the name 王德明 then the text of the same row.
    BuildFullTextList(RecordListSource::Of(m_session), L"德明 道光", &query);
    EXPECT_EQ(Sorted(Names(query, nullptr)), (std::vector<std::wstring>{L"王德明"}));
    // Without a blank this is one pattern that needs exactly one character between 张 and 三, and no
    // row has that.
    BuildFullTextList(RecordListSource::Of(m_session), L"张.三", &query);
    EXPECT_TRUE(Names(query, nullptr).empty());
    // Blanks alone must give an empty list and not an error, which is why opened is checked as
    // well.
    BuildFullTextList(RecordListSource::Of(m_session), L"   ", &query);
    bool opened = false;
    EXPECT_TRUE(Names(query, &opened).empty());
    EXPECT_TRUE(opened);
}

TEST(ListTexts, CleaningRemovesMarksAndOuterSlashes) {
    // The outer slashes go and the doubled one between two entries becomes a single separator.
    EXPECT_EQ(CleanListText(L"/王明//王亮/"), L"王明/王亮");
    // Each control character is removed together with the letter after it. The literal is cut into
    // pieces because d and e are hexadecimal digits: written in one piece, \x01d would be a single
    // character.
    EXPECT_EQ(CleanListText(L"\x01"
                            L"d号\x02"
                            L"d\x01"
                            L"e德\x02"
                            L"e"),
              L"号德");
    EXPECT_EQ(CleanListText(L"//"), L"");
    EXPECT_EQ(CleanListText(nullptr), L"");
}

}  // namespace
