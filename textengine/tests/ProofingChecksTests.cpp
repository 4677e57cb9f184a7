// The proofing checks over a small genealogy with seeded faults: each fault
// gives its (group, code) pair, and the records around it that are sound give
// nothing.
#include "LinkingFixture.h"
#include "framework/KBuffer.h"
#include "framework/KRegExp.h"
#include "textengine/PersonCache.h"
#include "textengine/ProofingChecks.h"
#include "textengine/TextEngineResources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct Finding {
    int group;
    ProblemRow row;
    std::wstring message;
};

// Keeps a copy of each reported row and message, so the findings can be read after the run has let
// go of its own strings. It returns true for each problem and so takes them in the order they are
// reported.
class CollectingSink : public ProblemSink {
public:
    std::vector<Finding> found;
    bool AddProblem(int group, const ProblemRow& row, const std::wstring& message) override {
        found.push_back({group, row, message});
        return true;
    }
};

// Writes the text as UTF-8 for failure messages, since gtest streams narrow text. Units below 0x80
// stay one byte; the Chinese characters used here take three. For 王, 0x738B, the top four bits
// give 0xE7, the middle six 0x8E and the low six 0x8B.
std::string Narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class ProofingChecksTest : public LinkingFixture {
protected:
    using Texts = std::vector<std::pair<std::wstring, std::wstring>>;

    // Each call uses a sink of its own, so a test can analyse, change the rows or options and
    // analyse again without the first run's findings mixing into the second's. The two
    // expectations report a failed run but still return what was collected.
    std::vector<Finding> Analyse(const ProofingOptions& options = {}) {
        CollectingSink sink;
        EXPECT_TRUE(AnalyseVolume(m_context, options, sink));
        EXPECT_FALSE(PersonCache::IsActive());  // the run's hold is its own
        return sink.found;
    }

    // Gives the first finding with this person and code, or null. The group is not part of the
    // search, so tests that care about it compare it themselves. The pointer leads into the vector
    // passed in and is valid only as long as that vector lives unchanged.
    static const Finding* Find(const std::vector<Finding>& found, int person, int code) {
        for (const Finding& f : found)
            if (f.row.person == person && f.row.code == code) return &f;
        return nullptr;
    }
    // Counts findings of whatever code, so a zero is stronger than a null from Find: it shows that
    // the person's row gave nothing at all.
    static int CountFor(const std::vector<Finding>& found, int person) {
        int n = 0;
        for (const Finding& f : found) n += f.row.person == person ? 1 : 0;
        return n;
    }
    static std::string Dump(const std::vector<Finding>& found) {
        std::string s;
        for (const Finding& f : found)
            s += std::to_string(f.row.person) + ":" + std::to_string(f.group) + "/" + std::to_string(f.row.code) + " " +
                 Narrow(f.message) + "\n";
        return s;
    }
};

