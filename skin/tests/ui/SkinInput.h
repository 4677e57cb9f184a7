#pragma once
// Real mouse and keyboard input for the skin's window tests (SendInput), and
// the small helpers those tests share.
#include "testsupport/PixelCanvas.h"

#include <windows.h>

#include <memory>

namespace skintest {

inline void MoveCursorTo(POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(screen.x * 65535.0 / (::GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    in.mi.dy = static_cast<LONG>(screen.y * 65535.0 / (::GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof(in));
}

inline void MouseButton(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in, sizeof(in));
}

inline void Key(WORD vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &in, sizeof(in));
}

// Dispatches what is queued, for at least that long.
inline void Pump(int milliseconds = 0) {
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (milliseconds) ::Sleep(5);
    } while (static_cast<LONG>(::GetTickCount() - end) < 0);
}

// A window class of this program with an application procedure.
inline void RegisterTestClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
}

// A visible, empty dialog at (x, y) whose procedure answers nothing.
inline INT_PTR CALLBACK QuietDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

inline HWND MakeDialog(int x, int y) {
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tpl{};
    tpl.t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    tpl.t.cx = 260;
    tpl.t.cy = 160;
    HWND dialog = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &tpl.t, nullptr, QuietDialogProc, 0);
    ::SetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    return dialog;
}

// The client area printed (WM_PRINTCLIENT, PRF_CLIENT) into a canvas first
// filled with fill.
inline std::unique_ptr<testsupport::PixelCanvas> PrintClient(HWND hwnd, COLORREF fill = RGB(1, 2, 3)) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    auto canvas = std::make_unique<testsupport::PixelCanvas>(r.right, r.bottom, fill);
    ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas->Dc()), PRF_CLIENT);
    return canvas;
}

}  // namespace skintest
