#pragma once
// The print-model record of one person, as far as the text engine fills it:
// the composed text split into the heading that stands before the entry
// (father and relation) and the body, the displayed name, and the short text
// of the lineage charts. Everything else of an entry (its place on pages,
// links between entries, cross-references) belongs to the book model.
#include "framework/KArray.h"
#include "framework/KMap.h"
#include "framework/KString.h"

#include <cstdint>

struct ComposeOptions;
struct PersonRecord;

struct PrintEntry {
    PrintEntry();
    virtual ~PrintEntry();  // the book model may extend the record
    PrintEntry(const PrintEntry&) = delete;
    PrintEntry& operator=(const PrintEntry&) = delete;

    // Three maps of the book model, blocks of 10 nodes each.
    KMap<void*> bookMaps[3];
    // The ten texts: the heading, the display name, the body and seven of the book model.
    KString heading;
    KString displayName;
    KString body;
    KString bookTexts[7];
    KString chartText;  // empty until ExtractChartText
    KArray<void*> pointers;
    std::uint16_t fatherLineHidden = 0;  // set by the book model: non-zero keeps the father line off the chart
    std::int32_t counter = 0;

    // The links the free operations follow.
    PrintEntry* next = nullptr;
    KString* ownedTexts = nullptr;  // made by AllocateOwnedTexts, its count in front
    PrintEntry* firstChild = nullptr;
    PrintEntry* nextSibling = nullptr;

    // The entry's owned text array of count empty texts (an earlier one is freed).
    KString* AllocateOwnedTexts(int count);
    int OwnedTextCount() const;
};

// A new entry for the options' person; null when memory runs out. The options
// keep what composing updates (the widest Su-style note, the next run code).
PrintEntry* BuildPrintEntry(ComposeOptions& options);
// Fills the entry's chart text from the layout's chart items (+2428); true
// when the migration place was found.
bool ExtractChartText(const ComposeOptions& options, PrintEntry* entry, const PersonRecord& person);
// Frees a list of entries linked by next, each with its owned texts.
void FreePrintEntryList(PrintEntry* first);
// Frees an entry, its first child's subtree and its next sibling's subtree.
void FreePrintEntryTree(PrintEntry* entry);
