/*
 * Shows balloons over a small form and checks their size, place, shape and focus, and what closes
 * them. KBalloonTip is used through static calls and has one current balloon, so the fixture
 * closes it after each test. Focus starts in m_other while most balloons target m_edit, which
 * makes the move of focus on closing visible. Keyboard tests inject real input, so they first
 * require the form to be in the foreground.
 */
#include "framework/KBalloonTip.h"

#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A small top-level form with two edits and a default button, driven by a
// dialog-style pump, standing where a failed input check would show a balloon.
class BalloonForm : public ::testing::Test {
protected:
    static LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            // Counts presses of the default button. The counter is static because a window
            // procedure has no fixture object to reach.
            ++s_okPressed;
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void SetUp() override {
        s_okPressed = 0;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = FormProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = L"BalloonTestForm";
        // From the second test on in the same process this fails because the class is already
        // registered, and creating the window works all the same.
        RegisterClassW(&wc);
        m_form = CreateWindowExW(WS_EX_CONTROLPARENT, L"BalloonTestForm", L"form", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                 200, 200, 360, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(m_form, nullptr);
        m_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 20, 20, 200, 24,
                                 m_form, reinterpret_cast<HMENU>(20), wc.hInstance, nullptr);
        m_other = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 20, 60, 200, 24,
                                  m_form, reinterpret_cast<HMENU>(21), wc.hInstance, nullptr);
        CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 240, 20, 80, 24,
                        m_form, reinterpret_cast<HMENU>(IDOK), wc.hInstance, nullptr);
        SetForegroundWindow(m_form);
        SetFocus(m_other);
        Pump(50);
    }

    void TearDown() override {
        // The balloon goes first, because closing it gives the focus to its target, and that must
        // still exist.
        KBalloonTip::Close();
        if (m_form) DestroyWindow(m_form);
        Pump(10);
    }

    void Pump(DWORD ms) {
        DWORD end = GetTickCount() + ms;
        // The loop body runs before the time is checked, so waiting messages are handled even for
        // a wait of 0.
        do {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Does the work of a dialog's loop: Enter becomes an IDOK command for the default
                // button, which FormProc counts.
                if (!IsDialogMessageW(m_form, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Sleep(5);
        } while (GetTickCount() < end);
    }

    // Sends press and release together. The input goes to whatever window has the keyboard, not to
    // the form as such.
    void PressKey(WORD key) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = key;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        Pump(60);
    }

    // Sends one half of a key press. A caller that presses a key must also release it, or it stays
    // down for the tests that follow.
    void KeyDown(WORD key, bool up = false) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &in, sizeof(INPUT));
        Pump(60);
    }

    std::wstring EditText(HWND edit) {
        wchar_t buf[64] = {};
        GetWindowTextW(edit, buf, 64);
        return buf;
    }

    static int s_okPressed;
    HWND m_form = nullptr;
    HWND m_edit = nullptr;
    HWND m_other = nullptr;
};

int BalloonForm::s_okPressed = 0;

SIZE TextExtent(const wchar_t* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing and grows the rectangle to the text. DT_NOPREFIX counts an
    // ampersand as a normal character.
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {r.right - r.left, r.bottom - r.top};
}

// The primary monitor without the taskbar, in screen coordinates.
RECT WorkArea() {
    RECT r;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Takes x and y from the window's upper left corner, not from the screen. GetWindowRgn copies into
// a region that must already exist, hence the empty one.
bool RegionHolds(HWND balloon, int x, int y) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(balloon, rgn);
    bool inside = PtInRegion(rgn, x, y) != FALSE;
    DeleteObject(rgn);
    return inside;
}

}  // namespace

