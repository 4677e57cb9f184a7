// The scroll-bar engine driven with real input (SendInput) under Xvfb: the
// scroll-bar control's skin and the frame bars of a dialog. The tracking runs
// its own message loop inside the press, so each test's later steps run from
// a thread timer that the loop dispatches.
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinScrollBar.h"
#include "skin/SkinThemeClass.h"
#include "skin/tests/ui/SkinInput.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

using skintest::MouseButton;
using skintest::MoveCursorTo;
using testsupport::PixelCanvas;

namespace {

// One scroll message as it reached the owner. OwnerProc fills it before it moves the bar, so
// trackPos shows what the bar answered while that message was still being handled.
struct ScrollMessage {
    UINT msg;
    int code;
    // The high word of wParam read as a signed 16-bit number, so it can hold only -32768 to 32767.
    // The ranges of the tests that read it lie well inside that.
    int position;
    LPARAM control;
    int trackPos;  // SIF_TRACKPOS asked while the message came
};
// Shared by every dialog that uses OwnerProc, the fixture's owner and a second dialog alike. SetUp
// clears it, and a test that makes another dialog clears it again before its own input.
std::vector<ScrollMessage> g_scrolls;
bool g_moveOnPage = true;

// Moves the bar as an owner does and records every scroll message.
INT_PTR CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the rest
    // leaves them to the default handling.
    if (msg != WM_VSCROLL && msg != WM_HSCROLL) return msg == WM_INITDIALOG;
    const int code = LOWORD(wParam);
    HWND bar = reinterpret_cast<HWND>(lParam);
    // A scroll-bar control passes its own handle in lParam and a frame bar passes zero, which
    // decides both the window and the kind of bar to ask. A frame bar is taken to be the vertical
    // one.
    const int kind = bar ? SB_CTL : SB_VERT;
    HWND target = bar ? bar : hwnd;
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(target, kind, &info);
    g_scrolls.push_back(ScrollMessage{msg, code, static_cast<short>(HIWORD(wParam)), lParam, info.nTrackPos});
    // The position before the message. SB_THUMBTRACK and SB_ENDSCROLL match none of the cases
    // below, so a drag leaves the stored position alone until SB_THUMBPOSITION arrives.
    int pos = info.nPos;
    if (code == SB_LINEDOWN) ++pos;
    if (code == SB_LINEUP) --pos;
    // A page moves by the bar's own page size: with a page of 10 the position goes 0, 10, 20.
    if (g_moveOnPage && code == SB_PAGEDOWN) pos += static_cast<int>(info.nPage);
    if (g_moveOnPage && code == SB_PAGEUP) pos -= static_cast<int>(info.nPage);
    if (code == SB_THUMBPOSITION) pos = static_cast<short>(HIWORD(wParam));
    if (pos != info.nPos) ::SetScrollPos(target, kind, pos, TRUE);
    return TRUE;
}

// Makes a modeless dialog with OwnerProc at screen position 100,100; cx and cy are dialog units,
// not pixels. The caller destroys it.
HWND MakeOwner(DWORD extraStyle = 0) {
    // A template in memory is the header followed by the menu, class and title words. All three
    // are zero here, meaning no menu, the standard dialog class and an empty title.
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tpl{};
    tpl.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | extraStyle;
    tpl.t.cx = 200;
    tpl.t.cy = 160;
    HWND dialog = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &tpl.t, nullptr, OwnerProc, 0);
    ::SetWindowPos(dialog, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE);
    return dialog;
}

// Sets range, page and position in one call and redraws the bar. The last field, the track
// position, is ignored when setting.
void SetRange(HWND target, int kind, int minimum, int maximum, int page, int pos) {
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, static_cast<UINT>(page), pos, 0};
    ::SetScrollInfo(target, kind, &info, TRUE);
}

// Steps run one per tick of a thread timer (dispatched by any loop).
std::vector<std::function<void()>> g_steps;
// Index of the next step to run; equal to the size of g_steps once all have been started.
std::size_t g_next = 0;

// The timer belongs to the thread and not to a window, so DispatchMessage calls this from
// whichever loop is running, including the tracking loop inside a press. That is how later steps
// get to act while the press has not yet returned.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
    // The index moves on before the step is called, so a tick dispatched while a step is still
    // running takes the next one. Ticks after the last step do nothing.
    if (g_next < g_steps.size()) g_steps[g_next++]();
}

