// The layout-settings sheet run by command 40011 on a genealogy, driven with
// messages as a user drives it, and checked on the record the genealogy
// stores: its first page by style, OK and Cancel, the page links and the
// checks that keep a page open.
#include "shell/tests/ui/LayoutSheetFixture.h"

using namespace layout;
using namespace layoutsheettest;
using testsupport::DialogScript;

namespace {

// hangingControls and turnBackControls say whether the hanging-line thickness and the
// no-continuation-numbers box are visible on the first page for this style.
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
    // Two copies are kept because Cancel has two places to leave alone: the record stored in the
    // database and the one the session holds in memory.
    const LayoutSettings held = m_session.layout;
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(WindowText(sheet), L"版面设置");
        EXPECT_EQ(WindowText(page), c.caption);
        EXPECT_EQ(TabTitles(sheet), kSheetTabs);
        HWND apply = GetDlgItem(sheet, 0x3021);
        // A button that does not exist and one that is merely hidden both pass; only a visible one
        // fails.
        EXPECT_TRUE(!apply || !IsWindowVisible(apply)) << "no Apply button";
        EXPECT_EQ(Visible(page, IDC_LS_HANGING_THICKNESS), c.hangingControls);
        EXPECT_EQ(Visible(page, IDC_LS_NO_CONTINUATION_NUMBERS), c.turnBackControls);
        // Touch what a user touches before changing his mind.
        Choose(page, IDC_LS_BORDER_STYLE, L"宣纸筒子边框");
        // In four of the eight rows this box has just been found hidden. It is clicked there all
        // the same, and Cancel must drop the result in those rows too.
        Click(page, IDC_LS_NO_CONTINUATION_NUMBERS);
        Snapshot(sheet, (L"layout-sheet-style-" + std::to_wstring(c.style)).c_str());
        PressCancel(sheet);
    }));
    const LayoutSettings after = Stored();
    // The whole record is compared byte for byte, so a change in a field this test does not name
    // would show as well.
    EXPECT_EQ(std::memcmp(before.Data(), after.Data(), LayoutSettings::kSize), 0) << "Cancel stores nothing";
    EXPECT_TRUE(m_session.layout == held) << "Cancel leaves the held record as it was";
    // A person's page link that still reads 7 has been left alone; a cleared one reads 0, as the
    // OK test below shows.
    EXPECT_EQ(PersonOneLink(), 7);
}

// Hanging controls go with styles 1, 3, 6 and 8, turn-back controls with 2, 3, 7 and 8. The
// turn-back flag does not alter the title: styles 0 and 2 share 【欧式】, and 5 and 7 share 【现代欧式】.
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
    // Style 1 is used because its first page shows the hanging-line controls, as its row in the
    // table above records.
    Open(1);
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        // The leading blank is part of the list's text; the second run reads the same string back
        // from the control. Without it the entry would not match.
        Choose(page, IDC_LS_HANGING_COLOUR, L" 红色");
        PressOk(sheet);
    }));
    // A Windows colour value keeps red in its lowest byte, so pure red is 0x0000FF, or 255. Both
    // the database and the session's copy must have it after OK.
    EXPECT_EQ(Stored().Get(kHangingLineColour), 255u);
    EXPECT_EQ(m_session.layout.Get(kHangingLineColour), 255u);
    EXPECT_EQ(PersonOneLink(), 7) << "a colour moves no page";

    // The second run opens on what the first one stored, so the link is still 7 here and any
    // clearing must come from this OK.
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(Shown(page, IDC_LS_HANGING_COLOUR), L" 红色");
        Choose(page, IDC_LS_CHARS_PER_LINE, L" 6 个字");
        Click(page, IDC_LS_GENERATION_EVERY_PAGE);
        PressOk(sheet);
    }));
    const LayoutSettings stored = Stored();
    EXPECT_EQ(stored.Get(kEntryCharsPerLine), 6);
    // One click flips the box, and the genealogy starts with the value of a new one, so the stored
    // flag is the opposite of the creation default, whichever that is.
    EXPECT_EQ(stored.Get(kGenerationOnEveryPage),
              !LayoutSettings(MakeCreationDefaults({})).Get(kGenerationOnEveryPage));
    EXPECT_EQ(PersonOneLink(), 0) << "more characters a line move pages";
}

// Each check keeps the page and the sheet open with its text in a balloon at
// the control; a corrected value is then stored.
TEST_F(LayoutSheetTest, RefusedValuesKeepThePage) {
    Open(0);
    // id is both the control that receives the bad text and the one the balloon must point at.
    struct Refusal {
        int id;
        const wchar_t* text;
        const wchar_t* message;
    };
    // The depth may be 1 to 4, so 5 is the first value too large, and an empty field is refused
    // like a wrong number. The starting generation must be a positive integer, so both letters and
    // 0 are refused.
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
        // The fields are filled even while they are greyed: the values are there before the list
        // is switched on, so ticking the box gives a page that can be stored as it is.
        EXPECT_EQ(GetDlgItemInt(page, IDC_LS_ANCESTOR_DEPTH, nullptr, FALSE), 2u) << "2 until a depth is stored";
        EXPECT_EQ(GetDlgItemInt(page, IDC_LS_ANCESTOR_FROM, nullptr, FALSE), 1u) << "the first generation";
        Click(page, IDC_LS_ANCESTOR_LIST);
        EXPECT_TRUE(Enabled(page, IDC_LS_ANCESTOR_DEPTH));
        // Ticking the box also moves the focus, to the starting generation and not to the depth.
        EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_LS_ANCESTOR_FROM));
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(r.text)));
            // Both fields get good values first, so exactly one is wrong in each round. Otherwise
            // the 5 of the first round would still be in the depth field when the starting
            // generation is tested, and the wrong control could be blamed.
            SetDlgItemTextW(page, IDC_LS_ANCESTOR_DEPTH, L"3");
            SetDlgItemTextW(page, IDC_LS_ANCESTOR_FROM, L"4");
            SetDlgItemTextW(page, r.id, r.text);
            PressOk(sheet);
            EXPECT_TRUE(IsWindowVisible(sheet)) << "the sheet stays open";
            EXPECT_STREQ(KBalloonTip::Text(), r.message);
            EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(page, r.id));
            // The balloon is read through static calls, so one left open could satisfy the next
            // round with an old text.
            KBalloonTip::Close();
        }
        // The edit takes two characters; a third pasted past its limit is refused too.
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_DEPTH, L"3");
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_FROM, L"4");
        // A limit of 0 tells an edit control to take its maximum length, which lifts the
        // two-character limit. The three characters of 之祖先 then reach the page's own length check
        // instead of being cut by the control.
        SendDlgItemMessageW(page, IDC_LS_ANCESTOR_SUFFIX, EM_LIMITTEXT, 0, 0);
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_SUFFIX, L"之祖先");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"祖辈列表后缀的长度不能超过两个汉字！");
        KBalloonTip::Close();
        SetDlgItemTextW(page, IDC_LS_ANCESTOR_SUFFIX, L"之祖");
        PressOk(sheet);
    }));
    const LayoutSettings stored = Stored();
    // The 3 and 4 typed before the refused suffix are stored with the corrected one, so a refusal
    // does not cost the user the other fields.
    EXPECT_EQ(stored.Get(kAncestorListDepth), 3);
    EXPECT_EQ(stored.Get(kAncestorListFromGeneration), 4);
    EXPECT_EQ(stored.Get(kAncestorListSuffixText), L"之祖");
}

