#pragma once
// What the window tests share: pumping the queue for a while or until a
// condition holds, and a main window object that the framework treats as the
// program's main frame for the length of a test.
#include "framework/KMessageLoop.h"
#include "framework/KWindow.h"

#include <string>
#include <vector>

namespace uitest {

template <class Condition>
bool PumpUntil(Condition done, DWORD timeoutMs = 3000) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return done();
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The WM_QUIT a guard posted, taken off the queue so later tests keep their
// loops; false when none came within a quarter of a second.
inline bool TakeQuit(int* code) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                *code = static_cast<int>(msg.wParam);
                return true;
            }
        }
        if (::GetTickCount() - start > 250) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline void DrainQueue() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A top-level window that stands in as the main window while it lives.
class MainWindowScope {
public:
    explicit MainWindowScope(KWindow* window) : m_previous(MainWindowObject()) { MainWindowObject() = window; }
    ~MainWindowScope() { MainWindowObject() = m_previous; }
    MainWindowScope(const MainWindowScope&) = delete;
    MainWindowScope& operator=(const MainWindowScope&) = delete;

private:
    KWindow* m_previous;
};

inline bool CreateTopLevel(KWindowBase& w, const wchar_t* title, int width = 320, int height = 200,
                           bool visible = true) {
    return w.Create(0, L"", title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 40, 40, width, height, nullptr,
                    nullptr);
}

inline bool CreateChild(KWindowBase& w, HWND parent, int id, const wchar_t* className = L"") {
    return w.Create(0, className, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

}  // namespace uitest
