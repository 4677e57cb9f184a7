// The layout-settings sheet run by command 40011 on a genealogy, driven with
// messages as a user drives it, and checked on the record the genealogy
// stores: its first page by style, OK and Cancel, the page links and the
// checks that keep a page open.
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "settings/LayoutFields.h"
#include "shell/ShellResources.h"
#include "shell/data/LayoutSettingsStore.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>

using namespace layout;
using testsupport::DialogScript;

namespace {

std::wstring WindowText(HWND window) {
    wchar_t text[200] = {};
    GetWindowTextW(window, text, 200);
    return text;
}

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// A tick as the user sets it: the button toggles and tells its page.
void Click(HWND page, int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }

// A combo item chosen as the user chooses it: selected, then the page told.
void Choose(HWND page, int id, const wchar_t* text) {
    HWND combo = GetDlgItem(page, id);
    LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_NE(at, CB_ERR) << "no item " << testing::PrintToString(std::wstring(text));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

std::wstring Shown(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return L"(none)";
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

bool Visible(HWND page, int id) { return (GetWindowLongPtrW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Ticked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void PressOk(HWND sheet) { SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
void PressCancel(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }

class LayoutSheetTest : public MainFrameTest {
protected:
    // A genealogy of the style, opened in the frame, its record stored.
    void Open(int style, int workMode = 0) {
        MakeGenealogy(L"李氏宗谱", workMode);
        Start();
        m_session.layout.Set(kStyleCode, std::uint8_t(style));
        ASSERT_TRUE(SaveLayoutSettings(m_session, false));
        // A page link of person 1 that a repagination must clear.
        ASSERT_TRUE(
            m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_id, sb_min, sb_turnnextbkpg) VALUES(1, '李甲', 7)"));
    }
    LayoutSettings Stored() {
        LayoutSettings stored;
        EXPECT_TRUE(LoadLayoutSettings(m_session.database, stored));
        return stored;
    }
    int PersonOneLink() {
        return m_session.database.QueryInt(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=1");
    }
    // Runs 40011 with the action on the shown sheet; false when the sheet
    // never showed.
    bool RunSheet(const std::function<void(HWND sheet)>& act) {
        bool shown = false;
        DialogScript script({{L"版面设置", [&](HWND sheet) {
                                  shown = true;
                                  act(sheet);
                              }}});
        Command(ID_GENEALOGY_PAGE_LAYOUT);
        Pump(50);
        return shown && script.Done();
    }
    // Runs 40011 through the steps (the sheet's and its choosers'); false
    // when some step never ran.
    bool RunSteps(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        Command(ID_GENEALOGY_PAGE_LAYOUT);
        Pump(50);
        return script.Done();
    }
};

struct StylePageCase {
    const char* name;
    int style;
    const wchar_t* caption;
    bool hangingControls;
    bool turnBackControls;
};
void PrintTo(const StylePageCase& c, std::ostream* os) { *os << c.name; }

class LayoutSheetFirstPage : public LayoutSheetTest, public ::testing::WithParamInterface<StylePageCase> {};

}  // namespace

// The first page follows the genealogy's style; the sheet has no Apply
// button, and Cancel keeps every stored byte.
TEST_P(LayoutSheetFirstPage, FollowsTheStyle) {
    const StylePageCase& c = GetParam();
    Open(c.style);
    const LayoutSettings before = Stored();
    const LayoutSettings held = m_session.layout;
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(WindowText(sheet), L"版面设置");
        EXPECT_EQ(WindowText(page), c.caption);
        TCITEMW tab{};
        wchar_t title[32] = {};
        tab.mask = TCIF_TEXT;
        tab.pszText = title;
        tab.cchTextMax = 32;
        TabCtrl_GetItem(PropSheet_GetTabControl(sheet), 0, &tab);
        EXPECT_STREQ(title, L"常规");
        HWND apply = GetDlgItem(sheet, 0x3021);
        EXPECT_TRUE(!apply || !IsWindowVisible(apply)) << "no Apply button";
        EXPECT_EQ(Visible(page, IDC_LS_HANGING_THICKNESS), c.hangingControls);
        EXPECT_EQ(Visible(page, IDC_LS_NO_CONTINUATION_NUMBERS), c.turnBackControls);
        // Touch what a user touches before changing his mind.
        Choose(page, IDC_LS_BORDER_STYLE, L"宣纸筒子边框");
        Click(page, IDC_LS_NO_CONTINUATION_NUMBERS);
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(
            testsupport::SaveWindowScreenshot(sheet, (L"layout-sheet-style-" + std::to_wstring(c.style)).c_str())
                .empty());
        PressCancel(sheet);
    }));
    const LayoutSettings after = Stored();
    EXPECT_EQ(std::memcmp(before.Data(), after.Data(), LayoutSettings::kSize), 0) << "Cancel stores nothing";
    EXPECT_TRUE(m_session.layout == held) << "Cancel leaves the held record as it was";
    EXPECT_EQ(PersonOneLink(), 7);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutSheetFirstPage,
                         ::testing::Values(StylePageCase{"European", 0, L"版面设置【欧式】", false, false},
                                           StylePageCase{"HangingLine", 1, L"版面设置(吊线式)", true, false},
                                           StylePageCase{"EuropeanTurnBack", 2, L"版面设置【欧式】", false, true},
                                           StylePageCase{"HangingTurnBack", 3, L"版面设置(吊线式)", true, true},
                                           StylePageCase{"Modern", 5, L"版面设置【现代欧式】", false, false},
                                           StylePageCase{"ModernHanging", 6, L"版面设置【现代吊线式】", true, false},
                                           StylePageCase{"ModernTurnBack", 7, L"版面设置【现代欧式】", false, true},
                                           StylePageCase{"ModernHangingTurnBack", 8, L"版面设置【现代吊线式】", true,
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// OK stores the page; a change that moves pages clears the page links, a
// change of the hanging line's colour alone does not.
TEST_F(LayoutSheetTest, OkStoresAndMarksPageLinksOnlyWhenPagesCanMove) {
    Open(1);
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        Choose(page, IDC_LS_HANGING_COLOUR, L" 红色");
        PressOk(sheet);
    }));
    EXPECT_EQ(Stored().Get(kHangingLineColour), 255u);
    EXPECT_EQ(m_session.layout.Get(kHangingLineColour), 255u);
    EXPECT_EQ(PersonOneLink(), 7) << "a colour moves no page";

    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(Shown(page, IDC_LS_HANGING_COLOUR), L" 红色");
        Choose(page, IDC_LS_CHARS_PER_LINE, L" 6 个字");
        Click(page, IDC_LS_GENERATION_EVERY_PAGE);
        PressOk(sheet);
    }));
    const LayoutSettings stored = Stored();
    EXPECT_EQ(stored.Get(kEntryCharsPerLine), 6);
    EXPECT_EQ(stored.Get(kGenerationOnEveryPage),
              !LayoutSettings(MakeCreationDefaults({})).Get(kGenerationOnEveryPage));
    EXPECT_EQ(PersonOneLink(), 0) << "more characters a line move pages";
}

