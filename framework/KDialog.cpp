/*
 * Creates dialogs from templates, modeless or modal, and runs the modal message loop for them.
 * KDialog and KIndirectDialog share the helpers here: RunModal disables the owner, creates the
 * window and starts the loop, while EndModalRun stores the result and clears the flag that keeps
 * the loop going. The two sides communicate only through KModalState, so a dialog can be ended
 * from its own initialisation, before a loop exists. An object is bound to its window while that
 * window is being created, so its handlers already receive the early messages.
 */
#include "framework/KDialog.h"

#include "framework/KMessageLoop.h"
#include "framework/KSystem.h"
#include "framework/KThreadState.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/FrameHelpers.h"
#include "framework/detail/WindowState.h"

namespace {

constexpr UINT kCaretTimer = 0x118;
constexpr UINT kHideFlags = SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;

HINSTANCE ProgramModule() { return GetInstanceHandle(); }

// Steps shared by both modal entries around creation and the loop.
template <class Dialog, class Make>
int RunModal(Dialog& dialog, KModalState& modal, bool hideAfterLoop, Make make) {
    HWND disabledTop = nullptr;
    HWND owner = FindModalOwner(nullptr, &disabledTop);
    bool disabledOwner = false;
    // Only an owner found enabled is disabled here and enabled again later. An owner that an outer
    // dialog has already disabled stays disabled when this one ends.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    // Set before creation, because EndDialog may run inside WM_INITDIALOG: it needs kModalContinue
    // to recognise a modal run, and its code must not be overwritten afterwards. If creation
    // fails, -1 remains as the result.
    modal.result = -1;
    modal.flags = kModalContinue;
    if (make(owner) && (modal.flags & kModalContinue)) {
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog.Hwnd(), GWL_STYLE));
        // 4 delays showing the dialog until the loop finds the queue empty; 1 turns off
        // WM_ENTERIDLE. A template with DS_NOIDLEMSG therefore passes 5, others 4.
        dialog.RunModalLoop(((style & DS_NOIDLEMSG) ? 1 : 0) | 4);
    }
    modal.flags = 0;
    HWND hwnd = dialog.Hwnd();
    if (hideAfterLoop && hwnd) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, kHideFlags);
    // The owner is enabled before the dialog is destroyed. If it were still disabled at that
    // moment, Windows would activate some other window, possibly one of another program.
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    if (owner && hwnd && ::GetActiveWindow() == hwnd) ::SetActiveWindow(owner);
    dialog.DestroyWindow();
    // This window may have been destroyed while the dialog was up, so it is tested first.
    if (disabledTop && ::IsWindow(disabledTop)) ::EnableWindow(disabledTop, TRUE);
    return modal.result;
}

// Ends a modal run with `code`: the loop sees kModalContinue cleared and leaves
// at its next message; ended before the loop began, the dialog must never show.
// False when no modal run is under way: a modeless dialog, which the caller
// ends by destroying it.
bool EndModalRun(HWND dialog, int code, KModalState& modal) {
    if (!(modal.flags & (kModalContinue | kModalRunning))) return false;
    modal.result = code;
    if (modal.flags & kModalContinue) {
        modal.flags &= ~kModalContinue;
        // Example: EndDialog(7) during initialisation finds only kModalContinue set. The result
        // becomes 7, the flags become 0 and RunModal skips the loop and returns 7. With the loop
        // running, kModalRunning stays set, and the posted WM_NULL wakes GetMessage so that the
        // loop notices.
        if (!(modal.flags & kModalRunning)) modal.endedBeforeShown = true;
        ::PostMessageW(dialog, WM_NULL, 0, 0);
    }
    return true;
}

// Makes a dialog window bound to `object` from its creation on.
bool CreateBoundDialog(KWindowBase* object, const DLGTEMPLATE* dialogTemplate, HWND parent, DLGPROC procedure,
                       LPARAM initParam) {
    HookWindowCreate(object, true);
    HWND hwnd = ::CreateDialogIndirectParamW(ProgramModule(), dialogTemplate, parent, procedure, initParam);
    // The hook unhooks itself once it has bound the object; a failed creation leaves it armed.
    KWndThreadState& state = kwin::detail::WndState();
    if (state.pendingObject == object) {
        state.pendingObject = nullptr;
        UnhookWindowCreate();
    }
    return hwnd && object->Hwnd() == hwnd;
}

