/*
 * Runs a progress window on the thread that does the work: the dialog is built from an in-memory
 * template, laid out in pixels from measured text, and kept responsive by a message loop the
 * operation calls between its steps. The dialog procedure ties window and object together through
 * GWLP_USERDATA and a stored handle; while that handle is null, text and bar calls do nothing.
 * User cancels and a quit message end in one routine, which records the answer before the window
 * goes, so it can still be read afterwards. The owner is disabled before creation and released
 * when the dialog ends.
 */
#include "framework/KProgressDlg.h"

#include "framework/KCommonControls.h"
#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"
#include "framework/KMessageLoop.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/WaitWindowText.h"

#include <commctrl.h>

#include <cstdarg>

namespace {

// Measured in place of the real label, which has one space less at each end, so the button gets
// some padding.
constexpr wchar_t kButtonMeasure[] = L"  取消  ";

}  // namespace

// A dialog left from an earlier call is destroyed first, which releases its owner before an owner
// is disabled again. The 8 by 8 sizes in the template are placeholders that Layout replaces.
bool KProgressDlg::Create(const wchar_t* caption, bool cancelable, int textLines, int widthPixels) {
    Destroy();
    InitCommonControlClasses(ICC_PROGRESS_CLASS);
    KDlgTemplate t(caption ? caption : L"", WS_EX_DLGMODALFRAME, WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION, 0, 0, 8, 8);
    t.AddControl(KDlgTemplate::kStatic, L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 8, 8,
                 kTextId);
    t.AddControlByClassName(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 8, 8, kBarId);
    t.AddControl(KDlgTemplate::kButton, L" 取消 ", WS_CHILD | WS_VISIBLE | WS_TABSTOP | (cancelable ? 0 : WS_DISABLED),
                 0, 0, 0, 8, 8, kCancelId);

    HWND owner = nullptr;
    m_ownerState = DisableOwnerForModal(&owner);
    if (t.Template())
        ::CreateDialogIndirectParamW(GetInstanceHandle(), t.Template(), owner, &KProgressDlg::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG stores the handle while CreateDialogIndirectParamW is still running, so the
    // member, not the return value, tells whether a dialog exists.
    if (!m_dialog) {
        RestoreOwnerAfterModal(m_ownerState, nullptr);
        m_ownerState = nullptr;
        return false;
    }
    m_cancelEnabled = cancelable ? 1 : 0;
    // Forgets the answer of an earlier run, which CheckCancel would otherwise report at once.
    m_cancelled = 0;
    Layout(textLines < 1 ? 1 : textLines, widthPixels < 0 ? 0 : widthPixels);
    return true;
}

// Text on top, bar and button side by side below it, with margins of 10 pixels. With widthPixels
// 300 the text runs from x 10 to 310, the button ends at 310 and the client area is 320 wide; the
// 30 in the height is the gaps above the text, between the rows and below the button.
void KProgressDlg::Layout(int textLines, int widthPixels) {
    HWND dialog = m_dialog;
    RECT text = kwin::detail::MeasureTextLines(dialog, textLines, 10, 10);
    text.right = 10 + widthPixels;

    SIZE extent{};
    if (KClientDC windowDc(dialog); HDC dc = windowDc.Dc()) {
        KSelectObject font(dc, GetWindowFont(dialog));
        ::GetTextExtentPoint32W(dc, kButtonMeasure, 6, &extent);
        font.Restore();
    }
    const int edgeX = ::GetSystemMetrics(SM_CXEDGE);
    const int edgeY = ::GetSystemMetrics(SM_CYEDGE);
    const int buttonWidth = extent.cx + 4 * edgeX;
    const int buttonHeight = extent.cy + 3 * edgeY;
    RECT button{text.right - buttonWidth, text.bottom + 10, text.right, text.bottom + 10 + buttonHeight};
    RECT bar{10, button.top + edgeY, button.left - 10, button.bottom - edgeY};

    kwin::detail::SizeClientArea(dialog, widthPixels + 20, (text.bottom - text.top) + buttonHeight + 30);
    const auto place = [&](int id, const RECT& r) {
        ::SetWindowPos(::GetDlgItem(dialog, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    };
    place(kTextId, text);
    place(kBarId, bar);
    place(kCancelId, button);
    SendToBar(PBM_SETSTEP, 1, 0);
    CenterWindow(dialog);
    ::ShowWindow(dialog, SW_SHOWNA);
    ModifyWindowStyle(dialog, 0, WS_VISIBLE, 0);
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    ::SetActiveWindow(dialog);
}

bool KProgressDlg::Destroy() {
    if (!m_dialog) return false;
    HWND dialog = m_dialog;
    // The owner is enabled while the dialog still exists: if it were still disabled when the
    // active dialog goes, Windows would activate some other window.
    RestoreOwnerAfterModal(m_ownerState, dialog);
    m_ownerState = nullptr;
    if (HWND parent = ::GetWindow(dialog, GW_OWNER)) {
        ::EnableWindow(parent, TRUE);
        if (::GetActiveWindow() == dialog) ::SetActiveWindow(parent);
    }
    m_dialog = nullptr;  // before the window goes: its WM_DESTROY must not restore the owner again
    return ::DestroyWindow(dialog) != FALSE;
}

// Sets the flag that Cancel consults as well as the button, because Esc and a quit message reach
// Cancel without the button.
void KProgressDlg::EnableCancel(bool enable) {
    m_cancelEnabled = enable ? 1 : 0;
    if (m_dialog) ::EnableWindow(::GetDlgItem(m_dialog, kCancelId), enable ? TRUE : FALSE);
}

void KProgressDlg::SetText(const wchar_t* format, ...) {
    if (!m_dialog) return;
    wchar_t buffer[kwin::detail::kWaitTextCapacity];
    va_list args;
    va_start(args, format);
    kwin::detail::FormatWaitText(buffer, format, args);
    va_end(args);
    ::SetDlgItemTextW(m_dialog, kTextId, buffer);
}

LRESULT KProgressDlg::SendToBar(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return m_dialog ? ::SendDlgItemMessageW(m_dialog, kBarId, msg, wParam, lParam) : 0;
}

void KProgressDlg::SetRange(int low, int high) { SendToBar(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }

void KProgressDlg::GetRange(int* low, int* high) const {
    // Zeroed because nothing fills it without a dialog; both ends then read as 0.
    PBRANGE range{};
    SendToBar(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    if (low) *low = range.iLow;
    if (high) *high = range.iHigh;
}

int KProgressDlg::SetPos(int position) {
    return static_cast<int>(SendToBar(PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int KProgressDlg::OffsetPos(int delta) {
    return static_cast<int>(SendToBar(PBM_DELTAPOS, static_cast<WPARAM>(delta), 0));
}

// Moves by the step of 1 that Layout set.
int KProgressDlg::StepIt() { return static_cast<int>(SendToBar(PBM_STEPIT, 0, 0)); }

// With cancelling disabled the window still goes but no cancel is recorded, so the operation runs
// on without a dialog.
void KProgressDlg::Cancel() {
    if (m_cancelEnabled) m_cancelled = 1;
    Destroy();
}

bool KProgressDlg::CheckCancel() {
    if (!m_dialog) return m_cancelled != 0;
    MSG msg;
    // Messages are only looked at here, so that a cancelling one can be taken out before it is
    // dispatched; the rest are left to PumpMessages. A recorded cancel ends the loop with later
    // messages still queued.
    while (!m_cancelled && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // Fetched anew on each pass, since a message dispatched in the last one may have destroyed
        // the dialog.
        HWND button = m_dialog ? ::GetDlgItem(m_dialog, kCancelId) : nullptr;
        if (m_dialog && msg.message == WM_CHAR && msg.wParam == VK_ESCAPE && msg.hwnd == m_dialog) {
            ::PeekMessageW(&msg, msg.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
            Cancel();
            continue;
        }
        if (button && msg.message == WM_LBUTTONUP && msg.hwnd == button) {
            // The coordinates are signed: a release 5 pixels left of the button arrives as 0xFFFB
            // and must become -5, not 65531.
            POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            ::ClientToScreen(button, &point);
            RECT rect;
            ::GetWindowRect(button, &rect);
            if (::PtInRect(&rect, point)) {
                ::PeekMessageW(&msg, button, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE);
                // The button took the capture on the press and will not see this release, so the
                // capture is given up for it.
                if (::GetCapture() == button) ::ReleaseCapture();
                Cancel();
                continue;
            }
        }
        if (!PumpMessages()) {
            Cancel();
            break;  // the quit stays posted for the main loop; peeking on would only see it again
        }
    }
    return m_cancelled != 0;
}

INT_PTR CALLBACK KProgressDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return static_cast<INT_PTR>(GuardedCall([&]() -> LRESULT {
        switch (msg) {
        case WM_INITDIALOG: {
            auto* self = reinterpret_cast<KProgressDlg*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
            self->m_dialog = hwnd;
            break;
        }
        case WM_DESTROY:
            if (auto* self = reinterpret_cast<KProgressDlg*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                // False when Destroy started this, as it has already cleared the handle and
                // released the owner.
                if (self->m_dialog == hwnd) {
                    self->m_dialog = nullptr;
                    // Destroyed from outside (with its owner, say): the owner must not stay disabled.
                    RestoreOwnerAfterModal(self->m_ownerState, nullptr);
                    self->m_ownerState = nullptr;
                }
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            }
            break;
        case WM_COMMAND:
            // A high word of 0 is BN_CLICKED; this path serves clicks that CheckCancel did not
            // intercept, such as the space bar.
            if (LOWORD(wParam) == kCancelId && HIWORD(wParam) == 0) {
                if (auto* self = reinterpret_cast<KProgressDlg*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
                    self->Cancel();
            }
            break;
        default:
            break;
        }
        return FALSE;
    }));
}
