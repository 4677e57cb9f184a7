// 纠错设置 and 纠错项 as a user works them: a pair typed in is checked,
// stored and listed; a refused or repeated pair leaves the table as it was;
// modify, delete, the run over the records, and the file out and back in.
#include "entry/CorrectionTable.h"
#include "entry/CorrectionTableDialog.h"

#include "entry/EntryResources.h"
#include "framework/KDatabase.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageSeam.h"
#include "testsupport/DialogScript.h"
#include "textengine/BoundQuery.h"
#include "textengine/tests/LinkingFixture.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Script steps use these words to say which of the two dialogs they act on.
constexpr wchar_t kTable[] = L"纠错设置";
constexpr wchar_t kEntry[] = L"纠错项";

// The path the next file dialog answers with. It is global because ChooseFile is a plain function
// pointer and cannot carry a test object; empty stands for a user who cancels.
std::wstring g_chosenFile;

// Serves for both opening and saving, so a test can export to a path and import from it again
// without a real file dialog appearing.
BOOL WINAPI ChooseFile(OPENFILENAMEW* ofn) {
    if (g_chosenFile.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_chosenFile.c_str(), ofn->nMaxFile);
    return TRUE;
}

// The list's rows as "error=right;".
std::wstring Rows(HWND dialog) {
    // Reads the control and not the database, so comparing this with Stored() shows whether the
    // screen and the table agree.
    HWND list = GetDlgItem(dialog, IDC_CORRECTION_LIST);
    std::wstring all;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        wchar_t error[200] = {}, right[200] = {};
        ListView_GetItemText(list, row, 0, error, 200);
        ListView_GetItemText(list, row, 1, right, 200);
        all += std::wstring(error) + L"=" + right + L";";
    }
    return all;
}

