/*
 * Runs the database wrapper against real files in scratch folders and checks both what its calls
 * return and what ends up on disk. Most tests build a file with MakeRows or the KDatabaseWork
 * fixture, act on it through KDatabase or KRecordset, and then close and reopen it or read its raw
 * bytes. Two witnesses that do not go through the wrapper, the independent cipher and a bare
 * SQLite connection, tell whether a file is really enciphered. The key must match between creating
 * and opening, so the helpers and tests share kKey.
 */
#include "framework/KDatabase.h"

#include "framework/DatabaseSettings.h"
#include "framework/KBuffer.h"
#include "framework/KRecordset.h"
#include "framework/KSqlite16.h"
#include "framework/KString.h"
#include "framework/tests/IndependentCipher.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Keys are compared by bytes and length; kOtherKey differs from this one in both.
const std::string kKey(128, '\x5C');
const std::string kOtherKey = "another installation's key";

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Searching backwards from position 0 can match only at the start, so this is a prefix test. An
// enciphered file must fail it.
bool StartsWithSqliteHeader(const std::string& bytes) { return bytes.rfind("SQLite format 3", 0) == 0; }

// The page size a plain database header states (big-endian at offset 16).
int HeaderPageSize(const std::string& plain) {
    // Bytes 16 and 17 are read, so at least 18 are needed; -1 can never be taken for a page size.
    if (plain.size() < 18) return -1;
    // The bytes 04 00 give 4 * 256 + 0 = 1024. The casts keep a byte of 0x80 or more from turning
    // negative.
    return (static_cast<unsigned char>(plain[16]) << 8) | static_cast<unsigned char>(plain[17]);
}

// A database with 300 rows of 200 characters under the key.
void MakeRows(const std::wstring& path, const std::string& key) {
    // An empty key passes length 0, which selects the built-in pass phrase. A failed ASSERT in
    // here leaves only this helper, so the calling test goes on and fails at its next step.
    KDatabase db;
    ASSERT_TRUE(db.Create(path.c_str(), key.data(), int(key.size())));
    // Each text is 4 digits plus 196 of the 200 zeros that hex makes from 100 zero bytes. In
    // UTF-16 that is 400 bytes a row and about 120,000 in all, so the file has well over a hundred
    // 1 KB pages to cut, damage or shrink.
    ASSERT_TRUE(
        db.Exec(L"CREATE TABLE t(id integer primary key, x text);"
                L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                L"INSERT INTO t(x) SELECT printf('%04d', i) || substr(hex(zeroblob(100)), 1, 196) FROM n;"));
}

TEST(KDatabaseOpen, MissingFileFailsAndIsNotCreatedWhileCreateMakesAnEncipheredUtf16File) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"new.zpd");
    KDatabase db;
    // Open must fail before Create runs: a mistyped path must not leave an empty database behind.
    EXPECT_FALSE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(Exists(path));
    ASSERT_TRUE(db.Create(path.c_str(), kKey.data(), int(kKey.size())));
    KString encoding;
    db.QueryString(encoding, L"PRAGMA encoding");
    EXPECT_STREQ(encoding.GetString(), L"UTF-16le");
    db.Close();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // Create already writes the first page, so a new file is one whole 1024-byte page and not
    // empty.
    EXPECT_EQ(bytes.size(), 1024u);
    EXPECT_FALSE(StartsWithSqliteHeader(bytes));
    EXPECT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
}

TEST(KDatabaseOpen, NoKeyMeansTheBuiltInPassPhrase) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"exchange.zp");
    MakeRows(path, "");
    KDatabase db;
    // The file was made without a key. That it opens with the phrase given outright, and again
    // with null, shows that both ways lead to the same key.
    EXPECT_TRUE(db.Open(path.c_str(), DataFilePassphrase, DataFilePassphraseLength));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 300);
    db.Close();
    EXPECT_TRUE(db.Open(path.c_str(), nullptr, 0));
    db.Close();
    std::string cipher, plain;
    ASSERT_TRUE(ReadFileBytes(path, cipher));
    ASSERT_TRUE(independent::DecipherFile(cipher, std::string(DataFilePassphrase), plain));
    EXPECT_TRUE(StartsWithSqliteHeader(plain));
    // Fixes the form of the phrase. A change to it would make every file written without a key
    // unreadable.
    EXPECT_EQ(std::string(DataFilePassphrase).find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_EQ(DataFilePassphraseLength, 61);
}

