#include "textengine/detail/StatementCache.h"

#include "framework/KDatabase.h"
#include "testsupport/TestFiles.h"
#include "textengine/detail/BoundQuery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Create(m_db, L"a.db"));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE t(x INTEGER)"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO t VALUES(1),(2),(3)"));
    }
    bool Create(KDatabase& db, const wchar_t* name) { return db.Create(m_folder.File(name).c_str(), nullptr, 0); }
    // Whether the connection holds a statement that is not finalized.
    static bool HoldsStatements(const KDatabase& db) { return sqlite3_next_stmt(db.GetHandle(), nullptr) != nullptr; }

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
        EXPECT_EQ(cache.PreparedCount(), 0);
        EXPECT_EQ(StatementCache::Of(other), nullptr);
        EXPECT_FALSE(HoldsStatements(other));
        {
            BoundQuery q(m_db, L"SELECT COUNT(*) FROM t");
            EXPECT_EQ(QueryIntOr(q, 0), 3);
        }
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
        StatementCache inner(m_db);
        EXPECT_EQ(StatementCache::Of(m_db), &inner);
        BoundQuery q(m_db, L"SELECT 1");
        EXPECT_EQ(QueryIntOr(q, 0), 1);
        EXPECT_EQ(inner.PreparedCount(), 1);
    }
    EXPECT_EQ(StatementCache::Of(m_db), &outer);
    EXPECT_EQ(outer.PreparedCount(), 0);
}

}  // namespace
