#pragma once
// KTransaction: one unit of work on a KDatabase that is kept only when all of
// it succeeded.
//
// 1. Made on a database with no open transaction, the holder begins one and
//    owns it: Commit commits it; anything else (an early return, a failed
//    step, an exception) rolls it back when the holder goes.
// 2. Made while a transaction is open, the holder joins it (Joined() is true)
//    and never ends it: the outer unit decides. With KTransaction::Savepoint
//    the joined unit opens a savepoint, so its rollback undoes its own part
//    and leaves the outer unit's work as it was; Commit releases the
//    savepoint into the outer transaction.
// 3. A holder that could not begin (a closed database, a failed BEGIN) is not
//    open: the unit must not write, and Commit reports false.
// 4. Commit is [[nodiscard]]: a failed commit has rolled the owned transaction
//    back, and ignoring it would show lost work as saved.
// 5. What the unit queued with KDatabase::AfterCommit runs only when the
//    outermost transaction commits: a savepoint unit that rolls back, or
//    whose release fails, drops what it queued.
// Holders are move-only; a moved-from holder does nothing.
#include <cstddef>

class KDatabase;

class KTransaction {
public:
    enum JoinMode { ShareOuter, Savepoint };

    explicit KTransaction(KDatabase& db, JoinMode whenJoining = ShareOuter);
    ~KTransaction();
    KTransaction(const KTransaction&) = delete;
    KTransaction& operator=(const KTransaction&) = delete;
    KTransaction(KTransaction&& other) noexcept;
    KTransaction& operator=(KTransaction&& other) noexcept;

    // The unit may write: it began, joined, or opened its savepoint.
    bool IsOpen() const { return m_kind != Kind::None && !m_ended; }
    explicit operator bool() const { return IsOpen(); }
    // An outer transaction was open when this unit started.
    bool Joined() const { return m_kind == Kind::Joined || m_kind == Kind::SavepointJoined; }

    // Ends the unit keeping its work (see 1, 2). True when the work is kept
    // (for a joined unit: handed to the outer transaction).
    [[nodiscard]] bool Commit();
    // Ends the unit undoing what it can (see 1, 2). A plain joined unit cannot
    // undo its part: its caller must report the failure so the outer unit
    // rolls back.
    void Rollback();

private:
    enum class Kind { None, Owner, Joined, SavepointJoined };
    void Take(KTransaction& other);

    KDatabase* m_db = nullptr;
    Kind m_kind = Kind::None;
    bool m_ended = false;
    std::size_t m_queuedBefore = 0;  // the after-commit work queued before a savepoint began
};
