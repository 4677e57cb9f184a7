/*
 * Holds one picture in memory, either a bitmap or an enhanced metafile, and loads, edits and draws
 * it. A bitmap is one malloc block of header, palette and bottom-up rows, plus an optional
 * separate alpha plane; a metafile is its raw bytes and has no pixels pointer. Loading picks a
 * reader by the leading bytes, and the pixel and palette methods then work on the block in place.
 * Draw plays a metafile, blends a transparent bitmap or copies an opaque one. Create, Copy and
 * loading release the old content first, so pointers taken from the object earlier become invalid.
 */
#include "printing/KDib.h"

#include "printing/detail/DibChecks.h"

#include "framework/KGdi.h"
#include "framework/KPathHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr int kPrinterDpi = 300;

// Depths up to 8 bits have a full palette, for example 16 entries at 4 bits; deeper pixels hold
// their colour directly and have none.
int PaletteEntriesFor(int bits) { return bits <= 8 ? (1 << bits) : 0; }

// Rounds up to a depth Create can lay out. 16 bits becomes 24, so Create never makes a 16-bit
// bitmap.
int RoundDepth(int bits) {
    if (bits <= 1) return 1;
    if (bits <= 4) return 4;
    if (bits <= 8) return 8;
    if (bits == 32) return 32;
    return 24;
}

// Gives 0xAARRGGBB, with the entry's reserved byte on top; callers that want the bare colour must
// mask it off.
uint32_t Pack(const RGBQUAD& q) {
    return q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16) | (static_cast<uint32_t>(q.rgbReserved) << 24);
}

}  // namespace

// Guards against a small file that declares a huge picture. The sides are bounded first, which
// keeps the later products within 64 bits. A depth of 0 or less counts as 24 bits: 100 by 100 then
// needs rows of 300 bytes, 30000 in total, which must fit both the fixed limit and the ratio to
// the data length.
bool KDib::SizeIsPlausible(int64_t width, int64_t height, int bits, int64_t dataLength) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide || dataLength <= 0)
        return false;
    const int64_t rowBytes = (width * (bits > 0 ? bits : 24) + 31) / 32 * 4;
    const int64_t total = rowBytes * height;
    return total <= kMaxPictureBytes && total <= (dataLength + 64) * kMaxDecodeRatio;
}

// Judges by content alone. A JPEG must also end with its end marker here; one with trailing bytes
// comes out as unknown and is picked up by the default case of LoadFromMemory.
int DetectImageFormat(const void* data, int length) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (!b || length <= 0) return kImageUnknown;
    if (length > 14 && b[0] == 'B' && b[1] == 'M') return kImageBmp;
    if (length > 10 && b[0] == 0xFF && b[1] == 0xD8 && b[length - 2] == 0xFF && b[length - 1] == 0xD9)
        return kImageJpeg;
    if (length > 10 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return kImagePng;
    if (length > 100) {
        // memcpy is used because the bytes need not be aligned for a 32-bit read. Type 1 at offset
        // 0 and the signature at offset 40 are fields of ENHMETAHEADER.
        uint32_t type, signature;
        std::memcpy(&type, b, 4);
        std::memcpy(&signature, b + 40, 4);
        if (type == 1 && signature == 0x464D4520) return kImageEmf;
    }
    if (length <= 10) return kImageUnknown;
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return kImageGif;
    if ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I')) return kImageTiff;
    return kImageUnknown;
}

// Returns the object to the empty bitmap state, and may be called repeatedly. The alpha plane is a
// separate allocation, while pixels points into block and must not be freed itself.
void KDib::Free() {
    if (block || alpha) {
        std::free(block);
        std::free(alpha);
    }
    kind = kBitmap;
    stride = dataSize = 0;
    block = pixels = alpha = nullptr;
    transparentColor = 0;
    transparentIndex = -1;
    paletteAlpha = 0;
}