// Listed sons and the records the relation check expects the father to name.
TEST_F(ProofingChecksTest, ChildrenWithoutRecordsAndFathersThatDoNotNameThem) {
    // The two sb_zi lists count as one: 长子, 次子 and 三子 are places 1 to 3, and sb_zi2 continues with
    // 失子 at 4 and 早子 at 5. A listed son without a record is reported as 1000 plus his place, hence
    // 1004 below and no 1005.
    const int root = AddRow(L"王祖", -1, 1, -1,
                            {{L"sb_zi1", L"/长子/次子/三子/"},
                             {L"sb_nv1", L"/女甲/"},
                             {L"sb_zi2", L"/失子/早子（早卒）/"},
                             {L"sb_yangzi", L"/养甲（早卒）/"}});
    const int eldest = AddRow(L"长子", root, 2, 1);
    AddRow(L"次子", root, 2, 2);
    const int third = AddRow(L"三子", root, 2, 103);        // a daughter's code for the third son
    const int sonAsDaughter = AddRow(L"女甲", root, 2, 1);  // a son's code for a listed daughter
    const int stranger = AddRow(L"外人", root, 2, 4);
    // A father with one son and three daughters, to set the codes of an only child against those
    // of a numbered one: 独子 should come out as 0 and not 1, 大女 as 101 and not 100.
    const int only = AddRow(L"独甲", -1, 1, -1, {{L"sb_zi1", L"/独子/"}, {L"sb_nv1", L"/大女/二女/三女/"}});
    const int onlyAsDaughter = AddRow(L"独子", only, 2, 101);
    const int firstAsSon = AddRow(L"大女", only, 2, 1);
    AddRow(L"二女", only, 2, 102);
    AddRow(L"三女", only, 2, 103);
    const int orphan = AddRow(L"孤儿", 999, 2, 1, {{L"sb_fu", L"王无"}});
    // Copies each father's name into his children's sb_fu through the sb_fuid link. The row
    // pointing at 999 is left out because no father has that id: the subquery would give NULL and
    // wipe out 王无, the name the last message of this test quotes.
    ASSERT_TRUE(
        m_db.Exec(L"UPDATE [tblShiBiao] SET sb_fu=(SELECT f.sb_min FROM [tblShiBiao] f WHERE "
                  L"f.sb_id=[tblShiBiao].sb_fuid) WHERE sb_fuid<>999"));

    const auto found = Analyse();
    // 失子, the fourth of the joined sons, has no record; 早子 with its note is not looked up.
    const Finding* missing = Find(found, root, 1004);
    ASSERT_NE(missing, nullptr) << Dump(found);
    EXPECT_EQ(missing->group, kProblemMissingRecord);
    EXPECT_EQ(missing->message, L"其子“失子”的资料缺失！");
    EXPECT_EQ(Find(found, root, 1005), nullptr) << Dump(found);
    // The special list is looked up without the note.
    const Finding* adopted = Find(found, root, 1361);
    ASSERT_NE(adopted, nullptr) << Dump(found);
    EXPECT_EQ(adopted->message, L"其养子“养甲”的资料缺失！");

    // 长子 carries code 1 and stands first in his father's list, so name and relation agree and the
    // row must stay silent.
    EXPECT_EQ(CountFor(found, eldest), 0) << Dump(found);
    // 三子 is found in the father's sons while his record holds a daughter's code, which gives 1717;
    // 女甲, a listed daughter holding a son's code, gives 1711. In both cases the row also carries
    // the relation read from the father's lists, here 3 for the third place.
    const Finding* t = Find(found, third, 1717);
    ASSERT_NE(t, nullptr) << Dump(found);
    EXPECT_EQ(t->group, kProblemNotNamedByFather);
    EXPECT_EQ(t->row.proposedRelation, 3);
    EXPECT_EQ(t->message, L"父子关系不正确，请修正父子关系！");
    const Finding* d = Find(found, sonAsDaughter, 1711);
    ASSERT_NE(d, nullptr) << Dump(found);
    EXPECT_EQ(d->row.proposedRelation, 100);  // the only daughter
    // 外人 stands in none of the father's lists, so there is no place to derive a relation from: the
    // code is 1611 instead of 1711, and the proposal is -1.
    const Finding* s = Find(found, stranger, 1611);
    ASSERT_NE(s, nullptr) << Dump(found);
    EXPECT_EQ(s->row.proposedRelation, -1);
    EXPECT_EQ(s->message, L"其父辈“王祖”名下没有注明有此子(外人)");
    // The only son of his list is proposed as 0. Had the list held a second son, the first place
    // would give 1, as it does for 甲 in the inference test below.
    const Finding* o = Find(found, onlyAsDaughter, 1717);
    ASSERT_NE(o, nullptr) << Dump(found);
    EXPECT_EQ(o->row.proposedRelation, 0);
    const Finding* f = Find(found, firstAsSon, 1711);
    ASSERT_NE(f, nullptr) << Dump(found);
    EXPECT_EQ(f->row.proposedRelation, 101);
    // A father id without a row is reported on the child, with code 1, as there is no father's row
    // to attach it to. The name in the message comes from the child's own sb_fu.
    const Finding* gone = Find(found, orphan, 1);
    ASSERT_NE(gone, nullptr) << Dump(found);
    EXPECT_EQ(gone->group, kProblemMissingRecord);
    EXPECT_EQ(gone->message, L"其父辈“王无”的资料不存在");
}

