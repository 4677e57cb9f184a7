#pragma once
// The one road by which the framework shows a message box, so that tests can
// answer boxes instead of a person.
//
// Every message box of the system (AppMessageBox, AppMessageBoxId, and the
// framework's own in-memory box AppMessageBoxEx) builds a KMessageBoxRequest
// and calls ShowMessageBox. While a responder is set, it receives the request
// and its result is taken as the button pressed (IDOK, IDYES, ...); no window
// is made. Without a responder the system's MessageBoxW is shown, except by
// AppMessageBoxEx, which shows its own dialog (it asks HasMessageBoxResponder
// first). Only the user-interface thread shows boxes.
#include "framework/KWin32.h"

#include <functional>

struct KMessageBoxRequest {
    HWND owner;
    const wchar_t* text;
    const wchar_t* caption;
    UINT flags;  // MessageBoxW flags, plus AppMessageBoxEx's own bits for its boxes
};

using KMessageBoxResponder = std::function<int(const KMessageBoxRequest&)>;

// An empty responder restores real boxes. Returns the previous responder.
KMessageBoxResponder SetMessageBoxResponder(KMessageBoxResponder responder);
bool HasMessageBoxResponder();
// The responder's answer when one is set; otherwise MessageBoxW.
int ShowMessageBox(const KMessageBoxRequest& request);
// Asks the responder; 0 when there is none.
int AskMessageBoxResponder(const KMessageBoxRequest& request);

// Sets a responder for a scope (a test) and restores the previous one.
class KScopedMessageBoxResponder {
public:
    explicit KScopedMessageBoxResponder(KMessageBoxResponder responder)
        : m_previous(SetMessageBoxResponder(static_cast<KMessageBoxResponder&&>(responder))) {}
    ~KScopedMessageBoxResponder() { SetMessageBoxResponder(static_cast<KMessageBoxResponder&&>(m_previous)); }
    KScopedMessageBoxResponder(const KScopedMessageBoxResponder&) = delete;
    KScopedMessageBoxResponder& operator=(const KScopedMessageBoxResponder&) = delete;

private:
    KMessageBoxResponder m_previous;
};
