/*
 * Forces a new analysis of the page links by zeroing them in a single row, for a named table or
 * for the session's current one.
 */
#include "shell/data/PageLinks.h"

#include "framework/KDatabase.h"
#include "shell/data/GenealogySession.h"

#include <string>

bool MarkPageLinksStale(KDatabase& db, const wchar_t* personTable) {
    const std::wstring table = KDatabase::QuoteIdentifier(personTable);
    // On an empty table MIN gives NULL, and a comparison with NULL matches no row, so the UPDATE
    // changes nothing.
    return db.ExecF(
        L"UPDATE %s SET sb_turnnextbkpg=0,sb_turnbackbkpg=0,sb_dropsxtnextbkpg=0,sb_dropsxtbackbkpg=0 "
        L"WHERE sb_id=(SELECT MIN(sb_id) FROM %s)",
        table.c_str(), table.c_str());
}

bool MarkPageLinksStale(GenealogySession& session) {
    // Before a volume is chosen the main person table is the current one.
    return MarkPageLinksStale(session.database,
                              session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString());
}
