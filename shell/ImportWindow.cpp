/*
 * Hosts one ImportForm as the whole client area of an MDI child. OnCreateClient creates the form
 * and measures it once; that size with the window's frame added becomes m_minimum, which
 * OnMinMaxInfo later gives Windows as the smallest tracking size. Layout and focus are passed on
 * to the form.
 */
#include "shell/ImportWindow.h"

K_BEGIN_MESSAGE_MAP(ImportWindow, KSingletonMDIChild)
    K_ON_WM_SETFOCUS(OnFocus)
    K_ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxInfo)
    K_ON_WM_DESTROY(OnDestroyWindow)
K_END_MESSAGE_MAP()

ImportWindow::ImportWindow(KMDIChildWnd** frameSlot, GenealogySession& session)
    : KSingletonMDIChild(frameSlot), m_form(std::make_unique<ImportForm>(session)) {}

ImportWindow::~ImportWindow() = default;

bool ImportWindow::OnCreateClient(CREATESTRUCTW*, UINT) {
    if (!m_form->Create(Hwnd())) return false;
    RECT r{};
    ::GetWindowRect(m_form->Hwnd(), &r);
    // The frame around the form's initial size is the smallest the window may get.
    RECT outer = {0, 0, r.right - r.left, r.bottom - r.top};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE)));
    m_minimum = {outer.right - outer.left, outer.bottom - outer.top};
    ::ShowWindow(m_form->Hwnd(), SW_SHOW);
    return true;
}

void ImportWindow::RecalcLayout() {
    KSingletonMDIChild::RecalcLayout();
    // Layout can be asked for while the form has no window, so there may be nothing to move.
    if (!m_form->Hwnd()) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    ::MoveWindow(m_form->Hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
}

void ImportWindow::OnFocus(WPARAM) {
    if (m_form->Hwnd()) ::SetFocus(m_form->Hwnd());
}

LRESULT ImportWindow::OnMinMaxInfo(WPARAM, LPARAM lParam) {
    // Default handling fills the structure first; the minimum is written afterwards so that it
    // stands. Until the form has been measured m_minimum is 0 and the default limits hold.
    const LRESULT result = Default();
    if (m_minimum.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = m_minimum.cx;
        info->ptMinTrackSize.y = m_minimum.cy;
    }
    return result;
}

void ImportWindow::OnDestroyWindow() {
    if (m_form->Hwnd()) ::DestroyWindow(m_form->Hwnd());
    Default();
}
