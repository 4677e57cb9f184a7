// Clipping and regions. The clip lives in the GDI+ surface; region data comes
// in device units and is brought into the page's logical units first.
#include <algorithm>
#include <cmath>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

// Region corners far outside any page are held at a size GDI can still combine.
LONG ToLong(REAL v) {
    // The negated test also catches NaN, which fails every comparison and so lands on the lower
    // limit instead of reaching the cast. Values in range lose their fraction towards zero: 3.9
    // becomes 3 and -3.9 becomes -3.
    if (!(v > -(1 << 27))) return -(1 << 27);
    if (v > (1 << 27)) return 1 << 27;
    return static_cast<LONG>(v);
}

// RGN_COPY and any mode not listed here end as a plain replacement of the clip.
CombineMode CombineFromRgn(int mode) {
    switch (mode) {
    case RGN_AND:
        return CombineModeIntersect;
    case RGN_OR:
        return CombineModeUnion;
    case RGN_XOR:
        return CombineModeXor;
    case RGN_DIFF:
        return CombineModeExclude;
    default:
        return CombineModeReplace;
    }
}

}  // namespace

// The page bounds are held in device units while GDI+ takes clip rectangles in world units, so the
// corners go back through the inverse transform first.
void EmfPageRenderer::ClipToBounds(CombineMode combine) {
    if (!m_surface.graphics) return;
    PointF corners[2] = {PointF(REAL(m_bounds.left), REAL(m_bounds.top)),
                         PointF(REAL(m_bounds.right), REAL(m_bounds.bottom))};
    MapThroughInverse(corners, 2);
    // A mirroring transform swaps the corners. With Y flipped, a page from 0 to 200 maps to 0 and
    // -200, which gives y = -200 and a height of 200 rather than a negative one.
    const REAL x = std::min(corners[0].X, corners[1].X), y = std::min(corners[0].Y, corners[1].Y);
    Check(gp::GdipSetClipRect(m_surface.graphics.Get(), x, y, std::fabs(corners[1].X - corners[0].X),
                              std::fabs(corners[1].Y - corners[0].Y), combine));
}

// Returns a region in logical units, cut to the page, which the caller owns and must delete, or
// null when the data is unusable. The rectangles are rewritten in a copy, so the record itself
// stays as it was.
HRGN EmfPageRenderer::RegionFromData(const RGNDATA* data, DWORD size) {
    if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(data), reinterpret_cast<const BYTE*>(data) + size);
    auto* rd = reinterpret_cast<RGNDATA*>(copy.data());
    const DWORD count = rd->rdh.nCount;
    // Dividing the room keeps a huge count from wrapping, as count * sizeof(RECT) could. With a
    // 32-byte header and 16-byte rectangles, a size of 64 allows at most 2.
    if (rd->rdh.dwSize != sizeof(RGNDATAHEADER) || count > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return nullptr;
    auto* rects = reinterpret_cast<RECT*>(rd->Buffer);
    OwnedMatrix inverse;
    InverseTransform(inverse);
    for (DWORD i = 0; i < count; ++i) {
        PointF p[2] = {PointF(REAL(rects[i].left), REAL(rects[i].top)),
                       PointF(REAL(rects[i].right), REAL(rects[i].bottom))};
        // Without an inverse the rectangles keep the units they came in; the page bounds below
        // follow the same rule, so both always share one space.
        if (inverse) gp::GdipTransformMatrixPoints(inverse.Get(), p, 2);
        rects[i] = {ToLong(std::min(p[0].X, p[1].X)), ToLong(std::min(p[0].Y, p[1].Y)),
                    ToLong(std::max(p[0].X, p[1].X)), ToLong(std::max(p[0].Y, p[1].Y))};
    }
    // The size field is set from the checked count, so it agrees with the rectangles whatever the
    // record claimed. The transform argument below is null because the points are already mapped.
    rd->rdh.nRgnSize = count * sizeof(RECT);
    OwnedRegion region(::ExtCreateRegion(nullptr, static_cast<DWORD>(copy.size()), rd));
    if (!region) return nullptr;
    PointF b[2] = {PointF(REAL(m_bounds.left), REAL(m_bounds.top)),
                   PointF(REAL(m_bounds.right), REAL(m_bounds.bottom))};
    if (inverse) gp::GdipTransformMatrixPoints(inverse.Get(), b, 2);
    OwnedRegion bounds(::CreateRectRgn(ToLong(std::min(b[0].X, b[1].X)), ToLong(std::min(b[0].Y, b[1].Y)),
                                       ToLong(std::max(b[0].X, b[1].X)), ToLong(std::max(b[0].Y, b[1].Y))));
    // If the bounds region could not be made, the region is returned without being cut to the
    // page.
    if (bounds) ::CombineRgn(region.Get(), region.Get(), bounds.Get(), RGN_AND);
    return region.Detach();
}

