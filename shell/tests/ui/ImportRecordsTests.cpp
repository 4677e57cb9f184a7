// 开始导入 in the import window: marked records go into the open genealogy
// with everything below them, each root item together with the removal of its
// rows from the document, and show up on the right under their forefathers.
#include "shell/tests/ui/ImportWindowFixture.h"
#include "textengine/VolumeInvariants.h"

namespace {

class ImportRecordsTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        // Two generations below 王亮 already in the genealogy.
        ASSERT_GT(InsertPersonText(m_context, L"王东，王亮长子，生子一/王甲/"), 0);
        ASSERT_GT(InsertPersonText(m_context, L"王甲，王东长子，生子四/王乙/王庚/王辛/王壬/"), 0);
        m_persons = Count();
    }
    int Count() { return m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"); }
    // 王乙 with three generations below him, and 王己, his second son, as a root of his own.
    std::wstring Family(const wchar_t* third = L"王丁，王丙长子，生子一/王戊/") {
        return Document(
            L"family.ZP", ZpProjectKeyOf(m_session),
            {Record(1, L"王乙，王甲长子，生子二/王丙/王己/", -1, 6), Record(2, L"王丙，王乙长子，生子一/王丁/", 1, 7),
             Record(3, third, 2, 8), Record(4, L"王戊，王丁长子", 3, 9), Record(5, L"王己，王乙次子", -1, 7)});
    }
    void Import() {
        SendMessageW(Item(IDC_IMPORT_START), BM_CLICK, 0, 0);
        Pump(30);
    }
    // name<father's name> of every person, in id order, from the first new id.
    std::wstring Persons(int fromId) {
        KRecordset rows(&m_session.database);
        rows.Open((L"SELECT s.sb_min, f.sb_min FROM [tblShiBiao] s LEFT JOIN [tblShiBiao] f ON f.sb_id=s.sb_fuid "
                   L"WHERE s.sb_id>=" +
                   std::to_wstring(fromId) + L" ORDER BY s.sb_id")
                      .c_str());
        std::wstring all;
        for (; !rows.IsEOF(); rows.MoveNext())
            all += std::wstring(rows.GetText(0)) + L"<" + (rows.GetText(1) ? rows.GetText(1) : L"") + L"> ";
        return all;
    }
    // text<parent's text> of the imported-records tree, grey entries in brackets.
    std::wstring Imported() const {
        KTreeCtrl tree(Item(IDC_IMPORT_DONE_TREE));
        std::wstring all;
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextInOrder(at)) {
            HTREEITEM parent = tree.GetParent(at);
            const bool context = m_form->EntryOf(at) && !m_form->EntryOf(at)->imported;
            all += (context ? L"(" : L"") + std::wstring(tree.GetItemText(at)) + (context ? L")" : L"") + L"<" +
                   (parent ? std::wstring(tree.GetItemText(parent)) : L"") + L"> ";
        }
        return all;
    }
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(SessionLinkingContext(m_session));
        EXPECT_TRUE(faults.empty()) << testing::PrintToString(JoinInvariantFaults(faults));
    }
    int m_persons = 0;
};

TEST_F(ImportRecordsTest, AMarkedItemComesInWithItsGenerationsAndLeavesTheDocument) {
    const std::wstring path = Family();
    Open(path);
    ASSERT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_START)));
    // Nothing marked: told, nothing changes.
    Import();
    EXPECT_EQ(TakeMessages(), L"请从左侧的列表中选中需要导入的项目！\n");
    EXPECT_EQ(Count(), m_persons);

    const int first = m_session.database.QueryInt(L"SELECT MAX(sb_id) FROM [tblShiBiao]") + 1;
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    Import();
    EXPECT_EQ(TakeMessages(), L"");
    // Each under his parent's new number; 王己 found by his father's name.
    EXPECT_EQ(Persons(first), L"王乙<王甲> 王丙<王乙> 王丁<王丙> 王戊<王丁> 王己<王乙> ");
    ExpectSound();
    // On the right: three grey forefathers, not the fourth (王德); 王己 under his father.
    EXPECT_EQ(Imported(),
              L"(王亮)<> (王东)<王亮> (王甲)<王东> 王乙<王甲> 王丙<王乙> 王丁<王丙> 王戊<王丁> "
              L"王己<王乙> ");
    // The only volume emptied: the file is gone and the label says so.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), L"《" + path + L"》导入完成！");
    ExpectNothingOpenButTheLabel();

    // The pane shows the selected person's text.
    KTreeCtrl done(Item(IDC_IMPORT_DONE_TREE));
    TreeView_SelectItem(done.Hwnd(), m_form->ImportedItemOf(PersonIdOf(m_session.database, L"王丙")));
    EXPECT_NE(Text(IDC_IMPORT_DONE_TEXT).find(L"王乙长子"), std::wstring::npos)
        << testing::PrintToString(Text(IDC_IMPORT_DONE_TEXT));
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"import_window_imported").empty());
}

