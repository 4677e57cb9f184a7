// The import window made by 导入 in the frame: a document chosen through the
// file-dialog seam, opened, and shown as the source tree; failures of the
// opening leave nothing open.
#include "shell/tests/ui/ImportWindowFixture.h"

namespace {

TEST_F(ImportWindowTest, ExportedDocumentOpensAsTheGenealogysFamilyTree) {
    ExpectNothingOpen();
    const std::wstring path = Exported();
    Open(path);
    EXPECT_EQ(TakeMessages(), L"");
    ASSERT_TRUE(m_form->HasDocument());
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), path + L"【卷一】");
    // Each item stands under his father, named and with his generation.
    KRecordset rows(&m_session.database);
    ASSERT_TRUE(
        rows.Open(L"SELECT s.sb_min, s.sb_shi, f.sb_min, f.sb_shi FROM [tblShiBiao] s "
                  L"LEFT JOIN [tblShiBiao] f ON f.sb_id=s.sb_fuid"));
    std::map<std::wstring, std::wstring> fatherOf;
    auto shown = [](const wchar_t* name, int generation) {
        return DisplayNameOf(name) + L"【第" + std::to_wstring(generation) + L"世】";
    };
    for (; !rows.IsEOF(); rows.MoveNext())
        fatherOf[shown(rows.GetText(0), rows.GetInt(1, 0))] =
            rows.GetText(2) ? shown(rows.GetText(2), rows.GetInt(3, 0)) : L"";
    const std::vector<ShownItem> items = SourceItems();
    ASSERT_EQ(items.size(), fatherOf.size());
    for (const ShownItem& item : items)
        EXPECT_EQ(fatherOf[item.text], item.parent) << testing::PrintToString(item.text);
    EXPECT_EQ(items[0].text, L"王始祖【第1世】");

    for (int id : {IDC_IMPORT_FIND, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE})
        EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_START)));
    // The first item is selected: he has sons to expand.
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_EXPAND_OR_SAVE)));
    // The first item is selected and its text shown; selecting another shows his.
    EXPECT_EQ(Text(IDC_IMPORT_SOURCE_TEXT).substr(0, 4), L"王始祖，");
    KTreeCtrl tree(Item(IDC_IMPORT_SOURCE_TREE));
    HTREEITEM son = tree.GetChild(tree.GetRoot());
    ASSERT_NE(son, nullptr);
    TreeView_SelectItem(tree.Hwnd(), son);
    EXPECT_EQ(Text(IDC_IMPORT_SOURCE_TEXT).substr(0, 3), std::wstring(tree.GetItemText(son)).substr(0, 2) + L"，");
    tree.ExpandAll(tree.GetRoot());
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(200);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"import_window_source_tree").empty());
}

TEST_F(ImportWindowTest, FailedOpeningsLeaveNothingOpenAndSayWhy) {
    const std::wstring key = ZpProjectKeyOf(m_session);
    const std::wstring good = Exported();
    const std::wstring junk = m_root.File(L"junk.ZP");
    ASSERT_TRUE(WriteFileData(junk.c_str(), "not a document at all, just some bytes", 38));
    const std::wstring empty = Document(L"empty.ZP", key, {});
    const struct {
        std::wstring path;
        const wchar_t* message;
    } cases[] = {
        {junk, L"无法打开翎帆资料文件！\n"},
        {m_root.File(L"gone.ZP"), L"要导入的宗谱文件不存在！\n"},
        {empty, L"空资料文件，没有数据可以导入！\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // A document shown before goes when the next opening fails.
        Open(good);
        ASSERT_TRUE(m_form->HasDocument());
        Open(c.path);
        EXPECT_EQ(TakeMessages(), c.message);
        if (c.path != m_root.File(L"gone.ZP")) {
            ExpectNothingOpen();
        }
    }
}

TEST_F(ImportWindowTest, DocumentOfAnotherGenealogyOpensOnlyWhenConfirmed) {
    const std::wstring other =
        Document(L"other.ZP", L"张某某某某某", {Record(1, L"张一，", -1), Record(2, L"张二，张一之子", 1)});
    m_answer = IDNO;
    Open(other);
    EXPECT_EQ(TakeMessages(),
              L"您要导入的资料文件不是用当前宗谱对应的Scrivlet录入的。\n\n您仍准备将资料文件导入到当前宗谱中吗？\n");
    ExpectNothingOpen();
    m_answer = IDYES;
    Open(other);
    TakeMessages();
    ASSERT_TRUE(m_form->HasDocument());
    const std::vector<ShownItem> items = SourceItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, L"张二【第2世】");
    EXPECT_EQ(items[1].parent, L"张一【第2世】");
}

