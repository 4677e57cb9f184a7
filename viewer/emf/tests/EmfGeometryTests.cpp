// The renderer's figure and text arithmetic as tables: arc angles, the points
// where a chord meets its ellipse, the groups of alternate filling, the checks
// of counts and point types, the text box, baseline and glyph transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "viewer/emf/detail/EmfShapeGeometry.h"
#include "viewer/emf/detail/EmfTextGeometry.h"

using namespace emfdetail;

namespace {

struct ArcAngleCase {
    const char* name;
    RECTL box;
    POINTL start, end;
    int direction;
    double startAngle, sweep;
};

class ArcAngleTable : public ::testing::TestWithParam<ArcAngleCase> {};

TEST_P(ArcAngleTable, FollowTheCentreAndTheDirection) {
    const ArcAngleCase& c = GetParam();
    const ArcAngles a = ArcAnglesOf(c.box, c.start, c.end, c.direction);
    EXPECT_NEAR(a.start, c.startAngle, 1e-9);
    EXPECT_NEAR(a.sweep, c.sweep, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArcAngleTable,
    ::testing::Values(
        // From the right to the top: a quarter counter-clockwise, or three clockwise.
        ArcAngleCase{"quarterCounterClockwise", {0, 0, 100, 100}, {100, 50}, {50, 0}, AD_COUNTERCLOCKWISE, 0, -90},
        ArcAngleCase{"threeQuartersClockwise", {0, 0, 100, 100}, {100, 50}, {50, 0}, AD_CLOCKWISE, 0, 270},
        // The same ray twice is a full turn either way.
        ArcAngleCase{"fullTurnCounterClockwise", {0, 0, 100, 100}, {100, 50}, {90, 50}, AD_COUNTERCLOCKWISE, 0, -360},
        ArcAngleCase{"fullTurnClockwise", {0, 0, 100, 100}, {100, 50}, {90, 50}, AD_CLOCKWISE, 0, 360},
        // Downwards on the page is a positive (clockwise) angle.
        ArcAngleCase{"downToLeftClockwise", {0, 0, 100, 100}, {50, 100}, {0, 50}, AD_CLOCKWISE, 90, 90},
        ArcAngleCase{"downToLeftCounterClockwise", {0, 0, 100, 100}, {50, 100}, {0, 50}, AD_COUNTERCLOCKWISE, 90, -270},
        // The centre is taken in whole units: (0 + 101) / 2 = 50, so (100, 50)
        // lies at angle 0 exactly.
        ArcAngleCase{"centreInWholeUnits", {0, 0, 101, 101}, {100, 50}, {50, 0}, AD_COUNTERCLOCKWISE, 0, -90}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChordCase {
    const char* name;
    RECTL box;
    double angle;
    bool found;
    POINT point;
};

class ChordEndPoints : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordEndPoints, LieOnTheEllipseOrAreRefused) {
    const ChordCase& c = GetParam();
    POINT p = {-1, -1};
    ASSERT_EQ(ChordEndPoint(c.box, c.angle, p), c.found);
    if (c.found) {
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.point.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChordEndPoints,
                         ::testing::Values(ChordCase{"right", {0, 0, 100, 100}, 0, true, {100, 50}},
                                           // -90 is up on the page, 90 down: the arc's own end points.
                                           ChordCase{"up", {0, 0, 100, 100}, -90, true, {50, 0}},
                                           ChordCase{"down", {0, 0, 100, 100}, 90, true, {50, 100}},
                                           ChordCase{"left", {0, 0, 100, 100}, 180, true, {0, 50}},
                                           // A wide ellipse, 45 degrees down: the ray meets it 44.7 from
                                           // the centre along each axis.
                                           ChordCase{"wideEllipseDownRight", {0, 0, 200, 100}, 45, true, {144, 94}},
                                           // No width, no height, neither: the divisor is 0.
                                           ChordCase{"noWidth", {20, 10, 20, 60}, 30, false, {}},
                                           ChordCase{"noHeight", {10, 30, 60, 30}, 30, false, {}},
                                           ChordCase{"noBox", {20, 20, 20, 20}, 0, false, {}},
                                           ChordCase{"notANumber", {0, 0, 100, 100}, std::nan(""), false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<POINT> Square(LONG l, LONG t, LONG r, LONG b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

struct GroupCase {
    const char* name;
    std::vector<std::vector<POINT>> polygons;
    std::vector<size_t> groupSizes;  // points of each group
};

class FillGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(FillGroups, JoinOverlappingPolygonsAndReturnToTheFirstPoint) {
    const GroupCase& c = GetParam();
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    for (const auto& p : c.polygons) {
        points.insert(points.end(), p.begin(), p.end());
        counts.push_back(DWORD(p.size()));
    }
    const auto groups = AlternateFillGroups(points.data(), DWORD(points.size()), counts.data(), DWORD(counts.size()));
    ASSERT_EQ(groups.size(), c.groupSizes.size());
    size_t polygon = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(groups[g].size(), c.groupSizes[g]) << "group " << g;
        // Each group starts at its first polygon's first point and every
        // polygon in it is followed by that point again.
        EXPECT_EQ(groups[g].front().x, c.polygons[polygon].front().x);
        EXPECT_EQ(groups[g].front().y, c.polygons[polygon].front().y);
        EXPECT_EQ(groups[g].back().x, groups[g].front().x);
        EXPECT_EQ(groups[g].back().y, groups[g].front().y);
        size_t at = 0;
        while (at < groups[g].size()) {
            const auto& p = c.polygons[polygon++];
            const bool open = p.back().x != p.front().x || p.back().y != p.front().y;
            at += p.size() + (open ? 1 : 0);
            ASSERT_LT(at, groups[g].size() + 1);
            EXPECT_EQ(groups[g][at].x, groups[g].front().x) << "after polygon " << polygon - 1;
            EXPECT_EQ(groups[g][at].y, groups[g].front().y);
            ++at;
        }
    }
    EXPECT_EQ(polygon, c.polygons.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FillGroups,
    ::testing::Values(
        // Concentric: one group of 5 + 1 and 5 + 1 points.
        GroupCase{"concentric", {Square(10, 10, 90, 90), Square(30, 30, 70, 70)}, {12}},
        // Far apart: a group each.
        GroupCase{"farApart", {Square(5, 5, 30, 30), Square(60, 60, 95, 95)}, {6, 6}},
        // Touching edges is no strict overlap.
        GroupCase{"touching", {Square(0, 0, 10, 10), Square(10, 0, 20, 10)}, {6, 6}},
        // The group's box grows: the third overlaps the second only.
        GroupCase{"chain", {Square(0, 0, 10, 10), Square(5, 5, 20, 20), Square(15, 15, 30, 30)}, {18}},
        // An already closed polygon is not closed again.
        GroupCase{"closed", {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, Square(2, 1, 8, 5)}, {11}},
        // Only a later one that overlaps the growing group joins; the order holds.
        GroupCase{"orderKept", {Square(0, 0, 10, 10), Square(50, 50, 60, 60), Square(2, 2, 8, 8)}, {6, 6, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FigureChecks, PolyCountsMustFillTheTotalWithRunsOfAtLeastTwo) {
    const DWORD runs[] = {4, 4};
    EXPECT_TRUE(PolyCountsAddUp(runs, 2, 8, 2));
    EXPECT_FALSE(PolyCountsAddUp(runs, 2, 9, 2)) << "points left over";
    EXPECT_FALSE(PolyCountsAddUp(runs, 2, 7, 2)) << "runs past the total";
    const DWORD single[] = {1, 7};
    EXPECT_FALSE(PolyCountsAddUp(single, 2, 8, 2)) << "a run of one point";
    const DWORD huge[] = {0xFFFFFFFFu, 9};
    EXPECT_FALSE(PolyCountsAddUp(huge, 2, 8, 2)) << "a sum that wraps in 32 bits";
    EXPECT_FALSE(PolyCountsAddUp(runs, 0, 0, 2)) << "no runs";
}

TEST(FigureChecks, BeziersNeedWholeSegments) {
    const struct {
        DWORD count;
        bool fromCurrent, whole;
    } cases[] = {{4, false, true}, {7, false, true}, {1, false, false}, {3, false, false}, {5, false, false},
                 {3, true, true},  {6, true, true},  {0, true, false},  {4, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(WholeBezierSegments(c.count, c.fromCurrent), c.whole) << c.count << " " << c.fromCurrent;
}

struct PolyDrawCase {
    const char* name;
    std::vector<BYTE> types;
    bool valid;
    std::vector<BYTE> path;
};

class PolyDrawTypes : public ::testing::TestWithParam<PolyDrawCase> {};

TEST_P(PolyDrawTypes, BecomeGdiPlusTypesOrAreRefused) {
    std::vector<BYTE> out = {0xAA};
    ASSERT_EQ(PolyDrawPathTypes(GetParam().types.data(), DWORD(GetParam().types.size()), out), GetParam().valid);
    EXPECT_EQ(out, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PolyDrawTypes,
    ::testing::Values(
        PolyDrawCase{"linesClosed", {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}, true, {0, 1, 0x81}},
        PolyDrawCase{"bezierRun",
                     {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO},
                     true,
                     {0, 3, 3, 0x83, 0, 1}},
        PolyDrawCase{"undefinedType", {PT_MOVETO, 8, PT_LINETO}, false, {}},
        PolyDrawCase{"zeroType", {0, PT_LINETO}, false, {}},
        PolyDrawCase{"closedMove", {PT_MOVETO | PT_CLOSEFIGURE, PT_LINETO}, false, {}},
        PolyDrawCase{"shortBezierRun", {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO}, false, {}},
        PolyDrawCase{"bezierBrokenByALine", {PT_MOVETO, PT_BEZIERTO, PT_LINETO, PT_BEZIERTO}, false, {}},
        PolyDrawCase{
            "bezierClosedInTheMiddle", {PT_MOVETO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    UINT align;
    RECT box;
    double firstX, baseline;
};

class TextPlaces : public ::testing::TestWithParam<PlaceCase> {};

// A text 60 wide of cells 20 high, ascent 16 and descent 4, at (100, 50).
TEST_P(TextPlaces, BoxFirstGlyphAndBaselineFollowTheAlignment) {
    const PlaceCase& c = GetParam();
    const TextPlace at = PlaceText(POINT{100, 50}, c.align, 60, 20, 16);
    EXPECT_EQ(at.box.left, c.box.left);
    EXPECT_EQ(at.box.top, c.box.top);
    EXPECT_EQ(at.box.right, c.box.right);
    EXPECT_EQ(at.box.bottom, c.box.bottom);
    EXPECT_DOUBLE_EQ(at.firstX, c.firstX);
    EXPECT_DOUBLE_EQ(BaselineOf(at, 16, 4), c.baseline);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextPlaces,
    ::testing::Values(PlaceCase{"leftTop", TA_LEFT | TA_TOP, {100, 50, 160, 70}, 100, 66},
                      PlaceCase{"rightTop", TA_RIGHT | TA_TOP, {40, 50, 100, 70}, 40, 66},
                      PlaceCase{"centreTop", TA_CENTER | TA_TOP, {70, 50, 130, 70}, 70, 66},
                      PlaceCase{"leftBottom", TA_LEFT | TA_BOTTOM, {100, 30, 160, 50}, 100, 46},
                      PlaceCase{"leftBaseline", TA_LEFT | TA_BASELINE, {100, 34, 160, 54}, 100, 50},
                      PlaceCase{
                          "rightBaselineWithUpdate", TA_RIGHT | TA_BASELINE | TA_UPDATECP, {40, 34, 100, 54}, 40, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBox, CentredOddWidthKeepsTheHalfInTheFirstGlyph) {
    const TextPlace at = PlaceText(POINT{10, 0}, TA_CENTER, 5, 8, 6);
    EXPECT_DOUBLE_EQ(at.firstX, 7.5);
    EXPECT_EQ(at.box.left, 7);  // truncated
    EXPECT_EQ(at.box.right, 12);
}

struct MirrorCase {
    const char* name;
    double px, py, qx, qy;
    double x, y, mx, my;  // a point and its mirror
};

class Mirrors : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(Mirrors, ReflectAboutTheLine) {
    const MirrorCase& c = GetParam();
    Affine m;
    ASSERT_TRUE(MirrorMatrix(c.px, c.py, c.qx, c.qy, m));
    double x, y;
    m.Apply(c.x, c.y, x, y);
    EXPECT_NEAR(x, c.mx, 1e-9);
    EXPECT_NEAR(y, c.my, 1e-9);
    // Mirrored twice is where it was.
    double x2, y2;
    m.Apply(x, y, x2, y2);
    EXPECT_NEAR(x2, c.x, 1e-9);
    EXPECT_NEAR(y2, c.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, Mirrors,
                         ::testing::Values(MirrorCase{"vertical", 10, 0, 10, 1, 15, 7, 5, 7},
                                           MirrorCase{"horizontal", 0, 40, 1, 40, 3, 44, 3, 36},
                                           MirrorCase{"diagonal", 0, 0, 1, 1, 5, 2, 2, 5},
                                           MirrorCase{"offsetDiagonal", 0, 10, 10, 20, 0, 20, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorLine, ALineThatIsAPointIsNoMirror) {
    Affine m;
    m.m11 = 7;
    EXPECT_FALSE(MirrorMatrix(5, 5, 5, 5, m));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(MirrorMatrix(0, 0, std::nan(""), 0, m));
}

struct GlyphCase {
    const char* name;
    UINT align;
    int escapement;
    float xScale, yScale;
    double x, y, gx, gy;  // a glyph point and where it is drawn
};

class GlyphTransforms : public ::testing::TestWithParam<GlyphCase> {};

// A text 60 wide, cells 20 high, ascent 16, at (100, 50).
TEST_P(GlyphTransforms, PlaceTheGlyphPoint) {
    const GlyphCase& c = GetParam();
    const TextPlace at = PlaceText(POINT{100, 50}, c.align, 60, 20, 16);
    Affine t;
    ASSERT_TRUE(GlyphTransform(at, c.escapement, at.box.top + 16.0, c.xScale, c.yScale, t));
    double x, y;
    t.Apply(c.x, c.y, x, y);
    EXPECT_NEAR(x, c.gx, 1e-6);
    EXPECT_NEAR(y, c.gy, 1e-6);
    for (double v : {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy}) EXPECT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlyphTransforms,
    ::testing::Values(GlyphCase{"plain", TA_LEFT | TA_TOP, 0, 1, 1, 130, 60, 130, 60},
                      // exScale 1, eyScale 2: twice as wide about the reference x.
                      GlyphCase{"squeezeWidens", TA_LEFT | TA_BASELINE, 0, 1, 2, 130, 50, 160, 50},
                      GlyphCase{"squeezeKeepsTheReference", TA_LEFT | TA_BASELINE, 0, 1, 2, 100, 44, 100, 44},
                      GlyphCase{"squeezeNarrows", TA_LEFT | TA_BASELINE, 0, 2, 1, 140, 50, 120, 50},
                      // Negative x: about the left edge (TA_LEFT), the right (TA_RIGHT), the
                      // reference (TA_CENTER).
                      GlyphCase{"mirrorLeft", TA_LEFT | TA_TOP, 0, -1, 1, 110, 55, 90, 55},
                      GlyphCase{"mirrorRight", TA_RIGHT | TA_TOP, 0, -1, 1, 90, 55, 110, 55},
                      GlyphCase{"mirrorCentre", TA_CENTER | TA_TOP, 0, -1, 1, 80, 55, 120, 55},
                      // Negative y: about the top (50), the bottom (50) or the baseline (50).
                      GlyphCase{"mirrorTop", TA_LEFT | TA_TOP, 0, 1, -1, 110, 60, 110, 40},
                      GlyphCase{"mirrorBottom", TA_LEFT | TA_BOTTOM, 0, 1, -1, 110, 45, 110, 55},
                      GlyphCase{"mirrorBaseline", TA_LEFT | TA_BASELINE, 0, 1, -1, 110, 40, 110, 60},
                      // Escapement 900: a point right of the reference ends up above it.
                      GlyphCase{"turnedQuarter", TA_LEFT | TA_BASELINE, 900, 1, 1, 120, 50, 100, 30},
                      GlyphCase{"turnedHalf", TA_LEFT | TA_BASELINE, 1800, 1, 1, 120, 55, 80, 45},
                      // The order: squeezed first, then turned (the widened point is turned).
                      GlyphCase{"squeezedThenTurned", TA_LEFT | TA_BASELINE, 900, 1, 2, 110, 50, 100, 30},
                      // Mirrored then turned.
                      GlyphCase{"mirroredThenTurned", TA_LEFT | TA_BASELINE, 900, -1, 1, 110, 50, 100, 60},
                      // An exScale of 0 or a ratio that is no number scales nothing.
                      GlyphCase{"noHorizontalScale", TA_LEFT | TA_BASELINE, 0, 0, 2, 130, 50, 130, 50},
                      GlyphCase{"infiniteRatio", TA_LEFT | TA_BASELINE, 0, 1e-45f, 1e38f, 130, 50, 130, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphTransform, ATextSqueezedToNothingIsRefused) {
    const TextPlace at = PlaceText(POINT{100, 50}, TA_LEFT, 60, 20, 16);
    Affine t;
    EXPECT_FALSE(GlyphTransform(at, 0, 66, 1, 0, t));
    EXPECT_FALSE(GlyphTransform(at, 900, 66, -3, 0, t));
    EXPECT_TRUE(t.IsIdentity());
}

}  // namespace
