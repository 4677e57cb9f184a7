#pragma once
// The object through which update handlers enable, check or rename a menu
// item, a toolbar button or a dialog control.
#include "framework/KWin32.h"

#include <cstdint>
#include <vector>

class KWindow;

class KCmdUI {
public:
    virtual ~KCmdUI() = default;

    virtual void Enable(bool on);
    virtual void SetCheck(int state);
    virtual void SetRadio(bool on);
    virtual void SetText(const wchar_t* text);

    // Runs the target's update handlers for the id; with disableIfNoHandler an
    // item whose enable state no handler changed is enabled exactly when an
    // update handler exists for it.
    bool DoUpdate(KWindow* target, bool disableIfNoHandler);

    uint32_t id = 0;
    uint32_t index = 0;
    HMENU menu = nullptr;      // null for a window
    HMENU subMenu = nullptr;   // the item opens a submenu
    KWindow* other = nullptr;  // the control, or for a toolbar the bar itself
    bool enableChanged = false;
    bool continueRouting = false;
    uint32_t indexMax = 0;
    HMENU parentMenu = nullptr;
};

// The bits of the radio dot for a one-bit bitmap of width x height pixels
// (each at most 32): rows of whole 16-bit words stored high byte first, every
// bit set except the dot's. Empty for a size out of range.
std::vector<uint8_t> RadioDotBits(int width, int height);
// The shared radio-dot bitmap of the menu check-mark size, made once and
// freed at exit (the system's own dot when it cannot be made).
HBITMAP RadioDotBitmap();

// A probe: records what an update handler asks for and changes nothing.
class KTestCmdUI : public KCmdUI {
public:
    void Enable(bool on) override {
        enabled = on;
        enableChanged = true;
    }
    void SetCheck(int) override {}
    void SetRadio(bool) override {}
    void SetText(const wchar_t*) override {}

    bool enabled = true;
};
