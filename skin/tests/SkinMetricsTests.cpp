/*
 * Tests the colours, brushes, sizes and fonts a skin answers with in place of the system's. One
 * group builds a schema from a few lines in memory and asks its metrics object directly. The
 * ThemeMetrics group loads the built theme into the manager and calls the functions with the Skin
 * prefix, so the manager's shared state decides the answer. TearDown restarts the manager so that
 * a theme or a changed feature set does not reach the next test.
 */
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"

#include "skin/tests/SkinTestTheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TextSource : public SkinSchemeSource {
public:
    explicit TextSource(std::vector<std::wstring> lines) : m_lines(std::move(lines)) {}
    // m_next only moves forward, so one source serves a single parse.
    bool ReadSchemeLine(KString& line) override {
        if (m_next >= m_lines.size()) return false;
        line = m_lines[m_next++].c_str();
        return true;
    }

private:
    std::vector<std::wstring> m_lines;
    std::size_t m_next = 0;
};

SkinRef<SkinSchema> SchemaOf(std::vector<std::wstring> lines) {
    SkinRef<SkinSchema> schema(new SkinSchema());
    TextSource source(std::move(lines));
    schema->Parse(source);
    // Reset follows Parse, and the tests ask for metrics only after both have run.
    schema->Reset(15);
    return schema;
}

class ThemeMetrics : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, which is why the tests use metrics
    // without checking it for null.
    void SetUp() override {
        SkinSchema* schema = skintest::LoadBuiltThemeIntoManager();
        ASSERT_NE(schema, nullptr);
        metrics = schema->Metrics();
        ASSERT_NE(metrics, nullptr);
    }
    void TearDown() override { RestartSkinManagerForTests(); }
    SkinMetrics* metrics = nullptr;
};

COLORREF PixelAfterFill(HBRUSH brush) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with that would lose the colour.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 4, 4);
    ::ReleaseDC(nullptr, screen);
    // The former bitmap is kept to be selected back before the cleanup, since a bitmap still
    // selected into a DC cannot be deleted.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT r{0, 0, 4, 4};
    SkinFillRect(dc, &r, brush);
    const COLORREF pixel = ::GetPixel(dc, 1, 1);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixel;
}

// Needs a real brush handle; a colour index cast to HBRUSH is no GDI object to query.
COLORREF BrushColour(HBRUSH brush) {
    LOGBRUSH lb{};
    ::GetObjectW(brush, sizeof(lb), &lb);
    return lb.lbColor;
}

}  // namespace

TEST(SkinMetricsOfASchema, MenuColourAndItsBrushComeFromSysMetrics) {
    auto schema = SchemaOf({L"[SysMetrics]", L"Menu = 250 250 250"});
    SkinMetrics* m = schema->Metrics();
    // A COLORREF keeps red in its lowest byte, then green and blue. 250 is 0xFA, so three equal
    // channels give 0x00FAFAFA.
    EXPECT_EQ(m->GetColor(COLOR_MENU), 0x00FAFAFAu);
    ASSERT_NE(m->GetBrush(COLOR_MENU), nullptr);
    EXPECT_EQ(BrushColour(m->GetBrush(COLOR_MENU)), 0x00FAFAFAu);
    // COLOR_MENUBAR, 30, is the last system colour index, and one past it must answer CLR_INVALID.
    EXPECT_EQ(m->GetColor(31), CLR_INVALID);
}

