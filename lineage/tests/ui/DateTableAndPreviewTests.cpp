// Dialog 151, the birth and death date table, and dialog 150, the text
// preview popup, on a family of three generations with dates and a spouse.
#include "lineage/DateTableDialog.h"
#include "lineage/TextPreviewDialog.h"

#include "entry/GenealogyHelpers.h"
#include "framework/KBuffer.h"
#include "framework/KMessageSeam.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/ui/EditorTestSupport.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "textengine/TextFormatRules.h"

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Record 1, the founder, comes from the base fixture and has two sons, 王德 and 王仁; 王德 has 王明 and
// 王亮, and 王明 has a wife and the son 王光. Seen from 王明, all four groups of the date table are
// therefore filled.
class FamilyDatesTest : public EditorGenealogy {
protected:
    void SetUp() override {
        EditorGenealogy::SetUp();
        m_de = Insert(L"王德，王始祖长子，生于乾隆四十五年，生子二/王明/王亮/");
        m_ren = Insert(L"王仁，王始祖次子，生于乾隆五十年");
        m_ming =
            Insert(L"王明，王德长子，生于嘉庆五年，殁于咸丰十年，配李氏，生于嘉庆七年，殁于同治元年，生子一/王光/");
        m_liang = Insert(L"王亮，王德次子，生于嘉庆八年");
        m_guang = Insert(L"王光，王明之子，生于道光五年");
        ASSERT_GT(m_guang, 0);
    }

    int m_de = -1, m_ren = -1, m_ming = -1, m_liang = -1, m_guang = -1;
};

// The fields stand in the table's column order, 0 to 5, which GroupRows relies on when it fills
// them by position.
struct Row {
    std::wstring id, name, born, difference, died, age;
};

std::vector<Row> GroupRows(KTreeList& table, int group) {
    std::vector<Row> rows;
    for (int i = 0; i < table.GetItemCount(group); ++i) {
        auto cell = [&](int column) {
            // A cell's text may come back as null, which std::wstring can't be built from.
            const wchar_t* text = table.GetItemText(group, i, column);
            return std::wstring(text ? text : L"");
        };
        rows.push_back({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)});
    }
    return rows;
}

}  // namespace

TEST_F(FamilyDatesTest, TheDateTableShowsFourGenerationsWithYearsAgesAndDifferences) {
    std::vector<Row> grand, parents, siblings, children;
    DateTableDialog dialog(m_context, m_ming);
    // Run returns only when the dialog closes, so the rows are copied out while the script's step
    // has it open; the step then ends the dialog with Cancel.
    DialogScript script({{L"生殁日期表", [&](HWND window) {
                              KTreeList& table = dialog.Table();
                              grand = GroupRows(table, DateTableDialog::kGrandparents);
                              parents = GroupRows(table, DateTableDialog::kParents);
                              siblings = GroupRows(table, DateTableDialog::kSiblings);
                              children = GroupRows(table, DateTableDialog::kChildren);
                              testsupport::SaveWindowScreenshot(window, L"date-table");
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    EXPECT_EQ(dialog.FatherId(), m_de);
    EXPECT_EQ(dialog.GrandfatherId(), 1);
    ASSERT_EQ(grand.size(), 1u);
    EXPECT_EQ(grand[0].name, L"王始") << "stored as 王始Z: the column shows the name without its honorific";
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0].name, L"王德");
    EXPECT_EQ(parents[0].born, L"乾隆四十五年(1780)");
    EXPECT_EQ(parents[0].difference, L"") << "the grandfather's birth year is unknown";
    EXPECT_EQ(parents[1].name, L"王仁");
    ASSERT_EQ(siblings.size(), 3u) << "王明, his wife and 王亮";
    EXPECT_EQ(siblings[0].id, std::to_wstring(m_ming));
    EXPECT_EQ(siblings[0].born, L"嘉庆五年(1800)");
    EXPECT_EQ(siblings[0].died, L"咸丰十年(1860)");
    // Both the year of birth and the year of death count: 1860 - 1800 + 1 = 61.
    EXPECT_EQ(siblings[0].age, L"61");
    // The difference is taken from the father's birth year, 1800 - 1780 = 20; a wife is measured
    // against her husband instead, 1802 - 1800 = 2.
    EXPECT_EQ(siblings[0].difference, L"父：20");
    EXPECT_EQ(siblings[1].id, L"") << "the spouse row";
    EXPECT_EQ(siblings[1].difference, L"夫：2");
    EXPECT_EQ(siblings[1].age, L"61");
    EXPECT_EQ(siblings[2].name, L"王亮");
    EXPECT_EQ(siblings[2].difference, L"父：23");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].name, L"王光");
    EXPECT_EQ(children[0].difference, L"父：25");
}

