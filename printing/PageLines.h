#pragma once
// Rules, borders, boxes and cut marks of printed pages, in logical units.
// Every function makes a geometric pen of the given width and colour with a
// solid brush, draws, selects the previous pen back and deletes its own; the
// result is whether that pen could be deleted.
#include "framework/KWin32.h"

bool DrawStyledLine(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour, unsigned penStyle);
bool DrawPolyline(HDC dc, const POINT* points, int count, int width, COLORREF colour, unsigned penStyle);
// The coordinates are the left or top edge of the stroke, not its centre.
bool DrawEdgeLine(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour, unsigned penStyle);
// The outer edge of the stroke lies on the rectangle; all four corners are mitred.
bool DrawFrame(HDC dc, int left, int top, int right, int bottom, int width, COLORREF colour);
bool DrawRectFrame(HDC dc, const RECT* rect, int width, COLORREF colour);
bool DrawDoubleFrameXY(HDC dc, int left, int top, int right, int bottom, int outerWidth, int gap, int innerWidth,
                       COLORREF colour);
bool DrawDoubleFrame(HDC dc, const RECT* rect, int outerWidth, int gap, int innerWidth, COLORREF colour);
