// The record commands on the data-entry window as a user gives them: a person
// selected in the family tree, F2 opens the record editor and the saved text
// shows in the tree's text box; the date table, delete and 另立世系 act on the
// selected person too.
#include "shell/tests/ui/EntryWindowFixture.h"

#include "lineage/LineageResources.h"
#include "shell/LineageSplit.h"
#include "shell/ShellResources.h"
#include "testsupport/DialogScript.h"

#include <sqlite3.h>

using testsupport::DialogScript;

namespace {

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

class EntryRecordCommandTest : public EntryWindowTest {
protected:
    // F2 pressed in the tree: it goes through the frame's accelerators to
    // 修改资料 (40008); true when the script ran.
    bool PressF2(DialogScript& script) {
        PostMessageW(m_form->Tree().Hwnd(), WM_KEYDOWN, VK_F2, 1);
        PostMessageW(m_form->Tree().Hwnd(), WM_KEYUP, VK_F2, 0xC0000001);
        for (int i = 0; i < 100 && !script.Done(); ++i) Pump(10);
        Pump(10);
        return script.Done();
    }
    // The record editor's step: the name and text it shows into *name and
    // *text (when given), its text replaced by newText (put before the text
    // with prepend), then OK.
    static DialogScript::Step EditorStep(std::wstring newText, bool prepend, std::wstring* name, std::wstring* text) {
        return {L"修改资料", [newText, prepend, name, text](HWND editor) {
                    wchar_t shownName[50] = {}, shownText[400] = {};
                    GetDlgItemTextW(editor, IDC_EDIT_NAME, shownName, 50);
                    GetDlgItemTextW(editor, IDC_EDIT_TEXT, shownText, 400);
                    if (name) *name = shownName;
                    if (text) *text = shownText;
                    SetDlgItemTextW(editor, IDC_EDIT_TEXT, (prepend ? newText + shownText : newText).c_str());
                    DialogScript::Press(editor, IDOK);
                }};
    }
    // 李德 under the founder and his son 李光, entered through the form.
    void EnterFatherAndSon(int* de, int* guang) {
        MakeWizardGenealogy();
        OpenEntryWindow();
        Enter(L"李德，李始祖长子，生子一/李光/");
        Enter(L"李光，李德之子，生于道光元年");
        *de = IdOf(L"李德");
        *guang = IdOf(L"李光");
        ASSERT_GT(*guang, *de);
    }
    static DialogScript EditTo(const wchar_t* text, std::wstring* shown) {
        return DialogScript({EditorStep(text, false, nullptr, shown)});
    }
};

}  // namespace

TEST_F(EntryRecordCommandTest, F2OnAPersonOfTheTreeEditsHimAndTheTextBoxShowsTheSavedText) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生于嘉庆五年");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    SelectPerson(de);
    std::wstring shownBefore;
    DialogScript script = EditTo(L"生于嘉庆八年", &shownBefore);
    ASSERT_TRUE(PressF2(script)) << "F2 opened the record editor";
    EXPECT_NE(shownBefore.find(L"嘉庆五年"), std::wstring::npos);
    EXPECT_EQ(Text(de, L"sb_text"), L"生于嘉庆八年");
    const std::wstring box = WindowText(Control(IDC_MEMBER_TEXT));
    EXPECT_NE(box.find(L"嘉庆八年"), std::wstring::npos) << Utf8(box);
    EXPECT_EQ(box.find(L"嘉庆五年"), std::wstring::npos);
    ExpectSound();
}

TEST_F(EntryRecordCommandTest, TheDateTableAndDeleteActOnTheSelectedPersonOnlyWhileTheTreeHasTheFocus) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生于嘉庆五年");
    Enter(L"李仁，李始祖次子");
    const int de = IdOf(L"李德"), ren = IdOf(L"李仁");
    ASSERT_GT(ren, de);

    std::wstring rows;
    DialogScript table({{L"生殁日期表", [&rows](HWND dialog) {
                             HWND list = FindWindowExW(dialog, nullptr, WC_LISTVIEWW, nullptr);
                             wchar_t text[100] = {};
                             for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) {
                                 for (int column = 0; column < 2; ++column) {
                                     ListView_GetItemText(list, i, column, text, 100);
                                     rows += text;
                                     rows += L'|';
                                 }
                             }
                             DialogScript::Press(dialog, IDCANCEL);
                         }}});
    SelectPerson(de);
    Command(ID_TOOLS_DATE_TABLE);
    ASSERT_TRUE(table.Done()) << "40034 opened the date table";
    EXPECT_NE(rows.find(L"李德"), std::wstring::npos) << Utf8(rows);

    // With the focus in the text box the tree's commands do nothing.
    SetFocus(Rich());
    Pump(10);
    const int persons = PersonCount();
    Command(ID_EDIT_DELETE_RECORD);
    EXPECT_EQ(PersonCount(), persons);

    AnswerBoxes(IDYES);
    SelectPerson(ren);
    Command(ID_EDIT_DELETE_RECORD);
    EXPECT_EQ(PersonCount(), persons - 1);
    EXPECT_EQ(IdOf(L"李仁"), -1);
    EXPECT_EQ(m_form->ItemOfPerson(ren), nullptr) << "his item left the tree";
    EXPECT_NE(m_form->ItemOfPerson(de), nullptr);
    ExpectSound();
}

