#pragma once
// The input filters of the entry program's text boxes: the data-entry
// library's filters, and a text set into a filtered control (by the program
// or by anyone sending WM_SETTEXT) passes the same whole-text filter as a
// paste under the control's flags.
#include "entry/InputFilter.h"
#include "framework/KWin32.h"

void InstallEntryEditFilter(HWND edit, InputFilterFlags flags);
void InstallEntryRichEditFilter(HWND richEdit, InputFilterFlags flags);
// Check boxes 2158 and 2159: toggle bits of the rich edit's filter.
void ToggleEntryFilterBits(HWND richEdit, InputFilterFlags bits);
