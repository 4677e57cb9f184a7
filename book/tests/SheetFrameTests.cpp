// The folded sheet of the fold mode (frame style 6 with a fold band): two
// pages side by side with the whole fold band between them, its titles, fish
// tails, page numbers and margin titles drawn into a picture, and the columns
// where each of them must ink measured in it.
#include "book/tests/BookFixture.h"

#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One pixel for twenty logical units: a sheet of 40000 x 30000 is 2000 x 1500.
constexpr int kScale = 20;
constexpr int kFold = 3000;  // the fold band: from 18500 to 21500, centre 20000
// The columns of the band's halves in pixels, clear of the band's own rules
// (width 300 at 18500 and 21500).
constexpr int kRightColumn[2] = {1003, 1065};
constexpr int kLeftColumn[2] = {935, 997};

struct InkRows {
    int first = -1, last = -1;
};

class SheetFrame : public BookGenealogy {
protected:
    std::unique_ptr<BookDocument> SheetDocument(int style) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(style));
        m_settings.Set(layout::kBorderStyle, 6);
        SetFrameFonts();
        auto doc = Document(-1);
        doc->foldBandWidth = kFold;
        doc->pageCount = 10;  // sheets
        doc->CreateFrameFonts();
        return doc;
    }
    // Draws sheet `sheet` with the two margin titles into a fresh canvas.
    RECT Draw(BookDocument& doc, testsupport::PixelCanvas& canvas, int sheet, const wchar_t* first,
              const wchar_t* second) {
        ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
        ::SetWindowExtEx(canvas.Dc(), kScale, kScale, nullptr);
        ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
        RECT r = {0, 0, 40000, 30000};
        doc.DrawSheetFrame(nullptr, sheet, &r, canvas.Dc(), first, second);
        ::SetMapMode(canvas.Dc(), MM_TEXT);  // pixels are read in device units
        ::SetWindowOrgEx(canvas.Dc(), 0, 0, nullptr);
        return r;
    }
    static InkRows Rows(const testsupport::PixelCanvas& c, const int (&column)[2], int top, int bottom) {
        InkRows rows;
        for (int y = std::max(0, top); y < bottom && y < c.Height(); ++y)
            for (int x = column[0]; x < column[1]; ++x)
                if (c.At(x, y) != RGB(255, 255, 255)) {
                    if (rows.first < 0) rows.first = y;
                    rows.last = y;
                    break;
                }
        return rows;
    }
    static int Ink(const testsupport::PixelCanvas& c, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (c.At(x, y) != RGB(255, 255, 255)) ++n;
        return n;
    }
    // The characters of a column that starts at top (units) and runs down,
    // counted from its inked rows: 0 when nothing inked there.
    static int CellsDown(const InkRows& rows, int top, int cell) {
        if (rows.last < 0) return 0;
        return (rows.last * kScale - top + cell - 1) / cell;
    }
    // The same for a column that ends at bottom and grows upwards.
    static int CellsUp(const InkRows& rows, int bottom, int cell) {
        if (rows.first < 0) return 0;
        return (bottom - rows.first * kScale + cell - 1) / cell;
    }
};

// Page numbers end at yb = (29300 - 8000) - 3000 without a bottom title.
constexpr int kNumbersEnd = 18300;

struct NumberCase {
    const char* what;
    int style;  // 0 traditional (first page at the right), 5 modern (at the left)
    bool doubleNumbers, oneNumber;
    int sheet;
    int right, left;  // characters of the numeral in each half
};

