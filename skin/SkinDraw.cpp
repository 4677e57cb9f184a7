/*
 * Supplies the drawing primitives that painters share, taking colours and sizes from the current
 * theme's metrics or, when there is none, from the system. Edges and solid frames are reduced to
 * filled strips, each drawn as an opaque, empty text output. Picture copies go to msimg32 if it
 * has the entry point and the Windows release suits; otherwise they are put together on scratch
 * bitmaps with raster operations or a pixel loop. The manager is asked again on each colour or
 * metric call, so a theme change shows at the next drawing, while the library lookups are made
 * once and kept in function-local statics.
 */
#include "skin/SkinDraw.h"

#include "framework/KGdi.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeClass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Consulted on each Msimg32Functions::Get call, so switching it takes effect at once even though
// the lookup itself is cached.
bool g_msimgHidden = false;

// Null tells the callers to use the system's own value. The manager, an active theme and a loaded
// schema are all needed before the metrics are asked for.
const SkinMetrics* CurrentMetrics() {
    SkinManager* manager = GetSkinManager();
    if (!manager || !manager->IsThemeActive() || !manager->Schema()) return nullptr;
    return manager->Schema()->Metrics();
}

// The four cached edge colours of the theme: 3DLIGHT, BTNHIGHLIGHT, BTNSHADOW, 3DDKSHADOW.
enum Edge { kLight = 0, kHighlight = 1, kShadow = 2, kDarkShadow = 3 };
// The fallback table is indexed by the Edge value, so its order has to match the enum.
COLORREF EdgeColour(Edge which) {
    if (const SkinMetrics* m = CurrentMetrics()) return m->EdgeColour(which);
    static const int kIndex[4] = {COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW};
    return ::GetSysColor(kIndex[which]);
}

// Rectangle sides as 64-bit numbers clamped to what GDI takes, so that a huge
// or inverted rectangle neither overflows nor wraps.
int Clamp32(long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN / 2, INT32_MAX / 2)); }

using LayoutGetFn = DWORD(WINAPI*)(HDC);
using LayoutSetFn = DWORD(WINAPI*)(HDC, DWORD);

// GetModuleHandleW suffices because GDI32 is already loaded by this module's own imports, and it
// leaves no reference to release. The answer is null when the name is not exported, so callers
// test it before calling.
template <typename Fn>
Fn Gdi32Entry(const char* name) {
    HMODULE gdi = ::GetModuleHandleW(L"GDI32.DLL");
    return gdi ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(gdi, name))) : nullptr;
}

// One pass of SkinDrawEdge: the colours of the left/top and right/bottom sides.
struct PassColours {
    COLORREF first;
    COLORREF second;
};

// Expects exactly one BDR_ bit; SkinDrawEdge turns away a pass with both. BF_FLAT gives both sides
// one colour. Otherwise BF_SOFT exchanges the first colours of the outer and inner pass and leaves
// the second ones alone: a raised edge has 3DLIGHT outside and BTNHIGHLIGHT inside, and with
// BF_SOFT the other way round.
PassColours ColoursOf(UINT bit, bool outer, UINT flags) {
    if (flags & BF_FLAT) {
        if (flags & BF_MONO) {
            const COLORREF c = SkinColour(outer ? COLOR_WINDOWFRAME : COLOR_WINDOW);
            return {c, c};
        }
        const COLORREF c = outer ? EdgeColour(kShadow) : SkinColour(COLOR_BTNFACE);
        return {c, c};
    }
    const bool soft = (flags & BF_SOFT) != 0;
    switch (bit) {
    case BDR_RAISEDOUTER:
        return {EdgeColour(soft ? kHighlight : kLight), EdgeColour(kDarkShadow)};
    case BDR_SUNKENOUTER:
        return {EdgeColour(soft ? kDarkShadow : kShadow), EdgeColour(kHighlight)};
    case BDR_RAISEDINNER:
        return {EdgeColour(soft ? kLight : kHighlight), EdgeColour(kShadow)};
    default:  // BDR_SUNKENINNER
        return {EdgeColour(soft ? kShadow : kDarkShadow), EdgeColour(kLight)};
    }
}