// Each check keeps the page and the sheet open with its text in a balloon at
// the control; a corrected value is then stored.
TEST_F(LayoutSheetTest, RefusedValuesKeepThePage) {
    Open(0);
    struct Refusal {
        int id;
        const wchar_t* text;
        const wchar_t* message;
    };
    const Refusal refusals[] = {
        {IDC_LS_ANCESTOR_DEPTH, L"5", L"祖辈列表必须从每个人的前1－4世开始打印！"},
        {IDC_LS_ANCESTOR_DEPTH, L"", L"祖辈列表必须从每个人的前1－4世开始打印！"},
        {IDC_LS_ANCESTOR_FROM, L"abc", L"开始打印祖辈列表的世数必须是一个正整数！"},
        {IDC_LS_ANCESTOR_FROM, L"0", L"开始打印祖辈列表的世数必须是一个正整数！"},
    };
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_FALSE(Ticked(page, IDC_LS_ANCESTOR_LIST));
        EXPECT_FALSE(Enabled(page, IDC_LS_ANCESTOR_DEPTH));
        EXPECT_EQ(GetDlgItemInt(page, IDC_LS_ANCESTOR_DEPTH, nullptr, FALSE), 2u) << "2 until a depth is stored";
        EXPECT_EQ(GetDlgItemInt(page, IDC_LS_ANCESTOR_FROM, nullptr, FALSE), 1u) << "the first generation";
        Click(page, IDC_LS_ANCESTOR_LIST);
        EXPECT_TRUE(Enabled(page, IDC_LS_ANCESTOR_DEPTH));
        EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_LS_ANCESTOR_FROM));
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(r.text)));
            SetDlgItemTextW(page, IDC_LS_ANCESTOR_DEPTH, L"3");
            SetDlgItemTextW(page, IDC_LS_ANCESTOR_FROM, L"4");
            SetDlgItemTextW(page, r.id, r.text);
            PressOk(sheet);
            EXPECT_TRUE(IsWindowVisible(sheet)) << "the sheet stays open";
            EXPECT_STREQ(KBalloonTip::Text(), r.message);
            EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(page, r.id));
            KBalloonTip::Close();
        }
        // The edit takes two characters; a third pasted past its limit is refused too.
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_DEPTH, L"3");
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_FROM, L"4");
        SendDlgItemMessageW(page, IDC_LS_ANCESTOR_SUFFIX, EM_LIMITTEXT, 0, 0);
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_SUFFIX, L"之祖先");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"祖辈列表后缀的长度不能超过两个汉字！");
        KBalloonTip::Close();
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_SUFFIX, L"之祖");
        PressOk(sheet);
    }));
    const LayoutSettings stored = Stored();
    EXPECT_EQ(stored.Get(kAncestorListDepth), 3);
    EXPECT_EQ(stored.Get(kAncestorListFromGeneration), 4);
    EXPECT_EQ(stored.Get(kAncestorListSuffixText), L"之祖");
}

