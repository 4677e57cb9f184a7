// Text: every glyph placed by the advances the page measured, drawn with
// GdipDrawDriverString so that GDI+ does no layout of its own.
#include <cmath>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"
#include "viewer/emf/detail/EmfTextGeometry.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

// A COLORREF keeps red in its lowest byte while GDI+ wants it above green and blue, so the
// channels are swapped and full alpha is added: pure red, 0x000000FF, becomes 0xFFFF0000.
ARGB Opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The system's GDI+ renders every glyph as a bitmap of its full size before
// clipping it, and a damaged font record can ask for glyphs tens of thousands
// of pixels high (the process then swells until it ends). No page shows a
// glyph taller than this many device pixels; larger glyphs are not drawn.
constexpr REAL kMaxGlyphPixels = 4096;

// The glyphs' transform as a GDI+ matrix; false when the text is squeezed to
// nothing or no matrix can be made.
bool GlyphMatrix(OwnedMatrix& m, const TextPlace& at, int escapement, double baseline, float xScale, float yScale) {
    Affine a;
    if (!GlyphTransform(at, escapement, baseline, xScale, yScale, a)) return false;
    return gp::GdipCreateMatrix2(REAL(a.m11), REAL(a.m12), REAL(a.m21), REAL(a.m22), REAL(a.dx), REAL(a.dy), m.Out()) ==
           Ok;
}

}  // namespace

// Sends two vectors one em long, across and down, through the current world transform and measures
// what comes out. The answer holds only for the transform in force, so the glyphs' own matrix must
// already be multiplied in. An em of 100 under a scale of 50 gives 5000 and is refused. A missing
// font or a failed call also answers false, and the text is then left out.
bool EmfPageRenderer::GlyphsWithinReach(const RendererFont& font) {
    REAL em = 0;
    if (!font.font || gp::GdipGetFontSize(font.font.Get(), &em) != Ok) return false;
    PointF sides[2] = {PointF(em, 0), PointF(0, em)};
    OwnedMatrix world;
    if (gp::GdipCreateMatrix(world.Out()) != Ok ||
        gp::GdipGetWorldTransform(m_surface.graphics.Get(), world.Get()) != Ok ||
        gp::GdipVectorTransformMatrixPoints(world.Get(), sides, 2) != Ok)
        return false;
    // Written as a negated "within the limit" so that a length that is not a number is refused
    // too.
    for (const PointF& side : sides)
        if (!(std::hypot(side.X, side.Y) <= kMaxGlyphPixels)) return false;
    return true;
}

// The corners pass through the current world transform, so a background filled after the glyphs'
// matrix is set turns and scales with the text. A null, empty or reversed rectangle paints
// nothing.
void EmfPageRenderer::FillOpaqueRect(const RECT* rect) {
    if (!SurfaceReady() || !rect || rect->left >= rect->right || rect->top >= rect->bottom) return;
    const Point corners[4] = {Point(rect->left, rect->top), Point(rect->right, rect->top),
                              Point(rect->right, rect->bottom), Point(rect->left, rect->bottom)};
    OwnedGpBrush fill;
    if (gp::GdipCreateSolidFill(Opaque(m_bkColour), reinterpret_cast<GpSolidFill**>(fill.Out())) != Ok) return;
    Check(gp::GdipFillPolygonI(m_surface.graphics.Get(), fill.Get(), corners, 4, FillModeAlternate));
}