// The staircase of one diagonal pass, drawn only where the clip box reaches
// so that a huge rectangle costs no more than the visible steps.
void DrawDiagonal(HDC dc, RECT& r, UINT flags, COLORREF colour) {
    const long long w = static_cast<long long>(r.right) - r.left;
    const long long h = static_cast<long long>(r.bottom) - r.top;
    if (w <= 0 || h <= 0) return;  // an empty rectangle has no diagonal (and no step to divide by)
    const long long cx = SkinMetric(SM_CXBORDER);
    const long long cy = SkinMetric(SM_CYBORDER);
    long long stepW;
    long long stepH;
    // A step is stretched along the longer side. With borders of 1, a 10 x 35 rectangle gets steps
    // 1 wide and 35 / 10 = 3 high, so ten steps cover 30 rows and the remainder stays undrawn.
    if (h >= w) {
        stepW = cx;
        stepH = (h / w) * cy;
    } else {
        stepW = (w / h) * cy;
        stepH = cy;
    }
    // A border metric of zero would divide by zero below and keep the loop from advancing.
    if (stepW <= 0 || stepH <= 0) return;
    const UINT sides = flags & BF_RECT;
    // For these two side pairs the staircase descends from the top left corner; for other
    // combinations it climbs from the bottom left.
    const bool downwards = sides == (BF_TOP | BF_LEFT) || sides == (BF_BOTTOM | BF_RIGHT);
    RECT clip{};
    if (::GetClipBox(dc, &clip) == ERROR) clip = r;
    long long first = 0;
    // Starts at the step that contains the clip's left edge. With r.left 0, steps 3 wide and a
    // clip from 100, first is 33, and that step covers columns 99 to 101, so a partly visible step
    // is still drawn.
    if (clip.left > r.left) first = (clip.left - static_cast<long long>(r.left)) / stepW;
    for (long long i = first;; ++i) {
        const long long x = r.left + i * stepW;
        if (x + stepW > r.right || x >= clip.right) break;
        const long long y = downwards ? r.top + i * stepH : r.bottom - (i + 1) * stepH;
        if (y < r.top || y + stepH > r.bottom) break;
        SkinFillSolidRect(dc, Clamp32(x), Clamp32(y), Clamp32(stepW), Clamp32(stepH), colour);
    }
    // One vertical and one horizontal side move in by a step, so the inner pass draws its diagonal
    // beside the outer one and BF_ADJUST can hand back what is left.
    if (flags & BF_TOP)
        r.left = Clamp32(r.left + stepW);
    else
        r.right = Clamp32(r.right - stepW);
    if (flags & BF_RIGHT)
        r.top = Clamp32(r.top + stepH);
    else
        r.bottom = Clamp32(r.bottom - stepH);
}

// The order right, bottom, left, top decides who owns the corners, since each strip shrinks r
// before the next is drawn. In a 10 x 10 rectangle with borders of 1, the right strip takes rows 0
// to 9 of column 9, the bottom one columns 0 to 8, the left one rows 0 to 8 and the top one
// columns 1 to 8. The second pass then starts from 1, 1, 9, 9.
void DrawSides(HDC dc, RECT& r, UINT flags, const PassColours& c) {
    const int cx = SkinMetric(SM_CXBORDER);
    const int cy = SkinMetric(SM_CYBORDER);
    // Captured by reference, so each call measures the rectangle as already shrunk by the earlier
    // strips.
    const auto width = [&r] { return Clamp32(static_cast<long long>(r.right) - r.left); };
    const auto height = [&r] { return Clamp32(static_cast<long long>(r.bottom) - r.top); };
    if (flags & BF_RIGHT) {
        SkinFillSolidRect(dc, r.right - cx, r.top, cx, height(), c.second);
        r.right -= cx;
    }
    if (flags & BF_BOTTOM) {
        SkinFillSolidRect(dc, r.left, r.bottom - cy, width(), cy, c.second);
        r.bottom -= cy;
    }
    if (flags & BF_LEFT) {
        SkinFillSolidRect(dc, r.left, r.top, cx, height(), c.first);
        r.left += cx;
    }
    if (flags & BF_TOP) {
        SkinFillSolidRect(dc, r.left, r.top, width(), cy, c.first);
        r.top += cy;
    }
}