TEST_F(SheetFrame, PageNumbersStandInTheHalvesOfTheirPages) {
    const NumberCase cases[] = {
        {"pages 3 and 4 of sheet 2", 0, false, false, 2, 1, 1},
        {"pages 11 and 12 of sheet 6", 0, false, false, 6, 2, 2},
        {"one number per leaf, traditional", 0, false, true, 2, 1, 0},
        {"one number per leaf, modern", 5, false, true, 2, 0, 1},
        // Sheet 3 and its second number 3 - 1 + 101 = 103 (一○三).
        {"double numbers, traditional", 0, true, false, 3, 1, 3},
        {"double numbers, modern", 5, true, false, 3, 3, 1},
    };
    for (const NumberCase& c : cases) {
        m_settings.Set(layout::kFoldDoublePageNumber, c.doubleNumbers);
        m_settings.Set(layout::kOnePageNumberBothSides, c.oneNumber);
        auto doc = SheetDocument(c.style);
        doc->doublePageRanges = {{1, 101}};
        testsupport::PixelCanvas canvas(2000, 1500, RGB(255, 255, 255));
        const RECT inner = Draw(*doc, canvas, c.sheet, L"", L"");
        EXPECT_EQ(inner.left, 700) << c.what;
        EXPECT_EQ(inner.bottom, 29300) << c.what;
        const int cell = doc->frameFonts.pageNumber->cellHeight;
        // Four and a half cells up: clear of the upper fish tail (8000 to 10850).
        const int from = (kNumbersEnd - 9 * cell / 2) / kScale, to = kNumbersEnd / kScale + 2;
        const InkRows right = Rows(canvas, kRightColumn, from, to);
        const InkRows left = Rows(canvas, kLeftColumn, from, to);
        EXPECT_EQ(CellsUp(right, kNumbersEnd, cell), c.right) << c.what;
        EXPECT_EQ(CellsUp(left, kNumbersEnd, cell), c.left) << c.what;
        // A numeral ends in the cell above yb.
        for (const InkRows& rows : {right, left})
            if (rows.last >= 0) {
                EXPECT_LE(rows.last * kScale, kNumbersEnd) << c.what;
                EXPECT_GT(rows.last * kScale, kNumbersEnd - cell) << c.what;
            }
        doc->ReleaseFrameFonts();
    }
}

struct TitleCase {
    const char* what;
    int style;
    const wchar_t* first;
    const wchar_t* second;
    int right, left;  // characters of the margin titles in each half
};

TEST_F(SheetFrame, TitlesSplitByTheirSeparatorAndThePagesSides) {
    // The top title's two parts: 王氏宗谱 before the separator, 三槐堂 after it.
    m_settings.Set(layout::kFoldUpperMainTitleText, L"王氏宗谱；三槐堂");
    const TitleCase cases[] = {
        {"two titles, traditional", 0, L"长房支谱", L"次房", 4, 2},
        {"two titles, modern", 5, L"长房支谱", L"次房", 2, 4},
        {"one title with a separator, traditional", 0, L"长房；次房支谱", L"长房；次房支谱", 2, 4},
        {"one title with a separator, modern", 5, L"长房；次房支谱", L"", 4, 2},
        {"one title, traditional", 0, L"长房支谱", L"长房支谱", 4, 0},
        {"one title, modern", 5, L"长房支谱", L"", 0, 4},
    };
    for (const TitleCase& c : cases) {
        auto doc = SheetDocument(c.style);
        testsupport::PixelCanvas canvas(2000, 1500, RGB(255, 255, 255));
        Draw(*doc, canvas, 2, c.first, c.second);
        const int cell = doc->frameFonts.topTitle->cellHeight;
        const bool traditional = c.style == 0;
        // The top title from 700 + 280 down: the traditional styles put the
        // part before the separator at the right.
        const int titleTop = 980;
        const int fishTop = titleTop + 4 * cell;  // the taller part's bottom
        const int titleRows[2] = {titleTop / kScale - 1, (fishTop + 300) / kScale};
        EXPECT_EQ(CellsDown(Rows(canvas, kRightColumn, titleRows[0], titleRows[1]), titleTop, cell),
                  traditional ? 4 : 3)
            << c.what;
        EXPECT_EQ(CellsDown(Rows(canvas, kLeftColumn, titleRows[0], titleRows[1]), titleTop, cell), traditional ? 3 : 4)
            << c.what;
        // Below it the upper fish tail (its black pentagon across the band),
        // then 4000 lower the margin titles.
        const int a0 = 700 + (38600 - kFold - 150) / 2;
        const int pentagon = Ink(canvas, a0 / kScale + 5, (fishTop + 900) / kScale, (a0 + kFold) / kScale - 5,
                                 (fishTop + 1500) / kScale);
        EXPECT_GT(pentagon, (kFold / kScale - 10) * (600 / kScale) * 9 / 10) << c.what;
        const int marginTop = fishTop + 4000;
        const int marginRows[2] = {marginTop / kScale - 1, (marginTop + 9 * cell / 2) / kScale};
        EXPECT_EQ(CellsDown(Rows(canvas, kRightColumn, marginRows[0], marginRows[1]), marginTop, cell), c.right)
            << c.what;
        EXPECT_EQ(CellsDown(Rows(canvas, kLeftColumn, marginRows[0], marginRows[1]), marginTop, cell), c.left)
            << c.what;
        doc->ReleaseFrameFonts();
    }
}

