#pragma once
// ModernStyle: the lineage-body pages of the modern chart styles (5 现代欧式,
// 6 现代吊线式, 7 现代欧式后转式, 8 现代吊线后转式). A page is cut into one
// horizontal band per generation level of a lineage block, as in the classic
// styles, but the text runs horizontally: every person is a block placed from
// the left in the band of his level, holding his name written downwards, his
// photos and his text as a paragraph whose width keeps a family together (a
// father's block spans the blocks of his descendants in the bands below).
//
// Invariants of the modern page function:
//  1. Measuring (a state given) draws nothing and writes the placement of
//     every entry it places: page, column position (the band's room where
//     its block starts), part starts, part count, part widths (the width of
//     its text block on each of its pages, in positions), line spacing and
//     measured extent. Drawing reads only those fields.
//  2. Every lineage starts on a new page; an entry of another lineage than
//     the page's first ends the page.
//  3. A page on which nothing stands yet always takes its first entry, its
//     block clipped at the page when it is too wide, so that every page
//     places something; only a band lower than one line of text places
//     nothing (the pagination then stops with its message).
//  4. Every division is guarded: no bands, a band lower than one line, a
//     zero advance or no room gives an empty result, never a fault.
#include "book/BodyStyle.h"
#include "settings/PageStyle.h"

#include <cstdint>
#include <unordered_map>

class BookDocument;
struct KFont;

class ModernStyle : public BodyStyle {
public:
    ModernStyle(BookDocument& book, PageStyle style);

    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override {
        return LayoutModernPage(first, dc, area, page, state);
    }
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override {
        return MeasureModernEntryText(dc, width, height, entry);
    }

    BookEntry* LayoutModernPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The sum of the heights of an entry's text laid out again and again in
    // the first band of a page of that size: -1 when the father-child page
    // numbers are not printed, 0 for an entry that takes no text.
    int MeasureModernEntryText(HDC dc, int width, int height, BookEntry* entry);
    // Turns r (the body area) into band `band` of the document's bands,
    // shrunk by 500 at its top and bottom; false when the area has no room
    // for a band.
    bool GetModernBandRect(int band, RECT* r) const;
    // The narrowest width, in whole character advances, at which the text
    // from start fits in height: 0 for no text, maxWidth (with *fits false)
    // when it does not fit even there, -1 when not even one line (or, with
    // atLeastSix, six characters a line) can be had.
    int FitModernTextWidth(int maxWidth, int height, const BookEntry* entry, int start, bool atLeastSix, bool* fits);
    // The name column with its gaps and the photos of an entry's block; 0 for
    // an entry already placed unless evenIfPlaced.
    int GetModernFixedWidth(const BookEntry* entry, bool evenIfPlaced) const;
    // Whether the entry and each following deeper entry of its lineage can
    // place its text with six characters a line in width less its fixed
    // width.
    bool CanPlaceDescendantChain(int width, int height, const BookEntry* entry);
    // The body offset where an entry's text begins: after the carry-over
    // heading of a level-0 entry in the 后转 styles, else 0.
    int TextStart(const BookEntry* entry) const;
    // The width of the name column with its gaps (0 when the name stands in
    // the text).
    int NameWidth(const BookEntry* entry) const;

private:
    struct PageWork;
    struct Kin {
        BookEntry* father = nullptr;
        BookEntry* nextSibling = nullptr;
    };

    BookDocument& doc;
    const PageStyle m_style;
    const bool m_hanging;    // lines join fathers and children
    const bool m_carryOver;  // a level-0 text may begin with a carry-over heading
    // Father and next brother of every entry of a lineage block, built once
    // per model.
    std::unordered_map<const BookEntry*, Kin> m_kin;
    const BookEntry* m_kinOf = nullptr;
    // Narrowest widths found, by entry, start and geometry; a changed text
    // (a page number filled in) is measured again.
    struct FitKey {
        const BookEntry* entry;
        int start, maxWidth, height, spacing;
        bool six;
        bool operator==(const FitKey&) const = default;
    };
    struct FitKeyHash {
        size_t operator()(const FitKey& k) const noexcept;
    };
    struct FitResult {
        std::uint64_t textHash;
        int width;
        bool fits;
    };
    std::unordered_map<FitKey, FitResult, FitKeyHash> m_fits;
    const BookEntry* m_fitsOf = nullptr;

    int ChooseModernTextWidth(PageWork& w, int width, int height, BookEntry* entry, int start);
    bool PlaceEntry(PageWork& w, BookEntry* e);
    void LayOutContinuation(PageWork& w, BookEntry* e);
    void DrawEntry(PageWork& w, BookEntry* e);
    void DrawTopBar(PageWork& w, const BookEntry* e, int x);
    void DrawHangingLines(PageWork& w, const BookEntry* e, int x, const RECT& band);
    void DrawEmptyBandLines(PageWork& w, const BookEntry* after);
    void DrawBody(PageWork& w, const BookEntry* e, int start, const RECT& area);
    // The code units of the text laid out from start in area (the height
    // used in *height when given).
    int LayOut(const BookEntry* e, int start, const RECT& area, int* height);
    int Advance() const;
    int PhotoWidth(const BookEntry* e) const;
    int HeadingWidth(const BookEntry* e);
    KFont* TurnNoteFont() const;
    const Kin& KinOf(const BookEntry* e);
    bool LeftOut(const BookEntry* e) const;
};
