/*
 * Runs dialogs from resources and from templates in memory and checks their return codes, their
 * visibility and the state of the owner window. A test puts its steps into the hooks of a
 * ScriptedDialog before starting it, since DoModal returns when the dialog has already ended.
 * Steps that need the running modal loop are posted or put on a timer from the init hook. The
 * fixture supplies the frame that acts as owner.
 */
#include "framework/KDialog.h"
#include "framework/KDlgTemplate.h"
#include "framework/KThreadState.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr UINT kTestDialog = 100;
constexpr int kNotes = 1001;
constexpr UINT kAct = WM_APP + 50;
constexpr UINT_PTR kCheckTimer = 5;

// Dialog whose behaviour is supplied by each test through three optional hooks, and which notes
// what can be seen while its window exists. The notes are plain members, so they can be read after
// DoModal has destroyed the window.
class ScriptedDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    bool OnInitDialog(LPARAM initParam) override {
        this->initParam = initParam;
        // Relies on the window handle being attached before this call. The value is sampled here
        // because the owner is enabled again by the time DoModal returns.
        ownerDisabledDuringInit = owner() && !::IsWindowEnabled(owner());
        if (onInit) return onInit(*this);
        return true;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Looks at visibility on each message, and the check below also catches the change that
        // shows the window, so even a short flash is noted.
        if (Hwnd() && ::IsWindowVisible(Hwnd())) everVisible = true;
        if (msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
            everVisible = true;
        return KDialog::WindowProc(msg, wParam, lParam);
    }
    LRESULT OnAct(WPARAM, LPARAM) {
        if (onAct) onAct(*this);
        return 0;
    }
    void OnTimer(WPARAM id) {
        // Other timer ids are ignored. The check timer is killed before the hook runs, so the hook
        // runs once even if it pumps messages.
        if (id != kCheckTimer) return;
        ::KillTimer(Hwnd(), kCheckTimer);
        visibleAtTimer = ::IsWindowVisible(Hwnd()) != FALSE;
        if (onTimer) onTimer(*this);
    }
    // Sampled while the window still has an owner. Enabling the owner before the dialog is
    // destroyed lets activation return to it instead of to another program's window.
    void OnDestroy() { ownerEnabledAtDestroy = owner() && ::IsWindowEnabled(owner()); }
    HWND owner() const { return ::GetWindow(Hwnd(), GW_OWNER); }

    std::function<bool(ScriptedDialog&)> onInit;
    std::function<void(ScriptedDialog&)> onAct;
    std::function<void(ScriptedDialog&)> onTimer;
    LPARAM initParam = 0;
    bool ownerDisabledDuringInit = false;
    bool ownerEnabledAtDestroy = false;
    bool everVisible = false;
    bool visibleAtTimer = false;
};

K_BEGIN_MESSAGE_MAP(ScriptedDialog, KDialog)
    K_ON_MESSAGE(kAct, OnAct)
    K_ON_WM_TIMER(OnTimer)
    K_ON_WM_DESTROY(OnDestroy)
K_END_MESSAGE_MAP()

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uitest::CreateTopLevel(frame, L"owner frame", 500, 360, true));
        uitest::DrainQueue();
    }
    KWindow frame;
    // Declared after frame and therefore destroyed before it, so the scope does not outlive the
    // window object it points to.
    uitest::MainWindowScope scope{&frame};
};

TEST_F(Dialogs, ModalFromAResourceDisablesItsOwnerShowsWhenIdleAndIsCentred) {
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) {
        ::SetTimer(d.Hwnd(), kCheckTimer, 60, nullptr);
        return true;
    };
    // Filled in by the timer hook, because the dialog has no window left to measure after DoModal.
    RECT dialogRect{};
    dialog.onTimer = [&](ScriptedDialog& d) {
        ::GetWindowRect(d.Hwnd(), &dialogRect);
        ::SendMessageW(::GetDlgItem(d.Hwnd(), IDOK), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.DoModal(kTestDialog, 1234), IDOK);
    EXPECT_EQ(dialog.initParam, 1234);
    EXPECT_TRUE(dialog.ownerDisabledDuringInit);
    EXPECT_TRUE(dialog.visibleAtTimer);
    EXPECT_TRUE(dialog.ownerEnabledAtDestroy);
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
    EXPECT_EQ(dialog.Hwnd(), nullptr);  // the window lives only inside DoModal
    RECT owner{};
    ::GetWindowRect(frame.Hwnd(), &owner);
    // One pixel of tolerance allows for the halving of odd sums.
    EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

TEST_F(Dialogs, ModalFromATemplateInMemoryReturnsItsEndDialogCode) {
    KDlgTemplate t(L"内存模板", 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 160, 80);
    t.AddControlByClassName(L"Edit", L"张三", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 8, 8, 140, 12, 300);
    t.AddControl(KDlgTemplate::kButton, L"确定", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 50, 56, 50, 14, IDOK);
    ScriptedDialog dialog;
    wchar_t text[16] = {};
    // The work is posted, not done here, so that EndDialog is called from within the modal loop.
    dialog.onInit = [](ScriptedDialog& d) {
        ::PostMessageW(d.Hwnd(), kAct, 0, 0);
        return true;
    };
    dialog.onAct = [&](ScriptedDialog& d) {
        ::GetDlgItemTextW(d.Hwnd(), 300, text, 16);
        // The text is read first, while the edit control is sure to exist.
        d.EndDialog(42);
    };
    EXPECT_EQ(dialog.DoModalIndirect(t.Template()), 42);
    EXPECT_STREQ(text, L"张三");
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
}

TEST_F(Dialogs, EndDialogDuringInitialisationNeverShowsTheDialog) {
    // The template asks for WS_VISIBLE, so the framework itself has to hold back the showing until
    // initialisation is over.
    KDlgTemplate t(L"visible", 0, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME, 0, 0, 100, 50);
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) {
        d.EndDialog(7);
        return true;
    };
    EXPECT_EQ(dialog.DoModalIndirect(t.Template()), 7);
    EXPECT_FALSE(dialog.everVisible);
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
}

