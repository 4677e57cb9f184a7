// Lines, curves, polygons, shapes, paths and gradients as they come out in
// pixels.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// Whether a pixel near the colour lies in the rectangle.
bool HasNear(const testsupport::PixelCanvas& canvas, const RECT& r, COLORREF colour) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Near(canvas.At(x, y), colour)) return true;
    return false;
}

// A page drawn with a solid blue brush and no pen, or the pen given.
Bytes ShapePage(int size, const std::function<void(HDC)>& draw, HPEN pen = nullptr) {
    return RecordPage(size, size, [&](HDC dc) {
        HBRUSH blue = CreateSolidBrush(kBlue);
        SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        SelectObject(dc, blue);
        draw(dc);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(blue);
    });
}

TEST(Shapes, APolygonWithoutAPenKeepsItsEdgePixelsInTheBrushColour) {
    const Bytes page = ShapePage(60, [](HDC dc) {
        const POINT square[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
        Polygon(dc, square, 4);
    });
    testsupport::PixelCanvas canvas(60, 60, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(30, 30), kBlue));
    // The edge columns and rows themselves, as GDI's fill gives them.
    EXPECT_TRUE(Near(canvas.At(10, 30), kBlue));
    EXPECT_TRUE(Near(canvas.At(30, 10), kBlue));
    EXPECT_TRUE(Near(canvas.At(49, 30), kBlue));
    EXPECT_TRUE(Near(canvas.At(30, 49), kBlue));
    EXPECT_TRUE(Near(canvas.At(55, 30), kWhite));
}

struct PolyPolygonCase {
    const char* name;
    int fillMode;
    RECT first, second;
    std::vector<POINT> filled, empty;
};

class PolyPolygons : public ::testing::TestWithParam<PolyPolygonCase> {};

