// Pictures, raster operations, clipping and regions as they come out in
// pixels, and the pattern brushes that must leave nothing behind.
#include <gtest/gtest.h>

#include "testsupport/GdiCount.h"
#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kMagenta = RGB(255, 0, 255);

// The split falls at size / 2, which already belongs to the right or lower half: for size 100,
// (49, 49) is red, (50, 49) green, (49, 50) blue and (50, 50) black. Four different colours make a
// mirrored or upside-down picture show as a wrong colour and not pass unnoticed.
COLORREF Quadrants(int x, int y, int size) {
    const bool right = x >= size / 2, bottom = y >= size / 2;
    return bottom ? (right ? kBlack : kBlue) : (right ? kGreen : kRed);
}

// Stretches the whole picture into the rectangle given. The source rectangle comes from the
// picture's own header, so only w and h decide the scale.
void DrawDib(HDC dc, const Dib& dib, int x, int y, int w, int h, DWORD rop) {
    BITMAPINFO info = {};
    info.bmiHeader = dib.header;
    StretchDIBits(dc, x, y, w, h, 0, 0, dib.header.biWidth, dib.header.biHeight, dib.pixels.data(), &info,
                  DIB_RGB_COLORS, rop);
}

TEST(Pictures, StretchDIBitsHalvesA100PictureInto50) {
    const Dib dib = MakeDib(100, 100, [](int x, int y) { return Quadrants(x, y, 100); });
    // The picture lands on pixels 10 to 59, and its quadrants meet at 10 + 50 / 2 = 35. The
    // samples at 22 and 47 lie near the middle of each quadrant, away from that seam, where
    // scaling may blend colours.
    const Bytes page = RecordPage(100, 100, [&](HDC dc) { DrawDib(dc, dib, 10, 10, 50, 50, SRCCOPY); });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(22, 22), kRed));
    EXPECT_TRUE(Near(canvas.At(47, 22), kGreen));
    EXPECT_TRUE(Near(canvas.At(22, 47), kBlue));
    EXPECT_TRUE(Near(canvas.At(47, 47), kBlack));
    // The whole picture fits the half-size rectangle: nothing beyond it.
    EXPECT_TRUE(Near(canvas.At(63, 30), kWhite));
    EXPECT_TRUE(Near(canvas.At(30, 63), kWhite));
    EXPECT_TRUE(Near(canvas.At(6, 6), kWhite));
}

// Blit records built by hand: GDI does not record all of them the same way.
template <class T>
Bytes HandBlit(DWORD type, const Dib& dib, std::function<void(T&)> fill) {
    // The record structures keep the offsets and sizes of header and pixels at different places.
    // Passing them as member pointers lets one builder fill them in for whichever T is used, while
    // fill sets the remaining fields.
    return BlitRecord<T>(type, dib, fill, &T::offBmiSrc, &T::cbBmiSrc, &T::offBitsSrc, &T::cbBitsSrc);
}

// Unit scale with no shear or shift, so source coordinates are plain picture pixels. A matrix of
// zeros would collapse the source to a single point.
const XFORM kIdentity = {1, 0, 0, 1, 0, 0};

// A black square on pixels 5 to 14 with a magenta border 5 wide. The border stands for the
// transparent colour in one test and for ordinary picture content in the alpha tests.
Dib MagentaFrame() {
    return MakeDib(20, 20, [](int x, int y) { return (x >= 5 && x < 15 && y >= 5 && y < 15) ? kBlack : kMagenta; });
}

TEST(Pictures, TransparentBltWithMagentaLeavesThePageVisible) {
    const Bytes page = PageBuilder(100, 100)
                           .Raw(HandBlit<EMRSTRETCHBLT>(EMR_TRANSPARENTBLT, MagentaFrame(),
                                                        [](EMRSTRETCHBLT& r) {
                                                            // Scaling 20 to 40 doubles everything: the black
                                                            // square covers 30 to 49 and the border the rest of
                                                            // 20 to 59. So (40, 40) is black, while (24, 24) and
                                                            // (55, 40) lie in the border, where the page must
                                                            // show through.
                                                            r.xDest = 20, r.yDest = 20, r.cxDest = 40, r.cyDest = 40;
                                                            // In a transparent blit record this field holds the
                                                            // colour to leave out, not a raster operation.
                                                            r.cxSrc = 20, r.cySrc = 20, r.dwRop = kMagenta;
                                                            r.xformSrc = kIdentity;
                                                        }))
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(40, 40), kBlack));
    EXPECT_TRUE(Near(canvas.At(24, 24), kWhite));
    EXPECT_TRUE(Near(canvas.At(55, 40), kWhite));
    // Searches the whole page, so magenta left anywhere fails the test, not only at the two border
    // samples above.
    EXPECT_FALSE(canvas.Has({0, 0, 100, 100}, kMagenta));
}

