// Lines, curves, polygons, shapes, pixels, gradients and paths. While a path
// is open a drawing operation adds its figure to the path and draws nothing;
// otherwise figures are filled with the current brush, then outlined with the
// current pen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"
#include "viewer/emf/detail/EmfShapeGeometry.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

constexpr double kPi = 3.14159265358979323846;

// COLORREF keeps red in its low byte and ARGB keeps it in bits 16 to 23, so the channels swap
// places: 0x000000FF becomes 0xFFFF0000. The alpha is set to full because a COLORREF carries none.
ARGB Opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Copies 16-bit POINTS or 32-bit POINTL into POINT, so that both forms of a record share one
// implementation. A count of 0 gives an empty vector, whose data() must not be read.
template <class P>
std::vector<POINT> Widen(const P* points, DWORD count) {
    std::vector<POINT> out(count);
    for (DWORD i = 0; i < count; ++i) out[i] = {points[i].x, points[i].y};
    return out;
}

// Curves are handed to GDI+ as lines of our own making: the system's GDI+
// recurses without end (and overflows the stack) when it flattens a curve
// whose control points collapse in floating point, as tiny or far-off arcs
// and damaged Bezier records do.
constexpr int kMaxCurveSteps = 256;

// One line for about every 3 units of length, within 4 to kMaxCurveSteps: a length of 30 gives 10
// steps, 0 still gives 4, and 768 already reaches the cap of 256.
int StepsFor(double length) { return std::clamp(int(std::ceil(length / 3.0)), 4, kMaxCurveSteps); }

// Points of the arc of the ellipse in the box, angles in degrees clockwise on
// the page, each point where the ray at that angle meets the ellipse.
void ArcPoints(const RectF& box, double startDeg, double sweepDeg, std::vector<PointF>& out) {
    const double a = box.Width / 2.0, b = box.Height / 2.0, cx = box.X + a, cy = box.Y + b;
    // The length is estimated with the longer half-axis, so it is not too short for a flat
    // ellipse. A box of 120 by 60 swept by 90 degrees gives 0.25 * 2 * pi * 60, about 94, hence 32
    // steps.
    const double turns = std::min(std::fabs(sweepDeg), 360.0) / 360.0;
    const int steps = StepsFor(turns * 2 * kPi * std::max(a, b));
    const double sweep = std::clamp(sweepDeg, -360.0, 360.0);
    for (int i = 0; i <= steps; ++i) {
        const double t = (startDeg + sweep * i / steps) * kPi / 180.0;
        // k is the distance from the centre to the ellipse along the ray, which differs from using
        // t as the ellipse's parameter. With a = 20 and b = 10, k is 20 at 0 degrees and 10 at 90;
        // at 45 it is about 12.65, which puts the point 8.94 from the centre on both axes.
        const double c = std::cos(t), s = std::sin(t), d = std::sqrt(b * c * b * c + a * s * a * s);
        // d is 0 when both half-axes are 0; the points then fall on the centre instead of dividing
        // by zero.
        const double k = d > 0 ? a * b / d : 0;
        out.emplace_back(REAL(cx + k * c), REAL(cy + k * s));
    }
}

// Cubic Bezier segments (1 + 3n points) as lines.
void BezierPoints(const std::vector<Point>& p, std::vector<PointF>& out) {
    if (p.empty()) return;
    out.emplace_back(REAL(p[0].X), REAL(p[0].Y));
    // Neighbouring segments share a point, hence the step of 3: seven points make segments
    // starting at 0 and 3. Left-over points that do not complete a segment are ignored.
    for (size_t i = 0; i + 3 < p.size(); i += 3) {
        // Measures the three sides of the control polygon. The curve is no longer than that, so
        // the step count does not fall short for it.
        double length = 0;
        for (size_t k = i; k < i + 3; ++k)
            length += std::hypot(double(p[k + 1].X) - p[k].X, double(p[k + 1].Y) - p[k].Y);
        const int steps = StepsFor(length);
        // Starts at 1 because the segment's first point is already in out, either from the line
        // before the loop or as the end of the previous segment. At j == steps u is 0, so the
        // segment ends exactly on its last control point.
        for (int j = 1; j <= steps; ++j) {
            const double t = double(j) / steps, u = 1 - t;
            // The Bernstein weights, which sum to 1; halfway along they are 1/8, 3/8, 3/8 and 1/8.
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            out.emplace_back(REAL(w0 * p[i].X + w1 * p[i + 1].X + w2 * p[i + 2].X + w3 * p[i + 3].X),
                             REAL(w0 * p[i].Y + w1 * p[i + 1].Y + w2 * p[i + 2].Y + w3 * p[i + 3].Y));
        }
    }
}

// GDI+ joins the new lines to the last point of a figure that is still open, which is how edges
// and corner arcs become one outline. A single point makes no line and is dropped.
void AddLines(GpPath* path, const std::vector<PointF>& points) {
    if (points.size() >= 2) gp::GdipAddPathLine2(path, points.data(), INT(points.size()));
}

// Works in double because the difference of two LONGs can overflow: from -2000000000 to 2000000000
// the width is 4000000000. No points give an empty rectangle at the origin.
RectF BoundsOf(const POINT* points, size_t count) {
    if (count == 0) return RectF();
    double l = points[0].x, t = points[0].y, r = l, b = t;
    for (size_t i = 1; i < count; ++i) {
        l = std::min(l, double(points[i].x)), r = std::max(r, double(points[i].x));
        t = std::min(t, double(points[i].y)), b = std::max(b, double(points[i].y));
    }
    return RectF(REAL(l), REAL(t), REAL(r - l), REAL(b - t));
}

