#pragma once
// The entry program: no main window and no command line, a chain of modal
// dialogs on one thread (the start dialog, then one entry dialog for the rest
// of the run).
#include "framework/KWin32.h"

// The program entry; 0 in every case.
int RunDataEntryProgram(HINSTANCE instance);