// Null for an empty object and for a metafile. The depth and palette getters build on this, so
// they report 0 there and the palette methods do nothing.
const BITMAPINFOHEADER* KDib::GetHeader() const {
    return (block && kind == kBitmap) ? reinterpret_cast<const BITMAPINFOHEADER*>(block) : nullptr;
}

// A metafile has no BITMAPINFOHEADER, so its size comes from the bounds in its own header, in
// device units.
int KDib::GetWidth() const {
    if (!block) return 0;
    if (kind == kMetafile) {
        const ENHMETAHEADER* h = reinterpret_cast<const ENHMETAHEADER*>(block);
        return h->rclBounds.right - h->rclBounds.left;
    }
    return GetHeader()->biWidth;
}

int KDib::GetHeight() const {
    if (!block) return 0;
    if (kind == kMetafile) {
        const ENHMETAHEADER* h = reinterpret_cast<const ENHMETAHEADER*>(block);
        return h->rclBounds.bottom - h->rclBounds.top;
    }
    return GetHeader()->biHeight;
}

int KDib::GetBitCount() const { return GetHeader() ? GetHeader()->biBitCount : 0; }

int KDib::GetPaletteSize() const { return GetHeader() ? PaletteEntriesFor(GetHeader()->biBitCount) : 0; }

RGBQUAD* KDib::GetPalette() const {
    return GetPaletteSize() > 0 ? reinterpret_cast<RGBQUAD*>(block + kHeaderSize) : nullptr;
}

// Counts header, palette and rows of a bitmap, without the alpha plane. It gives 0 for a metafile,
// whose length is in dataSize.
int KDib::GetBlockSize() const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h) return 0;
    return kHeaderSize + GetPaletteSize() * 4 + stride * h->biHeight;
}

// Lays out header, palette and rows in one block, so that block can be passed to GDI as a
// BITMAPINFO. The old picture is gone even when the size is refused. Just the header and palette
// are zeroed; the caller must fill the pixels.
BITMAPINFOHEADER* KDib::Create(int width, int height, int bits) {
    Free();
    bits = RoundDepth(bits);
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    // Rows are padded to 4 bytes as GDI expects: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // * 4 = 16 bytes. The 64-bit arithmetic keeps the size check below from wrapping.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
    const int entries = PaletteEntriesFor(bits);
    const int64_t total = kHeaderSize + entries * 4 + rowBytes * height;
    if (rowBytes * height > kMaxPictureBytes) return nullptr;
    uint8_t* made = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
    if (!made) return nullptr;
    std::memset(made, 0, static_cast<size_t>(kHeaderSize + entries * 4));
    block = made;
    stride = static_cast<int>(rowBytes);
    pixels = block + kHeaderSize + entries * 4;
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biSize = kHeaderSize;
    h->biWidth = width;
    // A positive height means bottom-up rows: row 0 in memory is the lowest line of the picture.
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(rowBytes * height);
    h->biClrUsed = static_cast<DWORD>(entries);
    return h;
}

// Makes a deep copy. Copying an empty source succeeds and leaves this object empty; when memory
// runs out the object ends up empty and the result is false.
bool KDib::Copy(const KDib& source) {
    // This must come before Free, which would otherwise destroy the source.
    if (&source == this) return true;
    Free();
    if (!source.block) return true;
    const int size = source.kind == kMetafile ? source.dataSize : source.GetBlockSize();
    block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!block) return false;
    std::memcpy(block, source.block, static_cast<size_t>(size));
    if (source.alpha) {
        const size_t maskSize = static_cast<size_t>(source.GetWidth()) * source.GetHeight();
        alpha = static_cast<uint8_t*>(std::malloc(maskSize));
        if (!alpha) {
            Free();
            return false;
        }
        std::memcpy(alpha, source.alpha, maskSize);
    }
    kind = source.kind;
    stride = source.stride;
    dataSize = source.dataSize;
    // The pointer is rebased to the same offset in the new block; copying it as it is would leave
    // it pointing into the source's memory.
    pixels = source.pixels ? block + (source.pixels - source.block) : nullptr;
    transparentColor = source.transparentColor;
    transparentIndex = source.transparentIndex;
    paletteAlpha = source.paletteAlpha;
    return true;
}