// Records may name the corners in either order: left 100 and right 20 become X 20 and Width 80.
// The subtraction is done in double so that extreme corners do not overflow.
RectF Normalised(const RECTL* r) {
    return RectF(REAL(std::min(r->left, r->right)), REAL(std::min(r->top, r->bottom)),
                 REAL(std::abs(double(r->right) - r->left)), REAL(std::abs(double(r->bottom) - r->top)));
}

}  // namespace

// A poly fill mode other than ALTERNATE counts as winding. A path receives its mode when it is
// created, so a later mode change does not reach a path that already exists.
FillMode EmfPageRenderer::CurrentFillMode() const {
    return m_polyFillMode == ALTERNATE ? FillModeAlternate : FillModeWinding;
}

// Without a brush, or with a path out of range, nothing is filled and no error is reported.
void EmfPageRenderer::FillPath(GpPath* path) {
    if (CurrentBrush() && WithinDeviceRange(path))
        Check(gp::GdipFillPath(m_surface.graphics.Get(), CurrentBrush(), path));
}

namespace {

// Dashes along a path far longer than any page would be counted out one by
// one: past this length (device pixels) a dashed outline is drawn solid.
constexpr double kMaxDashedLength = 1 << 18;

// Sums the distances between successive path points after the world transform. Jumps between
// separate figures are counted too, so the result can exceed the inked length. A path of fewer
// than two points, or one that cannot be read, returns 0 and so keeps its dashes.
double DeviceLength(GpGraphics* g, GpPath* path) {
    INT n = 0;
    if (gp::GdipGetPointCount(path, &n) != Ok || n < 2) return 0;
    std::vector<PointF> points(static_cast<size_t>(n));
    if (gp::GdipGetPathPoints(path, points.data(), n) != Ok) return 0;
    // If the transform cannot be had, the points stay as they are and the length is measured in
    // the path's own units.
    OwnedMatrix world;
    if (gp::GdipCreateMatrix(world.Out()) == Ok && gp::GdipGetWorldTransform(g, world.Get()) == Ok)
        gp::GdipTransformMatrixPoints(world.Get(), points.data(), n);
    double length = 0;
    for (INT i = 1; i < n; ++i) length += std::hypot(points[i].X - points[i - 1].X, points[i].Y - points[i - 1].Y);
    return length;
}

}  // namespace

// Tests the path's box after the world transform, which is why the overload gets false here while
// callers holding untransformed record coordinates pass true. The pen's width is not part of the
// box. If a query fails the path counts as out of range, so it is not drawn.
bool EmfPageRenderer::WithinDeviceRange(GpPath* path) {
    RectF bounds;
    OwnedMatrix world;
    if (gp::GdipCreateMatrix(world.Out()) != Ok ||
        gp::GdipGetWorldTransform(m_surface.graphics.Get(), world.Get()) != Ok ||
        gp::GdipGetPathWorldBounds(path, &bounds, world.Get(), nullptr) != Ok)
        return false;
    return WithinDeviceRange(bounds, false);
}

void EmfPageRenderer::StrokePath(GpPath* path) {
    GpPen* pen = CurrentPen();
    if (!pen || !WithinDeviceRange(path)) return;
    GpGraphics* g = m_surface.graphics.Get();
    // Preset to solid, so that a failed query leads to the plain draw below.
    DashStyle dash = DashStyleSolid;
    gp::GdipGetPenDashStyle(pen, &dash);
    if (dash != DashStyleSolid) {
        const double length = DeviceLength(g, path);
        // Written as a negated comparison so that a NaN length also takes the solid branch.
        if (!(length <= kMaxDashedLength)) {
            // The dash style is changed on a clone because the current pen must keep its dashes
            // for later figures. If cloning fails the outline is left out.
            OwnedGpPen solid;
            if (gp::GdipClonePen(pen, solid.Out()) != Ok) return;
            gp::GdipSetPenDashStyle(solid.Get(), DashStyleSolid);
            Check(gp::GdipDrawPath(g, solid.Get(), path));
            return;
        }
    }
    Check(gp::GdipDrawPath(g, pen, path));
}

// The common end of the closed shapes and arcs. With a path open the figure is appended as a
// subpath of its own (FALSE: not joined to the previous one), and fill and stroke play no part.
// That test precedes SurfaceReady, so collecting a path does not depend on the surface.
void EmfPageRenderer::DrawFigure(GpPath* path, bool fill, bool stroke) {
    if (PathOpen()) {
        Check(gp::GdipAddPathPath(m_pathRef->path.Get(), path, FALSE));
        return;
    }
    if (!SurfaceReady()) return;
    // The fill goes first because the outline is centred on the edge and its inner half would
    // otherwise be painted over.
    if (fill) FillPath(path);
    if (stroke) StrokePath(path);
}

