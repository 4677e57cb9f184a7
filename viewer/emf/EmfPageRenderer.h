#pragma once
// Redraws the records of one enhanced-metafile page through GDI+ so that the
// page comes out anti-aliased. The page's records are played onto the target
// DC wherever they change its state (mapping, saved levels, selected objects);
// the renderer mirrors that state, reads object descriptions from the DC and
// draws every visible record itself.
//
// Invariants:
//  1. The surface's world transform is the page mapping of the current window
//     and viewport (or the page's world transform after SETWORLDTRANSFORM);
//     while an extent or an aspect value is zero the mapping is unusable and
//     drawing records draw nothing.
//  2. Pen, brush, font and path are shared through reference-counted holders
//     so that saved levels keep what was current when they were saved.
//  3. Every GDI and GDI+ object a record makes is released before the
//     operation returns, whatever path it leaves by.
#include <windows.h>
#include <objidl.h>  // before GDI+: the lean Windows headers leave it out
#include <gdiplus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "viewer/emf/EmfDrawSurface.h"
#include "viewer/emf/detail/EmfHolders.h"

// The GDI+ surface with the status of its last failing call.
struct RendererSurface {
    emfdetail::OwnedGraphics graphics;
    Gdiplus::GpStatus lastStatus = Gdiplus::Ok;
};

// Which GDI brush the current brush was made from, so that a change of the text
// or background colour can make it again.
struct BrushOrigin {
    HGDIOBJ source = nullptr;
    bool dependsOnColours = false;
};

struct RendererBrush {
    emfdetail::OwnedGpBrush brush;
    BrushOrigin origin;
};

// Colours and modes the brush and pen makers read.
struct BrushContext {
    bool monochromeTarget = false;
    int rop2 = R2_COPYPEN;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    bool dependsOnColours = false;  // out
};

struct RendererFont {
    emfdetail::OwnedGpFont font;
    Gdiplus::GpStatus lastStatus = Gdiplus::Ok;
    // The GDI font made when no GDI+ face matched; while it is selected into
    // the target the page's own font is put back before it goes.
    emfdetail::OwnedFont fallback;
    HDC fallbackDc = nullptr;
    HGDIOBJ pageFont = nullptr;
    int escapement = 0;
    int cellHeight = 0;
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    unsigned decorations = 0;  // bit 0 underline, bit 1 strikeout
    ~RendererFont();
};

struct RendererPath {
    emfdetail::OwnedGpPath path;
    bool ended = false;
};

template <class T>
using GdiObjectRef = std::shared_ptr<T>;

struct SavedRendererState;

class EmfPageRenderer : public EmfDrawSurface {
public:
    EmfPageRenderer();
    EmfPageRenderer(const EmfPageRenderer&) = delete;
    EmfPageRenderer& operator=(const EmfPageRenderer&) = delete;

    // EmfDrawSurface
    Gdiplus::GpGraphics* Graphics() override;
    HDC SurfaceDC() override;
    void ReleaseSurfaceDC(HDC dc) override;
    bool IsMonochromeTarget() const override { return m_monochrome; }
    int CurrentRop2() const override { return m_rop2; }
    COLORREF CurrentTextColor() const override { return m_textColour; }
    COLORREF CurrentBkColor() const override { return m_bkColour; }
    int CurrentBkMode() const override { return m_bkMode; }
    Gdiplus::GpBrush* CurrentBrush() const override { return m_brushRef ? m_brushRef->brush.Get() : nullptr; }
    COLORREF MapColor(COLORREF colour) const override;
    void DrawImageInRect(Gdiplus::GpImage* image, const Gdiplus::Rect& rect) override;

    ~EmfPageRenderer() override;

    virtual bool BeginPage(HDC target);
    virtual void EndPage() {}