// The page keeps its controls consistent while the user works.
TEST_F(LayoutSheetTest, ControlsFollowEachOther) {
    Open(0);
    std::vector<std::wstring> warned;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        warned.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        Click(page, IDC_LS_POEM_IN_BOX);
        Click(page, IDC_LS_POEM_AFTER_BOX);
        EXPECT_FALSE(Ticked(page, IDC_LS_POEM_IN_BOX)) << "the two places exclude each other";
        Choose(page, IDC_LS_NAME_DISPLAY, L"居中");
        Choose(page, IDC_LS_RELATION_PLACE, L"显示在谱名上方");
        EXPECT_EQ(Shown(page, IDC_LS_NAME_DISPLAY), L"顶端对齐");
        EXPECT_FALSE(Enabled(page, IDC_LS_NAME_DISPLAY));
        Choose(page, IDC_LS_BORDER_STYLE, L"横版页眉页脚");
        EXPECT_FALSE(Visible(page, IDC_LS_TOP_BAR_TEXT)) << "hidden at once";
        Choose(page, IDC_LS_BORDER_STYLE, L"万字边");
        EXPECT_TRUE(Visible(page, IDC_LS_TOP_BAR_TEXT));
        Choose(page, IDC_LS_TOP_BAR_TEXT, L"世系信息(较高)");
        EXPECT_EQ(warned.size(), 1u);
        Choose(page, IDC_LS_TOP_BAR_TEXT, L"父辈信息(两行)");
        EXPECT_EQ(warned.size(), 1u) << "only the lineage texts warn";
        // The line-break group in the real page.
        Click(page, IDC_LS_PUNCTUATION);
        EXPECT_TRUE(Visible(page, IDC_LS_CHILDREN_BREAK_ANYWAY));
        EXPECT_FALSE(Visible(page, IDC_LS_CHILDREN_NO_BREAK));
        EXPECT_FALSE(Enabled(page, IDC_LS_NAMES_NO_BREAK));
        Click(page, IDC_LS_CHILDREN_BREAK_ANYWAY);
        Choose(page, IDC_LS_CHARS_PER_LINE, L"自动");
        EXPECT_FALSE(Enabled(page, IDC_LS_FIRST_CHILD_NO_BREAK));
        Choose(page, IDC_LS_CHARS_PER_LINE, L" 7 个字");
        EXPECT_TRUE(Enabled(page, IDC_LS_FIRST_CHILD_NO_BREAK));
        Click(page, IDC_LS_FIRST_CHILD_NO_BREAK);
        Click(page, IDC_LS_SON_NO_BREAK);
        PressOk(sheet);
    }));
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0],
              L"您现在选择的是“使用世系设置”作为顶栏文字！\n\n请在“宗谱管理” -> “世系管理”中设置相应世系的顶栏文字。");
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kGenerationPoemPlace), 2);
    EXPECT_EQ(s.Get(kFatherRelationPlace), 1);
    EXPECT_EQ(s.Get(kNameDisplay), 1);
    EXPECT_EQ(s.Get(kBorderStyle), 7);
    EXPECT_EQ(s.Get(kTopBarText), 1);
    EXPECT_EQ(s.Get(kEntryCharsPerLine), 7);
    EXPECT_TRUE(s.Get(kPunctuationMode));
    EXPECT_TRUE(s.Get(kChildrenBreakAnyway));
    EXPECT_FALSE(s.Get(kChildrenNoBreak));
    EXPECT_TRUE(s.Get(kFirstChildNoBreak));
    EXPECT_TRUE(s.Get(kSonNoBreak));
    EXPECT_FALSE(s.Get(kNamesNoBreak));
}

