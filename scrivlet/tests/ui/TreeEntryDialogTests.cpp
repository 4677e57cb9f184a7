// The family-tree entry dialog: records added as roots, siblings and
// children, moves and their save, generations, deletion, and the file it
// leaves behind as the exchange-document module reads it.
#include "entry/EntryResources.h"
#include "scrivlet/TreeEntryDialog.h"

#include "framework/KMessageBox.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/tests/ScrivletFixture.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "testsupport/ToolButtonProbes.h"

#include <array>
#include <map>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Every script step for the main dialog is matched by this exact caption. It joins the application
// title set in SetUp, the data file's name and the volume that Add writes to, so a change to one
// of them must be made here too.
const wchar_t kDialogTitle[] = L"tree  ——  t.ZP（卷一）";

// The tree as text: one line per item, two spaces per level.
std::wstring TreeText(HWND dialog) {
    KTreeCtrl tree(GetDlgItem(dialog, IDC_TREE));
    std::wstring out;
    // Walks the items in display order, a parent before its children. A root with one child gives
    // the root's line without indent and then the child's line with two spaces, so a wrong parent
    // shows up as a wrong indent.
    for (HTREEITEM item = tree.GetRoot(); item; item = tree.GetNextInOrder(item)) {
        out += std::wstring(2 * tree.GetLevel(item), L' ');
        out += tree.GetItemText(item).GetString();
        out += L"\n";
    }
    // The wrapper only borrows the dialog's own control, so it gives the handle back before it
    // goes out of scope.
    tree.Detach();
    return out;
}

// Returns the first item in tree order whose caption matches in full, or null when there is none.
// The caption includes the generation suffix, so an item whose generation changed must be looked
// up by its new caption.
HTREEITEM FindItem(HWND dialog, const wchar_t* caption) {
    KTreeCtrl tree(GetDlgItem(dialog, IDC_TREE));
    HTREEITEM found = nullptr;
    // The step expression still runs once after a match and moves item on, which is why the match
    // is kept in found.
    for (HTREEITEM item = tree.GetRoot(); item && !found; item = tree.GetNextInOrder(item))
        if (tree.GetItemText(item) == caption) found = item;
    tree.Detach();
    return found;
}

void Select(HWND dialog, const wchar_t* caption) {
    HWND tree = GetDlgItem(dialog, IDC_TREE);
    HTREEITEM item = FindItem(dialog, caption);
    // A wrong caption is recorded as a failure but does not stop the script. Selecting null then
    // leaves the tree without a selection, so the buttons pressed next act on no item.
    EXPECT_NE(item, nullptr);
    TreeView_SelectItem(tree, item);
}

// A control that does not exist also reads as disabled, because IsWindowEnabled gives FALSE for a
// null handle.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// One stored record with its numbers read as signed 32-bit values, so a root has father -1 here
// however the file stores it.
struct Row {
    int id, father, generation, lineage;
    std::wstring text;
};

// Must equal the dialog's question character for character: the name of the registry value is
// derived from this text, and a test also compares it with the box that was shown.
const wchar_t kMoveQuestion[] = L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。";

