// Control bars on their own: the border conversion made before a bar's window
// exists, the inside rectangle left by borders, margins and gripper, and the
// border lines a bar draws.
#include "framework/KControlBar.h"

#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace barstyle;

// Sets the style field without going through a setter, so a test can put a bar into any state
// before a window exists. The command update does nothing here.
class TestBar : public KControlBar {
public:
    void OnUpdateCmdUI(KWindow*, bool) override {}
    void SetStyleDirectly(uint32_t style) { m_barStyle = style; }
};

// Both styles are given without kToolTips. The test adds that flag to each, which shows that the
// conversion leaves bits alone that have nothing to do with borders.
struct BorderCase {
    const char* name;
    uint32_t before;
    uint32_t after;
};

class BarBorderConversion : public ::testing::TestWithParam<BorderCase> {};

// With 3-D borders a bar keeps only the lines between it and the client area's
// other side: a top bar's bottom border becomes a 3-D top border, and so on.
TEST_P(BarBorderConversion, TurnsTheBorderTowardsTheClientIntoA3DLine) {
    // The conversion is expected only with this system flag set, so the table means nothing
    // without it.
    ASSERT_TRUE(KSysData::Get().win4);
    TestBar bar;
    bar.SetStyleDirectly(GetParam().before | kToolTips);
    CREATESTRUCTW cs = {};
    ASSERT_TRUE(bar.PreCreateWindow(cs));
    EXPECT_EQ(bar.BarStyle(), GetParam().after | kToolTips);
    EXPECT_TRUE(cs.style & WS_CLIPSIBLINGS);
}

// Only a single border on the side facing the client area is converted. Top and bottom bars get
// one 3-D line on their outer side, left and right bars get lines at top and bottom. A border on
// another side, two borders, or a style that is already 3-D must come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, BarBorderConversion,
    ::testing::Values(
        BorderCase{"TopWithBottomBorder", kAlignTop | kBorderBottom, kAlignTop | kBorderTop | kBorder3D},
        BorderCase{"BottomWithTopBorder", kAlignBottom | kBorderTop, kAlignBottom | kBorderBottom | kBorder3D},
        BorderCase{"LeftWithRightBorder", kAlignLeft | kBorderRight,
                   kAlignLeft | kBorderTop | kBorderBottom | kBorder3D},
        BorderCase{"RightWithLeftBorder", kAlignRight | kBorderLeft,
                   kAlignRight | kBorderTop | kBorderBottom | kBorder3D},
        BorderCase{"TopWithTopBorderStays", kAlignTop | kBorderTop, kAlignTop | kBorderTop},
        BorderCase{"TopWithTwoBordersStays", kAlignTop | kBorderTop | kBorderBottom,
                   kAlignTop | kBorderTop | kBorderBottom},
        BorderCase{"AlreadyThreeDStays", kAlignTop | kBorderBottom | kBorder3D, kAlignTop | kBorderBottom | kBorder3D},
        BorderCase{"NoBorderStays", kAlignTop, kAlignTop}),
    [](const ::testing::TestParamInfo<BorderCase>& info) { return std::string(info.param.name); });

struct InsideCase {
    const char* name;
    uint32_t style;
    bool horizontal;
    RECT expected;  // from {0, 0, 200, 100}, margins 6 left/right and 1 top/bottom
};

class BarInsideRect : public ::testing::TestWithParam<InsideCase> {};

TEST_P(BarInsideRect, TakesBordersMarginsAndTheGripper) {
    const KSysData& sys = KSysData::Get();
    // The expected rectangles contain these widths as plain numbers, so another border size would
    // make every bordered case fail for no fault of the bar.
    ASSERT_EQ(sys.cxBorder2, 2);
    ASSERT_EQ(sys.cyBorder2, 2);
    TestBar bar;
    bar.SetBorders(6, 1, 6, 1);
    bar.SetStyleDirectly(GetParam().style);
    RECT r = {0, 0, 200, 100};
    // The rectangle is changed in place, from the full bar to what is left inside.
    bar.CalcInsideRect(r, GetParam().horizontal);
    const RECT& e = GetParam().expected;
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right, e.right);
    EXPECT_EQ(r.bottom, e.bottom);
}

