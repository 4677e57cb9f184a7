#pragma once
// One entry of the book: a person's text in the lineage body (or a name-only
// repeat of it, an heir placeholder, a chart-only son), as the print model
// builds it and the pagination places it. It extends the text engine's
// PrintEntry, whose heading, displayName (the printed name), body and
// chartText (the lineage-chart text) it keeps as they are.
//
// Links: `next` is the print order and owns (FreePrintEntryList); while one
// lineage is generated the entries form a tree through firstChild and
// nextSibling (FreePrintEntryTree); nextInChart, parent, parentLink and the
// three lists never own.
//
// Invariants:
//  1. partStarts and positions grow on demand (SetPartStart, SetPosition):
//     an entry may run over any number of pages; reading past the end gives
//     -1 and 0. A part start holds any offset of a text (32 bits).
//  2. A fresh entry carries the defaults below; every maker sets
//     originalLineageId, printOrder and rootId itself.
#include "printing/PrintImage.h"
#include "textengine/PrintEntry.h"

#include <cstdint>
#include <vector>

struct BookEntry : PrintEntry {
    BookEntry();
    ~BookEntry() override;

    std::uint32_t personId = 0;    // sb_id; heir placeholders + 333333333 / + 666666666; 0 generated
    std::int32_t fatherId = 0;     // sb_fuid, -1 none
    std::int32_t lineageId = -1;   // the block it is printed in
    std::int16_t generation = -1;  // sb_shi
    std::int16_t relation = -1;    // sb_bei
    std::int16_t detailFlags = 0;  // sb_bx
    std::int16_t level = 0;        // generation offset inside the block
    std::int32_t page = -1;        // a volume may run past 32767 pages
    std::int16_t partCount = 0;
    std::vector<std::int32_t> partStarts;  // offsets in body where the text goes on, per following page
    std::vector<std::int32_t> positions;   // extent of the text block on each of its pages
    std::uint8_t lineageStart = 0;
    std::uint8_t generationStart = 0;
    std::int16_t originalLevel = 0;
    std::int32_t originalLineageId = -1;
    std::int32_t chartGroupId = -1;
    std::uint8_t chartSegmentStart = 0;
    std::uint8_t chartGroupStart = 0;
    std::int32_t rankInGeneration = 0;  // sb_hangxu
    std::int32_t printOrder = 0;        // sb_prnord
    std::int16_t childCount = 0;        // sb_children
    std::uint8_t nameOnly = 0;
    std::int32_t detailId = -1;     // sb_detail
    std::uint32_t rootId = 0;       // sb_shizu
    std::int32_t lineageOrder = 0;  // sx_prnord of the generating lineage
    std::int32_t measuredExtent = 0;
    std::int32_t columnPosition = -1;
    std::int16_t defaultLineSpacing = 100;
    std::int16_t lineSpacing = 100;
    std::vector<BookEntry*> extraParents;
    std::vector<BookEntry*> mergedEntries;
    std::vector<BookEntry*> waitList;
    KString branchName;  // sb_fangxi
    KString topBarText;
    KString zhixiaText;  // 支下 with its leader
    KString generationLabel;
    KString lineageMemo;
    KString searchText;
    std::int32_t lineageMemoHeight = 0;
    KString sideTitle;             // sb_cebiantitle
    KString personalName;          // sb_pname
    PrintImage* photo1 = nullptr;  // kEmptyPhotoFrame: an empty frame
    PrintImage* photo2 = nullptr;
    BookEntry* parent = nullptr;
    BookEntry* parentLink = nullptr;
    BookEntry* nextInChart = nullptr;
    std::vector<KString> ancestorLines;  // 祖辈列表, one per band
    std::int32_t chartX = -1;
    std::int32_t chartPage = -1;
    std::uint32_t crossReferenceComplete = 0;
    std::uint32_t relationClass = 0;
    std::vector<std::int32_t> chartTextBreaks;
    std::int32_t turnFlag = 0;
    std::uint8_t continuation = 0;
    std::uint32_t isSplitCopy = 0;
    std::uint32_t originChartKind = 0;

    BookEntry* Next() const { return static_cast<BookEntry*>(next); }
    BookEntry* FirstChild() const { return static_cast<BookEntry*>(firstChild); }
    BookEntry* NextSibling() const { return static_cast<BookEntry*>(nextSibling); }

    // Where the text goes on on the index-th following page (-1: it ended).
    std::int32_t PartStart(int index) const;
    void SetPartStart(int index, std::int32_t offset);
    std::int32_t Position(int index) const;
    void SetPosition(int index, std::int32_t extent);

    // The 祖辈列表 of the text: count lines, line i the blank-separated word
    // count - i - 1; suffix (when not empty) follows the last line.
    void SetAncestorLines(const KString& text, int count, const wchar_t* suffix);
};

// The value of photo1/photo2 for an empty photo frame.
inline PrintImage* const kEmptyPhotoFrame = reinterpret_cast<PrintImage*>(1);

// The label class of a relation code (0 none; 50-149 daughters by rank).
std::uint32_t RelationClassOf(int relation);

// The printed entry (neither name-only nor a continuation, and not a 失讳
// entry while those are left out).
bool IsPrintedEntry(const BookEntry& entry, bool leaveOutUnnamed, bool nameAutoSpace);
// The name reads 失讳 (with U+3000 between when names are spaced).
bool IsUnnamedMember(const KString& name, bool nameAutoSpace);
