#include "shell/SessionReadContext.h"

#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"

PersonReadContext SessionReadContext() {
    PersonReadContext context;
    context.db = &ApplicationDatabase;
    if (!GenealogySession::Current().personTable.IsEmpty()) context.table = GenealogySession::Current().personTable;
    context.familyTreeMode = GenealogySession::Current().FamilyTreeMode();
    context.youngestWords = LayoutSettings::Current().Get(layout::kYoungestChildWords);
    return context;
}
