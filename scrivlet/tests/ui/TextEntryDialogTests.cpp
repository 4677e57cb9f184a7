// The text-list entry dialog, the record edit dialog and the find dialog,
// driven as a relative uses them.
#include "scrivlet/EditRecordDialog.h"
#include "scrivlet/TextEntryDialog.h"

#include "entry/EntryResources.h"
#include "framework/KBalloonTip.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/tests/ScrivletFixture.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <richedit.h>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

const wchar_t kTitle[] = L"entry";
// Made of the application title, the data file and the volume. A test's session must therefore use
// t.ZP and 卷一, or no step of its script finds its window.
const wchar_t kDialogTitle[] = L"entry  ——  t.ZP（卷一）";

// Cuts off after 1023 characters; the test of the very long record asks for the length instead.
std::wstring Text(HWND dialog, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

// LB_GETTEXT is given no buffer size, so this is for lists whose items stay under 256 characters.
std::vector<std::wstring> ListTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_ENTRY_RECENT, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendDlgItemMessageW(dialog, IDC_ENTRY_RECENT, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Types the text into the rich edit the way the input filter sees a set text,
// then presses Ctrl+Enter (a line feed) in it.
void TypeAndCtrlEnter(HWND dialog, const wchar_t* text) {
    HWND rich = GetDlgItem(dialog, IDC_ENTRY_TEXT);
    SetWindowTextW(rich, text);
    // The message is sent and not posted, so the dialog has dealt with it when this returns and
    // the caller can look at the result on its next line.
    SendMessageW(rich, WM_CHAR, L'\n', 0);
}

// LB_SETCURSEL does not notify the parent. Without the LBN_SELCHANGE sent after it, the dialog
// would not follow the new selection.
void SelectItem(HWND dialog, int index) {
    SendDlgItemMessageW(dialog, IDC_ENTRY_RECENT, LB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ENTRY_RECENT, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ENTRY_RECENT)));
}

// Opens a session on t.ZP, lets a test put rows into 卷一, runs the dialog and reads the file back.
// The order matters: Start first, then AddRow, then the dialog, and Rows after it.
class TextEntryTest : public ScrivletTest {
protected:
    void SetUp() override {
        ScrivletTest::SetUp();
        // Comes after the base fixture's set-up, and gives the dialog the caption the scripts wait
        // for.
        SetAppTitle(kTitle);
    }
    // With laopu 0 a row belongs to the volume itself; with 1 it needs a lineage, and adding waits
    // until there is one.
    void Start(int laopu) {
        UseSettings(laopu, 1, 0);
        m_bookid = OpenSession();
    }
    // Writes through the session's connection, so it can only be used before the dialog has run
    // and closed it. The result is above zero when the row was stored.
    int AddRow(const wchar_t* text, int lineage = 1) {
        ZpRecord r;
        r.text = text;
        r.lineage = lineage;
        return ZpDocument::InsertRecord(Db(), L"卷一", r, false);
    }
    // The rows as the file holds them (the dialog closes the run's connection).
    std::vector<ZpRecord> Rows() {
        std::vector<ZpRecord> rows;
        KDatabase db;
        // The list is also empty when the file cannot be opened.
        if (ZpDocument::Open(db, m_folder.File(L"t.ZP").c_str())) ZpDocument::ReadRecords(db, L"卷一", rows);
        return rows;
    }
    // For tests that need only the dialog's result; one that questions the dialog while it is open
    // makes its own object.
    int RunDialog() {
        TextEntryDialog dialog;
        return dialog.Run();
    }
    // The volume's id as Start received it, which rows without lineages carry as their lineage.
    int m_bookid = 0;
};

}  // namespace

