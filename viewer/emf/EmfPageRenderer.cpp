/*
 * Keeps a GDI+ surface in step with the drawing state of a metafile page. BeginPage binds the
 * surface to the target DC and copies the DC's modes, colours, mapping and selected objects into
 * members; after that the On... handlers change those members and, where GDI+ must know at once,
 * push the result into the world transform or remake the brush. Changes to origins, extents and
 * map mode meet in UpdatePageTransform, which turns the four mapping values into one matrix.
 * OnSaveDC and OnRestoreDC stack the members together with the GDI+ graphics state, so the two
 * halves move as one. BeginPage has to run first, because the mapping handlers read device sizes
 * from the target it stores.
 */
#include "viewer/emf/EmfPageRenderer.h"

#include <cmath>
#include <cstdint>

#include "viewer/emf/detail/EmfFontCollection.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

// Integer steps of the mapping formulas, done wide so that values read from a
// page cannot overflow; a zero divisor makes the result unusable.
bool DivideInto(std::int64_t numerator, std::int64_t divisor, std::int64_t& out) {
    if (divisor == 0) return false;
    out = numerator / divisor;
    return true;
}

// Products of page values saturate instead of overflowing.
std::int64_t MulSat(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    // The largest magnitude a may have for this b. With b = 4 it is about 2.3e18, so a = 3e18
    // saturates before the multiplication could overflow.
    const std::int64_t limit = INT64_MAX / (b < 0 ? -b : b);
    // The negative end stops at INT64_MIN + 1, so a saturated result can still be negated or
    // divided by -1 without overflow. The isotropic formulas do negate the quotient they get from
    // it.
    if ((a < 0 ? -a : a) > limit) return ((a < 0) != (b < 0)) ? INT64_MIN + 1 : INT64_MAX;
    return a * b;
}

// Brings a wide result back into the 32-bit extent fields: 3000000000 becomes 2147483647 instead
// of wrapping to a negative extent, which would mirror the page.
int Clamp32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

}  // namespace

// The base matrix starts as the identity and is what UpdatePageTransform clones. The Acquire here
// is paired with the Release in the destructor.
EmfPageRenderer::EmfPageRenderer() {
    gp::GdipCreateMatrix(m_baseMatrix.Out());
    ViewerFontCollection::Acquire();
}

EmfPageRenderer::~EmfPageRenderer() {
    // Saved levels hold graphics states of the surface: drop them first.
    m_saved.clear();
    m_surface.graphics.Reset();
    m_imageAttributes.Reset();
    m_penRef.reset();
    m_brushRef.reset();
    m_fontRef.reset();
    m_pathRef.reset();
    // Last, once the current font and those of the saved levels have been let go, so this renderer
    // drops its hold on the collection after its holds on fonts.
    ViewerFontCollection::Release();
}

// Remembers failures only: a later success does not hide an earlier error, and of several errors
// the latest stays. The status is passed through so that a call can be wrapped and tested in one
// expression.
GpStatus EmfPageRenderer::Check(GpStatus status) {
    if (status != Ok) m_surface.lastStatus = status;
    return status;
}

bool EmfPageRenderer::AttachDC(HDC dc) {
    m_surface.graphics.Reset();
    // Assigned directly and not through Check, so a successful attach also clears an error left
    // from before.
    m_surface.lastStatus = gp::GdipCreateFromHDC(dc, m_surface.graphics.Out());
    return static_cast<bool>(m_surface.graphics);
}

GpGraphics* EmfPageRenderer::Graphics() { return m_surface.graphics.Get(); }

// GDI+ treats the graphics as busy from GdipGetDC until the DC is given back, so each non-null
// result needs a ReleaseSurfaceDC before the next GDI+ drawing call. Null means there is no
// surface or GDI+ refused.
HDC EmfPageRenderer::SurfaceDC() {
    if (!m_surface.graphics) return nullptr;
    HDC dc = nullptr;
    if (Check(gp::GdipGetDC(m_surface.graphics.Get(), &dc)) != Ok) return nullptr;
    return dc;
}