// The move question's remembered answer in the program's registry key; 0 when none.
DWORD RememberedMoveAnswer() {
    wchar_t name[16];
    RememberedAnswerName(kMoveQuestion, name);
    DWORD value = 0, size = sizeof value;
    // Only a DWORD value is accepted. A missing value, a missing key or another type all end in
    // the same 0.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\tree", name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

void ForgetMoveAnswer() {
    wchar_t name[16];
    RememberedAnswerName(kMoveQuestion, name);
    // The result is ignored because a value that was not there leaves the state wanted here
    // anyway.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\tree", name);
}

// Shared steps of the tests. Start comes first, since it writes the settings, opens the session
// and keeps the book's ID that Add falls back on. Add then fills the volume, RunDialog plays the
// script declared before it, and Rows or RowsText shows what reached the file.
class TreeEntryTest : public ScrivletTest {
protected:
    void SetUp() override {
        ScrivletTest::SetUp();
        SetAppTitle(L"tree");
        ForgetMoveAnswer();  // every move asks, whatever an earlier run ticked
    }
    void TearDown() override {
        // Clears the answer a second time so that a test which ticks the box leaves nothing behind
        // in the user's registry.
        ForgetMoveAnswer();
        ScrivletTest::TearDown();
    }
    // With generations above 0 the tree is split into lineage groups of that many generations; 0
    // means no groups.
    void Start(int laopu, int generations) {
        UseSettings(laopu, 0, generations);
        m_bookid = OpenSession();
    }
    // Returns the new row's ID, which callers pass as father for the next level; father -1 makes a
    // root. The default -100 means that no lineage was given, and the book's ID is stored in its
    // place.
    int Add(const wchar_t* text, int father, int generation, int lineage = -100) {
        ZpRecord r;
        r.text = text;
        r.father = father;
        r.generation = generation;
        r.lineage = lineage == -100 ? m_bookid : lineage;
        return ZpDocument::InsertRecord(Db(), L"卷一", r, true);
    }
    // The rows as the file holds them, by ID.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        KDatabase db;
        // Reads through a connection of its own, so it shows what was committed to the file and
        // not what the dialog holds in memory. If the file cannot be opened, the result is empty.
        if (!ZpDocument::Open(db, m_folder.File(L"t.ZP").c_str())) return rows;
        KStatement s(db.Prepare(L"SELECT ID,父辈,世数,卷系,PUWEN FROM \"卷一\" ORDER BY ID"));
        // sqlite3_column_int keeps the low 32 bits, so a father stored as 4294967295 comes back as
        // -1. PUWEN must not be NULL, since the string is built straight from the returned
        // pointer.
        while (s && sqlite3_step(s.Get()) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(s.Get(), 0), sqlite3_column_int(s.Get(), 1),
                            sqlite3_column_int(s.Get(), 2), sqlite3_column_int(s.Get(), 3),
                            static_cast<const wchar_t*>(sqlite3_column_text16(s.Get(), 4))});
        return rows;
    }
    // Shortens each text to the part before the first full-width comma, or keeps all of it when
    // there is no comma. Row 1 with text 王一，王某之子, no father and generation 3 becomes "1 王一 f-1
    // g3".
    std::wstring RowsText() {
        std::wstring out;
        for (const Row& r : Rows())
            out += std::to_wstring(r.id) + L" " + r.text.substr(0, r.text.find(L'，')) + L" f" +
                   std::to_wstring(r.father) + L" g" + std::to_wstring(r.generation) + L"\n";
        return out;
    }
    // Reopens the data file for another run of the dialog.
    void Reopen() { ASSERT_TRUE(ZpDocument::Open(Db(), m_folder.File(L"t.ZP").c_str())); }
    int RunDialog() {
        // Each run builds a new dialog object, so a second run in the same test shows what was
        // loaded again and not what the first one remembered.
        TreeEntryDialog dialog;
        return dialog.Run();
    }
    int m_bookid = 0;
    MessageBoxAnswers m_unexpectedBoxes;  // a box no test expects must not wait for a person
};

}  // namespace

