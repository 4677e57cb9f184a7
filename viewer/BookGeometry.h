#pragma once
// The arithmetic of the book window, apart from any window: which pages a
// position shows in its six slots, where a turn goes, when a key or click
// turns a cover, the layout of the spread on the screen, and the shadow
// along the spine.
//
// Invariants:
//  1. Positions run from -2 (the front cover) to n + 2 (the back cover) in
//     steps of 2; n is the page count rounded up to even. Page indices: -2
//     front cover, -1 its inside, 0 to n - 1 pages, n the inside of the back
//     cover, n + 1 the back cover; anything else is nothing.
//  2. The layout divides by header values and picture sizes that a damaged
//     book may give as 0 or less: such a layout is refused (nothing is laid
//     out and nothing turns), never divided by zero.
#include <cstdint>

namespace bookgeometry {

constexpr int kNothing = -3;  // a slot that shows no page

enum class PageKind { Nothing, Cover, Page };
PageKind KindOf(int index, int pageCount);

// The page count rounded up to even; negative counts are 0 and the largest
// count keeps room for the covers after it.
int EvenPageCount(std::int64_t count);

// The six slots of a position: the left and right page, then the two pages
// beyond the left page and the two beyond the right page.
struct Slots {
    int left, right, beyondLeft[2], beyondRight[2];
};
Slots SlotsFor(int position, bool rightToLeft);

// Where Turn goes from the position: toward 1 turns the right sheet over to
// the left. nothingShown: the left and right slots hold the same picture.
int TurnTarget(int position, int pageCount, bool toward, bool rightToLeft, bool nothingShown);

// What a key or click toward the direction does at the position: consumed
// without a turn, a cover turn started (with its direction), or neither (a
// page turn is due).
struct CoverTurn {
    bool handled = false;
    bool starts = false;
    int direction = 0;  // 1: the left sheet turns over to the right
};
CoverTurn TurnCoverAt(int position, int pageCount, bool toward, bool rightToLeft);

// The header's layout values and the sizes the layout starts from.
struct LayoutInput {
    int mode = 0;
    int designWidth = 0, designHeight = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // margins
    int insetX = 0, insetY = 0;
    int frameWidth = 0, frameHeight = 0;      // the page frame (front cover, at least the nominal)
    int nominalWidth = 0, nominalHeight = 0;  // the printed area as designed
};

struct Layout {
    bool ok = false;  // false: nothing can be laid out
    int pageWidth = 0, pageHeight = 0;
    int printedWidth = 0, printedHeight = 0;
    int bookX = 0, bookY = 0;        // top-left of the left page
    int printedX = 0, printedY = 0;  // top-left of the left page's printed area
};
Layout LayOut(int width, int height, const LayoutInput& in);

// Darkens the 30 columns on each side of the spine that show a book page by
// 60 - 2k (k the distance from the spine), rows top to bottom (excluded),
// every column and row clipped to the picture. Pixels: 32 bits, BGRA,
// rows of stride bytes.
void DarkenSpine(std::uint8_t* pixels, int width, int height, int stride, int spine, int top, int bottom,
                 bool leftIsPage, bool rightIsPage);

}  // namespace bookgeometry
