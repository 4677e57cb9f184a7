#include "shell/data/LayoutSettingsStore.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/LayoutStyleState.h"

bool LoadLayoutSettings(KDatabase& db, LayoutSettings& settings) {
    settings = MakeCreationDefaults(LayoutCreationChoices{});
    KRecordset row(&db);
    if (!row.Open(L"SELECT 设置 FROM [config] LIMIT 0,1") || row.IsEOF()) return false;
    int count = 0;
    const void* blob = row.GetBlob(0, count);
    if (blob && count > 0) settings.AssignBlob(blob, static_cast<std::size_t>(count));
    return true;
}

bool LoadLayoutSettings() { return LoadLayoutSettings(ApplicationDatabase, LayoutSettings::Current()); }

bool SaveLayoutSettings(KDatabase& db, LayoutSettings& settings, bool resetPageTurns) {
    const bool began = db.BeginTransaction();
    bool ok = true;
    if (resetPageTurns) {
        ok = db.ExecF(L"UPDATE %s SET sb_turnnextbkpg=0,sb_turnbackbkpg=0,sb_dropsxtnextbkpg=0,"
                      L"sb_dropsxtbackbkpg=0 WHERE sb_id=1",
                      KDatabase::QuoteIdentifier(GenealogySession::personTable.GetString()).c_str());
    }
    if (ok) {
        sqlite3_stmt* stmt = db.Prepare(L"UPDATE [config] SET 设置=?");
        if (!stmt) {
            ok = false;
        } else if (!KDatabase::BindBlob(stmt, 1, settings.Data(), static_cast<int>(LayoutSettings::kSize))) {
            sqlite3_finalize(stmt);
            ok = false;
        } else {
            ok = KDatabase::StepAndFinalize(stmt);
        }
    }
    if (!ok) {
        db.RollbackTransaction(began);
        return false;
    }
    if (!db.CommitTransaction(began)) return false;
    ApplyLayoutStyle(settings.ByteAt(1696), settings.ByteAt(1697), settings);
    return true;
}

bool SaveLayoutSettings(bool resetPageTurns) {
    return SaveLayoutSettings(ApplicationDatabase, LayoutSettings::Current(), resetPageTurns);
}

bool EnsureNotOldGenealogyMode() {
    if (!LayoutSettings::Current().Get(layout::kOldGenealogyMode)) return true;
    AppMessageBox(L"您当前的工作模式是“老谱兼容式”您选择了“，所需操作无法在当前模式下进行！", MB_ICONWARNING);
    return false;
}