struct BadFileCase {
    const char* name;
    // Gets the bytes of a valid file and returns the whole content of the bad one. Being a plain
    // function pointer, it takes only lambdas without captures.
    std::string (*make)(const std::string& good);
};

class KDatabaseBadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(KDatabaseBadFiles, OpenFailsCleanlyAndChangesNothing) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"bad.zpd");
    MakeRows(path, kKey);
    std::string good;
    ASSERT_TRUE(ReadFileBytes(path, good));
    const std::string bad = GetParam().make(good);
    ASSERT_TRUE(WriteFileBytes(path, bad));
    KDatabase db;
    EXPECT_FALSE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    EXPECT_FALSE(db.IsOpen());
    // A query without an open database answers -1, the same as one that finds no row.
    EXPECT_EQ(db.QueryInt(L"SELECT 1"), -1);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    // Compared with the bad content, not the good one: a failed open must neither repair the file
    // nor, in the empty case, start a new database in it.
    EXPECT_EQ(after, bad);
}

// Taking 300 bytes off leaves a size that is no multiple of the 1024-byte page. The second cut
// rounds half the size down to a page boundary, so 127 pages would become 63 whole ones, and only
// the missing pages can give it away. The last case is a valid database without encipherment,
// which must not open under a key.
INSTANTIATE_TEST_SUITE_P(
    Table, KDatabaseBadFiles,
    ::testing::Values(BadFileCase{"empty", [](const std::string&) { return std::string(); }},
                      BadFileCase{"cutInsideAPage", [](const std::string& g) { return g.substr(0, g.size() - 300); }},
                      BadFileCase{"cutAtAPage",
                                  [](const std::string& g) { return g.substr(0, g.size() / 2 / 1024 * 1024); }},
                      BadFileCase{"notADatabase", [](const std::string&) { return std::string(4096, 'z'); }},
                      BadFileCase{"firstPageDamaged",
                                  [](const std::string& g) {
                                      std::string b = g;
                                      // Flips a single bit inside the first page, the one that
                                      // every open has to read.
                                      b[40] ^= 0x10;
                                      return b;
                                  }},
                      BadFileCase{"plainSqliteFile",
                                  [](const std::string& g) {
                                      std::string plain;
                                      // Repeats the bytes of kKey, under which the good file was
                                      // made; the two must stay the same.
                                      independent::DecipherFile(g, std::string(128, '\x5C'), plain);
                                      return plain;
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KDatabaseOpen, AnotherKeyFailsAtTheProbeAndLeavesTheFileUnchanged) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"g.zpd");
    MakeRows(path, kKey);
    std::string before, after;
    ASSERT_TRUE(ReadFileBytes(path, before));
    KDatabase db;
    EXPECT_FALSE(db.Open(path.c_str(), kOtherKey.data(), int(kOtherKey.size())));
    EXPECT_FALSE(db.Open(path.c_str(), nullptr, 0));
    // The first 127 bytes of the right key are still a wrong key.
    EXPECT_FALSE(db.Open(path.c_str(), kKey.data(), 127));
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(before, after);
    // The same object opens the file after three failures, so a failed Open leaves nothing behind
    // that blocks the next one.
    EXPECT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
}

// Gives each test its own enciphered database with an empty table p. The connection is a member,
// so a test can close it and open the same file again.
class KDatabaseWork : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Create(m_path.c_str(), kKey.data(), int(kKey.size())));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE p(id integer primary key, name text, n integer, b blob)"));
    }
    // Shows what has reached the file, as opposed to what the old connection still held.
    bool Reopen() {
        m_db.Close();
        return m_db.Open(m_path.c_str(), kKey.data(), int(kKey.size()));
    }
    // The order of these three matters. The path is built from the folder, and members are
    // destroyed in reverse, so the connection goes before the folder object.
    ScratchFolder m_folder;
    std::wstring m_path = m_folder.File(L"work.zpd");
    KDatabase m_db;
};

