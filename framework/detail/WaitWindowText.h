#pragma once
// What the busy window and the progress dialog share: their bounded text
// formatting and the measuring of their text area.
#include "framework/KWin32.h"

#include <cstdarg>

namespace kwin::detail {

constexpr int kWaitTextCapacity = 512;

// Formats into buffer (kWaitTextCapacity characters); a longer result is cut
// to kWaitTextCapacity - 1 characters, never refused.
void FormatWaitText(wchar_t* buffer, const wchar_t* format, va_list args);

// The rectangle DrawTextW gives `lines` lines of "M" from (x, y) in the
// window's own font.
RECT MeasureTextLines(HWND window, int lines, int x, int y);

// Moves and sizes a window so that its client area is cx by cy, without
// repainting.
void SizeClientArea(HWND window, int cx, int cy);

}  // namespace kwin::detail
