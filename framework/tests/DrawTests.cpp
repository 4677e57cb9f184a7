/*
 * Checks the drawing helpers by painting on a small canvas and reading pixels back. Expected
 * colours are fixed values, a formula repeated in the test, or a second canvas drawn with plain
 * GDI calls. Several tests also compare the live GDI object count and the selected pen or brush
 * before and after a call, since a helper must delete what it creates and put back what it
 * replaces.
 */
#include "framework/KDraw.h"
#include "framework/KGdi.h"

#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Surface = testsupport::PixelCanvas;

unsigned GdiCount() { return testsupport::LiveGdiObjects(); }

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(FillSolidRect, PaintsTheRectangleAndKeepsTheBackgroundColour) {
    Surface s(10, 10);
    ::SetBkColor(s.Dc(), RGB(1, 2, 3));
    RECT r{2, 3, 5, 7};
    FillSolidRect(s.Dc(), &r, kRed);
    EXPECT_EQ(::GetBkColor(s.Dc()), RGB(1, 2, 3));
    EXPECT_EQ(s.At(2, 3), kRed);
    EXPECT_EQ(s.At(4, 6), kRed);
    EXPECT_EQ(s.At(5, 6), kWhite);  // right edge exclusive
    EXPECT_EQ(s.At(4, 7), kWhite);
    EXPECT_EQ(s.At(1, 3), kWhite);
    // The call returns the background colour the DC had before it, not the colour it fills with.
    EXPECT_EQ(FillSolidRectXY(s.Dc(), 0, 0, 1, 1, kBlue), RGB(1, 2, 3));
    EXPECT_EQ(s.At(0, 0), kBlue);
}

TEST(Draw3dRect, LeftAndTopTakeTheFirstColourRightAndBottomTheSecond) {
    Surface s(8, 6);
    const unsigned before = GdiCount();
    HGDIOBJ penBefore = ::GetCurrentObject(s.Dc(), OBJ_PEN);
    // The arguments are left, top, width and height, so 5 by 4 from (1, 1) ends at column 5 and
    // row 4.
    Draw3dRectXY(s.Dc(), 1, 1, 5, 4, kRed, kBlue);
    EXPECT_EQ(::GetCurrentObject(s.Dc(), OBJ_PEN), penBefore);
    EXPECT_EQ(GdiCount(), before);
    // Rows 1..4, columns 1..5.
    EXPECT_EQ(s.At(1, 1), kRed);   // top-left
    EXPECT_EQ(s.At(4, 1), kRed);   // top row
    EXPECT_EQ(s.At(5, 1), kBlue);  // top-right belongs to the right column
    EXPECT_EQ(s.At(5, 3), kBlue);
    EXPECT_EQ(s.At(1, 4), kRed);   // bottom-left belongs to the left column
    EXPECT_EQ(s.At(3, 4), kBlue);  // bottom row
    EXPECT_EQ(s.At(5, 4), kBlue);
    EXPECT_EQ(s.At(3, 2), kWhite);  // inside untouched
    EXPECT_EQ(s.At(6, 1), kWhite);
    EXPECT_EQ(s.At(1, 5), kWhite);
}

TEST(DrawLine, LeavesTheEndPixelAndReleasesItsPen) {
    Surface s(10, 3);
    const unsigned before = GdiCount();
    DrawLine(s.Dc(), 1, 1, 6, 1, kRed, 1);
    EXPECT_EQ(GdiCount(), before);
    // Row marks a pixel of the given colour with # and others with a dot. Columns 1 to 5 are
    // inked; column 6, the end point, is left out as GDI lines do.
    EXPECT_EQ(s.Row(1, kRed), ".#####....");
}

TEST(FillGradient, BandsFollowTheLargestChannelStep) {
    // Black to (248, 179, 48) over 248 pixels: one pixel per band.
    Surface s(248, 2);
    RECT r{0, 0, 248, 2};
    FillGradient(s.Dc(), &r, RGB(0, 0, 0), RGB(248, 179, 48), true);
    EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));
    // Band 247 is the last, so the end colour is not quite reached: green is 247 * 179 / 248 =
    // 178.3, cut to 178, and blue is 47.8, cut to 47.
    EXPECT_EQ(s.At(247, 1), RGB(247, 178, 47));
    // Band i has each channel (int)(i * step): green step 179/248.
    EXPECT_EQ(s.At(100, 0),
              RGB(100, static_cast<int>(100 * (179.0f / 248.0f)), static_cast<int>(100 * (48.0f / 248.0f))));
}