// Serves the polyline and Bezier records. With fromCurrent the current position becomes the first
// point, so three points of a Bezier-to record make the four of one segment.
void EmfPageRenderer::LinesOrBeziers(const POINT* points, int count, bool fromCurrent, bool bezier) {
    // Also guards points[count - 1] at the end, and stops a DWORD count above INT_MAX, which
    // arrives here as a negative int.
    if (count <= 0) return;
    // Beziers of broken segments are no figure: the record draws nothing.
    if (bezier && !WholeBezierSegments(DWORD(count), fromCurrent)) return;
    std::vector<Point> list;
    list.reserve(size_t(count) + 1);
    if (fromCurrent) list.emplace_back(m_position.x, m_position.y);
    for (int i = 0; i < count; ++i) list.emplace_back(points[i].x, points[i].y);
    const INT n = INT(list.size());
    // The range test takes POINT, so the list is copied back with the current position included: a
    // line that starts far off the page is caught as well.
    std::vector<POINT> all(list.size());
    for (size_t i = 0; i < list.size(); ++i) all[i] = {list[i].X, list[i].Y};
    if (!WithinDeviceRange(BoundsOf(all.data(), all.size()), true)) {
        // A figure beyond any page is neither drawn nor added.
    } else if (PathOpen()) {
        GpPath* path = m_pathRef->path.Get();
        if (bezier) {
            // The Bezier is turned into lines before it enters the path, so GDI+ has no curve to
            // flatten when the path is used later.
            std::vector<PointF> lines;
            BezierPoints(list, lines);
            AddLines(path, lines);
        } else {
            Check(gp::GdipAddPathLine2I(path, list.data(), n));
        }
    } else if (SurfaceReady() && CurrentPen() && n >= 2) {
        // A temporary path is built so that the outline goes through StrokePath, with its range
        // and dash-length limits. The figure is not filled, whatever the brush.
        OwnedGpPath figure;
        if (gp::GdipCreatePath(CurrentFillMode(), figure.Out()) == Ok) {
            if (bezier) {
                std::vector<PointF> lines;
                BezierPoints(list, lines);
                AddLines(figure.Get(), lines);
            } else {
                Check(gp::GdipAddPathLine2I(figure.Get(), list.data(), n));
            }
            StrokePath(figure.Get());
        }
    }
    // Reached even when the figure was out of range or could not be drawn, so that a following
    // record that continues from the current position starts at the right place. The target DC and
    // m_position are moved together.
    const POINT last = points[count - 1];
    ::MoveToEx(m_target, last.x, last.y, nullptr);
    m_position = last;
}

// In these handlers the two flags are fromCurrent and bezier. The vector from Widen is a temporary
// that lives until the call returns, so its data() stays valid inside LinesOrBeziers; the pointer
// must not be kept beyond that.
void EmfPageRenderer::OnPolyline(const POINTL* p, DWORD n) { LinesOrBeziers(Widen(p, n).data(), int(n), false, false); }
void EmfPageRenderer::OnPolyline16(const POINTS* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), false, false);
}
void EmfPageRenderer::OnPolylineTo(const POINTL* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), true, false);
}
void EmfPageRenderer::OnPolylineTo16(const POINTS* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), true, false);
}
void EmfPageRenderer::OnPolyBezier(const POINTL* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), false, true);
}
void EmfPageRenderer::OnPolyBezierTo(const POINTL* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), true, true);
}
void EmfPageRenderer::OnPolyBezier16(const POINTS* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), false, true);
}
void EmfPageRenderer::OnPolyBezierTo16(const POINTS* p, DWORD n) {
    LinesOrBeziers(Widen(p, n).data(), int(n), true, true);
}

// Draws one or more runs of points, stored end to end, as a single path. counts holds the length
// of each run; closed tells polygons, which are filled, from polylines, which are just outlined.
void EmfPageRenderer::Polygons(const POINT* points, DWORD total, const DWORD* counts, DWORD polygons, bool closed) {
    // Runs that do not fill the point total, and runs of a single point, are
    // a damaged record: it draws nothing.
    if (total == 0 || !PolyCountsAddUp(counts, polygons, total, 2)) return;
    // total is at least 1 here, so the index cannot wrap. The position moves before the range
    // test, hence also for a figure that is then skipped.
    m_position = points[total - 1];
    if (!WithinDeviceRange(BoundsOf(points, total), true)) return;
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    std::vector<Point> run;
    DWORD at = 0;
    // at is the start of the current run: with counts 4 and 3 and a total of 7, the runs cover
    // points 0 to 3 and 4 to 6.
    for (DWORD k = 0; k < polygons && at < total; ++k) {
        const DWORD n = std::min(counts[k], total - at);
        run.clear();
        for (DWORD i = 0; i < n; ++i) run.emplace_back(points[at + i].x, points[at + i].y);
        at += n;
        if (n == 0) continue;
        // Without a new figure GDI+ would connect a polyline to the end of the one before it.
        gp::GdipStartPathFigure(path.Get());
        if (closed)
            gp::GdipAddPathPolygonI(path.Get(), run.data(), INT(n));
        else if (n >= 2)
            gp::GdipAddPathLine2I(path.Get(), run.data(), INT(n));
    }
    if (PathOpen()) {
        Check(gp::GdipAddPathPath(m_pathRef->path.Get(), path.Get(), FALSE));
    } else if (SurfaceReady()) {
        // Several polygons are filled by groups, since one fill of the joint path would let them
        // affect each other differently. The joint path still serves for the outline. Open
        // polylines skip both fills.
        if (closed && polygons > 1)
            FillPolygonGroups(points, total, counts, polygons);
        else if (closed)
            FillPath(path.Get());
        StrokePath(path.Get());
        // GDI's fills include their edge pixels: a lone polygon without a pen
        // keeps them with an outline in the brush's colour.
        BrushType type;
        // The conditions run from left to right: type is compared only after the query has
        // succeeded, since it is uninitialised until then. With no pen StrokePath has drawn
        // nothing, so this edge does not cover an outline.
        if (closed && polygons == 1 && !CurrentPen() && CurrentBrush() &&
            gp::GdipGetBrushType(CurrentBrush(), &type) == Ok && type == BrushTypeSolidColor) {
            ARGB colour = 0;
            gp::GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(CurrentBrush()), &colour);
            OwnedGpPen edge;
            if (gp::GdipCreatePen1(colour, 1.0f, UnitWorld, edge.Out()) == Ok)
                Check(gp::GdipDrawPath(m_surface.graphics.Get(), edge.Get(), path.Get()));
        }
    }
}

