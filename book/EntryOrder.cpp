// The orders of the entries: print order (preorder, by generation, the Su
// branches, families) and chart order (hanging-line groups, segments), and
// the merge of 表详 entries into their detailed entries.
#include "book/BookDocument.h"
#include "book/detail/BookStyles.h"
#include "framework/KBusyWnd.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <map>
#include <unordered_map>

using namespace book;

namespace {

// A run of entries kept with its last one.
struct Chain {
    BookEntry* head = nullptr;
    BookEntry* tail = nullptr;
    // Only the link of the chosen chain is touched. It is cut at once, so a caller walking that
    // chain must already have read the successor.
    void Append(BookEntry* e, bool inChart) {
        if (inChart)
            e->nextInChart = nullptr;
        else
            e->next = nullptr;
        if (!head)
            head = e;
        else if (inChart)
            tail->nextInChart = e;
        else
            tail->next = e;
        tail = e;
    }
};

// Groups in order of the first arrival of their key.
template <typename Key>
struct Groups {
    std::vector<Key> order;
    std::unordered_map<Key, std::vector<BookEntry*>> members;
    void Add(Key key, BookEntry* e) {
        auto [it, inserted] = members.try_emplace(key);
        if (inserted) order.push_back(key);
        it->second.push_back(e);
    }
};

}  // namespace

// Turns the firstChild/nextSibling tree into one chain through both next and nextInChart and
// clears the tree links on the way, so a tree can be linked only once. With no first entry, or
// when already cancelled, *last is left untouched.
void BookDocument::LinkPreorder(BookEntry* first, BookEntry** last) {
    if (!first || Cancelled()) return;
    // Depth first without recursion: a person, his children's subtrees, then
    // his next brother.
    std::vector<BookEntry*> stack{first};
    BookEntry* previous = nullptr;
    int polled = 0;
    while (!stack.empty()) {
        BookEntry* e = stack.back();
        stack.pop_back();
        if (previous) previous->next = previous->nextInChart = e;
        previous = e;
        // The brother goes on the stack before the child, so the child's whole subtree comes out
        // first: A with child B and brother C gives the chain A, B, C.
        if (e->nextSibling) stack.push_back(e->NextSibling());
        if (e->firstChild) stack.push_back(e->FirstChild());
        e->firstChild = e->nextSibling = nullptr;
        if (++polled % 256 == 0 && Cancelled()) {
            // Keep what is left reachable so that it is freed with the model.
            for (BookEntry* rest : stack) {
                previous->next = previous->nextInChart = rest;
                while (previous->next) previous = previous->Next();
            }
            break;
        }
    }
    previous->next = previous->nextInChart = nullptr;
    *last = previous;
}

// Reorders the chain level by level, keeping arrival order within a level. The entry first stays
// at the head whatever its level and must not be null.
void BookDocument::GroupByGeneration(BookEntry*, BookEntry* first, BookEntry** last, int levels) {
    std::map<int, std::vector<BookEntry*>> lists;
    for (int l = 0; l <= levels + 1; ++l) lists[l];
    for (BookEntry* e = first->Next(); e; e = e->Next()) {
        e->generationStart = 0;
        lists[std::clamp<int>(e->level, 0, levels + 1)].push_back(e);
    }
    const LayoutSettings& s = layout;
    if ((s.Get(layout::kChartKind) != 0 && s.Get(layout::kChartEntryPageReference) != 0) ||
        s.Get(layout::kFatherChildPageNumbers) || s.Get(layout::kChartKind) == 1) {
        auto link = [this](BookEntry* e) {
            auto it = m_entryById.find(static_cast<std::uint32_t>(e->fatherId));
            if (it != m_entryById.end()) e->parent = e->parentLink = it->second;
        };
        link(first);
        for (BookEntry* e : lists[0]) link(e);
    }
    const bool unnamedOut = s.Get(layout::kNoUnnamedMembers);
    const bool spaced = s.Get(layout::kNameAutoSpace);
    first->generationStart = 1;
    int g = first->generation;
    BookEntry* tail = first;
    for (auto& [level, list] : lists) {
        for (BookEntry* x : list) {
            tail->next = x;
            tail = x;
            // g follows the last printed entry, not the last entry. An unprinted entry that opens
            // generation 2 is marked, and so is the first printed one after it, because g still
            // holds 1 until something prints.
            x->generationStart = (x->generation != g || x->lineageStart) ? 1 : 0;
            if (IsPrintedEntry(*x, unnamedOut, spaced)) g = x->generation;
        }
    }
    tail->next = nullptr;
    *last = tail;
}