// The rectangle is already in world units and needs no mapping. GDI+ wants a width and height
// instead of far edges: {10, 20, 110, 70} becomes 100 by 50 at (10, 20).
void EmfPageRenderer::OnIntersectClipRect(const RECTL* rect) {
    if (!m_surface.graphics) return;
    Check(gp::GdipSetClipRectI(m_surface.graphics.Get(), rect->left, rect->top, rect->right - rect->left,
                               rect->bottom - rect->top, CombineModeIntersect));
}

void EmfPageRenderer::OnExcludeClipRect(const RECTL* rect) {
    if (!m_surface.graphics) return;
    Check(gp::GdipSetClipRectI(m_surface.graphics.Get(), rect->left, rect->top, rect->right - rect->left,
                               rect->bottom - rect->top, CombineModeExclude));
}

void EmfPageRenderer::OnOffsetClipRgn(const POINTL* offset) {
    if (!m_surface.graphics) return;
    Check(gp::GdipTranslateClipI(m_surface.graphics.Get(), offset->x, offset->y));
}

void EmfPageRenderer::OnSetMetaRgn() { ClipToBounds(CombineModeReplace); }

void EmfPageRenderer::OnExtSelectClipRgn(const RGNDATA* data, DWORD size, int mode) {
    if (!m_surface.graphics) return;
    // A record without region data resets the clip to the page bounds, whatever its mode.
    if (!data || size == 0) {
        ClipToBounds(CombineModeReplace);
        return;
    }
    OwnedRegion region(RegionFromData(data, size));
    // Data that cannot be turned into a region leaves the present clip untouched.
    if (!region) return;
    OwnedGpRegion clip;
    if (gp::GdipCreateRegionHrgn(region.Get(), clip.Out()) != Ok) {
        clip.Detach();
        return;
    }
    gp::GdipSetClipRegion(m_surface.graphics.Get(), clip.Get(), CombineFromRgn(mode));
    // The status is set to Ok whatever the call above returned, so a region GDI+ could not combine
    // leaves no error behind.
    m_surface.lastStatus = Ok;
}

void EmfPageRenderer::ClipToPathPoints(const PointF* points, const BYTE* types, int count, int mode) {
    if (!m_surface.graphics || count <= 0) return;
    OwnedGpPath path;
    // The fill mode decides which parts of a self-crossing path count as inside, so it must be the
    // current one when the path is made.
    if (gp::GdipCreatePath2(points, types, count, CurrentFillMode(), path.Out()) != Ok) {
        path.Detach();
        return;
    }
    Check(gp::GdipSetClipPath(m_surface.graphics.Get(), path.Get(), CombineFromRgn(mode)));
    // Replacing the clip also drops the limit to the page, so the page bounds are put back on top
    // of the path.
    if (mode == RGN_COPY) ClipToBounds(CombineModeIntersect);
}

