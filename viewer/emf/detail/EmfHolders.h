#pragma once
// Owning holders for the GDI and GDI+ objects and the memory blocks the page
// renderer makes. Each holder can be moved, never copied, and releases what it
// holds once, on every path out of the code that made it.
#include <windows.h>
#include <objidl.h>  // before GDI+: the lean Windows headers leave it out
#include <gdiplus.h>

#include <utility>

namespace emfdetail {

namespace gp = Gdiplus::DllExports;

template <class Traits>
class Owned {
public:
    using Handle = typename Traits::Handle;
    Owned() = default;
    explicit Owned(Handle h) : m_handle(h) {}
    Owned(Owned&& other) noexcept : m_handle(std::exchange(other.m_handle, Handle{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_handle, Handle{}));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Reset(); }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Handle{}; }
    // Gives up ownership without releasing.
    Handle Detach() { return std::exchange(m_handle, Handle{}); }
    void Reset(Handle h = Handle{}) {
        if (m_handle != Handle{}) Traits::Release(m_handle);
        m_handle = h;
    }
    // For creation calls that write the new object through a pointer.
    Handle* Out() {
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle{};
};

template <class H>
struct GdiObjectTraits {
    using Handle = H;
    static void Release(H h) { ::DeleteObject(h); }
};
struct MemoryDcTraits {
    using Handle = HDC;
    static void Release(HDC h) { ::DeleteDC(h); }
};
struct GlobalTraits {
    using Handle = HGLOBAL;
    static void Release(HGLOBAL h) { ::GlobalFree(h); }
};

using OwnedBrush = Owned<GdiObjectTraits<HBRUSH>>;
using OwnedPen = Owned<GdiObjectTraits<HPEN>>;
using OwnedBitmap = Owned<GdiObjectTraits<HBITMAP>>;
using OwnedRegion = Owned<GdiObjectTraits<HRGN>>;
using OwnedFont = Owned<GdiObjectTraits<HFONT>>;
using OwnedMemoryDc = Owned<MemoryDcTraits>;
using OwnedGlobal = Owned<GlobalTraits>;

#define EMF_GDIPLUS_TRAITS(Name, Type, Call)          \
    struct Name {                                     \
        using Handle = Type*;                         \
        static void Release(Type* h) { gp::Call(h); } \
    }
EMF_GDIPLUS_TRAITS(GpGraphicsTraits, Gdiplus::GpGraphics, GdipDeleteGraphics);
EMF_GDIPLUS_TRAITS(GpBrushTraits, Gdiplus::GpBrush, GdipDeleteBrush);
EMF_GDIPLUS_TRAITS(GpPenTraits, Gdiplus::GpPen, GdipDeletePen);
EMF_GDIPLUS_TRAITS(GpBitmapTraits, Gdiplus::GpBitmap, GdipDisposeImage);
EMF_GDIPLUS_TRAITS(GpMatrixTraits, Gdiplus::GpMatrix, GdipDeleteMatrix);
EMF_GDIPLUS_TRAITS(GpRegionTraits, Gdiplus::GpRegion, GdipDeleteRegion);
EMF_GDIPLUS_TRAITS(GpPathTraits, Gdiplus::GpPath, GdipDeletePath);
EMF_GDIPLUS_TRAITS(GpFontTraits, Gdiplus::GpFont, GdipDeleteFont);
EMF_GDIPLUS_TRAITS(GpFontFamilyTraits, Gdiplus::GpFontFamily, GdipDeleteFontFamily);
EMF_GDIPLUS_TRAITS(GpImageAttributesTraits, Gdiplus::GpImageAttributes, GdipDisposeImageAttributes);
EMF_GDIPLUS_TRAITS(GpStringFormatTraits, Gdiplus::GpStringFormat, GdipDeleteStringFormat);
#undef EMF_GDIPLUS_TRAITS

using OwnedGraphics = Owned<GpGraphicsTraits>;
using OwnedGpBrush = Owned<GpBrushTraits>;
using OwnedGpPen = Owned<GpPenTraits>;
using OwnedGpBitmap = Owned<GpBitmapTraits>;
using OwnedMatrix = Owned<GpMatrixTraits>;
using OwnedGpRegion = Owned<GpRegionTraits>;
using OwnedGpPath = Owned<GpPathTraits>;
using OwnedGpFont = Owned<GpFontTraits>;
using OwnedFontFamily = Owned<GpFontFamilyTraits>;
using OwnedImageAttributes = Owned<GpImageAttributesTraits>;
using OwnedStringFormat = Owned<GpStringFormatTraits>;

// Selects an object into a DC for one scope and puts the earlier one back.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (m_old) ::SelectObject(m_dc, m_old);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// A block of global memory locked for one scope.
class ScopedLock {
public:
    explicit ScopedLock(HGLOBAL block) : m_block(block), m_data(block ? ::GlobalLock(block) : nullptr) {}
    ~ScopedLock() {
        if (m_data) ::GlobalUnlock(m_block);
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    void* Data() const { return m_data; }

private:
    HGLOBAL m_block;
    void* m_data;
};

}  // namespace emfdetail