// The relation the father's lists give, by the place of the name.
TEST(ProofingRelationInference, PlaceInTheJoinedListsGivesTheCode) {
    // A father with sons in two lists, one daughter, one entry in sb_tiaozi1 and one in sb_yangzi.
    // The second argument of the calls is the code the child's record holds now, and it decides
    // which lists are searched; the result is the code the found place stands for, or -1.
    PersonRecord f;
    f.sb_zi[0] = L"/甲/乙/";
    f.sb_zi[1] = L"/丙/";
    f.sb_nv[0] = L"/丁/";
    f.sb_tiaozi1 = L"/戊/";
    f.sb_yangzi = L"/己（早卒）/";
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 101, BuildChildNamePattern(L"甲", true)), 1);
    // 丙 is first in the second list but third of the joined sons, after 甲 and 乙, so the result is
    // 3.
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 101, BuildChildNamePattern(L"丙", true)), 3);
    // 丁 is the only daughter, which gives 100; the numbered daughters begin at 101.
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 1, BuildChildNamePattern(L"丁", false)), 100);
    // The same name gives 2000 for a child now coded 1 and -1 for one coded 2001: a record that
    // already holds a code of this list's kind gets no proposal from it. The pair for 己 shows the
    // same with 98, and also that the note （早卒） does not hide the name.
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 1, BuildChildNamePattern(L"戊", false)), 2000);
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 2001, BuildChildNamePattern(L"戊", false)), -1);
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 1, BuildChildNamePattern(L"己", false)), 98);
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 98, BuildChildNamePattern(L"己", false)), -1);
    // Sons' lists are not searched for a son's own code.
    EXPECT_EQ(ProofingChecks::InferRelationFromFather(f, 1, BuildChildNamePattern(L"甲", false)), -1);
}

// Names are matched as themselves: metacharacters are escaped, a stored marker
// is optional, a daughter's marriage note is allowed.
TEST(ProofingNamePattern, MatchesOnlyTheName) {
    // Each row builds a pattern from the name and searches the list text with it. The slashes take
    // part in the match, so a name has to fill its entry: 女甲 does not match /女甲适李/ unless the
    // daughter flag allows the marriage note. The trailing G is the marker that may be present or
    // absent in the list.
    struct Case {
        const wchar_t* name;
        bool daughter;
        const wchar_t* list;
        bool matches;
    } cases[] = {
        {L"王甲G", false, L"/王甲/", true},        {L"王甲G", false, L"/王甲G/", true},
        {L"王甲", false, L"/王甲（早卒）/", true}, {L"王.明", false, L"/王X明/", false},
        {L"王.明", false, L"/王.明/", true},       {L"a*", false, L"/aaa/", false},
        {L"(甲|乙)", false, L"/乙/", false},       {L"女甲", true, L"/女甲适李/", true},
        {L"女甲", false, L"/女甲适李/", false},    {L"王[", false, L"/王[/", true},
        {L"王\\", false, L"/王\\/", true},         {L"王?", false, L"/王/", false},
    };
    for (const Case& c : cases) {
        // Compiling is asserted before searching, because names such as 王[ or a trailing backslash
        // would not form a valid expression if they went in unescaped. The unescaped forms of a*
        // and (甲|乙) would compile but match the wrong entries, which the false rows catch.
        KRegExp re(BuildChildNamePattern(c.name, c.daughter).c_str());
        ASSERT_TRUE(re.IsCompiled()) << Narrow(c.name);
        EXPECT_EQ(re.Search(c.list), c.matches) << Narrow(c.name) << " in " << Narrow(c.list);
    }
}

