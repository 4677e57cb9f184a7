// The JPEG reader and writer of KDib over libjpeg (jpeg7 API). Library errors
// leave through a long jump back into the reader or writer, which destroys
// the library objects; no C++ object with a destructor lives across it.
#include "printing/KDib.h"

#include "framework/KBuffer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// Pairs libjpeg's error manager with the jump target that ReadJpeg or SaveJpeg arms. The manager
// must stay the first member: ErrorExit gets only info->err and casts that pointer back to the
// whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

// jpeg_std_error fills in the whole manager, so the two handlers are replaced after it. The
// default error_exit would end the process; the default output_message would print to stderr.
void SetUpErrors(JpegError& error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.output_message = Silent;
}

constexpr double kInchesPerMetre = 39.37007874015748;

}  // namespace

bool KDib::ReadJpeg(const uint8_t* bytes, int length) {
    Free();
    jpeg_decompress_struct info{};
    JpegError error{};
    SetUpErrors(error);
    info.err = &error.manager;
    // Volatile because it changes between setjmp and a possible longjmp; an ordinary local would
    // have an indeterminate value in the error branch that frees it.
    uint8_t* volatile row = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        Free();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // Judged from the header alone, before any pixel buffer exists. Free() has already run, so
    // this early return leaves the picture empty.
    if (!SizeIsPlausible(info.image_width, info.image_height, info.num_components * 8, length)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // info.mem exists only after jpeg_create_decompress, and the large working buffers are
    // requested in jpeg_start_decompress, so the limit belongs between the two.
    info.mem->max_memory_to_use = static_cast<long>(kMaxPictureBytes);
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    const int components = info.output_components;
    // libjpeg also delivers YCCK files as CMYK by default, so this one case covers both kinds of
    // four-component file.
    const bool cmyk = components == 4 && info.out_color_space == JCS_CMYK;
    if (components != 1 && components != 3 && !cmyk) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (!Create(w, h, cmyk ? 24 : components * 8)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (components == 1) SetGrayPalette();
    // Unit 1 is dots per inch, so 300 becomes 300 * 39.37 + 0.5, cut to 11811 per metre; unit 2 is
    // dots per centimetre. Any other unit gives only an aspect ratio, and the resolution is left
    // alone.
    if (info.density_unit == 1)
        SetResolution(static_cast<int>(info.X_density * kInchesPerMetre + 0.5),
                      static_cast<int>(info.Y_density * kInchesPerMetre + 0.5));
    else if (info.density_unit == 2)
        SetResolution(info.X_density * 100, info.Y_density * 100);
    row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * components));
    if (!row) {
        jpeg_destroy_decompress(&info);
        Free();
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        const int y = static_cast<int>(info.output_scanline);
        // Leaving early does not pass for success: jpeg_finish_decompress raises an error when
        // rows are still missing, which ends in the setjmp branch and returns false.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* out = GetScanLine(h - 1 - y);
        if (components == 1) {
            std::memcpy(out, row, static_cast<size_t>(w));
        } else if (cmyk) {
            // Inverted CMYK, as such files are written.
            for (int c = 0; c < w; ++c) {
                // 255 means no ink here, so a plain product gives the colour: a stored cyan of 200
                // with k 128 gives red 200 * 128 / 255 = 100, and k 0 gives black.
                const int k = row[4 * c + 3];
                out[3 * c + 2] = static_cast<uint8_t>(row[4 * c] * k / 255);
                out[3 * c + 1] = static_cast<uint8_t>(row[4 * c + 1] * k / 255);
                out[3 * c] = static_cast<uint8_t>(row[4 * c + 2] * k / 255);
            }
        } else {
            for (int c = 0; c < w; ++c) {
                out[3 * c] = row[3 * c + 2];
                out[3 * c + 1] = row[3 * c + 1];
                out[3 * c + 2] = row[3 * c];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    return true;
}

bool KDib::SaveJpeg(KBuffer& out, int quality) const {
    const BITMAPINFOHEADER* header = GetHeader();
    if (!header || !pixels) return false;
    const int bits = header->biBitCount;
    const bool grey = bits == 8 && IsGrayPalette();
    // The encoder is fed grey or RGB samples only, so a palette picture passes only with 8 bits
    // and a grey palette, where each index is already the level.
    if (bits <= 8 && !grey) return false;
    const int w = header->biWidth, h = header->biHeight;
    jpeg_compress_struct info{};
    JpegError error{};
    SetUpErrors(error);
    info.err = &error.manager;
    unsigned char* volatile encoded = nullptr;
    unsigned long encodedSize = 0;
    uint8_t* volatile row = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(encoded);
        std::free(row);
        return false;
    }
    jpeg_create_compress(&info);
    unsigned char* target = nullptr;
    // With a null target libjpeg allocates the buffer itself and enlarges it as needed; target and
    // encodedSize hold the final values only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &target, &encodedSize);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that is set first. It also allocates comp_info and resets quality,
    // sampling and density, so those are set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Brightness at 2x2 against 1x1 for the colour components stores colour at half resolution
    // both ways. A grey picture has one component and the loop below does nothing.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    info.density_unit = 1;
    // Pixels per metre to dots per inch, rounded: 600 * 0.0254 + 0.5 = 15.74, stored as 15.
    info.X_density = static_cast<UINT16>(header->biXPelsPerMeter * 0.0254 + 0.5);
    info.Y_density = static_cast<UINT16>(header->biYPelsPerMeter * 0.0254 + 0.5);
    row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 3));
    if (!row) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_start_compress(&info, TRUE);
    // 24- and 32-bit rows alike: each pixel's own step, blue and red exchanged.
    const int step = bits / 8;
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = GetScanLine(h - 1 - static_cast<int>(info.next_scanline));
        if (grey) {
            std::memcpy(row, source, static_cast<size_t>(w));
        } else if (bits == 16) {
            for (int c = 0; c < w; ++c) {
                const uint32_t v = GetPixelColor(c, h - 1 - static_cast<int>(info.next_scanline), false);
                // Five bits of each colour byte are moved to the top of an eight-bit sample, so 31
                // becomes 248.
                row[3 * c] = static_cast<uint8_t>(((v >> 16) & 0x1F) << 3);
                row[3 * c + 1] = static_cast<uint8_t>(((v >> 8) & 0x1F) << 3);
                row[3 * c + 2] = static_cast<uint8_t>((v & 0x1F) << 3);
            }
        } else {
            for (int c = 0; c < w; ++c) {
                row[3 * c] = source[step * c + 2];
                row[3 * c + 1] = source[step * c + 1];
                row[3 * c + 2] = source[step * c];
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // From here the buffer is released through encoded on each path.
    encoded = target;
    jpeg_destroy_compress(&info);
    std::free(row);
    // Attach takes the length as an int, so a larger result is refused rather than narrowed.
    if (!encoded || encodedSize == 0 || encodedSize > 0x7FFFFFFF) {
        std::free(encoded);
        return false;
    }
    // The library's buffer can be larger than the data it holds; out receives a block of exactly
    // encodedSize bytes, which is not freed here after Attach.
    void* copy = std::malloc(encodedSize);
    if (!copy) {
        std::free(encoded);
        return false;
    }
    std::memcpy(copy, encoded, encodedSize);
    std::free(encoded);
    out.Attach(copy, static_cast<int>(encodedSize));
    return true;
}
