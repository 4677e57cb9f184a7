/*
 * Makes and frees GDI objects, device contexts and picture bitmaps. Creations and loads in
 * KGdiObject end in Replace, which swaps handles only when there is a new one. Picture bytes from
 * a resource, a mapped file or memory meet in BitmapFromPictureData, which asks OLE first and an
 * installed decoder second. The memory DC scopes select their own bitmap at construction and put
 * the old one back before deleting it. DibFromBitmap builds a packed DIB whose layout
 * DibBitsPointer can walk.
 */
#include "framework/KGdi.h"

#include "framework/KDraw.h"
#include "framework/KGlobalMemory.h"
#include "framework/KUniqueHandle.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>

namespace {

HINSTANCE ProgramModule() { return ::GetModuleHandleW(nullptr); }

KPictureDecoder g_fallbackDecoder = nullptr;

}  // namespace

// The null test comes first so that a failed creation keeps the old object; the delete precedes
// Attach, which would drop it undeleted. object must not be the handle already held.
bool KGdiObject::Replace(HGDIOBJ object) {
    if (!object) return false;
    DeleteObject();
    return Attach(object);
}

bool KGdiObject::CreatePointFont(int tenthsOfPoint, const wchar_t* faceName, HDC dc) {
    std::optional<KClientDC> screen;
    if (!dc) {
        screen.emplace();
        dc = screen->Dc();
    }
    if (!dc) return false;
    // An inch has 72 points and sizes are in tenths, hence 720: 90 at 96 dots per inch gives 90 *
    // 96 / 720 = 12 pixels. Converting the origin too lets the subtraction below cancel any shift
    // of the DC's origin.
    POINT pts[2] = {{0, tenthsOfPoint * ::GetDeviceCaps(dc, LOGPIXELSY) / 720}, {0, 0}};
    ::DPtoLP(dc, pts, 2);
    LOGFONTW lf{};
    // A negative height asks for the character height; a positive one would mean the cell height,
    // internal leading included.
    lf.lfHeight = -std::abs(pts[0].y - pts[1].y);
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) {
        wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    return Replace(::CreateFontIndirectW(&lf));
}

bool KGdiObject::LoadBitmap(UINT resourceId) {
    return Replace(::LoadBitmapW(ProgramModule(), MAKEINTRESOURCEW(resourceId & 0xFFFF)));
}

bool KGdiObject::LoadPicture(const void* bytes, size_t length) { return Replace(BitmapFromPictureData(bytes, length)); }

bool KGdiObject::LoadPictureFile(const wchar_t* path) { return Replace(BitmapFromPictureFile(path)); }

bool KGdiObject::LoadPictureResource(const wchar_t* resourceType, UINT resourceId) {
    HINSTANCE module = ProgramModule();
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), resourceType);
    if (!info) return false;
    HGLOBAL loaded = ::LoadResource(module, info);
    if (!loaded) return false;
    DWORD size = ::SizeofResource(module, info);
    if (!size) return false;
    // Resource memory belongs to the module, so the bytes are read in place and nothing is freed.
    const void* bytes = ::LockResource(loaded);
    if (!bytes) return false;
    return LoadPicture(bytes, size);
}

bool KGdiObject::GetBitmapSize(SIZE* out) const {
    BITMAP bm{};
    if (!out || !Get() || ::GetObjectW(Get(), sizeof(bm), &bm) == 0) return false;
    out->cx = bm.bmWidth;
    out->cy = bm.bmHeight;
    return true;
}

KRgn& KRgn::Subtract(HRGN other) {
    if (!Get()) Attach(::CreateRectRgn(0, 0, 0, 0));
    if (Get()) ::CombineRgn(Region(), Region(), other, RGN_DIFF);
    return *this;
}

void KDC::FillSolidRect(const RECT* rect, COLORREF colour) const { ::FillSolidRect(Dc(), rect, colour); }

COLORREF KDC::FillSolidRectXY(int x, int y, int cx, int cy, COLORREF colour) const {
    return ::FillSolidRectXY(Dc(), x, y, cx, cy, colour);
}

void KDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) const {
    ::Draw3dRect(Dc(), rect, topLeft, bottomRight);
}

void KDC::Draw3dRectXY(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) const {
    ::Draw3dRectXY(Dc(), x, y, cx, cy, topLeft, bottomRight);
}

