// Geometry of KDib bitmaps: resampling, mirroring, quarter turns and turns by
// any angle. Each builds a new picture and moves it into this one, the alpha
// mask always following the pixels (invariant 2 of KDib).
#include "printing/KDib.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies one pixel of any depth between two pictures of the same depth.
void CopyPixel(const KDib& from, int fx, int fy, KDib& to, int tx, int ty) {
    // Up to 8 bits a pixel may share its byte with others, so it goes through the index accessors.
    // The index is copied as it is, which keeps the colour only because MakeLike gives both
    // pictures the same palette.
    const int bits = from.GetBitCount();
    if (bits <= 8) {
        to.SetPixelIndex(tx, ty, from.GetPixelIndex(fx, fy));
        return;
    }
    const int bytes = bits / 8;
    std::memcpy(to.GetScanLine(ty) + tx * bytes, from.GetScanLine(fy) + fx * bytes, static_cast<size_t>(bytes));
}

// Prepares an empty target with the source's depth, resolution and palette, and with an alpha mask
// only if the source has one. Pixels and alpha values are left for the caller to fill. On failure
// the target may be half built and must be dropped.
bool MakeLike(const KDib& source, KDib& made, int width, int height) {
    BITMAPINFOHEADER* h = made.Create(width, height, source.GetBitCount());
    if (!h) return false;
    const BITMAPINFOHEADER* s = source.GetHeader();
    h->biXPelsPerMeter = s->biXPelsPerMeter;
    h->biYPelsPerMeter = s->biYPelsPerMeter;
    h->biClrUsed = s->biClrUsed;
    if (source.GetPaletteSize() > 0) made.CopyPalette(source.GetPalette(), source.GetPaletteSize());
    if (source.HasAlpha() && !made.CreateAlpha()) return false;
    return true;
}

bool IsBitmap(const KDib& dib) { return dib.GetHeader() != nullptr; }

}  // namespace

bool KDib::Resize(int width, int height) {
    // Pictures of 1 and 4 bits are refused and stay unchanged.
    if (!IsBitmap(*this) || GetBitCount() < 8) return false;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    const int w = GetWidth(), h = GetHeight();
    KDib made;
    if (!MakeLike(*this, made, width, height)) return false;
    // The step through the source in 1/256 pixels. From 300 to 100 columns it is 768, so target
    // column 99 reads 99 * 768 >> 8 = 297. One source pixel is picked for each target pixel and
    // nothing is averaged, which also suits palette indexes.
    const int sx = static_cast<int>(static_cast<double>(w) / width * 256);
    const int sy = static_cast<int>(static_cast<double>(h) / height * 256);
    for (int y = 0; y < height; ++y) {
        int from = static_cast<int>((static_cast<int64_t>(y) * sy) >> 8);
        if (from >= h) from = h - 1;
        for (int x = 0; x < width; ++x) {
            int fx = static_cast<int>((static_cast<int64_t>(x) * sx) >> 8);
            if (fx >= w) fx = w - 1;
            CopyPixel(*this, fx, from, made, x, y);
            if (alpha) made.SetAlpha(x, y, GetAlpha(fx, from));
        }
    }
    // Taken over only when complete, so a failure before this point leaves the picture as it was.
    // The other methods that build a new picture do the same.
    TakeBitmapFrom(made);
    return true;
}

bool KDib::MirrorHorizontal() {
    if (!IsBitmap(*this)) return false;
    const int w = GetWidth(), h = GetHeight();
    KDib made;
    if (!MakeLike(*this, made, w, h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            CopyPixel(*this, x, y, made, w - 1 - x, y);
            if (alpha) made.SetAlpha(w - 1 - x, y, GetAlpha(x, y));
        }
    TakeBitmapFrom(made);
    return true;
}

// Works in place with a buffer of one row, unlike its neighbours. With 5 rows it swaps 0 with 4
// and 1 with 3, and the middle one stays. The alpha mask is stored apart from the rows and needs
// its own swap.
bool KDib::FlipVertical() {
    if (!IsBitmap(*this)) return false;
    const int w = GetWidth(), h = GetHeight();
    std::vector<uint8_t> swap(static_cast<size_t>(stride));
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        std::memcpy(swap.data(), GetScanLine(top), static_cast<size_t>(stride));
        std::memcpy(GetScanLine(top), GetScanLine(bottom), static_cast<size_t>(stride));
        std::memcpy(GetScanLine(bottom), swap.data(), static_cast<size_t>(stride));
        if (alpha) {
            for (int x = 0; x < w; ++x) {
                const uint8_t a = GetAlpha(x, top);
                SetAlpha(x, top, GetAlpha(x, bottom));
                SetAlpha(x, bottom, a);
            }
        }
    }
    return true;
}

