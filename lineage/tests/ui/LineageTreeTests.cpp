// The lineage tree (233): the chart's layout, the lazy loading, the find
// (234) and a genealogy with a cycle of fathers.
#include "lineage/LineageTreeDialog.h"

#include "lineage/LineageResources.h"
#include "lineage/tests/ui/OldLineageBook.h"
#include "testsupport/Screenshot.h"

#include <functional>

using testsupport::DialogScript;

namespace {

// Stands in for real text measuring, so the expected positions don't depend on a font: 20 units a
// character and a height of 16 whatever the text. Two characters make 40, one makes 20.
SIZE FixedWidth(const std::wstring& text) { return {static_cast<LONG>(text.size() * 20), 16}; }

// A line of seven generations below the founder (丁1 .. 丁7), with a brother
// 丙2 of 丁2.
class TreeBook : public OldLineageBook {
protected:
    // The base class's SetUp and Open come before AddPerson, which needs the open book. Persons 1
    // to 7 each have the one before as father, so for them id and generation are the same number;
    // 8 is the second son of 1 and has no children.
    void SetUp() override {
        OldLineageBook::SetUp();
        Open(false);
        for (int id = 1; id <= 7; ++id)
            AddPerson(id, id == 1 ? -1 : id - 1, id, 1, (L"丁" + std::to_wstring(id)).c_str(), id == 1 ? -1 : 1);
        AddPerson(8, 1, 2, 1, L"丙2");
        // Gives each person a different sb_min1, 文1 to 文8, so a later search for 同名 can match only
        // the rows a test renames itself.
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_prnord=sb_id, sb_min1='文' || sb_id"));
    }
    // Runs the dialog with a script that must exist before Run, since Run returns only once the
    // script has pressed Cancel. An ASSERT that fails inside act leaves only act, so Cancel is
    // still pressed and the dialog still closes. Done proves that the window turned up and the
    // step was carried out.
    void RunTree(const std::function<void(LineageTreeDialog&, HWND)>& act) {
        LineageTreeDialog dialog(m_context);
        DialogScript script({{L"世系树查询", [&](HWND window) {
                                  act(dialog, window);
                                  DialogScript::Press(window, IDCANCEL);
                              }}});
        dialog.Run();
        EXPECT_TRUE(script.Done());
    }
    // UpdateWindow sends WM_PAINT at once, but only if something is marked invalid, hence the
    // InvalidateRect first. When this returns the chart has been painted, and a test can read
    // nodes and rectangles.
    static void Paint(TreeChart& chart) {
        InvalidateRect(chart.Hwnd(), nullptr, FALSE);
        UpdateWindow(chart.Hwnd());
    }
};

}  // namespace

// A leaf of width 40 at x 0 gives 120; a parent over one such child is drawn
// at x, the centred place being left of x + 80.
TEST(TreeChartLayout, LeavesAndParentsTakeTheirPlaces) {
    TreeChart chart;
    TreeChart::Node* leaf = chart.InsertItem(L"甲乙", 0, nullptr, false);
    // The result is the x where the next neighbour may start: 0 + 40 for the text + 80 of gap =
    // 120.
    EXPECT_EQ(chart.LayoutNode(leaf, 0, 0, FixedWidth), 120);
    EXPECT_EQ(leaf->rect.left, 0);
    TreeChart::Node* parent = chart.InsertItem(L"丙丁", 0, nullptr, true);
    TreeChart::Node* child = chart.InsertItem(L"戊己", 0, parent, false);
    // The parent takes no more room than its child: 200 + 40 + 80 = 320.
    EXPECT_EQ(chart.LayoutNode(parent, 200, 0, FixedWidth), 320);
    EXPECT_EQ(parent->rect.left, 200) << "not centred";
    EXPECT_EQ(child->rect.top, 80) << "one row of 80 below";
    // Three children: the parent is centred over them.
    TreeChart::Node* wide = chart.InsertItem(L"庚", 0, nullptr, true);
    for (const wchar_t* name : {L"一二", L"三四", L"五六"}) chart.InsertItem(name, 0, wide, false);
    EXPECT_EQ(chart.LayoutNode(wide, 0, 0, FixedWidth), 360);
    // The children stand at 0, 120 and 240, each 40 wide, so they span 0 to 280, which is 360
    // without the last gap. The middle is 140, and half of the parent's width of 20 is taken off,
    // giving 130.
    EXPECT_EQ(wide->rect.left, (360 - 80) / 2 - 10);
}

