/*
 * Turns a flat list of ZpRecord into an indexed tree of import items and builds the label text of
 * an item. Fill empties the tree, then runs its checks over the whole list before adding anything,
 * so a bad record ends up as a message in m_faults and not as a node. Nodes live in one vector and
 * refer to each other by index, while m_byId leads from a record ID to its index.
 */
#include "shell/ImportSource.h"

#include "entry/PersonPreview.h"

#include <utility>

namespace {

std::wstring Fault(int id, const wchar_t* what) { return L"ID " + std::to_wstring(id) + L"：" + what; }

}  // namespace

// Leaves the father out: Fill sets fatherId only once the father has a node in the tree.
ImportItem ImportItem::FromRecord(const ZpRecord& r) {
    ImportItem item;
    item.id = r.id;
    item.lineageNo = r.lineage;
    item.gen1 = r.elderGeneration;
    item.gen2 = r.ownGeneration;
    item.ancestorName = r.elderName;
    item.text = r.text;
    item.note = r.note;
    item.photo1 = r.photo1;
    item.photo2 = r.photo2;
    item.house = r.house;
    item.branch = r.branch;
    item.sideTitle = r.sideTitle;
    item.kinship = r.packedRank;
    item.generation = r.generation;
    return item;
}

// -1 stands for a generation not given and passes; 0 fails here, so a caller that accepts 0 has to
// test for it first.
bool ImportSourceTree::IsGenerationInRange(int generation) {
    return generation == -1 || (generation >= 1 && generation <= 32767);
}

void ImportSourceTree::Clear() {
    m_nodes.clear();
    m_roots.clear();
    m_byId.clear();
    m_faults.clear();
}

// Gives -1 for an ID that was rejected or never filled in. Header nodes are not found either,
// since Fill adds only records to m_byId.
int ImportSourceTree::FindRecord(int id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? -1 : found->second;
}

// A negative parent makes a root; otherwise parent must be the index of a node already added.
// Links are indices because push_back may move the nodes in memory.
int ImportSourceTree::Add(ImportItem&& item, int parent) {
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back({std::move(item), parent, {}, {}, 0});
    if (parent < 0) {
        m_roots.push_back(index);
    } else {
        m_nodes[static_cast<size_t>(parent)].children.push_back(index);
    }
    return index;
}

