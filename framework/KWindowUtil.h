#pragma once
// Small functions over Win32 windows used across the framework and the programs.
#include "framework/KString.h"
#include "framework/KWin32.h"

// The window's class name (its first 31 characters) equals className, ignoring case.
bool IsWindowClass(HWND hwnd, const wchar_t* className);
// A combo box whose low four style bits equal comboStyle.
bool IsComboBoxOfStyle(HWND hwnd, DWORD comboStyle);
// The first visible child in z-order with an id other than 0xFFFF whose window
// rectangle holds the point (hwnd's client coordinates); null when none.
HWND ChildWindowFromPoint(HWND hwnd, int x, int y);

// False when the clipboard holds no UTF-16 text or cannot be opened.
bool GetClipboardText(KString& out);
// A null or empty text empties the clipboard.
bool SetClipboardText(const wchar_t* text);

// False when the style would not change; swpFlags, when not 0, also refreshes the frame.
bool ModifyWindowStyle(HWND hwnd, DWORD remove, DWORD add, UINT swpFlags);

// True at once when the class already exists in the program module.
bool RegisterWindowClass(const wchar_t* name, WNDPROC wndProc, int wndExtra, UINT style, HBRUSH background, HICON icon,
                         HICON smallIcon, const wchar_t* menuName);

HFONT GetWindowFont(HWND hwnd);

// A child is centred in its parent's client area; a top-level window on its
// visible, not minimised owner, else on its monitor's work area; always kept
// inside the area.
void CenterWindow(HWND hwnd);

bool GetMonitorInfoForWindow(HWND hwnd, DWORD flags, MONITORINFO* info);

// out = the window's text; true when it is not empty.
bool GetWindowTextString(HWND hwnd, KString& out);
