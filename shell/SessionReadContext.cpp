/*
 * Gathers the session's state into one value for reading persons; its db pointer aims into the
 * session, so the session must outlive the context.
 */
#include "shell/SessionReadContext.h"

#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"

PersonReadContext SessionReadContext(GenealogySession& session) {
    PersonReadContext context;
    context.db = &session.database;
    if (!session.personTable.IsEmpty()) context.table = session.personTable;
    context.familyTreeMode = session.FamilyTreeMode();
    context.youngestWords = session.layout.Get(layout::kYoungestChildWords);
    return context;
}
