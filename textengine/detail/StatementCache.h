#pragma once
// StatementCache: while one lives, every BoundQuery on its connection takes its
// prepared statement from it and hands it back when it ends, so a run of many
// insertions (an import) compiles each statement text once instead of once a
// call.
//
// Invariants:
//  1. A cached statement is either in use by exactly one BoundQuery or reset
//     with its bindings cleared: a query never sees an earlier query's rows or
//     parameters.
//  2. A statement text asked for while its statement is in use (a query of the
//     same text inside a loop over the first) gets a statement of its own,
//     prepared and finalized as without a cache.
//  3. Only the connection the cache was made on uses it: a connection opened
//     anew meanwhile (ChangeKey, Compact) prepares as without a cache.
//  4. Every statement the cache prepared is finalized when it ends; a
//     BoundQuery made while it lives ends before it.
#include "framework/KStatement.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class KDatabase;

class StatementCache {
public:
    explicit StatementCache(KDatabase& db);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The cache of the connection, null when none lives for it.
    static StatementCache* Of(const KDatabase& db);
    // The prepared statement of the text, marked in use; null when it is in
    // use already or does not prepare.
    sqlite3_stmt* Take(std::wstring_view sql);
    // Gives back a statement Take returned.
    void Give(sqlite3_stmt* stmt);
    int PreparedCount() const { return static_cast<int>(m_statements.size()); }

private:
    struct Entry {
        KStatement stmt;
        bool inUse = false;
    };
    KDatabase& m_db;
    sqlite3* m_handle;
    StatementCache* m_outer;
    // Looked up by a view of the text, without a copy of it.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>()(text); }
    };
    std::unordered_map<std::wstring, Entry, TextHash, std::equal_to<>> m_statements;
    std::unordered_map<sqlite3_stmt*, Entry*> m_byStatement;
};
