#pragma once
// The number of GDI objects the process holds, for tests that must not leak.
#include <windows.h>

namespace testsupport {

// GetGuiResources where the system implements it. Wine answers 0 there; its
// handle table accepts a handle without its generation word, so the live
// objects are counted by asking each slot for its type.
inline unsigned LiveGdiObjects() {
    const DWORD reported = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return reported;
    unsigned count = 0;
    for (UINT_PTR slot = 1; slot < 0x10000; ++slot) {
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) ++count;
    }
    return count;
}

}  // namespace testsupport
