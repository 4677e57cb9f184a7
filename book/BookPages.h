#pragma once
// BookPages: the book as the preview and the print job draw it (KPageDrawing):
// the paginator and the painter of one book model with its style, and the
// print document whose sheet map the find of a name follows under booklet
// imposition. The pages draw with the model's renderer.
#include "book/BookPaginator.h"
#include "book/BookPainter.h"
#include "printing/KPageDrawing.h"

class BodyStyle;
class BookDocument;
class KPrintDocument;

class BookPages : public KPageDrawing {
public:
    BookPages(BookDocument& book, BodyStyle& style, const KPrintDocument& sheets);

    bool Paginate(HDC dc, int width, int height, int* pageCount) override;
    bool DrawPage(HDC dc, int width, int height, int page, bool printing) override;
    void Repaginate(HDC dc, int width, int height, int* pageCount) override;
    void ReleasePageFonts() override;
    int FindNamePage(const wchar_t* name, int afterPage) override;
    KTextRenderer* TextRenderer() override;

    BookPaginator& Paginator() { return m_paginator; }
    BookPainter& Painter() { return m_painter; }

private:
    BookDocument& m_book;
    const KPrintDocument& m_sheets;
    BookPaginator m_paginator;
    BookPainter m_painter;
};