TEST_F(TextEntryTest, ATextWithCtrlEnterBecomesARowAndAListItem) {
    Start(0);
    std::vector<std::wstring> before, after;
    std::wstring preview, boxText;
    bool okBeforeTyping = true;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              before = ListTexts(d);
                              okBeforeTyping = Enabled(d, IDOK);
                              // The side fields are filled in first, because the line feed in the
                              // text box is what saves the row with all of them.
                              SetDlgItemTextW(d, IDC_ENTRY_BRANCH, L"东支");
                              SetDlgItemTextW(d, IDC_ENTRY_HOUSE, L"长房");
                              SetDlgItemTextW(d, IDC_ENTRY_NOTE, L"迁居");
                              TypeAndCtrlEnter(d, L"王五，李四长子，娶陈氏");
                              after = ListTexts(d);
                              preview = Text(d, IDC_ENTRY_PREVIEW);
                              boxText = Text(d, IDC_ENTRY_TEXT);
                              // The text box is empty again after the save, so closing asks no
                              // question.
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
    EXPECT_TRUE(before.empty()) << "an empty volume starts with an empty list";
    EXPECT_FALSE(okBeforeTyping);
    EXPECT_EQ(after, std::vector<std::wstring>{L"王五"}) << "the name the parser found";
    EXPECT_EQ(preview, L"王五，李四长子，娶陈氏");
    EXPECT_EQ(boxText, L"") << "emptied after the save";
    const std::vector<ZpRecord> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, L"王五，李四长子，娶陈氏");
    EXPECT_EQ(rows[0].lineage, m_bookid) << "without lineages: the volume's bookid";
    EXPECT_EQ(rows[0].branch, L"东支");
    EXPECT_EQ(rows[0].house, L"长房");
    EXPECT_EQ(rows[0].note, L"迁居");
    // The text names 李四 as the father, but father and generation are still -1 after the entry.
    EXPECT_EQ(rows[0].father, -1);
    EXPECT_EQ(rows[0].generation, -1);
    EXPECT_FALSE(EntrySession::Current().database.IsOpen()) << "closed with the window";
}

// Selects a part of a text, lets go of the mouse button in it and notes the balloon, once for each
// case.
TEST_F(TextEntryTest, AClickInTheTextBoxTipsTheEraYearAsTheEntryProgramReadsIt) {
    Start(0);
    // Kinloom's reader places neither selection: 后梁's 太祖 is not its
    // emperor of 贞明, and 光绪 has no 甲子 year.
    struct Case {
        const wchar_t* text;
        // Character positions in text, with to not included. In the first case 2 to 10 is
        // 后梁太祖贞明三年, without the leading 生于.
        int from, to;
        // Null where no tip may appear.
        const wchar_t* tip;
    };
    // The first tip names 末帝, to whom 贞明 belongs, in place of the 太祖 in the text. In the second,
    // 光绪 ended in 1908, so the 甲子 year is the one that follows, 1924.
    const Case cases[] = {{L"生于后梁太祖贞明三年", 2, 10, L"公元 917 年【后梁末帝贞明三年丁丑】"},
                          {L"卒于光绪甲子年", 2, 7, L"公元 1924 年【民国十三年甲子】"},
                          {L"中华人民共和国五年", 0, 9, nullptr}};
    std::vector<std::wstring> tips;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              HWND rich = GetDlgItem(d, IDC_ENTRY_TEXT);
                              for (const Case& c : cases) {
                                  SetWindowTextW(rich, c.text);
                                  const CHARRANGE range = {c.from, c.to};
                                  SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
                                  // Clears any balloon that is still there, so the text noted next
                                  // can only come from this click.
                                  KBalloonTip::Close();
                                  // Only the button's release is sent. A press would move the
                                  // caret and lose the selection just made.
                                  SendMessageW(rich, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                                  // A balloon counts only if it points at the text box; anything
                                  // else is noted as none.
                                  tips.push_back(KBalloonTip::Window() && KBalloonTip::Target() == rich
                                                     ? KBalloonTip::Text()
                                                     : L"(none)");
                                  KBalloonTip::Close();
                              }
                              // Text left in the box would make Cancel ask whether to give it up.
                              SetWindowTextW(rich, L"");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
    // Stops here on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(tips.size(), std::size(cases));
    for (size_t i = 0; i < tips.size(); ++i)
        EXPECT_EQ(tips[i], cases[i].tip ? cases[i].tip : L"(none)") << "case " << i;
}

TEST_F(TextEntryTest, AFailedTextShowsItsErrorAndStays) {
    Start(0);
    MessageBoxAnswers boxes;
    std::wstring kept;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              // This lacks the clause that names the father, such as 李四长子, which
                              // an ordinary record needs.
                              TypeAndCtrlEnter(d, L"王五，娶陈氏");
                              kept = Text(d, IDC_ENTRY_TEXT);
                              // The refused text is still in the box and has to go before Cancel,
                              // or closing would bring up a second message box.
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    ASSERT_EQ(boxes.asked.size(), 1u);
    // rfind with position 0 can only match at the very start, so this checks the beginning of the
    // message and lets the rest vary.
    EXPECT_EQ(boxes.asked[0].text.rfind(L"未检测到父名及父子关系", 0), 0u) << boxes.asked[0].text.c_str();
    EXPECT_EQ(kept, L"王五，娶陈氏");
    EXPECT_TRUE(Rows().empty());
}

// The same text is entered twice: refused while the volume has no lineage, and stored after the
// second dialog has added one.
TEST_F(TextEntryTest, WithLineagesAddingWaitsForALineage) {
    Start(1);
    MessageBoxAnswers boxes;
    std::wstring lineageShown;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              TypeAndCtrlEnter(d, L"王五，李四长子");
                              DialogScript::PressLater(d, IDC_ENTRY_ADD_LINEAGE);
                          }},
                         {L"添加世系信息",
                          [&](HWND add) {
                              EXPECT_FALSE(Enabled(add, IDC_ZP_LINEAGE_START)) << "only with lineage groups";
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_NAME, L"东门");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_RESIDENCE, L"太原");
                              DialogScript::Press(add, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              lineageShown = Text(d, IDC_ENTRY_LINEAGE);
                              // The text is set anew, so it does not matter what the refusal left
                              // in the box.
                              TypeAndCtrlEnter(d, L"王五，李四长子");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"请先依照老谱添加世系信息！"});
    EXPECT_EQ(lineageShown, L"东门");
    // The session's connection closed with the dialog, so the test opens the file for itself.
    KDatabase db;
    ASSERT_TRUE(ZpDocument::Open(db, m_folder.File(L"t.ZP").c_str()));
    ZpLineage l;
    ASSERT_TRUE(ZpDocument::ReadLineage(db, 1, l));
    EXPECT_EQ(l.volume, m_bookid);
    EXPECT_EQ(l.startGeneration, 0);
    EXPECT_EQ(l.yi, -1);
    // The name typed in the dialog is stored with further parts behind it, set apart by control
    // characters, among them the residence in curly quotes. A hex escape runs on for as long as
    // hex digits follow, so the character after each one here must not be such a digit.
    EXPECT_EQ(l.name, L"东门\x05东门\x06[]{}<东门>\x07东门\x08\x2018太原\x2019\x01\x02\x03\x04");
    const std::vector<ZpRecord> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // With lineages the row carries the lineage's id and no longer the volume's bookid.
    EXPECT_EQ(rows[0].lineage, 1);
}