// Several polygons filled with the brush. Winding: each polygon alone.
// Alternate: polygons whose boxes overlap (in order) form a group drawn as one
// point list, each polygon closed and followed by the group's first point, so
// that the joining segments cancel and the overlaps come out unfilled.
void EmfPageRenderer::FillPolygonGroups(const POINT* points, DWORD total, const DWORD* counts, DWORD polygons) {
    if (!CurrentBrush()) return;
    const bool alternate = m_polyFillMode == ALTERNATE;
    // Fills one ring through FillPath, so the brush and range tests apply to each ring separately.
    // Fewer than three points enclose no area and are skipped.
    auto fill = [&](const POINT* ring, size_t n, FillMode mode) {
        std::vector<Point> list;
        list.reserve(n);
        for (size_t i = 0; i < n; ++i) list.emplace_back(ring[i].x, ring[i].y);
        OwnedGpPath path;
        if (n >= 3 && gp::GdipCreatePath(mode, path.Out()) == Ok &&
            gp::GdipAddPathPolygonI(path.Get(), list.data(), INT(n)) == Ok)
            FillPath(path.Get());
    };
    if (!alternate) {
        DWORD at = 0;
        for (DWORD k = 0; k < polygons && at < total; ++k) {
            const DWORD n = std::min(counts[k], total - at);
            // A path for each polygon keeps windings of opposite direction from cancelling where
            // two polygons overlap, so the overlap stays filled.
            fill(points + at, n, FillModeWinding);
            at += n;
        }
        return;
    }
    // The groups are filled by the even-odd rule. For two nested squares in one group, a point in
    // the inner one is enclosed twice and stays empty, while a point between the two is enclosed
    // once and is filled.
    for (const std::vector<POINT>& group : AlternateFillGroups(points, total, counts, polygons))
        fill(group.data(), group.size(), FillModeAlternate);
}

// A lone polygon is passed as a single run whose count equals the total, so it goes through the
// same checks as a poly-polygon.
void EmfPageRenderer::OnPolygon(const POINTL* p, DWORD n) {
    const DWORD counts[1] = {n};
    Polygons(Widen(p, n).data(), n, counts, 1, true);
}
void EmfPageRenderer::OnPolygon16(const POINTS* p, DWORD n) {
    const DWORD counts[1] = {n};
    Polygons(Widen(p, n).data(), n, counts, 1, true);
}
void EmfPageRenderer::OnPolyPolygon(const POINTL* p, DWORD total, const DWORD* counts, DWORD polys) {
    Polygons(Widen(p, total).data(), total, counts, polys, true);
}
void EmfPageRenderer::OnPolyPolygon16(const POINTS* p, DWORD total, const DWORD* counts, DWORD polys) {
    Polygons(Widen(p, total).data(), total, counts, polys, true);
}
// closed is false here: the runs are not joined back to their first points and the brush is not
// used.
void EmfPageRenderer::OnPolyPolyline(const POINTL* p, DWORD total, const DWORD* counts, DWORD lines) {
    Polygons(Widen(p, total).data(), total, counts, lines, false);
}
void EmfPageRenderer::OnPolyPolyline16(const POINTS* p, DWORD total, const DWORD* counts, DWORD lines) {
    Polygons(Widen(p, total).data(), total, counts, lines, false);
}

// The points of a POLYDRAW with their GDI+ types, Bezier runs made into lines.
static void PolyDrawPoints(const std::vector<POINT>& points, const std::vector<BYTE>& types,
                           std::vector<PointF>& outPoints, std::vector<BYTE>& outTypes) {
    outPoints.clear();
    outTypes.clear();
    // Points and types are appended together because GdipCreatePath2 takes two arrays of equal
    // length.
    auto add = [&](PointF p, BYTE t) {
        outPoints.push_back(p);
        outTypes.push_back(t);
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        // A Bezier run starts from the last point already written. If nothing has been written yet
        // there is no such point, and the entry is taken as a start point below.
        if (kind == PathPointTypeBezier && !outPoints.empty()) {
            std::vector<Point> curve = {Point(INT(outPoints.back().X), INT(outPoints.back().Y))};
            // Reads points i to i + 2 without a bounds test. It relies on OnPolyDraw having
            // refused broken Bezier runs through PolyDrawPathTypes.
            for (size_t k = i; k < i + 3; ++k) curve.emplace_back(points[k].x, points[k].y);
            std::vector<PointF> lines;
            BezierPoints(curve, lines);
            // Skips the first line point, which repeats the one already in outPoints.
            for (size_t k = 1; k < lines.size(); ++k) add(lines[k], PathPointTypeLine);
            // Leaves i on the run's last point, so the close flag tested below is that point's;
            // the loop's own increment then passes it. A run at points 1 to 3 reads the flag of 3
            // and continues at 4.
            i += 2;
        } else {
            add(PointF(REAL(points[i].x), REAL(points[i].y)),
                kind == PathPointTypeStart || outPoints.empty() ? PathPointTypeStart : PathPointTypeLine);
        }
        // The flag moves to the last point written, which for a Bezier run is the end of its final
        // line.
        if ((types[i] & PathPointTypeCloseSubpath) && !outTypes.empty()) outTypes.back() |= PathPointTypeCloseSubpath;
    }
}

