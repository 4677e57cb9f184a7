#pragma once
// KRecordset: a forward-only cursor over the rows of one query on a KDatabase.
// It must not outlive its database's connection.
#include "framework/KStatement.h"

#include <sqlite3.h>

class KBuffer;
class KDatabase;

class KRecordset {
public:
    explicit KRecordset(KDatabase* database);
    ~KRecordset();
    KRecordset(const KRecordset&) = delete;
    KRecordset& operator=(const KRecordset&) = delete;

    // Runs the query and stands on its first row (or at the end when it has none).
    bool Open(const wchar_t* sql);
    // The same with the texts bound, copied, to ?1, ?2 ... in order: how a
    // user's text enters a query.
    bool Open(const wchar_t* sql, const wchar_t* const* texts, int count);
    bool OpenF(const wchar_t* format, ...);
    // Steps a statement the caller prepared, bound and owns, standing on its
    // first row: work that asks the same query for thousands of rows prepares
    // it once. Closing (or a failed step) resets the statement, never
    // finalizes it.
    bool OpenPrepared(sqlite3_stmt* stmt);
    void Close();
    // A step error finalizes the statement and gives false.
    bool MoveNext();
    bool IsEOF() const { return m_eof; }
    int GetColumnCount() const { return m_columnCount; }

    int FindColumn(const wchar_t* name) const;  // ignoring case; -1 when missing
    const wchar_t* GetColumnName(int index) const;
    int GetColumnType(int index) const;             // SQLITE_INTEGER .. SQLITE_NULL, -1
    int GetInt(int index, int defaultValue) const;  // the default for NULL; 0 without a row
    int GetIntByName(const wchar_t* name, int defaultValue) const;
    const wchar_t* GetText(int index) const;  // valid until the next step; null for NULL
    const wchar_t* GetTextByName(const wchar_t* name) const;
    const void* GetBlob(int index, int& count) const;
    bool GetBlobInto(int index, KBuffer& buffer) const;  // false for an empty blob

private:
    bool HasValue(int index) const;

    KDatabase* m_database;
    KStatement m_owned;              // the statement Open prepared
    sqlite3_stmt* m_stmt = nullptr;  // the one stepped: m_owned's or the caller's
    bool m_borrowed = false;         // m_stmt belongs to the caller (OpenPrepared)
    bool m_eof = true;
    int m_columnCount = 0;
};
