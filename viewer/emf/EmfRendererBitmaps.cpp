// Pictures and raster operations. GDI+ has no raster operations: every one but
// plain copying, black, white and pattern copy is done by GDI on a scratch
// bitmap of the page's content and the result drawn back through GDI+.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

// The switches in OnStretchDIBits and PatBltRect compare all 32 bits of the operation, so a code
// takes a direct route only when its low word matches too. Any other value goes through a scratch
// bitmap.
constexpr DWORD kSrcCopy = 0x00CC0020, kBlackness = 0x00000042, kPatCopy = 0x00F00021, kWhiteness = 0x00FF0062;
// Scratch bitmaps larger than this are not made: such a blit draws nothing.
constexpr std::int64_t kMaxScratchPixels = 4096 * 4096;
// The pixel-by-pixel copy of the page runs only for scratch bitmaps this small.
constexpr std::int64_t kMaxPixelCopy = 1024 * 1024;

// COLORREF keeps red in its lowest byte while GDI+ wants it in bits 16 to 23, so the channels are
// reordered and the alpha set to full. RGB(255, 128, 0) is stored as 0x000080FF and becomes
// 0xFFFF8000.
ARGB Opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The ternary raster operation with the given operation index. GDI carries
// out an operation by its index (bits 16 to 23); the codes that have names
// keep their published low word.
DWORD Rop3FromIndex(DWORD index) {
    // The low words matter here: OnMaskBlt hands the result to OnStretchDIBits, whose switch would
    // not recognise 0x00CC0000 as a plain copy. Index 0xCC therefore has to come back as
    // 0x00CC0020.
    switch (index) {
    case 0x00:
        return 0x00000042;  // BLACKNESS
    case 0x11:
        return 0x001100A6;  // NOTSRCERASE
    case 0x33:
        return 0x00330008;  // NOTSRCCOPY
    case 0x44:
        return 0x00440328;  // SRCERASE
    case 0x55:
        return 0x00550009;  // DSTINVERT
    case 0x5A:
        return 0x005A0049;  // PATINVERT
    case 0x66:
        return 0x00660046;  // SRCINVERT
    case 0x88:
        return 0x008800C6;  // SRCAND
    case 0xBB:
        return 0x00BB0226;  // MERGEPAINT
    case 0xC0:
        return 0x00C000CA;  // MERGECOPY
    case 0xCC:
        return 0x00CC0020;  // SRCCOPY
    case 0xEE:
        return 0x00EE0086;  // SRCPAINT
    case 0xF0:
        return 0x00F00021;  // PATCOPY
    case 0xFB:
        return 0x00FB0A09;  // PATPAINT
    case 0xFF:
        return 0x00FF0062;  // WHITENESS
    default:
        // An index without a name gets a zero low word, for example 0x12 gives 0x00120000, and
        // ends up in the emulated branch.
        return index << 16;
    }
}

// A negative biHeight marks a top-down bitmap; the number of rows is its magnitude.
LONG Height(const BITMAPINFOHEADER& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

}  // namespace

// Returns an empty holder when there is no picture or a conversion fails, so callers must test it
// before drawing. Failing GDI+ calls also leave their status in the surface through Check.
OwnedGpBitmap EmfPageRenderer::PictureFromDib(const void* bits, const BITMAPINFO* info, UINT usage) {
    OwnedGpBitmap picture;
    if (!bits || !info) return picture;
    // With DIB_PAL_COLORS the colour table holds indices into the DC's palette, which only GDI can
    // resolve, so the bits first become a device bitmap made against the target. Four-bit pictures
    // take the same route.
    if (usage == DIB_PAL_COLORS || info->bmiHeader.biBitCount == 4) {
        OwnedBitmap ddb(::CreateDIBitmap(m_target, &info->bmiHeader, CBM_INIT, bits, info, usage));
        if (!ddb) return picture;
        // The palette is borrowed from the target DC and must not be deleted here. Pictures with
        // RGB colour tables pass none.
        HPALETTE palette =
            usage == DIB_PAL_COLORS ? static_cast<HPALETTE>(::GetCurrentObject(m_target, OBJ_PAL)) : nullptr;
        if (Check(gp::GdipCreateBitmapFromHBITMAP(ddb.Get(), palette, picture.Out())) != Ok) picture.Detach();
        return picture;
    }
    if (Check(gp::GdipCreateBitmapFromGdiDib(info, const_cast<void*>(bits), picture.Out())) != Ok) picture.Detach();
    return picture;
}