// The father is missing here as in the refused text 王五，娶陈氏, but this button stores the record all
// the same, with a join point from a second dialog in place of the father.
TEST_F(TextEntryTest, ABrokenGenerationTextStoresItsJoinPoint) {
    Start(0);
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"王九，娶陈氏");
                              DialogScript::PressLater(d, IDC_ENTRY_ADD_BROKEN);
                          }},
                         {L"定位断代谱文衔接点",
                          [&](HWND join) {
                              SetDlgItemTextW(join, IDC_JOIN_ELDER_GENERATION, L"5");
                              SetDlgItemTextW(join, IDC_JOIN_ELDER_NAME, L"王大G");
                              SetDlgItemTextW(join, IDC_JOIN_PERSON_GENERATION, L"9");
                              DialogScript::Press(join, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) { DialogScript::Press(d, IDCANCEL); }}});
    RunDialog();
    const std::vector<ZpRecord> rows = Rows();
    ASSERT_EQ(rows.size(), 1u) << "parsed without a father";
    EXPECT_TRUE(rows[0].IsBrokenGeneration());
    EXPECT_EQ(rows[0].elderGeneration, 5);
    // The name is kept exactly as typed, the G included.
    EXPECT_EQ(rows[0].elderName, L"王大G");
    EXPECT_EQ(rows[0].ownGeneration, 9);
}

