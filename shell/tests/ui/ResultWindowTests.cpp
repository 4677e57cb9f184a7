// The search commands of the frame and the result windows they fill, over a
// genealogy whose persons were typed and linked as the entry form links them.
#include "framework/KCommonControls.h"
#include "framework/KMessageSeam.h"
#include "framework/KTransaction.h"
#include "framework/KListControls.h"
#include "framework/tests/ui/UiTestSupport.h"
#include "lineage/LineageResources.h"
#include "lineage/LineageTitles.h"
#include "shell/FindDialogs.h"
#include "shell/LineageSplit.h"
#include "shell/ResultWindow.h"
#include "shell/ShellResources.h"
#include "shell/tests/FindGenealogy.h"
#include "shell/tests/ui/MainFrameFixture.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

namespace {

// Drives the main frame's search and record commands and checks what comes back in three places:
// the rows of the result window, the texts of the message boxes and the records in tblShiBiao. A
// test sends a command to the frame, a DialogScript answers the dialog it opens, and Active()
// gives the window to inspect. Message boxes are answered by a responder that stores the text in
// m_messages and returns m_answer. SetUp builds one small family through m_context, which both the
// typed-in persons and the name lookups rely on. SplitTest adds a fixed answer to the question
// asked before a split, and the last tests examine the find dialogs themselves.
class ResultWindowTest : public MainFrameTest {
protected:
    // The order matters: the genealogy must exist and the frame be started before a linking
    // context can be taken from the session. The context then gets its dialogs, the assigner is
    // built from it, and the assigner is put back into the same context before the first person is
    // inserted.
    void SetUp() override {
        MainFrameTest::SetUp();
        // The record editor's text field is a rich edit, as in the program.
        static const bool richEdit = LoadRichEditLibrary(L"Msftedit.dll");
        // The static above loads the library once for the whole test run; its result is still
        // asserted for each test, so a failed load stops every test here instead of at the first
        // record editor.
        ASSERT_TRUE(richEdit);
        MakeGenealogy(L"王氏宗谱", 0);
        Start();
        m_context = SessionLinkingContext(m_session);
        m_context.dialogs = &m_dialogs;
        m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
        m_context.lineages = m_assigner.get();
        ASSERT_EQ(InsertFounder(m_context, kFindFounder, 1), 1);
        for (const wchar_t* text : kFindFamily) ASSERT_GT(InsertPersonText(m_context, text), 0);
        // Every column off but 世数, so that the list is easy to read.
        ASSERT_TRUE(StoreListColumnMask(m_session, 0x1));
        // The editor is a global hook, so its present value is kept here and put back in TearDown,
        // whatever a test does to it.
        m_editor = ResultWindowPersonEditor();
        // The responder reads m_answer when a box comes up, not when it is built, so a test can
        // change the answer between two commands.
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
    }
    // Undone in reverse order. The responder goes first because its lambda holds this, and the
    // assigner goes before the base class takes down the session it was built over.
    void TearDown() override {
        m_responder.reset();
        ResultWindowPersonEditor() = m_editor;
        m_assigner.reset();
        MainFrameTest::TearDown();
    }