// This and LoadBitmap go through Attach: call Destroy first when a list is already held, or it is
// dropped undestroyed.
bool KImageList::Create(int cx, int cy, UINT flags, int initialCount, int growBy) {
    return Attach(::ImageList_Create(cx, cy, flags, initialCount, growBy));
}

bool KImageList::LoadBitmap(const wchar_t* resourceName, int cx, int growBy, COLORREF mask) {
    return Attach(
        ::ImageList_LoadImageW(ProgramModule(), resourceName, cx, growBy, mask, IMAGE_BITMAP, LR_DEFAULTCOLOR));
}

KPaintDC::KPaintDC(HWND window, HDC given) : m_window(window) {
    // With a given DC, BeginPaint is not called and m_paint.hdc stays null, which tells the
    // destructor to skip EndPaint.
    if (given) {
        Attach(given);
    } else {
        Attach(::BeginPaint(window, &m_paint));
    }
}

KPaintDC::~KPaintDC() {
    if (m_paint.hdc) ::EndPaint(m_window, &m_paint);
    // The base destructor would call DeleteDC, which is wrong for a paint DC, so it must find
    // nothing held.
    Detach();
}

KMemDC::KMemDC(HDC target, const RECT* area, bool erase) : m_target(target) {
    if (area) {
        m_area = *area;
    } else {
        ::GetClipBox(target, &m_area);
    }
    HDC mem = ::CreateCompatibleDC(target);
    if (!mem) {
        m_target = nullptr;
        return;
    }
    Attach(mem);
    // The buffer covers just the area, and the viewport shift makes target coordinates land in it:
    // with m_area.left at 50, drawing at x 50 reaches buffer column 0.
    m_bitmap = ::CreateCompatibleBitmap(target, m_area.right - m_area.left, m_area.bottom - m_area.top);
    if (m_bitmap) m_previous = ::SelectObject(mem, m_bitmap);
    ::SetViewportOrgEx(mem, -m_area.left, -m_area.top, nullptr);
    // An opaque text call without text fills the area with the DC's background colour, white in a
    // new DC.
    if (erase) ::ExtTextOutW(mem, 0, 0, ETO_OPAQUE, &m_area, nullptr, 0, nullptr);
}

KMemDC::~KMemDC() {
    HDC mem = Dc();
    if (!mem) return;
    // The copy must run while the buffer is still selected, with the origin back at zero so that
    // the source starts at 0, 0.
    if (m_target) {
        ::SetViewportOrgEx(mem, 0, 0, nullptr);
        ::BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, mem, 0, 0,
                 SRCCOPY);
        m_target = nullptr;
    }
    // A bitmap still selected in a DC cannot be deleted, so the old one goes back first.
    if (m_previous) ::SelectObject(mem, m_previous);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    DeleteDC();
}

KBitmapDC::KBitmapDC(HDC compatibleWith, int cx, int cy) {
    HDC mem = ::CreateCompatibleDC(compatibleWith);
    if (!mem) return;
    Attach(mem);
    // A fresh memory DC holds a one-bit bitmap: without a DC to match, match the screen.
    HDC screen = compatibleWith ? nullptr : ::GetDC(nullptr);
    m_bitmap = ::CreateCompatibleBitmap(compatibleWith ? compatibleWith : screen, cx, cy);
    if (screen) ::ReleaseDC(nullptr, screen);
    if (m_bitmap) m_previous = ::SelectObject(mem, m_bitmap);
}

// Clears what it frees, so an early call and the destructor's later one do not free twice. It
// hides the holder's own Release, which gives up the handle without freeing it; Free still calls
// that one.
void KBitmapDC::Release() {
    HDC mem = Dc();
    if (mem && m_previous) ::SelectObject(mem, m_previous);
    m_previous = nullptr;
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    DeleteDC();
}

HGDIOBJ KSelectObject::Restore() {
    if (m_previous == Done()) return nullptr;
    HGDIOBJ selectedOut = ::SelectObject(m_dc, m_previous);
    m_previous = Done();
    return selectedOut;
}

bool ScreenToClientRect(HWND window, RECT* rect) {
    if (!rect) return false;
    auto* corners = reinterpret_cast<POINT*>(rect);
    return ::ScreenToClient(window, &corners[0]) && ::ScreenToClient(window, &corners[1]);
}

void SetFallbackPictureDecoder(KPictureDecoder decoder) { g_fallbackDecoder = decoder; }

