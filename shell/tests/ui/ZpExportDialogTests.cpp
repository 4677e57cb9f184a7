// 导出到翎帆宗谱专用文档 run from the frame's command, driven by clicks on its
// controls, with the file dialog and message boxes answered by the test.
#include "entry/ExchangeDocument.h"
#include "framework/KCheckListBox.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "shell/ShellResources.h"
#include "shell/tests/ui/MainFrameFixture.h"
#include "testsupport/Screenshot.h"

#include <cwchar>

namespace {

// Path that ChooseTarget hands to the program as the picked file. It sits outside the fixture
// because a plain function pointer carries no context; an empty string plays the user cancelling.
std::wstring g_chosenTarget;

BOOL WINAPI ChooseTarget(OPENFILENAMEW* ofn) {
    if (g_chosenTarget.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_chosenTarget.c_str(), ofn->nMaxFile);
    return TRUE;
}

// The messages are sent, not posted, so the control has handled the whole click when this returns.
// The coordinates are relative to the window's client area.
void ClickAt(HWND window, int x, int y) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A click on the check box in front of a list item.
void ClickCheck(HWND dialog, int item) {
    HWND list = GetDlgItem(dialog, IDC_ZP_EXPORT_VOLUMES);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    // Five pixels in from the item's left edge lands on the box, not the text, and the middle row
    // avoids the item borders: an item from 16 to 32 is clicked at y = 24.
    ClickAt(list, r.left + 5, (r.top + r.bottom) / 2);
}

class ZpExportDialogTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        MakeGenealogy(L"李氏宗谱", 0);
        Start();
        KDatabase& db = m_session.database;
        // A second volume with a lineage of its own, one preface, no other front matter.
        ASSERT_TRUE(db.Exec(L"INSERT INTO [BOOKID](bkid,name,tblname,type,bkord) VALUES(3,'卷二','tblShiBiao',2,2)"));
        // sx_book 3 ties this lineage to the volume inserted above with bkid 3.
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book) VALUES(1,-1,1,'支',3)"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(1,'谱序')"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPuXu](rec_title,catalog) VALUES('序一',1)"));
        KFileDialogCalls calls;
        calls.getSaveFileName = ChooseTarget;
        SetFileDialogCalls(&calls);
        g_chosenTarget = m_root.File(L"李氏.ZP");
        // The lambda reads m_answer anew at each message box, so a test can change the reply while
        // the dialog is still open.
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
    }
    void TearDown() override {
        // The responder's lambda holds this fixture's address, so it goes before the base class
        // takes the rest down.
        m_responder.reset();
        SetFileDialogCalls(nullptr);
        g_chosenTarget.clear();
        MainFrameTest::TearDown();
    }
    // Reading also empties the list, so each expectation sees just the messages raised since the
    // previous one.
    std::wstring TakeMessages() {
        std::wstring all;
        for (const std::wstring& m : m_messages) all += m + L"\n";
        m_messages.clear();
        return all;
    }

    // The check of each volume, "1" or "0", read from the list's own object.
    static std::wstring CheckStates(HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_ZP_EXPORT_VOLUMES);
        // If the window's object is missing or of another class the cast gives null, and the
        // returned text makes the comparison fail readably instead of crashing.
        auto* checks = dynamic_cast<KCheckListBox*>(GetWindowObject(list, 0));
        if (!checks) return L"(no check list)";
        std::wstring states;
        for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
            states += checks->GetCheck(i) == KCheckListBox::kChecked ? L'1' : L'0';
        return states;
    }

    std::wstring m_checksAfterAll, m_checksAfterNone, m_checksAfterClick;
    std::vector<std::wstring> m_messages;
    int m_answer = IDOK;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
};

