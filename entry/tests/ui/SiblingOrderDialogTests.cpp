// Dialog 226 under Xvfb: generations and kinds chosen in its combos, orders
// computed when a generation is first shown, the preview of a selected row,
// and the record editor's save reaching the row and its generation.
#include "entry/SiblingOrderDialog.h"

#include "entry/EntryResources.h"
#include "framework/KCommonControls.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/ControlTexts.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"
#include "textengine/EraTable.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ComboTexts;
using testsupport::DialogScript;

namespace {

constexpr wchar_t kCaption[] = L"行几信息管理";

// Gives the chosen entry's text rather than its index, so a failed comparison is readable.
// CB_GETCURSEL returns -1 when nothing is selected; that becomes "(none)" before it could be cast
// to a huge vector index.
std::wstring ComboSelection(HWND combo) {
    const int item = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (item < 0) return L"(none)";
    return ComboTexts(combo)[static_cast<size_t>(item)];
}

// Chooses an entry as the user does: the selection, then the notification.
void Choose(HWND dialog, int comboId, int index) {
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE of its own, so without this message the dialog would
    // not hear of the new choice. SendMessageW returns once the dialog has handled it, which lets
    // callers read the list on the next line.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::wstring Cell(HWND list, int item, int column) {
    wchar_t text[200] = {};
    ListView_GetItemText(list, item, column, text, 200);
    return text;
}

// Every row as its seven columns joined by "|".
std::vector<std::wstring> Rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
    std::vector<std::wstring> rows;
    for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) {
        std::wstring row;
        // The first column gets no leading bar, and an empty cell still leaves its own. A person
        // with only an id and a name therefore ends in five bars, as in "王己|||||", one for each
        // column after the name.
        for (int c = 0; c < 7; ++c) row += (c ? L"|" : L"") + Cell(list, i, c);
        rows.push_back(row);
    }
    return rows;
}

// Searches by the item's lParam, so it relies on the dialog storing the person's id there. The
// result is -1 when the person is not listed, and ListView_SetItemState takes -1 as every item:
// ask only for a person the current choice shows.
int RowOf(HWND dialog, int personId) {
    HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = personId;
    return ListView_FindItem(list, -1, &find);
}

std::wstring WindowText(HWND window) {
    wchar_t text[1000] = {};
    GetWindowTextW(window, text, 1000);
    return text;
}

// Gives every test its own genealogy of seven persons in three generations. Because Run is modal,
// each test builds its DialogScript first; the script's step works in the dialog while Run is
// under way, stores what it sees in the test's locals and closes the dialog, and the checks on
// those locals follow once Run has returned.
class SiblingOrderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog holds a list view, and a dialog cannot be created while one of its control
        // classes is unregistered.
        ASSERT_TRUE(InitCommonControlClasses(ICC_LISTVIEW_CLASSES));
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        // One character per generation, counted from founderGeneration: 德 for generation 1 and 仁
        // for generation 2. They come back in the generation combo and in front of automatic
        // orders, as in 德一 and 仁四.
        rows.generationPoem = L"德仁";
        rows.founderGeneration = 1;
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_folder.File(L"王氏宗谱.ZPD").c_str(), nullptr, 0, rows));
        m_context = SiblingOrderContext::Read(m_db, L"tblShiBiao", m_layout);
        // Generation 1: two brothers by birth; generation 2: a manual 行三,
        // two dated cousins and one with neither date nor 行; generation 3
        // has no poem character.
        m_elder = Add(1, 1780, L"", L"王甲", L"，娶李氏");
        m_younger = Add(1, 1785, L"", L"王乙G", L"");
        m_manual = Add(2, 0, L"三", L"王丙", L"");
        m_late = Add(2, 1810, L"", L"王丁", L"");
        // Added after 王丁 though born earlier, so that numbering by birth and numbering by id give
        // different results.
        m_early = Add(2, 1805, L"", L"王戊", L"");
        m_unknown = Add(2, 0, L"", L"王己", L"");
        m_third = Add(3, 1830, L"", L"王庚", L"");
    }

    // Columns and values pair up by position: the name goes to sb_min, the birth date to sb_shixu
    // and the running number to sb_prnord. A year of 0 stores 0, meaning no date. Everyone gets
    // the same father's name and sb_bei 1, which is why the previews call both brothers 长子.
    int Add(int generation, int year, const wchar_t* hangji, const wchar_t* name, const wchar_t* text) {
        const PackedDate born = year ? PackDate(year, 0, 0, 0) : 0;
        sqlite3_stmt* stmt = m_db.PrepareF(
            L"INSERT INTO [tblShiBiao](sb_shi,sb_min,sb_shixu,sb_hangji,sb_prnord,sb_fu,sb_bei,sb_text,sb_fuid) "
            L"VALUES(%d,?,%d,?,%d,'王德',1,?,-1)",
            generation, born, ++m_order);
        EXPECT_TRUE(KDatabase::BindText(stmt, 1, name));
        EXPECT_TRUE(KDatabase::BindText(stmt, 2, hangji));
        EXPECT_TRUE(KDatabase::BindText(stmt, 3, text));
        EXPECT_TRUE(KDatabase::StepAndFinalize(stmt));
        return static_cast<int>(m_db.LastInsertRowId());
    }
    // Reads the order from the table and not from the list, so a test can tell what was saved from
    // what is only shown. An order not yet computed gives "0|", a computed one something like
    // "5|仁五".
    std::wstring Stored(int id) {
        KRecordset rs(&m_db);
        EXPECT_TRUE(rs.OpenF(L"SELECT sb_hangxu,sb_hangwen FROM [tblShiBiao] WHERE sb_id=%d", id));
        const wchar_t* text = rs.GetText(1);
        return std::to_wstring(rs.GetInt(0, -1)) + L"|" + (text ? text : L"");
    }
    std::wstring Row(int id, const wchar_t* rest) { return std::to_wstring(id) + L"|" + rest; }

    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its file.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_layout;
    SiblingOrderContext m_context;
    int m_order = 0;
    int m_elder = 0, m_younger = 0, m_manual = 0, m_late = 0, m_early = 0, m_unknown = 0, m_third = 0;
};

}  // namespace