TEST_F(Dialogs, AMissingResourceReturnsMinusOneAndShowsNothing) {
    ScriptedDialog dialog;
    bool initialised = false;
    // The assignment is intended: it records the call and also returns true.
    dialog.onInit = [&](ScriptedDialog&) { return initialised = true; };
    EXPECT_EQ(dialog.DoModal(0x7A7A), -1);
    EXPECT_FALSE(initialised);
    // The modeless path must fail as well, and the owner must not be left disabled by either
    // attempt.
    EXPECT_FALSE(dialog.Create(0x7A7A, frame.Hwnd()));
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
    EXPECT_EQ(dialog.DoModalIndirect(nullptr), -1);
}

TEST_F(Dialogs, QuitDuringAModalLoopReturnsMinusOneAndPostsTheQuitAgain) {
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog&) {
        ::PostQuitMessage(5);
        return true;
    };
    // The quit message ends the inner loop. It has to be posted again with its exit code, or the
    // loop outside would run on.
    EXPECT_EQ(dialog.DoModal(kTestDialog), -1);
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
    MSG msg{};
    // PM_REMOVE also takes the quit out of the queue, where it would end the loops of later tests.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Dialogs, EscapeInAMultiLineEditCancelsWhenCancelIsEnabled) {
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) {
        ::PostMessageW(::GetDlgItem(d.Hwnd(), kNotes), WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    };
    // The key is posted to the edit, so it travels through the modal loop like a typed one.
    EXPECT_EQ(dialog.DoModal(kTestDialog), IDCANCEL);
}

TEST_F(Dialogs, EscapeInAMultiLineEditDoesNothingWhenCancelIsDisabled) {
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) {
        ::EnableWindow(::GetDlgItem(d.Hwnd(), IDCANCEL), FALSE);
        ::PostMessageW(::GetDlgItem(d.Hwnd(), kNotes), WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageW(d.Hwnd(), kAct, 0, 0);
        return true;
    };
    // This message is queued behind the Escape. Had the Escape closed the dialog, the result would
    // be IDCANCEL and not 55.
    dialog.onAct = [](ScriptedDialog& d) { d.EndDialog(55); };
    EXPECT_EQ(dialog.DoModal(kTestDialog), 55);
}

TEST_F(Dialogs, ModelessDialogIsDestroyedByEndDialogAndRecordsActivation) {
    ScriptedDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog, frame.Hwnd()));
    // Kept in a local because Hwnd() is null once the dialog is gone.
    HWND hwnd = dialog.Hwnd();
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetActiveWindow(hwnd);
    uitest::DrainQueue();
    EXPECT_EQ(GetActiveDialog(), hwnd);
    EXPECT_EQ(dialog.ModalFlags(), 0);
    dialog.EndDialog(IDOK);
    // No messages are pumped in between, so EndDialog must destroy a modeless dialog before it
    // returns.
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(dialog.Hwnd(), nullptr);
    EXPECT_NE(GetActiveDialog(), hwnd);
}

// Works through virtual overrides alone, with no message map of its own. It either ends during
// initialisation or posts itself an OK command, which has to arrive at OnOK.
class PlainDialog : public KIndirectDialog {
public:
    bool OnInitDialog(LPARAM) override {
        if (endAtOnce) {
            EndDialog(9);
            return true;
        }
        ::PostMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return true;
    }
    void OnOK() override {
        okSeen = true;
        KIndirectDialog::OnOK();
    }
    bool endAtOnce = false;
    bool okSeen = false;
};

TEST_F(Dialogs, IndirectDialogRunsWithoutMaps) {
    KDlgTemplate t(L"plain", 0, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 50);
    t.AddControl(KDlgTemplate::kButton, L"OK", WS_CHILD | WS_VISIBLE, 0, 10, 10, 40, 14, IDOK);
    PlainDialog dialog;
    EXPECT_EQ(dialog.DoModal(t.Template()), IDOK);
    EXPECT_TRUE(dialog.okSeen);
    EXPECT_TRUE(::IsWindowEnabled(frame.Hwnd()));
    PlainDialog early;
    early.endAtOnce = true;
    // The same template is used a second time, so the first run must leave it intact. Ending
    // during initialisation still hands back the code 9.
    EXPECT_EQ(early.DoModal(t.Template()), 9);
    EXPECT_EQ(early.DoModal(nullptr), -1);
}

}  // namespace