// Checks the types, turns the curves into lines, then adds the figure to the open path or outlines
// it. A record that is refused or out of range leaves the current position unchanged.
void EmfPageRenderer::OnPolyDraw(const POINTL* p, DWORD n, const BYTE* types) {
    // A point type GDI does not define, or a broken Bezier run: nothing drawn.
    std::vector<BYTE> pathTypes;
    if (n == 0 || !PolyDrawPathTypes(types, n, pathTypes)) return;
    const std::vector<POINT> points = Widen(p, n);
    if (!WithinDeviceRange(BoundsOf(points.data(), points.size()), true)) return;
    std::vector<PointF> pts;
    std::vector<BYTE> ts;
    PolyDrawPoints(points, pathTypes, pts, ts);
    if (pts.empty()) return;
    if (PathOpen()) {
        OwnedGpPath figure;
        if (gp::GdipCreatePath2(pts.data(), ts.data(), INT(pts.size()), CurrentFillMode(), figure.Out()) == Ok)
            Check(gp::GdipAddPathPath(m_pathRef->path.Get(), figure.Get(), FALSE));
    } else if (SurfaceReady()) {
        // The 1 asks for the outline alone.
        DrawPathPoints(pts.data(), ts.data(), INT(pts.size()), 1);
    }
    m_position = {p[n - 1].x, p[n - 1].y};
}

void EmfPageRenderer::OnPolyDraw16(const POINTS* p, DWORD n, const BYTE* types) {
    std::vector<POINTL> wide(n);
    for (DWORD i = 0; i < n; ++i) wide[i] = {p[i].x, p[i].y};
    OnPolyDraw(wide.data(), n, types);
}

// what is a set of bits, as in UsePath: 1 outlines, 2 fills and 3 does both, with the fill first.
// points and types must both hold count entries.
void EmfPageRenderer::DrawPathPoints(const PointF* points, const BYTE* types, int count, int what) {
    if (!SurfaceReady() || count <= 0) return;
    OwnedGpPath path;
    if (gp::GdipCreatePath2(points, types, count, CurrentFillMode(), path.Out()) != Ok) return;
    if (what & 2) FillPath(path.Get());
    if (what & 1) StrokePath(path.Get());
}

void EmfPageRenderer::OnRectangle(const RECTL* box) {
    if (!WithinDeviceRange(Normalised(box), true)) return;
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    const RectF r = Normalised(box);
    gp::GdipAddPathRectangle(path.Get(), r.X, r.Y, r.Width, r.Height);
    DrawFigure(path.Get(), true, true);
}

void EmfPageRenderer::OnEllipse(const RECTL* box) {
    // A box of no width or height holds no figure.
    if (!WithinDeviceRange(Normalised(box), true) || box->left == box->right || box->top == box->bottom) return;
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    const RectF r = Normalised(box);
    std::vector<PointF> ring;
    // A full turn ends where it began, so the last point repeats the first; the polygon closes
    // over it without a visible edge.
    ArcPoints(r, 0, 360, ring);
    if (ring.size() >= 3) gp::GdipAddPathPolygon(path.Get(), ring.data(), INT(ring.size()));
    DrawFigure(path.Get(), true, true);
}

// w and h are the full width and height of the corner ellipse, so each corner takes up half of
// them. The outline runs clockwise from the top edge, and each part must start where the previous
// one ended, or GDI+ would add a joining line across the shape.
void EmfPageRenderer::OnRoundRect(const RECTL* box, int w, int h) {
    if (!WithinDeviceRange(Normalised(box), true)) return;
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    const LONG l = std::min(box->left, box->right), t = std::min(box->top, box->bottom);
    const LONG r = std::max(box->left, box->right), b = std::max(box->top, box->bottom);
    // No figure in a box of no width or height; the corners are at most the
    // box, as GDI draws them.
    if (r == l || b == t) return;
    // Done in 64 bits because the absolute value of the smallest int, or the width of an extreme
    // box, does not fit in 32. In a box of 100 by 40, corners of 60 by 60 become 60 by 40.
    w = int(std::min<std::int64_t>(std::abs(std::int64_t(w)), std::int64_t(r) - l));
    h = int(std::min<std::int64_t>(std::abs(std::int64_t(h)), std::int64_t(b) - t));
    GpPath* p = path.Get();
    std::vector<PointF> corner;
    gp::GdipAddPathLineI(p, l + w / 2, t, r - w / 2, t);
    // Angles grow clockwise from the right, so 270 is the top of the ellipse and this corner runs
    // from the top edge to the right one. In a box from 0,0 to 100,50 with w 20 and h 10, the top
    // edge ends at x 90 and the corner's ellipse fills 80,0 to 100,10.
    corner.clear(), ArcPoints(RectF(REAL(r - w), REAL(t), REAL(w), REAL(h)), 270, 90, corner), AddLines(p, corner);
    gp::GdipAddPathLineI(p, r, t + h / 2, r, b - h / 2);
    corner.clear(), ArcPoints(RectF(REAL(r - w), REAL(b - h), REAL(w), REAL(h)), 0, 90, corner), AddLines(p, corner);
    gp::GdipAddPathLineI(p, r - w / 2, b, l + w / 2, b);
    corner.clear(), ArcPoints(RectF(REAL(l), REAL(b - h), REAL(w), REAL(h)), 90, 90, corner), AddLines(p, corner);
    gp::GdipAddPathLineI(p, l, b - h / 2, l, t + h / 2);
    corner.clear(), ArcPoints(RectF(REAL(l), REAL(t), REAL(w), REAL(h)), 180, 90, corner), AddLines(p, corner);
    gp::GdipClosePathFigure(p);
    DrawFigure(p, true, true);
}