// The page keeps its controls consistent while the user works.
TEST_F(LayoutSheetTest, ControlsFollowEachOther) {
    Open(0);
    std::vector<std::wstring> warned;
    // The responder answers message boxes in the user's place while it is in scope. A real box
    // would wait for a click and stop the run; here its text is kept and OK returned.
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        warned.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        Click(page, IDC_LS_POEM_IN_BOX);
        // Ticking the second place unticks the first, so the poem is stored with place 2 at the
        // end, not with both.
        Click(page, IDC_LS_POEM_AFTER_BOX);
        EXPECT_FALSE(Ticked(page, IDC_LS_POEM_IN_BOX)) << "the two places exclude each other";
        Choose(page, IDC_LS_NAME_DISPLAY, L"居中");
        // Putting the relation above the name takes away the choice of name position: 居中 is
        // replaced by 顶端对齐 and the list is locked. The stored kNameDisplay of 1 below is this
        // forced value.
        Choose(page, IDC_LS_RELATION_PLACE, L"显示在谱名上方");
        EXPECT_EQ(Shown(page, IDC_LS_NAME_DISPLAY), L"顶端对齐");
        EXPECT_FALSE(Enabled(page, IDC_LS_NAME_DISPLAY));
        // This border style leaves no top bar, so its list disappears as soon as the choice is
        // made. The next border brings it back, and that one, stored as 7, is the style the page
        // ends with.
        Choose(page, IDC_LS_BORDER_STYLE, L"横版页眉页脚");
        EXPECT_FALSE(Visible(page, IDC_LS_TOP_BAR_TEXT)) << "hidden at once";
        Choose(page, IDC_LS_BORDER_STYLE, L"万字边");
        EXPECT_TRUE(Visible(page, IDC_LS_TOP_BAR_TEXT));
        Choose(page, IDC_LS_TOP_BAR_TEXT, L"世系信息(较高)");
        // The count is checked right after each choice, so a warning shown late or twice is pinned
        // to the choice that caused it.
        EXPECT_EQ(warned.size(), 1u);
        Choose(page, IDC_LS_TOP_BAR_TEXT, L"父辈信息(两行)");
        EXPECT_EQ(warned.size(), 1u) << "only the lineage texts warn";
        // The line-break group in the real page.
        Click(page, IDC_LS_PUNCTUATION);
        // Punctuation mode swaps two boxes in the group, 'break anyway' for 'no break', and greys
        // the names box. The stored flags must agree: kChildrenBreakAnyway set, kChildrenNoBreak
        // and kNamesNoBreak clear.
        EXPECT_TRUE(Visible(page, IDC_LS_CHILDREN_BREAK_ANYWAY));
        EXPECT_FALSE(Visible(page, IDC_LS_CHILDREN_NO_BREAK));
        EXPECT_FALSE(Enabled(page, IDC_LS_NAMES_NO_BREAK));
        Click(page, IDC_LS_CHILDREN_BREAK_ANYWAY);
        Choose(page, IDC_LS_CHARS_PER_LINE, L"自动");
        // With an automatic line length the first-child box is greyed; a fixed length of 7 frees
        // it again. It can therefore be clicked only after the length has been chosen.
        EXPECT_FALSE(Enabled(page, IDC_LS_FIRST_CHILD_NO_BREAK));
        Choose(page, IDC_LS_CHARS_PER_LINE, L" 7 个字");
        EXPECT_TRUE(Enabled(page, IDC_LS_FIRST_CHILD_NO_BREAK));
        Click(page, IDC_LS_FIRST_CHILD_NO_BREAK);
        Click(page, IDC_LS_SON_NO_BREAK);
        PressOk(sheet);
    }));
    // ASSERT is needed here, not EXPECT, since the next check indexes the first element and an
    // empty vector has none.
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
    // The second argument of 1 opens the genealogy in family-tree mode; the tests that leave it
    // out get the professional page.
    Open(0, 1);
    // Both flags start as the opposite of what is expected at the end, and they are saved before
    // the sheet runs. The final checks can then pass only if OK really changed the stored record.
    m_session.layout.Set(kNamesSunkOneChar, true);
    m_session.layout.Set(kNamesNoBreak, false);
    ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        EXPECT_TRUE(Visible(page, IDC_LS_BREAK_AFTER_RELATION));
        EXPECT_FALSE(Visible(page, IDC_LS_BREAK_GROUP));
        EXPECT_FALSE(Visible(page, IDC_LS_NAMES_SUNK));
        EXPECT_FALSE(Visible(page, IDC_LS_ADOPTED_KIND));
        Snapshot(sheet, L"layout-sheet-family-tree");
        // The box that stands in for the group stores its tick in kNamesNoBreak, which goes from
        // false to true. kNamesSunkOneChar is cleared by OK although its own box is hidden in this
        // mode.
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
    // None of these four values matches an entry of its list, so the lists have nothing to select
    // and the page has no entry from which to take a value on OK.
    m_session.layout.Set(kBorderStyle, 9);
    m_session.layout.Set(kHangingLineThickness, 3);
    m_session.layout.Set(kHangingLineColour, 0x123456);
    m_session.layout.Set(kEntryCharsPerLine, 40);
    ASSERT_TRUE(SaveLayoutSettings(m_session, false));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        // The text (none) stands for a list without a selection, so the odd value is not quietly
        // shown as some other entry.
        EXPECT_EQ(Shown(page, IDC_LS_BORDER_STYLE), L"(none)");
        EXPECT_EQ(Shown(page, IDC_LS_HANGING_COLOUR), L"(none)");
        PressOk(sheet);
    }));
    const LayoutSettings defaults = MakeCreationDefaults({});
    const LayoutSettings s = Stored();
    // The four expectations come from the creation defaults rather than fixed numbers, so they
    // follow if those defaults change. The user chose nothing, yet OK replaces 9, 3, 0x123456 and
    // 40.
    EXPECT_EQ(s.Get(kBorderStyle), defaults.Get(kBorderStyle));
    EXPECT_EQ(s.Get(kHangingLineThickness), defaults.Get(kHangingLineThickness));
    EXPECT_EQ(s.Get(kHangingLineColour), defaults.Get(kHangingLineColour));
    EXPECT_EQ(s.Get(kEntryCharsPerLine), defaults.Get(kEntryCharsPerLine));
}

