// The dialogs the entry form runs: 添加世系 of the old-book form (239), the
// photo button (195), the find button (the frame's find dialog 131), and the
// correction table applied before a text is parsed.
#include "shell/tests/ui/EntryWindowFixture.h"

#include "framework/KPropList.h"
#include "framework/KWindow.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/LineageResources.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

using testsupport::DialogScript;

namespace {

int ComboData(HWND combo, int index) { return static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, index, 0)); }

std::wstring ComboText(HWND combo, int index) {
    wchar_t text[100] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// Fills dialog 239 as a user does: the volume chosen in its drop-down, the
// name typed into its editor; then OK.
void AddLineageNamed(HWND window, const wchar_t* name) {
    auto* dialog = dynamic_cast<AddLineageDialog*>(KWindow::FromHandle(window));
    ASSERT_NE(dialog, nullptr);
    KPropList& list = dialog->PropList();
    ASSERT_EQ(list.SelectItem(dialog->VolumeChoice()), 1);
    list.BeginEdit();
    HWND combo = list.Editor();
    ASSERT_NE(combo, nullptr);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);  // 卷一
    SendMessageW(list.Hwnd(), WM_COMMAND, MAKEWPARAM(KPropList::kEditorId, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(combo));
    ASSERT_EQ(list.SelectItem(dialog->NamePart(0)), 1);
    list.BeginEdit();
    SetWindowTextW(list.Editor(), name);
    SendMessageW(list.Editor(), WM_KEYDOWN, VK_RETURN, 0);
    DialogScript::Press(window, IDOK);
}

}  // namespace

// The lineage made in 239 is listed and chosen; still empty, it is one that
// 删除空世系 deletes.
TEST_F(EntryWindowTest, AddLineageOfTheOldBookFormListsChoosesAndCanDeleteTheNewLineage) {
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 1, true);
    OpenEntryWindow();
    HWND combo = Control(IDC_ENTRY_LINEAGE_COMBO);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    DialogScript first({{L"添加世系信息", [](HWND window) { AddLineageNamed(window, L"王家世系"); }}});
    Click(IDC_ENTRY_ADD_LINEAGE);
    ASSERT_TRUE(first.Done());
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    const int index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    ASSERT_EQ(index, 1);
    const int lineage = ComboData(combo, index);
    EXPECT_EQ(ComboText(combo, index), L"卷一：王家世系");
    EXPECT_EQ(m_form->SelectedLineage(), lineage);
    EXPECT_EQ(m_form->EntryVolume(),
              m_session.database.QueryIntF(L"SELECT sx_book FROM [tblYuanXi] WHERE sx_id=%d", lineage));
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_ENTRY_DELETE_LINEAGE))) << "a new lineage starts at 0";

    testsupport::SaveWindowScreenshot(m_form->Hwnd(), L"entry-form-added-lineage");

    // Holding nobody, the new lineage is one that 删除空世系 deletes.
    AnswerBoxes(IDYES);
    Click(IDC_ENTRY_DELETE_LINEAGE);
    EXPECT_EQ(m_boxTexts, std::vector<std::wstring>{L"您确定要删除这个世系吗？"}) << "no refusal: it holds nobody";
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_id=%d", lineage), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(m_form->SelectedLineage(), -1);
    ExpectSound();
}

