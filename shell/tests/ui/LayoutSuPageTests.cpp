// The first page of the sheet in the Su style (dialog 187), driven as a user
// drives it: its options exclude and allow each other, and OK stores only
// what the options allow.
#include "shell/tests/ui/LayoutSheetFixture.h"

#include "framework/KToolTip.h"

#include <algorithm>

using namespace layout;
using namespace layoutsheettest;

namespace {

// The text the sheet's tool-tip window holds for the control of the page.
std::wstring ToolText(HWND toolTip, HWND page, int id) {
    // The buffer's 160 characters match the count sent with TTM_GETTEXTW, terminator included. It
    // starts zeroed, so a control without a tool gives an empty string.
    wchar_t text[160] = {};
    TOOLINFOW info{};
    // The V1 size leaves out the structure's later members, so older versions of the common
    // controls accept the request as well.
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    info.hwnd = page;
    // A tool is found by the pair of hwnd and uId, here the page and the control's own window
    // handle. The lookup therefore matches only a tool registered for that control on that page.
    info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, id));
    info.lpszText = text;
    SendMessageW(toolTip, TTM_GETTEXTW, WPARAM(160), reinterpret_cast<LPARAM>(&info));
    return text;
}

class LayoutSuPageTest : public LayoutListTest {
protected:
    void OpenSu() {
        Open(4);
        SetFatherOptions();
    }
    // Everything the father's place decides, set and stored.
    void SetFatherOptions() {
        // Place 2 is 顶部(两行), the one place in the cases below that allows all four options.
        // Starting from it, a box found greyed or cleared later owes that to the test's own step.
        m_session.layout.Set(kFatherRelationPlace, 2);
        m_session.layout.Set(kSuWivesAsEntries, true);
        m_session.layout.Set(kSuHideYouShi, true);
        m_session.layout.Set(kPrintAncestorList, true);
        m_session.layout.Set(kSuUniformAncestorWords, true);
        ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    }
};

}  // namespace

// Style 4 opens on its own first page with the sheet's tool tip; the border
// styles leave out the horizontal heads; Cancel after changes keeps every
// byte.
TEST_F(LayoutSuPageTest, OpensOnItsOwnPageAndCancelKeepsTheRecord) {
    OpenSu();
    // Taken after the father's options are saved, so the byte comparison at the end sees only what
    // the two cancelled sheets did.
    const LayoutSettings before = Stored();
    // The sheet is made here directly because its ToolTips() is needed, during the run and after
    // it. The callback of RunSheet gets only a window handle.
    LayoutSettingsSheet sheet(m_session.layout, Context());
    // An empty result alone would not tell a cancelled sheet from one that never ran, so this flag
    // is checked beside it.
    bool ran = false;
    std::optional<LayoutSettings> chosen =
        RunOwnSheet(sheet,
                    {{L"版面设置",
                      [&](HWND window) {
                          HWND page = CurrentPage(window);
                          EXPECT_EQ(WindowText(page), L"版面设置【苏式】");
                          const std::vector<std::wstring> borders = ComboTexts(page, IDC_LS_BORDER_STYLE);
                          EXPECT_EQ(borders.size(), 8u);
                          EXPECT_EQ(std::count(borders.begin(), borders.end(), L"横版页眉页脚"), 0);
                          HWND tip = sheet.ToolTips().Window();
                          ASSERT_TRUE(IsWindow(tip));
                          // Windows destroys an owned window together with its owner. This
                          // ownership is what the check after the run, that the tip window is
                          // gone, relies on.
                          EXPECT_EQ(GetWindow(tip, GW_OWNER), window);
                          EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
                          EXPECT_EQ(ToolText(tip, page, IDC_LS_SU_SENIORITY_FOR_FATHER),
                                    L"行传中的父名及父子关系用父辈的行几信息而不是"
                                    L"父辈谱名");
                          Snapshot(window, L"layout-sheet-style-4");
                          // Three changes, to a combo, a box and the border, give Cancel something
                          // to discard.
                          Choose(page, IDC_LS_SU_FATHER_PLACE, L"内部");
                          Click(page, IDC_LS_SU_FIXED_COLUMNS);
                          Choose(page, IDC_LS_BORDER_STYLE, L"万字边");
                          PressCancel(window);
                      }}},
                    &ran);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(IsWindow(sheet.ToolTips().Window())) << "the tool tips go with the sheet";
    // Through the frame: the same page, and nothing stored on Cancel.
    ASSERT_TRUE(RunSheet([&](HWND window) {
        EXPECT_EQ(WindowText(CurrentPage(window)), L"版面设置【苏式】");
        EXPECT_EQ(TabTitles(window), kSheetTabs);
        Click(CurrentPage(window), IDC_LS_SU_PUNCTUATION);
        PressCancel(window);
    }));
    // The whole record of kSize bytes is compared, so a change in a byte that no named field
    // covers would show too.
    EXPECT_EQ(std::memcmp(before.Data(), Stored().Data(), LayoutSettings::kSize), 0);
    EXPECT_EQ(PersonOneLink(), 7);
}

