#pragma once
// The print order of persons (sb_prnord): depth-first over the whole person
// table, a father before his children, the children of one father in the
// order of their relation codes (in the family-tree work mode in the order
// they were added), each child's descendants before the next child. The
// insertion of persons keeps it; the lineage subsystem's deletion and moves
// use the same helpers.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct PersonRecord;
class ChildListIndex;
class StatementCache;

struct LinkingContext;

// The sb_prnord a new child of the father with the relation code is to take;
// the caller shifts every sb_prnord at or above it by one and writes the
// child with it. The place is always after the whole subtree of the sibling
// it follows.
int NextChildPrintOrder(const LinkingContext& context, int fatherId, int relationCode);
// The greatest sb_prnord in the subtree of the person (bounded walk).
int LastPrintOrderOfSubtree(const LinkingContext& context, int personId);

// Renumbers the print order of the table depth-first from 1: each father's
// children keep their order, except that persons appended at the end by a
// PersonInsertBatch are placed among their siblings where NextChildPrintOrder
// would have put them. True when every changed print order was written.
bool RenumberPrintOrders(const LinkingContext& context);

// A run of insertions (an import) that works in time proportional to the
// persons: InsertPerson writes each new person at the end of the print order
// instead of shifting the table for each (which grows with the square of the
// persons), the search for fathers skips the columns of further names while no
// stored person has the name there, skips the look-up of a summary entry
// entered just before while no stored summary entry has the name, and reads
// only the namesakes whose children's lists can name the child (a
// ChildListIndex, which follows every write to the person table while the
// batch runs). Finish renumbers the print order
// once (RenumberPrintOrders). Its queries are prepared once for the whole
// run (a StatementCache lives as long as the batch). Runs inside the caller's
// transaction; the print order is not depth-first until Finish.
class PersonInsertBatch {
public:
    // Sets context.batch to this batch until Finish; reads the further names
    // stored so far.
    explicit PersonInsertBatch(LinkingContext& context);
    ~PersonInsertBatch();
    PersonInsertBatch(const PersonInsertBatch&) = delete;
    PersonInsertBatch& operator=(const PersonInsertBatch&) = delete;

    // The print order of the next new person: after every other.
    int Append();
    // Whether a stored person has the name as a further name (sb_min1 ...
    // sb_hao3, sb_hangji).
    bool HasFurtherName(const std::wstring& name) const;
    // The names of a person just written: his further names, his name when
    // he is a summary entry, and his name and lists for the father search.
    void AddStoredNames(const PersonRecord& person);
    // The persons the father search may accept among those named one of the
    // names (ChildListIndex::Find); false when the batch cannot tell.
    bool FindListingFathers(const std::vector<std::wstring>& names, const std::wstring& columns,
                            const std::wstring& text, std::vector<int>& ids);
    // Where the batch's own writes to the person table are made inside a
    // ChildListIndex::OwnWrites scope; null once finished.
    ChildListIndex* ListIndex() { return m_lists.get(); }
    // Whether a stored person with the name (sb_min) is a summary entry
    // (sb_bx other than 0). While the batch runs sb_bx only changes between
    // its non-zero values, so the names read at the start and those added
    // since hold every such person.
    bool HasSummaryEntryName(const std::wstring& name) const;
    bool Finish();

private:
    LinkingContext& m_context;
    int m_next = 0;
    bool m_finished = false;
    std::unordered_set<std::wstring> m_furtherNames;
    std::unordered_set<std::wstring> m_summaryNames;
    std::unique_ptr<StatementCache> m_statements;
    std::unique_ptr<ChildListIndex> m_lists;
};
