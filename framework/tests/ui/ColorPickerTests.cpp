/*
 * Opens the colour popup over a host dialog, works it with mouse and keys, and checks the answer
 * it sends to its owner. The ColorPicker fixture calls ShowColorPicker with a message and a button
 * id; the answer comes back as a notice whose wParam is that id and whose lParam is a colour, or
 * -1 when the choice was cancelled. While the popup is open, tests ask the picker which item is
 * selected or hot. Once it has closed they look only at Popup() and the recorded results.
 */
#include "framework/KColorDialog.h"
#include "framework/KColorPicker.h"

#include "ListControlHost.h"
#include "testsupport/GdiCount.h"
#include "testsupport/Screenshot.h"

#include <commdlg.h>
#include <gtest/gtest.h>

namespace {

using listtest::Host;
using listtest::kColourResult;

// Handed to ShowColorPicker and expected back as the notice's wParam, which is how an owner tells
// which button the colour is for.
constexpr WPARAM kButtonId = 1010;

// The test framework builds a new fixture for each test, so the dialog starts with no recorded
// results. Within a test they add up, and a second popup's answer is Results()[1].
class ColorPicker : public ::testing::Test {
protected:
    // Opens the popup under the dialog's colour button.
    KColorPicker* Open(COLORREF current, COLORREF automatic = RGB(255, 255, 255)) {
        RECT button{};
        ::GetWindowRect(host.Item(1010), &button);
        ::SetCursorPos(1270, 1010);  // no item hot under a mouse left from before
        KColorPicker* picker =
            ShowColorPicker(host.Hwnd(), button.left, button.bottom, automatic, current, kColourResult, kButtonId);
        // Messages left over from opening are handled here, so that tests find the popup settled.
        uitest::DrainQueue();
        return picker;
    }
    // Gives null when no popup is open, which is how the tests see that it has closed without
    // touching the picker.
    static HWND Popup() { return ::FindWindowW(KColorPicker::kClassName, nullptr); }
    // The popup's item under the mouse (real input).
    void Hover(KColorPicker* picker, int item) {
        const RECT r = picker->ItemRect(item);
        listtest::MouseAt(picker->Window(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The window is tested first, so that HotItem is not asked of a picker whose popup has
        // closed in the meantime.
        uitest::PumpUntil([&] { return !::IsWindow(Popup()) || picker->HotItem() == item; }, 1000);
    }
    std::vector<listtest::Notice>& Results() { return host.Dialog().colours; }

    Host host;
};

TEST_F(ColorPicker, CurrentColourIsSunkenAndEnterSendsItBack) {
    KColorPicker* picker = Open(RGB(0, 0, 255));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->SelectedItem(), 13);
    EXPECT_EQ(KColorPicker::CellColour(13), RGB(0, 0, 255));
    // Holding the capture lets mouse input beyond the popup's edges still reach it.
    EXPECT_EQ(::GetCapture(), picker->Window());
    testsupport::SaveWindowScreenshot(picker->Window(), L"color-picker");
    // No item has been pointed at, so Enter sends back the colour the popup was opened with.
    listtest::PressKey(VK_RETURN);
    EXPECT_EQ(Popup(), nullptr);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].wParam, kButtonId);
    EXPECT_EQ(static_cast<COLORREF>(Results()[0].lParam), RGB(0, 0, 255));
}

TEST_F(ColorPicker, SelectionShowsWhereTheCurrentColourLives) {
    // This colour is in no cell, so the item for more colours is marked instead.
    KColorPicker* picker = Open(RGB(1, 2, 3));
    EXPECT_EQ(picker->SelectedItem(), KColorPicker::kMoreItem);
    listtest::PressKey(VK_ESCAPE);
    picker = Open(KColorPicker::kAutomatic);
    EXPECT_EQ(picker->SelectedItem(), KColorPicker::kAutoItem);
    listtest::PressKey(VK_ESCAPE);
    ASSERT_EQ(Results().size(), 2u);
    // No colour can be mistaken for -1: RGB leaves the top byte zero, so even white is 0x00FFFFFF.
    EXPECT_EQ(Results()[0].lParam, -1);
    EXPECT_EQ(Results()[1].lParam, -1);
}

