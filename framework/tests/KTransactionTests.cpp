// The unit-of-work holder and the statement holder on a real database file.
#include "framework/KTransaction.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Each test gets a new database file with an empty table. If SetUp fails an ASSERT, GoogleTest
// skips the test body.
class KTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Create(m_folder.File(L"units.zpd").c_str(), nullptr, 0));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE t(x integer)"));
    }
    // Reads through the connection that did the inserts, which sees uncommitted rows too: a 0
    // means that they were rolled back, not merely hidden.
    int Rows() { return m_db.QueryInt(L"SELECT COUNT(*) FROM t"); }
    bool Insert(int x) { return m_db.ExecF(L"INSERT INTO t VALUES(%d)", x); }
    // Exactly one row, so a value inserted twice fails as well.
    bool Has(int x) { return m_db.QueryIntF(L"SELECT COUNT(*) FROM t WHERE x=%d", x) == 1; }

    // Declared before m_db so that the database is destroyed, and its file let go, before the
    // folder.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
};

}  // namespace

TEST_F(KTransactionTest, AnOwnedUnitKeepsItsRowsOnlyWhenCommitted) {
    {
        KTransaction unit(m_db);
        ASSERT_TRUE(unit.IsOpen());
        EXPECT_FALSE(unit.Joined());
        ASSERT_TRUE(Insert(1) && Insert(2));
        // Gone without Commit: an early return of a failing unit.
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(m_db.InTransaction());
    {
        KTransaction unit(m_db);
        ASSERT_TRUE(Insert(1) && Insert(2));
        // Commit ends the unit, so the destructor has nothing left to roll back.
        EXPECT_TRUE(unit.Commit());
        EXPECT_FALSE(unit.IsOpen());
    }
    EXPECT_EQ(Rows(), 2);
    EXPECT_FALSE(m_db.InTransaction());
}

TEST_F(KTransactionTest, AFailedCommitRollsBackAndSaysSo) {
    // A deferred foreign key is checked at COMMIT, so the commit itself fails.
    ASSERT_TRUE(
        m_db.Exec(L"PRAGMA foreign_keys=ON; CREATE TABLE parent(id integer primary key);"
                  L"CREATE TABLE child(p integer REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    KTransaction unit(m_db);
    ASSERT_TRUE(Insert(1));
    // No parent has the id 7, yet the insert passes: the check waits for the commit.
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO child VALUES(7)"));
    // SQLite leaves the transaction open when COMMIT fails on a foreign key. Commit therefore has
    // to roll back itself, or the next unit would join the remains of this one.
    EXPECT_FALSE(unit.Commit());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM child"), 0);
    EXPECT_FALSE(m_db.InTransaction()) << "the next unit gets a transaction of its own";
    KTransaction next(m_db);
    EXPECT_FALSE(next.Joined());
}

TEST_F(KTransactionTest, AJoinedUnitLeavesTheEndToTheOuterOne) {
    KTransaction outer(m_db);
    ASSERT_TRUE(Insert(1));
    {
        KTransaction inner(m_db);
        ASSERT_TRUE(inner.IsOpen());
        EXPECT_TRUE(inner.Joined());
        ASSERT_TRUE(Insert(2));
        // Reports success though nothing is in the file yet: whether the rows stay is up to the
        // outer unit.
        EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(m_db.InTransaction()) << "the joined unit did not commit the outer transaction";
    outer.Rollback();
    EXPECT_EQ(Rows(), 0) << "the outer rollback takes the joined unit's rows too";
}

TEST_F(KTransactionTest, AJoinedSavepointUndoesOnlyItsOwnPart) {
    KTransaction outer(m_db);
    ASSERT_TRUE(Insert(1));
    {
        // With Savepoint a joined unit has a part of its own to undo, where a plain one can only
        // leave the end to the outer unit.
        KTransaction failing(m_db, KTransaction::Savepoint);
        ASSERT_TRUE(failing.IsOpen());
        EXPECT_TRUE(failing.Joined());
        ASSERT_TRUE(Insert(2));
        // Gone without Commit.
    }
    {
        KTransaction kept(m_db, KTransaction::Savepoint);
        ASSERT_TRUE(Insert(3));
        {
            KTransaction nested(m_db, KTransaction::Savepoint);
            ASSERT_TRUE(Insert(4));
            // Undoes row 4 alone. Row 3, inserted before this savepoint, stays with kept, so rows
            // 1 and 3 are left at the end.
            nested.Rollback();
        }
        EXPECT_TRUE(kept.Commit());
    }
    EXPECT_TRUE(m_db.InTransaction());
    EXPECT_TRUE(outer.Commit());
    EXPECT_TRUE(Has(1));
    EXPECT_FALSE(Has(2));
    EXPECT_TRUE(Has(3));
    EXPECT_FALSE(Has(4));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(KTransactionTest, AMovedUnitEndsOnceThroughItsNewHolder) {
    KTransaction first(m_db);
    ASSERT_TRUE(Insert(1));
    KTransaction second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(first.Commit()) << "a moved-from holder does nothing";
    EXPECT_TRUE(m_db.InTransaction());
    KTransaction third(m_db);  // joins: the moved transaction is still open
    EXPECT_TRUE(third.Joined());
    // The joined unit that third held is given up without ending the transaction, and third takes
    // over the ownership that began in first. Hence Joined turns false and its Commit is the real
    // one.
    third = std::move(second);
    EXPECT_TRUE(third.IsOpen());
    EXPECT_FALSE(third.Joined());
    EXPECT_TRUE(third.Commit());
    EXPECT_EQ(Rows(), 1);
}

TEST(KTransactionClosed, AUnitOnAClosedDatabaseIsNotOpenAndCannotCommit) {
    KDatabase db;
    // There is nothing to begin a transaction on. The unit reports this through IsOpen and a false
    // Commit, so callers have to check one of them.
    KTransaction unit(db);
    EXPECT_FALSE(unit.IsOpen());
    EXPECT_FALSE(unit.Joined());
    EXPECT_FALSE(unit.Commit());
}

TEST_F(KTransactionTest, AStatementHolderFinalizesOnEveryPath) {
    {
        KStatement stmt(m_db.Prepare(L"INSERT INTO t VALUES(?1)"));
        ASSERT_TRUE(stmt);
        ASSERT_TRUE(KDatabase::BindInt(stmt.Get(), 1, 5));
        EXPECT_EQ(sqlite3_step(stmt.Get()), SQLITE_DONE);
        // SQLite lists the unfinalized statements of a connection. Finding one here gives the null
        // after the block its meaning.
        EXPECT_NE(sqlite3_next_stmt(m_db.GetHandle(), nullptr), nullptr);
    }
    EXPECT_EQ(sqlite3_next_stmt(m_db.GetHandle(), nullptr), nullptr) << "finalized when the holder went";
    KStatement moved;
    {
        KStatement stmt(m_db.Prepare(L"SELECT x FROM t"));
        // stmt is left empty, so its destructor at the end of the block must not finalize the
        // statement that moved now holds.
        moved = std::move(stmt);
    }
    ASSERT_TRUE(moved);
    EXPECT_EQ(sqlite3_step(moved.Get()), SQLITE_ROW) << "the moved statement is still alive";
    EXPECT_EQ(sqlite3_column_int(moved.Get(), 0), 5);
    // Finalizes the statement, unlike sqlite3_reset, which would only rewind it and leave it in
    // the list.
    moved.Reset();
    EXPECT_EQ(sqlite3_next_stmt(m_db.GetHandle(), nullptr), nullptr);
    // A statement that fails to prepare gives a holder that tests false.
    EXPECT_FALSE(KStatement(m_db.Prepare(L"SELECT nothing FROM nowhere")));
}

// Work queued to follow the file (a cache of rows) runs only for what the
// outermost transaction committed, and once.
TEST_F(KTransactionTest, AfterCommitWorkFollowsOnlyWhatTheFileKeeps) {
    std::vector<int> ran;
    // n is copied because the work can run long after this call has returned. ran is held by
    // reference and must outlive whatever is queued.
    auto queue = [&](int n) { m_db.AfterCommit([&ran, n] { ran.push_back(n); }); };

    queue(1);  // no transaction: at once
    EXPECT_EQ(ran, (std::vector<int>{1}));

    {
        KTransaction outer(m_db);
        queue(2);
        {
            KTransaction inner(m_db, KTransaction::Savepoint);
            queue(3);
            ASSERT_TRUE(inner.Commit());  // released into the outer transaction only
        }
        EXPECT_EQ(ran, (std::vector<int>{1})) << "nothing runs before the outer commit";
        // The outer unit goes without Commit: a caller's rollback.
    }
    // The inner commit had succeeded, but 3 shares the fate of the outer transaction and is
    // dropped along with 2.
    EXPECT_EQ(ran, (std::vector<int>{1}));

    {
        KTransaction outer(m_db);
        queue(4);
        {
            KTransaction inner(m_db, KTransaction::Savepoint);
            queue(5);
            inner.Rollback();  // its part is undone, its work dropped
        }
        {
            KTransaction inner(m_db, KTransaction::Savepoint);
            queue(6);
            ASSERT_TRUE(inner.Commit());
        }
        ASSERT_TRUE(outer.Commit());
    }
    // 4 and 6 run at the outer commit in the order they were queued; 5 went with its savepoint.
    EXPECT_EQ(ran, (std::vector<int>{1, 4, 6}));

    {
        // A commit that fails keeps nothing and runs nothing.
        ASSERT_TRUE(
            m_db.Exec(L"PRAGMA foreign_keys=ON; CREATE TABLE parent(id integer primary key);"
                      L"CREATE TABLE child(p integer REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
        KTransaction unit(m_db);
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO child VALUES(7)"));
        queue(7);
        EXPECT_FALSE(unit.Commit());
    }
    {
        // An empty unit that commits: had the failed commit left 7 in the queue, it would run now.
        KTransaction unit(m_db);
        ASSERT_TRUE(unit.Commit());
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 4, 6}));
}