// Of the four rows the list opens with the last three, all grey because this run did not enter
// them. Showing all brings in 甲一 and clears the grey.
TEST_F(TextEntryTest, EarlierRecordsAreGreyUntilShowAll) {
    Start(0);
    for (const wchar_t* t : {L"甲一，甲之子", L"乙二，乙之子", L"丙三，丙之子", L"丁四，丁之子"}) AddRow(t);
    std::vector<std::wstring> start, all;
    int greyAtStart = -1, greyAfterAll = -1;
    bool showAllAfter = true;
    // Made here and not by RunDialog, because the script asks it for its grey count while it is
    // open. It is declared before the script, whose step refers to it.
    TextEntryDialog dialog;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              start = ListTexts(d);
                              greyAtStart = dialog.GreyCount();
                              DialogScript::Press(d, IDC_ENTRY_SHOW_ALL);
                              all = ListTexts(d);
                              greyAfterAll = dialog.GreyCount();
                              // With every row in the list there is nothing left to show, so the
                              // button goes off.
                              showAllAfter = Enabled(d, IDC_ENTRY_SHOW_ALL);
                              SelectItem(d, 1);
                              testsupport::SaveWindowScreenshot(d, L"scrivlet-text-entry");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    dialog.Run();
    EXPECT_EQ(start, (std::vector<std::wstring>{L"乙二", L"丙三", L"丁四"}));
    EXPECT_EQ(greyAtStart, 3);
    EXPECT_EQ(all, (std::vector<std::wstring>{L"甲一", L"乙二", L"丙三", L"丁四"}));
    EXPECT_EQ(greyAfterAll, 0);
    EXPECT_FALSE(showAllAfter);
}

// Follows one long record through the list item, the owner draw and the preview, and checks that
// none of them shortens it.
TEST_F(TextEntryTest, ARecordOfThousandsOfCharactersIsDrawnWhole) {
    // Written by another run and read back from disk: without a "，" the
    // whole record is the list item's text.
    const std::wstring path = MakeDataFile(L"t.ZP");
    // Longer than the fixed buffers of Text and ListTexts, which is why the checks below ask for
    // lengths.
    const std::wstring record(5000, L'王');
    {
        KDatabase db;
        ASSERT_TRUE(ZpDocument::Open(db, path.c_str()));
        ASSERT_GT(ZpDocument::AddVolume(db, L"卷一"), 0);
        ZpRecord r;
        r.text = record;
        r.lineage = 1;
        ASSERT_GT(ZpDocument::InsertRecord(db, L"卷一", r, false), 0);
    }
    // The file already exists with its record, so the session is filled in by hand. The dialog
    // needs the open database and the volume's id, and its caption needs the two names.
    UseSettings(0, 1, 0);
    EntrySession& s = EntrySession::Current();
    ASSERT_TRUE(ZpDocument::Open(s.database, path.c_str()));
    s.volumeId = 1;
    s.dataFileName = L"t.ZP";
    s.volumeName = L"卷一";
    int itemLength = -1;
    int previewLength = -1;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              HWND list = GetDlgItem(d, IDC_ENTRY_RECENT);
                              itemLength = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, 0, 0));
                              // Drawn now, item by item, through the dialog's owner draw.
                              RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                              SelectItem(d, 0);
                              // The item is drawn again because it is now selected, the other
                              // state the owner draw has to handle.
                              RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                              previewLength = GetWindowTextLengthW(GetDlgItem(d, IDC_ENTRY_PREVIEW));
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
    EXPECT_EQ(itemLength, 5000);
    EXPECT_EQ(previewLength, 5000);
}

// OK in the edit dialog follows a comparison with the opening values: on after a change, off once
// the change is undone. After a real change the list, the preview and the file must all show the
// new text.
TEST_F(TextEntryTest, TheEditDialogEnablesOkOnlyForADifferenceAndTheRowFollows) {
    Start(0);
    AddRow(L"甲一，甲之子");
    // Each flag starts at the value that would fail its check, so a step that did not run is
    // noticed.
    bool okAtStart = true, okAfterChange = false, okAfterRevert = true;
    std::wstring listAfter, previewAfter;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              SelectItem(d, 0);
                              DialogScript::PressLater(d, IDC_ENTRY_EDIT);
                          }},
                         {L"修改谱文",
                          [&](HWND e) {
                              okAtStart = Enabled(e, IDOK);
                              // An ordinary record can be turned into a broken-generation one but
                              // not made ordinary again.
                              EXPECT_TRUE(Enabled(e, IDC_ZP_EDIT_SET_BROKEN));
                              EXPECT_FALSE(Enabled(e, IDC_ZP_EDIT_SET_ORDINARY));
                              SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"二房");
                              okAfterChange = Enabled(e, IDOK);
                              // The house was empty at the start, so emptying it restores the
                              // opening state.
                              SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"");
                              okAfterRevert = Enabled(e, IDOK);
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"甲大，甲之长子");
                              DialogScript::Press(e, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              // The list shows the part before the first comma, so the new text
                              // changes the item to 甲大.
                              listAfter = ListTexts(d)[0];
                              previewAfter = Text(d, IDC_ENTRY_PREVIEW);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okAfterChange);
    EXPECT_FALSE(okAfterRevert);
    EXPECT_EQ(listAfter, L"甲大");
    EXPECT_EQ(previewAfter, L"甲大，甲之长子");
    EXPECT_EQ(Rows()[0].text, L"甲大，甲之长子");
}

