#include "framework/KToolTip.h"

#include "UiTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class ToolTipWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 160, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        m_button = ::CreateWindowExW(0, L"BUTTON", L"确定", WS_CHILD | WS_VISIBLE, 20, 20, 80, 24, m_parent,
                                     reinterpret_cast<HMENU>(30), ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_button, nullptr);
        ASSERT_TRUE(m_tip.Create(m_parent, TTS_ALWAYSTIP));
    }
    void TearDown() override {
        m_tip.Destroy();
        ::DestroyWindow(m_parent);
    }

    // The text and flags of the tool (hwnd, id) as the control has it; false when it has none.
    bool FindTool(HWND hwnd, UINT_PTR id, std::wstring* text, UINT* flags, RECT* rect = nullptr) {
        wchar_t buffer[128] = {};
        TOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V1_SIZE;
        info.hwnd = hwnd;
        info.uId = id;
        info.lpszText = buffer;
        if (!::SendMessageW(m_tip.Window(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) return false;
        *text = buffer;
        *flags = info.uFlags;
        if (rect) *rect = info.rect;
        return true;
    }

    HWND m_parent = nullptr;
    HWND m_button = nullptr;
    KToolTip m_tip;
};

}  // namespace

TEST_F(ToolTipWrapper, CreateMakesAToolTipOwnedByTheParent) {
    HWND tip = m_tip.Window();
    ASSERT_NE(tip, nullptr);
    wchar_t cls[32] = {};
    ::GetClassNameW(tip, cls, 32);
    EXPECT_EQ(_wcsicmp(cls, TOOLTIPS_CLASSW), 0);
    EXPECT_EQ(::GetWindow(tip, GW_OWNER), m_parent);
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(ToolTipWrapper, IdZeroMakesTheWholeControlAToolFoundByItsHandle) {
    EXPECT_NE(m_tip.AddTool(m_button, L"保存并关闭", nullptr, 0), 0);
    std::wstring text;
    UINT flags = 0;
    ASSERT_TRUE(FindTool(m_parent, reinterpret_cast<UINT_PTR>(m_button), &text, &flags));
    EXPECT_EQ(text, L"保存并关闭");
    EXPECT_TRUE(flags & TTF_IDISHWND);
    EXPECT_TRUE(flags & TTF_SUBCLASS);
    EXPECT_FALSE(FindTool(m_button, 0, &text, &flags)) << "not a rectangle tool of the button";
}

TEST_F(ToolTipWrapper, AnIdMakesARectangleOfTheWindowATool) {
    const RECT area{5, 6, 70, 40};
    EXPECT_NE(m_tip.AddTool(m_parent, L"这一块", &area, 7), 0);
    std::wstring text;
    UINT flags = 0;
    RECT rect{};
    ASSERT_TRUE(FindTool(m_parent, 7, &text, &flags, &rect));
    EXPECT_EQ(text, L"这一块");
    EXPECT_FALSE(flags & TTF_IDISHWND);
    EXPECT_TRUE(flags & TTF_SUBCLASS);
    EXPECT_TRUE(::EqualRect(&rect, &area));
    EXPECT_EQ(::SendMessageW(m_tip.Window(), TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(ToolTipWrapper, UpdateTipTextChangesTheToolDescribedTheSameWay) {
    m_tip.AddTool(m_button, L"旧", nullptr, 0);
    const RECT area{0, 0, 10, 10};
    m_tip.AddTool(m_parent, L"区域", &area, 3);
    m_tip.UpdateTipText(L"新的提示", m_button, 0);
    m_tip.UpdateTipText(L"新区域", m_parent, 3);
    std::wstring text;
    UINT flags = 0;
    ASSERT_TRUE(FindTool(m_parent, reinterpret_cast<UINT_PTR>(m_button), &text, &flags));
    EXPECT_EQ(text, L"新的提示");
    ASSERT_TRUE(FindTool(m_parent, 3, &text, &flags));
    EXPECT_EQ(text, L"新区域");
}

TEST_F(ToolTipWrapper, DestroyEndsTheWindowAndCanBeRepeated) {
    HWND tip = m_tip.Window();
    EXPECT_TRUE(m_tip.Destroy());
    EXPECT_FALSE(::IsWindow(tip));
    EXPECT_EQ(m_tip.Window(), nullptr);
    EXPECT_TRUE(m_tip.Destroy());
    EXPECT_EQ(m_tip.AddTool(m_button, L"无窗口", nullptr, 0), 0) << "no tool-tip, no tool";
}

TEST_F(ToolTipWrapper, TheToolTipShowsWhenTheMouseRestsOnTheTool) {
    m_tip.AddTool(m_button, L"悬停提示", nullptr, 0);
    ::SendMessageW(m_tip.Window(), TTM_SETDELAYTIME, TTDT_INITIAL, 10);
    RECT r;
    ::GetWindowRect(m_button, &r);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The control sees the mouse through its subclass of the button.
    ::SendMessageW(m_button, WM_MOUSEMOVE, 0, MAKELPARAM(40, 12));
    EXPECT_TRUE(uitest::PumpUntil([&] { return ::IsWindowVisible(m_tip.Window()) != FALSE; }, 3000));
}