IPicture* LoadOlePicture(const void* bytes, size_t length) {
    if (!bytes || length == 0) return nullptr;
    HGLOBAL block = CopyToGlobalMemory(bytes, length);
    if (!block) return nullptr;
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, whose last Release frees it; only when no stream was
    // made must it be freed here.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        ::GlobalFree(block);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(::OleLoadPicture(stream, static_cast<LONG>(length), FALSE, IID_IPicture,
                                reinterpret_cast<void**>(&picture))))
        picture = nullptr;
    stream->Release();
    return picture;
}

HBITMAP BitmapFromPictureData(const void* bytes, size_t length) {
    if (IPicture* picture = LoadOlePicture(bytes, length)) {
        HBITMAP result = nullptr;
        short type = PICTYPE_UNINITIALIZED;
        OLE_HANDLE handle = 0;
        // A picture that OLE reads but that is no bitmap, such as a metafile or icon, ends in null
        // without asking the fallback decoder.
        if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)) &&
            handle) {
            result = static_cast<HBITMAP>(::CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)),
                                                      IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
        }
        picture->Release();
        return result;
    }
    if (g_fallbackDecoder && bytes && length) return g_fallbackDecoder(bytes, length);
    return nullptr;
}

HBITMAP BitmapFromPictureFile(const wchar_t* path) {
    if (!path) return nullptr;
    const KFileHandle file(
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    HBITMAP result = nullptr;
    LARGE_INTEGER size{};
    // An empty file cannot be mapped, and the upper limit keeps the length within the LONG that
    // LoadOlePicture passes on.
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF) {
        if (const KKernelHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
            mapping) {
            if (const void* view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0)) {
                result = BitmapFromPictureData(view, static_cast<size_t>(size.QuadPart));
                ::UnmapViewOfFile(view);
            }
        }
    }
    return result;
}

BITMAPINFO* DibFromBitmap(HBITMAP bitmap, int bitsPerPixel) {
    BITMAP bm{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof(bm), &bm) == 0) return nullptr;
    int bits = bitsPerPixel == -1 ? bm.bmPlanes * bm.bmBitsPixel : bitsPerPixel;
    // Rounds up to one of five depths: 16 bits becomes 24, and 25 or more becomes 32.
    int depth = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits < 25 ? 24 : 32;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
    // 32 bytes.
    const size_t stride = ((static_cast<size_t>(depth) * bm.bmWidth + 31) / 32) * 4;
    const size_t imageSize = stride * static_cast<size_t>(bm.bmHeight);
    const DWORD colours = depth <= 8 ? (1u << depth) : 0;
    const size_t headerAndTable = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * colours;
    auto* dib = static_cast<BITMAPINFO*>(malloc(headerAndTable + imageSize));
    if (!dib) return nullptr;
    memset(dib, 0, headerAndTable);
    BITMAPINFOHEADER& h = dib->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(imageSize);
    // DibBitsPointer skips this many table entries, so the count must match the table allocated
    // above.
    h.biClrUsed = colours;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (dc) {
        ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), reinterpret_cast<BYTE*>(dib) + headerAndTable, dib,
                    DIB_RGB_COLORS);
        ::DeleteDC(dc);
    }
    h.biClrUsed = colours;  // GetDIBits may rewrite it
    return dib;
}

const void* DibBitsPointer(const BITMAPINFO* dib) {
    if (!dib) return nullptr;
    const auto* base = reinterpret_cast<const BYTE*>(dib);
    const DWORD headerSize = dib->bmiHeader.biSize;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(dib);
        // Core headers have 3-byte table entries: at 8 bits the pixels start at 12 + 3 * 256 =
        // 780.
        size_t entries = core->bcBitCount <= 8 ? (size_t{1} << core->bcBitCount) : 0;
        return base + headerSize + 3 * entries;
    }
    if (headerSize != sizeof(BITMAPINFOHEADER) && headerSize != sizeof(BITMAPV4HEADER) &&
        headerSize != sizeof(BITMAPV5HEADER))
        return nullptr;
    const BITMAPINFOHEADER& h = dib->bmiHeader;
    size_t offset = headerSize;
    if (h.biCompression == BI_BITFIELDS) offset += 3 * sizeof(DWORD);
    // A zero count stands for the full table up to 8 bits and for none above: a 40-byte header at
    // 8 bits puts the pixels at 40 + 4 * 256 = 1064.
    size_t entries = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (size_t{1} << h.biBitCount) : 0);
    return base + offset + sizeof(RGBQUAD) * entries;
}