// 开始世数或字辈 runs from the first generation as far as the persons reach,
// each with its poem character while the poem lasts; a blank in the poem
// gives the plain text.
TEST_F(LayoutSheetTest, GenerationListFollowsThePersonsAndThePoem) {
    Open(0);
    // One person in generation 30 sets how far the list must run, well past the end of the poem.
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_shi) VALUES('李乙', 30)"));
    // The wide blank is the poem's fifth character and uses up a generation: 国 belongs to the
    // fourth, 家 to the sixth, and 传 as the twelfth character ends the poem.
    m_session.generationPoem = L"文章华国\u3000家声远大忠孝传";
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, L"目录");
        EXPECT_EQ(WindowText(page), L"目录设置");
        const std::vector<std::wstring> texts = ComboTexts(page, IDC_LS_QUICK_FIRST_GENERATION);
        // The size must be certain before the entries are indexed. Index n is generation n + 1, so
        // texts[11] is generation 12 with 传, and texts[12] is the first one after the poem.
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
    // The list position is stored, not the generation number: 第 3 世 is the third entry and is kept
    // as 2.
    EXPECT_EQ(Stored().Get(kQuickIndexFirstGeneration), 2) << "stored from the first generation";

    // One slip of 60,000 keeps the list to what occurs.
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_shi) VALUES('李丙', 60000)"));
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, L"目录");
        const std::vector<std::wstring> texts = ComboTexts(page, IDC_LS_QUICK_FIRST_GENERATION);
        // A continuous list would need 60,000 entries. It must stay at 15 or fewer and still end
        // with the far generation, and the third generation stored above must still be there to be
        // shown.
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
        HWND page = ShowPage(sheet, L"目录");
        // The professional page offers 16 orders, as checked above, while this mode offers one.
        // The whole list is compared, so an extra entry fails as surely as another name.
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
    // Five steps in one run: open the body font's chooser, cancel it, open the title font's
    // chooser, accept it, accept the sheet. Values needed in a later step are kept in the locals
    // above, since each step is a separate lambda.
    ASSERT_TRUE(RunSteps({
        {L"版面设置",
         [&](HWND sheet) {
             HWND page = ShowPage(sheet, L"目录");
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
             // CB_SETCURSEL sends no selection-change notification, so the chooser must take the
             // size from the box when OK is pressed. Entry 0 comes back as size code 0 in the
             // stored font word.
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
    // Only size and weight were touched, so the face must be the one stored before the chooser
    // opened.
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
    // The starting value is kept because the test clicks this box once; the final check asks only
    // that the flag has flipped.
    const bool chineseBefore = Stored().Get(kChapterNumberChinese);
    // 79 is the first value below the range, and text that is no number is refused with the same
    // message. 第一二三 has four characters where three are allowed, 部分之一二三 six where five are
    // allowed.
    const Refusal refusals[] = {
        {IDC_LS_CONTENTS_LINE_SPACING, L"79", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_LINE_SPACING, L"abc", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_LINE_SPACING, L"0", L"行间距的值必须在80～255之间。"},
        {IDC_LS_CONTENTS_CHAR_SPACING, L"999", L"字间距的值必须在80～255之间。"},
        {IDC_LS_CHAPTER_PREFIX, L"第一二三", L"长度不能超过3个汉字！"},
        {IDC_LS_CHAPTER_SUFFIX, L"部分之一二三", L"长度不能超过5个汉字！"},
    };
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, L"目录");
        Click(page, IDC_LS_HORIZONTAL_CONTENTS);  // the spacings are those of a horizontal table
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(r.text)));
            // Every field is made good again at the start of a round, so the one overwritten below
            // is the only fault. The percent sign is accepted in the field, and 120% is stored as
            // 120.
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
        // The last round left the suffix too long, so it has to be put right here. That round set
        // the spacings to 120% and 100% and did not touch them again, which are the values
        // expected in the stored record.
        SetDlgItemTextW(page, IDC_LS_CHAPTER_PREFIX, L"第");
        SetDlgItemTextW(page, IDC_LS_CHAPTER_SUFFIX, L"部分");
        Click(page, IDC_LS_CHAPTER_CHINESE);
        Snapshot(sheet, L"layout-sheet-contents");
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kContentsLineSpacing), 120);
    EXPECT_EQ(s.Get(kContentsCharSpacing), 100);
    EXPECT_EQ(s.Get(kChapterSuffixText), L"部分");
    EXPECT_TRUE(s.Get(kHorizontalContents));
    EXPECT_NE(s.Get(kChapterNumberChinese), chineseBefore);
}