    // Runs F3's command with the find dialog answered by fill, then OK.
    void FindWith(const std::function<void(HWND)>& fill) {
        // The script has to exist before the command is sent, because the dialog is answered while
        // the command is still running. Done() then proves that the dialog really came up.
        DialogScript script({{L"查找资料", [fill](HWND dialog) {
                                  fill(dialog);
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        Command(ID_EDIT_FIND_RECORDS);
        Pump(50);
        EXPECT_TRUE(script.Done());
    }
    void FindName(const wchar_t* name) {
        FindWith([name](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_NAME, name); });
    }
    // Null when no result window is active, which the tests use to show that a search without hits
    // opened nothing.
    ResultWindow* Active() { return m_frame->ActiveResultWindow(); }

    // Texts come in the order the list shows them, so comparing the result with a fixed vector
    // also checks the sorting.
    std::vector<std::wstring> Column(ResultWindow* window, int column) {
        std::vector<std::wstring> texts;
        for (int row = 0; row < window->RowCount(); ++row) texts.push_back(window->RowText(row, column));
        return texts;
    }
    // A failed query and a missing record both give "(none)", so a test can state that a person
    // was deleted without a separate lookup.
    std::wstring NameOf(int id) {
        KRecordset row(&m_session.database);
        if (!row.OpenF(L"SELECT sb_min FROM [tblShiBiao] WHERE sb_id=%d", id) || row.IsEOF()) return L"(none)";
        return row.GetText(0);
    }
    // Looks up the name in the database by the row's record number and ignores the displayed text,
    // so a row holding a stale number is not found under its old name. With namesakes the first
    // row wins; without a match the result is -1, which callers assert against before using it as
    // a row.
    int RowOf(ResultWindow* window, const wchar_t* name) {
        for (int row = 0; row < window->RowCount(); ++row)
            if (NameOf(window->PersonOfRow(row)) == name) return row;
        return -1;
    }
    // A double click on the row's picture: its left half (父) or right half (子).
    void DoubleClickPicture(ResultWindow* window, int row, bool fatherHalf) {
        RECT icon{};
        ASSERT_TRUE(ListView_GetItemRect(window->ListView(), row, &icon, LVIR_ICON));
        // The notification is built by hand and sent straight to the result window, so the test
        // does not depend on the mouse or on what covers the list.
        NMITEMACTIVATE activate{};
        activate.hdr.hwndFrom = window->ListView();
        activate.hdr.idFrom = kResultListId;
        activate.hdr.code = NM_DBLCLK;
        activate.iItem = row;
        // The point alone decides the half: with a picture starting at x = 2 the click lands at 7
        // for the father and at 32 for the children, halfway down the row in both cases.
        activate.ptAction = {fatherHalf ? icon.left + 5 : icon.left + 30, (icon.top + icon.bottom) / 2};
        SendMessageW(window->Hwnd(), WM_NOTIFY, kResultListId, reinterpret_cast<LPARAM>(&activate));
        Pump(30);
    }
    // Father, generation, lineage and print order of every person: what
    // "nothing changed" compares.
    std::wstring RowsSnapshot() {
        // The inner SELECT puts the records in number order before they are joined, so that two
        // snapshots can be compared as plain strings. The child count is part of it too.
        KRecordset rows(&m_session.database);
        if (!rows.Open(L"SELECT group_concat(sb_id||','||sb_fuid||','||sb_shi||','||sb_sxid||','||sb_prnord||','||"
                       L"sb_children,';') FROM (SELECT * FROM [tblShiBiao] ORDER BY sb_id)") ||
            rows.IsEOF())
            return L"(none)";
        // An aggregate gives one row even over an empty table, but its text is null then; the
        // check keeps a null pointer out of the string.
        return rows.GetText(0) ? rows.GetText(0) : L"";
    }
    // Checks against a fresh context from the session, not m_context, so the scripted dialogs and
    // the assigner of the fixture play no part. The faults are printed, and the test goes on after
    // a failure.
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(SessionLinkingContext(m_session));
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(JoinInvariantFaults(faults));
    }
    // Two 王平 (sons of 王东 and of 王华) both list 王安, who is bound to the
    // first; 王康 is 王安's son. Every 王 is listed in a result window.
    void TwoFathersListingOneSon(int& an, int& kang, int& otherPing) {
        // Fathers are entered before their sons, and both 王平 before 王安, so that two possible
        // fathers exist when 王安 is linked and the choice has to be made.
        for (const wchar_t* text : {L"王东，王亮长子，生子一/王平/", L"王华，王亮次子，生子一/王平/",
                                    L"王平，王东之子，生子一/王安/", L"王平，王华之子，生子一/王安/"})
            ASSERT_GT(InsertPersonText(m_context, text), 0);
        m_dialogs.bindSameName = 1;  // the 王平 first in the list: 王东's son
        an = InsertPersonText(m_context, L"王安，王平之子，生子一/王康/");
        ASSERT_GT(an, 0);
        kang = InsertPersonText(m_context, L"王康，王安之子");
        ASSERT_GT(kang, 0);
        // The father 王安 was really given is read back, and the other 王平 is the namesake with a
        // different number. That holds whichever numbers the two received.
        const int firstPing = m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", an);
        otherPing = m_session.database.QueryIntF(L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min='王平' AND sb_id<>%d",
                                                 firstPing);
        ASSERT_GT(otherPing, 0);
        // The fuzzy box makes the single character 王 match longer names, which brings fathers,
        // sons and the founder into one window.
        FindWith([](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_FIND_NAME, L"王");
            CheckDlgButton(dialog, IDC_FIND_FUZZY, BST_CHECKED);
        });
        ASSERT_NE(Active(), nullptr);
    }

    LinkingContext m_context;
    // m_context points at this object. A test that creates namesakes sets bindSameName first, to
    // settle which of them a new person is linked to.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
    PersonEditor m_editor;
    // Texts of the message boxes in the order they came up; tests check the count as well, to
    // catch a question asked twice.
    std::vector<std::wstring> m_messages;
    // Yes unless a test says otherwise, so questions such as a delete or a restarted search go
    // ahead.
    int m_answer = IDYES;
};

TEST_F(ResultWindowTest, F3ListsTheHitsWithTheirAncestorsAndSortsByAColumn) {
    // Searching by father lists his children: the three hits share the start of their chain, and
    // each chain ends with the person found.
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_FATHER, L"王德"); });
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind(), kResultFind);
    EXPECT_EQ(Column(window, 1), (std::vector<std::wstring>{L"王始祖 -> 王德 -> 王明", L"王始祖 -> 王德 -> 王亮",
                                                            L"王始祖 -> 王德 -> 秀英"}));
    EXPECT_EQ(Column(window, 2), (std::vector<std::wstring>{L"3", L"3", L"3"}));
    EXPECT_TRUE(window->ShowsGeneration());
    HWND header = ListView_GetHeader(window->ListView());
    wchar_t heading[16] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = heading;
    item.cchTextMax = 16;
    Header_GetItem(header, 2, &item);
    EXPECT_STREQ(heading, L"世");
    // The selected row's text shows below the list.
    window->SelectOnly(RowOf(window, L"王明"));
    Pump(30);
    wchar_t preview[400] = {};
    GetWindowTextW(window->Preview(), preview, 400);
    // rfind with position 0 can match only at the very start, so this tests that the preview
    // begins with the name on a line of its own.
    EXPECT_EQ(std::wstring(preview).rfind(L"王明\r\n", 0), 0u) << ::testing::PrintToString(std::wstring(preview));
    EXPECT_NE(std::wstring(preview).find(L"乾隆"), std::wstring::npos);

    // A click on the heading of 编号 sorts by record number, a second click the other way.
    std::vector<int> ids;
    // The numbers are taken before the clicks, so the expected order is worked out from the same
    // persons and not from the sorted list.
    for (int row = 0; row < window->RowCount(); ++row) ids.push_back(window->PersonOfRow(row));
    RECT r{};
    Header_GetItemRect(header, 0, &r);
    // This uses real mouse input, unlike DoubleClickPicture: the cursor is moved to the middle of
    // the heading and the click goes to whatever window lies there, so the header must be visible
    // on the screen.
    auto click = [&] {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(header, &p);
        SetCursorPos(p.x, p.y);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
        // Waiting longer than the double-click time keeps the next click from being joined to this
        // one. With a setting of 500 ms the wait is 600 ms; without it the second click would
        // arrive as a double click.
        Pump(GetDoubleClickTime() + 100);
    };
    click();
    click();
    std::vector<int> sorted;
    for (int row = 0; row < window->RowCount(); ++row) sorted.push_back(window->PersonOfRow(row));
    // Sorting through reverse iterators puts the largest number first: 4, 6, 5 becomes 6, 5, 4.
    std::sort(ids.rbegin(), ids.rend());
    EXPECT_EQ(sorted, ids) << "descending by number after two clicks";
    EXPECT_EQ(window->Sorter().SortColumn(), 0);
    testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"result-window-find");
}