TEST_F(FamilyDatesTest, AFounderHasOnlyHisOwnRowAndHisChildren) {
    DateTableDialog dialog(m_context, 1);
    std::vector<int> counts;
    DialogScript script({{L"生殁日期表", [&](HWND window) {
                              for (int group = 0; group < 4; ++group)
                                  counts.push_back(dialog.Table().GetItemCount(group));
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    dialog.Run();
    // The groups run from grandparents to children. The founder has nobody above him, stands alone
    // among his siblings, and has two sons without wives on record.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(FamilyDatesTest, ADoubleClickOnASpouseRowOpensTheEditorOnHerHusbandAndRefillsTheTable) {
    std::wstring editedName;
    std::vector<Row> siblings;
    DateTableDialog dialog(m_context, m_ming);
    DialogScript script({{L"生殁日期表",
                          [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_DATE_TABLE_LIST);
                              // Row 0 is the header 祖辈 (collapsed), then 父辈 and its two rows,
                              // then 同辈: its header, 王明, his wife.
                              const int wifeRow = 6;
                              LVITEMW state = {};
                              state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
                              SendMessageW(list, LVM_SETITEMSTATE, wifeRow, reinterpret_cast<LPARAM>(&state));
                              RECT cell = {LVIR_BOUNDS, 0, 0, 0};
                              SendMessageW(list, LVM_GETITEMRECT, wifeRow, reinterpret_cast<LPARAM>(&cell));
                              const LPARAM at = MAKELPARAM(cell.left + 60, (cell.top + cell.bottom) / 2);
                              // The clicks are posted, so this step returns before the list
                              // handles them. A sent double-click would hold it here until the
                              // editor had closed again, and the next step is the one that closes
                              // it.
                              PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
                              PostMessageW(list, WM_LBUTTONUP, 0, at);
                              PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                              PostMessageW(list, WM_LBUTTONUP, 0, at);
                          }},
                         {L"修改资料",
                          [&](HWND editor) {
                              wchar_t name[32] = {};
                              GetDlgItemTextW(editor, IDC_EDIT_NAME, name, 32);
                              // The husband's name here shows that a spouse row, which has no id
                              // of its own, leads to his record.
                              editedName = name;
                              // Of the dates only 王明's birth year changes, to the sixth year from
                              // the fifth, so the refilled table must show 1801 and an age of 1860
                              // - 1801 + 1 = 60.
                              SetDlgItemTextW(
                                  editor, IDC_EDIT_TEXT,
                                  L"生于嘉庆六年，殁于咸丰十年，配李氏，生于嘉庆七年，殁于同治元年，生子一/王光/");
                              DialogScript::Press(editor, IDOK);
                          }},
                         {L"生殁日期表", [&](HWND window) {
                              siblings = GroupRows(dialog.Table(), DateTableDialog::kSiblings);
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    dialog.Run();
    // The date table stays open under the editor, so its caption comes up twice in the script;
    // Done tells whether all the steps were reached.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(editedName, L"王明");
    ASSERT_FALSE(siblings.empty());
    EXPECT_EQ(siblings[0].born, L"嘉庆六年(1801)") << "the table was filled again";
    EXPECT_EQ(siblings[0].age, L"60");
}

TEST_F(FamilyDatesTest, ThePreviewShowsTheComposedTextBelowTheAncestorChain) {
    // The preview is modeless: ShowPerson returns with the window on screen, so this test needs no
    // script, just a plain window as owner.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    TextPreviewDialog preview(m_context);
    preview.Clear();  // nothing to clear yet
    EXPECT_EQ(preview.Hwnd(), nullptr);
    preview.ShowPerson(owner, L"父辈谱文", m_guang);
    ASSERT_NE(preview.Hwnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(preview.Hwnd()));
    EXPECT_EQ(WindowText(preview.Hwnd()), L"父辈谱文");
    EXPECT_EQ(WindowText(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_ANCESTORS)), L"王始祖->王德->王明->【王光】");
    const std::wstring text = WindowText(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_TEXT));
    EXPECT_EQ(text.rfind(L"王光\r\n", 0), 0u);
    EXPECT_NE(text.find(L"道光五年"), std::wstring::npos);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_EDIT)));
    testsupport::SaveWindowScreenshot(preview.Hwnd(), L"text-preview");

    // A person deleted meanwhile: the warning, and the window keeps what it showed.
    ASSERT_TRUE(m_db.ExecF(L"DELETE FROM [tblShiBiao] WHERE sb_id=%d", m_liang));
    preview.ShowPerson(owner, L"其它", m_liang);
    // The fixture answers the box with OK and records its text; a single entry also shows that
    // nothing warned earlier in the test.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"您要预览的谱文不存在！");
    EXPECT_EQ(WindowText(preview.Hwnd()), L"父辈谱文");
    EXPECT_EQ(preview.PersonId(), m_guang);

    // Clear empties the window without closing it, and the edit button is disabled because no
    // person is left to edit.
    preview.Clear();
    EXPECT_EQ(WindowText(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_TEXT)), L"");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_EDIT)));

    // Closed by the user, opened again by the next person with the new caption.
    SendMessageW(preview.Hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(preview.Hwnd()));
    preview.ShowPerson(owner, L"对应资料的父辈谱文", m_ming);
    ASSERT_TRUE(IsWindow(preview.Hwnd()));
    EXPECT_EQ(WindowText(preview.Hwnd()), L"对应资料的父辈谱文");
    EXPECT_EQ(WindowText(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_ANCESTORS)), L"王始祖->王德->【王明】");
    DestroyWindow(preview.Hwnd());
    DestroyWindow(owner);
    // The preview object is still alive here, so the rules must be given back when a window is
    // destroyed, not by the destructor. Two windows were made, one closed by IDCANCEL and one by
    // DestroyWindow.
    EXPECT_FALSE(TextFormatRuleCache::IsHeld()) << "each window released the rules it held";
}

