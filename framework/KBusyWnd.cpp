/*
 * Shows a wait dialog in front of its disabled owner and animates a bar on a subclassed static
 * control. Show builds the dialog from a template in memory, and WM_INITDIALOG stores the object,
 * lays the controls out and starts the bar's timer. The working code has to call Pump or
 * IsCancelled regularly, because ticks, repaints and the Cancel click arrive only while messages
 * are pumped. The bar's state lives in its subclass data: a tick advances it and painting reads
 * it.
 */
#include "framework/KBusyWnd.h"
#include "framework/KBusyBar.h"

#include "framework/KDlgTemplate.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KMessageLoop.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/WaitWindowText.h"

#include <algorithm>
#include <cstdarg>

namespace {

constexpr COLORREF kBarFrame = RGB(0, 61, 116);
constexpr COLORREF kGlow = RGB(248, 179, 48);
constexpr COLORREF kDark = RGB(0, 0, 0);

int PositionOf(uint32_t state) { return static_cast<int>(state >> 16); }

// A DC in wParam is drawn into instead of the window's own (printing it).
void PaintBar(HWND bar, HDC given, int position) {
    KPaintDC paint(bar, given);
    RECT client;
    ::GetClientRect(bar, &client);
    KMemDC mem(paint.Dc(), &client);
    HDC dc = mem.Dc();
    FillSolidRect(dc, &client, RGB(255, 255, 255));
    Draw3dRect(dc, &client, kBarFrame, kBarFrame);
    RECT inner = client;
    ::InflateRect(&inner, -2, -2);
    const int width = inner.right - inner.left;
    // The position is a percentage of the inner width, plus one so that the rising part has at
    // least one column. With a width of 296, position 50 gives left + 149, and position 100 would
    // give left + 297 and is held at the right edge.
    const int x = std::min(static_cast<int>(inner.left + static_cast<int>(position * 0.01 * width) + 1),
                           static_cast<int>(inner.right));
    RECT rising{inner.left, inner.top, x, inner.bottom};
    FillGradient(dc, &rising, kDark, kGlow, true);
    // Starting one column before x makes the two gradients overlap, so no white gap shows at the
    // peak.
    RECT falling{std::max(x - 1, static_cast<int>(inner.left)), inner.top, inner.right, inner.bottom};
    FillGradient(dc, &falling, kGlow, kDark, true);
}

LRESULT BusyBarProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER:
        if (wParam != KBusyWnd::kBarTimerId) break;
        SetSubclassData(node, static_cast<LONG_PTR>(NextBusyBarState(static_cast<uint32_t>(GetSubclassData(node)))));
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // PaintBar fills the whole client area, so erasing it first would only cause flicker.
        return 1;
    case WM_PAINT:
        PaintBar(hwnd, reinterpret_cast<HDC>(wParam), PositionOf(static_cast<uint32_t>(GetSubclassData(node))));
        return 0;
    case WM_DESTROY:
        ::KillTimer(hwnd, KBusyWnd::kBarTimerId);
        break;
    default:
        break;
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

}  // namespace

bool AttachBusyBar(HWND control) {
    if (!control || !InstallSubclass(control, BusyBarProc, 0)) return false;
    ::SetTimer(control, KBusyWnd::kBarTimerId, KBusyWnd::kBarTimerMs, nullptr);
    return true;
}

uint32_t NextBusyBarState(uint32_t state) {
    int position = PositionOf(state);
    bool falling = (state & 0xFFFF) != 0;
    if (!falling) {
        ++position;
        // The direction turns in the same tick that reaches the end: 0x00630000 (99, rising) gives
        // 0x00640001 (100, falling), then 0x00630001.
        if (position > 99) falling = true;
    } else {
        --position;
        if (position < 1) falling = false;
    }
    return (static_cast<uint32_t>(position) << 16) | (falling ? 1u : 0u);
}

