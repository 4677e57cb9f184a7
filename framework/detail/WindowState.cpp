/*
 * Hands out the calling thread's window state, current message, main window slot and accelerators.
 * Where the thread state gives null, the first three return a thread_local of their own, while the
 * accelerators read as null and a write to them is dropped.
 */
#include "framework/detail/WindowState.h"

#include "framework/KWindow.h"

namespace kwin::detail {

namespace {

KWndThreadState& LateWndState() {
    thread_local KWndThreadState late;
    return late;
}

// The thread state reads a main window object's handle through this.
HWND HandleOf(KWindow* window) { return window ? window->Hwnd() : nullptr; }

// The comma expression registers HandleOf during static initialisation, as a side effect of the
// constant.
const bool g_resolverSet = (SetWindowHandleResolver(&HandleOf), true);

}  // namespace

KWndThreadState& WndState() {
    KWndThreadState* state = GetWndThreadState();
    return state ? *state : LateWndState();
}

MSG* CurrentMessage() {
    if (MSG* current = GetCurrentMessage()) return current;
    thread_local MSG late{};
    return &late;
}

KWindow*& MainWindow() {
    if (KWindow** slot = GetMainWindowObjectSlot()) return *slot;
    thread_local KWindow* late = nullptr;
    return late;
}

HACCEL AppAccelerators() {
    KThreadState* state = KThreadState::Get();
    return state ? state->appAccelerators : nullptr;
}

void SetAppAccelerators(HACCEL accelerators) {
    if (KThreadState* state = KThreadState::Get()) state->appAccelerators = accelerators;
}

}  // namespace kwin::detail