// 另立世系 carries the new lineage down to the person's descendants; a write of
// that walk that fails is told and the whole split is rolled back.
TEST_F(EntryRecordCommandTest, ASplitWhoseDescendantCannotBeWrittenIsToldAndKeepsNothing) {
    int de = 0, guang = 0;
    EnterFatherAndSon(&de, &guang);
    if (HasFatalFailure()) return;
    const std::wstring before = Snapshot();
    ASSERT_TRUE(
        m_session.database.ExecF(L"CREATE TEMP TRIGGER [no_son] BEFORE UPDATE OF sb_shi ON main.[tblShiBiao] "
                                 L"WHEN NEW.sb_id=%d BEGIN SELECT RAISE(ABORT, 'injected'); END",
                                 guang));
    const LineageInfoQuestion question = SplitLineageQuestion();
    SplitLineageQuestion() = [](LineageInfo& info) {
        info.name = L"德公世系";
        return true;
    };
    m_boxTexts.clear();
    SelectPerson(de);
    Command(ID_EDIT_SPLIT_LINEAGE);
    SplitLineageQuestion() = question;
    ASSERT_TRUE(m_session.database.Exec(L"DROP TRIGGER [no_son]"));
    EXPECT_EQ(m_boxTexts, std::vector<std::wstring>{L"数据库更新失败！"});
    EXPECT_TRUE(Snapshot() == before) << "the split is rolled back whole";
    EXPECT_EQ(m_form->SelectedPersonId(), de);
    ExpectSound();
}

// 另立世系 of the selected person with 原世表仍保留: his record number moves up
// by one (a copy stays with the father); the tree's items follow, so that F2
// on his item afterwards edits the moved record, not the copy.
TEST_F(EntryRecordCommandTest, SplitKeepingTheFormerPlaceRenumbersTheTreeAndF2ReachesTheMovedPerson) {
    int de = 0, guang = 0;
    EnterFatherAndSon(&de, &guang);
    if (HasFatalFailure()) return;
    const LineageInfoQuestion question = SplitLineageQuestion();
    SplitLineageQuestion() = [](LineageInfo& info) {
        info.name = L"德公世系";
        info.keepInOldLineage = true;
        return true;
    };
    SelectPerson(de);
    Command(ID_EDIT_SPLIT_LINEAGE);
    SplitLineageQuestion() = question;
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), L"世系另立成功！");
    ASSERT_NE(m_frame->entryWindow, nullptr) << "the entry window stays open";

    // de is the copy under the founder now; de + 1 heads the new lineage.
    EXPECT_EQ(IdOf(L"李德"), de);
    EXPECT_EQ(IdOf(L"李德", 1), de + 1);
    EXPECT_EQ(Column(de, L"sb_fuid"), 1);
    EXPECT_EQ(Column(de, L"sb_children"), 0);
    EXPECT_EQ(Column(de + 1, L"sb_fuid"), -1);
    EXPECT_EQ(Column(guang + 1, L"sb_fuid"), de + 1);
    EXPECT_EQ(m_form->SelectedPersonId(), de + 1);
    EXPECT_EQ(PersonOf(m_form->ItemOfPerson(guang + 1)), guang + 1);
    EXPECT_EQ(m_form->ItemOfPerson(de), nullptr) << "the copy has no item of its own";

    SelectPerson(guang + 1);
    std::wstring shown;
    DialogScript script = EditTo(L"生于道光二年", &shown);
    ASSERT_TRUE(PressF2(script));
    EXPECT_NE(shown.find(L"道光元年"), std::wstring::npos) << "the editor opened on 李光";
    EXPECT_EQ(Text(guang + 1, L"sb_text"), L"生于道光二年");
    EXPECT_EQ(Text(de + 1, L"sb_min"), L"李德") << "nobody else was written";
}

