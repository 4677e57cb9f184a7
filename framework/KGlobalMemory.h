#pragma once
// Copies of bytes in movable global memory blocks: what the clipboard and OLE
// streams take.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstring>

// A movable block holding a copy of count bytes, unlocked; null when it could
// not be made. The caller frees it unless it hands it on.
inline HGLOBAL CopyToGlobalMemory(const void* bytes, std::size_t count) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, count);
    if (!block) return nullptr;
    void* p = ::GlobalLock(block);
    if (!p) {
        ::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes, count);
    ::GlobalUnlock(block);
    return block;
}