TEST_P(PolyPolygons, FillAsTheFillModeSays) {
    const PolyPolygonCase& c = GetParam();
    const Bytes page = ShapePage(100, [&](HDC dc) {
        SetPolyFillMode(dc, c.fillMode);
        const RECT& a = c.first;
        const RECT& b = c.second;
        // Both squares run the same way round.
        const POINT points[8] = {{a.left, a.top}, {a.right, a.top}, {a.right, a.bottom}, {a.left, a.bottom},
                                 {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
        const INT counts[2] = {4, 4};
        PolyPolygon(dc, points, counts, 2);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    for (const POINT& p : c.filled) EXPECT_TRUE(Near(canvas.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
    for (const POINT& p : c.empty) EXPECT_TRUE(Near(canvas.At(p.x, p.y), kWhite)) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolyPolygons,
    ::testing::Values(PolyPolygonCase{"concentricAlternate",
                                      ALTERNATE,
                                      {10, 10, 90, 90},
                                      {30, 30, 70, 70},
                                      {{20, 20}, {80, 50}},
                                      {{50, 50}, {35, 65}}},
                      PolyPolygonCase{
                          "concentricWinding", WINDING, {10, 10, 90, 90}, {30, 30, 70, 70}, {{20, 20}, {50, 50}}, {}},
                      PolyPolygonCase{"farApartAlternate",
                                      ALTERNATE,
                                      {5, 5, 30, 30},
                                      {60, 60, 95, 95},
                                      {{15, 15}, {80, 80}},
                                      {{45, 45}, {15, 80}, {80, 15}}},
                      PolyPolygonCase{"overlappingAlternate",
                                      ALTERNATE,
                                      {10, 10, 60, 60},
                                      {40, 40, 90, 90},
                                      {{20, 20}, {80, 80}},
                                      {{50, 50}, {20, 80}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArcCase {
    const char* name;
    int direction;
    bool upperRight, lowerLeft;  // where the arc runs
};

class ArcDirections : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcDirections, RunTheWayTheDirectionSays) {
    // From (100, 50) to (50, 0) around the box (0, 0, 100, 100).
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    const Bytes page = ShapePage(
        110,
        [&](HDC dc) {
            SetArcDirection(dc, GetParam().direction);
            Arc(dc, 0, 0, 100, 100, 100, 50, 50, 0);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(110, 110, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // The circle passes (85, 15) up right and (15, 85) down left.
    EXPECT_EQ(HasNear(canvas, RECT{80, 10, 91, 21}, kBlack), GetParam().upperRight);
    EXPECT_EQ(HasNear(canvas, RECT{10, 80, 21, 91}, kBlack), GetParam().lowerLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcDirections,
                         ::testing::Values(ArcCase{"counterClockwise", AD_COUNTERCLOCKWISE, true, false},
                                           ArcCase{"clockwise", AD_CLOCKWISE, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, ChordAndPieOfTheSameAnglesCoverTheSameArc) {
    auto render = [](bool pie, testsupport::PixelCanvas& canvas) {
        const Bytes page = ShapePage(100, [&](HDC dc) {
            if (pie)
                Pie(dc, 0, 0, 100, 100, 100, 50, 50, 0);
            else
                Chord(dc, 0, 0, 100, 100, 100, 50, 50, 0);
        });
        return Render(page, canvas);
    };
    testsupport::PixelCanvas chord(100, 100, kWhite), pie(100, 100, kWhite);
    ASSERT_EQ(render(false, chord), kEmfPageDrawn);
    ASSERT_EQ(render(true, pie), kEmfPageDrawn);
    // Just inside the arc, up right: both.
    for (const POINT p : {POINT{80, 20}, POINT{94, 40}, POINT{60, 6}}) {
        EXPECT_TRUE(Near(chord.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
        EXPECT_TRUE(Near(pie.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
    }
    // Between the chord's line and the centre: the pie only; elsewhere neither.
    EXPECT_TRUE(Near(pie.At(65, 35), kBlue));
    EXPECT_TRUE(Near(chord.At(65, 35), kWhite));
    EXPECT_TRUE(Near(pie.At(30, 70), kWhite));
    EXPECT_TRUE(Near(chord.At(30, 70), kWhite));
}

TEST(Shapes, AngleArcDrawsItsLineAndArcAndMovesTheCurrentPosition) {
    // From (20, 100): a line to (150, 100), the arc up to (100, 50), then a
    // line from there to (100, 10).
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    const Bytes page = ShapePage(
        200,
        [](HDC dc) {
            MoveToEx(dc, 20, 100, nullptr);
            AngleArc(dc, 100, 100, 50, 0, 90);
            LineTo(dc, 100, 10);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(HasNear(canvas, RECT{58, 98, 63, 103}, kBlack)) << "the line to the arc's start";
    EXPECT_TRUE(HasNear(canvas, RECT{133, 62, 138, 67}, kBlack)) << "the arc at 45 degrees";
    EXPECT_TRUE(HasNear(canvas, RECT{98, 28, 103, 33}, kBlack)) << "the line from the arc's end";
    EXPECT_FALSE(HasNear(canvas, RECT{128, 128, 142, 142}, kBlack)) << "no arc below";
    EXPECT_FALSE(HasNear(canvas, RECT{155, 95, 170, 105}, kBlack)) << "nothing past the circle";
}

TEST(Paths, AFilledPathIsFilledOnceAndNotOutlined) {
    HPEN pen = CreatePen(PS_SOLID, 5, kRed);
    const Bytes page = ShapePage(
        100,
        [](HDC dc) {
            BeginPath(dc);
            Rectangle(dc, 20, 20, 80, 80);
            EndPath(dc);
            FillPath(dc);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlue));
    EXPECT_TRUE(Near(canvas.At(22, 50), kBlue));
    EXPECT_FALSE(HasNear(canvas, RECT{0, 0, 100, 100}, kRed)) << "no outline";
    EXPECT_TRUE(Near(canvas.At(15, 50), kWhite));
}

TEST(Paths, AMoveAfterTheEndOfAPathDropsIt) {
    HPEN pen = CreatePen(PS_SOLID, 5, kRed);
    const Bytes page = ShapePage(
        100,
        [](HDC dc) {
            BeginPath(dc);
            MoveToEx(dc, 10, 50, nullptr);
            LineTo(dc, 90, 50);
            EndPath(dc);
            MoveToEx(dc, 10, 10, nullptr);
            StrokePath(dc);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_FALSE(HasNear(canvas, RECT{0, 0, 100, 100}, kRed));
}

TEST(Gradients, TriangleVerticesOfAlphaZeroAreOpaque) {
    const Bytes page = RecordPage(100, 100, [](HDC dc) {
        TRIVERTEX v[3] = {{10, 90, 0xFF00, 0, 0, 0}, {90, 90, 0, 0xFF00, 0, 0}, {50, 10, 0, 0, 0xFF00, 0}};
        GRADIENT_TRIANGLE t = {0, 1, 2};
        GdiGradientFill(dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Near each corner its own colour, in the middle a grey of the three.
    EXPECT_TRUE(Near(canvas.At(16, 86), kRed, 80));
    EXPECT_TRUE(Near(canvas.At(50, 16), kBlue, 80));
    EXPECT_GT(Distance(canvas.At(50, 60), kWhite), 100);
    EXPECT_TRUE(Near(canvas.At(10, 20), kWhite)) << "outside the triangle";
}

}  // namespace
