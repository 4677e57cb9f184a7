#pragma once
// What a test reads back from tool buttons: the pixels of the icon a button
// shows and the tip a tool-tip control of the thread holds for it.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The colour pixels of an icon, 32 bits each, with its width and height.
inline std::vector<std::uint32_t> IconPixels(HICON icon, int* width, int* height) {
    std::vector<std::uint32_t> pixels;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return pixels;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    *width = bitmap.bmWidth;
    *height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    pixels.resize(static_cast<size_t>(bitmap.bmWidth) * static_cast<size_t>(bitmap.bmHeight));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// The pixels of the program's icon resource loaded at 16 x 16; empty without it.
inline std::vector<std::uint32_t> ResourceIconPixels(int iconId) {
    HICON icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, 16, 16, 0));
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = IconPixels(icon, &width, &height);
    if (icon) DestroyIcon(icon);
    return pixels;
}

// The tip a tool-tip control of this thread holds for a button of the
// window, empty without one.
inline std::wstring TipOf(HWND window, HWND button) {
    std::vector<HWND> controls;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM out) CALLBACK -> BOOL {
            wchar_t name[40] = {};
            GetClassNameW(candidate, name, 40);
            if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) reinterpret_cast<std::vector<HWND>*>(out)->push_back(candidate);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    for (HWND tips : controls) {
        wchar_t text[200] = {};
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(button);
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 200, reinterpret_cast<LPARAM>(&tool));
        if (text[0]) return text;
    }
    return {};
}

}  // namespace testsupport
