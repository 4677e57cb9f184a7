/*
 * Hangs detached roots, persons with sb_fuid and sb_bei both -1, under fathers found from their
 * father text. DetachedLineages lists lineages that have such roots, ComputeJoinCandidates groups
 * possible fathers by the lineage they stand in, and JoinDetachedLineage puts every root of a
 * lineage under its match in one group. BindRootToFather does the same for one chosen pair. Both
 * go through Bind inside a savepoint, so a join is complete or leaves nothing behind.
 */
#include "lineage/LineageJoin.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "lineage/LineageLabels.h"
#include "textengine/BoundQuery.h"
#include "textengine/FatherLinking.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/PrintOrder.h"
#include "textengine/RelationCodes.h"
#include "lineage/PersonDeletion.h"

#include <cwchar>
#include <unordered_set>

namespace {

// A root's record as the father search reads it, with its father text
// split at the relation word: the words before it ("\" removed), the code.
struct Root {
    int id = 0;
    int printOrder = 0;
    PersonRecord record;
    bool hasRelation = false;
};

// On false the record is left as it was. On success sb_fu keeps only the part before the relation
// word, without backslashes: "A\B" becomes "AB".
bool SplitFatherText(PersonRecord& r) {
    int index = -1;
    const std::wstring text = r.sb_fu.GetString();
    const int at = FindRelationKeyword(text.c_str(), &index);
    if (at < 0) return false;
    std::wstring father = text.substr(0, static_cast<size_t>(at));
    std::erase(father, L'\\');
    r.sb_fu = father.c_str();
    r.sb_bei = RelationKeywordAt(index).code;
    r.sb_bx = IsDetailElsewhereEntry(r) ? 1 : 0;
    return true;
}

// Reads seven columns by position, so the SELECTs in RootsOf and BindRootToFather have to keep the
// same order.
Root ReadRoot(const LinkingContext& c, BoundQuery& q) {
    Root root;
    root.id = q.Int(0);
    root.record.sb_id = root.id;
    root.record.sb_min = q.Text(1).c_str();
    root.record.sb_fu = q.Text(2).c_str();
    root.record.sb_shi = static_cast<std::int16_t>(q.Int(3));
    root.printOrder = q.Int(4);
    root.record.sb_sxid = q.Int(5);
    root.record.sb_yxid = q.Int(6);
    root.record.sb_bei = -1;
    root.hasRelation = SplitFatherText(root.record);
    (void)c;
    return root;
}

// All rows are read into a vector before the caller acts on them, so the binds do not write under
// this open query.
std::vector<Root> RootsOf(const LinkingContext& c, int lineage, bool inPrintOrder) {
    std::vector<Root> roots;
    BoundQuery q(*c.db,
                 L"SELECT sb_id,sb_min,sb_fu,sb_shi,sb_prnord,sb_sxid,sb_yxid FROM %s WHERE sb_fuid=-1 AND %s=?1 AND "
                 L"sb_bei=-1%s",
                 c.Table().c_str(), c.LineageColumn(), inPrintOrder ? L" ORDER BY sb_prnord" : L"");
    q.Bind(1, lineage);
    while (q.Next()) roots.push_back(ReadRoot(c, q));
    return roots;
}

std::wstring Plain(const KString& name) {
    KString out;
    return StripHonorificSuffix(out, name).GetString();
}

std::wstring Shown(const KString& name) {
    KString out;
    return DisplayName(out, name).GetString();
}

// Whether person stands below ancestor (a bounded walk up the fathers).
bool IsDescendant(const LinkingContext& c, int person, int ancestor) {
    // The set ends the walk if the father links form a ring; a missing row gives -1 and ends it
    // too. Person and ancestor being equal counts as true, so a root cannot be bound to itself.
    std::unordered_set<int> seen;
    for (int at = person; at > 0 && seen.insert(at).second;) {
        if (at == ancestor) return true;
        at = c.db->QueryIntF(L"SELECT IFNULL((SELECT sb_fuid FROM %s WHERE sb_id=%d),-1)", c.Table().c_str(), at);
    }
    return false;
}

// Steps of one bind inside the caller's unit.
bool Bind(const LinkingContext& c, Root& root, int father, std::wstring* warning) {
    // Refusals by the relation or rank check and failed statements leave *warning empty, so
    // callers must go by the return value.
    warning->clear();
    if (!root.hasRelation) {
        *warning = L"无法从父名及父子关系中分析出辈份信息，强制衔接失败！";
        return false;
    }
    if (IsDescendant(c, father, root.id)) {
        *warning = L"要绑定的父辈是该记录自己的后代，无法衔接！";
        return false;
    }
    PersonRecord& r = root.record;
    if (r.sb_bei < 100 || r.sb_bei > 199) SyncHonorificSuffixes(c, father, r.sb_fu, r.sb_min);
    const std::wstring plain = Plain(r.sb_min);
    short code = r.sb_bei;
    if (ResolveRelationFromFather(c, father, plain.c_str(), &code) != 0) return false;
    if (!CheckSiblingRank(c, father, KString(plain.c_str()), &code)) return false;
    KDatabase& db = *c.db;
    const std::wstring t = c.Table();
    // With plain "AB" the children AB, ABG and ABGZ count as the same name, ABC does not: rtrim
    // removes only G and Z, and nothing may be left after that.
    BoundQuery existing(db,
                        L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND substr(sb_min,1,length(?2))=?2 AND "
                        L"rtrim(substr(sb_min,length(?2)+1),'GZ')=''",
                        t.c_str());
    existing.Bind(1, father).Bind(2, plain);
    if (!existing.Next()) return false;
    if (existing.Int(0) > 0) {
        *warning = L"要绑定的记录【" + Shown(r.sb_min) + L"】已经在父辈【" + Shown(r.sb_fu) + L"】名下存在！";
        return false;
    }
    // The branch moves into the father's place of the print order.
    const int target = NextChildPrintOrder(c, father, code);
    // The place is taken and the branch moved before sb_fuid is written, so the root does not yet
    // count among the father's children.
    if (target <= 0 || !MoveSubtreePrintOrder(c, root.id, target)) return false;
    BoundQuery write(db, L"UPDATE %s SET sb_min=?1,sb_fu=?2,sb_fuid=?3,sb_bei=?4,sb_bx=?5 WHERE sb_id=?6", t.c_str());
    write.Bind(1, r.sb_min.GetString()).Bind(2, r.sb_fu.GetString()).Bind(3, father).Bind(4, code);
    write.Bind(5, r.sb_bx).Bind(6, root.id);
    return write.Run() && db.ExecF(L"UPDATE %s SET sb_children=sb_children+1 WHERE sb_id=%d", t.c_str(), father);
}

}  // namespace

