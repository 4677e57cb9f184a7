/*
 * Sends messages to live windows and compares the reply and the recorded effects, to pin how
 * message maps decode arguments, choose between derived and base entries, route commands, reflect
 * notifications to the child that caused them and set the enabled state of controls. SendMessageW
 * returns only after the handler has run, so the tests need no message loop. The handlers do
 * little but write to a string or counter in their window, which the test reads straight after the
 * call.
 */
#include "framework/KWindow.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kMsgBase = WM_APP + 10;
constexpr UINT kMsgDerived = WM_APP + 11;
constexpr UINT kMsgOverridden = WM_APP + 12;
constexpr UINT kMsgNotHandled = WM_APP + 13;

// All arguments travel as long long, so %lld fits them whether the handler got an int, a UINT or
// an LPARAM, and negative values keep their sign. printf ignores surplus arguments, so formats may
// use fewer than four. Text beyond 127 characters is cut off.
std::string Format(const char* fmt, long long a = 0, long long b = 0, long long c = 0, long long d = 0) {
    char buf[128];
    snprintf(buf, sizeof(buf), fmt, a, b, c, d);
    return buf;
}

// One handler per call form; each writes what it was given.
class SignatureWindow : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    std::string got;

    // Zero lets window creation go on; -1 would make it fail. A separate flag is used because got
    // is overwritten by later handlers.
    LRESULT OnCreate(LPARAM) {
        created = true;
        return 0;
    }
    LRESULT OnEraseBackground(WPARAM) {
        got = "erase";
        return 1;
    }
    void OnSize(WPARAM type, UINT cx, UINT cy) { got = Format("size %lld %lld %lld", type, cx, cy); }
    void OnMove(int x, int y) { got = Format("move %lld %lld", x, y); }
    void OnTimer(WPARAM id) { got = Format("timer %lld", static_cast<long long>(id)); }
    void OnKeyDown(WPARAM key, UINT repeat, UINT flags) { got = Format("key %lld %lld %lld", key, repeat, flags); }
    void OnLButtonDown(WPARAM keys, LPARAM at) { got = Format("down %lld %lld", keys, at); }
    LRESULT OnMessage(WPARAM w, LPARAM l) {
        got = Format("message %lld %lld", w, l);
        return 1234;
    }
    // Does not destroy the window, so it is still there after WM_CLOSE when the test checks the
    // reply.
    void OnClose() { got = "close"; }
    // Rows of the remaining call forms, each on a message of its own.
    LRESULT F3(WPARAM w, int x, UINT y) {
        got = Format("f3 %lld %lld %lld", w, x, y);
        return 3;
    }
    LRESULT F6(UINT a, LPARAM l, UINT b) {
        got = Format("f6 %lld %lld %lld", a, l, b);
        return 6;
    }
    LRESULT F7(UINT a, UINT b) {
        got = Format("f7 %lld %lld", a, b);
        return 7;
    }
    LRESULT F11(UINT a, UINT b, LPARAM l) {
        got = Format("f11 %lld %lld %lld", a, b, l);
        return 11;
    }
    // lParam is written only as zero or non-zero. The table sends 1 there, and self is then
    // expected to be false.
    void F19(bool self, LPARAM l, WPARAM w) { got = Format("f19 %lld %lld %lld", self, l != 0, w); }
    void F29(int a, int b, LPARAM l) { got = Format("f29 %lld %lld %lld", a, b, l); }
    void F30(int a, int b) { got = Format("f30 %lld %lld", a, b); }
    void F31(LPARAM l) { got = Format("f31 %lld", l); }
    void F32(WPARAM w, LPARAM l) { got = Format("f32 %lld %lld", w, l); }
    LRESULT F34(UINT a, UINT b) {
        got = Format("f34 %lld %lld", a, b);
        return 34;
    }
    LRESULT F35() {
        got = "f35";
        return 35;
    }
    // Returns the low word of wParam, so the table can choose between a non-zero result and zero.
    LRESULT F46(UINT a, UINT b, UINT c, UINT d) {
        got = Format("f46 %lld %lld %lld %lld", a, b, c, d);
        return a;
    }
    void F48(UINT a, UINT b, LPARAM l) { got = Format("f48 %lld %lld %lld", a, b, l); }
    bool created = false;
};

