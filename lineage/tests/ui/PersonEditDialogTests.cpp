// The record editor on a genealogy of four: 王始祖 with his sons 王德 and
// 王仁, and 王德's son 王明. Each test drives the real dialog and reads the
// rows afterwards.
#include "lineage/PersonEditDialog.h"

#include "entry/EntryResources.h"
#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "framework/KTransaction.h"
#include "lineage/LineageResources.h"
#include "lineage/RecordEditing.h"
#include "lineage/tests/ui/EditorTestSupport.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "textengine/LifeDates.h"
#include "textengine/ParseErrors.h"

#include <functional>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Runs the record editor against a small family in the database and checks what a save, a refusal
// or a cancel leaves in the rows. Most tests call Edit with a person's id and a handler; the
// handler changes boxes and presses a button while the dialog is open, and the test reads the
// columns once Edit has returned. A name is stored in several rows, in the person's own, in the
// father's list of sons and in the children's father field, so many tests check relatives as well.
// The handler has to close the dialog, also after a refused save, and message boxes are read from
// the recorded list.
std::wstring ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// Changes the first occurrence only. If the part is missing, the ASSERT leaves just this function:
// the test is marked as failed, but the caller goes on with the text unchanged.
void ReplaceIn(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    const size_t at = text.find(what);
    ASSERT_NE(at, std::wstring::npos) << "the text holds the part the test changes";
    text.replace(at, what.size(), with);
}

// The founder is row 1 and is not inserted here; the tests address him by that number and the
// other three by the ids kept below.
class PersonEditorTest : public EditorGenealogy {
protected:
    void SetUp() override {
        EditorGenealogy::SetUp();
        // Fathers go in before their sons. 王德's text already lists 王明, who gets his own row two
        // lines on.
        m_de = Insert(L"王德，王始祖长子，生子一/王明/");
        m_ren = Insert(L"王仁，王始祖次子");
        m_ming = Insert(L"王明，王德长子");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // three ids unchecked.
        ASSERT_GT(m_de, 0);
        ASSERT_GT(m_ren, 0);
        ASSERT_GT(m_ming, 0);
    }

    // Changes the genealogy text of the editor: what becomes with.
    static void ChangeText(HWND dialog, const std::wstring& what, const std::wstring& with) {
        // Starts from what the box shows, so the part to replace must be written as the editor
        // displays it, with the children's names spelled out.
        std::wstring text = ItemText(dialog, IDC_EDIT_TEXT);
        ReplaceIn(text, what, with);
        SetDlgItemTextW(dialog, IDC_EDIT_TEXT, text.c_str());
    }

    // Presses OK, expects the dialog to stay open, then cancels.
    static bool RefusedThenCancelled(HWND dialog) {
        DialogScript::Press(dialog, IDOK);
        // An accepted save may have destroyed the window already, so the handle is tested before
        // its visibility.
        const bool open = IsWindow(dialog) && IsWindowVisible(dialog);
        // Without this the refused dialog would stay open and Edit would not return.
        if (open) DialogScript::Press(dialog, IDCANCEL);
        return open;
    }

    std::vector<std::wstring> Messages() const { return m_messages; }
    int m_de = -1, m_ren = -1, m_ming = -1;
};

}  // namespace

