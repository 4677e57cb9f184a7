#pragma once
// The theme's pictures turned into GDI bitmaps: PNG through libpng, bitmap
// resources and files checked against their length before a bit is read, and
// the conversions 32-bit theme images need (premultiplying, mirroring,
// reading the pixels back).
//
// Limits: a picture is at most kMaxSkinImageSide pixels a side; every row and
// buffer size is computed in 64 bits, so the largest picture (64 MB of
// pixels) is refused or allocated the same way in a 32-bit process.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t kMaxSkinImageSide = 4096;

struct DecodedPng {
    std::vector<std::uint8_t> pixels;  // rows top to bottom, packed, RGB or RGBA
    int width = 0;
    int height = 0;
    int channels = 0;
    std::size_t rowBytes = 0;
};

// Decodes a PNG held in memory; background receives the low bytes of a bKGD
// chunk's colour (the caller's value stays without one). False for anything
// that is not a whole, sane PNG within the limits.
bool DecodePng(const void* data, std::size_t size, DecodedPng& out, COLORREF* background);

// A decoded PNG as a top-down 32-bit DIB section; hasAlpha when it had four
// channels. Null on failure.
HBITMAP PngToBitmap(const void* data, std::size_t size, bool* hasAlpha);

// A bitmap resource's bytes (an info header, its colour table and rows): a
// DIB section for 24 and 32 bits, a device bitmap through its palette below.
// Null when the header, colour table and rows do not fit in size.
HBITMAP BitmapFromResourceBytes(const void* data, std::size_t size, bool* isAlpha);

bool IsPngData(const void* data, std::size_t size);
bool IsPngFile(const wchar_t* path);

// The header and pixels of a 32-bit bitmap (width x height x 4 bytes, rows as
// the bitmap holds them).
bool GetBitmapBits32(HBITMAP bitmap, BITMAPINFOHEADER* header, std::vector<std::uint8_t>& bits);
// A premultiplied copy; the verdict on alpha as the theme reads it (hasAlpha
// in: 0 to judge, -1 to force; out: 1 when the image has alpha). An image
// whose verdict stays 0 keeps its colours.
HBITMAP PremultiplyBitmap32(HBITMAP bitmap, int* hasAlpha);
// A copy whose rows are reversed left to right.
HBITMAP MirrorBitmap32(HBITMAP bitmap);

// A file's header read as a bitmap file: true when the file header, info
// header, colour table and rows fit in the file's length and the sizes are
// within the limits. bitCount receives the bit count.
bool CheckBitmapFile(const wchar_t* path, int* bitCount);
bool IsBitmapFile32(const wchar_t* path);
bool IsPngResource(HMODULE module, const wchar_t* name);
bool IsBitmapResource32(HMODULE module, const wchar_t* name);

// An image from disk: PNG, a bitmap file, or another picture format through
// the OLE picture loader (rendered over the system's button face, sized from
// its own answer within the limits). isAlpha is set for PNG and bitmaps only.
HBITMAP LoadSkinImageFile(const wchar_t* path, bool* isAlpha);
// A resource of the module: type "PNG" first, then RT_BITMAP.
HBITMAP LoadSkinImageResource(HMODULE module, const wchar_t* name, bool* isAlpha);
// The OLE picture loader's part of LoadSkinImageFile.
HBITMAP LoadPictureFileAsDib(const wchar_t* path);
