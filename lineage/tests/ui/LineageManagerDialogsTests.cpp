// The lineage manager's small dialogs (264 更改世数, 1003 指定世数, 175 合并老谱世系,
// 292 撤销另立世系) and 1012, a lineage row of an exchange document.
#include "lineage/LineageManagerDialogs.h"

#include "entry/DataEntryDialog.h"
#include "entry/EntryResources.h"
#include "entry/ExchangeDocument.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/ui/OldLineageBook.h"
#include "testsupport/Screenshot.h"
#include "textengine/VolumeInvariants.h"

using testsupport::DialogScript;

namespace {

// Lineage 2 starts at generation 12 with 长子 (its head) and 次子; 长子's son
// 孙 stands in it too, 孙's son 曾孙 heads lineage 3. 旁支 of generation 12
// belongs to lineage 1 with the founder (generation 11).
class SplitLineages : public OldLineageBook {
protected:
    // The rows come first, then the setting, then the context that is read from both, and last the
    // derived numbers. The order matters: the counts are computed from persons and lineages
    // already written, and the soundness check needs the context.
    void SetUp() override {
        OldLineageBook::SetUp();
        Open(false);
        // The arguments are id, father, generation, lineage and name. Father -1 marks the founder,
        // who has nobody above him, and he alone gets -1 as the last argument too.
        AddPerson(1, -1, 11, 1, L"始祖", -1);
        AddPerson(2, 1, 12, 2, L"长子");
        AddPerson(3, 1, 12, 2, L"次子");
        AddPerson(4, 2, 13, 2, L"孙");
        AddPerson(5, 4, 14, 3, L"曾孙");
        AddPerson(6, 1, 12, 1, L"旁支");
        AddLineage(1, 11, -1, 1, L"李氏世系");
        // A lineage split off has -1 before the id of its head: lineage 2 is headed by person 2,
        // lineage 3 by person 5. Lineage 4 has 0 there instead, which is what keeps it out of the
        // revoke list further down.
        AddLineage(2, 12, -1, 2, L"长房世系");
        AddLineage(3, 14, -1, 5, L"曾孙世系");
        AddLineage(4, 12, 0, 3, L"次房世系");  // not a split-off lineage
        m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(5));
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        // Depth first, the counts as the program keeps them: a sound volume.
        const int printOrders[][2] = {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {3, 5}, {6, 6}};
        // A person's whole line is numbered before his next brother: 1, then 2, 4, 5, then 3 and
        // 6. Person 4 is therefore third although person 3 is older in the table.
        for (const auto& [id, order] : printOrders)
            ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_prnord=%d WHERE sb_id=%d", order, id));
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblShiBiao] SET sb_children=(SELECT COUNT(*) FROM "
                      L"[tblShiBiao] c WHERE c.sb_fuid=[tblShiBiao].sb_id)"));
        // Counted from the persons: lineage 1 gets 2 (persons 1 and 6), lineage 2 gets 3 (2, 3,
        // 4), lineage 3 gets 1 and lineage 4 gets 0.
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] "
                      L"WHERE sb_sxid=sx_id) WHERE sx_yi>=-1"));
        // Checked once before any test body runs, so a fault found by a later ExpectSound comes
        // from the change under test and not from this data.
        ExpectSound();
    }
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(JoinInvariantFaults(faults));
    }
    int LineageStart(int id) { return m_db.QueryIntF(L"SELECT sx_shi FROM [tblShiXi] WHERE sx_id=%d", id); }
};

// typed is text and not a number because the empty field is one of the cases. accepted chooses
// both the expected answer and whether the generations may have moved.
struct GenerationCase {
    const char* name;
    const wchar_t* typed;
    bool accepted;
};

class ChangeGeneration : public SplitLineages, public ::testing::WithParamInterface<GenerationCase> {};

}  // namespace