TEST_F(ResultWindowTest, ThePictureWalksToTheFatherAndTheChildrenAndStopsAtTheTop) {
    FindName(L"王始祖");
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->RowCount(), 1);
    // The founder has no father, so the left half leads to a message and the row stays as it was.
    DoubleClickPicture(window, 0, true);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"已经到了最顶端了，不能再向前移！");
    EXPECT_EQ(window->RowCount(), 1);
    DoubleClickPicture(window, 0, false);
    // The children replace the row they came from, so one row becomes two. Row 1 is now 王仁, whom
    // the next double click opens.
    EXPECT_EQ(Column(window, 1), (std::vector<std::wstring>{L"王始祖 -> 王德", L"王始祖 -> 王仁"}));
    DoubleClickPicture(window, 1, false);
    EXPECT_EQ(Column(window, 1), (std::vector<std::wstring>{L"王始祖 -> 王仁 -> 王德明"}));
    // The columns stay as they were chosen.
    EXPECT_EQ(Column(window, 2), (std::vector<std::wstring>{L"3"}));
    // Going back up replaces 王德明 with his father 王仁 alone, not with the two brothers shown before.
    DoubleClickPicture(window, 0, true);
    EXPECT_EQ(Column(window, 1), (std::vector<std::wstring>{L"王始祖 -> 王仁"}));
    // 王光公 has no children.
    FindName(L"王光公");
    DoubleClickPicture(Active(), 0, false);
    EXPECT_EQ(m_messages.back(), L"没有子女信息与之绑定！");
    EXPECT_EQ(Active()->RowCount(), 1);
    // A query that fails says so instead of telling of no children.
    ASSERT_TRUE(m_session.database.Exec(L"ALTER TABLE [tblShiBiao] RENAME TO [tblAway]"));
    // The count is kept because earlier messages are still in the list; the check below wants
    // exactly one more.
    const size_t shown = m_messages.size();
    DoubleClickPicture(Active(), 0, false);
    // The table gets its name back before the messages are checked, so a failed assertion there
    // cannot leave the renamed table to TearDown.
    ASSERT_TRUE(m_session.database.Exec(L"ALTER TABLE [tblAway] RENAME TO [tblShiBiao]"));
    ASSERT_EQ(m_messages.size(), shown + 1);
    EXPECT_EQ(m_messages.back(), L"数据库更新失败！");
    EXPECT_EQ(Active()->RowCount(), 1);
}

