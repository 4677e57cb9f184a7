/*
 * Builds small bitmaps in memory, loads them into SkinImage and checks the pixels that Draw leaves
 * on a canvas filled with a known colour. Most tests follow the same path: make a picture,
 * optionally call Prepare to analyse its frames, draw a source rectangle into a destination, then
 * read pixels back. Prepare has to come before the first Draw, as one test shows. Cases cover flat
 * regions, margins, tiling, stretching, mirroring, a transparent key colour and degenerate
 * rectangles. Each test builds its own images, because an image carries state such as its regions
 * and mirroring from one draw to the next.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <functional>
#include <memory>
#include <vector>

using testsupport::PixelCanvas;

namespace {

// A picture made by the test: colour(x, y) gives each pixel (alpha in the top
// byte, already premultiplied where it is partial).
std::unique_ptr<SkinImage> Picture(int width, int height, const std::function<std::uint32_t(int, int)>& colour,
                                   bool alpha = false) {
    void* bits = nullptr;
    // The loop below indexes the bits as y * width + x with no stride, which works because 32-bit
    // rows need no padding.
    HBITMAP bitmap = CreateDib32(nullptr, width, height, &bits, true);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);  // 0xAABBGGRR
            // Swaps red and blue, since COLORREF keeps red in the low byte and a 32-bit DIB keeps
            // blue there. RGB(40, 80, 120) is 0x00785028 and is stored as 0x00285078. Green and
            // alpha stay in place.
            pixels[y * width + x] = (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    auto image = std::make_unique<SkinImage>();
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // can't be used in a function that returns one.
    EXPECT_TRUE(image->LoadFromBitmap(bitmap, alpha));
    return image;
}

// Matches no colour used in the pictures drawn over it, so finding it after a draw means the pixel
// was left untouched.
constexpr COLORREF kBack = RGB(1, 2, 3);

TEST(SkinImagePart, FourFramesAreAnalysedInFramesOfTwentyOneRows) {
    const COLORREF flat = RGB(40, 80, 120);
    // Frame 0: a flat centre inside noisy edges; frame 1: one colour; frames 2 and 3 noisy.
    auto image = Picture(20, 84, [&](int x, int y) -> std::uint32_t {
        // The 84 rows split into four frames of 21, and fy is the row inside its frame. Row 45,
        // for example, is frame 2, fy 3.
        const int frame = y / 21, fy = y % 21;
        if (frame == 1) return RGB(9, 9, 9);
        const bool centre = x >= 3 && x < 17 && fy >= 3 && fy < 18;
        if (frame == 0 && centre) return flat;
        // Every channel is a multiple of 10 and blue is 0, 100 or 150, so the noise can't equal
        // RGB(9, 9, 9) or the flat colour, whose blue is 120.
        return RGB(x * 10, fy * 10, frame * 50);
    });
    image->Prepare(4, false, RECT{3, 3, 3, 3});
    ASSERT_TRUE(image->IsAnalysed());
    bool wholeFrame = false, centre = false;
    // Region rectangles are in whole-picture coordinates with exclusive right and bottom edges:
    // frame 1 starts at row 21, and the centre of frame 0 ends at 20 - 3 = 17 and 21 - 3 = 18.
    const RECT frameOne{0, 21, 20, 42}, centreOfFrameZero{3, 3, 17, 18};
    for (const auto& region : image->Regions()) {
        if (::EqualRect(&region.rect, &frameOne) && region.colour == RGB(9, 9, 9)) wholeFrame = true;
        if (::EqualRect(&region.rect, &centreOfFrameZero) && region.colour == flat) centre = true;
        // A region taller than 21 rows would have run across a frame boundary.
        EXPECT_LE(region.rect.bottom - region.rect.top, 21);
    }
    EXPECT_TRUE(wholeFrame);
    EXPECT_TRUE(centre);
    // The flat centre fills the middle of any destination.
    for (SIZE size : {SIZE{60, 50}, SIZE{9, 9}, SIZE{200, 31}}) {
        PixelCanvas canvas(size.cx, size.cy, kBack);
        // The rectangles are the destination first, then the source, then the margins, which hold
        // four widths rather than a position. The smallest size, 9 by 9, still leaves a 3 by 3
        // centre between margins of 3.
        image->Draw(canvas.Dc(), RECT{0, 0, size.cx, size.cy}, RECT{0, 0, 20, 21}, RECT{3, 3, 3, 3},
                    SkinImage::kNoTransparency, SkinImage::kStretch, false);
        for (int y = 3; y < size.cy - 3; ++y)
            for (int x = 3; x < size.cx - 3; ++x) ASSERT_EQ(canvas.At(x, y), flat) << size.cx << " " << x << "," << y;
        EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));  // the corner at its own place
    }
    // Frame 1 fills any destination whole.
    PixelCanvas whole(30, 30, kBack);
    image->Draw(whole.Dc(), RECT{0, 0, 30, 30}, RECT{0, 21, 20, 42}, RECT{3, 3, 3, 3}, SkinImage::kNoTransparency,
                SkinImage::kTile, false);
    // Frame 1 has no noisy pixels, so any background left here is a gap between the margin pieces
    // and the centre.
    EXPECT_FALSE(whole.Has(RECT{0, 0, 30, 30}, kBack));
    EXPECT_EQ(whole.At(0, 0), RGB(9, 9, 9));
}

TEST(SkinImagePart, AHorizontalLayoutAndALateAnalysisRecordNothing) {
    auto flat = [](int, int) -> std::uint32_t { return RGB(5, 5, 5); };
    // A single colour would give an analysis something to record, as frame 1 does in the test
    // above, so an empty list means that no analysis took place.
    auto horizontal = Picture(84, 20, flat);
    horizontal->Prepare(4, true, RECT{3, 3, 3, 3});
    EXPECT_TRUE(horizontal->Regions().empty());
    auto drawnFirst = Picture(10, 10, flat);
    PixelCanvas canvas(10, 10);
    // This draw comes before Prepare on purpose: once the image has been drawn, the later Prepare
    // must leave it unanalysed.
    drawnFirst->Draw(canvas.Dc(), RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10}, RECT{}, SkinImage::kNoTransparency,
                     SkinImage::kStretch, false);
    drawnFirst->Prepare(1, false, RECT{});
    EXPECT_FALSE(drawnFirst->IsAnalysed());
    EXPECT_TRUE(drawnFirst->Regions().empty());
}

// Rows of a one-column picture: three of colour A, one of B, three of C.
const COLORREF kA = RGB(200, 0, 0), kB = RGB(0, 200, 0), kC = RGB(0, 0, 200);
std::unique_ptr<SkinImage> Bands() {
    // The picture is four pixels wide and all its columns are alike, so a test can read any one of
    // them.
    return Picture(4, 7, [](int, int y) -> std::uint32_t { return y < 3 ? kA : y == 3 ? kB : kC; });
}

std::string Column(const PixelCanvas& c, int x) {
    std::string s;
    for (int y = 0; y < c.Height(); ++y) {
        const COLORREF p = c.At(x, y);
        // A dot stands for any other colour, which covers both untouched background and a blend of
        // two bands.
        s += p == kA ? 'A' : p == kB ? 'B' : p == kC ? 'C' : '.';
    }
    return s;
}

TEST(SkinImagePart, MarginsShrinkWithTheDestinationAndKeepTheirParity) {
    // Top and bottom margins of 3 with none at the sides, so the seven source rows split into 3 A,
    // 1 B and 3 C.
    const RECT margins{0, 3, 0, 3};
    {  // 4 rows: top 2, bottom 3 (2 grew to the odd 3); the two overlap by one row
        auto image = Bands();
        PixelCanvas canvas(4, 4, kBack);
        image->Draw(canvas.Dc(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 7}, margins, SkinImage::kNoTransparency,
                    SkinImage::kTile, false);
        // The top piece covers rows 0 and 1 and the bottom piece rows 1 to 3. Row 1 reads C, so
        // the bottom piece must be drawn after the top one.
        EXPECT_EQ(Column(canvas, 1), "ACCC");
    }
    {  // 6 rows: 3 and 3, no centre left to tile
        auto image = Bands();
        PixelCanvas canvas(4, 6, kBack);
        image->Draw(canvas.Dc(), RECT{0, 0, 4, 6}, RECT{0, 0, 4, 7}, margins, SkinImage::kNoTransparency,
                    SkinImage::kTile, false);
        EXPECT_EQ(Column(canvas, 1), "AAACCC");
    }
    {  // 11 rows tiled: the centre row repeats
        auto image = Bands();
        PixelCanvas canvas(4, 11, kBack);
        image->Draw(canvas.Dc(), RECT{0, 0, 4, 11}, RECT{0, 0, 4, 7}, margins, SkinImage::kNoTransparency,
                    SkinImage::kTile, false);
        // The margins keep their 3 rows each, and the remaining 11 - 6 = 5 rows are filled from
        // the single B row.
        EXPECT_EQ(Column(canvas, 1), "AAABBBBBCCC");
        // borderOnly leaves the centre out
        PixelCanvas border(4, 11, kBack);
        image->Draw(border.Dc(), RECT{0, 0, 4, 11}, RECT{0, 0, 4, 7}, margins, SkinImage::kNoTransparency,
                    SkinImage::kTile, true);
        EXPECT_EQ(Column(border, 1), "AAA.....CCC");
    }
}

TEST(SkinImagePart, TilingClipsItsLastStep) {
    const COLORREF row[4] = {RGB(250, 0, 0), RGB(0, 250, 0), RGB(0, 0, 250), RGB(250, 250, 0)};
    auto image = Picture(4, 3, [&](int x, int) -> std::uint32_t { return row[x]; });
    PixelCanvas canvas(10, 7, kBack);
    image->Draw(canvas.Dc(), RECT{0, 0, 10, 7}, RECT{0, 0, 4, 3}, RECT{}, SkinImage::kNoTransparency, SkinImage::kTile,
                false);
    // Ten columns take two full tiles of 4 and a clipped one of 2, so columns 8 and 9 show row[0]
    // and row[1]. Seven rows take tiles of 3, 3 and 1.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(canvas.At(x, y), row[x % 4]) << x << "," << y;
    PixelCanvas stretched(8, 3, kBack);
    image->Draw(stretched.Dc(), RECT{0, 0, 8, 3}, RECT{0, 0, 4, 3}, RECT{}, SkinImage::kNoTransparency,
                SkinImage::kStretch, false);
    // Doubling the width gives each source column two destination columns: x = 1 falls in source
    // column 0 and x = 6 in source column 3.
    EXPECT_EQ(stretched.At(1, 1), row[0]);
    EXPECT_EQ(stretched.At(6, 1), row[3]);
}

TEST(SkinImagePart, AnAlphaImageIsMirroredOnceForMirroredContexts) {
    // Premultiplied, partial alpha: red on the left, blue on the right.
    auto image = Picture(
        4, 2, [](int x, int) -> std::uint32_t { return x < 2 ? 0x80000080u : 0x80800000u; }, true);
    ASSERT_TRUE(image->HasAlpha());
    std::string first;
    for (int round = 0; round < 2; ++round) {
        // Each round needs a fresh black canvas. Blending half-opaque pixels over the previous
        // result would change the values even if the mirroring were right.
        PixelCanvas canvas(4, 2, RGB(0, 0, 0));
        ASSERT_NE(::SetLayout(canvas.Dc(), LAYOUT_RTL), GDI_ERROR);
        image->Draw(canvas.Dc(), RECT{0, 0, 4, 2}, RECT{0, 0, 4, 2}, RECT{}, SkinImage::kNoTransparency,
                    SkinImage::kStretch, false);
        ::SetLayout(canvas.Dc(), 0);
        EXPECT_TRUE(image->IsMirrored()) << round;
        std::string pixels;
        for (int x = 0; x < 4; ++x) pixels += std::to_string(canvas.At(x, 0)) + " ";
        if (round == 0)
            first = pixels;
        else
            EXPECT_EQ(pixels, first);  // not mirrored a second time
    }
    PixelCanvas plain(4, 2, RGB(0, 0, 0));
    // The image is still mirrored from the rounds above, so drawing into a left-to-right context
    // has to turn its pixels back.
    image->Draw(plain.Dc(), RECT{0, 0, 4, 2}, RECT{0, 0, 4, 2}, RECT{}, SkinImage::kNoTransparency, SkinImage::kStretch,
                false);
    EXPECT_FALSE(image->IsMirrored());
    EXPECT_GT(GetRValue(plain.At(0, 0)), 0);  // red stays on the left in a plain context
    EXPECT_EQ(GetBValue(plain.At(0, 0)), 0);
    EXPECT_GT(GetBValue(plain.At(3, 0)), 0);
    image->SetMirror(false);  // a part whose MIRRORIMAGE is false keeps its pixels
    PixelCanvas rtl(4, 2, RGB(0, 0, 0));
    ::SetLayout(rtl.Dc(), LAYOUT_RTL);
    image->Draw(rtl.Dc(), RECT{0, 0, 4, 2}, RECT{0, 0, 4, 2}, RECT{}, SkinImage::kNoTransparency, SkinImage::kStretch,
                false);
    EXPECT_FALSE(image->IsMirrored());
}

TEST(SkinImagePart, MagentaPixelsOfAnOpaqueImageLeaveTheDestination) {
    auto image =
        Picture(6, 6, [](int x, int y) -> std::uint32_t { return (x + y) % 2 ? RGB(255, 0, 255) : RGB(10, 100, 10); });
    for (int sizing : {SkinImage::kStretch, SkinImage::kTile}) {
        PixelCanvas canvas(6, 6, kBack);
        // Source and destination are both 6 by 6, so every margin piece and the 2 by 2 centre map
        // one to one. Both sizing modes must therefore give the same exact checkerboard.
        image->Draw(canvas.Dc(), RECT{0, 0, 6, 6}, RECT{0, 0, 6, 6}, RECT{2, 2, 2, 2}, RGB(255, 0, 255), sizing, false);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(canvas.At(x, y), (x + y) % 2 ? kBack : RGB(10, 100, 10)) << x << "," << y;
        EXPECT_EQ(image->LastTransparentColour(), RGB(255, 0, 255));
    }
    // A solid magenta frame draws nothing at all.
    auto solid = Picture(4, 4, [](int, int) -> std::uint32_t { return RGB(255, 0, 255); });
    // Preparing first lets the one-colour frame be analysed, so the key colour has to be respected
    // for a flat region as well.
    solid->Prepare(1, false, RECT{});
    PixelCanvas canvas(4, 4, kBack);
    solid->Draw(canvas.Dc(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{}, RGB(255, 0, 255), SkinImage::kStretch, false);
    EXPECT_FALSE(canvas.Has(RECT{0, 0, 4, 4}, RGB(255, 0, 255)));
}

TEST(SkinImagePart, BadDrawsDrawNothingAndLeaveNoObjectBehind) {
    // Counted before the inner scope opens and compared after it closes, when the canvas and
    // images declared inside have been destroyed. What remains above this count was left behind.
    const unsigned before = testsupport::LiveGdiObjects();
    {
        PixelCanvas canvas(8, 8, kBack);
        // No bitmap is ever loaded here, so both Prepare and Draw must cope with an image that has
        // no pixels.
        SkinImage empty;
        empty.Prepare(1, false, RECT{});
        empty.Draw(canvas.Dc(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, RECT{}, SkinImage::kNoTransparency,
                   SkinImage::kStretch, false);
        auto image = Bands();
        // A source shorter than its margins, margins larger than the picture.
        image->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, RECT{0, 0, 4, 5}, RECT{0, 3, 0, 3}, SkinImage::kNoTransparency,
                    SkinImage::kStretch, false);
        // The first draw has a source 5 rows high for margins of 3 + 3 = 6, and this one asks for
        // 100 columns of margin from a picture 4 wide. Both must leave the background alone.
        image->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, RECT{0, 0, 4, 7}, RECT{50, 0, 50, 0}, SkinImage::kNoTransparency,
                    SkinImage::kTile, false);
        EXPECT_EQ(canvas.At(0, 0), kBack);
        image->Draw(nullptr, RECT{0, 0, 8, 8}, RECT{0, 0, 4, 7}, RECT{}, SkinImage::kNoTransparency,
                    SkinImage::kStretch, false);
        // This destination is inverted, with right and bottom below left and top. The next draw
        // inverts the source instead, and adds tiling and a key colour.
        image->Draw(canvas.Dc(), RECT{8, 8, 0, 0}, RECT{0, 0, 4, 7}, RECT{}, SkinImage::kNoTransparency,
                    SkinImage::kStretch, false);
        image->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, RECT{4, 7, 0, 0}, RECT{}, RGB(255, 0, 255), SkinImage::kTile, false);
        EXPECT_FALSE(canvas.Has(RECT{0, 0, 8, 8}, kA));
        // Frame counts above the picture's height analyse nothing.
        auto many = Bands();
        // Seven rows divided among 1000 frames leave less than one row for each.
        many->Prepare(1000, false, RECT{1, 1, 1, 1});
        EXPECT_TRUE(many->Regions().empty());
        // Huge destinations are clipped by GDI, not walked step by step.
        many->Draw(canvas.Dc(), RECT{-100000, -100000, 100000, 100000}, RECT{0, 0, 4, 7}, RECT{1, 1, 1, 1},
                   SkinImage::kNoTransparency, SkinImage::kStretch, false);
        many->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, RECT{0, 0, 4, 7}, RECT{1, 1, 1, 1}, RGB(255, 0, 255),
                   SkinImage::kTile, false);
        // The width is 1073741823 + 1073741824 = 2147483647, the largest value a 32-bit int holds,
        // so the subtraction just fits. The centre tile is only 2 columns wide, so stepping over
        // the whole width would take about a billion steps.
        many->Draw(canvas.Dc(), RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}, RECT{0, 0, 4, 7},
                   RECT{1, 1, 1, 1}, SkinImage::kNoTransparency, SkinImage::kTile, false);
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
