// The import window made by 导入 in the frame: a document chosen through the
// file-dialog seam, opened, and shown as the source tree; failures of the
// opening leave nothing open.
#include "entry/ExchangeDocument.h"
#include "entry/PersonPreview.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KRecordset.h"
#include "framework/KTreeCtrl.h"
#include "shell/ImportWindow.h"
#include "shell/ResultWindow.h"
#include "shell/ShellResources.h"
#include "shell/ZpExport.h"
#include "shell/tests/FindGenealogy.h"
#include "shell/tests/ui/MainFrameFixture.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

#include <cwchar>
#include <map>

namespace {

std::wstring g_chosenFile;

BOOL WINAPI ChooseFile(OPENFILENAMEW* ofn) {
    if (g_chosenFile.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_chosenFile.c_str(), ofn->nMaxFile);
    return TRUE;
}

struct ShownItem {
    std::wstring text, parent;
};

class ImportWindowTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        MakeGenealogy(L"李氏宗谱", 0);
        Start();
        m_context = SessionLinkingContext(m_session);
        m_context.dialogs = &m_dialogs;
        m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
        m_context.lineages = m_assigner.get();
        ASSERT_EQ(InsertFounder(m_context, kFindFounder, 1), 1);
        for (const wchar_t* text : kFindFamily) ASSERT_GT(InsertPersonText(m_context, text), 0);
        KFileDialogCalls calls;
        calls.getOpenFileName = ChooseFile;
        SetFileDialogCalls(&calls);
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
        Command(ID_FILE_IMPORT);
        auto* window = dynamic_cast<ImportWindow*>(m_frame->Singleton(SingletonKind::Import));
        ASSERT_NE(window, nullptr);
        m_window = window->Hwnd();
        m_form = window->Form();
        ASSERT_NE(m_form->Hwnd(), nullptr);
    }
    void TearDown() override {
        m_responder.reset();
        SetFileDialogCalls(nullptr);
        g_chosenFile.clear();
        m_assigner.reset();
        MainFrameTest::TearDown();
    }

    std::wstring Exported() {
        const std::wstring path = m_root.File(L"李氏.ZP");
        DeleteFileW(path.c_str());
        ZpExportChoice choice;
        choice.path = path;
        choice.volumes = {2};
        choice.fatherLinks = true;
        EXPECT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
        return path;
    }
    // A document of one volume "卷一" holding the records.
    std::wstring Document(const wchar_t* name, const std::wstring& key, const std::vector<ZpRecord>& records) {
        const std::wstring path = m_root.File(name);
        ZpConfig config;
        config.userinfo = key;
        EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::Created);
        KDatabase doc;
        EXPECT_TRUE(ZpDocument::Open(doc, path.c_str()));
        if (!records.empty()) {
            EXPECT_GT(ZpDocument::AddVolume(doc, L"卷一"), 0);
        }
        for (const ZpRecord& r : records) EXPECT_GT(ZpDocument::InsertRecord(doc, L"卷一", r, true), 0);
        return path;
    }
    static ZpRecord Record(int id, const wchar_t* text, int father) {
        ZpRecord r;
        r.id = id;
        r.text = text;
        r.father = father;
        r.generation = 2;
        return r;
    }

    // Chooses the file with button 2076 as a user does.
    void Open(const std::wstring& path) {
        g_chosenFile = path;
        SendMessageW(Item(IDC_IMPORT_CHOOSE_FILE), BM_CLICK, 0, 0);
        Pump(30);
    }
    HWND Item(int id) const { return GetDlgItem(m_form->Hwnd(), id); }
    std::wstring Text(int id) const {
        wchar_t text[1000] = {};
        GetWindowTextW(Item(id), text, 1000);
        return text;
    }
    std::vector<ShownItem> SourceItems() const {
        std::vector<ShownItem> items;
        KTreeCtrl tree(Item(IDC_IMPORT_SOURCE_TREE));
        for (HTREEITEM item = tree.GetRoot(); item; item = tree.GetNextInOrder(item)) {
            HTREEITEM parent = tree.GetParent(item);
            items.push_back({std::wstring(tree.GetItemText(item)),
                             parent ? std::wstring(tree.GetItemText(parent)) : std::wstring()});
        }
        return items;
    }
    // Only 2076 is enabled, the tree and label are empty, no document is held.
    void ExpectNothingOpen() {
        EXPECT_FALSE(m_form->HasDocument());
        EXPECT_TRUE(SourceItems().empty());
        EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), L"");
        EXPECT_TRUE(m_form->OpenedPath().IsEmpty());
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_CHOOSE_FILE)));
        for (int id : {IDC_IMPORT_START, IDC_IMPORT_FIND, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE, IDC_IMPORT_EDIT})
            EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    std::wstring TakeMessages() {
        std::wstring all;
        for (const std::wstring& m : m_messages) all += m + L"\n";
        m_messages.clear();
        return all;
    }

    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    std::vector<std::wstring> m_messages;
    int m_answer = IDOK;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
    HWND m_window = nullptr;
    ImportForm* m_form = nullptr;
};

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

    for (int id : {IDC_IMPORT_START, IDC_IMPORT_FIND, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE})
        EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
    // A tree document has no list to save.
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_IMPORT_EXPAND_OR_SAVE)));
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

}  // namespace
