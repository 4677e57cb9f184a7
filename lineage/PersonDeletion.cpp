/*
 * Removes persons and lineages and renumbers records while keeping the derived data in step:
 * member counts and heads of lineages, the father's child count and gapless print orders. The
 * functions that open a savepoint do the whole change inside it and return false before Commit
 * when a write fails. The others write inside a savepoint their caller holds, so their false has
 * to be passed up. The propagation functions walk down the sb_fuid links and move descendants to
 * another generation or lineage, dropping lineages that become empty on the way.
 */
#include "lineage/PersonDeletion.h"

#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "framework/KSystem.h"
#include "lineage/LineageTitles.h"
#include "textengine/DetailRecords.h"
#include "textengine/FatherLinking.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonCache.h"
#include "textengine/PrintOrder.h"
#include "textengine/BoundQuery.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

// oldSet picks one of two parallel sets of lineages. The table and the person column must be
// picked with the same flag, since sb_yxid refers to rows of tblYuanXi and sb_sxid to rows of
// tblShiXi.
const wchar_t* SetTable(bool oldSet) { return oldSet ? L"[tblYuanXi]" : L"[tblShiXi]"; }
const wchar_t* SetColumn(bool oldSet) { return oldSet ? L"sb_yxid" : L"sb_sxid"; }

// Compares without regard to case, as SQLite does for ASCII table names. The last test is true
// only when both strings end together, so a mere prefix does not match.
bool SameTableName(const KString& a, const wchar_t* b) {
    const wchar_t* p = a.GetString();
    for (; *p && *b; ++p, ++b)
        if (std::towlower(*p) != std::towlower(*b)) return false;
    return *p == *b;
}

// Returns the ids as a list, so the query is over before the caller starts deleting the rows it
// ran on.
std::vector<int> ChildrenOf(const LinkingContext& c, int id) {
    std::vector<int> ids;
    BoundQuery q(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1", c.Table().c_str());
    q.Bind(1, id);
    while (q.Next()) ids.push_back(q.Int(0));
    return ids;
}

// Deletes one record and repairs what refers to it. Children are not looked at, so a caller must
// have dealt with them. False when the record does not exist or a write fails; the steps chained
// with ok stop at the first failure.
bool DeleteRowInUnit(const LinkingContext& c, int id, bool dropEmptyOld) {
    const std::wstring t = c.Table();
    BoundQuery row(*c.db, L"SELECT %s, sb_fuid, sb_yxid, sb_prnord FROM %s WHERE sb_id=?1", c.LineageColumn(),
                   t.c_str());
    row.Bind(1, id);
    if (!row.Next()) return false;
    // These values are needed after the DELETE, so they are read while the row still exists.
    const int lineage = row.Int(0), father = row.Int(1), old = row.Int(2), order = row.Int(3);
    bool ok = true;
    if (c.hasOldLineages) {
        ok = LeaveLineage(c, true, old, id, dropEmptyOld);
        if (ok && !c.oldLineageArrangement) ok = LeaveLineage(c, false, lineage, id, true);
    } else {
        ok = LeaveLineage(c, false, lineage, id, true);
    }
    ok = ok && c.db->ExecF(L"DELETE FROM %s WHERE sb_id=%d", t.c_str(), id);
    // Summary entries linked to the deleted record can be linked again.
    ok = ok && c.db->ExecF(
                   L"UPDATE %s SET sb_detail=-1, sb_bx=CASE WHEN sb_bx=2 THEN 1 ELSE sb_bx END "
                   L"WHERE sb_detail=%d",
                   t.c_str(), id);
    if (father != -1)
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_children=sb_children-1 WHERE sb_id=%d", t.c_str(), father);
    // Closes the gap in the print order: when the record at 5 goes, 6 becomes 5 and 7 becomes 6.
    ok = ok && c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord-1 WHERE sb_prnord>%d", t.c_str(), order);
    return ok;
}

// Deletes the children before the record itself. By the time a head leaves his lineage his
// descendants are gone, so LeaveLineage cannot name one of them as successor. Each row's print
// order is read just before its own deletion, so the shifts made by earlier deletions are already
// in it.
bool DeleteSubtreeInUnit(const LinkingContext& c, int id, bool dropEmptyOld, int depth) {
    if (depth > kMaxAncestorWalk) return false;  // a cycle in sb_fuid
    for (int child : ChildrenOf(c, id))
        if (child != id && !DeleteSubtreeInUnit(c, child, dropEmptyOld, depth + 1)) return false;
    return DeleteRowInUnit(c, id, dropEmptyOld);
}

}  // namespace