TEST(FillGradient, EqualColoursPaintNothingAndOneStepPaintsOneBand) {
    Surface s(6, 4);
    RECT r{0, 0, 6, 4};
    FillGradient(s.Dc(), &r, kRed, kRed, false);
    EXPECT_EQ(s.At(3, 2), kWhite);
    // The largest channel difference is 1, which gives one band over the whole rectangle. It takes
    // the start colour, so green stays 10.
    FillGradient(s.Dc(), &r, RGB(10, 10, 10), RGB(10, 11, 10), false);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(s.At(5, y), RGB(10, 10, 10)) << y;
}

TEST(FillGradient, NarrowRectangleNeverPaintsPastItsEnd) {
    Surface s(20, 20);
    ::SetBkColor(s.Dc(), RGB(7, 7, 7));
    RECT r{4, 4, 14, 8};  // 10 pixels for 200 bands
    // Each band is a twentieth of a pixel wide, so many bands land on one pixel, and rounding up
    // could run past column 13.
    FillGradient(s.Dc(), &r, RGB(0, 0, 0), RGB(200, 0, 0), true);
    EXPECT_EQ(::GetBkColor(s.Dc()), RGB(7, 7, 7));
    EXPECT_EQ(s.At(14, 5), kWhite);
    EXPECT_EQ(s.At(3, 5), kWhite);
    EXPECT_EQ(s.At(4, 8), kWhite);
    EXPECT_NE(s.At(13, 5), kWhite);
    // The last pixel is covered by the last bands, near the end colour.
    EXPECT_GT(GetRValue(s.At(13, 5)), 180);
    EXPECT_LT(GetRValue(s.At(4, 5)), 20);
}

struct TintCase {
    const char* name;
    COLORREF pixel;
    int percent;
};

class TintSelectedBitmapFormula : public ::testing::TestWithParam<TintCase> {};