// Hands the allocations over without copying them. What the target held is released, and this
// object ends up empty.
void KDib::MoveTo(KDib& target) {
    if (&target == this) return;
    target.Free();
    target.kind = kind;
    target.stride = stride;
    target.dataSize = dataSize;
    target.block = block;
    target.pixels = pixels;
    target.alpha = alpha;
    target.transparentColor = transparentColor;
    target.transparentIndex = transparentIndex;
    target.paletteAlpha = paletteAlpha;
    // The pointers are cleared first so that Free resets the remaining fields without releasing
    // memory the target now owns.
    block = pixels = alpha = nullptr;
    Free();
}

// Replaces the pixels and the alpha plane with those of a converted picture, but keeps this
// object's transparency settings. They are written into made first because MoveTo overwrites every
// field here. Afterwards made is empty.
void KDib::TakeBitmapFrom(KDib& made) {
    made.transparentColor = transparentColor;
    made.transparentIndex = transparentIndex;
    made.paletteAlpha = paletteAlpha;
    made.MoveTo(*this);
}

// Does nothing for an empty object or a metafile, which have no bitmap header.
void KDib::SetResolution(int xPerMetre, int yPerMetre) {
    if (BITMAPINFOHEADER* h = const_cast<BITMAPINFOHEADER*>(GetHeader())) {
        h->biXPelsPerMeter = xPerMetre;
        h->biYPelsPerMeter = yPerMetre;
    }
}

// Null or empty input leaves the present picture alone; otherwise it is released before reading
// starts, so bytes must not point into this object's own block. After a failure the object is
// empty.
bool KDib::LoadFromMemory(const void* bytes, int length) {
    if (!bytes || length <= 0) return false;
    Free();
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    switch (DetectImageFormat(bytes, length)) {
    case kImageBmp:
        if (ReadBmp(b, length)) return true;
        break;
    case kImageJpeg:
        if (ReadJpeg(b, length)) return true;
        break;
    case kImagePng:
        if (ReadPng(b, length)) return true;
        break;
    case kImageTiff:
        if (ReadTiff(b, length)) return true;
        break;
    case kImageEmf: {
        uint32_t declared = 0;
        std::memcpy(&declared, b + 48, 4);  // nBytes of the header
        // The declared length must cover a whole header and, by the next check, equal the data
        // length exactly, so the copy below reads no further than the input.
        if (declared < sizeof(ENHMETAHEADER) || declared > static_cast<uint32_t>(length)) return false;
        // The player trusts every count, offset and object index it reads.
        if (declared != static_cast<uint32_t>(length) || !EnhMetafileIsSound(b, declared)) return false;
        block = static_cast<uint8_t*>(std::malloc(declared));
        if (!block) return false;
        std::memcpy(block, b, declared);
        // The pixels pointer stays null from Free above, and that is what makes the pixel methods
        // turn a metafile away.
        kind = kMetafile;
        dataSize = static_cast<int>(declared);
        return true;
    }
    case kImageGif:
        return ReadOle(b, length);
    default:
        // JPEG data with bytes behind its end-of-image marker: libjpeg stops
        // at the marker.
        if (length > 10 && b[0] == 0xFF && b[1] == 0xD8 && ReadJpeg(b, length)) return true;
        break;
    }
    // The system loader reads BMP, icons and metafiles without checking their
    // sizes against the data (malformed bytes crash it): only GIF goes there.
    Free();
    // The Free before this drops whatever a failing reader may have left half built.
    return false;
}

