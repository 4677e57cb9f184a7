/*
 * Turns theme pictures from files and module resources into GDI bitmaps whose handles pass to the
 * caller. The two loaders at the end choose a path by content: PNG data goes through libpng into a
 * 32-bit bitmap, bitmap files have their headers checked before Windows loads them, resource
 * bitmaps are unpacked by hand, and other files go to OLE. Loading reports alpha through an
 * optional flag but does not premultiply; premultiplying and mirroring are separate steps that
 * build a new bitmap and leave their input alone. No state is kept between calls, and failure
 * gives nullptr or false.
 */
#include "skin/SkinImageFiles.h"

#include "framework/KGdi.h"
#include "framework/KUniqueHandle.h"
#include "skin/SkinDraw.h"

#include <olectl.h>

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

// Four bytes for each pixel of the largest square allowed, computed in 64 bits so that the product
// cannot overflow an int.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(kMaxSkinImageSide) * kMaxSkinImageSide * 4;

// A read cursor over the caller's bytes, which it does not own. position never passes length.
struct PngSource {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing what is left avoids a sum that could wrap. With length 100 and position 96, a
    // request for 8 bytes finds 4 and fails the whole decode.
    if (source->length - source->position < count) png_error(png, "short read");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// libpng requires that an error handler never returns, so this jumps to the setjmp in DecodeRaw.
// Warnings are dropped and decoding goes on.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Plain data, so that a long jump skips no destructor. DecodeRaw fills pixels only on success, and
// its caller must then release them with free.
struct RawPng {
    std::uint8_t* pixels;  // malloc'ed
    png_uint_32 width;
    png_uint_32 height;
    int channels;
    std::size_t rowBytes;
    int background[3];  // -1: no bKGD chunk
};

// libpng leaves through a long jump back here: nothing with a destructor
// lives in this function, and what the jump must free is volatile.
bool DecodeRaw(const std::uint8_t* data, std::size_t size, RawPng* out) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    // Reading starts after the 8 signature bytes just compared; png_set_sig_bytes below tells
    // libpng the same number, and the two must agree.
    PngSource source{data, size, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // setjmp gives 0 on the first pass; any later png_error comes back here with a nonzero value.
    // pixels and rows start as null, so freeing them is harmless whichever step failed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(pixels);
        std::free(rows);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_sig_bytes(png, 8);
    // Set before png_read_info, so that an oversized picture is refused while its header is read
    // and no pixel memory is asked for. The next call ties what one chunk may allocate to the size
    // of the input.
    png_set_user_limits(png, kMaxSkinImageSide, kMaxSkinImageSide);
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(size) + 65536);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    // These three steps bring every colour type to 8-bit RGB or RGBA: 16-bit samples are cut to 8,
    // palettes and small depths expanded, tRNS turned into alpha, grey spread over three channels.
    // The size check below depends on it.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    out->background[0] = out->background[1] = out->background[2] = -1;
    png_color_16p background = nullptr;
    // A file with its own background colour is blended onto it by libpng, which also drops the
    // alpha channel. Such a picture comes out with 3 channels and later counts as having no alpha.
    if (png_get_bKGD(png, info, &background) && background) {
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        out->background[0] = background->red & 0xFF;
        out->background[1] = background->green & 0xFF;
        out->background[2] = background->blue & 0xFF;
    }
    double fileGamma = 0;
    // Only files that state their gamma are corrected. A file value of 0.45455 times 2.2 is about
    // 1, so such a picture stays practically unchanged.
    if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);
    png_set_interlace_handling(png);
    // Must follow all the transformation calls and precede the queries below, which then describe
    // the converted rows instead of the stored ones.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    const std::uint64_t total = std::uint64_t(rowBytes) * height;
    // Checks the converted layout before allocating: at most 4 bytes a pixel, 3 or 4 channels, and
    // a total within the limit. A row 10 pixels wide with 3 channels has 30 bytes, under the bound
    // of 40.
    if (rowBytes == 0 || rowBytes > std::uint64_t(width) * 4 || total > kMaxPixelBytes ||
        (channels != 3 && channels != 4))
        png_error(png, "size");
    pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total)));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) png_error(png, "memory");
    // All rows lie in one block, top row first and without padding, so freeing pixels releases the
    // whole picture.
    for (png_uint_32 r = 0; r < height; ++r) rows[r] = pixels + std::size_t(r) * rowBytes;
    png_read_image(png, rows);
    // Reads the chunks after the pixels. An error there still jumps back and rejects the picture,
    // although its rows are already decoded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    out->pixels = pixels;
    out->width = width;
    out->height = height;
    out->channels = channels;
    out->rowBytes = rowBytes;
    return true;
}

}  // namespace

