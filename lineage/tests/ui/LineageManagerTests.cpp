// The lineage manager (177): the list, moving and saving, the edits as
// savepoints of the pending transaction, deletions, merges, the change of a
// first generation, the find, the family-tree work mode and the old book's
// arrangement switch.
#include "lineage/LineageManagerDialog.h"

#include "entry/DataEntryDialog.h"
#include "framework/KTransaction.h"
#include "lineage/LineageInfoDialog.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/ui/OldLineageBook.h"
#include "settings/LayoutFields.h"
#include "testsupport/Screenshot.h"
#include "textengine/VolumeInvariants.h"

#include <commctrl.h>

#include <functional>
#include <map>

using testsupport::DialogScript;

namespace {

// One person of the test genealogy, in the order the table is written: id, father (-1 for the
// founder), generation, lineage. name points at a string literal and is not owned.
struct Member {
    int id, father, generation, lineage;
    const wchar_t* name;
};

// First generation 3, five generations per lineage. Lineage 1 (the founder's,
// 3-7), two automatic lineages of generation 8 (2 under 长子's line, 3 under
// 次子's) and lineage 4 of generation 13 below lineage 2.
class ManagedBook : public OldLineageBook {
protected:
    // Settings and rows are written first, then the print orders, then the copy for the old book,
    // then the counts, and last the context that is read from all of them. Renumber comes after
    // the copy because it fills the member counts of tblYuanXi too.
    void SetUp() override {
        OldLineageBook::SetUp();
        Open(m_withOldLineages);
        m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(5));
        // Two lines run down from the founder: 2, 4, 5 and on to 12, and 3, 13 and on to 17.
        // Counted by lineage that is 9 persons in lineage 1, 5 in lineage 2, 2 in lineage 3 and 1
        // in lineage 4, the member counts the tests expect.
        const Member members[] = {
            {1, -1, 3, 1, L"始祖"},  {2, 1, 4, 1, L"长子"},   {3, 1, 4, 1, L"次子"},    {4, 2, 5, 1, L"孙甲"},
            {5, 4, 6, 1, L"曾甲"},   {6, 5, 7, 1, L"玄甲"},   {7, 6, 8, 2, L"来甲"},    {8, 7, 9, 2, L"昆甲"},
            {9, 8, 10, 2, L"仍甲"},  {10, 9, 11, 2, L"云甲"}, {11, 10, 12, 2, L"耳甲"}, {12, 11, 13, 4, L"远甲"},
            {13, 3, 5, 1, L"孙乙"},  {14, 13, 6, 1, L"曾乙"}, {15, 14, 7, 1, L"玄乙"},  {16, 15, 8, 3, L"来乙"},
            {17, 16, 9, 3, L"昆乙"},
        };
        for (const Member& m : members)
            AddPerson(m.id, m.father, m.generation, m.lineage, m.name, m.father < 0 ? -1 : 1);
        AddLineage(1, 3, -1, 1, L"李氏世系[始祖页边]");
        // Automatic lineages name their two ancestors: sx_yi the elder (xx),
        // sx_zhi the younger (yy), by the default naming digits.
        AddLineage(2, 8, 1, 6, L"长房来甲世系[长房页边]{长房顶栏}<长房目录>\u0001前\u0002\u0003后\u0004");
        AddLineage(3, 8, 1, 15, L"次房来乙世系");
        // In an automatic lineage sx_zhi names the father of its first member: 11 is the father of
        // 12 here, as 6 is of 7 and 15 of 16. In a founded lineage, where sx_yi is -1, it names
        // the head himself.
        AddLineage(4, 13, 6, 11, L"远甲世系");
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_shizu=1"));  // blocks counted from the founder's lineage
        SetPrintOrders({1, 2, 3, 4});
        if (m_withOldLineages) {
            ASSERT_TRUE(
                m_db.Exec(L"INSERT OR REPLACE INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord) "
                          L"SELECT sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord FROM [tblShiXi]"));
        }
        Renumber();
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        ExpectSound();
    }
    // Takes the lineage ids in the wanted order and numbers them from 1, so {1, 3, 2, 4} gives
    // lineage 3 the print order 2. A lineage left out keeps the number it had.
    void SetPrintOrders(std::vector<int> lineages) {
        for (size_t k = 0; k < lineages.size(); ++k)
            ASSERT_TRUE(
                m_db.ExecF(L"UPDATE [tblShiXi] SET sx_prnord=%d WHERE sx_id=%d", static_cast<int>(k) + 1, lineages[k]));
    }
    // Depth-first print orders, child counts and member counts as the program keeps them.
    void Renumber() {
        std::map<int, std::vector<int>> children;
        {
            // The query has a block of its own so that it is finished before the updates of the
            // same table begin.
            BoundQuery q(m_db, L"SELECT sb_id,sb_fuid FROM [tblShiBiao] ORDER BY sb_id");
            while (q.Next()) children[q.Int(1)].push_back(q.Int(0));
        }
        int order = 0;
        std::function<void(int)> walk = [&](int id) {
            ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_prnord=%d WHERE sb_id=%d", ++order, id));
            for (int child : children[id]) walk(child);
        };
        // The walk starts from the people whose father is -1. There may be several: one test cuts
        // person 12 from his father, and he then begins a second tree after the founder's.
        for (int root : children[-1]) walk(root);
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblShiBiao] SET sb_children=(SELECT COUNT(*) FROM [tblShiBiao] c WHERE "
                      L"c.sb_fuid=[tblShiBiao].sb_id)"));
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] WHERE "
                      L"sb_sxid=sx_id)"));
        if (m_withOldLineages) {
            ASSERT_TRUE(
                m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] WHERE "
                          L"sb_yxid=sx_id)"));
        }
    }
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(JoinInvariantFaults(faults));
    }
    // The stored order, not the one on the screen, so tests use it to see what was saved. Rows
    // whose sx_zhi is not above 0 are left out.
    std::vector<int> LineageOrder() {
        std::vector<int> ids;
        BoundQuery q(m_db, L"SELECT sx_id FROM [tblShiXi] WHERE sx_zhi>0 ORDER BY sx_prnord");
        while (q.Next()) ids.push_back(q.Int(0));
        return ids;
    }
    int Count(const wchar_t* sql) { return m_db.QueryInt(sql); }

    // Runs the manager through the steps (the dialog is m_dialog while it
    // runs); a last step closes it with Yes to every question when the steps
    // left it open.
    void RunManager(std::vector<DialogScript::Step> steps, LineageManagerHost host = {}) {
        // Gives hosts without a find function one that does nothing and answers 0, so most tests
        // need not supply it.
        if (!host.runFind) host.runFind = [](HWND, int, int, int) { return 0; };
        LineageManagerDialog dialog(m_context, std::move(host));
        // The steps reach the dialog through m_dialog, which is therefore set before Run. It
        // points at a local object and is cleared before that object goes out of scope.
        m_dialog = &dialog;
        steps.push_back({L"世系管理", [this](HWND window) {
                             // Put back to Yes because a test may have left the answer at No, and
                             // a No to the question on leaving keeps the manager open.
                             m_answer = IDYES;
                             DialogScript::Press(window, IDCANCEL);
                         }});
        DialogScript script(std::move(steps));
        dialog.Run();
        // Counts the closing step as well when it ran. A test of three steps that leave the
        // manager open thus expects 4.
        m_stepsRun = script.StepsRun();
        m_dialog = nullptr;
    }
    // The manager driven by one action.
    void RunManager(const std::function<void(LineageManagerDialog&, HWND)>& act, LineageManagerHost host = {}) {
        RunManager({{L"世系管理", [&](HWND window) { act(*m_dialog, window); }}}, std::move(host));
        // Without this a manager that did not open would let the test pass with none of the
        // action's checks made.
        EXPECT_GE(m_stepsRun, 1u);
    }
    static void Select(LineageManagerDialog& dialog, std::vector<int> rows) {
        // Index -1 addresses all items of a list view, so this clears the old selection first.
        // With several rows given, each is selected and the last one ends up with the focus.
        dialog.List().SetItemState(-1, 0, LVIS_SELECTED);
        for (int r : rows) dialog.List().SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    static std::vector<int> RowIds(LineageManagerDialog& dialog) {
        std::vector<int> ids;
        for (int r = 0; r < dialog.List().GetItemCount(); ++r) ids.push_back(dialog.Row(r)->lineageId);
        return ids;
    }
    static bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
    static bool Visible(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }

    // SetUp reads this, so a derived fixture has to set it in its constructor; set later, it would
    // come too late for the old book's table.
    bool m_withOldLineages = false;
    LineageManagerDialog* m_dialog = nullptr;
    size_t m_stepsRun = 0;
    int m_answer = IDYES;
    std::vector<std::wstring> m_boxes;
    // Every box's text is recorded in the order shown. A Yes/No question gets m_answer as it is at
    // that moment, so a step can change it between two questions; other boxes get OK. The
    // responder uses m_answer and m_boxes and is declared after them, so it is built later and
    // destroyed earlier.
    KScopedMessageBoxResponder m_yesNo{[this](const KMessageBoxRequest& r) {
        m_boxes.push_back(r.text);
        return (r.flags & MB_TYPEMASK) == MB_YESNO ? m_answer : IDOK;
    }};
};

}  // namespace

