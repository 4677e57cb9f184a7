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
bool HasNear(const testsupport::PixelCanvas& canvas, const RECT& r, COLORREF colour, int tolerance = 48) {
    // Right and bottom are exclusive: RECT{48, 8, 53, 13} looks at 5 x 5 pixels. The search reads
    // the canvas without checking bounds itself, so the rectangle should lie within it.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Near(canvas.At(x, y), colour, tolerance)) return true;
    // Also the answer for an empty rectangle, where neither loop runs.
    return false;
}

// A page drawn with a solid blue brush and no pen, or the pen given.
Bytes ShapePage(int size, const std::function<void(HDC)>& draw, HPEN pen = nullptr) {
    return RecordPage(size, size, [&](HDC dc) {
        HBRUSH blue = CreateSolidBrush(kBlue);
        // The caller owns the pen. It is still selected when draw returns, so callers delete it
        // only after this function has returned the finished page.
        SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        SelectObject(dc, blue);
        draw(dc);
        // A brush cannot be deleted while it is selected, so a stock brush takes its place first.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(blue);
    });
}

TEST(Shapes, APolygonWithoutAPenKeepsItsEdgePixelsInTheBrushColour) {
    const Bytes page = ShapePage(60, [](HDC dc) {
        // GDI fills from the left and top edge up to, but not including, the right and bottom one:
        // columns and rows 10 to 49. That is why the last samples are at 49 and not 50. A fill
        // blended at its edges would show a paler blue there and fail.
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
    // Sample points that must show the brush and points that must still show the page. Either list
    // may be empty.
    std::vector<POINT> filled, empty;
};

class PolyPolygons : public ::testing::TestWithParam<PolyPolygonCase> {};

TEST_P(PolyPolygons, FillAsTheFillModeSays) {
    const PolyPolygonCase& c = GetParam();
    const Bytes page = ShapePage(100, [&](HDC dc) {
        // The mode has to be set before the polygon is drawn, since it applies to the fills that
        // follow it.
        SetPolyFillMode(dc, c.fillMode);
        const RECT& a = c.first;
        const RECT& b = c.second;
        // Both squares run the same way round.
        const POINT points[8] = {{a.left, a.top}, {a.right, a.top}, {a.right, a.bottom}, {a.left, a.bottom},
                                 {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
        // The eight points are split into two closed figures of four. Both belong to one call, so
        // they are filled together and the mode decides about their overlap.
        const INT counts[2] = {4, 4};
        PolyPolygon(dc, points, counts, 2);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    for (const POINT& p : c.filled) EXPECT_TRUE(Near(canvas.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
    for (const POINT& p : c.empty) EXPECT_TRUE(Near(canvas.At(p.x, p.y), kWhite)) << p.x << "," << p.y;
}

// With ALTERNATE a point inside both squares is crossed twice, an even number, and stays empty:
// (50, 50) in the concentric pair and in the overlap from 40 to 60. With WINDING both squares turn
// the same way, so the same point counts 2, which is not zero, and is filled. The pair set far
// apart shows that no fill joins separate figures.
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
            // The last four numbers are the start point and the end point. Counterclockwise, the
            // arc between them is the upper right quarter alone; clockwise, it takes the other
            // three quarters and so passes the lower left.
            Arc(dc, 0, 0, 100, 100, 100, 50, 50, 0);
        },
        pen);
    // The page is already recorded, so the pen can go before rendering; the renderer has to work
    // from the record of it.
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(110, 110, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // The circle passes (85, 15) up right and (15, 85) down left.
    EXPECT_EQ(HasNear(canvas, RECT{80, 10, 91, 21}, kBlack), GetParam().upperRight);
    // The sample boxes follow from the radius of 50 at 45 degrees: 50 * 0.707 = 35.4, which puts
    // the arc at about 85 and 15 on either axis. Each direction must touch one box and miss the
    // other.
    EXPECT_EQ(HasNear(canvas, RECT{10, 80, 21, 91}, kBlack), GetParam().lowerLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcDirections,
                         ::testing::Values(ArcCase{"counterClockwise", AD_COUNTERCLOCKWISE, true, false},
                                           ArcCase{"clockwise", AD_CLOCKWISE, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, ChordAndPieOfTheSameAnglesCoverTheSameArc) {
    // Neither figure sets an arc direction, so both use GDI's default, counterclockwise, and run
    // along the upper right quarter from (100, 50) to (50, 0). The chord closes it with a straight
    // line on which x - y = 50, the pie with two lines through the centre (50, 50).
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
        // These points have x - y of 60, 54 and 54, beyond the chord's line at 50, and lie less
        // than 50 from the centre, so they are inside both figures.
        EXPECT_TRUE(Near(chord.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
        EXPECT_TRUE(Near(pie.At(p.x, p.y), kBlue)) << p.x << "," << p.y;
    }
    // Between the chord's line and the centre: the pie only; elsewhere neither.
    EXPECT_TRUE(Near(pie.At(65, 35), kBlue));
    // Here x - y is 30, on the centre's side of the chord's line, so the chord must leave the page
    // white where the pie is filled.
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
            // Centre (100, 100), radius 50, start angle 0 and a sweep of 90 degrees, counted
            // counterclockwise. The call first draws a line from the current position to the arc's
            // start.
            AngleArc(dc, 100, 100, 50, 0, 90);
            // Starts wherever AngleArc left the current position. Were that not updated, this line
            // would come from (20, 100) and miss the sample box around (100, 30).
            LineTo(dc, 100, 10);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(HasNear(canvas, RECT{58, 98, 63, 103}, kBlack)) << "the line to the arc's start";
    // 50 * 0.707 = 35.4 from the centre gives about (135, 65).
    EXPECT_TRUE(HasNear(canvas, RECT{133, 62, 138, 67}, kBlack)) << "the arc at 45 degrees";
    EXPECT_TRUE(HasNear(canvas, RECT{98, 28, 103, 33}, kBlack)) << "the line from the arc's end";
    // The mirror image of the box above, about (135, 135), which is where the arc would run if the
    // angle were taken clockwise.
    EXPECT_FALSE(HasNear(canvas, RECT{128, 128, 142, 142}, kBlack)) << "no arc below";
    // The circle ends at x = 150 and the pen adds little more than one pixel, so anything from 155
    // on would be a line drawn too far.
    EXPECT_FALSE(HasNear(canvas, RECT{155, 95, 170, 105}, kBlack)) << "nothing past the circle";
}

// A path of the rectangle (20, 20, 80, 80) used by the function, a red pen
// 5 wide and the blue brush selected, rendered into the canvas.
void RenderRectanglePath(BOOL(WINAPI* use)(HDC), testsupport::PixelCanvas& canvas) {
    HPEN pen = CreatePen(PS_SOLID, 5, kRed);
    const Bytes page = ShapePage(
        100,
        [use](HDC dc) {
            // Between BeginPath and EndPath the rectangle is collected and not drawn. What appears
            // on the page comes from the use call alone.
            BeginPath(dc);
            Rectangle(dc, 20, 20, 80, 80);
            EndPath(dc);
            // Uses up the path, so one path can be filled or stroked by just one such call.
            use(dc);
        },
        pen);
    DeleteObject(pen);
    // A fatal assertion leaves only this helper, which must return void for it to compile. The
    // calling test goes on and its own pixel checks then run against whatever the canvas holds.
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
}

TEST(Paths, AFilledPathIsFilledOnceAndNotOutlined) {
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    RenderRectanglePath(FillPath, canvas);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlue));
    // A pen 5 wide centred on the edge at 20 would cover columns 18 to 22. Blue at 22 therefore
    // shows that the selected red pen was not used, and the search of the whole page below
    // confirms it.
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
            // The move stands between the finished path and its use, so StrokePath is expected to
            // find nothing. If the path were kept, a red line would run along row 50.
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
        // The colour channels are 16 bits wide with the value in the high byte, so 0xFF00 is full
        // intensity. The last member is alpha, 0 in all three; taking it at its word would make
        // the triangle invisible.
        TRIVERTEX v[3] = {{10, 90, 0xFF00, 0, 0, 0}, {90, 90, 0, 0xFF00, 0, 0}, {50, 10, 0, 0, 0xFF00, 0}};
        GRADIENT_TRIANGLE t = {0, 1, 2};
        GdiGradientFill(dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Near each corner its own colour, in the middle a grey of the three.
    EXPECT_TRUE(Near(canvas.At(16, 86), kRed, 80));
    EXPECT_TRUE(Near(canvas.At(50, 16), kBlue, 80));
    // The weights here are 0.31, 0.31 and 0.38, a dark grey well away from white. This is the
    // check that fails if the inside stays unpainted.
    EXPECT_GT(Distance(canvas.At(50, 60), kWhite), 100);
    EXPECT_TRUE(Near(canvas.At(10, 20), kWhite)) << "outside the triangle";
}

// Degenerate figures and texts: boxes of no width or height (whose chord and
// arc end points would divide by zero), a text with no horizontal scale, an
// empty text. Each draws nothing, never a figure of NaN coordinates; an empty
// text with ETO_OPAQUE still fills its rectangle.
Bytes Fields(std::initializer_list<LONG> v) {
    // Lays the values out one after another as a record's fixed fields. The type and size in front
    // of them are left to PageBuilder's Record, which is given the type separately.
    return Bytes(reinterpret_cast<const BYTE*>(v.begin()), reinterpret_cast<const BYTE*>(v.end()));
}

struct DegenerateCase {
    const char* name;
    DWORD type;
    Bytes fields;
    // The search for red runs for each case and must give exactly this answer, so a case with
    // false also proves that no background was painted.
    bool fillsRed;  // the opaque rectangle (10, 10, 30, 30) in the background colour
};

// An EXTTEXTOUTW of the given characters at (20, 40) with the scales and options.
Bytes TextFields(const std::wstring& text, float exScale, float eyScale, UINT options) {
    EMREXTTEXTOUTW r = {};
    // The two scales that follow count only in this mode.
    r.iGraphicsMode = GM_COMPATIBLE;
    r.exScale = exScale, r.eyScale = eyScale;
    r.emrtext.ptlReference = {20, 40};
    r.emrtext.nChars = DWORD(text.size());
    // Offsets in a record count from its very start, so they include the 8 bytes of type and size,
    // although those are cut off from the returned bytes below.
    r.emrtext.offString = sizeof r;
    r.emrtext.fOptions = options;
    r.emrtext.rcl = {10, 10, 30, 30};
    // The advances follow the characters, rounded up to a multiple of 4. One character is 2 bytes
    // and takes (2 + 3) & ~3 = 4, two characters take 4 as well, and an empty text takes 0, so
    // both offsets are then the same.
    r.emrtext.offDx = DWORD(sizeof r + ((text.size() * 2 + 3) & ~size_t(3)));
    // Leaves out the leading EMR member, type and size, because Record writes its own.
    Bytes b(reinterpret_cast<const BYTE*>(&r) + 8, reinterpret_cast<const BYTE*>(&r) + sizeof r);
    const BYTE* chars = reinterpret_cast<const BYTE*>(text.data());
    b.insert(b.end(), chars, chars + text.size() * 2);
    // Must agree with the rounding in offDx, or the advances would be read from the wrong place.
    // It does, since the fixed part is itself a multiple of 4 bytes long.
    b.resize((b.size() + 3) & ~size_t(3), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        // One advance per character, 12 units each. An empty text gets none.
        const INT dx = 12;
        b.insert(b.end(), reinterpret_cast<const BYTE*>(&dx), reinterpret_cast<const BYTE*>(&dx) + 4);
    }
    return b;
}

class DegenerateRecords : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateRecords, DrawNothing) {
    // Black brush, black pen and a red background colour keep the two possible results apart: a
    // figure would show in black, an opaque text rectangle in red.
    const DWORD blackBrush = 0x80000000u | BLACK_BRUSH, blackPen = 0x80000000u | BLACK_PEN, red = kRed;
    const Bytes page = PageBuilder(100, 100)
                           .Record(EMR_SELECTOBJECT, &blackBrush, 4)
                           .Record(EMR_SELECTOBJECT, &blackPen, 4)
                           .Record(EMR_SETBKCOLOR, &red, 4)
                           .Record(GetParam().type, GetParam().fields.data(), GetParam().fields.size())
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    // A degenerate record must not fail the page either; it is passed over and the page still
    // counts as drawn.
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_FALSE(HasNear(canvas, RECT{0, 0, 100, 100}, kBlack, 100)) << "something was drawn";
    // Looks a little inside the rectangle (10, 10, 30, 30), away from its edges.
    EXPECT_EQ(HasNear(canvas, RECT{12, 12, 28, 28}, kRed), GetParam().fillsRed);
    // Red must also stay within its rectangle and not spread over the rest of the page.
    EXPECT_FALSE(HasNear(canvas, RECT{40, 40, 100, 100}, kRed));
}

// The numbers for chord, pie and arc are the box, the start point and the end point; for the round
// rectangle, the box and the corner's width and height. In each figure's box left equals right,
// top equals bottom, or both. The end points lie off the box, so their angles would be worked out
// from a radius of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DegenerateRecords,
    ::testing::Values(DegenerateCase{"chordOfNoBox", EMR_CHORD, Fields({20, 20, 20, 20, 30, 20, 20, 30}), false},
                      DegenerateCase{"pieOfNoBox", EMR_PIE, Fields({20, 20, 20, 20, 30, 20, 20, 30}), false},
                      DegenerateCase{"chordOfNoWidth", EMR_CHORD, Fields({20, 10, 20, 60, 30, 20, 20, 30}), false},
                      DegenerateCase{"pieOfNoHeight", EMR_PIE, Fields({10, 30, 60, 30, 30, 20, 20, 30}), false},
                      DegenerateCase{"arcOfNoBox", EMR_ARC, Fields({20, 20, 20, 20, 30, 20, 20, 30}), false},
                      DegenerateCase{"ellipseOfNoBox", EMR_ELLIPSE, Fields({20, 20, 20, 20}), false},
                      DegenerateCase{"roundRectOfNoBox", EMR_ROUNDRECT, Fields({20, 20, 20, 20, 10, 10}), false},
                      DegenerateCase{"roundRectOfNoHeight", EMR_ROUNDRECT, Fields({10, 20, 60, 20, 10, 10}), false},
                      DegenerateCase{"emptyOpaqueTextFillsItsRectangle", EMR_EXTTEXTOUTW,
                                     TextFields(L"", 1, 1, ETO_OPAQUE), true},
                      DegenerateCase{"emptyTextDrawsNothing", EMR_EXTTEXTOUTW, TextFields(L"", 1, 1, 0), false},
                      DegenerateCase{"opaqueTextOfNoScaleFillsOnlyItsRectangle", EMR_EXTTEXTOUTW,
                                     TextFields(L"", 0, 2, ETO_OPAQUE), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A text with a horizontal scale of 0 is squeezed by no ratio: it draws as
// with no scale at all, never as NaN glyphs.
TEST(DegenerateText, NoHorizontalScaleDrawsAsUnscaled) {
    auto render = [](float exScale, float eyScale, testsupport::PixelCanvas& canvas) {
        LOGFONTW lf = {};
        // A negative height asks for the size of the characters themselves, without the internal
        // leading.
        lf.lfHeight = -20;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy(lf.lfFaceName, L"宋体");
        EMREXTCREATEFONTINDIRECTW font = {};
        // The number under which the page keeps the font, and the one the select record names
        // through the constant below.
        font.ihFont = 1;
        font.elfw.elfLogFont = lf;
        const DWORD one = 1;
        // The bytes returned by TextFields are temporaries that live until this whole expression
        // ends, so the pointers from data() are still good while Record reads them. Splitting the
        // chain into statements would need them held in variables.
        const Bytes page =
            PageBuilder(100, 100, 2)
                .Record(EMR_EXTCREATEFONTINDIRECTW, reinterpret_cast<const BYTE*>(&font) + 8, sizeof font - 8)
                .Record(EMR_SELECTOBJECT, &one, 4)
                .Record(EMR_EXTTEXTOUTW, TextFields(L"宗谱", exScale, eyScale, 0).data(),
                        TextFields(L"宗谱", exScale, eyScale, 0).size())
                .Finish();
        return Render(page, canvas);
    };
    testsupport::PixelCanvas scaled(100, 100, kWhite), plain(100, 100, kWhite);
    // A horizontal scale of 0 against a vertical one of 2 gives a ratio of 0, which would squeeze
    // the glyphs to nothing if it were applied.
    ASSERT_EQ(render(0, 2, scaled), kEmfPageDrawn);
    ASSERT_EQ(render(1, 1, plain), kEmfPageDrawn);
    int differing = 0, inked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Adds 1 for each pixel that is clearly not page white in the unscaled text; the line
            // below does the same for pixels where the two renderings clearly differ.
            inked += Distance(plain.At(x, y), kWhite) > 100;
            differing += Distance(plain.At(x, y), scaled.At(x, y)) > 100;
        }
    // Guards the comparison: with both canvases blank, differing and inked would be 0 and the last
    // check would pass without any text.
    EXPECT_GT(inked, 20) << "the text was not drawn";
    // Allows one differing pixel for ten inked ones, for example 30 where 300 are inked. Missing
    // or squeezed glyphs would differ in far more.
    EXPECT_LE(differing, inked / 10);
}

}  // namespace

namespace {

// Paths used whole: stroked and filled, made the clip, flattened, widened.
TEST(Paths, StrokeAndFillFillsInsideAndOutlinesTheEdge) {
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    RenderRectanglePath(StrokeAndFillPath, canvas);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlue));
    // The pen covers columns 18 to 22, partly over the fill, so red here shows that the outline is
    // drawn after the fill. The other order would leave blue on the inner half.
    EXPECT_TRUE(Near(canvas.At(20, 50), kRed)) << "the outline over the fill's edge";
    EXPECT_TRUE(Near(canvas.At(50, 79), kRed));
    EXPECT_TRUE(Near(canvas.At(10, 50), kWhite));
}

TEST(Paths, ASelectedClipPathLimitsWhatFollows) {
    const Bytes page = ShapePage(100, [](HDC dc) {
        BeginPath(dc);
        Ellipse(dc, 20, 20, 80, 80);
        EndPath(dc);
        // Turns the circle of radius 30 around (50, 50) into the clip and draws nothing itself.
        // The rectangle that follows covers the whole page, so the circle alone decides what
        // shows: (50, 25) is 25 from the centre and inside, (24, 24) is about 37 away and outside.
        SelectClipPath(dc, RGN_COPY);
        Rectangle(dc, 0, 0, 100, 100);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlue));
    EXPECT_TRUE(Near(canvas.At(50, 25), kBlue));
    // Outside the circle, though inside the rectangle: clipped away.
    EXPECT_TRUE(Near(canvas.At(24, 24), kWhite));
    EXPECT_TRUE(Near(canvas.At(5, 50), kWhite));
    EXPECT_TRUE(Near(canvas.At(90, 90), kWhite));
}

TEST(Paths, AWidenedLineFillsAsABandThePensWidth) {
    auto render = [](bool widen, testsupport::PixelCanvas& canvas) {
        HPEN pen = CreatePen(PS_SOLID, 20, kRed);
        const Bytes page = ShapePage(
            100,
            [&](HDC dc) {
                BeginPath(dc);
                MoveToEx(dc, 10, 50, nullptr);
                LineTo(dc, 90, 50);
                EndPath(dc);
                // Replaces the line in the path by the outline its stroke would have. With a pen
                // 20 wide, a line along row 50 becomes a band from about 40 to 60, an area that
                // can be filled.
                if (widen) WidenPath(dc);
                // Fills with the blue brush. The pen gave the band its width but must not give it
                // its colour.
                FillPath(dc);
            },
            pen);
        DeleteObject(pen);
        return Render(page, canvas);
    };
    testsupport::PixelCanvas widened(100, 100, kWhite), plain(100, 100, kWhite);
    ASSERT_EQ(render(true, widened), kEmfPageDrawn);
    ASSERT_EQ(render(false, plain), kEmfPageDrawn);
    // Rows 44 and 56 lie within the band on either side of the line, so a band widened to one side
    // only would fail one of the two; row 30 lies clear of it.
    EXPECT_TRUE(Near(widened.At(50, 44), kBlue));
    EXPECT_TRUE(Near(widened.At(50, 56), kBlue));
    EXPECT_TRUE(Near(widened.At(50, 30), kWhite));
    EXPECT_FALSE(HasNear(widened, RECT{0, 0, 100, 100}, kRed)) << "filled, not stroked";
    EXPECT_FALSE(HasNear(plain, RECT{0, 0, 100, 100}, kBlue)) << "a line alone encloses nothing";
}

TEST(Paths, AFlattenedCurveStrokesAlongTheCurve) {
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    const Bytes page = ShapePage(
        100,
        [](HDC dc) {
            BeginPath(dc);
            // A half circle of Beziers from (10, 50) over the top to (90, 50).
            MoveToEx(dc, 10, 50, nullptr);
            // Three points are enough, since the current position (10, 50) serves as the curve's
            // start: two control points and the end.
            const POINT curve[3] = {{10, 0}, {90, 0}, {90, 50}};
            PolyBezierTo(dc, curve, 3);
            EndPath(dc);
            // Replaces the curve by short straight lines that follow it. The stroke must look the
            // same as that of the curve, so the checks below sample the curve's own course.
            FlattenPath(dc);
            StrokePath(dc);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // The curve's top at t = 1/2: (50, 12.5).
    EXPECT_TRUE(HasNear(canvas, RECT{48, 10, 53, 16}, kRed));
    EXPECT_TRUE(HasNear(canvas, RECT{8, 45, 14, 50}, kRed));
    // The path is open. Closing it before the stroke would draw a line along row 50 from one end
    // to the other.
    EXPECT_FALSE(HasNear(canvas, RECT{40, 45, 60, 55}, kRed)) << "no chord under the curve";
}

struct RampCase {
    const char* name;
    ULONG mode;
    // Both points lie about 2 pixels inside the ends of the ramp, where the colour is still some
    // 97 percent pure.
    POINT first, last;  // where the first and the second colour show
};

class RectangleGradients : public ::testing::TestWithParam<RampCase> {};

TEST_P(RectangleGradients, RampFromTheFirstColourToTheSecond) {
    const RampCase& c = GetParam();
    const Bytes page = RecordPage(100, 100, [&](HDC dc) {
        // Only the two opposite corners are given. The mode decides whether the colour changes
        // along x or along y; in the other direction it is constant.
        TRIVERTEX v[2] = {{10, 10, 0xFF00, 0, 0, 0}, {90, 90, 0, 0, 0xFF00, 0}};
        GRADIENT_RECT r = {0, 1};
        GdiGradientFill(dc, v, 2, &r, 1, c.mode);
    });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(c.first.x, c.first.y), kRed, 40));
    EXPECT_TRUE(Near(canvas.At(c.last.x, c.last.y), kBlue, 40));
    // Half way: as much red as blue; across the ramp: the same colour.
    const COLORREF middle = canvas.At(50, 50);
    // Half way along, red and blue are both about 127. The limit of 90 below rules out a dark
    // middle, which would also have equal channels.
    EXPECT_NEAR(int(GetRValue(middle)), int(GetBValue(middle)), 30);
    EXPECT_GT(int(GetRValue(middle)), 90);
    // Moves at right angles to the ramp: from (50, 50) to (50, 20) for the horizontal one, to (20,
    // 50) for the vertical one. Mixing up the modes would change the colour there.
    const POINT across = c.mode == GRADIENT_FILL_RECT_H ? POINT{50, 20} : POINT{20, 50};
    EXPECT_LE(Distance(canvas.At(across.x, across.y), middle), 12);
    EXPECT_TRUE(Near(canvas.At(5, 5), kWhite)) << "outside the rectangle";
    EXPECT_TRUE(Near(canvas.At(95, 95), kWhite));
}

INSTANTIATE_TEST_SUITE_P(Modes, RectangleGradients,
                         ::testing::Values(RampCase{"horizontal", GRADIENT_FILL_RECT_H, {12, 50}, {87, 50}},
                                           RampCase{"vertical", GRADIENT_FILL_RECT_V, {50, 12}, {50, 87}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, RoundRectCutsItsCornersAlongTheCornerEllipse) {
    // The last two numbers are the full width and height of the corner ellipse, so the radius is
    // 20 and the upper left centre is at (30, 30). The point (13, 13) is 24 from it and cut off,
    // while (20, 20) is 14 from it and filled. Taking 40 as the radius would cut off (20, 20) too.
    const Bytes page = ShapePage(100, [](HDC dc) { RoundRect(dc, 10, 10, 90, 90, 40, 40); });
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Each corner's circle has its centre 20 in from both edges.
    for (const POINT corner : {POINT{13, 13}, POINT{86, 13}, POINT{86, 86}, POINT{13, 86}})
        EXPECT_TRUE(Near(canvas.At(corner.x, corner.y), kWhite)) << corner.x << "," << corner.y;
    for (const POINT inside :
         {POINT{50, 12}, POINT{12, 50}, POINT{88, 50}, POINT{50, 88}, POINT{20, 20}, POINT{80, 80}})
        EXPECT_TRUE(Near(canvas.At(inside.x, inside.y), kBlue)) << inside.x << "," << inside.y;
}

TEST(Shapes, PolyDrawFollowsItsPointTypes) {
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    const Bytes page = ShapePage(
        100,
        [](HDC dc) {
            // Two figures: an open line along row 10, then two sides of a triangle whose flag on
            // the last point closes it back to (10, 60).
            const POINT points[] = {{10, 10}, {90, 10}, {10, 60}, {90, 60}, {50, 90}};
            const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
            PolyDraw(dc, points, types, 5);
        },
        pen);
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(HasNear(canvas, RECT{48, 8, 53, 13}, kRed)) << "the first line";
    // Lies on the straight way from (90, 10) to (10, 60), which passes (50, 35). Drawing the
    // second move as a line would leave red here.
    EXPECT_FALSE(HasNear(canvas, RECT{45, 30, 56, 40}, kRed)) << "a move draws no line";
    EXPECT_TRUE(HasNear(canvas, RECT{48, 58, 53, 63}, kRed)) << "the second figure";
    // The middle of the closing side from (50, 90) to (10, 60) is (30, 75), and it is drawn only
    // if the close flag is honoured.
    EXPECT_TRUE(HasNear(canvas, RECT{27, 72, 34, 79}, kRed)) << "the closing line back to (10, 60)";
    // A point inside the triangle. The blue brush is selected, but PolyDraw only draws lines.
    EXPECT_FALSE(HasNear(canvas, RECT{45, 70, 56, 80}, kBlue)) << "a drawn figure is not filled";
}

TEST(Shapes, SetPixelSetsOnePixelInItsColour) {
    const Bytes page = RecordPage(40, 40, [](HDC dc) { SetPixelV(dc, 20, 20, kRed); });
    testsupport::PixelCanvas canvas(40, 40, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(20, 20), kRed, 60));
    // Samples two pixels away to the right and below, so a dot grown to a larger square fails,
    // while the direct neighbours are left unchecked.
    EXPECT_TRUE(Near(canvas.At(22, 20), kWhite));
    EXPECT_TRUE(Near(canvas.At(20, 22), kWhite));
}

TEST(Shapes, FloodFillFillsAClosedOutlineUpToItsBorder) {
    // The fill spreads over the white inside the outline (FLOODFILLSURFACE).
    // Under Wine a FLOODFILLBORDER fill does not stop at a border GDI+ drew:
    // GDI+ writes its pixels with an alpha byte, and Wine's fill compares the
    // whole pixel, so no pixel equals the border colour.
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    const Bytes page = RecordPage(100, 100, [&](HDC dc) {
        SelectObject(dc, pen);
        // Without a brush the inside keeps the page's white, which is the colour the flood fill
        // looks for.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 20, 20, 80, 80);
        HBRUSH blue = CreateSolidBrush(kBlue);
        SelectObject(dc, blue);
        // Starts at (50, 50) and spreads over connected pixels of the colour given, with the brush
        // now selected. The outline must already be drawn, or the fill would run over the whole
        // page.
        ExtFloodFill(dc, 50, 50, kWhite, FLOODFILLSURFACE);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(blue);
    });
    DeleteObject(pen);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(50, 50), kBlue));
    // Near the lower left corner, so the fill has to spread from its start through the whole
    // inside.
    EXPECT_TRUE(Near(canvas.At(25, 75), kBlue));
    EXPECT_TRUE(Near(canvas.At(10, 50), kWhite)) << "outside the border";
    EXPECT_TRUE(Near(canvas.At(20, 50), kBlack)) << "the border itself";
    EXPECT_TRUE(Near(canvas.At(90, 90), kWhite));
}

// Damaged figure records: each draws in black when it is whole and nothing
// when it is damaged, the page going on.
template <class T>
void Put(Bytes& b, const T& v) {
    // Copies the value's bytes as they lie in memory, so it suits only plain numbers and
    // structures without pointers.
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// Layout: bounds, number of points, the points, then one type byte for each. The type bytes are
// not padded; the cases below use four, which fill a DWORD.
Bytes PolyDrawFields(const std::vector<POINTL>& points, const std::vector<BYTE>& types) {
    Bytes b;
    Put(b, RECTL{0, 0, 100, 100});
    Put(b, DWORD(points.size()));
    for (const POINTL& p : points) Put(b, p);
    b.insert(b.end(), types.begin(), types.end());
    return b;
}

// Layout: bounds, number of runs, total number of points, the length of each run, then the points.
// The total is taken from the points and not from the sum of the runs, so a case can make the two
// disagree.
Bytes PolyPolygonFields(const std::vector<DWORD>& counts, const std::vector<POINTL>& points) {
    Bytes b;
    Put(b, RECTL{0, 0, 100, 100});
    Put(b, DWORD(counts.size()));
    Put(b, DWORD(points.size()));
    for (DWORD c : counts) Put(b, c);
    for (const POINTL& p : points) Put(b, p);
    return b;
}

// Bounds, count and points, the common layout of the polygon and Bezier records in the table.
Bytes PointFields(const std::vector<POINTL>& points) {
    Bytes b;
    Put(b, RECTL{0, 0, 100, 100});
    Put(b, DWORD(points.size()));
    for (const POINTL& p : points) Put(b, p);
    return b;
}

Bytes GradientFields(ULONG index) {
    Bytes b;
    Put(b, RECTL{0, 0, 100, 100});
    Put(b, DWORD(2));  // vertices
    Put(b, DWORD(1));  // rectangles
    Put(b, DWORD(GRADIENT_FILL_RECT_H));
    // Both vertices are black, so a gradient that is drawn shows in the colour the test searches
    // for.
    Put(b, TRIVERTEX{10, 10, 0, 0, 0, 0});
    Put(b, TRIVERTEX{90, 90, 0, 0, 0, 0});
    // The two numbers are positions in the vertex list. With two vertices, 0 and 1 exist, and an
    // index of 2 points just past the end.
    Put(b, GRADIENT_RECT{0, index});
    return b;
}

// Four points serve as a square or, read as Beziers, as a start point and one segment of three.
const std::vector<POINTL> kSquare = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
const std::vector<POINTL> kTwoSquares = {{10, 10}, {40, 10}, {40, 40}, {10, 40},
                                         {60, 60}, {90, 60}, {90, 90}, {60, 90}};

struct DamagedCase {
    const char* name;
    DWORD type;
    // The bytes after type and size, once well formed and once broken. Rendering the whole one as
    // well proves that this kind of record is drawn at all, so an empty page for the damaged one
    // means something.
    Bytes whole, damaged;
};

class DamagedFigures : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFigures, DrawWhenWholeAndNothingWhenDamaged) {
    auto render = [](DWORD type, const Bytes& fields, testsupport::PixelCanvas& canvas) {
        const DWORD blackBrush = 0x80000000u | BLACK_BRUSH, blackPen = 0x80000000u | BLACK_PEN;
        const Bytes page = PageBuilder(100, 100)
                               .Record(EMR_SELECTOBJECT, &blackBrush, 4)
                               .Record(EMR_SELECTOBJECT, &blackPen, 4)
                               .Record(type, fields.data(), fields.size())
                               .Finish();
        return Render(page, canvas);
    };
    testsupport::PixelCanvas whole(100, 100, kWhite), damaged(100, 100, kWhite);
    ASSERT_EQ(render(GetParam().type, GetParam().whole, whole), kEmfPageDrawn);
    // The damaged record must be passed over without failing the page, so the result is the same
    // as for the whole one.
    ASSERT_EQ(render(GetParam().type, GetParam().damaged, damaged), kEmfPageDrawn);
    EXPECT_TRUE(HasNear(whole, RECT{0, 0, 100, 100}, kBlack, 100)) << "the whole record draws";
    EXPECT_FALSE(HasNear(damaged, RECT{0, 0, 100, 100}, kBlack, 100)) << "the damaged record drew";
}

// Type 8 is none of the PT_ values. Bezier points must come in threes, so two followed by a line
// are broken. Runs of 4 + 3 = 7 or 2 + 2 = 4 do not add up to 8 points. Runs of 7 + 1 do, but one
// point is no polygon. A Bezier record needs 1 + 3n points, which 4 meets and 5 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFigures,
    ::testing::Values(
        DamagedCase{"polyDrawUndefinedType", EMR_POLYDRAW,
                    PolyDrawFields(kSquare, {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}),
                    PolyDrawFields(kSquare, {PT_MOVETO, PT_LINETO, 8, PT_LINETO | PT_CLOSEFIGURE})},
        DamagedCase{"polyDrawBrokenBezier", EMR_POLYDRAW,
                    PolyDrawFields(kSquare, {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO}),
                    PolyDrawFields(kSquare, {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO})},
        DamagedCase{"polyPolygonCountsShortOfTheTotal", EMR_POLYPOLYGON, PolyPolygonFields({4, 4}, kTwoSquares),
                    PolyPolygonFields({4, 3}, kTwoSquares)},
        DamagedCase{"polyPolygonOfAOnePointRun", EMR_POLYPOLYGON, PolyPolygonFields({4, 4}, kTwoSquares),
                    PolyPolygonFields({7, 1}, kTwoSquares)},
        DamagedCase{"polyPolylineCountsShortOfTheTotal", EMR_POLYPOLYLINE, PolyPolygonFields({4, 4}, kTwoSquares),
                    PolyPolygonFields({2, 2}, kTwoSquares)},
        DamagedCase{"polygonOfOnePoint", EMR_POLYGON, PointFields(kSquare), PointFields({{50, 50}})},
        DamagedCase{"polyBezierOfBrokenSegments", EMR_POLYBEZIER, PointFields(kSquare),
                    PointFields({{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}})},
        DamagedCase{"gradientIndexBeyondTheVertices", EMR_GRADIENTFILL, GradientFields(1), GradientFields(2)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