TEST_F(ResultWindowTest, ASecondF3WhileAnotherChildIsActiveOnlyBringsTheWindowBack) {
    FindName(L"王明");
    ResultWindow* find = Active();
    ASSERT_NE(find, nullptr);
    // A second result window of another kind is made and activated, so that the find window is
    // open but not the active child when F3 arrives.
    ResultWindow* other = m_frame->CreateResultWindow(kResultSameName);
    ASSERT_NE(other, nullptr);
    SendMessageW(m_frame->MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other->Hwnd()), 0);
    Pump(30);
    // A safety net: should a dialog open after all, the script closes it with Cancel and the test
    // fails at the step count instead of waiting for an answer.
    DialogScript script({{L"查找资料", [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
    Command(ID_EDIT_FIND_RECORDS);
    EXPECT_EQ(script.StepsRun(), 0u) << "no dialog";
    EXPECT_EQ(Active(), find);
}

TEST_F(ResultWindowTest, TheListOfNamesakesAndTheMessageWithoutAny) {
    // The starting family has no two persons of one name, so the command must report that and open
    // no window.
    Command(ID_EDIT_LIST_SAME_NAME);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"没有符合条件的记录！");
    EXPECT_EQ(Active(), nullptr);
    // The two 王华 have different fathers, which makes them separate persons with separate chains
    // and gives the list two rows.
    ASSERT_GT(InsertPersonText(m_context, L"王华，王亮次子"), 0);
    ASSERT_GT(InsertPersonText(m_context, L"王华，王德明长子"), 0);
    Command(ID_EDIT_LIST_SAME_NAME);
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind(), kResultSameName);
    std::vector<std::wstring> chains = Column(window, 1);
    // Row order is not under test here, so the chains are sorted first. The sort goes by character
    // code, where 仁 (4EC1) comes before 德 (5FB7); hence the chain through 王仁 is expected first.
    std::sort(chains.begin(), chains.end());
    EXPECT_EQ(chains,
              (std::vector<std::wstring>{L"王始祖 -> 王仁 -> 王德明 -> 王华", L"王始祖 -> 王德 -> 王亮 -> 王华"}));
    // No row picture in kind 1: rows 20 pixels high, texts from the left edge.
    RECT row{}, icon{};
    ASSERT_TRUE(ListView_GetItemRect(window->ListView(), 0, &row, LVIR_BOUNDS));
    EXPECT_GE(row.bottom - row.top, 20);
    EXPECT_LE(row.bottom - row.top, 21);  // the grid line below
    ListView_GetItemRect(window->ListView(), 0, &icon, LVIR_ICON);
    // In a find window the picture is wide enough for a click 30 pixels in; an icon area below 20
    // shows that this kind has no such picture.
    EXPECT_LT(icon.right - icon.left, 20);
}

TEST_F(ResultWindowTest, FullTextFindsTheKeywordsInTheirOrder) {
    // Both presses belong to one step of the script, since the dialog is still the same one after
    // the empty field was refused.
    DialogScript script({{L"世表全文搜索", [](HWND dialog) {
                              DialogScript::Press(dialog, IDOK);  // empty: a balloon, the dialog stays
                              SetDlgItemTextW(dialog, IDC_FULL_TEXT_KEYWORDS, L"张 三");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Command(ID_EDIT_FULL_TEXT_SEARCH);
    ASSERT_TRUE(script.Done());
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind(), kResultFullText);
    ASSERT_EQ(window->RowCount(), 1);
    // The row is checked through its record number, as the hit comes from the person's text and
    // not from his name.
    EXPECT_EQ(NameOf(window->PersonOfRow(0)), L"王仁");
}

TEST_F(ResultWindowTest, ARunawayPatternEndsWithAMessage) {
    ASSERT_TRUE(SetPersonText(m_session.database, L"王亮", RunawayText()));
    FindWith([](HWND dialog) {
        // A run of 甲 can be divided between the two branches in many ways: 甲甲甲 in three, as 1+1+1,
        // 1+2 and 2+1. A backtracking matcher tries them one after another when no 丙 follows, and
        // their number grows like the Fibonacci series, so a long run has to be cut off.
        SetDlgItemTextW(dialog, IDC_FIND_TEXT, L"(甲|甲甲)*丙");
        CheckDlgButton(dialog, IDC_FIND_REGEXP, BST_CHECKED);
    });
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"查找失败：正则表达式过于复杂，查找已中止！");
    // A search that was broken off must not leave an empty or half-filled window behind.
    EXPECT_EQ(Active(), nullptr);
}

// The record editor, answered by a script: the name field gets the new name.
void RenameInEditor(HWND editor, const wchar_t* name) {
    SetDlgItemTextW(editor, 20, name);
    DialogScript::Press(editor, IDOK);
}

TEST_F(ResultWindowTest, EditingReachesThePersonOfTheSelectedRow) {
    // The number is read before the edit, because afterwards nobody is found under the old name.
    const int liang = PersonIdOf(m_session.database, L"王亮");
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_FATHER, L"王德"); });
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    // The list is sorted before the row is looked up, so the edit has to go by the record number
    // held in the row and not by the order in which the search found the persons.
    window->Sorter().SortByColumn(0, false);
    const int row = RowOf(window, L"王亮");
    ASSERT_GE(row, 0);
    window->SelectOnly(row);
    DialogScript script({{L"修改资料", [](HWND editor) { RenameInEditor(editor, L"王亮甲"); }}});
    Command(ID_EDIT_MODIFY_RECORD);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(NameOf(liang), L"王亮甲");
    // Exactly one name ends in 甲: the change reached one record and no other.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min LIKE '%甲'"), 1);
    // The same row index is used as before the edit, so the row must be refreshed in place; the
    // preview below it must follow as well.
    EXPECT_EQ(window->RowText(row, 1), L"王始祖 -> 王德 -> 王亮甲");
    wchar_t preview[400] = {};
    GetWindowTextW(window->Preview(), preview, 400);
    EXPECT_EQ(std::wstring(preview).rfind(L"王亮甲\r\n", 0), 0u);
    ExpectSound();
}

TEST_F(ResultWindowTest, DeletingSeveralRowsAsksOnceAndDeletesTheirPersons) {
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_FATHER, L"王德"); });
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    // Numbers are taken while the names can still be looked up; after the delete they are what
    // proves the records gone.
    const int liang = PersonIdOf(m_session.database, L"王亮"), xiuying = PersonIdOf(m_session.database, L"秀英"),
              ming = PersonIdOf(m_session.database, L"王明");
    window->SelectOnly(RowOf(window, L"王亮"));
    // Sets the selected state of a second row without touching the first, which SelectOnly would
    // have cleared.
    ListView_SetItemState(window->ListView(), RowOf(window, L"秀英"), LVIS_SELECTED, LVIS_SELECTED);
    // Answered No first: the question is asked, and all three rows must survive it.
    m_answer = IDNO;
    Command(ID_EDIT_DELETE_RECORD);
    ASSERT_EQ(m_messages, (std::vector<std::wstring>{L"您确定要删除选定的多条记录吗？"}));
    EXPECT_EQ(window->RowCount(), 3);
    m_answer = IDYES;
    Command(ID_EDIT_DELETE_RECORD);
    // The count covers both commands: one question for the refused delete and one for the accepted
    // delete of two persons, none for the single records.
    EXPECT_EQ(m_messages.size(), 2u) << "asked once, then deleted quietly";
    EXPECT_EQ(Column(window, 1), (std::vector<std::wstring>{L"王始祖 -> 王德 -> 王明"}));
    EXPECT_EQ(NameOf(liang), L"(none)");
    EXPECT_EQ(NameOf(xiuying), L"(none)");
    EXPECT_EQ(NameOf(ming), L"王明");
    ExpectSound();
}

TEST_F(ResultWindowTest, TheRecordCommandsFollowTheSelection) {
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_FATHER, L"王德"); });
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    // The frame greys its items when a menu is about to open. No menu opens here, so the message
    // is sent for every submenu before the state is read. An item that is not in the menu gives
    // -1, whose grey bit is set, and so counts as disabled.
    auto enabled = [this](UINT id) {
        HMENU bar = GetMenu(m_frame->Hwnd());
        for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
            SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, i)), 0);
        return (GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) == 0;
    };
    for (int row = 0; row < 3; ++row) ListView_SetItemState(window->ListView(), row, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_FALSE(enabled(ID_EDIT_MODIFY_RECORD)) << "three rows: nothing to edit";
    EXPECT_FALSE(enabled(ID_EDIT_CORRECT_LINEAGE)) << "three rows: nothing to correct";
    EXPECT_TRUE(enabled(ID_EDIT_DELETE_RECORD));
    EXPECT_TRUE(enabled(ID_EDIT_SPLIT_LINEAGE));
    window->SelectOnly(0);
    EXPECT_TRUE(enabled(ID_EDIT_MODIFY_RECORD));
    EXPECT_TRUE(enabled(ID_EDIT_CORRECT_LINEAGE));
    // Row -1 clears the selection, and without a selected row there is nothing to delete.
    window->SelectOnly(-1);
    EXPECT_FALSE(enabled(ID_EDIT_DELETE_RECORD));
}