TEST(Pictures, AlphaBlendWithFullConstantAlphaIsOpaque) {
    const Bytes page = PageBuilder(100, 100)
                           .Raw(HandBlit<EMRSTRETCHBLT>(EMR_ALPHABLEND, MagentaFrame(),
                                                        [](EMRSTRETCHBLT& r) {
                                                            r.xDest = 0, r.yDest = 0, r.cxDest = 20, r.cyDest = 20;
                                                            // For an alpha blend the field holds a
                                                            // BLENDFUNCTION, lowest byte first: operation 0
                                                            // (AC_SRC_OVER), flags 0, constant alpha 0xFF,
                                                            // format 0. Format 0 means the pixels carry no alpha
                                                            // of their own, so only the constant counts and the
                                                            // picture must cover the page entirely.
                                                            r.cxSrc = 20, r.cySrc = 20, r.dwRop = 0x00FF0000;
                                                            r.xformSrc = kIdentity;
                                                        }))
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Drawn at its own size from the corner, so (2, 2) is in the magenta border and (10, 10) in
    // the black square.
    EXPECT_TRUE(Near(canvas.At(2, 2), kMagenta));
    EXPECT_TRUE(Near(canvas.At(10, 10), kBlack));
}

TEST(Pictures, AlphaBlendWithHalfConstantAlphaMixesWithThePage) {
    const Bytes page = PageBuilder(100, 100)
                           .Raw(HandBlit<EMRSTRETCHBLT>(EMR_ALPHABLEND, MagentaFrame(),
                                                        [](EMRSTRETCHBLT& r) {
                                                            r.cxDest = 20, r.cyDest = 20, r.cxSrc = 20, r.cySrc = 20;
                                                            // The same layout with constant alpha 0x80, 128 of
                                                            // 255. Black over the white page keeps 255 * (255 -
                                                            // 128) / 255 = 127 in each channel, the grey
                                                            // expected below.
                                                            r.dwRop = 0x00800000;
                                                            r.xformSrc = kIdentity;
                                                        }))
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // The tolerance leaves room for different rounding of the blend, yet stays far from both black
    // and white, which would mean the alpha was ignored one way or the other.
    EXPECT_TRUE(Near(canvas.At(10, 10), RGB(127, 127, 127), 24));
}

TEST(Pictures, MaskBltWithoutMaskUsesTheForegroundOperation) {
    const Dib red = MakeDib(10, 10, [](int, int) { return kRed; });
    const Bytes page =
        PageBuilder(100, 100)
            .Raw(HandBlit<EMRMASKBLT>(EMR_MASKBLT, red,
                                      [](EMRMASKBLT& r) {
                                          r.xDest = 30, r.yDest = 30, r.cxDest = 10, r.cyDest = 10;
                                          // The top byte AA is the background operation and the
                                          // lower three, CC0020, are SRCCOPY. With no mask each
                                          // pixel counts as foreground, so the picture is simply
                                          // copied; taking the background operation would leave
                                          // the page white.
                                          r.dwRop = 0xAACC0020;  // foreground SRCCOPY, background the destination
                                          r.xformSrc = kIdentity;
                                      }))
            .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(35, 35), kRed));
    // The square ends before column 40, so five pixels further right the page must be untouched.
    EXPECT_TRUE(Near(canvas.At(45, 35), kWhite));
}