void Select(HWND dialog, std::vector<int> rows) {
    HWND list = GetDlgItem(dialog, IDC_CORRECTION_LIST);
    // Index -1 addresses all items, so the old selection is cleared first and exactly the given
    // rows end up selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Runs the real dialogs against the fixture's database while file dialogs and message boxes are
// answered by code. Nothing waits for a user, and what the message boxes said can be checked
// afterwards.
class CorrectionDialogTest : public LinkingFixture {
protected:
    void SetUp() override {
        LinkingFixture::SetUp();
        KFileDialogCalls calls;
        calls.getOpenFileName = ChooseFile;
        calls.getSaveFileName = ChooseFile;
        SetFileDialogCalls(&calls);
    }
    void TearDown() override {
        // The file dialog calls and the chosen path outlive the test object, so both are reset to
        // keep one test from steering the next.
        SetFileDialogCalls(nullptr);
        g_chosenFile.clear();
    }
    // The stored pairs as "error=right;".
    std::wstring Stored() {
        std::wstring all;
        for (const CorrectionPair& p : ReadCorrectionPairs(m_db)) all += p.error + L"=" + p.right + L";";
        return all;
    }
    // A step of 纠错项 that types the words and presses OK; the dialog's
    // state afterwards in stillOpen (then it is cancelled).
    DialogScript::Step TypePair(const wchar_t* error, const wchar_t* right, bool* stillOpen = nullptr) {
        // The lambda captures by value because it runs after TypePair has returned. Only the
        // pointers are copied, so the texts and the flag behind stillOpen must live until the
        // script has finished.
        return {kEntry, [=](HWND d) {
                    SetDlgItemTextW(d, IDC_CORRECTION_ERROR, error);
                    SetDlgItemTextW(d, IDC_CORRECTION_RIGHT, right);
                    DialogScript::Press(d, IDOK);
                    // An accepted pair closes the dialog on OK, a refused one leaves it open. In
                    // that case it has to be cancelled here, or the script could not get back to
                    // the table dialog for its next step.
                    const bool open = IsWindow(d) && IsWindowVisible(d);
                    if (stillOpen) *stillOpen = open;
                    if (open) DialogScript::Press(d, IDCANCEL);
                }};
    }

    // Declared before m_responder, whose lambda writes to it: members are destroyed in reverse
    // order, so the list outlasts the responder.
    std::vector<std::wstring> m_messages;
    KScopedMessageBoxResponder m_responder{[this](const KMessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return IDOK;
    }};
};

TEST_F(CorrectionDialogTest, APairTypedInIsCheckedStoredAndListed) {
    // The flags start at the opposite of what is expected, so a step that never ran cannot pass
    // for a success. The same holds for the button states below.
    bool refusedStillOpen = false, repeatedStillOpen = true;
    std::wstring afterAdd, atEnd;
    bool modifyAtStart = true, deleteAtStart = true, modifyWithOne = false;
    DialogScript script({{kTable,
                          [&](HWND d) {
                              modifyAtStart = Enabled(d, IDC_CORRECTION_MODIFY);
                              deleteAtStart = Enabled(d, IDC_CORRECTION_DELETE);
                              // PressLater is used where the button opens 纠错项, so that this step
                              // can end and the next one can work in that dialog. Buttons that
                              // open no scripted dialog use Press.
                              DialogScript::PressLater(d, IDC_CORRECTION_ADD);
                          }},
                         TypePair(L"甲乙", L"甲乙丙"),
                         {kTable,
                          [&](HWND d) {
                              afterAdd = Rows(d);
                              modifyWithOne = Enabled(d, IDC_CORRECTION_MODIFY);
                              DialogScript::PressLater(d, IDC_CORRECTION_ADD);
                          }},
                         TypePair(L"王1", L"王一", &refusedStillOpen),
                         {kTable, [&](HWND d) { DialogScript::PressLater(d, IDC_CORRECTION_ADD); }},
                         TypePair(L"甲乙", L"丁", &repeatedStillOpen),
                         {kTable, [&](HWND d) {
                              atEnd = Rows(d);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    CorrectionTableDialog dialog(m_context);
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    // Checked before the captured values, because they mean something only if every step was run.
    ASSERT_TRUE(script.Done()) << script.StepsRun();
    EXPECT_FALSE(modifyAtStart);
    EXPECT_FALSE(deleteAtStart);
    EXPECT_TRUE(modifyWithOne) << "the added row is selected";
    // The right word 甲乙丙 contains the wrong word 甲乙, so a second run would match it again and add
    // another 丙. With backslashes between the characters 甲乙 no longer occurs in it. Pairs without
    // this overlap, such as 王吾=王五, are stored plain.
    EXPECT_EQ(afterAdd, L"甲乙=甲\\乙\\丙;") << "the right word is stored protected";
    EXPECT_TRUE(refusedStillOpen) << "a refused pair keeps 纠错项 open";
    EXPECT_FALSE(repeatedStillOpen);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], CorrectionRefusalText(CorrectionRefusal::kKeyword));
    // A repeated wrong word is reported only by this message: 纠错项 closes as if accepted, while the
    // first pair keeps its right word and 丁 is not stored.
    EXPECT_EQ(m_messages[1], L"要设置的项目已经存在！");
    EXPECT_EQ(atEnd, afterAdd);
    EXPECT_EQ(Stored(), L"甲乙=甲\\乙\\丙;");
}

TEST_F(CorrectionDialogTest, ModifyAndDeleteWriteAtOnce) {
    // The import returns the number of pairs added. The list shows them in the order given here,
    // which the row indexes in the steps below rely on.
    ASSERT_EQ(ImportCorrectionPairs(m_db, {{L"王吾", L"王无"}, {L"AI", L"爱"}, {L"李四", L"李泗"}}), 3);
    std::wstring shownInEntry, afterModify, afterDelete;
    bool okAtStart = true;
    DialogScript script({{kTable,
                          [&](HWND d) {
                              Select(d, {0});
                              DialogScript::PressLater(d, IDC_CORRECTION_MODIFY);
                          }},
                         {kEntry,
                          [&](HWND d) {
                              wchar_t error[50] = {}, right[50] = {};
                              GetDlgItemTextW(d, IDC_CORRECTION_ERROR, error, 50);
                              GetDlgItemTextW(d, IDC_CORRECTION_RIGHT, right, 50);
                              shownInEntry = std::wstring(error) + L"=" + right;
                              // Read before the right word is changed: OK is off while both words
                              // are as they were loaded, and the new text must enable it for the
                              // press to work.
                              okAtStart = Enabled(d, IDOK);
                              SetDlgItemTextW(d, IDC_CORRECTION_RIGHT, L"王五");
                              DialogScript::Press(d, IDOK);
                          }},
                         {kTable, [&](HWND d) {
                              afterModify = Rows(d);
                              // Both selected rows must go in one press. Removing row 0 moves the
                              // later rows up, so 李四, at index 2, would be missed by a deletion
                              // that used stale indexes.
                              Select(d, {0, 2});
                              DialogScript::Press(d, IDC_CORRECTION_DELETE);
                              afterDelete = Rows(d);
                              // Closing with Cancel does not undo anything: the changes were
                              // written when they were made, as Stored() confirms below.
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    CorrectionTableDialog dialog(m_context);
    dialog.Run();
    ASSERT_TRUE(script.Done()) << script.StepsRun();
    EXPECT_EQ(shownInEntry, L"王吾=王无");
    EXPECT_FALSE(okAtStart) << "nothing changed yet";
    EXPECT_EQ(afterModify, L"王吾=王五;AI=爱;李四=李泗;");
    EXPECT_EQ(afterDelete, L"AI=爱;");
    EXPECT_EQ(Stored(), L"AI=爱;");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CorrectionDialogTest, FindAnswersTheNextRowWithTheWrongWord) {
    ASSERT_EQ(ImportCorrectionPairs(m_db, {{L"王吾", L"王五"}, {L"AI", L"爱"}, {L"李四", L"李泗"}}), 3);
    int first = 0, again = 0, none = 0, selected = -1;
    DialogScript script({{kTable, [&](HWND d) {
                              // wParam is the row after which the search starts, -1 for the top,
                              // and lParam is the word. The answer is the row found, which also
                              // becomes selected, or -1. Starting after row 1 gives -1, so the
                              // search neither tests the start row nor wraps round.
                              constexpr UINT kFindNext = 0x812C;  // the in-list find dialog's question
                              first = static_cast<int>(
                                  SendMessageW(d, kFindNext, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"ai")));
                              selected = ListView_GetNextItem(GetDlgItem(d, IDC_CORRECTION_LIST), -1, LVNI_SELECTED);
                              again = static_cast<int>(SendMessageW(d, kFindNext, static_cast<WPARAM>(first),
                                                                    reinterpret_cast<LPARAM>(L"AI")));
                              none = static_cast<int>(
                                  SendMessageW(d, kFindNext, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"李")));
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    CorrectionTableDialog dialog(m_context);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(first, 1) << "letter case ignored";
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(again, -1);
    EXPECT_EQ(none, -1) << "the whole wrong word, not a part of it";
}

TEST_F(CorrectionDialogTest, TheRunCorrectsTheRecords) {
    ASSERT_EQ(ImportCorrectionPairs(m_db, {{L"王吾", L"王五"}}), 1);
    // The wrong name stands both in the name column and between slashes inside the running text,
    // so the run has to correct each of them.
    BoundQuery insert(m_db,
                      L"INSERT INTO [tblShiBiao](sb_min,sb_min1,sb_text,sb_fuid,sb_shi,sb_prnord) "
                      L"VALUES('王吾','吾','，生子一/王吾/',-1,1,1)");
    ASSERT_TRUE(insert.Run());
    DialogScript script({{kTable, [&](HWND d) {
                              DialogScript::Press(d, IDC_CORRECTION_RUN);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    CorrectionTableDialog dialog(m_context);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    // Joining the two columns lets one comparison cover both corrections. Next() has to fetch the
    // row before Text(0) is read.
    BoundQuery q(m_db, L"SELECT sb_min || '|' || sb_text FROM [tblShiBiao]");
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.Text(0), L"王五|，生子一/王五/");
}

TEST_F(CorrectionDialogTest, TheTableGoesOutToAFileAndComesBack) {
    ASSERT_EQ(ImportCorrectionPairs(m_db, {{L"王吾", L"王五"}, {L"AI", L"爱"}}), 2);
    const std::wstring file = m_folder.File(L"纠错.lfjbfix");
    const std::wstring junk = m_folder.File(L"junk.lfjbfix");
    {
        // Opened with share mode 0, so nobody else can open the file until the handle is closed;
        // this must happen before the dialog imports it. The 21 bytes are the text without its
        // final null.
        HANDLE h = CreateFileW(junk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "not a correction file", 21, &written, nullptr);
        CloseHandle(h);
    }
    std::wstring afterClear, afterImport, afterJunk;
    DialogScript script({{kTable, [&](HWND d) {
                              g_chosenFile = file;
                              DialogScript::Press(d, IDC_CORRECTION_EXPORT);
                              // The table is emptied between export and import, so the rows seen
                              // afterwards can only have come from the file.
                              Select(d, {0, 1});
                              DialogScript::Press(d, IDC_CORRECTION_DELETE);
                              afterClear = Rows(d);
                              DialogScript::Press(d, IDC_CORRECTION_IMPORT);
                              afterImport = Rows(d);
                              // The rejected file is tried while the table holds rows, which shows
                              // that a failed import neither adds to them nor clears them.
                              g_chosenFile = junk;
                              DialogScript::Press(d, IDC_CORRECTION_IMPORT);
                              afterJunk = Rows(d);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    CorrectionTableDialog dialog(m_context);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(afterClear, L"");
    EXPECT_EQ(afterImport, L"王吾=王五;AI=爱;");
    EXPECT_EQ(afterJunk, afterImport) << "a file that is no correction file adds nothing";
    EXPECT_EQ(Stored(), L"王吾=王五;AI=爱;");
    // One message each for the export, the good import and the failed one; the deletion in between
    // shows none.
    ASSERT_EQ(m_messages.size(), 3u);
    EXPECT_EQ(m_messages[0], L"恭喜您！谱文自动纠错文件导出成功！");
    EXPECT_EQ(m_messages[1], L"恭喜您！您指定的谱文自动纠错文件已成功导入！");
    EXPECT_EQ(m_messages[2], L"很抱歉！无法导入您指定的谱文自动纠错文件！");
}

}  // namespace