// The trigger makes SQLite abort the update, so the edit dialog ends with OK while the file keeps
// the old row. The list and the preview have to stay with the file.
TEST_F(TextEntryTest, AnEditTheFileDoesNotTakeLeavesListAndPreview) {
    Start(0);
    AddRow(L"甲一，甲之子");
    // The row cannot be changed any more: its update must not show as stored.
    ASSERT_TRUE(Db().Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON \"卷一\" BEGIN SELECT RAISE(ABORT,'no'); END"));
    MessageBoxAnswers boxes;
    std::wstring listAfter, previewAfter;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              SelectItem(d, 0);
                              DialogScript::PressLater(d, IDC_ENTRY_EDIT);
                          }},
                         {L"修改谱文",
                          [&](HWND e) {
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"甲大，甲之长子");
                              DialogScript::Press(e, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              listAfter = ListTexts(d)[0];
                              previewAfter = Text(d, IDC_ENTRY_PREVIEW);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // The failure is reported once, and no other box appears.
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"保存失败！"});
    EXPECT_EQ(listAfter, L"甲一");
    EXPECT_EQ(previewAfter, L"甲一，甲之子");
}

TEST_F(TextEntryTest, TheFindDialogSaysWhatItCouldNotFind) {
    Start(0);
    for (const wchar_t* t : {L"张三，张之子", L"李四，李之子", L"张五，张之子"}) AddRow(t);
    // The first box is answered with OK and the second, which offers to start again from the top,
    // with Yes.
    MessageBoxAnswers boxes({IDOK, IDYES});
    std::vector<std::wstring> buttonTexts;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              // The search starts from the selected record, so the first item is
                              // selected to leave 李四 below it.
                              SelectItem(d, 0);
                              DialogScript::PressLater(d, IDC_ENTRY_FIND);
                          }},
                         {L"查找",
                          [&](HWND f) {
                              EXPECT_FALSE(Enabled(f, IDC_FIND_NEXT));
                              SetDlgItemTextW(f, IDC_FIND_TEXT, L"李");
                              DialogScript::Press(f, IDC_FIND_NEXT);
                              // After a hit the button offers to go on.
                              buttonTexts.push_back(Text(f, IDC_FIND_NEXT));
                              DialogScript::Press(f, IDC_FIND_NEXT);  // only itself is left
                              SetDlgItemTextW(f, IDC_FIND_TEXT, L"王");
                              // A new search text starts a new search, so the button has its first
                              // caption back.
                              buttonTexts.push_back(Text(f, IDC_FIND_NEXT));
                              DialogScript::Press(f, IDC_FIND_NEXT);  // nowhere, then from the top
                              DialogScript::Press(f, IDCANCEL);
                          }},
                         {kDialogTitle, [&](HWND d) { DialogScript::Press(d, IDCANCEL); }}});
    RunDialog();
    EXPECT_EQ(buttonTexts, (std::vector<std::wstring>{L"继续查找", L"查找"}));
    // The first box comes from the second press, where only the record already found matches. The
    // other two both come from the third press: 王 is not found further down, and after Yes not
    // from the top either.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::wstring>{L"在其它位置未找到！", L"要查找的内容未找到！需要从头部开始重新查找吗？",
                                         L"要查找的内容未找到！"}));
    // The session keeps the last text searched for, including one that was not found.
    EXPECT_TRUE(EntrySession::Current().lastSearchText == L"王");
}

TEST_F(TextEntryTest, ClosingWithTypedTextAsksFirst) {
    Start(0);
    // No to the first question keeps the dialog open, Yes to the second closes it.
    MessageBoxAnswers boxes({IDNO, IDYES});
    int pressed = 0;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"王五");
                              DialogScript::Press(d, IDCANCEL);
                              // Counts the window as still there after the No. It would stay 0 if
                              // the first Cancel had closed the dialog.
                              pressed += IsWindowVisible(d) ? 1 : 0;
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
    EXPECT_EQ(pressed, 1) << "No stays";
    // The same question twice shows that an earlier No is not remembered.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"您确定要放弃当前窗口中录入的资料吗？",
                                                        L"您确定要放弃当前窗口中录入的资料吗？"}));
}