// A quick look at the first 4 bytes for choosing a loader; DecodeRaw compares the full 8-byte
// signature.
bool IsPngData(const void* data, std::size_t size) {
    static const std::uint8_t kStart[4] = {0x89, 0x50, 0x4E, 0x47};
    return data && size >= 4 && std::memcmp(data, kStart, 4) == 0;
}

// Goes by content, not by the file extension. A file that cannot be opened or has fewer than 4
// bytes counts as not being a PNG.
bool IsPngFile(const wchar_t* path) {
    if (!path) return false;
    KFileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    std::uint8_t start[4] = {};
    DWORD read = 0;
    return ::ReadFile(file.Get(), start, 4, &read, nullptr) && read == 4 && IsPngData(start, 4);
}

// Copies the malloc'ed rows into the vector of out and frees them. If decoding fails, out and
// background stay as they were.
bool DecodePng(const void* data, std::size_t size, DecodedPng& out, COLORREF* background) {
    RawPng raw{};
    if (!DecodeRaw(static_cast<const std::uint8_t*>(data), size, &raw)) return false;
    out.pixels.assign(raw.pixels, raw.pixels + raw.rowBytes * raw.height);
    std::free(raw.pixels);
    out.width = static_cast<int>(raw.width);
    out.height = static_cast<int>(raw.height);
    out.channels = raw.channels;
    out.rowBytes = raw.rowBytes;
    // Written only when the file has a background colour, so the caller must preset the value it
    // wants otherwise.
    if (background && raw.background[0] >= 0)
        *background = RGB(raw.background[0], raw.background[1], raw.background[2]);
    return true;
}

// Gives straight, not premultiplied, colours. hasAlpha is written only on success.
HBITMAP PngToBitmap(const void* data, std::size_t size, bool* hasAlpha) {
    DecodedPng png;
    if (!DecodePng(data, size, png, nullptr)) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDib32(nullptr, png.width, png.height, &bits, true);
    if (!bitmap || !bits) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < png.height; ++y) {
        const std::uint8_t* in = png.pixels.data() + std::size_t(y) * png.rowBytes;
        // out runs on from one row to the next because 32-bit rows have no padding, while in is
        // set anew for each row.
        for (int x = 0; x < png.width; ++x, in += png.channels, out += 4) {
            // PNG stores red first, the bitmap blue first: 10, 20, 30 becomes 30, 20, 10. Without
            // an alpha channel the fourth byte is 0, so it must not be read as opacity.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = png.channels == 4 ? in[3] : 0;
        }
    }
    if (hasAlpha) *hasAlpha = png.channels == 4;
    return bitmap;
}