TEST_F(TreeEntryTest, ANewRootIsStoredUnsignedAndLoadsBackAsARoot) {
    Start(0, 0);
    std::wstring after;
    // Starts as the value the test rejects, so a script step that never runs cannot pass for a
    // disabled button.
    bool rootEnabledEmpty = true;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              rootEnabledEmpty = Enabled(d, IDC_TREE_ADD_ROOT);
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"王一，王某之子");
                              // The button opens the generation prompt, which the next script step
                              // has to answer. The press is therefore deferred until this step has
                              // returned.
                              DialogScript::PressLater(d, IDC_TREE_ADD_ROOT);
                          }},
                         {L"指定世数",
                          [&](HWND input) {
                              SetDlgItemTextW(input, IDC_INPUT_TEXT, L"3");
                              DialogScript::Press(input, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              after = TreeText(d);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_FALSE(rootEnabledEmpty) << "nothing typed yet";
    EXPECT_EQ(after, L"王一【第3世】\n");
    KDatabase db;
    ASSERT_TRUE(ZpDocument::Open(db, m_folder.File(L"t.ZP").c_str()));
    KStatement raw(db.Prepare(L"SELECT 父辈,世数,卷系,世1,前辈,世2 FROM \"卷一\""));
    ASSERT_EQ(sqlite3_step(raw.Get()), SQLITE_ROW);
    // Read as 64 bits to see the stored form: -1 as an unsigned 32-bit number is 4294967295. Rows
    // would show -1 for this and for a plain -1 alike.
    EXPECT_EQ(sqlite3_column_int64(raw.Get(), 0), 4294967295LL);
    EXPECT_EQ(sqlite3_column_int(raw.Get(), 1), 3);
    EXPECT_EQ(sqlite3_column_int(raw.Get(), 2), m_bookid);
    EXPECT_EQ(sqlite3_column_int(raw.Get(), 3), 0);
    // The column must hold an empty string and not NULL, which would come back as a null pointer
    // and fail the comparison. The detour over void is needed because SQLite returns unsigned
    // char.
    EXPECT_STREQ(static_cast<const char*>(static_cast<const void*>(sqlite3_column_text(raw.Get(), 4))), "");
    // The statement has to be finalized before the database is closed, because SQLite does not
    // close a connection that still has open statements.
    raw = KStatement();
    db.Close();
    Reopen();
    std::wstring reloaded;
    DialogScript again({{kDialogTitle, [&](HWND d) {
                             reloaded = TreeText(d);
                             DialogScript::Press(d, IDCANCEL);
                         }}});
    RunDialog();
    EXPECT_EQ(reloaded, L"王一【第3世】\n") << "read as 32 bits: a root";
}

TEST_F(TreeEntryTest, ChildrenAndSiblingsTakeTheirFatherAndGeneration) {
    Start(0, 0);
    const int a = Add(L"王甲，某之子", -1, 5);
    std::wstring tree;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              Select(d, L"王甲【第5世】");
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"王乙，王甲之子");
                              // IDOK adds the typed text as a child of the selected item, so 王乙
                              // gets father 1 and generation 5 + 1 = 6.
                              DialogScript::Press(d, IDOK);
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"王丙，王甲次子");
                              // Works without a new Select because the child just added has become
                              // the selected item. Were 王甲 still selected, its sibling would be a
                              // root of generation 5 and not f1 g6.
                              DialogScript::Press(d, IDC_TREE_ADD_SIBLING);
                              tree = TreeText(d);
                              Select(d, L"王乙【第6世】");
                              testsupport::SaveWindowScreenshot(d, L"scrivlet-tree-entry");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_EQ(tree, L"王甲【第5世】\n  王乙【第6世】\n  王丙【第6世】\n");
    EXPECT_EQ(RowsText(), L"1 王甲 f-1 g5\n2 王乙 f1 g6\n3 王丙 f1 g6\n");
    (void)a;
}

