// Road (a): the data-entry window opened by 录入资料, texts typed into its form
// and added under their fathers, the faulty text marked red, the questions
// the father search asks, and what bad input does.
#include "shell/tests/ui/EntryWindowFixture.h"

#include "entry/FatherChoiceDialogs.h"
#include "lineage/PersonDeletion.h"
#include "lineage/LineageResources.h"
#include "framework/KBalloonTip.h"
#include "framework/KWindowUtil.h"
#include "testsupport/Screenshot.h"
#include "textengine/Colorize.h"
#include "textengine/ParseErrors.h"

#include <richedit.h>

namespace {

// The colour of the rich edit's character at index.
COLORREF ColourAt(HWND rich, int index) {
    // EM_GETCHARFORMAT with SCF_SELECTION reports on the selection, so the one character is
    // selected first. The selection stays there afterwards: a test that types after calling this
    // must set the caret again.
    CHARRANGE range{index, index + 1};
    SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    SendMessageW(rich, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // With CFE_AUTOCOLOR set, crTextColor does not hold the colour that is drawn. Automatic text
    // is reported as black so that callers can compare it with RGB(0, 0, 0) like any other colour.
    return (format.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : format.crTextColor;
}

}  // namespace

TEST_F(EntryWindowTest, EnterRecordsOpensOneMaximisedFormWithTheFounderInItsTree) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    wchar_t caption[50] = {};
    GetWindowTextW(m_window->Hwnd(), caption, 50);
    EXPECT_STREQ(caption, L"录入资料");
    EXPECT_TRUE(IsZoomed(m_window->Hwnd()));
    Command(ID_EDIT_ENTER_RECORDS);
    EXPECT_EQ(m_frame->entryWindow, m_window) << "a second 录入资料 activates the same window";
    EXPECT_EQ(ChildCount(), 1);

    // The wizard writes the founder as the only person, with id 1. The pre-order walk of the tree
    // therefore gives exactly {1}, and the later tests rely on 1 as the founder's id.
    ASSERT_EQ(TreeOrder(), std::vector<int>{1});
    EXPECT_EQ(Label(m_form->Tree().GetRoot()), L"李始祖");
    EXPECT_EQ(m_window->SelectedPersonId(), 1) << "the newest person is selected";
    EXPECT_FALSE(IsWindowEnabled(Control(IDOK))) << "nothing typed yet";
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_ENTRY_ADD_PARTIAL)));
    EXPECT_EQ(m_form->TemplateId(), static_cast<UINT>(IDD_DATA_ENTRY));
    // CB_GETLBTEXT is given no buffer size and copies the whole item, so the buffer must be longer
    // than the longest label read here, <任意分卷> with six characters and its terminator.
    wchar_t first[20] = {};
    SendMessageW(Control(IDC_ENTRY_LINEAGE_COMBO), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, L"自动");
    SendMessageW(Control(IDC_ENTRY_SCOPE_COMBO), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, L"<任意分卷>");

    Type(L"李");
    EXPECT_TRUE(IsWindowEnabled(Control(IDOK))) << "text enables 添加";
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_ENTRY_ADD_PARTIAL)));
    SetWindowTextW(Rich(), L"");
    Pump(10);
    EXPECT_FALSE(IsWindowEnabled(Control(IDOK))) << "an emptied text disables it again";
}

