#pragma once
// The user-interface thread's message loop.
//
// Each message is offered, in order, to the window objects on the path from
// its window up to the main window (PreTranslateMessage), to the application
// accelerators, to the active framework dialog, and is then translated and
// dispatched. When the queue runs empty the loop delivers the idle update
// (0x363) once to the main window object and every bound descendant; it is
// re-armed by any message except painting, the caret timer and a mouse move
// to the point of the last one.
#include "framework/KWin32.h"

class KWindow;

// Runs until WM_QUIT and returns its wParam; haccel, when given, becomes the
// application accelerators.
int RunMessageLoop(HACCEL haccel = nullptr);
// Handles every message already queued; false when it met WM_QUIT (posted again).
bool PumpMessages();
// The per-message part of every loop.
void PreTranslateAndDispatch(MSG* msg);
// The pre-translate chain; true when an object consumed the message.
bool PreTranslateChain(MSG* msg);

// Whether a message re-arms the idle update; remembers the last mouse move.
class KIdleTracker {
public:
    bool Rearms(const MSG& msg);

private:
    UINT m_lastMouseMessage = 0;
    POINT m_lastMousePoint{};
};

// The main window object of this thread (frames store themselves here).
KWindow*& MainWindowObject();
HACCEL GetAppAccelerators();