// SRCPAINT combines source and destination with OR. A white source gives 255 in each channel
// whatever was there, so the blue inside the picture's rectangle must turn white.
TEST(Pictures, SrcPaintOfAWhitePictureTurnsTheDestinationWhite) {
    const Dib white = MakeDib(30, 30, [](int, int) { return kWhite; });
    const Bytes page = RecordPage(100, 100, [&](HDC dc) {
        HBRUSH blue = CreateSolidBrush(kBlue);
        RECT all = {0, 0, 100, 100};
        FillRect(dc, &all, blue);
        // FillRect takes the brush as an argument and never selects it, so it can be deleted at
        // once.
        DeleteObject(blue);
        DrawDib(dc, white, 10, 10, 30, 30, SRCPAINT);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Outside the picture's 10 to 39 the blue must remain. This also proves the background was
    // painted, without which the white below would mean nothing.
    EXPECT_TRUE(Near(canvas.At(70, 70), kBlue));
    EXPECT_TRUE(Near(canvas.At(25, 25), kWhite));
}

TEST(Pictures, PatCopyWithoutABrushDrawsNothing) {
    const Bytes page = RecordPage(100, 100, [](HDC dc) {
        // With the null brush a PATCOPY has no pattern to copy, so the first rectangle must leave
        // the page alone and not paint it in some default colour.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        PatBlt(dc, 10, 10, 50, 50, PATCOPY);
        // The second rectangle checks that the page goes on after the skipped one, and that a blit
        // with a real brush does paint.
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        PatBlt(dc, 70, 70, 20, 20, PATCOPY);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(30, 30), kWhite));
    EXPECT_TRUE(Near(canvas.At(80, 80), kBlack));
}

TEST(Pictures, DstInvertTurnsWhiteBlack) {
    // DSTINVERT uses neither brush nor source, only what is already on the canvas: white 255
    // becomes 0. The result therefore depends on the canvas being white before the page is
    // rendered.
    const Bytes page = RecordPage(100, 100, [](HDC dc) { PatBlt(dc, 10, 10, 40, 40, DSTINVERT); });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(30, 30), kBlack));
    EXPECT_TRUE(Near(canvas.At(70, 70), kWhite));
}

TEST(Pictures, PlgBltOntoDoubleSizePointsDoublesThePicture) {
    const Dib dib = MakeDib(50, 50, [](int x, int y) { return Quadrants(x, y, 50); });
    const Bytes page = PageBuilder(120, 120)
                           .Raw(HandBlit<EMRPLGBLT>(EMR_PLGBLT, dib,
                                                    [](EMRPLGBLT& r) {
                                                        // The three points are where the picture's upper
                                                        // left, upper right and lower left corners go. The
                                                        // fourth follows from them: (100, 0) + (0, 100) -
                                                        // (0, 0) = (100, 100). A 50 pixel picture is thus
                                                        // doubled and its quadrants meet at 50.
                                                        r.aptlDest[0] = {0, 0}, r.aptlDest[1] = {100, 0};
                                                        r.aptlDest[2] = {0, 100};
                                                        r.cxSrc = 50, r.cySrc = 50, r.xformSrc = kIdentity;
                                                    }))
                           .Finish();
    testsupport::PixelCanvas canvas(120, 120, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(25, 25), kRed));
    EXPECT_TRUE(Near(canvas.At(75, 25), kGreen));
    EXPECT_TRUE(Near(canvas.At(25, 75), kBlue));
    EXPECT_TRUE(Near(canvas.At(75, 75), kBlack));
    // The page is 120 wide and the picture ends at 100, so this column shows whether it was
    // stretched to the page instead of to its points.
    EXPECT_TRUE(Near(canvas.At(110, 50), kWhite));
}

TEST(Clipping, IntersectClipRectShowsOnlyTheUpperLeftQuarter) {
    const Bytes page = RecordPage(200, 200, [](HDC dc) {
        // Right and bottom are exclusive, so pixels 0 to 99 stay open in both directions. The
        // rectangle below covers the whole page, which leaves the clip as the only reason for the
        // other three quarters to stay white.
        IntersectClipRect(dc, 0, 0, 100, 100);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 200, 200);
    });
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlack));
    EXPECT_TRUE(Near(canvas.At(150, 50), kWhite));
    EXPECT_TRUE(Near(canvas.At(50, 150), kWhite));
    EXPECT_TRUE(Near(canvas.At(150, 150), kWhite));
}

// Builds the RGNDATA of a single rectangle: a 32 byte header followed by one 16 byte RECT, 48
// bytes together. With only one rectangle the header's bounds are that rectangle itself.
Bytes RegionBytes(const RECT& r) {
    Bytes b(sizeof(RGNDATAHEADER) + sizeof(RECT));
    RGNDATAHEADER h = {sizeof h, RDH_RECTANGLES, 1, sizeof(RECT), r};
    std::memcpy(b.data(), &h, sizeof h);
    std::memcpy(b.data() + sizeof h, &r, sizeof r);
    return b;
}