// With all borders the left edge is margin 6 plus border 2, which gives 8, and the right edge is
// 200 - 8 = 192. The gripper takes 7 more on the leading side: 6 + 7 = 13, at the left of a
// horizontal bar and at the top of a vertical one. A vertical bar uses the margin of 6 at top and
// bottom and the margin of 1 at the sides. A floating bar ignores the gripper flag.
INSTANTIATE_TEST_SUITE_P(
    Table, BarInsideRect,
    ::testing::Values(InsideCase{"HorizontalPlain", kAlignTop, true, {6, 1, 194, 99}},
                      InsideCase{"HorizontalTopBorder", kAlignTop | kBorderTop, true, {6, 3, 194, 99}},
                      InsideCase{"HorizontalAllBorders", kAlignTop | kBorderAny, true, {8, 3, 192, 97}},
                      InsideCase{"HorizontalGripperOnTheLeft", kAlignTop | kGripper, true, {13, 1, 194, 99}},
                      InsideCase{"VerticalSwapsTheMargins", kAlignLeft, false, {1, 6, 199, 94}},
                      InsideCase{"VerticalGripperOnTop", kAlignLeft | kGripper, false, {1, 13, 199, 94}},
                      InsideCase{"FloatingHasNoGripper", kAlignTop | kGripper | kFloating, true, {6, 1, 194, 99}}),
    [](const ::testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.name); });

constexpr COLORREF kBlank = RGB(255, 0, 255);  // every pixel a bar draws shows on it

// The frame's toolbar is aligned top with a bottom border; after the
// conversion it draws only its top line pair: shadow above highlight.
TEST(BarBorders, ATopBarWithABottomBorderDrawsOnlyItsTopLinePair) {
    const KSysData& sys = KSysData::Get();
    // If both colours were the same, the pixel checks could not tell which line lies on top.
    ASSERT_NE(sys.btnShadow, sys.btnHighlight);
    TestBar bar;
    bar.SetStyleDirectly(kAlignTop | kBorderBottom);
    CREATESTRUCTW cs = {};
    // PreCreateWindow turns the bottom border into a 3-D top border; without this step DrawBorders
    // would work from the unconverted style.
    ASSERT_TRUE(bar.PreCreateWindow(cs));
    testsupport::PixelCanvas canvas(40, 10, kBlank);
    RECT r = {0, 0, 40, 10};
    bar.DrawBorders(canvas.Dc(), r);
    // Stops at column 38: what the last pixel of each line holds is left open.
    for (int x = 0; x < 39; ++x) {
        EXPECT_EQ(canvas.At(x, 0), sys.btnShadow) << x;
        EXPECT_EQ(canvas.At(x, 1), sys.btnHighlight) << x;
    }
    // Starts below the line pair, whose own pixels do reach the left edge.
    for (int y = 2; y < 10; ++y) {
        EXPECT_EQ(canvas.At(0, y), kBlank) << "no left line, row " << y;
        EXPECT_EQ(canvas.At(39, y), kBlank) << "no right line, row " << y;
    }
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(canvas.At(x, 8), kBlank) << "no bottom line, column " << x;
        EXPECT_EQ(canvas.At(x, 9), kBlank) << "no bottom line, column " << x;
    }
    EXPECT_EQ(r.top, 2) << "the lines take their height off the rectangle";
    EXPECT_EQ(r.bottom, 10);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 40);
}

// The counterpart to the test above: with no border flag no pixel changes and the rectangle keeps
// its top. ASSERT stops at the first wrong pixel instead of reporting up to 400 of them.
TEST(BarBorders, ABarWithoutBordersDrawsNothing) {
    TestBar bar;
    bar.SetStyleDirectly(kAlignTop);
    testsupport::PixelCanvas canvas(40, 10, kBlank);
    RECT r = {0, 0, 40, 10};
    bar.DrawBorders(canvas.Dc(), r);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(canvas.At(x, y), kBlank) << x << "," << y;
    EXPECT_EQ(r.top, 0);
}

}  // namespace