// Only the upper-left and lower-right corners are mapped, and the result is the rectangle they
// span. With a scale of 2 and eDx 10, the source (0,0)-(50,20) becomes x 10, y 0, width 100,
// height 40. A mirroring transform gives a negative width or height, which is passed on as it is.
void EmfPageRenderer::MapSourceRect(const XFORM* t, const RECT* source, RectF& out) {
    REAL x0 = REAL(source->left), y0 = REAL(source->top), x1 = REAL(source->right), y1 = REAL(source->bottom);
    if (t) {
        const REAL ax = x0 * t->eM11 + y0 * t->eM21 + t->eDx, ay = x0 * t->eM12 + y0 * t->eM22 + t->eDy;
        const REAL bx = x1 * t->eM11 + y1 * t->eM21 + t->eDx, by = x1 * t->eM12 + y1 * t->eM22 + t->eDy;
        x0 = ax, y0 = ay, x1 = bx, y1 = by;
    }
    out = RectF(x0, y0, x1 - x0, y1 - y0);
}

void EmfPageRenderer::DrawPicture(GpImage* image, const RectF& dest, const RectF& source,
                                  GpImageAttributes* attributes) {
    // The guard runs on the destination in logical units before GDI+ sees it; a picture outside
    // the range is skipped whole, not cut down. The source rectangle is in pixels of the image.
    if (!WithinDeviceRange(dest, true)) return;
    Check(gp::GdipDrawImageRectRect(m_surface.graphics.Get(), image, dest.X, dest.Y, dest.Width, dest.Height, source.X,
                                    source.Y, source.Width, source.Height, UnitPixel, attributes, nullptr, nullptr));
}

void EmfPageRenderer::FillWithPaletteColour(const RECT& rect, int index) {
    // The extents for the guard are subtracted in floating point, where they cannot wrap. The
    // integer subtraction for the fill is reached only by rectangles the guard has let through.
    if (!WithinDeviceRange(
            RectF(REAL(rect.left), REAL(rect.top), REAL(rect.right) - rect.left, REAL(rect.bottom) - rect.top), true))
        return;
    // The zeroed entry is already black, so when no palette entry can be read only index 255 needs
    // a value of its own.
    PALETTEENTRY entry = {};
    HDC screen = ::GetDC(nullptr);
    const UINT got = screen ? ::GetSystemPaletteEntries(screen, index, 1, &entry) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    // A screen without a palette has no entries to read: its first entry is
    // black and its last white, as on a palette screen.
    if (got == 0 && index == 255) entry = {0xFF, 0xFF, 0xFF, 0};
    const COLORREF c = MapColor(RGB(entry.peRed, entry.peGreen, entry.peBlue));
    OwnedGpBrush fill;
    if (gp::GdipCreateSolidFill(Opaque(c), reinterpret_cast<GpSolidFill**>(fill.Out())) != Ok) return;
    Check(gp::GdipFillRectangleI(m_surface.graphics.Get(), fill.Get(), rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top));
}

void EmfPageRenderer::FillRectWithCurrentBrush(const RECT& rect) {
    // Without a current brush a pattern copy leaves the page untouched.
    if (!CurrentBrush() ||
        !WithinDeviceRange(
            RectF(REAL(rect.left), REAL(rect.top), REAL(rect.right) - rect.left, REAL(rect.bottom) - rect.top), true))
        return;
    Check(gp::GdipFillRectangleI(m_surface.graphics.Get(), CurrentBrush(), rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top));
}

