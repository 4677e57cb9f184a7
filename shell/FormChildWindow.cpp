/*
 * Hosts one form, supplied by the derived class, in an MDI child window. Creation measures the new
 * form and derives the smallest frame from it, which the size query later reports; layout, focus
 * and destruction are passed on to the form.
 */
#include "shell/FormChildWindow.h"

K_BEGIN_MESSAGE_MAP(FormChildWindow, KSingletonMDIChild)
    K_ON_WM_SETFOCUS(OnFocus)
    K_ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxInfo)
    K_ON_WM_DESTROY(OnDestroyWindow)
K_END_MESSAGE_MAP()

bool FormChildWindow::OnCreateClient(CREATESTRUCTW*, UINT) {
    if (!CreateForm(Hwnd())) return false;
    RECT r{};
    ::GetWindowRect(FormView().Hwnd(), &r);
    // The frame around the form's initial size is the smallest the window may get.
    RECT outer = {0, 0, r.right - r.left, r.bottom - r.top};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE)));
    m_minimum = {outer.right - outer.left, outer.bottom - outer.top};
    ::ShowWindow(FormView().Hwnd(), SW_SHOW);
    return true;
}

void FormChildWindow::RecalcLayout() {
    KSingletonMDIChild::RecalcLayout();
    // Layout can be requested before the form exists.
    if (!FormView().Hwnd()) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    ::MoveWindow(FormView().Hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
}

void FormChildWindow::OnFocus(WPARAM) {
    if (FormView().Hwnd()) ::SetFocus(FormView().Hwnd());
}

LRESULT FormChildWindow::OnMinMaxInfo(WPARAM, LPARAM lParam) {
    // The default handling fills the structure first, so the minimum set below is not overwritten.
    const LRESULT result = Default();
    // Windows asks for the limits already during creation, before the form has been measured; zero
    // means not known yet.
    if (m_minimum.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = m_minimum.cx;
        info->ptMinTrackSize.y = m_minimum.cy;
    }
    return result;
}

void FormChildWindow::OnDestroyWindow() {
    if (FormView().Hwnd()) ::DestroyWindow(FormView().Hwnd());
    Default();
}
