/*
 * Drives the list box, combo box, list view and tree view wrappers against real controls in a
 * hosted dialog. Each test creates a Host, fills a control, acts through the wrapper and reads the
 * result back, often with raw window messages, so that a wrapper is not judged by its own getters
 * alone. The fill helpers give items data derived from their starting place, which lets a test
 * recognise an item after it has moved. What the controls report on deletion is read from the
 * dialog's own record.
 */
#include "framework/KListControls.h"
#include "framework/KTreeCtrl.h"

#include "ListControlHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listtest::Host;

// Takes the count straight from the control but each text through KListBox::GetText, so a fault in
// GetText also shows in the tests that compare these lists.
std::vector<std::wstring> ListBoxTexts(HWND list) {
    KListBox box(list);
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        KString text;
        box.GetText(i, text);
        texts.emplace_back(text.GetString());
    }
    return texts;
}

// Empties the list first, then gives item i the text 项i and the data 100 + i; a count of 4 yields
// data 100 to 103.
void FillListBox(HWND list, int count) {
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        const std::wstring text = L"项" + std::to_wstring(i);
        // The data go to the index LB_ADDSTRING answers, not to i, because a sorting list box may
        // put the new string elsewhere.
        const int index =
            static_cast<int>(::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        ::SendMessageW(list, LB_SETITEMDATA, index, 100 + i);
    }
}

std::vector<int> SelectedIndexes(HWND list) {
    std::vector<int> selected;
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL answers a positive value for a selected item, 0 for an unselected one and the
        // negative LB_ERR on failure, so a plain test for nonzero would count errors as selected.
        if (::SendMessageW(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
    }
    return selected;
}

TEST(KListBox, ReadsTextsOfAnyLengthAndFindsItemData) {
    Host host;
    HWND list = host.Item(1002);
    // Long enough that a read through a small fixed buffer would cut it short.
    const std::wstring longText(1000, L'谱');
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"甲"));
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"丙"));
    ::SendMessageW(list, LB_SETITEMDATA, 0, 7);
    ::SendMessageW(list, LB_SETITEMDATA, 2, 7);
    KListBox box(list);
    KString text;
    EXPECT_EQ(box.GetText(1, text), 1000);
    EXPECT_EQ(std::wstring(text.GetString()), longText);
    // Index 9 lies past the three items. The call must also empty the string, which still holds
    // the 1000 characters of the read above.
    EXPECT_EQ(box.GetText(9, text), LB_ERR);
    EXPECT_TRUE(text.IsEmpty());
    // The search begins after the given index: -1 covers the whole list and finds item 0, 0 skips
    // that one and finds item 2, and 2 leaves nothing to look at.
    EXPECT_EQ(box.FindItemData(7, -1), 0);
    EXPECT_EQ(box.FindItemData(7, 0), 2);
    EXPECT_EQ(box.FindItemData(7, 2), -1);
    EXPECT_EQ(box.FindItemData(8, -1), -1);
}

TEST(KListBox, ReplaceStringKeepsDataAndSelection) {
    Host host;
    HWND list = host.Item(1002);
    FillListBox(list, 4);
    ::SendMessageW(list, LB_SETCURSEL, 2, 0);
    KListBox box(list);
    EXPECT_TRUE(box.ReplaceString(2, L"新文字"));
    // Index 3 is the last of the four items and 4 the first one outside, so these two calls mark
    // the upper bound.
    EXPECT_TRUE(box.ReplaceString(3, L"末项"));
    EXPECT_FALSE(box.ReplaceString(4, L"越界"));
    EXPECT_EQ(ListBoxTexts(list), (std::vector<std::wstring>{L"项0", L"项1", L"新文字", L"末项"}));
    // 102 and 103 are what FillListBox gave items 2 and 3; new text must not cost an item its
    // data.
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 102);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 3, 0), 103);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