// BeginTransaction returns true only to the caller that really opened the transaction. Each caller
// passes its own result back to Commit or Rollback, so an inner step holding false can end
// nothing, and the outer one alone decides about the row 'a'.
TEST_F(KDatabaseWork, TransactionsDoNotNestAndOnlyTheOpenerEndsThem) {
    const bool outer = m_db.BeginTransaction();
    ASSERT_TRUE(outer);
    const bool inner = m_db.BeginTransaction();
    EXPECT_FALSE(inner);
    EXPECT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('a')"));
    EXPECT_FALSE(m_db.CommitTransaction(inner));
    EXPECT_FALSE(m_db.RollbackTransaction(inner));
    EXPECT_TRUE(m_db.InTransaction());
    EXPECT_TRUE(m_db.RollbackTransaction(outer));
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM p"), 0);
    ASSERT_TRUE(m_db.BeginTransaction());
    EXPECT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('b')"));
    EXPECT_TRUE(m_db.CommitTransaction(true));
    ASSERT_TRUE(Reopen());
    // Only 'b' is counted, after a reopen: 'a' was rolled back.
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM p"), 1);
}

TEST_F(KDatabaseWork, OrderlyCloseCommitsAndTheFailurePathRollsBack) {
    ASSERT_TRUE(m_db.BeginTransaction());
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('kept')"));
    // Close with a transaction still open commits it, so code that stops halfway has to use
    // CloseRollingBack instead.
    m_db.Close();
    ASSERT_TRUE(m_db.Open(m_path.c_str(), kKey.data(), int(kKey.size())));
    ASSERT_TRUE(m_db.BeginTransaction());
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('half done')"));
    EXPECT_EQ(m_db.CloseRollingBack(), SQLITE_OK);
    ASSERT_TRUE(m_db.Open(m_path.c_str(), kKey.data(), int(kKey.size())));
    KString names;
    // Joins all names in one string; a surviving second row would show up in it as well.
    m_db.QueryString(names, L"SELECT group_concat(name) FROM p");
    EXPECT_STREQ(names.GetString(), L"kept");
}

TEST_F(KDatabaseWork, AFailedCommitRollsBackClearsTheMarkAndTheNextUnitGetsATransaction) {
    ASSERT_TRUE(
        m_db.Exec(L"PRAGMA foreign_keys=ON; CREATE TABLE parent(id integer primary key);"
                  L"CREATE TABLE child(pid integer REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    const bool began = m_db.BeginTransaction();
    ASSERT_TRUE(began);
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('first half')"));
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO child VALUES(99)"));  // fails only at the commit
    EXPECT_FALSE(m_db.CommitTransaction(began));
    EXPECT_FALSE(m_db.InTransaction());
    // SQLite keeps a transaction open when its commit fails on a deferred reference. A nonzero
    // value here shows that the wrapper rolled it back in SQLite too, and did not just clear its
    // own mark.
    EXPECT_NE(sqlite3_get_autocommit(m_db.GetHandle()), 0);
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM p"), 0);
    // If the mark had stayed set, this would return false and the next unit of work would run as
    // part of a transaction nobody ends.
    const bool next = m_db.BeginTransaction();
    EXPECT_TRUE(next);
    EXPECT_TRUE(m_db.Exec(L"INSERT INTO p(name) VALUES('next')"));
    EXPECT_TRUE(m_db.RollbackTransaction(next));
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM p"), 0);
}

TEST_F(KDatabaseWork, QueriesReportMissingRowsAndNulls) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name, n) VALUES('陈大', NULL), ('李', 7)"));
    // No row and broken SQL both give -1, while a NULL value gives 0. A caller can't tell a stored
    // -1 from a missing row.
    EXPECT_EQ(m_db.QueryInt(L"SELECT n FROM p WHERE name='nobody'"), -1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT n FROM p WHERE name='陈大'"), 0);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT n FROM p WHERE id=%d", 2), 7);
    EXPECT_EQ(m_db.QueryInt(L"SELECT broken FROM"), -1);
    // Starts with old text, to show that the result replaces it. The query for id 99 below must
    // clear it again, not leave the previous name.
    KString text(L"stale");
    m_db.QueryStringF(text, L"SELECT name FROM p WHERE id=%d", 1);
    EXPECT_STREQ(text.GetString(), L"陈大");
    m_db.QueryString(text, L"SELECT name FROM p WHERE id=99");
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(m_db.Exec(L"INSERT INTO nowhere VALUES(1)"));
    EXPECT_TRUE(m_db.ExecF(L"UPDATE p SET n=%d WHERE id=1", 3));
    // 3 from the update plus the 7 of the second row.
    EXPECT_EQ(m_db.QueryInt(L"SELECT sum(n) FROM p"), 10);
}