TEST_F(FamilyDatesTest, ThePreviewsButtonOpensTheEditorAndShowsTheNewText) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    TextPreviewDialog preview(m_context);
    preview.ShowPerson(owner, L"父辈谱文", m_guang);
    ASSERT_NE(preview.Hwnd(), nullptr);
    // The script must stand ready before the button's command: that message is sent and returns
    // only once the editor has been closed.
    DialogScript script({{L"修改资料", [&](HWND editor) {
                              SetDlgItemTextW(editor, IDC_EDIT_TEXT, L"生于道光六年");
                              DialogScript::Press(editor, IDOK);
                          }}});
    SendMessageW(preview.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TEXT_PREVIEW_EDIT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_EDIT)));
    EXPECT_TRUE(script.Done());
    const std::wstring text = WindowText(GetDlgItem(preview.Hwnd(), IDC_TEXT_PREVIEW_TEXT));
    EXPECT_NE(text.find(L"道光六年"), std::wstring::npos);
    EXPECT_EQ(Text(m_guang, L"sb_text"), L"生于道光六年");
    DestroyWindow(preview.Hwnd());
    DestroyWindow(owner);
}

TEST(GenealogyHelpers, ZoomListNumbersAndSuffixKinds) {
    // In these cases kind 1 goes with the endings G and 公, kind 2 with 祖 and Z, and 0 with
    // neither.
    EXPECT_EQ(GetNameSuffixKind(KString(L"王德G")), 1);
    EXPECT_EQ(GetNameSuffixKind(KString(L"王始祖")), 2);
    EXPECT_EQ(GetTextSuffixKind(L"王德公"), 1);
    EXPECT_EQ(GetTextSuffixKind(L"王德Z"), 2);
    EXPECT_EQ(GetTextSuffixKind(L"王德"), 0);
    EXPECT_EQ(GetTextSuffixKind(L""), 0);
    HWND dialog = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The helpers find the combo through its parent and the id 7, so a plain window can play the
    // dialog; for a child window the menu argument carries the id.
    HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWN, 0, 0, 80, 200, dialog,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    FillZoomCombo(dialog, 7, 150, true);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 26);
    EXPECT_EQ(WindowText(combo), L"150%");
    EXPECT_EQ(GetDialogItemNumber(dialog, 7, false), 150);
    // With the last argument true the list has the extra entry 自动, which stands for zoom 0: 26
    // entries against 25 without it.
    FillZoomCombo(dialog, 7, 0, true);
    EXPECT_EQ(WindowText(combo), L"自动");
    EXPECT_EQ(GetDialogItemNumber(dialog, 7, false), 0);
    // Filling again replaces the list, giving 25 entries and not 51. No entry matches 0 now, so it
    // is only written as text, and the number read back is 0 for want of a selection.
    FillZoomCombo(dialog, 7, 0, false);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 25);
    EXPECT_EQ(WindowText(combo), L"0%");
    EXPECT_EQ(GetDialogItemNumber(dialog, 7, false), 0) << "nothing selected";
    MINMAXINFO info = {};
    EXPECT_EQ(SetEntryWindowMinSize(&info), &info);
    EXPECT_EQ(info.ptMinTrackSize.x, 990);
    EXPECT_EQ(info.ptMinTrackSize.y, 620);
    KBuffer buffer;
    // A length of -1 takes the whole string, 2 takes the first two characters, and null is
    // refused.
    EXPECT_FALSE(AppendTextToBuffer(buffer, nullptr, -1));
    EXPECT_TRUE(AppendTextToBuffer(buffer, L"王德", -1));
    EXPECT_TRUE(AppendTextToBuffer(buffer, L"王仁公", 2));
    // The length is in bytes without a terminator: four characters of two bytes each.
    EXPECT_EQ(buffer.GetLength(), 8);
    EXPECT_EQ(std::wstring(buffer.GetText()), L"王德王仁");
    DestroyWindow(dialog);
}