// One row of the move table. The target is the index the item holds after the move, not a gap
// between items, and the result is that index or LB_ERR.
struct MoveCase {
    const char* name;
    int from, to, result;
    std::vector<int> order;  // the data of the items afterwards, less 100
};
class ListBoxMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ListBoxMove, MovesTextAndData) {
    Host host;
    HWND list = host.Item(1002);
    FillListBox(list, 5);
    KListBox box(list);
    EXPECT_EQ(box.MoveItem(GetParam().from, GetParam().to), GetParam().result);
    std::vector<int> order;
    std::vector<std::wstring> texts = ListBoxTexts(list);
    for (int i = 0; i < 5; ++i) {
        const int data = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, i, 0)) - 100;
        order.push_back(data);
        // Data less 100 is the item's starting index, so the text must carry the same number. This
        // catches a move that takes the text along and loses the data, or the reverse.
        EXPECT_EQ(texts[i], L"项" + std::to_wstring(data));
    }
    EXPECT_EQ(order, GetParam().order);
}

// Five items make 0 to 4 the valid range, so 5 as source and -1 as target are the nearest indexes
// outside it, and both leave the order alone. In toTheEnd item 0 goes to index 4 and the others
// close up by one, giving 1, 2, 3, 4, 0. A move in place is no error: it answers its own index.
INSTANTIATE_TEST_SUITE_P(Table, ListBoxMove,
                         ::testing::Values(MoveCase{"downOne", 2, 3, 3, {0, 1, 3, 2, 4}},
                                           MoveCase{"upOne", 3, 2, 2, {0, 1, 3, 2, 4}},
                                           MoveCase{"toTheEnd", 0, 4, 4, {1, 2, 3, 4, 0}},
                                           MoveCase{"toTheTop", 4, 0, 0, {4, 0, 1, 2, 3}},
                                           MoveCase{"inPlace", 1, 1, 1, {0, 1, 2, 3, 4}},
                                           MoveCase{"fromOutside", 5, 1, LB_ERR, {0, 1, 2, 3, 4}},
                                           MoveCase{"toOutside", 1, -1, LB_ERR, {0, 1, 2, 3, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KListBox, MultipleSelectionMovesAsOneRun) {
    Host host;
    // LB_SETSEL works only on a multiple-selection list box, hence item 1001 here and not 1002.
    HWND list = host.Item(1001);
    FillListBox(list, 7);
    ::SendMessageW(list, LB_SETSEL, TRUE, 2);
    ::SendMessageW(list, LB_SETSEL, TRUE, 5);
    KListBox box(list);
    // The selected items close up behind the first one and the run starts one place higher, at 2 -
    // 1 = 1. Data 102 and 105 land at 1 and 2, and the displaced 101 ends at 3.
    ASSERT_TRUE(box.MoveSelectionUp());
    EXPECT_EQ(SelectedIndexes(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 102);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 105);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 3, 0), 101);
    // The run has no gap any more, so it only shifts by one, from 1 and 2 to 2 and 3, in the same
    // order.
    ASSERT_TRUE(box.MoveSelectionDown());
    EXPECT_EQ(SelectedIndexes(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 102);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 3, 0), 105);
    // One selected item in a multiple-selection list moves too.
    ::SendMessageW(list, LB_SETSEL, FALSE, -1);
    ::SendMessageW(list, LB_SETSEL, TRUE, 6);
    // Item 6 is the last of seven and has no room below. The refused move must leave the selection
    // alone, because the move up that follows starts from it.
    EXPECT_FALSE(box.MoveSelectionDown());
    ASSERT_TRUE(box.MoveSelectionUp());
    EXPECT_EQ(SelectedIndexes(list), (std::vector<int>{5}));
    ::SendMessageW(list, LB_SETSEL, FALSE, -1);
    // LB_SETSEL with index -1 has just cleared the whole selection, so there is nothing to move.
    EXPECT_FALSE(box.MoveSelectionUp());
    ::SendMessageW(list, LB_SETSEL, TRUE, 0);
    EXPECT_FALSE(box.MoveSelectionUp());
}

TEST(KListBox, SingleSelectionMovesItsItemAndStopsAtTheEnds) {
    Host host;
    HWND list = host.Item(1002);
    FillListBox(list, 4);
    KListBox box(list);
    EXPECT_FALSE(box.MoveSelectionUp());  // nothing selected
    ::SendMessageW(list, LB_SETCURSEL, 3, 0);
    EXPECT_FALSE(box.MoveSelectionDown());
    EXPECT_EQ(ListBoxTexts(list).back(), L"项3");
    // The selection travels with the item: data 103 goes from index 3 to 2, and the list's current
    // selection follows it there.
    ASSERT_TRUE(box.MoveSelectionUp());
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 2, 0), 103);
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    EXPECT_FALSE(box.MoveSelectionUp());
    ASSERT_TRUE(box.MoveSelectionDown());
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 100);
}

