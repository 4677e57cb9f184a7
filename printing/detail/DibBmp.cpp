// The BMP reader of KDib: core, info and larger headers; 1, 4, 8 bits with
// RLE; 16 and 32 bits with bit fields; top-down rows. Every size and count is
// checked against the data before the picture is made.
#include "printing/KDib.h"

#include <cstring>

namespace {

// The file header is optional for the reader: the data may also start directly with the bitmap
// header, as a packed DIB does. The offsets kept while reading all count from the first byte
// given, so they hold in both cases.
constexpr int kFileHeaderSize = 14;

// A bounds-aware cursor over borrowed bytes; the buffer must outlive it. Has() counts from the
// current position, while U32() and U16() take offsets from the start of the data and check
// nothing themselves, so a matching length check has to come before each of those reads.
class Reader {
public:
    Reader(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    // The count is subtracted from the length instead of added to the position, so a huge count
    // cannot overflow the sum and pass.
    bool Has(int count) const { return count >= 0 && m_position <= m_length - count; }
    int Position() const { return m_position; }
    void Seek(int position) { m_position = position; }
    int Remaining() const { return m_length - m_position; }
    const uint8_t* Here() const { return m_data + m_position; }
    uint32_t U32(int at) const {
        uint32_t v;
        // memcpy, because the fields need not be aligned: behind a file header the width of an
        // info header stands at offset 18.
        std::memcpy(&v, m_data + at, 4);
        return v;
    }
    uint16_t U16(int at) const { return static_cast<uint16_t>(m_data[at] | (m_data[at + 1] << 8)); }

private:
    const uint8_t* m_data;
    int m_length;
    int m_position = 0;
};

// Bits of a mask: the shift of its lowest bit and its width.
void MaskShape(uint32_t mask, int* shift, int* width) {
    *shift = 0;
    *width = 0;
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*width;
    }
}

// Cuts one colour channel out of a pixel and scales it to 8 bits. An absent channel (mask 0) gives
// 0, and a field wider than 8 bits keeps its top 8.
uint8_t Widen(uint32_t value, uint32_t mask) {
    int shift, width;
    MaskShape(mask, &shift, &width);
    if (width == 0) return 0;
    uint32_t v = (value & mask) >> shift;
    if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
    // Spread a narrow field over 8 bits (31 -> 255).
    uint32_t out = 0;
    int filled = 0;
    // Repeats the bit pattern until at least 8 bits are there, then drops the surplus low ones.
    // The 5-bit value 16 gives 10000 10000 = 528 after two rounds, and 528 >> 2 = 132, so full
    // scale stays full scale, which a plain shift would not achieve.
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return static_cast<uint8_t>(out >> (filled - 8));
}

}  // namespace