void EmfPageRenderer::ReleaseSurfaceDC(HDC dc) {
    if (m_surface.graphics && dc) Check(gp::GdipReleaseDC(m_surface.graphics.Get(), dc));
}

// Turns a page colour into the one to draw with. The mask drops the palette flags in the high
// byte. White counts as paper only while the low four bits of the paper mode are non-zero; the
// test looks at the colour before inversion. With paper 0xE0F0FF, white gives 0xE0F0FF, or
// 0x1F0F00 when inverted, while black under inversion gives plain 0xFFFFFF.
COLORREF EmfPageRenderer::MapColor(COLORREF colour) const {
    const COLORREF c = colour & 0xFFFFFF;
    if ((m_paperMode & 0xF) != 0 && c == 0xFFFFFF) {
        const COLORREF paper = m_paperColour & 0xFFFFFF;
        return m_invertColours ? (~paper & 0xFFFFFF) : paper;
    }
    return m_invertColours ? (~c & 0xFFFFFF) : c;
}

// On false the output is untouched. GDI+ lists the matrix elements in the same order as the XFORM
// fields, so they copy straight across.
bool EmfPageRenderer::SurfaceTransform(XFORM& out) const {
    if (!m_surface.graphics) return false;
    OwnedMatrix m;
    if (gp::GdipCreateMatrix(m.Out()) != Ok) return false;
    if (gp::GdipGetWorldTransform(m_surface.graphics.Get(), m.Get()) != Ok) return false;
    REAL e[6];
    if (gp::GdipGetMatrixElements(m.Get(), e) != Ok) return false;
    out = {e[0], e[1], e[2], e[3], e[4], e[5]};
    return true;
}

// True says only that the output holds a matrix. Without a surface that is the identity, and a
// world matrix that has no inverse is handed back as it is.
bool EmfPageRenderer::InverseTransform(OwnedMatrix& out) {
    if (gp::GdipCreateMatrix(out.Out()) != Ok) return false;
    if (m_surface.graphics) gp::GdipGetWorldTransform(m_surface.graphics.Get(), out.Get());
    BOOL invertible = FALSE;
    gp::GdipIsMatrixInvertible(out.Get(), &invertible);
    if (invertible) gp::GdipInvertMatrix(out.Get());
    return true;
}

void EmfPageRenderer::MapThroughInverse(PointF* points, int count) {
    OwnedMatrix inverse;
    if (InverseTransform(inverse)) gp::GdipTransformMatrixPoints(inverse.Get(), points, count);
}

