// The book window's arithmetic as tables: the slots of a position for both
// page orders, where turns go, when a cover turns, the layout of both modes
// on two screen sizes and for damaged header values, and the spine shadow.
#include "viewer/BookGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace bookgeometry;

namespace {

// With 4 pages the page indices are 0 to 3, the front cover has the two indices below them (-2 and
// -1) and the back cover the two above (4 and 5). The table takes both ends of each range plus the
// first index outside on either side, so a bound that is off by one fails here.
TEST(BookPages, KindsAndEvenCounts) {
    const struct {
        int index;
        PageKind kind;
    } kinds[] = {{-3, PageKind::Nothing}, {-2, PageKind::Cover}, {-1, PageKind::Cover}, {0, PageKind::Page},
                 {3, PageKind::Page},     {4, PageKind::Cover},  {5, PageKind::Cover},  {6, PageKind::Nothing}};
    for (const auto& k : kinds) EXPECT_EQ(KindOf(k.index, 4), k.kind) << k.index;
    EXPECT_EQ(EvenPageCount(0), 0);
    EXPECT_EQ(EvenPageCount(-1), 0);
    EXPECT_EQ(EvenPageCount(7), 8) << "an odd count gains a white page";
    EXPECT_EQ(EvenPageCount(8), 8);
    // The largest count leaves room for the covers and the positions past it.
    const int most = EvenPageCount(INT_MAX);
    // The count must stay even after limiting too, because turns move by 2 and the back cover's
    // position is derived from the count.
    EXPECT_EQ(most % 2, 0);
    // With n pages the last position is n + 2, and its slots look ahead to n + 4 (12 for 8 pages),
    // so that sum must still fit an int. It is formed in 64 bits because an int sum could itself
    // overflow in the check.
    EXPECT_LE(std::int64_t(most) + 4, std::int64_t(INT_MAX));
    // The low 32 bits of 2^40 are all zero, so a count cut down to int before the limit would come
    // out as 0 instead of the largest count.
    EXPECT_EQ(EvenPageCount(std::int64_t(1) << 40), most);
}

struct SlotCase {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // has to be unique in its table and made of letters and digits.
    const char* name;
    int position;
    bool rightToLeft;
    Slots slots;
};

class SpreadSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SpreadSlots, FollowThePageOrder) {
    // Left to right, position p shows p - 1 on the left and p on the right; p - 2 and p - 3 lie
    // beyond the left, p + 1 and p + 2 beyond the right. Position 4 gives 3 and 4, then {2, 1} and
    // {5, 6}. Right to left swaps the two sides, the pairs included, and leaves the numbers as
    // they are.
    const Slots s = SlotsFor(GetParam().position, GetParam().rightToLeft);
    const Slots& e = GetParam().slots;
    EXPECT_EQ(s.left, e.left);
    EXPECT_EQ(s.right, e.right);
    // Element 0 is the index next to the visible one and element 1 the one after it, counted
    // outwards from the spread on both sides.
    EXPECT_EQ(s.beyondLeft[0], e.beyondLeft[0]);
    EXPECT_EQ(s.beyondLeft[1], e.beyondLeft[1]);
    EXPECT_EQ(s.beyondRight[0], e.beyondRight[0]);
    EXPECT_EQ(s.beyondRight[1], e.beyondRight[1]);
}

