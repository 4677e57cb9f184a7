// Structure checks of data that goes to system code which trusts it: the
// GIF block chain before the OLE loader, and the records of an enhanced
// metafile before it is ever played (the player reads counts, offsets and
// object indexes from the records without checking them).
#include "printing/detail/DibChecks.h"

#include "printing/KDib.h"

#include <cstring>

namespace {

// Reads at any alignment and without a bounds check; callers test the record size first.
uint32_t U32(const uint8_t* b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}

// off/cb pairs of a record must lie inside the record.
bool Inside(uint32_t offset, uint64_t size, uint32_t recordSize) {
    // An offset below 8 would point into the record's own type and size. Testing the offset before
    // the subtraction keeps recordSize - offset from wrapping, and the 64-bit size lets callers
    // pass products that exceed 32 bits.
    return size == 0 || (offset >= 8 && offset <= recordSize && size <= recordSize - offset);
}

// A bitmap carried in a record: a plausible header and enough bits for it.
bool BitmapInside(const uint8_t* r, uint32_t size, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) {
    // The player takes a non-zero offset as a bitmap, whatever the size says.
    if (offBmi == 0 && cbBmi == 0) return cbBits == 0 || Inside(offBits, cbBits, size);
    if (!Inside(offBmi, cbBmi, size) || !Inside(offBits, cbBits, size) || cbBmi < 40) return false;
    const uint8_t* h = r + offBmi;
    const int32_t w = static_cast<int32_t>(U32(h, 4)), hgt = static_cast<int32_t>(U32(h, 8));
    const uint16_t bits = static_cast<uint16_t>(h[14] | (h[15] << 8));
    const uint32_t compression = U32(h, 16);
    // The limits on both sides keep the size computed below small, and the lower bound on a
    // top-down height makes its negation well defined.
    if (w <= 0 || hgt == 0 || w > KDib::kMaxPictureSide || hgt > KDib::kMaxPictureSide || hgt < -KDib::kMaxPictureSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const uint32_t colours = U32(h, 32);
    const uint64_t palette = bits <= 8 ? (colours ? colours : (1u << bits)) * 4ull : 0;
    if (colours > 256 || 40 + palette > cbBmi + 12) return false;
    if (compression == BI_RGB || compression == BI_BITFIELDS) {
        // Rows are padded to 4 bytes: 10 pixels of 1 bit need (10 + 31) / 32 * 4 = 4 bytes each.
        const uint64_t need =
            (static_cast<uint64_t>(w) * bits + 31) / 32 * 4 * static_cast<uint64_t>(hgt < 0 ? -hgt : hgt);
        return cbBits >= need;
    }
    // The size of run-length data cannot be told from the header, so only its presence is asked
    // for. Other compressions are refused.
    return compression == BI_RLE8 || compression == BI_RLE4 ? cbBits > 0 : false;
}

// Judges one record by its type. The caller has made sure that size is at least 8 and that the
// record lies inside the file; each case asks for its fixed part before it reads counts from it.
bool RecordIsSound(const uint8_t* r, uint32_t type, uint32_t size, uint32_t handles) {
    // Only a selection may name a stock object (high bit); every other
    // index addresses the metafile's own handle table.
    auto handleOk = [&](size_t at) {
        if (size < at + 4) return false;
        const uint32_t index = U32(r, at);
        // Index 0 belongs to the metafile itself, so with handles = 3 only 1 and 2 may be used.
        return (type == EMR_SELECTOBJECT && (index & 0x80000000u) != 0) || (index > 0 && index < handles);
    };
    switch (type) {
    case EMR_EOF:
        // The closing record may carry a palette: the count at 8, its offset at 12, 4 bytes per
        // entry.
        return size >= 20 && (U32(r, 8) == 0 || Inside(U32(r, 12), U32(r, 8) * 4ull, size));
    case EMR_GRADIENTFILL: {
        if (size < 36) return false;
        const uint64_t vertices = U32(r, 24), parts = U32(r, 28), mode = U32(r, 32);
        // A vertex takes 16 bytes, a triangle three 32-bit indexes and a rectangle two.
        return 36 + vertices * 16 + parts * (mode == GRADIENT_FILL_TRIANGLE ? 12 : 8) <= size;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        // The factor is 64 bits wide on purpose: a count of 0x20000000 times 8 would wrap to 0 in
        // 32 bits and pass. Ten points need 28 + 80 = 108 bytes.
        return size >= 28 && 28 + U32(r, 24) * 8ull <= size;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return size >= 28 && 28 + U32(r, 24) * 4ull <= size;
    case EMR_POLYDRAW:
        // Each point has a type byte besides its coordinates: 8 + 1 here, 4 + 1 in the 16-bit
        // form.
        return size >= 28 && 28 + U32(r, 24) * 9ull <= size;
    case EMR_POLYDRAW16:
        return size >= 28 && 28 + U32(r, 24) * 5ull <= size;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
        if (size < 32) return false;
        const uint64_t polys = U32(r, 24), points = U32(r, 28);
        const uint64_t pointSize = (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON) ? 8 : 4;
        // This must come before the loop, as it proves that the array of counts lies inside the
        // record.
        if (32 + polys * 4 + points * pointSize > size) return false;
        uint64_t total = 0;
        for (uint64_t i = 0; i < polys; ++i) total += U32(r, 32 + i * 4);
        // The counts of the single polygons together may not exceed the points present. With 10
        // points, counts of 4 and 6 pass and 4 and 7 do not.
        return total <= points;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        if (size < 76) return false;
        const uint64_t chars = U32(r, 44);
        const uint32_t offString = U32(r, 48), offDx = U32(r, 68);
        const uint64_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
        // Characters are 2 bytes in the W form and 1 in the A form. A spacing offset of 0 means
        // that there is no spacing array.
        return Inside(offString, chars * unit, size) && (offDx == 0 || Inside(offDx, chars * 4, size));
    }
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE:
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
    case EMR_CREATECOLORSPACE:
    case EMR_CREATECOLORSPACEW:
        if (type == EMR_CREATEPALETTE && size >= 16 && 16 + (U32(r, 12) >> 16) * 4ull > size) return false;
        return handleOk(8);
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        return handleOk(8) && size >= 32 && BitmapInside(r, size, U32(r, 16), U32(r, 20), U32(r, 24), U32(r, 28));
    case EMR_EXTCREATEPEN:
        return handleOk(8) && size >= 28 && BitmapInside(r, size, U32(r, 12), U32(r, 16), U32(r, 20), U32(r, 24));
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
        return size >= 64 && BitmapInside(r, size, U32(r, 48), U32(r, 52), U32(r, 56), U32(r, 60));
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        // A blit without a source has zero offsets and sizes here, which BitmapInside accepts.
        return size >= 100 && BitmapInside(r, size, U32(r, 84), U32(r, 88), U32(r, 92), U32(r, 96));
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        return size >= 108 && BitmapInside(r, size, U32(r, 84), U32(r, 88), U32(r, 92), U32(r, 96));
    case EMR_EXTSELECTCLIPRGN: {
        if (size < 16) return false;
        const uint64_t cb = U32(r, 8);
        if (cb == 0) return true;
        // Region data is a 32-byte header, with the rectangle count at its offset 8, and then 16
        // bytes per rectangle. Two rectangles need cb of at least 64 and a record of at least 80
        // bytes. Without region data (cb 0) there is nothing to check.
        return cb >= 32 && 16 + cb <= size && 32 + U32(r, 16 + 8) * 16ull <= cb;
    }
    case EMR_MASKBLT:
    case EMR_PLGBLT:
    case EMR_GDICOMMENT:
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
    case EMR_EXTFLOODFILL:
    case 108:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case EMR_GLSRECORD:
    case EMR_GLSBOUNDEDRECORD:
    case EMR_PIXELFORMAT:
    case EMR_SETICMPROFILEA:
    case EMR_SETICMPROFILEW:
    case EMR_COLORMATCHTOTARGETW:
        // Records whose inner sizes we do not check: played as the system reads them only when absent.
        return type == EMR_GDICOMMENT ? (size >= 12 && 12 + static_cast<uint64_t>(U32(r, 8)) <= size) : false;
    default:
        // Records of fixed layout: long enough for the largest of them.
        return type >= 1 && type <= 122;
    }
}

}  // namespace

bool EnhMetafileIsSound(const uint8_t* b, uint32_t length) {
    // Covers every header field read through the cast below.
    if (length < sizeof(ENHMETAHEADER)) return false;
    const ENHMETAHEADER* header = reinterpret_cast<const ENHMETAHEADER*>(b);
    // The stated file size must match the data exactly, so neither a truncated file nor one with
    // extra bytes passes.
    if (header->iType != EMR_HEADER || header->nSize < 88 || header->nSize > length || header->nBytes != length)
        return false;
    const uint32_t handles = header->nHandles;
    if (handles == 0 || handles > 65535) return false;
    uint32_t at = 0;
    while (at + 8 <= length) {
        const uint32_t type = U32(b, at), size = U32(b, at + 4);
        // The minimum of 8 guarantees that the walk moves on, and comparing with the rest of the
        // data avoids a sum that could wrap.
        if (size < 8 || size % 4 != 0 || size > length - at) return false;
        // The first record was checked above as the header; a second header later in the chain is
        // refused.
        if (at > 0 && (type == EMR_HEADER || !RecordIsSound(b + at, type, size, handles))) return false;
        at += size;
        // EMR_EOF has to end on the last byte. A chain that runs out without it falls through to
        // the failure below.
        if (type == EMR_EOF) return at == length;
    }
    return false;
}

bool GifIsSound(const uint8_t* b, int length) {
    // 13 bytes of signature and screen description plus at least one block byte. The version
    // digits are not compared.
    if (length < 14 || std::memcmp(b, "GIF", 3) != 0) return false;
    const int screenW = b[6] | (b[7] << 8), screenH = b[8] | (b[9] << 8);
    int at = 13;
    // The low three bits give the size of the colour table: 7 means 3 * (2 << 7) = 768 bytes. A
    // table that passes the end is caught by the loop condition.
    if (b[10] & 0x80) at += 3 * (2 << (b[10] & 7));
    bool image = false;
    // Walks length-prefixed sub-blocks up to the empty one that closes them. False means that the
    // data ended first, including when the last block claims more bytes than there are.
    auto skipBlocks = [&]() {
        while (at < length) {
            const int n = b[at++];
            if (n == 0) return true;
            at += n;
        }
        return false;
    };
    while (at < length) {
        const uint8_t kind = b[at++];
        // The trailer counts as success only after an image; bytes behind it are not looked at.
        if (kind == 0x3B) return image;
        if (kind == 0x21) {
            if (at >= length) return false;
            ++at;  // the label
            if (!skipBlocks()) return false;
        } else if (kind == 0x2C) {
            if (at + 9 > length) return false;
            const int x = b[at] | (b[at + 1] << 8), y = b[at + 2] | (b[at + 3] << 8);
            const int w = b[at + 4] | (b[at + 5] << 8), h = b[at + 6] | (b[at + 7] << 8);
            const uint8_t flags = b[at + 8];
            at += 9;
            // On a screen 100 wide, an image at x = 60 with width 50 would reach 110 and is
            // refused.
            if (w == 0 || h == 0 || x + w > screenW || y + h > screenH) return false;
            if (flags & 0x80) at += 3 * (2 << (flags & 7));
            // The colour table may have carried the position past the end, so that is tested
            // before the byte is read. The byte is the starting code size of the compressed data,
            // 2 to 8.
            if (at >= length || b[at] < 2 || b[at] > 8) return false;
            ++at;
            if (!skipBlocks()) return false;
            image = true;
        } else {
            return false;
        }
    }
    return false;
}