bool KDib::LoadFromFile(const wchar_t* path) {
    unsigned size = 0;
    const void* view = MapFileReadOnly(path, &size);
    if (!view) {
        Free();
        return false;
    }
    // The size is unsigned and the loader takes an int, so anything of 2 GB or more is refused
    // before the cast. The view has to stay mapped until loading has finished.
    const bool ok = size <= 0x7FFFFFFF && LoadFromMemory(view, static_cast<int>(size));
    UnmapFile(view);
    return ok;
}

bool KDib::ReadOle(const uint8_t* bytes, int length) {
    // The system loader allocates before we could look: give it only data
    // whose declared size the bytes can carry.
    if (DetectImageFormat(bytes, length) == kImageGif) {
        // 13 bytes are the 6 of the signature and the 7 of the logical screen descriptor, whose
        // width and height are little-endian words at offsets 6 and 8.
        if (length < 13) return false;
        const int w = bytes[6] | (bytes[7] << 8), h = bytes[8] | (bytes[9] << 8);
        if (!SizeIsPlausible(w, h, 32, length) || !GifIsSound(bytes, length)) return false;
    }
    IPicture* picture = LoadOlePicture(bytes, static_cast<size_t>(length));
    if (!picture) return false;
    OLE_HANDLE handle = 0;
    short type = 0;
    bool ok = false;
    // The bitmap handle still belongs to the picture object, so its pixels must be copied before
    // Release. Other picture types are not accepted.
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)))
        ok = FromBitmap(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), -1);
    picture->Release();
    if (!ok) Free();
    return ok;
}

// Copies the pixels and leaves the handle with the caller. A negative bits keeps the bitmap's own
// depth, subject to the rounding in Create. GetDIBits requires that the bitmap is not selected
// into a device context at the time.
bool KDib::FromBitmap(HBITMAP bitmap, int bits) {
    Free();
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info)) return false;
    if (bits < 0) bits = info.bmBitsPixel * info.bmPlanes;
    if (!Create(info.bmWidth, info.bmHeight, bits)) return false;
    int got = 0;
    {
        KClientDC screen;
        got = ::GetDIBits(screen.Dc(), bitmap, 0, static_cast<UINT>(info.bmHeight), pixels,
                          reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS);
    }
    // GetDIBits may write to the header it is given, so the fields the other methods rely on are
    // set again.
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biClrUsed = static_cast<DWORD>(PaletteEntriesFor(h->biBitCount));
    h->biSize = kHeaderSize;
    h->biCompression = BI_RGB;
    if (got <= 0) {
        Free();
        return false;
    }
    return true;
}

// --- access -------------------------------------------------------------------

uint8_t* KDib::GetScanLine(int row) const {
    if (!pixels || row < 0 || row >= GetHeader()->biHeight) return nullptr;
    return pixels + static_cast<size_t>(row) * stride;
}

// Meant for pixels of whole bytes: palette bitmaps get null, because two or eight of their pixels
// may share a byte. Use GetPixelIndex for those.
uint8_t* KDib::GetPixelPtr(int x, int y) const {
    if (!pixels || GetPaletteSize() > 0 || x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight()) return nullptr;
    return pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (GetBitCount() / 8);
}

uint8_t KDib::GetPixelIndex(int x, int y) const {
    if (!pixels || GetPaletteSize() == 0) return 0;
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return transparentIndex >= 0 ? static_cast<uint8_t>(transparentIndex) : pixels[0];
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    switch (GetBitCount()) {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right by 7 - 2
        // = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        // An even x is the high half of its byte: x = 4 is the high half of byte 2 and x = 5 the
        // low half.
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
        return row[x];
    }
}

// Bits of the index beyond the depth are dropped, and the neighbours sharing the byte are kept.
// Positions outside the picture are ignored.
void KDib::SetPixelIndex(int x, int y, uint8_t index) {
    if (!pixels || GetPaletteSize() == 0 || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    switch (GetBitCount()) {
    case 1: {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F))
                    : static_cast<uint8_t>((b & 0x0F) | (index << 4));
        break;
    }
    default:
        row[x] = index;
        break;
    }
}

