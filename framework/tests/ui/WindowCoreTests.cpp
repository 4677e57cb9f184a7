/*
 * Checks, on real Win32 windows, how message-handling objects are bound to an HWND and released,
 * how a parent's notifications are turned back to the control they concern, and how some window,
 * clipboard and dialog helpers behave. The test objects record what their WindowProc receives, so
 * a test creates or attaches a window, sends a message synchronously and then reads the record. A
 * binding can be seen from two sides, through the object (Hwnd, Node) and through the window
 * (FindWindowRecord, GetWindowObject), and the tests expect both to change together. The main
 * window object, the creation hook, the parked fatal code and the clipboard belong to more than
 * one window, so they can carry over from one test to the next.
 */
#include "framework/KSubclass.h"
#include "framework/KWindowBase.h"
#include "framework/KWindowUtil.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lies in the WM_APP range, so default processing answers it with 0 and a non-zero result must
// come from the objects themselves.
constexpr UINT kProbe = WM_APP + 1;

// Writes "<name>:<message>" for every message it sees into a shared log.
class LoggingObject : public KWindowBase {
public:
    // The log is borrowed and may be null for tests that look at `seen` alone. When given, it must
    // outlive the binding, because messages are written to it as long as the object gets them.
    LoggingObject(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (m_log) m_log->push_back(m_name + ":" + std::to_string(msg));
        seen.push_back(msg);
        // Adds the name's length to what the rest of the chain returned, so the sum shows who
        // handled the probe: "older" alone gives 0 + 5, with "newer" in front of it 5 + 5.
        if (msg == kProbe) return DefWindowProc(msg, wParam, lParam) + static_cast<LRESULT>(m_name.size());
        return DefWindowProc(msg, wParam, lParam);
    }
    // Counts and does not delete: the objects are locals of their tests and go out of scope there.
    void OnFinalMessage(HWND) override { finalCalls++; }
    std::vector<UINT> seen;
    int finalCalls = 0;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

bool Saw(const std::vector<UINT>& seen, UINT msg) {
    for (UINT m : seen)
        if (m == msg) return true;
    return false;
}

TEST(WindowBinding, FrameworkWindowIsBoundBeforeItsFirstMessage) {
    LoggingObject object(nullptr, "a");
    ASSERT_TRUE(uitest::CreateTopLevel(object, L"bound", 200, 100, false));
    // Must stop the test when it fails, since front() on an empty vector is undefined.
    ASSERT_FALSE(object.seen.empty());
    EXPECT_TRUE(Saw(object.seen, WM_NCCREATE));
    EXPECT_TRUE(Saw(object.seen, WM_CREATE));
    // Nothing the window got came before the object was bound.
    const UINT first = object.seen.front();
    // Windows may send WM_GETMINMAXINFO ahead of WM_NCCREATE, so either can be the first; any
    // other message at the front would mean that the object was bound too late.
    EXPECT_TRUE(first == WM_GETMINMAXINFO || first == WM_NCCREATE) << first;
    EXPECT_EQ(GetWindowObject(object.Hwnd(), 0), &object);
    EXPECT_TRUE(IsWindowClass(object.Hwnd(), kFrameworkWindowClass));
    // A second window on the same object is refused.
    EXPECT_FALSE(uitest::CreateTopLevel(object, L"again"));
}

TEST(WindowBinding, TwoObjectsRunNewestFirstAndTheOlderSurvivesTheNewersRemoval) {
    std::vector<std::string> log;
    LoggingObject older(&log, "older");
    ASSERT_TRUE(uitest::CreateTopLevel(older, L"two", 200, 100, false));
    LoggingObject newer(&log, "newer");
    ASSERT_TRUE(newer.Attach(older.Hwnd()));
    // Creating the window has already written lines under "older"; without this the counts below
    // would include them.
    log.clear();
    // Both pass the probe on: each adds the length of its name to the result.
    EXPECT_EQ(::SendMessageW(older.Hwnd(), kProbe, 0, 0), 5 + 5);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "newer:" + std::to_string(kProbe));
    EXPECT_EQ(log[1], "older:" + std::to_string(kProbe));
    // Index 0 answers with the object that gets messages first, here the one attached last.
    EXPECT_EQ(GetWindowObject(older.Hwnd(), 0), &newer);

