/*
 * Checks that prepared SQLite statements are kept per connection and used again by queries of the
 * same text. A StatementCache registers itself for a connection while it lives; BoundQuery looks
 * there for its text, and without a cache it finalizes its own statement. PreparedCount makes the
 * reuse visible, and the connection's own list of statements shows what is still held. The last
 * tests cover the formatting of query texts, since the finished text decides which statement is
 * shared.
 */
#include "textengine/detail/StatementCache.h"

#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "testsupport/TestFiles.h"
#include "textengine/BoundQuery.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Create(m_db, L"a.db"));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE t(x INTEGER)"));
        // The rows 1, 2 and 3 are what the counts and sums in the tests rest on.
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO t VALUES(1),(2),(3)"));
    }
    bool Create(KDatabase& db, const wchar_t* name) { return db.Create(m_folder.File(name).c_str(), nullptr, 0); }
    // Whether the connection holds a statement that is not finalized.
    static bool HoldsStatements(const KDatabase& db) { return sqlite3_next_stmt(db.GetHandle(), nullptr) != nullptr; }

    // Declared before the database, so the connection is destroyed, and its file closed, before
    // the folder goes.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
};

TEST_F(StatementCacheTest, ATextIsPreparedOnceAndComesBackWithoutTheEarlierBindings) {
    StatementCache cache(m_db);
    ASSERT_EQ(StatementCache::Of(m_db), &cache);
    {
        BoundQuery q(m_db, L"SELECT IFNULL(?1, -7)");
        q.Bind(1, 5);
        EXPECT_EQ(QueryIntOr(q, 0), 5);
    }
    for (int i = 0; i < 3; ++i) {
        // Not bound this time: NULL, not the 5 bound before.
        BoundQuery q(m_db, L"SELECT IFNULL(?1, -7)");
        EXPECT_EQ(QueryIntOr(q, 0), -7);
    }
    // Four queries with one text, but only one was prepared.
    EXPECT_EQ(cache.PreparedCount(), 1);
    {
        BoundQuery q(m_db, L"SELECT COUNT(*) FROM t WHERE x>?1");
        q.Bind(1, 1);
        EXPECT_EQ(QueryIntOr(q, 0), 2);
    }
    EXPECT_EQ(cache.PreparedCount(), 2);
}

TEST_F(StatementCacheTest, AQueryOfTheSameTextInsideALoopOverItGetsAStatementOfItsOwn) {
    StatementCache cache(m_db);
    BoundQuery outer(m_db, L"SELECT x FROM t ORDER BY x");
    int sum = 0, rows = 0;
    // Bounded: a shared statement would start the outer rows again and again.
    while (rows < 10 && outer.Next()) {
        sum += outer.Int(0);
        // Has the text of the outer query, whose statement is in the middle of its rows. The inner
        // one reads all three rows and the outer goes on to the sum 1 + 2 + 3; the extra statement
        // does not appear in PreparedCount.
        BoundQuery inner(m_db, L"SELECT x FROM t ORDER BY x");
        int innerRows = 0;
        while (innerRows < 10 && inner.Next()) ++innerRows;
        EXPECT_EQ(innerRows, 3);
        ++rows;
    }
    EXPECT_TRUE(outer.Ok());
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(cache.PreparedCount(), 1);
}

TEST_F(StatementCacheTest, OnlyTheConnectionItWasMadeOnUsesItAndItsEndFinalizesEverything) {
    KDatabase other;
    ASSERT_TRUE(Create(other, L"b.db"));
    {
        StatementCache cache(m_db);
        {
            BoundQuery q(other, L"SELECT 1");
            EXPECT_EQ(QueryIntOr(q, 0), 1);
        }
        // The query on the other database neither enters this cache nor leaves a statement behind
        // on its own connection.
        EXPECT_EQ(cache.PreparedCount(), 0);
        EXPECT_EQ(StatementCache::Of(other), nullptr);
        EXPECT_FALSE(HoldsStatements(other));
        {
            BoundQuery q(m_db, L"SELECT COUNT(*) FROM t");
            EXPECT_EQ(QueryIntOr(q, 0), 3);
        }
        // The query has ended, yet its statement is still there: the cache holds it until its own
        // end, which the check after this block confirms.
        EXPECT_TRUE(HoldsStatements(m_db));
        // A text that does not prepare is a failed query, cached or not.
        BoundQuery bad(m_db, L"SELECT FROM nowhere");
        EXPECT_FALSE(bad.Ok());
        EXPECT_EQ(cache.PreparedCount(), 1);
    }
    EXPECT_FALSE(HoldsStatements(m_db));
    {
        // Without a cache a query finalizes its statement.
        BoundQuery q(m_db, L"SELECT COUNT(*) FROM t");
        EXPECT_EQ(QueryIntOr(q, 0), 3);
    }
    EXPECT_FALSE(HoldsStatements(m_db));
}

