/*
 * Moves the layout block between memory and the config table. The two shorter save functions end
 * in the overload that takes a KDatabase, which writes inside a transaction and applies the style
 * only after the commit. That order matters because applying the style can rewrite fields of the
 * same block, which a failed save must leave alone. Loading applies no style, so the style state
 * is left to the caller.
 */
#include "shell/data/LayoutSettingsStore.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/LayoutStyleState.h"
#include "shell/data/PageLinks.h"

bool LoadLayoutSettings(KDatabase& db, LayoutSettings& settings) {
    settings = MakeCreationDefaults(LayoutCreationChoices{});
    KRecordset row(&db);
    if (!row.Open(L"SELECT 设置 FROM [config] LIMIT 0,1") || row.IsEOF()) return false;
    int count = 0;
    const void* blob = row.GetBlob(0, count);
    // A null or empty blob leaves the defaults in place and still counts as loaded, because the
    // row itself was readable.
    if (blob && count > 0) settings.AssignBlob(blob, static_cast<std::size_t>(count));
    return true;
}

bool SaveLayoutSettings(KDatabase& db, LayoutSettings& settings, LayoutStyleState& style, bool resetPageTurns,
                        const wchar_t* personTable) {
    KTransaction unit(db);
    bool ok = unit.IsOpen();  // never written outside a transaction
    if (ok && resetPageTurns) {
        ok = MarkPageLinksStale(db, personTable);
    }
    if (ok) {
        KStatement stmt(db.Prepare(L"UPDATE [config] SET 设置=?"));
        // The chain stops at the first failure: a statement that did not prepare is never bound,
        // and one that did not bind is never stepped. Release gives the statement up to
        // StepAndFinalize.
        ok = stmt && KDatabase::BindBlob(stmt.Get(), 1, settings.Data(), static_cast<int>(LayoutSettings::kSize)) &&
             KDatabase::StepAndFinalize(stmt.Release());
    }
    if (!ok || !unit.Commit()) return false;
    ApplyLayoutStyle(style, settings.Get(layout::kStyleCode), settings.Get(layout::kGenerationsPerLineage), settings);
    return true;
}

bool SaveLayoutSettings(GenealogySession& session, bool resetPageTurns) {
    return SaveLayoutSettings(session.database, session.layout, session.style, resetPageTurns,
                              session.personTable.GetString());
}

bool SaveEntryFormOptions(KDatabase& db, LayoutSettings& settings, std::uint8_t options) {
    settings.Set(layout::kEntryFormOptions, options);
    // The block's style was applied when the genealogy was opened; the entry
    // forms change no byte of it, so the state of this save is its own.
    LayoutStyleState style;
    return SaveLayoutSettings(db, settings, style, false);
}

bool EnsureNotOldGenealogyMode(const LayoutSettings& settings) {
    if (!settings.Get(layout::kOldGenealogyMode)) return true;
    AppMessageBox(L"您当前的工作模式是“老谱兼容式”您选择了“，所需操作无法在当前模式下进行！", MB_ICONWARNING);
    return false;
}
