// Up-down controls of a skinned dialog: the arrows' pixels read through
// WM_PRINTCLIENT against the theme's SPIN parts drawn alone, the disabled
// look of an empty range, pressing and dragging with real input, the middle
// column of a horizontal spin and the border joined to a buddy's.
#include "skin/SkinSpin.h"
#include "skin/tests/ui/SkinDialogFixture.h"
#include "skin/tests/ui/SkinInput.h"
#include "testsupport/PixelCanvas.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using skintest::MouseButton;
using skintest::MoveCursorTo;
using skintest::PrintClient;
using skintest::Pump;
using testsupport::PixelCanvas;

namespace {

// Runs each test on a skinned dialog; dialog, metrics and theme come from the base fixture. In
// these tests hit 1 is the lower or left arrow, hit 2 the upper or right one, and 0 neither.
class SkinSpinTest : public skintest::SkinDialogTest {
protected:
    void SetUp() override {
        // Creating an up-down control fails until its window class has been registered.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS};
        ::InitCommonControlsEx(&icc);
        Start(L"SPIN", 160, 160);
    }
    // Adds a spin without a buddy, range 0 to 100 at 50. The range must not be empty, or the
    // arrows would be drawn disabled from the start.
    HWND AddSpin(DWORD style, int x, int y, int cx, int cy) {
        HWND spin = ::CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dialog,
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(spin, UDM_SETRANGE32, 0, 100);
        ::SendMessageW(spin, UDM_SETPOS32, 0, 50);
        return spin;
    }
    static SkinSpin* SkinOf(HWND hwnd) {
        SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
        // The cast is unchecked, so hwnd must be an up-down control. Null when the window has no
        // skin.
        return object ? static_cast<SkinSpin*>(object->AsSkinWindow()) : nullptr;
    }
    // Whether the printed arrow equals its part drawn alone in state.
    bool ArrowShows(HWND spin, SkinSpin* skin, int hit, int state) const {
        RECT client{};
        ::GetClientRect(spin, &client);
        int part = 0;
        // Yields the arrow's rectangle and, through the last argument, the theme part that belongs
        // to it, so the check follows the spin's orientation by itself.
        const RECT r = skin->ArrowRect(client, hit, &part);
        // Starts from the button face, the background the spin itself shows, so see-through pixels
        // of the part compare equal.
        PixelCanvas expected(client.right, client.bottom, metrics->GetColor(COLOR_BTNFACE));
        theme->DrawBackground(expected.Dc(), part, state, r);
        const auto printed = PrintClient(spin);
        // Only the arrow's own rectangle is compared; a border or a middle column outside it needs
        // its own check.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (printed->At(x, y) != expected.At(x, y)) return false;
        return true;
    }
    POINT ScreenPoint(HWND spin, int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(spin, &p);
        return p;
    }
};

}  // namespace

TEST_F(SkinSpinTest, AnEmptyRangeDrawsBothArrowsDisabledEvenWhenEnabled) {
    HWND spin = AddSpin(0, 20, 20, 18, 40);
    SkinSpin* skin = SkinOf(spin);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->IsDrawnEnabled());
    // The states these tests meet are 1 normal, 2 hot, 3 pressed and 4 disabled.
    EXPECT_EQ(skin->ArrowState(1), 1);
    EXPECT_TRUE(ArrowShows(spin, skin, 1, 1));
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 1));
    ::SendMessageW(spin, UDM_SETRANGE32, 7, 7);
    // The window itself stays enabled: the disabled look comes only from minimum and maximum being
    // equal.
    EXPECT_TRUE(::IsWindowEnabled(spin));
    EXPECT_FALSE(skin->IsDrawnEnabled());
    EXPECT_EQ(skin->ArrowState(1), 4);
    EXPECT_EQ(skin->ArrowState(2), 4);
    EXPECT_TRUE(ArrowShows(spin, skin, 1, 4));
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 4));
    // The counter-check: the comparison does tell a disabled arrow from a normal one.
    EXPECT_FALSE(ArrowShows(spin, skin, 2, 1));
    // A disabled buddy disables the look too.
    ::SendMessageW(spin, UDM_SETRANGE32, 0, 100);
    // The range was made 0 to 100 again first, so the disabled buddy is the only reason left for
    // the disabled look.
    HWND buddy = ::CreateWindowExW(0, L"EDIT", L"5", WS_CHILD | WS_VISIBLE | WS_DISABLED, 60, 20, 60, 20, dialog,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    EXPECT_FALSE(skin->IsDrawnEnabled());
}