TEST_F(ImportWindowTest, RecordsThatCannotBeImportedAreToldAndNotShown) {
    const std::wstring path = Document(L"loop.ZP", ZpProjectKeyOf(m_session),
                                       {Record(1, L"甲，", 2), Record(2, L"乙，", 1), Record(3, L"丙，", -1)});
    Open(path);
    EXPECT_EQ(TakeMessages(), L"以下记录的资料不正确，不能导入：\n\nID 1：父辈关系成环\nID 2：父辈关系成环\n");
    const std::vector<ShownItem> items = SourceItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, L"丙【第2世】");
}

TEST_F(ImportWindowTest, OnlyAClickOnARootItemsCheckImageMarksIt) {
    Open(Exported());
    KTreeCtrl tree(Tree());
    tree.ExpandAll(tree.GetRoot());
    Pump(50);
    HTREEITEM root = tree.GetRoot();
    const RECT text = TextRect(root);
    EXPECT_EQ(ImageOf(root), 0);
    ClickTree({text.left - 12, text.top + 7});
    EXPECT_EQ(RootMarks(), L"1");
    EXPECT_EQ(ImageOf(root), 1);
    // On the text: the mark stays.
    ClickTree({text.left + 4, text.top + 7});
    EXPECT_EQ(RootMarks(), L"1");
    ClickTree({text.left - 12, text.top + 7});
    EXPECT_EQ(RootMarks(), L"0");
    // A nested item has no mark to click.
    HTREEITEM son = tree.GetChild(root);
    const RECT sonText = TextRect(son);
    ClickTree({sonText.left - 12, sonText.top + 7});
    EXPECT_EQ(ImageOf(son), 2);
    for (const ImportSourceNode& n : m_form->Source().Nodes()) EXPECT_FALSE(n.item.marked && n.parent >= 0);

    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    EXPECT_EQ(RootMarks(), L"1");
    EXPECT_EQ(ImageOf(root), 1);
    SendMessageW(Item(IDC_IMPORT_MARK_NONE), BM_CLICK, 0, 0);
    EXPECT_EQ(RootMarks(), L"0");
}

