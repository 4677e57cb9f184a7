// 纸张设置 (40002) as a user runs it: the book's page set-up on the open
// genealogy, its record stored in the config row, and the page links left
// stale for 打印预览 only after a change, also once person 1 is gone.
#include "shell/tests/ui/EntryWindowFixture.h"

#include "book/BookPrintJob.h"
#include "framework/KBuffer.h"
#include "printing/KPageSetupDlg.h"
#include "shell/ShellResources.h"

namespace {

class PageSetupCommandTest : public EntryWindowTest {
protected:
    int StaleRows() {
        return m_session.database.QueryInt(L"SELECT COUNT(sb_id) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0");
    }
    // Runs 40002; choose acts on the dialog and ends it.
    void RunCommand(const std::function<void(HWND)>& choose) {
        DialogScript script({{L"页面设置", choose}});
        Command(ID_FILE_PAGE_SETUP);
        EXPECT_TRUE(script.Done()) << "no page set-up dialog";
    }
};

TEST_F(PageSetupCommandTest, AChangeIsStoredInTheGenealogyAndLeavesTheLinksStale) {
    MakeWizardGenealogy();
    Start();
    // Copies of the founder as persons 11 and up; every person analysed,
    // and person 1 deleted since.
    KDatabase& db = m_session.database;
    ASSERT_TRUE(db.Exec(L"CREATE TEMPORARY TABLE copies AS SELECT * FROM [tblShiBiao]"));
    ASSERT_TRUE(db.Exec(L"UPDATE copies SET sb_id=sb_id+10"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblShiBiao] SELECT * FROM copies"));
    ASSERT_TRUE(db.Exec(L"DROP TABLE copies"));
    ASSERT_TRUE(db.Exec(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=3,sb_turnbackbkpg=4"));
    ASSERT_TRUE(m_session.database.Exec(L"DELETE FROM [tblShiBiao] WHERE sb_id=1"));
    ASSERT_GT(PersonCount(), 0);

    RunCommand([](HWND dialog) { DialogScript::Press(dialog, IDOK); });
    EXPECT_EQ(StaleRows(), 0) << "an unchanged OK marks nothing";
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT 打印机设置 IS NULL FROM [config]"), 1) << "nothing stored";

    RunCommand([](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, KPageSetupDlg::kPaper);
        const LRESULT a5 =
            ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"A5"));
        ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(a5), 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(KPageSetupDlg::kPaper, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        ::SendMessageW(::GetDlgItem(dialog, KPageSetupDlg::kSymmetric), BM_CLICK, 0, 0);
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(StaleRows(), 1) << "打印预览 would print stale 上接/后转 pages";
    BookPrintJob reader(m_session.database);
    reader.LoadSettings();
    EXPECT_EQ(reader.pageWidth, 1480);
    EXPECT_EQ(reader.pageHeight, 2100);
    EXPECT_EQ(reader.symmetricMargins, 1);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT length(打印机设置) FROM [config]"), 70);

    // Cancel leaves the record and the links as they are.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=3"));
    RunCommand([](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); });
    EXPECT_EQ(StaleRows(), 0);
    EXPECT_TRUE(m_boxTexts.empty()) << Utf8(m_boxTexts.empty() ? L"" : m_boxTexts.front());
}

}  // namespace
