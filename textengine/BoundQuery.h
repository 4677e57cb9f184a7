#pragma once
// A prepared statement with bound parameters, stepped row by row: the text
// engine's way to put names and patterns into queries. The statement text is
// formatted from table names and numbers only; every text from a user or a
// record is bound. Finalized when the object goes, or handed back to the
// StatementCache of the connection when one lives.
#include "framework/KStatement.h"

#include <sqlite3.h>

#include <cstdarg>
#include <cstdint>
#include <string>

class KBuffer;
class KDatabase;
class StatementCache;

class BoundQuery {
public:
    // The statement is formatted (wide printf) and prepared; Ok() tells.
    BoundQuery(KDatabase& db, const wchar_t* format, ...);
    ~BoundQuery();
    BoundQuery(const BoundQuery&) = delete;
    BoundQuery& operator=(const BoundQuery&) = delete;

    bool Ok() const { return m_stmt != nullptr && !m_failed; }
    BoundQuery& Bind(int index, const wchar_t* text);
    BoundQuery& Bind(int index, const std::wstring& text) { return Bind(index, text.c_str()); }
    BoundQuery& Bind(int index, int value);
    BoundQuery& Bind(int index, std::int64_t value);
    // The bytes as a blob (NULL when empty); not copied: the buffer outlives the run.
    BoundQuery& Bind(int index, const KBuffer& bytes);
    // The next row: true while there is one. A failure ends the rows and
    // leaves Ok() false.
    bool Next();
    // Runs a statement without rows; true when it completed.
    bool Run();
    int Int(int column) const;            // 0 for NULL
    std::wstring Text(int column) const;  // empty for NULL
    // Back to before the first row with the bindings kept.
    void Reset();

private:
    KStatement m_owned;                 // a statement prepared for this query alone
    sqlite3_stmt* m_stmt = nullptr;     // the one run: m_owned's or the cache's
    StatementCache* m_cache = nullptr;  // the cache m_stmt came from
    bool m_failed = false;
};

// The first column of the first row of a bound query, fallback without a row.
int QueryIntOr(BoundQuery& query, int fallback);

// A statement text of table names and numbers written into out without a heap
// block: %s (a wide text, Microsoft's wide conventions), %d and %% only. The
// length, or -1 when the format holds anything else, a null text, or the text
// would not fit in capacity units and its terminator; the caller then formats
// as KString::Format does. Where it writes, it writes what KString::Format would.
int FormatStatementText(wchar_t* out, int capacity, const wchar_t* format, va_list args);
