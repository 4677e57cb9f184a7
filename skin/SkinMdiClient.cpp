#include "skin/SkinMdiClient.h"

#include "skin/SkinManager.h"

#include <vector>

namespace {

SkinWindow* SkinWindowOf(SkinManager* manager, HWND hwnd, SkinRef<SkinObject>* hold) {
    if (!manager || !hwnd) return nullptr;
    *hold = manager->FindSkinObject(hwnd);
    return *hold ? (*hold)->AsSkinWindow() : nullptr;
}

// After the arrangement's second, a child's frame is computed again without
// its scroll styles (the system's frame does not come back).
void CALLBACK RefreshChildFrame(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    SkinRef<SkinObject> hold;
    if (SkinWindow* child = SkinWindowOf(GetSkinManager(), hwnd, &hold)) child->RecalcWithoutScrollStyles();
}

}  // namespace

SkinObject* MakeSkinMdiClient() { return new SkinMdiClient(); }

int SkinMdiClient::OnAttached(const CREATESTRUCTW* createStruct, int flag) {
    SkinRef<SkinObject> hold;
    HWND parent = m_hwnd ? ::GetParent(m_hwnd) : nullptr;
    if (SkinWindow* frame = SkinWindowOf(m_manager, parent, &hold)) {
        frame->AddRef();
        frame->SetMdiClient(this);
        m_frame = frame;
    }
    return SkinWindow::OnAttached(createStruct, flag);
}

void SkinMdiClient::OnDetached(bool restore) {
    if (m_frame) {
        if (m_frame->MdiClient() == this) m_frame->SetMdiClient(nullptr);
        SkinWindow* frame = m_frame;
        m_frame = nullptr;
        frame->Release();
    }
    SkinWindow::OnDetached(restore);
}

bool SkinMdiClient::UsesDefProcPath(UINT msg) const { return msg == SkinQueryStateMessage(); }

LRESULT SkinMdiClient::OnSize(WPARAM wParam, LPARAM lParam) {
    const int features = m_manager ? m_manager->Features() : 0;
    if ((features & SkinManager::kMetrics) && (features & SkinManager::kFrames)) {
        BOOL maximized = FALSE;
        HWND active =
            reinterpret_cast<HWND>(::SendMessageW(m_hwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
        SkinRef<SkinObject> hold;
        SkinWindow* child = active && ::IsZoomed(active) ? SkinWindowOf(m_manager, active, &hold) : nullptr;
        if (child && child->FramesOn()) {
            const RECT b = child->Borders();
            ::SetWindowPos(active, nullptr, -b.left, -b.top, LOWORD(lParam) + b.left + b.right,
                           HIWORD(lParam) + b.top + b.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
    }
    return SkinWindow::WindowProc(WM_SIZE, wParam, lParam);
}

LRESULT SkinMdiClient::Arrange(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_arranging) return SkinWindow::WindowProc(msg, wParam, lParam);
    m_arranging = true;
    std::vector<HWND> children;
    for (HWND c = ::GetWindow(m_hwnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
        SkinRef<SkinObject> hold;
        SkinWindow* child = SkinWindowOf(m_manager, c, &hold);
        if (!child) continue;
        RECT wr{};
        ::GetWindowRect(c, &wr);
        child->RaiseRecalc(1);
        ::SendMessageW(c, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&wr));
        child->RaiseRecalc(-1);
        ::SetTimer(c, kRefreshTimer, kRefreshDelay, &RefreshChildFrame);
    }
    const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
    m_arranging = false;
    for (HWND c : children) {
        SkinRef<SkinObject> hold;
        if (SkinWindow* child = SkinWindowOf(m_manager, c, &hold)) child->RepaintFrame();
    }
    return r;
}

LRESULT SkinMdiClient::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        return OnSize(wParam, lParam);
    case WM_NCACTIVATE:
    case kRecalcScrollMessage: {
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        RedrawScrollBar(SB_VERT);
        RedrawScrollBar(SB_HORZ);
        return r;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        SkinWindow::WindowProc(msg, wParam, lParam);
        RedrawScrollBar(msg == WM_HSCROLL ? SB_HORZ : SB_VERT);
        return 0;
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE:
        return Arrange(msg, wParam, lParam);
    default:
        return SkinWindow::WindowProc(msg, wParam, lParam);
    }
}
