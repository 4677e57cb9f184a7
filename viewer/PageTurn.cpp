/*
 * Computes and draws the moving parts of two page-turn animations. A tick function advances the
 * progress, CoverSheetAt or PageTurnAt turns it into polygons and picture corners, and a draw
 * function paints them over the spread already in the back buffer. Both draw functions end in
 * MapIntoPolygon, which samples a picture through the inverse of a parallelogram mapping. No state
 * is kept here between frames: the caller holds the progress and the curl flag.
 */
#include "viewer/PageTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/KGdi.h"

namespace {

// Degrees to radians with pi taken as 3.1415926535.
constexpr double kRadiansPerDegree = 0.017453292519444445;
constexpr int kStep = 30;

// x + 0.5 truncated toward zero (invariant 5).
int Rounded(double x) { return static_cast<int>(x + 0.5); }
int Truncated(double x) { return static_cast<int>(x); }

POINT At(int x, int y) { return POINT{x, y}; }

// A 32-bit top-down copy of a bitmap's pixels.
bool PixelsOf(HDC dc, HBITMAP bitmap, int w, int h, std::vector<std::uint32_t>& out) {
    BITMAPINFO bi = {};
    // The negative height asks for rows from the top down, and 32-bit rows need no padding, so row
    // y starts at y * w in out.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    out.assign(size_t(w) * size_t(h), 0);
    return ::GetDIBits(dc, bitmap, 0, UINT(h), out.data(), &bi, DIB_RGB_COLORS) == h;
}

// Draws the whole picture onto the parallelogram of three corners (upper-left,
// upper-right, lower-left), inside the polygon only: what PlgBlt does with the
// polygon as the clip. Done here pixel by pixel, because Wine's PlgBlt maps a
// rotated parallelogram onto the box between two of its corners.
void MapIntoPolygon(HDC back, const std::vector<POINT>& polygon, HBITMAP picture, const POINT corners[3]) {
    if (!picture || polygon.size() < 3) return;
    BITMAP info = {};
    if (::GetObjectW(picture, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0) return;
    BITMAP target = {};
    HGDIOBJ backBitmap = ::GetCurrentObject(back, OBJ_BITMAP);
    if (!backBitmap || ::GetObjectW(backBitmap, sizeof target, &target) != sizeof target) return;
    KRgn clip(::CreatePolygonRgn(polygon.data(), int(polygon.size()), WINDING));
    RECT box;
    if (clip.IsNull() || ::GetRgnBox(clip.Region(), &box) == NULLREGION) return;
    // Clamped to the back buffer's bitmap, since a curled flap can rise above the printed area.
    box.left = std::max<LONG>(box.left, 0), box.top = std::max<LONG>(box.top, 0);
    box.right = std::min<LONG>(box.right, target.bmWidth), box.bottom = std::min<LONG>(box.bottom, target.bmHeight);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    // The inverse of the mapping: a pixel's place along the upper and the left
    // edge of the parallelogram.
    const double ax = corners[1].x - corners[0].x, ay = corners[1].y - corners[0].y;
    const double bx = corners[2].x - corners[0].x, by = corners[2].y - corners[0].y;
    // Zero when the three corners lie on one line; the mapping then has no inverse and nothing is
    // drawn.
    const double det = ax * by - ay * bx;
    if (bw <= 0 || bh <= 0 || det == 0) return;
    const int w = info.bmWidth, h = info.bmHeight;
    std::vector<std::uint32_t> source;
    KDC work(::CreateCompatibleDC(back));
    if (!work.Dc() || !PixelsOf(work.Dc(), picture, w, h, source)) return;
    // The spread under the polygon's box, changed where the polygon covers it.
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), bw, -bh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    KGdiObject area(::CreateDIBSection(back, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (area.IsNull() || !bits) return;
    KSelectObject select(work.Dc(), area.Object());
    ::BitBlt(work.Dc(), 0, 0, bw, bh, back, box.left, box.top, SRCCOPY);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            const int px = box.left + x, py = box.top + y;
            if (!::PtInRegion(clip.Region(), px, py)) continue;
            const double dx = px + 0.5 - corners[0].x, dy = py + 0.5 - corners[0].y;
            // Solves d = u * a + v * b for the pixel's centre. With corners (0,0), (100,0) and
            // (0,50), pixel (24,9) gives det = 5000, u = 24.5 * 50 / 5000 = 0.245 and v = 100 *
            // 9.5 / 5000 = 0.19; a 150 x 80 picture is then read at column 36, row 15.
            const double u = (dx * by - dy * bx) / det, v = (ax * dy - ay * dx) / det;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            pixels[size_t(y) * bw + x] = source[size_t(v * h) * w + size_t(u * w)];
        }
    }
    ::BitBlt(back, box.left, box.top, bw, bh, work.Dc(), 0, 0, SRCCOPY);
}

}  // namespace