TEST_F(ImportWindowTest, ButtonsFollowTheSelectedItemsPlace) {
    Open(Exported());
    KTreeCtrl tree(Tree());
    HTREEITEM root = tree.GetRoot();
    TreeView_SelectItem(Tree(), root);
    for (int on : {IDC_IMPORT_EDIT, IDC_IMPORT_DELETE, IDC_IMPORT_EXPAND_OR_SAVE, IDC_IMPORT_GENERATION})
        EXPECT_TRUE(IsWindowEnabled(Item(on))) << on;
    for (int off : {IDC_IMPORT_DETACH, IDC_IMPORT_LEVEL_UP, IDC_IMPORT_MOVE_UP, IDC_IMPORT_MOVE_DOWN})
        EXPECT_FALSE(IsWindowEnabled(Item(off))) << off;
    // 王仁, the second son: he has a parent and an elder brother above him.
    HTREEITEM second = tree.GetNextSibling(tree.GetChild(root));
    ASSERT_NE(second, nullptr);
    TreeView_SelectItem(Tree(), second);
    for (int on : {IDC_IMPORT_DETACH, IDC_IMPORT_LEVEL_UP, IDC_IMPORT_MOVE_UP, IDC_IMPORT_LEVEL_DOWN})
        EXPECT_TRUE(IsWindowEnabled(Item(on))) << on;
    for (int off : {IDC_IMPORT_GENERATION, IDC_IMPORT_MOVE_DOWN}) EXPECT_FALSE(IsWindowEnabled(Item(off))) << off;
    // 2199 expands the whole subtree of the selection and collapses it again.
    TreeView_SelectItem(Tree(), root);
    tree.CollapseAll(root);
    SendMessageW(Item(IDC_IMPORT_EXPAND_OR_SAVE), BM_CLICK, 0, 0);
    EXPECT_TRUE(tree.GetItemState(tree.GetChild(tree.GetChild(root)), TVIS_EXPANDED) & TVIS_EXPANDED);
    SendMessageW(Item(IDC_IMPORT_EXPAND_OR_SAVE), BM_CLICK, 0, 0);
    EXPECT_FALSE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(ImportWindowTest, FindSelectsTheWholeNameOnly) {
    Open(Document(L"find.ZP", ZpProjectKeyOf(m_session),
                  {Record(1, L"张三丰，", -1, 5), Record(2, L"李四，", -1, 5), Record(3, L"张三，", -1, 5)}));
    DialogScript script({{L"查找", [](HWND d) {
                              SetDlgItemTextW(d, IDC_LIST_FIND_TEXT, L"张三");
                              DialogScript::Press(d, IDC_LIST_FIND_NEXT);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    SendMessageW(Item(IDC_IMPORT_FIND), BM_CLICK, 0, 0);
    EXPECT_TRUE(script.Done());
    KTreeCtrl tree(Tree());
    EXPECT_EQ(std::wstring(tree.GetItemText(TreeView_GetSelection(Tree()))), L"张三【第5世】");
}

TEST_F(ImportWindowTest, ListDocumentsMarkTheirMultiSelectionAndSaveTheirLines) {
    Open(Document(L"list.ZP", ZpProjectKeyOf(m_session),
                  {Record(1, L"甲，文", -1), Record(2, L"乙，文", -1), Record(3, L"丙，文", -1),
                   Record(4, L"丁，文", -1), Record(5, L"戊，文", -1)},
                  1));
    ASSERT_TRUE(m_form->IsListDocument());
    const std::vector<HTREEITEM> items = RootItems();
    ASSERT_EQ(items.size(), 5u);
    SelectForList(items, {1, 3, 4});
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    EXPECT_EQ(RootMarks(), L"01011");
    // With one member the buttons act on every item.
    TreeView_SelectItem(Tree(), items[0]);
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    EXPECT_EQ(RootMarks(), L"11111");

    g_savedFile = m_root.File(L"list.txt");
    ASSERT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_EXPAND_OR_SAVE)));
    SendMessageW(Item(IDC_IMPORT_EXPAND_OR_SAVE), BM_CLICK, 0, 0);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(g_savedFile, bytes));
    const std::wstring expected = L"\uFEFF甲\r\n乙\r\n丙\r\n丁\r\n戊\r\n";
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2), expected);
}