    // Lines and curves
    virtual void OnPolyline(const POINTL* points, DWORD count);
    virtual void OnPolyline16(const POINTS* points, DWORD count);
    virtual void OnPolylineTo(const POINTL* points, DWORD count);
    virtual void OnPolylineTo16(const POINTS* points, DWORD count);
    virtual void OnPolyBezier(const POINTL* points, DWORD count);
    virtual void OnPolyBezierTo(const POINTL* points, DWORD count);
    virtual void OnPolyBezier16(const POINTS* points, DWORD count);
    virtual void OnPolyBezierTo16(const POINTS* points, DWORD count);
    // Polygons
    virtual void OnPolygon(const POINTL* points, DWORD count);
    virtual void OnPolygon16(const POINTS* points, DWORD count);
    virtual void OnPolyPolygon(const POINTL* points, DWORD total, const DWORD* counts, DWORD polygons);
    virtual void OnPolyPolygon16(const POINTS* points, DWORD total, const DWORD* counts, DWORD polygons);
    virtual void OnPolyPolyline(const POINTL* points, DWORD total, const DWORD* counts, DWORD lines);
    virtual void OnPolyPolyline16(const POINTS* points, DWORD total, const DWORD* counts, DWORD lines);
    virtual void OnPolyDraw(const POINTL* points, DWORD count, const BYTE* types);
    virtual void OnPolyDraw16(const POINTS* points, DWORD count, const BYTE* types);
    // Shapes
    virtual void OnRectangle(const RECTL* box);
    virtual void OnRoundRect(const RECTL* box, int cornerWidth, int cornerHeight);
    virtual void OnEllipse(const RECTL* box);
    virtual void OnAngleArc(const POINTL* centre, DWORD radius, float startAngle, float sweepAngle);
    virtual void OnArc(const RECTL* box, const POINTL* start, const POINTL* end);
    virtual void OnChord(const RECTL* box, const POINTL* start, const POINTL* end);
    virtual void OnPie(const RECTL* box, const POINTL* start, const POINTL* end);
    virtual void OnArcTo(const RECTL* box, const POINTL* start, const POINTL* end);
    // Text
    virtual void FillOpaqueRect(const RECT* rect);
    virtual void OnExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, int count,
                              const int* advances, float xScale, float yScale);
    // Pictures (the dispatcher has checked header, colour table and bits
    // against the record before any of these runs)
    virtual void OnStretchDIBits(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                 UINT usage, DWORD rop, const XFORM* sourceTransform);
    virtual void OnPlgBlt(const POINTL points[3], const RECT* source, const void* bits, const BITMAPINFO* info,
                          UINT usage, const XFORM* sourceTransform, COLORREF background, int xMask, int yMask,
                          const void* maskBits, const BITMAPINFO* maskInfo, UINT maskUsage);
    virtual void OnMaskBlt(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info, UINT usage,
                           DWORD rop, const XFORM* sourceTransform, COLORREF background, int xMask, int yMask,
                           const void* maskBits, const BITMAPINFO* maskInfo, UINT maskUsage);
    virtual void OnTransparentBlt(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                  UINT usage, COLORREF transparent, const XFORM* sourceTransform, COLORREF background);
    virtual void OnAlphaBlend(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                              UINT usage, DWORD blend, const XFORM* sourceTransform, COLORREF background);
    virtual void OnSetPixel(int x, int y, COLORREF colour);
    virtual void PatBltRect(const RECT* rect, DWORD rop, const XFORM* transform);
    virtual void OnGradientFill(const TRIVERTEX* vertices, DWORD vertexCount, const void* mesh, DWORD meshCount,
                                DWORD mode);
    virtual void OnExtFloodFill(const POINTL* point, COLORREF colour, DWORD mode);
    // Paths
    virtual void DrawPathPoints(const Gdiplus::PointF* points, const BYTE* types, int count, int what);
    virtual void ClipToPathPoints(const Gdiplus::PointF* points, const BYTE* types, int count, int mode);
    virtual void OnBeginPath();
    virtual void OnCloseFigure();
    virtual void OnEndPath();
    virtual void UsePath(int what, int mode);
    virtual void OnFlattenPath();
    virtual void OnWidenPath();
    virtual void OnAbortPath();
    // Objects
    virtual void SelectPen(HGDIOBJ pen);
    virtual void SelectExtPen(HGDIOBJ pen);
    virtual void SelectBrush(HGDIOBJ brush);
    virtual void SelectFont(HGDIOBJ font);
    virtual void OnSelectPalette(DWORD) {}
    // Clipping and regions (region data checked by the dispatcher)
    virtual void OnIntersectClipRect(const RECTL* rect);
    virtual void OnExcludeClipRect(const RECTL* rect);
    virtual void OnOffsetClipRgn(const POINTL* offset);
    virtual void OnExtSelectClipRgn(const RGNDATA* data, DWORD size, int mode);
    virtual void OnSetMetaRgn();
    virtual void OnFillRgn(HGDIOBJ brush, const RGNDATA* data, DWORD size);
    virtual void OnFrameRgn(HGDIOBJ brush, int width, int height, const RGNDATA* data, DWORD size);
    virtual void OnInvertRgn(const RGNDATA* data, DWORD size);
    virtual void OnPaintRgn(const RGNDATA* data, DWORD size);
    // Device state
    virtual void OnSaveDC();
    virtual void OnRestoreDC(int level);
    virtual void OnMoveTo(const POINTL* point);
    virtual void OnSetMapMode(int mode);
    virtual void OnSetBkMode(int mode);
    virtual void OnSetPolyFillMode(int mode) { m_polyFillMode = mode; }
    virtual void OnSetStretchBltMode(int mode) { m_stretchMode = mode; }
    virtual void OnSetTextAlign(UINT align) { m_textAlign = align; }
    virtual void OnSetRop2(int mode) { m_rop2 = mode; }
    virtual void OnSetBkColor(COLORREF colour);
    virtual void OnSetTextColor(COLORREF colour);
    virtual void OnSetColorAdjustment(const COLORADJUSTMENT*) {}
    virtual void OnSetArcDirection(int direction) { m_arcDirection = direction; }
    virtual void OnSetMiterLimit(float limit) { m_miterLimit = limit; }
    virtual void OnSetBrushOrg(const POINTL* point);
    virtual void SetSurfaceTransform(const XFORM& transform);
    virtual void OnSetWorldTransform(const XFORM& transform);
    virtual void OnModifyWorldTransform(const XFORM& transform, DWORD mode);
    virtual void OnSetWindowOrg(int x, int y);
    virtual void OnSetViewportOrg(int x, int y);
    virtual void OnSetWindowExt(int cx, int cy);
    virtual void OnSetViewportExt(int cx, int cy);
    virtual void OnScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    virtual void OnScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    virtual bool AttachDC(HDC dc);

    // A packed DIB the player made a pattern brush from: the brush's
    // description points at it, and this is how far it reaches.
    void RegisterPatternDib(HGDIOBJ brush, const void* dib, size_t size);

    // Read-only views of the state, for the player and for tests.
    bool Failed() const { return m_failed; }
    bool MappingUsable() const { return m_mappingUsable; }
    const RECT& Bounds() const { return m_bounds; }
    int MapMode() const { return m_mapMode; }
    SIZE WindowExt() const { return m_windowExt; }
    SIZE ViewportExt() const { return m_viewportExt; }
    POINT WindowOrg() const { return m_windowOrg; }
    POINT ViewportOrg() const { return m_viewportOrg; }
    POINT CurrentPosition() const { return m_position; }
    int SavedLevels() const { return static_cast<int>(m_saved.size()); }
    Gdiplus::GpPen* CurrentPen() const { return m_penRef ? m_penRef->Get() : nullptr; }
    const RendererFont* CurrentFont() const { return m_fontRef.get(); }
    Gdiplus::GpStatus LastStatus() const { return m_surface.lastStatus; }
    // The surface's world transform as eM11, eM12, eM21, eM22, eDx, eDy.
    bool SurfaceTransform(XFORM& out) const;

