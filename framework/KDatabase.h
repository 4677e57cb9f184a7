#pragma once
// KDatabase: the one road from the application to SQLite. One object owns one
// connection to one file, every page of which is enciphered by the page cipher
// (PageCodec.h) under the caller's key or, without one, under the built-in pass
// phrase. Failures are results (false, -1, an empty text, a null statement);
// nothing throws, nothing is shown and no error text is kept.
//
// Transactions do not nest: a unit of work keeps what its BeginTransaction
// returned and hands it to CommitTransaction or RollbackTransaction, so only the
// unit that opened a transaction ends it. A failed commit rolls the transaction
// back, so no later work runs outside a transaction by mistake.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KBuffer;
class KString;

class KDatabase {
public:
    // Runs once at program start before any database is opened: SQLite in its
    // single-thread mode without memory statistics, each connection with
    // lookaside memory of kLookasideSlots slots of kLookasideSlotBytes, the
    // cipher VFS as its default.
    static bool ConfigureEngine();
    static constexpr int kLookasideSlotBytes = 1200;
    static constexpr int kLookasideSlots = 1000;

    KDatabase();
    ~KDatabase();  // the last living KDatabase shuts SQLite down
    KDatabase(const KDatabase&) = delete;
    KDatabase& operator=(const KDatabase&) = delete;

    // Open needs an existing, non-empty database file; Create makes a missing
    // file a new database (enciphered from its first page). A null key or a
    // length of 0 means the built-in pass phrase. False leaves the object closed.
    [[nodiscard]] bool Open(const wchar_t* path, const void* key, int keyLength);
    [[nodiscard]] bool Create(const wchar_t* path, const void* key, int keyLength);
    // The orderly close: an open transaction is committed. SQLite's result, 0 when
    // nothing was open.
    int Close();
    // The close of a failure path: an open transaction is rolled back, so
    // half-done work is never kept.
    int CloseRollingBack();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* GetHandle() const { return m_db; }

    bool Exec(const wchar_t* sql);
    bool ExecF(const wchar_t* format, ...);
    sqlite3_stmt* Prepare(const wchar_t* sql);
    sqlite3_stmt* PrepareF(const wchar_t* format, ...);
    static bool BindText(sqlite3_stmt* stmt, int index, const wchar_t* text);           // copied
    static bool BindBlob(sqlite3_stmt* stmt, int index, const void* bytes, int count);  // not copied
    static bool BindBuffer(sqlite3_stmt* stmt, int index, const KBuffer& buffer);
    static bool BindInt(sqlite3_stmt* stmt, int index, int value);
    // One step, then the statement is always finalized. True for a row or done.
    static bool StepAndFinalize(sqlite3_stmt* stmt);
    std::int64_t LastInsertRowId() const;

    // The first column of the first row: -1 when the query fails or has no row
    // (so a stored -1 cannot be told from a missing row), 0 for NULL.
    int QueryInt(const wchar_t* sql);
    int QueryIntF(const wchar_t* format, ...);
    void QueryString(KString& out, const wchar_t* sql);
    void QueryStringF(KString& out, const wchar_t* format, ...);

    bool BeginTransaction();
    bool CommitTransaction(bool began);
    bool RollbackTransaction(bool began);
    bool InTransaction() const { return m_inTransaction != 0; }

    // Work that must follow only what the file keeps (a cache of rows): run
    // once the transaction that BeginTransaction opened has committed, at
    // once when none is open; dropped when that transaction rolls back or its
    // commit fails. A savepoint that rolls back drops what was added after
    // the mark it took (PendingAfterCommit) with DropAfterCommit.
    void AfterCommit(std::function<void()> action);
    std::size_t PendingAfterCommit() const { return m_afterCommit.size(); }
    void DropAfterCommit(std::size_t mark);

    // The file is attached under the alias (a fixed word of the program) and read
    // under its own key (null: the built-in pass phrase).
    bool Attach(const wchar_t* path, const wchar_t* alias, const void* key, int keyLength);
    bool Detach(const wchar_t* alias);

    // ChangeKey and Compact write the whole database anew into a file beside it
    // under the new key, replace the file with it in one step and reopen it: cut
    // off at any point, the file stays readable under one key, the old one until
    // the replacement. Attached files do not survive; connection set-ups do.
    // Both refuse while a transaction is open. A null key means the pass phrase.
    bool ChangeKey(const void* key, int keyLength);
    bool Compact(const void* key, int keyLength);
    // Makes the file an ordinary SQLite file without a cipher.
    bool RemoveKey();

    bool TableExists(const wchar_t* name);
    bool AddColumn(const wchar_t* table, const wchar_t* definition);

    // Work to be redone on every connection this object opens again by itself
    // (ChangeKey, Compact), such as the registration of SQL functions. The same
    // setup added again is kept once.
    using ConnectionSetup = bool (*)(sqlite3* db);
    void AddConnectionSetup(ConnectionSetup setup);

    // A table or column name as a quoted SQL identifier ("" doubled inside).
    static std::wstring QuoteIdentifier(const wchar_t* name);

private:
    struct CipherKey;
    bool OpenFile(const wchar_t* path, int flags, const CipherKey& key);
    int CloseConnection(bool commit);
    bool Rewrite(const CipherKey& key);

    void RunAfterCommit();

    int m_inTransaction = 0;
    std::vector<std::function<void()>> m_afterCommit;
    sqlite3* m_db = nullptr;
    std::wstring m_path;
    std::vector<ConnectionSetup> m_setups;
};
