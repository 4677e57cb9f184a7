#pragma once
// A captioned dialog with a text, a progress bar and a Cancel button, shown
// in front of a disabled owner while a long operation runs on the
// user-interface thread and calls CheckCancel between its steps.
//
// Invariants:
//  1. The object lives on the stack of the operation; Window() is null
//     exactly when no dialog exists (the dialog procedure clears it when the
//     window goes, whoever destroys it).
//  2. The Cancel button, Esc and a quit message always end the dialog; they
//     count as a cancel only while cancelling is enabled.
//  3. CheckCancel costs one PeekMessageW when nothing waits.
//  4. A quit message seen while pumping stays posted for the main loop.
#include "framework/KWin32.h"

struct KModalOwnerState;

class KProgressDlg {
public:
    static constexpr int kTextId = 11;
    static constexpr int kBarId = 12;
    static constexpr int kCancelId = 10;

    KProgressDlg() = default;
    ~KProgressDlg() { Destroy(); }
    KProgressDlg(const KProgressDlg&) = delete;
    KProgressDlg& operator=(const KProgressDlg&) = delete;

    // textLines lines of text, widthPixels wide; false when the dialog could
    // not be made (the owner is then enabled again).
    bool Create(const wchar_t* caption, bool cancelable, int textLines, int widthPixels);
    bool Destroy();

    void EnableCancel(bool enable);
    // printf-style, cut to 511 characters; nothing without a dialog.
    void SetText(const wchar_t* format, ...);
    void SetRange(int low, int high);
    void GetRange(int* low, int* high) const;
    // Each returns the previous position.
    int SetPos(int position);
    int OffsetPos(int delta);
    int StepIt();
    bool CheckCancel();

    HWND Window() const { return m_dialog; }
    bool IsCancelEnabled() const { return m_cancelEnabled != 0; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Layout(int textLines, int widthPixels);
    void Cancel();
    LRESULT SendToBar(UINT msg, WPARAM wParam, LPARAM lParam) const;

    HWND m_dialog = nullptr;
    short m_cancelEnabled = 0;
    short m_cancelled = 0;
    KModalOwnerState* m_ownerState = nullptr;
};
