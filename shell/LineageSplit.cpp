#include "shell/LineageSplit.h"

#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageTitles.h"
#include "lineage/PersonDeletion.h"
#include "entry/DataEntryWindow.h"
#include "entry/EntryResources.h"
#include "lineage/SplitDialogs.h"
#include "shell/MainFrame.h"
#include "textengine/LinkingContext.h"
#include "textengine/DetailRecords.h"
#include "textengine/BoundQuery.h"

#include <unordered_map>
#include <vector>

namespace {

// Relation codes that stand one generation below the others of a split.
bool IsOneBelow(int code) { return code == 91 || code == 92 || code == 3000 || (code >= 4000 && code <= 4099); }

}  // namespace

LineageInfoQuestion& SplitLineageQuestion() {
    static LineageInfoQuestion question = [](LineageInfo& info) {
        LineageInfoDialog dialog(info);
        return dialog.Run(L"请输入世系相关信息") == IDOK;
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
    const bool oldBook = context.UsesOldLineageColumn();
    int reference = 0, founder = 0, oldLineage = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        const int generation = rows.GetInt(1, 0), code = rows.GetInt(4, 0);
        if (members->empty()) {
            reference = *startGeneration = generation;
            founder = rows.GetInt(3, 0);
            oldLineage = rows.GetInt(2, 0);
            if (oldBook) {
                // Measured from the start of his old lineage: a son one or two
                // generations below it by his relation code stands in its first
                // column; otherwise the lineage's start is the new start.
                BoundQuery start(*context.db, L"SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=?1");
                start.Bind(1, oldLineage);
                // A lineage without a start generation (0, as the professional
                // work mode adds them) starts where he stands; so does one whose
                // stored start lies below him (no placeholders can stand above
                // its first member).
                int first = start.Next() ? start.Int(0) : generation;
                if (first < 1 || first > generation) first = generation;
                if (generation == first + 1 && IsOneBelow(code))
                    reference = *startGeneration = generation - 1;
                else if (generation == first + 2 && code == 5000)
                    reference = *startGeneration = generation - 2;
                else if (generation != first)
                    *startGeneration = first;
            }
        } else {
            const bool fits = generation == reference || (generation == reference + 1 && IsOneBelow(code)) ||
                              (generation == reference + 2 && code == 5000);
            if (!fits) {
                *failure = L"另立世系失败：所选择的记录世数不一致，无法另立为同一个世系！";
                return false;
            }
            if (oldBook && rows.GetInt(2, 0) != oldLineage) {
                *failure = L"另立世系失败：所选择的记录不是属于同一个老谱世系，无法另立为同一个世系！";
                return false;
            }
            if (!oldBook && rows.GetInt(3, 0) != founder) {
                *failure = L"另立世系失败：所选择的记录不是属于同一个始祖，无法另立为同一个世系！";
                return false;
            }
        }
        members->push_back({reference, rows.GetInt(0, 0), rows.GetInt(2, 0)});
    }
    return !members->empty();
}

