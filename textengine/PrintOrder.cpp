/*
 * Decides where persons stand in print order, a depth-first sequence in which a father comes
 * before his descendants. A single insert asks NextChildPrintOrder for its number. A
 * PersonInsertBatch instead hands out numbers at the end of the table, answers name searches from
 * memory, and has Finish call RenumberPrintOrders to work out the final places in one pass. Both
 * ways place a child among his siblings by the same rule on sb_bei, so a change to one needs the
 * same change in the other.
 */
#include "textengine/PrintOrder.h"

#include "framework/KDatabase.h"
#include "textengine/DetailRecords.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/BoundQuery.h"
#include "textengine/ChildListIndex.h"
#include "textengine/detail/StatementCache.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <unordered_map>

// Follows the child with the largest order down from level to level. A person at 5 with children
// at 6 and 9, the latter with a child at 10, gives 10. This holds only while the orders are
// depth-first.
int LastPrintOrderOfSubtree(const LinkingContext& c, int personId) {
    BoundQuery self(*c.db, L"SELECT sb_prnord FROM %s WHERE sb_id=?1", c.Table().c_str());
    self.Bind(1, personId);
    // A person who isn't in the table counts as 0.
    int last = self.Next() ? self.Int(0) : 0;
    BoundQuery child(*c.db, L"SELECT sb_id, sb_prnord FROM %s WHERE sb_fuid=?1 ORDER BY sb_prnord DESC LIMIT 1",
                     c.Table().c_str());
    int id = personId;
    for (int steps = 0; steps < kMaxAncestorWalk; ++steps) {
        child.Reset();
        child.Bind(1, id);
        // Going on only while the order grows also ends the walk on a father cycle; the step limit
        // bounds it in any case.
        if (!child.Next() || child.Int(1) <= last) break;
        id = child.Int(0);
        last = child.Int(1);
    }
    return last;
}

int NextChildPrintOrder(const LinkingContext& c, int fatherId, int code) {
    const std::wstring table = c.Table();
    // A person without a father goes after everyone in the table.
    if (fatherId == -1) {
        const int max = c.db->QueryIntF(L"SELECT IFNULL(MAX(sb_prnord),0) FROM %s", table.c_str());
        return (max < 0 ? 0 : max) + 1;
    }
    // The family-tree mode ignores the code and puts the child after the father's whole subtree.
    if (!c.familyTreeMode) {
        BoundQuery q(*c.db,
                     L"SELECT sb_bei, sb_prnord FROM %s WHERE sb_fuid=?1 AND sb_bei>=?2 "
                     L"ORDER BY sb_bei, sb_prnord LIMIT 1",
                     table.c_str());
        q.Bind(1, fatherId).Bind(2, code);
        if (q.Next()) {
            // With siblings of codes 1, 2 and 4, a new 3 gets the order that 4 holds now. That
            // number is taken, so the rows from there on have to move before it is unique.
            if (q.Int(0) != code) return q.Int(1);  // the new child takes its place
            // After the whole subtree of the newest child of that code.
            BoundQuery same(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1 AND sb_bei=?2 ORDER BY sb_id DESC LIMIT 1",
                            table.c_str());
            same.Bind(1, fatherId).Bind(2, code);
            if (same.Next()) return LastPrintOrderOfSubtree(c, same.Int(0)) + 1;
        }
    }
    // Reached outside the family-tree mode when no sibling has this code or a higher one.
    return LastPrintOrderOfSubtree(c, fatherId) + 1;
}

// ---- the batch ---------------------------------------------------------------------

PersonInsertBatch::PersonInsertBatch(LinkingContext& context)
    : m_context(context), m_statements(std::make_unique<StatementCache>(*context.db)) {
    // The orders in the table are read once; from here on Append counts in memory.
    const int max = context.db->QueryIntF(L"SELECT IFNULL(MAX(sb_prnord),0) FROM %s", context.Table().c_str());
    m_next = max < 0 ? 0 : max;
    BoundQuery q(*context.db,
                 L"SELECT sb_min1,sb_min2,sb_min3,sb_zihao1,sb_zihao2,sb_zihao3,sb_hangji,sb_hao1,sb_hao2,"
                 L"sb_hao3 FROM %s",
                 context.Table().c_str());
    while (q.Next())
        for (int i = 0; i < 10; ++i)
            if (!q.Text(i).empty()) m_furtherNames.insert(q.Text(i));
    BoundQuery summaries(*context.db, L"SELECT sb_min FROM %s WHERE sb_bx<>0", context.Table().c_str());
    while (summaries.Next()) m_summaryNames.insert(summaries.Text(0));
    m_lists = std::make_unique<ChildListIndex>(*context.db, std::wstring(context.table.GetString()), context.Table());
    // Comes last, so that an exception in the steps above can't leave the context pointing at an
    // unfinished batch.
    context.batch = this;
}

PersonInsertBatch::~PersonInsertBatch() {
    // Finish may have cleared the pointer already, or another batch may have taken its place.
    if (m_context.batch == this) m_context.batch = nullptr;
}

bool PersonInsertBatch::FindListingFathers(const std::vector<std::wstring>& names, const std::wstring& columns,
                                           const std::wstring& text, std::vector<int>& ids) {
    // After Finish the index is gone: the result is false and ids is emptied.
    if (!m_lists) {
        ids.clear();
        return false;
    }
    return m_lists->Find(names, columns, text, ids);
}

// With 40 as the largest order the next persons get 41 and 42. These numbers only keep the order
// of arrival until Finish.
int PersonInsertBatch::Append() { return ++m_next; }

