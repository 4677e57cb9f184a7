#pragma once
// A speech-balloon popup whose tail points at a control, for input checks
// that failed ("请输入宗谱口令！").
//
// Invariants:
// 1. At most one balloon exists in the process; Show replaces the one shown.
// 2. The balloon never takes activation or the keyboard focus.
// 3. Whatever closes it (a key, a click, a scroll, a menu, an activation
//    change, its timer, Close), its WM_DESTROY removes the thread's hooks and
//    the timer and gives the focus to the control it pointed at.
#include "framework/KWin32.h"

class KBalloonTip {
public:
    KBalloonTip() = delete;

    // Shows the balloon with its tail at `at` (screen coordinates) or, when
    // null, at the centre of the target's window rectangle. seconds > 0 closes
    // it after that time. Nothing happens for a null target or an empty text.
    static void Show(HWND target, const wchar_t* text, int seconds, const POINT* at = nullptr);

    // Destroys the balloon when one is shown.
    static void Close();

    // The balloon shown now (null when none) and the control it points at.
    static HWND Window();
    static HWND Target();
    // The text of the balloon shown now ("" when none).
    static const wchar_t* Text();

    // The window class of the balloon.
    static constexpr const wchar_t* kClassName = L"QZVLIB_BALLOONMSG_TIP_CLASS";
};
