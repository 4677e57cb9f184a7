/*
 * Keeps the real text of an edit control in m_text and lets the control itself hold only asterisks
 * of the same length. A user's change reaches the control first; the EN_UPDATE it raises comes
 * back from the parent, the difference between the shown text and m_text is worked into m_text,
 * and the stars are written anew. The state shared by all these steps is m_unlock: while it equals
 * the cookie, WM_GETTEXT delivers the real text and WM_SETTEXT goes to the control without
 * touching m_text. Each unlocking must therefore be followed by a Lock as soon as its one call is
 * done.
 */
#include "framework/KPasswordEdit.h"

#include "framework/KGlobalMemory.h"
#include "framework/KWindowUtil.h"

#include <imm.h>

#include <string>

namespace {

std::wstring WindowText(HWND hwnd) {
    const int n = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

constexpr wchar_t kStarStandIn = 0xFFFF;

}  // namespace

bool AttachPasswordEdit(HWND edit, UINT cookie) {
    // A cookie of 0 would equal the locked value of m_unlock, and the text would lie open all the
    // time.
    if (!edit || cookie == 0 || !IsWindowClass(edit, L"EDIT")) return false;
    if (GetWindowObject(edit, KPasswordEdit::kKind)) return false;
    auto* object = new KPasswordEdit(cookie);
    // Once bound, the object is freed by OnFinalMessage; only a failed binding leaves it to be
    // deleted here.
    if (!object->SubclassWindow(edit, KPasswordEdit::kKind)) {
        delete object;
        return false;
    }
    ::ImmAssociateContext(edit, nullptr);
    return true;
}

KString& GetPasswordEditText(KString& out, HWND edit, UINT cookie) {
    auto* object = dynamic_cast<KPasswordEdit*>(GetWindowObject(edit, KPasswordEdit::kKind));
    // A wrong cookie is stored as well but does not match m_cookie, so the read below falls
    // through to the control's asterisks.
    if (object) object->Unlock(cookie);
    out = WindowText(edit).c_str();
    if (object) object->Lock();
    return out;
}

void KPasswordEdit::OnFinalMessage(HWND) { delete this; }

void KPasswordEdit::ShowMask(int caret) {
    // Unlocked, the stars go to the control without replacing m_text, and an EN_UPDATE raised by
    // this change is not followed as if the user had typed it. Setting the text also moves the
    // caret, so it is put back afterwards.
    Unlock(m_cookie);
    std::wstring stars(static_cast<size_t>(m_text.GetLength()), L'*');
    ::SetWindowTextW(Hwnd(), stars.c_str());
    Lock();
    ::SendMessageW(Hwnd(), EM_SETSEL, caret, caret);
}

LRESULT KPasswordEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        if (!Unlocked()) {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            // This must come before the stars are set: an EN_UPDATE from that call compares the
            // lengths, and an old m_text would look like a deletion.
            m_text = text ? text : L"";
            std::wstring stars(static_cast<size_t>(m_text.GetLength()), L'*');
            return KControl::WindowProc(WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(stars.c_str()));
        }
        break;
    case WM_GETTEXT:
        if (Unlocked() && wParam >= 1) {
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            // wParam counts the null too: for eight characters and a wParam of 5, four are copied
            // and 4 is returned.
            const int n = std::min<int>(m_text.GetLength(), static_cast<int>(wParam) - 1);
            wmemcpy(buffer, m_text.GetString(), static_cast<size_t>(n));
            buffer[n] = 0;
            return n;
        }
        break;
    case WM_CHAR:
        if (wParam == L'*') return KControl::WindowProc(WM_CHAR, kStarStandIn, lParam);
        break;
    case WM_PASTE:
        return OnPaste();
    default:
        break;
    }
    return KControl::WindowProc(msg, wParam, lParam);
}