// Order matters here: the bounds are read first, then the surface is made, then the DC's state is
// copied, and only then are the pen, brush and font taken over. On a false return from a failed
// attach, m_failed is set too.
bool EmfPageRenderer::BeginPage(HDC target) {
    m_target = target;
    // The drawable rectangle in logical units: the meta region where the DC has
    // one, else its clip box.
    RECT box = {0, 0, 0, 0};
    OwnedRegion scratch(::CreateRectRgn(0, 0, 0, 0));
    // GetMetaRgn answers 1 only when the DC has a meta region; otherwise the clip box is used.
    if (scratch && ::GetMetaRgn(target, scratch.Get()) == 1 && ::GetRgnBox(scratch.Get(), &box) != ERROR) {
        // Region boxes are in device units, while GetClipBox already answers in logical ones, so
        // only this branch converts.
        POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
        ::DPtoLP(target, corners, 2);
        box = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    } else if (::GetClipBox(target, &box) == ERROR) {
        box = {0, 0, 0, 0};
    }
    // A mapping with a negative extent, such as one whose y axis points up, turns the box over;
    // later code can rely on left <= right and top <= bottom.
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.top > box.bottom) std::swap(box.top, box.bottom);
    // A box without area, also the result of a failed query, is replaced by a very wide one, so
    // the page is not clipped to nothing.
    if (box.left == box.right || box.top == box.bottom) box = {-32767, -32767, 32767, 32767};
    m_bounds = box;

    if (!AttachDC(target)) {
        m_failed = true;
        return false;
    }

    m_mapMode = ::GetMapMode(target);
    m_bkMode = ::GetBkMode(target);
    m_polyFillMode = ::GetPolyFillMode(target);
    m_stretchMode = ::GetStretchBltMode(target);
    m_textAlign = ::GetTextAlign(target);
    m_rop2 = ::GetROP2(target);
    m_bkColour = ::GetBkColor(target) & 0xFFFFFF;
    m_textColour = ::GetTextColor(target) & 0xFFFFFF;
    if (m_invertColours) m_textColour = ~m_textColour & 0xFFFFFF;
    m_arcDirection = ::GetArcDirection(target);
    BITMAP bm = {};
    HGDIOBJ selected = ::GetCurrentObject(target, OBJ_BITMAP);
    // True when the DC draws on a bitmap of one plane with one bit per pixel.
    m_monochrome = selected && ::GetObjectA(selected, sizeof bm, &bm) && bm.bmPlanes == 1 && bm.bmBitsPixel == 1;
    FLOAT limit = 10.0f;
    if (::GetMiterLimit(target, &limit)) m_miterLimit = limit;
    ::GetWindowExtEx(target, &m_windowExt);
    ::GetViewportExtEx(target, &m_viewportExt);
    ::GetWindowOrgEx(target, &m_windowOrg);
    ::GetViewportOrgEx(target, &m_viewportOrg);
    // Each extent serves as a divisor or a scale factor, so a single zero makes the mapping
    // unusable.
    m_mappingUsable = m_windowExt.cx && m_windowExt.cy && m_viewportExt.cx && m_viewportExt.cy;

    ClipToBounds(CombineModeReplace);

    GpGraphics* g = m_surface.graphics.Get();
    Check(gp::GdipSetTextRenderingHint(g, static_cast<TextRenderingHint>(m_textRenderingHint)));
    Check(gp::GdipSetTextContrast(g, m_textContrast));
    Check(gp::GdipSetSmoothingMode(g, static_cast<SmoothingMode>(m_smoothingMode)));
    Check(gp::GdipSetInterpolationMode(g, static_cast<InterpolationMode>(m_interpolationMode)));
    Check(gp::GdipSetPixelOffsetMode(g, static_cast<PixelOffsetMode>(m_pixelOffsetMode)));

    // Paper colour: white in the page stands for the paper.
    const COLORREF paper = m_paperColour & 0xFFFFFF;
    // The two halves of the paper mode are read separately. Without inversion, image white is
    // remapped only if the low four bits are exactly 2; with inversion, any non-zero value in the
    // next four bits will do. So 0x02 remaps a normal page, 0x10 an inverted one, and 0x01
    // neither.
    const bool remap = m_invertColours ? ((m_paperMode >> 4) & 0xF) != 0 : (m_paperMode & 0xF) == 2;
    if (remap && paper != 0xFFFFFF) {
        if (gp::GdipCreateImageAttributes(m_imageAttributes.Out()) == Ok) {
            ColorMap map;
            map.oldColor = Color(0xFFFFFFFF);
            // COLORREF keeps red in the low byte and GDI+ ARGB keeps blue there, so the channels
            // are swapped: paper 0xCCF2FF becomes 0xFFFFF2CC with full alpha.
            map.newColor = Color(0xFF000000 | (GetRValue(paper) << 16) | (GetGValue(paper) << 8) | GetBValue(paper));
            gp::GdipSetImageAttributesRemapTable(m_imageAttributes.Get(), ColorAdjustTypeDefault, TRUE, 1, &map);
        }
        // The same result MapColor gives for white, applied here because the background colour was
        // read straight from the DC.
        if (m_bkColour == 0xFFFFFF) m_bkColour = m_invertColours ? (~paper & 0xFFFFFF) : paper;
    }
    if (m_usePageUnit) {
        Check(gp::GdipSetPageUnit(g, UnitPixel));
        Check(gp::GdipSetPageScale(g, m_pageScale));
    }

    // A page may draw before it selects anything, so the DC's current objects are taken over. This
    // follows the colour setup because a brush can depend on the text and background colours.
    if (HGDIOBJ pen = ::GetCurrentObject(target, OBJ_PEN)) SelectPen(pen);
    if (HGDIOBJ brush = ::GetCurrentObject(target, OBJ_BRUSH)) SelectBrush(brush);
    if (HGDIOBJ font = ::GetCurrentObject(target, OBJ_FONT)) SelectFont(font);

    if (m_fillBackground) {
        PointF corners[2] = {PointF(REAL(m_bounds.left), REAL(m_bounds.top)),
                             PointF(REAL(m_bounds.right), REAL(m_bounds.bottom))};
        // The bounds are taken back through the world transform, so that the fill, which GDI+
        // transforms again, lands on them.
        MapThroughInverse(corners, 2);
        OwnedGpBrush fill;
        const COLORREF c = m_bkColour;
        if (gp::GdipCreateSolidFill(0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c),
                                    reinterpret_cast<GpSolidFill**>(fill.Out())) == Ok) {
            // The inverse can flip an axis, hence the minimum and the absolute width. One unit is
            // added on each side so that rounding leaves no bare edge: corners at 0 and 100 give x
            // = -1 and width 102.
            const REAL x = std::min(corners[0].X, corners[1].X) - 1, y = std::min(corners[0].Y, corners[1].Y) - 1;
            Check(gp::GdipFillRectangle(g, fill.Get(), x, y, std::fabs(corners[1].X - corners[0].X) + 2,
                                        std::fabs(corners[1].Y - corners[0].Y) + 2));
        }
    }
    // The result covers every checked call since the attach. The status is then cleared so that
    // records start without an inherited error.
    const bool ok = m_surface.lastStatus == Ok;
    m_surface.lastStatus = Ok;
    return ok;
}

