#pragma once
// Where a child window stands in its parent's client area.
#include "framework/KWin32.h"

namespace uitest {

inline RECT RectInParent(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace uitest