void EmfPageRenderer::OnStretchDIBits(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                      UINT usage, DWORD rop, const XFORM* sourceTransform) {
    if (!SurfaceReady()) return;
    // An empty picture stops only the plain copy. The black, white and pattern fills never read
    // it, and the emulated operations give GDI the original bits instead.
    OwnedGpBitmap picture = PictureFromDib(bits, info, usage);
    RectF src;
    MapSourceRect(sourceTransform, source, src);
    const RectF dst(REAL(dest->left), REAL(dest->top), REAL(dest->right - dest->left), REAL(dest->bottom - dest->top));
    switch (rop) {
    case kSrcCopy:
        if (picture) DrawPicture(picture.Get(), dst, src, m_imageAttributes.Get());
        break;
    case kBlackness:
        FillWithPaletteColour(*dest, 0);
        break;
    case kWhiteness:
        FillWithPaletteColour(*dest, 255);
        break;
    case kPatCopy:
        FillRectWithCurrentBrush(*dest);
        break;
    default:
        // GDI takes whole source pixels, so the mapped source rectangle is truncated towards zero:
        // 10.75 becomes 10. The source transform is already contained in these numbers and must
        // not be applied again.
        RopWithSource(dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, INT(src.X), INT(src.Y),
                      INT(src.Width), INT(src.Height), bits, info, usage, rop);
        break;
    }
}

void EmfPageRenderer::PatBltRect(const RECT* rect, DWORD rop, const XFORM*) {
    if (!SurfaceReady()) return;
    // The same split as in OnStretchDIBits, except that there is no picture: whatever is not
    // black, white or pattern copy combines only the brush and the page.
    switch (rop) {
    case kBlackness:
        FillWithPaletteColour(*rect, 0);
        break;
    case kWhiteness:
        FillWithPaletteColour(*rect, 255);
        break;
    case kPatCopy:
        FillRectWithCurrentBrush(*rect);
        break;
    default:
        RopWithoutSource(*rect, rop);
        break;
    }
}

namespace {

// The GDI brush that stands for the current GDI+ brush in an emulated raster
// operation: its colour when solid, its background when a hatch.
HBRUSH SolidStandIn(GpBrush* brush) {
    // Null comes back for a missing brush and for types other than solid and hatch, such as
    // textures. RopWithoutSource takes that as the sign to try PatternStandIn.
    if (!brush) return nullptr;
    BrushType type;
    if (gp::GdipGetBrushType(brush, &type) != Ok) return nullptr;
    ARGB colour = 0;
    if (type == BrushTypeSolidColor)
        gp::GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(brush), &colour);
    else if (type == BrushTypeHatchFill)
        gp::GdipGetHatchBackgroundColor(reinterpret_cast<GpHatch*>(brush), &colour);
    else
        return nullptr;
    // GDI brushes have no alpha, so it is dropped: 0x80FF8000 gives RGB(255, 128, 0). The caller
    // owns the brush.
    return ::CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
}

// A GDI pattern brush of a texture brush's image.
HBRUSH PatternStandIn(GpBrush* brush, OwnedBitmap& keep) {
    // The image's pixels are copied into a DIB section that the caller holds through keep, and the
    // pattern brush is made from it. The caller must declare keep before the brush's holder, so
    // that the brush goes first.
    BrushType type;
    if (!brush || gp::GdipGetBrushType(brush, &type) != Ok || type != BrushTypeTextureFill) return nullptr;
    GpImage* image = nullptr;
    if (gp::GdipGetTextureImage(reinterpret_cast<GpTexture*>(brush), &image) != Ok || !image) return nullptr;
    // GDI+ hands out a copy of the texture's image that the caller has to dispose of, hence the
    // holder right after the call.
    OwnedGpBitmap owned(reinterpret_cast<GpBitmap*>(image));
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(image, &w);
    gp::GdipGetImageHeight(image, &h);
    // The sizes start at zero, so a failed size query is caught here as well. The product is
    // widened to 64 bits before it is compared.
    if (w == 0 || h == 0 || std::int64_t(w) * h > kMaxScratchPixels) return nullptr;
    BitmapData data = {};
    Rect all(0, 0, INT(w), INT(h));
    // The lock converts to 32-bit ARGB whatever the image's own format, so both sides of the copy
    // have four bytes a pixel. No return may be added between here and the unlock.
    if (gp::GdipBitmapLockBits(owned.Get(), &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return nullptr;
    BITMAPINFO bi = {};
    // The negative height makes the section top-down, so row y starts at y * w * 4; 32-bit rows
    // need no padding. The locked data has its own stride, which may be negative, so the two rows
    // are addressed separately.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(w), -LONG(h), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pixels = nullptr;
    keep.Reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (keep && pixels) {
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<BYTE*>(pixels) + size_t(y) * w * 4,
                        static_cast<const BYTE*>(data.Scan0) + std::ptrdiff_t(y) * data.Stride, size_t(w) * 4);
    }
    gp::GdipBitmapUnlockBits(owned.Get(), &data);
    return keep ? ::CreatePatternBrush(keep.Get()) : nullptr;
}

}  // namespace