// kind is 0 for an open arc, 1 for a chord and 2 for a pie. The sweep follows m_arcDirection, so
// the same box and points can give either part of the ellipse.
void EmfPageRenderer::ArcFigure(const RECTL* box, const POINTL* start, const POINTL* end, int kind) {
    const RectF r = Normalised(box);
    if (!WithinDeviceRange(r, true)) return;
    // A box of no width or height holds no arc (and no chord's end points).
    if (r.Width <= 0 || r.Height <= 0) return;
    const ArcAngles angles = ArcAnglesOf(*box, *start, *end, m_arcDirection);
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    if (kind == 2) {
        // The centre goes in first and ArcPoints appends the arc after it; closing the polygon
        // then draws both straight sides.
        std::vector<PointF> pie = {PointF(r.X + r.Width / 2, r.Y + r.Height / 2)};
        ArcPoints(r, angles.start, angles.sweep, pie);
        gp::GdipAddPathPolygon(path.Get(), pie.data(), INT(pie.size()));
    } else {
        std::vector<PointF> arc;
        ArcPoints(r, angles.start, angles.sweep, arc);
        AddLines(path.Get(), arc);
    }
    if (kind == 1) {
        // The chord: from the ellipse's point at the end angle back to the one
        // at the start angle.
        POINT from, to;
        // If either end cannot be found the whole chord is dropped, its arc included.
        if (!ChordEndPoint(*box, angles.start + angles.sweep, from) || !ChordEndPoint(*box, angles.start, to)) return;
        gp::GdipAddPathLineI(path.Get(), from.x, from.y, to.x, to.y);
        gp::GdipClosePathFigure(path.Get());
    }
    // An open arc is outlined without being filled; the chord and the pie are filled too.
    DrawFigure(path.Get(), kind != 0, true);
}

void EmfPageRenderer::OnArc(const RECTL* box, const POINTL* s, const POINTL* e) { ArcFigure(box, s, e, 0); }
void EmfPageRenderer::OnArcTo(const RECTL* box, const POINTL* s, const POINTL* e) { ArcFigure(box, s, e, 0); }
void EmfPageRenderer::OnChord(const RECTL* box, const POINTL* s, const POINTL* e) { ArcFigure(box, s, e, 1); }
void EmfPageRenderer::OnPie(const RECTL* box, const POINTL* s, const POINTL* e) { ArcFigure(box, s, e, 2); }

// The record's angles run counter-clockwise while y grows downwards, so both are negated. With
// centre 100,100, radius 50, start 0 and sweep 90, the arc goes from 150,100 up to 100,50, which
// becomes the new position.
void EmfPageRenderer::OnAngleArc(const POINTL* centre, DWORD radius, float startAngle, float sweepAngle) {
    const double r = double(radius);
    const double a = -startAngle * kPi / 180, b = -(double(startAngle) + sweepAngle) * kPi / 180;
    if (!WithinDeviceRange(RectF(REAL(centre->x - r), REAL(centre->y - r), REAL(2 * r), REAL(2 * r)), true)) return;
    const Point first(INT(centre->x + r * std::cos(a)), INT(centre->y + r * std::sin(a)));
    OwnedGpPath path;
    if (gp::GdipCreatePath(CurrentFillMode(), path.Out()) != Ok) return;
    // Joins the current position to the start of the arc. It must come before the arc is added,
    // and before m_position is overwritten at the end.
    gp::GdipAddPathLineI(path.Get(), m_position.x, m_position.y, first.X, first.Y);
    // A radius of 0 has no arc; what remains is the line to the centre.
    if (radius > 0) {
        std::vector<PointF> arc;
        ArcPoints(RectF(REAL(centre->x - r), REAL(centre->y - r), REAL(2 * r), REAL(2 * r)), -startAngle,
                  -double(sweepAngle), arc);
        AddLines(path.Get(), arc);
    }
    DrawFigure(path.Get(), false, true);
    m_position = {LONG(centre->x + r * std::cos(b)), LONG(centre->y + r * std::sin(b))};
}

void EmfPageRenderer::OnSetPixel(int x, int y, COLORREF colour) {
    if (!SurfaceReady()) return;
    OwnedGpBrush fill;
    // The brush is created through a solid-fill pointer but held as a plain brush, the base type
    // that the fill call takes.
    if (gp::GdipCreateSolidFill(Opaque(colour), reinterpret_cast<GpSolidFill**>(fill.Out())) != Ok) return;
    // The square is one unit wide in the graphics' world coordinates, so under a scaling transform
    // it may cover more or less than one device pixel.
    Check(gp::GdipFillRectangleI(m_surface.graphics.Get(), fill.Get(), x, y, 1, 1));
}