// A memory device context with a bitmap selected, both released at scope end.
class ScratchDc {
public:
    // Takes ownership of the bitmap even when the context cannot be created, so callers may pass
    // the result of a Create call directly and must not delete it.
    ScratchDc(HDC compatibleWith, HBITMAP bitmap) : m_dc(::CreateCompatibleDC(compatibleWith)), m_bitmap(bitmap) {
        if (m_dc && m_bitmap) m_old = ::SelectObject(m_dc, m_bitmap);
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a context.
    ~ScratchDc() {
        if (m_old) ::SelectObject(m_dc, m_old);
        if (m_bitmap) ::DeleteObject(m_bitmap);
        if (m_dc) ::DeleteDC(m_dc);
    }
    ScratchDc(const ScratchDc&) = delete;
    ScratchDc& operator=(const ScratchDc&) = delete;
    bool Ok() const { return m_dc && m_bitmap && m_old; }
    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old = nullptr;
};

// Equal sizes take BitBlt, which does not depend on the destination's stretch mode.
bool Copy(HDC dest, const RECT& d, HDC src, const RECT& s, DWORD rop) {
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw == sw && dh == sh) return ::BitBlt(dest, d.left, d.top, dw, dh, src, s.left, s.top, rop) != FALSE;
    return ::StretchBlt(dest, d.left, d.top, dw, dh, src, s.left, s.top, sw, sh, rop) != FALSE;
}

// Builds a one-bit mask that is white where the source has the transparent colour, blackens those
// pixels in a private copy, then ANDs the mask and ORs the copy onto the destination.
bool MaskedCopy(HDC destDc, const RECT& d, HDC srcDc, const RECT& s, COLORREF transparent) {
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    // When a one-bit bitmap is copied to a colour context, its 0 bits take the destination's text
    // colour and its 1 bits the background colour. Black and white make the mask arrive unchanged;
    // the caller's colours are put back at the end.
    const COLORREF oldText = ::SetTextColor(destDc, RGB(0, 0, 0));
    const COLORREF oldBack = ::SetBkColor(destDc, RGB(255, 255, 255));
    bool ok = false;
    {
        // Made compatible with the destination and not with the scratch context, whose initial
        // one-pixel bitmap is monochrome and would give a monochrome copy.
        ScratchDc copy(destDc, ::CreateCompatibleBitmap(destDc, sw, sh));
        ScratchDc mask(destDc, ::CreateBitmap(sw, sh, 1, 1, nullptr));
        const RECT whole{0, 0, sw, sh};
        if (copy.Ok() && mask.Ok() && ::BitBlt(copy.Dc(), 0, 0, sw, sh, srcDc, s.left, s.top, SRCCOPY)) {
            ::SetBkColor(copy.Dc(), transparent);
            // A colour to monochrome copy sets a bit to 1 where the pixel equals the source's
            // background colour, which was just set to the transparent one.
            ok = ::BitBlt(mask.Dc(), 0, 0, sw, sh, copy.Dc(), 0, 0, SRCCOPY) != FALSE;
            // A black transparent colour already adds nothing to the final OR, so the blackening
            // step is left out for it.
            if (ok && (transparent & 0xFFFFFF) != 0) {
                ::SetBkColor(copy.Dc(), RGB(0, 0, 0));
                ::SetTextColor(copy.Dc(), RGB(255, 255, 255));
                // With white text on black background the mask is expanded inverted: opaque pixels
                // are ANDed with white and stay, transparent ones become black.
                ok = ::BitBlt(copy.Dc(), 0, 0, sw, sh, mask.Dc(), 0, 0, SRCAND) != FALSE;
            }
            // Where the mask is white the destination D gives D AND white = D, then D OR black =
            // D. Where it is black the result is 0 OR the source colour. The AND therefore has to
            // come first.
            ok = ok && Copy(destDc, d, mask.Dc(), whole, SRCAND) && Copy(destDc, d, copy.Dc(), whole, SRCPAINT);
        }
    }
    ::SetTextColor(destDc, oldText);
    ::SetBkColor(destDc, oldBack);
    return ok;
}

