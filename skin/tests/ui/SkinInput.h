/*
 * Queues single input events, so a click takes two MouseButton calls and a keystroke two Key
 * calls, down first and then up.
 */
#pragma once
// Real mouse and keyboard input for the skin's window tests (SendInput).
#include <windows.h>

namespace skintest {

inline void MoveCursorTo(POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535, so at a width of 1920 pixel 1919 gives 65535; the
    // 0.5 rounds to the nearest unit.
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

}  // namespace skintest