TEST_F(ImportWindowTest, TextFilesOpenAsAListOfTheirLines) {
    const std::wstring blank = m_root.File(L"blank.TxT");
    ASSERT_TRUE(WriteFileData(blank.c_str(), "\r\n\r\n\n", 5));
    Open(blank);
    EXPECT_EQ(TakeMessages(), L"");
    EXPECT_TRUE(m_form->IsTextFile());
    EXPECT_TRUE(SourceItems().empty());
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), blank);
    for (int id : {IDC_IMPORT_START, IDC_IMPORT_MARK_ALL, IDC_IMPORT_FIND})
        EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;

    const std::wstring lines = m_root.File(L"lines.txt");
    const std::wstring text = L"\uFEFF \u3000王德，王始祖长子 \u3000\r\n<德明>王仁,王始祖次子\r\n";
    ASSERT_TRUE(WriteFileData(lines.c_str(), text.data(), static_cast<int>(text.size() * 2)));
    Open(lines);
    const std::vector<ShownItem> items = SourceItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, L"王德，王始祖长子");
    EXPECT_EQ(items[1].text, L"《德明》王仁，王始祖次子");
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), lines);
    for (int id : {IDC_IMPORT_MARK_ALL, IDC_IMPORT_FIND}) EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
    // A text file has no list to save and no levels.
    for (int id : {IDC_IMPORT_EXPAND_OR_SAVE, IDC_IMPORT_LEVEL_DOWN, IDC_IMPORT_DETACH})
        EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    // The search looks for the text anywhere in a line.
    DialogScript script({{L"查找", [](HWND d) {
                              SetDlgItemTextW(d, IDC_LIST_FIND_TEXT, L"次子");
                              DialogScript::Press(d, IDC_LIST_FIND_NEXT);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    SendMessageW(Item(IDC_IMPORT_FIND), BM_CLICK, 0, 0);
    EXPECT_TRUE(script.Done());
    KTreeCtrl tree(Tree());
    EXPECT_EQ(std::wstring(tree.GetItemText(TreeView_GetSelection(Tree()))), items[1].text);
    // Then a document again: the text file is left.
    Open(Exported());
    EXPECT_FALSE(m_form->IsTextFile());
    EXPECT_TRUE(m_form->HasDocument());
}

TEST_F(ImportWindowTest, DeletingARecordTakesItsSubtreeOutOfTheDocumentAndTheTree) {
    const std::wstring path = Exported();
    Open(path);
    ASSERT_EQ(DocumentRows(path), 8);
    KTreeCtrl tree(Tree());
    HTREEITEM root = tree.GetRoot();
    HTREEITEM eldest = tree.GetChild(root);  // 王德 with 王明, 王光公, 王亮 and 秀英 below him
    TreeView_SelectItem(Tree(), eldest);
    m_answer = IDNO;
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(),
              L"您确定要删除选择的节点吗？\n注意：您选择的节点包含子节点，删除的话子节点也将被删除！！！\n");
    EXPECT_EQ(SourceItems().size(), 8u);
    m_answer = IDYES;
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    TakeMessages();
    EXPECT_EQ(DocumentRows(path), 3);
    std::vector<std::wstring> names;
    for (const ShownItem& item : SourceItems()) names.push_back(item.text);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"王始祖【第1世】", L"王仁【第2世】", L"王德明【第3世】"}));
    // A record without children gets the short question.
    TreeView_SelectItem(Tree(), tree.GetChild(tree.GetChild(tree.GetRoot())));
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"您确定要删除选择的节点吗？\n");
    EXPECT_EQ(DocumentRows(path), 2);
    // The last records: the file goes and the label says the work is done.
    TreeView_SelectItem(Tree(), tree.GetRoot());
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    TakeMessages();
    EXPECT_TRUE(SourceItems().empty());
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), L"《" + path + L"》导入完成！");
    ExpectNothingOpenButTheLabel();
}

TEST_F(ImportWindowTest, DeletionThatTheDocumentRefusesChangesNothing) {
    const std::wstring path = Exported();
    Open(path);
    {
        // Another program takes the volume's table away under the window.
        KDatabase other;
        ASSERT_TRUE(ZpDocument::Open(other, path.c_str()));
        ASSERT_TRUE(other.Exec(L"ALTER TABLE \"卷一\" RENAME TO 别处"));
    }
    m_answer = IDYES;
    TreeView_SelectItem(Tree(), TreeView_GetRoot(Tree()));
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(),
              L"您确定要删除选择的节点吗？\n注意：您选择的节点包含子节点，删除的话子节点也将被删除！！！\n"
              L"删除失败，资料文件没有改动！\n");
    EXPECT_EQ(SourceItems().size(), 8u);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, path.c_str()));
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM 别处"), 8);
}

