// 修改当前所选节点 in the import window: the shared "修改谱文" dialog on the
// selected record, its answer written into the document or the text file.
#include "entry/EntryResources.h"
#include "shell/tests/ui/ImportWindowFixture.h"

namespace {

class ImportEditingTest : public ImportWindowTest {
protected:
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    // The script must be built before this call, because the click opens the dialog it answers.
    // Done() then shows that the expected dialog came up and was dealt with.
    void Edit(DialogScript& script) {
        SendMessageW(Item(IDC_IMPORT_EDIT), BM_CLICK, 0, 0);
        Pump(30);
        EXPECT_TRUE(script.Done());
    }
    // Opens the file on a connection of its own, so it sees what was stored and not what the form
    // holds in memory. The five columns are joined by "|", and the failure text cannot be mistaken
    // for a row.
    static std::wstring DocumentRow(const std::wstring& path, int id) {
        KDatabase doc;
        if (!ZpDocument::Open(doc, path.c_str())) return L"(no document)";
        KString text;
        doc.QueryStringF(text, L"SELECT PUWEN||'|'||房系||'|'||世1||'|'||前辈||'|'||世2 FROM \"卷一\" WHERE ID=%d", id);
        return std::wstring(text);
    }
};

TEST_F(ImportEditingTest, OkFollowsTheFieldsAndTheEditReachesTheDocument) {
    const std::wstring path =
        Document(L"edit.ZP", ZpProjectKeyOf(m_session), {Record(1, L"甲，", -1, 2), Record(2, L"乙，甲之子", 1, 3)});
    Open(path);
    // The first child of the first root is the second record, 乙, which is why row 2 is read back
    // later.
    TreeView_SelectItem(Tree(), TreeView_GetChild(Tree(), TreeView_GetRoot(Tree())));
    // Each flag starts as the opposite of what is expected, so a script that never ran fails the
    // checks.
    bool okAtOpening = true, okAfterTyping = false, okAfterUndoing = true;
    DialogScript script({{L"修改谱文", [&](HWND e) {
                              okAtOpening = Enabled(e, IDOK);
                              SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"二");
                              okAfterTyping = Enabled(e, IDOK);
                              // Putting the field back to its opening value disables OK again: the
                              // button follows the difference from the record, not the mere fact
                              // of typing.
                              SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"");
                              okAfterUndoing = Enabled(e, IDOK);
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"乙大，甲之长子");
                              SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"二房");
                              DialogScript::Press(e, IDOK);
                          }}});
    Edit(script);
    EXPECT_FALSE(okAtOpening);
    EXPECT_TRUE(okAfterTyping);
    EXPECT_FALSE(okAfterUndoing);
    EXPECT_EQ(TakeMessages(), L"");
    // Only the text and the house change; the generation and elder columns keep their values.
    EXPECT_EQ(DocumentRow(path, 2), L"乙大，甲之长子|二房|0||0");
    const std::vector<ShownItem> items = SourceItems();
    ASSERT_EQ(items.size(), 2u);
    // The label is rebuilt from the new text: the part before the comma, followed by the
    // generation.
    EXPECT_EQ(items[1].text, L"乙大【第3世】");
    EXPECT_EQ(Text(IDC_IMPORT_SOURCE_TEXT), L"乙大，甲之长子");
}

TEST_F(ImportEditingTest, AnOrdinaryTextThenCancelChangesNothingAndARefusalKeepsBoth) {
    // The elder fields are filled in so that a change made by the ordinary-text button would be
    // noticeable after Cancel.
    ZpRecord partial = Record(1, L"王辛，", -1, -1);
    partial.elderGeneration = 2;
    partial.elderName = L"王德";
    partial.ownGeneration = 4;
    const std::wstring path = Document(L"list.ZP", ZpProjectKeyOf(m_session), {partial}, 1);
    Open(path);
    bool ordinaryEnabledBefore = true, okAfter = false;
    DialogScript cancelled({{L"修改谱文", [&](HWND e) {
                                 ordinaryEnabledBefore = Enabled(e, IDC_ZP_EDIT_SET_BROKEN);
                                 DialogScript::Press(e, IDC_ZP_EDIT_SET_ORDINARY);
                                 // The button has altered the record's fields in the dialog, so OK
                                 // and the opposite button become available; Cancel must then
                                 // discard that change in both the document and the tree.
                                 okAfter = Enabled(e, IDOK) && Enabled(e, IDC_ZP_EDIT_SET_BROKEN);
                                 DialogScript::Press(e, IDCANCEL);
                             }}});
    Edit(cancelled);
    EXPECT_FALSE(ordinaryEnabledBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(DocumentRow(path, 1), L"王辛，||2|王德|4");
    EXPECT_EQ(m_form->Source().Nodes()[0].item.ancestorName, L"王德");

    // The document refuses the row: it and the tree stay as they were.
    {
        KDatabase other;
        ASSERT_TRUE(ZpDocument::Open(other, path.c_str()));
        // The trigger aborts every update of this table, which makes the save fail while the file
        // can still be opened and read. The block ends this connection's scope before the form
        // writes.
        ASSERT_TRUE(
            other.Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON \"卷一\" BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    DialogScript refused({{L"修改谱文", [&](HWND e) {
                               SetDlgItemTextW(e, IDC_ZP_EDIT_HOUSE, L"三房");
                               DialogScript::Press(e, IDOK);
                           }}});
    Edit(refused);
    EXPECT_EQ(TakeMessages(), L"保存失败，资料文件没有改动！\n");
    EXPECT_EQ(DocumentRow(path, 1), L"王辛，||2|王德|4");
    // The in-memory node is checked as well, since updating it ahead of the failed write would
    // leave the tree and the document different.
    EXPECT_EQ(m_form->Source().Nodes()[0].item.gen1, 2);
}

TEST_F(ImportEditingTest, ALineOfATextFileIsEditedInTheFile) {
    const std::wstring path = m_root.File(L"edit.txt");
    ASSERT_TRUE(RewriteImportTextFile(path.c_str(), {L"一，", L"二，", L"三，"}));
    Open(path);
    TreeView_SelectItem(Tree(), RootItems()[1]);
    bool okWhenEmpty = true;
    DialogScript script({{L"修改谱文", [&](HWND e) {
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"");
                              DialogScript::Press(e, IDOK);
                              // An empty text is not taken.
                              okWhenEmpty = !IsWindow(e);
                              SetDlgItemTextW(e, IDC_ZP_EDIT_TEXT, L"贰，新");
                              DialogScript::Press(e, IDOK);
                          }}});
    Edit(script);
    EXPECT_FALSE(okWhenEmpty);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    // The raw bytes are read as UTF-16, two per character, so the byte order mark and the line
    // ends are compared too. The neighbouring lines stay as they were and the last line keeps its
    // CR LF.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2),
              L"\uFEFF一，\r\n贰，新\r\n三，\r\n");
    EXPECT_EQ(SourceItems()[1].text, L"贰，新");
}

}  // namespace
