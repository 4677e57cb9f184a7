#pragma once
// A move-only holder of one handle that must be released, with a traits struct
// per kind of release call. Kinds differ in their "no handle" value:
// CreateFileW and FindFirstFileW fail as INVALID_HANDLE_VALUE, most others as
// null.
#include "framework/KWin32.h"

template <class Traits>
class KUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    KUniqueHandle() = default;
    explicit KUniqueHandle(Handle handle) : m_handle(handle) {}
    KUniqueHandle(const KUniqueHandle&) = delete;
    KUniqueHandle& operator=(const KUniqueHandle&) = delete;
    KUniqueHandle(KUniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    KUniqueHandle& operator=(KUniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~KUniqueHandle() { Reset(); }

    bool IsValid() const { return m_handle != Traits::Invalid(); }
    explicit operator bool() const { return IsValid(); }
    Handle Get() const { return m_handle; }

    // Releases the held handle (if any) and holds the new one.
    void Reset(Handle handle = Traits::Invalid()) {
        if (IsValid()) Traits::Close(m_handle);
        m_handle = handle;
    }
    // Gives the handle up without releasing it.
    Handle Release() {
        Handle handle = m_handle;
        m_handle = Traits::Invalid();
        return handle;
    }

private:
    Handle m_handle = Traits::Invalid();
};

struct KFileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
struct KKernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
struct KFindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::FindClose(h); }
};
struct KRegKeyHandleTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};

using KFileHandle = KUniqueHandle<KFileHandleTraits>;      // CreateFileW
using KKernelHandle = KUniqueHandle<KKernelHandleTraits>;  // mappings, processes
using KFindHandle = KUniqueHandle<KFindHandleTraits>;      // FindFirstFileW
using KRegKeyHandle = KUniqueHandle<KRegKeyHandleTraits>;  // RegOpenKeyExW, RegCreateKeyExW