TEST_F(BalloonForm, SizedForItsTextWithTheTipOnTheTargetCentre) {
    const wchar_t* text = L"请输入宗谱口令！";
    KBalloonTip::Show(m_edit, text, 0);
    HWND balloon = KBalloonTip::Window();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(IsWindowVisible(balloon));
    Pump(50);
    SIZE ext = TextExtent(text);
    RECT r;
    GetWindowRect(balloon, &r);
    // Text of 100 by 13 gives a body of 145 by 33, and the tail makes the window 58 high.
    int cx = ext.cx + 45, bodyHeight = ext.cy + 20;
    EXPECT_EQ(r.right - r.left, cx);
    EXPECT_EQ(r.bottom - r.top, bodyHeight + 25);
    RECT er;
    GetWindowRect(m_edit, &er);
    POINT centre = {(er.left + er.right) / 2, (er.top + er.bottom) / 2};
    // Puts the right edge 12 pixels right of the target's centre and the bottom edge 10 below it.
    // With a width of 145 the left edge is at centre.x - 133.
    EXPECT_EQ(r.left, centre.x - cx + 12);
    EXPECT_EQ(r.top, centre.y - (bodyHeight + 25) + 10);
    // the tail hangs at the right end of the body, its tip just above the point
    EXPECT_TRUE(RegionHolds(balloon, cx - 13, bodyHeight + 12));
    // Below the body near its left end there must be no tail; the next test expects it there.
    EXPECT_FALSE(RegionHolds(balloon, 34, bodyHeight + 8));
    EXPECT_TRUE(RegionHolds(balloon, cx / 2, bodyHeight / 2));
    // never activated, never the focus
    EXPECT_NE(GetActiveWindow(), balloon);
    EXPECT_EQ(GetFocus(), m_other);
    testsupport::SaveScreenScreenshot(L"balloon-tip");
}

TEST_F(BalloonForm, NearTheLeftEdgeTheTailMovesToTheLeftEnd) {
    // With the body hanging to the left, a balloon 145 wide would start 131 pixels outside the
    // work area.
    POINT at = {WorkArea().left + 2, 400};
    KBalloonTip::Show(m_edit, L"该分卷名称已经存在！", 0, &at);
    HWND balloon = KBalloonTip::Window();
    ASSERT_NE(balloon, nullptr);
    RECT r;
    GetWindowRect(balloon, &r);
    EXPECT_EQ(r.left, WorkArea().left + 12);
    // The 25 pixels of the tail come off the window height to leave the body.
    int bodyHeight = r.bottom - r.top - 25;
    int cx = r.right - r.left;
    EXPECT_TRUE(RegionHolds(balloon, 34, bodyHeight + 8));
    EXPECT_FALSE(RegionHolds(balloon, cx - 13, bodyHeight + 12));
}

TEST_F(BalloonForm, NearTheTopItStaysInsideTheWorkArea) {
    RECT wa = WorkArea();
    // From the top right corner the normal place would reach 11 pixels past the right edge and
    // above the top. The balloon is expected 12 and 10 pixels inside instead.
    POINT at = {wa.right - 1, wa.top};
    KBalloonTip::Show(m_edit, L"字号大小必须介于 10 和 500 之间。", 0, &at);
    RECT r;
    GetWindowRect(KBalloonTip::Window(), &r);
    EXPECT_EQ(r.top, wa.top + 10);
    EXPECT_EQ(r.right, wa.right - 12);
}

TEST_F(BalloonForm, EmptyTextOrNoTargetShowsNothingAndKeepsTheShownOne) {
    KBalloonTip::Show(nullptr, L"text", 0);
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    KBalloonTip::Show(m_edit, L"first", 0);
    HWND first = KBalloonTip::Window();
    ASSERT_NE(first, nullptr);
    KBalloonTip::Show(m_other, L"", 0);
    KBalloonTip::Show(m_other, nullptr, 0);
    // Refused calls must return before they close the old balloon, so window and target both stay.
    EXPECT_EQ(KBalloonTip::Window(), first);
    EXPECT_EQ(KBalloonTip::Target(), m_edit);
}