TEST(SkinMetricsOfASchema, AMissingColourComesFromGlobalsThenTheDefaultTableNeverTheSystem) {
    auto schema = SchemaOf({L"[Globals]", L"Window = 1 2 3", L"[SysMetrics]", L"Menu = 9 9 9"});
    SkinMetrics* m = schema->Metrics();
    EXPECT_EQ(m->GetColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_EQ(m->GetColor(COLOR_INFOBK), RGB(255, 255, 225));
    EXPECT_EQ(m->GetColor(COLOR_BACKGROUND), RGB(58, 110, 165));
    for (int i = 0; i < SkinMetrics::kColours; ++i) {
        // The two colours the scheme gives are left out; the others must equal the default table.
        if (i != COLOR_WINDOW && i != COLOR_MENU) {
            EXPECT_EQ(m->GetColor(i), SkinMetrics::DefaultColour(i)) << i;
        }
    }
}

TEST(SkinMetricsOfASchema, CaptionAndScrollSizes) {
    auto schema = SchemaOf({L"[SysMetrics]", L"CaptionBarHeight = 25", L"ScrollbarWidth = 17",
                            L"SmCaptionBarHeight = 0", L"ScrollbarHeight = 0"});
    SkinMetrics* m = schema->Metrics();
    // Caption heights come out one above the scheme's figure: 25 gives 26, and 0 gives 1.
    EXPECT_EQ(m->CaptionHeight(), 26);
    EXPECT_EQ(m->SmallCaptionHeight(), 1);
    EXPECT_EQ(m->Metric(SM_CXVSCROLL), 17);
    // ScrollbarWidth answers for both SM_CXVSCROLL and SM_CXHSCROLL.
    EXPECT_EQ(m->Metric(SM_CXHSCROLL), 17);
    EXPECT_EQ(m->Metric(SM_CYHSCROLL), ::GetSystemMetrics(SM_CYHSCROLL));  // a height of 0 is not taken
}

TEST_F(ThemeMetrics, GetSysColorAndItsBrushAnswerTheThemesMenu) {
    EXPECT_EQ(SkinGetSysColor(COLOR_MENU), RGB(250, 251, 253));
    HBRUSH menu = SkinGetSysColorBrush(COLOR_MENU);
    EXPECT_EQ(menu, metrics->GetBrush(COLOR_MENU));
    EXPECT_EQ(BrushColour(menu), RGB(250, 251, 253));
    // Index 0 is the system's.
    EXPECT_EQ(SkinGetSysColorBrush(COLOR_SCROLLBAR), ::GetSysColorBrush(COLOR_SCROLLBAR));
    EXPECT_EQ(SkinGetSysColor(40), ::GetSysColor(40));
}

TEST_F(ThemeMetrics, FillRectWithAColourIndexBrushPaintsTheThemesColour) {
    // FillRect also accepts a colour index plus one in place of a brush. The one keeps index 0
    // apart from a null handle; COLOR_WINDOW is 5 and is passed as 6.
    EXPECT_EQ(PixelAfterFill(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), SkinGetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PixelAfterFill(reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), RGB(232, 240, 250));
}

TEST_F(ThemeMetrics, DeletingTheSkinsBrushLeavesItUsable) {
    HBRUSH face = SkinGetSysColorBrush(COLOR_BTNFACE);
    // The brush belongs to the skin and the same handle goes to other callers, so deletion must be
    // refused. The two checks below show that the handle still works.
    EXPECT_FALSE(SkinDeleteObject(face));
    EXPECT_EQ(::GetObjectType(face), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(BrushColour(face), RGB(232, 240, 250));
    HBRUSH own = ::CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(SkinDeleteObject(own));
}

TEST_F(ThemeMetrics, CaptionHeightAndScrollBarWidthAnswerGetSystemMetrics) {
    EXPECT_EQ(SkinGetSystemMetrics(SM_CYCAPTION), 26);
    EXPECT_EQ(SkinGetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(SkinGetSystemMetrics(SM_CXHSCROLL), 17);
    EXPECT_EQ(SkinGetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CXSCREEN));
    // Without all three features the system answers.
    GetSkinManager()->SetFeatures(SkinManager::kMetrics | SkinManager::kColours);
    EXPECT_EQ(SkinGetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYCAPTION));
    GetSkinManager()->SetFeatures(15);
}

TEST_F(ThemeMetrics, WhileReloadingTheSystemsValuesAreAnswered) {
    // The flag affects sizes and colours alike. Once it is cleared, the theme's menu colour is
    // back without another load.
    metrics->MarkReloadingForTests(true);
    EXPECT_EQ(SkinGetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(SkinGetSysColor(COLOR_MENU), ::GetSysColor(COLOR_MENU));
    metrics->MarkReloadingForTests(false);
    EXPECT_EQ(SkinGetSysColor(COLOR_MENU), RGB(250, 251, 253));
}

TEST_F(ThemeMetrics, NonClientFontsFollowTheCallersStructureSize) {
    // 500 bytes is the structure without its last member, iPaddedBorderWidth; the full size
    // includes it. Both must be accepted and filled with the theme's fonts.
    for (UINT size : {500u, static_cast<UINT>(sizeof(NONCLIENTMETRICSW))}) {
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = size;
        ASSERT_TRUE(SkinSystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &ncm, 0));
        EXPECT_STREQ(ncm.lfCaptionFont.lfFaceName, L"宋体") << size;
        EXPECT_EQ(ncm.lfCaptionFont.lfWeight, 700) << size;
        EXPECT_STREQ(ncm.lfMenuFont.lfFaceName, L"宋体") << size;
    }
    LOGFONTW icon{};
    ASSERT_TRUE(SkinSystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(icon), &icon, 0));
    EXPECT_STREQ(icon.lfFaceName, L"宋体");
}

TEST_F(ThemeMetrics, ThemeColourAndBooleanPropertiesOfSysMetrics) {
    // The property number is 1601 plus the colour index: COLOR_MENU is 4, which gives 1605. 1700
    // matches no colour and gives CLR_INVALID.
    EXPECT_EQ(SkinGetThemeSysColor(1601 + COLOR_MENU), RGB(250, 251, 253));
    EXPECT_EQ(SkinGetThemeSysColor(1700), CLR_INVALID);
    EXPECT_FALSE(SkinGetThemeSysBool(1001));  // FlatMenus = False
    EXPECT_FALSE(SkinGetThemeSysBool(2201));  // not given
}