// The blend loop walks all three buffers with one index and four bytes a pixel, which holds only
// for equal sizes at 32 bits.
bool SameShape(HBITMAP a, HBITMAP b) {
    BITMAP x{}, y{};
    if (!::GetObjectW(a, sizeof(x), &x) || !::GetObjectW(b, sizeof(y), &y)) return false;
    return x.bmWidth == y.bmWidth && x.bmHeight == y.bmHeight && x.bmBitsPixel == 32 && y.bmBitsPixel == 32 &&
           x.bmPlanes == 1 && y.bmPlanes == 1;
}

// The copies into and out of the scratch surfaces go through the contexts'
// own layouts, so a mirrored context's rows arrive in logical order (read
// from their right end on the device) and go back the same way; the picture
// then lands where AlphaBlend puts it. (A NOMIRRORBITMAP copy back, the other
// way to write it, lands one pixel to the left under Wine.)
bool SoftwareAlphaBlend(HDC destDc, const RECT& d, HDC srcDc, const RECT& s) {
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    void* sourceBits = nullptr;
    void* destBits = nullptr;
    void* resultBits = nullptr;
    // The source is stretched to the destination's size here, so that the loop can pair pixels one
    // to one.
    ScratchDc source(srcDc, CreateDib32(srcDc, dw, dh, &sourceBits));
    ScratchDc under(srcDc, CreateDib32(srcDc, dw, dh, &destBits));
    // The out context owns this bitmap and deletes it; the variable is kept for the shape check.
    HBITMAP result = CreateDib32(srcDc, dw, dh, &resultBits);
    ScratchDc out(srcDc, result);
    if (!source.Ok() || !under.Ok() || !out.Ok() || !sourceBits || !destBits || !resultBits) return false;
    // Layout 0 makes logical column 0 the first pixel of each row in the bits, whatever layout the
    // two outer contexts have.
    SetDcLayout(source.Dc(), 0);
    SetDcLayout(under.Dc(), 0);
    SetDcLayout(out.Dc(), 0);
    ::SetStretchBltMode(source.Dc(), COLORONCOLOR);
    if (!::StretchBlt(source.Dc(), 0, 0, dw, dh, srcDc, s.left, s.top, s.right - s.left, s.bottom - s.top, SRCCOPY) ||
        !::BitBlt(under.Dc(), 0, 0, dw, dh, destDc, d.left, d.top, SRCCOPY))
        return false;
    ::GdiFlush();
    if (!SameShape(source.Bitmap(), under.Bitmap()) || !SameShape(source.Bitmap(), result)) return false;
    // The bits may be read directly only after the GdiFlush above, since GDI can hold drawing
    // calls back in a batch.
    const auto* sp = static_cast<const std::uint8_t*>(sourceBits);
    const auto* dp = static_cast<const std::uint8_t*>(destBits);
    auto* rp = static_cast<std::uint8_t*>(resultBits);
    const std::size_t count = std::size_t(dw) * dh;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* a = sp + i * 4;
        const std::uint8_t* b = dp + i * 4;
        const unsigned keep = 255u - a[3];
        // The source colour is already multiplied by its alpha, so only the destination is scaled.
        // With alpha 128, source 100 and destination 200, keep is 127 and the result is 100 + 200
        // * 127 / 255 = 199. A channel larger than its alpha could push the sum past 255 and wrap
        // in the cast.
        for (int c = 0; c < 3; ++c) rp[i * 4 + c] = static_cast<std::uint8_t>(a[c] + b[c] * keep / 255u);
        rp[i * 4 + 3] = 0;
    }
    return ::BitBlt(destDc, d.left, d.top, dw, dh, out.Dc(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace

// The lookup runs once, on the first call, and the library then stays loaded so that the pointers
// remain valid. A failed lookup is not repeated. Hiding swaps in an empty table and leaves the
// found one intact.
const Msimg32Functions& Msimg32Functions::Get() {
    static const Msimg32Functions found = [] {
        Msimg32Functions f;
        f.module = ::LoadLibraryW(L"msimg32.dll");
        if (f.module) {
            f.alphaBlend =
                reinterpret_cast<AlphaBlendFn>(reinterpret_cast<void*>(::GetProcAddress(f.module, "AlphaBlend")));
            f.transparentBlt = reinterpret_cast<TransparentBltFn>(
                reinterpret_cast<void*>(::GetProcAddress(f.module, "TransparentBlt")));
        }
        return f;
    }();
    static const Msimg32Functions none;
    return g_msimgHidden ? none : found;
}

void Msimg32Functions::HideForTests(bool hidden) { g_msimgHidden = hidden; }

COLORREF SkinColour(int index) {
    if (const SkinMetrics* m = CurrentMetrics()) return m->GetColor(index);
    return ::GetSysColor(index);
}

int SkinMetric(int index) {
    if (const SkinMetrics* m = CurrentMetrics()) return m->Metric(index);
    return ::GetSystemMetrics(index);
}

// The far sides are added in 64 bits and clamped, so a large x plus cx ends at the limit of
// Clamp32 and does not wrap to a negative side.
bool SkinFillSolidRect(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
    const RECT r{x, y, Clamp32(static_cast<long long>(x) + cx), Clamp32(static_cast<long long>(y) + cy)};
    return SkinFillSolidRect(dc, r, colour);
}

// An opaque text output without characters fills the rectangle with the background colour and
// needs no brush. The answer tells whether there was a context, not whether GDI drew.
bool SkinFillSolidRect(HDC dc, const RECT& rect, COLORREF colour) {
    if (!dc) return false;
    const COLORREF old = ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
    return true;
}

void SkinFillBrushRect(HDC dc, int x, int y, int cx, int cy, HBRUSH brush) {
    const RECT r{x, y, x + cx, y + cy};
    ::FillRect(dc, &r, brush);
}

namespace {

// For a 10 x 6 rectangle and width 1 the strips are 9 x 1 at the top, 1 x 5 at the left, 1 x 6 at
// the right and 10 x 1 at the bottom. The top left and bottom right corners are filled twice.
template <typename Fill>
void FourStrips(const RECT& r, int width, Fill fill) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    fill(r.left, r.top, w - width, width);
    fill(r.left, r.top, width, h - width);
    fill(r.right - width, r.top, width, h);
    fill(r.left, r.bottom - width, w, width);
}

}  // namespace

void SkinDrawFrameSolid(HDC dc, const RECT& rect, int width, COLORREF colour) {
    FourStrips(rect, width, [&](int x, int y, int cx, int cy) { SkinFillSolidRect(dc, x, y, cx, cy, colour); });
}

void SkinDrawFrameBrush(HDC dc, const RECT& rect, int width, HBRUSH brush) {
    FourStrips(rect, width, [&](int x, int y, int cx, int cy) { SkinFillBrushRect(dc, x, y, cx, cy, brush); });
}

// Runs an outer and then an inner pass over a clamped copy of the rectangle, which each pass
// shrinks. EDGE_RAISED, for example, has one bit for each pass.
bool SkinDrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!dc || !rect) return false;
    // ColoursOf looks at BF_MONO only inside its BF_FLAT branch.
    if (flags & BF_MONO) flags |= BF_FLAT;
    RECT r{Clamp32(rect->left), Clamp32(rect->top), Clamp32(rect->right), Clamp32(rect->bottom)};
    const bool diagonal = (flags & BF_DIAGONAL) != 0;
    const struct {
        UINT raised;
        UINT sunken;
        bool outer;
    } passes[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, true}, {BDR_RAISEDINNER, BDR_SUNKENINNER, false}};
    for (const auto& pass : passes) {
        const UINT bits = edge & (pass.raised | pass.sunken);
        if (!bits) continue;
        // Raised and sunken together in one pass has no colour pair. The caller's rectangle stays
        // as it was, but an outer pass drawn before remains visible.
        if (bits == (pass.raised | pass.sunken)) return false;
        const PassColours colours = ColoursOf(bits, pass.outer, flags);
        if (diagonal)
            DrawDiagonal(dc, r, flags, (flags & BF_BOTTOM) ? colours.second : colours.first);
        else
            DrawSides(dc, r, flags, colours);
    }
    bool result = true;
    // A diagonal edge has no interior to fill, so asking for one answers false; the lines are
    // still drawn and BF_ADJUST is still honoured.
    if (flags & BF_MIDDLE) {
        if (diagonal)
            result = false;
        else if (r.right > r.left && r.bottom > r.top)
            SkinFillSolidRect(dc, r, SkinColour((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    if (flags & BF_ADJUST) *rect = r;
    return result;
}

// Polygon outlines with the pen and fills with the brush, so both carry the colour. The old
// objects are selected back before the new ones are deleted.
void SkinDrawTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, COLORREF colour) {
    if (!dc) return;
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = ::CreateSolidBrush(colour);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    const POINT points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    ::Polygon(dc, points, 3);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

void GetIconSize(HICON icon, int* cx, int* cy) {
    int w = 32, h = 32;
    ICONINFO info{};
    if (icon && ::GetIconInfo(icon, &info)) {
        BITMAP mask{};
        if (info.hbmMask && ::GetObjectW(info.hbmMask, sizeof(mask), &mask)) {
            w = mask.bmWidth;
            // Without a colour bitmap the mask holds the AND and XOR pictures one above the other,
            // so a 32 x 64 mask means a 32 x 32 icon.
            h = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
        }
        // GetIconInfo creates both bitmaps for the caller, so they leak unless deleted here.
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
    }
    if (cx) *cx = w;
    if (cy) *cy = h;
}

// For a window spanning 100 to 300 on the screen, x 290 becomes 190, or 10 when the window is
// mirrored. An invalid window counts as an empty rectangle at the origin and leaves the point
// unchanged.
void ScreenToWindowMirrored(HWND window, POINT* point) {
    if (!point) return;
    RECT r{};
    if (!::IsWindow(window) || !::GetWindowRect(window, &r)) r = RECT{};
    point->y -= r.top;
    if (::IsWindow(window) && (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL))
        point->x = r.right - point->x;
    else
        point->x -= r.left;
}

KString GetWindowTextRaw(HWND window) {
    KString text;
    const LRESULT length = ::DefWindowProcW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return text;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = ::DefWindowProcW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    // The count is held to the measured length, so a failed or odd answer cannot make the string
    // read beyond the buffer.
    return KString(buffer.data(), static_cast<int>(std::clamp<LRESULT>(got, 0, length)));
}

DWORD GetDcLayout(HDC dc) {
    static const LayoutGetFn get = Gdi32Entry<LayoutGetFn>("GetLayout");
    if (!get || !dc) return 0;
    const DWORD layout = get(dc);
    return layout == GDI_ERROR ? 0 : layout;
}

void SetDcLayout(HDC dc, DWORD layout) {
    static const LayoutSetFn set = Gdi32Entry<LayoutSetFn>("SetLayout");
    if (set && dc) set(dc, layout);
}

// The bits belong to the bitmap and are valid until it is deleted. A negative height puts the top
// row first, which SkinFrame's region scan depends on; at 32 bits a pixel the rows have no
// padding.
HBITMAP CreateDib32(HDC dc, int width, int height, void** bits, bool topDown) {
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = topDown ? -height : height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* out = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &out, nullptr, 0);
    if (bits) *bits = out;
    return bitmap;
}

bool SkinTransparentBlt(HDC destDc, const RECT& d, HDC srcDc, const RECT& s, COLORREF transparent) {
    if (!destDc || !srcDc || d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top)
        return false;
    const Msimg32Functions& msimg = Msimg32Functions::Get();
    // Before Windows 2000 the masked copy is used even if TransparentBlt was found.
    if (OsVersion::Current().IsWindows2000OrLater() && msimg.transparentBlt)
        return msimg.transparentBlt(destDc, d.left, d.top, d.right - d.left, d.bottom - d.top, srcDc, s.left, s.top,
                                    s.right - s.left, s.bottom - s.top, transparent) != FALSE;
    return MaskedCopy(destDc, d, srcDc, s, transparent);
}

bool SkinAlphaBlendIsSoftware(HDC destDc, const RECT& d, const RECT& s) {
    const OsVersion& os = OsVersion::Current();
    // A source at (16, 0), such as the second frame of a horizontal strip, is blended in software
    // before Windows 2000 and by AlphaBlend from then on.
    return (os.IsWindows9x() && GetDcLayout(destDc) != 0) || !Msimg32Functions::Get().alphaBlend ||
           (!os.IsWindows2000OrLater() && (s.left != 0 || s.top != 0 || d.top < 0));
}

bool SkinAlphaBlend(HDC destDc, const RECT& d, HDC srcDc, const RECT& s) {
    if (!destDc || !srcDc || d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top)
        return false;
    const Msimg32Functions& msimg = Msimg32Functions::Get();
    if (SkinAlphaBlendIsSoftware(destDc, d, s)) return SoftwareAlphaBlend(destDc, d, srcDc, s);
    // The constant alpha of 255 leaves the strength of the blend to each pixel's own alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return msimg.alphaBlend(destDc, d.left, d.top, d.right - d.left, d.bottom - d.top, srcDc, s.left, s.top,
                            s.right - s.left, s.bottom - s.top, blend) != FALSE;
}

bool SkinDrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    // Whatever the engine does not draw goes back to the system: no context,
    // no or an empty rectangle, or one larger than any control.
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<long long>(rect->right) - rect->left > 0x7FFF ||
        static_cast<long long>(rect->bottom) - rect->top > 0x7FFF)
        return false;
    SkinManager* manager = GetSkinManager();
    SkinThemeClass* scrollBar = manager ? manager->FindThemeClass(nullptr, L"SCROLLBAR") : nullptr;
    // The state has to match exactly: with another flag added, the low four bits are above
    // DFCS_SCROLLRIGHT and the call ends in false.
    if (type == DFC_SCROLL && state == DFCS_SCROLLSIZEGRIP) {
        if (!scrollBar) return false;
        SkinFillSolidRect(dc, *rect, SkinColour(COLOR_BTNFACE));
        scrollBar->DrawBackground(dc, kScrollBarSizeBox, 1, *rect);
        return true;
    }
    // Any flag besides pushed and adjust, DFCS_FLAT or DFCS_CHECKED for instance, leaves the
    // button to the system.
    if (type == DFC_BUTTON && (state & DFCS_BUTTONPUSH) &&
        (state & ~UINT(DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT)) == 0) {
        RECT inside = *rect;
        SkinDrawEdge(dc, &inside, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        if (inside.right > inside.left && inside.bottom > inside.top)
            SkinFillSolidRect(dc, inside, SkinColour(COLOR_BTNFACE));
        if (state & DFCS_ADJUSTRECT) *rect = inside;
        return true;
    }
    if (type == DFC_SCROLL && (state & 0xF) <= DFCS_SCROLLRIGHT) {
        if (!scrollBar) return false;
        const int arrow = static_cast<int>(state & 0xF);
        // Each arrow has four consecutive states, and inactive wins over pushed. A pushed down
        // arrow (DFCS_SCROLLDOWN, 1) is state 4 * 1 + 3 = 7.
        const int offset = (state & DFCS_INACTIVE) ? 4 : (state & DFCS_PUSHED) ? 3 : 1;
        return scrollBar->DrawBackground(dc, kScrollBarArrow, 4 * arrow + offset, *rect);
    }
    return false;
}
