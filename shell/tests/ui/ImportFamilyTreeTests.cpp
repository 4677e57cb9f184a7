// The import window in the family-tree work mode: exchange documents only, no
// change of generation, records written in the family-tree text form into the
// volume's person table, and the depth limit of moves (0 is no limit).
#include "settings/LayoutFields.h"
#include "shell/tests/ui/ImportWindowFixture.h"

namespace {

// Written by the hook below, which is a plain function pointer with no object to store into, and
// read by the first test once the choice has been made.
std::wstring g_filter;

BOOL WINAPI ChooseWithFilter(OPENFILENAMEW* ofn) {
    // The filter's pairs are separated by terminators; keep them as "|".
    g_filter.clear();
    // Each step passes one string and its terminator; the empty string after the last pair ends
    // the loop. A pair of description and pattern therefore becomes "description|pattern|".
    for (const wchar_t* at = ofn->lpstrFilter; at && *at; at += std::wcslen(at) + 1)
        g_filter += std::wstring(at) + L"|";
    return ImportChooseFile(ofn);
}

class ImportFamilyTreeTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        MakeGenealogy(L"王氏家谱", 1);
        Start();
        m_session.currentVolumeId = 1;
        m_session.volumeName = L"卷一";
        ASSERT_TRUE(m_session.FamilyTreeMode());
        // Installed before the import command, so that a box shown while the window opens is
        // recorded too instead of waiting for a user.
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDOK;
        });
        KFileDialogCalls calls;
        calls.getOpenFileName = ChooseWithFilter;
        SetFileDialogCalls(&calls);
        Command(ID_FILE_IMPORT);
        // The cast gives null when the command made no window or one of another class; the
        // assertion then ends the setup before the pointer is used.
        auto* window = dynamic_cast<ImportWindow*>(m_frame->Singleton(SingletonKind::Import));
        ASSERT_NE(window, nullptr);
        m_form = window->Form();
        // The answer belongs to the form's class, not to one window, so it would carry over into
        // the next test; TearDown forgets it as well.
        ImportForm::ForgetMoveAnswer();
    }
    void TearDown() override {
        m_responder.reset();
        SetFileDialogCalls(nullptr);
        g_chosenFile.clear();
        ImportForm::ForgetMoveAnswer();
        MainFrameTest::TearDown();
    }
    HWND Item(int id) const { return GetDlgItem(m_form->Hwnd(), id); }
    void Open(const std::wstring& path) {
        g_chosenFile = path;
        SendMessageW(Item(IDC_IMPORT_CHOOSE_FILE), BM_CLICK, 0, 0);
        Pump(30);
    }
    std::wstring Document(const std::vector<ZpRecord>& records) {
        const std::wstring path = m_root.File(L"family.ZP");
        ZpConfig config;
        config.userinfo = ZpProjectKeyOf(m_session);
        EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::Created);
        KDatabase doc;
        EXPECT_TRUE(ZpDocument::Open(doc, path.c_str()));
        EXPECT_GT(ZpDocument::AddVolume(doc, L"卷一"), 0);
        // The volume has to exist before its records. They go in in the order given, and the tests
        // list a father ahead of his sons.
        for (const ZpRecord& r : records) EXPECT_GT(ZpDocument::InsertRecord(doc, L"卷一", r, true), 0);
        return path;
    }
    // A father of -1 makes the record a root; another value is the id of a record in the same
    // document.
    static ZpRecord Record(int id, const wchar_t* text, int father, int generation) {
        ZpRecord r;
        r.id = id;
        r.text = text;
        r.father = father;
        r.generation = generation;
        r.lineage = -1;
        return r;
    }
    std::wstring Table() const {
        return m_session.personTable.IsEmpty() ? L"tblShiBiao" : m_session.personTable.GetString();
    }

    std::vector<std::wstring> m_messages;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
    ImportForm* m_form = nullptr;
};

