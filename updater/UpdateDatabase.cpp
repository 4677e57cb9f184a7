/*
 * Compares an update list with the recorded versions and writes the new ones inside a transaction
 * held by the object between calls. TakeNewEntries opens that transaction, HoldBack may then move
 * single entries to the pending table, and Commit or Rollback ends it. SettlePending later turns
 * waiting versions into installed ones in a transaction of its own. A version of -1 stands for a
 * target without a row throughout, and decides between inserting and updating.
 */
#include "updater/UpdateDatabase.h"

#include "framework/KPathHelpers.h"
#include "framework/KStatement.h"

#include <utility>
#include <vector>

namespace {

bool BindFrom(sqlite3_stmt*, int) { return true; }
// Declared ahead because the text overload below passes the remaining values on, and its call must
// already see this one; without it, a text followed by an integer would not compile.
template <class... Rest>
bool BindFrom(sqlite3_stmt* stmt, int index, int value, Rest... rest);
template <class... Rest>
bool BindFrom(sqlite3_stmt* stmt, int index, const wchar_t* text, Rest... rest) {
    return KDatabase::BindText(stmt, index, text) && BindFrom(stmt, index + 1, rest...);
}
template <class... Rest>
bool BindFrom(sqlite3_stmt* stmt, int index, int value, Rest... rest) {
    return KDatabase::BindInt(stmt, index, value) && BindFrom(stmt, index + 1, rest...);
}

// One statement with its values bound in order (texts and integers); false when it failed.
template <class... Values>
bool RunBound(KDatabase& db, const KString& sql, Values... values) {
    // Only SQLITE_DONE counts as success, so this suits statements that return no rows. An UPDATE
    // or DELETE that matches nothing also succeeds.
    KStatement stmt(db.Prepare(sql));
    return stmt && BindFrom(stmt.Get(), 1, values...) && sqlite3_step(stmt.Get()) == SQLITE_DONE;
}

}  // namespace

UpdateDatabase::UpdateDatabase(const wchar_t* appName) {
    // The plain names serve TableExists and AddColumn, the quoted ones the SQL text. A null
    // application name is treated as an empty one.
    m_versionsName = appName ? appName : L"";
    m_msgidName = m_versionsName + L"_msgid";
    m_pendingName = m_versionsName + L"_pending";
    m_versions = Bracketed(m_versionsName);
    m_msgid = Bracketed(m_msgidName);
    m_pending = Bracketed(m_pendingName);
}

KString UpdateDatabase::Bracketed(const KString& name) {
    // SQLite has no escape inside [...]: the name is quoted the standard way,
    // which names the same table.
    return KString(KDatabase::QuoteIdentifier(name).c_str());
}

bool UpdateDatabase::OpenExisting(const wchar_t* path) {
    if (!FileExists(path) || !m_db.Open(path, nullptr, 0)) return false;
    if (!m_db.TableExists(m_versionsName) || !m_db.TableExists(m_msgidName)) {
        m_db.Close();
        return false;
    }
    return true;
}

bool UpdateDatabase::OpenOrCreate(const wchar_t* path) {
    // Reset on each opening, so that the flag tells of a table made by this call and not by an
    // earlier one.
    m_tableIsNew = false;
    if (!m_db.Create(path, nullptr, 0)) return false;
    if (!m_db.TableExists(m_versionsName)) {
        if (!m_db.Exec(KString(L"CREATE TABLE ") + m_versions + L"(FILE TEXT, VERSION INTEGER)")) return false;
        m_tableIsNew = true;
    }
    if (!m_db.TableExists(m_msgidName)) {
        // The first row is needed because the message id and skip id are later written with
        // UPDATE, which would succeed without storing anything in an empty table.
        if (!m_db.Exec(KString(L"CREATE TABLE ") + m_msgid + L"(msgid INTEGER, skipid INTEGER)") ||
            !m_db.Exec(KString(L"INSERT INTO ") + m_msgid + L" VALUES(0,0)"))
            return false;
    }
    return true;
}