// Pumps until the steps are done and a little more; the exit code of a
// WM_QUIT seen, or -1.
int RunSteps(std::vector<std::function<void()>> steps, UINT period = 80) {
    g_steps = std::move(steps);
    g_next = 0;
    // Without a window the system chooses the timer's id, and KillTimer needs that returned id.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, period, StepTimer);
    int quit = -1;
    const DWORD limit = ::GetTickCount() + 20000;
    // The signed difference stays right when the tick count wraps: 0xFFFFFFF0 against a limit of
    // 0x10 gives -32, still before the limit. The 20 seconds are checked only when control is back
    // in this loop, so they don't cut short a tracking loop that never returns.
    while (static_cast<LONG>(::GetTickCount() - limit) < 0) {
        MSG msg;
        // Dispatching a button press on a scroll bar enters the tracking loop and comes back only
        // when the tracking has ended; the steps in between have run by then.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A quit is noted and the pumping goes on, so the remaining steps, such as letting the
            // mouse button go, still run.
            if (msg.message == WM_QUIT) quit = static_cast<int>(msg.wParam);
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (g_next >= g_steps.size()) break;
        ::Sleep(5);
    }
    ::KillTimer(nullptr, timer);
    MSG msg;
    // Delivers what the last step left in the queue after the timer is gone. A quit found here
    // counts too, and the latest one wins.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = static_cast<int>(msg.wParam);
        ::DispatchMessageW(&msg);
    }
    return quit;
}

std::vector<int> CodesOf(const std::vector<ScrollMessage>& messages) {
    std::vector<int> codes;
    for (const ScrollMessage& m : messages) codes.push_back(m.code);
    return codes;
}

// Gives each test a fresh skin manager with the theme loaded, an owner dialog, and a vertical bar
// 17 by 200 pixels with range 0 to 99, page 10 and position 0.
class SkinScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        RestartSkinManagerForTests();
        // The theme is loaded before the windows are made, because the bar's skin object is looked
        // up right after its creation.
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        g_scrolls.clear();
        g_moveOnPage = true;
        owner = MakeOwner();
        ASSERT_NE(owner, nullptr);
        bar = ::CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 20, 10, 17, 200, owner, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(bar, nullptr);
        SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(bar);
        // The reference ends with SetUp while the raw pointer stays in the fixture, so it holds
        // only as long as the manager keeps the object for a living bar.
        skin = object ? static_cast<SkinScrollBar*>(object->AsSkinWindow()) : nullptr;
        ASSERT_NE(skin, nullptr);
        SetRange(bar, SB_CTL, 0, 99, 10, 0);
        ::SetForegroundWindow(owner);
        // One empty step pumps for a tick, so activation and first painting are over. The bar is
        // then repainted at once, and the tests read its layout from Bar() right after that.
        RunSteps({[] {}});
        ::InvalidateRect(bar, nullptr, TRUE);
        ::UpdateWindow(bar);
    }
    void TearDown() override {
        // A test may have destroyed the owner already. Destroying it takes the child bar along.
        if (::IsWindow(owner)) ::DestroyWindow(owner);
        RestartSkinManagerForTests();
    }
    // Turns a point in the bar's client area into screen coordinates, which the real mouse input
    // needs.
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(bar, &p);
        return p;
    }
    HWND owner = nullptr;
    HWND bar = nullptr;
    SkinScrollBar* skin = nullptr;
};

}  // namespace

TEST_F(SkinScrollBarTest, TheThumbDragsReportsItsPositionAndSnapsBackFarFromTheBar) {
    // A reference to the skin's live layout, which changes during the drag. The thumb's middle is
    // therefore copied once, and every step measures from that starting point.
    const ScrollBarState& s = skin->Bar();
    ASSERT_GT(s.trackRoom, 0);
    const int thumbMiddle = (s.thumbStart + s.thumbEnd) / 2;
    // Start values that no correct run leaves behind, so a step that never ran shows up as a
    // failure and not as position 0.
    int trackPosDuringDrag = -1;
    int dragged = -1;
    bool skinTracks = false;
    const int quit = RunSteps({
        [&] { MoveCursorTo(Screen(8, thumbMiddle)); },
        [&] { MouseButton(true); },
        [&] { MoveCursorTo(Screen(8, thumbMiddle + 60)); },
        [&] {
            SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            ::GetScrollInfo(bar, SB_CTL, &info);
            trackPosDuringDrag = info.nTrackPos;
            skinTracks = skin->Tracking() && skin->Tracking()->thumbDrag;
            // The move by 60 pixels was made one tick earlier, so the newest message carries the
            // dragged position, read at the same moment as the track position.
            dragged = g_scrolls.empty() ? -1 : g_scrolls.back().position;
            MoveCursorTo(Screen(8 + 400, thumbMiddle + 60));  // far away: the thumb goes back
        },
        [&] { MoveCursorTo(Screen(8, thumbMiddle + 30)); },
        [&] { MouseButton(false); },
        [] {},
    });
    EXPECT_EQ(quit, -1);
    EXPECT_TRUE(skinTracks);  // the engine's loop, not the system's
    // Also guards the indexing below, which takes the last two messages from the end.
    ASSERT_GE(g_scrolls.size(), 5u);
    EXPECT_EQ(g_scrolls.front().code, SB_THUMBTRACK);
    EXPECT_EQ(g_scrolls.front().position, 0);
    EXPECT_GT(dragged, 0);
    EXPECT_EQ(trackPosDuringDrag, dragged);  // SIF_TRACKPOS answers the dragged position
    bool snappedBack = false;
    // Skips the first message, which reports 0 anyway, and the final SB_THUMBPOSITION and
    // SB_ENDSCROLL. Adding 2 to i avoids subtracting from an unsigned size; with 6 messages it
    // looks at 1, 2 and 3.
    for (std::size_t i = 1; i + 2 < g_scrolls.size(); ++i)
        if (g_scrolls[i].code == SB_THUMBTRACK && g_scrolls[i].position == 0) snappedBack = true;
    EXPECT_TRUE(snappedBack);
    const ScrollMessage& position = g_scrolls[g_scrolls.size() - 2];
    EXPECT_EQ(position.code, SB_THUMBPOSITION);
    EXPECT_GT(position.position, 0);
    EXPECT_EQ(g_scrolls.back().code, SB_ENDSCROLL);
    for (const ScrollMessage& m : g_scrolls) {
        EXPECT_EQ(m.msg, static_cast<UINT>(WM_VSCROLL));
        EXPECT_EQ(m.control, reinterpret_cast<LPARAM>(bar));
    }
    // The owner stores a position only on SB_THUMBPOSITION, so the bar must end where that message
    // said.
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), position.position);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(skin->Tracking(), nullptr);
}

