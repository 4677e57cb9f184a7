#pragma once
// A 2-pixel bar between two sibling windows that the user drags to share the
// space between them, side by side ("QZV_HSplitter") or one above the other
// ("QZV_VSplitter"). While dragging, a line drawn over the parent shows where
// the bar will go; the panes move once the button is released.
//
// Invariants:
//  1. The bar owns its record (kept in its window bytes) and frees it when its
//     window goes; the panes are borrowed.
//  2. The drag line is drawn with a NOT-XOR pen, so drawing it twice erases
//     it; it is on the parent exactly while a drag runs.
//  3. A drag keeps the bar within [start + 4, end - 6] of the shared area.
#include "framework/KWin32.h"

// area null means the parent's whole client area; percent is pane1's share.
// Null when the class or the window could not be made.
HWND CreateSplitterWindow(HWND parent, HWND pane1, HWND pane2, bool sideBySide, const RECT* area, int percent);
// Places the panes and the bar; a new area keeps the bar at the same
// proportion. False when the window is no splitter.
bool LayoutSplitterPanes(HWND bar, const RECT* newArea);
// The left or top edge of the bar in the parent's client coordinates (while
// dragging: where the drag line is); -1 when the window is no splitter.
double GetSplitterPosition(HWND bar);
