#pragma once
// A small frameless box with a line of text and an endlessly sweeping bar,
// shown in front of a disabled owner while work that cannot tell how far it
// has got runs on the user-interface thread.
//
// Invariants:
//  1. The object lives on the stack of the operation; it is not a framework
//     dialog object. Window() is null exactly when no box is shown.
//  2. While a box is shown its owner (and the owner's top-level root) is
//     disabled; Close gives them back before the box goes.
//  3. IsCancelled costs one PeekMessageW when nothing waits; it dispatches
//     what waits, so the screen repaints and the Cancel button works.
//  4. A quit message seen while pumping ends the box, counts as a cancel only
//     when cancelling is allowed, and stays posted for the main loop.
#include "framework/KWin32.h"

#include <cstdint>

struct KModalOwnerState;

class KBusyWnd {
public:
    static constexpr int kBarId = 12;
    static constexpr int kTextId = 101;
    static constexpr int kCancelId = IDCANCEL;
    static constexpr UINT_PTR kBarTimerId = 1500;
    static constexpr UINT kBarTimerMs = 16;

    KBusyWnd() = default;
    ~KBusyWnd() { Close(); }
    KBusyWnd(const KBusyWnd&) = delete;
    KBusyWnd& operator=(const KBusyWnd&) = delete;

    // Closes a shown box first.
    void Show(bool allowCancel, const wchar_t* text);
    // False when no box is shown; otherwise the result of DestroyWindow.
    bool Close();
    // printf-style, cut to 511 characters; false when no box is shown.
    bool SetText(const wchar_t* format, ...);
    void Pump();
    bool IsCancelled();

    HWND Window() const { return m_dialog; }
    // Where the sweeping glow is now, 0 to 100; -1 without a box.
    int BarPosition() const;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Layout(HWND hwnd);

    HWND m_dialog = nullptr;
    short m_cancelled = 0;
    short m_cancelAllowed = 0;
    KModalOwnerState* m_ownerState = nullptr;
};

// The bar's animation word: position (0 to 100) in the high 16 bits, direction
// (0 rising, 1 falling) in the low 16 bits. Returns the word one tick later:
// the position runs 0, 1, ..., 100, 99, ..., 0, 1, ...
uint32_t NextBusyBarState(uint32_t state);
