// The TIFF reader of KDib over libtiff, client-opened over the caller's
// bytes. Every photometric interpretation is read through the library's RGBA
// raster in the order the rows are stored; the orientation tag is applied at
// the end so that the picture stands upright.
#include "printing/KDib.h"

#include <tiffio.h>

#include <cstring>

namespace {

// Serves as libtiff's file handle: the callbacks below receive it as thandle_t. It sits on
// ReadTiff's stack and must outlive TIFFClose.
struct TiffSource {
    const uint8_t* data;
    toff_t length;
    toff_t position;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
    TiffSource* s = static_cast<TiffSource*>(handle);
    // At the end of the data this reports 0 bytes, as a file would; a request running past the end
    // is cut to what is left, and libtiff judges the short count.
    if (count < 0 || s->position >= s->length) return 0;
    const toff_t left = s->length - s->position;
    const tmsize_t n = static_cast<toff_t>(count) < left ? count : static_cast<tmsize_t>(left);
    std::memcpy(out, s->data + s->position, static_cast<size_t>(n));
    s->position += static_cast<toff_t>(n);
    return n;
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TiffSource* s = static_cast<TiffSource*>(handle);
    toff_t base = whence == SEEK_CUR ? s->position : (whence == SEEK_END ? s->length : 0);
    // toff_t is unsigned, so a negative offset works by wrapping: base 100 with -20 gives 80. A
    // target below zero wraps to a huge value and fails the next test, while seeking exactly to
    // the end is allowed.
    const toff_t target = base + offset;
    if (target > s->length) return static_cast<toff_t>(-1);
    s->position = target;
    return target;
}

// Nothing to close, since the bytes belong to the caller.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TiffSource*>(handle)->length; }
// Zero declines memory mapping, which leaves ReadProc and SeekProc as the way to the data.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}
// Returning 1 tells libtiff the message is dealt with, so its global handlers are not called as
// well.
int SilentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

constexpr double kInchesPerMetre = 39.37007874015748;

}  // namespace

bool KDib::ReadTiff(const uint8_t* bytes, int length) {
    Free();
    TiffSource source{bytes, static_cast<toff_t>(length), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // The library allocates for strips and tiles as the file declares them:
    // no single block beyond what these bytes could carry.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(length) * kMaxDecodeRatio + 65536);
    TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
    // The m in the mode turns off memory mapping, in line with MapProc.
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &source, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;
    bool ok = false;
    uint32_t width = 0, height = 0;
    // Starting values for files without these tags: one sample, first row on top, inches. The
    // resolutions start at 0 and stay 0 when absent.
    uint16_t samples = 1, orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH;
    float xRes = 0, yRes = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes);
    char message[1024] = {};
    TIFFRGBAImage image{};
    // The order matters: the size is judged before the library examines the picture, and
    // TIFFRGBAImageBegin comes last because its success is what obliges the TIFFRGBAImageEnd
    // below.
    if (SizeIsPlausible(width, height, 32, length) && TIFFRGBAImageOK(tif, message) &&
        TIFFRGBAImageBegin(&image, tif, 0, message)) {
        // The rows as stored; the orientation is ours to apply.
        if (orientation >= 1 && orientation <= 8) image.req_orientation = orientation;
        const size_t count = static_cast<size_t>(width) * height;
        uint32_t* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(count * 4)));
        if (raster && TIFFRGBAImageGet(&image, raster, width, height)) {
            // Values 5 to 8 store the picture's columns as rows, so width and height change
            // places.
            const bool turned = orientation >= 5 && orientation <= 8;
            const int W = static_cast<int>(width), H = static_cast<int>(height);
            const int outW = turned ? H : W, outH = turned ? W : H;
            const bool withAlpha = samples == 4 || samples == 2;
            if (Create(outW, outH, 24) && (!withAlpha || CreateAlpha())) {
                for (int r = 0; r < H; ++r)
                    for (int c = 0; c < W; ++c) {
                        // For a raster stored 2 wide and 3 high with orientation 6, the pixel at r
                        // 0, c 1 goes to x = 3 - 1 - 0 = 2, y = 1, the bottom right of the upright
                        // 3 by 2 picture.
                        int x = c, y = r;  // visual position from the top-left
                        switch (orientation) {
                        case 2:
                            x = W - 1 - c;
                            break;
                        case 3:
                            x = W - 1 - c;
                            y = H - 1 - r;
                            break;
                        case 4:
                            y = H - 1 - r;
                            break;
                        case 5:
                            x = r;
                            y = c;
                            break;
                        case 6:
                            x = H - 1 - r;
                            y = c;
                            break;
                        case 7:
                            x = H - 1 - r;
                            y = W - 1 - c;
                            break;
                        case 8:
                            x = r;
                            y = W - 1 - c;
                            break;
                        default:
                            break;
                        }
                        const uint32_t v = raster[static_cast<size_t>(r) * W + c];
                        // y counts from the top and scan lines from the bottom, hence the
                        // reversal; the same row number is given to SetAlpha.
                        uint8_t* p = GetScanLine(outH - 1 - y) + 3 * x;
                        // The raster packs a pixel into one 32-bit value with red lowest; the
                        // macros take it apart and the bytes are stored blue first.
                        p[0] = static_cast<uint8_t>(TIFFGetB(v));
                        p[1] = static_cast<uint8_t>(TIFFGetG(v));
                        p[2] = static_cast<uint8_t>(TIFFGetR(v));
                        if (withAlpha) SetAlpha(x, outH - 1 - y, static_cast<uint8_t>(TIFFGetA(v)));
                    }
                // Brings dots per centimetre to dots per inch before the common conversion: 100 *
                // 2.54 = 254, and 254 * 39.37 gives 10000 per metre.
                double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
                SetResolution(static_cast<int>(xRes * factor * kInchesPerMetre + 0.5),
                              static_cast<int>(yRes * factor * kInchesPerMetre + 0.5));
                ok = true;
            }
        }
        // Reached with or without a decoded raster, so one cleanup serves both outcomes; the image
        // is ended before its file is closed.
        if (raster) _TIFFfree(raster);
        TIFFRGBAImageEnd(&image);
    }
    TIFFClose(tif);
    // Create may have succeeded before CreateAlpha failed, so a failed read clears the picture.
    if (!ok) Free();
    return ok;
}