// A quarter turn: visual (x, y) of the source (rows from the top) lands at
// visual place(x, y) of a picture with width and height exchanged. Memory
// rows are bottom-up.
template <class Place>
bool QuarterTurn(KDib& dib, KDib& made, Place place) {
    const int w = dib.GetWidth(), h = dib.GetHeight();
    if (!MakeLike(dib, made, h, w)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const POINT to = place(x, y, w, h);
            // Both sides convert between rows from the top and memory rows. The target is w rows
            // high, hence w - 1 on its side and h - 1 on the source's.
            CopyPixel(dib, x, h - 1 - y, made, to.x, w - 1 - to.y);
            if (dib.HasAlpha()) made.SetAlpha(to.x, w - 1 - to.y, dib.GetAlpha(x, h - 1 - y));
        }
    return true;
}

// The top-left pixel of a picture 3 wide and 2 high goes to (1, 0), the top-right corner of the 2
// by 3 result.
bool KDib::RotateRight() {
    KDib made;
    if (!IsBitmap(*this) || !QuarterTurn(*this, made, [](int x, int y, int, int h) { return POINT{h - 1 - y, x}; }))
        return false;
    TakeBitmapFrom(made);
    return true;
}

// Here the same top-left pixel goes to (0, 2), the bottom-left corner.
bool KDib::RotateLeft() {
    KDib made;
    if (!IsBitmap(*this) || !QuarterTurn(*this, made, [](int x, int y, int w, int) { return POINT{y, w - 1 - x}; }))
        return false;
    TakeBitmapFrom(made);
    return true;
}

// Turns clockwise for positive angles and enlarges the picture to the bounding box. It walks over
// the target and looks up a source pixel for each position; going the other way would leave holes.
bool KDib::Rotate(double degrees) {
    if (!IsBitmap(*this)) return false;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const int w = GetWidth(), h = GetHeight();
    // The bounding box of the turned corners (clockwise on the screen, y down).
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double corners[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0] * c - corners[i][1] * s, y = corners[i][0] * s + corners[i][1] * c;
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    // The small deduction absorbs rounding: at 90 degrees the cosine is not exactly 0, and a side
    // of 50 could otherwise come out as 51.
    const int nw = static_cast<int>(std::ceil(maxX - minX - 1e-9)),
              nh = static_cast<int>(std::ceil(maxY - minY - 1e-9));
    KDib made;
    if (!MakeLike(*this, made, nw > 0 ? nw : 1, nh > 0 ? nh : 1)) return false;
    // Only positions inside the source get an alpha value below, so the corners keep what this
    // call leaves.
    made.ClearAlpha();
    const bool palette = GetPaletteSize() > 0;
    for (int ty = 0; ty < made.GetHeight(); ++ty)
        for (int tx = 0; tx < made.GetWidth(); ++tx) {
            // Turn the destination point back into the source.
            const double px = tx + 0.5 + minX, py = ty + 0.5 + minY;
            // The inverse turn, applied to the pixel's centre. At 0 degrees column 5 gives 5.5
            // and, after the half is taken off again, column 5.
            const double sxf = px * c + py * s, syf = -px * s + py * c;
            const int sx = static_cast<int>(sxf - 0.5), sy = static_cast<int>(syf - 0.5);
            // The cast cuts towards zero, so -0.4 becomes column 0 and still counts as inside,
            // which tolerates rounding at the edge.
            const bool inside = sxf - 0.5 > -1 && syf - 0.5 > -1 && sx >= 0 && sy >= 0 && sx < w && sy < h;
            const int memoryRow = made.GetHeight() - 1 - ty;
            if (inside) {
                CopyPixel(*this, sx, h - 1 - sy, made, tx, memoryRow);
                if (alpha) made.SetAlpha(tx, memoryRow, GetAlpha(sx, h - 1 - sy));
            } else if (palette) {
                // The uncovered corners get whatever KDib returns for the position (-1, -1), as an
                // index for palette pictures and as a colour for the others.
                made.SetPixelIndex(tx, memoryRow, GetPixelIndex(-1, -1));
            } else {
                made.SetPixelColor(tx, memoryRow, GetPixelColor(-1, -1, false), false);
            }
        }
    TakeBitmapFrom(made);
    return true;
}
