/*
 * Opens a transaction, or a savepoint when one is already running, and ends it once: m_open guards
 * Commit and Rollback, so whichever comes second does nothing.
 */
#include "textengine/detail/WriteUnit.h"

#include "framework/KDatabase.h"

namespace {
int s_savepoints = 0;   // savepoints open on the one connection, for unique names
}

WriteUnit::WriteUnit(KDatabase& db) : m_db(db)
{
    if (!db.IsOpen())
        return;
    if (db.InTransaction()) {
        m_savepoint = ++s_savepoints;
        m_open = db.ExecF(L"SAVEPOINT kl_unit_%d", m_savepoint);
        if (!m_open)
            --s_savepoints;
        return;
    }
    m_began = db.BeginTransaction();
    m_open = m_began;
}

WriteUnit::~WriteUnit()
{
    if (m_open)
        Rollback();
}

bool WriteUnit::Commit()
{
    if (!m_open)
        return false;
    m_open = false;
    if (m_began)
        return m_db.CommitTransaction(true);
    const bool ok = m_db.ExecF(L"RELEASE kl_unit_%d", m_savepoint);
    --s_savepoints;
    return ok;
}

void WriteUnit::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_began) {
        m_db.RollbackTransaction(true);
        return;
    }
    m_db.ExecF(L"ROLLBACK TO kl_unit_%d", m_savepoint);
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so it has to be released as
    // well.
    m_db.ExecF(L"RELEASE kl_unit_%d", m_savepoint);
    --s_savepoints;
}
