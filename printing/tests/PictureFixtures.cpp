/*
 * Builds small picture files in memory and returns them as byte strings. The pictures show the
 * four-quadrant pattern of PatternAt, except the EMF, which is one red rectangle, and the TIFF
 * made from pixels the caller gives. BMP and GIF bytes are laid out by hand, PNG and TIFF go
 * through libpng and libtiff with callbacks that write into memory, and the EMF is recorded by
 * GDI. The 8-bit BMP and the GIF share one colour table and one index lookup, so a pixel value and
 * its palette entry agree in both.
 */
#include "PictureFixtures.h"

#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

namespace fixtures {

namespace {

// Overwrites bytes that are already there and never grows the string, so the caller must size it
// first. The value goes in as the machine stores it, low byte first on Windows, which is the order
// BMP headers need.
void Put32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }
void Put16(std::string& s, size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); }

// The position here is the stored pixel value: red 0, green 1, blue 2, white 3. Both palettes are
// written from this array, so a new order stays consistent by itself, but another length would
// break the fixed counts of four in the BMP and GIF code.
const COLORREF kPatternColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

int PatternIndex(int x, int y, int w, int h) {
    const COLORREF c = PatternAt(x, y, w, h);
    for (int i = 0; i < 4; ++i)
        if (kPatternColours[i] == c) return i;
    // Not reached while PatternAt returns only the four colours of the table.
    return 0;
}

}  // namespace

// The string starts as zeros, so header fields that are not written keep 0; for the compression
// field that means plain uncompressed rows.
std::string MakeBmp(int w, int h, int bits, bool topDown, uint8_t alphaByte) {
    // BMP rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes hold 15 bytes of pixels.
    const int stride = (w * bits + 31) / 32 * 4;
    const int palette = bits == 8 ? 256 * 4 : 0;
    const int offset = 14 + 40 + palette;
    std::string s(static_cast<size_t>(offset + stride * h), '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, static_cast<uint32_t>(s.size()));
    Put32(s, 10, static_cast<uint32_t>(offset));
    Put32(s, 14, 40);
    Put32(s, 18, static_cast<uint32_t>(w));
    // A negative height is how a BMP says that its first stored row is the top one.
    Put32(s, 22, static_cast<uint32_t>(topDown ? -h : h));
    Put16(s, 26, 1);
    Put16(s, 28, static_cast<uint16_t>(bits));
    // Density in pixels per metre, across and then down; 2835 is about 72 dots an inch.
    Put32(s, 38, 2835);
    Put32(s, 42, 2835);
    if (bits == 8) {
        Put32(s, 46, 4);  // four colours used
        for (int i = 0; i < 4; ++i) {
            // Palette entries are stored blue, green, red, with a fourth byte left at zero.
            s[54 + 4 * i] = static_cast<char>(GetBValue(kPatternColours[i]));
            s[55 + 4 * i] = static_cast<char>(GetGValue(kPatternColours[i]));
            s[56 + 4 * i] = static_cast<char>(GetRValue(kPatternColours[i]));
        }
        // The palette block holds only the four entries written; shrink it.
        s.erase(54 + 16, palette - 16);
        // Offset and file size were written for a full palette, so both must be written again
        // after the erase: the pixels now start at 70 instead of 1078 and the file is 1008 bytes
        // shorter.
        Put32(s, 10, static_cast<uint32_t>(54 + 16));
        Put32(s, 2, static_cast<uint32_t>(s.size()));
    }
    const size_t pixelsAt = bits == 8 ? 54 + 16 : static_cast<size_t>(offset);
    for (int row = 0; row < h; ++row) {
        // Bottom-up with h = 30, stored row 0 holds visual row 29.
        const int y = topDown ? row : h - 1 - row;  // visual row stored at this position
        char* out = &s[pixelsAt + static_cast<size_t>(row) * stride];
        for (int x = 0; x < w; ++x) {
            const COLORREF c = PatternAt(x, y, w, h);
            if (bits == 8) {
                out[x] = static_cast<char>(PatternIndex(x, y, w, h));
            } else {
                char* p = out + x * (bits / 8);
                p[0] = static_cast<char>(GetBValue(c));
                p[1] = static_cast<char>(GetGValue(c));
                p[2] = static_cast<char>(GetRValue(c));
                if (bits == 32) p[3] = static_cast<char>(alphaByte);
            }
        }
    }
    return s;
}

namespace {
// The I/O pointer must be the string given to png_set_write_fn; libpng delivers the file in
// pieces, which are appended in order.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Has to exist although there is nothing to flush: given a null flush function, libpng falls back
// to its own, which treats the I/O pointer as a FILE.
void PngFlush(png_structp) {}
}  // namespace

std::string MakePngWithAlpha(int w, int h) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // About 96 dots an inch. It has to be set before png_write_info, which writes the chunks that
    // precede the pixels.
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = PatternAt(x, y, w, h);
            row[4 * x] = GetRValue(c);
            row[4 * x + 1] = GetGValue(c);
            row[4 * x + 2] = GetBValue(c);
            // With w = 40, x = 0 gives 255, x = 20 gives 255 - 5100 / 39 = 125 and x = 39 gives 0.
            // A single column stays opaque, which also avoids dividing by zero. The colours are
            // not multiplied by the alpha.
            row[4 * x + 3] = static_cast<png_byte>(w > 1 ? 255 - 255 * x / (w - 1) : 255);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// A file in memory for libtiff. The position is kept apart from the end of the data because
// libtiff seeks back to fill in offsets it wrote earlier.
struct TiffSink {
    std::string data;
    toff_t position = 0;
};
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    TiffSink* s = static_cast<TiffSink*>(h);
    const tmsize_t left = static_cast<tmsize_t>(s->data.size() - s->position);
    if (n > left) n = left;
    std::memcpy(buf, s->data.data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
}
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    TiffSink* s = static_cast<TiffSink*>(h);
    // Grows only when the write passes the end, so patching earlier bytes leaves the length alone;
    // a gap left by a seek beyond the end is filled with zeros.
    if (s->position + n > s->data.size()) s->data.resize(s->position + n);
    std::memcpy(&s->data[s->position], buf, static_cast<size_t>(n));
    s->position += n;
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    TiffSink* s = static_cast<TiffSink*>(h);
    toff_t base = whence == SEEK_CUR ? s->position : (whence == SEEK_END ? s->data.size() : 0);
    s->position = base + off;
    return s->position;
}
// Nothing to release: the sink belongs to the caller, who reads its data after the close.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSink*>(h)->data.size(); }
// Returning 0 declines memory mapping, so libtiff uses the read callback instead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}
}  // namespace

