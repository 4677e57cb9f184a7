#pragma once
// What the viewer's window tests share: pumping this thread's queue, real
// input through SendInput, and the rectangles the cursor may be confined to.
#include <windows.h>

#include <string>
#include <vector>

#include "framework/KMessageSeam.h"

namespace viewertest {

template <class F>
bool PumpUntil(F condition, DWORD milliseconds = 3000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (condition()) return true;
        if (::GetTickCount() - start > milliseconds) return false;
        ::Sleep(10);
    }
}
inline void Pump(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

inline void Key(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
}
// A key held with another (Ctrl+Left).
inline void KeyWith(WORD modifier, WORD key) {
    INPUT in[4] = {};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[3].ki.wVk = modifier;
    in[1].ki.wVk = in[2].ki.wVk = key;
    in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, in, sizeof(INPUT));
}
inline void Mouse(DWORD flags, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    ::SendInput(1, &in, sizeof(INPUT));
}

inline RECT ClipNow() {
    RECT r;
    ::GetClipCursor(&r);
    return r;
}
inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline RECT ScreenRect() { return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

// The files of a folder (not its subfolders).
inline size_t FilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    size_t n = 0;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return n;
}

// Answers every message box with OK and keeps its text.
class RecordedBoxes {
public:
    RecordedBoxes()
        : m_responder([this](const KMessageBoxRequest& request) {
              texts.push_back(request.text);
              return IDOK;
          }) {}
    std::vector<std::wstring> texts;

private:
    KScopedMessageBoxResponder m_responder;
};

}  // namespace viewertest
