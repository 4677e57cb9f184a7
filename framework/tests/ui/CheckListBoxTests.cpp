/*
 * Runs KCheckListBox against list boxes in a live dialog and compares check states, item data,
 * heights and pixels with what is expected. Each test makes its own Host, attaches a KCheckListBox
 * to one of the host's lists and then adds items by window message. Input aims at points worked
 * out from LB_GETITEMRECT, and its effect is read back through GetCheck, list box messages and the
 * WM_COMMAND notices the dialog has recorded. The control id picks the kind of list: 1006 has a
 * single selection, 1007 and 1011 a multiple one, and 1008 stores no strings.
 */
#include "framework/KCheckListBox.h"

#include "ListControlHost.h"
#include "testsupport/GdiCount.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listtest::Host;

// Call it after Attach: the tests count on items that arrive by plain LB_ADDSTRING having a check
// state, without KCheckListBox being told of them directly.
void AddItems(HWND list, std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* text : texts) ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The middle of an item's check box, in the list box's client area.
POINT CheckPoint(HWND list, int index) {
    RECT r{};
    ::SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    // The box is 11 pixels wide and starts one pixel in, so it covers columns 1 to 11 and column 6
    // is its middle.
    return POINT{r.left + 6, (r.top + r.bottom) / 2};
}
// A point 40 pixels in is well past the box, which ends at column 11, so a click here counts as
// one on the text.
POINT TextPoint(HWND list, int index) {
    RECT r{};
    ::SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return POINT{r.left + 40, (r.top + r.bottom) / 2};
}
void Click(HWND list, POINT p) { listtest::ClickAt(list, p.x, p.y); }

// Counts the notices recorded since the host was made, matching code, control id and window
// handle. Nothing is cleared between calls, so tests compare running totals.
int ChangeNotices(const Host& host, HWND list) {
    int n = 0;
    // The cast lets Dialog() be called through a const reference; the loop only reads the record.
    for (const auto& c : const_cast<Host&>(host).Dialog().commands) {
        if (HIWORD(c.wParam) == KCheckListBox::kCheckChanged && LOWORD(c.wParam) == ::GetDlgCtrlID(list) &&
            reinterpret_cast<HWND>(c.lParam) == list)
            ++n;
    }
    return n;
}

// The colour of the tick's lowest stroke (column 4 of the cell, rows 6 to 8)
// of an item's check box.
COLORREF TickColour(HWND list, int index) {
    RECT r{};
    ::SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    const int height = r.bottom - r.top;
    // The box is centred in the row as the control draws it, and the cell begins one pixel below.
    // A row of 16 gives (16 - 11) / 2 + 1 = 3; a row of 12 gives 0 + 1 = 1. The test on the height
    // keeps a row under 11 from giving a negative offset.
    const int top = r.top + (height > 11 ? (height - 11) / 2 : 0) + 1;
    // Row 7 is the middle of the stroke's rows 6 to 8, so the sample is off by one at most before
    // it misses the tick. The list is printed anew on each call, so the colour is that of the
    // present state.
    return listtest::PrintClient(list)->At(r.left + 1 + 4, top + 7);
}

TEST(KCheckListBox, ThreeStateClicksCycleAndTellTheParent) {
    Host host;
    HWND list = host.Item(1006);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    checks.SetCheckStyle(BS_AUTO3STATE);
    AddItems(list, {L"祖辈", L"父辈", L"同辈"});
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        // The state is read after each click, so the whole cycle 0, 1, 2, 0 is seen and not just
        // its end, which equals its start.
        Click(list, CheckPoint(list, 1));
        seen.push_back(checks.GetCheck(1));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(ChangeNotices(host, list), 3);
    EXPECT_EQ(checks.GetCheck(0), 0);
    // A click on the text selects the item and leaves its check alone.
    Click(list, TextPoint(list, 2));
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(checks.GetCheck(2), 0);
    // Still three: selecting an item by its text sends no check notice.
    EXPECT_EQ(ChangeNotices(host, list), 3);
    // Space on the caret item toggles it.
    ::SetFocus(list);
    // The click on the text made item 2 the caret item, so Space acts there and takes it from 0 to
    // 1.
    listtest::PressKey(VK_SPACE);
    EXPECT_EQ(checks.GetCheck(2), 1);
    EXPECT_EQ(ChangeNotices(host, list), 4);
}