TEST_F(EntryWindowTest, ATypedTextIsWrittenUnderItsFatherWithTheOptionalFieldsAndTheFormIsCleared) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    // A click toggles the option, so it is clicked only when it is off. The digit 1 in the text
    // below has to become 一, and a click on an already checked box would switch that filter off.
    if (IsDlgButtonChecked(m_form->Hwnd(), IDC_ENTRY_NUMERALS) != BST_CHECKED) Click(IDC_ENTRY_NUMERALS);
    // Traced through the filters: both ASCII commas become ，, the 1 after 生子 becomes 一 and the \r
    // becomes ※. The text goes in as single WM_CHAR messages because the filters are part of what
    // is tested.
    Type(L"李德,李始祖长子,生子1/李明/\r业农。");
    EXPECT_EQ(RichText(), L"李德，李始祖长子，生子一/李明/※业农。") << "the filters: 1 as 一, Enter as ※";

    SetDlgItemTextW(m_form->Hwnd(), IDC_ENTRY_MEMO, L"图注");
    SetDlgItemTextW(m_form->Hwnd(), IDC_ENTRY_ZHIXIA, L"长房");
    SetDlgItemTextW(m_form->Hwnd(), IDC_ENTRY_SIDE_TITLE, L"德公支");
    SetDlgItemTextW(m_form->Hwnd(), IDC_ENTRY_FANGXI, L"东房");
    // Six bytes are copied, without the literal's terminator, and the query below must find a
    // sb_photo1 of length 6. Only the length is compared, so the bytes need not form a whole
    // picture.
    KBuffer picture(6, true);
    memcpy(picture.GetData(), "\x89PNG\r\n", 6);
    m_form->photo1 = picture;
    Click(IDOK);

    const int de = IdOf(L"李德");
    // IdOf gives -1 when no row has the name, and the founder holds id 1, so an id above 1 proves
    // that a new row was written. The test stops here otherwise, since the queries below need the
    // id.
    ASSERT_GT(de, 1);
    EXPECT_EQ(Column(de, L"sb_fuid"), 1);
    // The father is the founder, id 1 and generation 1, so the son is stored with father id 1 and
    // generation 1 + 1 = 2.
    EXPECT_EQ(Column(de, L"sb_shi"), 2);
    EXPECT_EQ(Text(de, L"sb_memo"), L"图注");
    EXPECT_EQ(Text(de, L"sb_zhixia"), L"长房");
    EXPECT_EQ(Text(de, L"sb_cebiantitle"), L"德公支");
    EXPECT_EQ(Text(de, L"sb_fangxi"), L"东房");
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT length(sb_photo1) FROM [tblShiBiao] WHERE sb_id=%d", de), 6);
    EXPECT_NE(Text(de, L"sb_text").find(L"※"), std::wstring::npos);
    ExpectSound();

    EXPECT_EQ(TreeParentOf(de), 1) << "the tree shows him under his father";
    EXPECT_EQ(m_window->SelectedPersonId(), de);
    EXPECT_EQ(RichText(), L"");
    // These fields are written with the person who is added. A value left behind would go into the
    // record of the next one.
    for (int id : {IDC_ENTRY_MEMO, IDC_ENTRY_ZHIXIA, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_FANGXI})
        EXPECT_EQ(GetWindowTextLengthW(Control(id)), 0) << id;
    EXPECT_TRUE(m_form->photo1.IsEmpty());
    EXPECT_EQ(GetFocus(), Rich());

    // The next person goes under the one just added, and Ctrl+Enter adds too.
    Type(L"李明,李德之子");
    // Ctrl+Enter arrives as the character \n, while plain Enter is \r and becomes ※ in the text.
    // Type has already pumped its own messages, so the text is complete before this key is
    // handled.
    PostMessageW(Rich(), WM_CHAR, L'\n', 1);
    Pump(40);
    const int ming = IdOf(L"李明");
    ASSERT_GT(ming, de);
    EXPECT_EQ(Column(ming, L"sb_fuid"), de);
    EXPECT_EQ(TreeParentOf(ming), de);
    ExpectSound();
}

