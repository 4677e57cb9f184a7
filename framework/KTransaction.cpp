#include "framework/KTransaction.h"

#include "framework/KDatabase.h"

namespace {

// One name serves every level: SQLite's RELEASE and ROLLBACK TO act on the
// innermost savepoint of that name, and units end in the reverse order they began.
constexpr const wchar_t* kSavepointName = L"kinloom_unit";

bool OuterTransactionOpen(KDatabase& db) {
    return db.InTransaction() || (db.GetHandle() && !::sqlite3_get_autocommit(db.GetHandle()));
}

}  // namespace

KTransaction::KTransaction(KDatabase& db, JoinMode whenJoining) : m_db(&db) {
    if (!db.IsOpen()) return;
    if (OuterTransactionOpen(db)) {
        if (whenJoining == ShareOuter) {
            m_kind = Kind::Joined;
        } else if (db.ExecF(L"SAVEPOINT %s", kSavepointName)) {
            m_kind = Kind::SavepointJoined;
            m_queuedBefore = db.PendingAfterCommit();
        }
        return;
    }
    if (db.BeginTransaction()) m_kind = Kind::Owner;
}

KTransaction::~KTransaction() {
    if (IsOpen()) Rollback();
}

KTransaction::KTransaction(KTransaction&& other) noexcept { Take(other); }

KTransaction& KTransaction::operator=(KTransaction&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) Rollback();
        Take(other);
    }
    return *this;
}

void KTransaction::Take(KTransaction& other) {
    m_db = other.m_db;
    m_kind = other.m_kind;
    m_ended = other.m_ended;
    m_queuedBefore = other.m_queuedBefore;
    other.m_db = nullptr;
    other.m_kind = Kind::None;
    other.m_ended = true;
}

bool KTransaction::Commit() {
    if (!IsOpen()) return false;
    m_ended = true;
    switch (m_kind) {
    case Kind::Owner:
        return m_db->CommitTransaction(true);
    case Kind::SavepointJoined:
        if (m_db->ExecF(L"RELEASE %s", kSavepointName)) return true;
        // The savepoint stays open after a failed release: undo this unit's part.
        m_db->ExecF(L"ROLLBACK TO %s", kSavepointName);
        m_db->ExecF(L"RELEASE %s", kSavepointName);
        m_db->DropAfterCommit(m_queuedBefore);
        return false;
    case Kind::Joined:
        return true;
    case Kind::None:
        break;
    }
    return false;
}

void KTransaction::Rollback() {
    if (!IsOpen()) return;
    m_ended = true;
    switch (m_kind) {
    case Kind::Owner:
        m_db->RollbackTransaction(true);
        break;
    case Kind::SavepointJoined:
        // ROLLBACK TO keeps the savepoint open; RELEASE ends it with nothing in it.
        m_db->ExecF(L"ROLLBACK TO %s", kSavepointName);
        m_db->ExecF(L"RELEASE %s", kSavepointName);
        m_db->DropAfterCommit(m_queuedBefore);
        break;
    case Kind::Joined:
    case Kind::None:
        break;
    }
}
