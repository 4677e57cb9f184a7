// The book styles' frame: the running-head templates and their placeholders,
// the heights of the head and foot, the traditional frame's lines and the
// modern side band, measured and drawn into a picture.
#include "book/tests/BookFixture.h"

#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

namespace {

class RunningHeads : public BookGenealogy {
protected:
    // Fonts in 宋体 12 pt, all six templates empty.
    void SetUp() override {
        BookGenealogy::SetUp();
        SetFrameFonts();
        m_settings.Set(layout::kHorizontalHeadFont,
                       FontSpec{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 120)});
        for (layout::TextField t : {layout::kHeadLeftText, layout::kHeadMiddleText, layout::kHeadRightText,
                                    layout::kFootLeftText, layout::kFootMiddleText, layout::kFootRightText})
            m_settings.Set(t, L"");
    }
    std::unique_ptr<BookDocument> BookPages(int style = 9) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(style));
        auto doc = Document();
        doc->styleCode = static_cast<PageStyle>(style);
        // The page fonts of the frame, as the pagination makes them.
        doc->pageNumberFont = doc->CreateFontFromSpec(m_settings.Get(layout::kPageNumberFont), false);
        doc->headFootTitleFont = doc->CreateFontFromSpec(m_settings.Get(layout::kHorizontalHeadFont), false);
        doc->sideTitleFont = doc->CreateFontFromSpec(m_settings.Get(layout::kMarginTitleFont), false);
        return doc;
    }
    static std::wstring Expand(BookDocument& doc, const std::wstring& pattern, int page,
                               const wchar_t* title = nullptr) {
        KString out;
        doc.ExpandRunningHead(pattern.c_str(), out, nullptr, page, title);
        return Wide(out);
    }
    static void MeasureHeights(BookDocument& doc) {
        doc.runningHeadHeight = doc.DrawRunningHeads(true, nullptr, nullptr, 0, nullptr, false, nullptr);
        doc.runningFootHeight = doc.DrawRunningHeads(false, nullptr, nullptr, 0, nullptr, false, nullptr);
    }
};

TEST_F(RunningHeads, PlaceholdersAreFilledForThePage) {
    auto doc = BookPages();
    doc->pageOffset = 12;
    EXPECT_EQ(Expand(*doc, L"第%page%页", 7), L"第19页");
    EXPECT_EQ(Expand(*doc, L"第%PAGE%页", 7), L"第%PAGE%页");  // only as written
    EXPECT_EQ(Expand(*doc, L"%juan%%sxtpage%", 7), L"");       // no volume, no chart pages
    // 500 placeholders and 1,000 bare '%': every one replaced, the rest kept.
    std::wstring many, expected;
    for (int i = 0; i < 500; ++i) {
        many += L"%page%";
        expected += L"19";
    }
    EXPECT_EQ(Expand(*doc, many, 7), expected);
    EXPECT_EQ(Expand(*doc, std::wstring(1000, L'%'), 7), std::wstring(1000, L'%'));
    // The contents and quick-lookup pages numbered apart.
    doc->pageOffset = 0;
    doc->tocPageCount = 3;
    doc->quickIndexPageCount = 2;
    m_settings.Set(layout::kSeparateContentsPageNumbers, true);
    auto separate = BookPages();
    separate->tocPageCount = 3;
    separate->quickIndexPageCount = 2;
    EXPECT_EQ(Expand(*separate, L"%page%", 10), L"5");
    // A two-part margin title by odd and even pages; the even pages' own title.
    EXPECT_EQ(Expand(*separate, L"[%name%]", 3, L"王氏世系；长房支谱"), L"[王氏世系]");
    EXPECT_EQ(Expand(*separate, L"[%name%]", 4, L"王氏世系；长房支谱"), L"[长房支谱]");
    m_settings.Set(layout::kEvenPageTitleText, L"王氏宗谱");
    auto even = BookPages();
    EXPECT_EQ(Expand(*even, L"%name%", 4, L"王氏世系；长房支谱"), L"王氏宗谱");
    EXPECT_EQ(Expand(*even, L"%name%", 5, L"王氏世系；长房支谱"), L"王氏世系");
}

