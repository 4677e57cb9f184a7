// The generator's rows read ahead: every form of the row question, asked for
// every father, generation and lineage of a small clan, gets from memory the
// rows its statement gives, in the same order, or no answer; never others.
#include "book/tests/BookFixture.h"

#include "book/detail/BookQueries.h"
#include "book/detail/GenerationRows.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// CompareEveryForm walks this list, so a row form that is not listed here is never compared with
// its statement.
const RowQuery kForms[] = {
    RowQuery::kTopFamily,      RowQuery::kTop,         RowQuery::kChildrenFamily,     RowQuery::kLastLevel,
    RowQuery::kBookPrintTable, RowQuery::kBookPersons, RowQuery::kChildrenPrintTable, RowQuery::kChildrenPersons};

// Picks out the forms counted in personAnswered. They are the ones that can reach 王丙 and 王丁, who
// are in the person table but not in 打印表.
bool FromPersonTable(RowQuery form) {
    return form == RowQuery::kLastLevel || form == RowQuery::kBookPersons || form == RowQuery::kChildrenPersons;
}

// The bound values of a form, in the order the generator binds them.
std::vector<int> ArgsOf(RowQuery form, int father, int generation, int lineage) {
    const int g = generation;
    // The same vector is bound to the SQL statement and handed to Answer, so one order of values
    // has to suit both. The father comes last in the forms that name him, except in the two of the
    // default case, where he comes first.
    switch (form) {
    case RowQuery::kTopFamily:
        return {g, lineage};
    case RowQuery::kTop:
        return {g, g + 1, g + 2, lineage};
    case RowQuery::kChildrenFamily:
        return {g, lineage, father};
    case RowQuery::kLastLevel:
        // This form takes no lineage, so the questions for lineage 1 and lineage 2 bind the same
        // values.
        return {g, g + 1, father};
    case RowQuery::kBookPrintTable:
    case RowQuery::kBookPersons:
        return {g, g + 2, lineage, father};
    default:
        // For father 2, generation 3 and lineage 1 this gives {2, 3, 1, 4, 5}.
        return {father, g, lineage, g + 1, g + 2};
    }
}

// A row as the comparison sees it: id, name and text.
std::wstring RowText(int id, const wchar_t* name, const wchar_t* text) {
    // A null name or text becomes an empty string, so a NULL column and an empty one compare as
    // equal.
    return std::to_wstring(id) + L" " + (name ? name : L"") + L" " + (text ? text : L"");
}

struct Comparison {
    // An empty answer still counts as answered, while personAnswered counts only person-table
    // answers that hold at least one row.
    int answered = 0, refused = 0, personAnswered = 0;
    std::vector<std::wstring> mismatches;
    std::vector<std::wstring> refusals;  // "form father generation lineage"
};