// The raster operation is carried out by GDI on a W x H scratch bitmap that
// holds the page's content of the destination (stretched to it), and the
// result is drawn back into the destination.
void EmfPageRenderer::EmulateRop(int destX, int destY, int destW, int destH, std::int64_t W, std::int64_t H,
                                 const std::function<void(HDC)>& operation) {
    // A scratch bitmap of 5000 x 4000 has 20,000,000 pixels, above the limit of 16,777,216, and
    // nothing is drawn. A zero or negative W or H ends here too.
    if (W <= 0 || H <= 0 || W * H > kMaxScratchPixels) return;
    // From here every path has to hand the surface DC back, and it must be back before
    // DrawImageInRect draws the result through GDI+.
    HDC surface = SurfaceDC();
    if (!surface) return;
    OwnedMemoryDc memory(::CreateCompatibleDC(surface));
    // The bitmap is made compatible with the surface, not with the memory DC: a new memory DC
    // holds a one-pixel monochrome bitmap and would yield a monochrome scratch.
    OwnedBitmap scratch(::CreateCompatibleBitmap(surface, int(W), int(H)));
    if (!memory || !scratch) {
        ReleaseSurfaceDC(surface);
        return;
    }
    {
        // This scope ends before the scratch becomes a GDI+ bitmap, because GDI+ must not be given
        // a bitmap that is still selected into a DC.
        ScopedSelect bitmap(memory.Get(), scratch.Get());
        // The operation needs the page's present pixels as its destination operand. If the stretch
        // fails, they are fetched one at a time, but only up to 1,048,576 pixels since each costs
        // a GDI call.
        if (!::StretchBlt(memory.Get(), 0, 0, int(W), int(H), surface, destX, destY, destW, destH, SRCCOPY) &&
            W * H <= kMaxPixelCopy) {
            // Each scratch pixel looks up its place on the page in proportion: with W 200 and
            // destW 100, column 150 reads destX + 75. The 64-bit counters keep the products from
            // overflowing.
            for (std::int64_t j = 0; j < H; ++j)
                for (std::int64_t i = 0; i < W; ++i)
                    ::SetPixel(memory.Get(), int(i), int(j),
                               ::GetPixel(surface, destX + int(i * destW / W), destY + int(j * destH / H)));
        }
        ReleaseSurfaceDC(surface);
        operation(memory.Get());
    }
    OwnedGpBitmap picture;
    if (gp::GdipCreateBitmapFromHBITMAP(scratch.Get(), nullptr, picture.Out()) != Ok) {
        picture.Detach();
        return;
    }
    // The scratch may be larger or smaller than the destination; drawing it into the original
    // rectangle undoes that scaling.
    DrawImageInRect(picture.Get(), Rect(destX, destY, destW, destH));
}