// A GDI+ hatch brush has its background fixed at creation, so a change of mode means a new brush
// with the same style and colours. TRANSPARENT gives the background alpha 0: 0xFFFFFFFF becomes
// 0x00FFFFFF and the gaps show what lies beneath. Other brush types are left alone.
void EmfPageRenderer::OnSetBkMode(int mode) {
    m_bkMode = mode;
    if (!m_brushRef || !m_brushRef->brush) return;
    BrushType type;
    if (gp::GdipGetBrushType(m_brushRef->brush.Get(), &type) != Ok || type != BrushTypeHatchFill) return;
    auto* hatch = reinterpret_cast<GpHatch*>(m_brushRef->brush.Get());
    HatchStyle style;
    ARGB fore = 0, back = 0;
    gp::GdipGetHatchStyle(hatch, &style);
    gp::GdipGetHatchForegroundColor(hatch, &fore);
    gp::GdipGetHatchBackgroundColor(hatch, &back);
    back = (back & 0xFFFFFF) | (mode == TRANSPARENT ? 0 : 0xFF000000);
    auto remade = std::make_shared<RendererBrush>();
    if (gp::GdipCreateHatchBrush(style, fore, back, reinterpret_cast<GpHatch**>(remade->brush.Out())) != Ok) return;
    // The origin goes along so that a later colour change can still rebuild the brush. The old
    // brush is replaced, not altered, because saved levels may share it.
    remade->origin = m_brushRef->origin;
    m_brushRef = std::move(remade);
}

void EmfPageRenderer::OnSetBkColor(COLORREF colour) {
    m_bkColour = MapColor(colour);
    // GDI looks up these colours when it paints, but a GDI+ brush has them built in. A brush that
    // depends on them is therefore made again from its source object, which must still exist.
    if (m_brushRef && m_brushRef->origin.dependsOnColours) SelectBrush(m_brushRef->origin.source);
}

void EmfPageRenderer::OnSetTextColor(COLORREF colour) {
    m_textColour = MapColor(colour);
    if (m_brushRef && m_brushRef->origin.dependsOnColours) SelectBrush(m_brushRef->origin.source);
}

// A move drops a path that has already ended. In a path still open it starts a new figure, so that
// the next segment is not joined to the previous one.
void EmfPageRenderer::OnMoveTo(const POINTL* point) {
    if (m_pathRef) {
        if (m_pathRef->ended)
            m_pathRef.reset();
        else if (m_pathRef->path)
            gp::GdipStartPathFigure(m_pathRef->path.Get());
    }
    m_position = {point->x, point->y};
}

