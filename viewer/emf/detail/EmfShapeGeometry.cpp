/*
 * Turns the arcs, chords and point lists of GDI drawing calls into forms GDI+ can draw, and checks
 * that point counts make sense. The functions keep no state and draw nothing; they work only on
 * the arrays and boxes passed in. Angles are in degrees and, as y runs down, grow clockwise on the
 * page.
 */
#include "viewer/emf/detail/EmfShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace emfdetail {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
    double left, top, right, bottom;
};

// Needs at least one point, since the first one seeds all four edges.
Box BoundsOf(const POINT* points, DWORD count) {
    Box b = {double(points[0].x), double(points[0].y), double(points[0].x), double(points[0].y)};
    for (DWORD i = 1; i < count; ++i) {
        b.left = std::min(b.left, double(points[i].x)), b.right = std::max(b.right, double(points[i].x));
        b.top = std::min(b.top, double(points[i].y)), b.bottom = std::max(b.bottom, double(points[i].y));
    }
    return b;
}

// Strict overlap on both axes.
bool Overlap(const Box& other, const Box& group) {
    return other.right > group.left && other.left < group.right && other.bottom > group.top && other.top < group.bottom;
}

}  // namespace

ArcAngles ArcAnglesOf(const RECTL& box, const POINTL& start, const POINTL& end, int arcDirection) {
    // The edges are added in 64 bits because the sum of two large coordinates can overflow a LONG.
    const double cx = double((std::int64_t(box.left) + box.right) / 2);
    const double cy = double((std::int64_t(box.top) + box.bottom) / 2);
    ArcAngles a;
    a.start = std::atan2(double(start.y) - cy, double(start.x) - cx) * 180 / kPi;
    a.sweep = std::atan2(double(end.y) - cy, double(end.x) - cx) * 180 / kPi - a.start;
    // Brings the sweep to the wanted direction: above 0 up to 360 clockwise, below 0 down to -360
    // otherwise. From 0 to 90 degrees that is 90 or -270, and equal start and end angles make a
    // full turn.
    if (arcDirection == AD_CLOCKWISE) {
        if (a.sweep <= 0) a.sweep += 360;
    } else if (a.sweep >= 0) {
        a.sweep -= 360;
    }
    return a;
}

// Finds where a ray from the centre at this angle meets the ellipse in the box. For a box of 200
// by 100 at the origin, 0 degrees gives (200, 50) and 90 gives (100, 100), the lowest point. On
// false the output is untouched.
bool ChordEndPoint(const RECTL& box, double angle, POINT& out) {
    const double w = std::fabs(double(box.right) - box.left), h = std::fabs(double(box.bottom) - box.top);
    const double cx = double((std::int64_t(box.left) + box.right) / 2);
    const double cy = double((std::int64_t(box.top) + box.bottom) / 2);
    const double a = -angle * kPi / 180;
    const double divisor = 2 * std::sqrt(std::pow(h * std::cos(a), 2) + std::pow(w * std::sin(a), 2));
    // A box of no width or height holds no ellipse, whatever the angle.
    if (w == 0 || h == 0 || !(divisor > 0) || !std::isfinite(divisor)) return false;
    // The counter-clockwise angle turned back into the page's y running down.
    out.x = LONG(cx + w * h * std::cos(a) / divisor);
    out.y = LONG(cy - w * h * std::sin(a) / divisor);
    return true;
}

// Joins neighbouring rings whose bounding boxes overlap into one point list, so that an alternate
// fill leaves the inner ring as a hole. A ring clear of the group before it starts a new one.
// Rings are compared in list order only.
std::vector<std::vector<POINT>> AlternateFillGroups(const POINT* points, DWORD total, const DWORD* counts,
                                                    DWORD polygons) {
    struct Ring {
        std::vector<POINT> points;
        Box box;
    };
    std::vector<Ring> rings;
    DWORD at = 0;
    for (DWORD k = 0; k < polygons && at < total; ++k) {
        // A count larger than what remains is cut short: 5 with 3 points left takes 3.
        const DWORD n = std::min(counts[k], total - at);
        if (n > 0) {
            Ring r;
            r.points.assign(points + at, points + at + n);
            if (points[at + n - 1].x != points[at].x || points[at + n - 1].y != points[at].y)
                r.points.push_back(points[at]);
            r.box = BoundsOf(points + at, n);
            rings.push_back(std::move(r));
        }
        at += n;
    }
    std::vector<std::vector<POINT>> groups;
    for (size_t first = 0; first < rings.size();) {
        Box box = rings[first].box;
        size_t end = first + 1;
        // The box grows with each ring taken in, so the next ring is tested against the whole
        // group.
        while (end < rings.size() && Overlap(rings[end].box, box)) {
            const Box& b = rings[end++].box;
            box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                   std::max(box.bottom, b.bottom)};
        }
        std::vector<POINT> group;
        for (size_t k = first; k < end; ++k) {
            group.insert(group.end(), rings[k].points.begin(), rings[k].points.end());
            // Going back to the group's first point after each ring makes the joining line run out
            // and back along the same path, enclosing no area.
            group.push_back(rings[first].points.front());
        }
        groups.push_back(std::move(group));
        first = end;
    }
    return groups;
}

bool PolyCountsAddUp(const DWORD* counts, DWORD runs, DWORD total, DWORD minimumPerRun) {
    if (runs == 0 || !counts) return false;
    // Summed in 64 bits so that huge counts cannot wrap round to the expected total.
    std::uint64_t sum = 0;
    for (DWORD i = 0; i < runs; ++i) {
        if (counts[i] < minimumPerRun) return false;
        sum += counts[i];
    }
    return sum == total;
}

// Each segment takes three points, plus one starting point when the current position does not
// supply it: 6 or 7 points make two segments.
bool WholeBezierSegments(DWORD count, bool fromCurrent) {
    if (fromCurrent) return count >= 3 && count % 3 == 0;
    return count >= 4 && (count - 1) % 3 == 0;
}

// Translates GDI point types to GDI+ path types: a move, a line and a closing line become 0, 1 and
// 0x81. The list is built aside, so the output is empty after a failure.
bool PolyDrawPathTypes(const BYTE* types, DWORD count, std::vector<BYTE>& out) {
    out.clear();
    std::vector<BYTE> converted;
    converted.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE kind = types[i] & BYTE(~PT_CLOSEFIGURE);
        const bool close = (types[i] & PT_CLOSEFIGURE) != 0;
        if (kind == PT_MOVETO && !close) {
            converted.push_back(0);  // a figure start
        } else if (kind == PT_LINETO) {
            converted.push_back(BYTE(1 | (close ? 0x80 : 0)));
        } else if (kind == PT_BEZIERTO) {
            // Three Bezier points in a row; only the last may close the figure.
            if (i + 2 >= count || close) return false;
            for (DWORD k = i + 1; k <= i + 2; ++k)
                if ((types[k] & BYTE(~PT_CLOSEFIGURE)) != PT_BEZIERTO || (k == i + 1 && (types[k] & PT_CLOSEFIGURE)))
                    return false;
            converted.push_back(3);
            converted.push_back(3);
            converted.push_back(BYTE(3 | ((types[i + 2] & PT_CLOSEFIGURE) ? 0x80 : 0)));
            // The loop's own step passes the first of the three points, so two more are skipped
            // here.
            i += 2;
        } else {
            return false;
        }
    }
    out = std::move(converted);
    return true;
}

}  // namespace emfdetail
