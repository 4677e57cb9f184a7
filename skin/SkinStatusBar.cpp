/*
 * Makes the status bar take its metrics again by sending it WM_WININICHANGE after creation and,
 * through a posted registered message, after each refresh.
 */
#include "skin/SkinStatusBar.h"

SkinObject* MakeSkinStatusBar() { return new SkinStatusBar(); }

UINT SkinStatusBar::RefreshMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"KinloomSkinStatusBarRefresh");
    return message;
}

LRESULT SkinStatusBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        if (r != -1) ::SendMessageW(m_hwnd, WM_WININICHANGE, 0, 0);
        return r;
    }
    if (msg == WM_WININICHANGE) ++m_metricsRequests;
    // RegisterWindowMessageW returns 0 on failure, which is also WM_NULL, so the second test keeps
    // WM_NULL from passing as a refresh.
    if (msg == RefreshMessage() && msg != 0) {
        ::SendMessageW(m_hwnd, WM_WININICHANGE, 0, 0);
        return 0;
    }
    return SkinWindow::WindowProc(msg, wParam, lParam);
}

int SkinStatusBar::Refresh() {
    const int r = SkinWindow::Refresh();
    if (m_hwnd) ::PostMessageW(m_hwnd, RefreshMessage(), 0, 0);
    return r;
}