TEST_F(SkinSpinTest, PressingTheUpperArrowAndDraggingOntoTheLowerShowsUpperHotLowerNormal) {
    HWND spin = AddSpin(0, 20, 20, 18, 40);
    SkinSpin* skin = SkinOf(spin);
    ASSERT_NE(skin, nullptr);
    // The spin is 40 pixels high, so y = 8 lies in the upper arrow and y = 32 further down in the
    // lower one.
    MoveCursorTo(ScreenPoint(spin, 9, 8));
    Pump(100);
    EXPECT_EQ(skin->HotPart(), 2);
    EXPECT_EQ(skin->ArrowState(2), 2);
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 2));
    MouseButton(true);
    // Unlike a scroll-bar press, this returns while the button is still held, so the state can be
    // read between the inputs without a timer.
    Pump(60);
    EXPECT_EQ(skin->PressedPart(), 2);
    EXPECT_EQ(skin->ArrowState(2), 3);
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 3));
    MoveCursorTo(ScreenPoint(spin, 9, 32));
    Pump(60);
    // The hot part follows the cursor even while the other arrow is the pressed one.
    EXPECT_EQ(skin->HotPart(), 1);
    // The pressed arrow falls back from 3 to 2 when the cursor leaves it, and the lower arrow
    // stays normal although it is the hot part, because the press belongs to the other one.
    EXPECT_EQ(skin->ArrowState(2), 2);
    EXPECT_EQ(skin->ArrowState(1), 1);
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 2));
    EXPECT_TRUE(ArrowShows(spin, skin, 1, 1));
    MouseButton(false);
    Pump(60);
    EXPECT_EQ(skin->PressedPart(), 0);
    EXPECT_EQ(skin->ArrowState(1), 2);  // under the cursor, nothing pressed
    MoveCursorTo(POINT{5, 5});
    Pump(800);  // the leave comes from the system's tracking timer
    EXPECT_EQ(skin->HotPart(), 0);
}

TEST_F(SkinSpinTest, AnOddWidthHorizontalSpinLeavesItsMiddleColumnInTheBackground) {
    // A width of 21 gives two arrows of 10 pixels, columns 0 to 9 and 11 to 20, and leaves column
    // 10 to neither.
    HWND spin = AddSpin(UDS_HORZ, 20, 20, 21, 16);
    SkinSpin* skin = SkinOf(spin);
    ASSERT_NE(skin, nullptr);
    RECT client{};
    ::GetClientRect(spin, &client);
    ASSERT_EQ(client.right, 21);
    EXPECT_EQ(skin->HitTest(POINT{5, 8}), 1);
    EXPECT_EQ(skin->HitTest(POINT{10, 8}), 0);
    EXPECT_EQ(skin->HitTest(POINT{15, 8}), 2);
    // Inside the right arrow's columns but below the height of 16, so it hits nothing.
    EXPECT_EQ(skin->HitTest(POINT{15, 30}), 0);
    int left = 0, right = 0;
    // The right edge is exclusive: 10 means that column 9 is the last one of the left arrow.
    EXPECT_EQ(skin->ArrowRect(client, 1, &left).right, 10);
    EXPECT_EQ(skin->ArrowRect(client, 2, &right).left, 11);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 3);
    const auto printed = PrintClient(spin);
    for (int y = 0; y < client.bottom; ++y) EXPECT_EQ(printed->At(10, y), metrics->GetColor(COLOR_BTNFACE)) << y;
    EXPECT_TRUE(ArrowShows(spin, skin, 1, 1));
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 1));
}

TEST_F(SkinSpinTest, ARightAlignedSpinContinuesItsBuddysBorder) {
    HWND buddy = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"5", WS_CHILD | WS_VISIBLE, 20, 20, 60, 22, dialog,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Created with no size: joining it to the buddy with UDS_ALIGNRIGHT places and sizes it. The
    // client rectangle is therefore read only after UDM_SETBUDDY.
    HWND spin = ::CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0,
                                  0, 0, dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    ::SendMessageW(spin, UDM_SETRANGE32, 0, 100);
    SkinSpin* skin = SkinOf(spin);
    ASSERT_NE(skin, nullptr);
    RECT client{};
    ::GetClientRect(spin, &client);
    // Large enough for the corner and middle points below to be different pixels.
    ASSERT_GT(client.right, 4);
    ASSERT_GT(client.bottom, 4);
    const COLORREF border = theme ? GetSkinManager()->FindThemeClass(nullptr, L"EDIT")->GetColor(0, 0, 3801, 0) : 0;
    // Fixes the colour to the loaded theme, so the pixel checks can't pass against a fallback of
    // 0.
    EXPECT_EQ(border, RGB(84, 132, 196));
    const auto printed = PrintClient(spin);
    const int w = client.right, h = client.bottom;
    EXPECT_EQ(printed->At(0, 0), border);
    EXPECT_EQ(printed->At(w - 1, 0), border);
    EXPECT_EQ(printed->At(w - 1, h / 2), border);
    EXPECT_EQ(printed->At(w / 2, 0), border);
    EXPECT_EQ(printed->At(w / 2, h - 1), border);
    // The arrows keep off the frame on the right, top and bottom, and reach
    // over the joined left column.
    const RECT up = skin->ArrowRect(client, 2, nullptr);
    // The part may be left out with a null pointer when only the rectangle is wanted.
    const RECT down = skin->ArrowRect(client, 1, nullptr);
    EXPECT_EQ(up.left, 0);
    EXPECT_EQ(up.top, 1);
    // An exclusive edge of w - 1 leaves the last column to the frame, while the left edge of 0
    // leaves no frame column where the spin meets its buddy.
    EXPECT_EQ(up.right, w - 1);
    EXPECT_EQ(down.bottom, h - 1);
    EXPECT_TRUE(ArrowShows(spin, skin, 2, 1));
}
