/*
 * Checks a grouped list on top of a real list-view control: groups and items live in a model, and
 * a visible header or item takes one row. The fixture attaches the tree to a control of a host
 * dialog, and Fill then adds columns, groups and items in that order. Many checks go through
 * window messages instead of the class, so that rows and model are compared from both sides. The
 * host dialog records the deletion notices and commands it receives, and Fill clears the notices
 * last, which leaves a test with those it causes itself.
 */
#include "framework/KTreeList.h"

#include "ListControlHost.h"
#include "testsupport/GdiCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listtest::Host;

constexpr int kListId = 1102;

// Data pointers that name themselves: items 1.., groups 100 + index.
void* Data(intptr_t n) { return reinterpret_cast<void*>(n); }

class TreeList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.Create(host.Item(kListId), L"没有可显示的记录"));
        tree.SetRowHeight(18);
    }
    // Two columns and `groups` groups of `items` items (data 1.., groups 100 + g).
    void Fill(int groups, int items, bool expanded = true) {
        tree.AddColumn(90, L"姓名", LVCFMT_LEFT);
        tree.AddColumn(60, L"世数", LVCFMT_RIGHT);
        // The numbers run on across groups: Fill(2, 3) gives the first group items 1 to 3, the
        // second 4 to 6, and the headers 100 and 101.
        intptr_t data = 1;
        for (int g = 0; g < groups; ++g) {
            const std::wstring caption = L"第" + std::to_wstring(g + 1) + L"组";
            const int group = tree.AddGroup(caption.c_str(), expanded ? 1 : 0);
            LVITEMW it{};
            it.mask = LVIF_PARAM;
            it.lParam = 100 + g;
            // The group's data goes through its header row.
            it.iItem = RowOfGroup(group);
            // The group is still empty here. If empty groups are hidden its header has no row,
            // RowOfGroup answers -1 and there is nothing to send to.
            if (it.iItem >= 0) ::SendMessageW(List(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
            for (int i = 0; i < items; ++i) {
                const std::wstring name = L"人" + std::to_wstring(data);
                const int item = tree.AddItem(group, name.c_str(), 0, Data(data++), CLR_INVALID, CLR_INVALID);
                tree.SetItemText(group, item, 1, std::to_wstring(g + 10).c_str());
            }
        }
        Notices().clear();
    }
    // Header rows are the ones RowToItem reports with item -1. The scan is needed because a
    // header's row depends on how many rows the groups above it take.
    int RowOfGroup(int group) {
        const int rows = Rows();
        for (int r = 0; r < rows; ++r) {
            int g = -1, i = -1;
            if (tree.RowToItem(r, g, i) && g == group && i == -1) return r;
        }
        return -1;
    }
    HWND List() const { return host.Item(kListId); }
    int Rows() const { return static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    std::vector<std::pair<int, LPARAM>>& Notices() { return host.Dialog().deletions; }
    RECT RowRect(int row) const {
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part of the row from `left` before it overwrites the
        // rectangle.
        r.left = LVIR_BOUNDS;
        ::SendMessageW(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Clicks at the row's middle height, with x in client coordinates of the list.
    void ClickRow(int row, int x) {
        const RECT r = RowRect(row);
        listtest::ClickAt(List(), x, (r.top + r.bottom) / 2);
        // The condition never holds, so this pumps for the whole time. Waiting longer than the
        // double-click time keeps two calls on the same row from being taken as one double click.
        uitest::PumpUntil([] { return false; }, ::GetDoubleClickTime() + 50);
    }

    Host host{931};
    // Declared after the host and therefore destroyed before it.
    KTreeList tree;
};

TEST_F(TreeList, DeleteAllReportsEveryItemAndGroupInItsOrder) {
    Fill(2, 3);
    // Two groups of one header and three items each: 2 * (1 + 3) = 8 rows.
    EXPECT_EQ(Rows(), 8);
    tree.DeleteAll();
    EXPECT_EQ(Rows(), 0);
    // The order runs from the end to the start: the items of the last group backwards, then that
    // group's header, then the same for the group before it.
    const std::vector<std::pair<int, LPARAM>> expected = {{65530, 6}, {65530, 5}, {65530, 4}, {65530, 101},
                                                          {65530, 3}, {65530, 2}, {65530, 1}, {65530, 100}};
    EXPECT_EQ(Notices(), expected);
    EXPECT_EQ(tree.GetGroupCount(), 0);
}

TEST_F(TreeList, OutsideMessagesSeeTheModel) {
    Fill(2, 2);
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<wchar_t*>(L"外来");
    it.iItem = 0;
    // Rows come from the model alone, so an insertion by message is refused and the count stays at
    // 2 * (1 + 2) = 6.
    EXPECT_EQ(::SendMessageW(List(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)), -1);
    EXPECT_EQ(Rows(), 6);
    // An item row answers its data and texts, a header row its data and caption.
    wchar_t text[64] = {};
    LVITEMW get{};
    get.mask = LVIF_PARAM | LVIF_TEXT;
    get.iItem = 1;
    get.pszText = text;
    get.cchTextMax = 64;
    ASSERT_TRUE(::SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 1);
    EXPECT_STREQ(text, L"人1");
    get.iItem = 0;
    ASSERT_TRUE(::SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 100);
    EXPECT_STREQ(text, L"第1组");
    get.iItem = 1;
    get.iSubItem = 1;
    // Two characters hold one and the terminator. Both texts of this item are two characters long,
    // so either would come back with length 1.
    get.cchTextMax = 2;  // cut to the buffer
    ::SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(wcslen(text), 1u);
    // Selecting a header row: LVM_GETNEXTITEM never answers it.
    LVITEMW select{};
    select.state = select.stateMask = LVIS_SELECTED;
    ::SendMessageW(List(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    // Starting at -1 searches from the first row on, so the header at row 0 would be found if its
    // selection were reported.
    EXPECT_EQ(::SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    ::SendMessageW(List(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
    EXPECT_EQ(::SendMessageW(List(), LVM_GETNEXTITEM, 0, LVNI_SELECTED), 2);
    // The rows are header 100, items 1 and 2, header 101, items 3 and 4; rows 2 and 3 therefore
    // answer 2 and 101.
    EXPECT_EQ(tree.GetRowData(2), Data(2));
    EXPECT_EQ(tree.GetRowData(3), Data(101));
    // LVM_DELETEITEM from outside deletes the model item, reporting its data.
    EXPECT_TRUE(::SendMessageW(List(), LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(tree.GetItemCount(0), 1);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].second, 1);
}

TEST_F(TreeList, HideEmptyGroupsShowHeadersInTheOrderTheyFillUp) {
    tree.SetHideEmptyGroups(true);
    tree.AddColumn(90, L"问题", LVCFMT_LEFT);
    for (const wchar_t* caption : {L"缺父名", L"世数不符", L"重名"}) tree.AddGroup(caption, 1);
    // A group without items takes no row in this mode, so three groups leave the list empty.
    EXPECT_EQ(Rows(), 0);
    tree.AddItem(2, L"张三", 0, Data(1), CLR_INVALID, CLR_INVALID);
    ASSERT_EQ(Rows(), 2);
    int g = -1, i = -1;
    ASSERT_TRUE(tree.RowToItem(0, g, i));
    // The third group gets the first item and so the top row; its index in the model stays 2.
    EXPECT_EQ(g, 2);
    tree.AddItem(0, L"李四", 0, Data(2), CLR_INVALID, CLR_INVALID);
    ASSERT_EQ(Rows(), 4);
    ASSERT_TRUE(tree.RowToItem(2, g, i));
    // The first group fills up second, so its header goes below the two rows already there,
    // although its index is lower.
    EXPECT_EQ(g, 0);
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(tree.RowToItem(3, g, i));
    EXPECT_EQ(i, 0);
    Notices().clear();
    EXPECT_TRUE(tree.DeleteItem(2, 0));  // the last item: its header goes, unreported
    EXPECT_EQ(Rows(), 2);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].second, 1);
    EXPECT_NE(Notices()[0].first, 65530);  // the row's own deletion
}

TEST_F(TreeList, CollapsedGroupsReportTheirItemsWithoutRows) {
    Fill(3, 2, false);
    // A closed group shows its header alone, so six items add no rows.
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(tree.DeleteItem(1, 0));
    ASSERT_EQ(Notices().size(), 1u);
    // The second group holds data 3 and 4, so deleting its first item reports 3. The item has no
    // row of its own, and the notice carries 65530 where a row number would stand.
    EXPECT_EQ(Notices()[0], (std::pair<int, LPARAM>{65530, 3}));
    // After deleting group 0, the former group 2's header row maps to group 1.
    EXPECT_TRUE(tree.DeleteItem(0, -1));
    int g = -1, i = -1;
    ASSERT_TRUE(tree.RowToItem(1, g, i));
    // Item -1 stood for the whole group. Its removal moves the later groups down by one, in their
    // indices as well as their rows.
    EXPECT_EQ(g, 1);
    EXPECT_EQ(i, -1);
    // Indices out of range are refused with FALSE: a group, an item and a row that do not exist.
    EXPECT_FALSE(tree.DeleteItem(7, 0));
    EXPECT_FALSE(tree.DeleteItem(0, 9));
    EXPECT_FALSE(tree.DeleteRow(99));
}

TEST_F(TreeList, ColumnsAddedLaterGiveItemsAnEmptyText) {
    Fill(1, 2);
    // Text columns are counted without the margin, so the third one added gets index 2.
    EXPECT_EQ(tree.AddColumn(50, L"备注", LVCFMT_LEFT), 2);
    // An item that has no text for a newer column answers null, not an empty string, so callers
    // have to allow for it.
    EXPECT_EQ(tree.GetItemText(0, 0, 2), nullptr);
    EXPECT_STREQ(tree.GetItemText(0, 0, 0), L"人1");
    EXPECT_STREQ(tree.GetItemText(0, 0, 1), L"10");
    EXPECT_TRUE(tree.SetItemText(0, 1, 2, L"长子"));
    EXPECT_FALSE(tree.SetItemText(0, 1, 9, L"无此列"));
    EXPECT_FALSE(tree.SetItemText(0, 5, 0, L"无此项"));
    EXPECT_FALSE(tree.SetItemText(3, 0, 0, L"无此组"));
    // Deleting a list-view column drops that text slot everywhere.
    EXPECT_TRUE(::SendMessageW(List(), LVM_DELETECOLUMN, 2, 0));
    // The margin is list-view column 0, so list-view column 2 is text column 1. With that slot
    // gone, the text set in column 2 is now found in column 1.
    EXPECT_STREQ(tree.GetItemText(0, 1, 1), L"长子");
    // This count includes the margin: it and the two text columns left make 3.
    EXPECT_EQ(tree.ColumnCount(), 3);
}

TEST_F(TreeList, TheMarginBoxOpensAndClosesAGroupWithoutNotices) {
    Fill(2, 3);
    ClickRow(0, 8);  // the +/- box of the first group
    // Closing takes away the three item rows, 8 - 3 = 5, but the items stay in the model; that is
    // why no deletion is reported.
    EXPECT_EQ(Rows(), 5);
    EXPECT_FALSE(tree.IsGroupExpanded(0));
    EXPECT_TRUE(Notices().empty());
    ClickRow(0, 8);
    EXPECT_EQ(Rows(), 8);
    EXPECT_TRUE(tree.IsGroupExpanded(0));
    EXPECT_EQ(tree.GetRowData(1), Data(1));
    // A double click on the caption opens the group and tells the parent; closing tells nothing.
    ClickRow(4, 8);
    // With both groups open, row 4 is the second group's header: row 0 is the first header and
    // rows 1 to 3 its items.
    EXPECT_EQ(Rows(), 5);
    // Counts the WM_COMMAND messages the dialog got from the list with notification code 0.
    auto commands = [&] {
        int n = 0;
        for (const auto& c : host.Dialog().commands)
            if (LOWORD(c.wParam) == kListId && HIWORD(c.wParam) == 0) ++n;
        return n;
    };
    // The header stays at row 4 while its own items come and go below it, so one rectangle serves
    // both double clicks.
    const RECT r = RowRect(4);
    ::SendMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, (r.top + r.bottom) / 2));
    EXPECT_EQ(Rows(), 8);
    EXPECT_EQ(commands(), 1);
    ::SendMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, (r.top + r.bottom) / 2));
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(commands(), 1);
}

TEST_F(TreeList, HeaderKeepsTheMarginAndNoNarrowColumns) {
    Fill(1, 1);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(List(), LVM_GETHEADER, 0, 0));
    HDITEMW width{};
    width.mask = HDI_WIDTH;
    width.cxy = 10;
    ::SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&width));
    // Header item 1 is the first text column. A width of 10 is refused and the old 90 stays, while
    // 40 below is accepted.
    EXPECT_EQ(::SendMessageW(List(), LVM_GETCOLUMNWIDTH, 1, 0), 90);
    width.cxy = 40;
    ::SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&width));
    EXPECT_EQ(::SendMessageW(List(), LVM_GETCOLUMNWIDTH, 1, 0), 40);
    width.cxy = 60;
    ::SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&width));
    // The margin's width is fixed: setting it to 60 has no effect.
    EXPECT_EQ(::SendMessageW(List(), LVM_GETCOLUMNWIDTH, 0, 0), KTreeList::kMarginWidth);
    NMHEADERW track{};
    track.hdr.hwndFrom = header;
    track.hdr.code = HDN_BEGINTRACKW;
    track.iItem = 0;
    // Answering TRUE to the start of a drag forbids it, so the user cannot pull the margin wider
    // either.
    EXPECT_EQ(::SendMessageW(List(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&track)), TRUE);
}

