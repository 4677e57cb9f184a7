#include "book/BookPages.h"

#include "book/BookDocument.h"

bool BookPages::Paginate(HDC dc, int width, int height, int* pageCount) {
    return m_book.Paginate(dc, width, height, pageCount);
}

bool BookPages::DrawPage(HDC dc, int width, int height, int page, bool printing) {
    return m_book.DrawPage(dc, width, height, page, printing);
}

void BookPages::ReleasePageFonts() { m_book.ReleasePageFonts(); }

int BookPages::FindNamePage(const wchar_t* name, int afterPage) { return m_book.FindNamePage(name, afterPage); }