namespace {

class EditRecordTest : public ScrivletTest {};

// A record whose text joins ancestor 王大 of generation 5 as generation 9.
void PresetBrokenLink(EditRecordDialog& edit) {
    edit.text = L"王九，李四长子";
    edit.elderGeneration = 5;
    edit.elderName = L"王大";
    edit.ownGeneration = 9;
}

}  // namespace

// The stored text is split at its first three commas into the name, the father's relation, the
// quick name and the body, and OK joins them again. With only the lineage picked, the text must
// come back unchanged.
TEST_F(EditRecordTest, NameFieldsSplitAndComposeTheStoredText) {
    // The last setting is the number of generations in a lineage. From generation 12 with 5 of
    // them, the label runs to 12 + 5 - 1 = 16.
    UseSettings(1, 0, 5);
    OpenSession();
    ZpLineage l;
    l.startGeneration = 12;
    l.name = L"东门";
    l.volume = EntrySession::Current().volumeId;
    const int lineage = ZpDocument::AddLineage(Db(), l);
    std::wstring name, father, quick, body, label;
    bool okAtStart = true;
    DialogScript script({{L"修改谱文", [&](HWND e) {
                              name = Text(e, IDC_ZP_EDIT_NAME);
                              father = Text(e, IDC_ZP_EDIT_FATHER_RELATION);
                              quick = Text(e, IDC_ZP_EDIT_QUICK_NAME);
                              body = Text(e, IDC_ZP_EDIT_TEXT);
                              label = Text(e, IDC_ENTRY_LINEAGE);
                              okAtStart = Enabled(e, IDOK);
                              // A choice of lineage marks a change without touching the text.
                              SendDlgItemMessageW(e, IDC_ENTRY_LINEAGE, CB_SETCURSEL, 0, 0);
                              SendMessageW(e, WM_COMMAND, MAKEWPARAM(IDC_ENTRY_LINEAGE, CBN_SELENDOK),
                                           reinterpret_cast<LPARAM>(GetDlgItem(e, IDC_ENTRY_LINEAGE)));
                              DialogScript::Press(e, IDOK);
                          }}});
    EditRecordDialog edit;
    edit.text = L"甲，乙之子，丙，正文";
    edit.lineage = lineage;
    ASSERT_EQ(edit.Run(IDD_EDIT_TREE_GROUP_TOP), IDOK);
    EXPECT_EQ(name, L"甲");
    EXPECT_EQ(father, L"乙之子");
    EXPECT_EQ(quick, L"丙");
    EXPECT_EQ(body, L"正文");
    EXPECT_EQ(label, L"【12－16世】东门");
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(edit.text == L"甲，乙之子，丙，正文");
    EXPECT_TRUE(edit.lineageChanged);
}

// The refusal is a balloon and the dialog stays open, so the script has to cancel it, which gives
// the IDCANCEL below.
TEST_F(EditRecordTest, AnEmptyNameIsRefusedInLineageGroups) {
    UseSettings(1, 0, 5);
    OpenSession();
    std::wstring balloon;
    DialogScript script({{L"修改谱文", [&](HWND e) {
                              SetDlgItemTextW(e, IDC_ZP_EDIT_NAME, L"");
                              DialogScript::Press(e, IDOK);
                              balloon = KBalloonTip::Text();
                              KBalloonTip::Close();
                              DialogScript::Press(e, IDCANCEL);
                          }}});
    EditRecordDialog edit;
    edit.text = L"甲，乙之子，丙，正文";
    EXPECT_EQ(edit.Run(IDD_EDIT_TREE_GROUP_CHILD), IDCANCEL);
    EXPECT_EQ(balloon, L"请输入谱名！");
}

