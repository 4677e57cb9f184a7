// The turn animation: its ticks and polygons as tables worked out by hand from
// the turn's formulas, and frames drawn from flat-coloured pages.
#include "viewer/PageTurn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

namespace {

using Points = std::vector<POINT>;

std::string Text(const Points& points) {
    std::string s;
    for (const POINT& p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}
template <size_t N>
std::string Text(const std::array<POINT, N>& points) {
    return Text(Points(points.begin(), points.end()));
}

// A spread whose left printed area starts at (L, T) = (100, 50) and touches the
// spine, with pages 20 pixels wider and taller than the printed area.
TurnGeometry Spread(int W, int H) {
    // With W = 200 and H = 300 the pages are 220 x 320 from (80, 40): bookX = 100 + 200 - 220.
    // Page and printed area both end at x = 300, which leaves a margin of 20 on the outside and 10
    // above and below.
    TurnGeometry g;
    g.printedX = 100, g.printedY = 50, g.printedWidth = W, g.printedHeight = H;
    g.pageWidth = W + 20, g.pageHeight = H + 20;
    g.bookX = g.printedX + W - g.pageWidth, g.bookY = g.printedY - 10;
    return g;
}

TEST(CoverTurn, DrawsAt30And60And120And150AndEndsAt180) {
    std::vector<int> frames;
    TurnTick tick;
    for (int i = 0; i < 10; ++i) {
        tick = NextCoverTurnTick(tick.progress);
        // The tick that ends the turn carries 180 but is not drawn, so it stays out of the frames.
        // The sheet would stand edge-on at 90, which the sequence passes over.
        if (tick.ended) break;
        frames.push_back(tick.progress);
    }
    EXPECT_TRUE(tick.ended);
    EXPECT_EQ(tick.progress, 180);
    EXPECT_EQ(frames, (std::vector<int>{30, 60, 120, 150}));
}

// The outline has five points, the first repeated to close it. The face has three, upper left,
// upper right and lower left, the order in which PlgBlt takes a parallelogram.
struct SheetCase {
    const char* name;
    TurnDirection d;
    int degrees;
    TurnSlot face;
    const char* outline;
    const char* corners;
};

class CoverSheets : public ::testing::TestWithParam<SheetCase> {};

// Book at (100, 50), pages 200 x 300, the spine at x = 300: P cos 30 rounds to
// 173 and P sin 30 to 100.
TEST_P(CoverSheets, OutlineAndFaceCornersFollowTheSwing) {
    TurnGeometry g;
    g.bookX = 100, g.bookY = 50, g.pageWidth = 200, g.pageHeight = 300;
    const CoverSheet sheet = CoverSheetAt(GetParam().d, GetParam().degrees, g);
    EXPECT_EQ(Text(sheet.outline), GetParam().outline);
    EXPECT_EQ(sheet.face, GetParam().face);
    EXPECT_EQ(Text(sheet.faceCorners), GetParam().corners);
}

// The left sheet's free edge is at x = 300 - 200 cos(degrees) and is raised by 200 sin(degrees).
// At 120 degrees that is 300 + 100 = 400, with the corners at 350 - 173 = 177 and 50 - 173 = -123,
// above the canvas. The right sheet at 60 degrees has the same outline; the two differ in the page
// they show.
INSTANTIATE_TEST_SUITE_P(
    Table, CoverSheets,
    ::testing::Values(SheetCase{"leftRising", kTurnLeftSheet, 30, kSlotLeft,
                                "(300,350)(127,250)(127,-50)(300,50)(300,350)", "(127,-50)(300,50)(127,250)"},
                      SheetCase{"leftFalling", kTurnLeftSheet, 120, kSlotBeyondLeft,
                                "(300,350)(400,177)(400,-123)(300,50)(300,350)", "(300,50)(400,-123)(300,350)"},
                      SheetCase{"rightRising", kTurnRightSheet, 60, kSlotRight,
                                "(300,350)(400,177)(400,-123)(300,50)(300,350)", "(300,50)(400,-123)(300,350)"},
                      SheetCase{"rightFalling", kTurnRightSheet, 150, kSlotBeyondRight,
                                "(300,350)(127,250)(127,-50)(300,50)(300,350)", "(127,-50)(300,50)(127,250)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoverTurn, ShowsThePageBeneathTheTurningSheet) {
    // The turning sheet carries two pages: its face and, past 90 degrees, its back, the first page
    // beyond. What it uncovers is therefore the second one beyond.
    EXPECT_EQ(CoverTurnUncoveredSlot(kTurnLeftSheet), kSlotSecondBeyondLeft);
    EXPECT_EQ(CoverTurnUncoveredSlot(kTurnRightSheet), kSlotSecondBeyondRight);
}

// The progress of every frame of a page turn, and the frame at which the curl
// mode switched on (-1: never).
struct PageTurnRun {
    std::vector<int> frames;
    int curlFrom = -1;
};
// One curl flag serves the whole run, because PageTurnAt both reads it and switches it on. The
// count of 1,000 stops ticks that would not end.
PageTurnRun RunPageTurn(TurnDirection d, const TurnGeometry& g) {
    PageTurnRun run;
    bool curl = false;
    TurnTick tick;
    for (int i = 0; i < 1000; ++i) {
        tick = NextPageTurnTick(tick.progress, g.printedWidth);
        if (tick.ended) break;
        PageTurnAt(d, tick.progress, curl, g);
        if (curl && run.curlFrom < 0) run.curlFrom = tick.progress;
        run.frames.push_back(tick.progress);
    }
    return run;
}

// A frame is drawn while its progress is below the printed width: 180 is the last one for a width
// of 200, but for 180 it is 150. A width of zero or less ends at the first tick.
TEST(PageTurn, FramesRunFrom30ToTheLastMultipleOf30BelowTheWidth) {
    const PageTurnRun run = RunPageTurn(kTurnLeftSheet, Spread(200, 3000));
    EXPECT_EQ(run.frames, (std::vector<int>{30, 60, 90, 120, 150, 180}));
    EXPECT_EQ(RunPageTurn(kTurnLeftSheet, Spread(180, 3000)).frames.back(), 150);
    EXPECT_TRUE(RunPageTurn(kTurnRightSheet, Spread(0, 300)).frames.empty());
    EXPECT_TRUE(RunPageTurn(kTurnRightSheet, Spread(-5, 300)).frames.empty());
}

TEST(PageTurn, TallAreaNeverCurlsAndWideOneCurlsEarly) {
    for (TurnDirection d : {kTurnLeftSheet, kTurnRightSheet}) {
        // p tan(theta) stays below 2,000 up to p = 90 of a width of 100.
        EXPECT_EQ(RunPageTurn(d, Spread(100, 2000)).curlFrom, -1);
        // 90 tan(51.75 degrees) is 114, above a height of 100.
        EXPECT_EQ(RunPageTurn(d, Spread(600, 100)).curlFrom, 90);
    }
}

TEST(PageTurn, CurlStaysOnOnceSwitched) {
    // At 30 of 200 the fold climbs about 38 pixels, far below 3,000, so the call would not switch
    // the flag on by itself; it must not clear it either. A new turn therefore needs a flag that
    // starts false.
    bool curl = true;
    PageTurnAt(kTurnLeftSheet, 30, curl, Spread(200, 3000));
    EXPECT_TRUE(curl);
}

struct PolygonCase {
    const char* name;
    TurnDirection d;
    int W, H, p;
    bool curl;
    const char* uncovered;
    const char* flap;
    const char* back;
};

class PageTurnPolygons : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PageTurnPolygons, FollowTheFold) {
    const PolygonCase& c = GetParam();
    bool curl = false;
    const PageTurnFrame frame = PageTurnAt(c.d, c.p, curl, Spread(c.W, c.H));
    EXPECT_EQ(curl, c.curl);
    EXPECT_EQ(Text(frame.uncovered), c.uncovered);
    EXPECT_EQ(Text(frame.flap), c.flap);
    EXPECT_EQ(Text(frame.backCorners), c.back);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageTurnPolygons,
    ::testing::Values(
        PolygonCase{"leftFirstFrame", kTurnLeftSheet, 200, 300, 30, false, "(130,350)(100,350)(100,311)",
                    "(130,350)(100,311)(137,321)", "(-202,445)(-155,251)(90,515)"},
        PolygonCase{"leftCurled", kTurnLeftSheet, 200, 300, 150, true, "(250,350)(100,350)(100,50)(190,50)",
                    "(250,350)(190,50)(273,16)(389,293)", "(89,93)(274,16)(204,370)"},
        PolygonCase{"leftWideEarly", kTurnLeftSheet, 600, 100, 90, true, "(190,150)(100,150)(100,50)(111,50)",
                    "(190,150)(111,50)(114,39)(211,62)", "(-26,622)(114,39)(71,645)"},
        PolygonCase{"leftWideLast", kTurnLeftSheet, 600, 100, 570, true, "(670,150)(100,150)(100,50)(666,50)",
                    "(670,150)(666,50)(1230,6)(1238,105)", "(632,52)(1230,5)(640,152)"},
        PolygonCase{"rightFirstFrame", kTurnRightSheet, 200, 300, 30, false, "(470,350)(500,350)(500,311)",
                    "(470,350)(500,311)(463,321)", "(755,251)(802,445)(463,321)"},
        PolygonCase{"rightCurled", kTurnRightSheet, 200, 300, 150, true, "(350,350)(500,350)(500,50)(409,50)",
                    "(350,350)(409,50)(326,16)(211,293)", "(326,16)(511,93)(211,293)"},
        PolygonCase{"rightWideEarly", kTurnRightSheet, 600, 100, 90, true, "(1210,150)(1300,150)(1300,50)(1288,50)",
                    "(1210,150)(1288,50)(1285,39)(1189,62)", "(1286,39)(1426,622)(1189,62)"},
        PolygonCase{"rightWideLast", kTurnRightSheet, 600, 100, 570, true, "(730,150)(1300,150)(1300,50)(733,50)",
                    "(730,150)(733,50)(169,6)(162,105)", "(170,5)(768,52)(162,105)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageTurn, RevealsTheSecondPageBeyondAndShowsTheFirstAsTheBack) {
    EXPECT_EQ(PageTurnRevealedSlot(kTurnLeftSheet), kSlotSecondBeyondLeft);
    EXPECT_EQ(PageTurnRevealedSlot(kTurnRightSheet), kSlotSecondBeyondRight);
    EXPECT_EQ(PageTurnBackSlot(kTurnLeftSheet), kSlotBeyondLeft);
    EXPECT_EQ(PageTurnBackSlot(kTurnRightSheet), kSlotBeyondRight);
    const TurnGeometry g = Spread(200, 300);  // pages 220 x 320 from (80, 40), spine at 300
    auto text = [](const RECT& r) { return Text(Points{{r.left, r.top}, {r.right, r.bottom}}); };
    // With false the rectangle is the printed area, with true the whole page with its margins.
    // Both sides meet at the spine, x = 300.
    EXPECT_EQ(text(PageTurnRevealedRect(kTurnLeftSheet, false, g)), "(100,50)(300,350)");
    EXPECT_EQ(text(PageTurnRevealedRect(kTurnRightSheet, false, g)), "(300,50)(500,350)");
    EXPECT_EQ(text(PageTurnRevealedRect(kTurnLeftSheet, true, g)), "(80,40)(300,360)");
    EXPECT_EQ(text(PageTurnRevealedRect(kTurnRightSheet, true, g)), "(300,40)(520,360)");
}

// Frames drawn for real: flat-coloured pages in a back buffer.

// A picture of one colour, w x h, as a 32-bit DIB section the caller deletes.
HBITMAP FlatPicture(int w, int h, COLORREF colour) {
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<DWORD*>(bits);
    // A COLORREF keeps red in its low byte and a 32-bit DIB keeps blue there, so the two are
    // swapped: RGB(220, 0, 0) is 0x0000DC and is stored as 0xDC0000.
    const DWORD value = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int i = 0; picture && i < w * h; ++i) pixels[i] = value;
    return picture;
}

// This overload hides the Windows function of the same name inside the namespace, hence the :: in
// the call below. The right and bottom edges are left out, so rectangles that share the spine do
// not overlap.
void FillRect(testsupport::PixelCanvas& canvas, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    ::FillRect(canvas.Dc(), &r, brush);
    DeleteObject(brush);
}

// The mean of the corners lies inside a convex polygon: (130,350)(100,311)(137,321) gives
// (122,327). The polygon must have at least one point.
POINT Centre(const Points& polygon) {
    long x = 0, y = 0;
    for (const POINT& p : polygon) x += p.x, y += p.y;
    return POINT{x / long(polygon.size()), y / long(polygon.size())};
}

// The colours are far apart and the pictures flat, so stretching does not change them and one
// pixel tells which layer it belongs to.
constexpr COLORREF kSpread = RGB(90, 90, 90), kLeft = RGB(220, 0, 0), kRight = RGB(0, 170, 0);
constexpr COLORREF kBeneath = RGB(0, 0, 230), kBack = RGB(240, 200, 0);

// The spread as the book window composes it: both pages flat on grey.
void Compose(testsupport::PixelCanvas& canvas, const TurnGeometry& g, COLORREF left, COLORREF right) {
    FillRect(canvas, {0, 0, canvas.Width(), canvas.Height()}, kSpread);
    FillRect(canvas, {g.bookX, g.bookY, g.Spine(), g.bookY + g.pageHeight}, left);
    FillRect(canvas, {g.Spine(), g.bookY, g.Spine() + g.pageWidth, g.bookY + g.pageHeight}, right);
}

TEST(PageTurnFrames, CoverSheetShowsItsFaceAndThenItsBack) {
    TurnGeometry g;
    g.bookX = 40, g.bookY = 60, g.pageWidth = 200, g.pageHeight = 260;
    HBITMAP face = FlatPicture(50, 60, kLeft), back = FlatPicture(50, 60, kBack);
    testsupport::PixelCanvas canvas(480, 400, kSpread);
    for (int degrees : {30, 60, 120, 150}) {
        SCOPED_TRACE(degrees);
        const CoverSheet sheet = CoverSheetAt(kTurnLeftSheet, degrees, g);
        // The left slot shows the page beneath the sheet for the frame.
        Compose(canvas, g, kBeneath, kRight);
        DrawCoverTurnFrame(canvas.Dc(), sheet, sheet.face == kSlotLeft ? face : back);
        // The last outline point repeats the first and would pull the mean towards that corner. At
        // 30 degrees the four corners give x = (240 + 67 + 67 + 240) / 4 = 153 and y = (320 + 220
        // - 40 + 60) / 4 = 140.
        const POINT inside = Centre(Points(sheet.outline.begin(), sheet.outline.end() - 1));
        EXPECT_EQ(canvas.At(inside.x, inside.y), degrees < 90 ? kLeft : kBack);
        // The outer part of the left page is uncovered, the spread around stays.
        EXPECT_EQ(canvas.At(g.bookX + 5, g.bookY + g.pageHeight - 5), kBeneath);
        EXPECT_EQ(canvas.At(5, 5), kSpread);
    }
    DeleteObject(face);
    DeleteObject(back);
}

TEST(PageTurnFrames, PageTurnRevealsThePageBeneathAndTheBackInTheFlap) {
    const TurnGeometry g = Spread(160, 220);  // spine at 260
    HBITMAP beneath = FlatPicture(40, 50, kBeneath), back = FlatPicture(40, 50, kBack);
    testsupport::PixelCanvas canvas(560, 320, kSpread);
    for (TurnDirection d : {kTurnLeftSheet, kTurnRightSheet}) {
        // The flag starts anew with a turn but is kept from frame to frame within it.
        bool curl = false;
        for (int p = 30; p < g.printedWidth; p += 30) {
            SCOPED_TRACE(std::to_string(d) + " at " + std::to_string(p));
            const PageTurnFrame frame = PageTurnAt(d, p, curl, g);
            Compose(canvas, g, kLeft, kRight);
            DrawPageTurnFrame(canvas.Dc(), frame, beneath, PageTurnRevealedRect(d, false, g), back);
            const POINT open = Centre(frame.uncovered), flap = Centre(frame.flap);
            EXPECT_EQ(canvas.At(open.x, open.y), kBeneath);
            EXPECT_EQ(canvas.At(flap.x, flap.y), kBack);
            // The page that does not turn stays as composed.
            const int still = d == kTurnLeftSheet ? g.Spine() + g.pageWidth - 3 : g.bookX + 3;
            // The flap swings across the spine: for the left sheet at 150 its corner reaches about
            // x = 399. The point checked then is at 437, 3 pixels from the far page's outer edge
            // and out of the flap's reach.
            EXPECT_EQ(canvas.At(still, g.bookY + 3), d == kTurnLeftSheet ? kRight : kLeft);
        }
    }
    DeleteObject(beneath);
    DeleteObject(back);
}

TEST(PageTurnFrames, ManyFramesLeaveNoGdiObjects) {
    const TurnGeometry g = Spread(120, 160);
    HBITMAP beneath = FlatPicture(20, 20, kBeneath), back = FlatPicture(20, 20, kBack);
    testsupport::PixelCanvas canvas(400, 260, kSpread);
    // Taken after the canvas and the pictures exist and compared before they are deleted, so the
    // difference is what the drawing leaves behind. One object lost per round would add up to 100.
    const unsigned before = testsupport::LiveGdiObjects();
    for (int i = 0; i < 100; ++i) {
        bool curl = false;
        const TurnDirection d = i % 2 ? kTurnLeftSheet : kTurnRightSheet;
        DrawPageTurnFrame(canvas.Dc(), PageTurnAt(d, 30 + 30 * (i % 3), curl, g), beneath,
                          PageTurnRevealedRect(d, false, g), back);
        // The angles run through 30, 60, 90, 120 and 150. The ticks skip 90, where the sheet has
        // no width, but it is drawn here too.
        DrawCoverTurnFrame(canvas.Dc(), CoverSheetAt(d, 30 * (1 + i % 5), g), back);
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
    DeleteObject(beneath);
    DeleteObject(back);
}

// A strip of frames for a person to look at: a cover turn's four frames above,
// a page turn's frames below (a fifth, two fifths and three fifths of the way).
TEST(PageTurnFrames, StripOfFramesIsSaved) {
    TurnGeometry cover;
    cover.bookX = 10, cover.bookY = 40, cover.pageWidth = 90, cover.pageHeight = 120;
    const TurnGeometry page = [] {
        TurnGeometry g;
        g.printedX = 20, g.printedY = 210, g.printedWidth = 80, g.printedHeight = 110;
        g.pageWidth = 90, g.pageHeight = 120, g.bookX = 10, g.bookY = 205;
        return g;
    }();
    HBITMAP face = FlatPicture(20, 30, kLeft), back = FlatPicture(20, 30, kBack);
    HBITMAP beneath = FlatPicture(20, 30, kBeneath);
    constexpr int kCell = 200;
    testsupport::PixelCanvas strip(4 * kCell, 340, RGB(255, 255, 255));
    testsupport::PixelCanvas cell(kCell, 340, kSpread);
    for (int i = 0; i < 4; ++i) {
        Compose(cell, cover, kBeneath, kRight);
        // i + 2 skips 90: the cells show 30, 60, 120 and 150 degrees.
        const CoverSheet sheet = CoverSheetAt(kTurnLeftSheet, i < 2 ? 30 * (i + 1) : 30 * (i + 2), cover);
        DrawCoverTurnFrame(cell.Dc(), sheet, sheet.face == kSlotLeft ? face : back);
        // The page turn below in the same cell.
        FillRect(cell, {page.bookX, page.bookY, page.Spine(), page.bookY + page.pageHeight}, kLeft);
        FillRect(cell, {page.Spine(), page.bookY, page.Spine() + page.pageWidth, page.bookY + page.pageHeight}, kRight);
        // The first cell keeps the lower spread at rest.
        if (i > 0) {
            bool curl = false;
            DrawPageTurnFrame(cell.Dc(), PageTurnAt(kTurnRightSheet, 20 * i, curl, page), beneath,
                              PageTurnRevealedRect(kTurnRightSheet, false, page), back);
        }
        // One cell canvas serves all four frames, so it has to be copied out before the next
        // Compose paints over it.
        BitBlt(strip.Dc(), i * kCell, 0, kCell, 340, cell.Dc(), 0, 0, SRCCOPY);
    }
    EXPECT_TRUE(testsupport::SaveDcPicture(strip.Dc(), strip.Width(), strip.Height(), L"page-turn-frames.png"));
    DeleteObject(face);
    DeleteObject(back);
    DeleteObject(beneath);
}

}  // namespace