TEST_F(TreeEntryTest, AChildBeyondTheGenerationsOfALineageIsRefused) {
    // Each lineage holds two generations. The one below starts at generation 1 and so covers 1 to
    // 2, and a child of 乙 would be generation 3.
    Start(1, 2);
    ZpLineage l;
    l.startGeneration = 1;
    l.name = L"东门";
    l.volume = m_bookid;
    const int lineage = ZpDocument::AddLineage(Db(), l);
    const int root = Add(L"甲，，，", -1, 1, lineage);
    Add(L"乙，甲之子，，", root, 2, lineage);
    MessageBoxAnswers boxes;
    std::wstring tree;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              tree = TreeText(d);
                              Select(d, L"乙【第2世】");
                              SetDlgItemTextW(d, IDC_ENTRY_NAME, L"丙");
                              DialogScript::Press(d, IDOK);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // The header stands at level 0 beside the roots of its group, not as their parent, so 甲 keeps
    // no indent.
    EXPECT_EQ(tree, L"【1－2世】东门\n甲【第1世】\n  乙【第2世】\n") << "a header before its group";
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked[0].text,
              L"添加失败：您设定的宗谱为每个世系管理 2 "
              L"世，不能再向下添加子女！\n\n　　如果要继续添加，请用“添加为根节点”添加！");
    // The refusal comes before anything is written: only the two rows added by the test remain.
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(TreeEntryTest, MovesThenSaveNumberTheVolumeInTreeOrder) {
    Start(0, 0);
    const int a = Add(L"甲，某之子", -1, 1);
    Add(L"乙，甲之子", a, 2);
    Add(L"丙，甲次子", a, 2);
    const int d4 = Add(L"丁，某之子", -1, 1);
    Add(L"戊，丁之子", d4, 2);
    MessageBoxAnswers boxes;
    std::wstring moved, saved;
    bool deleteWhileUnsaved = true, saveAfter = true;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              // The first move swaps 丙 with its sibling 乙. The second takes 戊 out
                              // from under 丁 and places it after 丁 as a root, which lowers its
                              // generation from 2 to 1.
                              Select(d, L"丙【第2世】");
                              DialogScript::Press(d, IDC_TREE_UP);
                              Select(d, L"戊【第2世】");
                              DialogScript::Press(d, IDC_TREE_LEVEL_UP);
                              moved = TreeText(d);
                              // Read between the moves and the save, since deletion is blocked
                              // only while moves are unsaved.
                              deleteWhileUnsaved = Enabled(d, IDC_TREE_DELETE);
                              DialogScript::Press(d, IDC_TREE_SAVE_MOVES);
                              saved = TreeText(d);
                              saveAfter = Enabled(d, IDC_TREE_SAVE_MOVES);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_EQ(moved, L"甲【第1世】\n  丙【第2世】\n  乙【第2世】\n丁【第1世】\n戊【第1世】\n");
    EXPECT_FALSE(deleteWhileUnsaved);
    EXPECT_FALSE(saveAfter);
    EXPECT_EQ(saved, moved);
    // Saving gives out the IDs again from top to bottom of the tree. 丙 was row 3 and 乙 row 2, and
    // they change places; 戊 keeps 5 but loses its father.
    EXPECT_EQ(RowsText(), L"1 甲 f-1 g1\n2 丙 f1 g2\n3 乙 f1 g2\n4 丁 f-1 g1\n5 戊 f-1 g1\n");
    EXPECT_EQ(boxes.asked.size(), 2u) << "each move asks";
}

TEST_F(TreeEntryTest, ATickedMoveQuestionIsNotAskedAgainInThisOrALaterRun) {
    Start(0, 0);
    Add(L"甲，某之子", -1, 1);
    Add(L"乙，某之子", -1, 1);
    Add(L"丙，某之子", -1, 1);
    // One answer is enough for the whole test: it presses OK and ticks the box, so the later moves
    // of both runs take the remembered answer.
    MessageBoxAnswers boxes({IDOK | int(kMbDontAskAgain)});
    // The last of the three moves to the top in two steps, then the moves are saved.
    auto moveTwiceAndSave = [&](const wchar_t* last) {
        // Captures last by value, because the script calls the inner function after the outer one
        // has returned.
        return [last](HWND d) {
            Select(d, last);
            DialogScript::Press(d, IDC_TREE_UP);
            DialogScript::Press(d, IDC_TREE_UP);
            DialogScript::Press(d, IDC_TREE_SAVE_MOVES);
            DialogScript::Press(d, IDCANCEL);
        };
    };
    {
        DialogScript script({{kDialogTitle, moveTwiceAndSave(L"丙【第1世】")}});
        RunDialog();
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{kMoveQuestion}) << "asked once, ticked";
    // The stored number holds both the button and the tick flag, not the button alone.
    EXPECT_EQ(RememberedMoveAnswer(), DWORD(IDOK) | kMbDontAskAgain);
    EXPECT_EQ(RowsText(), L"1 丙 f-1 g1\n2 甲 f-1 g1\n3 乙 f-1 g1\n");
    Reopen();
    {
        DialogScript script({{kDialogTitle, moveTwiceAndSave(L"乙【第1世】")}});
        RunDialog();
    }
    EXPECT_EQ(boxes.asked.size(), 1u) << "a later dialog does not ask either";
    // The second run starts from 丙, 甲, 乙. Moving 乙 up twice gives 乙, 丙, 甲, and the save numbers
    // them 1 to 3.
    EXPECT_EQ(RowsText(), L"1 乙 f-1 g1\n2 丙 f-1 g1\n3 甲 f-1 g1\n");
}

