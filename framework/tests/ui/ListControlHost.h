#pragma once
// The dialog that hosts the list-control tests (resource 930), modeless and
// shown, as a framework dialog so that owner-drawn controls get their
// reflected messages; what it was told is kept in order.
#include "framework/KDialog.h"
#include "framework/KString.h"

#include "UiTestSupport.h"
#include "testsupport/PixelCanvas.h"

#include <functional>
#include <memory>

#include <commctrl.h>

#include <utility>
#include <vector>

namespace listtest {

inline constexpr UINT kColourResult = WM_USER + 1;
// The property list's messages to its owner.
inline constexpr UINT kPropButton = 0x9F3E;
inline constexpr UINT kPropButtonText = 0x9F3F;
inline constexpr UINT kPropChanged = 0x9F40;
// The id of the tree list of dialog 931, whose double click on a caption is a bare command.
inline constexpr WORD kTreeListCommand = 1102;

struct Notice {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class HostDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    HWND Item(int id) const { return ::GetDlgItem(Hwnd(), id); }
    std::vector<Notice> commands;
    std::vector<Notice> colours;
    // Deletion notices of list views (iItem, lParam) and tree views (0, lParam).
    std::vector<std::pair<int, LPARAM>> deletions;
    // A property list's notices, and what the dialog answers to them.
    std::vector<Notice> propChanges;
    std::vector<Notice> propButtons;
    const wchar_t* buttonText = L"宋体 12";
    int buttonAnswer = 0;
    std::function<void(WPARAM)> onPropChanged;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && (HIWORD(wParam) != 0 || LOWORD(wParam) == kTreeListCommand))
            commands.push_back({msg, wParam, lParam});
        if (msg == kPropChanged) {
            propChanges.push_back({msg, wParam, lParam});
            if (onPropChanged) onPropChanged(wParam);
            return 0;
        }
        if (msg == kPropButtonText) {
            *reinterpret_cast<KString*>(lParam) = buttonText;
            return 0;
        }
        if (msg == kPropButton) {
            propButtons.push_back({msg, wParam, lParam});
            *reinterpret_cast<int*>(lParam) = buttonAnswer;
            return 0;
        }
        if (msg == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code == LVN_DELETEITEM) {
                auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
                deletions.push_back({lv->iItem, lv->lParam});
            } else if (header->code == TVN_DELETEITEMW) {
                deletions.push_back({0, reinterpret_cast<NMTREEVIEWW*>(lParam)->itemOld.lParam});
            }
        }
        return KDialog::WindowProc(msg, wParam, lParam);
    }

private:
    LRESULT OnColour(WPARAM wParam, LPARAM lParam) {
        colours.push_back({kColourResult, wParam, lParam});
        return 0;
    }
};

// The dialog, modeless and shown, for one test.
class Host {
public:
    explicit Host(UINT templateId = 930) {
        m_dialog.Create(templateId, nullptr);
        ::ShowWindow(m_dialog.Hwnd(), SW_SHOW);
        ::SetForegroundWindow(m_dialog.Hwnd());
        uitest::DrainQueue();
    }
    ~Host() {
        if (::IsWindow(m_dialog.Hwnd())) ::DestroyWindow(m_dialog.Hwnd());
        uitest::DrainQueue();
    }
    HostDialog& Dialog() { return m_dialog; }
    HWND Hwnd() const { return m_dialog.Hwnd(); }
    HWND Item(int id) const { return m_dialog.Item(id); }

private:
    HostDialog m_dialog;
};

// The window's client area as it paints itself (WM_PRINTCLIENT) into a canvas.
inline std::unique_ptr<testsupport::PixelCanvas> PrintClient(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    auto canvas = std::make_unique<testsupport::PixelCanvas>(client.right, client.bottom, RGB(1, 2, 3));
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas->Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    return canvas;
}

// Real input through the system's queue.
inline void MouseAt(HWND window, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(window, &p);
    ::SetCursorPos(p.x, p.y);
}
inline void Buttons(DWORD down, DWORD up) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    ::SendInput(2, in, sizeof(INPUT));
}
inline void ClickAt(HWND window, int x, int y) {
    MouseAt(window, x, y);
    uitest::PumpUntil([] { return false; }, 30);
    Buttons(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    uitest::PumpUntil([] { return false; }, 80);
}
inline void PressKey(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
    uitest::PumpUntil([] { return false; }, 60);
}

}  // namespace listtest
