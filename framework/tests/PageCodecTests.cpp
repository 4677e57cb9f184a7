#include "framework/PageCodec.h"

#include "framework/tests/IndependentCipher.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

std::string Utf8(const std::wstring& w) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

// A raw connection through the cipher VFS, keyed right after the open as
// KDatabase does.
class Connection {
public:
    Connection(const std::wstring& path, const std::string& key, const char* vfs = nullptr) {
        EXPECT_EQ(PageCodec::Register(), SQLITE_OK);
        m_rc = sqlite3_open_v2(Utf8(path).c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
        if (m_rc == SQLITE_OK && vfs == nullptr) {
            m_rc = PageCodec::SetKey(m_db, "main", key.empty() ? nullptr : key.data(), int(key.size()));
        }
        if (m_rc == SQLITE_OK) m_rc = Exec("PRAGMA temp_store=2");
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int OpenResult() const { return m_rc; }
    sqlite3* Db() const { return m_db; }
    int Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // The first column of the first row as text, or "error <code>".
    std::string Query(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return "error " + std::to_string(rc);
        rc = sqlite3_step(stmt);
        std::string out;
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            out = t ? reinterpret_cast<const char*>(t) : "NULL";
        } else {
            out = rc == SQLITE_DONE ? "no row" : "error " + std::to_string(rc);
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

const std::string kKey = "a key of the installation";

// A database of a few dozen pages: one table of 200 rows of 120 characters.
void MakeDatabase(const std::wstring& path, const std::string& key) {
    Connection c(path, key);
    ASSERT_EQ(c.OpenResult(), SQLITE_OK);
    ASSERT_EQ(c.Exec("CREATE TABLE t(id integer primary key, x text);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                     "INSERT INTO t(x) SELECT printf('%03d', i) || substr(hex(zeroblob(60)), 1, 117) FROM n;"),
              SQLITE_OK);
}

bool StartsWithSqliteHeader(const std::string& bytes) { return bytes.rfind("SQLite format 3", 0) == 0; }

TEST(PageCodec, FileDeciphersPageByPageWithTheIndependentReaderToAValidDatabase) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"genealogy.db");
    MakeDatabase(path, kKey);
    std::string cipher;
    ASSERT_TRUE(ReadFileBytes(path, cipher));
    ASSERT_GT(cipher.size(), 10u * 1024);
    EXPECT_EQ(cipher.size() % 1024, 0u);
    EXPECT_FALSE(StartsWithSqliteHeader(cipher));

    std::string plain;
    ASSERT_TRUE(independent::DecipherFile(cipher, kKey, plain));
    ASSERT_TRUE(StartsWithSqliteHeader(plain));
    EXPECT_EQ(std::uint8_t(plain[16]), 0x04);  // page size 1024, big-endian
    EXPECT_EQ(std::uint8_t(plain[17]), 0x00);
    EXPECT_EQ(std::uint8_t(plain[20]), 0x00);  // no reserved bytes

    const std::wstring plainPath = folder.File(L"plain.db");
    ASSERT_TRUE(WriteFileBytes(plainPath, plain));
    Connection alone(plainPath, "", "win32");  // SQLite's own VFS, no cipher at all
    ASSERT_EQ(alone.OpenResult(), SQLITE_OK);
    EXPECT_EQ(alone.Query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(alone.Query("SELECT count(*) FROM t"), "200");
    EXPECT_EQ(alone.Query("SELECT substr(x, 1, 3) FROM t WHERE id=137"), "137");
}

TEST(PageCodec, EqualPagesUnderOneKeyGiveEqualCipherText) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"pages.db");
    MakeDatabase(path, kKey);
    std::string cipher, plain;
    ASSERT_TRUE(ReadFileBytes(path, cipher));
    ASSERT_TRUE(independent::DecipherFile(cipher, kKey, plain));
    // Enciphering any plain page on its own gives the stored page: the page
    // number plays no part.
    for (size_t off : {size_t(0), size_t(1024), cipher.size() - 1024}) {
        std::string page = plain.substr(off, 1024);
        independent::EncipherPage(page, kKey);
        EXPECT_EQ(page, cipher.substr(off, 1024)) << off;
    }
}

struct WrongKeyCase {
    const char* name;
    std::string key;
};

class PageCodecWrongKey : public ::testing::TestWithParam<WrongKeyCase> {};

TEST_P(PageCodecWrongKey, FirstReadFailsAndTheFileIsUnchanged) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"locked.db");
    MakeDatabase(path, kKey);
    std::string before, after;
    ASSERT_TRUE(ReadFileBytes(path, before));
    {
        Connection c(path, GetParam().key);
        EXPECT_EQ(c.Query("SELECT count(type) FROM sqlite_master"), "error 26");  // SQLITE_NOTADB
        EXPECT_NE(c.Exec("INSERT INTO t(x) VALUES('x')"), SQLITE_OK);
    }
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(Table, PageCodecWrongKey,
                         ::testing::Values(WrongKeyCase{"otherKey", "another installation"},
                                           WrongKeyCase{"prefixOfTheKey", kKey.substr(0, kKey.size() - 1)},
                                           WrongKeyCase{"keyWithMore", kKey + "x"}, WrongKeyCase{"noKey", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageCodec, AFileWithoutKeyStaysAnOrdinarySqliteFile) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"plain.db");
    MakeDatabase(path, "");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_TRUE(StartsWithSqliteHeader(bytes));
    Connection alone(path, "", "win32");
    EXPECT_EQ(alone.Query("SELECT count(*) FROM t"), "200");
}

TEST(PageCodec, AFlippedByteInAStoredPageGivesAnErrorNotRows) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"flipped.db");
    MakeDatabase(path, kKey);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    const size_t pages = bytes.size() / 1024;
    bytes[(pages / 2) * 1024 + 517] ^= 0x01;
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    Connection c(path, kKey);
    EXPECT_EQ(c.Query("SELECT count(type) FROM sqlite_master"), "1");  // page 1 is intact
    const std::string scan = c.Query("SELECT sum(length(x)) FROM t");
    const std::string check = c.Query("PRAGMA integrity_check");
    EXPECT_TRUE(scan.rfind("error", 0) == 0 || check != "ok") << scan << " / " << check;
    EXPECT_NE(check, "ok");
}