TEST_F(TreeEntryTest, AGrownDialogWidensTheTreeAndMovesTheRightColumn) {
    Start(1, 0);
    Add(L"甲，某之子", -1, 1);
    const int grow = 160, taller = 120;
    struct Probe {
        int id;
        RECT before{}, after{};
    };
    std::vector<Probe> probes = {{IDC_TREE},       {IDC_ENTRY_PREVIEW},   {IDC_TREE_EXPAND},   {IDC_ENTRY_TEXT_GROUP},
                                 {IDC_ENTRY_TEXT}, {IDC_TREE_LABEL_NOTE}, {IDC_ENTRY_NOTE},    {IDOK},
                                 {IDCANCEL},       {IDC_ENTRY_LINEAGE},   {IDC_ENTRY_NUMERALS}};
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              auto rectOf = [&](int id) {
                                  RECT r{};
                                  GetWindowRect(GetDlgItem(d, id), &r);
                                  // Treats the rectangle as two points and turns screen
                                  // coordinates into the dialog's client coordinates, so the
                                  // differences depend only on the layout.
                                  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
                                  return r;
                              };
                              for (Probe& p : probes) p.before = rectOf(p.id);
                              RECT window{};
                              GetWindowRect(d, &window);
                              // SetWindowPos resizes the window before it returns, so the new
                              // positions can be measured straight after it.
                              SetWindowPos(d, nullptr, 0, 0, window.right - window.left + grow,
                                           window.bottom - window.top + taller, SWP_NOMOVE | SWP_NOZORDER);
                              for (Probe& p : probes) p.after = rectOf(p.id);
                              testsupport::SaveWindowScreenshot(d, L"scrivlet-tree-entry-grown");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // How each edge moved: left, top, right, bottom.
    const std::map<int, std::array<int, 4>> expected = {{IDC_TREE, {0, 0, grow, taller}},
                                                        {IDC_ENTRY_PREVIEW, {0, taller, grow, taller}},
                                                        {IDC_TREE_EXPAND, {0, taller, 0, taller}},
                                                        {IDC_ENTRY_TEXT_GROUP, {grow, 0, grow, taller}},
                                                        {IDC_ENTRY_TEXT, {grow, 0, grow, taller}},
                                                        {IDC_TREE_LABEL_NOTE, {grow, taller, grow, taller}},
                                                        {IDC_ENTRY_NOTE, {grow, taller, grow, taller}},
                                                        {IDOK, {grow, taller, grow, taller}},
                                                        {IDCANCEL, {grow, taller, grow, taller}},
                                                        {IDC_ENTRY_LINEAGE, {grow, 0, grow, 0}},
                                                        {IDC_ENTRY_NUMERALS, {grow, taller, grow, taller}}};
    for (const Probe& p : probes) {
        // The edges tell moving from stretching: the preview's {0, 120, 160, 120} means it moves
        // down by 120 and grows 160 wider at the same height, while OK shifts on all four edges
        // and keeps its size. A probe without an entry in the table makes at() throw, so both
        // lists must be extended together.
        const std::array<int, 4>& e = expected.at(p.id);
        EXPECT_EQ(p.after.left - p.before.left, e[0]) << "control " << p.id;
        EXPECT_EQ(p.after.top - p.before.top, e[1]) << "control " << p.id;
        EXPECT_EQ(p.after.right - p.before.right, e[2]) << "control " << p.id;
        EXPECT_EQ(p.after.bottom - p.before.bottom, e[3]) << "control " << p.id;
    }
}