// Logical coordinates beyond this are no page's: the flood fill takes none.
constexpr double kMaxFloodCoordinate = 1 << 24;

// GDI does the flood fill and needs a brush of its own, so the current GDI+ brush is reduced to
// one colour: a solid brush gives its own, a hatch its background. Other brush types fill nothing.
void EmfPageRenderer::OnExtFloodFill(const POINTL* point, COLORREF colour, DWORD mode) {
    if (!SurfaceReady() || !CurrentBrush()) return;
    BrushType type;
    ARGB fill = 0;
    if (gp::GdipGetBrushType(CurrentBrush(), &type) != Ok) return;
    if (type == BrushTypeSolidColor)
        gp::GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(CurrentBrush()), &fill);
    else if (type == BrushTypeHatchFill)
        gp::GdipGetHatchBackgroundColor(reinterpret_cast<GpHatch*>(CurrentBrush()), &fill);
    else
        return;
    // From here on each way out must hand the DC back through ReleaseSurfaceDC.
    HDC dc = SurfaceDC();
    if (!dc) return;
    // The fill starts only from a pixel of the surface: a point that the DC's
    // mapping carries far outside it (or past the range of device
    // coordinates) fills nothing, so the system's fill never walks from there.
    POINT device = {point->x, point->y};
    SIZE surface = {0, 0};
    BITMAP bitmap = {};
    // The size is taken from the bitmap selected in the DC. A fresh memory DC holds a 1 by 1
    // bitmap, so a width of 1 is not trusted and the device's own resolution is used instead.
    HGDIOBJ picture = ::GetCurrentObject(dc, OBJ_BITMAP);
    if (picture && ::GetObjectW(picture, sizeof bitmap, &bitmap) == sizeof bitmap && bitmap.bmWidth > 1)
        surface = {bitmap.bmWidth, bitmap.bmHeight};
    else
        surface = {::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES)};
    // The magnitude is tested before LPtoDP, which then converts device in place. The pixel test
    // uses that converted point, while ExtFloodFill further down gets the logical one, since it
    // applies the mapping itself.
    if (std::abs(double(point->x)) > kMaxFloodCoordinate || std::abs(double(point->y)) > kMaxFloodCoordinate ||
        !::LPtoDP(dc, &device, 1) || device.x < 0 || device.y < 0 || device.x >= surface.cx || device.y >= surface.cy) {
        ReleaseSurfaceDC(dc);
        return;
    }
    {
        // ARGB is unpacked into a COLORREF and the alpha is dropped: 0xFFFF8000 becomes RGB(255,
        // 128, 0). The inner block makes the selection end first, then the brush, and both before
        // the DC is released.
        OwnedBrush brush(::CreateSolidBrush(RGB((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF)));
        ScopedSelect select(dc, brush.Get());
        if (brush) ::ExtFloodFill(dc, point->x, point->y, colour, mode);
    }
    ReleaseSurfaceDC(dc);
}

