#include "framework/KDatabase.h"

#include "framework/DatabaseSettings.h"
#include "framework/KBuffer.h"
#include "framework/KRecordset.h"
#include "framework/KSqlite16.h"
#include "framework/KStatement.h"
#include "framework/KString.h"
#include "framework/KUniqueHandle.h"
#include "framework/KWin32.h"
#include "framework/PageCodec.h"

#include <algorithm>
#include <cstdarg>
#include <utility>

namespace {

LONG g_instances = 0;

std::string Utf8(const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

void Wipe(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

bool FileSize(const std::wstring& path, std::int64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    size = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool FlushToDisk(const std::wstring& path) {
    const KFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ::FlushFileBuffers(file.Get()) != 0;
}

}  // namespace

struct KDatabase::CipherKey {
    bool present = false;
    std::uint32_t words[4] = {};

    CipherKey() = default;
    CipherKey(const void* key, int length) {
        if (key == nullptr || length <= 0) {
            key = DataFilePassphrase;
            length = DataFilePassphraseLength;
        }
        present = PageCodec::DeriveKey(key, length, words);
    }
    ~CipherKey() { Wipe(words, sizeof(words)); }
    const std::uint32_t* Digest() const { return present ? words : nullptr; }
};

bool KDatabase::ConfigureEngine() {
    if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK) return false;
    // No memory statistics: SQLite would otherwise ask the heap for the size of
    // every block it takes and gives back, which under Wine costs as much as
    // the allocation itself. Nothing of ours reads the statistics.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) return false;
    // Room for the small objects of many prepared statements at once (an
    // import keeps some dozens cached) in each connection's own lookaside
    // memory, 1.2 MB a connection, instead of a heap call for each.
    if (sqlite3_config(SQLITE_CONFIG_LOOKASIDE, kLookasideSlotBytes, kLookasideSlots) != SQLITE_OK) return false;
    return PageCodec::Register() == SQLITE_OK;
}

KDatabase::KDatabase() { ::InterlockedIncrement(&g_instances); }

KDatabase::~KDatabase() {
    Close();
    if (::InterlockedDecrement(&g_instances) == 0) {
        sqlite3_shutdown();
    }
}

bool KDatabase::OpenFile(const wchar_t* path, int flags, const CipherKey& key) {
    Close();
    if (path == nullptr || *path == 0 || PageCodec::Register() != SQLITE_OK) return false;
    if (KSqliteOpen16(path, &m_db, flags) != SQLITE_OK ||
        PageCodec::SetKeyDigest(m_db, "main", key.Digest()) != SQLITE_OK ||
        // Temporary tables, sorts and statement journals stay in memory, so no
        // page leaves the cipher for a temporary file.
        !Exec(L"PRAGMA temp_store=2") ||
        // Every page read from the file is deciphered again: a cache that holds
        // a whole genealogy (32 MB, some hundred thousand persons) lets a search
        // that scans the person table read each page once.
        !Exec(L"PRAGMA cache_size=-32768") ||
        // Temporary tables get SQLite's usual 4 KB pages. A new temporary
        // database takes the page size last set on the connection, which is
        // the cipher's fixed 1 KB of the main database: a temporary table of
        // whole person rows (the book's print table) then needed four times
        // the page allocations. Attached files keep the cipher's pages.
        !Exec(L"PRAGMA temp.page_size=4096")) {
        CloseConnection(false);
        return false;
    }
    m_path = path;
    KRecordset probe(this);
    if (!probe.Open(L"select count(type) from sqlite_master")) {
        probe.Close();
        CloseConnection(false);
        return false;
    }
    return true;
}

bool KDatabase::Open(const wchar_t* path, const void* key, int keyLength) {
    Close();
    if (path == nullptr) return false;
    // An empty file or one cut inside a page is no database of ours, unless a
    // journal beside it is there to repair it.
    std::int64_t size = 0;
    const std::wstring file(path);
    std::int64_t journalSize = 0;
    bool hasJournal = FileSize(file + L"-journal", journalSize) && journalSize > 0;
    if (!FileSize(file, size) || (!hasJournal && (size == 0 || size % PageCodec::kPageSize != 0))) {
        return false;
    }
    return OpenFile(path, SQLITE_OPEN_READWRITE, CipherKey(key, keyLength));
}

bool KDatabase::Create(const wchar_t* path, const void* key, int keyLength) {
    if (!OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CipherKey(key, keyLength))) return false;
    // Write the first page now: the file then holds its encoding and page size,
    // enciphered, and opens like any other database.
    if (QueryInt(L"PRAGMA page_count") == 0 && !Exec(L"PRAGMA user_version=0")) {
        CloseConnection(false);
        return false;
    }
    return true;
}

int KDatabase::CloseConnection(bool commit) {
    if (m_db == nullptr) return 0;
    if (m_inTransaction) {
        if (commit) {
            CommitTransaction(true);
        } else {
            RollbackTransaction(true);
        }
    }
    m_inTransaction = 0;
    // close_v2: a statement still held elsewhere cannot keep the connection alive
    // or be finalized twice; SQLite closes once the last one is finalized.
    int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    return rc;
}

int KDatabase::Close() { return CloseConnection(true); }

int KDatabase::CloseRollingBack() { return CloseConnection(false); }

bool KDatabase::Exec(const wchar_t* sql) {
    if (m_db == nullptr) return false;
    return KSqliteExec16(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool KDatabase::ExecF(const wchar_t* format, ...) {
    if (m_db == nullptr || format == nullptr) return false;
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Exec(sql);
}

sqlite3_stmt* KDatabase::Prepare(const wchar_t* sql) {
    if (m_db == nullptr || sql == nullptr) return nullptr;
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare16_v2(m_db, sql, -1, &prepared, nullptr);
    KStatement stmt(prepared);
    return rc == SQLITE_OK ? stmt.Release() : nullptr;
}

sqlite3_stmt* KDatabase::PrepareF(const wchar_t* format, ...) {
    if (m_db == nullptr || format == nullptr) return nullptr;
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Prepare(sql);
}

bool KDatabase::BindText(sqlite3_stmt* stmt, int index, const wchar_t* text) {
    return stmt != nullptr && sqlite3_bind_text16(stmt, index, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool KDatabase::BindBlob(sqlite3_stmt* stmt, int index, const void* bytes, int count) {
    return stmt != nullptr && sqlite3_bind_blob(stmt, index, bytes, count, SQLITE_STATIC) == SQLITE_OK;
}

bool KDatabase::BindBuffer(sqlite3_stmt* stmt, int index, const KBuffer& buffer) {
    return BindBlob(stmt, index, buffer.GetData(), buffer.GetLength());
}

bool KDatabase::BindInt(sqlite3_stmt* stmt, int index, int value) {
    return stmt != nullptr && sqlite3_bind_int(stmt, index, value) == SQLITE_OK;
}

bool KDatabase::StepAndFinalize(sqlite3_stmt* stmt) {
    const KStatement held(stmt);
    if (!held) return false;
    const int rc = sqlite3_step(held.Get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

std::int64_t KDatabase::LastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

int KDatabase::QueryInt(const wchar_t* sql) {
    KRecordset rs(this);
    if (!rs.Open(sql) || rs.IsEOF() || rs.GetColumnCount() == 0) return -1;
    return rs.GetInt(0, 0);
}

int KDatabase::QueryIntF(const wchar_t* format, ...) {
    if (m_db == nullptr || format == nullptr) return -1;
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return QueryInt(sql);
}

void KDatabase::QueryString(KString& out, const wchar_t* sql) {
    out.Empty();
    KRecordset rs(this);
    if (!rs.Open(sql) || rs.IsEOF() || rs.GetColumnCount() == 0) return;
    const wchar_t* text = rs.GetText(0);
    if (text != nullptr) out = text;
}

void KDatabase::QueryStringF(KString& out, const wchar_t* format, ...) {
    out.Empty();
    if (m_db == nullptr || format == nullptr) return;
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    QueryString(out, sql);
}

bool KDatabase::BeginTransaction() {
    if (m_db == nullptr || m_inTransaction) return false;
    if (!Exec(L"begin transaction")) return false;
    m_inTransaction = 1;
    return true;
}

bool KDatabase::CommitTransaction(bool began) {
    if (!began || m_db == nullptr || !m_inTransaction) return false;
    if (Exec(L"commit transaction")) {
        m_inTransaction = 0;
        RunAfterCommit();
        return true;
    }
    // A commit that failed leaves SQLite's transaction open: undo it, so neither
    // half of the unit of work is kept and the next unit gets its own transaction.
    if (!sqlite3_get_autocommit(m_db)) Exec(L"rollback transaction");
    m_inTransaction = 0;
    m_afterCommit.clear();
    return false;
}

bool KDatabase::RollbackTransaction(bool began) {
    if (!began || m_db == nullptr || !m_inTransaction) return false;
    bool ok = Exec(L"rollback transaction");
    // SQLite may already have rolled back by itself after an error.
    if (ok || sqlite3_get_autocommit(m_db)) m_inTransaction = 0;
    m_afterCommit.clear();
    return ok;
}

void KDatabase::AfterCommit(std::function<void()> action) {
    if (!action) return;
    if (!m_inTransaction) {
        action();
        return;
    }
    m_afterCommit.push_back(std::move(action));
}

void KDatabase::DropAfterCommit(std::size_t mark) {
    if (mark < m_afterCommit.size()) m_afterCommit.resize(mark);
}

void KDatabase::RunAfterCommit() {
    // An action may begin work of its own that queues more: take the list first.
    std::vector<std::function<void()>> actions;
    actions.swap(m_afterCommit);
    for (const auto& action : actions) action();
}

std::wstring KDatabase::QuoteIdentifier(const wchar_t* name) {
    std::wstring out = L"\"";
    for (const wchar_t* p = name ? name : L""; *p; ++p) {
        if (*p == L'"') out += L'"';
        out += *p;
    }
    out += L'"';
    return out;
}

bool KDatabase::Attach(const wchar_t* path, const wchar_t* alias, const void* key, int keyLength) {
    if (m_db == nullptr || path == nullptr || alias == nullptr || *alias == 0) return false;
    if (key == nullptr || keyLength <= 0) {
        key = DataFilePassphrase;
        keyLength = DataFilePassphraseLength;
    }
    // SQLite reads the file inside the ATTACH, before any statement of ours could
    // key it: the cipher VFS hands the key to the open of exactly this path.
    const std::string path8 = Utf8(path);
    if (PageCodec::ExpectKey(path8.c_str(), key, keyLength) != SQLITE_OK) return false;
    const std::wstring sql = L"ATTACH DATABASE ?1 AS " + QuoteIdentifier(alias) + L" KEY ?2";
    sqlite3_stmt* stmt = Prepare(sql.c_str());
    bool ok = BindText(stmt, 1, path) && BindBlob(stmt, 2, key, keyLength);
    ok = StepAndFinalize(stmt) && ok;
    PageCodec::ForgetExpectedKey(path8.c_str());
    if (ok && !PageCodec::HasKey(m_db, Utf8(alias).c_str())) {
        Detach(alias);  // opened before the key could reach it: never use it plain
        ok = false;
    }
    return ok;
}

bool KDatabase::Detach(const wchar_t* alias) {
    if (m_db == nullptr || alias == nullptr) return false;
    return Exec((L"DETACH DATABASE " + QuoteIdentifier(alias)).c_str());
}

bool KDatabase::Rewrite(const CipherKey& key) {
    if (m_db == nullptr || m_inTransaction || !sqlite3_get_autocommit(m_db)) return false;
    const std::wstring target = m_path;
    const std::wstring fresh = target + L".rewrite";
    // Left by a rewrite that was cut off.
    ::DeleteFileW(fresh.c_str());
    ::DeleteFileW((fresh + L"-journal").c_str());
    const std::string fresh8 = Utf8(fresh);
    if (PageCodec::ExpectKeyDigest(fresh8.c_str(), key.Digest()) != SQLITE_OK) return false;
    // VACUUM INTO gives the new file the page size last set on the connection,
    // which is the temporary tables' 4 KB: the copy keeps the cipher's pages,
    // with or without a key, and the connection's setting is put back after.
    bool ok = ExecF(L"PRAGMA main.page_size=%d", PageCodec::kPageSize);
    sqlite3_stmt* stmt = ok ? Prepare(L"VACUUM INTO ?1") : nullptr;
    ok = BindText(stmt, 1, fresh.c_str()) && ok;
    ok = StepAndFinalize(stmt) && ok;
    PageCodec::ForgetExpectedKey(fresh8.c_str());
    Exec(L"PRAGMA temp.page_size=4096");
    if (!ok || !FlushToDisk(fresh)) {
        ::DeleteFileW(fresh.c_str());
        ::DeleteFileW((fresh + L"-journal").c_str());
        return false;
    }
    // The open file cannot be replaced: close it, replace it in one step, and
    // open whichever file then stands under the key it is under.
    CipherKey oldKey;
    oldKey.present = PageCodec::GetKeyDigest(m_db, "main", oldKey.words);
    CloseConnection(false);
    const bool replaced =
        ::MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) ::DeleteFileW(fresh.c_str());
    bool reopened = OpenFile(target.c_str(), SQLITE_OPEN_READWRITE, replaced ? key : oldKey);
    for (ConnectionSetup setup : m_setups) {
        if (reopened && !setup(m_db)) reopened = false;
    }
    return replaced && reopened;
}

bool KDatabase::ChangeKey(const void* key, int keyLength) { return Rewrite(CipherKey(key, keyLength)); }

bool KDatabase::Compact(const void* key, int keyLength) { return Rewrite(CipherKey(key, keyLength)); }

bool KDatabase::RemoveKey() { return Rewrite(CipherKey()); }

bool KDatabase::TableExists(const wchar_t* name) {
    if (name == nullptr) return false;
    // SQLite resolves table names without regard to ASCII case, as NOCASE compares.
    const KStatement stmt(
        Prepare(L"select count(type) from sqlite_master where type='table' and name=?1 collate nocase"));
    if (!BindText(stmt.Get(), 1, name)) return false;
    return sqlite3_step(stmt.Get()) == SQLITE_ROW && sqlite3_column_int(stmt.Get(), 0) > 0;
}

bool KDatabase::AddColumn(const wchar_t* table, const wchar_t* definition) {
    if (table == nullptr || definition == nullptr) return false;
    return Exec((L"ALTER TABLE " + QuoteIdentifier(table) + L" ADD " + definition).c_str());
}

void KDatabase::AddConnectionSetup(ConnectionSetup setup) {
    if (setup != nullptr && std::find(m_setups.begin(), m_setups.end(), setup) == m_setups.end())
        m_setups.push_back(setup);
}
