#pragma once
// The sweeping bar of KBusyWnd on a static control of any dialog.
#include "framework/KWin32.h"

// Subclasses the control and animates it with its own timer (KBusyWnd's bar
// timer id and period); false when the control cannot be subclassed.
bool AttachBusyBar(HWND control);