TEST_F(TreeEntryTest, AFailedSaveOfMovesKeepsRowsAndTree) {
    Start(0, 0);
    const int a = Add(L"甲，某之子", -1, 1);
    Add(L"乙，甲之子", a, 2);
    Add(L"丙，甲次子", a, 2);
    const std::wstring before = RowsText();
    // The renumbering of the last row cannot be written.
    ASSERT_TRUE(
        Db().Exec(L"CREATE TRIGGER refuse BEFORE UPDATE OF 父辈 ON \"卷一\" WHEN NEW.ID=3 "
                  L"BEGIN SELECT RAISE(ABORT,'no'); END"));
    // The answers are used in order: OK to the move question, OK to the failure message, and No to
    // the question about saving, which comes at closing because the move is still unsaved.
    MessageBoxAnswers boxes({IDOK, IDOK, IDNO});
    std::wstring moved, afterFailure;
    bool stillUnsaved = false;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              Select(d, L"丙【第2世】");
                              DialogScript::Press(d, IDC_TREE_UP);
                              moved = TreeText(d);
                              DialogScript::Press(d, IDC_TREE_SAVE_MOVES);
                              afterFailure = TreeText(d);
                              stillUnsaved = Enabled(d, IDC_TREE_SAVE_MOVES);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // The tree keeps the moved order after the failure, so the user can try the save again.
    EXPECT_EQ(afterFailure, moved);
    EXPECT_TRUE(stillUnsaved);
    // The trigger's ABORT undoes only the statement that hit it. Updates made to earlier rows
    // would stay in the file unless the whole save is rolled back.
    EXPECT_EQ(RowsText(), before) << "no half-renumbered volume";
    ASSERT_GE(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[1].text, L"保存失败！");
}