// From 0 the values are 30, 60, 120, 150 and then 180 with ended set; 90 is replaced by 120.
TurnTick NextCoverTurnTick(int degrees) {
    TurnTick tick{degrees + kStep, false};
    if (tick.progress >= 180)
        tick.ended = true;
    else if (tick.progress == 90)
        tick.progress = 120;
    return tick;
}

// For a printed width of 100 the frames are at 30, 60 and 90; the next value, 120, ends the turn.
TurnTick NextPageTurnTick(int pixels, int printedWidth) {
    TurnTick tick{pixels + kStep, false};
    tick.ended = tick.progress >= printedWidth;
    return tick;
}

// The first page beyond the side is the back of the turning sheet, so the page under it is the
// second.
TurnSlot CoverTurnUncoveredSlot(TurnDirection d) {
    return d == kTurnLeftSheet ? kSlotSecondBeyondLeft : kSlotSecondBeyondRight;
}

CoverSheet CoverSheetAt(TurnDirection d, int degrees, const TurnGeometry& g) {
    const int S = g.Spine(), P = g.pageWidth, Q = g.pageHeight, Y0 = g.bookY;
    const bool rising = degrees <= 90;
    // Past 90 degrees the cosine is taken of the mirrored angle, so Rounded gets a positive value
    // and both halves of the swing round alike. With S = 500 and P = 400, the left sheet's outer
    // edge is at 300 for 60 degrees and at 700 for 120.
    const double a = degrees * kRadiansPerDegree, mirrored = (180 - degrees) * kRadiansPerDegree;
    int x1;
    if (d == kTurnLeftSheet)
        x1 = rising ? S - Rounded(P * std::cos(a)) : S + Rounded(P * std::cos(mirrored));
    else
        x1 = rising ? S + Rounded(P * std::cos(a)) : S - Rounded(P * std::cos(mirrored));
    const int y1 = Y0 + Q - Rounded(P * std::sin(a));
    const POINT base = At(S, Y0 + Q), outer = At(x1, y1), outerTop = At(x1, y1 - Q), spineTop = At(S, Y0);
    CoverSheet sheet;
    sheet.outline = {base, outer, outerTop, spineTop, base};
    // Below 90 degrees the sheet shows its own face, above it the back, which
    // is the first page beyond its side.
    const bool front = degrees < 90;
    // The outer edge changes sides of the spine at 90 degrees, so the corner pairs swap there;
    // otherwise the back's picture would be mirrored.
    if (d == kTurnLeftSheet) {
        sheet.face = front ? kSlotLeft : kSlotBeyondLeft;
        sheet.faceCorners =
            front ? std::array<POINT, 3>{outerTop, spineTop, outer} : std::array<POINT, 3>{spineTop, outerTop, base};
    } else {
        sheet.face = front ? kSlotRight : kSlotBeyondRight;
        sheet.faceCorners =
            front ? std::array<POINT, 3>{spineTop, outerTop, base} : std::array<POINT, 3>{outerTop, spineTop, outer};
    }
    return sheet;
}

TurnSlot PageTurnRevealedSlot(TurnDirection d) {
    return d == kTurnLeftSheet ? kSlotSecondBeyondLeft : kSlotSecondBeyondRight;
}

TurnSlot PageTurnBackSlot(TurnDirection d) { return d == kTurnLeftSheet ? kSlotBeyondLeft : kSlotBeyondRight; }

RECT PageTurnRevealedRect(TurnDirection d, bool coverInside, const TurnGeometry& g) {
    if (coverInside) {
        const int x = d == kTurnLeftSheet ? g.bookX : g.Spine();
        return RECT{x, g.bookY, x + g.pageWidth, g.bookY + g.pageHeight};
    }
    const int x = d == kTurnLeftSheet ? g.printedX : g.Spine();
    return RECT{x, g.printedY, x + g.printedWidth, g.printedY + g.printedHeight};
}