TEST(PageCodec, AKeyedFileKeepsThePageSize1024) {
    ScratchFolder folder;
    Connection keyed(folder.File(L"keyed.db"), kKey);
    EXPECT_NE(keyed.Exec("PRAGMA page_size=4096"), SQLITE_OK);
    EXPECT_EQ(keyed.Exec("PRAGMA page_size=1024"), SQLITE_OK);
    EXPECT_EQ(keyed.Exec("CREATE TABLE t(x)"), SQLITE_OK);
    EXPECT_EQ(keyed.Query("PRAGMA page_size"), "1024");
    Connection plain(folder.File(L"plain.db"), "");
    EXPECT_EQ(plain.Exec("PRAGMA page_size=4096"), SQLITE_OK);
}

std::uint32_t BigEndian(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

// Keeps a copy of the rollback journal as it stands in the middle of a
// transaction, then commits: the copy put back beside the file is a hot journal,
// as a crash would leave it. Without syncs SQLite writes no record count, so the
// copy is playable as it stands. (The cipher VFS holds back journal writes that
// continue one another until the next other operation on the files: a file
// control, which changes nothing here, hands them on before the copy.)
std::string JournalOfAnUpdate(const std::wstring& path) {
    Connection c(path, kKey);
    EXPECT_EQ(c.Exec("PRAGMA synchronous=OFF; BEGIN; UPDATE t SET x = 'new' || substr(x, 4)"), SQLITE_OK);
    int query = -1;
    sqlite3_file_control(c.Db(), "main", SQLITE_FCNTL_PERSIST_WAL, &query);
    std::string journal;
    EXPECT_TRUE(ReadFileBytes(path + L"-journal", journal));
    EXPECT_EQ(c.Exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(c.Query("SELECT substr(x, 1, 3) FROM t WHERE id=5"), "new");
    return journal;
}

TEST(PageCodec, JournalHoldsPageImagesUnderTheKeyAndPlainHeaders) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"journal.db");
    MakeDatabase(path, kKey);
    std::string cipher, plain;
    ASSERT_TRUE(ReadFileBytes(path, cipher));
    ASSERT_TRUE(independent::DecipherFile(cipher, kKey, plain));
    const std::string journal = JournalOfAnUpdate(path);
    ASSERT_GT(journal.size(), 512u + 1032u);
    EXPECT_EQ(BigEndian(journal, 0), 0xd9d505f9u);  // header magic stays plain
    EXPECT_EQ(BigEndian(journal, 20), 512u);        // sector size
    EXPECT_EQ(BigEndian(journal, 24), 1024u);       // page size
    const std::uint32_t pgno = BigEndian(journal, 512);
    ASSERT_GE(pgno, 1u);
    ASSERT_LE(size_t(pgno) * 1024, plain.size());
    std::string image = journal.substr(516, 1024);
    EXPECT_NE(image, plain.substr((pgno - 1) * 1024, 1024));
    std::string reDeciphered;
    ASSERT_TRUE(independent::DecipherFile(image, kKey, reDeciphered));
    EXPECT_EQ(reDeciphered, plain.substr((pgno - 1) * 1024, 1024));
}

