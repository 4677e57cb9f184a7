/*
 * Checks the list view sorter by clicking real column headers and reading the rows back. Row data
 * and a selected row show that a sort moves whole rows and not only their texts. The clicks travel
 * through the system's input queue, so the dialog has to be on screen and ClickHeader has to wait
 * between clicks. The triangle is checked by painting the header into a canvas and probing single
 * pixels.
 */
#include "framework/KListControls.h"
#include "framework/KListViewSorter.h"

#include "ListControlHost.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listtest::Host;

struct NumberCase {
    const char* name;
    const wchar_t* text;
    long long value;
};
class LeadingNumbers : public ::testing::TestWithParam<NumberCase> {};
TEST_P(LeadingNumbers, ReadTheLeadingDigits) {
    EXPECT_EQ(KListViewSorter::LeadingNumber(GetParam().text), GetParam().value);
}
// Reading stops at the first character that is no digit, so 9世 gives 9. Where no digit stands at
// the start or after the sign, the value is 0, as for 世9 and a lone minus.
INSTANTIATE_TEST_SUITE_P(Table, LeadingNumbers,
                         ::testing::Values(NumberCase{"plain", L"100", 100}, NumberCase{"negative", L"-5人", -5},
                                           NumberCase{"plus", L"+12", 12}, NumberCase{"trailingText", L"9世", 9},
                                           NumberCase{"notANumber", L"世9", 0}, NumberCase{"empty", L"", 0},
                                           NumberCase{"signAlone", L"-", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows: column 0 the name, column 1 (right-aligned) the count; data 1..3.
void Fill(KListCtrl& list) {
    list.InsertColumn(0, L"名称", LVCFMT_LEFT, 90);
    // Both columns hold digits, yet the tests expect this right-aligned one to sort by number and
    // the left-aligned one by text.
    list.InsertColumn(1, L"人数", LVCFMT_RIGHT, 90);
    const wchar_t* rows[3][2] = {{L"9", L"10"}, {L"10", L"9"}, {L"100", L"100"}};
    for (int i = 0; i < 3; ++i) {
        const int row = list.AddRow(2, rows[i][0], rows[i][1]);
        list.SetItem(row, 0, LVIF_PARAM, nullptr, 0, 0, 0, i + 1);
    }
}

std::vector<std::wstring> Column(const KListCtrl& list, int column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts.emplace_back(list.GetItemText(i, column).GetString());
    return texts;
}

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)); }

void ClickHeader(HWND list, int column) {
    HWND header = HeaderOf(list);
    RECT r{};
    ::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
    // The middle of the item keeps clear of the dividers at its edges, where a press would start
    // resizing a column.
    listtest::ClickAt(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // A second click this soon on the same place would be a double click.
    uitest::PumpUntil([] { return false; }, ::GetDoubleClickTime() + 50);
}

TEST(KListViewSorter, HeaderClicksSortAscendingThenDescendingByNumberOrText) {
    Host host;
    KListCtrl list(host.Item(1009));
    Fill(list);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // the row "9" / "10"
    KListViewSorter sorter;
    ASSERT_TRUE(sorter.Attach(list.Hwnd()));
    // Attaching sorts nothing: until the first click there is no sort column.
    EXPECT_EQ(sorter.SortColumn(), -1);

    ClickHeader(list.Hwnd(), 1);
    EXPECT_EQ(sorter.SortColumn(), 1);
    EXPECT_TRUE(sorter.IsAscending());
    // Numeric order; compared as texts, 10 and 100 would come before 9.
    EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"9", L"10", L"100"}));
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"10", L"9", L"100"}));
    EXPECT_EQ(list.GetItemData(1), 1);  // the data and the selection went with the row
    EXPECT_TRUE(::SendMessageW(list.Hwnd(), LVM_GETITEMSTATE, 1, LVIS_SELECTED) & LVIS_SELECTED);
    EXPECT_FALSE(::SendMessageW(list.Hwnd(), LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED);

    ClickHeader(list.Hwnd(), 1);
    EXPECT_FALSE(sorter.IsAscending());
    EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"100", L"10", L"9"}));

    // Another column starts ascending again, although the last sort was descending.
    ClickHeader(list.Hwnd(), 0);
    EXPECT_EQ(sorter.SortColumn(), 0);
    EXPECT_TRUE(sorter.IsAscending());
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"10", L"100", L"9"}));  // by text
    // Data 1 belongs to the row named 9, which the text order puts last.
    EXPECT_EQ(list.GetItemData(2), 1);
    testsupport::SaveWindowScreenshot(host.Hwnd(), L"list-view-sorter");
    EXPECT_EQ(sorter.Detach(), list.Hwnd());
}

