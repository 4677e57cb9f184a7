// 另立世系 among the old book's lineages (tblYuanXi), from the entry window's
// tree: a person below the start of his lineage becomes the first column of a
// new one under placeholder ancestors (dialog 295), or keeps his place; a
// person at the start may join another lineage of that start (dialog 1018).
#include "shell/tests/ui/EntryWindowFixture.h"

#include "framework/KBalloonTip.h"
#include "lineage/LineageResources.h"
#include "shell/LineageSplit.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

using testsupport::DialogScript;

namespace {

// Builds a family of five in one lineage and replaces the question for a new lineage's name with a
// fixed answer, so that a split runs without that dialog and the number of questions can be
// checked.
class OldBookSplitTest : public EntryWindowTest {
protected:
    void SetUp() override {
        EntryWindowTest::SetUp();
        // SplitLineageQuestion() gives access to a shared hook. The old one is kept because the
        // replacement captures this and must not stay installed after the test.
        m_question = SplitLineageQuestion();
        SplitLineageQuestion() = [this](LineageInfo& info) {
            ++m_questions;
            info.name = L"光公世系";
            // The apostrophe would break an SQL statement that had the note pasted in unescaped.
            info.note = L"另'立";
            return true;
        };
    }
    void TearDown() override {
        SplitLineageQuestion() = m_question;
        EntryWindowTest::TearDown();
    }

    // 李始祖 (generation 1) - 李德 - 李光 - 李兴, and 李仁 beside 李德, all in
    // the founder's old lineage 1, which starts at generation 1.
    void MakeFamily() {
        MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 1, true);
        OpenEntryWindow();
        // Each person is entered after the father whose text names him: 李德 and 李仁 come from the
        // founder's text, 李光 from 李德's and 李兴 from 李光's.
        Enter(L"李德，李始祖长子，生子一/李光/");
        Enter(L"李仁，李始祖次子");
        Enter(L"李光，李德之子，生子一/李兴/");
        Enter(L"李兴，李光之子");
        m_de = IdOf(L"李德");
        m_ren = IdOf(L"李仁");
        m_guang = IdOf(L"李光");
        m_xing = IdOf(L"李兴");
        // The tests expect 李兴 to move up together with 李光, which needs his record number to be the
        // higher one.
        ASSERT_GT(m_xing, m_guang);
        ASSERT_EQ(Column(m_guang, L"sb_yxid"), 1);
        // The start is written explicitly because the choice of dialog depends on it: 李光 of
        // generation 3 then stands two generations below the start.
        ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblYuanXi] SET sx_shi=1 WHERE sx_id=1"));
    }
    void SplitWhereThePersonStands();
    // A column name cannot be bound as an SQL parameter, so it is formatted into the statement.
    // The callers here pass fixed names.
    int Lineage(int id, const wchar_t* column) {
        return m_session.database.QueryIntF(L"SELECT %s FROM [tblYuanXi] WHERE sx_id=%d", column, id);
    }
    int LineageCount() { return m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi]"); }
    // The persons and the old book's lineages as one text.
    std::wstring OldBookSnapshot() {
        // Takes in all columns of the lineage rows in sx_id order, so equal tables give equal
        // text. A null becomes ∅ and so differs from an empty string.
        std::wstring all = Snapshot();
        KRecordset rows(&m_session.database);
        if (rows.Open(L"SELECT * FROM [tblYuanXi] ORDER BY sx_id"))
            for (; !rows.IsEOF(); rows.MoveNext())
                for (int i = 0; i < rows.GetColumnCount(); ++i) all += rows.GetText(i) ? rows.GetText(i) : L"∅";
        return all;
    }
    void Split(int personId) {
        SelectPerson(personId);
        Command(ID_EDIT_SPLIT_LINEAGE);
    }

    LineageInfoQuestion m_question;
    int m_questions = 0;
    int m_de = 0, m_ren = 0, m_guang = 0, m_xing = 0;
};

}  // namespace