TEST_F(EntryWindowTest, AddLineageCancelledChangesNeitherTheFormNorTheGenealogy) {
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 1, true);
    OpenEntryWindow();
    const int before = m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi]");
    const int lineage = m_form->SelectedLineage();
    DialogScript script({{L"添加世系信息", [](HWND window) { DialogScript::Press(window, IDCANCEL); }}});
    Click(IDC_ENTRY_ADD_LINEAGE);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi]"), before);
    EXPECT_EQ(SendMessageW(Control(IDC_ENTRY_LINEAGE_COMBO), CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(m_form->SelectedLineage(), lineage);
}

// The parser reads the corrected text: a misspelt father's name is found.
TEST_F(EntryWindowTest, TheCorrectionTableMendsTheTextBeforeItIsParsed) {
    MakeWizardGenealogy();
    m_session.Reset();
    {
        KDatabase db;
        ASSERT_TRUE(
            db.Open((m_data + L"\\李氏宗谱.ZPD").c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [cortbl](error,right) VALUES('李使祖','李始祖')"));
        db.Close();
    }
    OpenEntryWindow();
    Enter(L"李德，李使祖长子");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0) << "written";
    EXPECT_EQ(Column(de, L"sb_fuid"), 1);
    EXPECT_EQ(Text(de, L"sb_fu"), L"李始祖");
    EXPECT_EQ(TreeParentOf(de), 1);
    EXPECT_TRUE(m_boxTexts.empty());
    ExpectSound();
}

// 设置相片 runs dialog 195 on the form's buffers; OK fills them and the next
// person is written with them.
TEST_F(EntryWindowTest, ThePhotoButtonFillsTheBuffersThatTheNextPersonIsWrittenWith) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    DialogScript cancelled({{L"设置谱文相片", [](HWND dialog) {
                                 SendMessageW(GetDlgItem(dialog, IDC_PHOTO2_KEEP_PLACE), BM_CLICK, 0, 0);  // 保留位置
                                 DialogScript::Press(dialog, IDCANCEL);
                             }}});
    Click(IDC_ENTRY_PHOTOS);
    ASSERT_TRUE(cancelled.Done());
    EXPECT_TRUE(m_form->photo2.IsEmpty()) << "Cancel leaves the buffers";

    DialogScript chosen({{L"设置谱文相片", [](HWND dialog) {
                              SendMessageW(GetDlgItem(dialog, IDC_PHOTO2_KEEP_PLACE), BM_CLICK, 0, 0);  // 保留位置
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Click(IDC_ENTRY_PHOTOS);
    ASSERT_TRUE(chosen.Done());
    ASSERT_EQ(m_form->photo2.GetLength(), 1);
    EXPECT_EQ(m_form->photo2.GetData()[0], 0x01) << "the place kept";
    Enter(L"李德，李始祖长子");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT length(sb_photo2) FROM [tblShiBiao] WHERE sb_id=%d", de), 1);
    EXPECT_TRUE(m_form->photo2.IsEmpty()) << "emptied for the next person";
}

// 查找 runs the frame's find dialog from the selected person on; each match
// is selected in the tree; at the end the search may start again.
TEST_F(EntryWindowTest, TheFindButtonSelectsTheNextPersonOfTheNameAndStartsAgainAtTheEnd) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李明/");
    Enter(L"李仁，李始祖次子");
    Enter(L"李明，李德之子");
    const int ren = IdOf(L"李仁"), ming = IdOf(L"李明");
    ASSERT_GT(ren, 0);
    ASSERT_GT(ming, 0);
    SelectPerson(ming);
    AnswerBoxes(IDYES);
    std::vector<int> found;
    DialogScript script({{L"查找", [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_LIST_FIND_TEXT, L"李仁");
                              for (int i = 0; i < 2; ++i) {
                                  DialogScript::Press(dialog, IDC_LIST_FIND_NEXT);
                                  found.push_back(m_form->SelectedPersonId());
                              }
                              SetDlgItemTextW(dialog, IDC_LIST_FIND_TEXT, L"李德");
                              DialogScript::Press(dialog, IDC_LIST_FIND_NEXT);
                              found.push_back(m_form->SelectedPersonId());
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    Click(IDC_MEMBER_FIND);
    ASSERT_TRUE(script.Done());
    // 李仁 after 李明; again: none after him, so from the start, 李仁 once more;
    // 李德 before him: the end is reached first, the start gives 李德.
    EXPECT_EQ(found, (std::vector<int>{ren, ren, IdOf(L"李德")}));
    EXPECT_EQ(m_boxTexts,
              (std::vector<std::wstring>{L"要查找的内容未找到！需要从头部开始重新查找吗？", L"在其它位置未找到！",
                                         L"要查找的内容未找到！需要从头部开始重新查找吗？"}));
    EXPECT_EQ(GetFocus(), m_form->Tree().Hwnd()) << "the focus returns to the tree";
}

// 查找 of 修正世系 runs the frame's find dialog over the target list: only the
// part after the last "-> " (the candidate, not his forefathers) is searched.
TEST_F(EntryWindowTest, TheFindButtonOfCorrectLineageSearchesTheCandidatesNotTheirForefathers) {
    MakeWizardGenealogy(L"李始祖，生子三/李德/李仁/李义/");
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李光/");
    Enter(L"李仁，李始祖次子，生子一/李德/");
    Enter(L"李义，李始祖三子，生子一/李德/");
    Enter(L"李德，李仁之子，生子一/李光/");
    Enter(L"李德，李义之子，生子一/李光/");
    DialogScript bind({{L"严重警告！请勿必认真处理！否则后果不堪设想!!!", [&](HWND dialog) {
                            SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                            DialogScript::Press(dialog, IDOK);
                        }}});
    Enter(L"李光，李德之子");
    const int guang = IdOf(L"李光");
    ASSERT_GT(guang, 0);
    const std::wstring before = Snapshot();
    AnswerBoxes(IDYES);
    std::vector<int> selected;
    int entries = 0;
    DialogScript script(
        {{L"修正世系",
          [&](HWND dialog) {
              entries = static_cast<int>(SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_GETCOUNT, 0, 0));
              DialogScript::PressLater(dialog, IDC_CORRECT_FIND);
          }},
         {L"查找",
          [&](HWND find) {
              HWND correct = GetWindow(find, GW_OWNER);
              SetDlgItemTextW(find, IDC_LIST_FIND_TEXT, L"李德");
              for (int i = 0; i < 3; ++i) {
                  DialogScript::Press(find, IDC_LIST_FIND_NEXT);
                  selected.push_back(
                      static_cast<int>(SendDlgItemMessageW(correct, IDC_LINEAGE_CHOICE_LIST, LB_GETCURSEL, 0, 0)));
              }
              SetDlgItemTextW(find, IDC_LIST_FIND_TEXT, L"李仁");
              DialogScript::Press(find, IDC_LIST_FIND_NEXT);
              DialogScript::Press(find, IDCANCEL);
          }},
         {L"修正世系", [&](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
    SelectPerson(guang);
    Command(ID_EDIT_CORRECT_LINEAGE);
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(entries, 2);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(m_boxTexts,
              (std::vector<std::wstring>{L"要查找的内容未找到！需要从头部开始重新查找吗？",
                                         L"要查找的内容未找到！需要从头部开始重新查找吗？", L"要查找的内容未找到！"}))
        << "李仁 stands only before an arrow";
    EXPECT_TRUE(Snapshot() == before) << "Cancel changes nothing";
}