void EmfPageRenderer::RopWithSource(int destX, int destY, int destW, int destH, int srcX, int srcY, int srcW, int srcH,
                                    const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    // The scratch normally has the source's size, so that GDI combines unscaled source pixels.
    // When a side exceeds 999 the destination's size is used, doubled if both sides are below 500:
    // a 1200 x 800 source drawn into 300 x 200 works on 600 x 400.
    std::int64_t W = std::abs(std::int64_t(srcW)), H = std::abs(std::int64_t(srcH));
    if (W > 999 || H > 999) {
        W = std::abs(std::int64_t(destW));
        H = std::abs(std::int64_t(destH));
        if (W < 500 && H < 500) W *= 2, H *= 2;
    }
    EmulateRop(destX, destY, destW, destH, W, H, [&](HDC memory) {
        OwnedBrush standIn(SolidStandIn(CurrentBrush()));
        ScopedSelect brush(memory, standIn.Get());
        ::StretchDIBits(memory, 0, 0, int(W), int(H), srcX, srcY, srcW, srcH, bits, info, usage, rop);
    });
}

void EmfPageRenderer::RopWithoutSource(const RECT& rect, DWORD rop) {
    // The scratch has the rectangle's own size. One whose right or bottom edge does not lie beyond
    // its left or top gives a W or H of zero or less, and EmulateRop draws nothing.
    const std::int64_t W = std::int64_t(rect.right) - rect.left, H = std::int64_t(rect.bottom) - rect.top;
    EmulateRop(rect.left, rect.top, int(W), int(H), W, H, [&](HDC memory) {
        // Declared ahead of the brush, because locals are destroyed in reverse order and the
        // pattern's bitmap has to outlast the brush made from it.
        OwnedBitmap patternBits;
        OwnedBrush standIn(SolidStandIn(CurrentBrush()));
        if (!standIn) standIn.Reset(PatternStandIn(CurrentBrush(), patternBits));
        ScopedSelect brush(memory, standIn.Get());
        ::PatBlt(memory, 0, 0, int(W), int(H), rop);
    });
}

namespace {

// The picture with the mask's transparency: a 32-bit top-down DIB section of
// the source, alpha 255 where the mask is set and 0 elsewhere. The mask is read
// from (xMask, yMask) and starts again there when its row or its rows end.
bool MaskedPicture(HDC target, const void* bits, const BITMAPINFO* info, UINT usage, int xMask, int yMask,
                   const void* maskBits, const BITMAPINFO* maskInfo, OwnedBitmap& section, BYTE*& pixels) {
    const LONG w = info->bmiHeader.biWidth, h = Height(info->bmiHeader);
    const LONG mw = maskInfo->bmiHeader.biWidth, mh = Height(maskInfo->bmiHeader);
    if (w <= 0 || h <= 0 || mw <= 0 || mh <= 0 || std::int64_t(w) * h > kMaxScratchPixels) return false;
    // An origin outside the mask falls back to 0. The loops below rely on mx and my starting
    // inside the mask, since they check the bounds only after each step.
    if (xMask < 0 || xMask >= mw) xMask = 0;
    if (yMask < 0 || yMask >= mh) yMask = 0;
    std::vector<BYTE> mask(size_t(w) * size_t(h));
    // Mask rows hold one bit a pixel and are padded to 32 bits: a width of 33 takes (33 + 31) / 32
    // = 2 words, or 8 bytes.
    const size_t maskStride = ((size_t(mw) + 31) / 32) * 4;
    const bool maskTopDown = maskInfo->bmiHeader.biHeight < 0;
    LONG my = yMask;
    for (LONG j = 0; j < h; ++j) {
        // A bottom-up mask stores its last row first: with 10 rows, row 0 is found at stored row
        // 9.
        const size_t stored = maskTopDown ? size_t(my) : size_t(mh - 1 - my);
        const BYTE* row = static_cast<const BYTE*>(maskBits) + stored * maskStride;
        LONG mx = xMask;
        for (LONG i = 0; i < w; ++i) {
            // The leftmost pixel is the highest bit of its byte, so mx 10 reads bit 5 of byte 1.
            mask[size_t(j) * w + i] = (row[mx / 8] >> (7 - mx % 8)) & 1;
            // The repeat goes back to the origin and not to column 0: a mask 8 wide with xMask 5
            // is read as 5, 6, 7, 5 and so on.
            if (++mx >= mw) mx = xMask;
        }
        if (++my >= mh) my = yMask;
    }
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* out = nullptr;
    section.Reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &out, nullptr, 0));
    if (!section || !out) return false;
    // GDI converts any source format to the section's 32 bits here. This has to come before the
    // alpha loop, because the conversion writes the fourth byte of each pixel too.
    if (!::SetDIBits(target, section.Get(), 0, UINT(h), bits, info, usage)) return false;
    pixels = static_cast<BYTE*>(out);
    for (size_t k = 0; k < mask.size(); ++k) pixels[k * 4 + 3] = mask[k] ? 0xFF : 0;
    return true;
}

