#include "shell/ResultWindow.h"

#include "framework/KSplitter.h"

#include <commctrl.h>

// ---- ResultWindowList ------------------------------------------------------

KPosition ResultWindowList::Find(const ResultWindow* window) const {
    for (KPosition pos = m_windows.GetHeadPosition(); pos;) {
        KPosition here = pos;
        if (m_windows.GetNext(pos) == window) return here;
    }
    return nullptr;
}

void ResultWindowList::Append(ResultWindow* window) {
    if (window && !Find(window)) m_windows.AddTail(window);
}

void ResultWindowList::Remove(ResultWindow* window) {
    if (KPosition pos = Find(window)) m_windows.RemoveAt(pos);
}

void ResultWindowList::MoveToTail(ResultWindow* window) {
    KPosition pos = Find(window);
    if (!pos || pos == m_windows.GetTailPosition()) return;
    m_windows.RemoveAt(pos);
    m_windows.AddTail(window);
}

bool ResultWindowList::Contains(const ResultWindow* window) const { return Find(window) != nullptr; }

ResultWindow* ResultWindowList::MostRecentOfKind(int kind) const {
    for (KPosition pos = m_windows.GetTailPosition(); pos;) {
        ResultWindow* window = m_windows.GetPrev(pos);
        if (window->Kind() == kind) return window;
    }
    return nullptr;
}

ResultWindow* ResultWindowList::First() const {
    KPosition pos = m_windows.GetHeadPosition();
    return pos ? m_windows.GetAt(pos) : nullptr;
}

// ---- ResultWindow ----------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ResultWindow, KMDIChildWnd)
    K_ON_MESSAGE(WM_MDIACTIVATE, OnActivateResult)
    K_ON_MESSAGE(WM_SETFOCUS, OnFocus)
    K_ON_WM_CTLCOLOR(OnColor)
K_END_MESSAGE_MAP()

bool ResultWindow::OnCreateClient(CREATESTRUCTW*, UINT) {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    m_list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, Hwnd(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kResultListId)), module, nullptr);
    m_preview =
        ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0, 0,
                          Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kResultPreviewId)), module, nullptr);
    if (!m_list || !m_preview) return false;
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    if (m_previewFont.CreatePointFont(160, L"宋体"))
        ::SendMessageW(m_preview, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont.Font()), FALSE);
    m_previewBrush.Attach(::CreateSolidBrush(kPreviewBackground));
    // The bar starts at 70 % of the height; the user may move it, and a new
    // window size keeps the share it then has.
    m_splitter = CreateSplitterWindow(Hwnd(), m_list, m_preview, false, nullptr, 70);
    return true;
}

void ResultWindow::RecalcLayout() {
    KMDIChildWnd::RecalcLayout();
    if (!m_list || !m_preview) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    if (m_splitter && LayoutSplitterPanes(m_splitter, &r)) return;
    const int split = (r.bottom - r.top) * 70 / 100;
    ::MoveWindow(m_list, 0, 0, r.right, split, TRUE);
    ::MoveWindow(m_preview, 0, split, r.right, r.bottom - split, TRUE);
}

LRESULT ResultWindow::OnActivateResult(WPARAM wParam, LPARAM lParam) {
    LRESULT result = OnMDIActivateMessage(wParam, lParam);
    if (reinterpret_cast<HWND>(lParam) == Hwnd() && m_registry) m_registry->MoveToTail(this);
    return result;
}

LRESULT ResultWindow::OnFocus(WPARAM, LPARAM) {
    if (m_list) ::SetFocus(m_list);
    return 0;
}

HBRUSH ResultWindow::OnColor(HDC dc, HWND control, UINT) {
    if (control == m_preview && m_previewBrush.Brush()) {
        ::SetBkColor(dc, kPreviewBackground);
        return m_previewBrush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void ResultWindow::OnFinalMessage(HWND oldHwnd) {
    KMDIChildWnd::OnFinalMessage(oldHwnd);
    if (m_registry) m_registry->Remove(this);
    delete this;
}