void KBusyWnd::Show(bool allowCancel, const wchar_t* text) {
    // A box still shown must give its owner back before m_ownerState is overwritten below.
    Close();
    HWND owner = nullptr;
    m_ownerState = DisableOwnerForModal(&owner);
    m_cancelAllowed = allowCancel ? 1 : 0;
    m_cancelled = 0;

    // All sizes are zero because Layout sets them in pixels once the dialog exists and its text
    // can be measured.
    KDlgTemplate t(L"", WS_EX_DLGMODALFRAME, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | DS_MODALFRAME, 0, 0, 0, 0);
    t.AddControl(KDlgTemplate::kStatic, L"PROGRESS", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, kBarId);
    t.AddControl(KDlgTemplate::kStatic, text ? text : L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0,
                 0, 0, kTextId);
    if (allowCancel)
        t.AddControl(KDlgTemplate::kButton, L"取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, 0, kCancelId);
    if (t.Template())
        ::CreateDialogIndirectParamW(GetInstanceHandle(), t.Template(), owner, &KBusyWnd::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG sets m_dialog, so null here covers both a missing template and a failed
    // creation. The owner must be enabled again or it would stay locked.
    if (!m_dialog) {
        RestoreOwnerAfterModal(m_ownerState, nullptr);
        m_ownerState = nullptr;
        return;
    }
    // Pumping once lets the box paint before the caller starts its work.
    PumpMessages();
}

bool KBusyWnd::Close() {
    if (!m_dialog) return false;
    HWND dialog = m_dialog;
    // The owner is enabled while the box still exists; otherwise Windows could activate some other
    // window when the box goes.
    RestoreOwnerAfterModal(m_ownerState, dialog);
    m_ownerState = nullptr;
    // Cleared before DestroyWindow, so that the WM_DESTROY handler does not restore the owner a
    // second time.
    m_dialog = nullptr;
    return ::DestroyWindow(dialog) != FALSE;
}

bool KBusyWnd::SetText(const wchar_t* format, ...) {
    if (!m_dialog) return false;
    wchar_t buffer[kwin::detail::kWaitTextCapacity];
    va_list args;
    va_start(args, format);
    kwin::detail::FormatWaitText(buffer, format, args);
    va_end(args);
    return ::SetDlgItemTextW(m_dialog, kTextId, buffer) != FALSE;
}

void KBusyWnd::Pump() {
    // Closing here does not set m_cancelled, unlike in IsCancelled. The second test is needed
    // because a dispatched message may already have closed the box.
    if (!PumpMessages() && m_dialog) Close();
}

bool KBusyWnd::IsCancelled() {
    // The answer outlives the box: only Show clears m_cancelled, so the caller can still ask after
    // Cancel has closed the dialog.
    if (!m_dialog || m_cancelled) return m_cancelled != 0;
    for (;;) {
        MSG waiting;
        if (!::PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) return m_cancelled != 0;
        if (!PumpMessages()) {
            if (m_cancelAllowed) m_cancelled = 1;
            Close();
            return m_cancelled != 0;
        }
        // A Cancel click is handled inside PumpMessages, where DialogProc sets the flag and closes
        // the box. Otherwise the loop goes on until the queue is empty.
        if (m_cancelled || !m_dialog) return m_cancelled != 0;
    }
}

int KBusyWnd::BarPosition() const {
    if (!m_dialog) return -1;
    HWND bar = ::GetDlgItem(m_dialog, kBarId);
    // The position is read from the subclass node, so -1 also results when the bar could not be
    // subclassed.
    KSubclassNode* node = bar ? FindSubclassNode(bar, BusyBarProc) : nullptr;
    return node ? PositionOf(static_cast<uint32_t>(GetSubclassData(node))) : -1;
}

void KBusyWnd::Layout(HWND hwnd) {
    RECT text = kwin::detail::MeasureTextLines(hwnd, 1, 10, 20);
    text.right = 310;
    const int below = text.bottom + 10;
    RECT bar{10, below, 310, below + 20};
    // The button exists only when cancelling is allowed. The bar then ends at 250 and the button
    // takes 260 to 310; without it the bar itself runs to 310.
    if (HWND button = ::GetDlgItem(hwnd, kCancelId)) {
        bar.right = 250;
        ::MoveWindow(button, 260, below, 50, 20, FALSE);
    }
    kwin::detail::SizeClientArea(hwnd, 320, (text.bottom - text.top) + 60);
    ::MoveWindow(::GetDlgItem(hwnd, kTextId), text.left, text.top, text.right - text.left, text.bottom - text.top,
                 FALSE);
    HWND barWindow = ::GetDlgItem(hwnd, kBarId);
    ::MoveWindow(barWindow, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, FALSE);
    CenterWindow(hwnd);
    // Without the subclass no one would handle the ticks, so the timer depends on it; the box
    // still works with a still bar.
    if (InstallSubclass(barWindow, BusyBarProc, 0)) ::SetTimer(barWindow, kBarTimerId, kBarTimerMs, nullptr);
}

INT_PTR CALLBACK KBusyWnd::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return static_cast<INT_PTR>(GuardedCall([&]() -> LRESULT {
        switch (msg) {
        case WM_GETDLGCODE:
            ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, DLGC_WANTCHARS);
            return DLGC_WANTCHARS;
        case WM_INITDIALOG: {
            auto* self = reinterpret_cast<KBusyWnd*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
            self->m_dialog = hwnd;
            self->Layout(hwnd);
            // FALSE keeps the dialog manager from setting the focus itself.
            return FALSE;
        }
        case WM_DESTROY: {
            // Destroyed from outside (with its owner, say) rather than by Close.
            auto* self = reinterpret_cast<KBusyWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self && self->m_dialog == hwnd) {
                self->m_dialog = nullptr;
                RestoreOwnerAfterModal(self->m_ownerState, nullptr);
                self->m_ownerState = nullptr;
            }
            return FALSE;
        }
        case WM_COMMAND: {
            if (LOWORD(wParam) != kCancelId || HIWORD(wParam) != 0) return FALSE;
            auto* self = reinterpret_cast<KBusyWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            // The Esc key can send IDCANCEL through the dialog manager even when there is no
            // button, so the permission is tested here too.
            if (self && self->m_cancelAllowed && self->m_dialog == hwnd) {
                self->m_cancelled = 1;
                self->Close();
            }
            return TRUE;
        }
        default:
            return FALSE;
        }
    }));
}