namespace {

// The ordering key of one generation.
int OrderKey(const BookEntry& e, bool bySeniority) { return bySeniority ? e.rankInGeneration : e.printOrder; }

// Orders groups (each a chain from its head) by the head's lineage order,
// then by its ordering key; equal groups keep their order.
void OrderGroups(std::vector<Chain>& groups, bool bySeniority) {
    std::vector<Chain> ordered;
    for (const Chain& c : groups) {
        auto at = ordered.begin();
        // The search stops only at a strictly greater head, which keeps ties in arrival order.
        // Heads with lineage order and key (2,1), (1,5), (1,3) come out as (1,3), (1,5), (2,1).
        // Each chain must have a head.
        for (; at != ordered.end(); ++at) {
            const BookEntry& h = *at->head;
            if (h.lineageOrder > c.head->lineageOrder ||
                (h.lineageOrder == c.head->lineageOrder && OrderKey(h, bySeniority) > OrderKey(*c.head, bySeniority)))
                break;
        }
        ordered.insert(at, c);
    }
    groups.swap(ordered);
}

// Chains the groups one after the other (through next, or nextInChart),
// marking each head; the first head.
BookEntry* JoinGroups(std::vector<Chain>& groups, bool inChart, std::uint8_t BookEntry::*headFlag) {
    BookEntry* first = nullptr;
    BookEntry* tail = nullptr;
    for (Chain& c : groups) {
        c.head->*headFlag = 1;
        if (!tail)
            first = c.head;
        else if (inChart)
            tail->nextInChart = c.head;
        else
            tail->next = c.head;
        tail = c.tail;
    }
    if (tail) {
        if (inChart)
            tail->nextInChart = nullptr;
        else
            tail->next = nullptr;
    }
    return first;
}

}  // namespace

// Splits the print chain by rootId, sorts each root's entries by generation and then by OrderKey,
// and joins the groups again with lineageStart on each head.
void BookDocument::SortSuEntries() {
    const bool bySeniority = layout.Get(layout::kSuOrderBySeniority);
    const bool unnamedOut = layout.Get(layout::kNoUnnamedMembers);
    const bool spaced = layout.Get(layout::kNameAutoSpace);
    Groups<std::uint32_t> groups;
    for (BookEntry* e = firstEntry; e;) {
        BookEntry* next = e->Next();
        e->next = nullptr;
        e->lineageStart = e->generationStart = 0;
        groups.Add(e->rootId, e);
        e = next;
    }
    std::vector<Chain> chains;
    for (std::uint32_t root : groups.order) {
        std::map<int, std::vector<BookEntry*>> byGeneration;
        for (BookEntry* e : groups.members[root]) {
            std::vector<BookEntry*>& list = byGeneration[e->generation];
            auto at = std::upper_bound(list.begin(), list.end(), e, [bySeniority](BookEntry* a, BookEntry* b) {
                return OrderKey(*a, bySeniority) < OrderKey(*b, bySeniority);
            });
            list.insert(at, e);
        }
        Chain c;
        for (auto& [generation, list] : byGeneration) {
            bool marked = false;
            for (BookEntry* e : list) {
                // The start mark goes to the first entry that prints; a generation without a
                // printed entry gets none.
                if (!marked && IsPrintedEntry(*e, unnamedOut, spaced)) {
                    e->generationStart = 1;
                    marked = true;
                }
                c.Append(e, false);
            }
        }
        chains.push_back(c);
    }
    OrderGroups(chains, bySeniority);
    firstEntry = JoinGroups(chains, false, &BookEntry::lineageStart);
}

// Moves a block of descendants directly behind its father's entry, if that entry is in the last
// generation of a table and its block comes earlier in the chain. A block opens at an entry of
// level 0 and runs up to the next one.
void BookDocument::ArrangeByFamily() {
    struct Block {
        BookEntry* first;
        BookEntry* last;
    };
    std::vector<Block> blocks;
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        if (e->level == 0 || blocks.empty())
            blocks.push_back({e, e});
        else
            blocks.back().last = e;
    }
    // The blocks are cut apart before any is relinked; otherwise a splice would carry the
    // following blocks along.
    for (Block& b : blocks) b.last->next = nullptr;
    firstEntry = nullptr;
    std::unordered_map<std::uint32_t, BookEntry*> insertion;
    std::vector<Block> pending;
    BookEntry* tail = nullptr;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[i];
        int lineage = b.first->lineageId;
        if (i == 0) {
            firstEntry = b.first;
            tail = b.last;
        } else {
            auto it = b.first->fatherId != -1 ? insertion.find(static_cast<std::uint32_t>(b.first->fatherId))
                                              : insertion.end();
            if (it != insertion.end()) {
                BookEntry* a = it->second;
                b.first->lineageStart = 0;
                lineage = a->lineageId;
                b.last->next = a->next;
                a->next = b.first;
                if (tail == a) tail = b.last;
                // The points resting on a move to the end of the new block, so a second block of
                // the same father follows the first instead of being put before it.
                for (auto& [key, point] : insertion)
                    if (point == a) point = b.last;
            } else {
                pending.push_back(b);
                lineage = b.first->lineageId;
            }
        }
        for (BookEntry* x = b.first; x; x = x->Next()) {
            // With generationsPerTable 5, the entries of level 4 become points where their
            // children's blocks can be attached.
            if (x->level + 1 == generationsPerTable) insertion[x->personId] = x;
            x->lineageId = lineage;
            // The last entry of a spliced block may already link on into the rest of the chain, so
            // the walk stops at the block's end and not at null.
            if (x == b.last) break;
        }
    }
    for (Block& b : pending) {
        if (tail)
            tail->next = b.first;
        else
            firstEntry = b.first;
        tail = b.last;
    }
    if (tail) tail->next = nullptr;
}

