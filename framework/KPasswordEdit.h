#pragma once
// A standard edit control that shows one "*" per character while the real
// text stays inside the bound object. A message asking the window for its
// text gets the asterisks; only the owner that attached the control, by giving
// the same non-zero 32-bit cookie, reads the real text.
//
// Invariants:
// 1. The control never holds real characters for longer than one change: after
//    every edit the real text follows the change and the window shows stars.
// 2. A typed or pasted "*" is stored as U+FFFF, so it cannot be mistaken for a
//    mask character.
// 3. The object belongs to its window and deletes itself when the window goes.
#include "framework/KString.h"
#include "framework/KWindowBase.h"

class KPasswordEdit : public KControl {
public:
    static constexpr int kKind = 1;

    KPasswordEdit(UINT cookie) : m_cookie(cookie) {}

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnFinalMessage(HWND oldHwnd) override;

    bool Unlocked() const { return m_unlock == m_cookie; }
    void Unlock(UINT cookie) { m_unlock = cookie; }
    void Lock() { m_unlock = 0; }

private:
    void FollowUserChange();
    void ShowMask(int caret);
    LRESULT OnPaste();

    UINT m_unlock = 0;
    UINT m_cookie;
    KString m_text;
};

// False for a null window, a cookie of 0, a window that is no "EDIT" or one
// that already has a password edit bound.
bool AttachPasswordEdit(HWND edit, UINT cookie);
// The real text for the right cookie; the window's text (asterisks) otherwise.
KString& GetPasswordEditText(KString& out, HWND edit, UINT cookie);