// By volume, then print order; two blanks for every five generations below
// the first; the title parts without fall-backs; the member count.
TEST_F(ManagedBook, ListsTheLineagesInPrintOrderWithTheirTitleParts) {
    SetPrintOrders({1, 3, 2, 4});
    // Lineage 4 gets print order 0, lower than all the others, but lies in volume 2. It must still
    // come last, which shows that the volume is compared before the print order.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_prnord=0, sx_book=2 WHERE sx_id=4"));  // a later volume
    AddVolume(L"卷二", 2, 2);
    std::vector<std::vector<std::wstring>> shown;
    std::vector<int> ids;
    RunManager([&](LineageManagerDialog& dialog, HWND window) {
        ids = RowIds(dialog);
        for (int r = 0; r < dialog.List().GetItemCount(); ++r) {
            std::vector<std::wstring> cells;
            // Columns 0 to 7: running number, title with volume and range, margin title, top
            // title, contents title, prefix, suffix and member count.
            for (int c = 0; c < 8; ++c) cells.push_back(dialog.List().GetItemText(r, c).GetString());
            shown.push_back(cells);
        }
        testsupport::SaveWindowScreenshot(window, L"lineage-manager");
    });
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 2, 4}));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0],
              (std::vector<std::wstring>{L"1", L"卷一：李氏世系【3－7世】", L"始祖页边", L"", L"", L"", L"", L"9"}));
    EXPECT_EQ(shown[1][2], L"") << "no fall-back to the name";
    // Generation 8 is one block of five below the first generation 3, (8-3)/5=1, hence two blanks
    // before the title. For generation 13 it is two blocks and four blanks.
    EXPECT_EQ(shown[2], (std::vector<std::wstring>{L"3", L"  卷一：长房来甲世系【8－12世】", L"长房页边", L"长房顶栏",
                                                   L"长房目录", L"前", L"后", L"5"}));
    EXPECT_EQ(shown[3][1].substr(0, 5), L"    卷") << "generation 13 is two blocks of five below 3";
}