    // Detach hands back the window it let go. The window and the older object's binding live on,
    // which the second probe shows by returning 5 in place of 10.
    EXPECT_EQ(newer.Detach(), older.Hwnd());
    EXPECT_EQ(newer.Hwnd(), nullptr);
    log.clear();
    EXPECT_EQ(::SendMessageW(older.Hwnd(), kProbe, 0, 0), 5);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "older:" + std::to_string(kProbe));
}

TEST(WindowBinding, DestroyingTheWindowUnbindsAndRestoresNothingOnADeadObject) {
    LoggingObject object(nullptr, "a");
    ASSERT_TRUE(uitest::CreateTopLevel(object, L"gone", 200, 100, false));
    // Kept aside because the object forgets its handle during the destruction, while the lookups
    // below still need it.
    HWND hwnd = object.Hwnd();
    ASSERT_NE(FindWindowRecord(hwnd), nullptr);
    EXPECT_TRUE(object.DestroyWindow());
    EXPECT_EQ(object.Hwnd(), nullptr);
    EXPECT_EQ(object.Node(), nullptr);
    EXPECT_EQ(object.finalCalls, 1);
    // WM_NCDESTROY is the last message a window gets, and the object must still see it, so the
    // binding may not be dissolved before it is delivered.
    EXPECT_TRUE(Saw(object.seen, WM_NCDESTROY));
    EXPECT_EQ(FindWindowRecord(hwnd), nullptr);
    // Messages for the dead window reach nobody.
    const size_t seen = object.seen.size();
    // SendMessageW on a destroyed handle gives 0 by itself; the unchanged count is what proves
    // that the object was not reached.
    EXPECT_EQ(::SendMessageW(hwnd, kProbe, 0, 0), 0);
    EXPECT_EQ(object.seen.size(), seen);
    EXPECT_FALSE(object.DestroyWindow());
}

TEST(WindowBinding, AnObjectGoingFirstDestroysItsWindow) {
    // Declared outside the block so that the handle outlives the object whose destructor is being
    // tested.
    HWND hwnd = nullptr;
    {
        LoggingObject object(nullptr, "a");
        ASSERT_TRUE(uitest::CreateTopLevel(object, L"owned", 200, 100, false));
        hwnd = object.Hwnd();
    }
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(FindWindowRecord(hwnd), nullptr);
}

TEST(WindowBinding, ClassWithTheSharedProcedureHasDefWindowProcAsPrevious) {
    ASSERT_TRUE(RegisterFrameworkWindowClass(L"KinloomTestShared", nullptr, nullptr, nullptr, 0, nullptr));
    // Made directly and not through an object, so nothing is bound and the class procedure has to
    // cope alone.
    HWND hwnd = ::CreateWindowExW(0, L"KinloomTestShared", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Unbound windows of the class get the default processing.
    EXPECT_EQ(FindWindowRecord(hwnd), nullptr);
    EXPECT_TRUE(::SetWindowTextW(hwnd, L"abc"));
    LoggingObject object(nullptr, "a");
    ASSERT_TRUE(object.Attach(hwnd));
    ASSERT_NE(FindWindowRecord(hwnd), nullptr);
    // The class procedure is already the shared one. Saving that as the previous procedure would
    // send an unhandled message round in a circle, so DefWindowProcW must stand in its place.
    EXPECT_EQ(FindWindowRecord(hwnd)->previousProc, &DefWindowProcW);
    EXPECT_EQ(object.Node()->previousProc, &DefWindowProcW);
    // The text was stored before the attach; reading it through the bound object shows that both
    // ways end at the same default processing.
    wchar_t text[8] = {};
    ::GetWindowTextW(hwnd, text, 8);
    EXPECT_STREQ(text, L"abc");
    ::DestroyWindow(hwnd);
    // A window destroyed from outside, not through the object, has to clear the binding as well.
    EXPECT_EQ(object.Hwnd(), nullptr);
}

TEST(WindowBinding, SubclassingAForeignWindowPutsItsProcedureBackOnDetach) {
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Read before the subclassing, while the control still has the procedure of its own class.
    const LONG_PTR original = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    LoggingObject object(nullptr, "a");
    ASSERT_TRUE(object.SubclassWindow(edit, 0));
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SharedWindowProc));
    ::SetWindowTextW(edit, L"typed");
    EXPECT_TRUE(Saw(object.seen, WM_SETTEXT));
    // The last object leaves the window here, so the record must go and the control's procedure
    // come back. Text set while the object was bound stays with the control.
    object.Detach();
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(FindWindowRecord(edit), nullptr);
    wchar_t text[8] = {};
    ::GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"typed");
    ::DestroyWindow(edit);
}

