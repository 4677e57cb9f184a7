#pragma once
// The arithmetic of the renderer's figures, apart from any drawing surface:
// the angles of an arc record, the points where a chord meets its ellipse, the
// groups of polygons filled together in alternate mode, and the checks of the
// counts and point types a figure record carries.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace emfdetail {

// An arc's start angle and sweep in degrees, clockwise on the page as GDI+
// takes them.
struct ArcAngles {
    double start = 0;
    double sweep = 0;
};

// The angles of an ARC, CHORD, PIE or ARCTO record: from the box's centre (in
// whole units) towards the start and end points, the sweep turned the way
// the arc direction says (AD_CLOCKWISE: positive, otherwise negative, a full
// turn when the two rays coincide).
ArcAngles ArcAnglesOf(const RECTL& box, const POINTL& start, const POINTL& end, int arcDirection);

// The point of the box's ellipse at the polar angle (degrees, clockwise on the
// page), truncated to whole units. False for a box of no width or height,
// whose ellipse has no such point.
bool ChordEndPoint(const RECTL& box, double angle, POINT& out);

// The point lists that alternate filling of several polygons fills, one list
// a group: each polygon closed (its first point repeated when the last differs
// from it), polygons joining the group while their bounding box strictly
// overlaps the group's, and every polygon followed by the group's first point
// so that the joining segments cancel. Counts of 0 are passed over; the
// counts must not pass the total.
std::vector<std::vector<POINT>> AlternateFillGroups(const POINT* points, DWORD total, const DWORD* counts,
                                                    DWORD polygons);

// Whether the runs of a poly-poly record fill the point total exactly, each
// run of at least the given number of points.
bool PolyCountsAddUp(const DWORD* counts, DWORD runs, DWORD total, DWORD minimumPerRun);

// Whether a Bezier record's point count makes whole segments: 1 + 3n points
// (n at least 1), or 3n after the current position.
bool WholeBezierSegments(DWORD count, bool fromCurrent);

// GDI's point types of a POLYDRAW as GDI+ path point types. False, with
// nothing given, when a type is not one GDI defines (PT_MOVETO, PT_LINETO or
// PT_BEZIERTO, the last two with or without PT_CLOSEFIGURE) or a Bezier run is
// not made of whole segments of three points.
bool PolyDrawPathTypes(const BYTE* types, DWORD count, std::vector<BYTE>& out);

}  // namespace emfdetail