TEST_F(EntryWindowTest, AFaultyTextShowsItsMessageTurnsRedAndRecoloursUntilItIsAccepted) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    // The snapshot holds every row and lineage as one text. It is compared with == inside
    // EXPECT_TRUE, so a mismatch does not print two whole genealogies into the test log.
    const std::wstring before = Snapshot();
    Type(L"李德李始祖长子");
    Click(IDOK);
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], ParseErrorText(kErrNoName)) << "code 1: no comma after the name";
    EXPECT_TRUE(Snapshot() == before) << "nothing written";
    EXPECT_TRUE(m_form->ColourAfterFailure());
    EXPECT_EQ(ColourAt(Rich(), 0), kFaultColour);
    EXPECT_EQ(RichText(), L"李德李始祖长子") << "the form keeps the text";

    // Every keystroke recolours: with the comma the text is sound and black.
    CHARRANGE caret{2, 2};
    // ColourAt left character 0 selected, and a comma typed now would replace 李. The empty range
    // 2..2 puts the caret behind 李德 instead, so the comma ends the name.
    SendMessageW(Rich(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    PostMessageW(Rich(), WM_CHAR, L',', 1);
    Pump(40);
    EXPECT_EQ(RichText(), L"李德，李始祖长子");
    EXPECT_EQ(ColourAt(Rich(), 0), RGB(0, 0, 0));
    Click(IDOK);
    // m_boxTexts gathers the boxes of the whole test, so a count that is still 1 means the second
    // attempt to add raised none.
    EXPECT_EQ(m_boxTexts.size(), 1u) << "no message for an accepted text";
    EXPECT_GT(IdOf(L"李德"), 1);
    EXPECT_FALSE(m_form->ColourAfterFailure());

    // After a success typing no longer colours.
    Type(L"李仁李");
    // 李仁李 has no comma after the name, just like the text that turned red above. Black here
    // therefore comes from the cleared failure state and not from a sound text.
    EXPECT_EQ(ColourAt(Rich(), 0), RGB(0, 0, 0));
}

TEST_F(EntryWindowTest, AFatherNameOfTwoPersonsAsksWhichOneAndCancelWritesNothing) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    // These four texts build two branches, 李德 and 李仁, each with a son 李光 who lists a 李兴. Both 李光
    // then fit 李兴，李光之子 equally well, so the name alone cannot settle the father.
    Enter(L"李德，李始祖长子，生子一/李光/");
    Enter(L"李仁，李始祖次子，生子一/李光/");
    Enter(L"李光，李德之子，生子一/李兴/");
    Enter(L"李光，李仁之子，生子一/李兴/");
    // IdOf counts namesakes from 0 in id order, which is the order of entry: first is the 李光 under
    // 李德, second the one under 李仁.
    const int first = IdOf(L"李光", 0), second = IdOf(L"李光", 1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    ExpectSound();

    std::vector<std::wstring> listed;
    const std::wstring before = Snapshot();
    {
        // The script has to exist before Enter is called, because the dialog opens and closes
        // inside that call. The block ends this script before the next one for the same title is
        // made.
        DialogScript script({{L"严重警告！请勿必认真处理！否则后果不堪设想!!!", [&](HWND dialog) {
                                  listed = ListBoxTexts(dialog, IDC_LINEAGE_CHOICE_LIST);
                                  DialogScript::Press(dialog, IDCANCEL);
                              }}});
        Enter(L"李兴，李光之子");
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"李始祖 -> 李德 -> 李光", L"李始祖 -> 李仁 -> 李光"}));
    EXPECT_TRUE(Snapshot() == before) << "a cancelled choice writes nothing";
    EXPECT_EQ(RichText(), L"李兴，李光之子");

    std::wstring preview;
    DialogScript script({{L"严重警告！请勿必认真处理！否则后果不堪设想!!!", [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_LINEAGE_CHOICE_LIST);
                              // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent
                              // by hand on the next line. Without it the dialog would not learn of
                              // the new selection and the preview would not follow it.
                              SendMessageW(list, LB_SETCURSEL, 1, 0);
                              SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LINEAGE_CHOICE_LIST, LBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(list));
                              wchar_t text[200] = {};
                              GetDlgItemTextW(dialog, IDC_LINEAGE_PREVIEW, text, 200);
                              preview = text;
                              testsupport::SaveWindowScreenshot(dialog, L"entry-same-name");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Enter(L"李兴，李光之子");
    EXPECT_TRUE(script.Done());
    // rfind with start position 0 can match only at the beginning, so this checks that the preview
    // starts with the line 李光. The rest of the preview is left open.
    EXPECT_EQ(preview.rfind(L"李光\r\n", 0), 0u) << Utf8(preview);
    const int xing = IdOf(L"李兴");
    ASSERT_GT(xing, 0);
    // Row 1 of the list was 李始祖 -> 李仁 -> 李光, so the son must hang under the second 李光. Taking the
    // first match by name would give the other id.
    EXPECT_EQ(Column(xing, L"sb_fuid"), second) << "the choice decides the link";
    EXPECT_EQ(TreeParentOf(xing), second);
    ExpectSound();
}

TEST_F(EntryWindowTest, APartialTextJoinsTheRecordedAncestorThroughThePlaceholdersOfTheMissingGenerations) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);

    // The generations must rise; the ancestor must exist; then the join.
    std::vector<bool> okEnabled;
    // One handler plays the whole dialog, because a refused OK leaves it open. With generations 5
    // and 5 the person is not below the elder; with elder 3 the order is right, but 李德 is of
    // generation 2; with elder 2 the join succeeds. The two refusals give the two expected
    // messages in that order.
    DialogScript script({{L"定位断代谱文衔接点", [&](HWND dialog) {
                              okEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE);
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_GENERATION, L"5");
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_NAME, L"李德");
                              okEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE);
                              SetDlgItemTextW(dialog, IDC_JOIN_PERSON_GENERATION, L"5");
                              okEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE);
                              DialogScript::Press(dialog, IDOK);
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_GENERATION, L"3");
                              DialogScript::Press(dialog, IDOK);
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_GENERATION, L"2");
                              // The name is given with a full-width space inside and the suffix 公,
                              // neither of which is in the recorded 李德. The search must still
                              // match him.
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_NAME, L"李　德公");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Type(L"李远，业儒。");
    Click(IDC_ENTRY_ADD_PARTIAL);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(okEnabled, (std::vector<bool>{false, false, true})) << "OK waits for all three edits";
    ASSERT_GE(m_boxTexts.size(), 2u);
    EXPECT_EQ(m_boxTexts[0], L"当前谱文所对应的世数应大于其前辈的世数！");
    EXPECT_EQ(m_boxTexts[1], L"在已录入的宗谱资料中没有找到这个前辈！");
    EXPECT_EQ(m_boxTexts.size(), 2u) << "李　德公 finds 李德";

    const int yuan = IdOf(L"李远");
    ASSERT_GT(yuan, 0);
    EXPECT_EQ(Column(yuan, L"sb_shi"), 5);
    // Generations 3 and 4 are missing between 李德 (2) and 李远 (5), so two placeholders are made. The
    // checks climb the chain from below: 李远, then the placeholder of generation 4, then the upper
    // one, whose father is 李德.
    const int placeholder = Column(yuan, L"sb_fuid");
    EXPECT_EQ(Text(placeholder, L"sb_min"), L"失讳");
    EXPECT_EQ(Column(placeholder, L"sb_shi"), 4);
    const int top = Column(placeholder, L"sb_fuid");
    EXPECT_EQ(Column(top, L"sb_fuid"), de);
    EXPECT_EQ(Column(top, L"sb_bei"), 20000) << "the first partial line under 李德";
    EXPECT_EQ(TreeParentOf(yuan), placeholder);
    EXPECT_EQ(TreeParentOf(top), de);
    EXPECT_EQ(RichText(), L"");
    ExpectSound();

    // A second partial line under the same ancestor is numbered on.
    DialogScript second({{L"定位断代谱文衔接点", [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_GENERATION, L"2");
                              SetDlgItemTextW(dialog, IDC_JOIN_ELDER_NAME, L"李德");
                              SetDlgItemTextW(dialog, IDC_JOIN_PERSON_GENERATION, L"3");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    SetWindowTextW(Rich(), L"李近，业农。");
    Click(IDC_ENTRY_ADD_PARTIAL);
    const int jin = IdOf(L"李近");
    ASSERT_GT(jin, 0);
    // Generation 3 lies directly below 李德's 2, so no placeholder is needed and 李近 is linked to him
    // at once. He then carries the line's number himself, 20001 after the 20000 of the first line.
    EXPECT_EQ(Column(jin, L"sb_fuid"), de);
    EXPECT_EQ(Column(jin, L"sb_bei"), 20001);
    ExpectSound();
}

TEST_F(EntryWindowTest, CorrectLineageMovesTheSubtreeUnderTheChosenFatherAndNeverIntoItsOwnLine) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    // After these three texts there are two 李德: one of generation 2 under the founder, and one of
    // generation 3 under 李仁. Both list a son 李光, so either can be the father of the 李光 entered
    // next.
    Enter(L"李德，李始祖长子，生子一/李光/");
    Enter(L"李仁，李始祖次子，生子一/李德/");
    Enter(L"李德，李仁之子，生子一/李光/");
    const int de = IdOf(L"李德"), otherDe = IdOf(L"李德", 1);
    ASSERT_GT(otherDe, de);
    // Bound to the first 李德 (the list is in print order).
    DialogScript bind({{L"严重警告！请勿必认真处理！否则后果不堪设想!!!", [&](HWND dialog) {
                            SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                            DialogScript::Press(dialog, IDOK);
                        }}});
    Enter(L"李光，李德之子，生子一/李德/");
    const int guang = IdOf(L"李光");
    ASSERT_GT(guang, 0);
    ASSERT_EQ(Column(guang, L"sb_fuid"), de);
    // His son is a 李德 who lists a 李光 too: a namesake father inside his own line.
    Enter(L"李德，李光之子，生子一/李光/");
    // Index 2 is the third 李德 in id order, the one just entered as the son of 李光.
    const int grandson = IdOf(L"李德", 2);
    ASSERT_GT(grandson, guang);
    ExpectSound();

    // Cancel: nothing changes.
    const std::wstring before = Snapshot();
    std::vector<std::wstring> listed;
    {
        DialogScript cancel({{L"修正世系", [&](HWND dialog) {
                                  listed = ListBoxTexts(dialog, IDC_LINEAGE_CHOICE_LIST);
                                  DialogScript::Press(dialog, IDCANCEL);
                              }}});
        // The command works on the person selected in the tree, and SelectPerson also gives the
        // tree the focus that the record commands go by.
        SelectPerson(guang);
        Command(ID_EDIT_CORRECT_LINEAGE);
        EXPECT_TRUE(cancel.Done());
    }
    EXPECT_TRUE(Snapshot() == before);
    // Three persons are called 李德. The first is the present father and is not listed, the third
    // descends from 李光 himself, and a link to him would close a loop. Only the 李德 under 李仁
    // remains.
    ASSERT_EQ(listed.size(), 1u) << "his own grandson 李德 is never offered";
    EXPECT_EQ(listed[0].find(L"李始祖 -> 李仁 -> 李德"), 0u) << Utf8(listed[0]);

    DialogScript choose({{L"修正世系", [&](HWND dialog) {
                              SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    SelectPerson(guang);
    Command(ID_EDIT_CORRECT_LINEAGE);
    EXPECT_TRUE(choose.Done());
    EXPECT_EQ(Column(guang, L"sb_fuid"), otherDe);
    // The new father is of generation 3, so 李光 moves from 3 to 4 and his son from 4 to 5. The
    // generations of the whole subtree have to be rewritten, not only the father's id.
    EXPECT_EQ(Column(guang, L"sb_shi"), 4);
    EXPECT_EQ(Column(grandson, L"sb_fuid"), guang) << "the subtree moves with him";
    EXPECT_EQ(Column(grandson, L"sb_shi"), 5);
    // Both ends of the move are counted: the old father loses his only child and the new one gains
    // it.
    EXPECT_EQ(Column(de, L"sb_children"), 0);
    EXPECT_EQ(Column(otherDe, L"sb_children"), 1);
    ExpectSound();
    EXPECT_EQ(TreeParentOf(guang), otherDe);
    EXPECT_EQ(TreeParentOf(grandson), guang);
    // TreeOrder walks the items in pre-order and PrintOrder reads the rows by sb_prnord. Equality
    // shows that the tree on screen and the stored order were both brought up to date by the move.
    EXPECT_EQ(TreeOrder(), PrintOrder()) << "the tree shows the print order";

    // The founder's record is never corrected.
    SelectPerson(1);
    const std::wstring after = Snapshot();
    Command(ID_EDIT_CORRECT_LINEAGE);
    EXPECT_TRUE(Snapshot() == after);
}

TEST_F(EntryWindowTest, AChildTheFatherDoesNotListIsSettledInDialogs123And124) {
    // Generations counted from 11: the father's stored generation is 12.
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 11);
    OpenEntryWindow();
    // 李德 lists a son 李明 who has no record of his own. This open place in the list is what makes
    // him a candidate father for the unlisted 李亮 below.
    Enter(L"李德，李始祖长子，生子一/李明/");
    const int de = IdOf(L"李德");
    ASSERT_EQ(Column(de, L"sb_shi"), 12);

    // Cancel in 124 keeps 123 open; cancel in 123 writes nothing.
    const std::wstring before = Snapshot();
    std::vector<std::wstring> entries;
    std::wstring header;
    int candidates = 0;
    {
        DialogScript script({{L"请选择正确的父辈",
                              [&](HWND dialog) {
                                  wchar_t text[100] = {};
                                  GetDlgItemTextW(dialog, IDC_CHOICE_HEADER, text, 100);
                                  header = text;
                                  HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
                                  candidates = ListView_GetItemCount(list);
                                  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                                                        LVIS_SELECTED | LVIS_FOCUSED);
                                  // This OK opens the second dialog while the first one stays
                                  // open, and it is given with PressLater. The presses that simply
                                  // close a dialog use Press.
                                  DialogScript::PressLater(dialog, IDOK);
                              }},
                             {L"严重警告！请勿必认真处理！否则后果不堪设想!!!",
                              [&](HWND dialog) {
                                  entries = ListBoxTexts(dialog, IDC_CHOICE_LIST);
                                  DialogScript::Press(dialog, IDCANCEL);
                              }},
                             {L"请选择正确的父辈", [&](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
        Enter(L"李亮，李德之子");
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(header, L"李亮，李德之子");
    EXPECT_EQ(candidates, 1) << "李德 of generation 12 is the namesake whose list has a son without a record";
    // The second dialog offers only the listed son who has no record yet, the entry that the typed
    // name could replace.
    EXPECT_EQ(entries, std::vector<std::wstring>{L"李明"});
    EXPECT_TRUE(Snapshot() == before);

    // Taking the typed name into the father's list links the child.
    DialogScript script({{L"请选择正确的父辈",
                          [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
                              ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                                                    LVIS_SELECTED | LVIS_FOCUSED);
                              DialogScript::PressLater(dialog, IDOK);
                          }},
                         {L"严重警告！请勿必认真处理！否则后果不堪设想!!!", [&](HWND dialog) {
                              SendDlgItemMessageW(dialog, IDC_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    // The change of a listed name is confirmed by a question, so boxes are now answered with Yes
    // instead of the OK set up by the fixture.
    AnswerBoxes(IDYES);
    Enter(L"李亮，李德之子");
    EXPECT_TRUE(script.Done());
    const int liang = IdOf(L"李亮");
    ASSERT_GT(liang, 0);
    EXPECT_EQ(Column(liang, L"sb_fuid"), de);
    // The father's list held /李明/ before. The typed name takes the place of that entry and is not
    // appended to it.
    EXPECT_EQ(Text(de, L"sb_zi1"), L"/李亮/");
    ASSERT_FALSE(m_boxTexts.empty());
    // AnswerBoxes does not clear the recorded texts, so index 0 is the first box of the whole
    // test. No box came up during the cancelled attempt either.
    EXPECT_EQ(m_boxTexts[0], L"警告：您确定要更改其父名下子女的名字吗？");
    ExpectSound();
}

// The entry filters are kept in the genealogy's layout settings: a save that
// fails is told, not dropped.
TEST_F(EntryWindowTest, AFailedSaveOfTheEntryOptionsIsTold) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    AnswerBoxes(IDOK);
    Click(IDC_ENTRY_NUMERALS);
    EXPECT_TRUE(m_boxTexts.empty()) << "a save that succeeds says nothing";
    // The trigger makes each UPDATE of config fail while the database otherwise stays writable. As
    // a TEMP trigger it belongs to this connection alone and is not stored in the genealogy's
    // file.
    ASSERT_TRUE(
        m_session.database.Exec(L"CREATE TEMP TRIGGER [no_config] BEFORE UPDATE ON main.[config] "
                                L"BEGIN SELECT RAISE(ABORT, 'read-only'); END"));
    Click(IDC_ENTRY_NUMERALS);
    // The trigger goes before the box count is asserted. A failed ASSERT leaves the test at once,
    // and the trigger would then still refuse updates while the window is closed.
    ASSERT_TRUE(m_session.database.Exec(L"DROP TRIGGER [no_config]"));
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], L"数据库更新失败！");
}

TEST(ReplaceListEntry, ChangesOnlyTheEntryNamedNotOneThatBeginsAlike) {
    struct Case {
        const wchar_t* list;
        const wchar_t* entry;
        const wchar_t* replacement;
        // In a list of daughters the name ends at 适, so the entry 梅适李门 is found by 梅 alone and
        // keeps the part about her marriage.
        bool daughters;
        const wchar_t* expected;
    };
    // The first two cases put 李明 before and after 李明远, so a search that stops at a shared
    // beginning fails in one of them. In the third the note in brackets is not part of the name
    // and must survive the replacement.
    const Case cases[] = {
        {L"/李明/李明远/", L"李明", L"李亮", false, L"/李亮/李明远/"},
        {L"/李明远/李明/", L"李明", L"李亮", false, L"/李明远/李亮/"},
        {L"/李明（出继）/", L"李明", L"李亮", false, L"/李亮（出继）/"},
        {L"/梅适李门/", L"梅", L"梅英", true, L"/梅英适李门/"},
    };
    for (const Case& c : cases) {
        std::wstring list = c.list;
        EXPECT_TRUE(ReplaceListEntry(list, c.entry, c.replacement, c.daughters)) << Utf8(c.list);
        EXPECT_EQ(list, c.expected);
    }
    std::wstring list = L"/李明远/";
    // 李明远 only begins with 李明. Without a whole match the function returns false and must leave the
    // list as it was.
    EXPECT_FALSE(ReplaceListEntry(list, L"李明", L"李亮", false));
    EXPECT_EQ(list, L"/李明远/");
}

TEST_F(EntryWindowTest, FiftyPersonsOfFourGenerationsTypedOneAfterAnotherSurviveReopening) {
    MakeWizardGenealogy(L"李始祖，生子三/李甲/李乙/李丙/");
    OpenEntryWindow();
    if (IsDlgButtonChecked(m_form->Hwnd(), IDC_ENTRY_NUMERALS) != BST_CHECKED) Click(IDC_ENTRY_NUMERALS);
    const wchar_t* ranks[] = {L"长子", L"次子", L"三子", L"四子"};
    const std::wstring second[] = {L"甲", L"乙", L"丙"};
    const std::wstring third[] = {L"春", L"夏", L"秋", L"冬"};
    const std::wstring fourth[] = {L"东", L"南", L"西"};
    struct Entry {
        // The sons stand in order of birth, so a son's index in the vector also selects his rank
        // in ranks: index 0 is 长子, index 1 is 次子.
        std::wstring name, father, rank;
        std::vector<std::wstring> sons;
    };
    std::vector<Entry> texts;
    for (int a = 0; a < 3; ++a) {
        Entry e{L"李" + second[a], L"李始祖", ranks[a], {}};
        for (const std::wstring& t : third) e.sons.push_back(L"李" + second[a] + t);
        texts.push_back(e);
    }
    int thirdCount = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 4; ++b, ++thirdCount) {
            Entry e{L"李" + second[a] + third[b], L"李" + second[a], ranks[b], {}};
            // Of the twelve persons of the third generation, ten have 3 sons and two have 2, which
            // makes 34. With the 3 and 12 above them that gives 49 texts, and 50 persons with the
            // founder.
            const int sons = thirdCount < 10 ? 3 : 2;
            for (int c = 0; c < sons; ++c) e.sons.push_back(e.name + fourth[c]);
            texts.push_back(e);
        }
    // Indices 3 to 14 are the twelve persons of the third generation. The loop goes by index
    // because push_back may move the vector's storage, which would invalidate a reference or
    // iterator into it.
    for (size_t i = 3; i < 15; ++i)
        for (size_t c = 0; c < texts[i].sons.size(); ++c)
            texts.push_back({texts[i].sons[c], texts[i].name, ranks[c], {}});
    ASSERT_EQ(texts.size(), 49u);

    // The texts are ordered by generation, so a father is always recorded before his sons are
    // typed. Changing the order would leave the father search without a match.
    for (const Entry& e : texts) {
        std::wstring text = e.name + L"," + e.father + e.rank;
        if (!e.sons.empty()) {
            text += L",生子" + std::to_wstring(e.sons.size()) + L"/";
            for (const std::wstring& son : e.sons) text += son + L"/";
        }
        // The first text typed is 李甲,李始祖长子,生子4/李甲春/李甲夏/李甲秋/李甲冬/. Its ASCII commas and digit depend
        // on the input filters, hence the numerals option switched on above.
        Type(text);
        PostMessageW(Rich(), WM_CHAR, L'\n', 1);  // Ctrl+Enter presses 添加
        Pump(30);
        // The loop stops at the first person who is not written, because his descendants could not
        // be linked either and would only add further failures.
        ASSERT_GT(IdOf(e.name.c_str()), 0) << Utf8(text);
        ASSERT_EQ(RichText(), L"");
    }
    EXPECT_EQ(PersonCount(), 50);
    EXPECT_EQ(TreeOrder().size(), 50u);
    EXPECT_TRUE(m_boxTexts.empty());

    // Closed, the genealogy closed and opened again.
    Click(IDCANCEL);
    Pump(50);
    EXPECT_EQ(m_frame->entryWindow, nullptr);
    // The frame is given up before the session it works on. Until OpenEntryWindow sets them again,
    // m_window and m_form point to windows that are gone, so Control, Rich and Type must not be
    // used in between.
    m_frame.reset();
    Pump(20);
    m_session.Reset();
    OpenEntryWindow();
    EXPECT_EQ(PersonCount(), 50);
    EXPECT_EQ(TreeOrder(), PrintOrder()) << "every person in the tree, in print order";
    ExpectSound();
    for (const Entry& e : texts) {
        // All fifty names differ, as in 李甲, 李甲春, 李甲春东, so the name alone finds the right row. Each
        // person's father in the tree is then compared with the stored sb_fuid.
        const int id = IdOf(e.name.c_str());
        EXPECT_EQ(TreeParentOf(id), Column(id, L"sb_fuid")) << Utf8(e.name);
    }

    TreeView_SelectItem(m_form->Tree().Hwnd(), m_form->Tree().GetRoot());
    Click(IDC_MEMBER_EXPAND);
    Click(IDC_MEMBER_SHOW_GENERATIONS);
    EXPECT_EQ(Label(m_form->Tree().GetRoot()), L"李始祖【第1世】");
    Pump(100);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"entry-window").empty());
    // The button is a toggle: the first click added 【第1世】 to the label and the second must give
    // back the plain name.
    Click(IDC_MEMBER_SHOW_GENERATIONS);
    EXPECT_EQ(Label(m_form->Tree().GetRoot()), L"李始祖");
}

namespace {

struct BadInputCase {
    const char* name;
    std::wstring text;
};

class EntryBadInput : public EntryWindowTest, public ::testing::WithParamInterface<BadInputCase> {};

}  // namespace

TEST_P(EntryBadInput, ShowsAMessageAndWritesNothing) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子");
    // Boxes recorded while 李德 was entered are dropped. Otherwise the check for a message below
    // could be met by an old one.
    m_boxTexts.clear();
    const std::wstring before = Snapshot();
    SetWindowTextW(Rich(), GetParam().text.c_str());
    // Ctrl+Enter in an optional edit presses 添加 even with an empty text.
    SetFocus(Control(IDC_ENTRY_MEMO));
    // 添加 is disabled while the text is empty, so the key in another field is the way to reach the
    // message for the emptyText case. The other cases take the same route.
    SendMessageW(Control(IDC_ENTRY_MEMO), WM_CHAR, L'\n', 1);
    Pump(30);
    EXPECT_FALSE(m_boxTexts.empty()) << "a message says why";
    EXPECT_TRUE(Snapshot() == before) << "nothing written";
    EXPECT_NE(m_frame->entryWindow, nullptr);
    ExpectSound();
}

// The pattern characters must be taken literally: as a regular expression 李.* would match every
// name beginning with 李. The last argument names each case after its name field, so those names
// must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, EntryBadInput,
                         ::testing::Values(BadInputCase{"emptyText", L""},
                                           BadInputCase{"fatherNameWithPatternCharacters", L"李明，李(德*之子"},
                                           BadInputCase{"nameWithPatternCharacters", L"李.*，李德之子"},
                                           BadInputCase{"unknownFather", L"李明，李无名之子"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryWindowTest, PastedCharactersTheTextDoesNotAllowAreFilteredOut) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    const std::wstring pasted = L"李德#,李始祖长子#;业农";
    ASSERT_TRUE(SetClipboardText(pasted.c_str()));
    SetFocus(Rich());
    // A paste brings the whole text at once and not as WM_CHAR messages, so the filtering of
    // single keystrokes does not cover it.
    SendMessageW(Rich(), WM_PASTE, 0, 0);
    Pump(20);
    const std::wstring shown = RichText();

    EXPECT_EQ(shown, L"李德，李始祖长子；业农") << "# dropped, the ASCII marks made full-width";
    // Should the father search ask, the test says so instead of waiting.
    bool asked = false;
    // A modal dialog that nobody answers would hold the test for ever. The guard is expected to
    // stay unused, which is why asked is checked and not Done.
    DialogScript guard({{L"请选择正确的父辈", [&](HWND dialog) {
                             asked = true;
                             DialogScript::Press(dialog, IDCANCEL);
                         }}});
    Click(IDOK);
    EXPECT_FALSE(asked);
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0) << Utf8(shown);
    EXPECT_EQ(Column(de, L"sb_fuid"), 1);
    ExpectSound();
}

TEST_F(EntryWindowTest, AFatherDeletedInAnotherWindowWhileTheFormIsOpenIsNotLinked) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李明/");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    // The deletion goes straight to the database and not through the form, so the tree keeps an
    // item for a person who no longer has a row. The next check makes sure that this stale state
    // really exists.
    ASSERT_TRUE(DeletePerson(Context(), de, true, true)) << "deleted elsewhere; the form still shows him";
    ASSERT_NE(m_form->ItemOfPerson(de), nullptr);
    m_boxTexts.clear();
    const std::wstring before = Snapshot();

    // The form still shows 李德, but the father must be looked up in the database. Trusting the tree
    // would write a child whose sb_fuid points to no row.
    Enter(L"李明，李德之子");
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_FALSE(m_boxTexts.empty());

    // Deleting his stale node deletes nothing else.
    SelectPerson(de);
    Command(ID_EDIT_DELETE_RECORD);
    // The stale item still carries the id of the deleted person. The command must find that no
    // such row exists and leave the others alone, his father's included.
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_NE(m_frame->entryWindow, nullptr);
    ExpectSound();
}

TEST_F(EntryWindowTest, AFiveThousandCharacterTextIsWrittenWholeOrNotAtAll) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李明/");
    const std::wstring body(5000, L'业');
    Enter(L"李明，李德之子，" + body);
    const int ming = IdOf(L"李明");
    ASSERT_GT(ming, 0) << "the free text has no limit of its own";
    // The search is for all 5000 characters in one run, so a text cut anywhere, or split by an
    // inserted mark, fails.
    EXPECT_NE(Text(ming, L"sb_text").find(body), std::wstring::npos) << "the whole text, not a part";
    EXPECT_EQ(TreeParentOf(ming), IdOf(L"李德"));
    EXPECT_TRUE(m_boxTexts.empty());
    ExpectSound();
}

namespace {

int ComboSelectedData(HWND combo) {
    const int item = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives a negative value when nothing is selected. It is turned into -1 here and
    // never passed on as an item index.
    return item < 0 ? -1 : static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, item, 0));
}

// Selects by item data, here the lineage's id, since positions shift when a lineage is deleted.
// CB_SETCURSEL sends no notification, so CBN_SELENDOK follows by hand to make the form act as
// after a user's choice. If no item has the data, the selection stays and the notification is
// still sent.
void ChooseComboData(HWND dialog, int id, int data) {
    HWND combo = GetDlgItem(dialog, id);
    for (int i = 0, n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i)
        if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == data)
            SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

}  // namespace

