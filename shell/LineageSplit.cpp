#include "shell/LineageSplit.h"

#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageTitles.h"
#include "lineage/PersonDeletion.h"
#include "textengine/LinkingContext.h"

namespace {

// Relation codes that stand one generation below the others of a split.
bool IsOneBelow(int code) { return code == 91 || code == 92 || code == 3000 || (code >= 4000 && code <= 4099); }

}  // namespace

LineageInfoQuestion& SplitLineageQuestion() {
    static LineageInfoQuestion question = [](LineageInfo& info) {
        LineageInfoDialog dialog(info);
        return dialog.Run() == IDOK;
    };
    return question;
}

bool CollectSplitMembers(const LinkingContext& context, const std::vector<int>& ids, std::vector<SplitMember>* members,
                         int* startGeneration, std::wstring* failure) {
    members->clear();
    failure->clear();
    if (ids.empty()) return false;
    std::wstring list;
    for (int id : ids) list += (list.empty() ? L"" : L",") + std::to_wstring(id);
    KRecordset rows(context.db);
    if (!rows.OpenF(L"SELECT sb_id,sb_shi,%s,sb_shizu,sb_bei FROM %s WHERE sb_id IN (%s) ORDER BY sb_id",
                    context.LineageColumn(), context.Table().c_str(), list.c_str()))
        return false;
    int reference = 0, founder = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        const int generation = rows.GetInt(1, 0), code = rows.GetInt(4, 0);
        if (members->empty()) {
            reference = *startGeneration = generation;
            founder = rows.GetInt(3, 0);
        } else {
            const bool fits = generation == reference || (generation == reference + 1 && IsOneBelow(code)) ||
                              (generation == reference + 2 && code == 5000);
            if (!fits) {
                *failure = L"另立世系失败：所选择的记录世数不一致，无法另立为同一个世系！";
                return false;
            }
            if (rows.GetInt(3, 0) != founder) {
                *failure = L"另立世系失败：所选择的记录不是属于同一个始祖，无法另立为同一个世系！";
                return false;
            }
        }
        members->push_back({reference, rows.GetInt(0, 0), rows.GetInt(2, 0)});
    }
    return !members->empty();
}

bool SplitLineage(const LinkingContext& context, std::vector<SplitMember> members, int startGeneration,
                  std::vector<PersonIdShift>* shifts) {
    shifts->clear();
    if (members.empty() || context.UsesOldLineageColumn()) return false;
    LineageInfo info;
    if (!SplitLineageQuestion()(info)) return false;
    KDatabase& db = *context.db;
    const std::wstring table = context.Table();
    const int book = db.QueryInt(L"SELECT MAX(sx_book) FROM [tblShiXi]");
    const int printPosition = db.QueryInt(L"SELECT MAX(sx_prnord) FROM [tblShiXi]") + 1;
    KTransaction unit(db);
    if (!unit.IsOpen()) return false;
    const bool keep = info.keepInOldLineage;
    if (keep && !db.ExecF(L"CREATE TEMP TABLE [临时表] AS SELECT * FROM %s WHERE 0", table.c_str())) return false;
    const int first = members[0].generation;
    (void)startGeneration;  // the first member's generation among the program's own lineages
    bool ok = false;
    {
        KStatement insert(
            db.Prepare(L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_memo,sx_book,sx_prnord,"
                       L"sx_peoples) VALUES(?1,-1,?2,?3,?4,?5,?6,0)"));
        ok = insert && KDatabase::BindInt(insert.Get(), 1, first) &&
             KDatabase::BindInt(insert.Get(), 2, members[0].id) &&
             KDatabase::BindText(insert.Get(), 3, info.name.c_str()) &&
             KDatabase::BindText(insert.Get(), 4, info.note.c_str()) && KDatabase::BindInt(insert.Get(), 5, book) &&
             KDatabase::BindInt(insert.Get(), 6, printPosition) && sqlite3_step(insert.Get()) == SQLITE_DONE;
    }
    if (!ok) return false;
    const int lineage = static_cast<int>(db.LastInsertRowId());
    KBusyWnd busy;
    busy.Show(false, L"正在另立世系，请稍候...");
    AcquireLineageTitles(context, false);
    for (size_t i = 0; ok && i < members.size(); ++i) {
        busy.Pump();
        int id = members[i].id;
        if (keep) {
            // The copy stays with the father, without children, under the
            // number the member had; the member moves up by one.
            ok = db.ExecF(L"INSERT INTO [临时表] SELECT * FROM %s WHERE sb_id=%d", table.c_str(), id) &&
                 db.ExecF(L"UPDATE %s SET sb_fuid=-1 WHERE sb_id=%d", table.c_str(), id) &&
                 MakeRoomForRecords(context, id, 1) &&
                 db.ExecF(
                     L"UPDATE [临时表] SET sb_children=0,"
                     L"sb_fuid=CASE WHEN sb_fuid>=%d THEN sb_fuid+1 ELSE sb_fuid END",
                     id) &&
                 db.ExecF(L"INSERT INTO %s SELECT * FROM [临时表]", table.c_str()) && db.Exec(L"DELETE FROM [临时表]");
            if (!ok) break;
            shifts->push_back({id, 1});
            for (size_t later = i + 1; later < members.size(); ++later)
                members[later].id = ShiftedPersonId(members[later].id, {{id, 1}});
            ++id;
        } else {
            ok = db.ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", members[i].lineage);
        }
        ok = ok &&
             db.ExecF(L"UPDATE %s SET %s=%d,sb_shizu=%d,sb_shi=%d WHERE sb_id=%d", table.c_str(),
                      context.LineageColumn(), lineage, lineage, first, id) &&
             db.ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage);
        if (!ok) break;
        PropagateLineage(context, first, id, &busy);
        DeleteEmptyLineages(context, -1, members[i].lineage);
    }
    ReleaseLineageTitles();
    busy.Close();
    if (keep) db.Exec(L"DROP TABLE [临时表]");
    if (!ok || !unit.Commit()) {
        shifts->clear();
        return false;
    }
    AppMessageBox(L"世系另立成功！", MB_ICONINFORMATION);
    return true;
}