int UpdateDatabase::StoredMsgId() {
    const int id = m_db.QueryInt(KString(L"SELECT msgid FROM ") + m_msgid);
    return id == -1 ? 0 : id;
}

int UpdateDatabase::SkipId() { return m_db.QueryInt(KString(L"SELECT skipid FROM ") + m_msgid); }

// A failed prepare or bind also gives -1, so callers cannot tell a failure from a missing row.
int UpdateDatabase::InstalledVersion(const wchar_t* target) {
    const KStatement stmt(m_db.Prepare(KString(L"SELECT VERSION FROM ") + m_versions + L" WHERE FILE=?1"));
    if (!stmt) return -1;
    int version = -1;
    if (KDatabase::BindText(stmt.Get(), 1, target) && sqlite3_step(stmt.Get()) == SQLITE_ROW)
        version = sqlite3_column_int(stmt.Get(), 0);
    return version;
}

bool UpdateDatabase::SetSkipId(std::uint32_t messageId) {
    KString sql;
    sql.Format(L"UPDATE %s SET skipid=%u", m_msgid.GetString(), messageId);
    // The first attempt fails when the skipid column is missing; the column is then added and the
    // same statement run again.
    if (m_db.Exec(sql)) return true;
    return m_db.AddColumn(m_msgidName, L"skipid INTEGER") && m_db.Exec(sql);
}

bool UpdateDatabase::TakeNewEntries(const UpdateList& list, std::vector<UpdateListEntry>& taken) {
    taken.clear();
    const int stored = StoredMsgId();
    // emplace destroys a transaction still held from before, then begins the new one. From here
    // each failing path must clear both the transaction and the taken list, so that the caller
    // never acts on entries whose records were undone.
    m_transaction.emplace(m_db);
    if (!m_transaction->IsOpen()) {
        m_transaction.reset();
        return false;
    }
    for (const UpdateListEntry& entry : list.entries) {
        // A table just created has no versions to look up, so its targets count as not installed.
        const int installed = m_tableIsNew ? -1 : InstalledVersion(entry.target);
        // With version 5 installed, a listed 5 or 4 is passed over and a 6 is taken. A target
        // without a row is taken whatever its listed version.
        if (installed != -1 && installed >= entry.version) continue;
        if (!WriteVersion(entry.target, entry.version, installed != -1)) {
            Rollback();
            taken.clear();
            return false;
        }
        taken.push_back(entry);
        // HoldBack needs the earlier version to restore the row, which by now already holds the
        // new one.
        taken.back().installedBefore = installed;
    }
    // With 7 stored, a list ending at note 9 writes 9, while one ending at 7 or below leaves the
    // row alone. The comparison is made in long long so that a large note number does not turn
    // negative.
    if (!taken.empty() && static_cast<long long>(list.lastNoteNumber) > stored) {
        KString sql;
        sql.Format(L"UPDATE %s SET msgid=%u", m_msgid.GetString(), list.lastNoteNumber);
        if (!m_db.Exec(sql)) {
            Rollback();
            taken.clear();
            return false;
        }
    }
    return true;
}

// rowExists must match the table, which has no unique constraint on FILE: a wrong false would add
// a second row for the target, and a wrong true would change nothing yet report success.
bool UpdateDatabase::WriteVersion(const wchar_t* target, int version, bool rowExists) {
    return rowExists
               ? RunBound(m_db, KString(L"UPDATE ") + m_versions + L" SET VERSION=?2 WHERE FILE=?1", target, version)
               : RunBound(m_db, KString(L"INSERT INTO ") + m_versions + L"(FILE, VERSION) VALUES(?1, ?2)", target,
                          version);
}