// 修正世系 from a result window: two 王平 (sons of 王东 and of 王华) both list
// 王安, who was bound to the first; moved under the second through dialog
// 146, his row and his son's show the new ancestors, and neither Cancel nor
// the founder's row changes anything.
TEST_F(ResultWindowTest, CorrectLineageMovesTheSelectedPersonAndHisRowShowsTheNewAncestors) {
    int an = 0, kang = 0, otherPing = 0;
    TwoFathersListingOneSon(an, kang, otherPing);
    // An assertion that fails inside the helper leaves only the helper; without this check the
    // test would go on with numbers that are still 0.
    if (HasFatalFailure()) return;
    ResultWindow* window = Active();
    const int anRow = RowOf(window, L"王安"), kangRow = RowOf(window, L"王康");
    ASSERT_GE(anRow, 0);
    ASSERT_GE(kangRow, 0);
    // The chain shows the last five names, so the founder 王始祖, sixth from the end, is cut off
    // here.
    EXPECT_EQ(window->RowText(anRow, 1), L"王德 -> 王亮 -> 王东 -> 王平 -> 王安");

    const std::wstring before = RowsSnapshot();
    std::vector<std::wstring> offered;
    {
        // The block ends this script before the next one is made, as both wait for a dialog with
        // the same title.
        DialogScript cancel({{L"修正世系", [&](HWND dialog) {
                                  offered = ListBoxTexts(dialog, IDC_LINEAGE_CHOICE_LIST);
                                  DialogScript::Press(dialog, IDCANCEL);
                              }}});
        window->SelectOnly(anRow);
        Command(ID_EDIT_CORRECT_LINEAGE);
        EXPECT_TRUE(cancel.Done()) << ::testing::PrintToString(m_messages);
    }
    EXPECT_EQ(RowsSnapshot(), before);
    // One entry, although two 王平 list him: the father he already has is not offered.
    ASSERT_EQ(offered.size(), 1u);
    // The entry only has to begin with this chain; text may follow it.
    EXPECT_EQ(offered[0].find(L"王始祖 -> 王德 -> 王亮 -> 王华 -> 王平"), 0u) << ::testing::PrintToString(offered[0]);

    DialogScript choose({{L"修正世系", [&](HWND dialog) {
                              SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    window->SelectOnly(anRow);
    Command(ID_EDIT_CORRECT_LINEAGE);
    EXPECT_TRUE(choose.Done());
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", an), otherPing);
    EXPECT_EQ(window->RowText(anRow, 1), L"王德 -> 王亮 -> 王华 -> 王平 -> 王安");
    // 王康's own record was not selected, yet his chain runs through the moved father. One
    // generation further down, the five names start at 王亮 instead of 王德.
    EXPECT_EQ(window->RowText(kangRow, 1), L"王亮 -> 王华 -> 王平 -> 王安 -> 王康") << "his son's row follows";
    ExpectSound();

    // The founder's record: no dialog, nothing written.
    const std::wstring after = RowsSnapshot();
    // Here the script must stay unused: it is there to close a dialog that should not come up, and
    // Done() being false shows that none did.
    DialogScript never({{L"修正世系", [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
    window->SelectOnly(RowOf(window, L"王始祖"));
    Command(ID_EDIT_CORRECT_LINEAGE);
    EXPECT_FALSE(never.Done());
    EXPECT_EQ(RowsSnapshot(), after);
}

// Dialog 146 offered the other 王平, and the genealogy changed before OK (a
// second window, a damaged file): a candidate now in 王安's own line, or one
// whose line reaches no lineage, is refused with the reason, and 王安 stays.
TEST_F(ResultWindowTest, CorrectLineageSaysWhyTheChosenFatherCannotTakeHim) {
    int an = 0, kang = 0, otherPing = 0;
    TwoFathersListingOneSon(an, kang, otherPing);
    if (HasFatalFailure()) return;
    ResultWindow* window = Active();
    const int father = m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", an);
    // The father of the other 王平 is needed for the second case, which breaks the line one step
    // above the candidate.
    const int hua = m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", otherPing);
    // The first change makes 王康 the father of the other 王平, so that 王安 stands above that candidate
    // and moving him there would close a ring. The second clears the lineage of 王平 and 王华 and
    // gives 王华 the father 99999, a number without a record; the CASE leaves 王平's own father alone.
    // The line then ends without reaching a lineage.
    const struct {
        std::wstring change;
        const wchar_t* message;
    } cases[] = {
        {L"UPDATE [tblShiBiao] SET sb_fuid=" + std::to_wstring(kang) + L" WHERE sb_id=" + std::to_wstring(otherPing),
         L"不能把该人移到他自己或他的后代之下！"},
        {L"UPDATE [tblShiBiao] SET sb_sxid=0, sb_fuid=CASE sb_id WHEN " + std::to_wstring(hua) +
             L" THEN 99999 ELSE sb_fuid END WHERE sb_id IN (" + std::to_wstring(otherPing) + L"," +
             std::to_wstring(hua) + L")",
         L"无法为该人找到或建立世系，世系没有修正！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.message));
        // Never committed, so each case starts from the sound genealogy and not from the damage of
        // the one before.
        KTransaction undo(m_session.database, KTransaction::Savepoint);
        bool changed = false;
        // OK is refused and the dialog stays for another choice: Cancel then.
        DialogScript choose({{L"修正世系",
                              [&](HWND dialog) {
                                  // The change is made while the dialog is open, after its list
                                  // was filled; made any earlier, it could alter which fathers are
                                  // offered.
                                  changed = m_session.database.Exec(c.change.c_str());
                                  SendDlgItemMessageW(dialog, IDC_LINEAGE_CHOICE_LIST, LB_SETCURSEL, 0, 0);
                                  DialogScript::Press(dialog, IDOK);
                              }},
                             {L"修正世系", [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
        const size_t shown = m_messages.size();
        window->SelectOnly(RowOf(window, L"王安"));
        Command(ID_EDIT_CORRECT_LINEAGE);
        EXPECT_TRUE(choose.Done()) << "steps run: " << choose.StepsRun();
        ASSERT_TRUE(changed);
        // A new message is required before its text is compared; otherwise back() could be one
        // left over from an earlier step.
        ASSERT_GT(m_messages.size(), shown) << "refused without a word";
        EXPECT_EQ(m_messages.back(), c.message);
        EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", an), father);
        // the savepoint takes the test's own change back when it goes
    }
    // Checked after the loop, because inside it the genealogy is damaged on purpose.
    ExpectSound();
}

// ---- splitting off a lineage ----------------------------------------------------

class SplitTest : public ResultWindowTest {
protected:
    // The question is a global hook, replaced here so that no dialog opens. The lambda reads
    // m_keep at the time of the call, so a test may set it right before the command. The old hook
    // is saved first for TearDown.
    void SetUp() override {
        ResultWindowTest::SetUp();
        m_question = SplitLineageQuestion();
        SplitLineageQuestion() = [this](LineageInfo& info) {
            info.name = L"仁公世系";
            // The apostrophe is deliberate: the note must reach the database unchanged even though
            // it holds the quote character of SQL.
            info.note = L"备注'一";
            info.keepInOldLineage = m_keep;
            return true;
        };
    }
    void TearDown() override {
        // The replaced hook holds this, so it is put back before the fixture is taken down.
        SplitLineageQuestion() = m_question;
        ResultWindowTest::TearDown();
    }
    // Names instead of numbers, because a split may give persons new record numbers; a failed
    // query yields an empty list.
    std::vector<std::wstring> PrintOrder() {
        std::vector<std::wstring> names;
        KRecordset rows(&m_session.database);
        if (rows.Open(L"SELECT sb_min FROM [tblShiBiao] ORDER BY sb_prnord"))
            for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(0));
        return names;
    }
    // Answers whether the head also stays in the old lineage. True leaves a copy of him there and
    // moves record numbers.
    bool m_keep = false;
    LineageInfoQuestion m_question;
};

TEST_F(SplitTest, ASubtreeMovesIntoANewLineageAndKeepsItsPrintOrder) {
    const std::vector<std::wstring> before = PrintOrder();
    FindName(L"王仁");
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    window->SelectOnly(0);
    Command(ID_EDIT_SPLIT_LINEAGE);
    EXPECT_EQ(m_messages.back(), L"世系另立成功！");
    const int lineage = m_session.database.QueryInt(L"SELECT sx_id FROM [tblShiXi] WHERE sx_name='仁公世系'");
    ASSERT_GT(lineage, 0);
    // Inside an SQL literal two quotes stand for one, so this looks for the note 备注'一 exactly as
    // it was given.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_memo='备注''一'"), 1);
    // Both the selected person and his son must carry the new lineage's number: the split takes
    // the whole branch, not the one selected record.
    for (const wchar_t* name : {L"王仁", L"王德明"})
        EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=%d",
                                               PersonIdOf(m_session.database, name)),
                  lineage)
            << ::testing::PrintToString(std::wstring(name));
    // The new lineage refers to its head by record number.
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sx_zhi FROM [tblShiXi] WHERE sx_id=%d", lineage),
              PersonIdOf(m_session.database, L"王仁"));
    EXPECT_EQ(PrintOrder(), before);
    ExpectSound();
}

// The keeping split moves record numbers: a list opened before it shows each
// moved row with the ancestors he has now, as a list opened after it does.
TEST_F(SplitTest, AListOpenedBeforeASplitShowsTheNewAncestorsOfItsRows) {
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_NAME, L"王德明"); });
    ResultWindow* before = Active();
    ASSERT_NE(before, nullptr);
    ASSERT_GE(RowOf(before, L"王德明"), 0);
    const std::wstring oldChain = before->RowText(RowOf(before, L"王德明"), 1);
    // The new-window box matters: without it this search would refill the first list, whose old
    // rows are what the test is about.
    FindWith([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FIND_NAME, L"王仁");
        CheckDlgButton(dialog, IDC_FIND_NEW_WINDOW, BST_CHECKED);
    });
    ResultWindow* split = Active();
    ASSERT_NE(split, nullptr);
    ASSERT_NE(split, before);
    m_keep = true;
    split->SelectOnly(0);
    Command(ID_EDIT_SPLIT_LINEAGE);
    ASSERT_EQ(m_messages.back(), L"世系另立成功！");
    FindWith([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FIND_NAME, L"王德明");
        CheckDlgButton(dialog, IDC_FIND_NEW_WINDOW, BST_CHECKED);
    });
    ResultWindow* after = Active();
    ASSERT_NE(after, nullptr);
    ASSERT_GE(RowOf(after, L"王德明"), 0);
    const std::wstring newChain = after->RowText(RowOf(after, L"王德明"), 1);
    // Guards the last check: if the split had left the chain as it was, a list that was never
    // refreshed would pass too.
    ASSERT_NE(newChain, oldChain) << "the split gave him other ancestors";
    EXPECT_EQ(before->RowText(RowOf(before, L"王德明"), 1), newChain);
}

TEST_F(SplitTest, AListOpenedBeforeAKeepingSplitStillReachesItsPersons) {
    // A list made before the split holds the record numbers of 王德's children,
    // all of them after 王仁's number.
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_FATHER, L"王德"); });
    ResultWindow* before = Active();
    ASSERT_NE(before, nullptr);
    // 王仁's number is noted before the split, as two persons bear his name afterwards. The
    // comparison below makes sure that a listed person comes after him and has a number that can
    // move.
    const int ren = PersonIdOf(m_session.database, L"王仁");
    ASSERT_LT(ren, PersonIdOf(m_session.database, L"秀英"));
    FindWith([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FIND_NAME, L"王仁");
        CheckDlgButton(dialog, IDC_FIND_NEW_WINDOW, BST_CHECKED);
    });
    ResultWindow* split = Active();
    ASSERT_NE(split, nullptr);
    ASSERT_NE(split, before);
    m_keep = true;
    split->SelectOnly(0);
    Command(ID_EDIT_SPLIT_LINEAGE);
    ASSERT_EQ(m_messages.back(), L"世系另立成功！");
    // 王仁 twice: the copy stays with the founder, the moved one heads the new lineage.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min='王仁'"), 2);
    // The copy keeps the old number and has no children left. If 王仁 had number 3, the copy is 3,
    // the moved head is 4 with father -1, and 王德明 now names 4 as his father.
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_children FROM [tblShiBiao] WHERE sb_id=%d", ren), 0);
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_id=%d", ren + 1), -1);
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_fuid FROM [tblShiBiao] WHERE sb_min='王德明'"), ren + 1);
    ExpectSound();

    // The older list follows the moved numbers: an edit and a delete reach the
    // persons the rows show.
    SendMessageW(m_frame->MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(before->Hwnd()), 0);
    Pump(30);
    const int row = RowOf(before, L"秀英");
    ASSERT_GE(row, 0);
    const int xiuying = before->PersonOfRow(row);
    // Compared with a fresh lookup, since a number kept from before the split would now belong to
    // someone else or to nobody.
    EXPECT_EQ(xiuying, PersonIdOf(m_session.database, L"秀英")) << "the row follows the moved number";
    before->SelectOnly(row);
    DialogScript script({{L"修改资料", [](HWND editor) { RenameInEditor(editor, L"秀英甲"); }}});
    Command(ID_EDIT_MODIFY_RECORD);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(NameOf(xiuying), L"秀英甲");
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min LIKE '%甲'"), 1);
    // For each row the last name of the chain is compared with the record behind it: everything
    // after the last blank, so 王始祖 -> 王德 -> 王明 gives 王明. For a chain of one name rfind finds no
    // blank, and adding 1 wraps to 0, which takes the whole text.
    for (int row = 0; row < before->RowCount(); ++row)
        EXPECT_EQ(before->RowText(row, 1).substr(before->RowText(row, 1).rfind(L' ') + 1),
                  NameOf(before->PersonOfRow(row)));
    before->SelectOnly(RowOf(before, L"王亮"));
    Command(ID_EDIT_DELETE_RECORD);  // one row: DeletePerson asks itself, answered Yes
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min='王亮'"), 0);
    // The renamed 秀英甲 must outlast the delete of 王亮, which shows that the delete took its own
    // row's person and not a neighbour.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min='秀英甲'"), 1);
    ExpectSound();
}