// Returns 0xAARRGGBB. The top byte is not the pixel's own opacity unless withAlpha is set and an
// alpha plane exists. Without pixels the transparent colour is returned.
uint32_t KDib::GetPixelColor(int x, int y, bool withAlpha) const {
    if (!pixels) return transparentColor;
    const int w = GetWidth(), h = GetHeight();
    // Outside the picture the transparent palette entry is used if there is one, otherwise the
    // pixel at (0, 0), which is the bottom left corner.
    if (x < 0 || y < 0 || x >= w || y >= h) {
        if (GetPaletteSize() > 0 && transparentIndex >= 0) return GetPaletteColor(transparentIndex);
        x = 0;
        y = 0;
    }
    uint32_t colour = 0;
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    switch (GetBitCount()) {
    case 1:
    case 4:
    case 8:
        colour = GetPaletteColor(GetPixelIndex(x, y));
        break;
    case 16: {
        const uint16_t v = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        colour = (v & 0x1F) | (((v >> 5) & 0x1F) << 8) | (((v >> 10) & 0x1F) << 16);
        break;
    }
    default: {
        const uint8_t* p = row + static_cast<size_t>(x) * (GetBitCount() / 8);
        colour = p[0] | (p[1] << 8) | (p[2] << 16);
        colour |= transparentColor & 0xFF000000u;
        break;
    }
    }
    // Pack put the entry's reserved byte on top; it is replaced by the top byte of
    // transparentColor, as the direct-colour case does.
    if (GetPaletteSize() > 0) colour = (colour & 0x00FFFFFFu) | (transparentColor & 0xFF000000u);
    if (withAlpha && alpha) colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(GetAlpha(x, y)) << 24);
    return colour;
}