// The print order is written on OK only, each section numbered from 1;
// Cancel leaves the table as it was.
TEST_F(LayoutSheetTest, PrintOrderIsStoredOnOkOnly) {
    Open(0);
    const std::vector<std::wstring> before = PrintOrder(m_session.database);
    // The moves below use list positions, so the starting order must be certain: 世表 is at index 2.
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    ASSERT_EQ(before, (std::vector<std::wstring>{L"目录", L"速查表", L"世表"}));
    // Both runs share this step. It returns the page, so it can use only EXPECT checks; ASSERT
    // needs a function that returns nothing.
    auto moveTableToTop = [&](HWND sheet) {
        HWND page = ShowPage(sheet, L"谱序");
        EXPECT_EQ(WindowText(page), L"谱序设置");
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), before);
        SelectOnly(page, IDC_LS_PRINT_ORDER, 2);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        // Two clicks take 世表 from index 2 to 0. The third must change nothing rather than wrap
        // round or drop the row.
        Click(page, IDC_LS_PRINT_ORDER_UP);  // already at the top
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), (std::vector<std::wstring>{L"世表", L"目录", L"速查表"}));
        return page;
    };
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        moveTableToTop(sheet);
        PressCancel(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), before);

    // The second run calls the same helper, which first expects the old order in the list. So the
    // order cancelled in the first run must not have survived in the session either.
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = moveTableToTop(sheet);
        // Two together move down as one block.
        SelectOnly(page, IDC_LS_PRINT_ORDER, 0);
        // This adds row 1 to the selection of row 0. One click then moves 世表 and 目录 past 速查表 with
        // their own order kept, giving 速查表, 世表, 目录.
        SendDlgItemMessageW(page, IDC_LS_PRINT_ORDER, LB_SETSEL, TRUE, 1);
        Click(page, IDC_LS_PRINT_ORDER_DOWN);
        EXPECT_EQ(ListBoxTexts(page, IDC_LS_PRINT_ORDER), (std::vector<std::wstring>{L"速查表", L"世表", L"目录"}));
        Snapshot(sheet, L"layout-sheet-preface");
        PressOk(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), (std::vector<std::wstring>{L"速查表", L"世表", L"目录"}));
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT po_order FROM [PRNORD] WHERE po_name='速查表'"), 1);
    // Three different numbers for three rows prove that no place is doubled; the check above shows
    // that the first place is 1 and not 0.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(DISTINCT po_order) FROM [PRNORD]"), 3);
}

// A row that cannot be written keeps every row as it was: the user is told
// and the sheet stays open, so OK cannot leave stale or doubled places.
TEST_F(LayoutSheetTest, APrintOrderThatFailsIsRolledBackAndTheSheetStays) {
    Open(0);
    // Only the row with id 3 is refused, so other rows can be updated before the write fails. In
    // SQLite RAISE(ABORT) undoes just the failing statement, so those earlier updates disappear
    // only if the whole write is rolled back.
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
        HWND page = ShowPage(sheet, L"谱序");
        SelectOnly(page, IDC_LS_PRINT_ORDER, 2);
        Click(page, IDC_LS_PRINT_ORDER_UP);
        PressOk(sheet);
        EXPECT_TRUE(IsWindowVisible(sheet)) << "the sheet stays open";
        // The user is told exactly once, and the sheet is still open for another try. The Cancel
        // that follows is needed to end the run.
        EXPECT_EQ(told.size(), 1u);
        PressCancel(sheet);
    }));
    EXPECT_EQ(PrintOrder(m_session.database), before);
    // The move would take this row from place 3 to place 2. It must read 3 again, although its own
    // update was not the one refused.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT po_order FROM [PRNORD] WHERE id=1"), 3)
        << "the first row's update undone";
    // The layout record must not be stored when the print order fails, so one OK cannot leave one
    // half saved and the other not.
    EXPECT_EQ(std::memcmp(Stored().Data(), stored.Data(), LayoutSettings::kSize), 0);
}

// The preface grid's cell count and the origin chart's spacings are checked
// at their controls; a sound page stores its values.
TEST_F(LayoutSheetTest, PrefaceAndOriginChartPagesCheckAndStore) {
    Open(0);
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        HWND page = ShowPage(sheet, L"谱序");
        // The test does not rely on how the grid box starts: a click without looking could switch
        // it off and grey the cell count it needs.
        if (!Ticked(page, IDC_LS_PREFACE_GRID)) Click(page, IDC_LS_PREFACE_GRID);
        EXPECT_TRUE(Enabled(page, IDC_LS_PREFACE_CELLS));
        SetDlgItemTextW(page, IDC_LS_PREFACE_CELLS, L"4");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"每面的单元格个数必须在5～50之间！");
        KBalloonTip::Close();
        // The cell count is corrected before the next page is shown; the old value of 4 is the
        // first one below the range of 5 to 50.
        SetDlgItemTextW(page, IDC_LS_PREFACE_CELLS, L"12");
        Choose(page, IDC_LS_PREFACE_GRID_THICKNESS, L" 较粗");

        page = ShowPage(sheet, L"源流图");
        EXPECT_EQ(WindowText(page), L"源流图设置");
        SetDlgItemTextW(page, IDC_LS_SPACING_CHAR, L"79");
        PressOk(sheet);
        EXPECT_STREQ(KBalloonTip::Text(), L"字间距的值必须在80～255之间。");
        EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(page, IDC_LS_SPACING_CHAR));
        KBalloonTip::Close();
        SetDlgItemTextW(page, IDC_LS_SPACING_CHAR, L"150%");
        Choose(page, IDC_LS_ORIGIN_LINE_COLOUR, L" 蓝色");
        Choose(page, IDC_LS_ORIGIN_CHARS_PER_LINE, L" 7 个字");
        Snapshot(sheet, L"layout-sheet-origin-chart");
        PressOk(sheet);
    }));
    const LayoutSettings s = Stored();
    EXPECT_EQ(s.Get(kPrefaceGridCells), 12);
    // The list entry stands for a number in the record: 较粗 is stored as 180, not as its position
    // in the list.
    EXPECT_EQ(s.Get(kPrefaceGridThickness), 180);
    EXPECT_EQ(s.Get(kOriginChartCharSpacing), 150);
    // Blue is the third byte of a Windows colour value, hence 0xFF0000, the opposite end from the
    // red of 255 in the OK test.
    EXPECT_EQ(s.Get(kOriginChartLineColour), 0xFF0000u);
    EXPECT_EQ(s.Get(kOriginChartCharsPerLine), 7);
}

