#include "textengine/detail/StatementCache.h"

#include "framework/KDatabase.h"

#include <utility>

namespace {

// The innermost living cache; SQLite runs single-threaded in this program.
StatementCache* s_innermost = nullptr;

}  // namespace

StatementCache::StatementCache(KDatabase& db) : m_db(db), m_handle(db.GetHandle()), m_outer(s_innermost) {
    s_innermost = this;
}

StatementCache::~StatementCache() {
    // The entries finalize their statements as the map goes.
    // Caches end in the reverse order of their making (they live on the stack).
    if (s_innermost == this) s_innermost = m_outer;
}

StatementCache* StatementCache::Of(const KDatabase& db) {
    for (StatementCache* c = s_innermost; c; c = c->m_outer)
        if (&c->m_db == &db) return c->m_handle == db.GetHandle() && c->m_handle ? c : nullptr;
    return nullptr;
}

sqlite3_stmt* StatementCache::Take(std::wstring_view sql) {
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        std::wstring text(sql);
        KStatement stmt(m_db.Prepare(text.c_str()));
        if (!stmt) return nullptr;
        sqlite3_stmt* prepared = stmt.Get();
        found = m_statements.emplace(std::move(text), Entry{std::move(stmt), false}).first;
        m_byStatement[prepared] = &found->second;
    }
    Entry& entry = found->second;
    if (entry.inUse) return nullptr;
    entry.inUse = true;
    return entry.stmt.Get();
}

void StatementCache::Give(sqlite3_stmt* stmt) {
    const auto found = m_byStatement.find(stmt);
    if (found == m_byStatement.end()) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    found->second->inUse = false;
}
