#pragma once
// What the raster-operation emulation needs of a page renderer: the GDI+
// surface, a GDI view of it, the current colours and modes, and a way to put a
// picture back into a rectangle of the page.
#include <windows.h>
#include <objidl.h>  // before GDI+: the lean Windows headers leave it out
#include <gdiplus.h>

class EmfDrawSurface {
public:
    virtual Gdiplus::GpGraphics* Graphics() = 0;
    // A GDI device context over the surface, or null; give it back with ReleaseSurfaceDC.
    virtual HDC SurfaceDC() = 0;
    virtual void ReleaseSurfaceDC(HDC dc) = 0;
    virtual bool IsMonochromeTarget() const = 0;
    virtual int CurrentRop2() const = 0;
    virtual COLORREF CurrentTextColor() const = 0;
    virtual COLORREF CurrentBkColor() const = 0;
    virtual int CurrentBkMode() const = 0;
    virtual Gdiplus::GpBrush* CurrentBrush() const = 0;
    virtual COLORREF MapColor(COLORREF colour) const = 0;
    // The whole image drawn into the rectangle (logical units of the page).
    virtual void DrawImageInRect(Gdiplus::GpImage* image, const Gdiplus::Rect& rect) = 0;

protected:
    virtual ~EmfDrawSurface() = default;
};
