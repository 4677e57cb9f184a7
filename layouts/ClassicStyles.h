#pragma once
// ClassicStyle: the lineage-body pages of the classic chart styles (0 欧式,
// 1 吊线式, 2 欧式后转式, 3 吊线后转式). A page is cut into one horizontal band
// per generation level of a lineage block and every person stands as a
// vertical column in the band of his level, columns placed from the right.
//
// Invariants of the classic page function:
//  1. Measuring (a state given) draws nothing and writes the placement of
//     every entry it places: page, column position, part starts, part count,
//     line spacing and measured extent. Drawing reads only those fields, so a
//     page draws exactly what its measuring pass placed.
//  2. Every entry is placed at most once per pagination; an entry whose text
//     runs on is laid out again on each following page from its part start.
//  3. The function keeps no state between calls besides the document's
//     lastLineageId; the band arrays live for one call and are sized by
//     generationsPerTable.
//  4. Every division is guarded: no bands, no room or a zero spacing setting
//     gives an empty page, never a fault.
#include "book/BodyStyle.h"
#include "settings/PageStyle.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BookDocument;
class KString;

class ClassicStyle : public BodyStyle {
public:
    // The layout of one of the four classic styles for the document's pages.
    ClassicStyle(BookDocument& book, PageStyle style);

    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override {
        return LayoutClassicPage(first, dc, area, page, state);
    }
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override {
        return MeasureClassicEntryText(dc, width, height, entry);
    }

    BookEntry* LayoutClassicPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The extent of an entry's text laid out in the first band of a page of
    // that size; -1 when the father-child page numbers are not printed.
    int MeasureClassicEntryText(HDC dc, int width, int height, BookEntry* entry);
    // Turns r into the rectangle of band `band` of `bands` and returns the
    // vertical margin taken off at its top and bottom.
    int GetBandRect(int band, RECT* r, int bands, bool belowTitle);
    // The generation labels of bands firstBand .. endBand - 1 in a column at
    // the right edge of r, labelled from the entry's generation and level.
    void DrawGenerationColumn(HDC dc, BookEntry* entry, RECT* r, bool rightLine, int firstBand, int endBand);
    // The width of the generation column (世数框) of these styles.
    int GenerationColumnWidth() const;

    // The cell height of the lineage charts' generation font: the hanging-line
    // charts lower their bands by it (0 until the charts make that font).
    int chartGenerationCellHeight = 0;

private:
    struct PageWork;
    // Where the name, the father line above it and the labels under it stand
    // in a column: the same for measuring and drawing.
    struct NameBlock {
        int nameTop = 0, nameBottom = 0, labelsBottom = 0;
        int headingTop = -1;  // -1: no father line above the name
        int personalHeight = 0, labelHeight = 0;
        bool squeezed = false, middle = false, carried = false;
        std::wstring label;
    };
    // The heights of the hanging lines of a band: the horizontal line above
    // it and the centre of its circles. The lines of a child, a sibling line
    // continued across the page and the line passing an empty band all take
    // them from here, so that a family split over pages shows whole lines.
    struct HangingHeights {
        int line = 0;     // the horizontal line above the band
        int circle = 0;   // the centre of the circles
        int sibling = 0;  // where the line between siblings runs: on the circles or above them
    };
    struct Relatives {
        BookEntry* father = nullptr;
        BookEntry* previousSibling = nullptr;
        BookEntry* nextSibling = nullptr;
    };

    BookDocument& doc;
    const PageStyle m_style;
    const bool m_hanging;    // 吊线: hanging lines join fathers and children
    const bool m_carryOver;  // 后转: the deepest band goes on as the next block's first
    // Father and siblings of every entry by its lineage block and sb_fuid, for
    // the hanging lines; built once per model.
    std::map<const BookEntry*, Relatives> m_relatives;
    const BookEntry* m_relativesOf = nullptr;

    bool PlaceEntry(PageWork& w, BookEntry* e);
    void LayOutContinuation(PageWork& w, BookEntry* e);
    void DrawEntry(PageWork& w, BookEntry* e);
    void DrawEntryColumns(PageWork& w, BookEntry* e, int& right);
    void DrawTopBar(PageWork& w, const BookEntry* e, int right);
    void DrawHangingLines(PageWork& w, BookEntry* e, int x);
    void DrawPassingLines(PageWork& w, BookEntry* after);
    int TextExtent(const BookEntry* e, int start, const RECT& area, int* consumed);
    int LargestFittingSpacing(const BookEntry* e, int start, const RECT& area, int* extent);
    NameBlock LayOutNameBlock(const BookEntry* e, const RECT& band, int margin, int bands);
    // The column under the name that takes the first part of the text when
    // the text goes round the name; empty when it does not.
    RECT WrapColumn(const BookEntry* e, const NameBlock& block, const RECT& band, int centre);
    // Where the text goes on after its part under the name (0 without one).
    int WrapEnd(const BookEntry* e, const RECT& column);
    const Relatives& RelativesOf(const BookEntry* e);
    int HangingIndent() const;
    // The hanging-line heights of band `band` of the page rectangle.
    HangingHeights HangingLineHeights(const RECT& page, int band, int bands);
};

// The word of a relation class (嗣子, 养女, 长女 ...; empty for class 0).
const wchar_t* RelationWord(std::uint32_t relationClass);
// The label under a name in the classic styles: "(" word ")" for classes 1
// to 49, "(女)" from 50 on, nothing for class 0.
std::wstring ClassicRelationLabel(std::uint32_t relationClass);