TEST_F(OldBookSplitTest, TheFirstColumnOfANewLineageGetsPlaceholderAncestorsInThePrintOrdersFreedBeforeHim) {
    MakeFamily();
    // Read before the split, because afterwards this record number belongs to a placeholder and
    // the head count has changed.
    const int printOrder = Column(m_guang, L"sb_prnord");
    const int people = Lineage(1, L"sx_peoples");
    bool firstChosenAtFirst = false;
    DialogScript placement({{L"另立世系", [&](HWND dialog) {
                                 firstChosenAtFirst = IsDlgButtonChecked(dialog, IDC_SPLIT_FIRST) == BST_CHECKED;
                                 testsupport::SaveWindowScreenshot(dialog, L"split-placement");
                                 DialogScript::Press(dialog, IDOK);
                             }}});
    Split(m_guang);
    ASSERT_TRUE(placement.Done()) << "two generations below the start: dialog 295 asks";
    EXPECT_TRUE(firstChosenAtFirst);
    EXPECT_EQ(m_questions, 1);
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), L"世系另立成功！");

    // The lineage just added has the highest sx_id.
    const int lineage = m_session.database.QueryInt(L"SELECT MAX(sx_id) FROM [tblYuanXi]");
    EXPECT_EQ(Lineage(lineage, L"sx_shi"), 1);
    EXPECT_EQ(Lineage(lineage, L"sx_zhi"), m_guang) << "the first placeholder is the first column";
    EXPECT_EQ(Lineage(lineage, L"sx_peoples"), 4) << "two placeholders, 李光 and 李兴";
    // The old lineage loses 李光 and 李兴 but not the placeholders, which never belonged to it. The
    // new one therefore has 4 while the old one drops by 2.
    EXPECT_EQ(Lineage(1, L"sx_peoples"), people - 2);
    // The doubled quote in the SQL stands for one apostrophe, so the note must have been stored
    // exactly as the question returned it.
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_memo='另''立' AND "
                                           L"sx_name='光公世系' AND sx_id=%d",
                                           lineage),
              1);
    // The placeholders hold the freed numbers and print orders, one generation each.
    const int guang = m_guang + 2, xing = m_xing + 2;
    // Two placeholders push the later numbers up by 2. If 李光 were 4 and 李兴 5, the placeholders
    // would take 4 and 5, and the two persons would become 6 and 7.
    for (int i = 0; i < 2; ++i) {
        const int placeholder = m_guang + i;
        EXPECT_EQ(Column(placeholder, L"sb_shi"), 1 + i);
        // The first placeholder has no father, marked by -1. The second is the son of the first,
        // which now holds 李光's old number.
        EXPECT_EQ(Column(placeholder, L"sb_fuid"), i == 0 ? -1 : m_guang);
        EXPECT_EQ(Column(placeholder, L"sb_prnord"), printOrder + i);
        EXPECT_EQ(Column(placeholder, L"sb_yxid"), lineage);
        EXPECT_EQ(Column(placeholder, L"sb_children"), 1);
    }
    EXPECT_EQ(Text(guang, L"sb_min"), L"李光");
    // His father is now the second placeholder, at the old number plus 1, and no longer 李德.
    EXPECT_EQ(Column(guang, L"sb_fuid"), m_guang + 1);
    EXPECT_EQ(Column(guang, L"sb_prnord"), printOrder + 2);
    EXPECT_EQ(Column(xing, L"sb_fuid"), guang);
    for (int id : {guang, xing}) {
        EXPECT_EQ(Column(id, L"sb_yxid"), lineage);
        EXPECT_EQ(Column(id, L"sb_shizu"), lineage);
    }
    EXPECT_EQ(Column(m_de, L"sb_children"), 0) << "李德 lost his son to the placeholder";
    // The entry form's lineage list holds the new lineage.
    HWND combo = Control(IDC_ENTRY_LINEAGE_COMBO);
    bool listed = false;
    // The combo box keeps the lineage's id as item data, so the entry is found by id and not by
    // its displayed text.
    for (int i = 0, n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i)
        listed = listed || static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == lineage;
    EXPECT_TRUE(listed);
    // The entry tree follows the moved numbers.
    EXPECT_EQ(m_form->SelectedPersonId(), guang);
    EXPECT_EQ(PersonOf(m_form->ItemOfPerson(xing)), xing);
}

