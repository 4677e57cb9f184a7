/*
 * Checks a whole volume against the numbered invariants and returns the violations as texts,
 * changing nothing in the database. The person table is read once into memory, and the checks of
 * fathers, child counts, cycles, print order and generations work on that copy through an index
 * from id to position. The lineage tables are then compared with the same persons. Faults gathers
 * the findings and limits their number, so one broken table does not flood the result.
 */
#include "textengine/VolumeInvariants.h"

#include "framework/KDatabase.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LinkingContext.h"
#include "textengine/BoundQuery.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

// Keeps the first five texts of each kind and counts the rest: seven faults of one kind give five
// texts and a line "2 more".
class Faults {
public:
    void Add(const std::wstring& kind, const std::wstring& text) {
        if (++m_counts[kind] <= 5) m_list.push_back(kind + L": " + text);
    }
    // Appends the "more" lines to the stored list itself, so it is meant to be called once, at the
    // end of a check.
    std::vector<std::wstring> Take() {
        for (const auto& [kind, count] : m_counts)
            if (count > 5) m_list.push_back(kind + L": " + std::to_wstring(count - 5) + L" more");
        return m_list;
    }

private:
    std::vector<std::wstring> m_list;
    std::map<std::wstring, int> m_counts;
};

std::wstring N(int v) { return std::to_wstring(v); }

struct Person {
    int id, father, order, children, lineage, oldLineage, generation, code;
};

// Compares one lineage table with the persons, who name their lineage by the old or the new column
// as byOld says. The column name serves the messages alone.
void CheckLineageTable(const LinkingContext& c, const wchar_t* lineageTable, const wchar_t* column,
                       const std::vector<Person>& persons, bool byOld, Faults& faults) {
    std::unordered_map<int, int> members;
    for (const Person& p : persons) {
        const int l = byOld ? p.oldLineage : p.lineage;
        // Zero and negative lineages are not counted here; the caller reports them as "no
        // lineage".
        if (l > 0) ++members[l];
    }
    std::unordered_map<int, bool> isPerson;
    for (const Person& p : persons) isPerson[p.id] = true;
    BoundQuery q(*c.db, L"SELECT sx_id, sx_zhi, sx_yi, sx_peoples, sx_prnord FROM %s", lineageTable);
    std::unordered_map<int, bool> exists;
    std::vector<int> orders;
    while (q.Next()) {
        const int id = q.Int(0), head = q.Int(1), kind = q.Int(2), peoples = q.Int(3), order = q.Int(4);
        exists[id] = true;
        if (order >= 1) orders.push_back(order);
        // Catalogue rows have already been entered in exists and orders at this point: they take
        // part in the numbering but have no member count to compare. Moving this line up would
        // make their positions look like gaps.
        if (kind < -1) continue;  // the front matter's catalogue rows
        const auto m = members.find(id);
        const int count = m == members.end() ? 0 : m->second;
        const bool headHere = kind == -1 && isPerson.count(head) > 0;
        // An automatic lineage (sx_yi >= 0) counts its members even when it
        // has none left: a stale count there is a fault too.
        const bool automatic = kind >= 0;
        // A founded lineage without members is compared only if its head is a stored person;
        // otherwise its count is left alone.
        if ((count > 0 || headHere || automatic) && peoples != count)
            faults.Add(std::wstring(lineageTable) + L" sx_peoples",
                       L"lineage " + N(id) + L" counts " + N(peoples) + L", " + N(count) + L" persons name it");
    }
    for (const auto& [lineage, count] : members)
        if (!exists.count(lineage))
            faults.Add(std::wstring(column) + L" names no lineage", N(count) + L" persons name lineage " + N(lineage));
    // Once sorted, n distinct orders without gaps must read 1, 2, 3 and so on. With 1, 2, 2, 4 the
    // third place holds 2, which is reported.
    std::sort(orders.begin(), orders.end());
    for (size_t i = 0; i < orders.size(); ++i)
        if (orders[i] != static_cast<int>(i) + 1) {
            faults.Add(std::wstring(lineageTable) + L" sx_prnord",
                       L"position " + N(static_cast<int>(i) + 1) + L" holds " + N(orders[i]));
            // One gap shifts all later positions, so the first deviation is enough.
            break;
        }
}

}  // namespace

