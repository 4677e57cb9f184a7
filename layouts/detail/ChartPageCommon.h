#pragma once
// What the page functions of the chart styles share: the odd-page start of
// a lineage and the photo of an entry (the picture, or the empty frame that
// stands for a photo still to come).
#include "framework/KWin32.h"

#include <vector>

class BookDocument;
struct BookEntry;
struct PrintImage;

namespace layouts {

// Whether the measured page is the even page left empty before a lineage
// that must start on an odd page (the first entry then stands on the next).
bool LeavesEvenPageEmpty(const BookDocument& doc, const BookEntry* first, int page);
// Records a skipped entry (a continuation, a member left out) as standing
// on the page with no text.
void PlaceWithoutText(BookEntry* entry, int page);
// The printed width of one of the entry's photos (the low 16 bits of
// "相片打印尺寸"; photo 1 wider than high takes twice it), 0 for no photo or
// none printed; and the width of all its photos, each with the 500 after it.
int PhotoPrintWidth(const BookDocument& doc, const BookEntry* entry, const PrintImage* image);
int PhotosWidth(const BookDocument& doc, const BookEntry* entry);
// The entry's photo in the rectangle (x, y, width, height): the picture, or
// for kEmptyPhotoFrame a frame of pen 100 with "照片" down its middle in the
// body font.
void DrawEntryPhoto(BookDocument& doc, HDC dc, int x, int y, int width, int height, PrintImage* image);

// The walk of a banded page (the chart styles cut their pages into one band
// a generation level): what the page function was called with and each
// band's room and drawn state.
struct BandWalk {
    HDC dc = nullptr;
    RECT rect{};
    int page = 0;
    BookEntry** state = nullptr;
    bool measuring = false;
    int bands = 1;
    std::vector<int> room;  // free width per band (measuring)
    std::vector<int> used;  // an entry of the band was drawn (drawing)
    // Starts the walk of a page of the document's bands, each with that
    // room; false when there is nothing to do (drawing without a DC).
    bool Begin(const BookDocument& doc, HDC dc, int page, BookEntry** state, int room);
};

// value × percent / 100, rounded.
inline int Percent(int value, int percent) {
    return static_cast<int>((static_cast<long long>(value) * percent + 50) / 100);
}

}  // namespace layouts
