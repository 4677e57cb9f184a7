#pragma once
// Dialogs from dialog-template resources or in-memory templates, modal or
// modeless, on the framework's own modal loop.
//
// Modal protocol (both dialog classes):
//  1. The owner is the modal owner of the moment; it is disabled while the
//     dialog runs and enabled again before the dialog window is destroyed, so
//     activation returns to it.
//  2. `kModalContinue` is set before the window is made; EndDialog clears it.
//     When EndDialog runs inside OnInitDialog no loop runs and the dialog is
//     never shown.
//  3. A dialog made hidden is shown at the first idle moment (or at once when
//     the caret timer fires or a key is pressed with Alt).
//  4. WM_QUIT ends the loop with -1 and is posted again for the outer loop; a
//     dialog window destroyed from outside ends it too.
#include "framework/KWindow.h"

#include <cstdint>

inline constexpr int kModalContinue = 0x10;
inline constexpr int kModalRunning = 0x08;

// A dialog's part in the modal protocol: its kModal* flags, the code it ends
// with, and whether it ended before its window was ever shown.
struct KModalState {
    int flags = 0;
    int result = -1;
    bool endedBeforeShown = false;
};

// The modal loop of a dialog window: the EndDialog code, or -1 when WM_QUIT
// ended it. flags bit 0: no WM_ENTERIDLE; bit 2: show the dialog when the
// queue first runs empty.
int RunDialogLoop(HWND dialog, int flags, KModalState& modal);

// The modal interface both dialog classes share: the loop, the state, and the
// default answers, OK and Cancel ending the dialog through Derived's EndDialog.
template <class Derived, class Window>
class KModalInterface : public Window {
public:
    int RunModalLoop(int flags) { return RunDialogLoop(this->Hwnd(), flags, m_modal); }

    virtual bool OnInitDialog() { return true; }
    virtual bool OnInitDialog(LPARAM) { return OnInitDialog(); }
    virtual void OnOK() { static_cast<Derived*>(this)->EndDialog(IDOK); }
    virtual void OnCancel() { static_cast<Derived*>(this)->EndDialog(IDCANCEL); }

    int ModalFlags() const { return m_modal.flags; }

protected:
    KModalState m_modal;
};

class KDialog : public KModalInterface<KDialog, KWindow> {
    K_DECLARE_MESSAGE_MAP()

public:
    KDialog() = default;
    ~KDialog() override;

    // Modeless.
    bool Create(const wchar_t* templateName, HWND parent, LPARAM initParam = 0);
    bool Create(UINT templateId, HWND parent, LPARAM initParam = 0) {
        return Create(MAKEINTRESOURCEW(templateId), parent, initParam);
    }
    bool CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM initParam = 0);

    // Modal: the EndDialog code; -1 for a missing resource or when WM_QUIT ended the loop.
    int DoModal(const wchar_t* templateName, LPARAM initParam = 0);
    int DoModal(UINT templateId, LPARAM initParam = 0) { return DoModal(MAKEINTRESOURCEW(templateId), initParam); }
    int DoModalIndirect(const DLGTEMPLATE* dialogTemplate, LPARAM initParam = 0);

    void EndDialog(int code);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
};

// A lighter dialog without message maps, from an in-memory template.
class KIndirectDialog : public KModalInterface<KIndirectDialog, KWindowBase> {
public:
    KIndirectDialog() = default;
    ~KIndirectDialog() override;

    bool Create(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM initParam = 0);
    int DoModal(const DLGTEMPLATE* dialogTemplate, LPARAM initParam = 0);
    void EndDialog(int code);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The dialog procedure Windows calls for every KDialog.
INT_PTR CALLBACK KDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