INSTANTIATE_TEST_SUITE_P(Table, SpreadSlots,
                         ::testing::Values(
                             // The front cover alone on the right (left to right) or the left.
                             SlotCase{"frontLeftToRight", -2, false, {-3, -2, {-4, -5}, {-1, 0}}},
                             SlotCase{"frontRightToLeft", -2, true, {-2, -3, {-1, 0}, {-4, -5}}},
                             SlotCase{"spreadLeftToRight", 4, false, {3, 4, {2, 1}, {5, 6}}},
                             SlotCase{"spreadRightToLeft", 4, true, {4, 3, {5, 6}, {2, 1}}},
                             // With 8 pages the back cover (9) alone at 10.
                             SlotCase{"backLeftToRight", 10, false, {9, 10, {8, 7}, {11, 12}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The toward flag adds 2 to the position left to right and takes 2 away right to left: from 4 it
// leads to 6 in the first order and to 2 in the second. The result is held between -2 and n + 2,
// so a turn at either end returns the position it started from. With nothing shown the start is
// ignored: in the left to right rows, 6 leads to the front cover at -2 or to the back cover at 10.
TEST(Turns, GoOneSpreadAndStopAtTheCovers) {
    const int n = 8;
    const struct {
        int from;
        bool toward, rightToLeft, nothingShown;
        int to;
    } cases[] = {
        {0, true, false, false, 2},     {0, false, false, false, -2}, {10, true, false, false, 10},
        {-2, false, false, false, -2},  {4, true, true, false, 2},    {4, false, true, false, 6},
        {-2, true, true, false, -2},    {10, false, true, false, 10}, {6, true, false, true, -2},
        {6, false, false, true, n + 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurnTarget(c.from, n, c.toward, c.rightToLeft, c.nothingShown), c.to)
            << c.from << " toward " << c.toward << " rtl " << c.rightToLeft << " nothing " << c.nothingShown;
}

struct CoverCase {
    const char* name;
    int position;
    bool toward, rightToLeft;
    // Three outcomes are told apart: starts implies handled and means a cover moves; handled alone
    // means the book is at its end and the key is used up without a turn; neither means an
    // ordinary page turn, which is left to the caller.
    bool handled, starts;
    // In the rows that start a turn this is 0 for toward and 1 for away, whichever the page order.
    // The 0 in the other rows is only a filler.
    int direction;
};

class CoverTurns : public ::testing::TestWithParam<CoverCase> {};

// Eight pages: positions -2 to 10.
TEST_P(CoverTurns, StartWhereACoverTurnsAndConsumeTheKeyAtTheEnd) {
    const CoverCase& c = GetParam();
    // A cover turns between -2 and 0 and between 8 and 10, in both directions. Left to right,
    // toward at 8 closes the back and away at 10 reopens it, while 4 to 6 stays between pages and
    // is not handled.
    const CoverTurn t = TurnCoverAt(c.position, 8, c.toward, c.rightToLeft);
    EXPECT_EQ(t.handled, c.handled);
    EXPECT_EQ(t.starts, c.starts);
    // The direction has a meaning only when a turn starts, so it is not compared for the other
    // rows.
    if (t.starts) {
        EXPECT_EQ(t.direction, c.direction);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CoverTurns,
                         ::testing::Values(CoverCase{"leftToRightOpensTheFront", -2, true, false, true, true, 0},
                                           CoverCase{"leftToRightClosesTheBack", 8, true, false, true, true, 0},
                                           CoverCase{"leftToRightAtTheEnd", 10, true, false, true, false, 0},
                                           CoverCase{"leftToRightPageTurn", 4, true, false, false, false, 0},
                                           CoverCase{"leftToRightBackToTheFront", 0, false, false, true, true, 1},
                                           CoverCase{"leftToRightReopensTheBack", 10, false, false, true, true, 1},
                                           CoverCase{"leftToRightAtTheFront", -2, false, false, true, false, 0},
                                           CoverCase{"rightToLeftAtTheFront", -2, true, true, true, false, 0},
                                           CoverCase{"rightToLeftTowardFromPageZero", 0, true, true, true, true, 0},
                                           CoverCase{"rightToLeftOpensTheFront", -2, false, true, true, true, 1},
                                           CoverCase{"rightToLeftAtTheEnd", 10, false, true, true, false, 0},
                                           CoverCase{"rightToLeftPageTurn", 6, false, true, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Margins and insets are in units of the 1280 x 1024 design screen. A window of that size uses
// them unchanged; at 800 x 600 the left margin of 40 becomes 40 * 800 / 1280 = 25 and the top
// margin of 30 becomes 30 * 600 / 1024, rounded to 18.
LayoutInput Input(int mode, int frameW, int frameH, int nominalW, int nominalH) {
    LayoutInput in;
    in.mode = mode;
    in.designWidth = 1280, in.designHeight = 1024;
    in.left = 40, in.top = 30, in.right = 40, in.bottom = 30;
    in.insetX = 20, in.insetY = 25;
    in.frameWidth = frameW, in.frameHeight = frameH;
    in.nominalWidth = nominalW, in.nominalHeight = nominalH;
    return in;
}

struct LayoutCase {
    const char* name;
    int width, height;
    LayoutInput in;
    Layout expected;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, PlaceTheSpread) {
    const LayoutCase& c = GetParam();
    const Layout l = LayOut(c.width, c.height, c.in);
    const Layout& e = c.expected;
    // A wrong ok ends the case here, as the numbers would say nothing more. For refused input the
    // comparisons below still run, so a failed layout must also equal a default Layout in each
    // field compared.
    ASSERT_EQ(l.ok, e.ok);
    EXPECT_EQ(l.pageWidth, e.pageWidth);
    EXPECT_EQ(l.pageHeight, e.pageHeight);
    EXPECT_EQ(l.printedWidth, e.printedWidth);
    EXPECT_EQ(l.printedHeight, e.printedHeight);
    EXPECT_EQ(l.bookX, e.bookX);
    EXPECT_EQ(l.bookY, e.bookY);
    EXPECT_EQ(l.printedX, e.printedX);
    EXPECT_EQ(l.printedY, e.printedY);
}

// In the first row the margins leave 1200 x 964, so a page may be 600 wide and the 600 x 900 frame
// keeps its size; bookY is 30 + (964 - 900) / 2 = 62. The insets leave 850 of the height, which
// makes the printed area 500 * 850 / 800 = 531 wide. It ends at the spine, so printedX is 40 + 600
// - 531 = 109. In mode 1 the insets play no part: the printed area is centred in the page's
// height, as in 162 + (700 - 600) / 2 = 212.
INSTANTIATE_TEST_SUITE_P(Table, Layouts,
                         ::testing::Values(
                             // Mode 0 scales the frame into half the width between the margins;
                             // the printed area into the page less its insets.
                             LayoutCase{"scaledToTheScreen", 1280, 1024, Input(0, 600, 900, 500, 800),
                                        Layout{true, 600, 900, 531, 850, 40, 62, 109, 87}},
                             // The same book on a smaller screen: margins and insets scale too.
                             LayoutCase{"smallerScreen", 800, 600, Input(0, 600, 900, 500, 800),
                                        Layout{true, 375, 563, 333, 533, 25, 18, 67, 33}},
                             // Mode 1 with room for two frames: the natural size, centred
                             // between the margins (100 pixels either side).
                             LayoutCase{"naturalSizeCentred", 1280, 1024, Input(1, 500, 700, 400, 600),
                                        Layout{true, 500, 700, 400, 600, 140, 162, 240, 212}},
                             // Mode 1 without that room: both sizes scaled by the same factor.
                             LayoutCase{"naturalSizeTooLarge", 1280, 1024, Input(1, 800, 1000, 400, 600),
                                        Layout{true, 600, 750, 300, 450, 40, 137, 340, 287}},
                             // Values of a damaged header: nothing is laid out, nothing divided by 0.
                             LayoutCase{"noDesignWidth", 1280, 1024,
                                        [] {
                                            LayoutInput in = Input(0, 600, 900, 500, 800);
                                            // The horizontal scale is the window's width over this
                                            // value, so 0 has to be refused before any margin is
                                            // scaled.
                                            in.designWidth = 0;
                                            return in;
                                        }(),
                                        Layout{}},
                             LayoutCase{"negativeDesignHeight", 1280, 1024,
                                        [] {
                                            LayoutInput in = Input(0, 600, 900, 500, 800);
                                            in.designHeight = -5;
                                            return in;
                                        }(),
                                        Layout{}},
                             LayoutCase{"noFrame", 1280, 1024, Input(0, 0, 900, 500, 800), Layout{}},
                             LayoutCase{"noPrintedArea", 1280, 1024, Input(1, 600, 900, 0, 0), Layout{}},
                             LayoutCase{"noWindow", 0, 0, Input(0, 600, 900, 500, 800), Layout{}},
                             LayoutCase{"marginsWiderThanTheScreen", 1280, 1024,
                                        [] {
                                            LayoutInput in = Input(0, 600, 900, 500, 800);
                                            // Together with the right margin of 40 this takes 2040
                                            // of the 1280 pixels, so the width left for the pages
                                            // is negative.
                                            in.left = 2000;
                                            return in;
                                        }(),
                                        Layout{}},
                             // A printed area 1 wide and 30,000 high rounds to no width.
                             LayoutCase{"printedAreaOfNoWidth", 1280, 1024, Input(0, 600, 900, 1, 30000), Layout{}},
                             LayoutCase{"windowOfOnePixel", 1, 1, Input(0, 600, 900, 500, 800), Layout{}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grey picture of 100 x 40 inside guard bytes that must stay untouched.
struct Picture {
    // A row is 400 bytes, so each guard covers a little more than ten rows before and after the
    // picture.
    static constexpr int kWidth = 100, kHeight = 40, kGuard = 4096;
    // The guard value is well above 0 because darkening stops at 0: a guard of zeros would look
    // untouched after being darkened.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kGuard * 2 + kWidth * kHeight * 4, 0xEE);
    Picture(std::uint8_t grey) {
        for (int i = 0; i < kWidth * kHeight * 4; ++i) bytes[size_t(kGuard + i)] = grey;
    }
    std::uint8_t* Pixels() { return bytes.data() + kGuard; }
    // Reads the first byte of the pixel only, which stands for all three colours as the picture is
    // grey.
    int At(int x, int y) { return Pixels()[(y * kWidth + x) * 4]; }
    bool GuardsKept() const {
        // One index walks the front guard forwards and the back guard backwards from the last
        // byte.
        for (int i = 0; i < kGuard; ++i)
            if (bytes[size_t(i)] != 0xEE || bytes[bytes.size() - 1 - size_t(i)] != 0xEE) return false;
        return true;
    }
};

TEST(SpineShadow, DarkensThirtyColumnsEachSideBySixtyLessTwiceTheDistance) {
    Picture p(200);
    // The rows run from 10 up to but not including 30, and the last two flags switch on the left
    // and the right side. A column at distance k loses 60 - 2k, for k from 0 to 29. The spine
    // column belongs to both sides and loses 60 twice, 200 - 120 = 80; its neighbour loses 58, and
    // column 79 at k = 29 loses 2.
    DarkenSpine(p.Pixels(), Picture::kWidth, Picture::kHeight, Picture::kWidth * 4, 50, 10, 30, true, true);
    EXPECT_EQ(p.At(50, 20), 80) << "the spine column is k = 0 of both sides";
    EXPECT_EQ(p.At(51, 20), 142);
    EXPECT_EQ(p.At(79, 20), 198);
    EXPECT_EQ(p.At(80, 20), 200) << "30 columns only";
    EXPECT_EQ(p.At(21, 20), 198);
    EXPECT_EQ(p.At(20, 20), 200);
    EXPECT_EQ(p.At(55, 9), 200) << "above the printed area";
    EXPECT_EQ(p.At(55, 30), 200) << "its bottom row is not included";
    EXPECT_EQ(p.Pixels()[(20 * Picture::kWidth + 55) * 4 + 3], 200) << "the fourth byte is no colour";

    Picture dark(30);
    // Only the right side is on, so the spine column is darkened once: 30 - 60 would be negative
    // and must stop at 0 instead of wrapping round to a bright byte.
    DarkenSpine(dark.Pixels(), Picture::kWidth, Picture::kHeight, Picture::kWidth * 4, 50, 0, 40, false, true);
    EXPECT_EQ(dark.At(50, 5), 0) << "not below 0";
    EXPECT_EQ(dark.At(49, 5), 30) << "the left slot is no book page";
}

TEST(SpineShadow, StaysInsideAPictureSmallerThanTheSpread) {
    // The values put the shadow wholly outside, across either edge, and just on or past the last
    // column. INT_MAX and INT_MIN are there because adding or subtracting the distance would
    // overflow an int if done before the limits are applied.
    for (const int spine : {-100, 0, 5, 98, 99, 100, 5000, INT_MAX, INT_MIN}) {
        Picture p(200);
        // The rows from -1000 to 100000 reach far beyond the 40 there are, so each spine value
        // also tests the limits at top and bottom.
        DarkenSpine(p.Pixels(), Picture::kWidth, Picture::kHeight, Picture::kWidth * 4, spine, -1000, 100000, true,
                    true);
        EXPECT_TRUE(p.GuardsKept()) << "spine " << spine;
    }
    Picture edge(200);
    // Of the right side only columns 98 and 99 exist, while the left side is complete down to
    // column 69. Cutting off one side must not shift the distances: 99 is still k = 1 and 69 still
    // k = 29.
    DarkenSpine(edge.Pixels(), Picture::kWidth, Picture::kHeight, Picture::kWidth * 4, 98, 0, 40, true, true);
    EXPECT_EQ(edge.At(99, 0), 200 - 58) << "the columns that are there are darkened";
    EXPECT_EQ(edge.At(69, 39), 200 - 2);
    EXPECT_TRUE(edge.GuardsKept());
}

}  // namespace