TEST_F(EntryWindowTest, TheOldBookArrangementListsItsLineagesDeletesEmptyOnesAndFollowsTheTree) {
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 1, true);
    // An empty lineage of the old book beside the founder's.
    m_session.Reset();
    {
        KDatabase db;
        const KeyRecord* key = InstallationKey();
        ASSERT_TRUE(db.Open((m_data + L"\\李氏宗谱.ZPD").c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength));
        const int volume = db.QueryInt(L"SELECT bkid FROM [BOOKID] WHERE type=1 ORDER BY bkord LIMIT 1");
        ASSERT_TRUE(
            db.ExecF(L"INSERT INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord,sx_peoples) "
                     L"VALUES(2,0,-1,0,'王家世系',%d,2,0)",
                     volume));
        // The second connection is closed before the entry window opens the genealogy again, so
        // the form reads its lineages with the added row already in the file.
        db.Close();
    }
    OpenEntryWindow();
    ASSERT_EQ(m_form->TemplateId(), static_cast<UINT>(IDD_DATA_ENTRY_OLD_LINEAGES));
    HWND combo = Control(IDC_ENTRY_LINEAGE_COMBO);
    // The two items are the two lineages themselves. This form has no entry 自动 at index 0, unlike
    // the ordinary one, so index 1 is the added lineage.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboSelectedData(combo), 1) << "the newest person's lineage";
    EXPECT_EQ(m_form->SelectedLineage(), 1);
    EXPECT_EQ(m_form->EntryVolume(), 0) << "the lineage's volume counts once the user chooses";
    wchar_t label[100] = {};
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, L"卷一：王家世系");

    // The empty lineage can go; the founder's cannot be chosen for deletion.
    ChooseComboData(m_form->Hwnd(), IDC_ENTRY_LINEAGE_COMBO, 2);
    EXPECT_EQ(m_form->SelectedLineage(), 2);
    EXPECT_GT(m_form->EntryVolume(), 0);
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_ENTRY_DELETE_LINEAGE)));

    // The tree's founder belongs to lineage 1: 同步 chooses it again.
    SelectPerson(1);
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_ENTRY_SYNC_LINEAGE)));
    Click(IDC_ENTRY_SYNC_LINEAGE);
    // The combo box and the form's own idea of the lineage are checked separately, because the
    // selection is changed by the program here and not by a user's choice.
    EXPECT_EQ(ComboSelectedData(combo), 1);
    EXPECT_EQ(m_form->SelectedLineage(), 1);
    EXPECT_STREQ(KBalloonTip::Text(), L"已经同步到指定的世系！");
    KBalloonTip::Close();
    // Lineage 1 has the founder in it, so choosing it must disable the delete button that the
    // empty lineage 2 had enabled.
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_ENTRY_DELETE_LINEAGE)));

    ChooseComboData(m_form->Hwnd(), IDC_ENTRY_LINEAGE_COMBO, 2);
    AnswerBoxes(IDNO);
    Click(IDC_ENTRY_DELETE_LINEAGE);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_id=2"), 1) << "No keeps it";
    AnswerBoxes(IDYES);
    Click(IDC_ENTRY_DELETE_LINEAGE);
    // Both answers are counted because AnswerBoxes changes the reply but keeps the recorded texts:
    // one question answered No and one answered Yes.
    ASSERT_EQ(m_boxTexts.size(), 2u) << "asked each time";
    EXPECT_EQ(m_boxTexts[1], L"您确定要删除这个世系吗？");
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_id=2"), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    // After the deletion no lineage is selected, shown as -1 with volume 0, although one item is
    // left. The test therefore has to choose lineage 1 again before it enters a person.
    EXPECT_EQ(m_form->SelectedLineage(), -1);
    EXPECT_EQ(m_form->EntryVolume(), 0);

    // Entering in the founder's lineage writes it with the person.
    ChooseComboData(m_form->Hwnd(), IDC_ENTRY_LINEAGE_COMBO, 1);
    Enter(L"李德，李始祖长子");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    EXPECT_EQ(Column(de, L"sb_yxid"), 1);
    ExpectSound();
}