TEST_F(StatementCacheTest, AConnectionOpenedAnewPreparesForItself) {
    const std::wstring path = m_folder.File(L"a.db");
    StatementCache cache(m_db);
    {
        BoundQuery q(m_db, L"SELECT COUNT(*) FROM t");
        EXPECT_EQ(QueryIntOr(q, 0), 3);
    }
    // Closing and opening the same KDatabase object gives a new connection, for which the old
    // cache is no longer found. The query after it sees the fourth row, and the count stays at the
    // 1 from before the close.
    m_db.Close();
    ASSERT_TRUE(m_db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(StatementCache::Of(m_db), nullptr);
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO t VALUES(4)"));
    BoundQuery q(m_db, L"SELECT COUNT(*) FROM t");
    EXPECT_EQ(QueryIntOr(q, 0), 4);
    EXPECT_EQ(cache.PreparedCount(), 1);
}

TEST_F(StatementCacheTest, CachesNestAndTheInnerServesUntilItEnds) {
    StatementCache outer(m_db);
    {
        // The newer cache takes over for the connection and gives it back at its end, so caches on
        // one connection have to end in the reverse order of their making, as scopes do.
        StatementCache inner(m_db);
        EXPECT_EQ(StatementCache::Of(m_db), &inner);
        BoundQuery q(m_db, L"SELECT 1");
        EXPECT_EQ(QueryIntOr(q, 0), 1);
        EXPECT_EQ(inner.PreparedCount(), 1);
    }
    EXPECT_EQ(StatementCache::Of(m_db), &outer);
    EXPECT_EQ(outer.PreparedCount(), 0);
}

// FormatStatementText over a buffer of the given units; also what KString
// makes of the same format and arguments.
int FormatInto(std::wstring& out, std::wstring& reference, int capacity, const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(static_cast<size_t>(capacity) + 1, L'#');
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = FormatStatementText(buffer.data(), capacity, format, args);
    va_end(args);
    KString formatted;
    formatted.FormatV(format, again);
    va_end(again);
    reference = formatted.GetString();
    out = length >= 0 ? std::wstring(buffer.data()) : std::wstring();
    return length;
}

TEST(StatementText, WritesTableNamesAndNumbersAsKStringDoesAndRefusesTheRest) {
    std::wstring out, reference;
    // Written in place (then exactly KString's text) or refused.
    const auto check = [&](bool written, int length) {
        if (!written) {
            EXPECT_EQ(length, -1) << testing::PrintToString(reference);
            return;
        }
        EXPECT_EQ(length, static_cast<int>(reference.size())) << testing::PrintToString(reference);
        EXPECT_EQ(out, reference);
    };
    check(true, FormatInto(out, reference, 64, L"SELECT sb_id FROM %s WHERE 1", L"\"tblShiBiao\""));
    check(true, FormatInto(out, reference, 64, L"UPDATE %s SET %s=?1 WHERE %d<>%d", L"[t]", L"sb_sxid", 0, -45));
    check(true, FormatInto(out, reference, 64, L"%d %d", 2147483647, -2147483647 - 1));
    check(true, FormatInto(out, reference, 64, L"100%% 宗谱%s", L"卷一"));
    check(true, FormatInto(out, reference, 64, L""));
    // The text abc needs three characters and a terminator, so four units are just enough and
    // three are refused.
    check(true, FormatInto(out, reference, 4, L"a%sc", L"b"));  // exactly fits with its terminator
    check(false, FormatInto(out, reference, 3, L"a%sc", L"b"));
    // From here on the formats use a width, another conversion, a length prefix, a precision, a
    // lone percent sign or a null string. Refusing them leaves the text to KString instead of
    // writing something that differs from it.
    check(false, FormatInto(out, reference, 64, L"%5d", 7));
    check(false, FormatInto(out, reference, 64, L"%x", 255));
    check(false, FormatInto(out, reference, 64, L"%ls", L"x"));
    check(false, FormatInto(out, reference, 64, L"%.3s", L"abcdef"));
    check(false, FormatInto(out, reference, 64, L"50%"));
    check(false, FormatInto(out, reference, 64, L"%s", static_cast<const wchar_t*>(nullptr)));
}

TEST_F(StatementCacheTest, AFormattedTextAndTheSameTextGivenWholeShareOneStatement) {
    StatementCache cache(m_db);
    // Formatted in place, formatted through KString (a width), and written out:
    // one text, one statement, and each reads its own row.
    for (int x = 1; x <= 3; ++x) {
        // The width in %1d is refused in place and sends that query through KString, but the
        // finished text is the same for all three. Nine queries in the loop thus leave a count of
        // 1.
        BoundQuery formatted(m_db, L"SELECT COUNT(*) FROM %s WHERE x>=%d", L"t", 2);
        EXPECT_EQ(QueryIntOr(formatted, -1), 2);
        BoundQuery wide(m_db, L"SELECT COUNT(*) FROM %s WHERE x>=%1d", L"t", 2);
        EXPECT_EQ(QueryIntOr(wide, -1), 2);
        BoundQuery whole(m_db, L"SELECT COUNT(*) FROM t WHERE x>=2");
        EXPECT_EQ(QueryIntOr(whole, -1), 2);
    }
    EXPECT_EQ(cache.PreparedCount(), 1);
    // A number formatted into the text makes a new text and so a second statement, whereas a bound
    // value, as in the first test, shares one.
    BoundQuery other(m_db, L"SELECT COUNT(*) FROM %s WHERE x>=%d", L"t", 3);
    EXPECT_EQ(QueryIntOr(other, -1), 1);
    EXPECT_EQ(cache.PreparedCount(), 2);
    // A text longer than the room in place goes through KString.
    const std::wstring padding(3000, L' ');
    BoundQuery longText(m_db, L"SELECT COUNT(*)%s FROM %s WHERE x>=%d", padding.c_str(), L"t", 1);
    EXPECT_EQ(QueryIntOr(longText, -1), 3);
}

}  // namespace