// The founders expanded with their children; a child with descendants shows
// that it has more; a double click loads one level.
TEST_F(TreeBook, TheChartStartsWithTheFoundersAndLoadsALevelOnADoubleClick) {
    size_t before = 0, after = 0;
    bool rootExpanded = false, childCollapsed = false, marked = false, leafUnmarked = false, scrollBarsHidden = false;
    RunTree([&](LineageTreeDialog& dialog, HWND window) {
        TreeChart& chart = dialog.Chart();
        Paint(chart);
        before = chart.NodeCount();
        ASSERT_EQ(chart.Roots().size(), 1u);
        TreeChart::Node* founder = chart.Roots()[0];
        rootExpanded = (founder->state & TreeChart::kExpanded) != 0;
        TreeChart::Node* second = dialog.NodeOf(2);
        ASSERT_NE(second, nullptr);
        childCollapsed = !(second->state & TreeChart::kExpanded);
        // Person 2 has a son, 3, in the table but no node for him yet; 8 has nobody below him, so
        // his mark must be missing.
        marked = second->unloadedChildren;
        leafUnmarked = !dialog.NodeOf(8)->unloadedChildren;
        const LONG style = GetWindowLongW(chart.Hwnd(), GWL_STYLE);
        scrollBarsHidden = !(style & WS_VSCROLL) && !(style & WS_HSCROLL);
        // The middle of the node's rectangle serves directly as the client position of the click,
        // which holds while the chart is not scrolled.
        const POINT at{(second->rect.left + second->rect.right) / 2, (second->rect.top + second->rect.bottom) / 2};
        // SendMessageW returns only after the chart has handled the double click, so the count
        // below already includes the loaded level.
        SendMessageW(chart.Hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Paint(chart);
        after = chart.NodeCount();
        EXPECT_EQ(chart.Selected(), second);
        EXPECT_TRUE(second->state & TreeChart::kExpanded);
        testsupport::SaveWindowScreenshot(window, L"lineage-tree");
    });
    EXPECT_EQ(before, 3u) << "the founder and his two sons";
    EXPECT_TRUE(rootExpanded);
    EXPECT_TRUE(childCollapsed);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(leafUnmarked);
    EXPECT_TRUE(scrollBarsHidden) << "a small chart fits";
    // Only 3 is added to 1, 2 and 8; persons 4 to 7 stay unloaded.
    EXPECT_EQ(after, 4u) << "one level more";
}

// The find: generation 0 ignores the generation; 继续查找 goes on after the
// last match; the line down to the person is loaded and he is selected.
TEST_F(TreeBook, FindLoadsTheLineToThePersonAndGoesOnAfterTheLastMatch) {
    // Neither 5 nor 7 has a node when the dialog opens, so selecting them proves that the find
    // loads the fathers in between.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_min1='同名' WHERE sb_id IN (5,7)"));
    std::vector<int> found;
    std::vector<std::wstring> boxes;
    // Must be in place before the dialog runs, as a real message box would wait for a user.
    // Answering No to the question keeps the search from starting again at the top, which would
    // select 5 once more.
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDNO;
    });
    std::wstring okText;
    RunTree([&](LineageTreeDialog& dialog, HWND window) {
        DialogScript find(
            {{L"查找世系树", [&](HWND box) {
                  DialogScript::Press(box, IDOK);  // no name
                  SetDlgItemTextW(box, IDC_FIND_TREE_NAME, L"同名");
                  SetDlgItemTextW(box, IDC_FIND_TREE_GENERATION, L"0");
                  DialogScript::Press(box, IDOK);
                  // The find box stays open after a match, so the script can read the selection
                  // between two presses. A 0 means that nothing is selected.
                  found.push_back(dialog.Chart().Selected() ? static_cast<int>(dialog.Chart().Selected()->data) : 0);
                  wchar_t text[32] = {};
                  // Read after the first match, when the OK button has changed its label.
                  GetDlgItemTextW(box, IDOK, text, 32);
                  okText = text;
                  DialogScript::Press(box, IDOK);
                  found.push_back(dialog.Chart().Selected() ? static_cast<int>(dialog.Chart().Selected()->data) : 0);
                  DialogScript::Press(box, IDOK);  // nothing after 7: the question, No
                  SetDlgItemTextW(box, IDC_FIND_TREE_NAME, L"无此人");
                  DialogScript::Press(box, IDCANCEL);
              }}});
        // The find script is built before this press, because the press comes back only when the
        // find box has closed.
        DialogScript::Press(window, IDC_TREE_FIND);
        EXPECT_TRUE(find.Done());
        Paint(dialog.Chart());
        testsupport::SaveWindowScreenshot(window, L"lineage-tree-found");
    });
    EXPECT_EQ(found, (std::vector<int>{5, 7}));
    EXPECT_EQ(okText, L"继续查找");
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{L"请输入要查找的名字！", L"在后面没有找到符合条件的记录，是否从头开始找？"}));
}

