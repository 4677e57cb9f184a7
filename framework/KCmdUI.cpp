/*
 * Carries out an update handler's wish on one command: with a menu set it changes the item at
 * position index, otherwise the window of other. DoUpdate routes the id through the target's
 * OnCmdMsg with this object as an argument, handlers call the setters on it, and enableChanged
 * tells DoUpdate afterwards whether it must decide the enable state itself. Radio items share a
 * single dot bitmap, built on first use.
 */
#include "framework/KCmdUI.h"

#include "framework/KWindow.h"

#include <algorithm>

namespace {

constexpr int kMaxDotBitmapSide = 32;
constexpr WORD kSystemRadioDot = 32739;

// Frees the dot bitmap when the program ends; a system bitmap is shared and stays.
struct RadioDotHolder {
    HBITMAP bitmap = nullptr;
    bool ours = false;
    ~RadioDotHolder() {
        if (bitmap && ours) ::DeleteObject(bitmap);
    }
};

}  // namespace

std::vector<uint8_t> RadioDotBits(int width, int height) {
    if (width < 4 || height < 6 || width > kMaxDotBitmapSide || height > kMaxDotBitmapSide) return {};
    const int words = (width + 15) / 16;
    std::vector<uint8_t> bits(static_cast<size_t>(words) * 2 * static_cast<size_t>(height), 0xFF);
    static const uint16_t kPattern[5] = {0x06, 0x0F, 0x0F, 0x0F, 0x06};
    // Within the first word of a row: narrow bitmaps centre the dot, wider
    // ones put it at the left edge, as the menus have always drawn it.
    const int shift = std::min((width - 4) / 2 + 16 * words - width, 12);
    // At 15 x 15 a row is one word, shift is min(5 + 1, 12) = 6 and firstRow is 4; the pattern
    // 0x0F then gives the word 0xFC3F, stored as FC 3F.
    const int firstRow = (height - 6) / 2;
    for (int i = 0; i < 5; ++i) {
        const auto word = static_cast<uint16_t>(0xFFFF & ~(kPattern[i] << shift));
        const size_t at = static_cast<size_t>(firstRow + i) * static_cast<size_t>(words) * 2;
        bits[at] = static_cast<uint8_t>(word >> 8);
        bits[at + 1] = static_cast<uint8_t>(word & 0xFF);
    }
    return bits;
}

HBITMAP RadioDotBitmap() {
    static RadioDotHolder holder;
    if (holder.bitmap) return holder.bitmap;
    const int width = std::min(::GetSystemMetrics(SM_CXMENUCHECK), kMaxDotBitmapSide);
    const int height = std::min(::GetSystemMetrics(SM_CYMENUCHECK), kMaxDotBitmapSide);
    const std::vector<uint8_t> bits = RadioDotBits(width, height);
    if (!bits.empty()) holder.bitmap = ::CreateBitmap(width, height, 1, 1, bits.data());
    // Set before the fallback, so that only a bitmap created here is deleted at exit.
    holder.ours = holder.bitmap != nullptr;
    if (!holder.bitmap) holder.bitmap = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(kSystemRadioDot));
    return holder.bitmap;
}

void KCmdUI::Enable(bool on) {
    if (menu) {
        if (subMenu) return;  // an item that opens a submenu is left alone
        ::EnableMenuItem(menu, index, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (other && other->Hwnd()) {
        HWND control = other->Hwnd();
        // A disabled window that keeps the focus swallows the keyboard, so the next tab stop gets
        // the focus first.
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
        // Other controls may give BM_SETCHECK's number another meaning. The whole state is passed,
        // so 2 reaches a three-state button as indeterminate, while a menu item merely counts it
        // as checked.
        if (::SendMessageW(other->Hwnd(), WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessageW(other->Hwnd(), BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

void KCmdUI::SetRadio(bool on) {
    SetCheck(on ? 1 : 0);
    if (menu && !subMenu) ::SetMenuItemBitmaps(menu, index, MF_BYPOSITION, nullptr, RadioDotBitmap());
}

void KCmdUI::SetText(const wchar_t* text) {
    if (menu) {
        if (subMenu) return;
        // ModifyMenuW replaces state and id along with the text, so both are read first and handed
        // back; a greyed, checked item stays so.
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
        // This second call passes an info record, and its answer alone sets the enable state.
        KHandlerInfo info{};
        Enable(target->OnCmdMsg(id, kUpdateCode, this, &info));
    }
    return result;
}
