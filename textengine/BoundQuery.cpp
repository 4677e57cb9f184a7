/*
 * Runs one SQL statement made from a printf-like format: the constructor formats and prepares it,
 * Bind fills the parameters, and Next or Run steps it. The statement comes from the database's
 * cache when there is one that can supply it, and is otherwise owned by the object. Failures
 * collect in m_failed, so Bind calls can be chained without checks. A statement that has been
 * stepped needs Reset before new values are bound.
 */
#include "textengine/BoundQuery.h"

#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "textengine/detail/StatementCache.h"

#include <cstdarg>
#include <string_view>

// Knows only %s, %d and %%. Returns the length without the terminator, or -1 for any other
// conversion, a null string or a lack of room; the buffer is then unterminated and must not be
// used.
int FormatStatementText(wchar_t* out, int capacity, const wchar_t* format, va_list args) {
    if (!out || !format || capacity <= 0) return -1;
    int n = 0;
    const auto put = [&](wchar_t unit) {
        // One unit stays free for the terminator: a capacity of 4 takes three units.
        if (n + 1 >= capacity) return false;
        out[n++] = unit;
        return true;
    };
    for (const wchar_t* f = format; *f; ++f) {
        if (*f != L'%') {
            if (!put(*f)) return -1;
            continue;
        }
        ++f;
        if (*f == L'%') {
            if (!put(L'%')) return -1;
        } else if (*f == L's') {
            const wchar_t* text = va_arg(args, const wchar_t*);
            if (!text) return -1;
            for (; *text; ++text)
                if (!put(*text)) return -1;
        } else if (*f == L'd') {
            const int value = va_arg(args, int);
            wchar_t digits[12];
            int count = 0;
            // Through unsigned, so the most negative value has its digits too.
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            // Digits come out last first, 305 as 5, 0, 3, and are written backwards below. The do
            // loop gives zero its one digit.
            do {
                digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude);
            if (value < 0 && !put(L'-')) return -1;
            while (count)
                if (!put(digits[--count])) return -1;
        } else {
            return -1;  // widths, other conversions, a lone % at the end
        }
    }
    out[n] = 0;
    return n;
}

BoundQuery::BoundQuery(KDatabase& db, const wchar_t* format, ...) {
    // Most statement texts fit here and need no heap block of their own; the
    // cache then looks the text up where it stands.
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // Formatting uses up the first list, so the fallback needs a copy taken beforehand to start
    // again from the first argument.
    va_copy(again, args);
    int length = FormatStatementText(text, static_cast<int>(sizeof(text) / sizeof(text[0])), format, args);
    va_end(args);
    KString formatted;
    const wchar_t* sql = text;
    // Reached for texts over 1023 units and for conversions the short formatter refuses.
    if (length < 0) {
        formatted.FormatV(format, again);
        length = formatted.GetLength();
        sql = formatted.GetString();
    }
    va_end(again);
    if (StatementCache* cache = StatementCache::Of(db)) {
        m_stmt = cache->Take(std::wstring_view(sql, static_cast<size_t>(length)));
        if (m_stmt) {
            // Set only for a statement taken from the cache; the destructor goes by it to decide
            // whether to give the statement back.
            m_cache = cache;
            return;
        }
    }
    m_owned.Reset(db.Prepare(sql));
    m_stmt = m_owned.Get();
}

BoundQuery::~BoundQuery() {
    if (m_cache) m_cache->Give(m_stmt);
}

BoundQuery& BoundQuery::Bind(int index, const wchar_t* text) {
    // A null pointer is bound as an empty string, not as SQL NULL.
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

// False means either no more rows or an error; only an error sets m_failed.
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
    // A statement that yields a row also counts as success; the reset drops that row and any
    // others.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) m_failed = true;
    sqlite3_reset(m_stmt);
    return !m_failed;
}

int BoundQuery::Int(int column) const { return m_stmt ? sqlite3_column_int(m_stmt, column) : 0; }

std::wstring BoundQuery::Text(int column) const {
    if (!m_stmt) return std::wstring();
    const void* p = sqlite3_column_text16(m_stmt, column);
    if (!p) return std::wstring();
    // The byte count is asked for after the text, so that it refers to the UTF-16 form, and is
    // divided into units.
    return std::wstring(static_cast<const wchar_t*>(p), sqlite3_column_bytes16(m_stmt, column) / sizeof(wchar_t));
}

void BoundQuery::Reset() {
    if (m_stmt) sqlite3_reset(m_stmt);
}

int QueryIntOr(BoundQuery& query, int fallback) {
    // The value is read before the reset, which ends the row. The fallback covers both no row and
    // an error, but an SQL NULL in the row reads as 0.
    const int value = query.Next() ? query.Int(0) : fallback;
    query.Reset();
    return value;
}
