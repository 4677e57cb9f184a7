#pragma once
// The source tree of the import window: what an opened exchange document
// still holds, as a family tree (a tree document) or a flat list (a list
// document), with a lineage header before each run of root records of one
// old-book lineage.
//
// Invariants:
//  1. Everything in a document is outside input. A record that cannot be
//     imported as it stands (a repeated ID, a 父辈 naming itself or closing a
//     loop, a generation out of range, a 卷系 naming no lineage row) is left
//     out of the tree and told in Faults(); nothing of it is imported.
//  2. Each record is placed once: under its father's item when the father
//     was placed before it in the reading order, else at the root level. So
//     filling ends whatever the 父辈 values say.
//  3. Records are found by ID through a map, never by a walk of the tree.
#include "entry/ExchangeDocument.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// One item of the source tree.
struct ImportItem {
    int id = 0;                 // the record's ID; 0 for a line of a text file; -1 for a header
    int lineageNo = -1;         // 卷系; -1 for a text line; the lineage's 编号 for a header
    int gen1 = 0;               // 世1
    int gen2 = 0;               // 世2
    std::wstring ancestorName;  // 前辈
    std::wstring text;          // PUWEN, or the line of a text file
    std::wstring note;          // 说明
    KBuffer photo1, photo2;
    std::wstring house, branch, sideTitle;
    int fatherId = -1;  // the father record's ID when the item stands under it, else -1
    int kinship = -1;   // 辈份
    int generation = -1;
    int generationStep = 1;  // generations below the parent item
    int newPersonId = -1;
    int newFatherId = -1;
    std::wstring importedName;
    bool moved = false;
    bool marked = false;
    bool isHeader = false;
    bool listSelected = false;

    static ImportItem FromRecord(const ZpRecord& record);
};

struct ImportSourceNode {
    ImportItem item;
    int parent = -1;            // index of the parent node; -1 at the root level
    std::vector<int> children;  // indices, in order
    std::wstring headerName;    // a header's 世系名称
    int headerGeneration = 0;   // a header's 世号
};

class ImportSourceTree {
public:
    // Reads a lineage row of the document (世号 and 世系名称 of 编号); false
    // when there is none.
    using LineageReader = std::function<bool(int lineageNo, ZpLineage& out)>;

    // Fills from the records in the order read. listDocument: every record at
    // the root. oldLineages (laopu_mode 1): each record's 卷系 must name a
    // lineage row, and a header goes before a root record whose 卷系 differs
    // from the previous root record's.
    void Fill(const std::vector<ZpRecord>& records, bool listDocument, bool oldLineages,
              const LineageReader& readLineage);
    void Clear();

    const std::vector<ImportSourceNode>& Nodes() const { return m_nodes; }
    ImportSourceNode& Node(int index) { return m_nodes[static_cast<size_t>(index)]; }
    const std::vector<int>& Roots() const { return m_roots; }
    // The node of a record ID, or -1.
    int FindRecord(int id) const;
    // "ID n: what is wrong", one per record left out.
    const std::vector<std::wstring>& Faults() const { return m_faults; }

    // The text of a record's item: a list document shows the name (PUWEN up to
    // the first "，"); a tree document the displayed name and "【第n世】"
    // (the name alone when the generation is not given).
    static std::wstring ItemText(const ImportItem& item, bool listDocument);

    // A generation a record may carry: -1 (not given) or 1 to 32767.
    static bool IsGenerationInRange(int generation);

private:
    int Add(ImportItem&& item, int parent);

    std::vector<ImportSourceNode> m_nodes;
    std::vector<int> m_roots;
    std::unordered_map<int, int> m_byId;
    std::vector<std::wstring> m_faults;
};
