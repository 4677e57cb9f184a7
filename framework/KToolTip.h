#pragma once
// One standard tool-tip window that a dialog owns, with controls or
// rectangles of its windows registered as tools with their texts. The
// tool-tip subclasses each tool window, so it sees the mouse on its own.
#include "framework/KWin32.h"

class KToolTip {
public:
    KToolTip() = default;
    // The window goes with the object unless its owner took it first.
    ~KToolTip() { Destroy(); }
    KToolTip(const KToolTip&) = delete;
    KToolTip& operator=(const KToolTip&) = delete;

    bool Create(HWND parent, DWORD style);
    // Always true.
    bool Destroy();
    // id 0 makes the whole window the tool (found by its handle, under its
    // parent); any other id a rectangle of the window (none: an empty one).
    // The answer of TTM_ADDTOOLW: non-zero when the tool was added.
    int AddTool(HWND window, const wchar_t* text, const RECT* rect, UINT id);
    void UpdateTipText(const wchar_t* text, HWND window, UINT id);

    HWND Window() const { return m_toolTip; }

private:
    HWND m_toolTip = nullptr;
};