// The family-tree mode offers 在父子关系后自动换行 in place of the group and
// never stores 行名字号讳下沉一字.
TEST_F(LayoutSheetTest, FamilyTreeModeShowsTheBreakAfterTheRelation) {
    Open(0, 1);
    m_session.layout.Set(kNamesSunkOneChar, true);
    m_session.layout.Set(kNamesNoBreak, false);
    ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_TRUE(Visible(page, IDC_LS_BREAK_AFTER_RELATION));
        EXPECT_FALSE(Visible(page, IDC_LS_BREAK_GROUP));
        EXPECT_FALSE(Visible(page, IDC_LS_NAMES_SUNK));
        EXPECT_FALSE(Visible(page, IDC_LS_ADOPTED_KIND));
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(sheet, L"layout-sheet-family-tree").empty());
        Click(page, IDC_LS_BREAK_AFTER_RELATION);
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_FALSE(s.Get(kNamesSunkOneChar));
    EXPECT_TRUE(s.Get(kNamesNoBreak));
}

// A stored record with values no list offers opens soundly; what the user
// left alone stores the value of a new genealogy, and nothing else changes
// beyond the page's own fields.
TEST_F(LayoutSheetTest, ValuesNoListOffersStoreTheNewGenealogyValue) {
    Open(1);
    m_session.layout.Set(kBorderStyle, 9);
    m_session.layout.Set(kHangingLineThickness, 3);
    m_session.layout.Set(kHangingLineColour, 0x123456);
    m_session.layout.Set(kEntryCharsPerLine, 40);
    ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(Shown(page, IDC_LS_BORDER_STYLE), L"(none)");
        EXPECT_EQ(Shown(page, IDC_LS_HANGING_COLOUR), L"(none)");
        PressOk(sheet);
    }));
    const LayoutSettings defaults = MakeCreationDefaults({});
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kBorderStyle), defaults.Get(kBorderStyle));
    EXPECT_EQ(s.Get(kHangingLineThickness), defaults.Get(kHangingLineThickness));
    EXPECT_EQ(s.Get(kHangingLineColour), defaults.Get(kHangingLineColour));
    EXPECT_EQ(s.Get(kEntryCharsPerLine), defaults.Get(kEntryCharsPerLine));
}