TEST_F(KDatabaseWork, PreparedStatementsBindTextBlobsAndIntegers) {
    const std::uint8_t blob[] = {0, 1, 2, 250};
    sqlite3_stmt* stmt = m_db.Prepare(L"INSERT INTO p(name, n, b) VALUES(?1, ?2, ?3)");
    ASSERT_NE(stmt, nullptr);
    // Parameters are numbered from 1, whereas the columns read further down are numbered from 0.
    EXPECT_TRUE(KDatabase::BindText(stmt, 1, L"O'Neil \"x\""));
    EXPECT_TRUE(KDatabase::BindInt(stmt, 2, -5));
    EXPECT_TRUE(KDatabase::BindBlob(stmt, 3, blob, 4));
    // Uses up the statement, so stmt must not be touched afterwards.
    EXPECT_TRUE(KDatabase::StepAndFinalize(stmt));
    EXPECT_EQ(m_db.LastInsertRowId(), 1);
    EXPECT_FALSE(KDatabase::BindText(nullptr, 1, L"x"));
    EXPECT_FALSE(KDatabase::StepAndFinalize(nullptr));
    EXPECT_EQ(m_db.Prepare(L"SELEC nothing"), nullptr);

    KRecordset rs(&m_db);
    ASSERT_TRUE(rs.OpenF(L"SELECT name AS Name, n, b, NULL AS z FROM p WHERE id=%d", 1));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetColumnCount(), 4);
    // The column was named "Name": the lookup by name does not depend on case.
    EXPECT_STREQ(rs.GetTextByName(L"NAME"), L"O'Neil \"x\"");
    EXPECT_EQ(rs.GetIntByName(L"n", 9), -5);
    // A missing column gives 0 and not the default 9. The default is for a column that exists but
    // holds NULL, as the 42 two lines below shows.
    EXPECT_EQ(rs.GetIntByName(L"missing", 9), 0);
    EXPECT_EQ(rs.GetTextByName(L"missing"), nullptr);
    EXPECT_EQ(rs.GetInt(3, 42), 42);
    EXPECT_EQ(rs.GetColumnType(3), SQLITE_NULL);
    EXPECT_EQ(rs.GetColumnType(2), SQLITE_BLOB);
    // The four columns have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(rs.GetColumnType(4), -1);
    EXPECT_EQ(rs.GetColumnName(4), nullptr);
    KBuffer copy;
    ASSERT_TRUE(rs.GetBlobInto(2, copy));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.GetData()), size_t(copy.GetLength())),
              std::string(reinterpret_cast<const char*>(blob), 4));
    // Stepping past the last row is a success; the end shows only in IsEOF, so a loop must test
    // that and not this result.
    EXPECT_TRUE(rs.MoveNext());
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(KDatabaseWork, RecordsetBindsTextsInOrder) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name, n) VALUES('a''b', 7)"));
    KRecordset rs(&m_db);
    // A quote in a bound text is text, not SQL.
    const wchar_t* texts[] = {L"a'b", L"%"};
    ASSERT_TRUE(rs.Open(L"SELECT n FROM p WHERE name=?1", texts, 1));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetInt(0, 0), 7);
    // Opening again replaces the previous result; the same recordset serves all the queries here.
    ASSERT_TRUE(rs.Open(L"SELECT n FROM p WHERE name=?1 AND name LIKE ?2", texts, 2));
    EXPECT_EQ(rs.GetInt(0, 0), 7);
    // SQLite counts parameters by the highest number used, so two texts fit although ?1 does not
    // appear. The name is compared with "%" as plain text, which matches no row.
    ASSERT_TRUE(rs.Open(L"SELECT n FROM p WHERE name=?2", texts, 2));
    EXPECT_TRUE(rs.IsEOF());
    const wchar_t* tooMany[] = {L"x", L"y", L"z"};
    // Three texts for one parameter: Open refuses instead of dropping the surplus.
    EXPECT_FALSE(rs.Open(L"SELECT n FROM p WHERE name=?1", tooMany, 3));
}

