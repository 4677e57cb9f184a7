#pragma once
// BodyStyle: the page layout of one style family's lineage-body pages (世表),
// behind which the pagination and the page drawing call the style's page
// function. A style object serves one book document: it is made for it (the
// layouts' table chooses it by page style) and reads the document's model,
// fonts and measured cells.
//
// The page function contract (also in BookDocument.h): with state
// (measuring) nothing is drawn, the placement fields of every entry placed
// are written and *state receives the first entry placed; without state
// (drawing) it draws exactly what the measuring pass placed. It returns the
// first entry that did not fit, null when the body is complete.
#include "framework/KWin32.h"

struct BookEntry;

class BodyStyle {
public:
    BodyStyle() = default;
    BodyStyle(const BodyStyle&) = delete;
    BodyStyle& operator=(const BodyStyle&) = delete;
    virtual ~BodyStyle() = default;

    // The page function: lays out the body page that begins with first in area.
    virtual BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) = 0;
    // The height of an entry's text block as the page function sets it; -1
    // when the father-child page numbers are not printed or the style places
    // nothing.
    virtual int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) = 0;
};

// The layout of a style whose pages are not laid out yet: its body places
// nothing.
class UnplacedBodyStyle : public BodyStyle {
public:
    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override;
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override;
};