TEST_F(ProofingChecksTest, DatesAgainstFatherMotherAndSpouse) {
    // Father 1821-1840, his one wife died 1840.
    const int father = AddRow(L"父甲", -1, 1, -1,
                              {{L"sb_zi1", L"/子一/子二/子三/"},
                               {L"sb_text", L"，生于道光元年，卒于道光二十年。配李氏，于道光元年生，于道光二十年卒"}});
    // The sons are born in 1842, 1843 and 1841 against a father who died in 1840. A gap of two
    // years gives nothing, three years gives code 8, so the limit for the father lies between
    // them.
    const int twoYears = AddRow(L"子一", father, 2, 1, {{L"sb_text", L"，生于道光二十二年"}});
    const int threeYears = AddRow(L"子二", father, 2, 2, {{L"sb_text", L"，生于道光二十三年"}});
    // For the mother a single year is enough: born in 1841, she died in 1840, which gives code 12.
    // The father's death in the same year is within his own limit.
    const int yearAfterMother = AddRow(L"子三", father, 2, 3, {{L"sb_text", L"，生于道光二十一年"}});
    // A husband 51 years older than his wife, another 50.
    const int gap51 = AddRow(L"夫甲", -1, 1, -1, {{L"sb_text", L"，生于嘉庆五年。配王氏，于咸丰元年生"}});
    const int gap50 = AddRow(L"夫乙", -1, 1, -1, {{L"sb_text", L"，生于嘉庆六年。配王氏，于咸丰元年生"}});

    const auto found = Analyse();
    EXPECT_EQ(Find(found, twoYears, 8), nullptr) << Dump(found);
    const Finding* late = Find(found, threeYears, 8);
    ASSERT_NE(late, nullptr) << Dump(found);
    EXPECT_EQ(late->group, kProblemParentDates);
    EXPECT_EQ(late->message, L"“子二”出生前他父亲就已经死了 3 年了？");
    const Finding* mother = Find(found, yearAfterMother, 12);
    ASSERT_NE(mother, nullptr) << Dump(found);
    EXPECT_EQ(mother->message, L"“子三”出生前他母亲就已经死了 1 年了？");
    const Finding* gap = Find(found, gap51, 2643);
    ASSERT_NE(gap, nullptr) << Dump(found);
    EXPECT_EQ(gap->group, kProblemCoupleAgeGap);
    EXPECT_EQ(gap->message, L"夫妇年龄悬殊较大，有 51 岁");
    EXPECT_EQ(CountFor(found, gap50), 0) << Dump(found);
}

// Date texts: the code's offset from the date's base and its group.
struct DateCase {
    // The name becomes part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores. The year is what the caller has already read from the text,
    // or one of the kYear values when no definite year came out; JudgeDateText gets both.
    const char* name;
    const wchar_t* text;
    int year;
    bool requireGanzhi;
    int group;  // -1: passes
    int offset;
};
class ProofingDateText : public ::testing::TestWithParam<DateCase> {};

TEST_P(ProofingDateText, GivesItsFault) {
    const DateCase& c = GetParam();
    const auto fault = JudgeDateText(c.text, c.year, c.requireGanzhi);
    if (c.group < 0) {
        // Gtest evaluates the streamed part only when the expectation fails, which here means that
        // a fault is present, so the optional is not dereferenced while empty.
        EXPECT_FALSE(fault.has_value()) << fault->offset << " " << Narrow(fault->message);
        return;
    }
    // An assertion rather than an expectation: the lines after it read through the optional and
    // must not run when it is empty.
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->group, c.group);
    EXPECT_EQ(fault->offset, c.offset) << Narrow(fault->message);
}