TEST_F(BalloonForm, ShowingAnotherClosesTheFirstAndFocusesItsTarget) {
    KBalloonTip::Show(m_edit, L"first", 0);
    HWND first = KBalloonTip::Window();
    KBalloonTip::Show(m_other, L"second", 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_NE(KBalloonTip::Window(), nullptr);
    EXPECT_EQ(KBalloonTip::Target(), m_other);
    // Closing the first balloon moved the focus to m_edit. The second one takes no focus when
    // shown, so it stays there until Close hands it to m_other.
    EXPECT_EQ(GetFocus(), m_edit);
    KBalloonTip::Close();
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    EXPECT_EQ(GetFocus(), m_other);
}

TEST_F(BalloonForm, ClosingGivesTheFocusToTheTarget) {
    KBalloonTip::Show(m_edit, L"请输入谱名！", 0);
    EXPECT_EQ(GetFocus(), m_other);
    KBalloonTip::Close();
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    EXPECT_EQ(KBalloonTip::Target(), nullptr);
    EXPECT_EQ(GetFocus(), m_edit);
}

TEST_F(BalloonForm, TimerClosesIt) {
    KBalloonTip::Show(m_edit, L"five", 1);
    ASSERT_NE(KBalloonTip::Window(), nullptr);
    // Elapsed time is taken as an unsigned difference, which stays right when the tick count
    // wraps.
    const DWORD shown = GetTickCount();
    Pump(400);
    // With 1 as the time, the balloon must outlive the first 400 ms and be gone by about 1600 ms.
    EXPECT_NE(KBalloonTip::Window(), nullptr);
    while (KBalloonTip::Window() && GetTickCount() - shown < 1600) Pump(20);
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    EXPECT_EQ(GetFocus(), m_edit);
}

TEST_F(BalloonForm, EnterClosesWithoutPressingTheDefaultButton) {
    ASSERT_EQ(GetForegroundWindow(), m_form) << "keyboard input cannot reach the form";
    KBalloonTip::Show(m_edit, L"请输入宗谱口令！", 0);
    PressKey(VK_RETURN);
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    // The Enter that closes the balloon must be used up there and not reach the dialog handling in
    // Pump.
    EXPECT_EQ(s_okPressed, 0);
    // without a balloon the same key presses the default button
    PressKey(VK_RETURN);
    EXPECT_EQ(s_okPressed, 1);
}

TEST_F(BalloonForm, ALetterClosesItAndIsTyped) {
    ASSERT_EQ(GetForegroundWindow(), m_form);
    KBalloonTip::Show(m_other, L"请输入谱名！", 0);
    // Target and focus are the same edit, so the letter lands there even though closing sets the
    // focus.
    SetFocus(m_other);
    PressKey('A');
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
    // The key is sent without Shift, so a small letter is expected.
    EXPECT_EQ(EditText(m_other), L"a");
}

TEST_F(BalloonForm, ShiftLeavesItOpen) {
    ASSERT_EQ(GetForegroundWindow(), m_form);
    KBalloonTip::Show(m_edit, L"请输入谱名！", 0);
    // Press and release are sent apart because neither of them may close the balloon.
    KeyDown(VK_SHIFT);
    EXPECT_NE(KBalloonTip::Window(), nullptr);
    KeyDown(VK_SHIFT, true);
    EXPECT_NE(KBalloonTip::Window(), nullptr);
    // Shows that the balloon still reacts to keys after Shift.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
}

TEST_F(BalloonForm, AMouseClickClosesIt) {
    KBalloonTip::Show(m_edit, L"请输入谱名！", 0);
    RECT r;
    GetWindowRect(m_other, &r);
    // The point lies outside the balloon: its bottom edge is 10 pixels below the middle of m_edit,
    // at 42 in the form, while the click is at 65. A click elsewhere must therefore close it too.
    SetCursorPos(r.left + 5, r.top + 5);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    Pump(80);
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
}
