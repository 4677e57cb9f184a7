// The PNG reader of KDib over libpng. Library errors leave through a long
// jump back into the reader, which releases everything; no C++ object with a
// destructor lives across the jump.
#include "printing/KDib.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

// Read cursor over the caller's bytes, which are not copied. ReadFromMemory keeps position at or
// below length, so length - position cannot wrap round.
struct PngSource {
    const uint8_t* data;
    size_t length;
    size_t position;
};

// libpng expects exactly count bytes or no return at all. png_error does not come back, so the
// copy below runs only when enough bytes remain.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->length - source->position < count) png_error(png, "short read");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Jumps to the point ReadPng set on png_jmpbuf(png). libpng does not allow an error handler to
// return.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

constexpr double kInchesPerMetre = 39.37007874015748;

}  // namespace

bool KDib::ReadPng(const uint8_t* bytes, int length) {
    Free();
    PngSource source{bytes, static_cast<size_t>(length), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // These two change after setjmp, so they must be volatile for the cleanup to free the right
    // blocks; png and info keep the values they had before it.
    uint8_t* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    // A missing info struct short-circuits past setjmp and shares the cleanup, where both pointers
    // are still null and free does nothing.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(image);
        std::free(rows);
        Free();
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    // Set before png_read_info, so an oversized side is already refused while the header is read.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    // Bounds what a single chunk may make the library allocate, compressed ones included, in
    // proportion to the input plus 64 KB.
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(length) + 65536);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // Weighed at 32 bits a pixel whatever the colour type. The png_error leaves through the setjmp
    // branch, as the later ones do.
    if (!SizeIsPlausible(width, height, 32, length)) png_error(png, "implausible size");
    if (depth == 16) png_set_strip_16(png);
    // Colour samples arrive blue first, as a 24-bit DIB stores them, so the RGB case can copy
    // three bytes a pixel unchanged.
    png_set_bgr(png);
    const bool twoBit = depth == 2;
    if (twoBit) png_set_packing(png);  // one byte a sample, repacked into 4-bit pixels below
    // Must precede png_read_update_info for png_read_image to merge the passes of an interlaced
    // file into whole rows.
    png_set_interlace_handling(png);
    // Makes the row size reflect the conversions requested above; asked earlier, png_get_rowbytes
    // would describe the rows as the file stores them.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Eight bytes a pixel is the widest PNG layout, four samples of 16 bits, so a larger row size
    // cannot be right.
    if (rowBytes == 0 || rowBytes > static_cast<size_t>(width) * 8) png_error(png, "row size");
    image = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!image || !rows) png_error(png, "memory");
    for (png_uint_32 r = 0; r < height; ++r) rows[r] = image + r * rowBytes;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its last pixel row is still refused.
    png_read_end(png, nullptr);

    if (depth == 16) depth = 8;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    bool ok = true;
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) != 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: {
        // Two-bit samples go into a 4-bit picture, one index at a time; other depths have the same
        // packing in PNG and DIB and are copied by the row.
        const int bits = twoBit ? 4 : depth;
        if (!Create(w, h, bits)) {
            ok = false;
            break;
        }
        for (int r = 0; r < h; ++r) {
            if (twoBit) {
                for (int c = 0; c < w; ++c) SetPixelIndex(c, h - 1 - r, rows[r][c]);
            } else {
                // DIB rows are padded to four bytes and PNG rows are not: a 5-byte row goes into a
                // stride of 8, and the smaller size bounds the copy.
                std::memcpy(GetScanLine(h - 1 - r), rows[r],
                            rowBytes < static_cast<size_t>(stride) ? rowBytes : stride);
            }
        }
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &palette, &count)) {
                // Depth 2 gets 16 entries because its picture was created with 4 bits. The count
                // is cut to this before any entry is written.
                const int limit = depth == 1 ? 2 : (depth <= 4 ? 16 : 256);
                if (count > limit) count = limit;
                for (int i = 0; i < count; ++i) SetPaletteColor(i, palette[i].red, palette[i].green, palette[i].blue);
                reinterpret_cast<BITMAPINFOHEADER*>(block)->biClrUsed = static_cast<DWORD>(count);
            }
            if (hasTrns && transCount == 1) {
                transparentIndex = transColour ? transColour->index : 0;
                if (transparentIndex >= GetPaletteSize()) transparentIndex = 0;
            } else if (hasTrns && transCount > 1) {
                RGBQUAD* pal = GetPalette();
                // A tRNS chunk may be shorter than the palette and the entries beyond it are
                // opaque: with transCount 3, indices 3 and up get 255.
                for (int i = 0; i < GetPaletteSize(); ++i) pal[i].rgbReserved = i < transCount ? transAlpha[i] : 255;
                paletteAlpha = 1;
            }
        } else {
            if (twoBit) {
                // The four grey levels spread evenly over 0 to 255 in steps of 255 / 3 = 85.
                const uint8_t levels[4] = {0, 85, 170, 255};
                SetPaletteRGB(4, levels);
            } else {
                SetGrayPalette();
            }
            if (hasTrns && transColour) {
                int level = transColour->gray;
                if (png_get_bit_depth(png, info) == 16 || level > 255) level >>= 8;
                transparentIndex = level;
            }
        }
        break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (!Create(w, h, 8) || !CreateAlpha()) {
            ok = false;
            break;
        }
        SetGrayPalette();
        for (int r = 0; r < h; ++r) {
            uint8_t* out = GetScanLine(h - 1 - r);
            for (int c = 0; c < w; ++c) {
                out[c] = rows[r][2 * c];
                // The alpha sample goes to the separate mask at the same bottom-up row as its
                // pixel, so both turn over together.
                SetAlpha(c, h - 1 - r, rows[r][2 * c + 1]);
            }
        }
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA: {
        const bool withAlpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
        if (!Create(w, h, 24) || (withAlpha && !CreateAlpha())) {
            ok = false;
            break;
        }
        const int step = withAlpha ? 4 : 3;
        for (int r = 0; r < h; ++r) {
            uint8_t* out = GetScanLine(h - 1 - r);
            for (int c = 0; c < w; ++c) {
                // The source step is 3 or 4 bytes while the target step stays 3; the alpha byte is
                // skipped here and goes to the mask.
                std::memcpy(out + 3 * c, rows[r] + step * c, 3);
                if (withAlpha) SetAlpha(c, h - 1 - r, rows[r][4 * c + 3]);
            }
        }
        if (!withAlpha && hasTrns && transColour) {
            const int shift = png_get_bit_depth(png, info) == 16 ? 8 : 0;
            // Packed with blue in the low byte and red in bits 16 to 23: red 255, green 128, blue
            // 0 gives 0xFF8000.
            transparentColor = ((transColour->blue >> shift) & 0xFF) | (((transColour->green >> shift) & 0xFF) << 8) |
                               (((transColour->red >> shift) & 0xFF) << 16);
            transparentIndex = 0;
        }
        break;
    }
    default:
        ok = false;
        break;
    }
    if (ok) {
        png_uint_32 xRes = 0, yRes = 0;
        int unit = 0;
        // Without this chunk the resolution stays as it was. Values per metre are used unchanged,
        // such as 3780 for about 96 dots per inch.
        if (png_get_pHYs(png, info, &xRes, &yRes, &unit)) {
            if (unit == PNG_RESOLUTION_METER)
                SetResolution(static_cast<int>(xRes), static_cast<int>(yRes));
            else
                SetResolution(static_cast<int>(xRes * kInchesPerMetre + 0.5),
                              static_cast<int>(yRes * kInchesPerMetre + 0.5));
        }
    }
    // The palette and transparency pointers used above belong to info, so it is destroyed only
    // after the last use of them.
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(image);
    std::free(rows);
    if (!ok) Free();
    return ok;
}