TEST_F(ImportFamilyTreeTest, OffersDocumentsOnlyAndWritesTheFamilyTreeForm) {
    EXPECT_FALSE(IsWindowVisible(Item(IDC_IMPORT_GENERATION)));
    // 甲 and his son 乙 in the family-tree form: name, father, quick-lookup name, text.
    const std::wstring path = Document({Record(1, L"甲，，甲甲，务农", -1, 3), Record(2, L"乙，甲之子，，", 1, 4)});
    Open(path);
    EXPECT_EQ(g_filter, L"翎帆数据文件(*.ZP)|*.ZP|");
    ASSERT_TRUE(m_form->HasDocument());
    m_form->MarkAll();
    SendMessageW(Item(IDC_IMPORT_START), BM_CLICK, 0, 0);
    Pump(30);
    EXPECT_TRUE(m_messages.empty()) << testing::PrintToString(m_messages);
    KRecordset rows(&m_session.database);
    // The table is joined to itself through sb_fuid to get the father's name. IFNULL turns a
    // missing father into an empty string, so the fourth column can be appended without a null
    // check.
    ASSERT_TRUE(rows.Open((L"SELECT s.sb_min, s.sb_shi, s.sb_dictname, IFNULL(f.sb_min,'') FROM " +
                           KDatabase::QuoteIdentifier(Table().c_str()) + L" s LEFT JOIN " +
                           KDatabase::QuoteIdentifier(Table().c_str()) + L" f ON f.sb_id=s.sb_fuid ORDER BY s.sb_id")
                              .c_str()));
    std::wstring all;
    for (; !rows.IsEOF(); rows.MoveNext())
        all += std::wstring(rows.GetText(0)) + L":" + std::to_wstring(rows.GetInt(1, 0)) + L":" +
               (rows.GetText(2) ? rows.GetText(2) : L"") + L"<" + rows.GetText(3) + L"> ";
    // An entry reads name:generation:quick-lookup name<father>. 乙 gave no quick-lookup name, so
    // nothing stands between his second colon and "<". Searching for the two entries, not
    // comparing the whole string, leaves room for other persons in the table.
    EXPECT_NE(all.find(L"甲:3:甲甲<> 乙:4:<甲>"), std::wstring::npos) << testing::PrintToString(all);
    // Both records were taken, and a document with nothing left in it is deleted.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

    // A text file is refused here.
    const std::wstring text = m_root.File(L"lines.txt");
    ASSERT_TRUE(RewriteImportTextFile(text.c_str(), {L"丙，甲之子"}));
    m_messages.clear();
    Open(text);
    EXPECT_EQ(m_messages, (std::vector<std::wstring>{L"家族树录入模式下不支持导入文本文件！"}));
}

TEST_F(ImportFamilyTreeTest, NoGenerationLimitAllowsEveryMoveDownAndALimitStopsIt) {
    // 甲, and 乙 with his son 丙 and grandson 丁.
    Open(Document({Record(1, L"甲，，，", -1, 2), Record(2, L"乙，，，", -1, 2), Record(3, L"丙，乙之子，，", 2, 3),
                   Record(4, L"丁，丙之子，，", 3, 4)}));
    HWND tree = Item(IDC_IMPORT_SOURCE_TREE);
    HTREEITEM second = TreeView_GetNextSibling(tree, TreeView_GetRoot(tree));
    ASSERT_NE(second, nullptr);
    // 乙 moves down to become a son of 甲. His branch is three deep (乙, 丙, 丁), so the move makes a
    // chain of four: a limit of 3 refuses it, 4 just holds it, and 0 does not count at all.
    const struct {
        int limit;
        bool down;
    } cases[] = {{0, true}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        m_session.layout.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(c.limit));
        // Selecting the item that is already selected sends no change notification. Going to 甲 and
        // back makes the form work out its buttons again under the new limit.
        TreeView_SelectItem(tree, TreeView_GetRoot(tree));
        TreeView_SelectItem(tree, second);
        EXPECT_EQ(IsWindowEnabled(Item(IDC_IMPORT_LEVEL_DOWN)) != FALSE, c.down);
    }
}

}  // namespace
