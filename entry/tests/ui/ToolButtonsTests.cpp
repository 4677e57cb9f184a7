// A tool button's icon and tip: the icon from the program's module on an icon
// button, kept for the window to destroy; a button given another icon drops
// the one it showed; a missing icon leaves the button's text but not its tip.
#include "entry/ToolButtons.h"

#include "entry/EntryResources.h"
#include "testsupport/ToolButtonProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for a window with one tool button: a parent that is never shown, a button captioned
// 展开, a tip control and an empty icon list. The icons in m_icons are the window's to destroy and
// not the button's, so the fixture does that itself.
class ToolButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_button = CreateWindowExW(0, L"BUTTON", L"展开", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 24, 22, m_window,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_button, nullptr);
        ASSERT_TRUE(m_tips.Create(m_window, 0));
    }
    void TearDown() override {
        // The tip control goes before the window it serves, and the icons go last, when no button
        // is left to draw them.
        m_tips.Destroy();
        if (m_window) DestroyWindow(m_window);
        for (HICON icon : m_icons) DestroyIcon(icon);
    }
    // The handle the button itself holds, null when it has none. Comparing it with m_icons shows
    // that the icon kept for destruction is the one on display.
    HICON Shown() const { return reinterpret_cast<HICON>(SendMessageW(m_button, BM_GETIMAGE, IMAGE_ICON, 0)); }

    HWND m_window = nullptr;
    HWND m_button = nullptr;
    KToolTip m_tips;
    std::vector<HICON> m_icons;
};

}  // namespace

TEST_F(ToolButtonTest, TheButtonShowsTheIconAndKnowsItsTip) {
    SetToolButton(m_button, IDI_MEMBER_EXPAND, L"将当前所选节点的子节点全部展开", m_tips, m_icons);
    EXPECT_TRUE(GetWindowLongPtrW(m_button, GWL_STYLE) & BS_ICON);
    ASSERT_EQ(m_icons.size(), 1u);
    EXPECT_EQ(Shown(), m_icons[0]);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = testsupport::IconPixels(Shown(), &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    // Compared by pixels, because the same resource loaded a second time may well have another
    // handle.
    EXPECT_EQ(pixels, testsupport::ResourceIconPixels(IDI_MEMBER_EXPAND));
    EXPECT_EQ(testsupport::TipOf(m_window, m_button), L"将当前所选节点的子节点全部展开");
}

TEST_F(ToolButtonTest, AnotherIconReplacesTheOneTheButtonShowed) {
    SetToolButton(m_button, IDI_MEMBER_EXPAND, L"展开", m_tips, m_icons);
    ASSERT_EQ(m_icons.size(), 1u);
    HICON first = m_icons[0];
    SetToolButton(m_button, IDI_MEMBER_EDIT, L"修改当前所选节点", m_tips, m_icons);
    ASSERT_EQ(m_icons.size(), 1u) << "the first icon is no longer kept";
    EXPECT_NE(m_icons[0], first);
    EXPECT_EQ(Shown(), m_icons[0]);
    int w = 0, h = 0;
    EXPECT_EQ(testsupport::IconPixels(Shown(), &w, &h), testsupport::ResourceIconPixels(IDI_MEMBER_EDIT));
    ICONINFO info{};
    // GetIconInfo fails on a handle whose icon has been destroyed, so its result tells whether the
    // old icon still exists.
    EXPECT_FALSE(GetIconInfo(first, &info)) << "the icon the button showed before is destroyed";
}

TEST_F(ToolButtonTest, WithoutTheIconTheButtonKeepsItsTextAndGetsItsTip) {
    constexpr int kNoSuchIcon = 7;
    SetToolButton(m_button, kNoSuchIcon, L"删除当前所选节点", m_tips, m_icons);
    EXPECT_TRUE(m_icons.empty());
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(m_button, GWL_STYLE) & BS_ICON);
    EXPECT_EQ(testsupport::TipOf(m_window, m_button), L"删除当前所选节点");
}

TEST_F(ToolButtonTest, NoButtonGetsNothing) {
    // An icon kept for a null button would be shown nowhere, so the list has to stay empty.
    SetToolButton(nullptr, IDI_MEMBER_EXPAND, L"展开", m_tips, m_icons);
    EXPECT_TRUE(m_icons.empty());
}