TEST(KCheckListBox, CheckStylesDecideWhatInputAndSetCheckMayDo) {
    Host host;
    HWND list = host.Item(1006);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    AddItems(list, {L"一", L"二"});
    // As constructed: the grey tick may be set, and the next click clears it.
    checks.SetCheck(0, KCheckListBox::kIndeterminate);
    EXPECT_EQ(checks.GetCheck(0), 2);
    // The third state is drawn as a grey tick and the checked state as a black one, so the pixel
    // tells them apart.
    EXPECT_EQ(TickColour(list, 0), RGB(128, 128, 128));
    Click(list, CheckPoint(list, 0));
    EXPECT_EQ(checks.GetCheck(0), 0);
    checks.SetCheck(0, KCheckListBox::kChecked);
    EXPECT_EQ(TickColour(list, 0), RGB(0, 0, 0));
    // Two-state boxes refuse the third state.
    checks.SetCheckStyle(BS_AUTOCHECKBOX);
    checks.SetCheck(1, KCheckListBox::kIndeterminate);
    EXPECT_EQ(checks.GetCheck(1), 0);
    // Two clicks go 0, 1, 0: the third state is left out of the cycle.
    Click(list, CheckPoint(list, 1));
    Click(list, CheckPoint(list, 1));
    EXPECT_EQ(checks.GetCheck(1), 0);
    // Styles without automatic toggling ignore clicks and Space.
    checks.SetCheckStyle(BS_3STATE);
    Click(list, CheckPoint(list, 1));
    ::SetFocus(list);
    listtest::PressKey(VK_SPACE);
    EXPECT_EQ(checks.GetCheck(1), 0);
    // Only input is ignored under BS_3STATE; SetCheck may still give the third state.
    checks.SetCheck(1, KCheckListBox::kIndeterminate);
    EXPECT_EQ(checks.GetCheck(1), 2);
    // Bad indexes.
    checks.SetCheck(7, 1);
    // With two items, 7 and -1 are out of range. Setting does nothing, reading gives 0, and an
    // item that does not exist counts as enabled.
    EXPECT_EQ(checks.GetCheck(7), 0);
    EXPECT_EQ(checks.GetCheck(-1), 0);
    EXPECT_TRUE(checks.IsItemEnabled(7));
    checks.CheckAll(true);
    // Item 1 stood at 2 before the call; with both items at 1 the sum is 2.
    EXPECT_EQ(checks.GetCheck(0) + checks.GetCheck(1), 2);
}

// The check state and the owner's item data are separate values for the same item: neither may
// show up in the other, and both must travel when the item moves.
TEST(KCheckListBox, OwnerDataStaysTheOwnersAndMovesWithTheCheck) {
    Host host;
    HWND list = host.Item(1006);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    AddItems(list, {L"甲", L"乙", L"丙"});
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 0, 0), 0);
    ::SendMessageW(list, LB_SETITEMDATA, 2, 77);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
    // The owner's 77 must not be read as a check state.
    EXPECT_EQ(checks.GetCheck(2), 0);
    checks.SetCheck(2, KCheckListBox::kChecked);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(::SendMessageW(list, LB_SETITEMDATA, 9, 1), LB_ERR);
    ::SendMessageW(list, LB_SETCURSEL, 2, 0);
    // Item 丙 goes from index 2 to 1 with its text, its check, its 77 and the selection, while the
    // unchecked 乙 drops to index 2.
    ASSERT_TRUE(checks.MoveSelectionUp());
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(checks.GetCheck(1), 1);
    EXPECT_EQ(checks.GetCheck(2), 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 77);
    wchar_t text[8] = {};
    ::SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"丙");
    // MoveItem returns the item's new index, and the order is now 丙, 甲, 乙.
    EXPECT_EQ(checks.MoveItem(1, 0), 0);
    EXPECT_EQ(checks.GetCheck(0), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 0, 0), 77);
    ::SendMessageW(list, LB_DELETESTRING, 0, 0);
    // The check goes away with the deleted item, so index 0 now shows the unchecked 甲.
    EXPECT_EQ(checks.GetCheck(0), 0);
}

TEST(KCheckListBox, ListsWithoutStringsKeepTheOwnersDataAsItems) {
    Host host;
    HWND list = host.Item(1008);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    // Without strings, the lParam of LB_ADDSTRING is the item's data itself. The value 55 is there
    // twice so that the starting point of a search matters.
    for (LPARAM data : {55, 66, 55}) ::SendMessageW(list, LB_ADDSTRING, 0, data);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 66);
    // A search starts after the index given: -1 begins at the top and finds 0, while 1 begins at
    // index 2 and finds the second 55.
    EXPECT_EQ(::SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 55), 0);
    EXPECT_EQ(::SendMessageW(list, LB_FINDSTRING, 1, 55), 2);
    EXPECT_EQ(::SendMessageW(list, LB_FINDSTRINGEXACT, 0, 66), 1);
    EXPECT_EQ(::SendMessageW(list, LB_FINDSTRING, 0, 99), LB_ERR);
    EXPECT_EQ(::SendMessageW(list, LB_SELECTSTRING, 0, 66), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    checks.SetCheck(1, KCheckListBox::kChecked);
    EXPECT_EQ(checks.GetCheck(1), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 66);
}