TEST_F(TreeList, RowsAreDrawnInTheirItemsColours) {
    tree.AddColumn(90, L"姓名", LVCFMT_LEFT);
    const int group = tree.AddGroup(L"父辈", 1);
    // Empty names keep glyphs out of the rows, so the sampled pixels show the background alone.
    tree.AddItem(group, L"", 0, Data(1), RGB(255, 240, 200), CLR_INVALID);
    tree.AddItem(group, L"", 0, Data(2), CLR_INVALID, CLR_INVALID);
    const auto picture = listtest::PrintClient(List());
    const RECT first = RowRect(1);
    const RECT second = RowRect(2);
    // 40 pixels into the 90 pixel column, clear of the margin and of the column's edges.
    const int x = KTreeList::kMarginWidth + 40;
    EXPECT_EQ(picture->At(x, (first.top + first.bottom) / 2), RGB(255, 240, 200));
    EXPECT_EQ(picture->At(x, (second.top + second.bottom) / 2), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(picture->At(4, (first.top + first.bottom) / 2), ::GetSysColor(COLOR_BTNFACE));  // the margin
    tree.SetItemBkColor(group, 1, RGB(200, 255, 200));
    // The first picture is a copy of the old state, so the new colour needs a second print.
    const auto again = listtest::PrintClient(List());
    EXPECT_EQ(again->At(x, (second.top + second.bottom) / 2), RGB(200, 255, 200));
    EXPECT_EQ(second.bottom - second.top, 18);
}

TEST_F(TreeList, TheTipShowsOnlyCutOffTexts) {
    // Too narrow for the twelve characters of the name, while the next column has ample room for
    // its single one.
    tree.AddColumn(40, L"姓名", LVCFMT_LEFT);
    tree.AddColumn(200, L"说明", LVCFMT_LEFT);
    const int group = tree.AddGroup(L"组", 1);
    tree.AddItem(group, L"张三丰张三丰张三丰张三丰", 0, Data(1), CLR_INVALID, CLR_INVALID);
    tree.SetItemText(group, 0, 1, L"短");
    ::SetFocus(List());
    const RECT r = RowRect(1);
    const int y = (r.top + r.bottom) / 2;
    ::SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM(KTreeList::kMarginWidth + 120, y));  // fits
    // The first column ends 40 pixels after the margin, so 120 lies in the second, whose text
    // fits.
    EXPECT_FALSE(tree.Tip().IsVisible());
    ::SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM(KTreeList::kMarginWidth + 20, y));
    ASSERT_TRUE(tree.Tip().IsVisible());
    RECT tip{};
    ::GetWindowRect(tree.Tip().Window(), &tip);
    // The tip covers the cell text: 5 pixels in from the column's left edge and 1 above the row.
    // GetWindowRect answers in screen coordinates, so the point is converted before comparing.
    POINT cell{KTreeList::kMarginWidth + 5, r.top - 1};
    ::ClientToScreen(List(), &cell);
    EXPECT_EQ(tip.left, cell.x);
    EXPECT_EQ(tip.top, cell.y);
    // Leaving the cell hides it.
    ::SendMessageW(tree.Tip().Window(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 5));
    // The tip lies over the cell and receives the mouse moves itself; x 300 is far beyond the 40
    // pixel column.
    EXPECT_FALSE(tree.Tip().IsVisible());
    // A key hides it and reaches the list view.
    ::SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM(KTreeList::kMarginWidth + 20, y));
    ASSERT_TRUE(tree.Tip().IsVisible());
    ::SendMessageW(tree.Tip().Window(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_FALSE(tree.Tip().IsVisible());
}

TEST_F(TreeList, LeftAndRightWalkTheColumns) {
    Fill(1, 2);
    ClickRow(1, KTreeList::kMarginWidth + 20);
    // Columns count from the margin here, so a click in the first text column makes 1 current and
    // the second text column is 2.
    EXPECT_EQ(tree.CurrentColumn(), 1);
    NMLVKEYDOWN key{};
    key.hdr.hwndFrom = List();
    key.hdr.idFrom = kListId;
    key.hdr.code = LVN_KEYDOWN;
    // Sends the dialog the key notification it would get from the list view, so no keyboard input
    // is needed.
    auto press = [&](WORD vk) {
        key.wVKey = vk;
        ::SendMessageW(host.Hwnd(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&key));
    };
    press(VK_RIGHT);
    EXPECT_EQ(tree.CurrentColumn(), 2);
    press(VK_RIGHT);  // the last column
    EXPECT_EQ(tree.CurrentColumn(), 2);
    press(VK_LEFT);
    press(VK_LEFT);
    // Two steps take 2 to 1 and then to 0, the margin; a further step left stays there.
    EXPECT_EQ(tree.CurrentColumn(), 0);
    press(VK_LEFT);
    EXPECT_EQ(tree.CurrentColumn(), 0);
}

TEST(TreeListLifetime, ListViewDestroyedReportsEverythingAndLeavesNoGdiObjects) {
    { Host warm{931}; }
    // A host has already been opened and closed, so objects that are created once on first use are
    // part of the count and do not look like a leak.
    const unsigned before = testsupport::LiveGdiObjects();
    // The first round destroys the list view while the tree is alive; the second leaves it to the
    // destructors, where the tree goes before the host.
    for (int round = 0; round < 2; ++round) {
        Host host{931};
        KTreeList tree;
        ASSERT_TRUE(tree.Create(host.Item(kListId), L"空"));
        tree.AddColumn(90, L"姓名", LVCFMT_LEFT);
        const int group = tree.AddGroup(L"组", 1);
        tree.AddItem(group, L"甲", 0, Data(1), CLR_INVALID, CLR_INVALID);
        tree.AddItem(group, L"乙", 0, Data(2), CLR_INVALID, CLR_INVALID);
        ::UpdateWindow(host.Item(kListId));
        host.Dialog().deletions.clear();
        if (round == 0) {
            ::DestroyWindow(host.Item(kListId));
            EXPECT_EQ(tree.Hwnd(), nullptr);
            // Two items and their group's header make three reports, although DeleteAll was not
            // called.
            EXPECT_EQ(host.Dialog().deletions.size(), 3u);
        }
    }
    // Handles what destroying the windows left in the queue before the objects are counted again.
    uitest::DrainQueue();
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