// The order of work matters: narrow the clip, multiply in the glyphs' transform, paint the
// background, then the glyphs, then their lines, and finally put transform and clip back. The
// count test at the top is what lets the later code read the first and last elements without
// checking again.
void EmfPageRenderer::OnExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, int count,
                                   const int* advances, float xScale, float yScale) {
    if (!SurfaceReady() || count <= 0 || !text || !advances) return;
    // With a path open the text becomes outlines and nothing is painted. The rectangle is not
    // handed on, so clipping and background filling play no part there.
    if (PathOpen()) {
        AddTextToPath(x, y, options, text, count, advances, xScale, yScale);
        return;
    }
    GpGraphics* g = m_surface.graphics.Get();
    const RendererFont* font = m_fontRef.get();
    const POINT ref = (m_textAlign & TA_UPDATECP) ? m_position : POINT{x, y};
    // Without the lookup flag GDI+ takes the 16-bit units as glyph indices and not as characters.
    const INT driverFlags = (options & ETO_GLYPH_INDEX) ? 0 : DriverStringOptionsCmapLookup;

    // Only the final unit is measured: its height serves as the line height and its width later
    // moves the current position. Both stay zero if the call fails.
    SIZE last = {0, 0};
    ::GetTextExtentPoint32W(m_target, text + count - 1, 1, &last);
    const LONG ch = last.cy, cw = last.cx;
    double width = 0;
    for (int i = 0; i < count; ++i) width += advances[i];
    const int ascent = font ? font->ascent : 0, descent = font ? font->descent : 0;
    const TextPlace at = PlaceText(ref, m_textAlign, width, ch, ascent);
    const UINT vertical = at.vertical;
    const RECT box = at.box;
    const REAL baseline = REAL(BaselineOf(at, ascent, descent));
    std::vector<PointF> positions(static_cast<size_t>(count));
    // The pen position is summed in double and narrowed for each glyph, so rounding does not build
    // up along the line. A first x of 10 with advances 5, 7 and 6 gives glyphs at 10, 15 and 22
    // and a width of 18.
    double step = at.firstX;
    for (int i = 0; i < count; ++i) {
        positions[size_t(i)] = PointF(REAL(step), baseline);
        step += advances[i];
    }

    OwnedGpRegion savedClip;
    const bool clipped = (options & ETO_CLIPPED) && rect;
    // The clip is narrowed only once the earlier one has been saved, as otherwise nothing could
    // put it back. This also comes before the glyphs' transform is applied, so the rectangle does
    // not turn with the text.
    if (clipped && gp::GdipCreateRegion(savedClip.Out()) == Ok && gp::GdipGetClip(g, savedClip.Get()) == Ok) {
        const RECTL r = {rect->left, rect->top, rect->right, rect->bottom};
        OnIntersectClipRect(&r);
    }
    OwnedMatrix savedTransform;
    bool transformed = false;
    auto saveTransform = [&]() {
        if (transformed) return;
        if (gp::GdipCreateMatrix(savedTransform.Out()) == Ok) gp::GdipGetWorldTransform(g, savedTransform.Get());
        transformed = true;
    };
    // A text squeezed to nothing draws nothing, not even its background.
    OwnedMatrix glyphs;
    if (!GlyphMatrix(glyphs, at, font ? font->escapement : 0, double(box.top) + ascent, xScale, yScale)) {
        // Only the clip needs putting back here, because the world transform has not been touched
        // yet.
        if (clipped && savedClip) Check(gp::GdipSetClipRegion(g, savedClip.Get(), CombineModeReplace));
        return;
    }
    // Starts as TRUE so that a failed query leaves the world transform alone.
    BOOL identity = TRUE;
    if (glyphs) gp::GdipIsMatrixIdentity(glyphs.Get(), &identity);
    if (glyphs && !identity) {
        saveTransform();
        // Prepending makes the glyphs' matrix act first and the page's transform after it.
        // Background, glyphs and lines can then all use the same unturned coordinates.
        Check(gp::GdipMultiplyWorldTransform(g, glyphs.Get(), MatrixOrderPrepend));
    }

    // The background must go down before the ink or it would cover the glyphs. Without a usable
    // rectangle the box worked out from the text's own measurements is filled.
    if ((options & ETO_OPAQUE) || m_bkMode == OPAQUE) {
        const bool empty = !rect || rect->left >= rect->right || rect->top >= rect->bottom;
        FillOpaqueRect(empty ? &box : rect);
    }
    OwnedGpBrush ink;
    if (font && font->font && GlyphsWithinReach(*font) &&
        gp::GdipCreateSolidFill(Opaque(m_textColour), reinterpret_cast<GpSolidFill**>(ink.Out())) == Ok) {
        static_assert(sizeof(wchar_t) == sizeof(UINT16), "GDI+ takes UTF-16 units");
        // The glyphs' transform is already part of the world transform, so the driver call gets an
        // identity matrix; passing the glyphs' matrix again would apply it twice.
        OwnedMatrix none;
        gp::GdipCreateMatrix(none.Out());
        Check(gp::GdipDrawDriverString(g, reinterpret_cast<const UINT16*>(text), count, font->font.Get(), ink.Get(),
                                       positions.data(), driverFlags, none.Get()));
    }
    if (font && font->decorations) {
        OUTLINETEXTMETRICA otm = {};
        otm.otmSize = sizeof otm;
        // Fails for a font without outline metrics, and such text gets no lines.
        if (::GetOutlineTextMetricsA(m_target, sizeof otm, &otm)) {
            const REAL x0 = positions[0].X, y0 = positions[0].Y, x1 = REAL(x0 + width);
            auto line = [&](int position, UINT size) {
                OwnedGpPen pen;
                if (gp::GdipCreatePen1(Opaque(m_textColour), REAL(size), UnitWorld, pen.Out()) != Ok) return;
                // Positions are measured upwards from the baseline while y runs down, hence the
                // subtraction. The pen is centred on its path, so half the thickness is added:
                // baseline 100, position -3 and size 2 give y 104, a line covering 103 to 105.
                const REAL ly = y0 - REAL(position) + REAL(int(size) / 2);
                Check(gp::GdipDrawLine(g, pen.Get(), x0, ly, x1, ly));
            };
            if (font->decorations & 1) line(otm.otmsUnderscorePosition, otm.otmsUnderscoreSize);
            if (font->decorations & 2) line(otm.otmsStrikeoutPosition, otm.otmsStrikeoutSize);
        }
    }
    if (m_textAlign & TA_UPDATECP) {
        // Works back from the baseline to the edge the text is aligned by, so that the next text
        // starts from the same reference. For top alignment, a baseline of 120 and an ascent of 20
        // give 100.
        LONG ny = LONG(baseline);
        if (vertical == TA_TOP) ny -= ascent;
        if (vertical == TA_BOTTOM) ny += descent;
        m_position = {LONG(positions[size_t(count - 1)].X) + cw, ny};
    }
    // The transform goes back before the clip because GDI+ reads a clip region through the world
    // transform in force.
    if (transformed && savedTransform) Check(gp::GdipSetWorldTransform(g, savedTransform.Get()));
    if (clipped && savedClip) Check(gp::GdipSetClipRegion(g, savedClip.Get(), CombineModeReplace));
}

