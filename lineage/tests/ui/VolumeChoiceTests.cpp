// The volume combo boxes and dialog 280, the choice of the current volume.
#include "lineage/OpenVolumeDialog.h"
#include "lineage/VolumeNames.h"

#include "framework/KMessageSeam.h"
#include "lineage/tests/VolumeFixture.h"
#include "lineage/LineageResources.h"
#include "settings/LayoutFields.h"
#include "testsupport/ControlTexts.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <map>
#include <string>
#include <vector>

using testsupport::ComboTexts;
using testsupport::DialogScript;
using testsupport::ListBoxTexts;

namespace {

// Checks the volume combo boxes, the dialog that picks the current volume, and the deletion of a
// volume from that dialog. AddVolumes() stores volumes of two types and keeps their ids under
// "type:name", which the expected results refer to. The combo lists type 2, or type 1 for an old
// book, while the dialog lists type 1. Dialog tests install a DialogScript, and a message
// responder where boxes are expected, before the blocking Run(), then compare the collected texts
// with Chosen() or the database. This helper reads the list selection and gives "(none)" when
// there is none.
std::wstring SelectedListText(HWND list) {
    const int item = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) return L"(none)";
    wchar_t text[100] = {};
    SendMessageW(list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text));
    return text;
}

// Volumes of both types beside the two 卷一 of a new genealogy, their order
// differing from the order they were added in.
class VolumeChoice : public VolumeTest {
protected:
    // Call this after any Open(), so that the ids belong to the database under test. Together with
    // the existing 卷一, type 2 reads 卷首 (0), 卷一, 卷二 (2) and type 1 reads 卷一, 卷上 (2), 卷下 (3). 卷下 is
    // added before 卷上, so a list in insertion order would fail. Only 卷下 names a person table of
    // its own.
    void AddVolumes() {
        m_ids[L"2:卷二"] = AddVolume(L"卷二", 2, 2);
        m_ids[L"2:卷首"] = AddVolume(L"卷首", 2, 0);
        m_ids[L"1:卷下"] = AddVolume(L"卷下", 1, 3, L"2026121683012345");
        m_ids[L"1:卷上"] = AddVolume(L"卷上", 1, 2);
    }
    // Maps "type:name" to bkid. The type is part of the key because names such as 卷一 occur in both
    // types. A misspelt key read with operator[] silently yields 0, whereas at() throws.
    std::map<std::wstring, int> m_ids;
};

struct ComboCase {
    const char* name;
    // True opens an old book and sets the old-genealogy mode; the combo then lists type 1 instead
    // of type 2.
    bool oldBook;
    // Text of an extra entry placed before the volumes, with item data 0; null leaves that entry
    // out.
    const wchar_t* firstItem;
    const wchar_t* select;  // "type:name" of a volume; null for 0, "missing" for none
    std::vector<std::wstring> items;
    const wchar_t* selected;  // null: nothing selected
};

class FillVolumeComboCase : public VolumeChoice, public ::testing::WithParamInterface<ComboCase> {};

}  // namespace

// Fills a bare combo box outside any dialog, then checks three things separately: the texts and
// their order, the selected entry, and the id stored with each entry.
TEST_P(FillVolumeComboCase, ListsTheVolumesOfTheTypeInOrder) {
    const ComboCase& c = GetParam();
    if (c.oldBook) Open(true);
    m_settings.Set(layout::kOldGenealogyMode, c.oldBook);
    AddVolumes();
    // A WS_CHILD window needs a parent, so an invisible popup stands in for a dialog.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 150, 200, owner,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // A leftover entry that the first fill must remove. Without it, only the second fill would
    // show whether the list is cleared.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"旧的内容"));
    int select = 0;
    // 999 is an id that no volume here has. A named volume is looked up with at(), so a wrong name
    // in the table throws instead of quietly selecting 0.
    if (c.select) select = std::wstring(c.select) == L"missing" ? 999 : m_ids.at(c.select);
    // Twice: a refill replaces the list.
    FillVolumeCombo(m_db, m_settings, combo, c.firstItem, select);
    FillVolumeCombo(m_db, m_settings, combo, c.firstItem, select);
    EXPECT_EQ(ComboTexts(combo), c.items);
    const int item = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives CB_ERR when nothing is selected; it can't be used as an index, hence the
    // separate branch.
    if (!c.selected) {
        EXPECT_EQ(item, CB_ERR);
    } else {
        ASSERT_GE(item, 0);
        EXPECT_EQ(ComboTexts(combo)[static_cast<size_t>(item)], c.selected);
    }
    // Checks the ids behind the texts: each volume entry's data must lead back to the same name
    // through GetVolumeName. The extra first entry isn't a volume and carries 0.
    for (int i = 0, n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        const auto data = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
        const std::wstring text = ComboTexts(combo)[static_cast<size_t>(i)];
        if (c.firstItem && i == 0)
            EXPECT_EQ(data, 0);
        else
            EXPECT_EQ(GetVolumeName(m_db, data), text) << "item data is the bkid";
    }
    // Destroys the combo too, since it is a child of this window.
    DestroyWindow(owner);
}

