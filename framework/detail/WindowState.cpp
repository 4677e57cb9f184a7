#include "framework/detail/WindowState.h"

namespace kwin::detail {

WindowThreadState& ThreadState() {
    thread_local WindowThreadState state;
    return state;
}

}  // namespace kwin::detail

#include "framework/KWindow.h"

namespace kwin::detail {

HWND FindModalOwner(HWND hwnd, HWND* outDisabledTop) {
    HWND window = hwnd;
    if (!window) {
        KWindow* main = ThreadState().mainWindow;
        window = main ? main->Hwnd() : nullptr;
        if (!window) window = ::GetActiveWindow();
    }
    while (window && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) window = ::GetParent(window);
    HWND root = window;
    while (root) {
        HWND up = ::GetParent(root);
        if (!up) break;
        root = up;
    }
    if (!hwnd && window) window = ::GetLastActivePopup(window);
    if (outDisabledTop) {
        *outDisabledTop = nullptr;
        if (root && ::IsWindowEnabled(root) && root != window) {
            ::EnableWindow(root, FALSE);
            *outDisabledTop = root;
        }
    }
    return window;
}

}  // namespace kwin::detail
