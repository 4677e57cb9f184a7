#pragma once
// The small GDI routines every painter of the skin engine shares: solid fills
// and frames, the engine's DrawEdge and DrawFrameControl in the theme's
// colours and sizes, a filled triangle, coordinate and text helpers, and the
// two ways a theme picture reaches a device context: a copy that leaves out
// one colour and an alpha blend of a premultiplied 32-bit picture. Both use
// msimg32 where the system has it and plain GDI code where it does not.
//
// Colours and sizes come from the manager's current theme (the system's own
// while no theme is loaded). SkinDrawEdge and SkinDrawFrameControl take any
// arguments a caller may pass (the import hooks hand every DrawEdge of the
// process here): a null device context or rectangle answers false, an empty,
// inverted or huge rectangle draws what fits and never faults.
#include "framework/KString.h"
#include "framework/KWin32.h"

// The msimg32 entry points, looked up by name once for the process; each is
// null when the library or the entry point is missing.
struct Msimg32Functions {
    using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    using TransparentBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
    HMODULE module = nullptr;
    AlphaBlendFn alphaBlend = nullptr;
    TransparentBltFn transparentBlt = nullptr;

    static const Msimg32Functions& Get();
    // Tests: answer as a system without msimg32 would (true), or as found.
    static void HideForTests(bool hidden);
};

// A theme colour by system colour index, and a theme metric (SM_CXBORDER...).
COLORREF SkinColour(int index);
int SkinMetric(int index);

bool SkinFillSolidRect(HDC dc, int x, int y, int cx, int cy, COLORREF colour);
bool SkinFillSolidRect(HDC dc, const RECT& rect, COLORREF colour);
void SkinFillBrushRect(HDC dc, int x, int y, int cx, int cy, HBRUSH brush);
// A frame of the width inside the rectangle: top and left strips stop width
// short of the far edge, right and bottom strips run the whole side.
void SkinDrawFrameSolid(HDC dc, const RECT& rect, int width, COLORREF colour);
void SkinDrawFrameBrush(HDC dc, const RECT& rect, int width, HBRUSH brush);

bool SkinDrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// The engine's DrawFrameControl: the size grip, push buttons and the four
// scroll arrows; false for every other case (the system draws it then).
bool SkinDrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
// SCROLLBAR parts the engine draws by number.
enum { kScrollBarArrow = 1, kScrollBarSizeBox = 10 };
void SkinDrawTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, COLORREF colour);

// The mask bitmap's size (its height halved for a monochrome icon); 32 x 32
// when the icon cannot be read.
void GetIconSize(HICON icon, int* cx, int* cy);
// A screen point relative to the window's outer rectangle, counted from the
// right edge for a WS_EX_LAYOUTRTL window.
void ScreenToWindowMirrored(HWND window, POINT* point);
// The window text through DefWindowProcW, bypassing the window's own handler.
KString GetWindowTextRaw(HWND window);

// GetLayout/SetLayout of GDI32, looked up once; 0 and nothing without them.
DWORD GetDcLayout(HDC dc);
void SetDcLayout(HDC dc, DWORD layout);

// A 32-bit BI_RGB DIB section, bottom-up unless topDown.
HBITMAP CreateDib32(HDC dc, int width, int height, void** bits, bool topDown = false);

// Copies src onto dest (stretching when the sizes differ) without the pixels
// of the transparent colour.
bool SkinTransparentBlt(HDC destDc, const RECT& destRect, HDC srcDc, const RECT& srcRect, COLORREF transparent);
// Blends a premultiplied 32-bit source over the destination.
bool SkinAlphaBlend(HDC destDc, const RECT& destRect, HDC srcDc, const RECT& srcRect);
// Whether SkinAlphaBlend takes its own code: a mirrored destination on
// Windows 9x, no AlphaBlend, or, before Windows 2000, a source not starting at
// (0, 0) or a destination starting above the top.
bool SkinAlphaBlendIsSoftware(HDC destDc, const RECT& destRect, const RECT& srcRect);