TEST(KComboBox, FindsItemDataAfterAnIndex) {
    Host host;
    HWND combo = host.Item(1003);
    // The data alternate 4, 9, 4, 9, so 9 sits at indexes 1 and 3. The equal texts leave only the
    // data to tell the items apart.
    for (int i = 0; i < 4; ++i) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"选项"));
        ::SendMessageW(combo, CB_SETITEMDATA, i, i % 2 ? 9 : 4);
    }
    KComboBox box(combo);
    EXPECT_EQ(box.FindItemData(9, -1), 1);
    // A start below -1 counts as before the first item, just like -1.
    EXPECT_EQ(box.FindItemData(9, -7), 1);
    EXPECT_EQ(box.FindItemData(9, 1), 3);
    // The search does not wrap round: after index 3, the last one, nothing is left, although index
    // 1 holds 9 as well.
    EXPECT_EQ(box.FindItemData(9, 3), -1);
    EXPECT_EQ(box.FindItemData(5, -1), -1);
}

// A report list of `rows` rows numbered 1.. in column 0, "行n" in column 1, data 100 + n.
void FillListView(KListCtrl& list, int rows) {
    ::SendMessageW(list.Hwnd(), LVM_DELETEALLITEMS, 0, 0);
    // Columns survive LVM_DELETEALLITEMS, so they are inserted only when there are none; a second
    // fill would otherwise double them.
    if (list.GetColumnCount() == 0) {
        list.InsertColumn(0, L"序号", LVCFMT_LEFT, 50);
        list.InsertColumn(1, L"名称", LVCFMT_LEFT, 80);
    }
    for (int i = 0; i < rows; ++i) {
        const std::wstring number = std::to_wstring(i + 1);
        const std::wstring name = L"行" + std::to_wstring(i + 1);
        // AddRow takes the number of texts, then the texts themselves, and answers the index of
        // the new row.
        const int row = list.AddRow(2, number.c_str(), name.c_str());
        // With LVIF_PARAM alone in the mask, the null text and the zeros leave the row's other
        // attributes as they are. Row 0 gets data 101, row 2 gets 103.
        list.SetItem(row, 0, LVIF_PARAM, nullptr, 0, 0, 0, 100 + i + 1);
    }
}

std::vector<std::wstring> Column(const KListCtrl& list, int column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts.emplace_back(list.GetItemText(i, column).GetString());
    return texts;
}

std::vector<int> SelectedRows(const KListCtrl& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (::SendMessageW(list.Hwnd(), LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
    }
    return rows;
}

TEST(KListCtrl, RowsOfLongTextsAndFinding) {
    Host host;
    KListCtrl list(host.Item(1004));
    FillListView(list, 3);
    const std::wstring longText(300, L'世');
    EXPECT_TRUE(list.SetItemText(1, 1, longText.c_str()));
    EXPECT_EQ(std::wstring(list.GetItemText(1, 1).GetString()), longText);
    // A row that does not exist reads as an empty text.
    EXPECT_EQ(list.GetItemText(9, 1).GetLength(), 0);
    EXPECT_EQ(list.GetItemData(2), 103);
    EXPECT_EQ(list.FindItemData(102, -1), 1);
    EXPECT_EQ(list.FindItemData(999, -1), -1);
    // Column 0 holds the row number counted from 1, so the text 3 stands in row 2.
    EXPECT_EQ(list.FindItemText(L"3", -1), 2);
    // Three texts meet a list of two columns: the surplus one must not keep the row from being
    // added, here as index 3.
    EXPECT_EQ(list.AddRow(3, L"4", L"行4", L"第三列无此列"), 3);
    EXPECT_EQ(list.GetItemCount(), 4);
    RECT cell{};
    EXPECT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, &cell));
    // 80 is the width FillListView inserts column 1 with.
    EXPECT_EQ(cell.right - cell.left, 80);
    list.AutoSizeColumns();
    // Row 1 still holds the 300-character text, so the fitted column has to grow from 80 to more
    // than one pixel for each character.
    EXPECT_GT(::SendMessageW(list.Hwnd(), LVM_GETCOLUMNWIDTH, 1, 0), 300);
    EXPECT_TRUE(list.DeleteAllColumns());
    EXPECT_EQ(list.GetColumnCount(), 0);
}