TEST_F(SheetFrame, TheLowerFishTailAndTheBareFrame) {
    m_settings.Set(layout::kFoldUpperMainTitleText, L"王氏宗谱");
    // The lower fish tail stands at yb, under the page numbers.
    const int lower[2] = {(kNumbersEnd + 1300) / kScale, (kNumbersEnd + 1900) / kScale};
    for (const bool doubleTail : {false, true}) {
        m_settings.Set(layout::kDoubleFishTail, doubleTail);
        auto doc = SheetDocument(0);
        testsupport::PixelCanvas canvas(2000, 1500, RGB(255, 255, 255));
        Draw(*doc, canvas, 2, L"长房", L"次房");
        const int ink = Ink(canvas, 940, lower[0], 1060, lower[1]);
        if (doubleTail)
            EXPECT_GT(ink, 120 * (lower[1] - lower[0]) * 9 / 10);
        else
            EXPECT_EQ(ink, 0);
        doc->ReleaseFrameFonts();
    }
    // Without the titles only the border and the band's rules are drawn, and
    // without a device context nothing: the rectangle shrinks by 700 all the same.
    auto doc = SheetDocument(0);
    testsupport::PixelCanvas canvas(2000, 1500, RGB(255, 255, 255));
    const RECT inner = Draw(*doc, canvas, 2, L"长房", nullptr);
    EXPECT_EQ(inner.left, 700);
    EXPECT_EQ(inner.top, 700);
    EXPECT_EQ(inner.right, 39300);
    EXPECT_EQ(inner.bottom, 29300);
    EXPECT_EQ(Ink(canvas, 940, 40, 1060, 1460), 0);          // nothing between the band's rules
    EXPECT_GT(Ink(canvas, 917, 40, 933, 1460), 1420 * 12);   // the rule at the band's left edge
    EXPECT_GT(Ink(canvas, 0, 10, 2000, 15), 2000 * 9 / 10);  // the thick top rule at 250
    RECT measured = {0, 0, 40000, 30000};
    doc->DrawSheetFrame(nullptr, 2, &measured, nullptr, L"长房", L"次房");
    EXPECT_EQ(measured.right, 39300);
    // In the fold mode a page's own frame has no margin band: an item page
    // keeps its rectangle.
    doc->marginBandWidth = 3000;
    RECT page = {700, 700, 19250, 29300};
    doc->DrawPageFrame(nullptr, 1, &page, nullptr, nullptr, true, true);
    EXPECT_EQ(page.left, 700);
    EXPECT_EQ(page.right, 19250);
    doc->ReleaseFrameFonts();
}

TEST_F(SheetFrame, PictureOfAFoldedSheet) {
    m_settings.Set(layout::kFoldUpperMainTitleText, L"王氏宗谱；三槐堂");
    m_settings.Set(layout::kFoldLowerMainTitleText, L"卷一");
    m_settings.Set(layout::kUpperMainTitleInverse, true);
    m_settings.Set(layout::kDoubleFishTail, true);
    auto doc = SheetDocument(0);
    testsupport::PixelCanvas canvas(2000, 1500, RGB(255, 255, 255));
    Draw(*doc, canvas, 4, L"长房支谱", L"次房");
    ASSERT_TRUE(testsupport::SaveDcPicture(canvas.Dc(), canvas.Width(), canvas.Height(), L"book-folded-sheet.png"));
    // The bottom title upwards from 29300 - 280 in the band's column; the
    // page numbers now end 3000 above its top.
    const int cell = doc->frameFonts.bottomTitle->cellHeight;
    const int bottom = 29300 - 280;
    const int column[2] = {kLeftColumn[0], kRightColumn[1]};
    // From 400 above the title's top: clear of the fish tail's rule 600 above it.
    const InkRows rows = Rows(canvas, column, (bottom - 2 * cell - 400) / kScale, bottom / kScale + 2);
    EXPECT_EQ(CellsUp(rows, bottom, cell), 2);
    const int numbersEnd = bottom - 2 * cell - 3000;
    const InkRows numbers = Rows(canvas, kRightColumn, (numbersEnd - 3 * cell) / kScale, numbersEnd / kScale + 2);
    EXPECT_EQ(CellsUp(numbers, numbersEnd, cell), 1);  // page 7 (七)
    doc->ReleaseFrameFonts();
}

}  // namespace