TEST_F(KDatabaseWork, RecordsetWithoutRowsOrWithAnEmptyBlob) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name, b) VALUES('e', x'')"));
    KRecordset none(&m_db);
    ASSERT_TRUE(none.Open(L"SELECT n FROM p WHERE 0"));
    EXPECT_TRUE(none.IsEOF());
    // Without a current row the answer is 0, and the default 77 is not used.
    EXPECT_EQ(none.GetInt(0, 77), 0);
    KRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(L"SELECT b FROM p"));
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("old", 3));
    // An empty blob reports false, just as if there were nothing to read, yet the buffer is
    // emptied so that "old" cannot pass for the result.
    EXPECT_FALSE(rs.GetBlobInto(0, buffer));
    EXPECT_EQ(buffer.GetLength(), 0);
    KRecordset broken(&m_db);
    EXPECT_FALSE(broken.Open(L"SELECT * FROM nowhere"));
    // After a failed Open the recordset stands at its end, so a reading loop does not run at all.
    EXPECT_TRUE(broken.IsEOF());
    KDatabase closed;
    KRecordset noConnection(&closed);
    EXPECT_FALSE(noConnection.Open(L"SELECT 1"));
}

TEST_F(KDatabaseWork, RecordsetOverTheCallersPreparedStatement) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO p(name, n) VALUES('a', 1), ('b', 2), ('c', 2)"));
    sqlite3_stmt* stmt = m_db.Prepare(L"SELECT name FROM p WHERE n=?1 ORDER BY id");
    ASSERT_NE(stmt, nullptr);
    // The same statement for several bindings, each read to its end or left early.
    for (int round = 0; round < 2; ++round) {
        // SQLite refuses to bind to a statement that has been stepped and not reset. The second
        // round therefore works only if the recordset of the first one reset it when it went out
        // of scope.
        ASSERT_TRUE(KDatabase::BindInt(stmt, 1, 2));
        KRecordset rs(&m_db);
        ASSERT_TRUE(rs.OpenPrepared(stmt));
        EXPECT_STREQ(rs.GetText(0), L"b");
        ASSERT_TRUE(rs.MoveNext());
        EXPECT_STREQ(rs.GetText(0), L"c");
        // The first round reads past the last row, the second stops on it; the reset has to happen
        // in both cases.
        if (round == 0) {
            EXPECT_TRUE(rs.MoveNext());
            EXPECT_TRUE(rs.IsEOF());
        }
    }  // closing reset the statement: it binds and runs again
    ASSERT_TRUE(KDatabase::BindInt(stmt, 1, 1));
    KRecordset one(&m_db);
    ASSERT_TRUE(one.OpenPrepared(stmt));
    EXPECT_STREQ(one.GetText(0), L"a");
    one.Close();
    EXPECT_FALSE(one.OpenPrepared(nullptr));
    // The recordset only borrowed the statement, so the caller finalizes it, once the last
    // recordset on it is closed.
    sqlite3_finalize(stmt);
}

TEST_F(KDatabaseWork, TableExistsBindsTheNameSoNoTextChangesTheQuery) {
    EXPECT_TRUE(m_db.TableExists(L"p"));
    EXPECT_FALSE(m_db.TableExists(L"q"));
    // Pasted into the SQL text, this name would make the condition true for any table. Bound as a
    // value it is just a name that no table has.
    EXPECT_FALSE(m_db.TableExists(L"x' or '1'='1"));
    EXPECT_FALSE(m_db.TableExists(L"p' --"));
    ASSERT_TRUE(m_db.Exec(L"CREATE TABLE \"it's\"(a)"));
    EXPECT_TRUE(m_db.TableExists(L"it's"));
    // The table name goes in unquoted and the column as a full declaration. The default of 4 then
    // shows in a row inserted without b.
    EXPECT_TRUE(m_db.AddColumn(L"it's", L"b integer default 4"));
    EXPECT_TRUE(m_db.Exec(L"INSERT INTO \"it's\"(a) VALUES(1)"));
    EXPECT_EQ(m_db.QueryInt(L"SELECT b FROM \"it's\""), 4);
}

TEST_F(KDatabaseWork, TableExistsAnswersWhatCreatingTheTableWouldMeet) {
    ASSERT_TRUE(m_db.Exec(L"CREATE TABLE \"Volume\"(a)"));
    ASSERT_TRUE(m_db.Exec(L"CREATE TABLE \"\u00C4lter\"(a)"));
    // SQLite folds ASCII letters only: "VOLUME" is taken, "\u00E4lter" is another name.
    for (const wchar_t* name : {L"Volume", L"VOLUME", L"volume", L"P", L"\u00C4lter", L"\u00E4lter", L"\u00C4LTER"}) {
        const bool exists = m_db.TableExists(name);
        const bool created = m_db.Exec((L"CREATE TABLE " + KDatabase::QuoteIdentifier(name) + L"(a)").c_str());
        EXPECT_NE(exists, created) << "table name " << static_cast<int>(name[0]);
        if (created) {
            ASSERT_TRUE(m_db.Exec((L"DROP TABLE " + KDatabase::QuoteIdentifier(name)).c_str()));
        }
    }
    EXPECT_TRUE(m_db.TableExists(L"VOLUME"));
    EXPECT_FALSE(m_db.TableExists(L"\u00E4lter"));
}

