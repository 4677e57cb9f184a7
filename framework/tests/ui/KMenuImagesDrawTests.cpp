// What an owner-drawn menu item shows: the accelerator text right-aligned 15
// pixels from the item's right edge, and a disabled item with a picture drawn
// greyed with its text in grey.
#include "framework/KFrameWnd.h"
#include "framework/KMDIWnd.h"
#include "framework/KMenuImages.h"
#include "framework/KMessageLoop.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Frame resource 500 of the framework's window tests: Alpha (a picture), Beta
// "Beta\tCtrl+B" (a picture), separator, Gamma, Delta (no picture).
constexpr UINT kFrameId = 500;
constexpr int kWidth = 200, kHeight = 22;

constexpr COLORREF kBlank = RGB(255, 0, 255);

// Text pixels, whether or not the menu font is smoothed: ink is anything but
// the menu colour on the item; smoothing only mixes the text colour with the
// background, so no pixel of a text is darker than its colour.
bool Ink(COLORREF c) { return c != GetSysColor(COLOR_MENU) && c != kBlank; }
int Level(COLORREF c) { return std::max({GetRValue(c), GetGValue(c), GetBValue(c)}); }
bool DarkerThanGreyText(COLORREF c) { return Level(c) + 8 < Level(GetSysColor(COLOR_GRAYTEXT)); }

// The canvas of one drawn item, with the searches the checks need.
class Canvas : public testsupport::PixelCanvas {
public:
    Canvas() : PixelCanvas(kWidth, kHeight, kBlank) {}
    bool HasStrongColour(const RECT& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = At(x, y);
                const int hi = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
                const int lo = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
                if (hi - lo > 80) return true;
            }
        return false;
    }
    // The rightmost and leftmost columns of [from, to) with a pixel that passes.
    template <class Test>
    int RightmostColumn(int from, int to, Test test) const {
        for (int x = to - 1; x >= from; --x)
            for (int y = 0; y < kHeight; ++y)
                if (test(At(x, y))) return x;
        return -1;
    }
    template <class Test>
    int LeftmostColumn(int from, int to, Test test) const {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (test(At(x, y))) return x;
        return -1;
    }
    template <class Test>
    bool Any(const RECT& r, Test test) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (test(At(x, y))) return true;
        return false;
    }
};

class MenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowObject() = nullptr;
        ASSERT_TRUE(m_frame.LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW, nullptr));
        m_images = m_frame.MenuImages();
        ASSERT_NE(m_images, nullptr);
        m_file = GetSubMenu(GetMenu(m_frame.Hwnd()), 0);
        m_images->PrepareMenu(m_file);
    }
    void TearDown() override {
        if (m_images) m_images->ReleaseItems();
        if (m_frame.Hwnd()) ::DestroyWindow(m_frame.Hwnd());
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        MainWindowObject() = nullptr;
    }
    void Draw(Canvas& canvas, UINT position, UINT state) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_ID;
        ASSERT_TRUE(GetMenuItemInfoW(m_file, position, TRUE, &info));
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_MENU;
        d.itemID = info.wID;
        d.itemData = info.dwItemData;
        d.itemState = state;
        d.hDC = canvas.Dc();
        d.rcItem = {0, 0, kWidth, kHeight};
        ASSERT_TRUE(m_images->DrawItem(&d));
    }

    KMDIFrameWnd m_frame;
    KMenuImages* m_images = nullptr;
    HMENU m_file = nullptr;
};

TEST_F(MenuDrawTest, TheAcceleratorTextEndsFifteenPixelsFromTheRightEdge) {
    Canvas canvas;
    Draw(canvas, 1, 0);  // "Beta\tCtrl+B", with a picture in a square as high as the item
    const int textStart = kHeight + 1;
    const int right = canvas.RightmostColumn(textStart, kWidth, Ink);
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_LT(right, kWidth - 15) << "the key text reaches into the 15-pixel margin";
    EXPECT_GE(right, kWidth - 15 - 3) << "the key text is not right-aligned";
    const int left = canvas.LeftmostColumn(textStart, kWidth, Ink);
    EXPECT_GE(left, textStart + 2) << "the label starts 2 pixels after the square";
    EXPECT_LT(left, textStart + 6);
    // Between the label and the key text the row is empty.
    EXPECT_LT(canvas.RightmostColumn(textStart, kWidth / 2, Ink), kWidth / 2 - 10) << "label and key text run together";
}

TEST_F(MenuDrawTest, ADisabledItemShowsItsPictureAndTextGreyed) {
    ASSERT_LT(Level(GetSysColor(COLOR_MENUTEXT)) + 60, Level(GetSysColor(COLOR_GRAYTEXT)));
    const RECT square = {0, 0, kHeight, kHeight};
    const RECT textArea = {kHeight + 1, 0, kWidth, kHeight};
    {
        Canvas enabled;
        Draw(enabled, 0, 0);  // Alpha
        ASSERT_TRUE(enabled.HasStrongColour(square)) << "the enabled picture is in colour";
        ASSERT_TRUE(enabled.Any(textArea, DarkerThanGreyText)) << "the enabled text is in the menu-text colour";
    }
    Canvas disabled;
    Draw(disabled, 0, ODS_GRAYED);
    EXPECT_FALSE(disabled.HasStrongColour(square)) << "the disabled picture keeps its colours";
    EXPECT_FALSE(disabled.Has(square, kBlank)) << "the square is not painted";
    EXPECT_TRUE(disabled.Any(square, Ink)) << "no picture in the square";
    EXPECT_TRUE(disabled.Any(textArea, Ink)) << "no text drawn";
    EXPECT_FALSE(disabled.Any(textArea, DarkerThanGreyText)) << "the text is drawn as enabled";
    EXPECT_FALSE(disabled.Has(textArea, kBlank)) << "the text area is not filled";
}

}  // namespace