// The fifth K_ROW value is the call form, and it must suit the handler. The C++ type is not enough
// to tell forms apart: F7 and F34 are both LRESULT(UINT, UINT), but form 7 passes the halves of
// wParam and form 34 the halves of lParam. A wrong number would hand over the wrong words.
K_BEGIN_MESSAGE_MAP(SignatureWindow, KWindow)
    K_ON_WM_CREATE(OnCreate)
    K_ON_WM_ERASEBKGND(OnEraseBackground)
    K_ON_WM_SIZE(OnSize)
    K_ON_WM_MOVE(OnMove)
    K_ON_WM_TIMER(OnTimer)
    K_ON_WM_KEYDOWN(OnKeyDown)
    K_ON_WM_LBUTTONDOWN(OnLButtonDown)
    K_ON_MESSAGE(kMsgBase, OnMessage)
    K_ON_WM_CLOSE(OnClose)
    K_ROW(WM_APP + 103, 0, 0, 0, 3, LRESULT(WPARAM, int, UINT), F3)
    K_ROW(WM_APP + 106, 0, 0, 0, 6, LRESULT(UINT, LPARAM, UINT), F6)
    K_ROW(WM_APP + 107, 0, 0, 0, 7, LRESULT(UINT, UINT), F7)
    K_ROW(WM_APP + 111, 0, 0, 0, 11, LRESULT(UINT, UINT, LPARAM), F11)
    K_ROW(WM_APP + 119, 0, 0, 0, 19, void(bool, LPARAM, WPARAM), F19)
    K_ROW(WM_APP + 129, 0, 0, 0, 29, void(int, int, LPARAM), F29)
    K_ROW(WM_APP + 130, 0, 0, 0, 30, void(int, int), F30)
    K_ROW(WM_APP + 131, 0, 0, 0, 31, void(LPARAM), F31)
    K_ROW(WM_APP + 132, 0, 0, 0, 32, void(WPARAM, LPARAM), F32)
    K_ROW(WM_APP + 134, 0, 0, 0, 34, LRESULT(UINT, UINT), F34)
    K_ROW(WM_APP + 135, 0, 0, 0, 35, LRESULT(), F35)
    K_ROW(WM_APP + 146, 0, 0, 0, 46, LRESULT(UINT, UINT, UINT, UINT), F46)
    K_ROW(WM_APP + 148, 0, 0, 0, 48, void(UINT, UINT, LPARAM), F48)
K_END_MESSAGE_MAP()

struct SigCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* got;
    LRESULT result;
};

class MessageMapSignatures : public ::testing::TestWithParam<SigCase> {};

TEST_P(MessageMapSignatures, HandlerGetsTheDecodedArgumentsAndGivesTheResult) {
    const SigCase& c = GetParam();
    SignatureWindow w;
    ASSERT_TRUE(uitest::CreateTopLevel(w, L"sig", 200, 100, false));
    EXPECT_TRUE(w.created);
    // Messages sent during creation may have left text from OnSize or OnMove.
    w.got.clear();
    EXPECT_EQ(::SendMessageW(w.Hwnd(), c.msg, c.wParam, c.lParam), c.result);
    EXPECT_EQ(w.got, c.got);
}

