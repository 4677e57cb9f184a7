#pragma once
// The measuring of an entry's text with the book's body font and format
// runs, as the page functions of the layouts lay it out.
#include "framework/KWin32.h"

class BookDocument;
struct BookEntry;

namespace layouts {

// Lays the entry's text out from start in area without drawing: the offset
// where it stops (the text's length when all of it fits, start when not one
// character does or there is no body font); size (when given) receives the
// width and height used.
int MeasureBodyText(BookDocument& doc, const BookEntry* entry, int start, const RECT& area, int size[2]);

}  // namespace layouts