TEST(WindowBinding, BindingNothingFailsCleanly) {
    LoggingObject object(nullptr, "a");
    EXPECT_FALSE(object.Attach(nullptr));
    EXPECT_FALSE(object.SubclassWindow(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x12345678)), 2));
    // A failed call leaves no trace: kind and handle are those of an object that was never bound.
    EXPECT_EQ(object.ObjectKind(), 0);
    EXPECT_EQ(object.Hwnd(), nullptr);
    EXPECT_FALSE(RemoveSubclass(nullptr));
    EXPECT_FALSE(object.Create(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
}

// A control that answers the notifications its parent gets about it.
class ReflectingButton : public KControl {
public:
    // Returning true takes the message, and *result becomes the parent's answer to the sender;
    // false leaves it to the parent.
    bool OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) override {
        if (msg != WM_COMMAND) {
            others++;
            return false;
        }
        // WM_COMMAND carries the notification code in the high word of wParam and the control's id
        // in the low word.
        commands.push_back(HIWORD(wParam));
        *result = 77;
        return true;
    }
    std::vector<UINT> commands;
    int others = 0;
};

TEST(Reflection, ParentNotificationsReachTheControlAndCountsAreGivenBack) {
    LoggingObject parent(nullptr, "p");
    ASSERT_TRUE(uitest::CreateTopLevel(parent, L"parent", 200, 100, false));
    // For a child window the menu argument is its control id, here 7.
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"B", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, parent.Hwnd(),
                                    reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ReflectingButton control;
    ASSERT_TRUE(control.Attach(button));
    // Binding a reflecting control raises the count in its parent's record by one.
    ASSERT_EQ(FindWindowRecord(parent.Hwnd())->reflectCount, 1);

    parent.seen.clear();
    ::SendMessageW(button, BM_CLICK, 0, 0);
    // BM_CLICK makes the button send WM_COMMAND with BN_CLICKED to its parent before it returns,
    // so the result can be read at once.
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0], static_cast<UINT>(BN_CLICKED));
    EXPECT_FALSE(Saw(parent.seen, WM_COMMAND));  // taken by the control
    // Sent by hand because the button keeps the answer to its own notification to itself; 77 is
    // the control's *result coming back through the parent.
    EXPECT_EQ(::SendMessageW(parent.Hwnd(), WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), reinterpret_cast<LPARAM>(button)),
              77);

    // A menu's WM_MEASUREITEM (wParam 0) is never reflected.
    MEASUREITEMSTRUCT mis{};
    // The id equals the button's, so a lookup by id alone would find the button; the message has
    // to be recognised as a menu's.
    mis.CtlType = ODT_MENU;
    mis.CtlID = 7;
    ::SendMessageW(parent.Hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(control.others, 0);
    EXPECT_TRUE(Saw(parent.seen, WM_MEASUREITEM));

    ::DestroyWindow(button);
    // The record itself stays, since the parent has an object of its own; just the count goes back
    // to 0.
    EXPECT_EQ(FindWindowRecord(parent.Hwnd())->reflectCount, 0);
    EXPECT_EQ(control.Hwnd(), nullptr);
    EXPECT_EQ(GetWindowObject(parent.Hwnd(), 0), &parent);  // the parent keeps its own node
}

TEST(Reflection, AParentWithoutNodesGetsItsProcedureBack) {
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    const LONG_PTR original = ::GetWindowLongPtrW(parent, GWLP_WNDPROC);
    HWND child = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    ReflectingButton control;
    ASSERT_TRUE(control.Attach(child));
    EXPECT_EQ(::GetWindowLongPtrW(parent, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SharedWindowProc));
    ASSERT_NE(FindWindowRecord(parent), nullptr);
    // The parent is hooked for its child's sake: the record exists and the procedure is replaced,
    // although no object is attached to it.
    EXPECT_EQ(FindWindowRecord(parent)->firstNode, nullptr);
    // With the count at 0 and no node left, nothing needs the parent any more, so record and
    // procedure must both be put back.
    control.Detach();
    EXPECT_EQ(FindWindowRecord(parent), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(parent, GWLP_WNDPROC), original);
    // A reflecting binding needs a parent.
    EXPECT_FALSE(control.Attach(parent));
    ::DestroyWindow(parent);
}

