/*
 * Draws lines, polylines and single or double frames with a pen made for each call. The drawing
 * functions hand a pen from MakePen to a PenScope, draw, and return what Finish reports. The frame
 * functions build on each other: a double frame is two DrawFrame calls, and DrawFrame is one
 * DrawPolyline whose points are moved inwards by half the stroke.
 */
#include "printing/PageLines.h"

namespace {

HPEN MakePen(int width, COLORREF colour, unsigned style) {
    LOGBRUSH brush{BS_SOLID, colour, 0};
    // PS_GEOMETRIC makes the width count in logical units and lets the end cap and join styles
    // apply; a width of 0 or less is raised to 1.
    return ::ExtCreatePen(style | PS_GEOMETRIC, static_cast<DWORD>(width > 0 ? width : 1), &brush, 0, nullptr);
}

// Selects a pen for one drawing and deletes it afterwards.
class PenScope {
public:
    PenScope(HDC dc, HPEN pen) : m_dc(dc), m_pen(pen), m_previous(pen ? ::SelectObject(dc, pen) : nullptr) {}
    ~PenScope() {
        if (m_pen) ::SelectObject(m_dc, m_previous);
    }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;
    // The previous pen goes back first, since a pen must not be deleted while it is selected.
    // Clearing m_pen then leaves the destructor nothing to do. False also means that no pen could
    // be made.
    bool Finish() {
        if (!m_pen) return false;
        ::SelectObject(m_dc, m_previous);
        const bool deleted = ::DeleteObject(m_pen) != FALSE;
        m_pen = nullptr;
        return deleted;
    }

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_previous;
};

}  // namespace

bool DrawStyledLine(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour, unsigned penStyle) {
    PenScope pen(dc, MakePen(width, colour, penStyle | PS_ENDCAP_FLAT));
    // LineTo moves the DC's current position, so the caller's position is kept here and put back
    // after the line.
    POINT before{};
    ::MoveToEx(dc, x1, y1, &before);
    ::LineTo(dc, x2, y2);
    ::MoveToEx(dc, before.x, before.y, nullptr);
    return pen.Finish();
}

bool DrawPolyline(HDC dc, const POINT* points, int count, int width, COLORREF colour, unsigned penStyle) {
    PenScope pen(dc, MakePen(width, colour, penStyle | PS_JOIN_MITER | PS_ENDCAP_FLAT));
    if (points && count > 1) ::Polyline(dc, points, count);
    return pen.Finish();
}

bool DrawEdgeLine(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour, unsigned penStyle) {
    PenScope pen(dc, MakePen(width, colour, penStyle | PS_ENDCAP_FLAT));
    // A stroke is centred on its coordinates, so an upright line moves right and a level one down
    // by half the width: x 100 with width 5 is drawn at 102. A slanting line stays where it is.
    const int half = width / 2;
    if (x1 == x2) {
        x1 += half;
        x2 += half;
    } else if (y1 == y2) {
        y1 += half;
        y2 += half;
    }
    const POINT line[2] = {{x1, y1}, {x2, y2}};
    ::Polyline(dc, line, 2);
    return pen.Finish();
}

bool DrawFrame(HDC dc, int left, int top, int right, int bottom, int width, COLORREF colour) {
    const int g = width / 2;
    const int l = left + g, t = top + g, r = right - g, b = bottom - g;
    // The sixth point runs over the top edge again, so that the starting corner gets a mitred join
    // instead of two flat ends. For 0, 0, 100, 50 and width 4 the corners lie at 2, 2 and 98, 48.
    const POINT points[6] = {{r, t}, {l, t}, {l, b}, {r, b}, {r, t}, {l, t}};
    return DrawPolyline(dc, points, 6, width, colour, PS_SOLID);
}

bool DrawRectFrame(HDC dc, const RECT* rect, int width, COLORREF colour) {
    return rect && DrawFrame(dc, rect->left, rect->top, rect->right, rect->bottom, width, colour);
}

bool DrawDoubleFrameXY(HDC dc, int left, int top, int right, int bottom, int outerWidth, int gap, int innerWidth,
                       COLORREF colour) {
    const bool outer = DrawFrame(dc, left, top, right, bottom, outerWidth, colour);
    // With an outer width of 4 and a gap of 2, the inner frame's outer edge lies 6 units inside
    // the rectangle.
    const int inset = outerWidth + gap;
    const bool inner = DrawFrame(dc, left + inset, top + inset, right - inset, bottom - inset, innerWidth, colour);
    return outer && inner;
}

bool DrawDoubleFrame(HDC dc, const RECT* rect, int outerWidth, int gap, int innerWidth, COLORREF colour) {
    return rect &&
           DrawDoubleFrameXY(dc, rect->left, rect->top, rect->right, rect->bottom, outerWidth, gap, innerWidth, colour);
}