protected:
    HDC Target() const { return m_target; }
    // Stores a failing GDI+ status as the surface's last status.
    Gdiplus::GpStatus Check(Gdiplus::GpStatus status);
    bool SurfaceReady() const { return m_surface.graphics && m_mappingUsable; }

private:
    friend struct SavedRendererState;
    void UpdatePageTransform();
    void ClipToBounds(Gdiplus::CombineMode combine);
    HRGN RegionFromData(const RGNDATA* data, DWORD size);
    void PatBltInRegion(const RGNDATA* data, DWORD size, DWORD rop);
    bool InverseTransform(emfdetail::OwnedMatrix& out);
    void MapThroughInverse(Gdiplus::PointF* points, int count);
    emfdetail::OwnedGpBrush MakeBrush(UINT style, COLORREF colour, ULONG_PTR hatch, BrushContext& context,
                                      HGDIOBJ source = nullptr);
    emfdetail::OwnedGpPen MakePen(const LOGPEN& pen);
    emfdetail::OwnedGpPen MakeExtPen(const EXTLOGPEN& pen, DWORD entries, BrushContext& context);
    BrushContext CurrentContext() const;
    void FillRegionWith(HRGN region, HGDIOBJ brush);
    void FillWithPaletteColour(const RECT& rect, int index);
    void FillRectWithCurrentBrush(const RECT& rect);
    void RopWithSource(int destX, int destY, int destW, int destH, int srcX, int srcY, int srcW, int srcH,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
    void RopWithoutSource(const RECT& rect, DWORD rop);
    void EmulateRop(int destX, int destY, int destW, int destH, std::int64_t W, std::int64_t H,
                    const std::function<void(HDC)>& operation);
    void DrawWithAttributes(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info, UINT usage,
                            const XFORM* sourceTransform,
                            const std::function<void(Gdiplus::GpImageAttributes*)>& setUp);
    void DrawPicture(Gdiplus::GpImage* image, const Gdiplus::RectF& dest, const Gdiplus::RectF& source,
                     Gdiplus::GpImageAttributes* attributes);
    emfdetail::OwnedGpBitmap PictureFromDib(const void* bits, const BITMAPINFO* info, UINT usage);
    void MapSourceRect(const XFORM* transform, const RECT* source, Gdiplus::RectF& out);
    bool MakeFontFromCollection(const LOGFONTA& logFont, Gdiplus::GpFontCollection* collection, RendererFont& font);
    void TakeFontMetrics(const LOGFONTA& logFont, RendererFont& font);
    // Whether a figure stays within the device coordinates GDI can draw.
    bool WithinDeviceRange(Gdiplus::GpPath* path);
    bool WithinDeviceRange(const Gdiplus::RectF& rect, bool logical);
    // Whether glyphs of the font's size stay within what a page can show.
    bool GlyphsWithinReach(const RendererFont& font);
    // Text inside an open path: the glyph outlines join the path.
    void AddTextToPath(int x, int y, UINT options, const wchar_t* text, int count, const int* advances, float xScale,
                       float yScale);
    void FillPath(Gdiplus::GpPath* path);
    void StrokePath(Gdiplus::GpPath* path);
    void DrawFigure(Gdiplus::GpPath* path, bool fill, bool stroke);
    void LinesOrBeziers(const POINT* points, int count, bool fromCurrent, bool bezier);
    void Polygons(const POINT* points, DWORD total, const DWORD* counts, DWORD polygons, bool closed);
    void FillPolygonGroups(const POINT* points, DWORD total, const DWORD* counts, DWORD polygons);
    void ArcFigure(const RECTL* box, const POINTL* start, const POINTL* end, int kind);
    Gdiplus::FillMode CurrentFillMode() const;
    void DropPath() { m_pathRef.reset(); }
    bool PathOpen() const { return m_pathRef && m_pathRef->path; }

    bool m_failed = false;
    HDC m_target = nullptr;
    bool m_monochrome = false;
    std::vector<std::unique_ptr<SavedRendererState>> m_saved;
    emfdetail::OwnedMatrix m_baseMatrix;
    RendererSurface m_surface;
    GdiObjectRef<emfdetail::OwnedGpPen> m_penRef;
    GdiObjectRef<RendererBrush> m_brushRef;
    GdiObjectRef<RendererFont> m_fontRef;
    GdiObjectRef<RendererPath> m_pathRef;
    POINT m_position = {0, 0};
    int m_mapMode = MM_TEXT;
    int m_bkMode = OPAQUE;
    int m_polyFillMode = ALTERNATE;
    int m_stretchMode = COLORONCOLOR;
    UINT m_textAlign = TA_BASELINE;
    int m_rop2 = R2_COPYPEN;
    COLORREF m_bkColour = 0xFFFFFF;
    COLORREF m_textColour = 0;
    int m_arcDirection = AD_COUNTERCLOCKWISE;
    float m_miterLimit = 10.0f;
    SIZE m_windowExt = {1, 1};
    SIZE m_viewportExt = {1, 1};
    POINT m_windowOrg = {0, 0};
    POINT m_viewportOrg = {0, 0};
    bool m_mappingUsable = true;
    RECT m_bounds = {0, 0, 0, 0};
    emfdetail::OwnedImageAttributes m_imageAttributes;
    int m_textRenderingHint = 4;  // AntiAlias
    int m_textContrast = 2;
    int m_smoothingMode = 2;      // HighQuality
    int m_interpolationMode = 7;  // HighQualityBicubic
    int m_pixelOffsetMode = 2;    // HighQuality
    COLORREF m_paperColour = 0xFFFFFF;
    int m_paperMode = 2;
    bool m_invertColours = false;
    bool m_usePageUnit = false;
    float m_pageScale = 1.0f;
    bool m_fillBackground = false;
    std::map<HGDIOBJ, std::pair<const void*, size_t>> m_patternDibs;
};

// One level of SAVEDC.
struct SavedRendererState {
    GdiObjectRef<emfdetail::OwnedGpPen> pen;
    GdiObjectRef<RendererBrush> brush;
    GdiObjectRef<RendererFont> font;
    GdiObjectRef<RendererPath> path;
    POINT position;
    Gdiplus::GraphicsState graphicsState = 0;
    int mapMode, bkMode, polyFillMode, stretchMode;
    UINT textAlign;
    int rop2;
    COLORREF bkColour, textColour;
    int arcDirection;
    float miterLimit;
    SIZE windowExt, viewportExt;
    POINT windowOrg, viewportOrg;
    bool mappingUsable;
    RECT bounds;
};