TEST_F(EntryWindowTest, TheRecordCommandsActOnTheSelectedPersonWhileTheTreeHasTheFocus) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    SelectPerson(de);
    EXPECT_EQ(m_window->SelectedPersonId(), de);
    bool edited = false;
    // The handler only notes that the editor opened and cancels it. The flag proves the opening,
    // and the snapshot proves that a cancelled edit changes nothing.
    DialogScript script({{L"修改资料", [&](HWND dialog) {
                              edited = true;
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    const std::wstring before = Snapshot();
    Command(ID_EDIT_MODIFY_RECORD);
    EXPECT_TRUE(edited) << "40008 opens the record editor on him";
    EXPECT_TRUE(Snapshot() == before);

    // 删除资料 asks (answered Yes) and removes him from the table and the tree.
    AnswerBoxes(IDYES);
    // The person is selected again because the editor had taken the focus, and the delete command
    // needs it back in the tree.
    SelectPerson(de);
    Command(ID_EDIT_DELETE_RECORD);
    // -1 means that no row has this name any more. The tree is checked separately below, since a
    // row can be gone while its item is still shown.
    EXPECT_EQ(IdOf(L"李德"), -1);
    EXPECT_EQ(m_form->ItemOfPerson(de), nullptr);
    ExpectSound();
}