class MainFrameProbe : public KWindow {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Samples the main window object before the base class handles the message. A check after
        // the destruction alone would not show in which order the two things happened.
        if (msg == WM_NCDESTROY) mainClearedBeforeOwnHandling = MainWindowObject() == nullptr;
        return KWindow::WindowProc(msg, wParam, lParam);
    }
    bool mainClearedBeforeOwnHandling = false;
};

TEST(WindowBinding, DestroyingTheMainWindowClearsTheMainWindowFirst) {
    MainFrameProbe frame;
    ASSERT_TRUE(uitest::CreateTopLevel(frame, L"main", 200, 100, false));
    // Locals end in reverse order, so the scope, which holds the frame's address, is gone before
    // the frame.
    uitest::MainWindowScope scope(&frame);
    frame.DestroyWindow();
    EXPECT_TRUE(frame.mainClearedBeforeOwnHandling);
    EXPECT_EQ(MainWindowObject(), nullptr);
}

TEST(CreationHook, AnImeWindowDoesNotTakeThePendingObject) {
    CPINFO info{};
    ::GetCPInfo(CP_OEMCP, &info);
    // The case needs a multi-byte OEM code page; elsewhere the test is skipped and not failed.
    if (info.MaxCharSize <= 1) GTEST_SKIP() << "single-byte OEM code page";
    LoggingObject object(nullptr, "a");
    // The object now waits for a window; it has no handle yet.
    HookWindowCreate(&object, true);
    HWND ime = ::CreateWindowExW(0, L"IME", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(object.Hwnd(), nullptr);
    HWND next = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(object.Hwnd(), next);  // the next window takes it, and the hook is gone
    object.Detach();
    HWND third = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The object is free again after Detach, so a hook still in place would have bound it to this
    // window.
    EXPECT_EQ(GetWindowObject(third, 0), nullptr);
    // Creating the IME window is not asserted, so the handle may be null.
    if (ime) ::DestroyWindow(ime);
    ::DestroyWindow(next);
    ::DestroyWindow(third);
}

class ThrowingWindow : public KWindowBase {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // The number thrown comes from the sender, which lets the test follow one value from
        // wParam to the end of the message loop.
        if (msg == kProbe) throw static_cast<int>(wParam);
        return DefWindowProc(msg, wParam, lParam);
    }
};

TEST(FatalIntegers, AreParkedAtTheWindowProcedureAndEndTheLoop) {
    ThrowingWindow window;
    ASSERT_TRUE(uitest::CreateTopLevel(window, L"fatal", 200, 100, false));
    int parked = -1;
    TakeParkedFatal(&parked);  // nothing left over from elsewhere
    // The exception must not travel through the system code that dispatched the message. It is
    // caught at the window procedure and the sender gets 0.
    EXPECT_EQ(::SendMessageW(window.Hwnd(), kProbe, 3, 0), 0);
    ASSERT_TRUE(TakeParkedFatal(&parked));
    EXPECT_EQ(parked, 3);
    // Taking the code empties the slot, so one fatal is reported once.
    EXPECT_FALSE(TakeParkedFatal(&parked));
    // The quit it posted ends the loop with the code.
    EXPECT_EQ(RunMessageLoop(), 3);
}

TEST(WindowUtil, CenteringKeepsAWideWindowInsideTheWorkArea) {
    LoggingObject wide(nullptr, "w");
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The window is 200 wider than the work area, so plain centring would put its left edge 100
    // outside: 1920 wide, it would start at (1920 - 2120) / 2 = -100.
    ASSERT_TRUE(wide.Create(0, L"", L"wide", WS_POPUP, 0, 0, work.right - work.left + 200, 100, nullptr, nullptr));
    wide.CenterWindow();
    RECT r{};
    ::GetWindowRect(wide.Hwnd(), &r);
    // The left edge is held at the work area's. In height the window fits and is centred, 50 being
    // half of its 100.
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, (work.top + work.bottom) / 2 - 50);
}