// The numbers are chosen so that a wrong split or sign shows. MAKELPARAM(-5, -7) must come back as
// -5 and -7, not as 65531 and 65529. The mouse position stays packed: 20 * 65536 + 10 = 1310730.
// For the key, low word 3 is the repeat count and high word 0x1E gives flags 30. A void handler
// normally yields 0, but form 32 yields 1, so its result cannot be assumed from the return type.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageMapSignatures,
    ::testing::Values(SigCase{"returnsItsResult", WM_ERASEBKGND, 0, 0, "erase", 1},
                      SigCase{"sizeUnsignedHalves", WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), "size 0 300 200", 0},
                      SigCase{"moveSignedHalves", WM_MOVE, 0, MAKELPARAM(-5, -7), "move -5 -7", 0},
                      SigCase{"timerId", WM_TIMER, 42, 0, "timer 42", 0},
                      SigCase{"keyRepeatAndFlags", WM_KEYDOWN, 'A', MAKELPARAM(3, 0x1E), "key 65 3 30", 0},
                      SigCase{"mouseWholeWords", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), "down 1 1310730", 0},
                      SigCase{"plainMessage", kMsgBase, 7, -9, "message 7 -9", 1234},
                      SigCase{"voidHandlerResultIsZero", WM_CLOSE, 0, 0, "close", 0},
                      SigCase{"form3", WM_APP + 103, 9, MAKELPARAM(-2, 5), "f3 9 -2 5", 3},
                      SigCase{"form6", WM_APP + 106, MAKEWPARAM(1, 2), 77, "f6 1 77 2", 6},
                      SigCase{"form7", WM_APP + 107, MAKEWPARAM(3, 4), 0, "f7 3 4", 7},
                      SigCase{"form11", WM_APP + 111, MAKEWPARAM(5, 6), 8, "f11 5 6 8", 11},
                      SigCase{"form19", WM_APP + 119, 4, 1, "f19 0 1 4", 0},
                      SigCase{"form29", WM_APP + 129, MAKEWPARAM(-1, -3), 2, "f29 -1 -3 2", 0},
                      SigCase{"form30", WM_APP + 130, MAKEWPARAM(-4, 7), 0, "f30 -4 7", 0},
                      SigCase{"form31", WM_APP + 131, 0, 123, "f31 123", 0},
                      SigCase{"form32ResultIsOne", WM_APP + 132, 1, 2, "f32 1 2", 1},
                      SigCase{"form34", WM_APP + 134, 0, MAKELPARAM(8, 9), "f34 8 9", 34},
                      SigCase{"form35", WM_APP + 135, 0, 0, "f35", 35},
                      SigCase{"form46", WM_APP + 146, MAKEWPARAM(2, 3), MAKELPARAM(4, 5), "f46 2 3 4 5", 2},
                      SigCase{"form46ZeroIsNotHandled", WM_APP + 146, MAKEWPARAM(0, 3), MAKELPARAM(4, 5), "f46 0 3 4 5",
                              0},
                      SigCase{"form48", WM_APP + 148, MAKEWPARAM(6, 7), 9, "f48 6 7 9", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The handlers here and in DerivedWindow return 1 to 4, so the reply alone names the one that ran.
class BaseWindow : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnBase(WPARAM, LPARAM) { return 1; }
    LRESULT OnOverriddenInBase(WPARAM, LPARAM) { return 2; }
};

K_BEGIN_MESSAGE_MAP(BaseWindow, KWindow)
    K_ON_MESSAGE(kMsgBase, OnBase)
    K_ON_MESSAGE(kMsgOverridden, OnOverriddenInBase)
K_END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnDerived(WPARAM, LPARAM) { return 3; }
    LRESULT OnOverridden(WPARAM, LPARAM) { return 4; }
};

// The lookup starts in this map and falls back to BaseWindow's when there is no entry, which is
// how kMsgBase is found. OnOverridden is not a C++ override of the base handler; it wins only
// because its entry is met first.
K_BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
    K_ON_MESSAGE(kMsgDerived, OnDerived)
    K_ON_MESSAGE(kMsgOverridden, OnOverridden)
K_END_MESSAGE_MAP()

