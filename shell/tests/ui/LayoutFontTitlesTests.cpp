// The font buttons of the 页眉页脚 and 世系图 lists open dialog 141 under
// the title of their font, which depends on the style, the border style, the
// head style and the chart kind; the chooser's Cancel leaves the font as it
// was.
#include "shell/tests/ui/LayoutSheetFixture.h"

using namespace layout;
using namespace layoutsheettest;

namespace {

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
void PrintTo(const FontTitleCase& c, std::ostream* os) { *os << c.name; }

class LayoutFontTitle : public LayoutListTest, public ::testing::WithParamInterface<FontTitleCase> {};

}  // namespace

TEST_P(LayoutFontTitle, OpensTheChooserUnderItsTitle) {
    const FontTitleCase& c = GetParam();
    Open(c.style);
    m_session.layout.Set(kBorderStyle, std::uint8_t(c.border));
    m_session.layout.Set(kHorizontalHeadStyle, std::uint8_t(c.headStyle));
    m_session.layout.Set(kChartKind, std::uint8_t(c.chartKind));
    const FontSpec before = m_session.layout.Get(c.font);
    LayoutSettingsSheet sheet(m_session.layout, Context());
    static int changed = 0;
    bool ran = false;
    FontSpec afterCancel;
    std::optional<LayoutSettings> chosen = RunOwnSheet(
        sheet,
        {{L"版面设置",
          [&](HWND window) {
              HWND page = ShowPage(window, c.page);
              PostMessageW(page, KM_PROPBUTTON, reinterpret_cast<WPARAM>(sheet.Record().Data() + c.font.offset),
                           reinterpret_cast<LPARAM>(&changed));
          }},
         {c.caption, [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }},
         {L"版面设置",
          [&](HWND window) {
              afterCancel = sheet.Record().Get(c.font);
              PressCancel(window);
          }}},
        &ran);
    EXPECT_TRUE(ran) << "no chooser under " << testing::PrintToString(std::wstring(c.caption));
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(afterCancel, before);
}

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