// A select of 0 finds the extra entry, so "<全部>" is selected where it exists and nothing where it
// doesn't. 1:卷上 is a real volume, but of type 1, so in a type 2 list it selects nothing, just like
// the missing id.
INSTANTIATE_TEST_SUITE_P(
    Table, FillVolumeComboCase,
    ::testing::Values(
        ComboCase{"firstItemForZero", false, L"<全部>", nullptr, {L"<全部>", L"卷首", L"卷一", L"卷二"}, L"<全部>"},
        ComboCase{"noFirstItemNothingMatches", false, nullptr, L"missing", {L"卷首", L"卷一", L"卷二"}, nullptr},
        ComboCase{"noFirstItemAndZero", false, nullptr, nullptr, {L"卷首", L"卷一", L"卷二"}, nullptr},
        ComboCase{"selectsTheVolume", false, L"<全部>", L"2:卷二", {L"<全部>", L"卷首", L"卷一", L"卷二"}, L"卷二"},
        ComboCase{"volumeOfTheOtherTypeIsNotThere", false, nullptr, L"1:卷上", {L"卷首", L"卷一", L"卷二"}, nullptr},
        ComboCase{"oldBookArrangementListsType1", true, nullptr, L"1:卷下", {L"卷一", L"卷上", L"卷下"}, L"卷下"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two dialogs run in a row, the second starting from the first one's choice. Entry 2 is 卷下, which
// brings its own table name; entry 3 is 卷中, which has none and so falls back to tblShiBiao.
TEST_F(VolumeChoice, OkMakesTheChosenVolumeCurrent) {
    AddVolumes();
    const int middle = AddVolume(L"卷中", 1, 4);  // made without a table of its own
    // Entry 1, not the first one, so preselecting it can't be confused with the default of entry
    // 0.
    const int current = m_ids[L"1:卷上"];
    std::vector<std::wstring> listed;
    std::wstring startedOn;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_VOLUME_LIST);
                              listed = ListBoxTexts(list);
                              startedOn = SelectedListText(list);
                              testsupport::SaveWindowScreenshot(dialog, L"open-volume");
                              // LB_SETCURSEL sends no LBN_SELCHANGE, so the dialog has to read the
                              // selection itself when OK is pressed.
                              SendMessageW(list, LB_SETCURSEL, 2, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    OpenVolumeDialog dialog(m_db, current);
    EXPECT_EQ(dialog.Run(false), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"卷一", L"卷上", L"卷下", L"卷中"})) << "type 1 in bkord order";
    EXPECT_EQ(startedOn, L"卷上");
    EXPECT_EQ(dialog.Chosen().id, m_ids[L"1:卷下"]);
    EXPECT_TRUE(dialog.Chosen().name == L"卷下");
    EXPECT_TRUE(dialog.Chosen().personTable == L"2026121683012345");

    DialogScript again({{L"请选择要管理的分卷", [&](HWND dialog) {
                             startedOn = SelectedListText(GetDlgItem(dialog, IDC_VOLUME_LIST));
                             SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_SETCURSEL, 3, 0);
                             DialogScript::Press(dialog, IDOK);
                         }}});
    OpenVolumeDialog second(m_db, dialog.Chosen().id);
    EXPECT_EQ(second.Run(false), IDOK);
    EXPECT_EQ(startedOn, L"卷下") << "the current volume is selected";
    EXPECT_EQ(second.Chosen().id, middle);
    EXPECT_TRUE(second.Chosen().personTable == L"tblShiBiao") << "its persons stand in the main table";
}

// Without a second constructor argument there is no current volume: the first entry is
// preselected, and Cancel closes the dialog and leaves the chosen id at -1.
TEST_F(VolumeChoice, CancelBeforeAnyVolumeEndsAtOnce) {
    AddVolumes();
    std::wstring startedOn;
    bool cancelEnabled = false;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              startedOn = SelectedListText(GetDlgItem(dialog, IDC_VOLUME_LIST));
                              cancelEnabled = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    OpenVolumeDialog dialog(m_db);
    EXPECT_EQ(dialog.Run(false), IDCANCEL);
    EXPECT_EQ(startedOn, L"卷一") << "the first entry without a current volume";
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(dialog.Chosen().id, -1) << "nothing chosen";
}

