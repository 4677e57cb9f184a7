#pragma once
// Turns a static control into a view of a picture: a picture resource,
// picture bytes in memory, or a DIB the caller owns; stretched over the whole
// control, or shrunk to fit (never enlarged) and centred on a background.
// A control has at most one picture: a new one replaces the record of the
// old, whose DIB is freed when the control owned it.
#include "framework/KWin32.h"

bool SetPictureFromResource(HWND control, const wchar_t* resourceType, UINT resourceId, bool stretch,
                            COLORREF background);
bool SetPictureFromMemory(HWND control, const void* bytes, int length, bool stretch, COLORREF background);
// The caller keeps the DIB alive while it is shown.
bool SetPictureDib(HWND control, const BITMAPINFO* dib, const void* bits, bool stretch, COLORREF background);

// Where a picture of w x h pixels is drawn in a control of cw x ch pixels.
RECT PictureDestination(int w, int h, int cw, int ch, bool stretch);