namespace {

// The person and every descendant still in the old lineage, depth first, go
// to the new one (lineage and founder columns); count grows by each.
bool ReassignOldLineage(const LinkingContext& context, int personId, int from, int to, int* count, int depth = 0) {
    if (depth > kMaxAncestorWalk) return false;
    const std::wstring table = context.Table();
    if (!context.db->ExecF(L"UPDATE %s SET sb_yxid=%d,sb_shizu=%d WHERE sb_id=%d", table.c_str(), to, to, personId))
        return false;
    ++*count;
    std::vector<int> children;
    {
        BoundQuery q(*context.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1 AND sb_yxid=?2", table.c_str());
        q.Bind(1, personId).Bind(2, from);
        while (q.Next()) children.push_back(q.Int(0));
    }
    for (int child : children)
        if (!ReassignOldLineage(context, child, from, to, count, depth + 1)) return false;
    return true;
}

// A new row of the old book's lineages at the print position (the later ones
// move one place); its id, or -1.
int InsertOldLineage(const LinkingContext& context, int start, int firstColumn, const LineageInfo& info, int volume,
                     int printPosition, int people) {
    KDatabase& db = *context.db;
    if (!db.ExecF(L"UPDATE [tblYuanXi] SET sx_prnord=sx_prnord+1 WHERE sx_prnord>=%d", printPosition)) return -1;
    KStatement insert(
        db.Prepare(L"INSERT INTO [tblYuanXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_prnord,sx_fangpu,"
                   L"sx_peoples) VALUES(?1,-1,?2,?3,?4,?5,?6,0,?7)"));
    const bool ok =
        insert && KDatabase::BindInt(insert.Get(), 1, start) && KDatabase::BindInt(insert.Get(), 2, firstColumn) &&
        KDatabase::BindText(insert.Get(), 3, info.name.c_str()) && KDatabase::BindInt(insert.Get(), 4, volume) &&
        KDatabase::BindText(insert.Get(), 5, info.note.c_str()) && KDatabase::BindInt(insert.Get(), 6, printPosition) &&
        KDatabase::BindInt(insert.Get(), 7, people) && sqlite3_step(insert.Get()) == SQLITE_DONE;
    return ok ? static_cast<int>(db.LastInsertRowId()) : -1;
}

// The head of the tree the person stands in (his oldest stored ancestor), or
// -1 when the walk up does not end.
int TreeHeadOf(const LinkingContext& context, int personId) {
    BoundQuery q(*context.db, L"SELECT sb_fuid FROM %s WHERE sb_id=?1", context.Table().c_str());
    int id = personId;
    for (int steps = 0; steps < kMaxAncestorWalk; ++steps) {
        q.Reset();
        q.Bind(1, id);
        if (!q.Next()) return -1;
        const int father = q.Int(0);
        if (father == -1) return id;
        id = father;
    }
    return -1;
}

// Placeholder ancestors head a tree of their own. Left where the first member
// stood they would cut the block of the tree he came from in two: the persons
// after him there would follow another tree's head. The new tree therefore
// leaves that block as one block, in its own order, and follows the last
// person of the tree it came from; everyone else keeps his order.
bool PlaceNewTreeAfterItsOrigin(const LinkingContext& context, int newHead, int originHead) {
    struct Row {
        int id, father, order;
    };
    std::vector<Row> rows;
    std::unordered_map<int, int> fatherOf;
    {
        BoundQuery q(*context.db, L"SELECT sb_id, sb_fuid, sb_prnord FROM %s ORDER BY sb_prnord",
                     context.Table().c_str());
        while (q.Next()) {
            rows.push_back({q.Int(0), q.Int(1), q.Int(2)});
            fatherOf[q.Int(0)] = q.Int(1);
        }
        if (!q.Ok()) return false;
    }
    const auto headOf = [&](int id) {
        for (int steps = 0; steps < kMaxAncestorWalk; ++steps) {
            const auto father = fatherOf.find(id);
            if (father == fatherOf.end() || father->second == -1) return id;
            id = father->second;
        }
        return -1;
    };
    std::vector<const Row*> moved, kept;
    size_t after = 0;  // the kept persons up to the origin's last one
    for (const Row& row : rows) {
        const int head = headOf(row.id);
        if (head == newHead) {
            moved.push_back(&row);
            continue;
        }
        kept.push_back(&row);
        if (head == originHead) after = kept.size();
    }
    if (after == 0 || moved.empty()) return true;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(after), moved.begin(), moved.end());
    // Changed places are parked first, so no two rows meet on one print order.
    constexpr int kPark = 20000000;
    BoundQuery write(*context.db, L"UPDATE %s SET sb_prnord=?1 WHERE sb_id=?2", context.Table().c_str());
    for (size_t k = 0; k < kept.size(); ++k) {
        const int order = static_cast<int>(k) + 1;
        if (kept[k]->order == order) continue;
        write.Bind(1, kPark + order).Bind(2, kept[k]->id);
        if (!write.Run()) return false;
    }
    return context.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord-%d WHERE sb_prnord>%d", context.Table().c_str(), kPark,
                             kPark);
}

// The open entry form's lineage list names the lineage as it is stored now.
void ShowLineageInEntryForm(const LinkingContext& context, int lineage) {
    MainFrame* frame = MainFrame::Instance();
    DataEntryDialog* form =
        frame && frame->entryWindow ? static_cast<DataEntryWindow*>(frame->entryWindow)->Form() : nullptr;
    if (!form || !form->Hwnd()) return;
    BoundQuery q(*context.db, L"SELECT sx_book, sx_shi, sx_name FROM [tblYuanXi] WHERE sx_id=?1");
    q.Bind(1, lineage);
    if (q.Next()) form->UpdateLineageItem(lineage, q.Int(0), q.Int(1), q.Text(2));
}

