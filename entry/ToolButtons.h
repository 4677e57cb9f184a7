#pragma once
// The tool buttons of the entry windows (the member tree's and the entry
// program's tree form): small icon buttons with tips.
#include "framework/KToolTip.h"
#include "framework/KWin32.h"

#include <vector>

// Gives the button its 16 x 16 icon, loaded from the program's module (where
// the programs put the libraries' pictures together with their own), makes it
// an icon button and registers its tip with tips. The icon is kept in icons,
// for the window to destroy when it goes; an icon of icons that the button
// showed before is destroyed at once. Without the icon resource the button
// keeps its text and still gets its tip; a null button gets nothing.
void SetToolButton(HWND button, int iconId, const wchar_t* tip, KToolTip& tips, std::vector<HICON>& icons);