TEST(MessageMaps, BaseHandlersAreFoundAndTheDerivedEntryWins) {
    DerivedWindow derived;
    BaseWindow base;
    ASSERT_TRUE(uitest::CreateTopLevel(derived, L"derived", 100, 100, false));
    ASSERT_TRUE(uitest::CreateTopLevel(base, L"base", 100, 100, false));
    EXPECT_EQ(::SendMessageW(derived.Hwnd(), kMsgBase, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(derived.Hwnd(), kMsgDerived, 0, 0), 3);
    EXPECT_EQ(::SendMessageW(derived.Hwnd(), kMsgOverridden, 0, 0), 4);
    EXPECT_EQ(::SendMessageW(base.Hwnd(), kMsgOverridden, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(base.Hwnd(), kMsgDerived, 0, 0), 0);  // not handled: default processing
}

TEST(MessageMaps, CollidingCacheSlotsStillDispatchCorrectly) {
    // The two windows have different maps and different answers for kMsgOverridden, 2 and 4.
    // Between the checks the sweep sends messages that neither map lists, pushing other lookups
    // through the cache. A cached entry matched by slot or message number alone would give one
    // window the other's handler. The sweep starts at WM_APP + 0x100, well clear of the mapped
    // numbers, so it never runs a handler itself.
    DerivedWindow derived;
    BaseWindow base;
    ASSERT_TRUE(uitest::CreateTopLevel(derived, L"derived", 100, 100, false));
    ASSERT_TRUE(uitest::CreateTopLevel(base, L"base", 100, 100, false));
    // Every slot of the cache is hit by both maps somewhere in this sweep.
    for (UINT m = WM_APP + 0x100; m < WM_APP + 0x100 + 512; ++m) {
        ::SendMessageW(derived.Hwnd(), m, 0, 0);
        ASSERT_EQ(::SendMessageW(base.Hwnd(), kMsgOverridden, 0, 0), 2) << m;
        ::SendMessageW(base.Hwnd(), m, 0, 0);
        ASSERT_EQ(::SendMessageW(derived.Hwnd(), kMsgOverridden, 0, 0), 4) << m;
        ASSERT_EQ(::SendMessageW(derived.Hwnd(), kMsgNotHandled, 0, 0), 0) << m;
    }
}

// The number is known only at run time, so the map refers to this variable. It must be filled in
// before the first message is sent.
UINT g_registeredNumber = 0;

class RegisteredWindow : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 1; }
};

K_BEGIN_MESSAGE_MAP(RegisteredWindow, KWindow)
    K_ON_REGISTERED_MESSAGE(g_registeredNumber, OnRegistered)
K_END_MESSAGE_MAP()

TEST(MessageMaps, RegisteredMessagesMatchTheirNumberAtDispatchTime) {
    g_registeredNumber = ::RegisterWindowMessageW(L"KinloomTestRegistered");
    // Registered messages lie in 0xC000 to 0xFFFF, and registration returns 0 on failure, so this
    // also stops the test if it failed.
    ASSERT_GE(g_registeredNumber, 0xC000u);
    RegisteredWindow w;
    ASSERT_TRUE(uitest::CreateTopLevel(w, L"registered", 100, 100, false));
    EXPECT_EQ(::SendMessageW(w.Hwnd(), g_registeredNumber, 41, 0), 42);
    EXPECT_EQ(::SendMessageW(w.Hwnd(), g_registeredNumber, 1, 0), 2);  // from the cache
    // In the same range but with no entry, so it must not be taken for the mapped one.
    const UINT other = ::RegisterWindowMessageW(L"KinloomTestOther");
    EXPECT_EQ(::SendMessageW(w.Hwnd(), other, 41, 0), 0);
}

constexpr UINT kIdOpen = 40100;
constexpr UINT kIdLocked = 40101;
constexpr UINT kIdChildOnly = 40102;
constexpr UINT kIdShared = 40103;
constexpr UINT kIdPassedOn = 40104;

class CommandChild : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    void OnChildOnly() { log += "child-only;"; }
    void OnShared() { log += "child-shared;"; }
    // Setting continueRouting tells the router to go on as if this handler had not answered, so
    // the frame's update handler runs too.
    void OnUpdatePassedOn(KCmdUI* ui) {
        log += "child-update;";
        ui->continueRouting = true;
    }
    std::string log;
};