TEST_F(RunningHeads, EmptyTemplatesTakeNoHeightAndTheTraditionalLinesStayInside) {
    auto doc = BookPages();
    MeasureHeights(*doc);
    EXPECT_EQ(doc->runningHeadHeight, 0);
    EXPECT_EQ(doc->runningFootHeight, 0);
    RECT r = {0, 0, 20000, 30000};
    doc->DrawBookStyleFrame(nullptr, nullptr, &r, 1, nullptr, false);
    // The head line 200 inside the page, the foot line 300; the body 200 further in.
    EXPECT_EQ(r.top, 400);
    EXPECT_EQ(r.bottom, 30000 - 300 - 200);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 20000);
    // A chart style with frame style 8 gets the same frame.
    m_settings.Set(layout::kBorderStyle, 8);
    auto chart = BookPages(0);
    MeasureHeights(*chart);
    RECT framed = {0, 0, 20000, 30000};
    chart->DrawPageFrame(nullptr, 1, &framed, nullptr, nullptr, false, true);
    EXPECT_EQ(framed.top, r.top);
    EXPECT_EQ(framed.bottom, r.bottom);
    // A template with the page number: the page-number font's height.
    m_settings.Set(layout::kFootRightText, L"%page%");
    auto numbered = BookPages();
    MeasureHeights(*numbered);
    EXPECT_EQ(numbered->runningHeadHeight, 0);
    EXPECT_EQ(numbered->runningFootHeight, numbered->pageNumberFont->cellHeight);
    // Drawn: the lines at 200 and 300 inside the page.
    testsupport::PixelCanvas canvas(200, 300);
    ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
    ::SetWindowExtEx(canvas.Dc(), 100, 100, nullptr);
    ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
    RECT page = {0, 0, 20000, 30000};
    doc->DrawBookStyleFrame(nullptr, canvas.Dc(), &page, 1, nullptr, true);
    ::SetMapMode(canvas.Dc(), MM_TEXT);
    auto dark = [&](int x, int y) { return GetRValue(canvas.At(x, y)) < 128; };
    EXPECT_TRUE(dark(100, 2));
    EXPECT_TRUE(dark(100, 297));
    EXPECT_FALSE(dark(100, 10));
}

TEST_F(RunningHeads, EvenPagesSwapTheLeftAndRightTemplatesWhenAsked) {
    m_settings.Set(layout::kSwapHeadsOnEvenPages, true);
    m_settings.Set(layout::kHeadLeftText, L"王氏宗谱");
    auto doc = BookPages();
    MeasureHeights(*doc);
    ASSERT_GT(doc->runningHeadHeight, 0);
    // Ink of the head's left and right quarters on a page.
    auto ink = [&](int page) {
        testsupport::PixelCanvas canvas(200, 300);
        ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
        ::SetWindowExtEx(canvas.Dc(), 100, 100, nullptr);
        ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
        const RECT head = {0, 0, 20000, doc->runningHeadHeight};
        doc->DrawRunningHeads(true, canvas.Dc(), &head, page, nullptr, true, nullptr);
        ::SetMapMode(canvas.Dc(), MM_TEXT);
        int left = 0, right = 0;
        for (int y = 0; y < doc->runningHeadHeight / 100 + 1; ++y)
            for (int x = 0; x < 50; ++x) {
                if (GetRValue(canvas.At(x, y)) < 128) ++left;
                if (GetRValue(canvas.At(199 - x, y)) < 128) ++right;
            }
        return std::pair<int, int>(left, right);
    };
    const auto odd = ink(1), even = ink(2);
    EXPECT_GT(odd.first, 0);
    EXPECT_EQ(odd.second, 0);
    EXPECT_EQ(even.first, 0);
    EXPECT_GT(even.second, 0);
}

TEST_F(RunningHeads, TheModernBandStandsAtTheOuterEdge) {
    m_settings.Set(layout::kHorizontalHeadStyle, static_cast<std::uint8_t>(1));
    auto doc = BookPages();
    const int e = doc->pageNumberFont->cellHeight;
    ASSERT_GT(e, 0);
    RECT odd = {0, 0, 20000, 30000};
    doc->DrawBookStyleFrame(nullptr, nullptr, &odd, 1, nullptr, false);
    // An item page (no entry): e + 500 below the top; the band at the right of an odd page.
    EXPECT_EQ(odd.top, e + 500);
    EXPECT_EQ(odd.left, 0);
    EXPECT_LT(odd.right, 20000 - 1000);
    RECT even = {0, 0, 20000, 30000};
    doc->DrawBookStyleFrame(nullptr, nullptr, &even, 2, nullptr, false);
    EXPECT_EQ(even.right, 20000);
    EXPECT_EQ(even.left, 20000 - odd.right);
    EXPECT_EQ(even.bottom, 30000);
}

}  // namespace