// Rebuilds the chart chain as groups by rootId, each ordered in segments by generation, and sets
// the segment and group marks afresh. The first member's originalLineageId is given to its whole
// group.
void BookDocument::OrderHangingLineChart() {
    const bool bySeniority = layout.Get(layout::kSuOrderBySeniority);
    Groups<std::uint32_t> groups;
    for (BookEntry* e = firstChartEntry; e;) {
        BookEntry* next = e->nextInChart;
        e->nextInChart = nullptr;
        e->chartSegmentStart = e->chartGroupStart = 0;
        groups.Add(e->rootId, e);
        e = next;
    }
    std::vector<Chain> chains;
    for (std::uint32_t root : groups.order) {
        std::vector<BookEntry*>& members = groups.members[root];
        const int base = members.front()->originalLineageId;
        std::map<int, Chain> byKey;
        for (size_t i = 0; i < members.size();) {
            // A run ends only before a level 0 entry of another generation, so deeper entries stay
            // with the run they follow. Level 0 entries of generations 1, 6, 1 start runs with
            // keys 1, 6, 1; both runs of key 1 share one segment, placed before that of key 6.
            const int key = members[i]->generation;
            Chain& segment = byKey[key];
            size_t j = i;
            do {
                BookEntry* x = members[j];
                x->originalLineageId = base;
                if (SuStyle(styleCode)) x->lineageId = base;
                segment.Append(x, true);
                ++j;
            } while (j < members.size() && !(members[j]->level == 0 && members[j]->generation != key));
            i = j;
        }
        Chain c;
        for (auto& [key, segment] : byKey) {
            segment.head->chartSegmentStart = 1;
            if (!c.head)
                c.head = segment.head;
            else
                c.tail->nextInChart = segment.head;
            c.tail = segment.tail;
        }
        chains.push_back(c);
    }
    OrderGroups(chains, bySeniority);
    firstChartEntry = JoinGroups(chains, true, &BookEntry::chartGroupStart);
}

// Cuts each lineage of the chart chain into segments n generations deep and renumbers level and
// lineage within them.
void BookDocument::SegmentChartByGenerations() {
    const int n = chartGenerations;
    if (n <= 0) return;  // no depth to cut by: the chart chain stays as built
    Groups<std::int32_t> groups;
    // The members are collected before anything changes, because the loop below rewrites both the
    // grouping key and the links of this chain.
    for (BookEntry* e = firstChartEntry; e; e = e->nextInChart) groups.Add(e->originalLineageId, e);
    std::vector<std::pair<std::int64_t, Chain>> segments;  // in order of first appearance
    std::map<std::int64_t, size_t> segmentIndex;
    int k = 0;
    for (std::int32_t key : groups.order) {
        ++k;
        const std::vector<BookEntry*>& members = groups.members[key];
        const int b0 = members.front()->generation;
        for (BookEntry* x : members) {
            x->lineageStart = x->chartGroupStart = 0;
            // Depth counts from the group's first member; an earlier generation counts as 0. With
            // n 5 and b0 1, generation 8 has depth 7, which is level 2 of segment 1.
            const int depth = std::max(0, x->generation - b0);
            x->originalLevel = static_cast<std::int16_t>(depth % n);
            x->chartGroupId = key;
            const int sIndex = depth / n;
            // Segment 0 keeps the lineage id; later ones get a negative id made of group and
            // segment number, so group 2, segment 1 becomes -131073. chartGroupId still holds the
            // common key.
            if (sIndex != 0) x->originalLineageId = -((k * 65536) + (sIndex % 65536));
            const std::int64_t segmentKey = (static_cast<std::int64_t>(k) << 32) | static_cast<std::uint32_t>(sIndex);
            auto [it, inserted] = segmentIndex.try_emplace(segmentKey, segments.size());
            if (inserted) segments.emplace_back(segmentKey, Chain{});
            segments[it->second].second.Append(x, true);
        }
    }
    firstChartEntry = nullptr;
    BookEntry* tail = nullptr;
    for (auto& [key, c] : segments) {
        c.head->lineageStart = c.head->chartGroupStart = 1;
        if (tail)
            tail->nextInChart = c.head;
        else
            firstChartEntry = c.head;
        tail = c.tail;
    }
}