K_BEGIN_MESSAGE_MAP(CommandChild, KWindow)
    K_ON_COMMAND(kIdChildOnly, OnChildOnly)
    K_ON_COMMAND(kIdShared, OnShared)
    K_ON_UPDATE_COMMAND_UI(kIdPassedOn, OnUpdatePassedOn)
K_END_MESSAGE_MAP()

// A frame that routes commands to its active child first.
class CommandFrame : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    bool IsFrameWnd() const override { return true; }
    // Commands and update requests both take this path, told apart by code. True from the child
    // ends the routing; otherwise the frame's own map is tried. The base call must be qualified,
    // or it would call itself without end. A null activeChild is skipped.
    bool OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) override {
        if (activeChild && activeChild->OnCmdMsg(id, code, extra, info)) return true;
        return KWindow::OnCmdMsg(id, code, extra, info);
    }
    void OnOpen() { log += "open;"; }
    void OnLocked() { log += "locked;"; }
    void OnUpdateLocked(KCmdUI* ui) { ui->Enable(false); }
    void OnShared() { log += "frame-shared;"; }
    void OnUpdatePassedOn(KCmdUI* ui) {
        log += "frame-update;";
        ui->Enable(false);
    }
    void OnPassedOn() { log += "passed-on;"; }
    CommandChild* activeChild = nullptr;
    std::string log;
};

K_BEGIN_MESSAGE_MAP(CommandFrame, KWindow)
    K_ON_COMMAND(kIdOpen, OnOpen)
    K_ON_COMMAND(kIdLocked, OnLocked)
    K_ON_UPDATE_COMMAND_UI(kIdLocked, OnUpdateLocked)
    K_ON_COMMAND(kIdShared, OnShared)
    K_ON_UPDATE_COMMAND_UI(kIdPassedOn, OnUpdatePassedOn)
    K_ON_COMMAND(kIdPassedOn, OnPassedOn)
K_END_MESSAGE_MAP()

class CommandRouting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uitest::CreateTopLevel(frame, L"frame", 300, 200, false));
        ASSERT_TRUE(uitest::CreateChild(child, frame.Hwnd(), 1));
        frame.activeChild = &child;
    }
    // A zero lParam marks a menu command rather than one from a control. The id must fit in the
    // low 16 bits of wParam. A reply of 1 means handled.
    LRESULT Menu(UINT id) { return ::SendMessageW(frame.Hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    CommandFrame frame;
    CommandChild child;
};

TEST_F(CommandRouting, CommandsGoToTheActiveChildBeforeTheFrame) {
    EXPECT_EQ(Menu(kIdShared), 1);
    EXPECT_EQ(child.log, "child-shared;");
    EXPECT_EQ(frame.log, "");
    EXPECT_EQ(Menu(kIdChildOnly), 1);
    EXPECT_EQ(Menu(kIdOpen), 1);
    EXPECT_EQ(child.log, "child-shared;child-only;");
    EXPECT_EQ(frame.log, "open;");
    EXPECT_EQ(Menu(40999), 0);  // nobody handles it
    EXPECT_EQ(Menu(0), 0);
}

TEST_F(CommandRouting, ACommandDisabledByItsUpdateHandlerIsDroppedButReportedHandled) {
    // Before a menu command runs, its update handler is asked. OnUpdateLocked disables it, so
    // OnLocked is not called and the log stays empty, yet the reply is still 1.
    EXPECT_EQ(Menu(kIdLocked), 1);
    EXPECT_EQ(frame.log, "");
    // The same id from a control is not probed.
    ::SendMessageW(frame.Hwnd(), WM_COMMAND, MAKEWPARAM(kIdLocked, BN_CLICKED), reinterpret_cast<LPARAM>(child.Hwnd()));
    // BN_CLICKED is 0, so wParam was the same as in Menu(kIdLocked). Only the non-zero lParam made
    // this a control's command, which ran without asking the update handler.
    EXPECT_EQ(frame.log, "locked;");
}

TEST_F(CommandRouting, ContinueRoutingLetsTheNextTargetsUpdateHandlerRun) {
    EXPECT_EQ(Menu(kIdPassedOn), 1);
    EXPECT_EQ(child.log, "child-update;");
    EXPECT_EQ(frame.log, "frame-update;");  // it disabled the command: never run
}

TEST_F(CommandRouting, ParentFrameIsTheNearestFrameAncestor) {
    EXPECT_EQ(child.GetParentFrame(), &frame);
    // The search starts above the window itself, so a top-level frame is not its own parent frame.
    EXPECT_EQ(frame.GetParentFrame(), nullptr);
}

// A child control that handles its own notifications.
class SelfHandlingButton : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    void OnClicked() { clicks++; }
    LRESULT OnDrawItem(WPARAM, LPARAM) {
        draws++;
        return 0;
    }
    HBRUSH OnCtlColor(HDC, HWND, UINT type) {
        colourType = type;
        return static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    }
    int clicks = 0;
    int draws = 0;
    // Starts at a value the test does not expect, so reading 3 later proves that OnCtlColor ran.
    UINT colourType = 99;
};