// The order is read before the row goes. A value below 1 means there is no position to close up,
// and the other rows keep theirs.
bool DeleteLineageRow(const LinkingContext& c, bool oldSet, int lineageId) {
    const int order = c.db->QueryIntF(L"SELECT sx_prnord FROM %s WHERE sx_id=%d", SetTable(oldSet), lineageId);
    if (!c.db->ExecF(L"DELETE FROM %s WHERE sx_id=%d", SetTable(oldSet), lineageId)) return false;
    return order < 1 || c.db->ExecF(L"UPDATE %s SET sx_prnord=sx_prnord-1 WHERE sx_prnord>%d", SetTable(oldSet), order);
}

// Takes one person out of a lineage. For an ordinary member the count drops by one. A head is
// replaced by the member with the next higher id: if 12 heads a lineage of 12, 15 and 20, sx_zhi
// becomes 15 and sx_peoples goes from 3 to 2. Without a successor the lineage row is deleted, or
// blanked when it is an old one that is to be kept. A lineage id of 0 or below means no lineage
// and succeeds at once.
bool LeaveLineage(const LinkingContext& c, bool oldSet, int lineage, int person, bool dropEmpty) {
    if (lineage <= 0) return true;
    const wchar_t* table = SetTable(oldSet);
    const int head = c.db->QueryIntF(L"SELECT sx_zhi FROM %s WHERE sx_id=%d", table, lineage);
    if (head != person) return c.db->ExecF(L"UPDATE %s SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", table, lineage);
    const int successor = c.db->QueryIntF(L"SELECT IFNULL(MIN(sb_id),0) FROM %s WHERE %s=%d AND sb_id>%d",
                                          c.Table().c_str(), SetColumn(oldSet), lineage, person);
    if (successor < 0) return false;  // the query failed
    // Other lineages may name the leaving head in sx_yi, so that reference is handed on throughout
    // the table, not just in this row.
    if (successor > 0)
        return c.db->ExecF(L"UPDATE %s SET sx_yi=%d WHERE sx_yi=%d", table, successor, person) &&
               c.db->ExecF(L"UPDATE %s SET sx_zhi=%d, sx_peoples=sx_peoples-1 WHERE sx_id=%d", table, successor,
                           lineage);
    if (oldSet && !dropEmpty)
        return c.db->ExecF(L"UPDATE %s SET sx_shi=0, sx_yi=-1, sx_zhi=0, sx_peoples=0 WHERE sx_id=%d", table, lineage);
    return DeleteLineageRow(c, oldSet, lineage);
}

// An id of -1 leaves that set alone. Members are counted in the person table itself rather than
// taken from sx_peoples, and a negative count, a failed query, stops the caller instead of passing
// for an empty lineage.
bool DeleteEmptyLineages(const LinkingContext& c, int oldLineageId, int lineageId) {
    const std::wstring t = c.Table();
    if (lineageId != -1 && !c.oldLineageArrangement) {
        const int members = c.db->QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_sxid=%d", t.c_str(), lineageId);
        if (members < 0 || (members == 0 && !DeleteLineageRow(c, false, lineageId))) return false;
    }
    if (c.hasOldLineages && oldLineageId != -1) {
        const int members = c.db->QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_yxid=%d", t.c_str(), oldLineageId);
        if (members < 0 || (members == 0 && !DeleteLineageRow(c, true, oldLineageId))) return false;
    }
    return true;
}

bool DeletePersonRow(const LinkingContext& c, int id, bool dropEmptyOld) {
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen() || !DeleteRowInUnit(c, id, dropEmptyOld)) return false;
    if (!unit.Commit()) return false;
    // The cache is told after the savepoint has been committed, so a deletion that failed leaves
    // the cached person in place.
    PersonCache::RemoveWhenCommitted(*c.db, id);
    return true;
}

bool DeletePersonSubtree(const LinkingContext& c, int id, bool dropEmptyOld) {
    // The ids are collected up front: once the rows are deleted, the sb_fuid links that lead to
    // the descendants are gone.
    const std::vector<int> ids = SubtreeIds(c, id);
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen() || !DeleteSubtreeInUnit(c, id, dropEmptyOld, 0)) return false;
    if (!unit.Commit()) return false;
    for (int gone : ids) PersonCache::RemoveWhenCommitted(*c.db, gone);
    return true;
}

