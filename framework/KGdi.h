#pragma once
// Holders of GDI handles, the device-context scopes used for painting, fonts
// made from a point size, and pictures loaded into bitmaps.
//
// Invariants:
//  1. A holder owns at most one handle; holders move, never copy, so a handle
//     is released exactly once. They are KUniqueHandle holders, one traits
//     struct per release call.
//  2. Attach never deletes what was held: callers release first. A null handle
//     is refused and leaves the held one in place. KGdiObject's creations and
//     loads replace: a new object deletes the held one, a failed one keeps it.
//  3. Every scope (paint, double buffer, selection) leaves the DC with the
//     objects it found selected in it.
#include "framework/KUniqueHandle.h"
#include "framework/KWin32.h"

#include <commctrl.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>

// The GDI holders are KUniqueHandle holders (KUniqueHandle.h) with a
// traits struct per release call, and the names the GDI callers use.
struct KGdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static BOOL Close(Handle h) { return ::DeleteObject(h); }
};
struct KDCTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static BOOL Close(Handle h) { return ::DeleteDC(h); }
};
struct KImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Invalid() { return nullptr; }
    static BOOL Close(Handle h) { return ::ImageList_Destroy(h); }
};

// The root of every GDI holder: what it holds it releases at its end (the
// DC scopes below detach what is not theirs first).
template <class Traits>
class KGdiHandle : public KUniqueHandle<Traits> {
public:
    using KUniqueHandle<Traits>::KUniqueHandle;

    // Holds handle without releasing the one held (invariant 2); a null
    // handle is refused.
    bool Attach(typename Traits::Handle handle) {
        if (!handle) return false;
        (void)this->Release();
        this->Reset(handle);
        return true;
    }
    typename Traits::Handle Detach() { return this->Release(); }
    typename Traits::Handle Handle() const { return this->Get(); }
    bool IsNull() const { return !this->IsValid(); }

protected:
    // Releases the held handle now; the release call's result, 0 when
    // nothing was held.
    BOOL Free() {
        const typename Traits::Handle handle = this->Release();
        return handle ? Traits::Close(handle) : 0;
    }
};

// A pen, brush, font, bitmap or region that the holder deletes.
class KGdiObject : public KGdiHandle<KGdiObjectTraits> {
public:
    using KGdiHandle::KGdiHandle;

    BOOL DeleteObject() { return Free(); }

    HGDIOBJ Object() const { return Get(); }
    HFONT Font() const { return static_cast<HFONT>(Get()); }
    HBITMAP Bitmap() const { return static_cast<HBITMAP>(Get()); }
    HBRUSH Brush() const { return static_cast<HBRUSH>(Get()); }
    HPEN Pen() const { return static_cast<HPEN>(Get()); }
    HRGN Region() const { return static_cast<HRGN>(Get()); }

    // A font of the given size in tenths of a point (90 = 9 points) for dc, or
    // for the screen when dc is null.
    bool CreatePointFont(int tenthsOfPoint, const wchar_t* faceName, HDC dc = nullptr);
    // Holds the new object, deleting the one held before; a null object is
    // refused and the held one kept (invariant 2).
    bool Replace(HGDIOBJ object);

    bool LoadBitmap(UINT resourceId);
    bool LoadPicture(const void* bytes, size_t length);
    bool LoadPictureFile(const wchar_t* path);
    bool LoadPictureResource(const wchar_t* resourceType, UINT resourceId);
    bool GetBitmapSize(SIZE* out) const;
};

class KRgn : public KGdiObject {
public:
    KRgn() = default;
    explicit KRgn(HRGN region) : KGdiObject(region) {}
    // This region less other; an empty holder first becomes an empty region.
    KRgn& Subtract(HRGN other);
};

// A device context the holder deletes (memory DCs and the like).
class KDC : public KGdiHandle<KDCTraits> {
public:
    using KGdiHandle::KGdiHandle;

    BOOL DeleteDC() { return Free(); }
    HDC Dc() const { return Get(); }