// The region must be in logical units and stays the caller's. The surface is not tested here, so
// callers go through SurfaceReady first.
void EmfPageRenderer::FillRegionWith(HRGN region, HGDIOBJ brush) {
    LOGBRUSH lb = {};
    if (!brush || ::GetObjectA(brush, sizeof lb, &lb) != sizeof lb) return;
    if (lb.lbStyle == BS_SOLID) lb.lbColor = MapColor(lb.lbColor);
    BrushContext context = CurrentContext();
    OwnedGpBrush fill = MakeBrush(lb.lbStyle, lb.lbColor, lb.lbHatch, context, brush);
    if (!fill) return;
    OwnedGpRegion area;
    if (gp::GdipCreateRegionHrgn(region, area.Out()) != Ok) {
        area.Detach();
        return;
    }
    Check(gp::GdipFillRegion(m_surface.graphics.Get(), fill.Get(), area.Get()));
}

void EmfPageRenderer::OnFillRgn(HGDIOBJ brush, const RGNDATA* data, DWORD size) {
    if (!SurfaceReady()) return;
    OwnedRegion region(RegionFromData(data, size));
    if (region) FillRegionWith(region.Get(), brush);
}

void EmfPageRenderer::OnFrameRgn(HGDIOBJ brush, int width, int height, const RGNDATA* data, DWORD size) {
    if (!SurfaceReady()) return;
    OwnedRegion region(RegionFromData(data, size));
    if (!region) return;
    RECT box;
    if (::GetRgnBox(region.Get(), &box) == ERROR) return;
    const LONG bx = box.left, by = box.top, bw = box.right - box.left, bh = box.bottom - box.top;
    const LONG w = width, h = height;
    // The four bands lie outside the bounding box and do not overlap, since the top and bottom
    // ones take the corners. For box {10, 10, 50, 30}, width 2 and height 3 they are {8, 10, 10,
    // 30}, {50, 10, 52, 30}, {8, 7, 52, 10} and {8, 30, 52, 33}.
    const RECT sides[4] = {{bx - w, by, bx, by + bh},
                           {bx + bw, by, bx + bw + w, by + bh},
                           {bx - w, by - h, bx + bw + w, by},
                           {bx - w, by + bh, bx + bw + w, by + bh + h}};
    // CombineRgn writes into a region that must already exist, so the union starts from an empty
    // one.
    OwnedRegion frame(::CreateRectRgn(0, 0, 0, 0));
    if (!frame) return;
    for (const RECT& r : sides) {
        OwnedRegion side(::CreateRectRgnIndirect(&r));
        if (side) ::CombineRgn(frame.Get(), frame.Get(), side.Get(), RGN_OR);
    }
    FillRegionWith(frame.Get(), brush);
}

// Inverts or paints the region's bounding box with the clip narrowed to the
// region, then gives the clip back.
void EmfPageRenderer::PatBltInRegion(const RGNDATA* data, DWORD size, DWORD rop) {
    if (!SurfaceReady()) return;
    OwnedRegion region(RegionFromData(data, size));
    if (!region) return;
    RECT box;
    if (::GetRgnBox(region.Get(), &box) == ERROR) return;
    GpGraphics* g = m_surface.graphics.Get();
    OwnedGpRegion saved, area;
    // The clip is saved before anything changes it. If that fails nothing is drawn, because the
    // clip could not be given back afterwards.
    if (gp::GdipCreateRegion(saved.Out()) != Ok || gp::GdipGetClip(g, saved.Get()) != Ok) return;
    if (gp::GdipCreateRegionHrgn(region.Get(), area.Out()) != Ok) {
        area.Detach();
        return;
    }
    // Intersecting keeps the page's own clip in force while the box is painted. No return may be
    // put between here and the restoring call, or the narrowed clip would stay.
    Check(gp::GdipSetClipRegion(g, area.Get(), CombineModeIntersect));
    PatBltRect(&box, rop, nullptr);
    Check(gp::GdipSetClipRegion(g, saved.Get(), CombineModeReplace));
}

void EmfPageRenderer::OnInvertRgn(const RGNDATA* data, DWORD size) { PatBltInRegion(data, size, DSTINVERT); }

void EmfPageRenderer::OnPaintRgn(const RGNDATA* data, DWORD size) { PatBltInRegion(data, size, 0x00FB0A09); }