TEST_F(ColorPicker, MouseChoosesACellOrTheAutomaticColour) {
    KColorPicker* picker = Open(RGB(0, 0, 0), RGB(0, 0, 0));
    Hover(picker, 20);
    // Pointing at a cell already makes it the choice; the click only confirms it.
    EXPECT_EQ(picker->Chosen(), KColorPicker::CellColour(20));
    listtest::Buttons(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    // The click is real input that arrives through the message queue, so the test pumps until the
    // answer is there.
    uitest::PumpUntil([&] { return !Results().empty(); });
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(static_cast<COLORREF>(Results()[0].lParam), RGB(127, 255, 212));
    EXPECT_EQ(Popup(), nullptr);

    picker = Open(RGB(255, 0, 0), RGB(255, 255, 255));
    Hover(picker, KColorPicker::kAutoItem);
    EXPECT_EQ(picker->Chosen(), KColorPicker::kAutomatic);
    listtest::Buttons(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    uitest::PumpUntil([&] { return Results().size() == 2; });
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(static_cast<COLORREF>(Results()[1].lParam), RGB(255, 255, 255));  // autoColour, not the marker
}

TEST_F(ColorPicker, PressingOutsideCancels) {
    KColorPicker* picker = Open(RGB(0, 0, 255));
    RECT window{};
    ::GetWindowRect(picker->Window(), &window);
    ::SetCursorPos(window.right + 40, window.bottom + 40);
    // The condition is never true, so this pumps for the full time and the mouse move is dealt
    // with before the button goes down.
    uitest::PumpUntil([] { return false; }, 50);
    listtest::Buttons(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    uitest::PumpUntil([&] { return !Results().empty(); });
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].lParam, -1);
    EXPECT_EQ(Popup(), nullptr);
}

// The 40 cells are numbered 0 to 39 in rows of eight. The arrow keys go round a ring: the
// automatic item, the cells, the item for more colours, and back to the automatic item.
TEST_F(ColorPicker, ArrowKeysWalkTheGridAndTheButtons) {
    KColorPicker* picker = Open(RGB(1, 2, 3));
    // Each step starts where the one before ended, and hot is the item expected after the key. Up
    // from 39, for instance, gives 39 - 8 = 31.
    struct Step {
        WORD key;
        int hot;
    };
    // The popup opens with the item for more colours selected, yet the first Left leads to the
    // automatic item. Left from a hot more-colours item leads to 39, as a later step shows, so the
    // walk does not begin at the selected item.
    const Step steps[] = {
        {VK_LEFT, KColorPicker::kAutoItem},
        {VK_RIGHT, 0},
        {VK_LEFT, KColorPicker::kAutoItem},
        {VK_LEFT, KColorPicker::kMoreItem},
        {VK_LEFT, 39},
        {VK_UP, 31},
        {VK_RIGHT, 32},
        {VK_LEFT, 31},
        {VK_DOWN, 39},
        {VK_DOWN, KColorPicker::kMoreItem},
        {VK_DOWN, KColorPicker::kAutoItem},
        {VK_DOWN, 0},
        {VK_UP, KColorPicker::kAutoItem},
        {VK_UP, KColorPicker::kMoreItem},
        {VK_RIGHT, KColorPicker::kAutoItem},
        {VK_RIGHT, 0},
    };
    for (const Step& step : steps) {
        listtest::PressKey(step.key);
        // A wrong step ends the test, since those after it would start from the wrong item.
        ASSERT_EQ(picker->HotItem(), step.hot) << step.key;
    }
    // The table ends on cell 0, so seven steps right reach 7, the last cell of the first row.
    for (int i = 0; i < 7; ++i) listtest::PressKey(VK_RIGHT);
    EXPECT_EQ(picker->HotItem(), 7);
    listtest::PressKey(VK_RIGHT);
    EXPECT_EQ(picker->HotItem(), 8);  // on to the next row
    // Back to 7, then four rows down: 15, 23, 31, 39.
    listtest::PressKey(VK_LEFT);
    listtest::PressKey(VK_DOWN);
    listtest::PressKey(VK_DOWN);
    listtest::PressKey(VK_DOWN);
    listtest::PressKey(VK_DOWN);
    EXPECT_EQ(picker->HotItem(), 39);
    for (int i = 0; i < 4; ++i) listtest::PressKey(VK_LEFT);
    EXPECT_EQ(picker->HotItem(), 35);
    // Down from the bottom row leads to the item for more colours from the middle of the row too,
    // not just from its last cell.
    listtest::PressKey(VK_DOWN);
    EXPECT_EQ(picker->HotItem(), KColorPicker::kMoreItem);
    // Left from column 0 goes to the end of the row above.
    for (int i = 0; i < 2; ++i) listtest::PressKey(VK_RIGHT);
    // The two steps right went to the automatic item and on to cell 0, so Down gives 0 + 8 = 8.
    listtest::PressKey(VK_DOWN);
    EXPECT_EQ(picker->HotItem(), 8);
    listtest::PressKey(VK_LEFT);
    EXPECT_EQ(picker->HotItem(), 7);
    // Space takes the hot item just as Enter does.
    listtest::PressKey(VK_SPACE);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(static_cast<COLORREF>(Results()[0].lParam), KColorPicker::CellColour(7));
}

TEST_F(ColorPicker, MoreColoursAsksTheColourDialog) {
    KColorDialogRequest seen{};
    bool answer = true;
    // The responder answers in place of the colour dialog. It holds answer by reference, so
    // changing the variable later changes the next reply. It writes a colour even when it returns
    // false, so the -1 at the end shows that a cancelled dialog's colour is not used.
    KScopedColorDialogResponder responder([&](const KColorDialogRequest& request, COLORREF* chosen) {
        seen = request;
        *chosen = RGB(1, 2, 3);
        return answer;
    });
    KColorPicker* picker = Open(RGB(0, 0, 255), RGB(0, 0, 0));
    Hover(picker, KColorPicker::kMoreItem);
    // The handle is kept before the click because the popup closes with the answer, and the
    // request's owner is compared with it afterwards.
    HWND popup = picker->Window();
    listtest::Buttons(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    uitest::PumpUntil([&] { return !Results().empty(); });
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(static_cast<COLORREF>(Results()[0].lParam), RGB(1, 2, 3));
    EXPECT_EQ(seen.owner, popup);
    // The dialog starts from black, not from the blue that was current.
    EXPECT_EQ(seen.initial, RGB(0, 0, 0));
    ASSERT_NE(seen.customColours, nullptr);
    // Only these three flags are compared; others may be set as well.
    EXPECT_EQ(seen.flags & (CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR), DWORD(CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR));
    // A cancelled dialog cancels the popup.
    answer = false;
    picker = Open(RGB(0, 0, 255));
    for (WORD key : {VK_DOWN, VK_RETURN}) listtest::PressKey(key);
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results()[1].lParam, -1);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(ColorPicker, LosingActivationCancelsAndTheBottomEdgeFlipsItUp) {
    KColorPicker* picker = Open(RGB(0, 0, 255));
    ::SendMessageW(picker->Window(), WM_ACTIVATEAPP, FALSE, 0);
    // SendMessage returns after the popup has handled the message, so the answer is there without
    // pumping.
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].lParam, -1);
    EXPECT_EQ(Popup(), nullptr);

    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Called directly because Open places the popup at the button; here only 10 pixels are left
    // below the starting point.
    picker = ShowColorPicker(host.Hwnd(), 100, screenHeight - 10, RGB(255, 255, 255), 0, kColourResult, kButtonId);
    ASSERT_NE(picker, nullptr);
    RECT window{};
    RECT owner{};
    ::GetWindowRect(picker->Window(), &window);
    ::GetWindowRect(host.Hwnd(), &owner);
    // The popup moves up by its own height and the owner's. With a screen of 1080, a popup of 200
    // and an owner of 50, the top would be 1070 - 200 - 50 = 820.
    EXPECT_EQ(window.top, screenHeight - 10 - (window.bottom - window.top) - (owner.bottom - owner.top));
    // The owner goes while the popup is open: the popup goes with it.
    ::DestroyWindow(host.Hwnd());
    uitest::DrainQueue();
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(ColorPicker, OpenAndCloseLeaveNoGdiObjects) {
    Open(RGB(0, 0, 255));
    listtest::PressKey(VK_ESCAPE);  // the first use registers the class and loads what it needs
    const unsigned before = testsupport::LiveGdiObjects();
    for (int i = 0; i < 3; ++i) {
        KColorPicker* picker = Open(RGB(0, 0, 255));
        ::UpdateWindow(picker->Window());
        // Rounds 0 and 2 cancel and round 1 chooses, so both ways of closing are covered. The
        // UpdateWindow before it forces a paint, so that what drawing creates is counted too.
        listtest::PressKey(i == 1 ? VK_RETURN : VK_ESCAPE);
    }
    uitest::DrainQueue();
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
