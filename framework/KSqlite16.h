#pragma once
// Two UTF-16 entry points beside SQLite's own interface, named so that they can
// never clash with a later SQLite.
#include <sqlite3.h>

// sqlite3_open16 with the caller's open flags: the path is converted to UTF-8 and
// a database whose schema is not yet loaded gets the text encoding UTF-16. The
// connection is handed out even on failure (close it). SQLite's result code.
int KSqliteOpen16(const wchar_t* path, sqlite3** db, int flags);

// The UTF-16 counterpart of sqlite3_exec: every statement of the text in turn; a
// callback gets each row as UTF-16 values and names, and a non-zero return aborts
// with SQLITE_ABORT. With an error pointer, an error hands out a copy of the
// message from sqlite3_malloc (free it with sqlite3_free), success hands out null.
using KSqliteExecCallback = int (*)(void* argument, int columns, wchar_t** values, wchar_t** names);
int KSqliteExec16(sqlite3* db, const wchar_t* sql, KSqliteExecCallback callback, void* argument, wchar_t** errorText);