// Adds each character as a string of its own, so that the spacing comes from the advances and not
// from GDI+ layout. The caller must have found a path open, since the path is used here without a
// test.
void EmfPageRenderer::AddTextToPath(int x, int y, UINT options, const wchar_t* text, int count, const int* advances,
                                    float xScale, float yScale) {
    const RendererFont* font = m_fontRef.get();
    GpPath* open = m_pathRef->path.Get();
    if (!font || !font->font) return;
    // Glyph indices name no characters a path could be given.
    if (options & ETO_GLYPH_INDEX) return;
    const POINT ref = (m_textAlign & TA_UPDATECP) ? m_position : POINT{x, y};
    OwnedMatrix none;
    gp::GdipCreateMatrix(none.Out());
    RectF last;
    const PointF origin(0, 0);
    if (gp::GdipMeasureDriverString(m_surface.graphics.Get(), reinterpret_cast<const UINT16*>(text + count - 1), 1,
                                    font->font.Get(), &origin, DriverStringOptionsCmapLookup, none.Get(), &last) != Ok)
        last = RectF();
    double width = 0;
    for (int i = 0; i < count; ++i) width += advances[i];
    const TextPlace at = PlaceText(ref, m_textAlign, width, LONG(last.Height), font->ascent);
    // Strings are placed by the top of their cell, so the reference is moved up to it. With y 100,
    // ascent 20 and descent 5, the top is 100 for top, 80 for baseline and 75 for bottom
    // alignment.
    REAL top = REAL(ref.y);
    if (at.vertical == TA_BOTTOM) top = REAL(ref.y - font->descent - font->ascent);
    if (at.vertical == TA_BASELINE) top = REAL(ref.y - font->ascent);

    OwnedFontFamily family;
    INT style = FontStyleRegular;
    REAL em = 0;
    if (gp::GdipGetFamily(font->font.Get(), family.Out()) != Ok ||
        gp::GdipGetFontStyle(font->font.Get(), &style) != Ok || gp::GdipGetFontSize(font->font.Get(), &em) != Ok)
        return;
    if (font->decorations & 1) style |= FontStyleUnderline;
    if (font->decorations & 2) style |= FontStyleStrikeout;

    Affine transform;
    if (!GlyphTransform(at, font->escapement, double(ref.y), xScale, yScale, transform)) return;
    const bool plain = transform.IsIdentity();
    OwnedGpPath separate;
    // Turned or scaled text is built in its own path, because transforming the open path would
    // also move the figures already in it.
    if (!plain && gp::GdipCreatePath(CurrentFillMode(), separate.Out()) != Ok) return;
    GpPath* into = plain ? open : separate.Get();
    // A cell of no size sets no bounds: the glyph neither wraps nor is cut.
    OwnedStringFormat format;
    if (gp::GdipCreateStringFormat(StringFormatFlagsNoWrap | StringFormatFlagsNoClip, LANG_NEUTRAL, format.Out()) != Ok)
        return;
    double cellX = at.firstX - font->leading;
    // Keeps the start of the last cell, since cellX has moved one advance past it when the loop
    // ends.
    REAL lastX = REAL(cellX);
    for (int i = 0; i < count; ++i) {
        const RectF cell(REAL(cellX), top, 0, 0);
        Check(gp::GdipAddPathString(into, text + i, 1, family.Get(), style, em, &cell, format.Get()));
        lastX = REAL(cellX);
        cellX += advances[i];
    }
    if (!plain) {
        OwnedMatrix glyphs;
        if (!GlyphMatrix(glyphs, at, font->escapement, double(ref.y), xScale, yScale)) return;
        gp::GdipTransformPath(separate.Get(), glyphs.Get());
        // FALSE keeps the first added figure from being joined by a line to the last one in the
        // open path.
        Check(gp::GdipAddPathPath(open, separate.Get(), FALSE));
    }
    if (m_textAlign & TA_UPDATECP) m_position = {LONG(lastX) + LONG(last.Width), ref.y};
}