TEST(WindowUtil, DialogOfAMinimisedOwnerIsCentredOnTheWorkArea) {
    LoggingObject owner(nullptr, "o");
    ASSERT_TRUE(owner.Create(0, L"", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    LoggingObject popup(nullptr, "p");
    ASSERT_TRUE(popup.Create(0, L"", L"popup", WS_POPUP, 0, 0, 100, 60, owner.Hwnd(), nullptr));
    popup.CenterWindow();
    RECT r{};
    ::GetWindowRect(popup.Hwnd(), &r);
    // The owner reaches from 10 to 310, so its middle is 160 and the popup, 100 wide, starts at
    // 110.
    EXPECT_EQ(r.left, (10 + 310) / 2 - 50);  // on the visible owner
    ::ShowWindow(owner.Hwnd(), SW_MINIMIZE);
    // A minimised window's rectangle no longer tells where the user sees it, so the work area
    // takes the owner's place.
    popup.CenterWindow();
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(popup.Hwnd(), &r);
    EXPECT_EQ(r.left, (work.left + work.right) / 2 - 50);
    EXPECT_EQ(r.top, (work.top + work.bottom) / 2 - 30);
}

TEST(WindowUtil, ChildFromPointSkipsHiddenChildrenAndTheStaticId) {
    LoggingObject parent(nullptr, "p");
    ASSERT_TRUE(uitest::CreateTopLevel(parent, L"children", 200, 100, true));
    HWND hidden = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 50, parent.Hwnd(),
                                    reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // The three children share one rectangle, so visibility and id alone decide. 0xFFFF is -1 in
    // 16 bits, the id usual for static labels.
    HWND anonymous = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent.Hwnd(),
                                       reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
    HWND shown = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent.Hwnd(),
                                   reinterpret_cast<HMENU>(3), nullptr, nullptr);
    ASSERT_TRUE(hidden && anonymous && shown);
    EXPECT_EQ(ChildWindowFromPoint(parent.Hwnd(), 10, 10), shown);
    // The point is inside the parent but outside the 50 by 50 children; the answer is null and not
    // the parent itself.
    EXPECT_EQ(ChildWindowFromPoint(parent.Hwnd(), 100, 80), nullptr);
    EXPECT_EQ(FindDescendantWindow(parent.Hwnd(), 3), shown);
    // Window class names compare without regard to case.
    EXPECT_TRUE(IsWindowClass(shown, L"button"));
    EXPECT_FALSE(IsComboBoxOfStyle(shown, CBS_DROPDOWN));
}

TEST(WindowUtil, ModifyStyleReportsWhetherAnythingChanged) {
    LoggingObject window(nullptr, "s");
    ASSERT_TRUE(uitest::CreateTopLevel(window, L"style", 100, 100, false));
    // The first argument names the bits to remove, the second the bits to add.
    EXPECT_FALSE(window.ModifyStyle(0, WS_CAPTION));  // already there
    // Windows caches a window's frame, so a changed frame style shows only after SWP_FRAMECHANGED.
    EXPECT_TRUE(window.ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED));
    EXPECT_FALSE(::GetWindowLongPtrW(window.Hwnd(), GWL_STYLE) & WS_THICKFRAME);
}

TEST(WindowUtil, ClipboardTextRoundTripsAndAnEmptyTextClearsIt) {
    // Uses the session's real clipboard and replaces what was on it.
    ASSERT_TRUE(SetClipboardText(L"宗谱"));
    KString back;
    ASSERT_TRUE(GetClipboardText(back));
    EXPECT_TRUE(back == L"宗谱");
    // Setting an empty text succeeds but leaves no text format behind, so the read that follows
    // reports false and not an empty string.
    EXPECT_TRUE(SetClipboardText(L""));
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(GetClipboardText(back));
}

TEST(WindowUtil, DialogItemTextComesBackAsAString) {
    LoggingObject parent(nullptr, "p");
    ASSERT_TRUE(uitest::CreateTopLevel(parent, L"items", 200, 100, false));
    ::CreateWindowExW(0, L"EDIT", L"第一世", WS_CHILD, 0, 0, 80, 20, parent.Hwnd(), reinterpret_cast<HMENU>(4), nullptr,
                      nullptr);
    EXPECT_TRUE(parent.GetDlgItemText(4) == L"第一世");
    KString out(L"old");
    // The output is emptied on failure, so the old text cannot be taken for the item's.
    EXPECT_FALSE(parent.GetDlgItemTextInto(99, out));  // no such item
    EXPECT_TRUE(out.IsEmpty());
    ::SetDlgItemTextW(parent.Hwnd(), 4, L"");
    // An item without text gives false too, so false does not tell a missing item from an empty
    // one.
    EXPECT_FALSE(parent.GetDlgItemTextInto(4, out));
}

}  // namespace