TEST_F(ImportWindowTest, DeletingTwoOfFiveLinesRewritesTheOtherThreeInOrder) {
    const std::wstring path = m_root.File(L"five.txt");
    ASSERT_TRUE(RewriteImportTextFile(path.c_str(), {L"一，", L"二，", L"三，", L"四，", L"五，"}));
    Open(path);
    const std::vector<HTREEITEM> items = RootItems();
    ASSERT_EQ(items.size(), 5u);
    SelectForList(items, {1, 3});
    m_answer = IDYES;
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"您确定要删除选择的节点吗？\n");
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2),
              L"\uFEFF一，\r\n三，\r\n五，\r\n");
    EXPECT_EQ(SourceItems().size(), 3u);
}

class ImportMovesTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        // 甲, and 乙 with his sons 丙 and 丁.
        m_path = Document(L"moves.ZP", ZpProjectKeyOf(m_session),
                          {Record(1, L"甲，", -1, 2), Record(2, L"乙，", -1, 2), Record(3, L"丙，乙之子", 2, 3),
                           Record(4, L"丁，乙之子", 2, 3)});
        Open(m_path);
    }
    HTREEITEM Find(const wchar_t* text) const {
        KTreeCtrl tree(Tree());
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextInOrder(at))
            if (std::wstring(tree.GetItemText(at)) == text) return at;
        return nullptr;
    }
    std::wstring Shape() const {
        std::wstring all;
        for (const ShownItem& item : SourceItems()) all += item.text + L"<" + item.parent + L"> ";
        return all;
    }
    std::wstring m_path;
};

TEST_F(ImportMovesTest, MovesAskUntilToldNotToAndSavingRenumbersInTreeOrder) {
    const std::wstring before = DocumentTree(m_path);
    // Cancel moves nothing.
    m_answer = IDCANCEL;
    TreeView_SelectItem(Tree(), Find(L"乙【第2世】"));
    SendMessageW(Item(IDC_IMPORT_LEVEL_DOWN), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。\n");
    EXPECT_EQ(Shape(), L"甲【第2世】<> 乙【第2世】<> 丙【第3世】<乙【第2世】> 丁【第3世】<乙【第2世】> ");
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_IMPORT_SAVE_MOVES)));
    // OK with "不再询问" ticked: 乙 goes under 甲 with his sons, each a generation lower.
    m_answer = IDOK | static_cast<int>(kMbDontAskAgain);
    SendMessageW(Item(IDC_IMPORT_LEVEL_DOWN), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。\n");
    EXPECT_EQ(Shape(), L"甲【第2世】<> 乙【第3世】<甲【第2世】> 丙【第4世】<乙【第3世】> 丁【第4世】<乙【第3世】> ");
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_SAVE_MOVES)));
    // The next move runs without the question.
    TreeView_SelectItem(Tree(), Find(L"丁【第4世】"));
    SendMessageW(Item(IDC_IMPORT_MOVE_UP), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"");
    EXPECT_EQ(Shape(), L"甲【第2世】<> 乙【第3世】<甲【第2世】> 丁【第4世】<乙【第3世】> 丙【第4世】<乙【第3世】> ");
    // Nothing reaches the document before the save.
    EXPECT_EQ(DocumentTree(m_path), before);
    SendMessageW(Item(IDC_IMPORT_SAVE_MOVES), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"");
    EXPECT_EQ(DocumentTree(m_path), L"1:-1:2:甲， 2:1:3:乙， 3:2:4:丁，乙之子 4:2:4:丙，乙之子 ");
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_IMPORT_SAVE_MOVES)));
    // Detached again and saved: 乙 is a root of his own once more.
    TreeView_SelectItem(Tree(), Find(L"乙【第3世】"));
    SendMessageW(Item(IDC_IMPORT_DETACH), BM_CLICK, 0, 0);
    SendMessageW(Item(IDC_IMPORT_SAVE_MOVES), BM_CLICK, 0, 0);
    EXPECT_EQ(DocumentTree(m_path), L"1:-1:2:甲， 2:-1:3:乙， 3:2:4:丁，乙之子 4:2:4:丙，乙之子 ");
}

