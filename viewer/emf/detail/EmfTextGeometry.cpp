/*
 * Works out where a text record's glyphs stand and the one affine map that scales, mirrors and
 * turns them. PlaceText turns the reference point and alignment bits into a TextPlace, which
 * BaselineOf and GlyphTransform then read, so it has to run first. GlyphTransform builds its
 * result by chaining steps through Then, taking its reflections from MirrorMatrix. Nothing is
 * shared between calls.
 */
#include "viewer/emf/detail/EmfTextGeometry.h"

#include <cmath>

namespace emfdetail {

// Points are row vectors, so the product is a times b and swapping the arguments changes the
// result. The sum is built in a local, which lets callers write out = Then(out, step).
Affine Then(const Affine& a, const Affine& b) {
    Affine r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return r;
}

bool MirrorMatrix(double px, double py, double qx, double qy, Affine& out) {
    out = Affine();
    const double dx = qx - px, dy = qy - py, d = dx * dx + dy * dy;
    // The negated test also catches NaN, which fails every comparison.
    if (!(d > 0) || !std::isfinite(d)) return false;
    // The offset keeps the line's own points fixed: for the line x = 10, c is -10 and dx becomes
    // 20, so x = 15 lands on 5.
    const double c = py * dx - px * dy;
    out.m11 = 2 * dx * dx / d - 1;
    out.m12 = out.m21 = 2 * dx * dy / d;
    out.m22 = 2 * dy * dy / d - 1;
    out.dx = -2 * dy * c / d;
    out.dy = 2 * dx * c / d;
    return true;
}

TextPlace PlaceText(POINT ref, UINT align, double width, LONG cellHeight, int ascent) {
    TextPlace at;
    at.ref = ref;
    // TA_CENTER contains the TA_RIGHT bit, so the masked value is compared whole, not bit by bit.
    // TA_UPDATECP drops out here.
    at.horizontal = align & (TA_LEFT | TA_RIGHT | TA_CENTER);
    at.vertical = align & (TA_TOP | TA_BOTTOM | TA_BASELINE);
    LONG left = ref.x;
    if (at.horizontal == TA_RIGHT) left = LONG(ref.x - width);
    if (at.horizontal == TA_CENTER) left = LONG(ref.x - width / 2);
    LONG top = ref.y;
    if (at.vertical == TA_BOTTOM) top = ref.y - cellHeight;
    if (at.vertical == TA_BASELINE) top = ref.y - ascent;
    at.box = {left, top, LONG(left + width), top + cellHeight};
    // Kept unrounded, unlike the box: centring a width of 5 on x = 10 gives 7.5 here but a box
    // left of 7.
    at.firstX = double(ref.x);
    if (at.horizontal == TA_RIGHT) at.firstX -= width;
    if (at.horizontal == TA_CENTER) at.firstX -= width * 0.5;
    return at;
}

double BaselineOf(const TextPlace& at, int ascent, int descent) {
    if (at.vertical == TA_TOP) return double(at.ref.y) + ascent;
    if (at.vertical == TA_BOTTOM) return double(at.ref.y) - descent;
    return double(at.ref.y);
}

bool GlyphTransform(const TextPlace& at, int escapement, double mirrorBaseline, float xScale, float yScale,
                    Affine& out) {
    out = Affine();
    const double rx = at.ref.x, ry = at.ref.y;
    // The ratio in the record's own precision: one that overflows it is no ratio.
    const float ratio = xScale != 0 ? std::fabs(yScale) / std::fabs(xScale) : 1.0f;
    if (std::isfinite(ratio) && ratio == 0) return false;
    if (std::isfinite(ratio) && ratio != 1) {
        Affine squeeze;
        squeeze.m11 = ratio;
        // Holds the reference x still: with ratio 2 and rx 100, dx is -100 and 130 goes to 160.
        squeeze.dx = (1 - ratio) * rx;
        out = Then(out, squeeze);
    }
    Affine mirror;
    if (xScale < 0) {
        const double line = at.horizontal == TA_RIGHT    ? double(at.box.right)
                            : at.horizontal == TA_CENTER ? rx
                                                         : double(at.box.left);
        if (MirrorMatrix(line, 0, line, 1, mirror)) out = Then(out, mirror);
    }
    // The ratio used magnitudes only, so the sign of each scale acts solely through its mirror.
    if (yScale < 0) {
        const double line = at.vertical == TA_TOP      ? double(at.box.top)
                            : at.vertical == TA_BOTTOM ? double(at.box.bottom)
                                                       : mirrorBaseline;
        if (MirrorMatrix(0, line, 1, line, mirror)) out = Then(out, mirror);
    }
    if (escapement != 0) {
        // GDI+'s rotation by -e/10 degrees: clockwise on the page for a
        // positive angle, so the escapement turns the text counter-clockwise.
        const double t = -double(escapement) * 0.1 * 3.14159265358979323846 / 180;
        Affine turn;
        turn.m11 = std::cos(t), turn.m12 = std::sin(t);
        turn.m21 = -std::sin(t), turn.m22 = std::cos(t);
        // The offset pins the reference point. At (100, 50) with escapement 900, (120, 50) goes to
        // (100, 30). Turning comes last, since the earlier steps work along the unturned axes.
        turn.dx = rx - (turn.m11 * rx + turn.m21 * ry);
        turn.dy = ry - (turn.m12 * rx + turn.m22 * ry);
        out = Then(out, turn);
    }
    return true;
}

}  // namespace emfdetail