TEST_F(TreeEntryTest, ChangingAGenerationRewritesEveryDescendant) {
    Start(0, 0);
    const int a = Add(L"甲，某之子", -1, 1);
    const int b = Add(L"乙，甲之子", a, 2);
    Add(L"丙，乙之子", b, 3);
    std::wstring tree;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              Select(d, L"甲【第1世】");
                              EXPECT_TRUE(Enabled(d, IDC_TREE_GENERATION));
                              // Deferred for the same reason as in the root test: the prompt it
                              // opens belongs to the next step.
                              DialogScript::PressLater(d, IDC_TREE_GENERATION);
                          }},
                         {L"修改世数",
                          [&](HWND input) {
                              SetDlgItemTextW(input, IDC_INPUT_TEXT, L"5");
                              DialogScript::Press(input, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              tree = TreeText(d);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // The whole subtree shifts by the same difference: 1 to 5 is +4, so 2 becomes 6 and 3 becomes
    // 7. The rows are rewritten at once, without the save button for moves.
    EXPECT_EQ(tree, L"甲【第5世】\n  乙【第6世】\n    丙【第7世】\n");
    EXPECT_EQ(RowsText(), L"1 甲 f-1 g5\n2 乙 f1 g6\n3 丙 f2 g7\n");
}

TEST_F(TreeEntryTest, ClosingWithUnsavedMovesAndNoLeavesTheRows) {
    Start(0, 0);
    Add(L"甲，某之子", -1, 1);
    Add(L"乙，某之子", -1, 1);
    const std::wstring before = RowsText();
    // OK allows the move, and No declines the save offered on closing.
    MessageBoxAnswers boxes({IDOK, IDNO});
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              Select(d, L"乙【第1世】");
                              DialogScript::Press(d, IDC_TREE_UP);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
    // Stops the test here if a box is missing, since the next line reads the second entry.
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[1].text, L"您已经改变了族丁结构图中的节点，需要保存吗？");
    EXPECT_EQ(RowsText(), before);
}

TEST_F(TreeEntryTest, DeletingASubtreeIsOneUnit) {
    Start(0, 0);
    const int a = Add(L"甲，某之子", -1, 1);
    const int b = Add(L"乙，甲之子", a, 2);
    Add(L"丙，乙之子", b, 3);
    Add(L"丁，某之子", -1, 1);
    ASSERT_TRUE(
        Db().Exec(L"CREATE TRIGGER refuse BEFORE DELETE ON \"卷一\" WHEN OLD.ID=1 "
                  L"BEGIN SELECT RAISE(ABORT,'no'); END"));
    // Three of the four answers are used: the warning for 甲, the failure message, and the warning
    // for 乙, which has a child too.
    MessageBoxAnswers boxes({IDOK, IDOK, IDOK, IDOK});
    std::wstring afterFailure, afterDelete;
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              Select(d, L"甲【第1世】");
                              DialogScript::Press(d, IDC_TREE_DELETE);  // its own row refuses
                              afterFailure = TreeText(d);
                              Select(d, L"乙【第2世】");
                              DialogScript::Press(d, IDC_TREE_DELETE);
                              afterDelete = TreeText(d);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    // 乙 and 丙 must still be there although only the row of 甲 refuses. A delete that kept its
    // finished part would lose them.
    EXPECT_EQ(afterFailure, L"甲【第1世】\n  乙【第2世】\n    丙【第3世】\n丁【第1世】\n");
    EXPECT_EQ(afterDelete, L"甲【第1世】\n丁【第1世】\n");
    // Deletion leaves the other IDs as they are, so 丁 stays 4 and is not renumbered to 2.
    EXPECT_EQ(RowsText(), L"1 甲 f-1 g1\n4 丁 f-1 g1\n");
    ASSERT_EQ(boxes.asked.size(), 3u);
    EXPECT_EQ(boxes.asked[0].text, L"警告：您选择的节点包含子节点！\n\n确定要删除吗？");
    EXPECT_EQ(boxes.asked[1].text, L"删除失败！");
}

TEST_F(TreeEntryTest, AFileWrittenHereIsReadWholeByTheExchangeDocument) {
    Start(1, 0);
    ZpLineage l;
    l.name = L"西门";
    l.volume = m_bookid;
    const int lineage = ZpDocument::AddLineage(Db(), l);
    const int a = Add(L"甲，某之子", -1, 1, lineage);
    Add(L"乙，甲之子", a, 2, lineage);
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              Select(d, L"乙【第2世】");
                              SetDlgItemTextW(d, IDC_ENTRY_TEXT, L"丙，乙之子");
                              SetDlgItemTextW(d, IDC_ENTRY_HOUSE, L"长房");
                              DialogScript::Press(d, IDOK);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    KDatabase db;
    ASSERT_TRUE(ZpDocument::Open(db, m_folder.File(L"t.ZP").c_str()));
    ZpConfig config;
    ASSERT_TRUE(ZpDocument::ReadConfig(db, config));
    EXPECT_EQ(config.laopuMode, 1);
    EXPECT_EQ(config.sushiMode, 0);
    const std::vector<ZpVolume> volumes = ZpDocument::ReadVolumes(db, true);
    ASSERT_EQ(volumes.size(), 1u);
    std::vector<ZpRecord> records;
    ASSERT_TRUE(ZpDocument::ReadRecords(db, volumes[0].bookname.c_str(), records));
    ASSERT_EQ(records.size(), 3u);
    std::map<int, const ZpRecord*> byId;
    // The map points into records, so the vector must not grow or be reordered while byId is in
    // use.
    for (const ZpRecord& r : records) byId[r.id] = &r;
    // Checked first because operator[] would insert a null pointer for an ID that is absent.
    ASSERT_EQ(byId.count(3), 1u);
    EXPECT_EQ(byId[3]->father, 2);
    EXPECT_EQ(byId[3]->generation, 3);
    EXPECT_EQ(byId[3]->house, L"长房");
    EXPECT_FALSE(byId[3]->IsBrokenGeneration());
    for (const ZpRecord& r : records) {
        ZpLineage read;
        // With lineages in use, a record's lineage field holds a lineage's ID and not the book's.
        // The record added in the dialog was given none by the test, so it must have taken its
        // father's.
        ASSERT_TRUE(ZpDocument::ReadLineage(db, r.lineage, read)) << r.id;
        EXPECT_EQ(read.volume, volumes[0].bookid);
        EXPECT_EQ(read.name, L"西门");
    }
    EXPECT_EQ(byId[1]->father, -1);
}

TEST_F(TreeEntryTest, AnEditTheFileDoesNotTakeLeavesTheCaption) {
    Start(0, 0);
    Add(L"甲，某之子", -1, 1);
    // Without a WHEN clause the trigger refuses every update of the volume, whichever columns the
    // editor writes.
    ASSERT_TRUE(Db().Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON \"卷一\" BEGIN SELECT RAISE(ABORT,'no'); END"));
    MessageBoxAnswers boxes;
    std::wstring tree, stored, preview;
    DialogScript script({{kDialogTitle,
                          [&](HWND d) {
                              Select(d, L"甲【第1世】");
                              DialogScript::PressLater(d, IDC_TREE_EDIT);
                          }},
                         {L"修改谱文",
                          [&](HWND e) {
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"甲大，某之长子");
                              DialogScript::Press(e, IDOK);
                          }},
                         {kDialogTitle, [&](HWND d) {
                              tree = TreeText(d);
                              wchar_t text[200] = {};
                              GetDlgItemTextW(d, IDC_ENTRY_PREVIEW, text, 200);
                              preview = text;
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    RunDialog();
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"保存失败！"});
    // The new name 甲大 must appear neither in the tree nor in the preview: both keep matching the
    // row in the file.
    EXPECT_EQ(tree, L"甲【第1世】\n");
    EXPECT_EQ(preview, L"甲，某之子");
    EXPECT_EQ(RowsText(), L"1 甲 f-1 g1\n");
}

namespace {

// The generations per lineage of the run: with them the lineage groups, which
// change generations their own way and hide button 更改世数.
class TreeToolButtonsTest : public TreeEntryTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(TreeToolButtonsTest, EachButtonShowsItsIconAndKnowsItsTip) {
    const bool groups = GetParam() > 0;
    Start(1, GetParam());
    DialogScript script({{kDialogTitle, [&](HWND d) {
                              for (const TreeEntryDialog::ToolButton& b : TreeEntryDialog::kToolButtons) {
                                  SCOPED_TRACE(b.id);
                                  HWND button = GetDlgItem(d, b.id);
                                  ASSERT_NE(button, nullptr);
                                  // With lineage groups this button still exists but is hidden and
                                  // has no tip, so the icon checks below are skipped for it.
                                  if (b.id == IDC_TREE_GENERATION && groups) {
                                      EXPECT_FALSE(IsWindowVisible(button));
                                      EXPECT_EQ(testsupport::TipOf(d, button), L"");
                                      continue;
                                  }
                                  HICON shown =
                                      reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
                                  ASSERT_NE(shown, nullptr) << "the button holds no icon";
                                  int w = 0, h = 0;
                                  const std::vector<std::uint32_t> pixels = testsupport::IconPixels(shown, &w, &h);
                                  EXPECT_EQ(w, 16);
                                  EXPECT_FALSE(pixels.empty());
                                  // Compares pixels and not handles, since the same icon loaded
                                  // twice can have two different handles.
                                  EXPECT_EQ(pixels, testsupport::ResourceIconPixels(b.icon)) << "icon " << b.icon;
                                  EXPECT_EQ(testsupport::TipOf(d, button), b.tip);
                              }
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    EXPECT_EQ(RunDialog(), IDCANCEL);
}

// Runs the test once without groups and once with five generations per lineage. The names must be
// unique and without spaces or punctuation, as GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(Generations, TreeToolButtonsTest, ::testing::Values(0, 5),
                         [](const auto& info) { return info.param ? "lineageGroups" : "noLineageGroups"; });
