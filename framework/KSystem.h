#pragma once
// Helpers through which the system talks to Windows about the process itself.
#include "framework/KWin32.h"

// The module that holds this code (the program itself: the framework is
// linked statically), found once and cached.
HINSTANCE GetInstanceHandle();