// The groups of the 世表 list follow the work mode; 复位行间距 is offered only
// while some person has a line spacing of his own.
TEST_F(LayoutListTest, EntryListGroupsFollowTheWorkMode) {
    Open(0);
    const LayoutSheetContext context = Context();
    for (bool familyTree : {false, true}) {
        SCOPED_TRACE(familyTree ? "family tree" : "professional");
        LayoutSheetContext c = context;
        // The mode is changed in a copy of the context, so one opened genealogy serves both passes
        // and the original context can be used again for the reset-button checks.
        c.familyTree = familyTree;
        LayoutSettingsSheet sheet(m_session.layout, c);
        bool ran = false;
        RunOwnSheet(sheet,
                    {{L"版面设置",
                      [&](HWND window) {
                          ShowPage(window, L"世表");
                          // The page is shown first because a property sheet normally creates a
                          // page's window only when the page is first selected. The list is then
                          // reached through the page's dialog id.
                          KPropList& list = sheet.ListPage(IDD_LAYOUT_ENTRY_LIST)->List();
                          const std::vector<std::wstring> groups = GroupNames(list);
                          if (familyTree)
                              EXPECT_EQ(groups, (std::vector<std::wstring>{L"字体设置", L"正文间距与缩进", L"常规选项",
                                                                           L"配氏信息选项"}));
                          else
                              EXPECT_EQ(groups.size(), 7u);
                          PressCancel(window);
                      }}},
                    &ran);
        EXPECT_TRUE(ran);
    }
    // The reset button: not offered without own spacings, offered with one.
    auto offered = [&]() {
        LayoutSettingsSheet sheet(m_session.layout, context);
        bool has = false, ran = false;
        RunOwnSheet(sheet,
                    {{L"版面设置",
                      [&](HWND window) {
                          ShowPage(window, L"世表");
                          KPropList& list = sheet.ListPage(IDD_LAYOUT_ENTRY_LIST)->List();
                          // SelectItem gives 0 both for an item that is not offered and for one
                          // inside a collapsed group. So if the first try fails, the group is
                          // opened and the item looked for once more before the answer is taken as
                          // no.
                          has = list.SelectItem(LayoutEntryListPage::ResetLineSpacingKey()) != 0 || [&] {
                              // Items of collapsed groups are not found: open the group first.
                              for (int line = 0; line < list.ShownLines(); ++line) {
                                  PropRow row = list.RowAtLine(line);
                                  if (row.group && row.group->name == L"正文间距与缩进") {
                                      // Expanding a group changes the lines the loop is counting,
                                      // so it stops right after and does not go on with old
                                      // positions.
                                      list.Expand(line, row.group);
                                      break;
                                  }
                              }
                              return list.SelectItem(LayoutEntryListPage::ResetLineSpacingKey()) != 0;
                          }();
                          PressCancel(window);
                      }}},
                    &ran);
        EXPECT_TRUE(ran);
        return has;
    };
    EXPECT_FALSE(offered());
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_linespace=150 WHERE sb_id=1"));
    EXPECT_TRUE(offered());
}

// 复位行间距 asks first and reports success only when the update succeeded.
TEST_F(LayoutListTest, ResetOfLineSpacingTellsWhatHappened) {
    Open(0);
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_linespace=150 WHERE sb_id=1"));
    std::vector<std::wstring> told;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        // Caption and text are joined with a bar so that one comparison covers both. A box may
        // come without a caption, and building a string from a null pointer would be undefined.
        told.push_back(std::wstring(r.caption ? r.caption : L"") + L"|" + r.text);
        // Yes agrees to the question. The same value is returned for the box that reports the
        // result, where it merely closes it.
        return IDYES;
    });
    auto reset = [&]() {
        LayoutSettingsSheet sheet(m_session.layout, Context());
        bool ran = false;
        RunOwnSheet(sheet,
                    {{L"版面设置",
                      [&](HWND window) {
                          HWND page = ShowPage(window, L"世表");
                          // This button can be sent rather than posted: it leads only to message
                          // boxes, which the responder answers within the call. When it returns
                          // the reset is over and the sheet can be cancelled.
                          SendMessageW(page, KM_PROPBUTTON,
                                       reinterpret_cast<WPARAM>(LayoutEntryListPage::ResetLineSpacingKey()), 0);
                          PressCancel(window);
                      }}},
                    &ran);
        EXPECT_TRUE(ran);
    };
    reset();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], L"确认复位行间距|您确定要将在世表中单独指定的行间距全部复位吗？");
    EXPECT_EQ(told[1], L"恭喜您|行间距复位成功！");
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT sb_linespace FROM [tblShiBiao] WHERE sb_id=1"), 0)
        << "runs at once, whatever the sheet's end";

    // The first reset left 0, so the spacing is set again. This has to come before the trigger,
    // which refuses any update of that column, this one included.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_linespace=150 WHERE sb_id=1"));
    ASSERT_TRUE(
        m_session.database.Exec(L"CREATE TRIGGER refuse_reset BEFORE UPDATE OF sb_linespace ON [tblShiBiao] BEGIN "
                                L"SELECT RAISE(ABORT, 'no'); END"));
    // The messages of the first reset are dropped, so the count of 2 and the index 1 below refer
    // to the second one alone.
    told.clear();
    reset();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find(L"失败"), std::wstring::npos) << "a failed update is not reported as success";
    // The failed update must leave the person's spacing at 150 and not half reset.
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT sb_linespace FROM [tblShiBiao] WHERE sb_id=1"), 150);
}