TEST_F(OldBookSplitTest, CancellingThePlacementLeavesEverythingAsItWas) {
    MakeFamily();
    // Taken after the family is complete and before the command, so any row written ahead of the
    // cancelled dialog would show as a difference.
    const std::wstring before = OldBookSnapshot();
    DialogScript cancel({{L"另立世系", [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
    Split(m_guang);
    ASSERT_TRUE(cancel.Done());
    EXPECT_TRUE(OldBookSnapshot() == before);
    EXPECT_EQ(m_form->SelectedPersonId(), m_guang);
    ExpectSound();
}

TEST_F(OldBookSplitTest, KeepingThePlaceMakesANewLineageAtHisOwnGeneration) {
    MakeFamily();
    const int lineages = LineageCount();
    DialogScript keep({{L"另立世系", [](HWND dialog) {
                            // Checks the second button and clears the first without sending a
                            // click, so the dialog has to read the choice when OK is pressed.
                            CheckRadioButton(dialog, IDC_SPLIT_FIRST, IDC_SPLIT_OTHER, IDC_SPLIT_OTHER);
                            DialogScript::Press(dialog, IDOK);
                        }}});
    Split(m_guang);
    ASSERT_TRUE(keep.Done());
    ASSERT_EQ(LineageCount(), lineages + 1);
    const int lineage = m_session.database.QueryInt(L"SELECT MAX(sx_id) FROM [tblYuanXi]");
    // Keeping his place means that the lineage starts at 李光's own generation 3, with him as first
    // column and 李兴 as its second member.
    EXPECT_EQ(Lineage(lineage, L"sx_shi"), 3);
    EXPECT_EQ(Lineage(lineage, L"sx_zhi"), m_guang);
    EXPECT_EQ(Lineage(lineage, L"sx_peoples"), 2);
    EXPECT_EQ(IdOf(L"李光"), m_guang) << "no record number moved";
    // The link to the father survives across lineages: 李光 is in the new one while 李德 stays in
    // lineage 1.
    EXPECT_EQ(Column(m_guang, L"sb_fuid"), m_de);
    EXPECT_EQ(Column(m_xing, L"sb_yxid"), lineage);
    EXPECT_EQ(Column(m_de, L"sb_yxid"), 1);
    ExpectSound();
}

// A lineage without a start generation (sx_shi 0, as the professional work
// mode adds them) starts where the person stands: no placeholders, dialog
// 1018 asks, and a new lineage begins at his generation.
TEST_F(OldBookSplitTest, ALineageWithoutAStartGenerationStartsWhereThePersonStands) {
    MakeFamily();
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblYuanXi] SET sx_shi=0 WHERE sx_id=1"));
    SplitWhereThePersonStands();
}

// A stored start below the person (generation 5 for 李光 of generation 3) is
// no start either: the split goes on as above instead of stopping without a word.
TEST_F(OldBookSplitTest, AStoredStartBelowThePersonStartsWhereThePersonStands) {
    MakeFamily();
    // 5 lies beyond 李光's generation 3, so counting generations from the start down to him would
    // give a negative number of placeholders.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblYuanXi] SET sx_shi=5 WHERE sx_id=1"));
    SplitWhereThePersonStands();
}

// Shared by the two tests above, which first build the family and spoil the stored start. OK is
// pressed on the dialog's default choice, which must create a new lineage without adding persons.
void OldBookSplitTest::SplitWhereThePersonStands() {
    const int persons = PersonCount();
    DialogScript target({{L"另立世系的去向", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
    Split(m_guang);
    ASSERT_TRUE(target.Done());
    // A new lineage needs a name, so the question comes up once; joining an existing lineage does
    // not ask it.
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(PersonCount(), persons) << "no placeholder";
    const int lineage = m_session.database.QueryInt(L"SELECT MAX(sx_id) FROM [tblYuanXi]");
    EXPECT_EQ(Lineage(lineage, L"sx_shi"), 3);
    EXPECT_EQ(Lineage(lineage, L"sx_zhi"), m_guang);
    EXPECT_EQ(Column(m_guang, L"sb_yxid"), lineage);
    ExpectSound();
}

// 李德 stands first in an old lineage that starts at generation 2; a second
// lineage of that start holds 李仁. 转入到另一个世系 moves 李德's line there and
// writes no lineage row; OK without a chosen lineage only shows a balloon.
TEST_F(OldBookSplitTest, APersonAtTheStartJoinsAnotherLineageOfThatStart) {
    MakeFamily();
    // The two added lineages go into the same volume as the founder's.
    const int volume = Lineage(1, L"sx_book");
    for (const wchar_t* name : {L"德公支", L"仁公支"}) {
        // Both rows start at generation 2 and have no members yet. The print order is the highest
        // one plus 1, and IFNULL makes that 1 if the table is empty.
        BoundQuery insert(m_session.database,
                          L"INSERT INTO [tblYuanXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord,sx_peoples) "
                          L"VALUES(2,-1,0,?1,?2,(SELECT IFNULL(MAX(sx_prnord),0)+1 FROM [tblYuanXi]),0)");
        insert.Bind(1, name).Bind(2, volume);
        ASSERT_TRUE(insert.Run());
    }
    const int deLineage = m_session.database.QueryInt(L"SELECT sx_id FROM [tblYuanXi] WHERE sx_name='德公支'");
    const int renLineage = m_session.database.QueryInt(L"SELECT sx_id FROM [tblYuanXi] WHERE sx_name='仁公支'");
    // Membership is recorded in both sb_yxid and sb_shizu, so the two columns are set together.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_yxid=%d,sb_shizu=%d WHERE sb_id IN (%d,%d,%d)",
                                         deLineage, deLineage, m_de, m_guang, m_xing));
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_yxid=%d,sb_shizu=%d WHERE sb_id=%d", renLineage,
                                         renLineage, m_ren));
    // The stored head counts are brought into line with the moved rows: 3 for 李德's line, 1 for 李仁
    // and 1 for the founder make the 5 persons.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=3 WHERE sx_id=%d", deLineage));
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=1 WHERE sx_id=%d", renLineage));
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=1 WHERE sx_id=1"));  // the founder
    // Checks the hand-made state first, so that a failure of the same check at the end points to
    // the split.
    ExpectSound();
    const int lineages = LineageCount();

    int offered = 0;
    bool disabledAtFirst = false;
    std::wstring balloon, members, shown;
    DialogScript target({{L"另立世系的去向", [&](HWND dialog) {
                              HWND combo = GetDlgItem(dialog, IDC_SPLIT_LINEAGES);
                              offered = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                              // Both lists must be disabled while the first choice, a new lineage,
                              // is still selected.
                              disabledAtFirst =
                                  !IsWindowEnabled(combo) && !IsWindowEnabled(GetDlgItem(dialog, IDC_SPLIT_MEMBERS));
                              CheckRadioButton(dialog, IDC_SPLIT_FIRST, IDC_SPLIT_OTHER, IDC_SPLIT_OTHER);
                              // CheckRadioButton sends no click to the dialog, so the notification
                              // that enables the lists is sent by hand.
                              SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPLIT_OTHER, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SPLIT_OTHER)));
                              // No lineage has been chosen yet. The dialog must answer with the
                              // balloon and stay open, as the rest of this step works on it.
                              DialogScript::Press(dialog, IDOK);
                              balloon = KBalloonTip::Text() ? KBalloonTip::Text() : L"";
                              KBalloonTip::Close();
                              // The target is found by its id in the item data, so the test does
                              // not depend on the order of the list.
                              for (int i = 0; i < offered; ++i)
                                  if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == renLineage)
                                      SendMessageW(combo, CB_SETCURSEL, i, 0);
                              // CB_SETCURSEL does not notify the parent. Without this message the
                              // dialog would not learn of the choice and could not fill the member
                              // list.
                              SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPLIT_LINEAGES, CBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(combo));
                              HWND list = GetDlgItem(dialog, IDC_SPLIT_MEMBERS);
                              wchar_t text[300] = {};
                              for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
                                  SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                                  members += text;
                              }
                              SendMessageW(list, LB_SETCURSEL, 0, 0);
                              // As with the combo box, a selection set by message is not reported,
                              // and the person's text is expected to follow this notification.
                              SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPLIT_MEMBERS, LBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(list));
                              GetDlgItemTextW(dialog, IDC_SPLIT_TEXT, text, 300);
                              shown = text;
                              testsupport::SaveWindowScreenshot(dialog, L"split-target");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Split(m_de);
    ASSERT_TRUE(target.Done()) << "at the start of his lineage: dialog 1018 asks";
    EXPECT_TRUE(disabledAtFirst);
    // 李德's own lineage is among the two; the founder's is left out because it starts at generation
    // 1.
    EXPECT_EQ(offered, 2) << "the two lineages that start at generation 2";
    EXPECT_EQ(balloon, L"请选择要转入到的世系！");
    EXPECT_EQ(members, L"李仁");
    // rfind with position 0 can match only at the beginning, so this tests that the text starts
    // with the person's name.
    EXPECT_EQ(shown.rfind(L"【李仁】", 0), 0u) << Utf8(shown);
    EXPECT_EQ(m_questions, 0) << "joining asks no name";
    EXPECT_EQ(LineageCount(), lineages) << "no lineage row written";
    for (int id : {m_de, m_guang, m_xing}) {
        EXPECT_EQ(Column(id, L"sb_yxid"), renLineage);
        EXPECT_EQ(Column(id, L"sb_shizu"), renLineage);
    }
    // 李仁 and the three who join him make 1 + 3 = 4. The lineage they left keeps its row with a
    // count of 0.
    EXPECT_EQ(Lineage(renLineage, L"sx_peoples"), 4);
    EXPECT_EQ(Lineage(deLineage, L"sx_peoples"), 0);
    EXPECT_EQ(Column(m_de, L"sb_fuid"), 1) << "he keeps his father";
    ExpectSound();
}