std::vector<std::wstring> CheckVolumeInvariants(const LinkingContext& c) {
    Faults faults;
    std::vector<Person> persons;
    {
        BoundQuery q(*c.db, L"SELECT sb_id, sb_fuid, sb_prnord, sb_children, sb_sxid, sb_yxid, sb_shi, sb_bei FROM %s",
                     c.Table().c_str());
        while (q.Next())
            persons.push_back({q.Int(0), q.Int(1), q.Int(2), q.Int(3), q.Int(4), q.Int(5), q.Int(6), q.Int(7)});
        // A failed read must end the check here: an incomplete list would report fathers as not
        // stored and child counts as wrong.
        if (!q.Ok()) {
            faults.Add(L"person table", L"cannot be read");
            return faults.Take();
        }
    }
    // Maps a person's id to his place in persons; the later checks use it to find fathers.
    std::unordered_map<int, size_t> index;
    for (size_t i = 0; i < persons.size(); ++i) index[persons[i].id] = i;

    // 3 and 5.
    std::unordered_map<int, int> children;
    for (const Person& p : persons) {
        if (p.father == -1) continue;
        if (!index.count(p.father))
            faults.Add(L"sb_fuid", L"person " + N(p.id) + L" names father " + N(p.father) + L", who is not stored");
        else
            ++children[p.father];
    }
    // Children are counted from the fathers they name, so a person nobody names must have 0
    // stored.
    for (const Person& p : persons) {
        const int count = children.count(p.id) ? children[p.id] : 0;
        if (p.children != count)
            faults.Add(L"sb_children",
                       L"person " + N(p.id) + L" counts " + N(p.children) + L", " + N(count) + L" name him father");
    }
    // 4: every walk up ends; a walk longer than the table has a cycle.
    std::vector<int> state(persons.size(), 0);  // 0 unknown, 1 on the walk, 2 ends
    // Follows the fathers upward from each person until a root, a person already settled or one of
    // the same walk is met. Nobody is walked through twice, which keeps the effort linear.
    for (size_t start = 0; start < persons.size(); ++start) {
        std::vector<size_t> walk;
        size_t i = start;
        bool cycle = false;
        while (state[i] == 0) {
            state[i] = 1;
            walk.push_back(i);
            const auto f = index.find(persons[i].father);
            if (persons[i].father == -1 || f == index.end()) break;
            i = f->second;
            // State 1 can only come from the current walk, since finished walks are set to 2. If A
            // names B and B names A, the walk from A comes back to A and reports him; a person who
            // names himself is caught at once.
            if (state[i] == 1) {
                cycle = true;
                break;
            }
        }
        if (cycle) faults.Add(L"ancestry", L"person " + N(persons[i].id) + L" is his own ancestor");
        // Also done after a cycle, so that it is reported once and not again for each person in it
        // or below it.
        for (size_t w : walk) state[w] = 2;
    }
    // 1 and 2.
    std::vector<size_t> byOrder(persons.size());
    for (size_t i = 0; i < persons.size(); ++i) byOrder[i] = i;
    std::sort(byOrder.begin(), byOrder.end(), [&](size_t a, size_t b) { return persons[a].order < persons[b].order; });
    // As with the lineage tables, only the first wrong position is reported.
    for (size_t k = 0; k < byOrder.size(); ++k)
        if (persons[byOrder[k]].order != static_cast<int>(k) + 1) {
            faults.Add(L"sb_prnord", L"position " + N(static_cast<int>(k) + 1) + L" holds " +
                                         N(persons[byOrder[k]].order) + L" (person " + N(persons[byOrder[k]].id) +
                                         L")");
            break;
        }
    std::vector<int> path;  // the ancestors of the person just read, in print order
    for (size_t k = 0; k < byOrder.size(); ++k) {
        const Person& p = persons[byOrder[k]];
        // A father who is not stored was reported above; here the person counts as a root, so that
        // the same error does not show up as a wrong order too.
        const bool root = p.father == -1 || !index.count(p.father);
        if (root) {
            path.assign(1, p.id);
            continue;
        }
        while (!path.empty() && path.back() != p.father) path.pop_back();
        if (path.empty()) {
            faults.Add(L"depth-first order", L"person " + N(p.id) + L" (print order " + N(p.order) +
                                                 L") does not stand in his father " + N(p.father) + L"'s block");
            // The path starts anew with him, so that descendants directly behind him are still
            // matched against their father.
            path.assign(1, p.id);
            continue;
        }
        path.push_back(p.id);
    }
    // 8: a child stands the step of his relation below his father, except in
    // the first generation of a founded lineage, whose start the lineage
    // manager may set (更改世数).
    std::unordered_map<int, int> foundedStart;
    {
        BoundQuery q(*c.db, L"SELECT sx_id, sx_shi FROM %s WHERE sx_yi=-1", c.LineageTable());
        while (q.Next()) foundedStart[q.Int(0)] = q.Int(1);
    }
    for (const Person& p : persons) {
        const auto f = index.find(p.father);
        if (p.father == -1 || f == index.end()) continue;
        const auto start = foundedStart.find(c.UsesOldLineageColumn() ? p.oldLineage : p.lineage);
        // The exemption holds only when the generation equals the set start; other members are
        // measured against their fathers.
        if (start != foundedStart.end() && start->second == p.generation) continue;
        // With the father in generation 5, relation 91 has step 2 and expects 7, while a step of 1
        // expects 6.
        const int expected = persons[f->second].generation + RelationGenerationStep(p.code);
        if (p.generation != expected)
            faults.Add(L"generation", L"person " + N(p.id) + L" (relation " + N(p.code) + L") stands in generation " +
                                          N(p.generation) + L", his father " + N(p.father) + L" in " +
                                          N(persons[f->second].generation));
    }
    // 9: every person names a lineage of the open genealogy's set.
    for (const Person& p : persons) {
        const int lineage = c.UsesOldLineageColumn() ? p.oldLineage : p.lineage;
        if (lineage <= 0) faults.Add(L"no lineage", L"person " + N(p.id) + L" names lineage " + N(lineage));
    }
    // 6 and 7.
    if (!c.UsesOldLineageColumn()) CheckLineageTable(c, L"[tblShiXi]", L"sb_sxid", persons, false, faults);
    if (c.hasOldLineages) CheckLineageTable(c, L"[tblYuanXi]", L"sb_yxid", persons, true, faults);
    return faults.Take();
}

std::wstring JoinInvariantFaults(const std::vector<std::wstring>& faults) {
    std::wstring all;
    for (const std::wstring& f : faults) all += f + L"\n";
    return all;
}