namespace {

std::vector<std::wstring> ComboTexts(HWND page, int id) {
    std::vector<std::wstring> texts;
    HWND combo = GetDlgItem(page, id);
    for (int i = 0, n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// The sheet's page at the tab, made current as a click on the tab makes it.
HWND ShowPage(HWND sheet, int index) {
    PropSheet_SetCurSel(sheet, nullptr, index);
    return CurrentPage(sheet);
}

// A click on a "更改..." link as the mouse gives it, posted: the link runs a
// dialog of its own, which a later step answers.
void PostClickOnLink(HWND page, int id) {
    HWND link = GetDlgItem(page, id);
    PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

}  // namespace

// 开始世数或字辈 runs from the first generation as far as the persons reach,
// each with its poem character while the poem lasts; a blank in the poem
// gives the plain text.
TEST_F(LayoutSheetTest, GenerationListFollowsThePersonsAndThePoem) {
    Open(0);
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_shi) VALUES('李乙', 30)"));
    m_session.generationPoem = L"文章华国\u3000家声远大忠孝传";
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        EXPECT_EQ(WindowText(page), L"目录设置");
        const std::vector<std::wstring> texts = ComboTexts(page, IDC_LS_QUICK_FIRST_GENERATION);
        ASSERT_EQ(texts.size(), 30u);
        EXPECT_EQ(texts[0], L"第 1 世(文)");
        EXPECT_EQ(texts[3], L"第 4 世(国)");
        EXPECT_EQ(texts[4], L"第 5 世") << "a blank of the poem";
        EXPECT_EQ(texts[11], L"第 12 世(传)");
        EXPECT_EQ(texts[12], L"第 13 世");
        EXPECT_EQ(texts[29], L"第 30 世");
        EXPECT_EQ(Shown(page, IDC_LS_QUICK_FIRST_GENERATION), L"第 1 世(文)");
        EXPECT_EQ(ComboTexts(page, IDC_LS_QUICK_NAME_ORDER).size(), 16u);
        Choose(page, IDC_LS_QUICK_FIRST_GENERATION, L"第 3 世(华)");
        PressOk(sheet);
    }));
    EXPECT_EQ(Stored().Get(kQuickIndexFirstGeneration), 2) << "stored from the first generation";

    // One slip of 60,000 keeps the list to what occurs.
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_shi) VALUES('李丙', 60000)"));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        const std::vector<std::wstring> texts = ComboTexts(page, IDC_LS_QUICK_FIRST_GENERATION);
        EXPECT_LE(texts.size(), 15u);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), L"第 60000 世");
        EXPECT_EQ(Shown(page, IDC_LS_QUICK_FIRST_GENERATION), L"第 3 世(华)");
        PressCancel(sheet);
    }));
}

TEST_F(LayoutSheetTest, FamilyTreeModeExtractsOnlyTheBookName) {
    Open(0, 1);
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        EXPECT_EQ(ComboTexts(page, IDC_LS_QUICK_NAME_ORDER), std::vector<std::wstring>{L"谱名"});
        PressCancel(sheet);
    }));
}

// A font link opens dialog 141 with its title; its OK rewrites the label and,
// with the sheet's OK, the stored font; its Cancel leaves the font.
TEST_F(LayoutSheetTest, FontLinksOpenTheChooserWithTheirTitles) {
    Open(0);
    const FontSpec before = Stored().Get(kContentsTitleFont);
    std::wstring textLabel, labelAfterOk;
    bool cancelled = false, chosen = false;
    ASSERT_TRUE(RunSteps({
        {L"版面设置",
         [&](HWND sheet) {
             HWND page = ShowPage(sheet, 1);
             textLabel = WindowText(GetDlgItem(page, IDC_LS_CONTENTS_TEXT_FONT));
             EXPECT_EQ(textLabel, FormatFontText(m_session.layout.Get(kContentsTextFont)));
             PostClickOnLink(page, IDC_LS_CONTENTS_TEXT_LINK);
         }},
        {L"字体设置 -【目录正文】",
         [&](HWND dialog) {
             cancelled = true;
             DialogScript::Press(dialog, IDCANCEL);
         }},
        {L"版面设置",
         [&](HWND sheet) {
             HWND page = CurrentPage(sheet);
             EXPECT_EQ(WindowText(GetDlgItem(page, IDC_LS_CONTENTS_TEXT_FONT)), textLabel);
             PostClickOnLink(page, IDC_LS_CONTENTS_TITLE_LINK);
         }},
        {L"字体设置 -【目录标题】",
         [&](HWND dialog) {
             chosen = true;
             SendMessageW(GetDlgItem(dialog, 2038), CB_SETCURSEL, 0, 0);  // 一号
             SendDlgItemMessageW(dialog, 2037, BM_SETCHECK, BST_CHECKED, 0);
             DialogScript::Press(dialog, IDOK);
         }},
        {L"版面设置",
         [&](HWND sheet) {
             labelAfterOk = WindowText(GetDlgItem(CurrentPage(sheet), IDC_LS_CONTENTS_TITLE_FONT));
             PressOk(sheet);
         }},
    }));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(chosen);
    const LayoutSettings stored = Stored();
    const FontSpec title = stored.Get(kContentsTitleFont);
    EXPECT_EQ(title.face, before.face);
    EXPECT_EQ(fontword::SizeCode(title.word), 0u);
    EXPECT_TRUE(title.word & fontword::kBold);
    EXPECT_EQ(labelAfterOk, FormatFontText(title));
    EXPECT_EQ(stored.Get(kContentsTextFont), m_session.layout.Get(kContentsTextFont));
    EXPECT_EQ(PersonOneLink(), 0) << "a larger title moves pages";
}