LRESULT KPasswordEdit::OnPaste() {
    if (!::OpenClipboard(Hwnd())) return 0;
    HANDLE data = ::IsClipboardFormatAvailable(CF_TEXT) ? ::GetClipboardData(CF_TEXT) : nullptr;
    const char* ansi = data ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
    if (!ansi) {
        ::CloseClipboard();
        return 0;
    }
    // Only a text with a star needs the detour over a changed clipboard; any other is pasted by
    // the control itself. The clipboard is closed before each such paste, because the control has
    // to open it.
    const bool hasStar = strchr(ansi, '*') != nullptr;
    if (!hasStar) {
        ::GlobalUnlock(data);
        ::CloseClipboard();
        return KControl::WindowProc(WM_PASTE, 0, 0);
    }
    const int units = ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring converted(static_cast<size_t>(units > 0 ? units : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, converted.data(), units);
    converted.resize(wcslen(converted.c_str()));
    ::GlobalUnlock(data);
    std::wstring pasted = converted;
    for (wchar_t& c : pasted)
        if (c == L'*') c = kStarStandIn;
    // The size includes the terminating null. After a successful SetClipboardData the memory
    // belongs to the system and must not be freed here.
    HGLOBAL copy = CopyToGlobalMemory(pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    if (!copy) {
        ::CloseClipboard();
        return KControl::WindowProc(WM_PASTE, 0, 0);
    }
    ::EmptyClipboard();
    ::SetClipboardData(CF_UNICODETEXT, copy);
    ::CloseClipboard();
    LRESULT result = KControl::WindowProc(WM_PASTE, 0, 0);
    SetClipboardText(converted.c_str());
    return result;
}

bool KPasswordEdit::OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    // An edit sends EN_UPDATE before it redraws, so the new characters can be masked before they
    // are drawn. EN_CHANGE would come too late for that.
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_UPDATE && !Unlocked()) FollowUserChange();
    return false;  // the parent sees the notification too
}

void KPasswordEdit::FollowUserChange() {
    const std::wstring shown = WindowText(Hwnd());
    const int len = static_cast<int>(shown.size());
    const int m = m_text.GetLength();
    DWORD selStart = 0;
    ::SendMessageW(Hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), 0);
    const int caret = static_cast<int>(selStart);
    int first = -1, last = -1;
    for (int i = 0; i < len; ++i) {
        // The control held only stars before the change, so the first run of other characters is
        // what was just typed or pasted.
        if (shown[static_cast<size_t>(i)] != L'*') {
            first = i;
            last = i;
            while (last + 1 < len && shown[static_cast<size_t>(last + 1)] != L'*') ++last;
            break;
        }
    }
    std::wstring real(m_text.GetString(), static_cast<size_t>(m));
    bool changed = false;
    // A shorter text means characters went away around the caret. Backspace after the "c" of
    // "secret" leaves five stars and the caret at 2: two characters are kept on the left and three
    // on the right, giving "seret".
    if (len < m) {
        const int keepLeft = std::min(caret, m);
        const int keepRight = std::max(0, std::min(len - caret, m - keepLeft));
        real =
            real.substr(0, static_cast<size_t>(keepLeft)) + real.substr(real.size() - static_cast<size_t>(keepRight));
        changed = true;
    }
    if (first >= 0) {
        // The stars on each side of the run tell how much of the old text stays. Typing "x" over
        // "bc" in "abcd" shows "*x*"; the step above made "abd", and with head 1 and tail 1 the
        // result is "axd".
        const int tail = std::max(0, len - last - 1);
        const int head = std::min(first, static_cast<int>(real.size()));
        const int tailFrom = std::max(head, static_cast<int>(real.size()) - tail);
        real = real.substr(0, static_cast<size_t>(head)) +
               shown.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)) +
               real.substr(static_cast<size_t>(tailFrom));
        changed = true;
    }
    if (!changed) return;
    m_text = real.c_str();
    ShowMask(caret);
}