// The father's place decides which of the wives' and ancestors' options
// count: a box it disallows is greyed, loses its tick and stores 0 whatever
// the record held.
TEST_F(LayoutSuPageTest, TheFathersPlaceDecidesWhatIsStored) {
    struct Case {
        const wchar_t* place;
        std::uint8_t stored;
        // Each flag is the expected stored value of its option and also the expected state of its
        // box: the enabled state is checked for wives and ancestors, the tick for the two
        // dependent boxes.
        bool wives, youShi, ancestors, uniform;
    };
    OpenSu();
    // The places allow less from row to row. Two lines at the top keep all four options, one line
    // keeps the wives' pair and drops the ancestors' pair, and the inside place drops both pairs.
    const Case cases[] = {
        {L"顶部(两行)", 2, true, true, true, true},
        {L"顶部(单行)", 1, true, true, false, false},
        {L"内部", 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.place)));
        // OK in the previous round has stored zeros for the options that were not allowed. Without
        // this reset the 内部 round would open with the ancestors' boxes already cleared and fail
        // the loop below.
        SetFatherOptions();
        ASSERT_TRUE(RunSheet([&](HWND sheet) {
            HWND page = CurrentPage(sheet);
            for (int id : {IDC_LS_SU_WIVES_AS_ENTRIES, IDC_LS_SU_HIDE_YOU_SHI, IDC_LS_SU_ANCESTOR_LIST,
                           IDC_LS_SU_UNIFORM_ANCESTORS}) {
                EXPECT_TRUE(Ticked(page, id)) << id;
                EXPECT_TRUE(Enabled(page, id)) << id;
            }
            Choose(page, IDC_LS_SU_FATHER_PLACE, c.place);
            // The first box of each pair is tested for being enabled and the second for its tick,
            // so both effects of the place are seen before OK.
            EXPECT_EQ(Enabled(page, IDC_LS_SU_WIVES_AS_ENTRIES), c.wives);
            EXPECT_EQ(Enabled(page, IDC_LS_SU_ANCESTOR_LIST), c.ancestors);
            EXPECT_EQ(Ticked(page, IDC_LS_SU_HIDE_YOU_SHI), c.youShi);
            EXPECT_EQ(Ticked(page, IDC_LS_SU_UNIFORM_ANCESTORS), c.uniform);
            PressOk(sheet);
        }));
        const LayoutSettings s = Stored();
        EXPECT_EQ(s.Get(kFatherRelationPlace), c.stored);
        EXPECT_EQ(s.Get(kSuWivesAsEntries), c.wives);
        EXPECT_EQ(s.Get(kSuHideYouShi), c.youShi);
        EXPECT_EQ(s.Get(kPrintAncestorList), c.ancestors);
        EXPECT_EQ(s.Get(kSuUniformAncestorWords), c.uniform);
    }
    // The dependent boxes follow their own box too.
    SetFatherOptions();
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        Click(page, IDC_LS_SU_WIVES_AS_ENTRIES);
        EXPECT_FALSE(Enabled(page, IDC_LS_SU_HIDE_YOU_SHI));
        // The box is clicked off and on again. The dependent box becomes usable again but its tick
        // does not come back, which is why the list is stored as true and the uniform words as
        // false.
        Click(page, IDC_LS_SU_ANCESTOR_LIST);
        EXPECT_FALSE(Enabled(page, IDC_LS_SU_UNIFORM_ANCESTORS));
        Click(page, IDC_LS_SU_ANCESTOR_LIST);
        EXPECT_TRUE(Enabled(page, IDC_LS_SU_UNIFORM_ANCESTORS));
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_FALSE(s.Get(kSuWivesAsEntries));
    EXPECT_FALSE(s.Get(kSuHideYouShi));
    EXPECT_TRUE(s.Get(kPrintAncestorList));
    EXPECT_FALSE(s.Get(kSuUniformAncestorWords)) << "its tick went when it was greyed";
}