std::string MakeTiffPixels(int storedWidth, int storedHeight, int orientation, const std::vector<COLORREF>& pixels) {
    // The signs are tested before the casts, as a negative size would become a huge unsigned one.
    // The count check lets the loops below index pixels without further tests.
    if (storedWidth <= 0 || storedHeight <= 0 ||
        pixels.size() != static_cast<size_t>(storedWidth) * static_cast<size_t>(storedHeight))
        return std::string();
    TiffSink sink;
    TIFF* tif =
        TIFFClientOpen("fixture", "w", &sink, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) return std::string();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, storedWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, storedHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The tag only tells a reader how to turn the picture; the pixels are stored as given. For
    // values 5 to 8 the shown width is storedHeight.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // All rows form one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, storedHeight);
    std::vector<uint8_t> row(static_cast<size_t>(storedWidth) * 3);
    for (int r = 0; r < storedHeight; ++r) {
        for (int c = 0; c < storedWidth; ++c) {
            const COLORREF col =
                pixels[static_cast<size_t>(r) * static_cast<size_t>(storedWidth) + static_cast<size_t>(c)];
            row[3 * c] = GetRValue(col);
            row[3 * c + 1] = GetGValue(col);
            row[3 * c + 2] = GetBValue(col);
        }
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0);
    }
    // Closing writes out the pending strip and the directory, so sink.data is a complete file only
    // after this call.
    TIFFClose(tif);
    return sink.data;
}

std::string MakeTiff(int w, int h) {
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(PatternAt(x, y, w, h));
    return MakeTiffPixels(w, h, 1, pixels);
}

std::string MakeGif(int w, int h) {
    std::string s = "GIF89a";
    auto u16 = [&](int v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(w);
    u16(h);
    s += static_cast<char>(0xF1);  // global colour table of 4 entries
    s += '\0';
    s += '\0';
    for (COLORREF c : kPatternColours) {
        s += static_cast<char>(GetRValue(c));
        s += static_cast<char>(GetGValue(c));
        s += static_cast<char>(GetBValue(c));
    }
    s += ',';
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    s += '\0';
    // LZW with a minimum code size of 2 and a clear code before every code
    // table growth: every code stays 3 bits wide.
    const int minimum = 2, clear = 4, end = 5;
    s += static_cast<char>(minimum);
    std::string data;
    uint32_t buffer = 0;
    int bitCount = 0;
    // Packs codes from the lowest bit upwards. The codes 4, 0, 1 give 4 + 0 + 64 = 0x44 as the
    // first byte, with one bit left over for the next.
    auto emit = [&](int code) {
        buffer |= static_cast<uint32_t>(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data += static_cast<char>(buffer & 0xFF);
            buffer >>= 8;
            bitCount -= 8;
        }
    };
    emit(clear);
    int sinceClear = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // After a clear the first code adds no table entry and the second adds entry 6. A
            // third would add entry 7, fill the eight-entry table and make the codes that follow 4
            // bits wide.
            if (sinceClear == 2) {
                emit(clear);
                sinceClear = 0;
            }
            emit(PatternIndex(x, y, w, h));
            ++sinceClear;
        }
    emit(end);
    if (bitCount > 0) data += static_cast<char>(buffer & 0xFF);
    // GIF data travels in blocks of at most 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90. The zero byte after the loop ends the chain.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        s += static_cast<char>(n);
        s += data.substr(at, n);
    }
    s += '\0';
    s += ';';
    return s;
}

std::string MakeEmf(int w, int h) {
    HDC screen = GetDC(nullptr);
    const int hmm = GetDeviceCaps(screen, HORZSIZE) * 100, vmm = GetDeviceCaps(screen, VERTSIZE) * 100;
    const int hres = GetDeviceCaps(screen, HORZRES), vres = GetDeviceCaps(screen, VERTRES);
    // The frame is in hundredths of a millimetre, hence the factor 100 above. On a screen 500 mm
    // and 2000 pixels wide, 100 pixels become 100 * 50000 / 2000 = 2500, or 25 mm.
    const RECT frame{0, 0, w * hmm / hres, h * vmm / vres};
    HDC meta = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ReleaseDC(nullptr, screen);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, w, h};
    FillRect(meta, &all, red);
    DeleteObject(red);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    // The first call, without a buffer, only asks for the size; the second copies the bytes, which
    // must happen before the handle is deleted.
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    std::string bytes(size, '\0');
    GetEnhMetaFileBits(emf, size, reinterpret_cast<BYTE*>(&bytes[0]));
    DeleteEnhMetaFile(emf);
    return bytes;
}

}  // namespace fixtures
