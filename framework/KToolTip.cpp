/*
 * Creates the tool-tip window and registers or updates tools in it. AddTool and UpdateTipText both
 * build their request through DescribeTool, so the same window and id lead to the same tool.
 * Create must succeed first; without a window, AddTool returns 0 and UpdateTipText does nothing.
 */
#include "framework/KToolTip.h"

#include "framework/KCommonControls.h"
#include "framework/KSystem.h"

#include <commctrl.h>

namespace {

// The tool as the control knows it; the size leaves out the trailing lParam,
// which every version of the control accepts.
TOOLINFOW DescribeTool(HWND window, UINT id, const RECT* rect, const wchar_t* text) {
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    // With id 5 on window W, the key is (W, 5). With id 0 it is (parent of W, handle of W), and
    // rect is ignored.
    if (id != 0) {
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = window;
        info.uId = id;
        if (rect) info.rect = *rect;
    } else {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = ::GetParent(window);
        info.uId = reinterpret_cast<UINT_PTR>(window);
    }
    info.lpszText = const_cast<wchar_t*>(text);
    return info;
}

}  // namespace

bool KToolTip::Create(HWND parent, DWORD style) {
    // A repeated Create replaces the old window, and the tools registered there go with it.
    Destroy();
    InitCommonControlClasses(ICC_BAR_CLASSES);
    m_toolTip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, parent, nullptr, GetInstanceHandle(), nullptr);
    return m_toolTip != nullptr;
}

bool KToolTip::Destroy() {
    // Windows destroys an owned tool-tip along with its owner, so the stored handle may already be
    // dead.
    if (m_toolTip && ::IsWindow(m_toolTip)) ::DestroyWindow(m_toolTip);
    m_toolTip = nullptr;
    return true;
}

int KToolTip::AddTool(HWND window, const wchar_t* text, const RECT* rect, UINT id) {
    if (!m_toolTip || !window) return 0;
    TOOLINFOW info = DescribeTool(window, id, rect, text);
    return static_cast<int>(::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void KToolTip::UpdateTipText(const wchar_t* text, HWND window, UINT id) {
    if (!m_toolTip || !window) return;
    TOOLINFOW info = DescribeTool(window, id, nullptr, text);
    ::SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
