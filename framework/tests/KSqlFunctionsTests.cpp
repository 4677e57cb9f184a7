/*
 * Tests the SQL functions that RegisterSqlFunctions adds to a connection by running statements
 * through SQLite itself. Each test opens its own in-memory database, so tables called t do not
 * collide between tests. Single results go through Value, which keeps NULL apart from a number,
 * and a table of statements covers the plain cases. The later tests watch two counters around a
 * statement to see how often patterns are compiled and how often a match is given up.
 */
#include "framework/KSqlFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>

namespace {

class SqlFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open16(L":memory:", &m_db), SQLITE_OK);
        ASSERT_EQ(RegisterSqlFunctions(m_db), SQLITE_OK);
    }
    // sqlite3_close refuses while a statement is still open, so each test has to finalize what it
    // prepares.
    void TearDown() override { sqlite3_close(m_db); }

    // The first column of the first row; nullopt for NULL. Fails the test when
    // the statement does not run.
    std::optional<int> Value(const wchar_t* sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare16_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK);
        if (!stmt) return std::nullopt;
        std::optional<int> result;
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // The type is asked first because sqlite3_column_int turns NULL into 0. Both reads must
        // come before the finalize, which ends the row.
        if (sqlite3_column_type(stmt, 0) != SQLITE_NULL) result = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return result;
    }
    // A failed ASSERT leaves just this helper; the calling test carries on.
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }

    sqlite3* m_db = nullptr;
};

struct SqlCase {
    const char* name;
    const wchar_t* sql;
    // When set, the result must be NULL and value is not looked at.
    bool isNull;
    int value;
};
void PrintTo(const SqlCase& c, std::ostream* os) { *os << c.name; }

class SqlFunctionValues : public SqlFunctions, public ::testing::WithParamInterface<SqlCase> {};

TEST_P(SqlFunctionValues, GivesTheValue) {
    const SqlCase& c = GetParam();
    std::optional<int> v = Value(c.sql);
    if (c.isNull) {
        EXPECT_FALSE(v.has_value());
    } else {
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
    }
}

constexpr bool kNull = true;
constexpr bool kInt = false;