// The old book's lineages: a person at the start of his lineage may join
// another lineage of that start (dialog 1018); one below it becomes the first
// column of the new lineage under placeholder ancestors, or keeps his place
// (dialog 295).
bool SplitOldBookLineage(const LinkingContext& context, std::vector<SplitMember> members, int start,
                         std::vector<PersonIdShift>* shifts) {
    KDatabase& db = *context.db;
    const std::wstring table = context.Table();
    const int first = members[0].generation;
    int target = -1;
    if (start == first) {
        SplitTargetDialog question(context, start);
        if (question.Run() != IDOK) return false;
        target = question.target;
    }
    LineageInfo info;
    info.offerKeep = false;
    if (target < 0 && !SplitLineageQuestion()(info)) return false;
    int volume = 0, printPosition = 1;
    {
        BoundQuery q(db, L"SELECT sx_book, sx_prnord FROM [tblYuanXi] WHERE sx_id=?1");
        q.Bind(1, members[0].lineage);
        if (q.Next()) {
            volume = q.Int(0);
            printPosition = q.Int(1) + 1;
        }
    }
    // A write that fails is told (a cancelled question is not); the unit
    // rolls every write of the split back as it goes.
    const auto failed = [] {
        AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    };
    KTransaction unit(db);
    if (!unit.IsOpen()) return failed();
    int firstColumn = 0;
    if (start != first) {
        SplitPlacementDialog placement;
        if (placement.Run() != IDOK) return false;  // the unit rolls back
        firstColumn = placement.firstColumn;
    }
    int lineage = target;
    if (firstColumn) {
        // F - S placeholder ancestors take the record numbers and print
        // orders freed before the first member; every member is their son.
        const int placeholders = first - start;
        lineage = InsertOldLineage(context, start, 0, info, volume, printPosition, placeholders);
        const int firstId = members[0].id;
        const int printOrder = db.QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", table.c_str(), firstId);
        if (lineage < 0 || printOrder < 0 || !MakeRoomForRecords(context, firstId, placeholders)) return failed();
        shifts->push_back({firstId, placeholders});
        for (SplitMember& member : members) member.id = ShiftedPersonId(member.id, {{firstId, placeholders}});
        const int originHead = TreeHeadOf(context, members[0].id);
        int father = -1;
        for (int generation = start; generation < first; ++generation) {
            const int id = firstId - start + generation;
            const int children = generation == first - 1 ? static_cast<int>(members.size()) : 1;
            if (!db.ExecF(L"INSERT INTO %s(sb_id,sb_shi,sb_fuid,sb_bei,sb_yxid,sb_shizu,sb_children,sb_prnord) "
                          L"VALUES(%d,%d,%d,-1,%d,%d,%d,%d)",
                          table.c_str(), id, generation, father, lineage, lineage, children,
                          printOrder + generation - start))
                return failed();
            father = id;
        }
        if (!db.ExecF(L"UPDATE [tblYuanXi] SET sx_zhi=%d WHERE sx_id=%d", firstId, lineage)) return failed();
        for (const SplitMember& member : members) {
            // His former father keeps one child less.
            if (!db.ExecF(L"UPDATE %s SET sb_children=sb_children-1 WHERE sb_id=(SELECT sb_fuid FROM %s WHERE "
                          L"sb_id=%d) AND sb_children>0",
                          table.c_str(), table.c_str(), member.id) ||
                !db.ExecF(L"UPDATE %s SET sb_fuid=%d WHERE sb_id=%d", table.c_str(), father, member.id))
                return failed();
        }
        if (!PlaceNewTreeAfterItsOrigin(context, firstId, originHead)) return failed();
    } else if (target < 0) {
        lineage = InsertOldLineage(context, first, members[0].id, info, volume, printPosition, 0);
        if (lineage < 0) return failed();
    }
    int moved = 0;
    for (const SplitMember& member : members) {
        if (member.lineage == lineage) continue;  // already in the lineage he joins
        int count = 0;
        if (!ReassignOldLineage(context, member.id, member.lineage, lineage, &count) ||
            !db.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples-%d WHERE sx_id=%d", count, member.lineage))
            return failed();
        moved += count;
    }
    if (!db.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+%d WHERE sx_id=%d", moved, lineage) ||
        !unit.Commit()) {
        shifts->clear();
        return failed();
    }
    ShowLineageInEntryForm(context, lineage);
    AppMessageBox(L"世系另立成功！", MB_ICONINFORMATION);
    return true;
}

}  // namespace

bool SplitLineage(const LinkingContext& context, std::vector<SplitMember> members, int startGeneration,
                  std::vector<PersonIdShift>* shifts) {
    shifts->clear();
    if (members.empty()) return false;
    if (context.UsesOldLineageColumn()) {
        if (SplitOldBookLineage(context, std::move(members), startGeneration, shifts)) return true;
        shifts->clear();
        return false;
    }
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
        ok = ok && PropagateLineage(context, first, id, &busy) && DeleteEmptyLineages(context, -1, members[i].lineage);
    }
    ReleaseLineageTitles();
    busy.Close();
    if (keep) db.Exec(L"DROP TABLE [临时表]");
    if (!ok || !unit.Commit()) {
        // The unit rolls every write of the split back.
        shifts->clear();
        AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    }
    AppMessageBox(L"世系另立成功！", MB_ICONINFORMATION);
    return true;
}