TEST_F(ZpExportDialogTest, ChoosesVolumesAndTargetAndExportsUntilClosed) {
    std::wstring shot;
    // The steps run while Command below is still inside the modal dialog, which is why the script
    // must exist before the command is sent.
    DialogScript script(
        {{L"导出到翎帆宗谱专用文档...", [&](HWND d) {
              EXPECT_EQ(ListBoxTexts(d, IDC_ZP_EXPORT_VOLUMES), (std::vector<std::wstring>{L"卷一", L"卷二"}));
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ZP_EXPORT_PREFACES)));
              // The fixture adds no rows for these three kinds, unlike the preface box, which has
              // one to offer.
              for (int empty : {IDC_ZP_EXPORT_PHOTOS, IDC_ZP_EXPORT_GRAVE_MAPS, IDC_ZP_EXPORT_ORIGIN_CHARTS})
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, empty))) << empty;
              wchar_t text[MAX_PATH] = {};
              GetDlgItemTextW(d, IDC_ZP_EXPORT_ORDER, text, MAX_PATH);
              EXPECT_STREQ(text, L"按打印顺序导出");
              GetDlgItemTextW(d, IDC_ZP_EXPORT_PATH, text, MAX_PATH);
              EXPECT_EQ(std::wstring(text), std::wstring(MakeFullPath(L"李氏宗谱.ZP")));

              // Nothing is checked yet, so the export is refused with a prompt and the dialog
              // stays open for the next steps.
              DialogScript::Press(d, IDOK);
              EXPECT_EQ(TakeMessages(), L"请选择要导出的内容！\n");

              ClickAt(GetDlgItem(d, IDC_ZP_EXPORT_CHECK_ALL), 2, 2);
              m_checksAfterAll = CheckStates(d);
              ClickAt(GetDlgItem(d, IDC_ZP_EXPORT_CHECK_NONE), 2, 2);
              m_checksAfterNone = CheckStates(d);
              // Starting from none checked, a click on item 1 alone should give "01": the second
              // volume and not the first.
              ClickCheck(d, 1);
              m_checksAfterClick = CheckStates(d);
              // The picture with one volume checked, after the list has drawn.
              RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
              Pump(200);  // the display gets what was drawn
              shot = testsupport::SaveWindowScreenshot(d, L"zp_export_dialog");

              DialogScript::Press(d, IDC_ZP_EXPORT_CHOOSE);
              GetDlgItemTextW(d, IDC_ZP_EXPORT_PATH, text, MAX_PATH);
              EXPECT_EQ(std::wstring(text), g_chosenTarget);

              DialogScript::Press(d, IDOK);
              EXPECT_EQ(TakeMessages(), L"资料导出成功！\n");
              // Again: the file is there; No keeps it and exports nothing.
              m_answer = IDNO;
              // The first export created the target, so the same button now leads to the overwrite
              // question.
              DialogScript::Press(d, IDOK);
              EXPECT_EQ(TakeMessages(), L"“" + g_chosenTarget + L"”文件已经存在，覆盖它吗？\n");
              EXPECT_TRUE(IsWindow(d));
              DialogScript::Press(d, IDCANCEL);
          }}});
    Command(ID_EXPORT_ZP_DOCUMENT);
    // Catches a dialog that never opened; without it the expectations inside the step would be
    // skipped silently.
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(m_checksAfterAll, L"11");
    EXPECT_EQ(m_checksAfterNone, L"00");
    EXPECT_EQ(m_checksAfterClick, L"01");

    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, g_chosenTarget.c_str()));
    const std::vector<ZpVolume> volumes = ZpDocument::ReadVolumes(doc, false);
    // The single check made on item 1 must carry through to the written file, leaving out the
    // first volume.
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].bookname, L"卷二");
    ZpConfig config;
    ASSERT_TRUE(ZpDocument::ReadConfig(doc, config));
    EXPECT_EQ(config.userinfo, L"李文章华国");
    // The preface box was left unchecked.
    EXPECT_FALSE(doc.TableExists(L"tblPuXu"));
}

}  // namespace