    void FillSolidRect(const RECT* rect, COLORREF colour) const;
    COLORREF FillSolidRectXY(int x, int y, int cx, int cy, COLORREF colour) const;
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) const;
    void Draw3dRectXY(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) const;
};

class KImageList : public KGdiHandle<KImageListTraits> {
public:
    bool Create(int cx, int cy, UINT flags, int initialCount, int growBy);
    bool LoadBitmap(const wchar_t* resourceName, int cx, int growBy, COLORREF mask);
    BOOL Destroy() { return Free(); }
    HIMAGELIST List() const { return Get(); }
};

// The DC of a paint message: the one the message carries in its wParam, or
// BeginPaint's. Never deletes its DC.
class KPaintDC : public KDC {
public:
    explicit KPaintDC(HWND window, HDC given = nullptr);
    ~KPaintDC();
    KPaintDC(KPaintDC&&) = delete;
    const PAINTSTRUCT& Paint() const { return m_paint; }

private:
    PAINTSTRUCT m_paint{};
    HWND m_window = nullptr;
};

// A double buffer over an area of a target DC: callers draw in the target's
// coordinates; the destructor copies the buffer to the target.
class KMemDC : public KDC {
public:
    KMemDC(HDC target, const RECT* area = nullptr, bool erase = false);
    ~KMemDC();
    KMemDC(KMemDC&&) = delete;
    const RECT& Area() const { return m_area; }

private:
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    HDC m_target = nullptr;
    RECT m_area{};
};

// An off-screen surface of cx by cy pixels compatible with a DC.
class KBitmapDC : public KDC {
public:
    KBitmapDC(HDC compatibleWith, int cx, int cy);
    ~KBitmapDC() { Release(); }
    KBitmapDC(KBitmapDC&&) = delete;
    void Release();
    HBITMAP Bitmap() const { return m_bitmap; }

private:
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// A selection into a DC; Restore selects the previous object back, once, and
// the guard's end does it when Restore was not called. A null object selects
// nothing, and then nothing is put back.
class KSelectObject {
public:
    KSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(object ? ::SelectObject(dc, object) : Done()) {}
    ~KSelectObject() { Restore(); }
    KSelectObject(const KSelectObject&) = delete;
    KSelectObject& operator=(const KSelectObject&) = delete;
    HGDIOBJ Restore();

private:
    static HGDIOBJ Done() { return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(-1)); }

    HDC m_dc;
    HGDIOBJ m_previous;
};

// GetDC's DC of a window (null: the whole screen), released when the guard goes.
class KClientDC {
public:
    explicit KClientDC(HWND window = nullptr) : m_window(window), m_dc(::GetDC(window)) {}
    ~KClientDC() {
        if (m_dc) ::ReleaseDC(m_window, m_dc);
    }
    KClientDC(const KClientDC&) = delete;
    KClientDC& operator=(const KClientDC&) = delete;
    HDC Dc() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// The wait cursor while the object lives.
class KWaitCursor {
public:
    KWaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~KWaitCursor() { ::SetCursor(m_previous); }
    KWaitCursor(const KWaitCursor&) = delete;
    KWaitCursor& operator=(const KWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

bool ScreenToClientRect(HWND window, RECT* rect);

// Pictures. The OLE loader reads the common formats; when it refuses bytes, a
// decoder installed by the image subsystem gets a second try.
using KPictureDecoder = HBITMAP (*)(const void* bytes, size_t length);
void SetFallbackPictureDecoder(KPictureDecoder decoder);

IPicture* LoadOlePicture(const void* bytes, size_t length);
HBITMAP BitmapFromPictureData(const void* bytes, size_t length);
HBITMAP BitmapFromPictureFile(const wchar_t* path);

// A packed DIB (header, colour table, pixels in one malloc block that the
// caller frees with free). bitsPerPixel -1 keeps the bitmap's own depth.
BITMAPINFO* DibFromBitmap(HBITMAP bitmap, int bitsPerPixel);
// The first pixel byte of a packed DIB, or null for a header it cannot read.
const void* DibBitsPointer(const BITMAPINFO* dib);
