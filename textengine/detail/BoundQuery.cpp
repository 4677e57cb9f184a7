/*
 * Wraps one SQLite statement from building the SQL through binding and stepping to its release. A
 * statement comes from the database's cache if there is one that supplies it, else it is prepared
 * for this object alone. Errors are remembered in a flag that makes later steps refuse to run, so
 * callers can chain binds and check once.
 */
#include "textengine/detail/BoundQuery.h"

#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "textengine/detail/StatementCache.h"

#include <cstdarg>

// The format fills in names such as tables before preparing, as SQL parameters cannot stand for
// them; values belong in Bind.
BoundQuery::BoundQuery(KDatabase& db, const wchar_t* format, ...) {
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    if (StatementCache* cache = StatementCache::Of(db)) {
        m_stmt = cache->Take(sql.GetString());
        if (m_stmt) {
            m_cache = cache;
            return;
        }
    }
    m_stmt = db.Prepare(sql);
}

BoundQuery::~BoundQuery() {
    // A cached statement goes back to its cache and must not be finalized here.
    if (m_cache)
        m_cache->Give(m_stmt);
    else if (m_stmt)
        sqlite3_finalize(m_stmt);
}

BoundQuery& BoundQuery::Bind(int index, const wchar_t* text) {
    // A null pointer is bound as empty text, not as SQL NULL.
    if (!m_stmt || !KDatabase::BindText(m_stmt, index, text ? text : L"")) m_failed = true;
    return *this;
}

BoundQuery& BoundQuery::Bind(int index, int value) {
    if (!m_stmt || !KDatabase::BindInt(m_stmt, index, value)) m_failed = true;
    return *this;
}

BoundQuery& BoundQuery::Bind(int index, std::int64_t value) {
    if (!m_stmt || sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) m_failed = true;
    return *this;
}

BoundQuery& BoundQuery::Bind(int index, const KBuffer& bytes) {
    if (!m_stmt || !KDatabase::BindBuffer(m_stmt, index, bytes)) m_failed = true;
    return *this;
}

bool BoundQuery::Next() {
    if (!Ok()) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) m_failed = true;
    return false;
}

bool BoundQuery::Run() {
    if (!Ok()) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) m_failed = true;
    // The reset lets the statement be bound and run again; SQLite keeps the old bindings until
    // they are replaced.
    sqlite3_reset(m_stmt);
    return !m_failed;
}

int BoundQuery::Int(int column) const { return m_stmt ? sqlite3_column_int(m_stmt, column) : 0; }

std::wstring BoundQuery::Text(int column) const {
    if (!m_stmt) return std::wstring();
    // The text must be fetched before its byte count, since this call may convert the value to
    // UTF-16.
    const void* p = sqlite3_column_text16(m_stmt, column);
    if (!p) return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(p), sqlite3_column_bytes16(m_stmt, column) / sizeof(wchar_t));
}

void BoundQuery::Reset() {
    if (m_stmt) sqlite3_reset(m_stmt);
}

int QueryIntOr(BoundQuery& query, int fallback) {
    const int value = query.Next() ? query.Int(0) : fallback;
    // Resets after the value is read, so the query can be used again.
    query.Reset();
    return value;
}