void KDib::SetPixelColor(int x, int y, uint32_t colour, bool withAlpha) {
    if (!pixels || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    const int b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
    switch (GetBitCount()) {
    case 1:
    case 4:
    case 8: {
        const RGBQUAD* pal = GetPalette();
        int best = 0;
        // Finds the palette entry with the smallest squared distance. -1 means none looked at yet;
        // on a tie the lower index wins, and an exact match ends the search.
        long bestDistance = -1;
        for (int i = 0; i < GetPaletteSize(); ++i) {
            const long db = pal[i].rgbBlue - b, dg = pal[i].rgbGreen - g, dr = pal[i].rgbRed - r;
            const long d = db * db + dg * dg + dr * dr;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
                if (d == 0) break;
            }
        }
        SetPixelIndex(x, y, static_cast<uint8_t>(best));
        break;
    }
    case 16: {
        const uint16_t v = static_cast<uint16_t>((b & 0x1F) | ((g & 0x1F) << 5) | ((r & 0x1F) << 10));
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    default: {
        uint8_t* p = row + static_cast<size_t>(x) * (GetBitCount() / 8);
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        break;
    }
    }
    // Has no effect until CreateAlpha has made a plane, because SetAlpha ignores the call without
    // one.
    if (withAlpha) SetAlpha(x, y, static_cast<uint8_t>(colour >> 24));
}

void KDib::SetPixelRGB(int x, int y, COLORREF colour) {
    // COLORREF keeps red in the low byte while the pixel methods keep blue there, so the ends are
    // swapped: RGB(255, 128, 0) is 0x0080FF as a COLORREF and becomes 0xFF8000.
    SetPixelColor(x, y, (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour), false);
}

// A transparent palette index takes precedence over the stored colour, so the answer follows later
// changes to that entry.
uint32_t KDib::GetTransparentColor() const {
    if (GetPaletteSize() > 0 && transparentIndex >= 0) return GetPaletteColor(transparentIndex);
    return transparentColor;
}

uint32_t KDib::GetPaletteColor(int index) const {
    const RGBQUAD* pal = GetPalette();
    if (!pal || index < 0 || index >= GetPaletteSize()) return 0;
    return Pack(pal[index]);
}

void KDib::SetPaletteColor(int index, int red, int green, int blue) {
    RGBQUAD* pal = GetPalette();
    if (!pal || index < 0 || index >= GetPaletteSize()) return;
    // The reserved byte becomes 0. When paletteAlpha is set, DrawBlended reads that byte as the
    // entry's opacity, so an entry set this way is then not drawn.
    pal[index] = RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

// A missing green array falls back to red and a missing blue one to green, so a single array gives
// greys. A count beyond the palette is cut down.
void KDib::SetPaletteRGB(int count, const uint8_t* reds, const uint8_t* greens, const uint8_t* blues) {
    if (!reds) return;
    if (!greens) greens = reds;
    if (!blues) blues = greens;
    if (count > GetPaletteSize()) count = GetPaletteSize();
    for (int i = 0; i < count; ++i) SetPaletteColor(i, reds[i], greens[i], blues[i]);
}

// The entries must be in RGBQUAD layout, 4 bytes each; unlike SetPaletteColor this takes over the
// reserved byte as well.
void KDib::CopyPalette(const void* entries, int count) {
    RGBQUAD* pal = GetPalette();
    if (!pal || !entries) return;
    if (count > GetPaletteSize()) count = GetPaletteSize();
    if (count > 0) std::memcpy(pal, entries, static_cast<size_t>(count) * 4);
}

void KDib::SetGrayPalette() {
    const int n = GetPaletteSize();
    for (int i = 0; i < n; ++i) {
        // Spreads the steps over the palette: with 256 entries v equals i, with 16 entries index 1
        // becomes 16.
        const int v = i * 256 / n;
        SetPaletteColor(i, v, v, v);
    }
}

// True when each entry equals its own index, so an index can be read directly as a grey level. The
// 256-entry ramp of SetGrayPalette meets this, the 16-entry one does not.
bool KDib::IsGrayPalette() const {
    const RGBQUAD* pal = GetPalette();
    if (!pal) return false;
    for (int i = 0; i < GetPaletteSize(); ++i)
        if (pal[i].rgbRed != i || pal[i].rgbGreen != i || pal[i].rgbBlue != i) return false;
    return true;
}

// The plane has one byte per pixel, without row padding, in the same bottom-up order as the
// pixels. A new one starts opaque at 255; an existing one is kept with its values.
bool KDib::CreateAlpha() {
    if (!pixels) return false;
    if (alpha) return true;
    const size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
    alpha = static_cast<uint8_t*>(std::malloc(size));
    if (!alpha) return false;
    std::memset(alpha, 255, size);
    return true;
}

// Gives 0 when there is no plane, whereas DrawBlended treats a missing plane as opaque; test alpha
// itself to tell the two apart.
uint8_t KDib::GetAlpha(int x, int y) const {
    if (!alpha || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
    return alpha[static_cast<size_t>(y) * GetWidth() + x];
}

void KDib::SetAlpha(int x, int y, uint8_t value) {
    if (!alpha || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    alpha[static_cast<size_t>(y) * GetWidth() + x] = value;
}

void KDib::ClearAlpha() {
    if (alpha) std::memset(alpha, 0, static_cast<size_t>(GetWidth()) * GetHeight());
}

void KDib::InvertAlpha() {
    if (!alpha) return;
    const size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
    for (size_t i = 0; i < size; ++i) alpha[i] = static_cast<uint8_t>(~alpha[i]);
}

void KDib::DropAlpha() {
    std::free(alpha);
    alpha = nullptr;
}

// --- output -------------------------------------------------------------------

bool KDib::Draw(HDC dc, int x, int y, int width, int height) const {
    // A zero side is refused, while a negative one asks for the picture's own size.
    if (!block || !dc || width == 0 || height == 0) return false;
    if (kind == kMetafile) {
        // GDI makes its own metafile from the bytes, so the handle must be deleted after playing
        // and block stays with this object.
        HENHMETAFILE meta = ::SetEnhMetaFileBits(static_cast<UINT>(dataSize), block);
        if (!meta) return false;
        const RECT dest{x, y, x + (width < 0 ? GetWidth() : width), y + (height < 0 ? GetHeight() : height)};
        ::PlayEnhMetaFile(dc, meta, &dest);
        ::DeleteEnhMetaFile(meta);
        return true;
    }
    const int w = GetWidth(), h = GetHeight();
    if (width < 0) width = w;
    if (height < 0) height = h;
    // Blending reads the destination back, so it is kept for devices below 300 dpi; on finer ones
    // the bitmap is drawn opaque. If blending cannot be set up, the opaque path below takes over.
    if (HasTransparency() && ::GetDeviceCaps(dc, LOGPIXELSX) < kPrinterDpi && DrawBlended(dc, x, y, width, height))
        return true;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(block);
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining them. The
    // caller's mode is put back at the end.
    const int previous = ::SetStretchBltMode(dc, COLORONCOLOR);
    if (width == w && height == h)
        ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                            pixels, info, DIB_RGB_COLORS);
    else
        ::StretchDIBits(dc, x, y, width, height, 0, 0, w, h, pixels, info, DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(dc, previous);
    return true;
}

// Copies the visible part of the destination into a 24-bit section, mixes the picture into it and
// copies the result back. False means nothing was drawn, so Draw can fall back.
bool KDib::DrawBlended(HDC dc, int x, int y, int width, int height) const {
    // Work in device pixels: the part of the destination the clip box leaves.
    POINT corners[2] = {{x, y}, {x + width, y + height}};
    ::LPtoDP(dc, corners, 2);
    // The mapping mode may flip an axis, so the corners are sorted after conversion.
    RECT dest{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    RECT part = dest;
    RECT clip{};
    if (::GetClipBox(dc, &clip) != NULLREGION && clip.right > clip.left) {
        POINT c[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
        ::LPtoDP(dc, c, 2);
        const RECT clipDev{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                           std::max(c[0].y, c[1].y)};
        // Being entirely clipped counts as drawn; returning false would make Draw go on to the
        // opaque path.
        if (!::IntersectRect(&part, &dest, &clipDev)) return true;
    }
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    if (pw <= 0 || ph <= 0 || dw <= 0 || dh <= 0) return true;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = kHeaderSize;
    bi.bmiHeader.biWidth = pw;
    // A negative height makes the section top-down, so its row 0 is the top line of the visible
    // part.
    bi.bmiHeader.biHeight = -ph;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) return false;
    // From here on the context is switched to plain device pixels. The conversions above need the
    // caller's mapping and must come first; RestoreDC at the end brings it back.
    const int saved = ::SaveDC(dc);
    ::SetGraphicsMode(dc, GM_ADVANCED);
    ::ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    ::SetMapMode(dc, MM_TEXT);
    ::SetViewportOrgEx(dc, 0, 0, nullptr);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    HDC memory = ::CreateCompatibleDC(dc);
    KSelectObject selected(memory, section);
    ::BitBlt(memory, 0, 0, pw, ph, dc, part.left, part.top, SRCCOPY);
    ::GdiFlush();
    const int w = GetWidth(), h = GetHeight();
    // The section's rows are padded to 4 bytes too: 5 pixels take 15 bytes, and (15 + 3) & ~3 =
    // 16. The GdiFlush above makes sure the copied background has arrived before it is read
    // directly.
    const int rowBytes = (pw * 3 + 3) & ~3;
    const bool palette = GetPaletteSize() > 0;
    const RGBQUAD* pal = GetPalette();
    const uint32_t key = transparentColor & 0x00FFFFFFu;
    for (int py = 0; py < ph; ++py) {
        int sy = static_cast<int>(static_cast<int64_t>(part.top + py - dest.top) * h / dh);
        if (sy < 0) sy = 0;
        if (sy >= h) sy = h - 1;
        const int row = h - 1 - sy;  // memory rows are bottom-up
        uint8_t* out = static_cast<uint8_t*>(bits) + static_cast<size_t>(py) * rowBytes;
        for (int px = 0; px < pw; ++px, out += 3) {
            int sx = static_cast<int>(static_cast<int64_t>(part.left + px - dest.left) * w / dw);
            if (sx < 0) sx = 0;
            if (sx >= w) sx = w - 1;
            int a = alpha ? alpha[static_cast<size_t>(row) * w + sx] : 255;
            uint32_t colour;
            if (palette) {
                const int index = GetPixelIndex(sx, row);
                // Skipping a pixel leaves the copied background in place; the loop header still
                // moves out on.
                if (transparentIndex >= 0 && index == transparentIndex) continue;
                colour = Pack(pal[index]);
                // The entry's reserved byte scales the opacity. Adding 1 lets 255 keep a
                // unchanged, while 0 turns 255 into 255 * 1 / 256 = 0.
                if (paletteAlpha) a = a * (pal[index].rgbReserved + 1) / 256;
            } else {
                colour = GetPixelColor(sx, row, false) & 0x00FFFFFFu;
                if (transparentIndex >= 0 && colour == key) continue;
            }
            if (a == 0) continue;
            const int b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
            // Opaque pixels are copied as they are, because the division by 256 in the blend would
            // turn 255 into 254.
            if (a == 255) {
                out[0] = static_cast<uint8_t>(b);
                out[1] = static_cast<uint8_t>(g);
                out[2] = static_cast<uint8_t>(r);
            } else {
                out[0] = static_cast<uint8_t>((b * a + out[0] * (255 - a)) / 256);
                out[1] = static_cast<uint8_t>((g * a + out[1] * (255 - a)) / 256);
                out[2] = static_cast<uint8_t>((r * a + out[2] * (255 - a)) / 256);
            }
        }
    }
    ::BitBlt(dc, part.left, part.top, pw, ph, memory, 0, 0, SRCCOPY);
    // The section must be out of the memory context before it is deleted, since GDI does not
    // delete a selected bitmap.
    selected.Restore();
    ::DeleteDC(memory);
    ::DeleteObject(section);
    ::RestoreDC(dc, saved);
    return true;
}

// Renders the picture at its own size into a new bitmap that the caller must release with
// DeleteObject. Null is returned for an empty picture or when GDI cannot create the objects.
HBITMAP KDib::CreateBitmap() const {
    if (!block) return nullptr;
    const int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return nullptr;
    HBITMAP bitmap = nullptr;
    HDC memory = nullptr;
    {
        KClientDC screen;
        // The bitmap is made from the screen's context: a fresh memory context holds a monochrome
        // bitmap, and one compatible with it would be monochrome too.
        bitmap = ::CreateCompatibleBitmap(screen.Dc(), w, h);
        memory = ::CreateCompatibleDC(screen.Dc());
    }
    if (!bitmap || !memory) {
        if (bitmap) ::DeleteObject(bitmap);
        if (memory) ::DeleteDC(memory);
        return nullptr;
    }
    {
        // The inner scope ends the selection before the context is deleted and the bitmap is
        // handed out.
        KSelectObject selected(memory, bitmap);
        // A metafile paints just what its records cover, so the background is made white first.
        if (kind == kMetafile) {
            const RECT all{0, 0, w, h};
            ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
        Draw(memory, 0, 0, w, h);
    }
    ::DeleteDC(memory);
    return bitmap;
}