TEST_F(ManagedBook, SuStyleLeavesTheMemberCountEmpty) {
    m_context.styleCode = 4;
    std::vector<std::wstring> counts;
    RunManager([&](LineageManagerDialog& dialog, HWND) {
        for (int r = 0; r < dialog.List().GetItemCount(); ++r)
            counts.push_back(dialog.List().GetItemText(r, 7).GetString());
    });
    // Comparing with four empty texts also checks that the four lineages are still listed; an
    // empty list would not pass.
    EXPECT_EQ(counts, (std::vector<std::wstring>(4, L"")));
}

// 保存 writes the shown order 1..n and marks the page links of person 1
// stale; 退出 with Yes keeps the stored order; a save without moves does not
// rewrite it.
TEST_F(ManagedBook, MovingAndSavingRewritesThePrintOrderAndExitingDiscardsIt) {
    // Both links are given values other than 0, so that the sum of 0 after the save can only come
    // from the save.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=4, sb_turnbackbkpg=5 WHERE sb_id=1"));
    // Each flag starts as the opposite of what is expected, so a step that did not run makes the
    // checks fail instead of passing them.
    bool saveEnabledBefore = true, saveEnabledAfterMove = false, resetDisabledWhileEditing = false;
    RunManager([&](LineageManagerDialog& dialog, HWND window) {
        saveEnabledBefore = Enabled(window, IDC_LM_SAVE);
        Select(dialog, {2});
        DialogScript::Press(window, IDC_LM_UP);  // 1 3 2 4
        Select(dialog, {3});
        DialogScript::Press(window, IDC_LM_UP);
        // The button is pressed twice without selecting again: 1 3 2 4 becomes 1 3 4 2 and then 1
        // 4 3 2. That works because the selection goes with the moved row.
        DialogScript::Press(window, IDC_LM_UP);  // 1 4 3 2
        saveEnabledAfterMove = Enabled(window, IDC_LM_SAVE);
        resetDisabledWhileEditing = !Enabled(window, IDC_LM_RESET);
        DialogScript::Press(window, IDC_LM_SAVE);
    });
    EXPECT_FALSE(saveEnabledBefore);
    EXPECT_TRUE(saveEnabledAfterMove);
    EXPECT_TRUE(resetDisabledWhileEditing);
    EXPECT_EQ(LineageOrder(), (std::vector<int>{1, 4, 3, 2}));
    EXPECT_EQ(Count(L"SELECT sb_turnnextbkpg+sb_turnbackbkpg FROM [tblShiBiao] WHERE sb_id=1"), 0);
    EXPECT_FALSE(m_db.InTransaction());

    RunManager([&](LineageManagerDialog& dialog, HWND window) {
        Select(dialog, {0});
        // The first row goes down, which leaves an unsaved order of 4 1 3 2. The No that follows
        // must keep it and the dialog, the Yes after it must drop it.
        DialogScript::Press(window, IDC_LM_DOWN);
        m_answer = IDNO;
        DialogScript::Press(window, IDCANCEL);  // No keeps the dialog
        EXPECT_TRUE(IsWindowVisible(window));
        m_answer = IDYES;
        DialogScript::Press(window, IDCANCEL);
    });
    EXPECT_EQ(LineageOrder(), (std::vector<int>{1, 4, 3, 2})) << "exit with Yes rolls the move back";
    EXPECT_EQ(m_boxes.back(), L"您确定要放弃所作的设置吗？");

    ExpectSound();
    // An edit saved without a move leaves the stored numbers alone.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_prnord=sx_prnord*10 WHERE sx_zhi>0"));
    RunManager({{L"世系管理",
                 [&](HWND window) {
                     Select(*m_dialog, {3});
                     DialogScript::PressLater(window, IDC_LM_EDIT);
                 }},
                {L"修改世系信息", [](HWND info) { DialogScript::Press(info, IDOK); }},
                {L"世系管理", [](HWND window) { DialogScript::Press(window, IDC_LM_SAVE); }}});
    // The three steps given and the closing one. The manager is thus still open after a save, and
    // the edit dialog did appear between the two.
    EXPECT_EQ(m_stepsRun, 4u);
    EXPECT_EQ(Count(L"SELECT SUM(sx_prnord) FROM [tblShiXi] WHERE sx_zhi>0"), 100);
}

namespace {

// The cast is not checked, so this is for the windows of a LineageInfoDialog only. The steps that
// call it are chosen by the title of such a dialog.
LineageInfoDialog* InfoDialog(HWND window) { return static_cast<LineageInfoDialog*>(KWindow::FromHandle(window)); }

}  // namespace