TEST(KListCtrl, MoveRenumbersAndCarriesDataNeverHandingItToTheDeletion) {
    Host host;
    KListCtrl list(host.Item(1004));
    FillListView(list, 7);
    // Drops whatever filling the list reported, so that the count below covers the move alone.
    host.Dialog().deletions.clear();
    // Row 3 (行4, data 104) goes to index 5, and 行5 and 行6 close up to 3 and 4. The true argument
    // numbers column 0 again, so it still reads 1 to 7 while column 1 shows the new order.
    EXPECT_EQ(list.MoveItem(3, 5, true), 5);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6", L"7"}));
    EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"行1", L"行2", L"行3", L"行5", L"行6", L"行4", L"行7"}));
    EXPECT_EQ(list.GetItemData(5), 104);
    ASSERT_EQ(host.Dialog().deletions.size(), 1u);
    // The old row is deleted with its data already 0. An owner that frees row data on
    // LVN_DELETEITEM would otherwise free what the moved row still carries.
    EXPECT_EQ(host.Dialog().deletions[0].second, 0);
    // The test itself selected nothing, so the selection comes from the move.
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{5}));
    EXPECT_EQ(::SendMessageW(list.Hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 5);
    EXPECT_EQ(list.MoveItem(6, 0, false), 0);
    // Without renumbering, the number travels with its row and 7 now stands first.
    EXPECT_EQ(Column(list, 0)[0], L"7");
    // Index 9 is outside the seven rows; the refusal must come before any row is taken out, as the
    // count below checks.
    EXPECT_EQ(list.MoveItem(2, 9, true), -1);
    EXPECT_EQ(list.GetItemCount(), 7);
}

TEST(KListCtrl, SelectionMovesUpAndDownAsOneRun) {
    Host host;
    KListCtrl list(host.Item(1004));
    FillListView(list, 6);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_FALSE(list.MoveSelectionUp(true));
    // The last argument names the bits to change, so a state of 0 under LVIS_SELECTED clears the
    // selection and touches nothing else.
    list.SetItemState(0, 0, LVIS_SELECTED);
    EXPECT_FALSE(list.MoveSelectionDown(true));  // nothing selected
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    // Rows 2 and 4 close up and land at 1 and 2, so 行3 and 行5 now stand before 行2 and 行4. The
    // focus goes to the last row of the run.
    ASSERT_TRUE(list.MoveSelectionUp(true));
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"行1", L"行3", L"行5", L"行2", L"行4", L"行6"}));
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6"}));
    EXPECT_EQ(::SendMessageW(list.Hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
    // Two steps take the run from 1 and 2 to 3 and 4, a third to 4 and 5. Row 5 is the last of
    // six, so a fourth is refused.
    ASSERT_TRUE(list.MoveSelectionDown(false));
    ASSERT_TRUE(list.MoveSelectionDown(false));
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{3, 4}));
    EXPECT_EQ(list.GetItemData(3), 103);
    EXPECT_EQ(list.GetItemData(4), 105);
    ASSERT_TRUE(list.MoveSelectionDown(false));
    EXPECT_FALSE(list.MoveSelectionDown(false));  // the last row is selected
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{4, 5}));
}

// A tree: 甲 (甲一 (甲一子), 甲二), 乙; data 1..5 in that order.
struct SampleTree {
    explicit SampleTree(HWND tree) : ctrl(tree) {
        ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // Only text and data are in the mask, so the control ignores the zeros passed between
        // them.
        const UINT mask = TVIF_TEXT | TVIF_PARAM;
        a = ctrl.InsertItem(mask, L"甲【长房】", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
        a1 = ctrl.InsertItem(mask, L"甲一", 0, 0, 0, 0, 2, a, TVI_LAST);
        // Latin letters give the searches below something to tell upper from lower case by.
        a1a = ctrl.InsertItem(mask, L"Abc【注】", 0, 0, 0, 0, 3, a1, TVI_LAST);
        a2 = ctrl.InsertItem(mask, L"甲二", 0, 0, 0, 0, 4, a, TVI_LAST);
        b = ctrl.InsertItem(mask, L"乙", 0, 0, 0, 0, 5, TVI_ROOT, TVI_LAST);
    }
    // Lists a parent before its children and those before its next sibling; the walk ends when
    // GetNextInOrder answers null.
    std::vector<std::wstring> PreOrder() const {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = ctrl.GetRoot(); i; i = ctrl.GetNextInOrder(i)) {
            texts.emplace_back(ctrl.GetItemText(i).GetString());
        }
        return texts;
    }
    KTreeCtrl ctrl;
    // A move that builds new items leaves these handles pointing at deleted ones; use the handle
    // MoveItem answers from then on.
    HTREEITEM a, a1, a1a, a2, b;
};