// The first column of the lineage and all its descendants move, those in
// other lineages too; the lineages take their heads' generations.
TEST_F(SplitLineages, ChangingTheStartGenerationShiftsTheFirstColumnAndEveryDescendant) {
    // Lineage 2 and the start it has now, 12. The dialog uses the struct both ways: it shows the
    // old start from it and, after OK, leaves the new one in it.
    LineageGeneration lineage{2, 12};
    std::wstring shownOld;
    bool focusOnNew = false;
    DialogScript script({{L"更改世数", [&](HWND dialog) {
                              wchar_t text[16] = {};
                              GetDlgItemTextW(dialog, IDC_GENERATION_OLD, text, 16);
                              shownOld = text;
                              focusOnNew = GetFocus() == GetDlgItem(dialog, IDC_GENERATION_NEW);
                              SetDlgItemTextW(dialog, IDC_GENERATION_NEW, L"10");
                              testsupport::SaveWindowScreenshot(dialog, L"change-generation-dialog");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    ChangeGenerationDialog dialog(m_context);
    ASSERT_EQ(dialog.Run(&lineage), IDOK);
    EXPECT_EQ(shownOld, L"12");
    EXPECT_TRUE(focusOnNew);
    EXPECT_EQ(lineage.startGeneration, 10);
    // The shift is 10-12=-2. Persons 2 and 3 of the first column go from 12 to 10, person 4 from
    // 13 to 11, and person 5, though he heads lineage 3, from 14 to 12. The founder and person 6
    // belong to lineage 1 and keep 11 and 12.
    EXPECT_EQ(
        (std::vector<int>{Generation(1), Generation(2), Generation(3), Generation(4), Generation(5), Generation(6)}),
        (std::vector<int>{11, 10, 10, 11, 12, 12}));
    EXPECT_EQ(LineageStart(2), 10);
    EXPECT_EQ(LineageStart(3), 12) << "the descendant lineage follows its head";
    EXPECT_EQ(LineageStart(1), 11);
    ExpectSound();
}

TEST_P(ChangeGeneration, RefusesAnInvalidStartWithABalloonAndChangesNothing) {
    const GenerationCase& c = GetParam();
    LineageGeneration lineage{2, 12};
    std::wstring balloon;
    bool stayed = false;
    DialogScript script({{L"更改世数", [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_GENERATION_NEW, c.typed);
                              balloon = PressOkForBalloon(dialog, &stayed);
                              // A refused number leaves the dialog open, and Run returns only
                              // after this Cancel. In the accepted case OK has closed it already.
                              if (stayed) DialogScript::Press(dialog, IDCANCEL);
                          }}});
    ChangeGenerationDialog dialog(m_context);
    const int result = dialog.Run(&lineage);
    if (c.accepted) {
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(balloon, L"");
        // From 12 to 1000 is a shift of 988, so person 4 goes from 13 to 1001. The limit of 1000
        // holds for the typed start, not for the generations of the descendants.
        EXPECT_EQ(Generation(4), 1001) << "1000 is a start generation";
    } else {
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(balloon, L"请输入有效的世系起始世数！");
        EXPECT_EQ(Generation(4), 13);
        EXPECT_EQ(LineageStart(2), 12);
    }
    ExpectSound();
}

// 1000 and 1001 stand on the two sides of the upper limit; zero and the empty field stand below
// the lowest start.
INSTANTIATE_TEST_SUITE_P(Table, ChangeGeneration,
                         ::testing::Values(GenerationCase{"zero", L"0", false}, GenerationCase{"empty", L"", false},
                                           GenerationCase{"above1000", L"1001", false},
                                           GenerationCase{"exactly1000", L"1000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitLineages, ShiftingASubtreeWithACycleInItsFathersEnds) {
    // Person 5 is the son of 4 and 4 the son of 2, so making 5 the father of 2 closes the ring 2,
    // 4, 5, 2. A walk from father to sons that did not remember whom it had met would go round
    // without end.
    m_db.Exec(L"UPDATE [tblShiBiao] SET sb_fuid=5 WHERE sb_id=2");  // 长子 below his great-grandson
    EXPECT_TRUE(ShiftSubtreeGeneration(m_context, 2, 3));
    // Each of the ring gains 3 once: 12 to 15, 13 to 16, 14 to 17. Person 3 stays at 12: he shares
    // the first column with person 2, but ShiftSubtreeGeneration starts from one person and moves
    // his descendants only, not his brothers.
    EXPECT_EQ((std::vector<int>{Generation(2), Generation(4), Generation(5), Generation(3)}),
              (std::vector<int>{15, 16, 17, 12}))
        << "each person of the cycle once";
}

TEST_F(SplitLineages, GenerationInputShowsItsPresetAndTakesOnlyAPositiveNumber) {
    GenerationInputDialog dialog;
    dialog.generation = 7;
    std::wstring preset;
    std::vector<std::wstring> balloons;
    bool stayed = false;
    DialogScript script({{L"指定世数", [&](HWND window) {
                              wchar_t text[16] = {};
                              GetDlgItemTextW(window, IDC_GENERATION_INPUT, text, 16);
                              preset = text;
                              // Zero and the empty field are tried one after the other in the same
                              // open dialog; both must give the same balloon. stayed keeps the
                              // answer of the later press only.
                              for (const wchar_t* typed : {L"0", L""}) {
                                  SetDlgItemTextW(window, IDC_GENERATION_INPUT, typed);
                                  balloons.push_back(PressOkForBalloon(window, &stayed));
                              }
                              SetDlgItemTextW(window, IDC_GENERATION_INPUT, L"15");
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(preset, L"7");
    EXPECT_EQ(balloons, (std::vector<std::wstring>{L"请输入有效的世数！", L"请输入有效的世数！"}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialog.generation, 15);
}

TEST_F(SplitLineages, MergeListsTheSelectedRowsAndReturnsTheChosenOne) {
    // The second name begins with U+3000, the full-width blank, the first with two ordinary ones;
    // both kinds must be cut. Both rows carry 1 as their second value and are shown under 卷一.
    MergeOldLineageDialog dialog(m_db, m_settings, {{7, 1, 0, L"  长房"}, {9, 1, 0, L"\u3000二房"}});
    std::vector<std::wstring> shown;
    std::wstring balloon;
    bool stayed = false;
    DialogScript script({{L"合并老谱世系", [&](HWND window) {
                              shown = ListTexts(GetDlgItem(window, IDC_LINEAGE_CHOICE_LIST));
                              balloon = PressOkForBalloon(window, &stayed);
                              // The row's place in the list leads back to the row passed in at the
                              // same place: index 1 is the lineage with id 9. The OK before it met
                              // a list without a selection.
                              SendMessageW(GetDlgItem(window, IDC_LINEAGE_CHOICE_LIST), LB_SETCURSEL, 1, 0);
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"卷一：长房", L"卷一：二房"})) << "leading blanks go";
    EXPECT_EQ(balloon, L"请从列表中选择要合并到哪个世系");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialog.chosen.lineageId, 9);
}

namespace {

// Reads a list box of multiple selection, in rising order of the rows. LB_GETSEL answers more than
// 0 for a selected row, 0 for one that is not and LB_ERR, which is negative, on failure; the
// comparison with 0 leaves out both of the latter.
std::vector<int> SelectedItems(HWND list) {
    std::vector<int> selected;
    for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        if (SendMessageW(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
    return selected;
}

}  // namespace

// The split-off lineages are listed; the buttons select; the find dialog's
// requests select the next match; OK hands back statements that, run, give
// the first column back to the lineage it came from.
TEST_F(SplitLineages, RevokeSplitSelectsFindsAndBuildsStatementsThatUndoTheSplit) {
    std::vector<std::wstring> shown;
    std::vector<std::vector<int>> selections;
    std::vector<int> answers;
    // This function stands in for the find dialog: it sends the dialog's own window the requests a
    // search would send. SendMessageW returns after the request is handled, so the answer is at
    // hand and the text need live no longer than the call.
    RevokeSplitDialog dialog(m_context, [&](HWND owner, int position, int, int notFound) {
        // What the find dialog sends: the position to search after and the text.
        int at = position;
        for (const wchar_t* text : {L"曾孙", L"世系", L"世系", L"无此"}) {
            at = static_cast<int>(
                SendMessageW(owner, kFindNextMessage, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text)));
            answers.push_back(at);
            // After a miss the search starts again from where it began. Without this the value for
            // "not found" would itself be sent as the position of the next request.
            if (at == notFound) at = position;
        }
        return IDCANCEL;
    });
    DialogScript script({{L"撤销另立世系", [&](HWND window) {
                              HWND list = GetDlgItem(window, IDC_LINEAGE_CHOICE_LIST);
                              shown = ListTexts(list);
                              for (int button : {IDC_REVOKE_ALL, IDC_REVOKE_NONE}) {
                                  DialogScript::Press(window, button);
                                  selections.push_back(SelectedItems(list));
                              }
                              // Only row 0 is selected before the inversion, so {1} shows that
                              // both rows changed: row 0 lost its selection and row 1 gained one.
                              SendMessageW(list, LB_SETSEL, TRUE, 0);
                              DialogScript::Press(window, IDC_REVOKE_INVERT);
                              selections.push_back(SelectedItems(list));
                              // The caret is put on row 0 so that the search has a known start;
                              // position 0 in the expected answers comes from here.
                              SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
                              DialogScript::Press(window, IDC_REVOKE_FIND);
                              selections.push_back(SelectedItems(list));
                              DialogScript::Press(window, IDC_REVOKE_NONE);
                              DialogScript::Press(window, IDOK);  // nothing chosen: warned
                              DialogScript::Press(window, IDC_REVOKE_ALL);
                              testsupport::SaveWindowScreenshot(window, L"revoke-split-dialog");
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"卷一：长房世系【12－16世】", L"卷一：曾孙世系【14－18世】"}))
        << "the founder's lineage and the one not split off are not listed";
    EXPECT_EQ(selections, (std::vector<std::vector<int>>{{0, 1}, {}, {1}, {1}}));
    // From item 0: 曾孙 is item 1; 世系 after it: none; after item 0 again: item 1.
    EXPECT_EQ(answers, (std::vector<int>{1, -1, 1, -1}));
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"请选择需要撤销的世系！"});

    // The dialog hands the statements back as text and its caller runs them. They are run here one
    // after the other, first the persons, then the lineage rows.
    ASSERT_TRUE(m_db.Exec(dialog.clearPersons.c_str()));
    ASSERT_TRUE(m_db.Exec(dialog.deleteLineages.c_str()));
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id IN (2,3)"), 0);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid=0"), 3)
        << "长子, 次子 and 曾孙 stood in the first columns";
    // Person 4 stands one generation below the first column, so the statements do not touch him:
    // his sb_sxid still names lineage 2 although its row is gone. Giving such descendants a
    // lineage again is left to the caller.
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=4"), 2);
}

namespace {

// The three switches of one case. start is what is typed in the start field, and expectedStart is
// what the document's row must hold, so an empty field in the professional mode can expect 0.
struct ZpCase {
    const char* name;
    bool familyTree;
    bool oldLineages;
    const wchar_t* start;
    int expectedStart;  // -1: refused
};

class AddZpLineage : public OldLineageBook, public ::testing::WithParamInterface<ZpCase> {
protected:
    // ZpDocument::Create writes the file and Open connects m_document to it, so every case starts
    // with a new document without lineages. The base SetUp runs first because the path is taken
    // from m_root.
    void SetUp() override {
        OldLineageBook::SetUp();
        const std::wstring file = m_root.File(L"doc.ZP");
        ASSERT_EQ(ZpDocument::Create(file.c_str(), ZpConfig{}), ZpDocument::CreateResult::Created);
        ASSERT_TRUE(ZpDocument::Open(m_document, file.c_str()));
    }
    void TearDown() override {
        // The document's file lies under m_root, so it is closed before the base fixture takes
        // down its own state.
        m_document.Close();
        OldLineageBook::TearDown();
    }
    KDatabase m_document;
};

}  // namespace

TEST_P(AddZpLineage, WritesTheDocumentsLineageRowOnlyWhenItCan) {
    const ZpCase& c = GetParam();
    Open(c.oldLineages);
    m_context.familyTreeMode = c.familyTree;
    bool startEnabled = false;
    std::wstring emptyStartBalloon;
    bool stayed = false;
    DialogScript script({{L"添加世系", [&](HWND window) {
                              startEnabled = IsWindowEnabled(GetDlgItem(window, IDC_ZP_LINEAGE_START)) != FALSE;
                              // Only in the family-tree mode is the start field open for input and
                              // required. This press comes while it is still empty; the other mode
                              // has no such balloon to wait for.
                              if (c.familyTree) emptyStartBalloon = PressOkForBalloon(window, &stayed);
                              SetDlgItemTextW(window, IDC_ZP_LINEAGE_START, c.start);
                              SetDlgItemTextW(window, IDC_ZP_LINEAGE_NAME, L"长房'世系");
                              SetDlgItemTextW(window, IDC_ZP_LINEAGE_MARGIN_TITLE, L"长房");
                              SetDlgItemTextW(window, IDC_ZP_LINEAGE_RESIDENCE, L"湖南");
                              SetDlgItemTextW(window, IDC_ZP_LINEAGE_NOTE, L"自江西迁来");
                              DialogScript::Press(window, IDOK);
                              // Replaces the answer of the earlier press: what counts now is
                              // whether the final OK closed the dialog. If it did not, Cancel lets
                              // Run return and gives the IDCANCEL a refused case expects.
                              stayed = IsWindowVisible(window) != FALSE;
                              if (stayed) DialogScript::Press(window, IDCANCEL);
                          }}});
    AddZpLineageDialog dialog(m_context, m_document, 4);
    const int result = dialog.Run();
    EXPECT_EQ(startEnabled, c.familyTree);
    if (c.familyTree) {
        EXPECT_EQ(emptyStartBalloon, L"请输入世系起始世数！");
    }
    if (c.expectedStart < 0) {
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(m_messages, std::vector<std::wstring>{L"添加老谱的世系信息失败！"});
        // The refusal must leave the exchange document without a row as well. The return after it
        // is needed because there is then no lineage number to read back.
        EXPECT_EQ(m_document.QueryInt(L"SELECT COUNT(*) FROM [原系表]"), 0);
        return;
    }
    ASSERT_EQ(result, IDOK);
    ZpLineage row;
    ASSERT_TRUE(ZpDocument::ReadLineage(m_document, dialog.lineageNumber, row));
    EXPECT_EQ(row.startGeneration, c.expectedStart);
    EXPECT_EQ(dialog.startGeneration, c.expectedStart);
    EXPECT_EQ(row.yi, -1);
    // The 4 passed to the dialog's constructor is stored unchanged as the row's volume.
    EXPECT_EQ(row.volume, 4);
    EXPECT_EQ(row.note, L"自江西迁来");
    EXPECT_EQ(GetLineagePlainName(row.name), L"长房'世系");
    EXPECT_EQ(GetLineageChartName(row.name, false), L"长房'世系") << "the chart name is the name";
    EXPECT_EQ(GetLineageChartMarginTitle(row.name, false), L"长房");
    EXPECT_EQ(GetLineageResidence(row.name), L"湖南");
}

// The last two cases differ only in whether the genealogy keeps old lineages, so the refusal of
// the third can come from nothing else.
INSTANTIATE_TEST_SUITE_P(Table, AddZpLineage,
                         ::testing::Values(ZpCase{"familyTree", true, true, L"12", 12},
                                           ZpCase{"professional", false, true, L"", 0},
                                           ZpCase{"noOldLineages", false, false, L"", -1}),
                         [](const auto& info) { return std::string(info.param.name); });
