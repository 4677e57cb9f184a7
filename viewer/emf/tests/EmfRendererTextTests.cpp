// Text as it comes out in pixels.
#include <gtest/gtest.h>

#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A 宋体 font of the height (pixels), escapement in tenths of a degree.
HFONT SongFont(int height, int escapement = 0, bool underline = false) {
    return CreateFontW(-height, 0, escapement, escapement, FW_NORMAL, 0, underline, 0, GB2312_CHARSET, 0, 0,
                       NONANTIALIASED_QUALITY, 0, L"宋体");
}

// A page of one text drawn by GDI in black on a transparent background.
Bytes TextPage(int width, int height, const std::function<void(HDC)>& draw, int fontHeight = 32, int escapement = 0,
               bool underline = false) {
    return RecordPage(width, height, [&](HDC dc) {
        HFONT font = SongFont(fontHeight, escapement, underline);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kBlack);
        draw(dc);
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

TEST(Text, AFontFarTallerThanAnyPageDrawsNoGlyphsAndThePageGoesOn) {
    // A damaged font record: glyphs 30,000 pixels high are left out (the
    // system's GDI+ would build each as a bitmap of that size); the records
    // after it still draw.
    const Bytes page = TextPage(
        100, 100,
        [](HDC dc) {
            TextOutW(dc, 10, 10, L"宗谱", 2);
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 60, 60, 91, 91);
        },
        30000);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(75, 75), kBlack));
    EXPECT_TRUE(Near(canvas.At(30, 30), kWhite));
}

}  // namespace
