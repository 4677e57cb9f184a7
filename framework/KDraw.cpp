/*
 * Draws fills, frames, lines, gradients and arrows with plain GDI, and recolours a bitmap pixel by
 * pixel. Solid areas are painted as opaque text output without text, which needs only a background
 * colour and no brush. The functions share no state; what ties them together is the order of
 * cleanup: a pen, brush or bitmap is selected, used, deselected and only then deleted, because GDI
 * does not properly delete an object that is still selected into a DC.
 */
#include "framework/KDraw.h"

#include "framework/KGdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// ETO_OPAQUE with a zero-length string fills the rectangle with the background colour, so setting
// that colour for one call is enough.
void FillSolidRect(HDC dc, const RECT* rect, COLORREF colour) {
    COLORREF previous = ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, previous);
}

COLORREF FillSolidRectXY(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
    RECT r{x, y, x + cx, y + cy};
    COLORREF previous = ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(dc, previous);
    return previous;
}

void Draw3dRect(HDC dc, const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
    // The pens are declared before the selections, so on return the selections are destroyed first
    // and the pens after them.
    KGdiObject first(::CreatePen(PS_SOLID, 1, topLeft));
    KGdiObject second(topLeft != bottomRight ? ::CreatePen(PS_SOLID, 1, bottomRight) : nullptr);
    // LineTo leaves out its end pixel. For a rectangle 0,0,10,5 this pen covers (0,4) up to (0,0)
    // and across to (8,0); the second starts at (9,0) and stops at (1,4).
    KSelectObject useFirst(dc, first.Pen());
    ::MoveToEx(dc, rect->left, rect->bottom - 1, nullptr);
    ::LineTo(dc, rect->left, rect->top);
    ::LineTo(dc, rect->right - 1, rect->top);
    KSelectObject useSecond(dc, second.Pen());  // none: the first pen draws on
    ::LineTo(dc, rect->right - 1, rect->bottom - 1);
    ::LineTo(dc, rect->left, rect->bottom - 1);
}

void Draw3dRectXY(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    RECT r{x, y, x + cx, y + cy};
    Draw3dRect(dc, &r, topLeft, bottomRight);
}

void DrawLineWithPen(HDC dc, int x1, int y1, int x2, int y2, HPEN pen) {
    KSelectObject selection(dc, pen);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    // Restored before returning because DrawLine deletes the pen right after this call.
    selection.Restore();
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width) {
    HPEN pen = ::CreatePen(PS_SOLID, width, colour);
    if (!pen) return;
    DrawLineWithPen(dc, x1, y1, x2, y2, pen);
    ::DeleteObject(pen);
}