void ImportSourceTree::Fill(const std::vector<ZpRecord>& records, bool listDocument, bool oldLineages,
                            const LineageReader& readLineage) {
    Clear();
    const size_t n = records.size();
    // Null means no fault so far. The checks below leave an earlier reason in place, so a record
    // is reported once, with the first one found.
    std::vector<const wchar_t*> fault(n, nullptr);

    // A repeated ID names neither record for sure: removing one after its
    // import would remove the other too.
    std::unordered_map<int, size_t> first;
    std::unordered_map<int, int> uses;
    for (size_t i = 0; i < n; ++i) {
        first.emplace(records[i].id, i);
        ++uses[records[i].id];
    }
    for (size_t i = 0; i < n; ++i)
        if (uses[records[i].id] > 1) fault[i] = L"编号重复";

    for (size_t i = 0; i < n; ++i) {
        if (fault[i]) continue;
        const ZpRecord& r = records[i];
        if (!IsGenerationInRange(r.generation) || (r.elderGeneration != 0 && !IsGenerationInRange(r.elderGeneration)) ||
            (r.ownGeneration != 0 && !IsGenerationInRange(r.ownGeneration)))
            fault[i] = L"世数超出范围";
    }

    // Each record has at most one father: follow the chains once, colouring
    // each record, and mark every record of a chain that comes back on itself.
    if (!listDocument) {
        std::vector<char> state(n, 0);  // 0 new, 1 on the walk now, 2 done
        std::vector<size_t> walk;
        for (size_t start = 0; start < n; ++start) {
            walk.clear();
            size_t at = start;
            bool loop = false;
            for (;;) {
                if (state[at] != 0) {
                    loop = state[at] == 1;
                    break;
                }
                state[at] = 1;
                walk.push_back(at);
                const auto father = first.find(records[at].father);
                // The walk ends at a father that is not given, not in the list, or repeated, as a
                // repeated ID does not say which record to follow.
                if (records[at].father == -1 || father == first.end() || uses[records[at].father] > 1) break;
                at = father->second;
            }
            if (loop) {
                // The walk reached itself again: at and what follows it on the walk form the loop.
                bool inLoop = false;
                // With A's father B, B's father C and C's father B, the walk is A, B, C and at is
                // B: B and C are marked, A is not.
                for (size_t w : walk) {
                    if (w == at) inLoop = true;
                    if (inLoop && !fault[w]) fault[w] = L"父辈关系成环";
                }
            }
            // Must follow the loop test: a record left at 1 would make a later walk that reaches
            // it look like a loop.
            for (size_t w : walk) state[w] = 2;
        }
    }

    std::unordered_map<int, bool> lineageKnown;
    std::unordered_map<int, ZpLineage> lineages;
    if (oldLineages) {
        for (size_t i = 0; i < n; ++i) {
            const int no = records[i].lineage;
            if (fault[i] || no == -1) continue;
            // Failed lookups are remembered too, so readLineage runs at most once for each number.
            // An empty reader counts as not found.
            auto known = lineageKnown.find(no);
            if (known == lineageKnown.end()) {
                ZpLineage lineage;
                const bool found = readLineage && readLineage(no, lineage);
                known = lineageKnown.emplace(no, found).first;
                if (found) lineages.emplace(no, lineage);
            }
            if (!known->second) fault[i] = L"卷系没有对应的世系";
        }
    }

    bool anyRoot = false;
    int lastRootLineage = 0;
    for (size_t i = 0; i < n; ++i) {
        const ZpRecord& r = records[i];
        if (fault[i]) {
            m_faults.push_back(Fault(r.id, fault[i]));
            continue;
        }
        ImportItem item = ImportItem::FromRecord(r);
        int parent = -1;
        if (!listDocument && r.father != -1) {
            // Only a father already added can be the parent. A record whose father is faulty,
            // absent or later in the list becomes a root and keeps the default fatherId.
            const auto placed = m_byId.find(r.father);
            if (placed != m_byId.end()) parent = placed->second;
        }
        if (parent >= 0) {
            // A header goes in before the first root and wherever the lineage differs from the
            // previous root's: roots of lineages 5, 5, 7, 5 get headers before the first, third
            // and fourth. A lineage without an entry, such as -1, gets none.
            item.fatherId = r.father;
        } else if (!listDocument && oldLineages && (!anyRoot || r.lineage != lastRootLineage)) {
            const auto lineage = lineages.find(r.lineage);
            if (lineage != lineages.end()) {
                ImportItem header;
                header.id = -1;
                header.lineageNo = r.lineage;
                header.isHeader = true;
                const int at = Add(std::move(header), -1);
                m_nodes[static_cast<size_t>(at)].headerName = lineage->second.name;
                m_nodes[static_cast<size_t>(at)].headerGeneration = lineage->second.startGeneration;
            }
        }
        if (parent < 0) {
            anyRoot = true;
            lastRootLineage = r.lineage;
        }
        m_byId[r.id] = Add(std::move(item), parent);
    }
}

// The name is the text before the first full-width comma, and empty if there is none. An item with
// ID 0 shows its whole text, and a list document shows the bare name. Otherwise generation 12 adds
// 【第12世】 to the display name.
std::wstring ImportSourceTree::ItemText(const ImportItem& item, bool listDocument) {
    const size_t comma = item.text.find(L'，');
    const std::wstring name = comma == std::wstring::npos ? std::wstring() : item.text.substr(0, comma);
    if (listDocument || item.id == 0) return item.id == 0 ? item.text : name;
    // A generation not given (-1) shows no number rather than 4294967295.
    if (item.generation == -1) return DisplayNameOf(name);
    return DisplayNameOf(name) + L"【第" + std::to_wstring(static_cast<unsigned>(item.generation)) + L"世】";
}