// 编辑 writes the whole text and the memo bound (quotes and pattern characters
// stay as typed); the founder's lineage also names config 始祖世系名称.
TEST_F(ManagedBook, EditingTheFounderLineageWritesItsTextMemoAndTheFounderName) {
    // Besides both kinds of quote the name holds characters with a meaning in search patterns and
    // the \1 and $ of replacement texts. If the name were put into a statement or a pattern, one
    // of them would change it.
    const std::wstring name = L"李氏\"始祖'世系.*(+?\\1$";
    const std::wstring memo(1000, L'说');
    std::wstring shown;
    RunManager({{L"世系管理",
                 [&](HWND window) {
                     Select(*m_dialog, {0});
                     DialogScript::PressLater(window, IDC_LM_EDIT);
                 }},
                {L"修改世系信息",
                 [&](HWND window) {
                     LineageInfoDialog* info = InfoDialog(window);
                     EXPECT_EQ(info->Part(2)->GetString(), std::wstring(L"始祖页边")) << "the stored parts are shown";
                     TypeInto(info->PropList(), info->Part(0), name.c_str());
                     TypeInto(info->PropList(), info->MemoItem(), memo.c_str());
                     DialogScript::Press(window, IDOK);
                 }},
                {L"世系管理", [&](HWND window) {
                     // Read before the save: the list has to show the new name as soon as the edit
                     // is made, while it is still pending.
                     shown = m_dialog->List().GetItemText(0, 1).GetString();
                     DialogScript::Press(window, IDC_LM_SAVE);
                 }}});
    BoundQuery q(m_db, L"SELECT sx_name,sx_memo FROM [tblShiXi] WHERE sx_id=1");
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(GetLineagePlainName(q.Text(0)), name);
    // Only part 0 and the memo were typed. The margin title must come through the repacking of the
    // text unchanged.
    EXPECT_EQ(GetLineageMarginTitle(q.Text(0), false), L"始祖页边");
    EXPECT_EQ(q.Text(1), memo);
    BoundQuery founder(m_db, L"SELECT [始祖世系名称] FROM [config]");
    ASSERT_TRUE(founder.Next());
    EXPECT_EQ(founder.Text(0), name);
    EXPECT_EQ(shown, L"卷一：" + name + L"【3－7世】");
}

// Two automatic lineages of one first generation: the members move to the
// first, the second's row goes and its place in the print order closes.
TEST_F(ManagedBook, MergingTwoAutomaticLineagesMovesTheMembersAndClosesTheGap) {
    std::map<std::string, bool> mergeEnabled;
    RunManager({{L"世系管理",
                 [&](HWND window) {
                     // Rows, not ids: 1 and 3 are lineages 2 and 4, which start at 8 and 13. Rows
                     // 0 and 1 then bring in the founder's lineage, and rows 1 and 2 are lineages
                     // 2 and 3, both automatic and both starting at 8.
                     Select(*m_dialog, {1, 3});
                     mergeEnabled["different first generations"] = Enabled(window, IDC_LM_MERGE);
                     Select(*m_dialog, {0, 1});
                     mergeEnabled["a founded lineage"] = Enabled(window, IDC_LM_MERGE);
                     Select(*m_dialog, {1, 2});
                     mergeEnabled["same first generation"] = Enabled(window, IDC_LM_MERGE);
                     DialogScript::PressLater(window, IDC_LM_MERGE);
                 }},
                {L"请输入合并后的世系信息",
                 [&](HWND window) {
                     LineageInfoDialog* info = InfoDialog(window);
                     EXPECT_EQ(info->Part(0)->GetString(), std::wstring(L"")) << "a merge starts empty";
                     TypeInto(info->PropList(), info->Part(0), L"合并世系");
                     DialogScript::Press(window, IDOK);
                 }},
                {L"世系管理", [&](HWND window) {
                     EXPECT_EQ(RowIds(*m_dialog), (std::vector<int>{1, 2, 4}));
                     // The 5 members of lineage 2 and the 2 of lineage 3, shown in the list while
                     // the merge is not saved yet.
                     EXPECT_EQ(m_dialog->List().GetItemText(1, 7).GetString(), std::wstring(L"7"));
                     DialogScript::Press(window, IDC_LM_SAVE);
                 }}});
    EXPECT_EQ(mergeEnabled, (std::map<std::string, bool>{{"a founded lineage", false},
                                                         {"different first generations", false},
                                                         {"same first generation", true}}));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=3"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid=2"), 7);
    EXPECT_EQ(LineageOrder(), (std::vector<int>{1, 2, 4}));
    // Three lineages are left and the highest print order is 3, so lineage 4 has moved up from 4
    // to 3.
    EXPECT_EQ(Count(L"SELECT MAX(sx_prnord) FROM [tblShiXi] WHERE sx_zhi>0"), 3);
    KString merged;
    m_db.QueryString(merged, L"SELECT sx_name FROM [tblShiXi] WHERE sx_id=2");
    EXPECT_EQ(GetLineagePlainName(merged.GetString()), L"合并世系");
    ExpectSound();
}

TEST_F(ManagedBook, DeletingRefusesTheFounderAndAncestorLineagesAndDeletesMembersWithoutAQuestion) {
    RunManager([&](LineageManagerDialog& dialog, HWND window) {
        Select(dialog, {0});
        DialogScript::Press(window, IDC_LM_DELETE);
        // Row 1 is lineage 2. Lineage 4 begins with person 12, a descendant of its members, so it
        // may not go. Lineage 3 in row 2 has no lineage below it and can be deleted together with
        // persons 16 and 17.
        Select(dialog, {1});
        DialogScript::Press(window, IDC_LM_DELETE);
        EXPECT_EQ(RowIds(dialog), (std::vector<int>{1, 2, 3, 4})) << "both refused";
        EXPECT_FALSE(Enabled(window, IDC_LM_SAVE)) << "a refusal begins no edit";
        Select(dialog, {2});
        DialogScript::Press(window, IDC_LM_DELETE);
        EXPECT_EQ(RowIds(dialog), (std::vector<int>{1, 2, 4}));
        DialogScript::Press(window, IDC_LM_SAVE);
    });
    // The whole list is compared: two refusals and nothing for the third deletion or the save. A
    // question added before the members are deleted would appear here as a further text.
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"始祖世系不能删除！", L"此世系有后代世系，无法删除！"}))
        << "and no question before the members go";
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_id IN (16,17)"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=3"), 0);
    EXPECT_EQ(LineageOrder(), (std::vector<int>{1, 2, 4}));
    ExpectSound();
}