void FillGradient(HDC dc, const RECT* rect, COLORREF from, COLORREF to, bool acrossWidth) {
    const int fromC[3] = {GetRValue(from), GetGValue(from), GetBValue(from)};
    const int toC[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    int d[3];
    int n = 0;
    for (int c = 0; c < 3; ++c) {
        d[c] = toC[c] - fromC[c];
        // n is the largest channel difference and becomes the number of bands, so that channel
        // moves by exactly one per band.
        n = std::max(n, std::abs(d[c]));
    }
    if (n == 0) return;
    float step[3];
    // From RGB(0,0,0) to RGB(100,50,0), n is 100 and the steps are 1, 0.5 and 0. Over a width of
    // 200 each band is 2 pixels; band 10 covers 20 to 22 in RGB(10,5,0). The last band is one step
    // short of `to`.
    for (int c = 0; c < 3; ++c) step[c] = static_cast<float>(d[c]) / static_cast<float>(n);
    const int start = acrossWidth ? rect->left : rect->top;
    const int end = acrossWidth ? rect->right : rect->bottom;
    const float bandSize = static_cast<float>(end - start) / static_cast<float>(n);
    COLORREF previous = ::GetBkColor(dc);
    for (int i = 0; i < n; ++i) {
        // The end of one band and the start of the next come from the same rounded expression, so
        // bands meet without gaps or overlap. With more bands than pixels some are empty.
        int bandStart = start + static_cast<int>(bandSize * static_cast<float>(i) + 0.5f);
        int bandEnd = start + static_cast<int>(bandSize * static_cast<float>(i + 1) + 0.5f);
        bandStart = std::min(bandStart, end);
        bandEnd = std::min(bandEnd, end);
        int channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = static_cast<int>(static_cast<float>(fromC[c]) + static_cast<float>(i) * step[c]);
        RECT band = *rect;
        if (acrossWidth) {
            band.left = bandStart;
            band.right = bandEnd;
        } else {
            band.top = bandStart;
            band.bottom = bandEnd;
        }
        ::SetBkColor(dc, RGB(channel[0], channel[1], channel[2]));
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
    }
    ::SetBkColor(dc, previous);
}

// Copies the bitmap into a 32-bit DIB section, blends its pixels in memory and copies the result
// back. False means the setup failed and the bitmap was left untouched.
bool TintSelectedBitmap(HDC memoryDC, COLORREF light, COLORREF dark, int percent) {
    if (!memoryDC) return false;
    HDC work = ::CreateCompatibleDC(memoryDC);
    if (!work) return false;
    BITMAP bm{};
    HGDIOBJ selected = ::GetCurrentObject(memoryDC, OBJ_BITMAP);
    if (!selected || ::GetObjectW(selected, sizeof(bm), &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        ::DeleteDC(work);
        return false;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(work, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) ::DeleteObject(section);
        ::DeleteDC(work);
        return false;
    }
    // GDI may batch the copy, so it is flushed before the pixels are read through the bits
    // pointer.
    KSelectObject selection(work, section);
    ::BitBlt(work, 0, 0, bm.bmWidth, bm.bmHeight, memoryDC, 0, 0, SRCCOPY);
    ::GdiFlush();
    // Scales percent to a weight out of 255; 50 becomes 127. Percent must lie in 0 to 100 for the
    // blend below to stay within a byte.
    const int alpha = static_cast<int>(percent * 2.55);
    // Blue first, so that index c means the same channel here and in the pixel bytes.
    const int lightC[3] = {GetBValue(light), GetGValue(light), GetRValue(light)};
    const int darkC[3] = {GetBValue(dark), GetGValue(dark), GetRValue(dark)};
    auto* pixel = static_cast<uint8_t*>(bits);
    // Rows of 32-bit pixels have no padding, so the image can be walked as one run.
    const size_t count = static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight);
    for (size_t i = 0; i < count; ++i, pixel += 4) {
        // Pixels are stored blue, green, red.
        const int b = pixel[0], g = pixel[1], r = pixel[2];
        // The weights add up to 255, so w runs from 0 for black to 254 for white. It is worked out
        // before the loop overwrites the channels it depends on.
        const int w = (54 * r + 182 * g + 19 * b) >> 8;
        for (int c = 0; c < 3; ++c) {
            const int mix = (w * lightC[c] + (255 - w) * darkC[c]) >> 8;
            pixel[c] = static_cast<uint8_t>((alpha * mix + (255 - alpha) * pixel[c]) >> 8);
        }
        pixel[3] = 0;
    }
    ::BitBlt(memoryDC, 0, 0, bm.bmWidth, bm.bmHeight, work, 0, 0, SRCCOPY);
    selection.Restore();
    ::DeleteObject(section);
    ::DeleteDC(work);
    return true;
}

BOOL DrawArrow(HDC dc, int left, int top, int right, int bottom, int direction, COLORREF colour, bool inset) {
    POINT pt[4]{};
    const int w = right - left;
    const int h = bottom - top;
    if (!inset) {
        switch (direction) {
        case kArrowLeft:
            pt[0] = {left, top + h / 2};
            pt[1] = {right, top};
            pt[2] = {right, bottom};
            break;
        case kArrowUp:
            pt[0] = {left, bottom};
            pt[1] = {left + w / 2, top};
            pt[2] = {right, bottom};
            break;
        case kArrowRight:
            pt[0] = {left, top};
            pt[1] = {right, top + h / 2};
            pt[2] = {left, bottom};
            break;
        case kArrowDown:
            pt[0] = {left, top};
            pt[1] = {left + w / 2, bottom};
            pt[2] = {right, top};
            break;
        // An unknown direction leaves all points at (0,0), so the polygon has no area; the inset
        // branch behaves the same way.
        default:
            break;
        }
        pt[3] = pt[0];
    } else {
        // g is the depth of the triangle and its base is about 2g wide. The 8 keeps a margin on
        // the short side, the 9 below one along the base. A down arrow in a 20 by 20 box at 0,0
        // gets g = min(12, 5) = 5 and the points (5,7), (9,12), (14,7), (4,7).
        int g = std::min(w, h) - 8;
        if (direction == kArrowUp || direction == kArrowDown) {
            g = std::min(g, (w - 9) / 2);
            const int mx = (w - 2 * g + 1) / 2;
            const int my = (h - g) / 2;
            const int x0 = left + mx;
            const int x1 = left + mx + 2 * g - 1;
            const int apexX = left + mx + g - 1;
            const int baseY = direction == kArrowDown ? top + my : top + my + g;
            const int apexY = direction == kArrowDown ? top + my + g : top + my - 1;
            pt[0] = {x0, baseY};
            pt[1] = {apexX, apexY};
            pt[2] = {x1, baseY};
            pt[3] = {x0 - 1, baseY};
        } else if (direction == kArrowLeft || direction == kArrowRight) {
            // The same layout turned by 90 degrees, so here the height limits the base.
            g = std::min(g, (h - 9) / 2);
            const int mx = (w - g) / 2;
            const int my = (h - 2 * g + 1) / 2;
            const int y0 = top + my - 1;
            const int y1 = top + my + 2 * g - 1;
            const int apexY = top + my + g - 1;
            const int baseX = direction == kArrowLeft ? left + mx + g : left + mx;
            const int apexX = direction == kArrowLeft ? left + mx : left + mx + g;
            pt[0] = {baseX, y0};
            pt[1] = {apexX, apexY};
            pt[2] = {baseX, y1};
            pt[3] = {baseX, y0};
        }
    }
    HBRUSH brush = ::CreateSolidBrush(colour);
    KSelectObject useBrush(dc, brush);
    // Without an outline pen, Polygon paints the interior only, in the brush colour.
    KSelectObject usePen(dc, ::GetStockObject(NULL_PEN));
    BOOL ok = ::Polygon(dc, pt, 4);
    usePen.Restore();
    useBrush.Restore();
    ::DeleteObject(brush);
    return ok;
}