// The pointer refers to resource data of the loaded module, so callers do not free it. Null when
// the template is absent or cannot be loaded.
const DLGTEMPLATE* LoadDialogTemplate(const wchar_t* name) {
    HRSRC info = ::FindResourceW(ProgramModule(), name, reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!info) return nullptr;
    HGLOBAL loaded = ::LoadResource(ProgramModule(), info);
    if (!loaded) return nullptr;
    return static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
}

// The dialog manager shows a dialog made visible after WM_INITDIALOG; a dialog
// ended there must never appear, so its show is taken back before it happens.
void SuppressShow(LPARAM lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    pos->flags &= ~SWP_SHOWWINDOW;
}

INT_PTR CALLBACK IndirectDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_ACTIVATE) SetActiveDialog(LOWORD(wParam) != WA_INACTIVE ? hwnd : nullptr);
    return 0;
}

bool IsMultiLineEdit(HWND hwnd) {
    return IsWindowClass(hwnd, L"edit") && (::GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_MULTILINE);
}

// Esc in a multi-line edit would be swallowed by the edit: it cancels the
// dialog when Cancel is absent or enabled.
bool HandleEscapeInMultiLineEdit(HWND dialog, const MSG* msg) {
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_ESCAPE && msg->wParam != VK_CANCEL)) return false;
    if (!IsMultiLineEdit(msg->hwnd)) return false;
    HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
    // The key counts as handled even when Cancel is disabled and nothing is sent, so the edit
    // never sees it.
    if (!cancel || ::IsWindowEnabled(cancel)) ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
}

}  // namespace

// Dispatches messages until kModalContinue is cleared or the window is gone. The dialog appears
// once the queue first runs empty, so what initialisation posted is handled before it is seen.
int RunDialogLoop(HWND dialog, int flags, KModalState& modal) {
    int& modalFlags = modal.flags;
    bool showPending = (flags & 4) && !::IsWindowVisible(dialog);
    HWND parent = ::GetParent(dialog);
    modalFlags |= kModalContinue | kModalRunning;
    KIdleTracker idle;
    bool idlePending = true;
    auto show = [&] {
        if (!showPending) return;
        showPending = false;
        ::ShowWindow(dialog, SW_SHOWNORMAL);
        ::UpdateWindow(dialog);
    };
    for (;;) {
        MSG peek;
        if (idlePending && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            show();
            if (!(flags & 1) && parent)
                ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            // The parent gets one WM_ENTERIDLE per idle period; another follows only after a
            // message that idle.Rearms accepts.
            idlePending = false;
        }
        do {
            MSG* msg = kwin::detail::CurrentMessage();
            if (!::GetMessageW(msg, nullptr, 0, 0)) {
                // Keep the code: the outer loop ends the program with it.
                ::PostQuitMessage(static_cast<int>(msg->wParam));
                modalFlags = 0;
                return -1;
            }
            // Dispatching may run a nested modal loop, which also fetches into CurrentMessage().
            // The tests below need the message as it was fetched here.
            MSG copy = *msg;
            if (copy.message != kMsgKickIdle) PreTranslateAndDispatch(&copy);
            // These two messages show the dialog at once, without waiting for an empty queue.
            if (copy.message == kCaretTimer || copy.message == WM_SYSKEYDOWN) show();
            // Checked after each message, since any handler may have ended or destroyed the
            // dialog. Destruction without EndDialog leaves modal.result as it was.
            if (!(modalFlags & kModalContinue) || !::IsWindow(dialog)) {
                modalFlags &= ~(kModalContinue | kModalRunning);
                return modal.result;
            }
            if (idle.Rearms(copy)) idlePending = true;
        } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

INT_PTR CALLBACK KDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT {
        if (msg == WM_ACTIVATE) {
            SetActiveDialog(wParam != 0 ? hwnd : nullptr);
            return 0;
        }
        if (msg == WM_INITDIALOG) {
            auto* dialog = static_cast<KDialog*>(KWindow::FromHandle(hwnd));
            // Returning 1 lets the dialog manager set the default focus.
            return dialog ? dialog->OnInitDialog(lParam) : 1;
        }
        return 0;
    });
}