// The contents page's checks, each at its control; then a sound page stores.
TEST_F(LayoutSheetTest, ContentsPageRefusesSpacingsAndLongNumbers) {
    Open(0);
    struct Refusal {
        int id;
        const wchar_t* text;
        const wchar_t* message;
    };
    const bool chineseBefore = Stored().Get(kChapterNumberChinese);
    const Refusal refusals[] = {
        {IDC_LS_CONTENTS_LINE_SPACING, L"79", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_LINE_SPACING, L"abc", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_LINE_SPACING, L"0", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_CHAR_SPACING, L"999", L"字间距的值必须在80～255之间。"},
        {IDC_LS_CHAPTER_PREFIX, L"第一二三", L"长度不能超过3个汉字！"},
        {IDC_LS_CHAPTER_SUFFIX, L"部分之一二三", L"长度不能超过5个汉字！"},
    };
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        Click(page, IDC_LS_HORIZONTAL_CONTENTS);  // the spacings are those of a horizontal table
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(r.text)));
            SetDlgItemTextW(page, IDC_LS_CONTENTS_LINE_SPACING, L"120%");
            SetDlgItemTextW(page, IDC_LS_CONTENTS_CHAR_SPACING, L"100%");
            SetDlgItemTextW(page, IDC_LS_CHAPTER_PREFIX, L"第");
            SetDlgItemTextW(page, IDC_LS_CHAPTER_SUFFIX, L"部分");
            SetDlgItemTextW(page, r.id, r.text);
            PressOk(sheet);
            EXPECT_TRUE(IsWindowVisible(sheet));
            EXPECT_STREQ(KBalloonTip::Text(), r.message);
            EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(page, r.id));
            KBalloonTip::Close();
            // Leaving for another page is refused the same way.
            PropSheet_SetCurSel(sheet, nullptr, 0);
            EXPECT_EQ(CurrentPage(sheet), page);
            KBalloonTip::Close();
        }
        SetDlgItemTextW(page, IDC_LS_CHAPTER_PREFIX, L"第");
        SetDlgItemTextW(page, IDC_LS_CHAPTER_SUFFIX, L"部分");
        Click(page, IDC_LS_CHAPTER_CHINESE);
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(sheet, L"layout-sheet-contents").empty());
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kContentsLineSpacing), 120);
    EXPECT_EQ(s.Get(kContentsCharSpacing), 100);
    EXPECT_EQ(s.Get(kChapterSuffixText), L"部分");
    EXPECT_TRUE(s.Get(kHorizontalContents));
    EXPECT_NE(s.Get(kChapterNumberChinese), chineseBefore);
}

namespace {

std::vector<std::wstring> PrintOrder(KDatabase& db) {
    std::vector<std::wstring> names;
    KRecordset rows(&db);
    if (rows.Open(L"SELECT po_name FROM [PRNORD] ORDER BY po_order, id"))
        for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(0) ? rows.GetText(0) : L"");
    return names;
}

void SelectOnly(HWND page, int id, int index) {
    HWND list = GetDlgItem(page, id);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, index);
}

}  // namespace