K_BEGIN_MESSAGE_MAP(SelfHandlingButton, KWindow)
    K_ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    K_ON_MESSAGE_REFLECT(WM_DRAWITEM, OnDrawItem)
    K_ON_WM_CTLCOLOR_REFLECT(OnCtlColor)
K_END_MESSAGE_MAP()

class ParentWithClickHandler : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    void OnClicked() { parentClicks++; }
    // The value written through result becomes the reply to WM_NOTIFY.
    void OnNotified(NMHDR*, LRESULT* result) {
        notifications++;
        *result = 5;
    }
    int parentClicks = 0;
    int notifications = 0;
};

K_BEGIN_MESSAGE_MAP(ParentWithClickHandler, KWindow)
    K_ON_BN_CLICKED(9, OnClicked)
    K_ON_NOTIFY(NM_CLICK, 9, OnNotified)
K_END_MESSAGE_MAP()

TEST(Reflection, ChildNotificationsReachTheChildsOwnMap) {
    ParentWithClickHandler parent;
    ASSERT_TRUE(uitest::CreateTopLevel(parent, L"parent", 200, 100, false));
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"B", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 20,
                                    parent.Hwnd(), reinterpret_cast<HMENU>(9), nullptr, nullptr);
    SelfHandlingButton control;
    // Attaches the object to a button that already exists. From here on, what the button sends its
    // parent can be reflected to this map.
    ASSERT_TRUE(control.SubclassWindow(button, KWindowBase::kMessageMapWindow));
    ::SendMessageW(button, BM_CLICK, 0, 0);
    // BM_CLICK makes the button send WM_COMMAND to its parent. The parent also has an entry for id
    // 9, but the child's reflected entry is tried first and uses the click up.
    EXPECT_EQ(control.clicks, 1);
    EXPECT_EQ(parent.parentClicks, 0);

    // Built by hand because a plain push button does not ask to be drawn by its owner. hwndItem
    // names the child to reflect to.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 9;
    dis.hwndItem = button;
    // OnDrawItem returns 0, so the 1 reports that the message was handled and is not the handler's
    // own value.
    EXPECT_EQ(::SendMessageW(parent.Hwnd(), WM_DRAWITEM, 9, reinterpret_cast<LPARAM>(&dis)), 1);
    EXPECT_EQ(control.draws, 1);

    HDC dc = ::GetDC(button);
    EXPECT_EQ(
        ::SendMessageW(parent.Hwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)),
        reinterpret_cast<LRESULT>(::GetStockObject(GRAY_BRUSH)));
    // The distance of WM_CTLCOLORBTN from the first colour message, 0x135 - 0x132.
    EXPECT_EQ(control.colourType, 3u);  // button
    ::ReleaseDC(button, dc);

    // Notifications go through the parent's map by the sender's id.
    NMHDR header{button, 12345, static_cast<UINT>(NM_CLICK)};
    // The header carries idFrom 12345, yet the entry for id 9 matches, so idFrom does not decide
    // the lookup.
    EXPECT_EQ(::SendMessageW(parent.Hwnd(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&header)), 5);
    EXPECT_EQ(parent.notifications, 1);
    // A notification without a sending window is not handled.
    NMHDR orphan{nullptr, 9, static_cast<UINT>(NM_CLICK)};
    // Here wParam and idFrom are both 9, but the null window handle alone is enough to reject it,
    // and the count stays at 1.
    EXPECT_EQ(::SendMessageW(parent.Hwnd(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&orphan)), 0);
    EXPECT_EQ(parent.notifications, 1);
}