TEST(KTreeCtrl, WalksCountsAndLongTexts) {
    Host host;
    SampleTree t(host.Item(1005));
    EXPECT_EQ(t.PreOrder(), (std::vector<std::wstring>{L"甲【长房】", L"甲一", L"Abc【注】", L"甲二", L"乙"}));
    EXPECT_EQ(t.ctrl.GetLevel(t.a1a), 2);
    EXPECT_EQ(t.ctrl.GetLevel(t.b), 0);
    EXPECT_EQ(t.ctrl.GetLevel(TVI_ROOT), 0);
    // Depth counts the levels below the item: from a over a1 to a1a makes 2, and a leaf has 0.
    EXPECT_EQ(t.ctrl.GetSubtreeDepth(t.a), 2);
    EXPECT_EQ(t.ctrl.GetSubtreeDepth(t.b), 0);
    EXPECT_EQ(t.ctrl.GetChildCount(t.a), 2);
    // The item itself is not counted: a1, a1a and a2 make 3, while only a1 and a2 are direct
    // children.
    EXPECT_EQ(t.ctrl.GetDescendantCount(t.a), 3);
    // The previous sibling if there is one, otherwise the parent. a2 answers a1, not a1a, though
    // a1a comes directly before it in the walk.
    EXPECT_EQ(t.ctrl.GetPrevOrParent(t.a2), t.a1);
    EXPECT_EQ(t.ctrl.GetPrevOrParent(t.a1), t.a);
    EXPECT_EQ(t.ctrl.GetNextInOrder(t.b), nullptr);
    const std::wstring longText(600, L'谱');
    t.ctrl.SetItem(t.b, TVIF_TEXT, longText.c_str(), 0, 0, 0, 0, 0);
    EXPECT_EQ(std::wstring(t.ctrl.GetItemText(t.b).GetString()), longText);
    KString none;
    EXPECT_FALSE(t.ctrl.GetItemTextInto(nullptr, none));
    t.ctrl.ExpandAll(t.a);
    // a1 lies below the item passed in, so this shows that ExpandAll reaches nested items too.
    EXPECT_TRUE(t.ctrl.GetItemState(t.a1, TVIS_EXPANDED));
    t.ctrl.CollapseAll(t.a);
    EXPECT_FALSE(t.ctrl.GetItemState(t.a, TVIS_EXPANDED));
}

TEST(KTreeCtrl, SearchesByContainedTextAndByField) {
    Host host;
    SampleTree t(host.Item(1005));
    // The search starts after the given item and follows the walk order: from a it finds a1, from
    // a1 it passes a1a and finds a2, and after a2 only 乙 is left.
    EXPECT_EQ(t.ctrl.FindNextContaining(L"甲", t.a), t.a1);
    EXPECT_EQ(t.ctrl.FindNextContaining(L"甲", t.a1), t.a2);
    EXPECT_EQ(t.ctrl.FindNextContaining(L"甲", t.a2), nullptr);
    EXPECT_EQ(t.ctrl.FindNextContaining(L"abc", t.a), nullptr);  // case-sensitive
    EXPECT_EQ(t.ctrl.FindNextContaining(nullptr, t.a), nullptr);
    EXPECT_EQ(t.ctrl.FindNextContaining(L"甲", nullptr), nullptr);
    // The name before "【", ignoring case; a text without "【" compares as empty.
    EXPECT_EQ(t.ctrl.FindNextByField(L"ABC", L"", L"【", t.a), t.a1a);
    // 甲一 has no 【, so even its whole name does not match.
    EXPECT_EQ(t.ctrl.FindNextByField(L"甲一", L"", L"【", t.a), nullptr);
    EXPECT_EQ(t.ctrl.FindNextByField(L"", L"", L"【", t.a1a), t.a2);
    // The note between a prefix and a suffix.
    const HTREEITEM root = t.ctrl.InsertItem(TVIF_TEXT, L"根", 0, 0, 0, 0, 0, TVI_ROOT, TVI_FIRST);
    // The start item is never a match itself, so the new first item 根 is what lets the search
    // reach a, whose text between the brackets is 长房.
    EXPECT_EQ(t.ctrl.FindNextByField(L"长房", L"【", L"】", root), t.a);
    EXPECT_EQ(t.ctrl.FindNextByField(nullptr, L"【", L"】", root), nullptr);
}