TEST_F(FamilyDatesTest, AncestorChainsAndTheCorrectionTable) {
    KString chain;
    BuildAncestorChain(m_db, L"tblShiBiao", chain, 1);
    EXPECT_TRUE(chain == L"王始祖 -> ");
    // With 王兴 the chain has five generations, one more than BuildAncestorChain keeps. The same
    // KString serves throughout: each call replaces what it held, and an unknown id leaves it
    // empty.
    const int deep = InsertUnder(L"王兴，王光长子", m_guang);
    ASSERT_GT(deep, 0);
    BuildAncestorChain(m_db, L"tblShiBiao", chain, deep);
    EXPECT_TRUE(chain == L"王德 -> 王明 -> 王光 -> 王兴 -> ") << "four names, the oldest left out";
    BuildAncestorChain(m_db, L"tblShiBiao", chain, 999);
    EXPECT_TRUE(chain.IsEmpty());

    KString text(L"王德生于乾隆");
    EXPECT_FALSE(ApplyCorrectionsToText(m_db, text)) << "an empty table changes nothing";
    EXPECT_TRUE(text == L"王德生于乾隆");
    // The rows work in turn: 乾隆 becomes 嘉庆, the second row adds nothing, and the third turns 嘉庆
    // into 咸丰. With the first and third swapped the text would end in 嘉庆.
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [cortbl](error,right) VALUES('乾隆','嘉庆'),('','空'),('嘉庆','咸丰')"));
    EXPECT_TRUE(ApplyCorrectionsToText(m_db, text));
    EXPECT_TRUE(text == L"王德生于咸丰") << "a later row works on what an earlier one made";
}
