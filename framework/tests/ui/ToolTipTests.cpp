/*
 * Hands mouse moves straight to a window's PreTranslateMessage and then reads the outcome back
 * from the tooltip control with the control's own messages. The fixture puts two buttons on a
 * visible top-level window and switches tips on; MoveOver plays the mouse, ToolTipControls finds
 * the control among the thread's windows, and ToolIds with Has tells which tools it holds. The
 * control is looked up after a first move has been offered. The hit test is also called directly,
 * without a control.
 */
#include "framework/KWindow.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tool-tip controls of this thread.
std::vector<HWND> ToolTipControls() {
    std::vector<HWND> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) CALLBACK -> BOOL {
            wchar_t cls[32] = {};
            ::GetClassNameW(hwnd, cls, 32);
            // `out` carries the address of `found`, since a lambda that captured it could not be
            // converted to the callback pointer.
            if (_wcsicmp(cls, TOOLTIPS_CLASSW) == 0) reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
            // TRUE keeps the enumeration going, so a second control would be found too and the
            // size checks would notice it.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The tools a control knows, by their ids.
std::vector<UINT_PTR> ToolIds(HWND tip) {
    std::vector<UINT_PTR> ids;
    const int count = static_cast<int>(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TOOLINFOW ti{};
        // The control tells the structure's layout by cbSize, so it has to be set before each
        // request.
        ti.cbSize = TTTOOLINFOW_V1_SIZE;
        if (::SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti)))
            ids.push_back(ti.uId);
    }
    return ids;
}

// Tools that are windows carry their handle in uId, so a handle is looked up by its numeric value.
bool Has(const std::vector<UINT_PTR>& ids, HWND hwnd) {
    for (UINT_PTR id : ids)
        if (id == reinterpret_cast<UINT_PTR>(hwnd)) return true;
    return false;
}

class ToolTips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uitest::CreateTopLevel(window, L"tips", 300, 200, true));
        first = MakeButton(window.Hwnd(), 11, 10);
        second = MakeButton(window.Hwnd(), 12, 120);
        window.EnableToolTips(true);
    }
    static HWND MakeButton(HWND parent, int id, int x) {
        return ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, x, 10, 80, 30, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // A mouse move over a child, offered the way the loop offers it.
    void MoveOver(KWindow& owner, HWND child) {
        RECT r{};
        ::GetWindowRect(child, &r);
        MSG msg{};
        msg.hwnd = child;
        msg.message = WM_MOUSEMOVE;
        // Screen coordinates, as in a queued message; 5 pixels in from the corner lies well inside
        // the 80 by 30 button.
        msg.pt = {r.left + 5, r.top + 5};
        owner.PreTranslateMessage(&msg);
    }
    KWindow window;
    HWND first = nullptr;
    HWND second = nullptr;
};

TEST_F(ToolTips, TheChildUnderTheMouseIsTheOneRegisteredTool) {
    MoveOver(window, first);
    auto tips = ToolTipControls();
    ASSERT_EQ(tips.size(), 1u);
    auto ids = ToolIds(tips[0]);
    EXPECT_TRUE(Has(ids, first));
    EXPECT_TRUE(Has(ids, window.Hwnd()));  // the window itself is known as a tool
    MoveOver(window, second);
    // `ids` is a snapshot, so it has to be read again after the second move.
    ids = ToolIds(tips[0]);
    EXPECT_TRUE(Has(ids, second));
    EXPECT_FALSE(Has(ids, first));  // replaced
    EXPECT_EQ(ToolTipControls().size(), 1u);
}

TEST_F(ToolTips, DisablingToolTipsRemovesTheWindowsTool) {
    MoveOver(window, first);
    auto tips = ToolTipControls();
    ASSERT_EQ(tips.size(), 1u);
    window.EnableToolTips(false);
    EXPECT_FALSE(window.ToolTipsEnabled());
    EXPECT_FALSE(Has(ToolIds(tips[0]), window.Hwnd()));
    // With tool tips off, moves register nothing new.
    MoveOver(window, second);
    EXPECT_FALSE(Has(ToolIds(tips[0]), second));
}

TEST_F(ToolTips, ASecondTopLevelWindowGetsAControlOfItsOwn) {
    MoveOver(window, first);
    ASSERT_EQ(ToolTipControls().size(), 1u);
    // Kept to prove later that this very control is gone, not just that the count is still one.
    HWND firstControl = ToolTipControls()[0];
    EXPECT_EQ(::GetWindow(firstControl, GW_OWNER), window.Hwnd());
    KWindow other;
    ASSERT_TRUE(uitest::CreateTopLevel(other, L"other", 300, 200, true));
    HWND child = MakeButton(other.Hwnd(), 21, 10);
    other.EnableToolTips(true);
    MoveOver(other, child);
    auto tips = ToolTipControls();
    // One control per thread: the move over the other window has replaced the first control
    // instead of adding to it.
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_FALSE(::IsWindow(firstControl));
    EXPECT_EQ(::GetWindow(tips[0], GW_OWNER), other.Hwnd());
}

TEST_F(ToolTips, HitTestNamesTheChildAndFlagsNonButtons) {
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    RECT r{};
    ::GetWindowRect(first, &r);
    POINT pt{r.left + 3, r.top + 3};
    ::ScreenToClient(window.Hwnd(), &pt);
    EXPECT_EQ(window.OnToolHitTest(pt.x, pt.y, &info), 11);
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(first));
    EXPECT_TRUE(info.uFlags & TTF_IDISHWND);
    EXPECT_FALSE(info.uFlags & 0x80000000u);  // a button
    // The buttons end at x 200 and y 40, so this point hits neither; the answer is then -1 instead
    // of a control id.
    EXPECT_EQ(window.OnToolHitTest(290, 190, nullptr), -1);
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 100, 80, 20, window.Hwnd(),
                                  reinterpret_cast<HMENU>(13), nullptr, nullptr);
    // A fresh structure, so flags left from the button cannot satisfy the checks for the edit
    // control.
    TOOLINFOW editInfo{};
    editInfo.cbSize = TTTOOLINFOW_V1_SIZE;
    ::GetWindowRect(edit, &r);
    pt = {r.left + 3, r.top + 3};
    ::ScreenToClient(window.Hwnd(), &pt);
    EXPECT_EQ(window.OnToolHitTest(pt.x, pt.y, &editInfo), 13);
    EXPECT_TRUE(editInfo.uFlags & 0x80000000u);
    EXPECT_TRUE(editInfo.uFlags & TTF_CENTERTIP);
}

}  // namespace