PageTurnFrame PageTurnAt(TurnDirection d, int p, bool& curl, const TurnGeometry& g) {
    PageTurnFrame frame;
    const int W = g.printedWidth, H = g.printedHeight, L = g.printedX, T = g.printedY, S = g.Spine();
    if (W <= 0 || H <= 0) return frame;  // nothing to turn (invariant 3)
    // theta is the fold's angle to the bottom edge, going from 45 degrees towards 90 as p nears W;
    // phi = 180 - 2 * theta is the angle at which the folded-over bottom edge rises.
    const double theta = (45.0 + 45.0 * p / W) * kRadiansPerDegree;
    const double phi = (180.0 - 2.0 * (45.0 + 45.0 * p / W)) * kRadiansPerDegree;
    // The fold starts p pixels along the bottom edge: t is how high it meets the outer edge, u how
    // far it moves sideways over the full height H. For W = 300 and H = 400, p = 150 gives t =
    // 362, so the fold still meets the outer edge; p = 180 gives t = 554, so it leaves through the
    // top edge and curl mode starts.
    const double t = p * std::tan(theta), u = H / std::tan(theta);
    // The caller keeps one flag through a turn and starts the next with false, as nothing here
    // clears it.
    if (!curl && t > H) curl = true;
    const int s = d == kTurnLeftSheet ? 1 : -1;
    const int X = d == kTurnLeftSheet ? L : S + W;
    const int F = d == kTurnLeftSheet ? L + p : S + W - p;
    const double c = std::cos(phi), n = std::sin(phi);
    const POINT foot = At(F, T + H), corner = At(X, T + H);
    // The page's lower outer corner mirrored across the fold, still p away from the foot.
    const POINT flapTip = At(F + s * Rounded(p * c), T + H - Rounded(p * n));
    if (!curl) {
        const POINT edge = At(X, T + Truncated(H - t));
        frame.uncovered = {foot, corner, edge};
        frame.flap = {foot, edge, flapTip};
    } else {
        // With p = 180 as above, u is about 130, so v = 50 and the left sheet's fold runs from L +
        // 180 at the bottom to L + 50 at the top.
        const int v = std::abs(Truncated(p - u));
        const int E = d == kTurnLeftSheet ? L + std::abs(Truncated(u - p)) : S + std::abs(Truncated(W - p + u));
        const POINT top = At(E, T);
        frame.uncovered = {foot, corner, At(X, T), top};
        frame.flap = {foot, top, At(E + s * Rounded(v * c), T - Rounded(v * n)), flapTip};
    }
    if (d == kTurnLeftSheet) {
        // The back's picture is a W x H rectangle turned by phi with its lower right corner on
        // flapTip; f and gy give its upper left corner relative to (L, T).
        const int f = p + Rounded(p * c) - Rounded(W * c) - Rounded(H * n);
        const int gy = Rounded(W * n) + H - Rounded(p * n) - Rounded(H * c);
        frame.backCorners = {At(L + f, T + gy), At(L + f + Rounded(W * c), T + gy - Rounded(W * n)),
                             At(L + p + Rounded(p * c) - Rounded(W * c), T + Rounded(W * n) + H - Rounded(p * n))};
    } else {
        // For the right sheet the picture's lower left corner, (S + e, T + h), is flapTip itself.
        const int e = W - Rounded(p * c) - p, h = H - Rounded(p * n);
        const POINT upperLeft = At(S + e + Rounded(H * n), T + h - Rounded(H * c));
        frame.backCorners = {upperLeft, At(upperLeft.x + Rounded(W * c), T + h - Rounded(H * c) + Rounded(W * n)),
                             At(S + e, T + h)};
    }
    return frame;
}

void DrawCoverTurnFrame(HDC back, const CoverSheet& sheet, HBITMAP face) {
    const std::vector<POINT> outline(sheet.outline.begin(), sheet.outline.end());
    MapIntoPolygon(back, outline, face, sheet.faceCorners.data());
}

void DrawPageTurnFrame(HDC back, const PageTurnFrame& frame, HBITMAP revealed, const RECT& revealedRect,
                       HBITMAP backOfSheet) {
    if (revealed && frame.uncovered.size() >= 3) {
        BITMAP info = {};
        // The clip confines the stretched picture to the uncovered polygon. It is removed before
        // MapIntoPolygon, whose copy into the back buffer would be confined by it too.
        KRgn clip(::CreatePolygonRgn(frame.uncovered.data(), int(frame.uncovered.size()), WINDING));
        KDC source(::CreateCompatibleDC(back));
        if (!clip.IsNull() && source.Dc() && ::GetObjectW(revealed, sizeof info, &info) == sizeof info) {
            KSelectObject select(source.Dc(), revealed);
            ::SelectClipRgn(back, clip.Region());
            ::StretchBlt(back, revealedRect.left, revealedRect.top, revealedRect.right - revealedRect.left,
                         revealedRect.bottom - revealedRect.top, source.Dc(), 0, 0, info.bmWidth, info.bmHeight,
                         SRCCOPY);
            ::SelectClipRgn(back, nullptr);
        }
    }
    MapIntoPolygon(back, frame.flap, backOfSheet, frame.backCorners.data());
}