TEST_F(ImportRecordsTest, AFailureInsideAnItemLeavesAllOfItInTheDocumentAndNoneInTheGenealogy) {
    // The third person's text has no name to read.
    const std::wstring path = Family(L"王丁");
    Open(path);
    KTreeCtrl tree(Tree());
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    Import();
    EXPECT_NE(TakeMessages(), L"");
    EXPECT_EQ(Count(), m_persons);
    EXPECT_EQ(DocumentRows(path), 5);
    EXPECT_EQ(SourceItems().size(), 5u);
    EXPECT_EQ(Imported(), L"");
    // The import stopped there, with the item where it failed selected.
    EXPECT_EQ(std::wstring(tree.GetItemText(TreeView_GetSelection(Tree()))), L"【第8世】");
    EXPECT_EQ(RootMarks(), L"11");
    ExpectSound();
}

TEST_F(ImportRecordsTest, ADocumentThatRefusesTheRemovalKeepsTheRecordOutOfTheGenealogy) {
    const std::wstring path = Family();
    Open(path);
    {
        // Another program makes the document keep record 3.
        KDatabase other;
        ASSERT_TRUE(ZpDocument::Open(other, path.c_str()));
        ASSERT_TRUE(
            other.Exec(L"CREATE TRIGGER keep BEFORE DELETE ON \"卷一\" WHEN OLD.ID=3 "
                       L"BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    }
    SetMark(0);
    Import();
    EXPECT_EQ(TakeMessages(), L"无法从资料文件中删除这条记录，它没有导入！\n");
    // Not imported, so the next opening cannot bring it a second time.
    EXPECT_EQ(Count(), m_persons);
    EXPECT_EQ(DocumentRows(path), 5);
    EXPECT_EQ(SourceItems().size(), 5u);
    ExpectSound();
}

TEST_F(ImportRecordsTest, CtrlSkipsFailuresUntilPressedAgain) {
    // Two good records between two that cannot be read.
    auto document = [this](const wchar_t* file, const wchar_t* good1, const wchar_t* good2) {
        return Document(
            file, ZpProjectKeyOf(m_session),
            {Record(1, L"坏一", -1, 6), Record(2, good1, -1, 6), Record(3, L"坏二", -1, 6), Record(4, good2, -1, 6)});
    };
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<bool> ctrlAtFailure;  // Ctrl down after each failure's message
        const wchar_t* persons;
        size_t left;
    };
    const Case cases[] = {
        {"skipping",
         document(L"skip1.ZP", L"王乙，王甲长子", L"王庚，王甲次子"),
         {false, false},
         L"王乙<王甲> 王庚<王甲> ",
         2},
        {"stopped by a second Ctrl",
         document(L"skip2.ZP", L"王辛，王甲三子", L"王壬，王甲四子"),
         {false, true},
         L"王辛<王甲> ",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = m_session.database.QueryInt(L"SELECT MAX(sb_id) FROM [tblShiBiao]") + 1;
        Open(c.path);
        SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
        size_t failures = 0;
        KScopedMessageBoxResponder keys([&](const KMessageBoxRequest&) {
            HoldControl(failures < c.ctrlAtFailure.size() && c.ctrlAtFailure[failures]);
            ++failures;
            return IDOK;
        });
        HoldControl(true);
        Import();
        HoldControl(false);
        EXPECT_EQ(failures, 2u);
        EXPECT_EQ(Persons(first), c.persons);
        EXPECT_EQ(SourceItems().size(), c.left);
        ExpectSound();
    }
    // Without Ctrl the first failure ends the run.
    Open(document(L"skip3.ZP", L"王乙，王甲长子", L"王庚，王甲次子"));
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    const int before = Count();
    Import();
    EXPECT_NE(TakeMessages(), L"");
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(SourceItems().size(), 4u);
}

TEST_F(ImportRecordsTest, ABrokenGenerationEntryFindsItsForefatherWithOrWithoutTheMarker) {
    ZpRecord partial = Record(1, L"王辛，", -1, -1);
    partial.elderGeneration = 2;
    partial.elderName = L"王德G";
    partial.ownGeneration = 4;
    ZpRecord wrong = partial;
    wrong.id = 2;
    wrong.text = L"【5】王壬，";
    const std::wstring path = Document(L"broken.ZP", ZpProjectKeyOf(m_session), {partial, wrong}, 1);
    Open(path);
    const std::vector<HTREEITEM> items = RootItems();
    ASSERT_EQ(items.size(), 2u);
    SetMark(1);
    Import();
    EXPECT_EQ(TakeMessages(), L"这个断代谱文无法导入，因为方括号中指定的世数与指定的断代世数不一致！\n");
    SetMark(1);
    SetMark(0);
    const int first = m_session.database.QueryInt(L"SELECT MAX(sb_id) FROM [tblShiBiao]") + 1;
    Import();
    EXPECT_EQ(TakeMessages(), L"");
    // A placeholder for the generation between, then the person, under 王德.
    const int id = PersonIdOf(m_session.database, L"王辛");
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_shi FROM [tblShiBiao] WHERE sb_id=%d", id), 4);
    EXPECT_EQ(Persons(first).find(L"<王德>") != std::wstring::npos, true);
    ExpectSound();
}

TEST_F(ImportRecordsTest, ImportingWaitsWhileAnotherWindowHoldsAChange) {
    Open(Family());
    SendMessageW(Item(IDC_IMPORT_MARK_ALL), BM_CLICK, 0, 0);
    ASSERT_TRUE(m_session.database.BeginTransaction());
    Import();
    EXPECT_EQ(TakeMessages(), L"请关闭软件中的其他窗口之后再导入！\n");
    ASSERT_TRUE(m_session.database.RollbackTransaction(true));
    EXPECT_EQ(Count(), m_persons);
    EXPECT_EQ(SourceItems().size(), 5u);
}

TEST_F(ImportRecordsTest, TextLinesLeaveTheFileAsTheyAreImported) {
    const std::wstring path = m_root.File(L"lines.txt");
    ASSERT_TRUE(RewriteImportTextFile(path.c_str(), {L"王乙，王甲长子", L"坏", L"王庚，王甲次子"}));
    Open(path);
    SetMark(0);
    Import();
    EXPECT_EQ(TakeMessages(), L"");
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2),
              L"\uFEFF坏\r\n王庚，王甲次子\r\n");
    EXPECT_EQ(SourceItems().size(), 2u);
    // The rest: the file goes.
    m_answer = IDYES;
    TreeView_SelectItem(Tree(), RootItems()[0]);
    SendMessageW(Item(IDC_IMPORT_DELETE), BM_CLICK, 0, 0);
    TakeMessages();
    ASSERT_EQ(SourceItems().size(), 1u);
    SetMark(0);
    Import();
    EXPECT_EQ(TakeMessages(), L"");
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), L"《" + path + L"》导入完成！");
    EXPECT_GT(PersonIdOf(m_session.database, L"王庚"), 0);
    ExpectSound();
}

}  // namespace