// Expects a bitmap as resources hold it: info header, colour table, pixels, with no file header in
// front. Depths of 24 and 32 bits become a DIB section, lower ones a device bitmap; 16-bit and
// compressed data is refused. isAlpha tells only that the depth is 32, not that any pixel is
// transparent.
HBITMAP BitmapFromResourceBytes(const void* data, std::size_t size, bool* isAlpha) {
    BITMAPINFOHEADER header;
    if (!data || size < sizeof(header)) return nullptr;
    std::memcpy(&header, data, sizeof(header));
    const unsigned bits = header.biBitCount;
    if (header.biSize < sizeof(header) || header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return nullptr;
    const std::uint64_t width = static_cast<std::uint64_t>(header.biWidth);
    // A top-down bitmap (negative height) is read as what it is, not as a huge one.
    const std::uint64_t height = header.biHeight < 0 ? std::uint64_t(-static_cast<std::int64_t>(header.biHeight))
                                                     : std::uint64_t(header.biHeight);
    if (width > kMaxSkinImageSide || height > kMaxSkinImageSide) return nullptr;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 4 units of
    // 32 bits, or 16 bytes.
    const std::uint64_t stride = ((bits * width + 31) / 32) * 4;
    std::uint64_t colours = 0;
    if (bits <= 8) {
        const std::uint64_t most = std::uint64_t(1) << bits;
        // A count of 0 means the full table, such as 16 entries for 4 bits. More entries than the
        // depth can index are refused, which also keeps the count within the WORD of the palette.
        colours = header.biClrUsed ? header.biClrUsed : most;
        if (colours > most) return nullptr;
    }
    const std::uint64_t tableBytes = colours * sizeof(RGBQUAD);
    // Nothing beyond the header is read before this total is known to fit. The bounded sides keep
    // the 64-bit sum from overflowing.
    const std::uint64_t needed = header.biSize + tableBytes + stride * height;
    if (needed > size) return nullptr;
    if (isAlpha) *isAlpha = bits == 32;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* pixels = bytes + header.biSize + tableBytes;
    if (bits >= 24) {
        BITMAPINFO bmi{};
        // The height keeps its sign, so the section has the same row order as the source and the
        // pixels can be copied in one block. biSize is reset because only the plain header is
        // carried over, even if the source has a longer one.
        bmi.bmiHeader = header;
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
        void* out = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &out, nullptr, 0);
        if (!bitmap || !out) return nullptr;
        std::memcpy(out, pixels, static_cast<std::size_t>(stride * height));
        return bitmap;
    }
    // Below 24 bits: a device bitmap made through the colour table's palette.
    std::vector<std::uint8_t> paletteBlock(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * colours);
    // LOGPALETTE already contains one entry, so the block has room for one more than is used.
    auto* palette = reinterpret_cast<LOGPALETTE*>(paletteBlock.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(colours);
    const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + header.biSize);
    // A header and colour table rebuilt next to each other. The source table starts after biSize
    // bytes, which may be more than the plain header kept here.
    std::vector<std::uint8_t> infoBlock(sizeof(BITMAPINFOHEADER) + tableBytes);
    std::memcpy(infoBlock.data(), &header, sizeof(BITMAPINFOHEADER));
    reinterpret_cast<BITMAPINFOHEADER*>(infoBlock.data())->biSize = sizeof(BITMAPINFOHEADER);
    // Each colour goes to two places: red first into the palette, and in its stored order into the
    // rebuilt table.
    for (std::uint64_t i = 0; i < colours; ++i) {
        RGBQUAD q;
        std::memcpy(&q, table + i, sizeof(q));
        palette->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        std::memcpy(infoBlock.data() + sizeof(BITMAPINFOHEADER) + i * sizeof(RGBQUAD), &q, sizeof(q));
    }
    // The palette must be selected and realized before CreateDIBitmap for the conversion to use
    // its colours. If it cannot be created, the bitmap is still made without it.
    HPALETTE hpal = ::CreatePalette(palette);
    KClientDC screen;
    HPALETTE old = hpal ? ::SelectPalette(screen.Dc(), hpal, FALSE) : nullptr;
    if (hpal) ::RealizePalette(screen.Dc());
    HBITMAP bitmap =
        ::CreateDIBitmap(screen.Dc(), reinterpret_cast<const BITMAPINFOHEADER*>(infoBlock.data()), CBM_INIT, pixels,
                         reinterpret_cast<const BITMAPINFO*>(infoBlock.data()), DIB_RGB_COLORS);
    // The old palette goes back first, since one still selected must not be deleted.
    if (hpal) {
        ::SelectPalette(screen.Dc(), old, FALSE);
        ::DeleteObject(hpal);
    }
    return bitmap;
}