bool KDib::ReadBmp(const uint8_t* bytes, int length) {
    // The former picture goes before anything is checked, so a rejected input leaves no old
    // picture behind that could be taken for the new one.
    Free();
    Reader in(bytes, length);
    int pixelOffset = -1;
    // The length is tested first, which also covers the read of the pixel offset at byte 10.
    if (length >= kFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
        pixelOffset = static_cast<int>(in.U32(10));
        in.Seek(kFileHeaderSize);
    }
    const int headerStart = in.Position();
    if (!in.Has(4)) return false;
    const uint32_t headerSize = in.U32(headerStart);
    int64_t width = 0, height = 0;
    int bits = 0, planes = 1;
    uint32_t compression = BI_RGB, imageSize = 0, colours = 0;
    int xRes = 0, yRes = 0, paletteEntrySize = 4;
    if (headerSize == 12) {
        if (!in.Has(12)) return false;
        width = in.U16(headerStart + 4);
        // A core header holds 16-bit sizes. The height is read as signed, so a negative one means
        // top-down rows here too.
        height = static_cast<int16_t>(in.U16(headerStart + 6));
        planes = in.U16(headerStart + 8);
        bits = in.U16(headerStart + 10);
        // Core palettes are triples of blue, green and red without the reserved fourth byte.
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        if (!in.Has(static_cast<int>(headerSize))) return false;
        width = static_cast<int32_t>(in.U32(headerStart + 4));
        height = static_cast<int32_t>(in.U32(headerStart + 8));
        planes = in.U16(headerStart + 12);
        bits = in.U16(headerStart + 14);
        compression = in.U32(headerStart + 16);
        imageSize = in.U32(headerStart + 20);
        xRes = static_cast<int32_t>(in.U32(headerStart + 24));
        yRes = static_cast<int32_t>(in.U32(headerStart + 28));
        colours = in.U32(headerStart + 32);
    } else {
        return false;
    }
    // The sign is only a row order. It is remembered here and applied by the flip at the very end,
    // so everything between works with a positive height.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Rows in the file are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4
    // = 12 bytes, of which 9 carry pixels.
    const int64_t sourceStride = (width * bits + 31) / 32 * 4;
    const int64_t computed = sourceStride * height;
    if (headerSize > 64 && (imageSize < computed || colours != 0)) return false;
    if (imageSize == 0) imageSize = static_cast<uint32_t>(computed > 0xFFFFFFFFll ? 0xFFFFFFFFu : computed);
    // Zero stands for a full palette: 2, 16 or 256 entries.
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (bits <= 8 && colours > (1u << bits)) return false;

    // Bit-field masks stand in the header (from 52 bytes on) or after it.
    uint32_t masks[3] = {0, 0, 0};
    int afterHeader = headerStart + static_cast<int>(headerSize);
    const bool bitFields = compression == BI_BITFIELDS && (bits == 16 || bits == 32);
    if (bitFields) {
        // A header of 52 bytes or more has the masks inside it at offset 40. With a shorter one
        // they follow the header, and the palette and pixels move back by 12 bytes.
        const int maskAt = headerSize >= 52 ? headerStart + 40 : afterHeader;
        if (!in.Has(0) || maskAt + 12 > length) return false;
        for (int i = 0; i < 3; ++i) masks[i] = in.U32(maskAt + 4 * i);
        if (headerSize < 52) afterHeader += 12;
    } else if (bits == 16) {
        // Without masks of its own a 16-bit pixel is 5-5-5 with the top bit unused. The order in
        // the array is red, green, blue.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    const bool rle = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
    // Run-length data is accepted only at its own depth, and masks only at 16 or 32 bits; every
    // other compression is refused.
    if (compression != BI_RGB && !rle && !bitFields) return false;
    if ((bits == 24 && compression != BI_RGB)) return false;

    const int paletteBytes = bits <= 8 ? static_cast<int>(colours) * paletteEntrySize : 0;
    if (afterHeader + paletteBytes > length) return false;
    int dataStart = afterHeader + paletteBytes;
    // The stored offset is believed only if it lies behind the palette and inside the data.
    // Otherwise, as without a file header, the pixels are taken to follow the palette directly.
    if (pixelOffset >= dataStart && pixelOffset < length) dataStart = pixelOffset;
    const int64_t available = length - dataStart;
    // The padding of the last row may be missing. In the 12-byte example above, two rows need 24 -
    // 3 = 21 bytes. Run-length data has no fixed size and is checked while it is decoded.
    if (!rle && available < computed - (sourceStride - (width * bits + 7) / 8))
        return false;  // the rows are not all there
    // 16 and 32 bits are judged as 24, the depth of the picture they end up as.
    if (!SizeIsPlausible(width, height, bits == 16 || bits == 32 ? 24 : bits, available)) return false;

    if (!Create(static_cast<int>(width), static_cast<int>(height), bits)) return false;
    SetResolution(xRes, yRes);
    RGBQUAD* palette = GetPalette();
    for (uint32_t i = 0; palette && i < colours; ++i) {
        const uint8_t* e = bytes + afterHeader + i * paletteEntrySize;
        palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    const uint8_t* src = bytes + dataStart;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int64_t rowCopy = (width * bits + 7) / 8;
    auto sourceRow = [&](int r) -> const uint8_t* {
        const int64_t at = sourceStride * r;
        return at + rowCopy <= available ? src + at : nullptr;
    };

    if (bits <= 8 && !rle) {
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = sourceRow(r);
            if (!row) {
                Free();
                return false;
            }
            std::memcpy(GetScanLine(r), row, static_cast<size_t>(rowCopy));
        }
    } else if (rle) {
        // Runs may skip pixels through line ends and deltas, or stop early; whatever they leave
        // out keeps index 0.
        std::memset(pixels, 0, static_cast<size_t>(stride) * h);
        int x = 0, y = 0;
        int64_t p = 0;
        auto put = [&](int index) {
            // Pixels outside the picture are dropped, but x still advances, so an overlong run
            // cannot write past its row or spill into the next one.
            if (x < w && y < h) SetPixelIndex(x, y, static_cast<uint8_t>(index));
            ++x;
        };
        while (p + 1 < available && y < h) {
            const int count = src[p], value = src[p + 1];
            p += 2;
            if (count > 0) {
                // In 4-bit data the two halves of the byte alternate, high half first: count 5
                // with value 0x12 gives 1, 2, 1, 2, 1.
                for (int i = 0; i < count; ++i) put(bits == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4)));
                continue;
            }
            if (value == 0) {  // end of line
                x = 0;
                ++y;
            } else if (value == 1) {  // end of bitmap
                break;
            } else if (value == 2) {  // delta
                if (p + 1 >= available) break;
                x += src[p];
                y += src[p + 1];
                p += 2;
            } else {  // absolute run, padded to 16 bits
                const int n = value;
                const int64_t used = bits == 8 ? n : (n + 1) / 2;
                // A run cut off by the end of the data ends the decoding, but the picture is kept
                // with what was drawn so far.
                if (p + used > available) break;
                for (int i = 0; i < n; ++i)
                    put(bits == 8 ? src[p + i] : ((i & 1) ? (src[p + i / 2] & 0x0F) : (src[p + i / 2] >> 4)));
                // Five 4-bit pixels use 3 bytes, and the source moves on by 4.
                p += (used + 1) & ~1;
            }
        }
    } else if (bits == 24) {
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = sourceRow(r);
            if (!row) {
                Free();
                return false;
            }
            std::memcpy(GetScanLine(r), row, static_cast<size_t>(rowCopy));
        }
    } else {
        // 16 and 32 bits become a 24-bit picture; the fourth byte of plain
        // 32-bit pixels is their alpha.
        KDib made;
        if (!made.Create(w, h, 24)) {
            Free();
            return false;
        }
        made.SetResolution(xRes, yRes);
        const bool withAlpha = bits == 32 && compression == BI_RGB;
        if (withAlpha && !made.CreateAlpha()) {
            Free();
            return false;
        }
        bool anyAlpha = false;
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = sourceRow(r);
            if (!row) {
                Free();
                return false;
            }
            uint8_t* out = made.GetScanLine(r);
            for (int c = 0; c < w; ++c) {
                const uint32_t v = bits == 16 ? static_cast<uint32_t>(row[2 * c] | (row[2 * c + 1] << 8))
                                              : (row[4 * c] | (row[4 * c + 1] << 8) | (row[4 * c + 2] << 16) |
                                                 (static_cast<uint32_t>(row[4 * c + 3]) << 24));
                // The picture stores blue first, hence the reversed order of the masks.
                out[3 * c] = Widen(v, masks[2]);
                out[3 * c + 1] = Widen(v, masks[1]);
                out[3 * c + 2] = Widen(v, masks[0]);
                if (withAlpha) {
                    made.SetAlpha(c, r, row[4 * c + 3]);
                    anyAlpha |= row[4 * c + 3] != 0;
                }
            }
        }
        // A mask that is 0 everywhere was never meant as transparency.
        if (withAlpha && !anyAlpha) made.InvertAlpha();
        made.MoveTo(*this);
    }
    // Rows were stored in file order, while KDib keeps the bottom row first. The flip comes after
    // the 24-bit picture has moved in, so its alpha turns with it.
    if (topDown) FlipVertical();
    return true;
}