TEST(KCheckListBox, ClickOnASelectedCheckSetsEverySelectedItem) {
    Host host;
    HWND list = host.Item(1007);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    AddItems(list, {L"一", L"二", L"三", L"四"});
    ::SendMessageW(list, LB_SETSEL, TRUE, 0);
    ::SendMessageW(list, LB_SETSEL, TRUE, 2);
    // Item 2 goes from 0 to 1, and item 0 takes the same state because it is selected too. Item 1
    // is not selected and stays at 0.
    Click(list, CheckPoint(list, 2));
    EXPECT_EQ(checks.GetCheck(0), 1);
    EXPECT_EQ(checks.GetCheck(1), 0);
    EXPECT_EQ(checks.GetCheck(2), 1);
    // One click sends one notice even though two items changed, so a parent has to look at the
    // whole selection.
    EXPECT_EQ(ChangeNotices(host, list), 1);
    EXPECT_GT(::SendMessageW(list, LB_GETSEL, 0, 0), 0);  // the selection stays
}

TEST(KCheckListBox, MultipleSelectionSpaceChecksSelectedItemsAndTogglesTheSelection) {
    Host host;
    HWND list = host.Item(1011);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    AddItems(list, {L"一", L"二"});
    ::SetFocus(list);
    ::SendMessageW(list, LB_SETCARETINDEX, 0, 0);
    listtest::PressKey(VK_SPACE);  // not selected: only selected
    EXPECT_GT(::SendMessageW(list, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(checks.GetCheck(0), 0);
    listtest::PressKey(VK_SPACE);  // selected: checked, and deselected
    EXPECT_EQ(checks.GetCheck(0), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETSEL, 0, 0), 0);
    // The first Space only selected the item, so just the second one sent a notice.
    EXPECT_EQ(ChangeNotices(host, list), 1);
}

TEST(KCheckListBox, ItemHeightFollowsTheFontButFitsTheBox) {
    Host host;
    HWND list = host.Item(1006);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(list));
    for (int height : {16, 9}) {
        // A positive height asks for the height of the character cell, which is what tmHeight
        // reports. The list must let go of the font before it is deleted, hence the WM_SETFONT
        // with null at the end of the loop.
        HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
        ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        TEXTMETRICW tm{};
        HDC dc = ::GetDC(list);
        HGDIOBJ old = ::SelectObject(dc, font);
        ::GetTextMetricsW(dc, &tm);
        ::SelectObject(dc, old);
        ::ReleaseDC(list, dc);
        // A font of 16 pixels gives its own height, one of 9 the box's 11 + 1.
        const int expected = tm.tmHeight > 12 ? tm.tmHeight : 12;
        // These checks guard the test itself: they make sure that the small font really falls
        // below the minimum of 12 and the large one really exceeds it.
        if (height == 9) {
            EXPECT_EQ(expected, 12);
        } else {
            EXPECT_GE(expected, 15);
        }
        EXPECT_EQ(checks.ItemHeight(), expected) << height;
        EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), expected) << height;
        ::SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(4, 0));
        // A height of 4 set from outside is not taken; the row keeps the height worked out from
        // the font.
        EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), expected) << height;
        ::SendMessageW(list, WM_SETFONT, 0, FALSE);
        ::DeleteObject(font);
    }
}

TEST(KCheckListBox, CreateUseDestroyLeavesNoGdiObjects) {
    { Host warm; }  // the dialog's own first-use objects
    const unsigned before = testsupport::LiveGdiObjects();
    for (int round = 0; round < 2; ++round) {
        Host host;
        HWND list = host.Item(1006);
        // Made on the heap so that the two rounds can destroy object and window in either order.
        auto* checks = new KCheckListBox;
        ASSERT_TRUE(checks->Attach(list));
        AddItems(list, {L"一", L"二", L"三"});
        checks->SetCheck(1, 1);
        ::UpdateWindow(list);
        listtest::PrintClient(list);  // the strip is made on the first draw
        if (round == 0) {
            // Deleting the object destroys its window as well. In the other round the window goes
            // first and the object must still be there to delete.
            delete checks;  // the object first, while its window lives
            EXPECT_FALSE(::IsWindow(list));
        } else {
            ::DestroyWindow(host.Hwnd());  // the window first
            delete checks;
        }
    }
    // Messages still waiting are handled before the count, so that late clean-up is not taken for
    // a leak.
    uitest::DrainQueue();
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