K_BEGIN_MESSAGE_MAP(KDialog, KWindow)
    K_ON_COMMAND(IDOK, OnOKCommand)
    K_ON_COMMAND(IDCANCEL, OnCancelCommand)
K_END_MESSAGE_MAP()

KDialog::~KDialog() {
    // The window must not outlive its object. Overrides in derived classes are already out of
    // reach here, so they do not see the messages of this destruction.
    HWND hwnd = Hwnd();
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

bool KDialog::Create(const wchar_t* templateName, HWND parent, LPARAM initParam) {
    const DLGTEMPLATE* t = LoadDialogTemplate(templateName);
    return t && CreateIndirect(t, parent, initParam);
}

bool KDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM initParam) {
    if (Hwnd() || !dialogTemplate) return false;
    // Clears what an earlier run of the same object left; otherwise the new window would never be
    // shown.
    m_modal.endedBeforeShown = false;
    return CreateBoundDialog(this, dialogTemplate, parent, &KDialogProc, initParam);
}

int KDialog::DoModal(const wchar_t* templateName, LPARAM initParam) {
    const DLGTEMPLATE* t = LoadDialogTemplate(templateName);
    if (!t) return -1;
    return DoModalIndirect(t, initParam);
}

int KDialog::DoModalIndirect(const DLGTEMPLATE* dialogTemplate, LPARAM initParam) {
    if (!dialogTemplate || Hwnd()) return -1;
    // No hiding after the loop: KDialog::EndDialog hides the window itself.
    return RunModal(*this, m_modal, false,
                    [&](HWND owner) { return CreateIndirect(dialogTemplate, owner, initParam); });
}

void KDialog::EndDialog(int code) {
    if (!EndModalRun(Hwnd(), code, m_modal)) {
        DestroyWindow();
        return;
    }
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0, kHideFlags);
}

bool KDialog::PreTranslateMessage(MSG* msg) {
    KWindow::PreTranslateMessage(msg);
    if (HandleEscapeInMultiLineEdit(Hwnd(), msg)) return true;
    if (kwin::detail::IsKeyboardMessage(msg->message) ||
        (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MBUTTONDBLCLK))
        return ::IsDialogMessageW(Hwnd(), msg) != FALSE;
    return false;
}

LRESULT KDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_WINDOWPOSCHANGING && m_modal.endedBeforeShown) SuppressShow(lParam);
    return KWindow::WindowProc(msg, wParam, lParam);
}

KIndirectDialog::~KIndirectDialog() {
    HWND hwnd = Hwnd();
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

bool KIndirectDialog::Create(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM initParam) {
    if (Hwnd() || !dialogTemplate) return false;
    m_modal.endedBeforeShown = false;
    return CreateBoundDialog(this, dialogTemplate, parent, &IndirectDialogProc, initParam);
}

int KIndirectDialog::DoModal(const DLGTEMPLATE* dialogTemplate, LPARAM initParam) {
    if (!dialogTemplate || Hwnd()) return -1;
    return RunModal(*this, m_modal, true, [&](HWND owner) { return Create(dialogTemplate, owner, initParam); });
}

void KIndirectDialog::EndDialog(int code) {
    // Hidden by the modal run once its loop has left, not here.
    if (!EndModalRun(Hwnd(), code, m_modal)) DestroyWindow();
}

bool KIndirectDialog::PreTranslateMessage(MSG* msg) {
    if (HandleEscapeInMultiLineEdit(Hwnd(), msg)) return true;
    // The mouse range here includes WM_MOUSEWHEEL, whereas KDialog stops at WM_MBUTTONDBLCLK.
    if (kwin::detail::IsKeyboardMessage(msg->message) ||
        (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSEWHEEL))
        return ::IsDialogMessageW(Hwnd(), msg) != FALSE;
    return false;
}

LRESULT KIndirectDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog(lParam);
    case WM_WINDOWPOSCHANGING:
        if (m_modal.endedBeforeShown) SuppressShow(lParam);
        break;
    case WM_COMMAND:
        // Every command with a zero notification code ends here, not just OK and Cancel. A derived
        // class must handle its own buttons before passing the message on.
        if (HIWORD(wParam) == 0) {
            if (LOWORD(wParam) == IDOK) OnOK();
            if (LOWORD(wParam) == IDCANCEL) OnCancel();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(msg, wParam, lParam);
}
