/*
 * Forwards page requests to a paginator and a painter that work on the same book and style. The
 * painter is constructed with the paginator, so m_paginator must stay declared before m_painter.
 */
#include "book/BookPages.h"

#include "book/BookDocument.h"

BookPages::BookPages(BookDocument& book, BodyStyle& style, const KPrintDocument& sheets)
    : m_book(book), m_sheets(sheets), m_paginator(book, style), m_painter(book, style, m_paginator) {}

bool BookPages::Paginate(HDC dc, int width, int height, int* pageCount) {
    return m_paginator.Paginate(dc, width, height, pageCount);
}

void BookPages::Repaginate(HDC dc, int width, int height, int* pageCount) {
    // There is no return value, so a failure reaches the caller as a page count of -1.
    if (!m_paginator.Repaginate(dc, width, height, pageCount)) *pageCount = -1;
}

bool BookPages::DrawPage(HDC dc, int width, int height, int page, bool printing) {
    return m_painter.DrawPage(dc, width, height, page, printing);
}

void BookPages::ReleasePageFonts() { m_book.ReleasePageFonts(); }

int BookPages::FindNamePage(const wchar_t* name, int afterPage) {
    return m_paginator.FindNamePage(name, afterPage, &m_sheets);
}

KTextRenderer* BookPages::TextRenderer() { return &m_book; }