TEST_F(SplitTest, PersonsOfDifferentGenerationsAreRefused) {
    FindWith([](HWND dialog) { SetDlgItemTextW(dialog, IDC_FIND_NAME, L"德明"); });  // 王德 (字德明) and 王德明
    ResultWindow* window = Active();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->RowCount(), 1);
    // The second search refills the same window, so the pointer stays valid and its row count goes
    // from 1 to 2.
    FindWith([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FIND_NAME, L"德明");
        CheckDlgButton(dialog, IDC_FIND_FUZZY, BST_CHECKED);
    });
    ASSERT_EQ(window->RowCount(), 2);
    // Counted before the command, to show that a refused split leaves no new lineage behind.
    const int lineages = m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi]");
    // 王德 is of generation 2 and 王德明 of generation 3, so the selection cannot form the top of one
    // lineage.
    for (int row = 0; row < 2; ++row) ListView_SetItemState(window->ListView(), row, LVIS_SELECTED, LVIS_SELECTED);
    Command(ID_EDIT_SPLIT_LINEAGE);
    EXPECT_EQ(m_messages.back(), L"另立世系失败：所选择的记录世数不一致，无法另立为同一个世系！");
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi]"), lineages);
}

// ---- the dialogs --------------------------------------------------------------

TEST_F(ResultWindowTest, TheFindDialogCouplesTheNumbersWidensAndNeedsACondition) {
    // One column is checked at the start, so pressing the check-all button has something to
    // change.
    StoreListColumnMask(m_session, 0x1);
    SIZE compact{}, wide{};
    std::wstring lastTyped;
    DialogScript script({{L"查找资料", [&](HWND dialog) {
                              RECT r{};
                              GetClientRect(dialog, &r);
                              compact = {r.right, r.bottom};
                              DialogScript::Press(dialog, IDC_FIND_EXPAND);
                              GetClientRect(dialog, &r);
                              wide = {r.right, r.bottom};
                              // Typing 12 into the first number fills the second with 12. Once 15
                              // has been typed into the second, a 2 in the first no longer changes
                              // it, so the two readings join to "12|15".
                              SetDlgItemTextW(dialog, IDC_FIND_FIRST_ID, L"12");
                              wchar_t last[16] = {};
                              GetDlgItemTextW(dialog, IDC_FIND_LAST_ID, last, 16);
                              lastTyped = last;
                              SetDlgItemTextW(dialog, IDC_FIND_LAST_ID, L"15");
                              SetDlgItemTextW(dialog, IDC_FIND_FIRST_ID, L"2");
                              GetDlgItemTextW(dialog, IDC_FIND_LAST_ID, last, 16);
                              lastTyped += L"|";
                              lastTyped += last;
                              // Both numbers are emptied again, or they would count as a condition
                              // and OK would start a search.
                              SetDlgItemTextW(dialog, IDC_FIND_FIRST_ID, L"");
                              SetDlgItemTextW(dialog, IDC_FIND_LAST_ID, L"");
                              DialogScript::Press(dialog, IDOK);  // no condition: a message, the dialog stays
                              // 世数 checked in the columns list: uncheck all, cancel keeps it.
                              DialogScript::Press(dialog, IDC_LIST_CHECK_ALL);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    Command(ID_EDIT_FIND_RECORDS);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(compact.cx, FindRecordsDialog::kCompact.cx);
    EXPECT_EQ(compact.cy, FindRecordsDialog::kCompact.cy);
    EXPECT_EQ(wide.cx, FindRecordsDialog::kWide.cx);
    EXPECT_EQ(lastTyped, L"12|15") << "the second field follows the first until it is typed into";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"查找失败：最少需要指定一个条件！");
    EXPECT_EQ(Active(), nullptr);
    // The expected mask is the union of the bits of all columns in the table, so a column added
    // later is covered without touching this test.
    std::uint32_t all = 0;
    for (const ResultColumn& c : ResultColumnTable) all |= c.bits;
    EXPECT_EQ(ListColumnMask(m_session.layout), all) << "the column checks are kept on cancel";
}

// An owner of the 查找 dialog: finds the text in a list of words, after the
// position it is given.
class WordsOwner : public KWindow {
public:
    std::vector<std::wstring> words;
    // The start positions in the order they were asked for; -1 means from the top of the list.
    std::vector<int> asked;
    // Plays the part of a list window: wParam is the position of the last hit, lParam the text,
    // and the result is the next matching index or -1. With the first word list below, 明 asked
    // from 0 gives 3, and asked from 3 gives -1.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg != AM_FINDNEXT) return KWindow::WindowProc(msg, wParam, lParam);
        asked.push_back(static_cast<int>(wParam));
        const std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
        // The cast back to a signed number turns the start value -1 into index 0; as an unsigned
        // value it would lie beyond the end of the list.
        for (int i = static_cast<int>(wParam) + 1; i < static_cast<int>(words.size()); ++i)
            if (words[i].find(text) != std::wstring::npos) return i;
        return -1;
    }
};

TEST_F(ResultWindowTest, TheInListFindMovesThroughTheHitsAndStartsAgainAtTheEnd) {
    WordsOwner owner;
    owner.words = {L"王明", L"王亮", L"秀英", L"王德明", L"王光"};
    ASSERT_TRUE(uitest::CreateTopLevel(owner, L"owner"));
    // The last search text outlives its dialog, so it is cleared to open the first one with an
    // empty field and a disabled button.
    ListFindDialog::LastText().clear();
    std::vector<std::wstring> captions;
    bool emptyDisabled = false;
    DialogScript script({{L"查找", [&](HWND dialog) {
                              emptyDisabled = !IsWindowEnabled(GetDlgItem(dialog, IDC_LIST_FIND_NEXT));
                              SetDlgItemTextW(dialog, IDC_LIST_FIND_TEXT, L"明");
                              // The third press runs past the last hit. The question whether to
                              // start again is answered with Yes by m_answer, and the search goes
                              // on from -1 within the same press.
                              for (int i = 0; i < 3; ++i) {
                                  DialogScript::Press(dialog, IDC_LIST_FIND_NEXT);
                                  wchar_t caption[16] = {};
                                  GetDlgItemTextW(dialog, IDC_LIST_FIND_NEXT, caption, 16);
                                  captions.push_back(caption);
                              }
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    RunListFindDialog(owner.Hwnd(), -1, -1, -1);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(emptyDisabled);
    // 0, 3, then the end: asked to start again (Yes), found 0 again.
    EXPECT_EQ(owner.asked, (std::vector<int>{-1, 0, 3, -1}));
    EXPECT_EQ(m_messages, (std::vector<std::wstring>{L"要查找的内容未找到！需要从头部开始重新查找吗？"}));
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"继续查找", L"继续查找", L"继续查找"}));
    EXPECT_EQ(ListFindDialog::LastText(), L"明");

    // A single match: after the restart the search comes back to it.
    owner.words = {L"王明", L"秀英"};
    owner.asked.clear();
    m_messages.clear();
    DialogScript again({{L"查找", [&](HWND dialog) {
                             wchar_t text[16] = {};
                             GetDlgItemTextW(dialog, IDC_LIST_FIND_TEXT, text, 16);
                             EXPECT_STREQ(text, L"明") << "the last search text comes back";
                             DialogScript::Press(dialog, IDC_LIST_FIND_NEXT);
                             DialogScript::Press(dialog, IDC_LIST_FIND_NEXT);
                             DialogScript::Press(dialog, IDCANCEL);
                         }}});
    RunListFindDialog(owner.Hwnd(), -1, -1, -1);
    ASSERT_TRUE(again.Done());
    EXPECT_EQ(m_messages,
              (std::vector<std::wstring>{L"要查找的内容未找到！需要从头部开始重新查找吗？", L"在其它位置未找到！"}));
    // The window is destroyed while owner, which handles its messages, still exists.
    DestroyWindow(owner.Hwnd());
}

}  // namespace