// Gradients do not become part of a path: while one is open the record is ignored. mesh is read as
// rectangles or triangles depending on mode, and holds nMesh of them.
void EmfPageRenderer::OnGradientFill(const TRIVERTEX* v, DWORD nVer, const void* mesh, DWORD nMesh, DWORD mode) {
    if (PathOpen() || !SurfaceReady()) return;
    // Scales a 16-bit channel so that 0xFF00 becomes 255; 0x8000 becomes 128.
    auto channel = [](COLOR16 c) { return BYTE(::MulDiv(c, 255, 65280)); };
    auto argb = [&](const TRIVERTEX& t) {
        // The vertex alpha is taken as transparency and inverted: 0 gives an opaque 255 and 0xFF00
        // gives 0. The min keeps values above 0xFF00 from going below zero and wrapping round to
        // opaque.
        const BYTE alpha = BYTE(255 - std::min(255, ::MulDiv(t.Alpha, 255, 65280)));
        return (ARGB(alpha) << 24) | (ARGB(channel(t.Red)) << 16) | (ARGB(channel(t.Green)) << 8) | channel(t.Blue);
    };
    GpGraphics* g = m_surface.graphics.Get();
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (DWORD i = 0; i < nMesh; ++i) {
            // An index outside the vertex array skips this rectangle, and the others are still
            // drawn.
            if (rects[i].UpperLeft >= nVer || rects[i].LowerRight >= nVer) continue;
            const TRIVERTEX& a = v[rects[i].UpperLeft];
            const TRIVERTEX& b = v[rects[i].LowerRight];
            // The brush reaches one unit beyond the filled area on each side, because the tiling
            // brush would otherwise start over with the opposite colour at the edge. Corners 10,10
            // and 110,30 give a brush box of 9,9 with size 102 by 22 for a fill of 100 by 20.
            const Rect area(a.x - 1, a.y - 1, b.x - a.x + 2, b.y - a.y + 2);
            if (area.Width <= 0 || area.Height <= 0) continue;
            OwnedGpBrush brush;
            if (gp::GdipCreateLineBrushFromRectI(
                    &area, argb(a), argb(b),
                    mode == GRADIENT_FILL_RECT_H ? LinearGradientModeHorizontal : LinearGradientModeVertical,
                    WrapModeTile, reinterpret_cast<GpLineGradient**>(brush.Out())) != Ok)
                continue;
            Check(gp::GdipFillRectangleI(g, brush.Get(), a.x, a.y, b.x - a.x, b.y - a.y));
        }
    } else if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (DWORD i = 0; i < nMesh; ++i) {
            const ULONG idx[3] = {triangles[i].Vertex1, triangles[i].Vertex2, triangles[i].Vertex3};
            if (idx[0] >= nVer || idx[1] >= nVer || idx[2] >= nVer) continue;
            const Point pts[3] = {Point(v[idx[0]].x, v[idx[0]].y), Point(v[idx[1]].x, v[idx[1]].y),
                                  Point(v[idx[2]].x, v[idx[2]].y)};
            OwnedGpBrush brush;
            if (gp::GdipCreatePathGradientI(pts, 3, WrapModeClamp, reinterpret_cast<GpPathGradient**>(brush.Out())) !=
                Ok)
                continue;
            auto* pg = reinterpret_cast<GpPathGradient*>(brush.Get());
            INT count = 0;
            gp::GdipGetPathGradientPointCount(pg, &count);
            // One colour for each corner, in the order of pts. They are set only if the brush
            // reports at least three points.
            if (count >= 3) {
                ARGB surround[3] = {argb(v[idx[0]]), argb(v[idx[1]]), argb(v[idx[2]])};
                INT n = 3;
                gp::GdipSetPathGradientSurroundColorsWithCount(pg, surround, &n);
            }
            TRIVERTEX centre = {};
            // The sums are made in ULONG because three 16-bit channels overflow a COLOR16. One
            // corner at 0xFF00 and two at 0 average to 21760, which channel turns into 85.
            centre.Red = COLOR16((ULONG(v[idx[0]].Red) + v[idx[1]].Red + v[idx[2]].Red) / 3);
            centre.Green = COLOR16((ULONG(v[idx[0]].Green) + v[idx[1]].Green + v[idx[2]].Green) / 3);
            centre.Blue = COLOR16((ULONG(v[idx[0]].Blue) + v[idx[1]].Blue + v[idx[2]].Blue) / 3);
            centre.Alpha = COLOR16((ULONG(v[idx[0]].Alpha) + v[idx[1]].Alpha + v[idx[2]].Alpha) / 3);
            gp::GdipSetPathGradientCenterColor(pg, argb(centre));
            RectF bounds;
            // Fills the bounding box, yet only the triangle is painted, as a clamped path gradient
            // leaves the area outside its path alone. The extra unit on each side keeps the
            // triangle's edges inside the fill.
            if (gp::GdipGetPathGradientRect(pg, &bounds) == Ok)
                Check(gp::GdipFillRectangle(g, brush.Get(), bounds.X - 1, bounds.Y - 1, bounds.Width + 2,
                                            bounds.Height + 2));
        }
    }
}

// A path still held is discarded first. The new one is stored only once GDI+ has created it, so on
// failure none is open and later figures are drawn directly.
void EmfPageRenderer::OnBeginPath() {
    m_pathRef.reset();
    auto path = std::make_shared<RendererPath>();
    if (gp::GdipCreatePath(CurrentFillMode(), path->path.Out()) != Ok) return;
    m_pathRef = std::move(path);
}

void EmfPageRenderer::OnCloseFigure() {
    if (PathOpen()) gp::GdipClosePathFigure(m_pathRef->path.Get());
}

void EmfPageRenderer::OnEndPath() {
    // The path is marked as ended but kept in m_pathRef, where UsePath can still find it.
    if (m_pathRef) m_pathRef->ended = true;
}

// Uses up the path: 16 makes it the clip region, otherwise bit 2 fills and bit 1 outlines.
void EmfPageRenderer::UsePath(int what, int mode) {
    if (!PathOpen()) return;
    // Taken out of the member before anything else, so the path is spent even when the surface is
    // not ready. The local reference keeps it alive until the drawing is done.
    GdiObjectRef<RendererPath> path = std::move(m_pathRef);
    if (!SurfaceReady()) return;
    if (what == 16) {
        Check(gp::GdipSetClipPath(m_surface.graphics.Get(), path->path.Get(),
                                  mode == RGN_AND    ? CombineModeIntersect
                                  : mode == RGN_OR   ? CombineModeUnion
                                  : mode == RGN_XOR  ? CombineModeXor
                                  : mode == RGN_DIFF ? CombineModeExclude
                                                     : CombineModeReplace));
        // RGN_COPY replaces the whole clip, including the limit to the bounds, so that limit is
        // intersected back in.
        if (mode == RGN_COPY) ClipToBounds(CombineModeIntersect);
        return;
    }
    if (what & 2) FillPath(path->path.Get());
    if (what & 1) StrokePath(path->path.Get());
}

void EmfPageRenderer::OnFlattenPath() {
    // Replaces curves in the path by lines at most 0.25 units away from them; the null matrix
    // means no transform.
    if (PathOpen()) Check(gp::GdipFlattenPath(m_pathRef->path.Get(), nullptr, 0.25f));
}

void EmfPageRenderer::OnWidenPath() {
    // Replaces the path by the outline of the stroke that the current pen would draw along it.
    // Without a pen the path stays as it is.
    if (PathOpen() && CurrentPen()) Check(gp::GdipWidenPath(m_pathRef->path.Get(), CurrentPen(), nullptr, 0.25f));
}

// Drops the path without drawing it, so later figures go straight to the surface again.
void EmfPageRenderer::OnAbortPath() { m_pathRef.reset(); }