// Copies a 32-bit bitmap into a top-down block of blue, green, red, alpha without padding; other
// depths fail. The bitmap must not be selected into a device context at the time. On failure
// header is not written, but bits may already have been resized.
bool GetBitmapBits32(HBITMAP bitmap, BITMAPINFOHEADER* header, std::vector<std::uint8_t>& bits) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info) || info.bmBitsPixel != 32) return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = info.bmWidth;
    // The header handed out keeps this negative height, so callers negate it to get the number of
    // rows.
    bmi.bmiHeader.biHeight = -info.bmHeight;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bits.assign(std::size_t(info.bmWidth) * std::size_t(info.bmHeight) * 4, 0);
    KClientDC screen;
    if (::GetDIBits(screen.Dc(), bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(), &bmi, DIB_RGB_COLORS) !=
        info.bmHeight)
        return false;
    if (header) *header = bmi.bmiHeader;
    return true;
}

// With hasAlpha null, every pixel is multiplied. Otherwise the value passed in sets how alpha is
// judged, and 1 or 0 comes back: whether the picture really uses alpha. The source bitmap stays
// with the caller.
HBITMAP PremultiplyBitmap32(HBITMAP bitmap, int* hasAlpha) {
    BITMAPINFOHEADER header{};
    std::vector<std::uint8_t> pixels;
    if (!GetBitmapBits32(bitmap, &header, pixels)) return nullptr;
    void* out = nullptr;
    HBITMAP copy = CreateDib32(nullptr, header.biWidth, -header.biHeight, &out, true);
    if (!copy || !out) return nullptr;
    auto* dst = static_cast<std::uint8_t*>(out);
    const int mode = hasAlpha ? *hasAlpha : 0;
    bool verdict = false;
    bool transparentSeen = false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t a = pixels[i + 3];
        // Many 32-bit bitmaps leave the alpha byte unused. A value from 1 to 254 proves it is
        // used, and so does an opaque pixel after a clear one; with -1 passed in, any nonzero
        // alpha is enough. All 0 never counts as alpha.
        if (hasAlpha && !verdict) {
            if (a == 0)
                transparentSeen = true;
            else if (a != 255 || transparentSeen || mode == -1)
                verdict = true;
        }
        // Scales by alpha and rounds down: 200 at alpha 128 gives 25600 / 255 = 100. The product
        // is an int, so it does not overflow the byte.
        dst[i] = static_cast<std::uint8_t>(pixels[i] * a / 255);
        dst[i + 1] = static_cast<std::uint8_t>(pixels[i + 1] * a / 255);
        dst[i + 2] = static_cast<std::uint8_t>(pixels[i + 2] * a / 255);
        dst[i + 3] = a;
    }
    if (hasAlpha) {
        *hasAlpha = verdict ? 1 : 0;
        // Without real alpha the scaled colours are replaced by the originals; alpha bytes of all
        // 0 would otherwise have turned the picture black.
        if (!verdict) std::memcpy(dst, pixels.data(), pixels.size());
    }
    return copy;
}

// Flips the whole bitmap, not each frame, so frames lying side by side also change their order.
HBITMAP MirrorBitmap32(HBITMAP bitmap) {
    BITMAPINFOHEADER header{};
    std::vector<std::uint8_t> pixels;
    if (!GetBitmapBits32(bitmap, &header, pixels)) return nullptr;
    const int width = header.biWidth;
    const int height = -header.biHeight;
    void* out = nullptr;
    HBITMAP copy = CreateDib32(nullptr, width, height, &out, true);
    if (!copy || !out) return nullptr;
    auto* dst = static_cast<std::uint32_t*>(out);
    const auto* src = reinterpret_cast<const std::uint32_t*>(pixels.data());
    // Moves whole pixels, alpha included. With a width of 4, column 0 takes column 3 and column 1
    // takes column 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dst[std::size_t(y) * width + x] = src[std::size_t(y) * width + (width - 1 - x)];
    return copy;
}

namespace {

// The largest pixel block plus 64 KB for headers and tables.
constexpr std::uint64_t kMaxImageFileBytes = kMaxPixelBytes + 64 * 1024;

// An empty file fails like a missing one. The size is checked before memory is taken, and a short
// read is a failure, so callers never work on part of a file.
bool ReadWholeFile(const wchar_t* path, std::vector<std::uint8_t>& bytes) {
    if (!path) return false;
    KFileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > kMaxImageFileBytes)
        return false;
    bytes.assign(static_cast<std::size_t>(size.QuadPart), 0);
    DWORD read = 0;
    return ::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
}