class DialogControlsOwner : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    void OnUpdateFirst(KCmdUI* ui) { ui->Enable(firstEnabled); }
    // Empty on purpose: what counts is that id 102 has a command entry and no update entry.
    void OnSecond() {}
    bool firstEnabled = false;
};

K_BEGIN_MESSAGE_MAP(DialogControlsOwner, KWindow)
    K_ON_UPDATE_COMMAND_UI(101, OnUpdateFirst)
    K_ON_COMMAND(102, OnSecond)
K_END_MESSAGE_MAP()

TEST(CommandUI, UpdateDialogControlsFollowsTheUpdateHandlers) {
    DialogControlsOwner owner;
    ASSERT_TRUE(uitest::CreateTopLevel(owner, L"controls", 300, 200, false));
    auto make = [&](int id, DWORD style) {
        return ::CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20, owner.Hwnd(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND first = make(101, BS_PUSHBUTTON);
    HWND second = make(102, BS_PUSHBUTTON);
    HWND check = make(103, BS_AUTOCHECKBOX);
    owner.UpdateDialogControls(&owner, true);
    EXPECT_FALSE(::IsWindowEnabled(first));
    EXPECT_FALSE(::IsWindowEnabled(second));  // only a command handler: disabled
    EXPECT_TRUE(::IsWindowEnabled(check));    // automatic check boxes are left alone
    owner.firstEnabled = true;
    // The second pass asks OnUpdateFirst again and gets true, so the first button comes back.
    // Nothing enables the second, which stays as the first pass left it.
    owner.UpdateDialogControls(&owner, false);
    EXPECT_TRUE(::IsWindowEnabled(first));
    EXPECT_FALSE(::IsWindowEnabled(second));
}

TEST(CommandUI, DisablingTheFocusedControlMovesTheFocusOn) {
    DialogControlsOwner owner;
    ASSERT_TRUE(uitest::CreateTopLevel(owner, L"focus", 300, 200, true));
    // Id 101 has an update handler, and firstEnabled is still false, so the update will disable
    // this button while it holds the focus. The other button's id, 104, has no entry, and passing
    // false leaves it enabled as a place for the focus to go. WS_TABSTOP makes both reachable as
    // tab stops.
    HWND a = ::CreateWindowExW(0, L"BUTTON", L"a", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 20, owner.Hwnd(),
                               reinterpret_cast<HMENU>(101), nullptr, nullptr);
    HWND b = ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50, 0, 40, 20, owner.Hwnd(),
                               reinterpret_cast<HMENU>(104), nullptr, nullptr);
    ::SetForegroundWindow(owner.Hwnd());
    ::SetFocus(a);
    // Without the focus on a, the final check would pass without proving anything.
    ASSERT_EQ(::GetFocus(), a);
    owner.UpdateDialogControls(&owner, false);
    EXPECT_FALSE(::IsWindowEnabled(a));
    // Only the departure from a is pinned, not which window receives the focus.
    EXPECT_NE(::GetFocus(), a);
    (void)b;
}

}  // namespace