// The print order is written on OK only, each section numbered from 1;
// Cancel leaves the table as it was.
TEST_F(LayoutSheetTest, PrintOrderIsStoredOnOkOnly) {
    Open(0);
    const std::vector<std::wstring> before = PrintOrder(m_session.database);
    ASSERT_EQ(before, (std::vector<std::wstring>{L"目录", L"速查表", L"世表"}));
    auto moveTableToTop = [&](HWND sheet) {
        HWND page = ShowPage(sheet, 2);
        EXPECT_EQ(WindowText(page), L"谱序设置");
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), before);
        SelectOnly(page, IDC_LS_PRINT_ORDER, 2);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        Click(page, IDC_LS_PRINT_ORDER_UP);  // already at the top
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), (std::vector<std::wstring>{L"世表", L"目录", L"速查表"}));
        return page;
    };
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        moveTableToTop(sheet);
        PressCancel(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), before);

    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = moveTableToTop(sheet);
        // Two together move down as one block.
        SelectOnly(page, IDC_LS_PRINT_ORDER, 0);
        SendDlgItemMessageW(page, IDC_LS_PRINT_ORDER, LB_SETSEL, TRUE, 1);
        Click(page, IDC_LS_PRINT_ORDER_DOWN);
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), (std::vector<std::wstring>{L"速查表", L"世表", L"目录"}));
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(sheet, L"layout-sheet-preface").empty());
        PressOk(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), (std::vector<std::wstring>{L"速查表", L"世表", L"目录"}));
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT po_order FROM [PRNORD] WHERE po_name='速查表'"), 1);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(DISTINCT po_order) FROM [PRNORD]"), 3);
}

// A row that cannot be written keeps every row as it was: the user is told
// and the sheet stays open, so OK cannot leave stale or doubled places.
TEST_F(LayoutSheetTest, APrintOrderThatFailsIsRolledBackAndTheSheetStays) {
    Open(0);
    ASSERT_TRUE(m_session.database.Exec(
        L"CREATE TRIGGER refuse_last BEFORE UPDATE ON [PRNORD] WHEN NEW.id=3 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const std::vector<std::wstring> before = PrintOrder(m_session.database);
    std::vector<std::wstring> told;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        told.push_back(r.text);
        return IDOK;
    });
    const LayoutSettings stored = Stored();
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 2);
        SelectOnly(page, IDC_LS_PRINT_ORDER, 2);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        PressOk(sheet);
        EXPECT_TRUE(IsWindowVisible(sheet)) << "the sheet stays open";
        EXPECT_EQ(told.size(), 1u);
        PressCancel(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), before);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT po_order FROM [PRNORD] WHERE id=1"), 3)
        << "the first row's update undone";
    EXPECT_EQ(std::memcmp(Stored().Data(), stored.Data(), LayoutSettings::kSize), 0);
}

// The preface grid's cell count and the origin chart's spacings are checked
// at their controls; a sound page stores its values.
TEST_F(LayoutSheetTest, PrefaceAndOriginChartPagesCheckAndStore) {
    Open(0);
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, 2);
        if (!Ticked(page, IDC_LS_PREFACE_GRID)) Click(page, IDC_LS_PREFACE_GRID);
        EXPECT_TRUE(Enabled(page, IDC_LS_PREFACE_CELLS));
        SetDlgItemTextW(page, IDC_LS_PREFACE_CELLS, L"4");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"每面的单元格个数必须在5～50之间！");
        KBalloonTip::Close();
        SetDlgItemTextW(page, IDC_LS_PREFACE_CELLS, L"12");
        Choose(page, IDC_LS_PREFACE_GRID_THICKNESS, L" 较粗");

        page = ShowPage(sheet, 3);
        EXPECT_EQ(WindowText(page), L"源流图设置");
        SetDlgItemTextW(page, IDC_LS_SPACING_CHAR, L"79");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"字间距的值必须在80～255之间。");
        EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(page, IDC_LS_SPACING_CHAR));
        KBalloonTip::Close();
        SetDlgItemTextW(page, IDC_LS_SPACING_CHAR, L"150%");
        Choose(page, IDC_LS_ORIGIN_LINE_COLOUR, L" 蓝色");
        Choose(page, IDC_LS_ORIGIN_CHARS_PER_LINE, L" 7 个字");
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(sheet, L"layout-sheet-origin-chart").empty());
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kPrefaceGridCells), 12);
    EXPECT_EQ(s.Get(kPrefaceGridThickness), 180);
    EXPECT_EQ(s.Get(kOriginChartCharSpacing), 150);
    EXPECT_EQ(s.Get(kOriginChartLineColour), 0xFF0000u);
    EXPECT_EQ(s.Get(kOriginChartCharsPerLine), 7);
}
