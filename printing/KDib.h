#pragma once
// KDib: the one picture type of the system. It holds either a device-
// independent bitmap (header, palette and rows in one block, with an optional
// alpha mask) or the bytes of an enhanced metafile. It reads BMP, JPEG, PNG
// and TIFF with its own readers, keeps EMF as bytes, and hands GIF and
// whatever its readers refuse to the system's OLE picture loader.
//
// Invariants:
//  1. A bitmap is one contiguous block: a 40-byte BITMAPINFOHEADER, the
//     palette (4 bytes an entry), the rows bottom-up, each `stride` bytes.
//  2. The alpha mask, when present, has width x height bytes in the rows'
//     bottom-up order, and always the picture's current size.
//  3. Every size, stride and count read from data is checked against that
//     data before anything is allocated: a picture cannot claim more pixels
//     than its bytes can produce (kMaxDecodeRatio), nor more than
//     kMaxPictureSide a side or kMaxPictureBytes in all. Such data is refused
//     with a false result.
//  4. A failed load leaves an empty picture.
#include "framework/KWin32.h"

#include <cstdint>

class KBuffer;

enum KImageFormat : int {
    kImageUnknown = 0,
    kImageBmp = 1,
    kImageJpeg = 2,
    kImageGif = 3,
    kImagePng = 4,
    kImageEmf = 5,
    kImageTiff = 7
};

int DetectImageFormat(const void* bytes, int length);

class KDib {
public:
    // Limits of what any data may ask for (invariant 3).
    static constexpr int kMaxPictureSide = 30000;
    static constexpr int64_t kMaxPictureBytes = 512ll * 1024 * 1024;
    static constexpr int64_t kMaxDecodeRatio = 1100;  // the most pixel bytes a data byte can yield
    // True when a picture of width x height at bits per pixel may be made from
    // dataLength bytes of compressed data.
    static bool SizeIsPlausible(int64_t width, int64_t height, int bits, int64_t dataLength);

    enum Kind : int { kBitmap = 0, kMetafile = 1 };

    KDib() = default;
    ~KDib() { Free(); }
    KDib(const KDib&) = delete;
    KDib& operator=(const KDib&) = delete;

    void Free();
    bool Copy(const KDib& source);
    void MoveTo(KDib& target);

    BITMAPINFOHEADER* Create(int width, int height, int bits);
    bool LoadFromMemory(const void* bytes, int length);
    bool LoadFromFile(const wchar_t* path);
    bool FromBitmap(HBITMAP bitmap, int bits);

    bool Draw(HDC dc, int x, int y, int width, int height) const;
    HBITMAP CreateBitmap() const;
    bool SaveJpeg(KBuffer& out, int quality) const;

    bool Resize(int width, int height);
    bool MirrorHorizontal();
    bool FlipVertical();
    bool RotateLeft();
    bool RotateRight();
    bool Rotate(double degrees);

    bool IsEmpty() const { return block == nullptr; }
    int GetKind() const { return kind; }
    int GetWidth() const;
    int GetHeight() const;
    int GetBitCount() const;
    int GetStride() const { return stride; }
    const BITMAPINFOHEADER* GetHeader() const;
    const uint8_t* GetMetafileBytes() const { return kind == kMetafile ? block : nullptr; }
    int GetMetafileSize() const { return kind == kMetafile ? dataSize : 0; }
    uint8_t* GetScanLine(int row) const;
    uint8_t* GetPixelPtr(int x, int y) const;
    uint8_t GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, uint8_t index);
    uint32_t GetPixelColor(int x, int y, bool withAlpha) const;
    void SetPixelColor(int x, int y, uint32_t colour, bool withAlpha);
    void SetPixelRGB(int x, int y, COLORREF colour);
    uint32_t GetTransparentColor() const;
    int GetBlockSize() const;

    RGBQUAD* GetPalette() const;
    int GetPaletteSize() const;
    uint32_t GetPaletteColor(int index) const;
    void SetPaletteColor(int index, int red, int green, int blue);
    void SetPaletteRGB(int count, const uint8_t* reds, const uint8_t* greens = nullptr, const uint8_t* blues = nullptr);
    void CopyPalette(const void* entries, int count);
    void SetGrayPalette();
    bool IsGrayPalette() const;

    bool CreateAlpha();
    bool HasAlpha() const { return alpha != nullptr; }
    uint8_t GetAlpha(int x, int y) const;
    void SetAlpha(int x, int y, uint8_t value);
    void ClearAlpha();
    void InvertAlpha();
    void DropAlpha();

    int GetTransparentIndex() const { return transparentIndex; }
    void SetTransparentIndex(int index) { transparentIndex = index; }
    void SetTransparentColor(uint32_t colour) { transparentColor = colour; }
    bool HasPaletteAlpha() const { return paletteAlpha != 0; }
    void SetPaletteAlpha(bool on) { paletteAlpha = on ? 1 : 0; }
    void SetResolution(int xPerMetre, int yPerMetre);

    // Readers (detail/): each fills this picture or leaves it empty.
    bool ReadBmp(const uint8_t* bytes, int length);
    bool ReadJpeg(const uint8_t* bytes, int length);
    bool ReadPng(const uint8_t* bytes, int length);
    bool ReadTiff(const uint8_t* bytes, int length);
    bool ReadOle(const uint8_t* bytes, int length);

private:
    bool HasTransparency() const { return transparentIndex >= 0 || alpha || paletteAlpha; }
    bool DrawBlended(HDC dc, int x, int y, int width, int height) const;
    void TakeBitmapFrom(KDib& made);

    int kind = kBitmap;
    int stride = 0;
    int dataSize = 0;
    uint8_t* block = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* alpha = nullptr;
    uint32_t transparentColor = 0;
    int transparentIndex = -1;
    int paletteAlpha = 0;
};
