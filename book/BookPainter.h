#pragma once
// BookPainter: the drawing of a paginated book model: the section that holds
// a page, the style's frame with the page's margin title, the style's page
// function in drawing mode; the folded sheet with its two pages side by side
// beside the fold band. It draws exactly what the paginator placed: it reads
// the placements through the paginator's searches and writes nothing of the
// model besides the renderer's spacing, which it restores.
#include "framework/KWin32.h"

class BodyStyle;
class BookDocument;
class BookPaginator;
class KString;
struct BookEntry;

class BookPainter {
public:
    BookPainter(BookDocument& book, BodyStyle& style, const BookPaginator& pages)
        : m_book(book), m_style(style), m_pages(pages) {}
    BookPainter(const BookPainter&) = delete;
    BookPainter& operator=(const BookPainter&) = delete;

    // Logical page `page` (a folded sheet in fold mode) in a width × height
    // area; printing clears the red names of the preview.
    bool DrawPage(HDC dc, int width, int height, int page, bool printing);
    // One logical page in area; false when no section holds it.
    bool DrawBookPage(HDC dc, RECT* area, int page, bool printing);
    // One folded sheet: its frame and pages 2 × sheet - 1 and 2 × sheet; false
    // when the first page lies in no section or the sheet has one page only.
    bool DrawFoldedSheet(HDC dc, RECT* area, int sheet, bool printing);
    // The margin title of a page and, for a body page, the entry with which it
    // begins (entry may be null); false when the page lies in no section.
    bool GetPageTitle(int page, KString& title, BookEntry** entry);

private:
    BookDocument& m_book;
    BodyStyle& m_style;
    const BookPaginator& m_pages;
};