TEST(KListViewSorter, SortedHeaderShowsItsTriangle) {
    Host host;
    KListCtrl list(host.Item(1009));
    Fill(list);
    KListViewSorter sorter;
    ASSERT_TRUE(sorter.Attach(list.Hwnd()));
    ClickHeader(list.Hwnd(), 1);
    HWND header = HeaderOf(list.Hwnd());
    RECT item{};
    ::SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // A quarter of the header's height is the unit of the triangle. For an item from 0 to 20, m is
    // 5: the apex lies 10 pixels left of the right edge at y 5, and the base at y 20 - 5 - 1 = 14.
    const int m = (item.bottom - item.top) / 4;
    const int r = item.right;
    const int b = item.bottom;
    // Asked from the system at run time, because these colours depend on the user's settings.
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    {
        const auto up = listtest::PrintClient(header);
        EXPECT_EQ(up->At(r - 2 * m, m), light);                   // the apex
        EXPECT_EQ(up->At(r - 3 * m - 1, b - m - 1), shadow);      // the left leg starts at the base
        EXPECT_EQ(up->At(r - 2 * m, b - m - 1), light);           // the base
        EXPECT_EQ(up->At(r - 2 * m, (m + b - m - 1) / 2), face);  // hollow inside
    }
    // The second click makes the order descending, so the triangle now points down and its flat
    // edge is at the top.
    ClickHeader(list.Hwnd(), 1);
    {
        const auto down = listtest::PrintClient(header);
        EXPECT_EQ(down->At(r - 2 * m, m), shadow);  // the top edge is in shadow
        EXPECT_EQ(down->At(r - m - 1, m), light);   // the right leg starts at the top
    }
    // Only a column that was clicked is drawn by the sorter.
    HDITEMW format{};
    format.mask = HDI_FORMAT;
    ::SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_FALSE(format.fmt & HDF_OWNERDRAW);
    ::SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&format));
    EXPECT_TRUE(format.fmt & HDF_OWNERDRAW);
}

TEST(KListViewSorter, ShortListsAndMissingColumnsAreLeftAlone) {
    Host host;
    KListCtrl list(host.Item(1009));
    list.InsertColumn(0, L"名称", LVCFMT_LEFT, 90);
    list.AddRow(1, L"独行");
    list.SetItem(0, 0, LVIF_PARAM, nullptr, 0, 0, 0, 42);
    KListViewSorter sorter;
    // The refused null window must leave the sorter ready for the real Attach that follows.
    EXPECT_FALSE(sorter.Attach(nullptr));
    ASSERT_TRUE(sorter.Attach(list.Hwnd()));
    // One row leaves nothing to sort, but the column is still noted, as SortColumn answers 0
    // below.
    sorter.SortByColumn(0, false);
    EXPECT_EQ(list.GetItemData(0), 42);
    sorter.SortByColumn(5, true);
    EXPECT_EQ(sorter.SortColumn(), 0);  // unchanged by a column the list does not have
    sorter.SortByColumn(-1, true);
    EXPECT_EQ(sorter.SortColumn(), 0);
    // The list view destroyed under an attached sorter: the sorter lets go.
    ::DestroyWindow(list.Hwnd());
    // The sorter can thus outlive the window it was attached to.
    EXPECT_EQ(sorter.ListView(), nullptr);
}

}  // namespace
