#pragma once
// A probe that the splitter bar's procedure calls first with every message it
// gets, inside the guard of its entry from the system. Tests set it to make a
// failure happen where the system calls in; nothing else sets it.
#include "framework/KWin32.h"

using SplitterMessageProbe = void (*)(HWND bar, UINT msg);

// Returns the previous probe; null removes it.
SplitterMessageProbe SetSplitterMessageProbe(SplitterMessageProbe probe);