std::vector<std::pair<int, std::wstring>> DetachedLineages(const LinkingContext& c) {
    std::vector<std::pair<int, std::wstring>> lineages;
    // With firstGeneration 1 a root of generation 2 makes its lineage appear, one of generation 1
    // does not. Lineage 1 is never listed.
    BoundQuery q(*c.db,
                 L"SELECT l.sx_id,l.sx_book,l.sx_shi,l.sx_name FROM %s l WHERE l.sx_id IN (SELECT DISTINCT %s FROM %s "
                 L"WHERE sb_fuid=-1 AND sb_bei=-1 AND %s<>1 AND sb_shi>%d) ORDER BY l.sx_book,l.sx_prnord",
                 c.LineageTable(), c.LineageColumn(), c.Table().c_str(), c.LineageColumn(), c.firstGeneration);
    while (q.Next())
        lineages.push_back({q.Int(0), FormatLineageLabel(*c.db, c.Layout(), q.Int(1), q.Int(2), q.Text(3))});
    return lineages;
}

std::vector<std::unique_ptr<JoinCandidateGroup>> ComputeJoinCandidates(const LinkingContext& c, int lineage,
                                                                       int* rootCount) {
    std::vector<std::unique_ptr<JoinCandidateGroup>> groups;
    // Points at objects owned by groups; they stay where they are when that vector grows.
    std::map<int, JoinCandidateGroup*> byLineage;
    std::vector<Root> roots = RootsOf(c, lineage, true);
    *rootCount = static_cast<int>(roots.size());
    KDatabase& db = *c.db;
    for (Root& root : roots) {
        if (!root.hasRelation) continue;
        std::vector<FatherCandidate> rows;
        // A positive result is the one father found, 0 means the choices are in rows, and a
        // negative result gives this root no candidate.
        const int single = FindPersonCandidates(c, &root.record, rows, -1, -1, false, 0, 0);
        std::vector<int> candidates;
        if (single > 0)
            candidates.push_back(single);
        else if (single == 0)
            for (const FatherCandidate& row : rows) candidates.push_back(row.id);
        const std::wstring name = Plain(root.record.sb_min);
        for (int candidate : candidates) {
            if (candidate == root.id) continue;
            BoundQuery q(db, L"SELECT %s,sb_prnord FROM %s WHERE sb_id=?1", c.LineageColumn(), c.Table().c_str());
            q.Bind(1, candidate);
            if (!q.Next()) continue;
            const int candidateLineage = q.Int(0), order = q.Int(1);
            auto found = byLineage.find(candidateLineage);
            if (found == byLineage.end()) {
                BoundQuery row(db, L"SELECT sx_book,sx_shi,sx_name FROM %s WHERE sx_id=?1", c.LineageTable());
                row.Bind(1, candidateLineage);
                if (!row.Next()) continue;
                auto group = std::make_unique<JoinCandidateGroup>();
                group->lineageId = candidateLineage;
                group->label = FormatLineageLabel(db, c.Layout(), row.Int(0), row.Int(1), row.Text(2));
                group->lastPrintOrder = order;
                group->names.push_back(name);
                group->matches[root.id] = candidate;
                byLineage[candidateLineage] = group.get();
                groups.push_back(std::move(group));
                continue;
            }
            JoinCandidateGroup& group = *found->second;
            // Roots arrive in print order, and a group takes only fathers that do not step back.
            // With the last father at 40 and names {A}: a father at 30 is refused, root B at 40 is
            // added, a second A at 40 is refused, and A at 55 is taken after names is cleared. So
            // names covers only the latest father's place.
            if (order < group.lastPrintOrder || group.matches.count(root.id)) continue;
            const bool named = std::find(group.names.begin(), group.names.end(), name) != group.names.end();
            if (order == group.lastPrintOrder && named) continue;
            if (order > group.lastPrintOrder) group.names.clear();
            group.lastPrintOrder = order;
            group.names.push_back(name);
            group.matches[root.id] = candidate;
        }
    }
    // Roots without a relation word are in *rootCount but never in matches, so a single one rules
    // out a full match.
    for (auto& group : groups) group->fullMatch = static_cast<int>(group->matches.size()) == *rootCount;
    return groups;
}