TEST(KDatabaseAttach, AnEncipheredFileWhosePathHoldsAnApostropheAttachesUnderItsKey) {
    ScratchFolder folder;
    // The two apostrophes would end a string literal early if the path were put into the ATTACH
    // statement as it is.
    const std::wstring other = folder.File(L"O'Brien's export.zp");
    MakeRows(other, "");  // the pass phrase, as exchange documents are
    KDatabase db;
    ASSERT_TRUE(db.Create(folder.File(L"main.zpd").c_str(), kKey.data(), int(kKey.size())));
    // Null selects the pass phrase for the attached file alone; the main database stays under
    // kKey.
    ASSERT_TRUE(db.Attach(other.c_str(), L"doc", nullptr, 0));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM doc.t"), 300);
    // The ids start at 1, so fewer than 10 means nine rows, the count checked at the end. The copy
    // lives in the main file and outlasts the detach.
    EXPECT_TRUE(db.Exec(L"CREATE TABLE main.copy AS SELECT * FROM doc.t WHERE id < 10"));
    EXPECT_TRUE(db.Detach(L"doc"));
    // The alias is gone, so the query is an error and gives -1.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM doc.t"), -1);
    EXPECT_FALSE(db.Attach(other.c_str(), L"doc", kKey.data(), int(kKey.size())));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM copy"), 9);
}