TEST_F(PersonEditorTest, ShowsTheStoredFieldsAndSavesNothingOnCancel) {
    std::wstring name, father, text;
    const int result = Edit(m_de, [&](HWND dialog) {
        name = ItemText(dialog, IDC_EDIT_NAME);
        father = ItemText(dialog, IDC_EDIT_FATHER);
        text = ItemText(dialog, IDC_EDIT_TEXT);
        testsupport::SaveWindowScreenshot(dialog, L"person-edit-dialog");
        // A changed box makes the cancel meaningful: the row must still say 王德 although the dialog
        // held 王义.
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王义");
        DialogScript::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(name, L"王德");
    // The normal template words the relation out; the family-tree template tested further down
    // shows the stored sb_fu as it is.
    EXPECT_EQ(father, L"王始祖长子");
    EXPECT_NE(text.find(L"王明"), std::wstring::npos) << "the children's clause is shown expanded";
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王德");
}

TEST_F(PersonEditorTest, RenamingASonInTheFathersTextRenamesHisRowAndHisChildrensFather) {
    const int result = Edit(1, [&](HWND dialog) {
        ChangeText(dialog, L"王德", L"王义");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(Messages().empty());
    // The list of sons is kept with a slash before, between and after the names.
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王义/王仁/");
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王义");
    // The change starts in the founder's text and must reach two generations down, as 王明's row
    // repeats his father's name.
    EXPECT_EQ(Text(m_ming, L"sb_fu"), L"王义");
    EXPECT_EQ(Text(m_ren, L"sb_min"), L"王仁") << "the other son keeps his name";
    // sb_bei is the son's rank; a rename in place leaves the ranks 1 and 2 alone.
    EXPECT_EQ(Column(m_de, L"sb_bei"), 1);
    EXPECT_EQ(Column(m_ren, L"sb_bei"), 2);
    ExpectSound();
}

TEST_F(PersonEditorTest, RenamingThePersonCarriesTheNameToFatherChildrenAndLineages) {
    // Gives lineage 1 the person's id and a name that contains his, so the rename has a lineage to
    // reach.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiXi] SET sx_name='王德世系', sx_yi=%d WHERE sx_id=1", m_de));
    const int result = Edit(m_de, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王义");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王义");
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王义/王仁/");
    EXPECT_EQ(Text(m_ming, L"sb_fu"), L"王义");
    BoundQuery lineage(m_db, L"SELECT sx_name FROM [tblShiXi] WHERE sx_id=1");
    ASSERT_TRUE(lineage.Next());
    // Only the person's name inside the lineage's name is exchanged; the 世系 after it stays.
    EXPECT_EQ(lineage.Text(0), L"王义世系");
    ExpectSound();
}

TEST_F(PersonEditorTest, ReorderingTwoSonsSwapsTheirCodesAndPrintOrdersAndRenamesNothing) {
    // Read before the edit, because the save renumbers both sons.
    const int deOrder = Column(m_de, L"sb_prnord"), renOrder = Column(m_ren, L"sb_prnord");
    const int result = Edit(1, [&](HWND dialog) {
        ChangeText(dialog, L"王德/王仁", L"王仁/王德");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王仁/王德/");
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王德");
    EXPECT_EQ(Text(m_ren, L"sb_min"), L"王仁");
    EXPECT_EQ(Column(m_de, L"sb_bei"), 2);
    EXPECT_EQ(Column(m_ren, L"sb_bei"), 1);
    EXPECT_LT(Column(m_ren, L"sb_prnord"), Column(m_de, L"sb_prnord")) << "王仁 now comes first";
    // 王仁 takes over the number 王德 had. If that was 2, 王仁 now has 2 and 王德 a higher one, with 王明
    // directly behind him.
    EXPECT_EQ(Column(m_ren, L"sb_prnord"), deOrder);
    // Compares the two old numbers: 王德 did come first, so the order seen above is the work of this
    // save.
    EXPECT_GT(renOrder, deOrder);
    EXPECT_EQ(Column(m_ming, L"sb_prnord"), Column(m_de, L"sb_prnord") + 1) << "王明 moved with his father";
    ExpectSound();
}

namespace {

// One forbidden change of the founder's text: the part to replace, its replacement and the message
// expected. The name becomes part of the test's name, so it must be unique and made of ASCII
// letters, digits or underscores.
struct RefusedListCase {
    const char* name;
    const wchar_t* what;
    const wchar_t* with;
    const wchar_t* message;
};

// Adds the parameter to the ordinary fixture, so each case starts with the same four persons in a
// fresh SetUp.
class PersonEditorRefusesListChange : public PersonEditorTest, public ::testing::WithParamInterface<RefusedListCase> {};

}  // namespace

TEST_P(PersonEditorRefusesListChange, WithItsMessageAndWritesNothing) {
    const RefusedListCase& c = GetParam();
    // The text and the list of sons are joined, so one comparison afterwards covers both columns.
    const std::wstring before = Text(1, L"sb_text") + Text(1, L"sb_zi1");
    bool stayed = false;
    const int result = Edit(1, [&](HWND dialog) {
        ChangeText(dialog, c.what, c.with);
        stayed = RefusedThenCancelled(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stayed) << "a refused save keeps the editor open";
    // An ASSERT, because the next line reads element 0; it also rules out a second message for the
    // same refusal.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(Text(1, L"sb_text") + Text(1, L"sb_zi1"), before);
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王德");
    EXPECT_EQ(Text(m_ren, L"sb_min"), L"王仁");
}

// The first case drops 王德, who has a row of his own. The second changes both names of the list in
// one go. The third has three names instead of two, yet 王仁 is gone and two are new, so it is
// neither a plain addition nor a plain removal or rename.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonEditorRefusesListChange,
    ::testing::Values(RefusedListCase{"removeSonWithRecord", L"生子二/王德/王仁/", L"生子一/王仁/",
                                      kChildBoundToRecordMessage},
                      RefusedListCase{"renameTwoAtOnce", L"王德/王仁", L"王义/王礼", kOneChildAtATimeMessage},
                      RefusedListCase{"addAndRemoveAtOnce", L"生子二/王德/王仁/", L"生子三/王德/王礼/王智/",
                                      kAddRemoveOrRenameMessage}),
    [](const ::testing::TestParamInfo<RefusedListCase>& info) { return std::string(info.param.name); });

TEST_F(PersonEditorTest, AddingASonWithoutRecordIsAccepted) {
    const int result = Edit(1, [&](HWND dialog) {
        // The number word changes from 二 to 三 along with the names, so the clause stays
        // consistent. 王礼 has no row, and only the founder's list is checked for him.
        ChangeText(dialog, L"生子二/王德/王仁/", L"生子三/王德/王仁/王礼/");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王德/王仁/王礼/");
    ExpectSound();
}

TEST_F(PersonEditorTest, TextThatNoLongerParsesShowsItsErrorAndLeavesEverythingAsItWas) {
    // The name box changes too: the rename of the father's list and of the
    // children runs first and must be undone with the rest.
    KString broken(L"生子/王明/");
    PersonRecord probe;
    GenealogyTextEngine engine;
    // The same text goes through the parser first to get its error code, so the expected message
    // follows the parser and is not spelled out here. The clause lacks the number of sons.
    ASSERT_FALSE(engine.ParseRemainder(broken, &probe));
    const std::wstring expected = ParseErrorText(engine.GetErrorCode());
    bool stayed = false;
    const int result = Edit(m_de, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王义");
        SetDlgItemTextW(dialog, IDC_EDIT_TEXT, L"生子/王明/");
        stayed = RefusedThenCancelled(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], expected);
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王德");
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王德/王仁/");
    // 王明's row would say 王义 if the rename of the children had been kept.
    EXPECT_EQ(Text(m_ming, L"sb_fu"), L"王德");
    ExpectSound();
}

TEST_F(PersonEditorTest, AFailedSaveInsideACallersTransactionUndoesOnlyItsOwnPart) {
    // Stays open while the editor saves on the same database, so the editor's own unit of work
    // runs inside this one.
    KTransaction outer(m_db);
    ASSERT_TRUE(outer.IsOpen());
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_memo='外' WHERE sb_id=%d", m_ren));
    const int result = Edit(m_de, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王义");
        SetDlgItemTextW(dialog, IDC_EDIT_TEXT, L"生子/王明/");
        // The result is not needed here: an accepted save would make Edit return IDOK and fail the
        // check below.
        RefusedThenCancelled(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Text(m_de, L"sb_min"), L"王德") << "the rename is undone inside the open transaction";
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王德/王仁/");
    EXPECT_EQ(Text(m_ming, L"sb_fu"), L"王德");
    EXPECT_EQ(Text(m_ren, L"sb_memo"), L"外") << "the caller's own work stays";
    // The failed inner part must leave the outer transaction usable, so that it can still be
    // committed.
    EXPECT_TRUE(outer.Commit());
}

TEST_F(PersonEditorTest, APersonDeletedMeanwhileIsNotWrittenAndTheFatherStaysAsHeWas) {
    bool stayed = false;
    const int result = Edit(m_ren, [&](HWND dialog) {
        // Another window deletes the person while the editor is open.
        ASSERT_TRUE(m_db.ExecF(L"DELETE FROM [tblShiBiao] WHERE sb_id=%d", m_ren));
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王礼");
        // The editor still holds the person it loaded; only the save can notice that the row is
        // gone.
        stayed = RefusedThenCancelled(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], kDatabaseUpdateFailedMessage);
    // The row was deleted directly in the table, so the father's list still names 王仁; the point is
    // that 王礼 is not in it.
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王德/王仁/") << "no rename reached the father";
    // Four persons less the deleted one; a save that inserted him again would give 4.
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), 3);
}

TEST_F(PersonEditorTest, AMissingPersonIsNotEdited) {
    PersonEditDialog dialog(m_context);
    // No script is set up, so no editor may open here. 0 differs from both IDOK (1) and IDCANCEL
    // (2).
    EXPECT_EQ(dialog.Run(999), 0);
    EXPECT_EQ(EditPersonRecord(m_context, -1, nullptr, nullptr, false), 0);
}

namespace {

// What is typed into the name box, and what must then stand in sb_min and in sb_pname.
struct SecondNameCase {
    const char* name;
    const wchar_t* typed;
    const wchar_t* storedName;
    const wchar_t* secondName;
};

class PersonEditorSecondName : public PersonEditorTest, public ::testing::WithParamInterface<SecondNameCase> {};

}  // namespace

TEST_P(PersonEditorSecondName, IsSplitOffTheName) {
    const SecondNameCase& c = GetParam();
    // An old second name is stored first; otherwise the case that empties it and the one that
    // keeps it would prove nothing.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_pname='旧' WHERE sb_id=%d", m_ming));
    const int result = Edit(m_ming, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, c.typed);
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Text(m_ming, L"sb_min"), c.storedName);
    EXPECT_EQ(Text(m_ming, L"sb_pname"), c.secondName);
}

// Both kinds of bracket split the name. Without the closing one, 王明（子明 must still give 子明 whole,
// not 子 with its last character cut off as if it were the bracket. With no bracket at all the
// stored 旧 is emptied, while typing it again in brackets keeps it.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonEditorSecondName,
    ::testing::Values(SecondNameCase{"asciiBrackets", L"王明(子明)", L"王明", L"子明"},
                      SecondNameCase{"fullWidthBrackets", L"王明（子明）", L"王明", L"子明"},
                      SecondNameCase{"unclosedKeepsLastCharacter", L"王明（子明", L"王明", L"子明"},
                      SecondNameCase{"noBracketEmptiesIt", L"王明", L"王明", L""},
                      SecondNameCase{"unchangedKeepsIt", L"王明(旧)", L"王明", L"旧"}),
    [](const ::testing::TestParamInfo<SecondNameCase>& info) { return std::string(info.param.name); });

TEST_F(PersonEditorTest, AnEmptyNameIsRefusedWithABalloon) {
    std::wstring balloon;
    const int result = Edit(m_ming, [&](HWND dialog) {
        // The box holds a single backslash, not nothing; it has to count as no name just the same.
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"\\");
        DialogScript::Press(dialog, IDOK);
        // Taken before the balloon is closed and the dialog cancelled, as its text is read from
        // the balloon on show.
        balloon = KBalloonTip::Text();
        KBalloonTip::Close();
        DialogScript::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(balloon, L"请输入谱名！");
}

TEST_F(PersonEditorTest, ANewBirthYearIsStoredWithItsDateAndTheSiblingOrderIsCleared) {
    // A rank as number and as word, both of which the new birth year has to clear.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_hangxu=3, sb_hangwen='三' WHERE sb_id=%d", m_ming));
    PersonRecord saved;
    HWND box = nullptr;
    int result = 0;
    {
        DialogScript script({{L"修改资料", [&](HWND dialog) {
                                  SetDlgItemTextW(dialog, IDC_EDIT_TEXT, L"生于嘉庆五年");
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        box = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
        // Called directly and not through Edit, because this test also looks at the record handed
        // back and at the window that receives the composed text.
        result = EditPersonRecord(m_context, m_ming, box, &saved, false);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Text(m_ming, L"sb_text"), L"生于嘉庆五年");
    EXPECT_EQ(static_cast<PackedDate>(Column(m_ming, L"sb_shixu")), ParseDatePhrase(L"生于嘉庆五年"));
    // Two zeros would satisfy the comparison above, so a date that was not understood is ruled out
    // here.
    EXPECT_NE(Column(m_ming, L"sb_shixu"), 0);
    EXPECT_EQ(Column(m_ming, L"sb_hangxu"), 0);
    EXPECT_EQ(Text(m_ming, L"sb_hangwen"), L"");
    EXPECT_TRUE(saved.sb_text == L"生于嘉庆五年");
    const std::wstring shown = WindowText(box);
    // rfind with position 0 looks at the very start only, so this means "begins with".
    EXPECT_EQ(shown.rfind(L"【王明】", 0), 0u) << "the box starts with the name";
    EXPECT_NE(shown.find(L"嘉庆五年"), std::wstring::npos);
    DestroyWindow(box);
}

TEST_F(PersonEditorTest, ShowPersonTextComposesThePersonOrClearsTheWindow) {
    // Starts with a text of its own, so the window has something that must be replaced.
    HWND box = CreateWindowExW(0, L"EDIT", L"old", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    ShowPersonText(m_context, m_de, box, true);
    const std::wstring shown = WindowText(box);
    EXPECT_EQ(shown.rfind(L"【王德】", 0), 0u);
    EXPECT_NE(shown.find(L"王明"), std::wstring::npos);
    // No person has the id 999; the text of 王德 shown just before must go and not stay as if it
    // belonged to this id.
    ShowPersonText(m_context, 999, box, true);
    EXPECT_EQ(WindowText(box), L"");
    DestroyWindow(box);
}

TEST_F(PersonEditorTest, PhotosOfAGenealogyWithoutDecoderAreKeptByteForByte) {
    // No image maker is installed here: the stored bytes cannot be shown, and
    // an edit of another field must not lose them.
    const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5};
    StorePhoto(m_ming, L"sb_photo1", bytes, sizeof bytes);
    // Each starts as the opposite of what is expected, so the handler must have run for the checks
    // to pass.
    bool uploadEnabled = false, deleteEnabled = false, keepEnabled = true;
    const int result = Edit(m_ming, [&](HWND dialog) {
        uploadEnabled = ItemEnabled(dialog, IDC_EDIT_PHOTO1_UPLOAD);
        deleteEnabled = ItemEnabled(dialog, IDC_EDIT_PHOTO1_DELETE);
        keepEnabled = ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE);
        // Changing the memo makes OK a real save, which writes the row while the photo was not
        // touched.
        SetDlgItemTextW(dialog, IDC_EDIT_MEMO, L"附记");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(uploadEnabled);
    EXPECT_TRUE(deleteEnabled);
    EXPECT_FALSE(keepEnabled);
    EXPECT_EQ(Text(m_ming, L"sb_memo"), L"附记");
    // hex() turns the blob into text, two digits a byte: the nine bytes come back as 18 digits,
    // and a lost or changed one shows.
    BoundQuery photo(m_db, L"SELECT hex(sb_photo1) FROM [tblShiBiao] WHERE sb_id=%d", m_ming);
    ASSERT_TRUE(photo.Next());
    EXPECT_EQ(photo.Text(0), L"FFD8FFE00102030405");
}

TEST_F(PersonEditorTest, InTheFamilyTreeModeTemplate284SavesTheBoxesWithoutCarryingOver) {
    // Set before the editor opens, as the mode decides which template it is built from.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [config] SET [workmode]=1"));
    std::wstring father;
    bool hasHangBox = true;
    const int result = Edit(m_ren, [&](HWND dialog) {
        father = ItemText(dialog, IDC_EDIT_FATHER);
        // GetDlgItem gives null for a control the template does not have.
        hasHangBox = GetDlgItem(dialog, IDC_EDIT_HANGJI) != nullptr;
        SetDlgItemTextW(dialog, IDC_EDIT_NAME, L"王礼（子恭）");
        SetDlgItemTextW(dialog, IDC_EDIT_FATHER, L"王始祖三子");
        SetDlgItemTextW(dialog, IDC_EDIT_TEXT, L"生于嘉庆五年");
        SetDlgItemTextW(dialog, IDC_EDIT_ZHIXIA, L"支下");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(hasHangBox) << "template 284 has no name fields";
    EXPECT_EQ(father, L"王始Z") << "the raw sb_fu, marker and all";
    EXPECT_EQ(Text(m_ren, L"sb_min"), L"王礼");
    EXPECT_EQ(Text(m_ren, L"sb_pname"), L"子恭");
    EXPECT_EQ(Text(m_ren, L"sb_fu"), L"王始祖三子");
    // The rank comes from the typed 王始祖三子: 三 gives 3, where he was the second son before. sb_fu
    // keeps the phrase whole.
    EXPECT_EQ(Column(m_ren, L"sb_bei"), 3);
    EXPECT_EQ(Text(m_ren, L"sb_text"), L"生于嘉庆五年");
    EXPECT_EQ(Text(m_ren, L"sb_zhixia"), L"支下");
    EXPECT_NE(Column(m_ren, L"sb_shixu"), 0);
    EXPECT_EQ(Text(1, L"sb_zi1"), L"/王德/王仁/") << "no rename is carried over in this mode";
}

namespace {

// The visible controls of the dialog whose rectangles meet, as "id/id" pairs.
std::vector<std::wstring> OverlappingControls(HWND dialog) {
    std::vector<std::pair<int, RECT>> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A hidden control covers nothing, so it is left out; a test that needs a control to be
        // there must ask for it separately.
        if (!IsWindowVisible(child)) continue;
        RECT r;
        // Screen coordinates for every control, so the rectangles can be compared with each other.
        GetWindowRect(child, &r);
        controls.push_back({GetDlgCtrlID(child), r});
    }
    std::vector<std::wstring> overlaps;
    // Starting b after a takes each pair once and no control with itself: three controls give 0/1,
    // 0/2 and 1/2.
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b) {
            RECT both;
            // Rectangles that only touch do not count: one ending at x 10 and another starting at
            // 10 have no area in common.
            if (IntersectRect(&both, &controls[a].second, &controls[b].second))
                overlaps.push_back(std::to_wstring(controls[a].first) + L"/" + std::to_wstring(controls[b].first));
        }
    return overlaps;
}

}  // namespace

// Both templates of the record editor, 119 and the family-tree mode's 284,
// lay every control where nothing covers it: the photo slots' buttons and
// their 保留位置 boxes stay reachable beside the text box.
TEST_F(PersonEditorTest, EveryControlOfBothTemplatesIsReachable) {
    // Mode 0 opens template 119 and mode 1 template 284.
    for (int workMode : {0, 1}) {
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [config] SET [workmode]=%d", workMode));
        std::vector<std::wstring> overlaps;
        bool photoButtons = false;
        Edit(m_ren, [&](HWND dialog) {
            overlaps = OverlappingControls(dialog);
            // Hidden controls are skipped by the overlap search, so a photo control that is not
            // shown would go unnoticed without this.
            photoButtons = IsWindowVisible(GetDlgItem(dialog, IDC_EDIT_PHOTO1_UPLOAD)) &&
                           IsWindowVisible(GetDlgItem(dialog, IDC_PHOTO2_KEEP_PLACE));
            testsupport::SaveWindowScreenshot(dialog, workMode ? L"person-edit-dialog-284" : L"person-edit-dialog-119");
            DialogScript::Press(dialog, IDCANCEL);
        });
        EXPECT_TRUE(photoButtons) << workMode;
        // Collects the pairs of control ids into one line, so a failure names the controls that
        // collide.
        std::wstring joined;
        for (const std::wstring& o : overlaps) joined += o + L" ";
        EXPECT_TRUE(overlaps.empty()) << "work mode " << workMode << ": " << NarrowText(joined);
    }
}