std::wstring MatchRateText(const JoinCandidateGroup& group, int roots) {
    // 2 of 3 roots give 200 / 3 = 66% and one unmatched. The division rounds down, so 100% appears
    // only when every root has a match; no roots gives 0%.
    const int m = static_cast<int>(group.matches.size());
    KString text;
    text.Format(L"【匹配率: %u%%】", static_cast<unsigned>(roots > 0 ? m * 100 / roots : 0));
    std::wstring shown = text.GetString();
    if (m < roots) {
        text.Format(L"<%u条记录未匹配>", static_cast<unsigned>(roots - m));
        shown += text.GetString();
    }
    return shown;
}

bool JoinDetachedLineage(const LinkingContext& c, int lineage, const JoinCandidateGroup& group, std::wstring* warning) {
    warning->clear();
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen()) return false;
    // A root with no match or no relation word fails the whole join, so only a group that covers
    // all roots can go through. Bind is not reached for such a root and the warning stays empty.
    for (Root& root : RootsOf(c, lineage, false)) {
        const auto match = group.matches.find(root.id);
        if (match == group.matches.end() || !root.hasRelation || !Bind(c, root, match->second, warning)) {
            unit.Rollback();
            return false;
        }
    }
    return unit.Commit();
}

bool BindRootToFather(const LinkingContext& c, int rootId, int fatherId, std::wstring* warning) {
    warning->clear();
    BoundQuery q(*c.db, L"SELECT sb_id,sb_min,sb_fu,sb_shi,sb_prnord,sb_sxid,sb_yxid FROM %s WHERE sb_id=?1",
                 c.Table().c_str());
    q.Bind(1, rootId);
    if (!q.Next()) return false;
    Root root = ReadRoot(c, q);
    KTransaction unit(*c.db, KTransaction::Savepoint);
    // Bind moves the branch in the print order before it writes the row, so a failure after that
    // needs the rollback.
    if (!unit.IsOpen() || !Bind(c, root, fatherId, warning)) {
        unit.Rollback();
        return false;
    }
    return unit.Commit();
}