// Works the flagged entries into the full entry of the same person. One whose lineage already has
// a holder gives it its opening words and leaves the chain; one in another lineage is completed
// and stays. The result is false when cancelled, though merges already made remain.
bool BookDocument::MergeDetailEntries() {
    std::unordered_map<std::int32_t, std::vector<BookEntry*>> index;
    for (BookEntry* e = firstEntry; e; e = e->Next())
        if (e->detailFlags != 0 && e->detailId != -1) index[e->detailId].push_back(e);
    if (index.empty()) return !Cancelled();
    BookEntry* previous = nullptr;
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        // nextSibling serves as a back link during the merge, so that an entry can be unhooked
        // without a search; it is cleared again at the end.
        e->nextSibling = previous;
        previous = e;
    }
    auto firstStop = [](const std::wstring& t) -> long {
        const size_t a = t.find_first_of(L"，。");
        return a == std::wstring::npos ? -1 : static_cast<long>(a);
    };
    const bool indent = layout.Get(layout::kFirstLineIndent) != 0;
    std::vector<BookEntry*> merged;
    for (BookEntry* d = firstEntry; d; d = d->Next()) {
        // Cancelling leaves the loop but not the function, since the borrowed back links must
        // still be cleared and the unhooked entries handed over.
        if (Cancelled()) break;
        if (d->detailFlags != 0 || d->fatherId == -1 || d->detailId != 0) continue;
        auto found = index.find(static_cast<std::int32_t>(d->personId));
        if (found == index.end()) continue;
        const std::wstring dBody = Wide(d->body);
        const long k = firstStop(dBody);
        const std::wstring rest = k < 0 ? std::wstring() : dBody.substr(static_cast<size_t>(k) + 1);
        std::unordered_map<std::int32_t, BookEntry*> byLineage{{d->lineageId, d}};
        for (BookEntry* x : found->second) {
            std::wstring xBody = Wide(x->body);
            const long j = firstStop(xBody);
            auto holder = byLineage.find(x->lineageId);
            BookEntry* before = x->NextSibling();
            // The first entry of the chain has no predecessor to unhook it from, so it takes the
            // other branch even when its lineage has a holder.
            if (holder != byLineage.end() && before) {
                BookEntry* h = holder->second;
                std::wstring p = j < 0 ? xBody : xBody.substr(0, static_cast<size_t>(j));
                if (indent)
                    while (!p.empty() && p.front() == L'\u3000') p.erase(0, 1);
                std::wstring hBody = Wide(h->body);
                // An opening found anywhere in the holder's body is not added again. Otherwise it
                // goes before the first stop: 甲之子，生 with 乙嗣子 becomes 甲之子、乙嗣子，生. Without a stop it
                // goes at the end.
                if (hBody.find(p) == std::wstring::npos) {
                    const long at = firstStop(hBody);
                    hBody.insert(at < 0 ? hBody.size() : static_cast<size_t>(at), L"、" + p);
                    h->body = ToKString(hBody);
                    if (x->parent) h->extraParents.push_back(x->parent);
                }
                h->mergedEntries.push_back(x);
                before->next = x->next;
                // The successor takes over the start marks; otherwise the generation or lineage
                // would lose its beginning along with x.
                if (BookEntry* after = x->Next()) {
                    after->nextSibling = before;
                    if (x->generationStart) after->generationStart = 1;
                    if (x->lineageStart) after->lineageStart = 1;
                }
                x->next = nullptr;
                merged.push_back(x);
                // Entries that had x as parent must point to the holder, because x no longer
                // stands in the chain.
                for (BookEntry* c = firstEntry; c; c = c->Next())
                    if (c->parent == x) c->parent = h;
            } else {
                // x keeps its own opening, stop included, and takes the rest of d: 乙嗣子，见前 and
                // 甲之子，生 give 乙嗣子，生. It then holds its lineage for the entries that follow.
                x->body = ToKString((j < 0 ? xBody : xBody.substr(0, static_cast<size_t>(j) + 1)) + rest);
                x->detailFlags = 0;
                byLineage[x->lineageId] = x;
            }
        }
    }
    for (BookEntry* e = firstEntry; e; e = e->Next()) e->nextSibling = nullptr;
    // The merged entries left the chain; the document still owns them.
    for (BookEntry* x : merged) {
        x->nextSibling = nullptr;
        m_detached.push_back(x);
    }
    return !Cancelled();
}