// The 干支 rows rest on the sixty-year cycle: 1864 is 甲子, so 同治三年甲子 passes, while 同治四年 is 1865, 乙丑,
// and the same two characters give offset 10. A missing 干支 is a fault only when asked for, and 某年
// and 同年 pass even then.
INSTANTIATE_TEST_SUITE_P(
    Table, ProofingDateText,
    ::testing::Values(DateCase{"ganzhiRight", L"同治三年甲子三月初五日", 1864, false, -1, 0},
                      DateCase{"ganzhiWrong", L"同治四年甲子", 1865, false, kProblemGanzhiWrong, 10},
                      DateCase{"ganzhiMissingAsked", L"同治四年", 1865, true, kProblemGanzhiMissing, 11},
                      DateCase{"ganzhiMissingNotAsked", L"同治四年", 1865, false, -1, 0},
                      DateCase{"unknownYear", L"某年", kYearNone, true, -1, 0},
                      DateCase{"sameYear", L"同年", kYearNone, true, -1, 0},
                      DateCase{"onlyMonthAndDay", L"三月初五日", kYearNone, false, kProblemDateFormat, 4},
                      DateCase{"noYearMark", L"三月初五日晚间", kYearNone, false, kProblemDateFormat, 5},
                      DateCase{"wrongMonth", L"同治三年半月", 1864, false, kProblemDateFormat, 1},
                      DateCase{"wrongDay", L"同治三年三月半日", 1864, false, kProblemDateFormat, 2},
                      DateCase{"wrongHour", L"同治三年三月初五日甲时", 1864, false, kProblemDateFormat, 3},
                      DateCase{"markInside", L"同治三年三刻", 1864, false, kProblemDateFormat, 6},
                      DateCase{"noYearRead", L"乾隆三年", kYearNone, false, kProblemDateFormat, 8},
                      DateCase{"vagueYear", L"同治间年", kYearVague, false, -1, 0},
                      DateCase{"otherCharacters", L"乾隆三x年", kYearUnreadable, false, kProblemDateFormat, 9},
                      DateCase{"ganzhiNotInEra", L"民国庚子年", kYearOutOfRange, false, kProblemDateFormat, 12},
                      DateCase{"calendarWordsRemoved", L"公元1864年", 1864, false, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProofingChecksTest, DateTextsOfTheRecordWithTheirBase) {
    // One record with a birth whose 干支 is wrong and a death and a wife's birth in 至元二年. The era
    // name 至元 was used twice in the Yuan dynasty, so that year cannot be placed by its text alone.
    const int person =
        AddRow(L"王丙", -1, 1, -1, {{L"sb_text", L"，生于同治四年甲子，卒于至元二年。配李氏，于至元二年生"}});
    ProofingOptions options;
    const auto found = Analyse(options);
    // The code is the base of the date plus the offset of the fault: the wrong 干支 has offset 10,
    // so the birth reports 2500 + 10. The death, once 干支 is required, reports 2550 + 11.
    const Finding* g = Find(found, person, 2510);
    ASSERT_NE(g, nullptr) << Dump(found);
    EXPECT_EQ(g->group, kProblemGanzhiWrong);
    EXPECT_FALSE(g->row.checkedText.empty());
    EXPECT_NE(g->message.find(L"甲子 -> 乙丑(1865)"), std::wstring::npos) << Narrow(g->message);
    const Finding* era = Find(found, person, 4);
    ASSERT_NE(era, nullptr) << Dump(found);
    // An ambiguous era has a group and a code of its own, and the row keeps the piece of text in
    // question so that it can be shown beside the message.
    EXPECT_EQ(era->group, kProblemEraAmbiguous);
    EXPECT_EQ(era->row.checkedText, L"至元二年");
    EXPECT_NE(Find(found, person, 2301), nullptr) << Dump(found);
    options.requireGanzhi = true;
    const auto asked = Analyse(options);
    EXPECT_NE(Find(asked, person, 2561), nullptr) << Dump(asked);  // the death without a written 干支
}

// Summary entries: a father without a detail link gives no row; one with a
// detail record is judged by it; links that name each other end.
TEST_F(ProofingChecksTest, SummaryFathersFollowTheirDetailLinksOnce) {
    // The detail record lists only 旁人. A child judged by it is therefore reported as not named,
    // which shows that the detail record's list was the one read.
    const int detail = AddRow(L"详父", -1, 1, -1, {{L"sb_zi1", L"/旁人/"}});
    const int linked = AddRow(L"表父", -1, 1, -1, {}, 1, detail);
    const int unlinked = AddRow(L"表父乙", -1, 1, -1, {}, 1, -1);
    const int childOfLinked = AddRow(L"表子", linked, 2, 1);
    const int childOfUnlinked = AddRow(L"表子乙", unlinked, 2, 1);
    // The first row of the loop has to exist before the second can point at it, so it starts
    // without a link and the UPDATE closes the circle.
    const int loopA = AddRow(L"环甲", -1, 1, -1, {}, 1, -1);
    const int loopB = AddRow(L"环乙", -1, 1, -1, {}, 1, loopA);
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_detail=%d WHERE sb_id=%d", loopB, loopA));
    const int childOfLoop = AddRow(L"环子", loopA, 2, 1);
    const int dangling = AddRow(L"断父", -1, 1, -1, {}, 2, 9999);
    AddRow(L"断子", dangling, 2, 1);

    const auto start = std::chrono::steady_clock::now();
    const auto found = Analyse();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The finding names both records: the summary entry stays the father, and the detail record
    // whose lists were used is given apart from him.
    const Finding* viaDetail = Find(found, childOfLinked, 1611);
    ASSERT_NE(viaDetail, nullptr) << Dump(found);
    EXPECT_EQ(viaDetail->row.detail, detail);
    EXPECT_EQ(viaDetail->row.father, linked);
    EXPECT_EQ(CountFor(found, childOfUnlinked), 0) << Dump(found);
    EXPECT_EQ(CountFor(found, childOfLoop), 0) << Dump(found);
    // Packs two columns into one number: sb_bx 1 and sb_detail -1 give 1 * 100000 - 1. The row was
    // added with a link to 9999, which has no record, and after the run the link is gone, so a run
    // can also change the volume's rows.
    EXPECT_EQ(
        IntOf((L"SELECT sb_bx*100000+sb_detail FROM [tblShiBiao] WHERE sb_id=" + std::to_wstring(dangling)).c_str()),
        100000 - 1);
}

TEST_F(ProofingChecksTest, HeirSentencesOfTheOwnText) {
    // Three ways in which the sentence leaves the birth father open: 王大五 has no record, 王大明光 is
    // not the heir 王九 listed in sb_sizi1, and the last sentence names no heir. Each has a code of
    // its own within one group.
    struct Case {
        const wchar_t* text;
        int code;
    } cases[] = {
        {L"，立胞弟王大五之子王九为嗣", 1901},
        {L"，立王五之子王大明光为嗣", 2001},
        {L"，立王五之子为嗣", 2101},
    };
    // All these fathers bear the same name, so they can be told apart only by id. The ids are kept
    // in the order of the cases, and the loop after the run pairs them by index.
    std::vector<int> ids;
    for (const Case& c : cases)
        ids.push_back(AddRow(L"王嗣父", -1, 3, -1, {{L"sb_sizi1", L"/王九/"}, {L"sb_text", c.text}}));
    // A birth father who tells of his son given away answers the question.
    AddRow(L"王五", -1, 3, -1, {{L"sb_zi1", L"/王九/"}, {L"sb_text", L"，次子出继王嗣父为嗣"}});
    // The sentence names 王五 and 王九; 王五 has a record, lists 王九 and tells of the son given to 王嗣父.
    // With both sides agreeing, neither 1901 nor 2201 may appear.
    const int told = AddRow(L"王嗣父", -1, 3, -1, {{L"sb_sizi1", L"/王九/"}, {L"sb_text", L"，立王五之子王九为嗣"}});
    ProofingOptions options;
    options.checkBirthFatherNotes = true;
    const auto found = Analyse(options);
    for (size_t i = 0; i < ids.size(); ++i) {
        const Finding* f = Find(found, ids[i], cases[i].code);
        ASSERT_NE(f, nullptr) << Narrow(cases[i].text) << "\n" << Dump(found);
        EXPECT_EQ(f->group, kProblemBirthFatherUnknown);
    }
    // No record of 王大五 tells of the heir; 王五's does.
    EXPECT_NE(Find(found, ids[0], 2201), nullptr) << Dump(found);
    EXPECT_EQ(Find(found, told, 2201), nullptr) << Dump(found);
    EXPECT_EQ(Find(found, told, 1901), nullptr) << Dump(found);
    options.checkBirthFatherNotes = false;
    // Only the 2201 question depends on the option. The findings are a temporary here, which is
    // enough because the pointer is compared with null before the statement ends.
    EXPECT_EQ(Find(Analyse(options), ids[0], 2201), nullptr);
}

TEST_F(ProofingChecksTest, SkipListAndFamilyTreeModeLeaveOutRows) {
    // The father lists 甲, who has no record, and 乙 is his child without being listed. 乙 also has a
    // wrong 干支, so he gives two unrelated findings, one of which can be suppressed while the other
    // must remain.
    const int root = AddRow(L"王根", -1, 1, -1, {{L"sb_zi1", L"/甲/"}});
    const int stray = AddRow(L"乙", root, 2, 1, {{L"sb_text", L"，生于同治四年甲子"}});
    // Both findings have to be there before anything is skipped; otherwise their absence in the
    // later runs would prove nothing.
    auto found = Analyse();
    ASSERT_NE(Find(found, stray, 1611), nullptr) << Dump(found);
    ASSERT_NE(Find(found, stray, 2510), nullptr) << Dump(found);

    // A skip list is a run of two-byte codes, low byte first: 1611 is 0x064B and is stored as
    // 0x4B, 0x06. The bytes are checked one by one because the list is kept in the sb_skiperrors
    // column, and rows already stored depend on this order.
    KBuffer skip;
    ASSERT_TRUE(AppendSkipCode(skip, 1611));
    EXPECT_EQ(skip.GetLength(), 2);
    EXPECT_EQ(skip.GetData()[0], 1611 & 0xFF);
    EXPECT_EQ(skip.GetData()[1], 1611 >> 8);
    BoundQuery q(m_db, L"UPDATE [tblShiBiao] SET sb_skiperrors=?1 WHERE sb_id=?2");
    q.Bind(1, skip).Bind(2, stray);
    ASSERT_TRUE(q.Run());
    found = Analyse();
    EXPECT_EQ(Find(found, stray, 1611), nullptr) << Dump(found);
    EXPECT_NE(Find(found, stray, 2510), nullptr) << Dump(found);

    // The skip list is cleared first, so that in the third run only the mode can be the reason for
    // the missing 1611. The mode leaves out the relation findings and the missing son, 1001, but
    // still judges date texts.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_skiperrors=NULL"));
    m_context.familyTreeMode = true;
    found = Analyse();
    EXPECT_EQ(Find(found, stray, 1611), nullptr) << Dump(found);
    EXPECT_EQ(Find(found, root, 1001), nullptr) << Dump(found);
    EXPECT_NE(Find(found, stray, 2510), nullptr) << Dump(found);
}

TEST_F(ProofingChecksTest, BadRecordsGiveFindingsAndNoHang) {
    // A father cycle, a date text of 5,000 characters, names full of metacharacters.
    const int a = AddRow(L"(甲[", -1, 1, 1, {{L"sb_zi1", L"/.*?|\\/"}});
    const int b = AddRow(L".*?|\\", a, 2, 1, {{L"sb_zi1", L"/(甲[/"}});
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_fuid=%d WHERE sb_id=%d", b, a));
    // For the overlong date no particular finding is expected; the run only has to come to its end
    // and report success.
    std::wstring longText = L"，生于";
    for (int i = 0; i < 5000; ++i) longText += L"甲";
    longText += L"年";
    AddRow(L"长文", -1, 1, -1, {{L"sb_text", longText}});
    const auto found = Analyse();
    EXPECT_EQ(CountFor(found, a), 0) << Dump(found);
    EXPECT_EQ(CountFor(found, b), 0) << Dump(found);
}

}  // namespace