bool DeletePerson(const LinkingContext& c, int id, bool quiet, bool dropEmptyOld) {
    // Id 1 can be deleted only in family-tree mode and in a table other than tblShiBiao.
    if (id == 1 && !(c.familyTreeMode && !SameTableName(c.table, L"tblShiBiao"))) {
        AppMessageBox(L"不能删除始祖的资料！", MB_OK | MB_ICONERROR);
        return false;
    }
    // The same answer picks the wording of the question and the way of deleting, so the user is
    // warned about descendants exactly when the subtree is deleted.
    const bool hasChildren = c.db->QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_fuid=%d", c.Table().c_str(), id) > 0;
    if (!quiet) {
        const wchar_t* question =
            hasChildren
                ? L"您要删除的资料含有后代，确定要连同后代一起删除吗？\n\n　　　警告：资料删除后将无法恢复！！！"
                : L"警告： 您现在进行的操作是“从家谱中删除该人的资料”！！！　\n\n资料删除后将无法恢复！ "
                  L"您确定要删除吗？";
        if (AppMessageBox(question, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) != IDYES) return false;
    }
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const bool ok = hasChildren ? DeletePersonSubtree(c, id, dropEmptyOld) : DeletePersonRow(c, id, dropEmptyOld);
    SetCursor(cursor);
    return ok;
}

bool SwapPrintOrder(const LinkingContext& c, int a, int b) {
    KTransaction unit(*c.db, KTransaction::Savepoint);
    const std::wstring t = c.Table();
    // Both positions are read before either is written, since the first UPDATE overwrites one of
    // them.
    const int pa = c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", t.c_str(), a);
    const int pb = c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", t.c_str(), b);
    if (pa < 0 || pb < 0) return false;
    return c.db->ExecF(L"UPDATE %s SET sb_prnord=%d WHERE sb_id=%d", t.c_str(), pb, a) &&
           c.db->ExecF(L"UPDATE %s SET sb_prnord=%d WHERE sb_id=%d", t.c_str(), pa, b) && unit.Commit();
}

// Moves the block of print orders from the person to his last descendant, so it relies on a
// subtree being contiguous. The block is parked far above the normal range, the records between it
// and the target close up, and the block is brought down into the space they left.
bool MoveSubtreePrintOrder(const LinkingContext& c, int person, int target) {
    const std::wstring t = c.Table();
    const int b = c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", t.c_str(), person);
    if (b <= 0) return false;
    const int last = LastPrintOrderOfSubtree(c, person);
    const int size = last - b + 1;
    // Nothing is written here. The block's own start and the place right behind it count as
    // success because it is already there; a target inside the block is refused.
    if (target >= b && target <= last + 1) return target == b || target == last + 1;  // the block stays where it is
    KTransaction unit(*c.db, KTransaction::Savepoint);
    constexpr int kPark = 10000000;
    bool ok = c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord+%d WHERE sb_prnord>=%d AND sb_prnord<=%d", t.c_str(),
                          kPark, b, last);
    // Moving down, with the block at 3 to 5 and target 9: records 6 to 8 become 3 to 5, and the
    // parked block is lowered by kPark - 3, landing on 6 to 8, right before record 9.
    if (b < target) {
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord-%d WHERE sb_prnord>%d AND sb_prnord<%d", t.c_str(),
                               size, last, target);
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord-%d WHERE sb_prnord>=%d", t.c_str(),
                               kPark + b - (target - size), kPark);
    } else {
        // Moving up, with the block at 6 to 8 and target 3: records 3 to 5 become 6 to 8, and the
        // parked block is lowered by kPark + 3, landing on 3 to 5.
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord+%d WHERE sb_prnord>=%d AND sb_prnord<%d", t.c_str(),
                               size, target, b);
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord-%d WHERE sb_prnord>=%d", t.c_str(),
                               kPark + b - target, kPark);
    }
    return ok && unit.Commit();
}

bool MakeRoomForRecords(const LinkingContext& c, int atId, int count) {
    const std::wstring t = c.Table();
    const int p = c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", t.c_str(), atId);
    if (p < 0 || count <= 0) return false;
    // The ids move in two steps by way of a distant range, so no shifted id meets one that has not
    // moved yet. With atId 10 and count 3, id 10 becomes 10010002 and then 13. The lowest parked
    // id is atId + kPark + count, so the bound atId + kPark + 1 catches the whole block, count
    // being at least 1.
    constexpr int kPark = 9999999;
    KTransaction unit(*c.db, KTransaction::Savepoint);
    bool ok = c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord+%d WHERE sb_prnord>=%d", t.c_str(), count, p) &&
              c.db->ExecF(L"UPDATE %s SET sb_fuid=sb_fuid+%d WHERE sb_fuid>=%d", t.c_str(), count, atId) &&
              c.db->ExecF(L"UPDATE %s SET sb_detail=sb_detail+%d WHERE sb_detail>=%d", t.c_str(), count, atId) &&
              c.db->ExecF(L"UPDATE %s SET sb_id=sb_id+%d WHERE sb_id>=%d", t.c_str(), kPark + count, atId) &&
              c.db->ExecF(L"UPDATE %s SET sb_id=sb_id-%d WHERE sb_id>=%d", t.c_str(), kPark, atId + kPark + 1);
    if (ok && !c.oldLineageArrangement)
        ok = c.db->ExecF(L"UPDATE [tblShiXi] SET sx_zhi=sx_zhi+%d WHERE sx_zhi>=%d", count, atId) &&
             c.db->ExecF(L"UPDATE [tblShiXi] SET sx_yi=sx_yi+%d WHERE sx_yi>=%d", count, atId);
    if (ok && c.hasOldLineages)
        ok = c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_zhi=sx_zhi+%d WHERE sx_zhi>=%d", count, atId);
    return ok && unit.Commit();
}