// A double click in the same-name dialog (132) opens the record editor on the
// candidate; his saved text shows in the dialog's preview, and the choice
// goes on. The edit is the user's own, confirmed with OK in the editor: it is
// kept when the choice is then cancelled, and nothing else is written.
TEST_F(EntryRecordCommandTest, ADoubleClickInTheSameNameDialogEditsTheCandidate) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李光/");
    Enter(L"李仁，李始祖次子，生子一/李光/");
    Enter(L"李光，李德之子，生子一/李兴/");
    Enter(L"李光，李仁之子，生子一/李兴/");
    const int second = IdOf(L"李光", 1);
    ASSERT_GT(second, 0);
    const wchar_t* const sameName = L"严重警告！请勿必认真处理！否则后果不堪设想!!!";
    for (const int ending : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(ending == IDOK ? "OK" : "Cancel");
        const std::wstring textBefore = Text(second, L"sb_text");
        std::wstring shown, preview, afterEdit;
        DialogScript script({{sameName,
                              [](HWND dialog) {
                                  HWND list = GetDlgItem(dialog, IDC_LINEAGE_CHOICE_LIST);
                                  SendMessageW(list, LB_SETCURSEL, 1, 0);
                                  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LINEAGE_CHOICE_LIST, LBN_SELCHANGE),
                                               reinterpret_cast<LPARAM>(list));
                                  // Posted: the editor it opens is the next step.
                                  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LINEAGE_CHOICE_LIST, LBN_DBLCLK),
                                               reinterpret_cast<LPARAM>(list));
                              }},
                             EditorStep(L"生于道光元年，", true, &shown, nullptr),
                             {sameName, [&, ending](HWND dialog) {
                                  wchar_t text[300] = {};
                                  GetDlgItemTextW(dialog, IDC_LINEAGE_PREVIEW, text, 300);
                                  preview = text;
                                  afterEdit = Snapshot();
                                  DialogScript::Press(dialog, ending);
                              }}});
        Enter(L"李兴，李光之子");
        for (int i = 0; i < 50 && !script.Done(); ++i) Pump(10);
        ASSERT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
        EXPECT_EQ(shown, L"李光");
        EXPECT_NE(preview.find(L"道光元年"), std::wstring::npos) << Utf8(preview);
        const std::wstring saved = Text(second, L"sb_text");
        EXPECT_EQ(saved.rfind(L"生于道光元年", 0), 0u) << Utf8(saved);
        EXPECT_NE(saved, textBefore);
        EXPECT_NE(sqlite3_get_autocommit(m_session.database.GetHandle()), 0) << "no unit is left open";
        if (ending == IDCANCEL) {
            EXPECT_TRUE(Snapshot() == afterEdit) << "the cancelled entry wrote nothing and kept the edit";
            EXPECT_EQ(IdOf(L"李兴"), -1);
        } else {
            const int xing = IdOf(L"李兴");
            ASSERT_GT(xing, 0);
            EXPECT_EQ(Column(xing, L"sb_fuid"), second);
        }
        ExpectSound();
    }
}

// A double click on a candidate father in dialog 123 opens the record editor
// on him; the preview shows what was saved. The user confirmed that edit with
// OK in the editor: cancelling 123 then abandons the entry but keeps the edit.
TEST_F(EntryRecordCommandTest, ADoubleClickInTheFatherChoiceEditsTheCandidate) {
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 11);
    OpenEntryWindow();
    Enter(L"李德，李始祖长子，生子一/李明/");
    const int de = IdOf(L"李德");
    ASSERT_GT(de, 0);
    const std::wstring before = Snapshot(), textBefore = Text(de, L"sb_text");
    std::wstring edited, preview, afterEdit;
    DialogScript script({{L"请选择正确的父辈",
                          [](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
                              ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                                                    LVIS_SELECTED | LVIS_FOCUSED);
                              RECT item{};
                              ListView_GetItemRect(list, 0, &item, LVIR_LABEL);
                              const LPARAM at = MAKELPARAM(item.left + 4, (item.top + item.bottom) / 2);
                              // Posted: the editor it opens is the next step.
                              PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
                              PostMessageW(list, WM_LBUTTONUP, 0, at);
                              PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                              PostMessageW(list, WM_LBUTTONUP, 0, at);
                          }},
                         EditorStep(L"生于道光元年，", true, &edited, nullptr),
                         {L"请选择正确的父辈", [&](HWND dialog) {
                              wchar_t text[300] = {};
                              GetDlgItemTextW(dialog, IDC_CHOICE_PREVIEW, text, 300);
                              preview = text;
                              afterEdit = Snapshot();
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    Enter(L"李亮，李德之子");
    for (int i = 0; i < 50 && !script.Done(); ++i) Pump(10);
    ASSERT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
    EXPECT_EQ(edited, L"李德");
    EXPECT_NE(preview.find(L"道光元年"), std::wstring::npos) << Utf8(preview);
    const std::wstring saved = Text(de, L"sb_text");
    EXPECT_EQ(saved.rfind(L"生于道光元年", 0), 0u) << "the confirmed edit is kept: " << Utf8(saved);
    EXPECT_NE(saved, textBefore);
    EXPECT_FALSE(afterEdit == before);
    EXPECT_TRUE(Snapshot() == afterEdit) << "the cancelled entry wrote nothing else";
    EXPECT_EQ(IdOf(L"李亮"), -1);
    EXPECT_NE(sqlite3_get_autocommit(m_session.database.GetHandle()), 0) << "no unit is left open";
    ExpectSound();
}