// A deletion whose second member cannot be deleted is undone whole: 保存
// commits nothing of it and the row stays.
TEST_F(ManagedBook, ADeletionThatFailsHalfWayIsUndoneWhole) {
    // The trigger refuses the deletion of person 16. ABORT in SQLite undoes the failing statement
    // alone and leaves the transaction and its earlier statements standing, so the removal of his
    // son 17 has to be taken back by the edit's own savepoint.
    ASSERT_TRUE(
        m_db.Exec(L"CREATE TRIGGER keep16 BEFORE DELETE ON [tblShiBiao] WHEN old.sb_id=16 BEGIN "
                  L"SELECT RAISE(ABORT, 'kept'); END"));
    std::vector<int> rowsAfter;
    RunManager([&](LineageManagerDialog& dialog, HWND window) {
        Select(dialog, {1});
        // Row 1 goes up, giving 2 1 3 4. The failing deletion comes after it in the same
        // transaction, so undoing too much would lose this move and undoing too little would lose
        // person 17.
        DialogScript::Press(window, IDC_LM_UP);  // a move is pending before the failing edit
        Select(dialog, {2});
        DialogScript::Press(window, IDC_LM_DELETE);
        rowsAfter = RowIds(dialog);
        DialogScript::Press(window, IDC_LM_SAVE);
    });
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER keep16"));
    EXPECT_EQ(rowsAfter, (std::vector<int>{2, 1, 3, 4}));
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes[0], L"数据库更新失败，所作的修改已撤销！");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_id IN (16,17)"), 2) << "17 came back";
    EXPECT_EQ(Count(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=3"), 2);
    EXPECT_EQ(LineageOrder(), (std::vector<int>{2, 1, 3, 4})) << "the move before it is kept";
    ExpectSound();
}

// 更改世数 on a founded lineage whose head has no father: dialog 264 writes in
// the pending edit and 保存 commits it; a cancelled dialog begins no edit.
TEST_F(ManagedBook, ChangingAFirstGenerationIsCommittedBySaveAndACancelBeginsNoEdit) {
    // Person 12 becomes a root, and the next line makes lineage 4 a founded one with him as its
    // head. Renumber is needed afterwards: his old father has one child fewer, and as a second
    // tree he now gets the last print order.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_fuid=-1, sb_bei=-1 WHERE sb_id=12"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_yi=-1, sx_zhi=12 WHERE sx_id=4"));
    Renumber();
    bool offered = false, onlyForFounded = true, savedAfterCancel = true;
    std::wstring label;
    RunManager({{L"世系管理",
                 [&](HWND window) {
                     Select(*m_dialog, {1});
                     onlyForFounded = !Enabled(window, IDC_LM_CHANGE_GENERATION);
                     Select(*m_dialog, {3});
                     offered = Enabled(window, IDC_LM_CHANGE_GENERATION);
                     DialogScript::PressLater(window, IDC_LM_CHANGE_GENERATION);
                 }},
                {L"更改世数", [](HWND window) { DialogScript::Press(window, IDCANCEL); }},
                {L"世系管理",
                 [&](HWND window) {
                     // The cancelled dialog leaves nothing to save, and the selection is still on
                     // row 3, so the button can be pressed again without selecting.
                     savedAfterCancel = Enabled(window, IDC_LM_SAVE);
                     DialogScript::PressLater(window, IDC_LM_CHANGE_GENERATION);
                 }},
                {L"更改世数",
                 [](HWND window) {
                     SetDlgItemTextW(window, IDC_GENERATION_NEW, L"18");
                     DialogScript::Press(window, IDOK);
                 }},
                {L"世系管理", [&](HWND window) {
                     label = m_dialog->List().GetItemText(3, 1).GetString();
                     DialogScript::Press(window, IDC_LM_SAVE);
                 }}});
    EXPECT_TRUE(onlyForFounded);
    EXPECT_TRUE(offered);
    EXPECT_FALSE(savedAfterCancel);
    EXPECT_EQ(Generation(12), 18);
    EXPECT_EQ(Count(L"SELECT sx_shi FROM [tblShiXi] WHERE sx_id=4"), 18);
    // (18-3)/5=3 blocks below the first generation give six blanks. The label is read before the
    // save, so the indent follows the pending change at once.
    EXPECT_EQ(label.substr(0, 7), L"      卷") << "six blanks for generation 18";
    EXPECT_FALSE(m_db.InTransaction());
    ExpectSound();
}

// The find dialog's requests: the next row after the position whose name
// column holds the text, letter case ignored, becomes the only selected one.
TEST_F(ManagedBook, FindSelectsTheNextRowHoldingTheTextIgnoringCase) {
    // The two names are written Li and LI while the search is for li, so neither matches by exact
    // case. The lineages stand in rows 3 and 2, and the search must meet row 2 first.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_name='Li 远甲世系' WHERE sx_id=4"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_name='LI 次房' WHERE sx_id=3"));
    std::vector<LRESULT> answers;
    std::vector<std::vector<int>> selections;
    LineageManagerHost host;
    host.runFind = [&](HWND owner, int position, int, int) {
        // Three requests are sent, each starting from the answer to the one before: from row 0 to
        // 2, from 2 to 3, and from 3 to -1 because nothing follows. The search does not wrap round
        // to the top.
        for (int at = position; answers.size() < 3;) {
            at = static_cast<int>(
                SendMessageW(owner, kFindNextMessage, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(L"li ")));
            answers.push_back(at);
            std::vector<int> selected;
            // LVM_GETNEXTITEM looks after the given index, so i starts at -1 and is then both the
            // row found and the next start. The loop ends when the message answers -1.
            for (int i = -1; (i = static_cast<int>(SendMessageW(GetDlgItem(owner, IDC_LM_LIST), LVM_GETNEXTITEM, i,
                                                                LVNI_SELECTED))) >= 0;)
                selected.push_back(i);
            selections.push_back(selected);
        }
        return 0;
    };
    RunManager(
        [&](LineageManagerDialog& dialog, HWND window) {
            Select(dialog, {0});
            DialogScript::Press(window, IDC_LM_FIND);
            // After the find function returns, the focus has to be back on the list.
            EXPECT_EQ(GetFocus(), dialog.List().Hwnd());
        },
        host);
    EXPECT_EQ(answers, (std::vector<LRESULT>{2, 3, -1}));
    EXPECT_EQ(selections[0], (std::vector<int>{2}));
    EXPECT_EQ(selections[1], (std::vector<int>{3}));
}

TEST_F(ManagedBook, TheFamilyTreeModeListsTheCurrentVolumeAndHidesTheWholeGenealogyCommands) {
    // One lineage is moved to volume 2 so that the list of volume 1 has something to leave out.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_book=2 WHERE sx_id=4"));
    m_context.familyTreeMode = true;
    LineageManagerHost host;
    host.currentVolumeId = 1;
    std::vector<int> ids;
    std::map<int, bool> visible;
    RunManager(
        [&](LineageManagerDialog& dialog, HWND window) {
            ids = RowIds(dialog);
            // The first five buttons must be hidden and the last two shown. The answers go into a
            // map, so they are compared by button whatever the order here.
            for (int id : {IDC_LM_OLD_ARRANGEMENT, IDC_LM_RESET, IDC_LM_INSERT, IDC_LM_REVOKE, IDC_LM_MERGE,
                           IDC_LM_DELETE, IDC_LM_EDIT})
                visible[id] = Visible(window, id);
        },
        host);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(visible, (std::map<int, bool>{{IDC_LM_OLD_ARRANGEMENT, false},
                                            {IDC_LM_RESET, false},
                                            {IDC_LM_INSERT, false},
                                            {IDC_LM_REVOKE, false},
                                            {IDC_LM_MERGE, false},
                                            {IDC_LM_DELETE, true},
                                            {IDC_LM_EDIT, true}}));
}

// Closing after a saved deletion tells the program to refill the entry
// form's lineage list; closing after nothing does not.
TEST_F(ManagedBook, ClosingAfterASavedChangeRefillsTheEntryFormsLineages) {
    int refills = 0;
    LineageManagerHost host;
    host.lineagesChanged = [&] { ++refills; };
    // Nothing is done but opening and closing, as the base case. The same host serves the second
    // run, so the count goes on from here.
    RunManager([](LineageManagerDialog&, HWND) {}, host);
    EXPECT_EQ(refills, 0);
    RunManager(
        [](LineageManagerDialog& dialog, HWND window) {
            Select(dialog, {2});
            DialogScript::Press(window, IDC_LM_DELETE);
            DialogScript::Press(window, IDC_LM_SAVE);
        },
        host);
    // One refill for the whole run: deletion, save and close together call the host once.
    EXPECT_EQ(refills, 1);
}

namespace {

struct GridRow {
    std::wstring name, help;
};

// Reads the property list line by line and gives one entry for each item. A line whose item equals
// that of the line before is a continuation and is skipped; a line without an item adds nothing
// and resets the comparison.
std::vector<GridRow> GridRows(KPropList& list) {
    std::vector<GridRow> rows;
    const PropItem* last = nullptr;  // an item of several lines is one row
    for (int line = 0; line < list.TotalLines(); ++line) {
        const PropRow row = list.RowAtLine(line);
        if (row.item && row.item != last) rows.push_back({row.item->name.GetString(), row.item->help.GetString()});
        last = row.item;
    }
    return rows;
}

}  // namespace

// 178 on an empty text: ten empty items, the memo and, only in the split
// mode, 原世表仍保留; OK packs the empty parts into their 18 delimiters.
TEST_F(OldLineageBook, LineageInfoShowsTheTenPartsWithTheirHelpAndPacksThemAtOk) {
    std::wstring text, memo = L"旧说明";
    std::vector<GridRow> rows;
    std::vector<std::wstring> parts;
    std::wstring title;
    DialogScript script({{L"修改世系信息", [&](HWND window) {
                              LineageInfoDialog* info = static_cast<LineageInfoDialog*>(KWindow::FromHandle(window));
                              rows = GridRows(info->PropList());
                              for (int i = 0; i < 10; ++i) parts.push_back(info->Part(i)->GetString());
                              testsupport::SaveWindowScreenshot(window, L"lineage-info-dialog");
                              DialogScript::Press(window, IDOK);
                          }}});
    LineageInfoDialog dialog(&text, &memo);
    // The dialog was given pointers to both texts and writes to them at OK. The memo was not
    // touched in the grid and must come back as it went in.
    ASSERT_EQ(dialog.Run(L"修改世系信息"), IDOK);
    std::vector<std::wstring> names;
    for (const GridRow& row : rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"世系名称", L"世系图名称", L"页边标题", L"世系图页边标题", L"顶栏标题",
                                                L"世系目录标题", L"世系图目录标题", L"世数前缀", L"世数后缀", L"居住地",
                                                L"世系说明"}));
    // Guards the indexing below: ten parts and the memo. The split mode further down has 原世表仍保留 as
    // a twelfth row.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].help.substr(0, 12), L"　　【选填】在欧式体例中");
    EXPECT_EQ(rows[10].help, L"　　【选填】一般填写该世系的来源或其他说明。");
    EXPECT_EQ(parts, std::vector<std::wstring>(10, L""));
    // Nine pairs of delimiters with nothing between them make the 18 characters. The tenth part,
    // the plain name, has no delimiters and stands in front, so an empty one adds nothing.
    EXPECT_EQ(text, (std::wstring{0x5, 0x6, L'[', L']', L'{', L'}', L'<', L'>', 0x7, 0x8, 0x2018, 0x2019, 0x1, 0x2, 0x3,
                                  0x4, 0x9, 0xA}));
    EXPECT_EQ(memo, L"旧说明");

    // The second half takes the other constructor, with a LineageInfo in place of the two texts.
    // OK writes the packed name and the state of the keep item back into it.
    LineageInfo split;
    split.name = L"长房世系";
    DialogScript splitScript({{L"请输入世系相关信息", [&](HWND window) {
                                   LineageInfoDialog* info =
                                       static_cast<LineageInfoDialog*>(KWindow::FromHandle(window));
                                   rows = GridRows(info->PropList());
                                   *info->KeepItem() = 1;
                                   DialogScript::Press(window, IDOK);
                               }}});
    LineageInfoDialog splitDialog(split);
    ASSERT_EQ(splitDialog.Run(L"请输入世系相关信息"), IDOK);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[11].name, L"原世表仍保留");
    EXPECT_TRUE(split.keepInOldLineage);
    EXPECT_EQ(GetLineagePlainName(split.name), L"长房世系");
}