// Temporary tables get 4 KB pages, while the main database and a database
// attached later (a new, empty file too) keep the cipher's 1 KB pages.
TEST(KDatabaseAttach, TemporaryTablesTakeLargerPagesThanTheEncipheredFiles) {
    ScratchFolder folder;
    KDatabase db;
    ASSERT_TRUE(db.Create(folder.File(L"main.zpd").c_str(), kKey.data(), int(kKey.size())));
    ASSERT_TRUE(db.Exec(L"CREATE TEMPORARY TABLE scratch(a)"));
    // At 3000 bytes the value is larger than a 1 KB page. Copied into doc it has to spread over
    // several pages, which tests the small page size with real data.
    ASSERT_TRUE(db.Exec(L"INSERT INTO scratch VALUES(randomblob(3000))"));
    EXPECT_EQ(db.QueryInt(L"PRAGMA temp.page_size"), 4096);
    EXPECT_EQ(db.QueryInt(L"PRAGMA main.page_size"), 1024);
    const std::wstring fresh = folder.File(L"fresh.zp");
    ASSERT_TRUE(db.Attach(fresh.c_str(), L"doc", nullptr, 0));
    ASSERT_TRUE(db.Exec(L"CREATE TABLE doc.t(id integer primary key, v)"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO doc.t(v) SELECT a FROM scratch"));
    EXPECT_EQ(db.QueryInt(L"PRAGMA doc.page_size"), 1024);
    EXPECT_TRUE(db.Detach(L"doc"));
    // Attached a second time so that the length comes from the finished file.
    ASSERT_TRUE(db.Attach(fresh.c_str(), L"doc", nullptr, 0));
    EXPECT_EQ(db.QueryInt(L"SELECT length(v) FROM doc.t"), 3000);
}

// SQLite's narrow open call expects UTF-8. The length -1 makes Windows count the closing zero too,
// so "ab" gives n = 3 and the string is cut back to 2.
std::string Utf8(const std::wstring& w) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

// Counts the rows of t with SQLite alone: its own VFS, no cipher.
int CountWithSqliteAlone(const std::wstring& path) {
    sqlite3* alone = nullptr;
    int count = -1;
    // Names the VFS outright so that no default set elsewhere can slip in. Opening does not yet
    // read the file, so an enciphered one is refused only when the query is prepared, and the
    // count stays -1. The handle is closed on every path, since SQLite may hand one out even when
    // opening fails.
    if (sqlite3_open_v2(Utf8(path).c_str(), &alone, SQLITE_OPEN_READONLY, "win32") == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(alone, "SELECT count(*) FROM t", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(alone);
    return count;
}

// Registers an SQL function that returns 7. Such a function belongs to a single connection, so it
// tells whether the set-up was repeated after ChangeKey moved to a new one.
bool CountFunction(sqlite3* db) {
    return sqlite3_create_function(
               db, "Seven", 0, SQLITE_ANY, nullptr,
               [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 7); }, nullptr,
               nullptr) == SQLITE_OK;
}

TEST(KDatabaseChangeKey, ToAnotherKeyToNoneAndBack) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"rekey.zpd");
    MakeRows(path, kKey);
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    // Stores the function for later connections; the next line runs it by hand on the one already
    // open.
    db.AddConnectionSetup(CountFunction);
    ASSERT_TRUE(CountFunction(db.GetHandle()));

    // A temporary table first: the connection's 4 KB pages for it must not
    // reach the rewritten file, which keeps the cipher's pages.
    ASSERT_TRUE(db.Exec(L"CREATE TEMP TABLE scratch(x)"));
    ASSERT_TRUE(db.ChangeKey(kOtherKey.data(), int(kOtherKey.size())));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 300);
    EXPECT_EQ(db.QueryInt(L"PRAGMA page_size"), 1024);
    EXPECT_EQ(db.QueryInt(L"SELECT Seven()"), 7) << "set-ups are redone on the new connection";
    // The new content is built in a file beside the old one, which must be gone once it has taken
    // the original's place.
    EXPECT_FALSE(Exists(path + L".rewrite"));
    db.Close();
    ASSERT_FALSE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    ASSERT_TRUE(db.Open(path.c_str(), kOtherKey.data(), int(kOtherKey.size())));

    ASSERT_TRUE(db.RemoveKey());
    std::string bytes;
    // Read while db is still open: the plain file must be complete as soon as RemoveKey returns.
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_TRUE(StartsWithSqliteHeader(bytes));
    EXPECT_EQ(HeaderPageSize(bytes), 1024) << "the plain copy has the same pages";
    EXPECT_EQ(CountWithSqliteAlone(path), 300);
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 300);

    // Starts from a plain file this time, so the way back to a key is covered too.
    ASSERT_TRUE(db.ChangeKey(kKey.data(), int(kKey.size())));
    db.Close();
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_FALSE(StartsWithSqliteHeader(bytes));
    EXPECT_EQ(CountWithSqliteAlone(path), -1);
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 300);
}

TEST(KDatabaseChangeKey, RefusedInsideATransactionAndCompactShrinksUnderTheKey) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"compact.zpd");
    MakeRows(path, kKey);
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    ASSERT_TRUE(db.BeginTransaction());
    // Both calls rewrite the whole file, which cannot be done in the middle of a transaction. They
    // must refuse without ending it, since the deletion below still relies on it.
    EXPECT_FALSE(db.ChangeKey(kOtherKey.data(), int(kOtherKey.size())));
    EXPECT_FALSE(db.Compact(kKey.data(), int(kKey.size())));
    EXPECT_TRUE(db.InTransaction());
    ASSERT_TRUE(db.Exec(L"DELETE FROM t WHERE id > 20"));
    ASSERT_TRUE(db.CommitTransaction(true));
    std::string before;
    // SQLite keeps the pages of deleted rows in the file, so this size still reflects about 300
    // rows.
    ASSERT_TRUE(ReadFileBytes(path, before));
    ASSERT_TRUE(db.Compact(kKey.data(), int(kKey.size())));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 20);
    db.Close();
    std::string after, plain;
    ASSERT_TRUE(ReadFileBytes(path, after));
    // 20 rows of 300 are a fifteenth of the data, which leaves ample room below a quarter even
    // with the fixed pages.
    EXPECT_LT(after.size(), before.size() / 4);
    EXPECT_FALSE(StartsWithSqliteHeader(after));
    // Deciphered by other code than the wrapper's, so an error in the cipher that cancels itself
    // out on reading would show here.
    ASSERT_TRUE(independent::DecipherFile(after, kKey, plain));
    EXPECT_TRUE(StartsWithSqliteHeader(plain));
    EXPECT_EQ(HeaderPageSize(plain), 1024);
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    KString check;
    db.QueryString(check, L"PRAGMA integrity_check");
    EXPECT_STREQ(check.GetString(), L"ok");
}

