#pragma once
// Pages for the renderer's tests: pages recorded through GDI, pages built
// record by record (for records GDI does not write, or writes differently),
// and the rendering of a page into a white 32-bit canvas.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "testsupport/PixelCanvas.h"
#include "viewer/emf/EmfPagePlayer.h"

namespace emftest {

using Bytes = std::vector<BYTE>;

// GDI+ for the whole test program.
struct GdiplusSession {
    GdiplusSession() { StartEmfRendering(); }
    ~GdiplusSession() { EndEmfRendering(); }
};

// A page drawn by GDI into a metafile whose frame is width x height pixels of
// the screen, so that playing it into a bitmap of that size maps one to one.
inline Bytes RecordPage(int width, int height, const std::function<void(HDC)>& draw) {
    HDC screen = ::GetDC(nullptr);
    const int hsize = ::GetDeviceCaps(screen, HORZSIZE), hres = ::GetDeviceCaps(screen, HORZRES);
    const int vsize = ::GetDeviceCaps(screen, VERTSIZE), vres = ::GetDeviceCaps(screen, VERTRES);
    const RECT frame = {0, 0, ::MulDiv(width, hsize * 100, hres), ::MulDiv(height, vsize * 100, vres)};
    // The reference DC stays until the metafile is closed: the recording reads it.
    HDC dc = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    draw(dc);
    HENHMETAFILE page = ::CloseEnhMetaFile(dc);
    ::ReleaseDC(nullptr, screen);
    Bytes bytes(::GetEnhMetaFileBits(page, 0, nullptr));
    ::GetEnhMetaFileBits(page, UINT(bytes.size()), bytes.data());
    ::DeleteEnhMetaFile(page);
    return bytes;
}

// Builds a page record by record: a header (frame and bounds of width x height
// pixels on a 96-dpi device), the records, an EOF; sizes and counts filled in.
class PageBuilder {
public:
    PageBuilder(int width = 200, int height = 200, DWORD handles = 8) {
        ENHMETAHEADER h = {};
        h.iType = EMR_HEADER;
        h.nSize = sizeof h;
        h.rclBounds = {0, 0, width - 1, height - 1};
        h.rclFrame = {0, 0, width * 2540 / 96, height * 2540 / 96};
        h.dSignature = ENHMETA_SIGNATURE;
        h.nVersion = 0x10000;
        h.nHandles = WORD(handles);
        h.szlDevice = {width, height};
        h.szlMillimeters = {width * 254 / 960, height * 254 / 960};
        h.szlMicrometers = {width * 254000 / 960, height * 254000 / 960};
        Append(&h, sizeof h);
    }
    // Appends a record: type, then the fields (their size rounded up to 4).
    PageBuilder& Record(DWORD type, const void* fields = nullptr, size_t size = 0) {
        const size_t padded = (size + 3) & ~size_t(3);
        EMR emr = {type, DWORD(8 + padded)};
        Append(&emr, sizeof emr);
        const size_t at = m_bytes.size();
        m_bytes.resize(at + padded, 0);
        if (size) std::memcpy(m_bytes.data() + at, fields, size);
        ++m_records;
        return *this;
    }
    template <class T>
    PageBuilder& Fields(DWORD type, const T& fields) {
        return Record(type, &fields, sizeof fields);
    }
    // A whole record given as its struct with emr filled in by the caller's type.
    template <class T>
    PageBuilder& Whole(const T& record) {
        return Record(reinterpret_cast<const EMR&>(record).iType, reinterpret_cast<const BYTE*>(&record) + 8,
                      sizeof record - 8);
    }
    PageBuilder& Raw(const Bytes& record) {
        Append(record.data(), record.size());
        ++m_records;
        return *this;
    }
    Bytes Finish() {
        EMREOF eof = {{EMR_EOF, sizeof(EMREOF)}, 0, sizeof(EMREOF) - 4, sizeof(EMREOF)};
        Bytes out = m_bytes;
        const size_t at = out.size();
        out.resize(at + sizeof eof);
        std::memcpy(out.data() + at, &eof, sizeof eof);
        auto* h = reinterpret_cast<ENHMETAHEADER*>(out.data());
        h->nBytes = DWORD(out.size());
        h->nRecords = m_records + 2;
        return out;
    }

private:
    void Append(const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    Bytes m_bytes;
    DWORD m_records = 0;
};

// A record of a fixed part followed by variable data, as bytes.
inline Bytes RecordBytes(DWORD type, const void* fixed, size_t fixedSize, const void* tail = nullptr,
                         size_t tailSize = 0) {
    Bytes b(8 + fixedSize + tailSize);
    const BYTE* f = static_cast<const BYTE*>(fixed);
    const BYTE* t = static_cast<const BYTE*>(tail);
    if (f) std::copy(f, f + fixedSize, b.begin() + 8);
    if (t) std::copy(t, t + tailSize, b.begin() + 8 + std::ptrdiff_t(fixedSize));
    b.resize((b.size() + 3) & ~size_t(3), 0);
    EMR emr = {type, DWORD(b.size())};
    std::memcpy(b.data(), &emr, sizeof emr);
    return b;
}

// A packed 32-bit top-down-free (bottom-up) DIB of width x height whose pixel
// colours come from the function (x, y from the top-left).
struct Dib {
    BITMAPINFOHEADER header = {};
    std::vector<DWORD> pixels;
};
inline Dib MakeDib(int width, int height, const std::function<COLORREF(int, int)>& colour, WORD bits = 32) {
    Dib d;
    d.header = {sizeof(BITMAPINFOHEADER), width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    d.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            d.pixels[size_t(height - 1 - y) * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return d;
}

// A blit record of type T with the DIB appended after the record's fixed part;
// the caller fills the geometry of the returned record through the callback.
template <class T>
Bytes BlitRecord(DWORD type, const Dib& dib, const std::function<void(T&)>& fill, DWORD T::*offBmi, DWORD T::*cbBmi,
                 DWORD T::*offBits, DWORD T::*cbBits) {
    T r = {};
    r.emr.iType = type;
    fill(r);
    const DWORD bmiSize = sizeof(BITMAPINFOHEADER), bitsSize = DWORD(dib.pixels.size() * 4);
    r.*offBmi = sizeof(T);
    r.*cbBmi = bmiSize;
    r.*offBits = sizeof(T) + bmiSize;
    r.*cbBits = bitsSize;
    r.emr.nSize = DWORD(sizeof(T) + bmiSize + bitsSize);
    Bytes b;
    b.reserve(r.emr.nSize);
    const BYTE* record = reinterpret_cast<const BYTE*>(&r);
    const BYTE* header = reinterpret_cast<const BYTE*>(&dib.header);
    const BYTE* pixels = reinterpret_cast<const BYTE*>(dib.pixels.data());
    b.insert(b.end(), record, record + sizeof r);
    b.insert(b.end(), header, header + bmiSize);
    b.insert(b.end(), pixels, pixels + bitsSize);
    return b;
}

// Renders the page into a white canvas the way the viewer's page source does.
inline int Render(const Bytes& page, testsupport::PixelCanvas& canvas, EmfPagePlayer* player = nullptr) {
    HENHMETAFILE mf = MakeEmfPage(page.data(), page.size());
    if (!mf) return -1;
    const RECT frame = {0, 0, canvas.Width(), canvas.Height()};
    int result;
    if (player) {
        result = player->RenderEmfPage(canvas.Dc(), mf, &frame);
    } else {
        EmfPagePlayer own;
        result = own.RenderEmfPage(canvas.Dc(), mf, &frame);
    }
    ::DeleteEnhMetaFile(mf);
    return result;
}

// Colour distance: the largest difference of the three channels.
inline int Distance(COLORREF a, COLORREF b) {
    const int dr = std::abs(int(GetRValue(a)) - GetRValue(b)), dg = std::abs(int(GetGValue(a)) - GetGValue(b));
    const int db = std::abs(int(GetBValue(a)) - GetBValue(b));
    return std::max(dr, std::max(dg, db));
}

// Whether the pixel is within the tolerance of the colour (anti-aliasing of
// Wine's GDI+ differs from Windows').
inline bool Near(COLORREF pixel, COLORREF colour, int tolerance = 48) { return Distance(pixel, colour) <= tolerance; }

}  // namespace emftest