TEST_F(OldLineageBook, LineageInfoCancelLeavesBothArgumentsAsTheyWere) {
    std::wstring text = L"长房世系[页边]", memo = L"说明";
    DialogScript script({{L"编辑", [&](HWND window) {
                              LineageInfoDialog* info = static_cast<LineageInfoDialog*>(KWindow::FromHandle(window));
                              // Something has to be changed before Cancel, else the comparison
                              // below would hold even if Cancel wrote the text back.
                              TypeInto(info->PropList(), info->Part(0), L"改名");
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    LineageInfoDialog dialog(&text, &memo);
    ASSERT_EQ(dialog.Run(), IDCANCEL);
    EXPECT_EQ(text, L"长房世系[页边]");
    EXPECT_EQ(memo, L"说明");
}

namespace {

class OldArrangementBook : public ManagedBook {
protected:
    // Set in the constructor because ManagedBook::SetUp already decides by it whether to open the
    // genealogy with old lineages and fill tblYuanXi.
    OldArrangementBook() { m_withOldLineages = true; }
    void SetUp() override {
        ManagedBook::SetUp();
        // Four generations for the old book against five for the normal arrangement, so the switch
        // changes the numbers and each can be told from the other.
        m_settings.Set(layout::kOldBookGenerationsPerLineage, static_cast<std::uint8_t>(4));
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        // The base fixture wrote 1 into this column. With 0 in all rows a rewriting by the switch
        // can be seen, and the test of the failed switch counts on that.
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_shizu=0"));
    }
    // The four layout values the switch touches, in fixed order: the old mode, the generations per
    // lineage in use, the normal number kept aside, and the generations per chart.
    std::vector<int> Bytes() {
        return {m_settings.Get(layout::kOldGenealogyMode) ? 1 : 0, m_settings.Get(layout::kGenerationsPerLineage),
                m_settings.Get(layout::kNormalGenerationsPerLineage), m_settings.Get(layout::kGenerationsPerChart)};
    }
    LineageManagerHost Host() {
        LineageManagerHost host;
        // Stands in for the program's saving of the layout. It counts the calls and answers with
        // m_saveSucceeds as it is at the time, so a test can make the save fail.
        host.saveLayout = [this](LayoutSettings& layout) {
            ++m_saves;
            EXPECT_EQ(&layout, &m_settings) << "the open genealogy's record";
            return m_saveSucceeds;
        };
        host.arrangementChanged = [this](bool on) { m_switchedTo.push_back(on); };
        return host;
    }
    void Click(HWND window, bool check) {
        // CheckDlgButton sets the box without telling the dialog. The state is therefore set first
        // and the button pressed afterwards, so the handler finds the new state in the box, as
        // after a user's click.
        CheckDlgButton(window, IDC_LM_OLD_ARRANGEMENT, check ? BST_CHECKED : BST_UNCHECKED);
        DialogScript::Press(window, IDC_LM_OLD_ARRANGEMENT);
    }
    int m_saves = 0;
    bool m_saveSucceeds = true;
    std::vector<bool> m_switchedTo;
};

}  // namespace

// On: +1698 set, +1701 keeps +1697, which takes +1700, +1925 the same; every
// person's sb_shizu names his old-book lineage and the list shows tblYuanXi.
// Off: back, +1701 emptied, and the automatic lineages rebuilt.
TEST_F(OldArrangementBook, TheArrangementSwitchSetsTheLayoutBytesAndBack) {
    std::vector<int> afterOn, afterOff;
    bool checkedAfterOn = false, resetDisabledOn = false;
    RunManager(
        [&](LineageManagerDialog& dialog, HWND window) {
            EXPECT_TRUE(Enabled(window, IDC_LM_OLD_ARRANGEMENT));
            Click(window, true);
            afterOn = Bytes();
            checkedAfterOn = IsDlgButtonChecked(window, IDC_LM_OLD_ARRANGEMENT) == BST_CHECKED;
            resetDisabledOn = !Enabled(window, IDC_LM_RESET) && !Enabled(window, IDC_LM_REVOKE);
            EXPECT_TRUE(dialog.Context().UsesOldLineageColumn());
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_shizu<>sb_yxid"), 0);
            Click(window, false);
            afterOff = Bytes();
        },
        Host());
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"您确定要使用老谱世系吗？", L"您确定将让系统自动管理世系吗？"}));
    // On: the number in use goes from 5 to the old book's 4, the 5 is kept in the third value, and
    // the chart takes 4 as well. Off: the kept 5 goes back into use and into the chart, and the
    // third value returns to 0.
    EXPECT_EQ(afterOn, (std::vector<int>{1, 4, 5, 4}));
    EXPECT_TRUE(checkedAfterOn);
    EXPECT_TRUE(resetDisabledOn);
    EXPECT_EQ(afterOff, (std::vector<int>{0, 5, 0, 5}));
    EXPECT_EQ(m_saves, 2);
    EXPECT_EQ(m_switchedTo, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_db.InTransaction());
    // The context is read again from the settings the switch has changed, so the rebuilt lineages
    // are judged by five generations and not by what the fixture read before the run.
    m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    ExpectSound();
}

// A failed save of the layout leaves the record, the lineages and the
// genealogy's lineage set as they were; No does nothing either.
TEST_F(OldArrangementBook, AFailedOrDeclinedSwitchChangesNothing) {
    // The first click is answered Yes and fails in the save, the second is answered No and must
    // not reach the save. That is why m_saves is 1 at the end and the box has to be unchecked both
    // times.
    m_saveSucceeds = false;
    const std::vector<int> before = Bytes();
    bool checkedAfterFailure = true, checkedAfterNo = true;
    RunManager(
        [&](LineageManagerDialog&, HWND window) {
            Click(window, true);
            checkedAfterFailure = IsDlgButtonChecked(window, IDC_LM_OLD_ARRANGEMENT) == BST_CHECKED;
            m_answer = IDNO;
            Click(window, true);
            checkedAfterNo = IsDlgButtonChecked(window, IDC_LM_OLD_ARRANGEMENT) == BST_CHECKED;
        },
        Host());
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(checkedAfterFailure);
    EXPECT_FALSE(checkedAfterNo);
    EXPECT_EQ(m_saves, 1);
    EXPECT_TRUE(m_switchedTo.empty());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_shizu<>0"), 0) << "no sb_shizu rewritten";
}

// 撤销另立世系: the split lineage's first column and their descendants go back
// to automatic lineages; a failure on the way rolls the whole revoke back.
TEST_F(ManagedBook, RevokingASplitRebuildsTheLineagesOfItsMembersOrNothing) {
    // Lineage 3 becomes a split-off one headed by person 16, with -1 before his id. The revoke
    // list then has one entry, and REVOKE_ALL chooses just that lineage.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_yi=-1, sx_zhi=16 WHERE sx_id=3"));  // split off at 来乙
    m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    // The same run is made twice, first with the trigger in place and then without it, so the
    // trigger is the only difference between the failure and the success.
    auto revoke = [&] {
        RunManager({{L"世系管理",
                     [&](HWND window) {
                         EXPECT_TRUE(Enabled(window, IDC_LM_REVOKE));
                         DialogScript::PressLater(window, IDC_LM_REVOKE);
                     }},
                    {L"撤销另立世系", [](HWND window) {
                         DialogScript::Press(window, IDC_REVOKE_ALL);
                         DialogScript::Press(window, IDOK);
                     }}});
    };
    // The trigger refuses a new lineage for person 17 only. Person 16 can be changed before him,
    // so the revoke fails after part of its work is done and the count of 2 below shows whether
    // that part was taken back.
    ASSERT_TRUE(
        m_db.Exec(L"CREATE TRIGGER keep17 BEFORE UPDATE OF sb_sxid ON [tblShiBiao] WHEN old.sb_id=17 BEGIN "
                  L"SELECT RAISE(ABORT, 'kept'); END"));
    revoke();
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"撤销另立世系没有完成，世系没有改变！"}));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=3"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid=3"), 2) << "16 is back in the split lineage";
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER keep17"));
    revoke();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=3"), 0);
    // The id of the rebuilt lineage is read and not assumed: row 3 is gone, so it is some other
    // one. What matters is that it exists and that father and son share it.
    const int lineage = Count(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=16");
    EXPECT_GT(lineage, 0);
    EXPECT_EQ(Count(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=17"), lineage) << "his son follows";
    // Person 15 is the father of 16. An automatic lineage names the father of its first member in
    // sx_zhi, where the split-off one named 16 himself.
    EXPECT_EQ(Count(L"SELECT sx_zhi FROM [tblShiXi] WHERE sx_id=(SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=16)"), 15)
        << "an automatic lineage named after 玄乙 again";
    EXPECT_FALSE(m_db.InTransaction());
    ExpectSound();
}
