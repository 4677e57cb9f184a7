// Dialog 239 (adding a lineage of the old book's set) and 282 (choosing the
// lineage of a record), on a genealogy of the application database.
#include "lineage/LineageChoiceDialogs.h"

#include "framework/KWindow.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/ui/OldLineageBook.h"
#include "testsupport/Screenshot.h"

#include <algorithm>

using testsupport::DialogScript;

// The script is built before Run, so its step already waits when the dialog with that title opens.
// The step first presses OK with no volume chosen, then fills the dialog in and presses OK again.
// Everything the script reads goes into locals, and the checks follow once Run has returned.
TEST_F(OldLineageBook, AddLineageAsksForAVolumeThenWritesTheLineageWithItsNamePartsBound) {
    // The second argument is the volume's type. 1 marks the old book's set, the value the BOOKID
    // counts further down select by; 2 marks the program's own set. One volume of either type lets
    // the choices be checked both ways.
    const int volume = AddVolume(L"卷二", 1, 5);
    AddVolume(L"附卷", 2, 6);  // of the program's own set: not offered
    const int before = OldLineageCount();
    AddLineageDialog dialog(m_context, 0);
    std::vector<std::wstring> choices;
    std::wstring firstBalloon;
    bool stayed = false;
    DialogScript script({{L"添加世系信息", [&](HWND window) {
                              // This press must come before ChooseVolume: the balloon under test
                              // is the one asking for a volume, and the dialog has to stay open
                              // for the rest of the step.
                              firstBalloon = PressOkForBalloon(window, &stayed);
                              choices = ChooseVolume(dialog, L"卷二");
                              KPropList& list = dialog.PropList();
                              // Quotes and SQL punctuation stay text.
                              TypeInto(list, dialog.NamePart(0), L"李氏'长房');DROP TABLE BOOKID;--");
                              // Parts are addressed by index and read back below by their own
                              // getters: 0 by GetLineagePlainName, 2 by GetLineageMarginTitle, 9
                              // by GetLineageResidence. The parts between stay empty, so a value
                              // packed into the wrong place shows up in one of the three checks.
                              TypeInto(list, dialog.NamePart(2), L"长房页边");
                              TypeInto(list, dialog.NamePart(9), L"湖南");
                              TypeInto(list, dialog.NoteItem(), L"自江西迁来");
                              // Taken before OK, while the window is still open and holds the
                              // typed values.
                              testsupport::SaveWindowScreenshot(window, L"add-lineage-dialog");
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(), IDOK);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(firstBalloon, L"请选择所属的分卷。如果要选择的分卷未在列表中列出，请添加新分卷。");
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.back(), L"添加新分卷...");
    EXPECT_EQ(std::count(choices.begin(), choices.end(), L"卷二"), 1);
    EXPECT_EQ(std::count(choices.begin(), choices.end(), L"附卷"), 0) << "only volumes of the old book's set";

    EXPECT_EQ(OldLineageCount(), before + 1);
    EXPECT_EQ(dialog.volumeId, volume);
    EXPECT_EQ(dialog.startGeneration, 0) << "the professional work mode starts lineages at 0";
    const LineageRow row = ReadLineage(dialog.lineageId);
    // Read from the stored row, not from the dialog: generation 0 as the work mode gives it, and
    // yi -1 with zhi 0, a lineage that names no head or ancestor yet.
    EXPECT_EQ(row.shi, 0);
    EXPECT_EQ(row.yi, -1);
    EXPECT_EQ(row.zhi, 0);
    EXPECT_EQ(row.book, volume);
    EXPECT_EQ(row.peoples, 0) << "a new lineage holds nobody";
    EXPECT_EQ(row.memo, L"自江西迁来");
    EXPECT_EQ(row.name, dialog.packedName);
    EXPECT_EQ(GetLineagePlainName(row.name), L"李氏'长房');DROP TABLE BOOKID;--");
    EXPECT_EQ(GetLineageMarginTitle(row.name, false), L"长房页边");
    EXPECT_EQ(GetLineageResidence(row.name), L"湖南");
    // The typed name holds a DROP TABLE for this very table. That the table is still there, and
    // the name reads back unchanged above, shows the text was stored as a value and not run as
    // part of a statement.
    EXPECT_TRUE(m_db.TableExists(L"BOOKID"));
}

namespace {

// name becomes the suffix of the test's name. volumeDialogOk picks the button pressed in the
// volume dialog and, with it, the branch of expectations.
struct NewVolumeCase {
    const char* name;
    bool volumeDialogOk;
};

class AddLineageNewVolume : public OldLineageBook, public ::testing::WithParamInterface<NewVolumeCase> {};

}  // namespace

// "添加新分卷..." runs the volume dialog: its new volume is chosen; after
// Cancel no volume is, and OK asks for one.
TEST_P(AddLineageNewVolume, ChoosesTheNewVolumeOrNone) {
    const NewVolumeCase& c = GetParam();
    // Counts the volumes of type 1 only, so the difference after the run tells whether a volume of
    // the old book's set was added, not merely any row of BOOKID.
    const int volumesBefore = m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID] WHERE type=1");
    AddLineageDialog dialog(m_context, 0);
    std::wstring balloon, shownValue;
    bool stayed = false;
    // The steps follow the windows in order: the choice opens the volume dialog, the second step
    // answers it, and the third works in the first dialog again, which is why one title stands
    // twice. The script must be Done in both cases, so a volume dialog that did not open fails the
    // test.
    DialogScript script({{L"添加世系信息",
                          [&](HWND) {
                              // The volume dialog runs inside the choice's notification.
                              ChooseVolume(dialog, L"添加新分卷...", true);
                          }},
                         {L"添加分卷",
                          [&](HWND volume) {
                              SetDlgItemTextW(volume, IDC_VOLUME_NAME, L"卷三");
                              DialogScript::Press(volume, c.volumeDialogOk ? IDOK : IDCANCEL);
                          }},
                         {L"添加世系信息", [&](HWND window) {
                              KPropList& list = dialog.PropList();
                              ::SendMessageW(list.Hwnd(), WM_KEYDOWN, VK_UP, 0);  // leave the choice
                              // shownValue is filled only when SelectItem answers 1. The value is
                              // taken before OK is pressed, because with a volume chosen that
                              // press closes the dialog.
                              if (list.SelectItem(dialog.VolumeChoice()) == 1)
                                  shownValue = list.ValueText(list.Selected().item).GetString();
                              balloon = PressOkForBalloon(window, &stayed);
                              // After a cancelled volume dialog OK is refused and the dialog
                              // stays, so Cancel is needed to let Run return. With a new volume OK
                              // has already closed it and this press is skipped.
                              if (stayed) DialogScript::Press(window, IDCANCEL);
                          }}});
    const int result = dialog.Run();
    EXPECT_TRUE(script.Done());
    const int volumesAfter = m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID] WHERE type=1");
    if (c.volumeDialogOk) {
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(volumesAfter, volumesBefore + 1);
        EXPECT_EQ(shownValue, L"卷三");
        EXPECT_EQ(balloon, L"");
        EXPECT_EQ(ReadLineage(dialog.lineageId).book, dialog.volumeId);
        EXPECT_EQ(m_db.QueryIntF(L"SELECT type FROM [BOOKID] WHERE bkid=%d", dialog.volumeId), 1);
    } else {
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(volumesAfter, volumesBefore);
        EXPECT_EQ(shownValue, L"");
        EXPECT_TRUE(stayed);
        EXPECT_EQ(balloon, L"请选择所属的分卷。如果要选择的分卷未在列表中列出，请添加新分卷。");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AddLineageNewVolume,
                         ::testing::Values(NewVolumeCase{"volumeAdded", true}, NewVolumeCase{"volumeCancelled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OldLineageBook, AddLineageIsRefusedWhenTheGenealogyKeepsNoOldLineages) {
    // The genealogy is opened again, this time without old lineages, before the dialog is built on
    // m_context. Volume and name are valid below, so the refusal can only come from the write
    // itself.
    Open(false);
    AddLineageDialog dialog(m_context, 0);
    bool stayed = false;
    DialogScript script({{L"添加世系信息", [&](HWND window) {
                              ChooseVolume(dialog, L"卷一");
                              TypeInto(dialog.PropList(), dialog.NamePart(0), L"长房");
                              DialogScript::Press(window, IDOK);
                              // This failure is told by a message box, collected in m_messages,
                              // and not by a balloon. The window's visibility is therefore asked
                              // directly instead of through PressOkForBalloon.
                              stayed = IsWindowVisible(window) != FALSE;
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"添加老谱的世系信息失败！"});
}

// In the family-tree work mode the lineage goes into the current volume and
// starts at a generation the user gives, not above the founder's.
TEST_F(OldLineageBook, AddLineageInTheFamilyTreeModeTakesTheCurrentVolumeAndAStartGeneration) {
    m_context.familyTreeMode = true;
    // The numbers typed below depend on this: 2 lies under the first generation 3 and is refused,
    // 12 lies above it and is taken. With another first generation the balloon check would mean
    // nothing.
    ASSERT_EQ(m_context.firstGeneration, 3);
    const int volume = AddVolume(L"卷二", 1, 5);
    // The volume's id is passed in here, where the tests of the professional mode pass 0 and
    // choose the volume in the dialog. No ChooseVolume follows, yet the stored row must name this
    // volume.
    AddLineageDialog dialog(m_context, volume);
    std::wstring shownVolume, balloon;
    bool stayed = false;
    DialogScript script({{L"添加世系信息", [&](HWND window) {
                              KPropList& list = dialog.PropList();
                              EXPECT_EQ(list.RowAtLine(1).item ? std::wstring(list.RowAtLine(1).item->name.GetString())
                                                               : std::wstring(),
                                        L"所属分卷");
                              // A line may have no item, so the pointer is tested before use. If
                              // it is missing, shownVolume stays empty and the check after Run
                              // fails instead of the step crashing.
                              if (PropItem* item = list.RowAtLine(1).item) {
                                  shownVolume = list.ValueText(item).GetString();
                                  EXPECT_EQ(item->enabled, 0) << "shown, not chosen";
                              }
                              TypeInto(list, dialog.StartGenerationItem(), L"2");
                              balloon = PressOkForBalloon(window, &stayed);
                              TypeInto(list, dialog.StartGenerationItem(), L"12");
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(shownVolume, L"卷二");
    EXPECT_EQ(balloon, L"起始世数不能小于始祖的世数！");
    EXPECT_TRUE(stayed);
    const LineageRow row = ReadLineage(dialog.lineageId);
    EXPECT_EQ(row.shi, 12);
    EXPECT_EQ(row.book, volume);
    EXPECT_EQ(dialog.startGeneration, 12);
}

TEST_F(OldLineageBook, ChooseLineageListsTheVolumesLineagesAndDeletesOnlyItsEmptyOnes) {
    // Five generations per lineage give the ranges in the list: a lineage starting at 11 is shown
    // as 11 to 11+5-1=15, one starting at 16 as 16 to 20. The context is read after the setting
    // because it takes the number from there.
    m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(5));
    m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    const int volume = AddVolume(L"卷二", 1, 5), other = AddVolume(L"卷三", 1, 6);
    const int full = AddOldLineage(L"长房", 11, volume, 12);
    const int empty = AddOldLineage(L"二房", 16, volume, 0);
    const int elsewhere = AddOldLineage(L"三房", 11, other, 0);
    // The third argument is the lineage to be selected at the start. The empty one is passed
    // because it stands second, so the expected selection 1 cannot be confused with a list that
    // simply selects its first row.
    ChooseLineageDialog dialog(m_context, volume, empty);
    std::vector<std::wstring> shown, afterDelete;
    std::wstring prompt;
    int selected = -1;
    DialogScript script({{L"选择世系", [&](HWND window) {
                              HWND list = GetDlgItem(window, IDC_LINEAGE_CHOICE_LIST);
                              wchar_t text[64] = {};
                              GetDlgItemTextW(window, IDC_CHOOSE_LINEAGE_PROMPT, text, 64);
                              prompt = text;
                              shown = ListTexts(list);
                              selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
                              DialogScript::Press(window, IDC_CHOOSE_LINEAGE_DELETE_EMPTY);
                              afterDelete = ListTexts(list);
                              // LB_SETCURSEL with -1 clears the selection of a list box, so the
                              // next OK meets a list with a row but no choice. Row 0 is then the
                              // lineage with 12 people, the one left after the deletion.
                              SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                              DialogScript::Press(window, IDOK);  // nothing chosen: warned
                              SendMessageW(list, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(window, IDOK);
                          }}});
    ASSERT_EQ(dialog.Run(L"请选择记录所属的世系："), IDOK);
    EXPECT_EQ(prompt, L"请选择记录所属的世系：");
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"【11－15世】长房(共12人)", L"【16－20世】二房(共0人)"}));
    EXPECT_EQ(selected, 1) << "the initial lineage";
    EXPECT_EQ(afterDelete, std::vector<std::wstring>{L"【11－15世】长房(共12人)"});
    // ReadLineage answers with book -99 when the id has no row, which is how a deleted lineage is
    // recognised here and in the next test.
    EXPECT_EQ(ReadLineage(empty).book, -99) << "gone";
    EXPECT_EQ(ReadLineage(elsewhere).book, other) << "another volume's empty lineage stays";
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"请选择该条记录所属的世系！"});
    EXPECT_EQ(dialog.lineageId, full);
    EXPECT_EQ(dialog.startGeneration, 11);
}

// 添加新世系 runs dialog 239 for the chooser's volume; the new lineage is
// listed as empty and chosen and, holding nobody, is one that 删除所有空世系
// removes.
TEST_F(OldLineageBook, ALineageAddedInTheChooserIsListedChosenAndEmpty) {
    m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(5));
    m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    m_context.familyTreeMode = true;
    const int volume = AddVolume(L"卷二", 1, 5);
    AddOldLineage(L"长房", 11, volume, 3);
    ChooseLineageDialog dialog(m_context, volume, -1);
    std::vector<std::wstring> afterAdd, afterDelete;
    int selected = -1, added = -1;
    // The add button opens a further dialog, so it is pressed with PressLater and the first step
    // ends there. The next step belongs to the dialog that opens, the last one to the chooser once
    // it is back.
    DialogScript script({{L"选择世系", [&](HWND window) { DialogScript::PressLater(window, IDC_CHOOSE_LINEAGE_ADD); }},
                         {L"添加世系信息",
                          [&](HWND window) {
                              // The chooser creates this dialog itself, so the test has no object
                              // to work on and gets it from the window handle. ASSERT_NE leaves
                              // only this lambda, not the test; added then stays -1 and is caught
                              // after the run.
                              auto* add = dynamic_cast<AddLineageDialog*>(KWindow::FromHandle(window));
                              ASSERT_NE(add, nullptr);
                              TypeInto(add->PropList(), add->StartGenerationItem(), L"12");
                              TypeInto(add->PropList(), add->NamePart(0), L"四房");
                              DialogScript::Press(window, IDOK);
                              added = add->lineageId;
                          }},
                         {L"选择世系", [&](HWND window) {
                              HWND list = GetDlgItem(window, IDC_LINEAGE_CHOICE_LIST);
                              afterAdd = ListTexts(list);
                              selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
                              DialogScript::Press(window, IDC_CHOOSE_LINEAGE_DELETE_EMPTY);
                              afterDelete = ListTexts(list);
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    EXPECT_EQ(dialog.Run(L"请选择记录所属的世系："), IDCANCEL);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(afterAdd, (std::vector<std::wstring>{L"【11－15世】长房(共3人)", L"【12－16世】四房(共0人)"}));
    EXPECT_EQ(selected, 1);
    // added starts at -1, and an id without a row reads as book -99 too. Without this check the
    // deletion test below would pass even if no lineage had been added.
    ASSERT_GT(added, 0);
    EXPECT_EQ(afterDelete, std::vector<std::wstring>{L"【11－15世】长房(共3人)"});
    EXPECT_EQ(ReadLineage(added).book, -99) << "the empty lineage is deleted";
}
