/*
 * Decides whether a bitmap or a block of region data described by a record may be used, by
 * checking its stated sizes against the bytes that are there. Each check first makes sure a header
 * lies inside the record and only then reads it. Sizes are multiplied in 64 bits so that large
 * values cannot wrap round and pass.
 */
#include "viewer/emf/detail/EmfRecordView.h"

namespace emfdetail {

namespace {

// Larger pictures are not drawn: no book page carries one, and the renderer's
// scratch bitmaps stay of a size that can be made.
constexpr std::uint64_t kMaxDibPixels = 8192ull * 8192ull;

}  // namespace

// The result is written only on success and points into the record itself, so it must not outlive
// the record's memory.
bool CheckDib(const RecordView& record, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, UINT usage,
              DibRef& out) {
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    if (cbBmi < sizeof(BITMAPINFOHEADER) || !record.Fits(offBmi, cbBmi) || !record.Fits(offBits, cbBits)) return false;
    if (offBmi % 4 != 0) return false;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(record.Base() + offBmi);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbBmi) return false;
    // A negative height marks a top-down bitmap; INT32_MIN is refused because its positive
    // counterpart does not fit in 32 bits.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
    const std::uint64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (std::uint64_t(h.biWidth) * height > kMaxDibPixels) return false;
    const WORD bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    std::uint64_t tableBytes = 0;
    const std::uint64_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
    if (h.biCompression == BI_RGB) {
        if (bpp <= 8) {
            // A count of zero means a full table: 8 bits per pixel gives 256 entries, or 1024
            // bytes at 4 bytes each.
            const std::uint64_t most = 1u << bpp;
            if (h.biClrUsed > most) return false;
            tableBytes = (h.biClrUsed ? h.biClrUsed : most) * entry;
        } else {
            tableBytes = std::uint64_t(h.biClrUsed) * entry;
        }
    } else if (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        // Three 4-byte colour masks follow the basic header; longer headers hold them inside.
        tableBytes = (h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0) + std::uint64_t(h.biClrUsed) * entry;
    } else {
        return false;  // run-length and embedded JPEG or PNG pictures are not drawn
    }
    if (std::uint64_t(h.biSize) + tableBytes > cbBmi) return false;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
    const std::uint64_t stride = ((std::uint64_t(h.biWidth) * bpp + 31) / 32) * 4;
    if (stride * height > cbBits) return false;
    out.info = info;
    out.bits = record.Base() + offBits;
    out.infoSize = cbBmi;
    out.bitsSize = cbBits;
    return true;
}

bool CheckRegion(const RecordView& record, std::uint64_t offset, DWORD size) {
    if (size < sizeof(RGNDATAHEADER) || !record.Fits(offset, size)) return false;
    RGNDATAHEADER header;
    if (!record.Read(offset, header)) return false;
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return false;
    // The first test keeps this subtraction from going below zero. A size of 64 leaves 32 bytes
    // after the header, room for two rectangles.
    return std::uint64_t(header.nCount) * sizeof(RECT) <= size - sizeof(RGNDATAHEADER);
}

}  // namespace emfdetail
