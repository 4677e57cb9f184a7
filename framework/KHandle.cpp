/*
 * Stores and hands over bare handles without closing them; DestroyMenu detaches first, so a second
 * call, as from KMenu's destructor, destroys nothing.
 */
#include "framework/KHandle.h"

bool KHandle::Attach(HANDLE handle) {
    if (!handle) return false;
    m_handle = handle;
    return true;
}

HANDLE KHandle::Detach() {
    HANDLE h = m_handle;
    m_handle = nullptr;
    return h;
}

BOOL KMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* excludeRect) {
    return ::TrackPopupMenu(Menu(), flags, x, y, 0, owner, excludeRect);
}

bool KMenu::DestroyMenu() {
    HANDLE h = Detach();
    return h && ::DestroyMenu(static_cast<HMENU>(h));
}