// 世表's 行间距(%) below 80 keeps the page with string 57705 at the item.
TEST_F(LayoutListTest, EntryListRefusesALineSpacingBelow80AtItsItem) {
    Open(0);
    LayoutSettingsSheet sheet(m_session.layout, Context());
    bool ran = false;
    std::optional<LayoutSettings> chosen =
        RunOwnSheet(sheet,
                    {{L"版面设置",
                      [&](HWND window) {
                          HWND page = ShowPage(window, L"世表");
                          // The sheet shows its record as read-only. The cast lets the test write
                          // a value where the list's editor would put it, and ChangeItem then
                          // tells the page which item changed.
                          LayoutSettings& record = const_cast<LayoutSettings&>(sheet.Record());
                          record.Set(kBodyLineSpacing, 79);
                          ChangeItem(page, record.Data() + kBodyLineSpacing.offset);
                          PressOk(window);
                          EXPECT_TRUE(IsWindowVisible(window));
                          EXPECT_STREQ(KBalloonTip::Text(), L"行间距的值必须在80～255之间。");
                          KPropList& list = sheet.ListPage(IDD_LAYOUT_ENTRY_LIST)->List();
                          // The refusal must also select the item at fault. An item is recognised
                          // by the address of its field in the record, which is what the next
                          // check compares.
                          ASSERT_NE(list.Selected().item, nullptr);
                          EXPECT_EQ(list.Selected().item->value, record.Data() + kBodyLineSpacing.offset);
                          KBalloonTip::Close();
                          Snapshot(window, L"layout-sheet-entries");
                          // The value is corrected in the record without ChangeItem, and that is
                          // enough because the check made on OK reads the record.
                          record.Set(kBodyLineSpacing, 150);
                          PressOk(window);
                      }}},
                    &ran);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Get(kBodyLineSpacing), 150);
}

