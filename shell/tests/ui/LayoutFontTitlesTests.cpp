// Every font of the sheet opens dialog 141 under its own title: the buttons
// of the 页眉页脚 and 世系图 lists (whose titles depend on the style, the
// border style, the head style and the chart kind; Cancel leaves the font),
// and the "更改..." links of the dialog pages (OK rewrites the label and the
// stored font).
#include "shell/tests/ui/LayoutSheetFixture.h"

using namespace layout;
using namespace layoutsheettest;

namespace {

// One row of the button table. The four numbers are written into the session's layout before the
// sheet exists; font names the record field whose button is pressed, and caption is the whole
// window title the chooser must carry.
struct FontTitleCase {
    const char* name;
    const wchar_t* page;
    int style;
    int border;
    int headStyle;
    int chartKind;
    FontField font;
    const wchar_t* caption;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row would be reported as raw bytes instead of its name.
void PrintTo(const FontTitleCase& c, std::ostream* os) { *os << c.name; }

class LayoutFontTitle : public LayoutListTest, public ::testing::WithParamInterface<FontTitleCase> {};

}  // namespace

TEST_P(LayoutFontTitle, OpensTheChooserUnderItsTitle) {
    const FontTitleCase& c = GetParam();
    Open(c.style);
    // These three go in after Open, whose layout they overwrite, and before the sheet is
    // constructed from that layout. Set any later, they would not be the values the sheet starts
    // with.
    m_session.layout.Set(kBorderStyle, std::uint8_t(c.border));
    m_session.layout.Set(kHorizontalHeadStyle, std::uint8_t(c.headStyle));
    m_session.layout.Set(kChartKind, std::uint8_t(c.chartKind));
    const FontSpec before = m_session.layout.Get(c.font);
    LayoutSettingsSheet sheet(m_session.layout, Context());
    // The message below is posted and so handled after the step's lambda has returned; static
    // storage keeps this address valid whenever that happens. The value itself is not checked.
    static int changed = 0;
    bool ran = false;
    FontSpec afterCancel;
    // The steps run in order, each on the window with the given title: the sheet, the chooser,
    // then the sheet again once the chooser is gone. A wrong chooser title therefore breaks the
    // chain at the second step.
    std::optional<LayoutSettings> chosen = RunOwnSheet(
        sheet,
        {{L"版面设置",
          [&](HWND window) {
              HWND page = ShowPage(window, c.page);
              // The button is known by the address of its field in the sheet's own record, base
              // plus offset, not in the session's layout. It is posted because a sent message
              // would hold this step until the modal chooser closed, and only the next step closes
              // it.
              PostMessageW(page, KM_PROPBUTTON, reinterpret_cast<WPARAM>(sheet.Record().Data() + c.font.offset),
                           reinterpret_cast<LPARAM>(&changed));
          }},
         {c.caption, [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }},
         {L"版面设置",
          [&](HWND window) {
              // This is read while the sheet is still open, because its Cancel returns no layout
              // in which the font could be looked up afterwards.
              afterCancel = sheet.Record().Get(c.font);
              PressCancel(window);
          }}},
        &ran);
    EXPECT_TRUE(ran) << "no chooser under " << testing::PrintToString(std::wstring(c.caption));
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(afterCancel, before);
}

// The rows come in contrasts. kSecondMarginTitleFont is 双列页边标题 with style 0 and border 0, but
// plain 页边标题 with style 1 and border 6. With border 8 only the head style, 1 or 0, separates
// 上下标题字体 from 页眉中部标题字体. kChartPageNumberFont is the page number font for chart kind 1 and the body
// text font for kind 3. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutFontTitle,
    ::testing::Values(
        FontTitleCase{"FoldMargin", L"页眉页脚", 0, 0, 0, 1, kMarginTitleFont, L"字体设置 -【页边标题】"},
        FontTitleCase{"FoldMarginSecond", L"页眉页脚", 0, 0, 0, 1, kSecondMarginTitleFont,
                      L"字体设置 -【双列页边标题】"},
        FontTitleCase{"RicePaperSecond", L"页眉页脚", 1, 6, 0, 1, kSecondMarginTitleFont, L"字体设置 -【页边标题】"},
        FontTitleCase{"ModernHeads", L"页眉页脚", 0, 8, 1, 1, kMarginTitleFont, L"字体设置 -【上下标题字体】"},
        FontTitleCase{"ModernHeadsOther", L"页眉页脚", 0, 8, 1, 1, kHorizontalHeadFont, L"字体设置 -【页边标题字体】"},
        FontTitleCase{"TraditionalHeads", L"页眉页脚", 0, 8, 0, 1, kMarginTitleFont, L"字体设置 -【页眉中部标题字体】"},
        FontTitleCase{"TraditionalHeadsOther", L"页眉页脚", 0, 8, 0, 1, kHorizontalHeadFont,
                      L"字体设置 -【页眉/页脚其他部分字体】"},
        FontTitleCase{"BookStyle", L"页眉页脚", 9, 0, 1, 1, kMarginTitleFont, L"字体设置 -【上下标题字体】"},
        FontTitleCase{"BoxChartPages", L"世系图", 0, 0, 0, 1, kChartPageNumberFont, L"字体设置 -【世系图页码字体】"},
        FontTitleCase{"LineChartFather", L"世系图", 0, 0, 0, 2, kChartFatherOrBranchFont,
                      L"字体设置 -【世系图父名字体】"},
        FontTitleCase{"HangingChartText", L"世系图", 0, 0, 0, 3, kChartPageNumberFont, L"字体设置 -【世系图正文字体】"},
        FontTitleCase{"HangingChartBranch", L"世系图", 0, 0, 0, 3, kChartFatherOrBranchFont,
                      L"字体设置 -【世系图房系信息字体】"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One row for a dialog page: link and label are the ids of two controls on the same page, the one
// clicked and the one that shows the font as text.
struct FontLinkCase {
    const char* name;
    const wchar_t* page;
    int link;
    int label;
    FontField font;
    const wchar_t* caption;
};
void PrintTo(const FontLinkCase& c, std::ostream* os) { *os << c.name; }

class LayoutFontLink : public LayoutSheetTest, public ::testing::WithParamInterface<FontLinkCase> {};

}  // namespace

// Each "更改..." link of the dialog pages opens the chooser of its own font;
// OK there rewrites its label and the font the genealogy stores.
TEST_P(LayoutFontLink, ChangesItsOwnFont) {
    const FontLinkCase& c = GetParam();
    Open(0);
    const FontSpec before = Stored().Get(c.font);
    std::wstring label;
    ASSERT_TRUE(RunSteps({
        {L"版面设置", [&](HWND sheet) { PostClickOnLink(ShowPage(sheet, c.page), c.link); }},
        {c.caption,
         [&](HWND dialog) {
             // The box is set to the opposite of the stored bit, so OK has something to change
             // whichever way the font starts. BM_SETCHECK sends no click notification, so the
             // chooser has to read the box when OK is pressed.
             SendDlgItemMessageW(dialog, 2037, BM_SETCHECK,
                                 (before.word & fontword::kBold) ? BST_UNCHECKED : BST_CHECKED,
                                 0);  // 加粗
             DialogScript::Press(dialog, IDOK);
         }},
        {L"版面设置",
         [&](HWND sheet) {
             // The label has to be read before PressOk, which ends the sheet and its controls. At
             // this point it shows what the chooser's OK wrote, with nothing stored yet.
             label = WindowText(GetDlgItem(CurrentPage(sheet), c.label));
             PressOk(sheet);
         }},
    })) << "no chooser under "
        << testing::PrintToString(std::wstring(c.caption));
    const FontSpec after = Stored().Get(c.font);
    // Only the bold bit is compared, so this holds for a font that began bold and for one that did
    // not.
    EXPECT_NE(after.word & fontword::kBold, before.word & fontword::kBold);
    // The expected text is made from the stored font rather than written out, so the check also
    // proves that label and stored font agree.
    EXPECT_EQ(label, FormatFontText(after));
}

// Four links are on 目录, four on 谱序 and five on 源流图. Each row pairs its link with its own label and
// field, so a link wired to a neighbour's font fails on the title, the label or the stored bold
// bit.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutFontLink,
    ::testing::Values(FontLinkCase{"ContentsTitle", L"目录", IDC_LS_CONTENTS_TITLE_LINK, IDC_LS_CONTENTS_TITLE_FONT,
                                   kContentsTitleFont, L"字体设置 -【目录标题】"},
                      FontLinkCase{"ContentsText", L"目录", IDC_LS_CONTENTS_TEXT_LINK, IDC_LS_CONTENTS_TEXT_FONT,
                                   kContentsTextFont, L"字体设置 -【目录正文】"},
                      FontLinkCase{"QuickTitle", L"目录", IDC_LS_QUICK_TITLE_LINK, IDC_LS_QUICK_TITLE_FONT,
                                   kQuickIndexTitleFont, L"字体设置 -【速查表标题字体】"},
                      FontLinkCase{"QuickText", L"目录", IDC_LS_QUICK_TEXT_LINK, IDC_LS_QUICK_TEXT_FONT,
                                   kQuickIndexTextFont, L"字体设置 -【速查表正文字体】"},
                      FontLinkCase{"PrefaceTitle", L"谱序", IDC_LS_PREFACE_TITLE_LINK, IDC_LS_PREFACE_TITLE_FONT,
                                   kPrefaceTitleFont, L"字体设置 -【谱序标题】"},
                      FontLinkCase{"PrefaceText", L"谱序", IDC_LS_PREFACE_TEXT_LINK, IDC_LS_PREFACE_TEXT_FONT,
                                   kPrefaceTextFont, L"字体设置 -【谱序正文】"},
                      FontLinkCase{"PrefaceSubtitle", L"谱序", IDC_LS_PREFACE_SUBTITLE_LINK,
                                   IDC_LS_PREFACE_SUBTITLE_FONT, kPrefaceSubtitleFont, L"字体设置 -【谱序次标题】"},
                      FontLinkCase{"GraveCaption", L"谱序", IDC_LS_GRAVE_CAPTION_LINK, IDC_LS_GRAVE_CAPTION_FONT,
                                   kGraveMapCaptionFont, L"字体设置 -【坵垅图(墓图)图注】"},
                      FontLinkCase{"OriginTitle", L"源流图", IDC_LS_ORIGIN_TITLE_LINK, IDC_LS_ORIGIN_TITLE_FONT,
                                   kOriginChartTitleFont, L"字体设置 -【源流图标题】"},
                      FontLinkCase{"OriginGeneration", L"源流图", IDC_LS_ORIGIN_GENERATION_LINK,
                                   IDC_LS_ORIGIN_GENERATION_FONT, kOriginChartGenerationFont,
                                   L"字体设置 -【源流图世数】"},
                      FontLinkCase{"OriginName", L"源流图", IDC_LS_ORIGIN_NAME_LINK, IDC_LS_ORIGIN_NAME_FONT,
                                   kOriginChartNameFont, L"字体设置 -【源流图人名】"},
                      FontLinkCase{"OriginText", L"源流图", IDC_LS_ORIGIN_TEXT_LINK, IDC_LS_ORIGIN_TEXT_FONT,
                                   kOriginChartTextFont, L"字体设置 -【源流图正文】"},
                      FontLinkCase{"OriginContinue", L"源流图", IDC_LS_ORIGIN_CONTINUE_LINK,
                                   IDC_LS_ORIGIN_CONTINUE_FONT, kOriginChartContinueFont,
                                   L"字体设置 -【源流图上接下转】"}),
    [](const auto& info) { return std::string(info.param.name); });