// 5 and 7 share the name and 5 would come first, so selecting 7 shows that the generation was
// applied.
TEST_F(TreeBook, AGenerationNarrowsTheFindAndNothingFoundSaysSo) {
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_min1='同名' WHERE sb_id IN (5,7)"));
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    int selected = 0;
    RunTree([&](LineageTreeDialog& dialog, HWND window) {
        DialogScript find({{L"查找世系树", [&](HWND box) {
                                SetDlgItemTextW(box, IDC_FIND_TREE_NAME, L"同名");
                                SetDlgItemTextW(box, IDC_FIND_TREE_GENERATION, L"7");
                                DialogScript::Press(box, IDOK);
                                selected =
                                    dialog.Chart().Selected() ? static_cast<int>(dialog.Chart().Selected()->data) : 0;
                                SetDlgItemTextW(box, IDC_FIND_TREE_NAME, L"无此人");
                                DialogScript::Press(box, IDCANCEL);
                            }}});
        DialogScript::Press(window, IDC_TREE_FIND);
    });
    EXPECT_EQ(selected, 7);
    {
        // A fresh find of a name nobody has.
        LineageTreeDialog dialog(m_context);
        // A new dialog has no earlier match to go on from, so a failed search reports that nothing
        // was found instead of asking whether to start again.
        DialogScript script({{L"世系树查询", [&](HWND window) {
                                  DialogScript find({{L"查找世系树", [&](HWND box) {
                                                          SetDlgItemTextW(box, IDC_FIND_TREE_NAME, L"无此人");
                                                          DialogScript::Press(box, IDOK);
                                                          DialogScript::Press(box, IDCANCEL);
                                                      }}});
                                  DialogScript::Press(window, IDC_TREE_FIND);
                                  DialogScript::Press(window, IDCANCEL);
                              }}});
        dialog.Run();
    }
    // Exactly one box: the successful find shows none, and in the first dialog 无此人 is typed but
    // cancelled before any search.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"要查找的内容未找到！"}));
}

// A cycle of fathers (a damaged genealogy): the chart shows each person
// once, and the walk up from a person in the cycle ends.
TEST_F(TreeBook, ACycleOfFathersEndsEveryWalk) {
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_fuid=6 WHERE sb_id=4"));  // 4 -> 6 -> 5 -> 4
    // Starts as true so that the check below fails if the script never reaches ShowPerson.
    bool shown = true;
    // Going up from 5 leads to 4, 6 and back to 5, never to the founder 1. The walk has to notice
    // the repeat and give up; otherwise this call would not return.
    RunTree([&](LineageTreeDialog& dialog, HWND) { shown = dialog.ShowPerson(5); });
    EXPECT_FALSE(shown) << "no line from a founder reaches him";
}