TEST(Clipping, SelectClipRegionWithoutDataResetsToThePage) {
    const Bytes rgn = RegionBytes({0, 0, 20, 20});
    // The record's fixed fields are the size of the region data and then the mode, here 48 and
    // RGN_AND.
    const DWORD intersect[2] = {DWORD(rgn.size()), RGN_AND};
    // A size of 0 with RGN_COPY carries no region and means removing the clip. Reading it as an
    // empty region would clip everything away.
    const DWORD reset[2] = {0, RGN_COPY};
    const LONG box[4] = {0, 0, 100, 100};
    // The order matters: narrow the clip to 20 x 20, reset it, then paint the page black. If the
    // reset were ignored, (10, 10) would be black but (60, 60) white. The high bit in the selected
    // object's number marks a stock object, which needs no create record.
    const Bytes page = PageBuilder(100, 100)
                           .Raw(RecordBytes(EMR_EXTSELECTCLIPRGN, intersect, sizeof intersect, rgn.data(), rgn.size()))
                           .Raw(RecordBytes(EMR_EXTSELECTCLIPRGN, reset, sizeof reset))
                           .Raw(RecordBytes(EMR_SELECTOBJECT, std::vector<DWORD>{0x80000000u | BLACK_BRUSH}.data(), 4))
                           .Raw(RecordBytes(EMR_RECTANGLE, box, sizeof box))
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(10, 10), kBlack));
    EXPECT_TRUE(Near(canvas.At(60, 60), kBlack));
}

