/*
 * Gathers what linking needs to know of an open genealogy into one value, from the layout
 * settings, the config row and the tables present in the database.
 */
#include "textengine/LinkingContext.h"

#include "framework/KDatabase.h"
#include "framework/KSqlFunctions.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/BoundQuery.h"

LinkingContext LinkingContext::Read(KDatabase& db, const wchar_t* table, LayoutSettings& settings) {
    LinkingContext c;
    c.db = &db;
    c.layout = &settings;
    // The searches match names through regexp(); the opening of a genealogy
    // registers it too, registering again only replaces it.
    RegisterSqlFunctions(db.GetHandle());
    // A null or empty name falls back to the standard person table.
    c.table = table && *table ? table : L"tblShiBiao";
    c.hasOldLineages = db.TableExists(L"tblYuanXi");
    c.oldLineageArrangement = settings.Get(layout::kOldGenealogyMode);
    c.styleCode = settings.Get(layout::kStyleCode);
    c.generationsPerLineage = settings.Get(layout::kGenerationsPerLineage);
    c.oldBookGenerationsPerLineage = settings.Get(layout::kOldBookGenerationsPerLineage);
    BoundQuery q(db, L"SELECT [起始世数], [行辈], [workmode] FROM [config]");
    // Only the first row counts; without one the defaults stay: first generation 1, an empty poem
    // and no family tree mode.
    if (q.Next()) {
        c.firstGeneration = q.Int(0);
        c.generationPoem = q.Text(1);
        c.familyTreeMode = q.Int(2) == 1;
    }
    return c;
}

std::wstring LinkingContext::Table() const { return KDatabase::QuoteIdentifier(table); }

const LayoutSettings& LinkingContext::Layout() const {
    // Static, so the returned reference stays valid after the call.
    static const LayoutSettings kEmpty;
    return layout ? *layout : kEmpty;
}