// The columns, the name height, the generation's place and the notes: each
// control stores its field as the page shows it.
TEST_F(LayoutSuPageTest, ColumnsAndPlacesAreStoredAsShown) {
    OpenSu();
    // These starting values differ from what the steps below produce: columns go from 0 to 3, the
    // name height from 0 to 3, the generation from false to true and the note from 2 to 1. Only
    // the children's flag is meant to stay false.
    m_session.layout.Set(kSuColumnLayout, 0);
    m_session.layout.Set(kChildrenNoBreak, false);
    m_session.layout.Set(kSuFixedNameHeight, 0);
    m_session.layout.Set(kSuGenerationAtTop, false);
    m_session.layout.Set(kSuLineageNotePlace, 2);
    ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    bool fontChosen = false;
    ASSERT_TRUE(RunSteps({
        {L"版面设置",
         [&](HWND sheet) {
             HWND page = CurrentPage(sheet);
             EXPECT_FALSE(Enabled(page, IDC_LS_SU_ONE_LINE_DATES)) << "radios only with fixed columns";
             EXPECT_FALSE(Enabled(page, IDC_LS_SU_NAME_HEIGHT));
             EXPECT_TRUE(Ticked(page, IDC_LS_SU_NOTE_AFTER));
             // The note's place is one number shown by two boxes: 2 ticks "after" when the page
             // opens, and ticking "before" stores 1.
             Click(page, IDC_LS_SU_NOTE_BEFORE);
             EXPECT_FALSE(Ticked(page, IDC_LS_SU_NOTE_AFTER)) << "the two places exclude each other";
             EXPECT_TRUE(Enabled(page, IDC_LS_SU_ORDER_BY_SENIORITY));
             Choose(page, IDC_LS_SU_GENERATION_PLACE, L"顶部");
             EXPECT_FALSE(Enabled(page, IDC_LS_SU_ORDER_BY_SENIORITY));
             Click(page, IDC_LS_SU_FIXED_NAME_HEIGHT);
             EXPECT_TRUE(Enabled(page, IDC_LS_SU_NAME_HEIGHT));
             Choose(page, IDC_LS_SU_NAME_HEIGHT, L"3");
             Click(page, IDC_LS_SU_FIXED_COLUMNS);
             EXPECT_TRUE(Enabled(page, IDC_LS_SU_CHILDREN_NO_BREAK));
             // Fixed columns alone do not free the font link. It waits for the one-line dates to
             // be chosen as well.
             EXPECT_FALSE(Enabled(page, IDC_LS_SU_DATES_FONT_LINK));
             Click(page, IDC_LS_SU_ONE_LINE_DATES);
             EXPECT_TRUE(Enabled(page, IDC_LS_SU_DATES_FONT_LINK)) << "the dates' font with their own column";
             EXPECT_EQ(WindowText(GetDlgItem(page, IDC_LS_SU_DATES_FONT)),
                       FormatFontText(m_session.layout.Get(kSideBySideDatesFont)));
             // The click opens the font dialog, which the script's next step answers. The last
             // step then finds the sheet again and presses OK.
             PostClickOnLink(page, IDC_LS_SU_DATES_FONT_LINK);
         }},
        {L"字体设置 -【突出时，“生于、殁于”使用的字体】",
         [&](HWND dialog) {
             fontChosen = true;
             // BM_SETCHECK sends the dialog no click notification, so the italic choice has to be
             // read from the box itself when OK is pressed.
             SendDlgItemMessageW(dialog, 2068, BM_SETCHECK, BST_CHECKED, 0);  // 倾斜
             DialogScript::Press(dialog, IDOK);
         }},
        {L"版面设置", [&](HWND sheet) { PressOk(sheet); }},
    }));
    EXPECT_TRUE(fontChosen);
    LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kSuLineageNotePlace), 1);
    EXPECT_TRUE(s.Get(kSuGenerationAtTop));
    EXPECT_EQ(s.Get(kSuFixedNameHeight), 3);
    // The 3 comes from two controls together, the ticked fixed-columns box and the one-line dates
    // chosen under it.
    EXPECT_EQ(s.Get(kSuColumnLayout), 3);
    EXPECT_FALSE(s.Get(kChildrenNoBreak));
    // Only the italic bit is tested, because the word may hold other properties of the font.
    EXPECT_TRUE(s.Get(kSideBySideDatesFont).word & fontword::kItalic);

    // Free columns store none and keep the children on their line.
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        // The second opening checks the way back: the stored 3 ticks the one-line dates, and the
        // stored height 3 is shown in its combo.
        EXPECT_TRUE(Ticked(page, IDC_LS_SU_ONE_LINE_DATES));
        EXPECT_EQ(Shown(page, IDC_LS_SU_NAME_HEIGHT), L"3");
        Click(page, IDC_LS_SU_FIXED_COLUMNS);
        Click(page, IDC_LS_SU_FIXED_NAME_HEIGHT);
        PressOk(sheet);
    }));
    s = Stored();
    EXPECT_EQ(s.Get(kSuColumnLayout), 0);
    // No step touches this box. Its value turns from false to true because unticking the fixed
    // columns decides it.
    EXPECT_TRUE(s.Get(kChildrenNoBreak));
    EXPECT_EQ(s.Get(kSuFixedNameHeight), 0);
}
