/*
 * Pumps the thread's message queue and decides when idle updates go out. RunMessageLoop and
 * PumpMessages both hand each message to PreTranslateAndDispatch, which stops at the first taker;
 * only RunMessageLoop delivers idle updates, asking KIdleTracker after each message whether
 * another is due. The main window object and the application accelerators live in shared state, so
 * setting either affects both loops.
 */
#include "framework/KMessageLoop.h"

#include "framework/KSystem.h"
#include "framework/KThreadState.h"
#include "framework/KWindow.h"
#include "framework/detail/WindowState.h"

namespace {

void DeliverIdleUpdate() {
    KWindow* main = MainWindowObject();
    if (!main || !main->Hwnd() || !::IsWindowVisible(main->Hwnd())) return;
    HWND hwnd = main->Hwnd();
    CallWindowProcedure(main, hwnd, kMsgIdleUpdate, 1, 0);
    // The handler just called may have destroyed the window, so the saved handle is tested again
    // before its descendants are visited.
    if (::IsWindow(hwnd)) SendToDescendants(hwnd, kMsgIdleUpdate, 1, 0, true, true);
}

}  // namespace

KWindow*& MainWindowObject() { return kwin::detail::MainWindow(); }
HACCEL GetAppAccelerators() { return kwin::detail::AppAccelerators(); }

bool KIdleTracker::Rearms(const MSG& msg) {
    if (msg.message == WM_PAINT || msg.message == 0x118) return false;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        // The message number counts too: a WM_NCMOUSEMOVE after a WM_MOUSEMOVE at the same point
        // still re-arms.
        if (msg.message == m_lastMouseMessage && msg.pt.x == m_lastMousePoint.x && msg.pt.y == m_lastMousePoint.y)
            return false;
        m_lastMouseMessage = msg.message;
        m_lastMousePoint = msg.pt;
    }
    return true;
}

bool PreTranslateChain(MSG* msg) {
    if (!msg->hwnd) return false;
    KWindow* main = MainWindowObject();
    HWND mainHwnd = main ? main->Hwnd() : nullptr;
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (KWindowBase* object = GetWindowObject(hwnd, 0)) {
            if (object->PreTranslateMessage(msg)) return true;
        }
        if (hwnd == mainHwnd) break;
    }
    // For a window under another top-level window, the main object gets a last chance at the
    // message.
    if (main) {
        if (KWindowBase* object = GetWindowObject(msg->hwnd, 0)) {
            if (object->GetTopLevelParent() != mainHwnd) return main->PreTranslateMessage(msg);
        }
    }
    return false;
}

void PreTranslateAndDispatch(MSG* msg) {
    if (msg->message == kMsgKickIdle) return;
    if (PreTranslateChain(msg)) return;
    if (HACCEL accelerators = kwin::detail::AppAccelerators()) {
        if (::TranslateAcceleratorW(GetMainWindow(), accelerators, msg)) return;
    }
    if (HWND dialog = GetActiveDialog()) {
        if (::IsDialogMessageW(dialog, msg)) return;
    }
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
}

int RunMessageLoop(HACCEL haccel) {
    // A null haccel leaves accelerators set earlier in force.
    if (haccel) kwin::detail::SetAppAccelerators(haccel);
    KIdleTracker idle;
    bool idlePending = true;
    for (;;) {
        MSG peek;
        if (idlePending && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            DeliverIdleUpdate();
            idlePending = false;
        }
        do {
            MSG* msg = kwin::detail::CurrentMessage();
            if (!::GetMessageW(msg, nullptr, 0, 0)) return static_cast<int>(msg->wParam);
            MSG copy = *msg;  // handlers may reuse the buffer
            PreTranslateAndDispatch(&copy);
            // This also covers kMsgKickIdle: it is dropped undispatched, yet Rearms returns true,
            // so the idle update follows once the queue is empty.
            if (idle.Rearms(copy)) idlePending = true;
        } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

bool PumpMessages() {
    MSG* msg = kwin::detail::CurrentMessage();
    while (::PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg->message == WM_QUIT) {
            // PM_REMOVE has taken the quit off the queue; without posting it again the enclosing
            // loop would not end.
            if (msg->hwnd) {
                ::PostMessageW(msg->hwnd, WM_QUIT, msg->wParam, msg->lParam);
            } else {
                ::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, msg->wParam, msg->lParam);
            }
            return false;
        }
        MSG copy = *msg;
        if (copy.message == kMsgKickIdle) {
            ::TranslateMessage(&copy);
            ::DispatchMessageW(&copy);
            continue;
        }
        PreTranslateAndDispatch(&copy);
    }
    return true;
}