// The chooser of 配氏称呼字体 starts from the body font, whose copy stays in
// the sheet's record when the chooser is cancelled; the sheet's Cancel drops it.
TEST_F(LayoutListTest, AnEmptyFontStartsFromTheBodyFont) {
    Open(0);
    // An empty face with a zero word is how the record says that no font of its own is set for
    // this title.
    m_session.layout.Set(kWifeTitleFont, FontSpec{L"", 0});
    const LayoutSettings held = m_session.layout;
    LayoutSettingsSheet sheet(m_session.layout, Context());
    // The same address serves as the key for both messages below. It points into the sheet's
    // record, so it is good only as long as the sheet lives.
    void* key = const_cast<std::uint8_t*>(sheet.Record().Data()) + kWifeTitleFont.offset;
    std::wstring shownBefore, chooserFace;
    bool ran = false;
    std::optional<LayoutSettings> chosen = RunOwnSheet(
        sheet,
        {{L"版面设置",
          [&](HWND window) {
              HWND page = ShowPage(window, L"世表");
              KString text;
              // The page fills the string passed with the message, so this one is sent and the
              // text is there on return. The button press after it is posted, as it opens a modal
              // chooser.
              SendMessageW(page, KM_PROPBUTTONTEXT, reinterpret_cast<WPARAM>(key), reinterpret_cast<LPARAM>(&text));
              shownBefore = text.GetString();
              PostMessageW(page, KM_PROPBUTTON, reinterpret_cast<WPARAM>(key), 0);
          }},
         {L"字体设置 -【配氏称呼字体】",
          [&](HWND dialog) {
              wchar_t face[64] = {};
              HWND faces = GetDlgItem(dialog, 2051);
              // The inner call gives the selected row and the outer one copies its text.
              // LB_GETTEXT takes no buffer size, so the array must be larger than the longest face
              // name.
              SendMessageW(faces, LB_GETTEXT, SendMessageW(faces, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(face));
              chooserFace = face;
              DialogScript::Press(dialog, IDCANCEL);
          }},
         {L"版面设置",
          [&](HWND window) {
              EXPECT_EQ(sheet.Record().Get(kWifeTitleFont), sheet.Record().Get(kBodyFont));
              PressCancel(window);
          }}},
        &ran);
    EXPECT_TRUE(ran);
    // The button shows that the body font is used instead of an empty font name. It is read before
    // the press, because opening the chooser fills the field.
    EXPECT_EQ(shownBefore, L"<同谱文正文字体>");
    EXPECT_EQ(chooserFace, held.Get(kBodyFont).face);
    EXPECT_FALSE(chosen.has_value());
    // The body font copied into the sheet's record must not reach the session: its whole record,
    // with the empty font, is as it was before the sheet.
    EXPECT_TRUE(m_session.layout == held);
}

// The 双世数 items are greyed until a generation is chosen; a 辅世数起始值
// not below it is refused at its item.
TEST_F(LayoutListTest, DoubleGenerationItemsFollowTheirStart) {
    Open(0);
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_shi) VALUES('李乙', 8)"));
    // A start of 0 means that no generation has been chosen, the state in which the dependent
    // items are greyed.
    m_session.layout.Set(kDoubleGenerationFrom, 0);
    std::optional<LayoutSettings> chosen = RunListPage(
        L"其他", IDD_LAYOUT_OTHER_LIST, [&](HWND window, HWND page, KPropList& list, LayoutSettings& record) {
            std::vector<ShownRow> rows = ShownRows(list);
            ASSERT_NE(RowNamed(rows, L"辅世数起始值"), nullptr);
            EXPECT_FALSE(RowNamed(rows, L"辅世数起始值")->enabled);
            EXPECT_FALSE(RowNamed(rows, L"只用辅世数")->enabled);
            record.Set(kDoubleGenerationFrom, 5);
            ChangeItem(page, record.Data() + kDoubleGenerationFrom.offset);
            // The rows are read again after each change, since the earlier list describes the
            // items as they were before it.
            rows = ShownRows(list);
            EXPECT_TRUE(RowNamed(rows, L"辅世数起始值")->enabled);
            EXPECT_TRUE(RowNamed(rows, L"辅世数前缀")->enabled);
            // A start of 5 is not enough for this item. It is found enabled only after 只用辅世数 has
            // been switched on and the second numbering set to start at 1.
            EXPECT_FALSE(RowNamed(rows, L"辅世数前的世数用逆世数")->enabled);
            record.Set(kSecondGenerationOnly, true);
            ChangeItem(page, record.Data() + kSecondGenerationOnly.offset);
            record.Set(kSecondGenerationStart, 1);
            ChangeItem(page, record.Data() + kSecondGenerationStart.offset);
            EXPECT_TRUE(RowNamed(ShownRows(list), L"辅世数前的世数用逆世数")->enabled);
            // With the double numbering starting at generation 5, a second start of 5 is already
            // too large, as it must be below that. The 2 set later is accepted and stored.
            record.Set(kSecondGenerationStart, 5);
            ChangeItem(page, record.Data() + kSecondGenerationStart.offset);
            PressOk(window);
            EXPECT_STREQ(KBalloonTip::Text(), L"辅世数的起始值必须介于 1 到 5 之间！");
            KBalloonTip::Close();
            Snapshot(window, L"layout-sheet-other");
            record.Set(kSecondGenerationStart, 2);
            PressOk(window);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Get(kDoubleGenerationFrom), 5);
    EXPECT_EQ(chosen->Get(kSecondGenerationStart), 2);
}

// The running heads follow the border style: the fold margin, or the
// horizontal heads once the first page chooses 横版页眉页脚, rebuilt at once.
TEST_F(LayoutListTest, RunningHeadsFollowTheBorderStyleAtOnce) {
    Open(0);
    m_session.layout.Set(kBorderStyle, 0);
    LayoutSettingsSheet sheet(m_session.layout, Context());
    bool ran = false;
    std::optional<LayoutSettings> chosen = RunOwnSheet(
        sheet,
        {{L"版面设置",
          [&](HWND window) {
              ShowPage(window, L"页眉页脚");
              // The reference stays valid while another page is in front, so the groups can be
              // read with the list out of sight. This proves the list is rebuilt when the border
              // is chosen, not when its page is next shown.
              KPropList& list = sheet.ListPage(IDD_LAYOUT_RUNNING_HEADS)->List();
              EXPECT_EQ(GroupNames(list).front(), L"中缝(页边)宽度控制");
              HWND first = ShowPage(window, L"常规");
              Choose(first, IDC_LS_BORDER_STYLE, L"横版页眉页脚");
              EXPECT_EQ(GroupNames(list), (std::vector<std::wstring>{L"横版页眉页脚设置", L"页眉", L"页脚"}))
                  << "rebuilt before OK";
              // The way back is tested too: the fold-margin groups must return in the same run
              // without the sheet being reopened.
              Choose(first, IDC_LS_BORDER_STYLE, L"传统边框(细)");
              EXPECT_EQ(GroupNames(list).front(), L"中缝(页边)宽度控制");
              PressCancel(window);
          }}},
        &ran);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(chosen.has_value());
}

// The middle-lower place of the fold margin holds one thing: a double page
// number empties a stored text, and a typed text greys the other two.
TEST_F(LayoutListTest, FoldMarginMiddleLowerHoldsOneThing) {
    Open(0);
    m_session.layout.Set(kBorderStyle, 0);
    m_session.layout.Set(kFoldDoublePageNumber, true);
    // Together with the flag above this makes a record that holds two things in one place.
    // Building the list has to settle it in favour of the page number.
    m_session.layout.Set(kFoldMiddleLowerTitleText, L"李氏");
    std::optional<LayoutSettings> chosen = RunListPage(
        L"页眉页脚", IDD_LAYOUT_RUNNING_HEADS, [&](HWND window, HWND page, KPropList& list, LayoutSettings& record) {
            EXPECT_EQ(record.Get(kFoldMiddleLowerTitleText), L"") << "emptied when the list is built";
            std::vector<ShownRow> rows = ShownRows(list);
            EXPECT_FALSE(RowNamed(rows, L"显示内容")->enabled);
            EXPECT_FALSE(RowNamed(rows, L"在此区域内打印居住地")->enabled);
            record.Set(kFoldDoublePageNumber, false);
            ChangeItem(page, record.Data() + kFoldDoublePageNumber.offset);
            // The user types the text into the item's editor.
            ASSERT_TRUE(list.SelectItem(record.Data() + kFoldMiddleLowerTitleText.offset));
            // Here the text goes through the list's own editor and not straight into the record.
            // EndEdit must both store it and let the page grey the other items, without a
            // ChangeItem from the test.
            list.BeginEdit();
            ASSERT_NE(list.Editor(), nullptr);
            SetWindowTextW(list.Editor(), L"敦本堂");
            list.EndEdit();
            rows = ShownRows(list);
            // The roles are now reversed: with a text in place its own row is enabled, and the
            // double page number and the residence are the ones greyed.
            EXPECT_TRUE(RowNamed(rows, L"显示内容")->enabled);
            EXPECT_FALSE(RowNamed(rows, L"在此区域内使用双页码")->enabled);
            EXPECT_FALSE(RowNamed(rows, L"在此区域内打印居住地")->enabled);
            // And a new upper main title.
            ASSERT_TRUE(list.SelectItem(record.Data() + kFoldUpperMainTitleText.offset));
            list.BeginEdit();
            SetWindowTextW(list.Editor(), L"陇西李氏宗谱卷首");
            list.EndEdit();
            Snapshot(window, L"layout-sheet-running-heads");
            PressOk(window);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Get(kFoldMiddleLowerTitleText), L"敦本堂");
    EXPECT_EQ(chosen->Get(kFoldUpperMainTitleText), L"陇西李氏宗谱卷首");
    EXPECT_FALSE(chosen->Get(kFoldDoublePageNumber));
    // The session's layout still has the double page number switched on and the chosen one has it
    // off, so this pair must count as a change that moves pages.
    EXPECT_TRUE(LayoutChangeResetsPageLinks(m_session.layout, *chosen)) << "the double page number changed";
}

// The chart list follows the chart kind: switching from the box chart to the
// hanging-line chart rebuilds it and puts the charts before the entries.
TEST_F(LayoutListTest, ChartListFollowsTheChartKind) {
    Open(0);
    m_session.layout.Set(kChartKind, 1);
    m_session.layout.Set(kChartsTogether, 0);
    // 4 is a value the box chart does not offer. It is corrected to 1 as soon as the list is
    // built, before the user touches anything.
    m_session.layout.Set(kChartEntryPageReference, 4);
    std::optional<LayoutSettings> chosen =
        RunListPage(L"世系图", IDD_LAYOUT_CHART_LIST, [&](HWND window, HWND page, KPropList& list, LayoutSettings& r) {
            EXPECT_EQ(r.Get(kChartEntryPageReference), 1) << "a box chart prints a page or nothing";
            std::vector<ShownRow> rows = ShownRows(list);
            EXPECT_NE(RowNamed(rows, L"嗣祧子标识"), nullptr);
            EXPECT_EQ(RowNamed(rows, L"顶栏文字"), nullptr);
            ASSERT_NE(list.Selected().item, nullptr);
            // The page opens with the chart kind selected, the item that decides which other rows
            // are there.
            EXPECT_EQ(list.Selected().item->name, L"世系图类型");
            Snapshot(window, L"layout-sheet-charts");
            r.Set(kChartKind, 3);
            ChangeItem(page, r.Data() + kChartKind.offset);
            rows = ShownRows(list);
            EXPECT_EQ(RowNamed(rows, L"嗣祧子标识"), nullptr);
            EXPECT_NE(RowNamed(rows, L"顶栏文字"), nullptr);
            EXPECT_NE(RowNamed(rows, L"乏嗣自动缩进"), nullptr);
            ASSERT_NE(RowNamed(rows, L"世系图内容自动提取"), nullptr);
            EXPECT_FALSE(RowNamed(rows, L"世系图内容自动提取")->enabled) << "its dialog is not there yet";
            // The 0 set before the run turns into 1 through the change of kind alone; the user did
            // not touch that item.
            EXPECT_EQ(r.Get(kChartsTogether), 1);
            // A hanging-line chart's spacings are checked at their items.
            r.Set(kHangingChartNoteCharSpacing, 79);
            // The bad spacing was written without ChangeItem, so it is the check made on OK that
            // finds it, and only once the hanging-line chart is the chosen kind.
            PressOk(window);
            EXPECT_STREQ(KBalloonTip::Text(), L"字间距的值必须在80～255之间。");
            KBalloonTip::Close();
            r.Set(kHangingChartNoteCharSpacing, 100);
            PressOk(window);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Get(kChartKind), 3);
    EXPECT_EQ(chosen->Get(kChartsTogether), 1);
    // The page reference corrected for the box chart stays at 1 after the switch to kind 3; the
    // earlier 4 does not come back.
    EXPECT_EQ(chosen->Get(kChartEntryPageReference), 1);
}

// The Su style has no box or line chart; without a poem the poem box is greyed.
TEST_F(LayoutListTest, SuStyleOffersOnlyTheHangingLineChart) {
    Open(4);
    m_session.layout.Set(kChartKind, 3);
    // The poem is emptied before the sheet is built, because the poem item is greyed according to
    // it.
    m_session.generationPoem = L"";
    RunListPage(L"世系图", IDD_LAYOUT_CHART_LIST, [&](HWND window, HWND, KPropList& list, LayoutSettings&) {
        const PropItem* kinds = nullptr;
        // Only shown lines can be searched, so the item has to be in an open group. The pointer
        // must not be used after the list is rebuilt.
        for (int line = 0; line < list.ShownLines(); ++line)
            if (const PropRow row = list.RowAtLine(line); row.item && row.item->name == L"世系图类型") kinds = row.item;
        ASSERT_NE(kinds, nullptr);
        std::vector<std::wstring> offered;
        // For an item of choices, extra points to the head of a linked list that ends with a null
        // next. The cast is right only for such an item, which is why the row is first found by
        // its name.
        for (const PropChoice* c = reinterpret_cast<const PropChoiceList*>(kinds->extra)->first; c; c = c->next)
            offered.push_back(c->text.GetString());
        // The full list is compared in order: no chart at all and the hanging-line chart, with
        // neither a box nor a line chart between or after them.
        EXPECT_EQ(offered, (std::vector<std::wstring>{L"<不打印世系图>", L"吊线式世系图"}));
        ASSERT_NE(RowNamed(ShownRows(list), L"在世数框中打印字辈"), nullptr);
        EXPECT_FALSE(RowNamed(ShownRows(list), L"在世数框中打印字辈")->enabled);
        // The run ends with Cancel and the returned layout is ignored, as this test looks only at
        // what the page offers.
        PressCancel(window);
    });
}
