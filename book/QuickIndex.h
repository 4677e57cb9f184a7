#pragma once
// The quick-lookup rows of a book (速查表): the name under which each
// printed person is looked up, made while the entries are generated, and
// their final order: by generation and name with a header row for each
// pinyin initial, or by generation in print order.
//
// Invariants:
//  1. Every row has a name of at least one character; a header row has no
//     entry and the name " X " of its initial (" # " for names that sort
//     before every pinyin syllable: Latin letters, digits, marks).
//  2. The order is stable: rows that compare equal keep their print order.
//  3. Sort keys are made once a row, not per comparison.
#include "framework/KString.h"

#include <cstdint>
#include <functional>
#include <vector>

class LayoutSettings;
struct BookEntry;
struct PersonRecord;

struct QuickIndexEntry {
    KString name;                // the lookup name; a header's " X "
    BookEntry* entry = nullptr;  // null for a header row
    std::int32_t generation = 0;
    std::int32_t page = -1;  // written by the table's pagination
};

// 'A' to 'Z' for a character by the Chinese collation's pinyin boundaries,
// -1 for one that sorts before 吖 (Latin letters, digits, marks).
int PinyinInitial(wchar_t c);

// The name a person is looked up by: sb_dictname when set; in the
// professional work mode the first group that yields a text in the order
// "实名提取顺序" (nameOrder) gives; else the displayed 谱名.
KString QuickIndexName(const PersonRecord& person, int nameOrder, bool professional);

// Orders the rows: order 1 groups them by generation keeping print order;
// order 0 sorts by generation and name and inserts the header rows.
// cancelled is polled between rows; false when it stopped the walk (the
// rows then stand as far as they got).
bool SortQuickIndexEntries(std::vector<QuickIndexEntry>& rows, int order, const std::function<bool()>& cancelled = {});
