// System helpers and start-up services that need real windows.
#include "framework/KCommonControls.h"
#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"
#include "framework/KThreadState.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

namespace {

class Window {
public:
    Window(DWORD style, HWND parent = nullptr, const wchar_t* className = L"STATIC", int id = 0) {
        m_hwnd = ::CreateWindowExW(0, className, L"窗口", style, 10, 10, 300, 200, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    ~Window() {
        if (m_hwnd && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND Handle() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Lets a test load the rich-edit library as if for the first time, whatever
// other tests of the same process did, and puts the process's module back.
class FreshRichEditState {
public:
    FreshRichEditState() : m_saved(KThreadState::Get()->richEditModule) {
        KThreadState::Get()->richEditModule = nullptr;
    }
    ~FreshRichEditState() {
        HMODULE& held = KThreadState::Get()->richEditModule;
        if (held && held != m_saved) ::FreeLibrary(held);
        held = m_saved;
    }
    FreshRichEditState(const FreshRichEditState&) = delete;
    FreshRichEditState& operator=(const FreshRichEditState&) = delete;

private:
    HMODULE m_saved;
};

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TEST(SingleInstance, LaterCheckBringsTheFirstMainWindowBack) {
    Window main(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(main.Handle(), nullptr);
    ASSERT_TRUE(CheckSingleInstance());
    SetMainWindow(main.Handle());
    EXPECT_EQ(GetMainWindow(), main.Handle());

    // Hidden: shown again.
    EXPECT_FALSE(::IsWindowVisible(main.Handle()));
    EXPECT_FALSE(CheckSingleInstance());
    Pump();
    EXPECT_TRUE(::IsWindowVisible(main.Handle()));

    // Minimised: restored.
    ::ShowWindow(main.Handle(), SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(::IsIconic(main.Handle()));
    EXPECT_FALSE(CheckSingleInstance());
    Pump();
    EXPECT_FALSE(::IsIconic(main.Handle()));

    // The mapping holds the handle for other processes.
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, L"WSI_framework_ui_tests.exe");
    ASSERT_NE(mapping, nullptr);
    auto* word = static_cast<const uint32_t*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(main.Handle())));
    ::UnmapViewOfFile(word);
    ::CloseHandle(mapping);
    SetMainWindow(nullptr);
}

TEST(MainWindow, ChildWindowIsClimbedToItsTopLevel) {
    Window top(WS_OVERLAPPEDWINDOW);
    Window child(WS_CHILD | WS_VISIBLE, top.Handle());
    Window grandChild(WS_CHILD | WS_VISIBLE, child.Handle());
    SetMainWindow(grandChild.Handle());
    EXPECT_EQ(GetMainWindow(), top.Handle());
    SetMainWindow(nullptr);
    EXPECT_EQ(KThreadState::Get()->mainWindowHandle, nullptr);
}

TEST(ModalOwner, OwnedPopupDisablesItsRootAndRestoreEnablesIt) {
    Window root(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Window popup(WS_POPUP | WS_VISIBLE, root.Handle());
    HWND top = reinterpret_cast<HWND>(1);
    EXPECT_EQ(FindModalOwner(popup.Handle(), &top), popup.Handle());
    EXPECT_EQ(top, root.Handle());
    EXPECT_FALSE(::IsWindowEnabled(root.Handle()));
    ::EnableWindow(root.Handle(), TRUE);

    // The root itself: nothing to disable.
    EXPECT_EQ(FindModalOwner(root.Handle(), &top), root.Handle());
    EXPECT_EQ(top, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(root.Handle()));

    SetMainWindow(root.Handle());
    HWND owner = nullptr;
    KModalOwnerState* state = DisableOwnerForModal(&owner);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(owner));
    RestoreOwnerAfterModal(state, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_TRUE(::IsWindowEnabled(root.Handle()));
    RestoreOwnerAfterModal(nullptr, nullptr);  // ignored
    SetMainWindow(nullptr);
}

TEST(ModalOwner, AppMessageBoxIsOwnedByTheMainWindowAndLeavesItEnabled) {
    Window root(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetMainWindow(root.Handle());
    HWND owner = nullptr;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        owner = request.owner;
        return IDOK;
    });
    EXPECT_EQ(AppMessageBox(L"文本", MB_OK), IDOK);
    EXPECT_EQ(owner, ::GetLastActivePopup(root.Handle()));
    EXPECT_TRUE(::IsWindowEnabled(root.Handle()));
    SetMainWindow(nullptr);
}

TEST(RadioButtons, FirstCheckedIdOrZero) {
    Window dialog(WS_OVERLAPPEDWINDOW);
    Window a(WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, dialog.Handle(), L"BUTTON", 10);
    Window b(WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, dialog.Handle(), L"BUTTON", 11);
    Window c(WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, dialog.Handle(), L"BUTTON", 12);
    EXPECT_EQ(GetCheckedRadioButton(dialog.Handle(), 10, 12), 0);
    ::CheckDlgButton(dialog.Handle(), 12, BST_CHECKED);
    EXPECT_EQ(GetCheckedRadioButton(dialog.Handle(), 10, 12), 12);
    ::CheckDlgButton(dialog.Handle(), 11, BST_CHECKED);
    EXPECT_EQ(GetCheckedRadioButton(dialog.Handle(), 10, 12), 11);
    EXPECT_EQ(GetCheckedRadioButton(dialog.Handle(), 10, 10), 0);
}

TEST(CommonControls, RegisteringTwiceSucceedsAndMakesControls) {
    EXPECT_TRUE(InitCommonControlClasses(0xFF));
    EXPECT_TRUE(InitCommonControlClasses(0xFF));
    EXPECT_TRUE(InitCommonControlClasses(ICC_BAR_CLASSES));
    Window parent(WS_OVERLAPPEDWINDOW);
    Window list(WS_CHILD | WS_VISIBLE, parent.Handle(), WC_LISTVIEWW);
    Window tree(WS_CHILD | WS_VISIBLE, parent.Handle(), WC_TREEVIEWW);
    EXPECT_NE(list.Handle(), nullptr);
    EXPECT_NE(tree.Handle(), nullptr);
}

TEST(CommonControls, RichEditIsLoadedOnceAndFailedLoadsAreRetried) {
    FreshRichEditState fresh;
    KThreadState* state = KThreadState::Get();
    EXPECT_FALSE(LoadRichEditLibrary(L"no_such_richedit.dll"));
    EXPECT_FALSE(LoadRichEditLibrary(nullptr));
    EXPECT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
    HMODULE module = state->richEditModule;
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(LoadRichEditLibrary(L"no_such_richedit.dll"));  // held: not replaced
    EXPECT_EQ(state->richEditModule, module);

    Window parent(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Window edit(WS_CHILD | WS_VISIBLE | ES_MULTILINE, parent.Handle(), MSFTEDIT_CLASS);
    ASSERT_NE(edit.Handle(), nullptr);
    ::SetWindowTextW(edit.Handle(), L"第一世 始祖");
    wchar_t text[32] = {};
    ::GetWindowTextW(edit.Handle(), text, 32);
    EXPECT_STREQ(text, L"第一世 始祖");
}

}  // namespace