TEST_F(SkinScrollBarTest, HoldingOnThePageAreaPagesUntilTheThumbReachesTheCursor) {
    const ScrollBarState& s = skin->Bar();
    const int target = s.secondArrowStart - 40;
    // Taken 15 ticks of 100 ms after the press, and the button is let go six ticks later. If
    // paging went on under the cursor, the final count would be higher than this one.
    std::size_t pagesAtOneSecond = 0;
    RunSteps({
                 [&] { MoveCursorTo(Screen(8, target)); },
                 [&] { MouseButton(true); },
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [&] { pagesAtOneSecond = g_scrolls.size(); },
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [] {},
                 [&] { MouseButton(false); },
                 [] {},
             },
             100);
    const std::vector<int> codes = CodesOf(g_scrolls);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    const std::size_t pages = codes.size() - 1;
    for (std::size_t i = 0; i < pages; ++i) EXPECT_EQ(codes[i], SB_PAGEDOWN) << i;
    // More than one page proves that the repeat ran, and not just the first press.
    EXPECT_GT(pages, 1u);
    EXPECT_EQ(pagesAtOneSecond, pages);  // it had stopped: the thumb lies under the cursor
    // Lays the skin's own state out again for the position the owner set last, so the edges
    // checked below don't depend on when the bar was last painted.
    SkinWindow::LayoutScrollBar(const_cast<ScrollBarState&>(s),
                                GetSkinManager()->Schema()->Metrics()->Metric(SM_CYVSCROLL));
    // The cursor must lie on the thumb, with one pixel of tolerance at either edge.
    EXPECT_LE(s.thumbStart, target + 1);
    EXPECT_GE(s.thumbEnd, target - 1);
    // Only the thumb codes carry a position; paging and SB_ENDSCROLL leave the high word zero.
    for (const ScrollMessage& m : g_scrolls) EXPECT_EQ(m.position, 0);
}

