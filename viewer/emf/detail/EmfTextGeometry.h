#pragma once
// The arithmetic of a text record, apart from any drawing surface: where its
// box, baseline and glyphs stand for the text alignment, and the transform of
// its glyphs for the font's escapement and the record's scales.
#include <windows.h>

namespace emfdetail {

// An affine map in GDI+'s order: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    void Apply(double x, double y, double& outX, double& outY) const {
        outX = m11 * x + m21 * y + dx;
        outY = m12 * x + m22 * y + dy;
    }
};

// The map that applies first, then next.
Affine Then(const Affine& first, const Affine& next);

// The mirror about the line through p and q; false (and the identity) when
// the two points coincide and there is no line.
bool MirrorMatrix(double px, double py, double qx, double qy, Affine& out);

// Where a text stands: its reference point, its box (the text's width by the
// last character's height), the first glyph's x and the alignment bits.
struct TextPlace {
    POINT ref = {0, 0};
    RECT box = {0, 0, 0, 0};
    double firstX = 0;
    UINT horizontal = 0, vertical = 0;
};
TextPlace PlaceText(POINT ref, UINT align, double width, LONG cellHeight, int ascent);

// The glyphs' baseline: the reference y plus the ascent for TA_TOP, less the
// descent for TA_BOTTOM, the reference y itself for TA_BASELINE.
double BaselineOf(const TextPlace& at, int ascent, int descent);

// The glyphs' own transform, applied before the page's: scaled horizontally
// by |yScale| / |xScale| about the reference x, mirrored about the box's
// vertical edge (or the reference point's line) for a negative xScale, about
// its top, bottom or the given baseline for a negative yScale, then turned by
// the escapement (tenths of a degree, counter-clockwise) about the reference
// point. An xScale of 0 or a ratio that is not finite scales nothing. False
// when the glyphs would be squeezed to nothing (a yScale of 0): such a text
// draws nothing.
bool GlyphTransform(const TextPlace& at, int escapement, double mirrorBaseline, float xScale, float yScale,
                    Affine& out);

}  // namespace emfdetail
