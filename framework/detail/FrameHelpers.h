#pragma once
// Small helpers the frame windows and dialogs share.
#include "framework/KString.h"
#include "framework/KWin32.h"

#include <cwchar>

namespace kwin::detail {

// The keyboard messages a window's accelerators and dialog navigation look
// at: WM_KEYFIRST up to 0x108, which older headers called WM_KEYLAST.
inline bool IsKeyboardMessage(UINT message) { return message >= WM_KEYFIRST && message <= 0x108; }

// The first line of a string-table entry (a frame's title before its
// document strings); empty when the entry is missing.
inline KString FirstLineOfString(UINT id) {
    KString text;
    if (!text.LoadString(id)) return KString();
    const wchar_t* s = text.GetString();
    const wchar_t* nl = std::wcschr(s, L'\n');
    return nl ? KString(s, static_cast<int>(nl - s)) : text;
}

}  // namespace kwin::detail
