// Dialog 239 "添加世系信息" as the entry program runs it: the start generation
// only in the lineage-group arrangement, a row only in the old-book mode, a
// name always required, the name text packed the entry program's way.
#include "scrivlet/EntryHelperDialogs.h"

#include "entry/EntryResources.h"
#include "entry/ExchangeDocument.h"
#include "framework/KBalloonTip.h"
#include "scrivlet/tests/ScrivletFixture.h"
#include "testsupport/DialogScript.h"

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Runs the dialog through a table of settings and typed texts and checks what one press of OK
// does. Each case sets the project's modes, opens a new data file and lets a scripted handler fill
// in the fields while the modal dialog runs; the results are checked after Run has returned. A
// refused OK must leave the dialog open and the table empty, with a balloon or message box as the
// case says. An accepted one must store a single row, which is read back and compared field by
// field.
struct AddLineageCase {
    const char* name;
    int laopu;
    int generations;         // per lineage; with laopu, the lineage-group arrangement
    const wchar_t* lineage;  // typed into the name edit
    const wchar_t* start;    // typed into the start-generation edit when it is enabled
    const wchar_t* balloon;  // shown at the first OK ("" for none)
    const wchar_t* message;  // the message box of the first OK ("" for none)
    int storedStart;         // 世号 of the row; -1: no row is written
};

// A start of 0 is refused like an empty one. The case noNameBeforeStart lacks both entries and so
// fixes the order of the checks: the name is asked for first.
const AddLineageCase kCases[] = {
    {"oldBook", 1, 0, L"东门", L"", L"", L"", 0},
    {"lineageGroups", 1, 5, L"东门", L"7", L"", L"", 7},
    {"lineageGroupsWithoutStart", 1, 5, L"东门", L"", L"请输入世系起始世数！", L"", -1},
    {"lineageGroupsZeroStart", 1, 5, L"东门", L"0", L"请输入世系起始世数！", L"", -1},
    {"noName", 1, 0, L"", L"", L"请输入世系名称！", L"", -1},
    {"noNameBeforeStart", 1, 5, L"", L"", L"请输入世系名称！", L"", -1},
    {"notOldBook", 0, 0, L"东门", L"", L"", L"添加老谱的世系信息失败！", -1},
};

class AddLineageDialogTest : public ScrivletTest, public ::testing::WithParamInterface<AddLineageCase> {};

}  // namespace

TEST_P(AddLineageDialogTest, AddsTheRowOnlyWhenTheProgramCan) {
    const AddLineageCase& c = GetParam();
    // Must come before OpenSession, which copies the modes of the current settings into the new
    // data file.
    UseSettings(c.laopu, 0, c.generations);
    const int bookid = OpenSession();
    // Without scripted answers each box is answered with IDOK and its text is kept for the check
    // below.
    MessageBoxAnswers boxes;
    bool startEnabled = false, labelEnabled = false, stayed = false;
    std::wstring balloon;
    DialogScript script({{L"添加世系信息", [&](HWND add) {
                              startEnabled = IsWindowEnabled(GetDlgItem(add, IDC_ZP_LINEAGE_START)) != FALSE;
                              labelEnabled = IsWindowEnabled(GetDlgItem(add, IDC_ZP_LINEAGE_START_LABEL)) != FALSE;
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_NAME, c.lineage);
                              if (startEnabled) SetDlgItemTextW(add, IDC_ZP_LINEAGE_START, c.start);
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_MARGIN_TITLE, L"东门房");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_TOP_TITLE, L"东门支");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_RESIDENCE, L"太原");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_PREFIX, L"第");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_SUFFIX, L"世");
                              SetDlgItemTextW(add, IDC_ZP_LINEAGE_NOTE, L"自洪洞迁来");
                              // Removes a balloon left from before, so that the text read after OK
                              // belongs to this press.
                              KBalloonTip::Close();
                              DialogScript::Press(add, IDOK);
                              balloon = KBalloonTip::Text();
                              KBalloonTip::Close();
                              // A refused dialog is still visible and must be cancelled here, or
                              // Run would not return.
                              stayed = IsWindowVisible(add) != FALSE;
                              if (stayed) DialogScript::Press(add, IDCANCEL);
                          }}});
    AddZpLineageDialog dialog(Db(), bookid);
    const int result = dialog.Run();

    const bool groups = c.generations > 0;
    EXPECT_EQ(startEnabled, groups);
    EXPECT_EQ(labelEnabled, groups);
    EXPECT_EQ(balloon, c.balloon);
    EXPECT_EQ(boxes.Texts(), *c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{});
    const int rows = Db().QueryInt(L"SELECT COUNT(*) FROM [原系表]");
    if (c.storedStart < 0) {
        EXPECT_TRUE(stayed) << "a refused OK leaves the dialog open";
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(rows, 0);
        return;
    }
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(rows, 1);
    ZpLineage row;
    ASSERT_TRUE(ZpDocument::ReadLineage(Db(), dialog.lineageNumber, row));
    EXPECT_EQ(row.startGeneration, c.storedStart);
    EXPECT_EQ(dialog.startGeneration, c.storedStart);
    EXPECT_EQ(row.yi, -1);
    EXPECT_EQ(row.zhi, 0);
    EXPECT_EQ(row.volume, bookid);
    EXPECT_EQ(row.note, L"自洪洞迁来");
    // The margin title stands in square brackets, the top title in braces, the residence between
    // curly quotes, the prefix after \x01 and the suffix after \x03. A hex escape takes in all hex
    // digits that follow it, so a digit or a letter from a to f must not come directly after one.
    EXPECT_EQ(row.name, L"东门\x05东门\x06[东门房]{东门支}<东门>\x07东门\x08\x2018太原\x2019\x01第\x02\x03世\x04")
        << "no chart-margin part";
    EXPECT_EQ(dialog.packedName, row.name);
}

INSTANTIATE_TEST_SUITE_P(Table, AddLineageDialogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
