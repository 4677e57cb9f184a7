#include "framework/KCmdUI.h"

#include "framework/KWindow.h"

void KCmdUI::Enable(bool on) {
    if (menu) {
        if (subMenu) return;  // an item that opens a submenu is left alone
        ::EnableMenuItem(menu, index, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (other && other->Hwnd()) {
        HWND control = other->Hwnd();
        if (!on && ::GetFocus() == control) {
            HWND next = ::GetNextDlgTabItem(::GetParent(control), control, FALSE);
            if (next && next != control) ::SetFocus(next);
        }
        ::EnableWindow(control, on);
    }
    enableChanged = true;
}

void KCmdUI::SetCheck(int state) {
    if (menu) {
        if (subMenu) return;
        ::CheckMenuItem(menu, index, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
    } else if (other && other->Hwnd()) {
        if (::SendMessageW(other->Hwnd(), WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessageW(other->Hwnd(), BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

void KCmdUI::SetRadio(bool on) { SetCheck(on ? 1 : 0); }

void KCmdUI::SetText(const wchar_t* text) {
    if (menu) {
        if (subMenu) return;
        const UINT state = ::GetMenuState(menu, index, MF_BYPOSITION) & ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR);
        const UINT itemId = ::GetMenuItemID(menu, static_cast<int>(index));
        ::ModifyMenuW(menu, index, MF_BYPOSITION | MF_STRING | (state & 0xFF), itemId, text);
    } else if (other && other->Hwnd()) {
        ::SetWindowTextW(other->Hwnd(), text);
    }
}

bool KCmdUI::DoUpdate(KWindow* target, bool disableIfNoHandler) {
    if (id == 0 || (id & 0xFFFF) == 0xFFFF) return true;
    enableChanged = false;
    const bool result = target->OnCmdMsg(id, kUpdateCode, this, nullptr);
    if (disableIfNoHandler && !enableChanged) {
        KHandlerInfo info{};
        Enable(target->OnCmdMsg(id, kUpdateCode, this, &info));
    }
    return result;
}
