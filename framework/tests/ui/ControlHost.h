/*
 * Gives a control test a live parent window and a record of what the control told it. Constructing
 * a Host empties the shared notice list and creates the dialog, HostProc appends link clicks to
 * that list, and the test reads it through Notices(). Pump runs the queue for tests that wait on
 * timers.
 */
#pragma once
// The dialog that hosts the framework's control tests (resource 910), modeless
// and shown, and what its procedure saw.
#include "framework/KHyperLink.h"
#include "framework/KSystem.h"
#include "framework/KWin32.h"

#include <string>
#include <vector>

namespace controltest {

struct Notice {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
inline std::vector<Notice>& Notices() {
    // A static inside an inline function is one object for the whole program, so HostProc and the
    // tests see the same list.
    static std::vector<Notice> notices;
    return notices;
}

inline INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == KM_LINKCLICKED) Notices().push_back({msg, wParam, lParam});
    return msg == WM_INITDIALOG;
}

// The dialog of the control tests, modeless and shown.
class Host {
public:
    Host() {
        Notices().clear();
        m_dialog = ::CreateDialogParamW(GetInstanceHandle(), MAKEINTRESOURCEW(910), nullptr, &HostProc, 0);
        ::ShowWindow(m_dialog, SW_SHOW);
    }
    ~Host() { ::DestroyWindow(m_dialog); }
    HWND Dialog() const { return m_dialog; }
    HWND Item(int id) const { return ::GetDlgItem(m_dialog, id); }
    void Click(int id) const {
        ::SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // The colour the dialog gives a static's text.
    COLORREF TextColourOf(int id, LRESULT* brush) const {
        // The odd colour set on this DC shows up in the result if nobody answers the message.
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SetTextColor(dc, RGB(1, 2, 3));
        *brush = ::SendMessageW(m_dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(Item(id)));
        COLORREF colour = ::GetTextColor(dc);
        ::DeleteDC(dc);
        return colour;
    }

private:
    HWND m_dialog = nullptr;
};

inline void Pump(DWORD milliseconds) {
    DWORD end = ::GetTickCount() + milliseconds;
    MSG msg;
    // The signed difference stays right when the tick count wraps: end 0x10 and now 0xFFFFFFF0
    // give 32.
    while (int(end - ::GetTickCount()) > 0) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

inline std::wstring TextOf(HWND hwnd) {
    // Text beyond 255 characters is cut.
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

}  // namespace controltest