bool UpdateDatabase::HoldBack(const UpdateListEntry& entry, const KString& programDigest) {
    // An empty digest is refused because SettlePending ignores one, so the entry would wait
    // forever.
    if (!InTransaction() || programDigest.IsEmpty()) return false;
    // If 3 was installed and the list brought 4, the row already says 4; it goes back to 3 here
    // and 4 goes to the pending table. A target that had no row loses the one just inserted.
    const bool restored =
        entry.installedBefore == -1
            ? RunBound(m_db, KString(L"DELETE FROM ") + m_versions + L" WHERE FILE=?1", entry.target.GetString())
            : RunBound(m_db, KString(L"UPDATE ") + m_versions + L" SET VERSION=?2 WHERE FILE=?1",
                       entry.target.GetString(), entry.installedBefore);
    // Any earlier waiting row for the file is deleted first, so the newest version replaces it. A
    // failure partway leaves the preceding changes in the open transaction, and the caller decides
    // whether to roll them back.
    return restored &&
           m_db.Exec(KString(L"CREATE TABLE IF NOT EXISTS ") + m_pending +
                     L"(FILE TEXT, VERSION INTEGER, DIGEST TEXT)") &&
           RunBound(m_db, KString(L"DELETE FROM ") + m_pending + L" WHERE FILE=?1", entry.target.GetString()) &&
           RunBound(m_db, KString(L"INSERT INTO ") + m_pending + L"(FILE, VERSION, DIGEST) VALUES(?1, ?2, ?3)",
                    entry.target.GetString(), entry.version, programDigest.GetString());
}

bool UpdateDatabase::SettlePending(const KString& programDigest) {
    // Without a digest or a pending table there is nothing to settle, which counts as success.
    if (programDigest.IsEmpty() || !m_db.TableExists(m_pendingName)) return true;
    KTransaction unit(m_db);
    if (!unit.IsOpen()) return false;
    // The matching rows are copied out and the statement is closed at the end of the block, before
    // the loop below deletes from the table it was reading.
    std::vector<std::pair<KString, int>> arrived;
    {
        KStatement rows(m_db.Prepare(KString(L"SELECT FILE, VERSION FROM ") + m_pending + L" WHERE DIGEST=?1"));
        if (!rows || !KDatabase::BindText(rows.Get(), 1, programDigest)) return false;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows.Get())) == SQLITE_ROW)
            arrived.emplace_back(KString(static_cast<const wchar_t*>(sqlite3_column_text16(rows.Get(), 0))),
                                 sqlite3_column_int(rows.Get(), 1));
        // The loop also stops on an error, and a partly read set must not be settled as if it were
        // complete.
        if (step != SQLITE_DONE) return false;
    }
    for (const auto& [file, version] : arrived) {
        // Recording the version and removing its waiting row belong together; an early return
        // leaves the transaction uncommitted, so neither change stays.
        if (!WriteVersion(file, version, InstalledVersion(file) != -1) ||
            !RunBound(m_db, KString(L"DELETE FROM ") + m_pending + L" WHERE FILE=?1 AND VERSION=?2", file.GetString(),
                      version))
            return false;
    }
    return unit.Commit();
}

bool UpdateDatabase::Commit() {
    if (!m_transaction) return false;
    const bool ok = m_transaction->Commit();
    // The transaction is dropped even when the commit failed, so InTransaction is false afterwards
    // and a later Rollback does nothing.
    m_transaction.reset();
    return ok;
}

void UpdateDatabase::Rollback() {
    if (!m_transaction) return;
    m_transaction->Rollback();
    m_transaction.reset();
}

// Applies the same test as TakeNewEntries but writes nothing, and stops at the first entry that is
// missing or older. A failed lookup reads as -1 and so also answers true.
bool UpdateDatabase::AnyEntryNeedsUpdate(const UpdateList& list) {
    for (const UpdateListEntry& entry : list.entries) {
        const int installed = InstalledVersion(entry.target);
        if (installed == -1 || installed < entry.version) return true;
    }
    return false;
}
