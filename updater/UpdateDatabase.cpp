#include "updater/UpdateDatabase.h"

#include "framework/KPathHelpers.h"

UpdateDatabase::UpdateDatabase(const wchar_t* appName) {
    m_versionsName = appName ? appName : L"";
    m_msgidName = m_versionsName + L"_msgid";
    m_versions = Bracketed(m_versionsName);
    m_msgid = Bracketed(m_msgidName);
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
    m_tableIsNew = false;
    if (!m_db.Create(path, nullptr, 0)) return false;
    if (!m_db.TableExists(m_versionsName)) {
        if (!m_db.Exec(KString(L"CREATE TABLE ") + m_versions + L"(FILE TEXT, VERSION INTEGER)")) return false;
        m_tableIsNew = true;
    }
    if (!m_db.TableExists(m_msgidName)) {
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

int UpdateDatabase::InstalledVersion(const wchar_t* target) {
    sqlite3_stmt* stmt = m_db.Prepare(KString(L"SELECT VERSION FROM ") + m_versions + L" WHERE FILE=?1");
    if (!stmt) return -1;
    int version = -1;
    if (KDatabase::BindText(stmt, 1, target) && sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

bool UpdateDatabase::SetSkipId(std::uint32_t messageId) {
    KString sql;
    sql.Format(L"UPDATE %s SET skipid=%u", m_msgid.GetString(), messageId);
    if (m_db.Exec(sql)) return true;
    return m_db.AddColumn(m_msgidName, L"skipid INTEGER") && m_db.Exec(sql);
}

bool UpdateDatabase::TakeNewEntries(const UpdateList& list, std::vector<UpdateListEntry>& taken) {
    taken.clear();
    const int stored = StoredMsgId();
    m_transaction.emplace(m_db);
    if (!m_transaction->IsOpen()) {
        m_transaction.reset();
        return false;
    }
    for (const UpdateListEntry& entry : list.entries) {
        const int installed = m_tableIsNew ? -1 : InstalledVersion(entry.target);
        if (installed != -1 && installed >= entry.version) continue;
        sqlite3_stmt* stmt =
            installed == -1 ? m_db.Prepare(KString(L"INSERT INTO ") + m_versions + L"(FILE, VERSION) VALUES(?1, ?2)")
                            : m_db.Prepare(KString(L"UPDATE ") + m_versions + L" SET VERSION=?2 WHERE FILE=?1");
        bool written = stmt && KDatabase::BindText(stmt, 1, entry.target) && KDatabase::BindInt(stmt, 2, entry.version);
        if (stmt) written = written ? KDatabase::StepAndFinalize(stmt) : (sqlite3_finalize(stmt), false);
        if (!written) {
            Rollback();
            taken.clear();
            return false;
        }
        taken.push_back(entry);
    }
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

bool UpdateDatabase::Commit() {
    if (!m_transaction) return false;
    const bool ok = m_transaction->Commit();
    m_transaction.reset();
    return ok;
}

void UpdateDatabase::Rollback() {
    if (!m_transaction) return;
    m_transaction->Rollback();
    m_transaction.reset();
}

bool UpdateDatabase::AnyEntryNeedsUpdate(const UpdateList& list) {
    for (const UpdateListEntry& entry : list.entries) {
        const int installed = InstalledVersion(entry.target);
        if (installed == -1 || installed < entry.version) return true;
    }
    return false;
}
