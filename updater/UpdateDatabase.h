#pragma once
// update.dbf, the updater's record of what it has installed: per application
// a table [APPNAME](FILE TEXT, VERSION INTEGER) with one row per target path
// as the list writes it, and [APPNAME_msgid](msgid INTEGER, skipid INTEGER)
// with one row: the last release note taken into account and the message id
// of the list whose reminder the user declined. [APPNAME_pending](FILE TEXT,
// VERSION INTEGER, DIGEST TEXT), made when first needed, holds the versions
// that wait for the updater's own new program to be in place (HoldBack).
//
// Target paths are always bound, never formatted into SQL; table names are
// quoted identifiers (a quote inside doubled), so any application name names
// its own tables and nothing else.
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "framework/KTransaction.h"
#include "updater/UpdateList.h"

#include <cstdint>
#include <optional>
#include <vector>

class UpdateDatabase {
public:
    explicit UpdateDatabase(const wchar_t* appName);

    // The silent check: an existing file with both tables, or false.
    bool OpenExisting(const wchar_t* path);
    // The wizard: the file and both tables made when missing (the tables and
    // the first (0, 0) row stay even when the later transaction rolls back).
    bool OpenOrCreate(const wchar_t* path);
    bool VersionTableIsNew() const { return m_tableIsNew; }
    void Close() {
        Rollback();
        m_db.CloseRollingBack();
    }

    int StoredMsgId();  // 0 without a row
    int SkipId();       // -1 without a row or column
    // -1 when the target has no row.
    int InstalledVersion(const wchar_t* target);
    // Writes the skip id, adding the column to a database that predates it.
    bool SetSkipId(std::uint32_t messageId);

    // The wizard's reading: inside a transaction that stays open until the
    // installation ends, every entry whose version is new is recorded and
    // taken; the new msgid is written when a file was taken and it is
    // greater. False when a statement fails (the transaction is rolled back).
    bool TakeNewEntries(const UpdateList& list, std::vector<UpdateListEntry>& taken);
    bool Commit();
    void Rollback();
    // Inside the wizard's transaction: the entry's row goes back to the
    // version it had before (or away), and its new version waits in the
    // pending table with the digest of the program that must be in place.
    bool HoldBack(const UpdateListEntry& entry, const KString& programDigest);
    // The waiting versions whose digest is the running program's become
    // installed versions; others keep waiting (the swap may still come, and
    // a new update replaces them). False when a statement failed: then
    // nothing changed.
    bool SettlePending(const KString& programDigest);
    bool InTransaction() const { return m_transaction && m_transaction->IsOpen(); }

    // The silent check's question: does any entry need an update?
    bool AnyEntryNeedsUpdate(const UpdateList& list);

    KDatabase& Database() { return m_db; }

private:
    static KString Bracketed(const KString& name);
    bool WriteVersion(const wchar_t* target, int version, bool rowExists);

    KDatabase m_db;
    KString m_versions;  // quoted table names
    KString m_msgid;
    KString m_pending;
    KString m_versionsName;
    KString m_msgidName;
    KString m_pendingName;
    bool m_tableIsNew = false;
    // Declared after the connection: it goes first, rolling back what was
    // not committed.
    std::optional<KTransaction> m_transaction;
};
