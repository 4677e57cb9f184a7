/*
 * Asks for a colour through the stored responder if one is set, otherwise through ChooseColorW,
 * with the same flags and custom colours either way.
 */
#include "framework/KColorDialog.h"

#include <commdlg.h>

namespace {
KColorDialogResponder& Responder() {
    static KColorDialogResponder responder;
    return responder;
}
}  // namespace

KColorDialogResponder SetColorDialogResponder(KColorDialogResponder responder) {
    KColorDialogResponder previous = static_cast<KColorDialogResponder&&>(Responder());
    Responder() = static_cast<KColorDialogResponder&&>(responder);
    return previous;
}

bool ShowColorDialog(HWND owner, COLORREF initial, COLORREF customColours[16], COLORREF* chosen) {
    const DWORD flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (Responder()) {
        // Seeded with the initial colour, so a responder that confirms without storing anything
        // yields that.
        COLORREF colour = initial;
        if (!Responder()(KColorDialogRequest{owner, initial, customColours, flags}, &colour)) return false;
        if (chosen) *chosen = colour;
        return true;
    }
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.rgbResult = initial;
    cc.lpCustColors = customColours;
    cc.Flags = flags;
    // Cancelling and a failure to open both end here, with *chosen untouched.
    if (!::ChooseColorW(&cc)) return false;
    if (chosen) *chosen = cc.rgbResult;
    return true;
}
