/*
 * Runs a query through SQLite and reads its rows one at a time. Both ways of opening close the
 * previous query, set the statement to step and call MoveNext for the first row. The statement is
 * either owned, and released on closing, or borrowed, and just reset. Value getters go through
 * HasValue, so without a current row they return a fallback instead of asking SQLite.
 */
#include "framework/KRecordset.h"

#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KString.h"

#include <cstdarg>
#include <cwchar>

KRecordset::KRecordset(KDatabase* database) : m_database(database) {}

KRecordset::~KRecordset() { Close(); }

bool KRecordset::Open(const wchar_t* sql) { return Open(sql, nullptr, 0); }

bool KRecordset::Open(const wchar_t* sql, const wchar_t* const* texts, int count) {
    Close();
    if (m_database == nullptr || !m_database->IsOpen() || sql == nullptr) return false;
    // The legacy prepare: a statement whose schema changed fails at its step
    // instead of being prepared again behind the caller's back.
    sqlite3_stmt* prepared = nullptr;
    // The null tail argument means that text after the first statement is ignored.
    const int rc = sqlite3_prepare16(m_database->GetHandle(), sql, -1, &prepared, nullptr);
    m_owned.Reset(prepared);
    if (rc != SQLITE_OK) {
        m_owned.Reset();
        return false;
    }
    m_stmt = prepared;
    // Blank or comment-only SQL prepares with SQLITE_OK but yields a null statement.
    if (m_stmt == nullptr) return false;  // no statement in the text
    for (int i = 0; i < count; ++i) {
        // SQLite numbers parameters from 1, so texts[0] goes to ?1. A null entry is bound as empty
        // text, not as NULL.
        if (!KDatabase::BindText(m_stmt, i + 1, texts[i] ? texts[i] : L"")) {
            Close();
            return false;
        }
    }
    // An empty result still counts as success here, with IsEOF true; false means that the step
    // failed.
    if (!MoveNext()) {
        m_columnCount = 0;
        return false;
    }
    m_columnCount = sqlite3_column_count(m_stmt);
    return true;
}

// The formatted arguments become part of the SQL text itself; nothing is bound. A null format
// leaves the current query open.
bool KRecordset::OpenF(const wchar_t* format, ...) {
    if (format == nullptr) return false;
    KString sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Open(sql);
}

bool KRecordset::OpenPrepared(sqlite3_stmt* stmt) {
    // If stmt is the one already being stepped, this resets it, so the rows start over with its
    // bindings kept.
    Close();
    if (stmt == nullptr) return false;
    m_stmt = stmt;
    m_borrowed = true;
    if (!MoveNext()) {
        m_columnCount = 0;
        return false;
    }
    m_columnCount = sqlite3_column_count(m_stmt);
    return true;
}

void KRecordset::Close() {
    if (m_stmt != nullptr && m_borrowed) sqlite3_reset(m_stmt);
    m_owned.Reset();
    m_stmt = nullptr;
    m_borrowed = false;
    m_eof = true;
    m_columnCount = 0;
}

// Reaching the end also returns true, so a loop over rows must test IsEOF as well as the result.
bool KRecordset::MoveNext() {
    m_eof = true;
    if (m_stmt == nullptr) return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return true;
    }
    if (rc == SQLITE_DONE) return true;
    if (m_borrowed) sqlite3_reset(m_stmt);
    m_owned.Reset();
    m_stmt = nullptr;
    m_borrowed = false;
    m_columnCount = 0;
    return false;
}

bool KRecordset::HasValue(int index) const {
    return m_stmt != nullptr && !m_eof && index >= 0 && index < m_columnCount;
}

// With duplicate column names the leftmost wins. No row is needed, so this also works on an empty
// result.
int KRecordset::FindColumn(const wchar_t* name) const {
    if (m_stmt == nullptr || name == nullptr) return -1;
    for (int i = 0; i < m_columnCount; ++i) {
        const wchar_t* column = static_cast<const wchar_t*>(sqlite3_column_name16(m_stmt, i));
        if (column != nullptr && _wcsicmp(column, name) == 0) return i;
    }
    return -1;
}

const wchar_t* KRecordset::GetColumnName(int index) const {
    if (m_stmt == nullptr || index < 0 || index >= m_columnCount) return nullptr;
    return static_cast<const wchar_t*>(sqlite3_column_name16(m_stmt, index));
}

int KRecordset::GetColumnType(int index) const {
    if (!HasValue(index)) return -1;
    return sqlite3_column_type(m_stmt, index);
}

int KRecordset::GetInt(int index, int defaultValue) const {
    if (!HasValue(index)) return 0;
    // sqlite3_column_int gives 0 for NULL, so the type check is what tells NULL from a stored 0.
    if (sqlite3_column_type(m_stmt, index) == SQLITE_NULL) return defaultValue;
    return sqlite3_column_int(m_stmt, index);
}

int KRecordset::GetIntByName(const wchar_t* name, int defaultValue) const {
    int index = FindColumn(name);
    // A missing column gives 0, not defaultValue, which stands for NULL alone.
    return index < 0 ? 0 : GetInt(index, defaultValue);
}

const wchar_t* KRecordset::GetText(int index) const {
    if (!HasValue(index)) return nullptr;
    return static_cast<const wchar_t*>(sqlite3_column_text16(m_stmt, index));
}

// A missing name passes -1 on, which HasValue rejects, giving null.
const wchar_t* KRecordset::GetTextByName(const wchar_t* name) const { return GetText(FindColumn(name)); }

const void* KRecordset::GetBlob(int index, int& count) const {
    count = 0;
    if (!HasValue(index)) return nullptr;
    // The size is asked after the blob, since fetching may convert the value. A zero-length blob
    // gives null and 0, just like NULL.
    const void* bytes = sqlite3_column_blob(m_stmt, index);
    count = sqlite3_column_bytes(m_stmt, index);
    return bytes;
}

bool KRecordset::GetBlobInto(int index, KBuffer& buffer) const {
    // Freed first, so a failed read does not leave the previous row's bytes behind.
    buffer.Free();
    int count = 0;
    const void* bytes = GetBlob(index, count);
    if (bytes == nullptr || count <= 0) return false;
    return buffer.Set(bytes, count);
}