bool PersonInsertBatch::HasFurtherName(const std::wstring& name) const { return m_furtherNames.count(name) > 0; }

bool PersonInsertBatch::HasSummaryEntryName(const std::wstring& name) const { return m_summaryNames.count(name) > 0; }

// Has to be called for each row stored during the batch, or later searches miss it. The ten fields
// are the columns the constructor reads, and the two lists must stay alike.
void PersonInsertBatch::AddStoredNames(const PersonRecord& r) {
    if (r.sb_bx != 0) m_summaryNames.insert(Wide(r.sb_min));
    for (const KString* s : {&r.sb_min1, &r.sb_min2, &r.sb_min3, &r.sb_zihao1, &r.sb_zihao2, &r.sb_zihao3, &r.sb_hangji,
                             &r.sb_hao1, &r.sb_hao2, &r.sb_hao3})
        if (!s->IsEmpty()) m_furtherNames.insert(Wide(*s));
    if (m_lists) m_lists->Add(r);
}

bool PersonInsertBatch::Finish() {
    m_context.batch = nullptr;
    // The renumbering writes print orders only: no search follows.
    m_lists.reset();
    if (m_finished) return true;
    m_finished = true;
    return RenumberPrintOrders(m_context);
}

// Opens no transaction of its own: after a false result the updates already made stand unless the
// caller rolls them back.
bool RenumberPrintOrders(const LinkingContext& context) {
    const LinkingContext& m_context = context;
    struct Person {
        int id, father, code, order;
    };
    std::vector<Person> persons;
    {
        BoundQuery q(*m_context.db, L"SELECT sb_id, sb_fuid, sb_bei, sb_prnord FROM %s ORDER BY sb_prnord, sb_id",
                     m_context.Table().c_str());
        while (q.Next()) persons.push_back({q.Int(0), q.Int(1), q.Int(2), q.Int(3)});
        // A read that broke off looks like the end of the rows; numbering only part of the persons
        // would mix new orders with old ones.
        if (!q.Ok()) return false;
    }
    std::unordered_map<int, size_t> index;
    for (size_t i = 0; i < persons.size(); ++i) index[persons[i].id] = i;
    // Every father's children in print order: the persons in print order
    // arrive as the old ones stood, each new one (appended, so after them in
    // id order) placed among his siblings by the rule of NextChildPrintOrder.
    std::unordered_map<int, std::vector<size_t>> children;
    std::vector<size_t> roots;
    const bool tree = m_context.familyTreeMode;
    for (size_t i = 0; i < persons.size(); ++i) {
        const Person& p = persons[i];
        const auto father = index.find(p.father);
        // A father missing from the table, or a person who is his own father, makes a root just as
        // -1 does.
        if (p.father == -1 || father == index.end() || p.father == p.id) {
            roots.push_back(i);
            continue;
        }
        std::vector<size_t>& siblings = children[p.father];
        if (tree) {
            siblings.push_back(i);
            continue;
        }
        size_t at = siblings.size();
        // The siblings' size stands for none found. The strict comparison keeps the first of
        // several with the same code.
        size_t lowest = siblings.size();
        for (size_t k = 0; k < siblings.size(); ++k) {
            const Person& s = persons[siblings[k]];
            if (s.code >= p.code && (lowest == siblings.size() || s.code < persons[siblings[lowest]].code)) lowest = k;
        }
        if (lowest != siblings.size()) {
            if (persons[siblings[lowest]].code != p.code) {
                // Codes 1, 2, 4 and a new 3 give 1, 2, 3, 4: the new child goes in front of the
                // lowest higher code.
                at = lowest;
            } else {
                // Among equal codes the newest is the one with the highest id, and the new child
                // goes directly after him.
                size_t newest = lowest;
                for (size_t k = 0; k < siblings.size(); ++k)
                    if (persons[siblings[k]].code == p.code && persons[siblings[k]].id > persons[siblings[newest]].id)
                        newest = k;
                at = newest + 1;
            }
        }
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    // Depth-first from the roots; a person on a father cycle is reached from none
    // and keeps his place after the others.
    std::vector<int> order(persons.size(), 0);
    std::vector<bool> placed(persons.size(), false);
    int next = 0;
    std::vector<size_t> stack;
    const auto visit = [&](size_t root) {
        stack.assign(1, root);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            // On a father cycle a person can be pushed again; this check ends the loop and keeps
            // his first number.
            if (placed[i]) continue;
            placed[i] = true;
            order[i] = ++next;
            const auto kids = children.find(persons[i].id);
            // Pushed in reverse, so the first child is popped first and his whole subtree is
            // numbered before his brother. A father with children 甲 and 乙, where 甲 has a son,
            // gives father 1, 甲 2, the son 3, 乙 4.
            if (kids != children.end())
                for (auto k = kids->second.rbegin(); k != kids->second.rend(); ++k) stack.push_back(*k);
        }
    };
    for (size_t r : roots) visit(r);
    for (size_t i = 0; i < persons.size(); ++i)
        if (!placed[i]) visit(i);
    BoundQuery update(*m_context.db, L"UPDATE %s SET sb_prnord=?1 WHERE sb_id=?2", m_context.Table().c_str());
    for (size_t i = 0; i < persons.size(); ++i) {
        // Rows already at their place aren't written, so a table in order causes no updates.
        if (order[i] == persons[i].order) continue;
        update.Bind(1, order[i]).Bind(2, persons[i].id);
        if (!update.Run()) return false;
    }
    return true;
}
