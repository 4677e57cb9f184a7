#pragma once
// The one road by which the framework opens the system colour dialog
// (ChooseColorW), so that tests can answer it instead of a person.
//
// While a responder is set it receives the request; its result says whether
// the user confirmed, and on true it has stored the colour. No window is made.
#include "framework/KWin32.h"

#include <functional>

struct KColorDialogRequest {
    HWND owner;
    COLORREF initial;
    COLORREF* customColours;  // 16 entries the dialog may change
    DWORD flags;              // CHOOSECOLOR flags
};

using KColorDialogResponder = std::function<bool(const KColorDialogRequest& request, COLORREF* chosen)>;

// An empty responder restores the real dialog. Returns the previous responder.
KColorDialogResponder SetColorDialogResponder(KColorDialogResponder responder);

// True when the user confirmed a colour, which is then in *chosen. Opens the
// dialog full, starting at `initial`, with any colour allowed.
bool ShowColorDialog(HWND owner, COLORREF initial, COLORREF customColours[16], COLORREF* chosen);

// Sets a responder for a scope (a test) and restores the previous one.
class KScopedColorDialogResponder {
public:
    explicit KScopedColorDialogResponder(KColorDialogResponder responder)
        : m_previous(SetColorDialogResponder(static_cast<KColorDialogResponder&&>(responder))) {}
    ~KScopedColorDialogResponder() { SetColorDialogResponder(static_cast<KColorDialogResponder&&>(m_previous)); }
    KScopedColorDialogResponder(const KScopedColorDialogResponder&) = delete;
    KScopedColorDialogResponder& operator=(const KScopedColorDialogResponder&) = delete;

private:
    KColorDialogResponder m_previous;
};
