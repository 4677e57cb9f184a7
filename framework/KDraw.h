#pragma once
// Drawing primitives on any device context. Each leaves the DC as it found it:
// a colour, pen or brush it changes is put back before it returns.
#include "framework/KWin32.h"

// Opaque fill that leaves the DC's brush and background colour alone.
void FillSolidRect(HDC dc, const RECT* rect, COLORREF colour);
// Returns the background colour it restored.
COLORREF FillSolidRectXY(HDC dc, int x, int y, int cx, int cy, COLORREF colour);

// One-pixel frame: left column and top row topLeft, right column and bottom row
// bottomRight (the top-right pixel belongs to the right, the bottom-left to the left).
void Draw3dRect(HDC dc, const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
void Draw3dRectXY(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);

// From (x1, y1) to (x2, y2), the end pixel excluded.
void DrawLineWithPen(HDC dc, int x1, int y1, int x2, int y2, HPEN pen);
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width);

// Bands of colour from `from` to `to`, one band per step of the channel that
// changes most; left to right when acrossWidth, else top to bottom. Equal
// colours draw nothing.
void FillGradient(HDC dc, const RECT* rect, COLORREF from, COLORREF to, bool acrossWidth);

// Duotone blend of the bitmap selected into memoryDC: each pixel's luminance
// picks a colour on the ramp dark..light, mixed in by percent.
bool TintSelectedBitmap(HDC memoryDC, COLORREF light, COLORREF dark, int percent);

// Arrow directions of DrawArrow.
enum KArrowDirection { kArrowLeft = 1, kArrowUp = 2, kArrowRight = 3, kArrowDown = 4 };

// Filled triangle in the rectangle, or a smaller centred one when inset.
BOOL DrawArrow(HDC dc, int left, int top, int right, int bottom, int direction, COLORREF colour, bool inset);