TEST_F(SkinScrollBarTest, AQuitDuringTrackingEndsItAndReachesTheProgramsLoop) {
    const ScrollBarState& s = skin->Bar();
    const int quit = RunSteps({
        [&] { MoveCursorTo(Screen(8, (s.start + s.firstArrowEnd) / 2)); },
        [&] { MouseButton(true); },
        [] { ::PostQuitMessage(7); },
        [] { MouseButton(false); },
        [] {},
    });
    // The tracking loop dispatches the step that posts the quit and is the first to meet it. The 7
    // can reach RunSteps only if that loop passes the quit on.
    EXPECT_EQ(quit, 7);
    ASSERT_FALSE(g_scrolls.empty());
    // The bar already stands at its minimum of 0, and the arrow still reports a line up.
    EXPECT_EQ(g_scrolls.front().code, SB_LINEUP);
    EXPECT_EQ(skin->Tracking(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(::KillTimer(bar, SkinWindow::kRepeatTimer));  // no repeat timer left behind
}

// Destroying the owner in the middle of a drag takes the bar away under its own tracking loop. The
// layout reference is read only before the steps start, since the skin object goes with the
// window.
TEST_F(SkinScrollBarTest, AWindowDestroyedDuringADragLeavesNoCaptureOrTimer) {
    const ScrollBarState& s = skin->Bar();
    const int thumbMiddle = (s.thumbStart + s.thumbEnd) / 2;
    RunSteps({
        [&] { MoveCursorTo(Screen(8, thumbMiddle)); },
        [&] { MouseButton(true); },
        [&] { MoveCursorTo(Screen(8, thumbMiddle + 20)); },
        [&] { ::DestroyWindow(owner); },
        [] { MouseButton(false); },
        [] {},
    });
    EXPECT_FALSE(::IsWindow(bar));
    EXPECT_EQ(::GetCapture(), nullptr);
    // The handle is dead by now and serves only as the key for the lookup.
    EXPECT_EQ(GetSkinManager()->FindSkinObject(bar).Get(), nullptr);
}

TEST_F(SkinScrollBarTest, FrameBarsOfADialogSendWithANullControl) {
    // A second dialog beside the fixture's owner, with the same procedure and so the same message
    // list.
    HWND framed = MakeOwner(WS_VSCROLL);
    SetRange(framed, SB_VERT, 0, 50, 5, 10);
    RunSteps({[] {}});
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(framed);
    SkinWindow* frame = object ? object->AsSkinWindow() : nullptr;
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->HasVerticalBar());
    ::RedrawWindow(framed, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const ScrollBarState& v = frame->FrameBar(SB_VERT);
    RECT wr{};
    ::GetWindowRect(framed, &wr);
    // The bar's rectangle and its arrow positions are relative to the window's corner, not to the
    // client area, so adding the window's origin gives the screen point in the middle of the lower
    // arrow.
    const POINT arrow{wr.left + (v.rect.left + v.rect.right) / 2, wr.top + (v.secondArrowStart + v.end) / 2};
    EXPECT_EQ(::SendMessageW(framed, WM_NCHITTEST, 0, MAKELPARAM(arrow.x, arrow.y)), HTVSCROLL);
    g_scrolls.clear();
    RunSteps({
        [&] { MoveCursorTo(arrow); },
        [] {
            // Press and release are queued together, so the release is already waiting when the
            // tracking begins. That gives exactly one line step and no repeat.
            MouseButton(true);
            MouseButton(false);
        },
        [] {},
    });
    ASSERT_EQ(CodesOf(g_scrolls), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    for (const ScrollMessage& m : g_scrolls) EXPECT_EQ(m.control, 0);
    // Started at 10; OwnerProc added one for the single SB_LINEDOWN.
    EXPECT_EQ(::GetScrollPos(framed, SB_VERT), 11);
    ::DestroyWindow(framed);
}

TEST_F(SkinScrollBarTest, ASizeGripDrawsTheGripPartOverTheParentsBackground) {
    HWND grip = ::CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 60, 10, 20, 20, owner,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(GetSkinManager()->FindSkinObject(grip).Get(), nullptr);
    // Both canvases start in an unlikely colour. The expected one is then filled completely, so a
    // pixel the control leaves unpainted counts as a difference.
    PixelCanvas printed(20, 20, RGB(1, 2, 3));
    ::SendMessageW(grip, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    PixelCanvas expected(20, 20, RGB(1, 2, 3));
    const RECT all{0, 0, 20, 20};
    ::FillRect(expected.Dc(), &all, GetSkinManager()->Schema()->Metrics()->GetBrush(COLOR_BTNFACE));
    GetSkinManager()->FindThemeClass(nullptr, L"SCROLLBAR")->DrawBackground(expected.Dc(), 10, 1, all);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (printed.At(x, y) != expected.At(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    ::DestroyWindow(grip);
}

// Bars are made, painted and destroyed with the widest possible range, whose span of 4294967295
// doesn't fit an int.
TEST_F(SkinScrollBarTest, ExtremeRangesAndManyBarsLeakNothing) {
    const unsigned before = testsupport::LiveGdiObjects();
    // The remainders by 2, 3, 5 and 7 vary orientation, empty size, page and position
    // independently. Every combination comes up within 210 rounds.
    for (int i = 0; i < 1000; ++i) {
        HWND b =
            ::CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | (i % 2 ? SBS_VERT : SBS_HORZ), 0, 0,
                              i % 3 ? 17 : 0, i % 3 ? 120 : 0, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        SetRange(b, SB_CTL, INT_MIN, INT_MAX, i % 5 ? 0 : 1000, i % 7 ? INT_MAX : INT_MIN);
        ::UpdateWindow(b);
        ::DestroyWindow(b);
    }
    // Two objects of slack against a count taken after SetUp had painted a bar. A single object
    // lost per bar would add 1000.
    EXPECT_LE(testsupport::LiveGdiObjects(), before + 2);
}
