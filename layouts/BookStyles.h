#pragma once
// BookPageStyle: the lineage-body pages of the book styles, 书籍式 (9) in one
// column and 书籍分栏式 (10) in two, set horizontally like a modern book: one
// block under the other, a lineage memo and a generation box where a
// generation begins, then each entry's name, its heading (before the name
// when asked), up to two photos with the text flowing beside them, and the
// text below. The page rectangle comes from the book-style frame.
//
// Invariants of the page function:
//  1. Measuring (a state given) draws nothing and writes the placement of
//     every entry it places: page, part count, part starts (where the text
//     goes on, per following page) and measured extent. Drawing reads only
//     those fields and lays the same text out in the same rectangles.
//  2. One lineage a page (the frame sets the page's lineage).
//  3. A page on which nothing stands yet takes its first entry whatever its
//     height: what does not fit is clipped at the page's foot (a photo) or
//     goes on on the next page (the text), so every page places something.
//  4. In two columns a text that does not end in the first column goes on
//     at the top of the second, then on the next page.
#include "book/BodyStyle.h"
#include "settings/PageStyle.h"

class BookDocument;

class BookPageStyle : public BodyStyle {
public:
    BookPageStyle(BookDocument& book, PageStyle style);

    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override;
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override;

    // 书籍式 in one column, 书籍分栏式 in two.
    BookEntry* LayoutBookPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    BookEntry* LayoutBookColumnsPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The height of an entry's text block set in that width: -1 when the
    // father-child page numbers are not printed, 0 for an entry that takes
    // no room.
    int MeasureBookEntry(HDC dc, int width, int height, BookEntry* entry);
    int MeasureBookColumnEntry(HDC dc, int width, int height, BookEntry* entry) {
        return MeasureBookEntry(dc, (width - 2000) / 2, height, entry);
    }
    // Sets the body from start into the strip beside the photos, its bottom
    // first rounded up to whole body-font lines (not past maxBottom); the
    // code units placed, and the strip's top moved down by the height used.
    int FlowTextBesidePhoto(HDC dc, RECT* area, int maxBottom, const BookEntry* entry, int start);
    // The photo block of an entry: the photos' width with their gaps, and
    // their height + 500; 0 × 0 without photos.
    struct PhotoBlock {
        int width = 0, height = 0, photoHeight = 0;
    };
    PhotoBlock PhotoBlockOf(const BookEntry* entry) const;

private:
    struct PageWork;
    BookDocument& doc;
    const bool m_columns;

    BookEntry* Walk(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool columns);
    bool LeftOut(const BookEntry* e) const;
    int NeedOf(const BookEntry* e, const PhotoBlock& photos) const;
    int GenerationBox(PageWork& w, BookEntry* e, int need);
    int SetEntry(PageWork& w, BookEntry* e, const PhotoBlock& photos, int* placed);
    int SetText(PageWork& w, const BookEntry* e, int start, RECT area, int* placed);
    void Rule(PageWork& w, int y, bool second);
};