// The two buttons are the reverse of those for an ordinary record. Pressing the ordinary button
// swaps them within the open dialog, and the caller's fields are checked after OK.
TEST_F(EditRecordTest, ABrokenGenerationLinkCanBeMadeOrdinary) {
    UseSettings(0, 1, 0);
    OpenSession();
    bool brokenAtStart = true, ordinaryAtStart = false, okAfter = false;
    DialogScript script({{L"修改谱文", [&](HWND e) {
                              brokenAtStart = Enabled(e, IDC_ZP_EDIT_SET_BROKEN);
                              ordinaryAtStart = Enabled(e, IDC_ZP_EDIT_SET_ORDINARY);
                              DialogScript::Press(e, IDC_ZP_EDIT_SET_ORDINARY);
                              okAfter = Enabled(e, IDOK);
                              EXPECT_TRUE(Enabled(e, IDC_ZP_EDIT_SET_BROKEN));
                              // An ordinary record has no elder to change, so this button goes off
                              // together with the link.
                              EXPECT_FALSE(Enabled(e, IDC_ZP_EDIT_CHANGE_ELDER));
                              DialogScript::Press(e, IDOK);
                          }}});
    EditRecordDialog edit;
    PresetBrokenLink(edit);
    ASSERT_EQ(edit.Run(IDD_EDIT_LIST), IDOK);
    EXPECT_FALSE(brokenAtStart);
    EXPECT_TRUE(ordinaryAtStart);
    EXPECT_TRUE(okAfter);
    // No link is expressed by both generations at 0 and an empty elder name. linkChanged tells the
    // caller that these values are to be stored.
    EXPECT_EQ(edit.elderGeneration, 0);
    EXPECT_TRUE(edit.elderName.IsEmpty());
    EXPECT_EQ(edit.ownGeneration, 0);
    EXPECT_TRUE(edit.linkChanged);
}

// The join dialog must open with the record's present link. Two of its three fields are then
// changed and the third is left alone, and all three must come back to the edit dialog.
TEST_F(EditRecordTest, ChangingTheElderShowsTheLinkAndTakesTheAnswers) {
    UseSettings(0, 1, 0);
    OpenSession();
    std::wstring shownElder, shownName, shownOwn;
    bool okAfter = false;
    // The first and last steps see the same edit dialog, before and after the join dialog it
    // opened.
    DialogScript script({{L"修改谱文", [&](HWND e) { DialogScript::PressLater(e, IDC_ZP_EDIT_CHANGE_ELDER); }},
                         {L"定位断代谱文衔接点",
                          [&](HWND join) {
                              shownElder = Text(join, IDC_JOIN_ELDER_GENERATION);
                              shownName = Text(join, IDC_JOIN_ELDER_NAME);
                              shownOwn = Text(join, IDC_JOIN_PERSON_GENERATION);
                              SetDlgItemTextW(join, IDC_JOIN_ELDER_GENERATION, L"6");
                              SetDlgItemTextW(join, IDC_JOIN_ELDER_NAME, L"王二");
                              DialogScript::Press(join, IDOK);
                          }},
                         {L"修改谱文", [&](HWND e) {
                              okAfter = Enabled(e, IDOK);
                              DialogScript::Press(e, IDOK);
                          }}});
    EditRecordDialog edit;
    PresetBrokenLink(edit);
    ASSERT_EQ(edit.Run(IDD_EDIT_LIST), IDOK);
    EXPECT_EQ(shownElder, L"5");
    EXPECT_EQ(shownName, L"王大");
    EXPECT_EQ(shownOwn, L"9");
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(edit.elderGeneration, 6);
    EXPECT_EQ(edit.elderName, KString(L"王二"));
    // Not touched in the join dialog, so the value it was shown with comes back.
    EXPECT_EQ(edit.ownGeneration, 9);
    EXPECT_TRUE(edit.linkChanged);
}

TEST(LineageLabels, CountTheGenerationsOfALineage) {
    EntrySession& s = EntrySession::Current();
    // This test has no fixture to reset the session, which other tests share, so it keeps the
    // setting and puts it back itself.
    const int saved = s.generationsPerLineage;
    s.generationsPerLineage = 5;
    // The label takes the name only up to the first control character, and the range ends at 12 +
    // 5 - 1 = 16.
    EXPECT_TRUE(LineageLabel(12, L"东门\x05x\x06") == L"【12－16世】东门");
    // A start generation of 0 means that none is given, so the label is the name without a range.
    EXPECT_TRUE(LineageLabel(0, L"东门") == L"东门");
    // Reached even when a check above fails, because EXPECT_TRUE goes on where ASSERT_TRUE would
    // return.
    s.generationsPerLineage = saved;
}
