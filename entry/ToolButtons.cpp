/*
 * Turns a button into an icon button with a tip, while the caller's icons vector records which
 * icon handles the window has to destroy.
 */
#include "entry/ToolButtons.h"

#include <algorithm>

void SetToolButton(HWND button, int iconId, const wchar_t* tip, KToolTip& tips, std::vector<HICON>& icons) {
    if (!button) return;
    // Each button's icon is its own and goes with the window.
    HICON icon =
        static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, 16, 16, 0));
    if (icon) {
        ::SetWindowLongPtrW(button, GWL_STYLE, ::GetWindowLongPtrW(button, GWL_STYLE) | BS_ICON);
        HICON previous =
            reinterpret_cast<HICON>(::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
        // Only an icon listed in icons belongs to this window; a previous image from elsewhere is
        // left alone.
        if (previous && std::find(icons.begin(), icons.end(), previous) != icons.end()) {
            std::erase(icons, previous);
            ::DestroyIcon(previous);
        }
        icons.push_back(icon);
    }
    tips.AddTool(button, tip, nullptr, 0);
}