namespace {

TEST_F(ImportWindowTest, ADocumentOfFrontMatterAloneIsImportedAndGoesWhenTakenWhole) {
    KDatabase& db = m_session.database;
    ASSERT_TRUE(db.Exec(L"INSERT INTO [IMAGES](id,image) VALUES(1,x'0102')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(1,'谱序')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPuXu](rec_title,catalog,rec_imgidx) VALUES('序一',1,1)"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblYltCatalog](id,_name) VALUES(1,'源流图')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblYuanLiu](rec_title,rec_data) VALUES('源流',x'C0FFEE')"));
    auto exported = [this](const wchar_t* name) {
        ZpExportChoice choice;
        choice.path = m_root.File(name);
        choice.prefaces = choice.originCharts = true;
        EXPECT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
        return choice.path;
    };
    const std::wstring whole = exported(L"whole.ZP");
    const std::wstring part = exported(L"part.ZP");
    const int prefaces = db.QueryInt(L"SELECT COUNT(*) FROM [tblPuXu]");

    m_answer = IDYES;
    Open(whole);
    EXPECT_EQ(TakeMessages(),
              L"要导入的宗谱文件中含有“谱序”，要导入吗？\n要导入的宗谱文件中含有“源流图”，要导入吗？\n"
              L"导入成功！\n");
    EXPECT_EQ(GetFileAttributesW(whole.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblPuXu]"), prefaces + 1);
    EXPECT_TRUE(SourceItems().empty());
    EXPECT_FALSE(m_form->HasDocument());

    // The charts declined: they stay in the file for another time.
    int asked = 0;
    KScopedMessageBoxResponder answers([&](const KMessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return ++asked == 2 ? IDNO : IDYES;
    });
    Open(part);
    EXPECT_EQ(TakeMessages(),
              L"要导入的宗谱文件中含有“谱序”，要导入吗？\n要导入的宗谱文件中含有“源流图”，要导入吗？\n"
              L"没有资料需要导入！\n");
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, part.c_str()));
    EXPECT_TRUE(doc.TableExists(L"tblYuanLiu"));
    EXPECT_FALSE(doc.TableExists(L"tblPuXu"));
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblPuXu]"), prefaces + 2);
}

}  // namespace