TEST(PageCodec, HotJournalRollsBackUnderTheKeyAndIsLeftAloneUnderAnother) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"hot.db");
    MakeDatabase(path, kKey);
    const std::string journal = JournalOfAnUpdate(path);
    ASSERT_TRUE(WriteFileBytes(path + L"-journal", journal));
    std::string dbBefore, dbAfter, journalAfter;
    ASSERT_TRUE(ReadFileBytes(path, dbBefore));
    {
        Connection wrong(path, "not the key");
        EXPECT_EQ(wrong.Query("SELECT count(*) FROM t").rfind("error", 0), 0u);
    }
    ASSERT_TRUE(ReadFileBytes(path, dbAfter));
    ASSERT_TRUE(ReadFileBytes(path + L"-journal", journalAfter));
    EXPECT_EQ(dbBefore, dbAfter) << "a wrong key must not play the journal back";
    EXPECT_EQ(journal, journalAfter);

    Connection right(path, kKey);
    EXPECT_EQ(right.Query("SELECT substr(x, 1, 3) FROM t WHERE id=5"), "005");
    EXPECT_EQ(right.Query("SELECT count(*) FROM t WHERE x LIKE 'new%'"), "0");
    EXPECT_EQ(right.Query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(::GetFileAttributesW((path + L"-journal").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(PageCodec, AttachedFileTakesTheKeyExpectedForItsPathIncludingAnApostrophe) {
    ScratchFolder folder;
    const std::wstring mainPath = folder.File(L"main.db");
    const std::wstring otherPath = folder.File(L"O'Brien's export.db");
    MakeDatabase(otherPath, "export key");
    Connection c(mainPath, kKey);
    ASSERT_EQ(c.Exec("CREATE TABLE m(x)"), SQLITE_OK);
    const std::string other = Utf8(otherPath);
    ASSERT_EQ(PageCodec::ExpectKey(other.c_str(), "export key", 10), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c.Db(), "ATTACH DATABASE ?1 AS other", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 1, other.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    EXPECT_TRUE(PageCodec::HasKey(c.Db(), "other"));
    EXPECT_EQ(c.Query("SELECT count(*) FROM other.t"), "200");
    EXPECT_EQ(c.Exec("INSERT INTO m SELECT x FROM other.t"), SQLITE_OK);
    EXPECT_EQ(c.Exec("DETACH DATABASE other"), SQLITE_OK);
    // The expected key was taken by that open: attached again without one, the
    // file is read as plain and the attach fails.
    char* again = sqlite3_mprintf("ATTACH DATABASE %Q AS again", other.c_str());
    EXPECT_NE(c.Exec(again), SQLITE_OK);
    sqlite3_free(again);
}

TEST(PageCodec, AnAttachWithTheMainKeyCopiesIt) {
    ScratchFolder folder;
    const std::wstring mainPath = folder.File(L"main.db");
    const std::wstring otherPath = folder.File(L"same-key.db");
    MakeDatabase(otherPath, kKey);
    Connection c(mainPath, kKey);
    const std::string other = Utf8(otherPath);
    ASSERT_EQ(PageCodec::ExpectKeyOf(c.Db(), "main", other.c_str()), SQLITE_OK);
    char* sql = sqlite3_mprintf("ATTACH DATABASE %Q AS other", other.c_str());
    EXPECT_EQ(c.Exec(sql), SQLITE_OK);
    sqlite3_free(sql);
    EXPECT_EQ(c.Query("SELECT count(*) FROM other.t"), "200");
}

TEST(PageCodec, DerivedKeyIsTheDigestOfExactlyTheGivenBytes) {
    std::uint32_t a[4], b[4], c[4];
    ASSERT_TRUE(PageCodec::DeriveKey("abc", 3, a));
    ASSERT_TRUE(PageCodec::DeriveKey("abcd", 3, b));
    ASSERT_TRUE(PageCodec::DeriveKey("abcd", 4, c));
    EXPECT_EQ(a[0], 0x98500190u);  // MD5("abc") = 90015098 3cd24fb0 ... read little-endian
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_NE(std::memcmp(a, c, sizeof(a)), 0);
    EXPECT_FALSE(PageCodec::DeriveKey(nullptr, 3, a));
    EXPECT_FALSE(PageCodec::DeriveKey("abc", 0, a));
}

// Writes that continue one another are handed on together; what a commit
// or a statement has written must still be in the files whenever anyone
// else could look: after each commit (read raw while the writer stays
// open), in the journal after each statement, and to a rollback that reads
// the journal back after the cache spilled pages into the file.
struct HeldWritesCase {
    const char* what;
    const char* pragmas;
};

std::ostream& operator<<(std::ostream& out, const HeldWritesCase& c) { return out << c.what; }

class PageCodecHeldWrites : public testing::TestWithParam<HeldWritesCase> {
protected:
    // A fresh database of the folder under name, open with the case's pragmas.
    std::unique_ptr<Connection> Open(const wchar_t* name) {
        m_path = m_folder.File(name);
        MakeDatabase(m_path, kKey);
        auto c = std::make_unique<Connection>(m_path, kKey);
        EXPECT_EQ(c->Exec(GetParam().pragmas), SQLITE_OK) << GetParam().what;
        return c;
    }
    ScratchFolder m_folder;
    std::wstring m_path;
};

TEST_P(PageCodecHeldWrites, EveryCommitIsWholeInTheFileWhileTheWriterStaysOpen) {
    const std::unique_ptr<Connection> writer = Open(L"held.db");
    // Three commits, each rewriting every row (their pages run on one another
    // in the file) and adding rows (new pages at the end).
    for (int round = 1; round <= 3; ++round) {
        const std::string sql = "BEGIN; UPDATE t SET x = printf('%03d', " + std::to_string(round) +
                                ") || substr(x, 4);"
                                "INSERT INTO t(x) SELECT x || x FROM t WHERE id <= 200; COMMIT";
        ASSERT_EQ(writer->Exec(sql.c_str()), SQLITE_OK) << GetParam().what;
        std::string cipher, plain;
        ASSERT_TRUE(ReadFileBytes(m_path, cipher));
        ASSERT_TRUE(independent::DecipherFile(cipher, kKey, plain));
        const std::wstring copy = m_folder.File(L"copy.db");
        ASSERT_TRUE(WriteFileBytes(copy, plain));
        Connection alone(copy, "", "win32");
        ASSERT_EQ(alone.OpenResult(), SQLITE_OK);
        EXPECT_EQ(alone.Query("PRAGMA integrity_check"), "ok") << GetParam().what << ", round " << round;
        EXPECT_EQ(alone.Query("SELECT count(*) FROM t"), std::to_string(200 * (round + 1)))
            << GetParam().what << ", round " << round;
        const std::string stale = "SELECT count(*) FROM t WHERE id <= 200 AND substr(x, 1, 3) <> printf('%03d', " +
                                  std::to_string(round) + ")";
        EXPECT_EQ(alone.Query(stale.c_str()), "0") << GetParam().what << ", round " << round;
    }
}

TEST_P(PageCodecHeldWrites, ARollbackAfterTheCacheSpilledRestoresEveryRow) {
    const std::unique_ptr<Connection> opened = Open(L"spill.db");
    Connection& c = *opened;
    // A cache of a few pages: the update spills pages into the file before
    // it ends, and the rollback plays the journal back over them.
    ASSERT_EQ(c.Exec("PRAGMA cache_size=5; BEGIN; UPDATE t SET x = 'new' || substr(x, 4);"
                     "INSERT INTO t(x) SELECT x FROM t; ROLLBACK"),
              SQLITE_OK)
        << GetParam().what;
    EXPECT_EQ(c.Query("SELECT count(*) FROM t"), "200") << GetParam().what;
    EXPECT_EQ(c.Query("SELECT count(*) FROM t WHERE x LIKE 'new%'"), "0") << GetParam().what;
    EXPECT_EQ(c.Query("PRAGMA integrity_check"), "ok") << GetParam().what;
    EXPECT_EQ(c.Query("SELECT substr(x, 1, 3) FROM t WHERE id=137"), "137") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageCodecHeldWrites,
    testing::Values(HeldWritesCase{"synchronous full", "PRAGMA synchronous=FULL"},
                    HeldWritesCase{"synchronous off", "PRAGMA synchronous=OFF"},
                    HeldWritesCase{"journal truncated", "PRAGMA journal_mode=TRUNCATE; PRAGMA synchronous=OFF"},
                    HeldWritesCase{"journal persisted", "PRAGMA journal_mode=PERSIST; PRAGMA synchronous=OFF"}));

}  // namespace
