#pragma once
// BookPages: the book as the preview and the print job draw it (KPageDrawing).
// The pagination (Pagination.cpp) and the page drawing (PageDrawing.cpp) run
// over the book document's model, with the page function of the style object
// the document was given (BodyStyle.h).
#include "printing/KPageDrawing.h"

class BookDocument;

class BookPages : public KPageDrawing {
public:
    explicit BookPages(BookDocument& book) : m_book(book) {}

    bool Paginate(HDC dc, int width, int height, int* pageCount) override;
    bool DrawPage(HDC dc, int width, int height, int page, bool printing) override;
    void ReleasePageFonts() override;
    int FindNamePage(const wchar_t* name, int afterPage) override;

private:
    BookDocument& m_book;
};