TEST(Regions, FrameRgnPaintsItsFrameOutsideTheBox) {
    const Bytes page = RecordPage(200, 200, [](HDC dc) {
        // The region covers columns 50 to 149 and rows 50 to 99. The test expects the frame in
        // columns 48, 49, 150 and 151 and rows 48, 49, 100 and 101, so the samples check both
        // pixels of its width as well as the page just beyond.
        HRGN rgn = CreateRectRgn(50, 50, 150, 100);
        FrameRgn(dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
        DeleteObject(rgn);
    });
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // 100 x 50 inside, a frame 2 wide around it: 104 x 54 in all.
    EXPECT_TRUE(Near(canvas.At(49, 75), kBlack));
    EXPECT_TRUE(Near(canvas.At(48, 75), kBlack));
    EXPECT_TRUE(Near(canvas.At(150, 75), kBlack));
    EXPECT_TRUE(Near(canvas.At(151, 75), kBlack));
    EXPECT_TRUE(Near(canvas.At(100, 48), kBlack));
    EXPECT_TRUE(Near(canvas.At(100, 101), kBlack));
    EXPECT_TRUE(Near(canvas.At(48, 48), kBlack));
    EXPECT_TRUE(Near(canvas.At(100, 75), kWhite));
    EXPECT_TRUE(Near(canvas.At(46, 75), kWhite));
    EXPECT_TRUE(Near(canvas.At(153, 75), kWhite));
    EXPECT_TRUE(Near(canvas.At(100, 103), kWhite));
}

TEST(Regions, InvertRgnOverWhiteTurnsItBlackAndKeepsTheClip) {
    const Bytes page = RecordPage(100, 100, [](HDC dc) {
        HRGN rgn = CreateRectRgn(10, 10, 40, 40);
        InvertRgn(dc, rgn);
        // Recording has already copied the region's rectangles into the metafile, so the handle is
        // no longer needed.
        DeleteObject(rgn);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        // This rectangle lies wholly outside the inverted region. A renderer that inverts by
        // clipping to the region and does not restore the clip afterwards would lose it, and (70,
        // 70) would stay white.
        Rectangle(dc, 50, 50, 90, 90);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(25, 25), kBlack));
    EXPECT_TRUE(Near(canvas.At(5, 25), kWhite));
    EXPECT_TRUE(Near(canvas.At(70, 70), RGB(128, 128, 128)));
}

TEST(Regions, FillRgnFillsWithTheBrush) {
    const Bytes page = RecordPage(100, 100, [](HDC dc) {
        HRGN rgn = CreateRectRgn(10, 10, 40, 40);
        HBRUSH red = CreateSolidBrush(kRed);
        // FillRgn uses the brush passed to it, not the one selected in the DC, so red must come
        // out although no brush was selected.
        FillRgn(dc, rgn, red);
        DeleteObject(red);
        DeleteObject(rgn);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(25, 25), kRed));
    EXPECT_TRUE(Near(canvas.At(45, 25), kWhite));
}

// Pattern brushes of the page's own records 93 and 94: the fill shows their
// pattern, and rendering the page again and again leaves no GDI object behind.
Bytes PatternBrushPage() {
    // Record 93: an 8 x 8 one-bit pattern, all bits 0 = the DC's text colour (black).
    struct {
        // The members follow one another exactly as a packed bitmap does, so the struct can be
        // copied into the record as it stands: 40 bytes of header, 8 of colours and 32 of rows. A
        // row of eight one-bit pixels needs one byte but is padded to a DWORD.
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
        DWORD rows[8];
    } mono = {{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {}};
    // In order: brush number 1, colour usage, then offset and size of the header with its colours,
    // then offset and size of the rows. Offsets count from the start of the record: 8 bytes of
    // type and size plus these 24 make 32, so the header part is 48 bytes at 32 and the rows 32
    // bytes at 80.
    const DWORD monoFields[6] = {
        1, DIB_RGB_COLORS, 32, sizeof(BITMAPINFOHEADER) + 8, 32 + sizeof(BITMAPINFOHEADER) + 8, sizeof mono.rows};
    // Record 94: an 8 x 8 red 32-bit picture.
    const Dib red = MakeDib(8, 8, [](int, int) { return kRed; });
    // 40 bytes of header and 64 pixels of 4 bytes, 296 in all.
    Bytes packed(sizeof(BITMAPINFOHEADER) + red.pixels.size() * 4);
    std::memcpy(packed.data(), &red.header, sizeof red.header);
    std::memcpy(packed.data() + sizeof red.header, red.pixels.data(), red.pixels.size() * 4);
    // The same six fields for brush number 2. There is no colour table at 32 bits per pixel, so
    // the header takes 40 bytes at 32 and the pixels 256 bytes at 72.
    const DWORD dibFields[6] = {
        2, DIB_RGB_COLORS, 32, sizeof(BITMAPINFOHEADER), 32 + sizeof(BITMAPINFOHEADER), DWORD(red.pixels.size() * 4)};
    auto fields = [](std::initializer_list<DWORD> f) { return std::vector<DWORD>(f); };
    auto rec = [](DWORD type, const std::vector<DWORD>& f) { return RecordBytes(type, f.data(), f.size() * 4); };
    // Each brush is created before it is selected, and a stock brush replaces them before brush 1
    // is deleted. Brush 2 is never deleted by the page, so the renderer itself has to release it
    // when the page ends; the leak test below relies on both ways out.
    return PageBuilder(100, 100, 4)
        .Raw(RecordBytes(EMR_CREATEMONOBRUSH, monoFields, sizeof monoFields, &mono, sizeof mono))
        .Raw(RecordBytes(EMR_CREATEDIBPATTERNBRUSHPT, dibFields, sizeof dibFields, packed.data(), packed.size()))
        .Raw(rec(EMR_SELECTOBJECT, fields({0x80000000u | NULL_PEN})))
        .Raw(rec(EMR_SELECTOBJECT, fields({1})))
        .Raw(rec(EMR_RECTANGLE, fields({0, 0, 40, 40})))
        .Raw(rec(EMR_SELECTOBJECT, fields({2})))
        .Raw(rec(EMR_RECTANGLE, fields({50, 50, 90, 90})))
        .Raw(rec(EMR_SELECTOBJECT, fields({0x80000000u | WHITE_BRUSH})))
        .Raw(rec(EMR_DELETEOBJECT, fields({1})))
        .Finish();
}

TEST(PatternBrushes, FillWithTheirPattern) {
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(PatternBrushPage(), canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(20, 20), kBlack));
    EXPECT_TRUE(Near(canvas.At(70, 70), kRed));
    // The gap between the two rectangles, which end at 40 and start at 50.
    EXPECT_TRUE(Near(canvas.At(45, 45), kWhite));
}

TEST(PatternBrushes, LeaveNoGdiObjectAfter200Renders) {
    const Bytes page = PatternBrushPage();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);  // first use of every system part
    // Counted after one full render, so that objects created once and kept do not look like a
    // leak. From here on, a single object lost per render would raise the count by 200.
    const unsigned before = testsupport::LiveGdiObjects();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
