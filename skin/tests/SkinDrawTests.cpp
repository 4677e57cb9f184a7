/*
 * Checks edges, blends, transparent copies, frames, icons and coordinate helpers by drawing into
 * small canvases and reading single pixels back. Where drawing can go through msimg32 or through
 * the program's own code, the tests force each way by hiding the library or injecting a Windows
 * version, then compare the results. Those switches and the skin manager are shared by the
 * process, so the fixture loads the theme before each test and puts everything back after it.
 * Object counts taken around repeated calls show leaks.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinSystem.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include "skin/tests/SkinTestTheme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

using testsupport::PixelCanvas;

namespace {

// Every test draws in the project's theme, the way Scrivlet runs.
class SkinDrawing : public ::testing::Test {
protected:
    // The pixel positions expected below assume border lines one pixel thick, so a theme or system
    // with other widths stops the test here.
    void SetUp() override {
        SkinSchema* schema = skintest::LoadBuiltThemeIntoManager();
        ASSERT_NE(schema, nullptr);
        metrics = schema->Metrics();
        ASSERT_EQ(SkinMetric(SM_CXBORDER), 1);
        ASSERT_EQ(SkinMetric(SM_CYBORDER), 1);
    }
    // Runs after a failed assertion as well, so a hidden library or an injected version does not
    // reach the next test.
    void TearDown() override {
        Msimg32Functions::HideForTests(false);
        OsVersion::Inject(nullptr);
        RestartSkinManagerForTests();
    }
    COLORREF Edge(int which) const { return metrics->EdgeColour(which); }
    // Borrowed from the loaded schema; the fixture does not delete it.
    SkinMetrics* metrics = nullptr;
};

// Arguments for Edge, which hands them to EdgeColour as indexes, so the values must keep that
// method's order.
enum { kLight = 0, kHighlight = 1, kShadow = 2, kDark = 3 };

TEST_F(SkinDrawing, RaisedRectangleAdjustsAsTheSystemDoesInTheThemeColours) {
    PixelCanvas canvas(10, 10, RGB(1, 2, 3));
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // The system draws over the same canvas, which does no harm: only the two rectangles are
    // compared. Two rings of one pixel take 10 x 10 down to the span from 2 to 8. Colours are read
    // from a fresh canvas below.
    RECT system{0, 0, 10, 10};
    ::DrawEdge(canvas.Dc(), &system, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_TRUE(::EqualRect(&r, &system));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 8);
    PixelCanvas again(10, 10, RGB(1, 2, 3));
    RECT r2{0, 0, 10, 10};
    SkinDrawEdge(again.Dc(), &r2, EDGE_RAISED, BF_RECT);
    EXPECT_EQ(r2.right, 10);  // no write-back without BF_ADJUST
    EXPECT_EQ(again.At(0, 0), Edge(kLight));
    EXPECT_EQ(again.At(9, 9), Edge(kDark));
    EXPECT_EQ(again.At(9, 0), Edge(kDark));  // the right side runs the full height first
    EXPECT_EQ(again.At(0, 9), Edge(kDark));  // the bottom the full width
    EXPECT_EQ(again.At(1, 1), Edge(kHighlight));
    EXPECT_EQ(again.At(8, 8), Edge(kShadow));
    EXPECT_EQ(again.At(5, 5), RGB(1, 2, 3));
}

TEST_F(SkinDrawing, BothBitsOfAPairAnswerFalse) {
    PixelCanvas canvas(10, 10);
    // 3 holds both outer bits, 12 both inner bits, and 7 both outer bits plus one inner bit, so
    // one contradictory pair is enough for a refusal.
    for (UINT edge : {3u, 12u, 7u}) {
        RECT r{0, 0, 10, 10};
        EXPECT_FALSE(SkinDrawEdge(canvas.Dc(), &r, edge, BF_RECT)) << edge;
    }
}

TEST_F(SkinDrawing, ColoursFollowTheTable) {
    // Each case draws a single ring, outer or inner, so the two colours can be read at the middle
    // of the left and right sides.
    struct Case {
        UINT edge;
        UINT flags;
        COLORREF topLeft;
        COLORREF bottomRight;
    };
    const COLORREF face = SkinColour(COLOR_BTNFACE);
    const Case cases[] = {
        {BDR_RAISEDOUTER, 0, Edge(kLight), Edge(kDark)},
        {BDR_RAISEDOUTER, BF_SOFT, Edge(kHighlight), Edge(kDark)},
        {BDR_SUNKENOUTER, 0, Edge(kShadow), Edge(kHighlight)},
        {BDR_SUNKENOUTER, BF_SOFT, Edge(kDark), Edge(kHighlight)},
        {BDR_RAISEDINNER, 0, Edge(kHighlight), Edge(kShadow)},
        {BDR_RAISEDINNER, BF_SOFT, Edge(kLight), Edge(kShadow)},
        {BDR_SUNKENINNER, 0, Edge(kDark), Edge(kLight)},
        {BDR_SUNKENINNER, BF_SOFT, Edge(kShadow), Edge(kLight)},
        {BDR_RAISEDOUTER, BF_FLAT, Edge(kShadow), Edge(kShadow)},
        {BDR_RAISEDINNER, BF_FLAT, face, face},
        {BDR_SUNKENOUTER, BF_MONO, SkinColour(COLOR_WINDOWFRAME), SkinColour(COLOR_WINDOWFRAME)},
        {BDR_SUNKENINNER, BF_MONO, SkinColour(COLOR_WINDOW), SkinColour(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        PixelCanvas canvas(6, 6, RGB(1, 2, 3));
        RECT r{0, 0, 6, 6};
        EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, c.edge, BF_RECT | c.flags));
        EXPECT_EQ(canvas.At(0, 2), c.topLeft) << c.edge << " " << c.flags;
        EXPECT_EQ(canvas.At(5, 2), c.bottomRight) << c.edge << " " << c.flags;
        // Without BF_MIDDLE the inside keeps the canvas colour.
        EXPECT_EQ(canvas.At(2, 2), RGB(1, 2, 3));
    }
    ASSERT_NE(Edge(kShadow), face);  // the flat cases above tell outer from inner
}

TEST_F(SkinDrawing, MiddleFillsWithTheFaceOrTheWindowColour) {
    PixelCanvas canvas(8, 8, RGB(1, 2, 3));
    RECT r{0, 0, 8, 8};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
    EXPECT_EQ(canvas.At(4, 4), SkinColour(COLOR_BTNFACE));
    PixelCanvas mono(8, 8, RGB(1, 2, 3));
    RECT m{0, 0, 8, 8};
    EXPECT_TRUE(SkinDrawEdge(mono.Dc(), &m, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_MONO));
    EXPECT_EQ(mono.At(4, 4), SkinColour(COLOR_WINDOW));
    // If the theme gave both the same colour, the two checks above could not tell the face fill
    // from the window fill.
    ASSERT_NE(SkinColour(COLOR_WINDOW), SkinColour(COLOR_BTNFACE));
}

// The longer side divided by the shorter gives the length of a step, so the staircase crosses the
// rectangle from corner to corner. BF_ADJUST then moves one horizontal and one vertical side
// inwards by a step.
TEST_F(SkinDrawing, DiagonalStaircasesEndAtTheirCornersAndShrinkByOneStep) {
    const COLORREF ink = Edge(kLight);
    {  // tall: steps 1 wide and 12 / 4 = 3 tall, upwards from the bottom to the top right
        PixelCanvas canvas(4, 12, RGB(1, 2, 3));
        RECT r{0, 0, 4, 12};
        EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, BDR_RAISEDOUTER, BF_DIAGONAL_ENDTOPRIGHT | BF_ADJUST));
        const char* rows[] = {"...#", "...#", "...#", "..#.", "..#.", "..#.",
                              ".#..", ".#..", ".#..", "#...", "#...", "#..."};
        // Row gives one character per pixel, '#' where the pixel has the ink colour and '.'
        // elsewhere, so the expected picture can be read directly.
        for (int y = 0; y < 12; ++y) EXPECT_EQ(canvas.Row(y, ink), rows[y]) << y;
        EXPECT_EQ(r.left, 1);  // BF_TOP: the left grows by a step
        EXPECT_EQ(r.top, 3);   // BF_RIGHT: the top grows by a step
        EXPECT_EQ(r.right, 4);
        EXPECT_EQ(r.bottom, 12);
    }
    {  // wide: steps 12 / 4 = 3 wide and 1 tall, downwards from the top left to the bottom right
        PixelCanvas canvas(12, 4, RGB(1, 2, 3));
        RECT r{0, 0, 12, 4};
        EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, BDR_RAISEDOUTER, BF_DIAGONAL_ENDBOTTOMRIGHT | BF_ADJUST));
        const COLORREF second = Edge(kDark);  // BF_BOTTOM draws in the second colour
        EXPECT_EQ(canvas.Row(0, second), "###.........");
        EXPECT_EQ(canvas.Row(1, second), "...###......");
        EXPECT_EQ(canvas.Row(3, second), ".........###");
        // With steps 3 wide and 1 tall, the right side goes from 12 to 9 and the top from 0 to 1.
        EXPECT_EQ(r.right, 9);  // no BF_TOP: the right shrinks
        EXPECT_EQ(r.top, 1);
        EXPECT_EQ(r.left, 0);
    }
    {  // middle in diagonal mode fills nothing and answers false
        PixelCanvas canvas(6, 6, RGB(1, 2, 3));
        RECT r{0, 0, 6, 6};
        EXPECT_FALSE(SkinDrawEdge(canvas.Dc(), &r, EDGE_RAISED, BF_DIAGONAL_ENDTOPLEFT | BF_MIDDLE));
        // The diagonal runs from the bottom right to the top left, so this corner lies off the
        // line and only a fill would change it.
        EXPECT_EQ(canvas.At(5, 0), RGB(1, 2, 3));
    }
}

TEST_F(SkinDrawing, AnyRectangleACallerPassesIsSafe) {
    PixelCanvas canvas(10, 10, RGB(1, 2, 3));
    // No width: a diagonal still answers true. The next rectangle has no height and answers false
    // because of BF_MIDDLE, as for any size in diagonal mode.
    RECT empty{5, 5, 5, 9};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &empty, EDGE_RAISED, BF_DIAGONAL_ENDTOPRIGHT));
    RECT flat{2, 5, 9, 5};
    EXPECT_FALSE(SkinDrawEdge(canvas.Dc(), &flat, EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMLEFT | BF_MIDDLE));
    EXPECT_FALSE(canvas.Has(RECT{0, 0, 10, 10}, Edge(kLight)));
    // Right and bottom lie before left and top; both the diagonal and the filled rectangle must
    // cope with negative sizes.
    RECT inverted{9, 9, 1, 1};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &inverted, EDGE_SUNKEN, BF_DIAGONAL_ENDTOPLEFT));
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &inverted, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
    RECT r{0, 0, 10, 10};
    EXPECT_FALSE(SkinDrawEdge(nullptr, &r, EDGE_RAISED, BF_RECT));
    EXPECT_FALSE(SkinDrawEdge(canvas.Dc(), nullptr, EDGE_RAISED, BF_RECT));
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &r, 0xF0, 0xFFFF0000u | BF_RECT));  // unknown bits are ignored
    const auto start = std::chrono::steady_clock::now();
    // The width is 4294967295, more than a signed 32-bit number holds, so computing it in int
    // would overflow.
    RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &huge, EDGE_RAISED, BF_DIAGONAL_ENDTOPRIGHT | BF_ADJUST));
    RECT tall{0, INT32_MIN, 3, INT32_MAX};
    EXPECT_TRUE(SkinDrawEdge(canvas.Dc(), &tall, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    // A loop that walked the four billion positions outside the 10 x 10 canvas would exceed this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A source of four columns: magenta, black, red, blue; the destination green.
void DrawSource(PixelCanvas& source) {
    const COLORREF colours[4] = {RGB(255, 0, 255), RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 0, 200)};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) source.Set(x, y, colours[x]);
}

// Writes the top row as hexadecimal text, so rows from two drawing paths compare as strings and a
// mismatch prints its pixels. A COLORREF keeps blue in the high byte: RGB(0, 0, 200) appears as
// "c80000".
std::string RowOf(const PixelCanvas& c) {
    std::string s;
    for (int x = 0; x < c.Width(); ++x) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%06lx ", static_cast<unsigned long>(c.At(x, 0)));
        s += buffer;
    }
    return s;
}

TEST_F(SkinDrawing, TransparentCopyLeavesTheColourOutOnBothPaths) {
    PixelCanvas source(4, 2);
    DrawSource(source);
    const RECT src{0, 0, 4, 2};
    struct Path {
        bool hide;
        const char* name;
    };
    const OsVersion nine{VER_PLATFORM_WIN32_WINDOWS, 4, 10};
    // First index the drawing path, second the transparent colour.
    std::string results[2][2];
    int p = 0;
    for (Path path : {Path{false, "msimg32"}, Path{true, "masks"}}) {
        Msimg32Functions::HideForTests(path.hide);
        // The second round reports Windows 4.10 besides hiding the library, so nothing can lead
        // the copy back to msimg32.
        OsVersion::Inject(path.hide ? &nine : nullptr);
        int t = 0;
        for (COLORREF transparent : {RGB(255, 0, 255), RGB(0, 0, 0)}) {
            // One row high against the source's two. Both source rows hold the same colours, so it
            // does not matter which one the copy takes.
            PixelCanvas dest(4, 1, RGB(0, 160, 0));
            EXPECT_TRUE(SkinTransparentBlt(dest.Dc(), RECT{0, 0, 4, 1}, source.Dc(), src, transparent));
            const COLORREF green = RGB(0, 160, 0);
            EXPECT_EQ(dest.At(0, 0), transparent == RGB(0, 0, 0) ? RGB(255, 0, 255) : green) << path.name;
            EXPECT_EQ(dest.At(1, 0), transparent == RGB(0, 0, 0) ? green : RGB(0, 0, 0)) << path.name;
            EXPECT_EQ(dest.At(3, 0), RGB(0, 0, 200)) << path.name;
            results[p][t++] = RowOf(dest);
        }
        ++p;
    }
    // Copied colours must agree exactly; unlike the blends there is no arithmetic that could round
    // differently.
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][1], results[1][1]);
}

// Premultiplied source pixels over a grey destination: (colour, alpha).
struct BlendCase {
    // The red byte; green is half of it and blue a quarter, so 40 gives 40, 20, 10.
    int value;
    int alpha;
};
// No value exceeds its alpha, as premultiplied pixels require. That also keeps value + destination
// x (255 - alpha) / 255 within 255, so no case depends on clamping.
const BlendCase kBlend[] = {{0, 0}, {255, 255}, {40, 128}, {10, 20}, {200, 200}, {0, 255}, {100, 101}, {1, 1}};

void FillBlendSource(PixelCanvas& source) {
    ::GdiFlush();
    for (int i = 0; i < static_cast<int>(std::size(kBlend)); ++i) {
        const BlendCase& c = kBlend[i];
        // Set writes RGB only; the alpha byte is written by hand.
        source.Set(i, 0, RGB(c.value, c.value / 2, c.value / 4));
        // The alpha bytes are reached through the memory of the bitmap selected into the canvas.
        // At four bytes a pixel, the alpha of pixel 2 is byte 11; no row stride is needed, as the
        // pixels all lie in one row.
        BITMAP info{};
        ::GetObjectW(::GetCurrentObject(source.Dc(), OBJ_BITMAP), sizeof(info), &info);
        auto* bits = static_cast<std::uint8_t*>(info.bmBits);
        bits[i * 4 + 3] = static_cast<std::uint8_t>(c.alpha);
    }
}

TEST_F(SkinDrawing, SoftwareBlendFollowsTheFormulaAndAgreesWithMsimg32) {
    const int n = static_cast<int>(std::size(kBlend));
    PixelCanvas source(n, 1);
    FillBlendSource(source);
    const COLORREF grey = RGB(90, 150, 210);
    // Hidden first so that the program's own blend runs, then shown again below to make the
    // system's result from the same source.
    Msimg32Functions::HideForTests(true);
    PixelCanvas soft(n, 1, grey);
    ASSERT_TRUE(SkinAlphaBlend(soft.Dc(), RECT{0, 0, n, 1}, source.Dc(), RECT{0, 0, n, 1}));
    for (int i = 0; i < n; ++i) {
        const BlendCase& c = kBlend[i];
        // Integer division truncates: for {40, 128} red is 40 + 90 x 127 / 255 = 40 + 44 = 84.
        const int expect[3] = {c.value + 90 * (255 - c.alpha) / 255, c.value / 2 + 150 * (255 - c.alpha) / 255,
                               c.value / 4 + 210 * (255 - c.alpha) / 255};
        const COLORREF got = soft.At(i, 0);
        EXPECT_EQ(GetRValue(got), expect[0]) << i;
        EXPECT_EQ(GetGValue(got), expect[1]) << i;
        EXPECT_EQ(GetBValue(got), expect[2]) << i;
    }
    EXPECT_EQ(soft.At(0, 0), grey);               // alpha 0 leaves the destination
    EXPECT_EQ(soft.At(1, 0), RGB(255, 127, 63));  // alpha 255 replaces it
    Msimg32Functions::HideForTests(false);
    // Without the real function the second blend would take the software path too, and the
    // comparison would prove nothing.
    ASSERT_NE(Msimg32Functions::Get().alphaBlend, nullptr);
    PixelCanvas system(n, 1, grey);
    ASSERT_TRUE(SkinAlphaBlend(system.Dc(), RECT{0, 0, n, 1}, source.Dc(), RECT{0, 0, n, 1}));
    for (int i = 0; i < n; ++i) {
        const COLORREF a = soft.At(i, 0), b = system.At(i, 0);
        // One step per channel is allowed for different rounding.
        EXPECT_LE(std::abs(GetRValue(a) - GetRValue(b)), 1) << i;
        EXPECT_LE(std::abs(GetGValue(a) - GetGValue(b)), 1) << i;
        EXPECT_LE(std::abs(GetBValue(a) - GetBValue(b)), 1) << i;
    }
}

TEST_F(SkinDrawing, MirroredDestinationsBlendAlikeOnBothPaths) {
    const int n = static_cast<int>(std::size(kBlend));
    PixelCanvas source(n, 1);
    FillBlendSource(source);
    const OsVersion nine{VER_PLATFORM_WIN32_WINDOWS, 4, 10};
    // Four pixels wider than the source, so the blend has untouched pixels on both sides and a
    // shift would show.
    PixelCanvas results[2] = {PixelCanvas(n + 4, 1, RGB(90, 150, 210)), PixelCanvas(n + 4, 1, RGB(90, 150, 210))};
    for (int path = 0; path < 2; ++path) {
        // An uneven destination row, so that reading from the wrong end shows.
        for (int x = 0; x < n + 4; ++x) results[path].Set(x, 0, RGB(10 * x, 150, 200 - 10 * x));
        ASSERT_NE(::SetLayout(results[path].Dc(), LAYOUT_RTL), GDI_ERROR);
        // Read back, since a context that stayed left to right would make both paths agree without
        // testing mirroring.
        ASSERT_EQ(GetDcLayout(results[path].Dc()), static_cast<DWORD>(LAYOUT_RTL));
        OsVersion::Inject(path ? &nine : nullptr);  // Windows 9x takes the software path when mirrored
        EXPECT_TRUE(SkinAlphaBlend(results[path].Dc(), RECT{1, 0, 1 + n, 1}, source.Dc(), RECT{0, 0, n, 1}));
        ::SetLayout(results[path].Dc(), 0);
    }
    for (int x = 0; x < n + 4; ++x) {
        const COLORREF a = results[0].At(x, 0), b = results[1].At(x, 0);
        EXPECT_LE(std::abs(GetRValue(a) - GetRValue(b)), 1) << x;
        EXPECT_LE(std::abs(GetGValue(a) - GetGValue(b)), 1) << x;
        EXPECT_LE(std::abs(GetBValue(a) - GetBValue(b)), 1) << x;
    }
    // The opaque source pixel lands where the mirrored context shows its logical x.
    EXPECT_EQ(results[1].At(n + 4 - 1 - 2, 0), RGB(255, 127, 63));
}

// Pins down the choice of path, not the pixels. In these cases XP uses the program's code only
// with the library hidden. Windows 9x also does so for a mirrored destination or a source that
// starts at 1, and NT 4 for such a source or a destination that starts above the context.
TEST_F(SkinDrawing, TheBlendTakesItsOwnCodeWhereTheSystemsWouldFail) {
    PixelCanvas plain(8, 8), mirrored(8, 8);
    ASSERT_NE(::SetLayout(mirrored.Dc(), LAYOUT_RTL), GDI_ERROR);
    const OsVersion nine{VER_PLATFORM_WIN32_WINDOWS, 4, 10}, nt4{VER_PLATFORM_WIN32_NT, 4, 0},
        xp{VER_PLATFORM_WIN32_NT, 5, 1};
    // The second rectangle starts at x 1, the third two rows above the top of the context.
    const RECT origin{0, 0, 4, 4}, offset{1, 0, 5, 4}, above{0, -2, 4, 2};
    const struct {
        const OsVersion* os;
        bool hidden;
        HDC dc;
        RECT dest;
        RECT src;
        bool software;
    } cases[] = {
        {&xp, false, plain.Dc(), origin, origin, false},     {&xp, false, mirrored.Dc(), origin, offset, false},
        {&xp, false, plain.Dc(), above, offset, false},      {&xp, true, plain.Dc(), origin, origin, true},
        {&nine, false, mirrored.Dc(), origin, origin, true}, {&nine, false, plain.Dc(), origin, origin, false},
        {&nt4, false, plain.Dc(), origin, offset, true},     {&nt4, false, plain.Dc(), above, origin, true},
        {&nt4, false, mirrored.Dc(), origin, origin, false}, {&nine, false, plain.Dc(), origin, offset, true},
    };
    int i = 0;
    for (const auto& c : cases) {
        OsVersion::Inject(c.os);
        Msimg32Functions::HideForTests(c.hidden);
        // The case number in the message finds the row, since the table's entries have no names.
        EXPECT_EQ(SkinAlphaBlendIsSoftware(c.dc, c.dest, c.src), c.software) << "case " << i;
        ++i;
    }
}

TEST_F(SkinDrawing, BlendsAndCopiesLeaveNoObjectBehind) {
    PixelCanvas source(4, 2);
    DrawSource(source);
    PixelCanvas dest(8, 4);
    // Counted after the canvases exist, so their own bitmaps and contexts are part of the
    // baseline.
    const unsigned before = testsupport::LiveGdiObjects();
    const OsVersion nine{VER_PLATFORM_WIN32_WINDOWS, 4, 10};
    OsVersion::Inject(&nine);
    Msimg32Functions::HideForTests(true);
    // Fifty rounds make even one object lost per call stand out in the count.
    for (int i = 0; i < 50; ++i) {
        SkinAlphaBlend(dest.Dc(), RECT{0, 0, 8, 4}, source.Dc(), RECT{0, 0, 4, 2});
        SkinTransparentBlt(dest.Dc(), RECT{0, 0, 8, 4}, source.Dc(), RECT{0, 0, 4, 2}, RGB(255, 0, 255));
        SkinDrawTriangle(dest.Dc(), 0, 0, 4, 0, 2, 3, RGB(1, 1, 1));
    }
    // Refused calls come before the final count, so their early exits are checked for leaks as
    // well: a null context, a size of INT32_MAX and a destination with negative width and height.
    EXPECT_FALSE(SkinAlphaBlend(nullptr, RECT{0, 0, 8, 4}, source.Dc(), RECT{0, 0, 4, 2}));
    EXPECT_FALSE(SkinAlphaBlend(dest.Dc(), RECT{0, 0, INT32_MAX, INT32_MAX}, source.Dc(), RECT{0, 0, 4, 2}));
    EXPECT_FALSE(SkinTransparentBlt(dest.Dc(), RECT{4, 4, 0, 0}, source.Dc(), RECT{0, 0, 4, 2}, 0));
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

TEST_F(SkinDrawing, FramesAndFillsCoverTheirStrips) {
    PixelCanvas canvas(8, 6, RGB(1, 2, 3));
    SkinDrawFrameSolid(canvas.Dc(), RECT{0, 0, 8, 6}, 2, RGB(9, 9, 9));
    for (int y : {0, 1, 4, 5}) EXPECT_EQ(canvas.Row(y, RGB(9, 9, 9)), "########") << y;
    // A frame 2 thick leaves the four middle columns of the rows between its top and bottom strips
    // free.
    EXPECT_EQ(canvas.Row(2, RGB(9, 9, 9)), "##....##");
    HBRUSH brush = ::CreateSolidBrush(RGB(7, 7, 7));
    // The area is 4 x 2, so a frame one pixel thick has no inside and covers both rows completely.
    SkinDrawFrameBrush(canvas.Dc(), RECT{2, 2, 6, 4}, 1, brush);
    ::DeleteObject(brush);
    EXPECT_EQ(canvas.Row(2, RGB(7, 7, 7)), "..####..");
    EXPECT_EQ(canvas.Row(3, RGB(7, 7, 7)), "..####..");
    SkinDrawTriangle(canvas.Dc(), 0, 0, 7, 0, 0, 5, RGB(5, 5, 5));
    // Just inside the right angle at the top left; the pixel checked next lies beyond the slanted
    // side.
    EXPECT_EQ(canvas.At(1, 1), RGB(5, 5, 5));
    EXPECT_NE(canvas.At(7, 5), RGB(5, 5, 5));
}

TEST_F(SkinDrawing, IconSizesAndMirroredPoints) {
    // A monochrome icon keeps its AND and XOR masks in one bitmap twice as tall.
    HBITMAP mask = ::CreateBitmap(16, 32, 1, 1, nullptr);
    ICONINFO mono{TRUE, 0, 0, mask, nullptr};
    HICON icon = ::CreateIconIndirect(&mono);
    ASSERT_NE(icon, nullptr);
    int cx = 0, cy = 0;
    // The mask is 32 rows high, so the height has to be halved for an icon without a colour
    // bitmap.
    GetIconSize(icon, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    ::DestroyIcon(icon);
    ::DeleteObject(mask);
    // cx and cy still hold 16 here, so the 32 x 32 expected for no icon must have been written.
    GetIconSize(nullptr, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);

    // Both windows cover x 100 to 300 and y 100 to 200 on the screen, and differ in layout alone.
    HWND plain =
        ::CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND rtl = ::CreateWindowExW(WS_EX_LAYOUTRTL, L"STATIC", L"x", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(plain && rtl);
    POINT p{110, 120};
    ScreenToWindowMirrored(plain, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    p = {110, 120};
    ScreenToWindowMirrored(rtl, &p);
    // Measured from the right edge in a mirrored window: 300 - 110 = 190, where the plain one
    // gives 110 - 100 = 10.
    EXPECT_EQ(p.x, 190);
    EXPECT_EQ(p.y, 20);
    p = {110, 120};
    ScreenToWindowMirrored(nullptr, &p);
    // Without a window the point stays in screen coordinates.
    EXPECT_EQ(p.x, 110);
    ::SetWindowTextW(plain, L"Raw title");
    EXPECT_STREQ(GetWindowTextRaw(plain), L"Raw title");
    ::DestroyWindow(plain);
    ::DestroyWindow(rtl);
}

}  // namespace
