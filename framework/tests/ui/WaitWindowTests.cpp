/*
 * Tests the two windows shown during long work, a busy window and a progress dialog, as real
 * windows on a live message queue. The fixture registers its owner window as the main window;
 * showing either one disables that owner, and closing it by call, cancel, quit or outside
 * destruction has to enable it again. Cancelling is polled: a test posts input, then calls
 * IsCancelled or CheckCancel, which handles the waiting messages and gives the answer. Layout is
 * checked with child rectangles in the parent's coordinates, and tables of cases cover the bar's
 * animation, quitting and cancelling.
 */
#include "framework/KBusyWnd.h"
#include "framework/KProgressDlg.h"
#include "testsupport/Screenshot.h"
#include "ChildRect.h"
#include "UiTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring ItemText(HWND dialog, int id) {
    // Larger than the 511 characters the windows keep, so that the cut seen in the text tests is
    // theirs and not this buffer's.
    wchar_t text[600] = {};
    ::GetDlgItemTextW(dialog, id, text, 600);
    return text;
}

RECT ChildRect(HWND dialog, int id) { return uitest::RectInParent(::GetDlgItem(dialog, id)); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Printing a dialog under Wine leaves out its controls; the screen shows them
// once they have painted.
void SaveScreen(const wchar_t* name) {
    // The condition never holds, so messages are handled for the full 300 ms and the controls get
    // to paint.
    uitest::PumpUntil([] { return false; }, 300);
    testsupport::SaveScreenScreenshot(name);
}

// Takes a quit message off the queue, so that one left by a test cannot end
// the next one; true when there was one.
bool TakeQuit() {
    // Does not wait: the quit has to be pending already. The filter names WM_QUIT alone, so other
    // messages stay in the queue.
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The owner is made the main window object when the fixture is constructed, but its window exists
// only after SetUp.
class WaitWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uitest::CreateTopLevel(owner, L"owner of the waiting windows", 600, 400, true));
        uitest::DrainQueue();
    }
    void TearDown() override { TakeQuit(); }
    bool OwnerEnabled() const { return ::IsWindowEnabled(owner.Hwnd()) != FALSE; }

    KWindow owner;
    // Declared after the owner, so the previous main window object is put back before the owner is
    // destroyed.
    uitest::MainWindowScope scope{&owner};
};

}  // namespace

// ---- The busy window ----

struct BarStep {
    // Becomes the last part of the generated test's name, so it has to consist of letters, digits
    // or underscores.
    const char* name;
    // Runs from 0 to 100; `falling` is 1 on the way down and 0 on the way up.
    int position;
    int falling;
    int nextPosition;
    int nextFalling;
};
class BusyBarAnimation : public ::testing::TestWithParam<BarStep> {};

TEST_P(BusyBarAnimation, OneTickMovesTheGlowAndTurnsAtTheEnds) {
    const BarStep& s = GetParam();
    // The state packs the position into the high 16 bits and the direction into the low ones: 99
    // rising is 0x00630000 and has to become 0x00640001, 100 falling.
    const uint32_t next =
        NextBusyBarState((static_cast<uint32_t>(s.position) << 16) | static_cast<uint32_t>(s.falling));
    EXPECT_EQ(static_cast<int>(next >> 16), s.nextPosition);
    EXPECT_EQ(static_cast<int>(next & 0xFFFF), s.nextFalling);
}