// Pushes one level. Pen, brush, font and path are shared with the level, not copied; the modes,
// colours and mapping are copied by value.
void EmfPageRenderer::OnSaveDC() {
    auto saved = std::make_unique<SavedRendererState>();
    saved->pen = m_penRef;
    saved->brush = m_brushRef;
    saved->font = m_fontRef;
    saved->path = m_pathRef;
    saved->position = m_position;
    // Holds what GDI+ keeps itself, such as the world transform and the clip, which the copied
    // members cannot bring back.
    if (m_surface.graphics) Check(gp::GdipSaveGraphics(m_surface.graphics.Get(), &saved->graphicsState));
    saved->mapMode = m_mapMode;
    saved->bkMode = m_bkMode;
    saved->polyFillMode = m_polyFillMode;
    saved->stretchMode = m_stretchMode;
    saved->textAlign = m_textAlign;
    saved->rop2 = m_rop2;
    saved->bkColour = m_bkColour;
    saved->textColour = m_textColour;
    saved->arcDirection = m_arcDirection;
    saved->miterLimit = m_miterLimit;
    saved->windowExt = m_windowExt;
    saved->viewportExt = m_viewportExt;
    saved->windowOrg = m_windowOrg;
    saved->viewportOrg = m_viewportOrg;
    saved->mappingUsable = m_mappingUsable;
    saved->bounds = m_bounds;
    m_saved.push_back(std::move(saved));
}

void EmfPageRenderer::OnRestoreDC(int level) {
    const std::int64_t count = static_cast<std::int64_t>(m_saved.size());
    // A negative level counts back from the newest: with three saved, -1 gives index 2 and -3
    // gives index 0, while -4 falls outside and is ignored.
    const std::int64_t index = level < 0 ? level + count : level;
    if (index < 0 || index >= count) return;
    SavedRendererState& s = *m_saved[static_cast<size_t>(index)];
    if (m_surface.graphics) Check(gp::GdipRestoreGraphics(m_surface.graphics.Get(), s.graphicsState));
    m_penRef = s.pen;
    m_brushRef = s.brush;
    m_fontRef = s.font;
    m_pathRef = s.path;
    m_position = s.position;
    m_mapMode = s.mapMode;
    m_bkMode = s.bkMode;
    m_polyFillMode = s.polyFillMode;
    m_stretchMode = s.stretchMode;
    m_textAlign = s.textAlign;
    m_rop2 = s.rop2;
    m_bkColour = s.bkColour;
    m_textColour = s.textColour;
    m_arcDirection = s.arcDirection;
    m_miterLimit = s.miterLimit;
    m_windowExt = s.windowExt;
    m_viewportExt = s.viewportExt;
    m_windowOrg = s.windowOrg;
    m_viewportOrg = s.viewportOrg;
    m_mappingUsable = s.mappingUsable;
    m_bounds = s.bounds;
    // Drops the restored level and all newer ones, as GDI does. It has to come last, since s
    // refers to an element that is destroyed here.
    m_saved.resize(static_cast<size_t>(index));
}

// Builds the window-to-viewport mapping and makes it the world transform. With window extent 1000,
// viewport extent 500, viewport origin 100 and window origin 0, the shift is 200 and the scale
// 0.5, so logical 0 lands on 100 and logical 1000 on 600. With an unusable mapping the earlier
// transform stays in place.
void EmfPageRenderer::UpdatePageTransform() {
    m_mappingUsable = m_windowExt.cx && m_windowExt.cy && m_viewportExt.cx && m_viewportExt.cy;
    if (!m_mappingUsable || !m_surface.graphics) return;
    OwnedMatrix m;
    if (gp::GdipCloneMatrix(m_baseMatrix.Get(), m.Out()) != Ok) return;
    const REAL sx = REAL(m_viewportExt.cx) / REAL(m_windowExt.cx);
    const REAL sy = REAL(m_viewportExt.cy) / REAL(m_windowExt.cy);
    // The shift is applied before the scale, so the viewport origin is first converted into window
    // units.
    const REAL tx = REAL(::MulDiv(m_viewportOrg.x, m_windowExt.cx, m_viewportExt.cx)) - REAL(m_windowOrg.x);
    const REAL ty = REAL(::MulDiv(m_viewportOrg.y, m_windowExt.cy, m_viewportExt.cy)) - REAL(m_windowOrg.y);
    gp::GdipTranslateMatrix(m.Get(), tx, ty, MatrixOrderAppend);
    gp::GdipScaleMatrix(m.Get(), sx, sy, MatrixOrderAppend);
    Check(gp::GdipSetWorldTransform(m_surface.graphics.Get(), m.Get()));
}