// The bytes belong to the module and are valid only while it stays loaded; they are not to be
// freed. A null module or name returns before size is written, so callers start it at 0.
const void* ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type, std::size_t* size) {
    if (!module || !name) return nullptr;
    HRSRC found = ::FindResourceW(module, name, type);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    *size = data ? ::SizeofResource(module, found) : 0;
    return data;
}

}  // namespace

// Reads only the two headers and checks that table and pixels lie inside the file. Unlike the
// resource path it also accepts 16-bit pixels and bit-field masks.
bool CheckBitmapFile(const wchar_t* path, int* bitCount) {
    if (!path) return false;
    KFileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER length{};
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER info{};
    DWORD read = 0;
    if (!::GetFileSizeEx(file.Get(), &length) ||
        !::ReadFile(file.Get(), &fileHeader, sizeof(fileHeader), &read, nullptr) || read != sizeof(fileHeader) ||
        !::ReadFile(file.Get(), &info, sizeof(info), &read, nullptr) || read != sizeof(info))
        return false;
    const unsigned bits = info.biBitCount;
    if (fileHeader.bfType != 0x4D42 || info.biSize < sizeof(info) || info.biWidth <= 0 || info.biHeight == 0 ||
        info.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    const bool fields = info.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32);
    if (info.biCompression != BI_RGB && !fields) return false;
    const std::uint64_t width = std::uint64_t(info.biWidth);
    const std::uint64_t height = info.biHeight < 0 ? std::uint64_t(-std::int64_t(info.biHeight)) : info.biHeight;
    if (width > kMaxSkinImageSide || height > kMaxSkinImageSide) return false;
    std::uint64_t colours = 0;
    if (bits <= 8) {
        colours = info.biClrUsed ? info.biClrUsed : (std::uint64_t(1) << bits);
        if (colours > (std::uint64_t(1) << bits)) return false;
    }
    // With the plain header, the three colour masks follow as 12 extra bytes; longer headers hold
    // them inside biSize.
    const std::uint64_t table = colours * sizeof(RGBQUAD) + (fields && info.biSize == sizeof(info) ? 12 : 0);
    const std::uint64_t stride = ((bits * width + 31) / 32) * 4;
    const std::uint64_t start = sizeof(fileHeader) + std::uint64_t(info.biSize) + table;
    // Pixels may start after a gap but not inside the headers or table. A 2 by 2 picture of 24
    // bits starts at 14 + 40 = 54 and has two rows of 8 bytes, so the file needs at least 70.
    if (fileHeader.bfOffBits < start ||
        std::uint64_t(fileHeader.bfOffBits) + stride * height > static_cast<std::uint64_t>(length.QuadPart))
        return false;
    if (bitCount) *bitCount = static_cast<int>(bits);
    return true;
}

bool IsBitmapFile32(const wchar_t* path) {
    int bits = 0;
    return CheckBitmapFile(path, &bits) && bits == 32;
}

bool IsPngResource(HMODULE module, const wchar_t* name) {
    std::size_t size = 0;
    const void* data = ResourceBytes(module, name, L"PNG", &size);
    return data && IsPngData(data, size);
}

// Looks at the depth alone. True does not promise that BitmapFromResourceBytes will accept the
// data.
bool IsBitmapResource32(HMODULE module, const wchar_t* name) {
    std::size_t size = 0;
    const void* data = ResourceBytes(module, name, RT_BITMAP, &size);
    BITMAPINFOHEADER header{};
    if (!data || size < sizeof(header)) return false;
    std::memcpy(&header, data, sizeof(header));
    return header.biBitCount == 32;
}

