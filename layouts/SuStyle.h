#pragma once
// SuStyle: the lineage-body pages of 苏式 (style 4) in free column widths: a
// ruled table read from right to left, one vertical column (行传) a person,
// as wide as his text needs, under up to three header rows across the page
// (the father row, the generation row and the name row). A lineage begins
// with a header column holding its name and, when asked, its description
// (世系说明); an optional top-bar title names the lineage above the table.
//
// Invariants of the page function:
//  1. Measuring (a state given) draws nothing and writes the placement of
//     every entry it places: page, column position (the right edge of its
//     columns), part starts, part count, part widths (the width of its text
//     column on each of its pages, in positions) and measured extent.
//     Drawing reads only those fields.
//  2. One lineage a page after its first entry.
//  3. A page on which nothing stands yet always takes its first entry, so
//     that every page places something; only a text area lower than one
//     character places nothing (the pagination then stops with its message).
#include "book/BodyStyle.h"
#include "framework/KString.h"

class BookDocument;
struct KFont;

class SuStyle : public BodyStyle {
public:
    explicit SuStyle(BookDocument& book);

    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override {
        return LayoutSuPage(first, dc, area, page, state);
    }
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override {
        return MeasureSuEntryText(dc, width, height, entry);
    }
    void BeginRun() override {
        BodyStyle::BeginRun();
        m_reserveOf = nullptr;  // the texts may have changed
    }

    BookEntry* LayoutSuPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The free table below the top-bar title.
    BookEntry* LayoutSuFreeColumns(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The table of equal fixed columns below the top-bar title: two text
    // lines a column (每列两行文字), or one line into which the two-row notes
    // and the side-by-side birth-death groups are fitted.
    BookEntry* LayoutSuFixedColumns(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The fixed columns of an area of that width: their count (0 when one
    // column is wider than the area) and width.
    struct SlotMetrics {
        int count = 0, width = 0, line = 0;  // line: the text line (two with their gap)
        bool twoLines = false;
    };
    SlotMetrics GetSuSlotMetrics(int areaWidth);
    // Pours the text from start into slots *slot, *slot - 1, ... (slot i from
    // left + i × (width + 100)), two vertical lines a slot, while characters
    // are left and the counter is not negative; draws when dc is given, with
    // a rule between slots from ruleTop to ruleBottom. The code units placed.
    int FillSuTwoLineSlots(HDC dc, const RECT& area, int* slot, const SlotMetrics& m, const BookEntry* entry, int start,
                           int ruleTop, int ruleBottom);
    // The same with one text line a slot: plain text down the line, a
    // two-row note (U+0382 .. U+0383) in two small columns below the current
    // point when it fits there, a birth-death block (groups opened by U+037E,
    // U+037F, U+0380, closed by U+0381 or U+037D) side by side at the
    // column's foot, ending the slot. A note or block that does not fit even
    // an empty slot fails the run with the warning that quotes the rest of
    // the text.
    int FillSuOneLineSlots(HDC dc, const RECT& area, int* slot, const SlotMetrics& m, const BookEntry* entry, int start,
                           int ruleTop, int ruleBottom);
    // The filler of the metrics' mode.
    int FillSuSlots(HDC dc, const RECT& area, int* slot, const SlotMetrics& m, const BookEntry* entry, int start,
                    int ruleTop, int ruleBottom) {
        return m.twoLines ? FillSuTwoLineSlots(dc, area, slot, m, entry, start, ruleTop, ruleBottom)
                          : FillSuOneLineSlots(dc, area, slot, m, entry, start, ruleTop, ruleBottom);
    }
    // The height kept at a column's foot for the birth-death blocks: the
    // most characters of any group of the book in the note font's cells.
    int GroupReserve();
    // The longest text that may stand below a block closed by U+037D, in
    // characters (a longer one continues in the next slot).
    static constexpr int kFollowUpLimit = 8;
    // The heights of the three header rows (0 for a row not shown) and the
    // header's total height.
    int GetSuHeaderRows(int* fatherRow, int* generationRow, int* nameRow) const;
    // The sum of the widths of the text laid out again and again in the text
    // area of a page of that size; -1 when the father-child page numbers are
    // not printed, 0 for an empty text.
    int MeasureSuEntryText(HDC dc, int width, int height, BookEntry* entry);
    // Lays out a lineage description leftwards from *edge between top and
    // bottom; the width it took (the edge moves by it).
    int LayoutLineageDescription(HDC dc, int left, int top, int* edge, int bottom, int ruleTop, int ruleBottom,
                                 const KString* text, bool measureOnly);
    // The top-bar title of a page of the lineage: "；" cuts it into two parts
    // (odd and even pages) or three (the third on the lineage's first page).
    static KString TopBarTitlePart(const KString& title, int page, bool lineageStartsHere);

private:
    struct PageWork;
    BookDocument& doc;
    const BookEntry* m_reserveOf = nullptr;  // the model GroupReserve was counted for in this run
    int m_reserveChars = 0;

    void DrawTopBarTitle(HDC dc, const RECT& rect, const BookEntry* first, int page);
    int LineageHeader(PageWork& w, BookEntry* first);
    bool PlaceEntry(PageWork& w, BookEntry* e);
    bool PlaceInSlots(PageWork& w, BookEntry* e);
    void PlaceAt(PageWork& w, BookEntry* e, int column);
    BookEntry* WalkTable(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool fixed);
    void ContinueFree(PageWork& w, BookEntry* e);
    void ContinueInSlots(PageWork& w, BookEntry* e);
    void SlotLineageHeader(PageWork& w, const BookEntry* first);
    void DrawInSlots(PageWork& w, BookEntry* e);
    int SlotLeft(const PageWork& w, int slot) const;
    void LayOutContinuation(PageWork& w, BookEntry* e);
    void DrawEntry(PageWork& w, BookEntry* e);
    void DrawColumnRules(PageWork& w, const BookEntry* e, int left, int right);
    void DrawHeaderRows(PageWork& w, const BookEntry* e, int left, int right);
    // The header needs of an entry's column (its least width less 1000).
    int HeaderNeed(const BookEntry* e) const;
    int GenerationColumnWidth(const BookEntry* e) const;
    // The text area of a column whose right edge is right.
    RECT TextArea(const PageWork& w, int left, int right) const;
    int NameRowChars() const;
    int LayOut(const BookEntry* e, int start, const RECT& area, int* width);
    KFont* NoteFont() const;
    void FailNoRoomForNote(const BookEntry* e, int at);
    bool LeftOut(const BookEntry* e) const;
};

// Prepares a text for two half columns: fewer than three characters padded
// with U+3000 to four, an odd count given one U+3000 so that the halves are
// equal (after n + (count - n) / 2 characters, n half the count, one more
// when laterSpace); the first half's code units and characters (it goes in
// the right column) in *firstUnits and *firstCount. The character count
// after the padding; 0 for an empty text.
int SplitForTwoColumns(KString& text, int* firstUnits, int* firstCount, bool laterSpace = false);
// Whether the next entry that is neither name-only nor a continuation
// stands on another page than page (or there is none).
bool IsLastOnPage(const BookEntry* entry, int page);
// Whether that next entry belongs to another lineage (or there is none).
bool IsLastOfLineage(const BookEntry* entry);
