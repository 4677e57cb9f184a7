#pragma once
// Per-thread state of the window core: the creation hook, the object waiting
// for its window, the main window object, the message being handled, the
// active framework dialog and the application accelerators.
#include "framework/KWin32.h"

class KWindowBase;
class KWindow;

namespace kwin::detail {

struct WindowThreadState {
    bool autoUnhook = false;
    int hookCount = 0;
    HHOOK creationHook = nullptr;
    KWindowBase* pendingObject = nullptr;
    KWindow* mainWindow = nullptr;
    MSG current{};
    HWND activeDialog = nullptr;
    HACCEL appAccelerators = nullptr;

    WindowThreadState() = default;
    WindowThreadState(const WindowThreadState&) = delete;
    WindowThreadState& operator=(const WindowThreadState&) = delete;
    ~WindowThreadState() {
        if (creationHook) ::UnhookWindowsHookEx(creationHook);
    }
};

// This thread's record, made on first use.
WindowThreadState& ThreadState();

// The message being handled on this thread (the loops read into it).
inline MSG* CurrentMessage() { return &ThreadState().current; }
// The framework dialog active now, which the loops give IsDialogMessageW.
inline void SetActiveDialog(HWND dialog) { ThreadState().activeDialog = dialog; }
inline HWND GetActiveDialog() { return ThreadState().activeDialog; }

// The window that owns a modal window now: hwnd, or the main window (the active
// window when there is none), climbed to its top level, then its last active
// popup. When outDisabledTop is given, the root of that window, when enabled
// and not the owner itself, is disabled and returned there.
HWND FindModalOwner(HWND hwnd, HWND* outDisabledTop);

}  // namespace kwin::detail