// The masked picture as a 32-bit ARGB GDI+ bitmap over the section's pixels;
// the section must outlive it.
OwnedGpBitmap MaskedBitmap(HDC target, const void* bits, const BITMAPINFO* info, UINT usage, int xMask, int yMask,
                           const void* maskBits, const BITMAPINFO* maskInfo, OwnedBitmap& section) {
    OwnedGpBitmap picture;
    BYTE* pixels = nullptr;
    if (!MaskedPicture(target, bits, info, usage, xMask, yMask, maskBits, maskInfo, section, pixels)) return picture;
    const LONG w = info->bmiHeader.biWidth, h = Height(info->bmiHeader);
    // GDI+ works directly on the section's memory and makes no copy, with rows of w * 4 bytes that
    // match the top-down section.
    if (gp::GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, pixels, picture.Out()) != Ok) picture.Detach();
    return picture;
}

}  // namespace

void EmfPageRenderer::OnPlgBlt(const POINTL points[3], const RECT* source, const void* bits, const BITMAPINFO* info,
                               UINT usage, const XFORM*, COLORREF, int xMask, int yMask, const void* maskBits,
                               const BITMAPINFO* maskInfo, UINT) {
    if (!SurfaceReady()) return;
    // The parallelogram's fourth corner is upper-right + lower-left - upper-left;
    // the guard sees the box of all four, computed wide so that no sum wraps.
    const std::int64_t xs[4] = {points[0].x, points[1].x, points[2].x,
                                std::int64_t(points[1].x) + points[2].x - points[0].x};
    const std::int64_t ys[4] = {points[0].y, points[1].y, points[2].y,
                                std::int64_t(points[1].y) + points[2].y - points[0].y};
    // Points (0,0), (100,0) and (20,50) put the fourth corner at (120,50), so the box checked is
    // 120 wide and 50 high. Checking the three given points alone would miss that corner.
    const std::int64_t left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const std::int64_t top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
    if (!WithinDeviceRange(RectF(REAL(left), REAL(top), REAL(right - left), REAL(bottom - top)), true)) return;
    const Point corners[3] = {Point(points[0].x, points[0].y), Point(points[1].x, points[1].y),
                              Point(points[2].x, points[2].y)};
    const INT sx = source->left, sy = source->top, sw = source->right - source->left, sh = source->bottom - source->top;
    if (!maskBits || !maskInfo) {
        OwnedGpBitmap picture = PictureFromDib(bits, info, usage);
        if (!picture) return;
        // GDI+ expects the corners as upper-left, upper-right and lower-left, the order PlgBlt
        // uses, so they pass through unchanged and GDI+ derives the fourth itself.
        Check(gp::GdipDrawImagePointsRectI(m_surface.graphics.Get(), picture.Get(), corners, 3, sx, sy, sw, sh,
                                           UnitPixel, m_imageAttributes.Get(), nullptr, nullptr));
        return;
    }
    // The picture uses this section's pixels, so the section is declared first and destroyed last.
    OwnedBitmap section;
    OwnedGpBitmap picture = MaskedBitmap(m_target, bits, info, usage, xMask, yMask, maskBits, maskInfo, section);
    if (!picture) return;
    Check(gp::GdipDrawImagePointsRectI(m_surface.graphics.Get(), picture.Get(), corners, 3, sx, sy, sw, sh, UnitPixel,
                                       m_imageAttributes.Get(), nullptr, nullptr));
}