void EmfPageRenderer::OnSetWindowOrg(int x, int y) {
    m_windowOrg = {x, y};
    UpdatePageTransform();
}

void EmfPageRenderer::OnSetViewportOrg(int x, int y) {
    m_viewportOrg = {x, y};
    UpdatePageTransform();
}

void EmfPageRenderer::OnSetWindowExt(int cx, int cy) {
    // In the metric, English and twips modes the extents belong to the mode, so the record's
    // values are ignored.
    switch (m_mapMode) {
    case MM_TEXT:
        m_windowExt = {1, 1};
        break;
    // The viewport is derived anew: a tenth of the device width, and a height that keeps both axes
    // to one scale, negated so that y points up. On a device 1920 wide with equal aspects, a
    // window of 1000 by 500 gives a viewport of 192 by -96.
    case MM_ISOTROPIC: {
        m_windowExt = {cx, cy};
        const std::int64_t vcx = ::GetDeviceCaps(m_target, HORZRES) / 10;
        std::int64_t a, b, c;
        m_viewportExt.cx = Clamp32(vcx);
        if (DivideInto(MulSat(::GetDeviceCaps(m_target, ASPECTX), vcx), ::GetDeviceCaps(m_target, ASPECTY), a) &&
            (b = MulSat(a, cy), DivideInto(b, cx, c)))
            m_viewportExt.cy = Clamp32(-c);
        else
            m_viewportExt.cy = 0;  // an aspect or extent of zero: nothing can be mapped
        break;
    }
    case MM_ANISOTROPIC:
        m_windowExt = {cx, cy};
        break;
    default:
        break;
    }
    UpdatePageTransform();
}

void EmfPageRenderer::OnSetViewportExt(int cx, int cy) {
    switch (m_mapMode) {
    case MM_TEXT:
        m_viewportExt = {1, 1};
        break;
    // Only the width of the record counts; the height follows from the window extents in force.
    // With equal aspects, a window of 1000 by 500 and a width of 400 give a height of -200.
    case MM_ISOTROPIC: {
        m_viewportExt = {cx, cy};
        std::int64_t a, c;
        if (DivideInto(MulSat(::GetDeviceCaps(m_target, ASPECTX), cx), ::GetDeviceCaps(m_target, ASPECTY), a) &&
            DivideInto(MulSat(a, m_windowExt.cy), m_windowExt.cx, c))
            m_viewportExt.cy = Clamp32(-c);
        else
            m_viewportExt.cy = 0;
        break;
    }
    case MM_ANISOTROPIC:
        m_viewportExt = {cx, cy};
        break;
    default:
        break;
    }
    UpdatePageTransform();
}

void EmfPageRenderer::OnScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    // A zero denominator scales nothing (the system refuses such a record too).
    if (xDenom == 0 || yDenom == 0) return;
    // The other modes have fixed extents, which scaling must not disturb.
    if (m_mapMode == MM_ISOTROPIC || m_mapMode == MM_ANISOTROPIC) {
        m_windowExt.cx = ::MulDiv(m_windowExt.cx, xNum, xDenom);
        m_windowExt.cy = ::MulDiv(m_windowExt.cy, yNum, yDenom);
    }
    m_windowOrg.x = ::MulDiv(m_windowOrg.x, xNum, xDenom);
    m_windowOrg.y = ::MulDiv(m_windowOrg.y, yNum, yDenom);
    UpdatePageTransform();
}

