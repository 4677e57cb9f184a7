/*
 * Supplies the steps that chart pages share when they are measured and drawn. Photo widths come
 * from the packed photo size setting and the shape of the picture, while drawing works out no size
 * of its own and fills the rectangle it is handed. The walk's state pointer decides between
 * measuring and drawing.
 */
#include "layouts/detail/ChartPageCommon.h"

#include "book/BookDocument.h"
#include "framework/KGdi.h"
#include "layouts/detail/LayoutHolds.h"
#include "printing/PrintImage.h"
#include "settings/LayoutFields.h"

#include <algorithm>
#include <cstdint>

namespace layouts {

bool BandWalk::Begin(const BookDocument& doc, HDC onDc, int onPage, BookEntry** onState, int bandRoom) {
    dc = onDc;
    page = onPage;
    state = onState;
    // A state pointer means measuring, which can go without a DC; drawing cannot.
    measuring = state != nullptr;
    if (!measuring && !dc) return false;
    bands = std::max<int>(1, doc.generationsPerTable);
    room.assign(bands, bandRoom);
    used.assign(bands, 0);
    return true;
}

void PlaceWithoutText(BookEntry* e, int page) {
    e->page = page;
    e->partCount = 0;
    e->SetPartStart(0, -1);
    e->measuredExtent = 0;
}

int PhotoPrintWidth(const BookDocument& doc, const BookEntry* e, const PrintImage* image) {
    const std::uint32_t photo = static_cast<std::uint32_t>(doc.layout.Get(layout::kPhotoSize));
    if (!image || photo == 0) return 0;
    const int pw = static_cast<int>(photo & 0xFFFF);
    // The frame marker is ruled out before width and height are read. With a low half of 2000, a
    // 400 by 200 photo 1 prints 4000 wide, an upright one 2000.
    const bool wide = image == e->photo1 && image != kEmptyPhotoFrame && image->width > image->height;
    return wide ? 2 * pw : pw;
}

int PhotosWidth(const BookDocument& doc, const BookEntry* e) {
    int P = 0;
    for (const PrintImage* image : {e->photo1, e->photo2})
        if (image) P += PhotoPrintWidth(doc, e, image) + (doc.layout.Get(layout::kPhotoSize) != 0 ? 500 : 0);
    return P;
}

bool LeavesEvenPageEmpty(const BookDocument& doc, const BookEntry* first, int page) {
    const LayoutSettings& s = doc.layout;
    // An entry already placed on an earlier page asks for no empty one; -1 counts as not placed
    // yet.
    return s.Get(layout::kEveryLineageOnOddPage) && first->lineageStart && (first->page == -1 || first->page >= page) &&
           page % 2 == 0 && !(doc.chartPageCount > 0 && s.Get(layout::kChartsTogether) == 0);
}

void DrawEntryPhoto(BookDocument& doc, HDC dc, int x, int y, int width, int height, PrintImage* image) {
    if (image != kEmptyPhotoFrame) {
        DrawPrintImage(dc, x, y, width, height, image);
        return;
    }
    {
        KGdiObject framePen(::CreatePen(PS_SOLID, 100, RGB(0, 0, 0)));
        KSelectObject selectedPen(dc, framePen.Object());
        KSelectObject brush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, x, y, x + width, y + height);
    }
    KFont* font = doc.bodyFont;
    if (!font) return;
    PageFontHold hold(doc, dc, font);
    // The characters stack at x: a vertical face's cells end there, a
    // horizontal one's begin there.
    const int cell = doc.bodyCellWidth;
    // With x 0, width 2000 and a cell of 400, the column is 1200 for a vertical face and 800 for a
    // horizontal one.
    const int column = font->verticalFont ? x + (width + cell) / 2 : x + (width - cell) / 2;
    // Starting one cell height above the middle centres the two characters.
    doc.DrawVerticalText(dc, column, y + height / 2 - doc.bodyCellHeight, L"照片", 2);
}

}  // namespace layouts
