#pragma once
// A small tip window that shows the whole text of a clipped list cell under
// the mouse, exactly over the cell's text. It captures the mouse while shown
// and hides when the mouse leaves the cell, on a key or a click, and hands
// that input on to the window under it.
#include "framework/KString.h"
#include "framework/KWin32.h"

class KListTip {
public:
    static constexpr const wchar_t* kClassName = L"ListTip@ClassName\u00B7orvalendin";

    KListTip() = default;
    ~KListTip() { Destroy(); }
    KListTip(const KListTip&) = delete;
    KListTip& operator=(const KListTip&) = delete;

    // Makes the hidden window; false when it cannot be made (the tip then never shows).
    bool Create(HWND owner);
    // cell in the owner's client coordinates; inset d is where the owner draws its text.
    void Show(RECT cell, const wchar_t* text, int inset);
    void Hide();
    bool IsVisible() const;
    void Destroy();
    HWND Window() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void HandOn(UINT clientMsg, UINT nonClientMsg, WPARAM keys, LPARAM point);

    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    RECT m_keepRect{};
    KString m_text;
};