void EmfPageRenderer::OnScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    if (m_mapMode == MM_ISOTROPIC || m_mapMode == MM_ANISOTROPIC) {
        m_viewportExt.cx = ::MulDiv(m_viewportExt.cx, xNum, xDenom);
        m_viewportExt.cy = ::MulDiv(m_viewportExt.cy, yNum, yDenom);
    }
    m_viewportOrg.x = ::MulDiv(m_viewportOrg.x, xNum, xDenom);
    m_viewportOrg.y = ::MulDiv(m_viewportOrg.y, yNum, yDenom);
    UpdatePageTransform();
}

// For the fixed modes the window extent comes from the device size in millimetres and the viewport
// extent from its size in pixels, with y negated to point up. In MM_LOMETRIC a device 508 mm and
// 1920 pixels wide gets 508 to 192, so its 5080 tenths of a millimetre cover 1920 pixels.
void EmfPageRenderer::OnSetMapMode(int mode) {
    m_mapMode = mode;
    const std::int64_t hsize = ::GetDeviceCaps(m_target, HORZSIZE), vsize = ::GetDeviceCaps(m_target, VERTSIZE);
    const std::int64_t hres = ::GetDeviceCaps(m_target, HORZRES), vres = ::GetDeviceCaps(m_target, VERTRES);
    auto set = [this](std::int64_t wcx, std::int64_t wcy, std::int64_t vcx, std::int64_t vcy) {
        m_windowExt = {Clamp32(wcx), Clamp32(wcy)};
        m_viewportExt = {Clamp32(vcx), Clamp32(vcy)};
    };
    // The 0.254 turns metric window extents into inches: for 1920 pixels this is 488, and 488 /
    // 508 is about 0.96 pixels for each hundredth of an inch.
    const std::int64_t englishX = ::MulDiv(254, static_cast<int>(hres), 1000);
    const std::int64_t englishY = -std::int64_t(::MulDiv(254, static_cast<int>(vres), 1000));
    switch (mode) {
    case MM_TEXT:
        set(1, 1, 1, 1);
        break;
    case MM_LOMETRIC:
        set(hsize, vsize, hres / 10, vres / -10);
        break;
    case MM_HIMETRIC:
        set(hsize * 10, vsize * 10, hres / 10, vres / -10);
        break;
    case MM_LOENGLISH:
        set(hsize, vsize, englishX, englishY);
        break;
    case MM_HIENGLISH:
        set(hsize * 10, vsize * 10, englishX, englishY);
        break;
    case MM_TWIPS:
        set(::MulDiv(144, static_cast<int>(hsize), 10), ::MulDiv(144, static_cast<int>(vsize), 10), englishX, englishY);
        break;
    case MM_ISOTROPIC: {
        std::int64_t a, c;
        std::int64_t vcy = 0;  // zero when an aspect or size is zero: nothing is drawn
        if (DivideInto(MulSat(::GetDeviceCaps(m_target, ASPECTX), hres / 10), ::GetDeviceCaps(m_target, ASPECTY), a) &&
            DivideInto(MulSat(vsize, a), hsize, c))
            vcy = -c;
        set(hsize, vsize, hres / 10, vcy);
        break;
    }
    default:
        // Returning also skips the transform, which is unchanged as long as the extents and
        // origins are.
        return;  // MM_ANISOTROPIC and unknown modes keep the extents
    }
    UpdatePageTransform();
}

// The holder is empty if GDI+ cannot make the matrix, so callers test it before use.
static OwnedMatrix MatrixFrom(const XFORM& x) {
    OwnedMatrix m;
    gp::GdipCreateMatrix2(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy, m.Out());
    return m;
}