struct MoveRecord {
    // One entry for each callback, 1 if the new item was not null; the test looks only at how many
    // there are.
    std::vector<LPARAM> copied;
};
// The last argument is the address given to SetMoveCallback, so the record has to outlive the
// moves made with that control.
void RecordMove(HTREEITEM, HTREEITEM, HTREEITEM newItem, LPARAM user) {
    reinterpret_cast<MoveRecord*>(user)->copied.push_back(newItem ? 1 : 0);
}

TEST(KTreeCtrl, MovesWholeSubtreesButNeverIntoThemselves) {
    Host host;
    SampleTree t(host.Item(1005));
    MoveRecord record;
    t.ctrl.SetMoveCallback(&RecordMove, reinterpret_cast<LPARAM>(&record));
    const std::vector<std::wstring> before = t.PreOrder();
    // a1a lies inside a, so this move would cut the subtree off from the tree. It and the move of
    // a below itself answer null and change nothing.
    EXPECT_EQ(t.ctrl.MoveItem(t.a, t.a1a, TVI_LAST), nullptr);
    EXPECT_EQ(t.ctrl.MoveItem(t.a, t.a, TVI_LAST), nullptr);
    EXPECT_EQ(t.PreOrder(), before);
    EXPECT_EQ(t.ctrl.MoveItem(t.a2, t.a, TVI_LAST), t.a2);   // already the last child
    EXPECT_EQ(t.ctrl.MoveItem(t.a1, t.a, TVI_FIRST), t.a1);  // already the first child
    EXPECT_EQ(t.ctrl.MoveItem(t.a2, t.a, t.a1), t.a2);       // already after 甲一
    // A move to the place an item already has answers the same handle and copies nothing, so the
    // callback stays silent.
    EXPECT_TRUE(record.copied.empty());

    t.ctrl.ExpandAll(t.a);
    host.Dialog().deletions.clear();
    const HTREEITEM moved = t.ctrl.MoveItem(t.a, t.b, TVI_LAST);
    ASSERT_NE(moved, nullptr);
    // The item and its three descendants make four copies, each reported once.
    EXPECT_EQ(record.copied.size(), 4u);
    EXPECT_EQ(t.PreOrder(), (std::vector<std::wstring>{L"乙", L"甲【长房】", L"甲一", L"Abc【注】", L"甲二"}));
    EXPECT_EQ(t.ctrl.GetParent(moved), t.b);
    EXPECT_EQ(t.ctrl.GetItemData(moved), 1);
    // The first child of the first child is the copy of a1a, which had data 3.
    EXPECT_EQ(t.ctrl.GetItemData(t.ctrl.GetChild(t.ctrl.GetChild(moved))), 3);
    // a was expanded before the move; the copy comes out collapsed.
    EXPECT_FALSE(t.ctrl.GetItemState(moved, TVIS_EXPANDED));
    // Every old item was deleted with its data already 0.
    ASSERT_EQ(host.Dialog().deletions.size(), 4u);
    for (const auto& deletion : host.Dialog().deletions) EXPECT_EQ(deletion.second, 0);
    // Back to the top level, first.
    const HTREEITEM back = t.ctrl.MoveItem(moved, nullptr, TVI_FIRST);
    ASSERT_NE(back, nullptr);
    // A null parent stands for the top level, and TVI_FIRST puts the item before 乙.
    EXPECT_EQ(t.ctrl.GetRoot(), back);
    EXPECT_EQ(t.ctrl.GetDescendantCount(back), 3);
    EXPECT_EQ(t.ctrl.MoveItem(nullptr, t.b, TVI_LAST), nullptr);
}

}  // namespace
