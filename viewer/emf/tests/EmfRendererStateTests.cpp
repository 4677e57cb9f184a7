// Device state of the renderer: the page mapping it gives the surface, saved
// levels, colours, and pages whose mapping cannot be computed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

// Checks the renderer from two sides: by calling its handlers and reading its state back, and by
// playing whole pages through Render and looking at pixels. The mapping tests are tables of cases:
// the steps change one renderer, then a shared test body compares the transform or asks
// MappingUsable. Order matters in the steps, because text mode keeps its extents, so a scalable
// map mode has to be set before them. Each test makes its own canvas, so nothing carries over to
// the next.
struct MappingCase {
    const char* name;
    std::function<void(EmfPageRenderer&)> steps;
    // The expected transform; may read the device's capabilities.
    std::function<XFORM(HDC)> expected;
};

// Fills the matrix for x' = sx * x + dx and y' = sy * y + dy. The shear terms stay zero, so
// comparing eM12 and eM21 also checks that no case slants the surface.
XFORM Scale(float sx, float sy, float dx = 0, float dy = 0) { return {sx, 0, 0, sy, dx, dy}; }

std::vector<MappingCase> MappingCases() {
    return {
        {"initialIsIdentity", [](EmfPageRenderer&) {}, [](HDC) { return Scale(1, 1); }},
        {"anisotropicExtentsHalve",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(1000, 1000);
             r.OnSetViewportExt(500, 500);
         },
         [](HDC) { return Scale(0.5f, 0.5f); }},
        {"textModeKeepsWindowExtent", [](EmfPageRenderer& r) { r.OnSetWindowExt(50, 70); },
         [](HDC) { return Scale(1, 1); }},
        {"scaleWindowInTextHalvesTheOrigin",
         [](EmfPageRenderer& r) {
             // Text mode keeps the scale at 1, yet scaling the window extent by 1/2 still halves
             // the origin: 100 and 40 become 50 and 20, which the transform subtracts.
             r.OnSetWindowOrg(100, 40);
             r.OnScaleWindowExt(1, 2, 1, 2);
         },
         [](HDC) { return Scale(1, 1, -50, -20); }},
        {"originsAndExtents",
         [](EmfPageRenderer& r) {
             // The scale is viewport over window: 100 / 200 = 0.5 and 100 / 100 = 1. The offset is
             // the viewport origin less the scaled window origin: 30 - 10 * 0.5 = 25 and 40 - 20 *
             // 1 = 20.
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(200, 100);
             r.OnSetViewportExt(100, 100);
             r.OnSetWindowOrg(10, 20);
             r.OnSetViewportOrg(30, 40);
         },
         // The window origin lands on the viewport origin.
         [](HDC) { return Scale(0.5f, 1, 25, 20); }},
        {"loMetric", [](EmfPageRenderer& r) { r.OnSetMapMode(MM_LOMETRIC); },
         [](HDC dc) {
             // The divisions by 10 drop the fraction, and that can exceed the tolerance of 0.001:
             // with 1366 pixels over 300 mm, 136 / 300 is 0.4533 but 136.6 / 300 is 0.4553. The
             // vertical scale is negative because y grows upwards in this mode.
             return Scale(float(GetDeviceCaps(dc, HORZRES) / 10) / float(GetDeviceCaps(dc, HORZSIZE)),
                          float(GetDeviceCaps(dc, VERTRES) / -10) / float(GetDeviceCaps(dc, VERTSIZE)));
         }},
        {"hiMetric", [](EmfPageRenderer& r) { r.OnSetMapMode(MM_HIMETRIC); },
         [](HDC dc) {
             // The unit is 0.01 mm, a tenth of the low metric one, so the size is multiplied by 10
             // and the scale comes out a tenth as large.
             return Scale(float(GetDeviceCaps(dc, HORZRES) / 10) / float(GetDeviceCaps(dc, HORZSIZE) * 10),
                          float(GetDeviceCaps(dc, VERTRES) / -10) / float(GetDeviceCaps(dc, VERTSIZE) * 10));
         }},
        {"twips", [](EmfPageRenderer& r) { r.OnSetMapMode(MM_TWIPS); },
         [](HDC dc) {
             // A twip is 1/1440 inch and an inch is 25.4 mm. MulDiv rounds to the nearest whole
             // number where plain division would cut. For 1000 pixels over 254 mm this gives 254 /
             // 3658 = 0.0694, which is 100 pixels per inch over 1440.
             return Scale(float(MulDiv(254, GetDeviceCaps(dc, HORZRES), 1000)) /
                              float(MulDiv(144, GetDeviceCaps(dc, HORZSIZE), 10)),
                          float(-MulDiv(254, GetDeviceCaps(dc, VERTRES), 1000)) /
                              float(MulDiv(144, GetDeviceCaps(dc, VERTSIZE), 10)));
         }},
        {"anisotropicModeKeepsTheExtents",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(400, 400);
             r.OnSetViewportExt(100, 200);
             // Setting the mode already in force must not reset the extents: 100 / 400 and 200 /
             // 400 still hold.
             r.OnSetMapMode(MM_ANISOTROPIC);
         },
         [](HDC) { return Scale(0.25f, 0.5f); }},
        {"scaleViewport",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             // No extents are set first, so the factors 3/1 and 2/1 act on the initial, equal ones
             // and become the scales themselves.
             r.OnScaleViewportExt(3, 1, 2, 1);
         },
         [](HDC) { return Scale(3, 2); }},
        {"identityDropsTheMapping",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(1000, 1000);
             r.OnSetViewportExt(500, 500);
             // The all-zero matrix plays no part with MWT_IDENTITY. The extents alone would give
             // 0.5, so the expected 1 shows that the reset takes the page mapping with it.
             r.OnModifyWorldTransform(XFORM{}, MWT_IDENTITY);
         },
         [](HDC) { return Scale(1, 1); }},
        {"worldTransform",
         [](EmfPageRenderer& r) {
             r.OnSetWindowOrg(5, 0);
             r.OnSetWorldTransform(XFORM{2, 0, 0, 3, 7, 9});
         },
         // Translated by the window origin first, then the page's transform.
         [](HDC) { return Scale(2, 3, -10 + 7, 9); }},
        {"leftMultiplyAppliesFirst",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(2, 2);
             r.OnSetViewportExt(1, 1);
             // The new matrix acts before the mapping: x goes to (2x + 10) / 2 = x + 5, so its
             // offset is halved too.
             r.OnModifyWorldTransform(XFORM{2, 0, 0, 2, 10, 0}, MWT_LEFTMULTIPLY);
         },
         [](HDC) { return Scale(1, 1, 5, 0); }},
        {"rightMultiplyAppliesLast",
         [](EmfPageRenderer& r) {
             r.OnSetMapMode(MM_ANISOTROPIC);
             r.OnSetWindowExt(2, 2);
             r.OnSetViewportExt(1, 1);
             // The new matrix acts after the mapping: x goes to (x / 2) * 2 + 10 = x + 10, so its
             // offset stays whole.
             r.OnModifyWorldTransform(XFORM{2, 0, 0, 2, 10, 0}, MWT_RIGHTMULTIPLY);
         },
         [](HDC) { return Scale(1, 1, 10, 0); }},
    };
}

class PageMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PageMapping, GivesTheSurfaceItsTransform) {
    testsupport::PixelCanvas canvas(100, 100, RGB(255, 255, 255));
    EmfPageRenderer renderer;
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    GetParam().steps(renderer);
    XFORM got = {};
    ASSERT_TRUE(renderer.SurfaceTransform(got));
    // Worked out only now, because the case table is built before there is a canvas and the metric
    // modes depend on this DC.
    const XFORM want = GetParam().expected(canvas.Dc());
    EXPECT_NEAR(got.eM11, want.eM11, 1e-3);
    EXPECT_NEAR(got.eM12, want.eM12, 1e-3);
    EXPECT_NEAR(got.eM21, want.eM21, 1e-3);
    EXPECT_NEAR(got.eM22, want.eM22, 1e-3);
    EXPECT_NEAR(got.eDx, want.eDx, 1e-2);
    EXPECT_NEAR(got.eDy, want.eDy, 1e-2);
    EXPECT_TRUE(renderer.MappingUsable());
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores, and no repeats.
INSTANTIATE_TEST_SUITE_P(Cases, PageMapping, ::testing::ValuesIn(MappingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the stored extent itself. The transform in the table's text mode case shows only that the
// scale is unchanged.
TEST(PageMapping, TextModeWindowExtentStaysOne) {
    testsupport::PixelCanvas canvas(10, 10, RGB(255, 255, 255));
    EmfPageRenderer renderer;
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    renderer.OnSetWindowExt(300, 400);
    EXPECT_EQ(renderer.WindowExt().cx, 1);
    EXPECT_EQ(renderer.WindowExt().cy, 1);
}

// Extents of zero (read from a page, or from a device without sizes) make the
// mapping unusable instead of dividing by them.
struct ZeroCase {
    const char* name;
    std::function<void(EmfPageRenderer&)> steps;
};

class ZeroExtents : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(ZeroExtents, LeaveTheMappingUnusable) {
    testsupport::PixelCanvas canvas(10, 10, RGB(255, 255, 255));
    EmfPageRenderer renderer;
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    GetParam().steps(renderer);
    EXPECT_FALSE(renderer.MappingUsable());
    // Text mode has to clear the unusable state, so that a page can draw again after a bad extent.
    renderer.OnSetMapMode(MM_TEXT);
    EXPECT_TRUE(renderer.MappingUsable());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroExtents,
                         ::testing::Values(ZeroCase{"anisotropicWindow",
                                                    [](EmfPageRenderer& r) {
                                                        r.OnSetMapMode(MM_ANISOTROPIC);
                                                        r.OnSetWindowExt(0, 100);
                                                    }},
                                           ZeroCase{"anisotropicViewport",
                                                    [](EmfPageRenderer& r) {
                                                        r.OnSetMapMode(MM_ANISOTROPIC);
                                                        r.OnSetViewportExt(100, 0);
                                                    }},
                                           ZeroCase{"isotropicWindowWidth",
                                                    [](EmfPageRenderer& r) {
                                                        r.OnSetMapMode(MM_ISOTROPIC);
                                                        r.OnSetWindowExt(0, 50);
                                                    }},
                                           ZeroCase{"isotropicViewportAfterZeroWindow",
                                                    [](EmfPageRenderer& r) {
                                                        // The window is zero both before and after the
                                                        // switch to isotropic, so the viewport arrives with
                                                        // no window proportions to be fitted to.
                                                        r.OnSetMapMode(MM_ANISOTROPIC);
                                                        r.OnSetWindowExt(0, 0);
                                                        r.OnSetMapMode(MM_ISOTROPIC);
                                                        r.OnSetWindowExt(0, 0);
                                                        r.OnSetViewportExt(40, 40);
                                                    }},
                                           ZeroCase{"scaledToZero",
                                                    [](EmfPageRenderer& r) {
                                                        r.OnSetMapMode(MM_ANISOTROPIC);
                                                        // The denominators are valid here; the zero
                                                        // numerator alone brings the width to 0.
                                                        r.OnScaleWindowExt(0, 1, 1, 1);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes Fields(DWORD type, std::initializer_list<LONG> f) {
    std::vector<LONG> v(f);
    return RecordBytes(type, v.data(), v.size() * 4);
}

TEST(ZeroExtents, PageDrawsNothingAndDoesNotCrash) {
    // Two stretches have no usable mapping: one after a zero window extent, one after zero scale
    // denominators. Their rectangles reach 90, well into the area searched for black below, while
    // the last one ends at 10.
    const Bytes page = PageBuilder(100, 100)
                           .Raw(Fields(EMR_SELECTOBJECT, {LONG(0x80000000u | BLACK_BRUSH)}))
                           .Raw(Fields(EMR_SETMAPMODE, {MM_ISOTROPIC}))
                           .Raw(Fields(EMR_SETWINDOWEXTEX, {0, 0}))
                           .Raw(Fields(EMR_SETVIEWPORTEXTEX, {50, 50}))
                           .Raw(Fields(EMR_RECTANGLE, {0, 0, 90, 90}))
                           .Raw(Fields(EMR_SETMAPMODE, {MM_ANISOTROPIC}))
                           .Raw(Fields(EMR_SCALEWINDOWEXTEX, {1, 0, 1, 0}))
                           .Raw(Fields(EMR_RECTANGLE, {0, 0, 90, 90}))
                           .Raw(Fields(EMR_SETMAPMODE, {MM_TEXT}))
                           .Raw(Fields(EMR_RECTANGLE, {0, 0, 10, 10}))
                           .Finish();
    testsupport::PixelCanvas canvas(100, 100, RGB(255, 255, 255));
    EXPECT_EQ(Render(page, canvas), kEmfPageDrawn);
    // Only the rectangle drawn once the mapping is usable again shows.
    EXPECT_TRUE(Near(canvas.At(5, 5), RGB(0, 0, 0)));
    EXPECT_FALSE(canvas.Has({12, 12, 100, 100}, RGB(0, 0, 0)));
}

TEST(SavedLevels, RestoreGivesBackColoursObjectsAndClip) {
    testsupport::PixelCanvas canvas(100, 100, RGB(255, 255, 255));
    EmfPageRenderer renderer;
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), blue = CreatePen(PS_DOT, 1, RGB(0, 0, 255));
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    renderer.SelectPen(red);
    renderer.OnSetTextColor(RGB(1, 2, 3));
    renderer.OnSetBkColor(RGB(4, 5, 6));
    const RECTL outer = {0, 0, 40, 30};
    renderer.OnIntersectClipRect(&outer);
    Gdiplus::GpPen* pen = renderer.CurrentPen();
    const RendererFont* oldFont = renderer.CurrentFont();

    // Two saves in a row hold the same state, so the restored values cannot tell how many levels
    // were popped; the SavedLevels checks do.
    renderer.OnSaveDC();
    renderer.OnSaveDC();
    EXPECT_EQ(renderer.SavedLevels(), 2);
    renderer.OnRestoreDC(-3);  // names no saved level
    EXPECT_EQ(renderer.SavedLevels(), 2);
    renderer.SelectPen(blue);
    HGDIOBJ old = SelectObject(canvas.Dc(), font);
    renderer.SelectFont(font);
    renderer.OnSetTextColor(RGB(200, 0, 0));
    renderer.OnSetBkColor(RGB(0, 200, 0));
    const RECTL inner = {10, 10, 20, 20};
    renderer.OnIntersectClipRect(&inner);
    EXPECT_NE(renderer.CurrentPen(), pen);

    renderer.OnRestoreDC(-1);
    EXPECT_EQ(renderer.SavedLevels(), 1);
    EXPECT_EQ(renderer.CurrentTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(renderer.CurrentBkColor(), RGB(4, 5, 6));
    // Pointers are compared, so the pen and font must be the very objects held before the save,
    // not equal copies.
    EXPECT_EQ(renderer.CurrentPen(), pen);
    EXPECT_EQ(renderer.CurrentFont(), oldFont);
    Gdiplus::Rect clip;
    ASSERT_EQ(Gdiplus::DllExports::GdipGetClipBoundsI(renderer.Graphics(), &clip), Gdiplus::Ok);
    EXPECT_EQ(clip.X, 0);
    EXPECT_EQ(clip.Y, 0);
    EXPECT_EQ(clip.Width, 40);
    EXPECT_EQ(clip.Height, 30);
    // With one level left, 0 brings the count to 0, unlike -3 above, which changed nothing.
    renderer.OnRestoreDC(0);
    EXPECT_EQ(renderer.SavedLevels(), 0);
    // GDI does not delete a font that is still selected into a DC, so it is taken out first.
    SelectObject(canvas.Dc(), old);
    DeleteObject(font);
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(SavedLevels, PageClipComesBackAfterRestore) {
    // SAVEDC, a clip to the top-left corner, RESTOREDC(-1): the fill that
    // follows covers the whole page again.
    const Bytes page = RecordPage(100, 100, [](HDC dc) {
        // The pen and brush are chosen before SaveDC, so RestoreDC keeps them for the fill.
        // Without a pen GDI draws a rectangle one pixel smaller, hence 101 to cover 100.
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SaveDC(dc);
        SetTextColor(dc, RGB(255, 0, 0));
        IntersectClipRect(dc, 0, 0, 20, 20);
        RestoreDC(dc, -1);
        Rectangle(dc, 0, 0, 101, 101);
    });
    testsupport::PixelCanvas canvas(100, 100, RGB(255, 255, 255));
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(10, 10), RGB(0, 0, 0)));
    // This point lies outside the 20 by 20 clip, so it is black only if the clip was lifted; (10,
    // 10) would be black either way.
    EXPECT_TRUE(Near(canvas.At(70, 70), RGB(0, 0, 0)));
}

TEST(Colours, WhiteStaysWhiteWithTheViewersOptions) {
    EmfPageRenderer renderer;
    EXPECT_EQ(renderer.MapColor(0xFFFFFFFF), 0xFFFFFFu);
    // The top byte is dropped and the other three keep their order.
    EXPECT_EQ(renderer.MapColor(0x12345678), 0x345678u);
    testsupport::PixelCanvas canvas(10, 10, RGB(255, 255, 255));
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    EXPECT_EQ(renderer.CurrentBkColor(), 0xFFFFFFu);
}

TEST(Bounds, ClipBoxOfTheTargetBecomesThePageBounds) {
    testsupport::PixelCanvas canvas(120, 80, RGB(255, 255, 255));
    EmfPageRenderer renderer;
    ASSERT_TRUE(renderer.BeginPage(canvas.Dc()));
    EXPECT_EQ(renderer.Bounds().left, 0);
    EXPECT_EQ(renderer.Bounds().top, 0);
    EXPECT_EQ(renderer.Bounds().right, 120);
    EXPECT_EQ(renderer.Bounds().bottom, 80);
}

}  // namespace