// Gathers the rows as text, handed to Collect through the untyped argument.
struct Rows {
    std::wstring text;
};

// Called once for each row; any result but 0 makes the run stop. A null value pointer stands for
// SQL NULL and must not be appended as it is.
int Collect(void* argument, int columns, wchar_t** values, wchar_t** names) {
    auto* rows = static_cast<Rows*>(argument);
    for (int i = 0; i < columns; ++i) {
        rows->text += names[i];
        rows->text += L"=";
        rows->text += values[i] ? values[i] : L"NULL";
        rows->text += L";";
    }
    // The row "a=甲;b=NULL;" has 11 characters, so the run goes on. Rows of 4 characters reach 12
    // after the third, which is not yet more than 12, and 16 after the fourth, which stops the
    // run.
    return rows->text.size() > 12 ? 1 : 0;  // enough after the second row
}

TEST(KSqliteExec16, RunsEveryStatementHandsRowsOverAndReportsErrors) {
    ScratchFolder folder;
    KDatabase db;
    ASSERT_TRUE(db.Create(folder.File(L"exec.zpd").c_str(), nullptr, 0));
    Rows rows;
    wchar_t* error = nullptr;
    // Leading blanks, a comment between statements and blanks at the end must not count as errors
    // or as statements of their own.
    EXPECT_EQ(KSqliteExec16(db.GetHandle(),
                            L"  CREATE TABLE e(a, b); INSERT INTO e VALUES('甲', NULL);  -- note\n"
                            L"SELECT a, b FROM e;  ",
                            Collect, &rows, &error),
              SQLITE_OK);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(rows.text, L"a=甲;b=NULL;");
    EXPECT_EQ(
        KSqliteExec16(db.GetHandle(), L"INSERT INTO e VALUES(1,2); SELECT nothing FROM e; INSERT INTO e VALUES(3,4)",
                      nullptr, nullptr, &error),
        SQLITE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::wstring(error).find(L"nothing"), std::wstring::npos);
    // The message comes from SQLite's allocator, so it goes back through sqlite3_free.
    sqlite3_free(error);
    // Statements before the error keep their effect: the row (1,2) joins the first one, and (3,4)
    // is not reached.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM e"), 2);  // the run stopped at the error
    // Doubles the 2 rows to 4 and then to 8, more than Collect accepts, so the stop after four
    // rows can be seen.
    ASSERT_TRUE(db.Exec(L"INSERT INTO e SELECT a, b FROM e; INSERT INTO e SELECT a, b FROM e"));
    rows.text.clear();
    EXPECT_EQ(KSqliteExec16(db.GetHandle(), L"SELECT a FROM e", Collect, &rows, nullptr), SQLITE_ABORT);
    EXPECT_EQ(rows.text, L"a=甲;a=1;a=甲;a=1;") << "no row is handed over after the abort";
    // No SQL at all is an empty run and succeeds.
    EXPECT_EQ(KSqliteExec16(db.GetHandle(), nullptr, nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST(KDatabaseChangeKey, ThatCannotReplaceTheFileLeavesItUnderTheOldKeyAndOpen) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"busy.zpd");
    MakeRows(path, kKey);
    KDatabase db, reader;
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    ASSERT_TRUE(reader.Open(path.c_str(), kKey.data(), int(kKey.size())));  // holds the file open
    // The second connection keeps Windows from replacing the file. ChangeKey has to notice this
    // and go back to the old file and the old key.
    EXPECT_FALSE(db.ChangeKey(kOtherKey.data(), int(kOtherKey.size())));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 300);
    // Goes beyond reading: the connection must still be able to write, and this row is the 301st
    // counted at the end.
    EXPECT_TRUE(db.Exec(L"INSERT INTO t(x) VALUES('after')"));
    EXPECT_FALSE(Exists(path + L".rewrite"));
    reader.Close();
    db.Close();
    // A fresh connection settles which key the file is under, since db itself might only have kept
    // its old state.
    KDatabase probe;
    EXPECT_FALSE(probe.Open(path.c_str(), kOtherKey.data(), int(kOtherKey.size())));
    ASSERT_TRUE(probe.Open(path.c_str(), kKey.data(), int(kKey.size())));
    EXPECT_EQ(probe.QueryInt(L"SELECT count(*) FROM t"), 301);
}

}  // namespace