// The numbers are cut into 16-bit halves. 131077 is 2 * 65536 + 5, so its low half is 5 and its
// high half 2, giving 5 * 10 + 2 = 52. MakeLong(70000, 0) keeps 70000 - 65536 = 4464. Mod cuts
// both arguments: 65537 becomes 1, and 1 mod 3 is 1, while the full number would give 2. A divisor
// of 65536 has the low half 0, hence NULL. For regexp, a NULL among several joined texts counts as
// empty but keeps its blanks, which is why that pattern has two.
INSTANTIATE_TEST_SUITE_P(
    Table, SqlFunctionValues,
    ::testing::Values(SqlCase{"loWordOfMinusOne", L"SELECT LoWord(-1)", kInt, 65535},
                      SqlCase{"hiWordOfMinusOne", L"SELECT HiWord(-1)", kInt, 65535},
                      SqlCase{"hiWordIsUnsigned", L"SELECT HiWord(-2147483648)", kInt, 32768},
                      SqlCase{"lowerCaseNames", L"SELECT loword(131077) * 10 + hiword(131077)", kInt, 52},
                      SqlCase{"makeLong", L"SELECT MakeLong(5, 2)", kInt, 131077},
                      SqlCase{"makeLongTakesLowHalfOfFirst", L"SELECT MakeLong(70000, 0)", kInt, 4464},
                      SqlCase{"makeLongAllBits", L"SELECT MakeLong(-1, -1)", kInt, -1},
                      SqlCase{"mod", L"SELECT Mod(65537, 3)", kInt, 1},
                      SqlCase{"modLowHalfOfDivisor", L"SELECT MOD(7, 65539)", kInt, 1},
                      SqlCase{"modByZeroIsNull", L"SELECT Mod(5, 65536)", kNull, 0},
                      SqlCase{"regexpAnchored", L"SELECT regexp('^陈', '陈大')", kInt, 1},
                      SqlCase{"regexpAnchoredElsewhere", L"SELECT regexp('^大', '陈大')", kInt, 0},
                      SqlCase{"regexpUpperCaseName", L"SELECT REGEXP('大', '陈大')", kInt, 1},
                      SqlCase{"regexpEmptyText", L"SELECT regexp('^陈', '')", kInt, 0},
                      SqlCase{"regexpNullPattern", L"SELECT regexp(NULL, 'x')", kNull, 0},
                      SqlCase{"regexpNullText", L"SELECT regexp('x', NULL)", kNull, 0},
                      SqlCase{"regexpBadPatternMatchesNothing", L"SELECT regexp('(x', 'x')", kInt, 0},
                      SqlCase{"regexpJoinsTextsWithBlanks", L"SELECT regexp('^a b c$', 'a', 'b', 'c')", kInt, 1},
                      SqlCase{"regexpJoinedNullIsEmpty", L"SELECT regexp('^a  c$', 'a', NULL, 'c')", kInt, 1},
                      SqlCase{"regexpJoinedAcrossTexts", L"SELECT regexp('(a).*(c)', 'xa', 'b', 'cx')", kInt, 1},
                      SqlCase{"regexpJoinedInOrder", L"SELECT regexp('(c).*(a)', 'xa', 'b', 'cx')", kInt, 0},
                      SqlCase{"regexpLazyRules", L"SELECT regexp('/王五(（.*）)*/', '/王四/王五（早卒）/')", kInt, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlFunctions, WrongArgumentCountIsRefused) {
    sqlite3_stmt* stmt = nullptr;
    // The argument count is checked while the statement is prepared, so no statement comes out and
    // there is nothing to finalize.
    EXPECT_NE(sqlite3_prepare16_v2(m_db, L"SELECT regexp('a')", -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(stmt, nullptr);
    EXPECT_NE(sqlite3_prepare16_v2(m_db, L"SELECT MakeLong(1)", -1, &stmt, nullptr), SQLITE_OK);
}

TEST_F(SqlFunctions, ConstantPatternCompiledOncePerStatement) {
    Exec("CREATE TABLE t(x TEXT)");
    Exec("BEGIN");
    for (int i = 0; i < 500; ++i) {
        // Every fifth row starts with 陈, which makes 100 of 500. sqlite3_exec reads its text as
        // UTF-8, so the narrow literals must be compiled in that encoding.
        std::string sql = "INSERT INTO t VALUES('" + std::string(i % 5 == 0 ? "陈" : "李") + std::to_string(i) + "')";
        Exec(sql.c_str());
    }
    Exec("COMMIT");
    const long before = GetSqlRegExpCompileCount();
    std::optional<int> count = Value(L"SELECT count(*) FROM t WHERE regexp('^陈[0-9]+', x)");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, 100);
    // The counter is compared with its earlier value because other tests compile patterns too. One
    // compilation for 500 rows shows that the pattern is kept between calls.
    EXPECT_EQ(GetSqlRegExpCompileCount() - before, 1);
}

TEST_F(SqlFunctions, RunawayPatternEndsTheStatementWithAnError) {
    Exec("CREATE TABLE t(x TEXT)");
    Exec("INSERT INTO t VALUES('short')");
    // A run of 60 letters a can be split into a and aa in a huge number of ways, and the c behind
    // it makes each of them fail before the final b can be tried.
    std::string runaway(60, 'a');
    Exec(("INSERT INTO t VALUES('" + runaway + "cb')").c_str());
    Exec("INSERT INTO t VALUES('ab')");
    const long before = GetSqlRegExpBudgetFailures();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare16_v2(m_db, L"SELECT x FROM t WHERE regexp(?1, x) ORDER BY rowid", -1, &stmt, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the pattern.
    sqlite3_bind_text16(stmt, 1, L"(a|aa)*b", -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    EXPECT_EQ(rc, SQLITE_ERROR);
    // The message belongs to the connection, so it is read before later calls can replace it.
    EXPECT_STREQ(sqlite3_errmsg(m_db), "regexp: step budget exceeded");
    sqlite3_finalize(stmt);
    EXPECT_EQ(GetSqlRegExpBudgetFailures() - before, 1);
    // A sane pattern over the same rows runs through.
    std::optional<int> count = Value(L"SELECT count(*) FROM t WHERE regexp('b$', x)");
    ASSERT_TRUE(count.has_value());
    // The long row and 'ab' end in b, 'short' does not. The connection therefore still works after
    // the error.
    EXPECT_EQ(*count, 2);
}

TEST(SqlFunctionRegistration, NullConnectionIsMisuse) { EXPECT_EQ(RegisterSqlFunctions(nullptr), SQLITE_MISUSE); }

}  // namespace
