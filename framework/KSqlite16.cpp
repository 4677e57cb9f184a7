/*
 * Opens a database by a UTF-16 path and runs a text of several statements, handing rows to a
 * callback. KSqliteExec16 holds the connection's mutex for the whole run, and in its loop prepares
 * one statement, steps it to the end and goes on at the tail that SQLite reports. The first
 * failure ends the loop, and its message is read while the mutex is still held.
 */
#include "framework/KSqlite16.h"

#include "framework/KStatement.h"
#include "framework/KWin32.h"

#include <cwctype>
#include <string>
#include <vector>

int KSqliteOpen16(const wchar_t* path, sqlite3** db, int flags) {
    if (db == nullptr) return SQLITE_MISUSE;
    *db = nullptr;
    int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) return rc;
    if (path == nullptr) path = L"";
    // The length -1 makes the count include the terminating zero, so the second call fills the
    // string with its own end mark.
    int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return SQLITE_CANTOPEN;
    std::string utf8(size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), bytes, nullptr, nullptr);
    rc = sqlite3_open_v2(utf8.c_str(), db, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Like sqlite3_open16: fixes the encoding of a database that is still
        // empty, and reads nothing from the file.
        rc = sqlite3_exec(*db, "PRAGMA encoding='UTF-16le'", nullptr, nullptr, nullptr);
    }
    return rc;
}

namespace {

const wchar_t* SkipSpace(const wchar_t* p) {
    while (*p != 0 && std::iswspace(*p)) ++p;
    return p;
}

}  // namespace

int KSqliteExec16(sqlite3* db, const wchar_t* sql, KSqliteExecCallback callback, void* argument, wchar_t** errorText) {
    if (errorText != nullptr) *errorText = nullptr;
    if (db == nullptr) return SQLITE_MISUSE;
    // The connection stays entered to the end, and is left on every way out.
    struct Entered {
        sqlite3_mutex* mutex;
        // The mutex is recursive, so SQLite's own calls inside can enter it again; it is null for
        // a connection without one, and entering null does nothing.
        explicit Entered(sqlite3_mutex* m) : mutex(m) { sqlite3_mutex_enter(mutex); }
        ~Entered() { sqlite3_mutex_leave(mutex); }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
    } entered(sqlite3_db_mutex(db));
    int rc = SQLITE_OK;
    const wchar_t* next = SkipSpace(sql != nullptr ? sql : L"");
    std::vector<wchar_t*> values;
    std::vector<wchar_t*> names;
    while (rc == SQLITE_OK && *next != 0) {
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        rc = sqlite3_prepare16_v2(db, next, -1, &stmt, &tail);
        if (rc != SQLITE_OK) break;
        const wchar_t* after = tail ? static_cast<const wchar_t*>(tail) : next + wcslen(next);
        if (stmt == nullptr) {  // only a comment or white space
            next = SkipSpace(after);
            continue;
        }
        // Finalized on every way out, a failure thrown by the callback
        // included. Its result adds nothing: a failed step is already rc.
        const KStatement held(stmt);
        int columns = sqlite3_column_count(stmt);
        for (;;) {
            int step = sqlite3_step(stmt);
            if (step == SQLITE_ROW) {
                // Without a callback the rows are still stepped through, so the statement runs to
                // its end.
                if (callback == nullptr) continue;
                values.assign(size_t(columns), nullptr);
                names.assign(size_t(columns), nullptr);
                for (int i = 0; i < columns; ++i) {
                    // SQLite owns these texts and they last only until the next step, so a
                    // callback that keeps one must copy it; an SQL NULL arrives as a null pointer.
                    values[size_t(i)] = (wchar_t*)sqlite3_column_text16(stmt, i);
                    names[size_t(i)] = (wchar_t*)sqlite3_column_name16(stmt, i);
                }
                if (callback(argument, columns, values.data(), names.data()) != 0) {
                    rc = SQLITE_ABORT;
                    break;
                }
                continue;
            }
            if (step != SQLITE_DONE) rc = step;
            break;
        }
        next = SkipSpace(after);
    }
    if (rc != SQLITE_OK && errorText != nullptr) {
        // An abort by the callback leaves no message on the connection, hence the fixed text; its
        // 13 units and the zero take 28 bytes.
        const wchar_t* message =
            rc == SQLITE_ABORT ? L"query aborted" : static_cast<const wchar_t*>(sqlite3_errmsg16(db));
        size_t bytes = (wcslen(message) + 1) * sizeof(wchar_t);
        *errorText = static_cast<wchar_t*>(sqlite3_malloc64(bytes));
        if (*errorText != nullptr) memcpy(*errorText, message, bytes);
    }
    return rc;
}