TEST_F(ImportMovesTest, SavingThatTheDocumentRefusesKeepsDocumentAndTree) {
    m_answer = IDOK;
    TreeView_SelectItem(Tree(), Find(L"乙【第2世】"));
    SendMessageW(Item(IDC_IMPORT_LEVEL_DOWN), BM_CLICK, 0, 0);
    TakeMessages();
    {
        // Another program makes the document refuse 乙's new number.
        KDatabase other;
        ASSERT_TRUE(ZpDocument::Open(other, m_path.c_str()));
        ASSERT_TRUE(
            other.Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON \"卷一\" WHEN NEW.ID=2 "
                       L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const std::wstring before = DocumentTree(m_path);
    SendMessageW(Item(IDC_IMPORT_SAVE_MOVES), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeMessages(), L"保存失败，资料文件没有改动！\n");
    EXPECT_EQ(DocumentTree(m_path), before);
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_SAVE_MOVES)));
    // The items keep their numbers: a deletion still finds their rows.
    m_answer = IDYES;
    TreeView_SelectItem(Tree(), Find(L"丙【第4世】"));
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    TakeMessages();
    EXPECT_EQ(DocumentTree(m_path), L"1:-1:2:甲， 2:-1:2:乙， 4:2:3:丁，乙之子 ");
}

TEST_F(ImportMovesTest, ANewGenerationGoesDownTheWholeTreeOrNowhere) {
    TreeView_SelectItem(Tree(), Find(L"乙【第2世】"));
    ASSERT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_GENERATION)));
    auto answer = [](const wchar_t* generation) {
        return DialogScript({{L"指定世数", [generation](HWND d) {
                                  SetDlgItemTextW(d, IDC_GENERATION_INPUT, generation);
                                  DialogScript::Press(d, IDOK);
                              }}});
    };
    {
        DialogScript script = answer(L"7");
        SendMessageW(Item(IDC_IMPORT_GENERATION), BM_CLICK, 0, 0);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(Shape(), L"甲【第2世】<> 乙【第7世】<> 丙【第8世】<乙【第7世】> 丁【第8世】<乙【第7世】> ");
    EXPECT_EQ(DocumentTree(m_path), L"1:-1:2:甲， 2:-1:7:乙， 3:2:8:丙，乙之子 4:2:8:丁，乙之子 ");
    {
        KDatabase other;
        ASSERT_TRUE(ZpDocument::Open(other, m_path.c_str()));
        ASSERT_TRUE(
            other.Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON \"卷一\" WHEN NEW.ID=4 "
                       L"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    TreeView_SelectItem(Tree(), Find(L"乙【第7世】"));
    {
        DialogScript script = answer(L"3");
        SendMessageW(Item(IDC_IMPORT_GENERATION), BM_CLICK, 0, 0);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(TakeMessages(), L"保存失败，资料文件没有改动！\n");
    EXPECT_EQ(Shape(), L"甲【第2世】<> 乙【第7世】<> 丙【第8世】<乙【第7世】> 丁【第8世】<乙【第7世】> ");
    EXPECT_EQ(DocumentTree(m_path), L"1:-1:2:甲， 2:-1:7:乙， 3:2:8:丙，乙之子 4:2:8:丁，乙之子 ");
}

}  // namespace
