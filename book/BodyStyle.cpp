/*
 * A body style that reports completion at once, with nothing placed or measured.
 */
#include "book/BodyStyle.h"

BookEntry* UnplacedBodyStyle::LayoutBodyPage(BookEntry*, HDC, RECT*, int, BookEntry** state) {
    if (state) *state = nullptr;
    return nullptr;
}

int UnplacedBodyStyle::MeasureBodyEntryText(HDC, int, int, BookEntry*) { return -1; }
