// The frame's toolbar laid out for each docking: docked at the top it keeps
// every button on one row; given no width (docked at a side) it stacks them
// one per row, wrapping at the separator where there is one. And the tool-tip
// hit test: a button gives its command, a separator or empty bar -1. Last, the
// strip's light grey drawn as this system's button face.
#include "framework/KFrameWnd.h"
#include "framework/KMDIWnd.h"
#include "framework/KMessageLoop.h"
#include "framework/KToolBar.h"
#include "testsupport/PixelCanvas.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frame resource 500 of the framework's window tests: toolbar 100, separator, 101, 102.
constexpr UINT kFrameId = 500;

class ToolBarLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowObject() = nullptr;
        ASSERT_TRUE(m_frame.LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW, nullptr));
        m_frame.InitialUpdateFrame(true);
        Settle();
        m_bar = m_frame.ToolBar();
        ASSERT_NE(m_bar, nullptr);
        ASSERT_EQ(m_bar->ButtonCount(), 4);
    }
    void TearDown() override {
        if (m_frame.Hwnd()) ::DestroyWindow(m_frame.Hwnd());
        Settle();
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        MainWindowObject() = nullptr;
    }
    static void Settle() {
        MSG msg;
        for (int i = 0; i < 20; ++i) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return;
                PreTranslateAndDispatch(&msg);
            }
            Sleep(5);
        }
    }
    std::vector<bool> Wraps() const {
        std::vector<bool> wraps;
        for (int i = 0; i < m_bar->ButtonCount(); ++i) {
            TBBUTTON b = {};
            SendMessageW(m_bar->Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
            wraps.push_back((b.fsState & TBSTATE_WRAP) != 0);
        }
        return wraps;
    }

    KMDIFrameWnd m_frame;
    KToolBar* m_bar = nullptr;
};

TEST_F(ToolBarLayoutTest, DockedAtTheTopOneRowWithoutWidthOnePerRow) {
    const int button = m_bar->ButtonSize().cy;
    const SIZE side = m_bar->CalcDynamicLayout(-1, layoutmode::kVerticalDock | layoutmode::kCommit);
    // The first row ends at the separator, then one button a row.
    EXPECT_EQ(Wraps(), (std::vector<bool>{false, true, true, false}));
    RECT first = {}, third = {}, last = {};
    m_bar->GetItemRect(0, &first);
    m_bar->GetItemRect(2, &third);
    m_bar->GetItemRect(3, &last);
    EXPECT_GT(third.top, first.top) << "the bar itself shows the rows";
    EXPECT_GT(last.top, third.top);
    EXPECT_EQ(last.left, first.left);
    TBBUTTON separator = {};
    SendMessageW(m_bar->Hwnd(), TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&separator));
    EXPECT_LT(side.cx, 2 * m_bar->ButtonSize().cx + separator.iBitmap) << "one button (and the separator) wide";
    EXPECT_GE(side.cy, 3 * button) << "three rows";

    const SIZE top =
        m_bar->CalcDynamicLayout(-1, layoutmode::kHorizontal | layoutmode::kHorizontalDock | layoutmode::kCommit);
    EXPECT_EQ(Wraps(), (std::vector<bool>{false, false, false, false})) << "docked at the top nothing wraps";
    EXPECT_LT(top.cy, 2 * button) << "one row";
    EXPECT_GE(top.cx, 3 * m_bar->ButtonSize().cx) << "three buttons side by side";

    // The layout is not committed: the bar's buttons keep the wraps they have.
    m_bar->CalcDynamicLayout(-1, layoutmode::kVerticalDock);
    EXPECT_EQ(Wraps(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(ToolBarLayoutTest, ToolHitTestGivesTheButtonsCommandAndNothingOverASeparator) {
    const std::vector<int> expected = {100, -1, 101, 102};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        RECT r = {};
        ASSERT_TRUE(m_bar->GetItemRect(i, &r));
        TOOLINFOW info = {};
        info.cbSize = sizeof info;
        const int hit = m_bar->OnToolHitTest((r.left + r.right) / 2, (r.top + r.bottom) / 2, &info);
        EXPECT_EQ(hit, expected[i]);
        if (expected[i] == -1) {
            EXPECT_EQ(info.hwnd, nullptr) << "a separator fills in no tool";
            continue;
        }
        EXPECT_EQ(info.hwnd, m_bar->Hwnd());
        EXPECT_EQ(info.uId, static_cast<UINT_PTR>(expected[i]));
        EXPECT_TRUE(EqualRect(&info.rect, &r));
        EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACKW);
    }
    RECT last = {};
    ASSERT_TRUE(m_bar->GetItemRect(3, &last));
    EXPECT_EQ(m_bar->OnToolHitTest(last.right + 10, (last.top + last.bottom) / 2, nullptr), -1) << "beyond the buttons";
}

// The strip is drawn in the four greys of the 16-colour palette; loaded, its
// light grey is this system's button face, which the bar's pictures leave
// transparent: no pixel of the drawing's own light grey remains.
TEST_F(ToolBarLayoutTest, TheStripsLightGreyBecomesTheButtonFace) {
    ASSERT_NE(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192)) << "the remap could not be seen";
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(m_bar->Hwnd(), TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    const COLORREF blank = RGB(255, 0, 255);
    testsupport::PixelCanvas canvas(16, 16, blank);
    ASSERT_TRUE(ImageList_Draw(images, 0, canvas.Dc(), 0, 0, ILD_NORMAL));
    const RECT all = {0, 0, 16, 16};
    EXPECT_FALSE(canvas.Has(all, RGB(192, 192, 192))) << "the drawing's light grey was kept";
    EXPECT_TRUE(canvas.Has(all, blank)) << "the background is not transparent";
    bool picture = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture = picture || (canvas.At(x, y) != blank);
    EXPECT_TRUE(picture) << "nothing drawn";
}

}  // namespace