// Two lineages of three generations: 1 (王始祖 .. 王甲, 王乙) and 2 (王丙,
// 王丁). 打印表 holds lineage 1 only, so the person-table forms reach 王丙
// and 王丁 where the 打印表 forms do not.
class GenerationRowsTest : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        Open(3);
        const wchar_t* const persons[] = {
            L"王德，王始祖长子，生子二/王甲/王乙/", L"王仁，王始祖次子",
            L"王甲，王德长子，生子一/王丙/",        L"王乙，王德次子，娶陈氏",
            L"王丙，王甲长子，生子一/王丁/",        L"王丁，王丙长子",
        };
        // Each father is inserted before his sons. With the founder this makes seven persons in
        // generations 1 to 5.
        for (const wchar_t* text : persons) ASSERT_GT(Insert(text), 0);
        // Checks that 王丙, in generation 4, has opened lineage 2. The tests rely on this split to
        // have persons outside 打印表.
        ASSERT_EQ(m_db.QueryInt(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_min='王丙'"), 2);
    }
    int IdOf(const wchar_t* name) { return m_db.QueryIntF(L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min='%s'", name); }
    void CopyFirstLineage() {
        // The condition 1=0 matches no row, so only the columns are taken over. The rows of
        // lineage 1 follow as a snapshot, so a test must change the person table before this call
        // if 打印表 is to show the change.
        ASSERT_TRUE(m_db.Exec(L"CREATE TEMPORARY TABLE [打印表] AS SELECT * FROM [tblShiBiao] WHERE 1=0"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [打印表] SELECT * FROM [tblShiBiao] WHERE sb_sxid=1"));
    }
    bool Load(book::GenerationRows& rows, bool printTableIsCopy) {
        // m_source is kept because CompareEveryForm builds its statements from it, so Load has to
        // run first.
        m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
        PersonReadContext context;
        context.db = &m_db;
        context.table = m_source.linking.table;
        return rows.Load(m_db, m_source, context, false, printTableIsCopy);
    }
    std::vector<std::wstring> SqlRows(sqlite3_stmt* stmt, const std::vector<int>& args) {
        // The statement is used again for every question, and SQLite refuses new bindings on a
        // statement that has been stepped and not reset.
        sqlite3_reset(stmt);
        // The statement says how many values it takes, and args must hold at least that many.
        // SQLite counts parameters from 1, the vector from 0.
        for (int i = 0; i < sqlite3_bind_parameter_count(stmt); ++i) sqlite3_bind_int(stmt, i + 1, args[i]);
        std::vector<std::wstring> out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.push_back(RowText(sqlite3_column_int(stmt, 0),
                                  static_cast<const wchar_t*>(sqlite3_column_text16(stmt, 2)),
                                  static_cast<const wchar_t*>(sqlite3_column_text16(stmt, 25))));
        return out;
    }
    // Every form for every father (and none), generation 1-5 and lineage 1-2.
    Comparison CompareEveryForm(book::GenerationRows& rows) {
        Comparison c;
        // -1 stands for no father.
        std::vector<int> fathers{-1};
        // The ids 1 to 7 cover the founder and the six inserted persons. With -1 that is 8
        // fathers, so each form gets 8 x 5 x 2 = 80 questions.
        for (int id = 1; id <= 7; ++id) fathers.push_back(id);
        for (const RowQuery form : kForms) {
            const std::wstring sql = book::RowQueryText(form, m_source.PersonTable(), m_source.LineageColumn());
            sqlite3_stmt* stmt = m_db.Prepare(sql.c_str());
            EXPECT_NE(stmt, nullptr) << Narrow(sql);
            if (!stmt) continue;
            for (const int father : fathers)
                for (int g = 1; g <= 5; ++g)
                    for (int lineage = 1; lineage <= 2; ++lineage) {
                        const std::vector<int> args = ArgsOf(form, father, g, lineage);
                        // The EqualPrintOrders test builds the same text to look up a refusal, so
                        // the order and the blanks must agree in both places.
                        const std::wstring where = std::to_wstring(static_cast<int>(form)) + L" " +
                                                   std::to_wstring(father) + L" " + std::to_wstring(g) + L" " +
                                                   std::to_wstring(lineage);
                        std::vector<PersonRecord> answer;
                        // A refusal is no error here; it is noted, and the statement is not run
                        // for it.
                        if (!rows.Answer(form, args.data(), answer)) {
                            ++c.refused;
                            c.refusals.push_back(where);
                            continue;
                        }
                        ++c.answered;
                        std::vector<std::wstring> got;
                        for (const PersonRecord& r : answer)
                            got.push_back(RowText(r.sb_id, r.sb_min.GetString(), r.sb_text.GetString()));
                        if (FromPersonTable(form) && !got.empty()) ++c.personAnswered;
                        // The vectors are compared element by element, so the right rows in a
                        // different order are a mismatch too.
                        if (got != SqlRows(stmt, args)) c.mismatches.push_back(where);
                    }
            sqlite3_finalize(stmt);
        }
        return c;
    }
    static bool Contains(const std::vector<std::wstring>& list, const std::wstring& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
};

TEST_F(GenerationRowsTest, EveryFormAnswersWithTheRowsOfItsStatementOrNotAtAll) {
    struct Case {
        const char* what;
        const wchar_t* change;  // of the person table, before the copy
        bool printTableIsCopy;
        bool loads;
        bool personForms;  // the person-table forms answer
    };
    // 王乙 belongs to lineage 1, so his changed generation also reaches 打印表 and nothing loads. 王丁
    // belongs to lineage 2, so his changed father stays in the person table and only the
    // person-table forms stop answering.
    const Case cases[] = {
        {"as entered", nullptr, true, true, true},
        {"a print order missing", L"UPDATE [tblShiBiao] SET sb_prnord=NULL WHERE sb_min='王乙'", true, true, true},
        {"two sons with one print order",
         L"UPDATE [tblShiBiao] SET sb_prnord=(SELECT sb_prnord FROM [tblShiBiao] WHERE sb_min='王甲') WHERE "
         L"sb_min='王乙'",
         true, true, true},
        {"a generation stored as text", L"UPDATE [tblShiBiao] SET sb_shi='三' WHERE sb_min='王乙'", true, false, false},
        {"a father stored as text outside the book", L"UPDATE [tblShiBiao] SET sb_fuid='王丙' WHERE sb_min='王丁'",
         true, true, false},
        {"打印表 no copy of the person table", nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once for the test; calling it again keeps one case's
        // change out of the next.
        SetUp();  // a fresh genealogy for each case
        if (c.change) {
            ASSERT_TRUE(m_db.Exec(c.change));
        }
        CopyFirstLineage();
        book::GenerationRows rows;
        EXPECT_EQ(Load(rows, c.printTableIsCopy), c.loads);
        const Comparison result = CompareEveryForm(rows);
        EXPECT_TRUE(result.mismatches.empty()) << Narrow(result.mismatches.empty() ? L"" : result.mismatches[0]);
        // After a failed Load every question must be refused, not answered with an empty list.
        if (!c.loads) {
            EXPECT_EQ(result.answered, 0);
            continue;
        }
        EXPECT_GT(result.answered, 0);
        // 王丙 and 王丁 stand outside 打印表: the person-table forms find them.
        EXPECT_EQ(result.personAnswered > 0, c.personForms);
    }
}

TEST_F(GenerationRowsTest, EqualPrintOrdersAndRowsOutsideTheBookAreLeftToSql) {
    // Giving both brothers one print order leaves their sequence undecided, so a list holding both
    // has to be refused.
    ASSERT_TRUE(
        m_db.Exec(L"UPDATE [tblShiBiao] SET sb_prnord=(SELECT sb_prnord FROM [tblShiBiao] WHERE "
                  L"sb_min='王甲') WHERE sb_min='王乙'"));
    CopyFirstLineage();
    book::GenerationRows rows;
    ASSERT_TRUE(Load(rows, true));
    const int de = IdOf(L"王德"), jia = IdOf(L"王甲");
    const Comparison c = CompareEveryForm(rows);
    EXPECT_TRUE(c.mismatches.empty());
    // 王德's sons 王甲 and 王乙 (generation 3, lineage 1) share a print order.
    const std::wstring deSons =
        std::to_wstring(static_cast<int>(RowQuery::kChildrenPrintTable)) + L" " + std::to_wstring(de) + L" 3 1";
    EXPECT_TRUE(Contains(c.refusals, deSons));
    // One son alone is answered: 王甲's son 王丙 from the person table.
    const std::wstring jiaSons =
        std::to_wstring(static_cast<int>(RowQuery::kChildrenPersons)) + L" " + std::to_wstring(jia) + L" 4 2";
    EXPECT_FALSE(Contains(c.refusals, jiaSons));
    std::vector<PersonRecord> answer;
    // Both children forms bind their values in the same order, so these args serve the 打印表
    // question below as well.
    const std::vector<int> args = ArgsOf(RowQuery::kChildrenPersons, jia, 4, 2);
    ASSERT_TRUE(rows.Answer(RowQuery::kChildrenPersons, args.data(), answer));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(Wide(answer[0].sb_min), L"王丙");
    // 打印表 has no son of 王甲 in generation 4.
    answer.clear();
    // True with an empty list means there is known to be no such son, which is different from a
    // refusal.
    ASSERT_TRUE(rows.Answer(RowQuery::kChildrenPrintTable, args.data(), answer));
    EXPECT_TRUE(answer.empty());
}

TEST_F(GenerationRowsTest, ARowWithoutPrintOrderComesFirst) {
    // SQLite sorts NULL before any value in ascending order, so the second son 王乙 is expected
    // ahead of his elder brother 王甲. Only one brother loses his print order, so there is no tie
    // and the question is still answered.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_prnord=NULL WHERE sb_min='王乙'"));
    CopyFirstLineage();
    book::GenerationRows rows;
    ASSERT_TRUE(Load(rows, true));
    std::vector<PersonRecord> answer;
    const std::vector<int> args = ArgsOf(RowQuery::kChildrenPrintTable, IdOf(L"王德"), 3, 1);
    ASSERT_TRUE(rows.Answer(RowQuery::kChildrenPrintTable, args.data(), answer));
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(Wide(answer[0].sb_min), L"王乙");
    EXPECT_EQ(Wide(answer[1].sb_min), L"王甲");
}

}  // namespace