// The direction turns in the tick that reaches an end, not in the one after it; otherwise the glow
// would stay at 0 or 100 for an extra tick.
INSTANTIATE_TEST_SUITE_P(Table, BusyBarAnimation,
                         ::testing::Values(BarStep{"startRises", 0, 0, 1, 0}, BarStep{"middleRising", 50, 0, 51, 0},
                                           BarStep{"reachingTheTopTurns", 99, 0, 100, 1},
                                           BarStep{"fallingFromTheTop", 100, 1, 99, 1},
                                           BarStep{"reachingTheBottomTurns", 1, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BusyBarAnimationRun, SweepsFromZeroToHundredAndBackInTwoHundredTicks) {
    uint32_t state = 0;
    int highest = 0;
    for (int tick = 0; tick < 200; ++tick) {
        state = NextBusyBarState(state);
        highest = std::max(highest, static_cast<int>(state >> 16));
    }
    // Without this check a state that did not move at all would also pass as being back at 0.
    EXPECT_EQ(highest, 100);
    EXPECT_EQ(state, 0u) << "back at 0, rising again";
}

TEST_F(WaitWindows, BusyWindowWithoutCancelHasNoButtonAndAFullWidthBar) {
    KBusyWnd busy;
    busy.Show(false, L"正在读取宗谱…");
    HWND box = busy.Window();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(::IsWindowVisible(box));
    // The work runs on this thread while messages are still handled, so the disabled owner is what
    // keeps the user from starting something else.
    EXPECT_FALSE(OwnerEnabled());
    EXPECT_EQ(::GetWindow(box, GW_OWNER), owner.Hwnd());
    EXPECT_EQ(ItemText(box, KBusyWnd::kTextId), L"正在读取宗谱…");
    EXPECT_EQ(::GetDlgItem(box, KBusyWnd::kCancelId), nullptr);

    const RECT text = ChildRect(box, KBusyWnd::kTextId);
    const RECT bar = ChildRect(box, KBusyWnd::kBarId);
    EXPECT_EQ(text.left, 10);
    EXPECT_EQ(text.top, 20);
    // The client area is 320 wide with margins of 10 on both sides, which leaves 300.
    EXPECT_EQ(Width(text), 300);
    EXPECT_GT(Height(text), 0);
    EXPECT_EQ(bar.left, 10);
    EXPECT_EQ(Width(bar), 300);
    EXPECT_EQ(bar.top, text.bottom + 10);
    EXPECT_EQ(Height(bar), 20);
    RECT client{};
    ::GetClientRect(box, &client);
    EXPECT_EQ(client.right, 320);
    // Besides the text: 20 above it, a gap of 10, the bar's 20 and 10 below, 60 together.
    EXPECT_EQ(client.bottom, Height(text) + 60);

    // Esc reaches the box as its Cancel command; without cancelling it changes nothing.
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_FALSE(busy.IsCancelled());
    EXPECT_TRUE(::IsWindow(box));

    // Close answers whether there was a window to close, so the second call below answers false.
    EXPECT_TRUE(busy.Close());
    EXPECT_EQ(busy.Window(), nullptr);
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_TRUE(OwnerEnabled());
    EXPECT_FALSE(busy.Close()) << "nothing left to close";
}

TEST_F(WaitWindows, BusyWindowWithCancelPlacesItsButtonAndTheClickCancels) {
    KBusyWnd busy;
    busy.Show(true, L"正在检查宗谱");
    HWND box = busy.Window();
    ASSERT_NE(box, nullptr);
    HWND button = ::GetDlgItem(box, KBusyWnd::kCancelId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ItemText(box, KBusyWnd::kCancelId), L"取消");
    const RECT text = ChildRect(box, KBusyWnd::kTextId);
    const RECT bar = ChildRect(box, KBusyWnd::kBarId);
    const RECT cancel = ChildRect(box, KBusyWnd::kCancelId);
    // The button's 50 and a gap of 10 come off the 300: the bar spans 10 to 250 and the button 260
    // to 310.
    EXPECT_EQ(Width(bar), 240);
    EXPECT_EQ(cancel.left, 260);
    EXPECT_EQ(cancel.right, 310);
    EXPECT_EQ(cancel.top, text.bottom + 10);
    EXPECT_EQ(Height(cancel), 20);
    SaveScreen(L"busy-window-cancel");

    EXPECT_FALSE(busy.IsCancelled()) << "nothing pressed yet";
    ::PostMessageW(button, BM_CLICK, 0, 0);
    // The click was posted, not sent, so it waits in the queue until IsCancelled handles it; the
    // window is then closed without a call to Close.
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_EQ(busy.Window(), nullptr);
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_TRUE(OwnerEnabled());
    // The answer is kept in the object, so it can be asked for after the window is gone.
    EXPECT_TRUE(busy.IsCancelled()) << "stays cancelled";
}

TEST_F(WaitWindows, BusyWindowShownAgainReplacesTheFirstAndGivesTheOwnerBack) {
    KBusyWnd busy;
    busy.Show(false, L"一");
    HWND first = busy.Window();
    busy.Show(true, L"二");
    EXPECT_FALSE(::IsWindow(first));
    ASSERT_NE(busy.Window(), nullptr);
    EXPECT_EQ(ItemText(busy.Window(), KBusyWnd::kTextId), L"二");
    // Replacing the first window must not leave the owner enabled while the second one is up.
    EXPECT_FALSE(OwnerEnabled());
    {
        // Shown on top of a busy window whose owner is disabled already; once the outer one is
        // closed too, the owner has to be usable again.
        KBusyWnd inner;  // the destructor closes
        inner.Show(false, L"三");
        EXPECT_NE(inner.Window(), nullptr);
    }
    busy.Close();
    EXPECT_TRUE(OwnerEnabled());
}

TEST_F(WaitWindows, BusyBarSweepsAndPaintsItsGlowWhereThePositionSays) {
    KBusyWnd busy;
    busy.Show(false, L"等待");
    ASSERT_NE(busy.Window(), nullptr);
    const DWORD start = ::GetTickCount();
    // Five timer ticks are enough; the limit of 3 seconds ends the test should the bar stand
    // still.
    while (busy.BarPosition() < 5 && ::GetTickCount() - start < 3000) {
        // Timer messages are delivered only when the queue is read, so the glow would not move
        // without this call.
        busy.Pump();
        ::Sleep(5);
    }
    // No messages are pumped between here and the painting, so the glow is drawn at this same
    // position.
    const int position = busy.BarPosition();
    EXPECT_GE(position, 5) << "the timer moves the glow";

    HWND bar = ::GetDlgItem(busy.Window(), KBusyWnd::kBarId);
    RECT client;
    ::GetClientRect(bar, &client);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    // Made for the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would have no colours to check.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    // Remembered because a bitmap must be selected out of its DC before it is deleted.
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::SendMessageW(bar, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    // The frame takes 2 pixels on each side, an outer blue line and a white one. With a width of
    // 300 and position 5 the glow is at 2 + int(0.05 * 296) = 16.
    const int innerWidth = client.right - 4;
    const int glowX = 2 + static_cast<int>(position * 0.01 * innerWidth);
    EXPECT_EQ(::GetPixel(mem, 0, 0), RGB(0, 61, 116));
    EXPECT_EQ(::GetPixel(mem, client.right - 1, client.bottom - 1), RGB(0, 61, 116));
    EXPECT_EQ(::GetPixel(mem, 1, 1), RGB(255, 255, 255));
    const COLORREF glow = ::GetPixel(mem, glowX, client.bottom / 2);
    EXPECT_GT(GetRValue(glow), 200) << "bright at the glow";
    // Samples the inner end farther from the glow: at 16 of 300 that is 300 - 3 = 297, the last
    // column inside the frame.
    const int farX = glowX < client.right / 2 ? client.right - 3 : 2;
    EXPECT_LT(GetRValue(::GetPixel(mem, farX, client.bottom / 2)), 100) << "dark far from it";
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

TEST_F(WaitWindows, BusyWindowDestroyedFromOutsideGivesTheOwnerBack) {
    KBusyWnd busy;
    busy.Show(true, L"外部");
    ASSERT_NE(busy.Window(), nullptr);
    ::DestroyWindow(busy.Window());
    // The object notices the destruction itself. It forgets the handle and enables the owner, but
    // does not count this as a cancel.
    EXPECT_EQ(busy.Window(), nullptr);
    EXPECT_TRUE(OwnerEnabled());
    EXPECT_FALSE(busy.IsCancelled());
    EXPECT_FALSE(busy.Close());
}

TEST_F(WaitWindows, BusyTextIsFormattedAndCutTo511Characters) {
    KBusyWnd busy;
    // Before Show there is no control to take the text, and the call reports that with false.
    EXPECT_FALSE(busy.SetText(L"%d", 1)) << "no window";
    busy.Show(false, L"");
    EXPECT_TRUE(busy.SetText(L"第%d代，%s", 12, L"张三"));
    EXPECT_EQ(ItemText(busy.Window(), KBusyWnd::kTextId), L"第12代，张三");
    const std::wstring longText(600, L'谱');
    EXPECT_TRUE(busy.SetText(L"%s", longText.c_str()));
    EXPECT_EQ(ItemText(busy.Window(), KBusyWnd::kTextId), std::wstring(511, L'谱'));
}

struct QuitCase {
    const char* name;
    bool allowCancel;
    bool cancelled;
};
// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second testing::Test base.
class BusyQuit : public WaitWindows, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(BusyQuit, AQuitClosesTheWindowAndStaysPostedForTheMainLoop) {
    KBusyWnd busy;
    busy.Show(GetParam().allowCancel, L"工作中");
    HWND box = busy.Window();
    ASSERT_NE(box, nullptr);
    ::PostQuitMessage(7);
    // IsCancelled meets the quit while it handles messages. The window closes in both cases, but
    // the quit counts as a cancel only where cancelling is allowed.
    EXPECT_EQ(busy.IsCancelled(), GetParam().cancelled);
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_TRUE(OwnerEnabled());
    // The quit taken from the queue has to be posted again, or the program would go on running
    // after its work was interrupted. Taking it here also keeps it from the next test.
    EXPECT_TRUE(TakeQuit()) << "the main loop still ends";
}

INSTANTIATE_TEST_SUITE_P(Table, BusyQuit,
                         ::testing::Values(QuitCase{"cancelAllowed", true, true},
                                           QuitCase{"cancelNotAllowed", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The progress dialog ----

TEST_F(WaitWindows, ProgressDialogLaysOutTextBarAndButton) {
    KProgressDlg progress;
    // The arguments are the caption, whether it can be cancelled, the number of text lines and the
    // text's width.
    ASSERT_TRUE(progress.Create(L"正在导出", false, 1, 300));
    HWND dialog = progress.Window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(::IsWindowVisible(dialog));
    EXPECT_FALSE(OwnerEnabled());
    wchar_t caption[64] = {};
    ::GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, L"正在导出");
    HWND button = ::GetDlgItem(dialog, KProgressDlg::kCancelId);
    // Unlike the busy window, this dialog keeps its button when it cannot be cancelled and merely
    // disables it.
    EXPECT_FALSE(::IsWindowEnabled(button)) << "not cancelable";
    EXPECT_EQ(ItemText(dialog, KProgressDlg::kCancelId), L" 取消 ");

    const RECT text = ChildRect(dialog, KProgressDlg::kTextId);
    const RECT bar = ChildRect(dialog, KProgressDlg::kBarId);
    const RECT cancel = ChildRect(dialog, KProgressDlg::kCancelId);
    EXPECT_EQ(text.left, 10);
    EXPECT_EQ(text.top, 10);
    EXPECT_EQ(Width(text), 300);
    EXPECT_EQ(cancel.right, text.right) << "right-aligned with the text";
    EXPECT_EQ(cancel.top, text.bottom + 10);
    EXPECT_GT(Width(cancel), 4 * ::GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(bar.left, 10);
    // The bar takes what the button leaves of the text's width, less a gap of 10. Above and below,
    // it is lower than the button by one system edge.
    EXPECT_EQ(bar.right, cancel.left - 10);
    EXPECT_EQ(bar.top, cancel.top + ::GetSystemMetrics(SM_CYEDGE));
    EXPECT_EQ(bar.bottom, cancel.bottom - ::GetSystemMetrics(SM_CYEDGE));
    RECT client{};
    ::GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 320);
    // The margins above and below and the gap between text and button are 10 each, together 30.
    EXPECT_EQ(client.bottom, Height(text) + Height(cancel) + 30);

    progress.SetRange(0, 100);
    progress.SetPos(40);
    progress.SetText(L"第%d页，共%d页", 40, 100);
    EXPECT_EQ(ItemText(dialog, KProgressDlg::kTextId), L"第40页，共100页");
    SaveScreen(L"progress-dialog");

    EXPECT_TRUE(progress.Destroy());
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(OwnerEnabled());
    EXPECT_FALSE(progress.Destroy());
}

TEST_F(WaitWindows, ProgressTextAreaIsAsHighAsItsLines) {
    int heights[2] = {};
    const int lines[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        // The height is settled in Create, so each line count needs a dialog of its own; its
        // destructor closes it before the next one opens.
        KProgressDlg progress;
        ASSERT_TRUE(progress.Create(L"行数", true, lines[i], 240));
        heights[i] = Height(ChildRect(progress.Window(), KProgressDlg::kTextId));
    }
    EXPECT_GT(heights[0], 0);
    // The text area grows by exactly one line height per line, with no fixed extra that would
    // break the factor of 3.
    EXPECT_EQ(heights[1], 3 * heights[0]);
}

TEST_F(WaitWindows, ProgressPositionsReturnThePreviousOne) {
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"进度", true, 1, 200));
    progress.SetRange(-5, 1000);
    int low = 0, high = 0;
    progress.GetRange(&low, &high);
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, 1000);
    // Set again so that the positions below start from 0 in a range that holds them.
    progress.SetRange(0, 1000);
    // Each call answers the position before it: 0, then 10, then 10 + 5 = 15, and after a step of
    // 1 the last call sees 16.
    EXPECT_EQ(progress.SetPos(10), 0);
    EXPECT_EQ(progress.OffsetPos(5), 10);
    EXPECT_EQ(progress.StepIt(), 15) << "the step is 1";
    EXPECT_EQ(progress.SetPos(0), 16);
}

TEST_F(WaitWindows, ProgressTextIsCutTo511Characters) {
    KProgressDlg progress;
    progress.SetText(L"%s", L"没有对话框");  // nothing to do, nothing to crash
    ASSERT_TRUE(progress.Create(L"文字", true, 1, 200));
    const std::wstring longText(700, L'x');
    // The formatted text would have 701 characters; the first 511 remain, so the exclamation mark
    // is lost with the rest.
    progress.SetText(L"%s!", longText.c_str());
    EXPECT_EQ(ItemText(progress.Window(), KProgressDlg::kTextId), std::wstring(511, L'x'));
}

TEST_F(WaitWindows, ProgressDialogDestroyedFromOutsideForgetsItsWindow) {
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"外部", true, 1, 200));
    ::DestroyWindow(progress.Window());
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(OwnerEnabled()) << "the owner is given back";
    // A dialog that has disappeared does not count as cancelled, so the caller's work would go on.
    EXPECT_FALSE(progress.CheckCancel());
    EXPECT_FALSE(progress.Destroy());
}

enum class CancelAction { kEsc, kButtonUpInside, kButtonUpOutside, kButtonCommand, kQuit, kNothing };
// `cancelled` and `closed` are separate because the dialog can close without telling its caller to
// stop.
struct CancelCase {
    const char* name;
    bool cancelable;
    // Creates the dialog without cancelling and then allows it through EnableCancel, which also
    // has to enable the button.
    bool enableLater;
    CancelAction action;
    bool cancelled;
    bool closed;
};
class ProgressCancel : public WaitWindows, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ProgressCancel, CheckCancelAnswersAsTheRulesSay) {
    const CancelCase& c = GetParam();
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"取消测试", c.cancelable, 1, 300));
    HWND dialog = progress.Window();
    if (c.enableLater) {
        progress.EnableCancel(true);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, KProgressDlg::kCancelId)));
    }
    // Messages from creating the dialog are handled first, so that the next call shows the answer
    // for an idle queue.
    uitest::DrainQueue();
    EXPECT_FALSE(progress.CheckCancel()) << "nothing waits yet";
    HWND button = ::GetDlgItem(dialog, KProgressDlg::kCancelId);
    RECT inButton{};
    ::GetClientRect(button, &inButton);
    // The inputs are posted, not sent, because CheckCancel has to find them in the queue and judge
    // them before they reach their windows.
    switch (c.action) {
    case CancelAction::kEsc:
        ::PostMessageW(dialog, WM_CHAR, VK_ESCAPE, 1);
        break;
    // The release alone is enough; no press comes before it.
    case CancelAction::kButtonUpInside:
        ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(inButton.right / 2, inButton.bottom / 2));
        break;
    // The cast keeps -30 in the low word as 0xFFE2, which reads as negative again when taken as a
    // signed coordinate and so lies left of the button.
    case CancelAction::kButtonUpOutside:
        ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-30), inButton.bottom / 2));
        break;
    case CancelAction::kButtonCommand:
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(KProgressDlg::kCancelId, 0), reinterpret_cast<LPARAM>(button));
        break;
    case CancelAction::kQuit:
        ::PostQuitMessage(3);
        break;
    // WM_NULL does nothing, so the dialog has to stay open and the owner disabled.
    case CancelAction::kNothing:
        ::PostMessageW(dialog, WM_NULL, 0, 0);
        break;
    }
    EXPECT_EQ(progress.CheckCancel(), c.cancelled);
    EXPECT_EQ(progress.Window() == nullptr, c.closed);
    EXPECT_EQ(::IsWindow(dialog) == FALSE, c.closed);
    // The owner is usable again exactly when the dialog is gone, whether or not the close counted
    // as a cancel.
    EXPECT_EQ(OwnerEnabled(), c.closed);
    if (c.action == CancelAction::kQuit) {
        EXPECT_TRUE(TakeQuit()) << "the main loop still ends";
    }
}

// After the name come cancelable, enableLater, the action and the two expected results. Esc with
// cancelling disabled expects false and true: the dialog closes, but the work is not told to stop.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressCancel,
    ::testing::Values(CancelCase{"escCancels", true, false, CancelAction::kEsc, true, true},
                      CancelCase{"escWithCancellingDisabledOnlyCloses", false, false, CancelAction::kEsc, false, true},
                      CancelCase{"enabledLaterCancels", false, true, CancelAction::kEsc, true, true},
                      CancelCase{"releaseOnTheButtonCancels", true, false, CancelAction::kButtonUpInside, true, true},
                      CancelCase{"releaseOutsideTheButtonDoesNot", true, false, CancelAction::kButtonUpOutside, false,
                                 false},
                      CancelCase{"buttonCommandCancels", true, false, CancelAction::kButtonCommand, true, true},
                      CancelCase{"quitCancels", true, false, CancelAction::kQuit, true, true},
                      CancelCase{"quitWithCancellingDisabledCloses", false, false, CancelAction::kQuit, false, true},
                      CancelCase{"otherMessagesAreDispatched", true, false, CancelAction::kNothing, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