TEST_P(TintSelectedBitmapFormula, EveryPixelFollowsTheBlend) {
    const TintCase& c = GetParam();
    const COLORREF light = RGB(192, 192, 192), dark = RGB(128, 128, 128);
    Surface s(3, 2, c.pixel);
    // A second colour in the far corner shows that the blend is worked out per pixel and reaches
    // the last row and column.
    s.Set(2, 1, RGB(0, 0, 0));
    ASSERT_TRUE(TintSelectedBitmap(s.Dc(), light, dark, c.percent));
    auto expect = [&](COLORREF in) {
        const int r = GetRValue(in), g = GetGValue(in), b = GetBValue(in);
        // The weights add up to 255, so the brightness stays within 0 to 254: pure red gives 54 *
        // 255 >> 8 = 53, and white gives 254.
        const int w = (54 * r + 182 * g + 19 * b) >> 8;
        const int alpha = static_cast<int>(c.percent * 2.55);
        auto ch = [&](int v, int l, int d) {
            // For pure red, w = 53 gives (53 * 192 + 202 * 128) >> 8 = 140, a grey between dark
            // and light.
            const int mix = (w * l + (255 - w) * d) >> 8;
            // At 70 percent alpha is 178, so pure red's 255 turns into (178 * 140 + 77 * 255) >> 8
            // = 174, and its two zero channels become 97.
            return (alpha * mix + (255 - alpha) * v) >> 8;
        };
        return RGB(ch(r, 192, 128), ch(g, 192, 128), ch(b, 192, 128));
    };
    EXPECT_EQ(s.At(0, 0), expect(c.pixel));
    EXPECT_EQ(s.At(2, 1), expect(RGB(0, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Table, TintSelectedBitmapFormula,
                         ::testing::Values(TintCase{"zeroPercentDarkensOneStep", RGB(200, 100, 1), 0},
                                           TintCase{"disabledLook", RGB(255, 0, 0), 70},
                                           TintCase{"fullTintOfWhite", RGB(255, 255, 255), 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TintSelectedBitmap, ZeroPercentIsOneStepDarkerPerChannel) {
    Surface s(1, 1, RGB(200, 100, 1));
    ASSERT_TRUE(TintSelectedBitmap(s.Dc(), kWhite, RGB(0, 0, 0), 0));
    // With alpha 0 a channel becomes 255 * v >> 8, so 200 turns into 199, 100 into 99 and 1 into
    // 0.
    EXPECT_EQ(s.At(0, 0), RGB(199, 99, 0));
}

TEST(TintSelectedBitmap, RefusesANullDcAndLeaksNothing) {
    EXPECT_FALSE(TintSelectedBitmap(nullptr, kWhite, kWhite, 50));
    Surface s(4, 4);
    const unsigned before = GdiCount();
    EXPECT_TRUE(TintSelectedBitmap(s.Dc(), kWhite, RGB(0, 0, 0), 50));
    EXPECT_EQ(GdiCount(), before);
}

// The arrow must cover exactly what a polygon through the documented points covers.
struct ArrowCase {
    const char* name;
    RECT rect;
    int direction;
    bool inset;
    POINT points[3];
};

class DrawArrowShape : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(DrawArrowShape, MatchesThePolygonOfItsPoints) {
    const ArrowCase& c = GetParam();
    Surface drawn(40, 40), expected(40, 40);
    const unsigned before = GdiCount();
    HGDIOBJ brushBefore = ::GetCurrentObject(drawn.Dc(), OBJ_BRUSH);
    EXPECT_TRUE(
        DrawArrow(drawn.Dc(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.direction, kRed, c.inset));
    EXPECT_EQ(::GetCurrentObject(drawn.Dc(), OBJ_BRUSH), brushBefore);
    EXPECT_EQ(GdiCount(), before);

    HBRUSH brush = ::CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = ::SelectObject(expected.Dc(), brush);
    // A pen would outline the polygon and add pixels along its edges. The old brush and pen are
    // kept so that they can go back before the brush is deleted.
    HGDIOBJ oldPen = ::SelectObject(expected.Dc(), ::GetStockObject(NULL_PEN));
    ::Polygon(expected.Dc(), c.points, 3);
    ::SelectObject(expected.Dc(), oldPen);
    ::SelectObject(expected.Dc(), oldBrush);
    ::DeleteObject(brush);

    // Two blank canvases would also match row by row, so some red must have been drawn.
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(drawn.Row(y, kRed), expected.Row(y, kRed)) << "row " << y;
        for (int x = 0; x < 40; ++x) inked += drawn.At(x, y) == kRed;
    }
    EXPECT_GT(inked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawArrowShape,
    ::testing::Values(ArrowCase{"upFillsTheRect", {0, 0, 10, 6}, kArrowUp, false, {{0, 6}, {5, 0}, {10, 6}}},
                      ArrowCase{"leftFillsTheRect", {2, 2, 12, 22}, kArrowLeft, false, {{2, 12}, {12, 2}, {12, 22}}},
                      ArrowCase{"rightFillsTheRect", {2, 2, 12, 22}, kArrowRight, false, {{2, 2}, {12, 12}, {2, 22}}},
                      ArrowCase{"downFillsTheRect", {0, 0, 20, 10}, kArrowDown, false, {{0, 0}, {10, 10}, {20, 0}}},
                      // 30 x 20: g = min(22, 10) = 10; mx = (30 - 20 + 1) / 2 = 5, my = 5.
                      ArrowCase{"downInset", {0, 0, 30, 20}, kArrowDown, true, {{5, 5}, {14, 15}, {24, 5}}},
                      ArrowCase{"upInset", {0, 0, 30, 20}, kArrowUp, true, {{5, 15}, {14, 4}, {24, 15}}},
                      // 20 x 30: g = min(12, 10) = 10; mx = 5, my = 5.
                      ArrowCase{"rightInset", {0, 0, 20, 30}, kArrowRight, true, {{5, 4}, {15, 14}, {5, 24}}},
                      ArrowCase{"leftInset", {0, 0, 20, 30}, kArrowLeft, true, {{15, 4}, {5, 14}, {15, 24}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawArrow, UnknownDirectionDrawsNothingVisible) {
    Surface s(12, 12);
    DrawArrow(s.Dc(), 0, 0, 10, 10, 9, kRed, false);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(s.Row(y, kRed), std::string(12, '.'));
}

}  // namespace