namespace {

// Works down from a father whose own row is already settled. Each child gets a generation and a
// lineage again, and a child for whom nothing changed ends the walk on that branch.
bool PropagateLineageFrom(const LinkingContext& c, int fatherGeneration, int fatherId, KBusyWnd* busy, int depth) {
    // Every pass down a circle of fathers changes the generations again: a
    // bounded depth ends it.
    if (depth > kMaxAncestorWalk) return false;
    struct Child {
        int id, lineage, base, generation, code;
    };
    std::vector<Child> children;
    {
        BoundQuery q(*c.db, L"SELECT sb_id, %s, sb_shizu, sb_shi, sb_bei FROM %s WHERE sb_fuid=?1", c.LineageColumn(),
                     c.Table().c_str());
        q.Bind(1, fatherId);
        while (q.Next()) children.push_back({q.Int(0), q.Int(1), q.Int(2), q.Int(3), q.Int(4)});
        // The loop ends in the same way on the last row and on an error; Ok tells them apart, so a
        // partly read list of children is not taken for the full one.
        if (!q.Ok()) return false;
    }
    for (const Child& child : children) {
        if (busy && busy->IsCancelled()) return false;
        const int generation = fatherGeneration + RelationGenerationStep(child.code);
        // The child's generation first: the lineage rule reads it.
        if (!c.db->ExecF(L"UPDATE %s SET sb_shi=%d WHERE sb_id=%d", c.Table().c_str(), generation, child.id))
            return false;
        // A copy goes into the lookup, so the result can be compared with the stored value below.
        int base = child.base;
        const int lineage = FindOrCreatePersonLineage(c, generation, child.id, base, 0);
        if (lineage <= 0) return false;
        if (lineage == child.lineage && base == child.base && generation == child.generation) continue;
        if (!c.oldLineageArrangement && lineage != child.lineage &&
            !(c.db->ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", child.lineage) &&
              c.db->ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage)))
            return false;
        // The order matters: the child's row moves first, then his descendants, and only then is
        // the old lineage tested for being empty. Tested earlier, it would still hold descendants
        // about to leave.
        if (!c.db->ExecF(L"UPDATE %s SET %s=%d, sb_shizu=%d WHERE sb_id=%d", c.Table().c_str(), c.LineageColumn(),
                         lineage, base, child.id) ||
            !PropagateLineageFrom(c, generation, child.id, busy, depth + 1) ||
            !DeleteEmptyLineages(c, -1, child.lineage))
            return false;
    }
    return true;
}

}  // namespace

bool PropagateLineage(const LinkingContext& c, int fatherGeneration, int fatherId, KBusyWnd* busy) {
    return PropagateLineageFrom(c, fatherGeneration, fatherId, busy, 0);
}

// Moves the children who are still in lineage from, and their descendants, over to lineage to. A
// child in some other lineage is not selected, so the walk does not go on below him. The caller
// starts with depth 0 and settles the father's own row himself.
bool PropagateOldLineage(const LinkingContext& c, int depth, int fatherId, int from, int to) {
    if (depth > kMaxAncestorWalk) return false;
    std::vector<int> ids;
    {
        BoundQuery q(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1 AND sb_yxid=?2", c.Table().c_str());
        q.Bind(1, fatherId).Bind(2, from);
        while (q.Next()) ids.push_back(q.Int(0));
        if (!q.Ok()) return false;
    }
    for (int id : ids) {
        const bool moved =
            c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", from) &&
            c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", to) &&
            (c.oldLineageArrangement
                 ? c.db->ExecF(L"UPDATE %s SET sb_yxid=%d, sb_shizu=%d WHERE sb_id=%d", c.Table().c_str(), to, to, id)
                 : c.db->ExecF(L"UPDATE %s SET sb_yxid=%d WHERE sb_id=%d", c.Table().c_str(), to, id));
        // Tested after every branch, so the row of from disappears once its last member has left.
        if (!moved || !PropagateOldLineage(c, depth + 1, id, from, to) || !DeleteEmptyLineages(c, from, -1))
            return false;
    }
    return true;
}