TEST_F(SiblingOrderWindow, StartsOnTheLowestGenerationAndComputesOthersWhenShown) {
    std::vector<std::wstring> generations, kinds, firstRows, secondRows, headings;
    std::wstring generationChosen, kindChosen, secondStoredBefore;
    DialogScript script({{kCaption, [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
                              generations = ComboTexts(GetDlgItem(dialog, IDC_SIBLING_GENERATION));
                              kinds = ComboTexts(GetDlgItem(dialog, IDC_SIBLING_TYPE));
                              generationChosen = ComboSelection(GetDlgItem(dialog, IDC_SIBLING_GENERATION));
                              kindChosen = ComboSelection(GetDlgItem(dialog, IDC_SIBLING_TYPE));
                              HWND header = ListView_GetHeader(list);
                              for (int c = 0; c < Header_GetItemCount(header); ++c) {
                                  wchar_t text[40] = {};
                                  HDITEMW item{};
                                  item.mask = HDI_TEXT;
                                  item.pszText = text;
                                  item.cchTextMax = 40;
                                  Header_GetItem(header, c, &item);
                                  headings.push_back(text);
                              }
                              firstRows = Rows(dialog);
                              // Has to be read before generation 2 is chosen, since showing that
                              // generation computes and stores its orders.
                              secondStoredBefore = Stored(m_late);
                              Choose(dialog, IDC_SIBLING_GENERATION, 2);
                              secondRows = Rows(dialog);
                              testsupport::SaveWindowScreenshot(dialog, L"sibling-order-dialog");
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    SiblingOrderDialog dialog(m_context, m_layout, false);
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(generations,
              (std::vector<std::wstring>{L"<全部>", L"第 1 世（德字辈）", L"第 2 世（仁字辈）", L"第 3 世"}));
    EXPECT_EQ(kinds, (std::vector<std::wstring>{L"全部", L"手动", L"自动", L"<未知>"}));
    EXPECT_EQ(generationChosen, L"<全部>");
    EXPECT_EQ(kindChosen, L"全部");
    EXPECT_EQ(headings,
              (std::vector<std::wstring>{L"编号", L"谱名", L"行", L"出生日期", L"行几类型", L"行几编号", L"行几信息"}));
    // The combo stands on <全部>, yet only generation 1 is listed until a choice is made. The
    // brothers number by birth, 1780 before 1785, and each text joins the poem character and the
    // numeral: 德 and 一 give 德一. The stored name 王乙G is shown as 王乙公.
    EXPECT_EQ(firstRows, (std::vector<std::wstring>{
                             Row(m_elder, L"王甲||公元一七八○年　月　日　时|自动|1|德一"),
                             Row(m_younger, L"王乙公||公元一七八五年　月　日　时|自动|2|德二"),
                         }))
        << "the lowest generation, its orders computed";
    EXPECT_EQ(secondStoredBefore, L"0|") << "a generation not shown is not computed";
    // The manual 行三 keeps 3; the dated cousins number around it, the oldest
    // first; the one with neither date nor 行 gets no order.
    EXPECT_EQ(secondRows, (std::vector<std::wstring>{
                              Row(m_unknown, L"王己|||||"),
                              Row(m_manual, L"王丙|三||手动|3|三"),
                              Row(m_early, L"王戊||公元一八○五年　月　日　时|自动|4|仁四"),
                              Row(m_late, L"王丁||公元一八一○年　月　日　时|自动|5|仁五"),
                          }));
    // 王戊, born 1805, took 4 and 王丁, born 1810, took 5, although 王丁 has the lower id. An automatic
    // order stores the poem character with the numeral, 仁五, while the manual one shows the bare 三.
    EXPECT_EQ(Stored(m_late), L"5|仁五") << "the computed orders are kept";
    EXPECT_EQ(Stored(m_third), L"0|");
}

TEST_F(SiblingOrderWindow, TheTypeComboKeepsOneKindAndAllGenerationsAreComputedTogether) {
    std::vector<std::wstring> manual, automatic, unknown, all;
    DialogScript script({{kCaption, [&](HWND dialog) {
                              // <全部> is already selected when the dialog opens, but the rows then
                              // cover only the lowest generation. It takes the notification from
                              // Choose to compute and list them all; the kinds chosen below filter
                              // across every generation, as this combo is not touched again.
                              Choose(dialog, IDC_SIBLING_GENERATION, 0);  // <全部>
                              // The numbers down this list are none, 1, 1, 2, 3, 4 and 5. 王甲 and
                              // 王庚 both have 1, each as the first of a different generation, and
                              // the lower id comes first.
                              all = Rows(dialog);
                              Choose(dialog, IDC_SIBLING_TYPE, 1);
                              manual = Rows(dialog);
                              Choose(dialog, IDC_SIBLING_TYPE, 2);
                              automatic = Rows(dialog);
                              Choose(dialog, IDC_SIBLING_TYPE, 3);
                              unknown = Rows(dialog);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    SiblingOrderDialog dialog(m_context, m_layout, false);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    auto ids = [&](const std::vector<std::wstring>& rows) {
        std::vector<std::wstring> out;
        for (const std::wstring& row : rows) out.push_back(row.substr(0, row.find(L'|')));
        return out;
    };
    auto id = [](int n) { return std::to_wstring(n); };
    // Every generation computed, ordered by the number (then the id).
    EXPECT_EQ(ids(all), (std::vector<std::wstring>{id(m_unknown), id(m_elder), id(m_third), id(m_younger), id(m_manual),
                                                   id(m_early), id(m_late)}));
    EXPECT_EQ(Stored(m_third), L"1|一") << "generation 3 has no poem character: the bare numeral";
    EXPECT_EQ(ids(manual), (std::vector<std::wstring>{id(m_manual)}));
    EXPECT_EQ(ids(automatic),
              (std::vector<std::wstring>{id(m_elder), id(m_third), id(m_younger), id(m_early), id(m_late)}));
    EXPECT_EQ(ids(unknown), (std::vector<std::wstring>{id(m_unknown)}));
    EXPECT_EQ(unknown[0], Row(m_unknown, L"王己|||||")) << "neither date nor kind";
}

TEST_F(SiblingOrderWindow, ASelectedRowShowsTheComposedTextOnLightYellow) {
    std::wstring preview, afterSecond;
    COLORREF background = 0;
    DialogScript script({{kCaption, [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
                              HWND edit = GetDlgItem(dialog, IDC_SIBLING_PREVIEW);
                              // The state change makes the list view notify its parent before the
                              // call returns, so the preview can be read on the next line.
                              ListView_SetItemState(list, RowOf(dialog, m_elder), LVIS_SELECTED | LVIS_FOCUSED,
                                                    LVIS_SELECTED | LVIS_FOCUSED);
                              preview = WindowText(edit);
                              ListView_SetItemState(list, RowOf(dialog, m_younger), LVIS_SELECTED | LVIS_FOCUSED,
                                                    LVIS_SELECTED | LVIS_FOCUSED);
                              afterSecond = WindowText(edit);
                              HDC dc = GetDC(edit);
                              // Windows sends this message to the parent of a read-only edit to
                              // ask for its background brush. Sending it by hand gets the brush
                              // without waiting for a paint.
                              auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORSTATIC,
                                                                                 reinterpret_cast<WPARAM>(dc),
                                                                                 reinterpret_cast<LPARAM>(edit)));
                              LOGBRUSH lb{};
                              if (brush && GetObjectW(brush, sizeof lb, &lb)) background = lb.lbColor;
                              ReleaseDC(edit, dc);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    SiblingOrderDialog dialog(m_context, m_layout, false);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(preview, L"王甲\r\n王德长子，娶李氏。");
    EXPECT_EQ(afterSecond, L"王乙公\r\n王德长子。") << "the honorific shown, an empty text ends with its full stop";
    EXPECT_EQ(background, RGB(255, 255, 225));
}

TEST_F(SiblingOrderWindow, DoubleClickOpensTheEditorAndASaveRenumbersTheGeneration) {
    std::vector<int> edited;
    // The editor gives 王丁 a manual 行一 and saves; the second time it cancels.
    auto editor = [&](int id) {
        edited.push_back(id);
        if (edited.size() > 1) return false;
        // True reports the record as saved. The update leaves sb_hangxu and sb_hangwen alone, so
        // the new orders seen afterwards come from the dialog and not from here.
        return m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_hangji='一',sb_min='王丁G' WHERE sb_id=%d", id);
    };
    std::vector<std::wstring> before, after, afterCancel;
    std::wstring preview;
    DialogScript script({{kCaption, [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
                              Choose(dialog, IDC_SIBLING_GENERATION, 2);
                              before = Rows(dialog);
                              RECT cell{};
                              // LVIR_LABEL gives the box of the first column in the list's client
                              // coordinates, which the mouse message also uses. Four pixels in and
                              // halfway down is a point inside the row.
                              ListView_GetItemRect(list, RowOf(dialog, m_late), &cell, LVIR_LABEL);
                              const LPARAM at = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
                              SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                              // The list is not sorted again after the save: 王丙 with 3 stays above
                              // 王戊 and 王丁, who both have 1 now. 王戊 went from 仁四 to 仁一 without
                              // being edited.
                              after = Rows(dialog);
                              preview = WindowText(GetDlgItem(dialog, IDC_SIBLING_PREVIEW));
                              // The same point hits 王丁 again only because the saved row has kept
                              // its place.
                              SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                              afterCancel = Rows(dialog);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    SiblingOrderDialog dialog(m_context, m_layout, false, editor);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    // The editor records the id before it decides, so the cancelled opening is counted too.
    EXPECT_EQ(edited, (std::vector<int>{m_late, m_late}));
    ASSERT_EQ(before.size(), 4u);
    // The row keeps its place; its name, 行, date and kind are read again, and
    // every listed person of the generation shows the new orders: 王丁 is a
    // manual 一 now, and the elder dated cousin takes the number of the next
    // younger one, as an automatic number may equal a manual one.
    EXPECT_EQ(after, (std::vector<std::wstring>{
                         Row(m_unknown, L"王己|||||"),
                         Row(m_manual, L"王丙|三||手动|3|三"),
                         Row(m_early, L"王戊||公元一八○五年　月　日　时|自动|1|仁一"),
                         Row(m_late, L"王丁公|一|公元一八一○年　月　日　时|手动|1|一"),
                     }));
    // Three characters of the name and the two of the line break make five.
    EXPECT_EQ(preview.substr(0, 5), L"王丁公\r\n") << "the preview shows the saved person";
    EXPECT_EQ(afterCancel, after) << "a cancelled edit changes nothing";
    EXPECT_EQ(Stored(m_late), L"1|一");
}

TEST_F(SiblingOrderWindow, WithoutAnEditorADoubleClickDoesNothing) {
    std::vector<std::wstring> before, after;
    DialogScript script({{kCaption, [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
                              before = Rows(dialog);
                              RECT cell{};
                              ListView_GetItemRect(list, 0, &cell, LVIR_LABEL);
                              SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON,
                                           MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2));
                              after = Rows(dialog);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    SiblingOrderDialog dialog(m_context, m_layout, false);
    dialog.Run();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(after, before);
}