void EmfPageRenderer::OnSetWorldTransform(const XFORM& transform) {
    // The extents are divisors below, and MulDiv answers -1 for a zero divisor, which would pass
    // for a real offset.
    if (!m_surface.graphics || !m_mappingUsable) return;
    OwnedMatrix m;
    if (gp::GdipCreateMatrix(m.Out()) != Ok) return;
    const REAL tx = REAL(::MulDiv(m_viewportOrg.x, m_windowExt.cx, m_viewportExt.cx)) - REAL(m_windowOrg.x);
    const REAL ty = REAL(::MulDiv(m_viewportOrg.y, m_windowExt.cy, m_viewportExt.cy)) - REAL(m_windowOrg.y);
    gp::GdipTranslateMatrix(m.Get(), tx, ty, MatrixOrderAppend);
    OwnedMatrix page = MatrixFrom(transform);
    if (!page) return;
    // Appended, so points are shifted by the origins first and then go through the page's
    // transform.
    gp::GdipMultiplyMatrix(m.Get(), page.Get(), MatrixOrderAppend);
    Check(gp::GdipSetWorldTransform(m_surface.graphics.Get(), m.Get()));
}

void EmfPageRenderer::OnModifyWorldTransform(const XFORM& transform, DWORD mode) {
    if (!m_surface.graphics) return;
    if (mode == MWT_IDENTITY) {
        Check(gp::GdipResetWorldTransform(m_surface.graphics.Get()));
        return;
    }
    if (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY) return;
    OwnedMatrix m = MatrixFrom(transform);
    if (!m) return;
    // GDI multiplies row vectors, so a left multiplication acts on points before the current
    // transform, which is GDI+'s prepend order; a right one acts after it.
    Check(gp::GdipMultiplyWorldTransform(m_surface.graphics.Get(), m.Get(),
                                         mode == MWT_LEFTMULTIPLY ? MatrixOrderPrepend : MatrixOrderAppend));
}

// Sets the matrix exactly as given, with no origins or extents mixed in, so a value read by
// SurfaceTransform can be put back unchanged.
void EmfPageRenderer::SetSurfaceTransform(const XFORM& transform) {
    if (!m_surface.graphics) return;
    OwnedMatrix m = MatrixFrom(transform);
    if (m) Check(gp::GdipSetWorldTransform(m_surface.graphics.Get(), m.Get()));
}

// Says whether a rectangle stays within 16777216 units of the origin on both axes. Pass logical as
// true for coordinates the world transform has yet to act on; otherwise they are taken as device
// units.
bool EmfPageRenderer::WithinDeviceRange(const RectF& rect, bool logical) {
    // GDI keeps device coordinates to 27 bits and the system's rasterizer
    // fails on figures near that; no page reaches this far.
    constexpr REAL kLimit = REAL(1 << 24);
    // All four corners are needed, since a rotation or shear can push any of them furthest out.
    PointF corners[4] = {PointF(rect.X, rect.Y), PointF(rect.X + rect.Width, rect.Y),
                         PointF(rect.X, rect.Y + rect.Height), PointF(rect.X + rect.Width, rect.Y + rect.Height)};
    if (logical && m_surface.graphics) {
        OwnedMatrix world;
        if (gp::GdipCreateMatrix(world.Out()) == Ok &&
            gp::GdipGetWorldTransform(m_surface.graphics.Get(), world.Get()) == Ok)
            gp::GdipTransformMatrixPoints(world.Get(), corners, 4);
    }
    for (const PointF& p : corners)
        if (!(std::fabs(p.X) <= kLimit && std::fabs(p.Y) <= kLimit)) return false;
    return true;
}

// Stretches the whole image over the rectangle. A rectangle that reaches too far once transformed
// is skipped without setting an error.
void EmfPageRenderer::DrawImageInRect(GpImage* image, const Rect& rect) {
    if (!m_surface.graphics || !image ||
        !WithinDeviceRange(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), true))
        return;
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(image, &w);
    gp::GdipGetImageHeight(image, &h);
    // The source is given in pixels, matching the width and height just read. The attributes carry
    // the white-to-paper remap when BeginPage set one up.
    Check(gp::GdipDrawImageRectRectI(m_surface.graphics.Get(), image, rect.X, rect.Y, rect.Width, rect.Height, 0, 0,
                                     static_cast<INT>(w), static_cast<INT>(h), UnitPixel, m_imageAttributes.Get(),
                                     nullptr, nullptr));
}
