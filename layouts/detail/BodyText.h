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

// Lays a text of that length out again and again, each pass from where the
// last stopped, until all of it is placed or a pass places nothing: the sum
// of the passes' extents. pass(at, &extent) returns where it stopped.
template <class Pass>
int SumOfPasses(int start, int length, Pass pass) {
    int total = 0;
    for (int at = start; at < length;) {
        int extent = 0;
        const int next = pass(at, &extent);
        total += extent;
        if (next <= at) break;  // not one character fits
        at = next;
    }
    return total;
}

}  // namespace layouts