void EmfPageRenderer::OnMaskBlt(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                UINT usage, DWORD rop, const XFORM* sourceTransform, COLORREF, int xMask, int yMask,
                                const void* maskBits, const BITMAPINFO* maskInfo, UINT) {
    if (!SurfaceReady()) return;
    if (!maskBits || !maskInfo) {
        // A MaskBlt code carries the operation for set mask pixels in bits 16 to 23 and the one
        // for clear pixels in the top byte. Without a mask only the first applies: 0xAACC0020
        // gives index 0xCC and so a plain copy.
        OnStretchDIBits(dest, source, bits, info, usage, Rop3FromIndex((rop >> 16) & 0xFF), sourceTransform);
        return;
    }
    OwnedBitmap section;
    OwnedGpBitmap picture = MaskedBitmap(m_target, bits, info, usage, xMask, yMask, maskBits, maskInfo, section);
    if (!picture) return;
    const RectF dst(REAL(dest->left), REAL(dest->top), REAL(dest->right - dest->left), REAL(dest->bottom - dest->top));
    const RectF src(REAL(source->left), REAL(source->top), REAL(source->right - source->left),
                    REAL(source->bottom - source->top));
    // Where the mask is clear the picture's alpha is 0 and the page shows through; where it is set
    // the source pixel is drawn opaque.
    DrawPicture(picture.Get(), dst, src, m_imageAttributes.Get());
}

// The picture drawn from the source into the destination with image
// attributes of its own, which the caller sets up.
void EmfPageRenderer::DrawWithAttributes(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                         UINT usage, const XFORM* sourceTransform,
                                         const std::function<void(GpImageAttributes*)>& setUp) {
    if (!SurfaceReady()) return;
    OwnedGpBitmap picture = PictureFromDib(bits, info, usage);
    if (!picture) return;
    OwnedImageAttributes attributes;
    if (gp::GdipCreateImageAttributes(attributes.Out()) != Ok) {
        attributes.Detach();
        return;
    }
    // The callback runs before this method returns, so callers may capture their arguments by
    // reference. The attributes must be complete before DrawPicture uses them.
    setUp(attributes.Get());
    RectF src;
    MapSourceRect(sourceTransform, source, src);
    const RectF dst(REAL(dest->left), REAL(dest->top), REAL(dest->right - dest->left), REAL(dest->bottom - dest->top));
    DrawPicture(picture.Get(), dst, src, attributes.Get());
}

void EmfPageRenderer::OnTransparentBlt(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                       UINT usage, COLORREF transparent, const XFORM* sourceTransform, COLORREF) {
    DrawWithAttributes(dest, source, bits, info, usage, sourceTransform, [&](GpImageAttributes* attributes) {
        // The transparent colour is remapped to itself with alpha 0: RGB(255, 0, 255) turns
        // 0xFFFF00FF into 0x00FF00FF. The old colour carries full alpha because the remap compares
        // whole ARGB values.
        ColorMap map;
        map.oldColor = Color(Opaque(transparent));
        map.newColor = Color(Opaque(transparent) & 0x00FFFFFF);
        gp::GdipSetImageAttributesRemapTable(attributes, ColorAdjustTypeBitmap, TRUE, 1, &map);
    });
}

void EmfPageRenderer::OnAlphaBlend(const RECT* dest, const RECT* source, const void* bits, const BITMAPINFO* info,
                                   UINT usage, DWORD blend, const XFORM* sourceTransform, COLORREF) {
    DrawWithAttributes(dest, source, bits, info, usage, sourceTransform, [&](GpImageAttributes* attributes) {
        // With a constant alpha the picture covers the page by that fraction, as
        // AlphaBlend does: the colour block stays the identity, the alpha is scaled.
        const BYTE alpha = BYTE((blend >> 16) & 0xFF);
        // The diagonal is set to 1 first, since a zero matrix would blank every channel; then only
        // the alpha entry is replaced. A blend of 0x00800000 holds alpha 128 and scales by 128 /
        // 255, about 0.5.
        ColorMatrix matrix = {};
        for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
        matrix.m[3][3] = REAL(alpha) / 255.0f;
        gp::GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &matrix, nullptr,
                                              ColorMatrixFlagsDefault);
    });
}
