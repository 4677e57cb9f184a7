/*
 * Checks how a form view moves its anchored controls when its window is resized. The fixture
 * builds a dialog in memory with one anchored button and one plain one, records their rectangles
 * and the window's, then resizes and compares. Expected movements come from a table with one row
 * per anchor combination. Further tests cover the smallest tracking size, minimising, removing
 * anchors and destroying the window.
 */
#include "framework/KDlgTemplate.h"
#include "framework/KFormView.h"

#include "ChildRect.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kAnchored = 100;
constexpr int kPlain = 101;

// Anchors its control before the base records the initial size, as a form
// that sets itself up in OnInitDialog does.
class AnchoredForm : public KFormView {
public:
    // As the table below shows, 0 leaves both edges alone, 1 moves the far edge, 2 moves both
    // edges by the full change and 3 moves both by half of it. The values must be set before the
    // window is created, because OnInitDialog reads them.
    int horizontal = 0;
    int vertical = 0;
    bool OnInitDialog() override {
        AddAnchor(kAnchored, horizontal, vertical);
        return KFormView::OnInitDialog();
    }
};

using uitest::RectInParent;

class FormViewTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves this helper but not the test that called it.
    void Open(int horizontal, int vertical) {
        // Template positions and sizes are in dialog units, which depend on the font, so the tests
        // compare rectangles measured afterwards instead of these numbers.
        KDlgTemplate t(L"表单", 0, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, 0, 200, 120);
        t.AddControl(KDlgTemplate::kButton, L"锚定", WS_CHILD | WS_VISIBLE, 0, 40, 30, 60, 20, kAnchored);
        t.AddControl(KDlgTemplate::kButton, L"不动", WS_CHILD | WS_VISIBLE, 0, 10, 80, 40, 14, kPlain);
        form.horizontal = horizontal;
        form.vertical = vertical;
        ASSERT_TRUE(form.CreateIndirect(t.Template(), nullptr));
        before = RectInParent(Item(kAnchored));
        plainBefore = RectInParent(Item(kPlain));
        ::GetWindowRect(form.Hwnd(), &window);
    }
    void TearDown() override {
        // A test may already have destroyed the window, in which case the handle is null.
        if (form.Hwnd()) ::DestroyWindow(form.Hwnd());
    }
    HWND Item(int id) const { return ::GetDlgItem(form.Hwnd(), id); }
    // Grows from the size recorded in Open, not from the current one. Calls therefore do not add
    // up, and GrowBy(0, 0) restores the first size.
    void GrowBy(int dx, int dy) {
        ::SetWindowPos(form.Hwnd(), nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER);
    }

    AnchoredForm form;
    RECT before{};
    RECT plainBefore{};
    RECT window{};
};

struct AnchorCase {
    const char* name;
    int horizontal;
    int vertical;
    // Expected movement in pixels of the left, top, right and bottom edges.
    int dl, dt, dr, db;
};
class FormAnchors : public FormViewTest, public ::testing::WithParamInterface<AnchorCase> {};

}  // namespace

TEST_P(FormAnchors, TheControlFollowsItsShareOfTheSizeChange) {
    const AnchorCase& c = GetParam();
    Open(c.horizontal, c.vertical);
    ASSERT_EQ(form.AnchorCount(), 1);
    // Both amounts are odd, so the halves show the rounding: 101 gives 50 and 61 gives 30.
    GrowBy(101, 61);
    const RECT after = RectInParent(Item(kAnchored));
    EXPECT_EQ(after.left - before.left, c.dl);
    EXPECT_EQ(after.top - before.top, c.dt);
    EXPECT_EQ(after.right - before.right, c.dr);
    EXPECT_EQ(after.bottom - before.bottom, c.db);
    const RECT plain = RectInParent(Item(kPlain));
    EXPECT_TRUE(::EqualRect(&plain, &plainBefore)) << "a control without an anchor stays";
    // Back to the first size: every edge returns to where it was, nothing accumulated.
    GrowBy(0, 0);
    const RECT back = RectInParent(Item(kAnchored));
    EXPECT_TRUE(::EqualRect(&back, &before));
}

// The window grows by 101 x 61; shares are truncated (50% of 101 is 50).
INSTANTIATE_TEST_SUITE_P(Table, FormAnchors,
                         ::testing::Values(AnchorCase{"none", 0, 0, 0, 0, 0, 0},
                                           AnchorCase{"stretchRight", 1, 0, 0, 0, 101, 0},
                                           AnchorCase{"keepDistanceToTheRight", 2, 0, 101, 0, 101, 0},
                                           AnchorCase{"stayCentredAcross", 3, 0, 50, 0, 50, 0},
                                           AnchorCase{"stretchDown", 0, 1, 0, 0, 0, 61},
                                           AnchorCase{"keepDistanceToTheBottom", 0, 2, 0, 61, 0, 61},
                                           AnchorCase{"centredBothWays", 3, 3, 50, 30, 50, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormViewTest, TheInitialSizeIsRecordedAndIsTheSmallestTrackingSize) {
    Open(1, 1);
    RECT client;
    ::GetClientRect(form.Hwnd(), &client);
    EXPECT_EQ(form.InitialClientWidth(), client.right);
    EXPECT_EQ(form.InitialClientHeight(), client.bottom);
    // Zeroed, so the sizes checked below must have been filled in by the window.
    MINMAXINFO info{};
    ::SendMessageW(form.Hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The limit is the outer window size, borders and caption included, although the recorded
    // initial size is that of the client area.
    EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(info.ptMinTrackSize.y, window.bottom - window.top);
}

TEST_F(FormViewTest, AMinimisedViewAndAViewWithoutAnchorsMoveNothing) {
    Open(2, 2);
    ::SendMessageW(form.Hwnd(), WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    // A minimised window reports a 0 x 0 client area. Treated as a normal resize, that would drag
    // this control left and up by the whole initial size.
    RECT now = RectInParent(Item(kAnchored));
    EXPECT_TRUE(::EqualRect(&now, &before));
    form.RemoveAllAnchors();
    EXPECT_EQ(form.AnchorCount(), 0);
    // -1 means no initial size is recorded, so the growth below has nothing to be measured
    // against.
    EXPECT_EQ(form.InitialClientWidth(), -1);
    GrowBy(80, 80);
    now = RectInParent(Item(kAnchored));
    EXPECT_TRUE(::EqualRect(&now, &before));
    EXPECT_FALSE(form.AddAnchor(999, 1, 1)) << "no such control";
}

TEST_F(FormViewTest, DestroyingTheViewForgetsItsAnchors) {
    Open(1, 0);
    ASSERT_EQ(form.AnchorCount(), 1);
    ::DestroyWindow(form.Hwnd());
    // The form object outlives its window, so the anchors have to be cleared by the destruction
    // itself.
    EXPECT_EQ(form.AnchorCount(), 0);
    EXPECT_EQ(form.InitialClientWidth(), -1);
}
