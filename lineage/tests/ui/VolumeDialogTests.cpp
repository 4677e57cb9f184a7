// Dialog 298, adding or editing one volume, and its use by dialog 280.
#include "lineage/OpenVolumeDialog.h"
#include "lineage/VolumeDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KRecordset.h"
#include "lineage/tests/VolumeFixture.h"
#include "lineage/LineageResources.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <string>

using testsupport::DialogScript;

namespace {

// The integers start at -1, so a missing row or a NULL column cannot pass for a stored 0 such as
// the first page.
struct VolumeRow {
    std::wstring name, table;
    int pgstart = -1, type = -1, order = -1, func = -1;
};

// Reads the row back through SQL rather than through the dialog, so the tests check what was
// really stored. Columns are fetched by position and must keep the order of the SELECT list. A
// failed query or an unknown bkid yields the defaults of VolumeRow.
VolumeRow ReadVolume(KDatabase& db, int bkid) {
    VolumeRow row;
    KRecordset r(&db);
    if (!r.OpenF(L"SELECT name,tblname,pgstart,type,bkord,func FROM [BOOKID] WHERE bkid=%d", bkid) || r.IsEOF())
        return row;
    // A NULL text column is turned into an empty string, because a std::wstring must not be built
    // from a null pointer.
    row.name = r.GetText(0) ? r.GetText(0) : L"";
    row.table = r.GetText(1) ? r.GetText(1) : L"";
    row.pgstart = r.GetInt(2, -1);
    row.type = r.GetInt(3, -1);
    row.order = r.GetInt(4, -1);
    row.func = r.GetInt(5, -1);
    return row;
}

// Returns at most 99 characters; the zeroed buffer gives an empty string when the control is
// missing.
std::wstring Text(HWND dialog, int id) {
    wchar_t text[100] = {};
    GetDlgItemTextW(dialog, id, text, 100);
    return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

// The last volume of type 2 has order 7, so the new one must get 8. The defaults are captured
// before the script overwrites them, and checked once Run has returned.
TEST_F(VolumeTest, AddingAVolumeWritesItAfterTheLastOfItsType) {
    AddVolume(L"卷二", 2, 7);
    std::wstring page;
    bool toc = false, quick = false;
    DialogScript script({{L"添加分卷", [&](HWND dialog) {
                              page = Text(dialog, IDC_VOLUME_FIRST_PAGE);
                              toc = Checked(dialog, IDC_VOLUME_HAS_TOC);
                              quick = Checked(dialog, IDC_VOLUME_HAS_QUICK_TABLE);
                              SetDlgItemTextW(dialog, IDC_VOLUME_NAME, L"卷三");
                              SetDlgItemTextW(dialog, IDC_VOLUME_FIRST_PAGE, L"5");
                              CheckDlgButton(dialog, IDC_VOLUME_HAS_QUICK_TABLE, BST_UNCHECKED);
                              testsupport::SaveWindowScreenshot(dialog, L"volume-dialog");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    VolumeDialog dialog(m_db, 2);
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(page, L"1");
    EXPECT_TRUE(toc);
    EXPECT_TRUE(quick);
    ASSERT_GT(dialog.volumeId, 2);
    EXPECT_TRUE(dialog.name == L"卷三");
    EXPECT_EQ(dialog.pgstart, 4);
    const VolumeRow row = ReadVolume(m_db, dialog.volumeId);
    EXPECT_EQ(row.name, L"卷三");
    EXPECT_EQ(row.table, L"") << "its persons stand in the main table";
    EXPECT_EQ(row.pgstart, 4) << "page 5 is stored as 4";
    EXPECT_EQ(row.type, 2);
    EXPECT_EQ(row.order, 8);
    // func is a set of bits: 1 for the table of contents, 2 for the quick table. The first box was
    // left checked and the second cleared, which gives 1.
    EXPECT_EQ(row.func, 1);
}

namespace {

// One input the dialog must turn down. The name becomes the suffix of the test's name, so it may
// hold only letters, digits and underscores; target is the id of the control the balloon has to
// point at.
struct RefusalCase {
    const char* name;
    const wchar_t* typedName;
    const wchar_t* page;
    const wchar_t* balloon;
    int target;
};

class VolumeDialogRefuses : public VolumeTest, public ::testing::WithParamInterface<RefusalCase> {};

}  // namespace

// The row count is taken before and after, so a refusal that still wrote something would be
// caught.
TEST_P(VolumeDialogRefuses, WithABalloonAndStaysOpen) {
    const RefusalCase& c = GetParam();
    const int before = m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]");
    std::wstring balloon;
    HWND target = nullptr, expectedTarget = nullptr;
    bool stayed = false;
    DialogScript script({{L"添加分卷", [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_VOLUME_NAME, c.typedName);
                              SetDlgItemTextW(dialog, IDC_VOLUME_FIRST_PAGE, c.page);
                              DialogScript::Press(dialog, IDOK);
                              // The balloon is read between the press of OK and Close, while it is
                              // still up. Cancel must come last, or the modal Run would not
                              // return.
                              balloon = KBalloonTip::Text();
                              target = KBalloonTip::Target();
                              expectedTarget = GetDlgItem(dialog, c.target);
                              stayed = IsWindowVisible(dialog) != FALSE;
                              KBalloonTip::Close();
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    VolumeDialog dialog(m_db, 1);  // of the type of the new genealogy's 卷一
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    EXPECT_EQ(balloon, c.balloon);
    // The dialog is gone by now, so the two window handles are compared as plain values and not
    // used as windows.
    EXPECT_EQ(target, expectedTarget);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]"), before) << "nothing written";
}

// Each case has one wrong field and a valid other one, so the balloon can have just one cause.
// Page 0 gets the same answer as an empty page, since shown pages count from 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeDialogRefuses,
    ::testing::Values(RefusalCase{"noName", L"", L"3", L"请输入分卷名称！", IDC_VOLUME_NAME},
                      RefusalCase{"noPage", L"卷二", L"", L"请输入分卷的起始页码！", IDC_VOLUME_FIRST_PAGE},
                      RefusalCase{"pageZero", L"卷二", L"0", L"请输入分卷的起始页码！", IDC_VOLUME_FIRST_PAGE},
                      RefusalCase{"nameOfTheType", L"卷一", L"3", L"该分卷名称已经存在！", IDC_VOLUME_NAME}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeTest, ANameOfAnotherTypeIsFree) {
    DialogScript script({{L"添加分卷", [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_VOLUME_NAME, L"卷一");  // 卷一 of type 2 exists
                              DialogScript::Press(dialog, IDOK);
                          }}});
    VolumeDialog dialog(m_db, 1);
    AddVolume(L"卷下", 2, 5);
    // With its own type emptied, the dialog must start the order at 1. The volume of type 2 with
    // order 5 must not count, or the result would be 6.
    m_db.Exec(L"DELETE FROM [BOOKID] WHERE type=1");
    EXPECT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(ReadVolume(m_db, dialog.volumeId).order, 1) << "the first volume of its type";
}

// Presetting volumeId makes the dialog edit that row instead of adding one, though its title stays
// the same. The new name is already borne by another volume of type 1, which is refused when
// adding but accepted here.
TEST_F(VolumeTest, EditingAVolumeShowsItAndAcceptsAnExistingName) {
    const int bkid = AddVolume(L"卷上", 1, 2);
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [BOOKID] SET pgstart=9, func=2 WHERE bkid=%d", bkid));
    std::wstring shownName, shownPage;
    // Both start as the opposite of what is expected, so the checks fail if the script step never
    // runs.
    bool toc = true, quick = false;
    DialogScript script({{L"添加分卷", [&](HWND dialog) {
                              shownName = Text(dialog, IDC_VOLUME_NAME);
                              shownPage = Text(dialog, IDC_VOLUME_FIRST_PAGE);
                              toc = Checked(dialog, IDC_VOLUME_HAS_TOC);
                              quick = Checked(dialog, IDC_VOLUME_HAS_QUICK_TABLE);
                              SetDlgItemTextW(dialog, IDC_VOLUME_NAME, L"卷一");
                              SetDlgItemTextW(dialog, IDC_VOLUME_FIRST_PAGE, L"3");
                              CheckDlgButton(dialog, IDC_VOLUME_HAS_TOC, BST_CHECKED);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    VolumeDialog dialog(m_db, 1);
    dialog.volumeId = bkid;
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_EQ(shownName, L"卷上");
    // The stored 9 is shown as page 10, and the typed 3 goes back as 2. Likewise func 2 shows just
    // the quick table checked, and checking the other box as well makes it 1 + 2 = 3.
    EXPECT_EQ(shownPage, L"10");
    EXPECT_FALSE(toc);
    EXPECT_TRUE(quick);
    const VolumeRow row = ReadVolume(m_db, bkid);
    EXPECT_EQ(row.name, L"卷一");
    EXPECT_EQ(row.pgstart, 2);
    EXPECT_EQ(row.func, 3);
    EXPECT_EQ(row.order, 2) << "an edit keeps the volume's place";
    EXPECT_EQ(dialog.volumeId, bkid);
}

// The chooser appears twice in the script: once to press Edit, and again after the nested dialog
// has closed, to read the refreshed list.
TEST_F(VolumeTest, TheVolumeChooserShowsTheEditedName) {
    const int bkid = AddVolume(L"卷上", 1, 2);
    std::vector<std::wstring> listed;
    DialogScript script({{L"请选择要管理的分卷",
                          [&](HWND dialog) {
                              // Index 1 is the second entry, the volume with order 2. LB_SETCURSEL
                              // sends the parent no LBN_SELCHANGE.
                              SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_SETCURSEL, 1, 0);
                              // Edit opens another dialog on top of the chooser, so the press is
                              // deferred to let this step return before the next one is due.
                              DialogScript::PressLater(dialog, IDC_VOLUME_EDIT);
                          }},
                         {L"添加分卷",
                          [&](HWND dialog) {
                              SetDlgItemTextW(dialog, IDC_VOLUME_NAME, L"卷之上");
                              DialogScript::Press(dialog, IDOK);
                          }},
                         {L"请选择要管理的分卷", [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_VOLUME_LIST);
                              for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
                                  // LB_GETTEXT takes no buffer size and copies the whole entry
                                  // with its terminator, so the names used here must stay below 50
                                  // characters.
                                  wchar_t text[50] = {};
                                  SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                                  listed.push_back(text);
                              }
                              DialogScript::Press(dialog, IDOK);
                          }}});
    OpenVolumeDialog chooser(m_db);
    EXPECT_EQ(chooser.Run(false), IDOK);
    // Proves that all three steps ran; otherwise an empty list could be blamed on the wrong
    // dialog.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"卷一", L"卷之上"}));
    EXPECT_EQ(chooser.Chosen().id, bkid) << "the edited entry is still selected";
    EXPECT_TRUE(chooser.Chosen().name == L"卷之上");
}
