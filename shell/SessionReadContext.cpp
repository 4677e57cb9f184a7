#include "shell/SessionReadContext.h"

#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"

PersonReadContext SessionReadContext() {
    PersonReadContext context;
    context.db = &ApplicationDatabase;
    if (!GenealogySession::personTable.IsEmpty()) context.table = GenealogySession::personTable;
    context.familyTreeMode = GenealogySession::workMode == 1;
    context.youngestWords = LayoutSettings::Current().Get(layout::kYoungestChildWords);
    return context;
}
