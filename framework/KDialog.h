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

class KDialog : public KWindow {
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
    // flags bit 0: no WM_ENTERIDLE; bit 2: show the dialog when the queue first runs empty.
    int RunModalLoop(int flags);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual bool OnInitDialog();
    virtual bool OnInitDialog(LPARAM initParam);
    virtual void OnOK();
    virtual void OnCancel();

    int ModalFlags() const { return m_modal.flags; }

private:
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }

    KModalState m_modal;
};

// A lighter dialog without message maps, from an in-memory template.
class KIndirectDialog : public KWindowBase {
public:
    KIndirectDialog() = default;
    ~KIndirectDialog() override;

    bool Create(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM initParam = 0);
    int DoModal(const DLGTEMPLATE* dialogTemplate, LPARAM initParam = 0);
    void EndDialog(int code);
    int RunModalLoop(int flags);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual bool OnInitDialog();
    virtual bool OnInitDialog(LPARAM initParam);
    virtual void OnOK();
    virtual void OnCancel();

    int ModalFlags() const { return m_modal.flags; }

private:
    KModalState m_modal;
};

// The dialog procedure Windows calls for every KDialog.
INT_PTR CALLBACK KDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