// Draws the picture through OLE into a new 32-bit bitmap. It is painted over the button face
// colour, so transparent parts take that colour and no alpha is reported.
HBITMAP LoadPictureFileAsDib(const wchar_t* path) {
    if (!path) return nullptr;
    IPicture* picture = nullptr;
    if (FAILED(::OleLoadPicturePath(const_cast<LPOLESTR>(path), nullptr, 0, 0, IID_IPicture,
                                    reinterpret_cast<void**>(&picture))) ||
        !picture)
        return nullptr;
    OLE_XSIZE_HIMETRIC himetricWidth = 0;
    OLE_YSIZE_HIMETRIC himetricHeight = 0;
    HBITMAP result = nullptr;
    if (SUCCEEDED(picture->get_Width(&himetricWidth)) && SUCCEEDED(picture->get_Height(&himetricHeight))) {
        KClientDC screen;
        HDC dc = ::CreateCompatibleDC(screen.Dc());
        // The picture's own answer decides the size, within the same limit as every picture.
        const long long width = ::MulDiv(::GetDeviceCaps(dc, LOGPIXELSX), himetricWidth, 2540);
        // OLE measures in hundredths of a millimetre, 2540 to the inch: 1270 at 96 dots per inch
        // gives 48 pixels. MulDiv returns -1 on overflow, which the test for positive sizes
        // rejects.
        const long long height = ::MulDiv(::GetDeviceCaps(dc, LOGPIXELSY), himetricHeight, 2540);
        void* bits = nullptr;
        if (dc && width > 0 && height > 0 && width <= kMaxSkinImageSide && height <= kMaxSkinImageSide) {
            const int w = static_cast<int>(width), h = static_cast<int>(height);
            result = CreateDib32(dc, w, h, &bits);
            if (result) {
                HGDIOBJ old = ::SelectObject(dc, result);
                HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
                const RECT all{0, 0, w, h};
                ::FillRect(dc, &all, face);
                // The source height runs upwards in OLE units, so drawing starts at the last line
                // with a negative height; otherwise the picture would be upside down.
                const bool drawn = SUCCEEDED(
                    picture->Render(dc, 0, 0, w, h, 0, himetricHeight - 1, himetricWidth, -himetricHeight, nullptr));
                ::SelectObject(dc, old);
                // By now the bitmap is out of the device context, which deleting it requires.
                if (!drawn) {
                    ::DeleteObject(result);
                    result = nullptr;
                }
            }
        }
        if (dc) ::DeleteDC(dc);
    }
    picture->Release();
    return result;
}

// isAlpha is written only on the PNG and bitmap paths, so callers should preset it. Once a file
// starts as a PNG, a failed decode ends the search.
HBITMAP LoadSkinImageFile(const wchar_t* path, bool* isAlpha) {
    if (IsPngFile(path)) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(path, bytes)) return nullptr;
        return PngToBitmap(bytes.data(), bytes.size(), isAlpha);
    }
    int bits = 0;
    if (CheckBitmapFile(path, &bits)) {
        // A 32-bit file is loaded as a DIB section so that its alpha bytes survive; other depths
        // become device bitmaps.
        const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | (bits == 32 ? LR_CREATEDIBSECTION : 0);
        auto* bitmap = static_cast<HBITMAP>(::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, flags));
        if (bitmap && isAlpha) *isAlpha = bits == 32;
        return bitmap;
    }
    // Reading the whole file also applies the size limit, so an empty, unreadable or too large
    // file never reaches OLE.
    std::vector<std::uint8_t> start;
    if (!ReadWholeFile(path, start) || (start.size() >= 2 && start[0] == 'B' && start[1] == 'M'))
        return nullptr;  // a bitmap file that failed its checks goes nowhere else
    return LoadPictureFileAsDib(path);
}

// A "PNG" resource takes precedence. If it is too short or does not decode, a bitmap resource of
// the same name is not tried.
HBITMAP LoadSkinImageResource(HMODULE module, const wchar_t* name, bool* isAlpha) {
    std::size_t size = 0;
    if (const void* png = ResourceBytes(module, name, L"PNG", &size)) {
        if (size <= 9) return nullptr;
        return PngToBitmap(png, size, isAlpha);
    }
    const void* bitmap = ResourceBytes(module, name, RT_BITMAP, &size);
    return bitmap ? BitmapFromResourceBytes(bitmap, size, isAlpha) : nullptr;
}