// The id handed to the dialog no longer has a row, so nothing is preselected. Neither Cancel nor
// an OK without a selection may close the dialog; only choosing a volume ends it. Opening, Cancel
// and the empty OK together must produce exactly one warning.
TEST_F(VolumeChoice, ACurrentVolumeThatIsGoneMustBeReplaced) {
    AddVolumes();
    const int current = m_ids[L"1:卷上"];
    ASSERT_TRUE(m_db.ExecF(L"DELETE FROM [BOOKID] WHERE bkid=%d", m_ids[L"1:卷上"]));
    std::vector<std::wstring> warnings;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        warnings.push_back(r.text ? r.text : L"");
        // MB_ICONMASK strips the button bits, so that only the icon is compared.
        EXPECT_EQ(r.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        return IDOK;
    });
    std::wstring startedOn;
    bool openAfterCancel = false;
    bool openAfterEmptyOk = false;
    DialogScript script({{L"请选择要管理的分卷",
                          [&](HWND dialog) {
                              startedOn = SelectedListText(GetDlgItem(dialog, IDC_VOLUME_LIST));
                              DialogScript::Press(dialog, IDCANCEL);
                              // Read right after the press, while the script still holds the
                              // handle, to see whether Cancel closed the dialog.
                              openAfterCancel = IsWindowVisible(dialog) != FALSE;
                              DialogScript::Press(dialog, IDOK);  // nothing selected
                              openAfterEmptyOk = IsWindowVisible(dialog) != FALSE;
                          }},
                         {L"请选择要管理的分卷", [&](HWND dialog) {
                              // The dialog is still open, so this second step finds the same title
                              // again. Entry 0 is the type 1 卷一, whose id is 1.
                              SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    OpenVolumeDialog dialog(m_db, current);
    EXPECT_EQ(dialog.Run(false), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(startedOn, L"(none)");
    EXPECT_EQ(warnings, (std::vector<std::wstring>{L"分卷已被删除或合并，请另选一个分卷！"}));
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(openAfterEmptyOk) << "OK without a volume has nothing to make current";
    EXPECT_EQ(dialog.Chosen().id, 1);
    EXPECT_TRUE(dialog.Chosen().name == L"卷一");
}

// ---- 删除分卷 ------------------------------------------------------------------

namespace {

struct DeleteCase {
    const char* name;
    bool withPersons;
    std::vector<int> answers;  // to the questions, in order
    // Expected number of questions: 1 for a volume without persons, 2 when it holds some and the
    // first answer is Yes.
    size_t questions;
    bool deleted;
};

class DeleteVolumeCase : public VolumeChoice, public ::testing::WithParamInterface<DeleteCase> {};

// A message box as the responder saw it. The text is copied, so it stays valid after the box has
// closed.
struct Asked {
    std::wstring text;
    UINT icon;
};

}  // namespace

// One person in the table of 卷下 is enough to bring the second question. With answers Yes, No both
// questions appear, and the row, the table and the list entry all remain. With Yes, Yes the BOOKID
// row and the person table both go, and the list is updated while the dialog is still open.
TEST_P(DeleteVolumeCase, AsksOnceOrTwiceThenDeletes) {
    const DeleteCase& c = GetParam();
    AddVolumes();  // 卷一, 卷上, 卷下 (its own table), in this order
    // AddVolumes only records the table name; the table has to exist for the insert below and for
    // the TableExists check to mean anything.
    ASSERT_TRUE(CreateVolumePersonTable(m_db, L"2026121683012345"));
    if (c.withPersons) {
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [2026121683012345](sb_min) VALUES('王乙')"));
    }
    std::vector<Asked> asked;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        asked.push_back({r.text ? r.text : L"", r.flags & MB_ICONMASK});
        // The size already counts the current question, so question 1 takes answers[0]. A question
        // beyond the list gets No, so it can't delete anything, and the count check then reports
        // it.
        return asked.size() <= c.answers.size() ? c.answers[asked.size() - 1] : IDNO;
    });
    std::vector<std::wstring> after;
    std::wstring selectedAfter;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_VOLUME_LIST);
                              SendMessageW(list, LB_SETCURSEL, 2, 0);  // 卷下
                              DialogScript::Press(dialog, IDC_VOLUME_DELETE);
                              // Read before Cancel, while the list still exists, to show that the
                              // dialog refreshes itself after the deletion.
                              after = ListBoxTexts(list);
                              selectedAfter = SelectedListText(list);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    OpenVolumeDialog dialog(m_db);
    dialog.Run(false);
    EXPECT_TRUE(script.Done());
    // Has to be an ASSERT: asked[0] and asked[1] are indexed below, and a wrong count must stop
    // the test first.
    ASSERT_EQ(asked.size(), c.questions);
    EXPECT_EQ(asked[0].text, L"您确定要删除选定的分卷吗？\n\n注意：如果选定的分卷内有数据，会被再次要求确认！");
    EXPECT_EQ(asked[0].icon, static_cast<UINT>(MB_ICONWARNING));
    if (c.questions == 2) {
        EXPECT_EQ(asked[1].text, DeleteFilledVolumeQuestion());
        EXPECT_EQ(asked[1].icon, static_cast<UINT>(MB_ICONERROR));
    }
    const int rows = m_db.QueryIntF(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=%d", m_ids[L"1:卷下"]);
    EXPECT_EQ(rows, c.deleted ? 0 : 1);
    // The person table must share the fate of the row: dropped with a deleted volume, kept after a
    // No.
    EXPECT_EQ(m_db.TableExists(L"2026121683012345"), !c.deleted);
    if (c.deleted) {
        EXPECT_EQ(after, (std::vector<std::wstring>{L"卷一", L"卷上"}));
        EXPECT_EQ(selectedAfter, L"卷上") << "the last entry went: its neighbour before it is selected";
    } else {
        EXPECT_EQ(after, (std::vector<std::wstring>{L"卷一", L"卷上", L"卷下"}));
        EXPECT_EQ(selectedAfter, L"卷下");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteVolumeCase,
                         ::testing::Values(DeleteCase{"emptyYes", false, {IDYES}, 1, true},
                                           DeleteCase{"emptyNo", false, {IDNO}, 1, false},
                                           DeleteCase{"withPersonsYesYes", true, {IDYES, IDYES}, 2, true},
                                           DeleteCase{"withPersonsYesNo", true, {IDYES, IDNO}, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entry 0 is the type 1 卷一 with bkid 1. Its deletion is refused with an error box, and all three
// entries and the row stay.
TEST_F(VolumeChoice, TheFoundersVolumeIsNeverDeleted) {
    AddVolumes();
    std::vector<Asked> asked;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        asked.push_back({r.text ? r.text : L"", r.flags & MB_ICONMASK});
        // Yes to everything, so if the dialog did ask for confirmation, the deletion would go
        // ahead and the checks on the list and the row would fail.
        return IDYES;
    });
    int listed = 0;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_SETCURSEL, 0, 0);
                              DialogScript::Press(dialog, IDC_VOLUME_DELETE);
                              listed =
                                  static_cast<int>(SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_GETCOUNT, 0, 0));
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    OpenVolumeDialog dialog(m_db);
    dialog.Run(false);
    ASSERT_EQ(asked.size(), 1u) << "refused before any question";
    EXPECT_EQ(asked[0].text, L"始祖世系不能删除！");
    EXPECT_EQ(asked[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=1"), 1);
}

// The question consists of four lines of 34 characters, an empty line and the final question. It
// needs neither a database nor a window, hence a plain TEST.
TEST(DeleteFilledVolumeQuestion, IsAFrameOfStarsAroundTheWarning) {
    const std::wstring text = DeleteFilledVolumeQuestion();
    std::vector<std::wstring> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        // The last piece has no line feed after it, so it is stored first and the loop ends here.
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // Stops before the fixed indexes 0 to 5 are used on a shorter vector.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::wstring(34, L'★'));
    EXPECT_EQ(lines[3], lines[0]);
    // The two text rows are as long as the star rows above and below, with a star at each end; a
    // changed wording needs its padding adjusted to keep 34.
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i].size(), 34u);
        EXPECT_EQ(lines[i].front(), L'★');
        EXPECT_EQ(lines[i].back(), L'★');
    }
    EXPECT_NE(lines[1].find(L"！！！严重警告！！！"), std::wstring::npos);
    EXPECT_NE(lines[2].find(L"您要删除的分卷内包含有数据，删除后这些数据将不复存在！！！"), std::wstring::npos);
    // Lists the characters allowed in this row, so an ordinary space used as padding would be
    // found and fail.
    EXPECT_EQ(lines[1].find_first_not_of(L"★\x3000！严重警告"), std::wstring::npos) << "ideographic spaces inside";
    EXPECT_EQ(lines[4], L"");
    EXPECT_EQ(lines[5], L"您还是确定要删除选定的分卷吗？");
}
