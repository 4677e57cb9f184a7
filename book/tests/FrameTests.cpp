// The page frames in measuring mode (the body rectangles of every frame
// style on both band sides), the frame parts drawn into pictures, the framed
// labels and title columns, generation labels and the text helpers.
#include "book/tests/BookFixture.h"

#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

namespace {

class PageFrame : public BookGenealogy {
protected:
    std::unique_ptr<BookDocument> FrameDocument(int pageStyle, int frameStyle) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(pageStyle));
        m_settings.Set(layout::kBorderStyle, frameStyle);
        // No top band: the father text stands above the names, the modern styles drop it.
        m_settings.Set(layout::kTopBarText, 0);
        m_settings.Set(layout::kFatherRelationPlace, 1);
        m_settings.Set(layout::kModernNoTopBarTitle, true);
        SetFrameFonts();
        auto doc = Document();
        doc->marginBandWidth = 3000;
        return doc;
    }
};

struct FrameCase {
    int frameStyle;
    RECT left;   // body with the margin band at the left edge (page 1 of a traditional style)
    RECT right;  // at the right edge (page 2)
};

TEST_F(PageFrame, MeasuringGivesTheBodyRectangleOfEveryFrameStyle) {
    // Page 20000 x 30000, margin band 3000. The frame's body rectangle, then
    // the body edge on the band side 50 further out (no lineage header, no
    // top band on these pages).
    const FrameCase cases[] = {
        {0, {2950, 700, 19300, 29300}, {700, 700, 17050, 29300}},
        {1, {2950, 700, 19300, 29300}, {700, 700, 17050, 29300}},
        {2, {2550, 300, 19700, 29700}, {300, 300, 17450, 29700}},
        {3, {5350, 2400, 17600, 27600}, {2400, 2400, 14650, 27600}},
        {4, {3650, 700, 19300, 29300}, {700, 700, 16350, 29300}},
        {5, {3450, 700, 19300, 29300}, {700, 700, 16550, 29300}},
        {6, {2950, 0, 20000, 30000}, {0, 0, 17050, 30000}},
        {7, {3150, 2400, 17600, 27600}, {2400, 2400, 16850, 27600}},
    };
    for (const FrameCase& c : cases) {
        auto doc = FrameDocument(0, c.frameStyle);
        for (int page = 1; page <= 2; ++page) {
            RECT r = {0, 0, 20000, 30000};
            doc->DrawPageFrame(nullptr, page, &r, nullptr, nullptr, false, true);
            const RECT& want = page == 1 ? c.left : c.right;
            EXPECT_EQ(r.left, want.left) << "frame " << c.frameStyle << " page " << page;
            EXPECT_EQ(r.top, want.top) << "frame " << c.frameStyle << " page " << page;
            EXPECT_EQ(r.right, want.right) << "frame " << c.frameStyle << " page " << page;
            EXPECT_EQ(r.bottom, want.bottom) << "frame " << c.frameStyle << " page " << page;
        }
    }
}

TEST_F(PageFrame, TheBandSideFollowsThePageAndTheStyle) {
    auto traditional = FrameDocument(0, 0);
    EXPECT_FALSE(traditional->BandAtRight(1));
    EXPECT_TRUE(traditional->BandAtRight(2));
    auto modern = FrameDocument(5, 0);
    EXPECT_TRUE(modern->BandAtRight(1));
    EXPECT_FALSE(modern->BandAtRight(2));
    // A modern page: band at the right on page 1; the generation column's 100 and the top band.
    m_settings.Set(layout::kModernNoTopBarTitle, false);
    auto doc = Document();
    doc->marginBandWidth = 3000;
    doc->topBandHeight = 1200;
    RECT r = {0, 0, 20000, 30000};
    doc->DrawPageFrame(nullptr, 1, &r, nullptr, nullptr, false, true);
    EXPECT_EQ(r.left, 800);
    EXPECT_EQ(r.top, 700 + 1200 + 100);
    EXPECT_EQ(r.right, 17050);
    EXPECT_EQ(r.bottom, 29300);
    // An item page gets the frame and the band only.
    RECT item = {0, 0, 20000, 30000};
    doc->DrawPageFrame(nullptr, 1, &item, nullptr, nullptr, true, true);
    EXPECT_EQ(item.left, 700);
    EXPECT_EQ(item.top, 700);
    EXPECT_EQ(item.right, 17000);
}

// Frame style 8 hands the page to the book-style frame.
class BookFrameProbe : public BookDocument {
public:
    using BookDocument::BookDocument;
    void DrawBookStyleFrame(BookEntry*, HDC, RECT* rect, int page, const wchar_t*, bool draw) override {
        ++calls;
        lastPage = page;
        lastDraw = draw;
        rect->top += 1234;
    }
    int calls = 0, lastPage = 0;
    bool lastDraw = true;
};

TEST_F(PageFrame, FrameStyleEightIsTheBookStyleFrame) {
    m_settings.Set(layout::kBorderStyle, 8);
    BookFrameProbe doc(BookSource::Read(m_db, L"tblShiBiao", m_settings), 2, false, false);
    RECT r = {0, 0, 20000, 30000};
    doc.DrawPageFrame(nullptr, 3, &r, nullptr, nullptr, false, true);
    EXPECT_EQ(doc.calls, 1);
    EXPECT_EQ(doc.lastPage, 3);
    EXPECT_FALSE(doc.lastDraw);
    EXPECT_EQ(r.top, 1234);
    EXPECT_EQ(r.left, 0);
}

// Counts the black pixels of a rectangle.
int BlackPixels(const testsupport::PixelCanvas& c, const RECT& r) {
    ::SetMapMode(c.Dc(), MM_TEXT);  // pixels are read in device units
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (c.At(x, y) == RGB(0, 0, 0)) ++n;
    return n;
}

// A canvas in the frames' units: one pixel for ten logical units.
void TenthScale(HDC dc) {
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, 10, 10, nullptr);
    ::SetViewportExtEx(dc, 1, 1, nullptr);
}

TEST_F(PageFrame, TheFretBorderOfAShortEdgeIsAStraightLine) {
    auto doc = FrameDocument(0, 3);
    testsupport::PixelCanvas canvas(400, 400, RGB(255, 255, 255));
    TenthScale(canvas.Dc());
    // The left edge of a frame 3000 high: 950 between the meander's ends, no motif fits.
    const RECT r = {0, 0, 3000, 3000};
    doc->DrawFretBorder(canvas.Dc(), &r, 0, false, false);
    // The innermost level (L + 1475) carries a straight line from T + 1025 to B - 1025.
    EXPECT_GT(BlackPixels(canvas, RECT{146, 105, 149, 196}), 80);
    // No motif: the outer meander level (L + 475) stays empty.
    EXPECT_EQ(BlackPixels(canvas, RECT{46, 105, 49, 196}), 0);

    // A long edge has motifs on all three levels.
    testsupport::PixelCanvas tall(400, 1200, RGB(255, 255, 255));
    TenthScale(tall.Dc());
    const RECT longEdge = {0, 0, 3000, 12000};
    doc->DrawFretBorder(tall.Dc(), &longEdge, 0, false, false);
    EXPECT_GT(BlackPixels(tall, RECT{46, 103, 49, 1097}), 0);
    EXPECT_GT(BlackPixels(tall, RECT{96, 103, 99, 1097}), 0);
}

TEST_F(PageFrame, DrawingWithoutGenerationBandsOrRoomIsSafe) {
    // No generations per table and a page smaller than its frame: nothing to divide by.
    for (int style = 0; style <= 7; ++style) {
        auto doc = FrameDocument(0, style);
        doc->generationsPerTable = 0;
        doc->CreateFrameFonts();
        testsupport::PixelCanvas canvas(60, 60, RGB(255, 255, 255));
        TenthScale(canvas.Dc());
        BookEntry entry;
        entry.lineageStart = 1;
        entry.page = 1;
        entry.lineageId = 1;
        entry.generation = 1;
        RECT r = {0, 0, 600, 600};
        doc->DrawPageFrame(&entry, 1, &r, canvas.Dc(), L"余庆录", false, false);
        doc->ReleaseFrameFonts();
        // The frame lines are there (style 6 without a fold band has none).
        if (style != 6) {
            EXPECT_GT(BlackPixels(canvas, RECT{0, 0, 60, 60}), 0) << "frame " << style;
        }
    }
}

TEST_F(PageFrame, FramePaddingAndLabelBoxes) {
    auto doc = FrameDocument(0, 0);
    const int padding[12] = {0, 50, 100, 310, 310, 400, 400, 50, 100, 310, 310, 0};
    for (int kind = 0; kind <= 11; ++kind) {
        m_settings.Set(layout::kGenerationBoxBorder, static_cast<std::uint8_t>(kind));
        EXPECT_EQ(doc->GetFramePadding(), padding[kind]) << "kind " << kind;
    }
    KFont* font = doc->CreateFontFromWord(L"宋体", fontword::Make(5), true);
    ASSERT_NE(font, nullptr);
    int size[2] = {0, 0};
    doc->MeasureText(font, L"第一世", 3, size);
    RECT column, other;
    doc->GetLabelBox(font, 5000, 6000, L"第一世", 3, false, true, &column, true);
    doc->GetLabelBox(font, 5000, 6000, L"第一世", 3, true, false, &other, false);
    EXPECT_EQ(column.right - column.left, size[0] + 400 + 400);
    EXPECT_EQ(column.bottom - column.top, size[1] + 1000 + 400);
    EXPECT_EQ(column.left, 5000 - 400);
    EXPECT_EQ(column.top, 6000);
    EXPECT_EQ(other.right - other.left, size[0] + 1000 + 400);
    EXPECT_EQ(other.bottom - other.top, size[1] + 400 + 400);
    EXPECT_EQ(other.left, 5000);
    EXPECT_EQ(other.top, 6000 - 400);
    // Empty titles.
    EXPECT_EQ(doc->DrawTitleColumn(nullptr, font, 0, 1000, 500, L"", 0, false, true), 0);
    EXPECT_EQ(doc->DrawTitleColumnUp(nullptr, font, 0, 1000, 7000, nullptr, 0, true), 7000);
    // Measured columns: one cell a character, a box 1400 taller.
    EXPECT_EQ(doc->DrawTitleColumn(nullptr, font, 0, 1000, 500, L"王氏宗谱", 4, false, true),
              500 + 4 * font->cellHeight);
    EXPECT_EQ(doc->DrawTitleColumnUp(nullptr, font, 0, 1000, 9000, L"王氏宗谱", 4, true),
              9000 - 4 * font->cellHeight - 1400);
    doc->DeleteFont(font);
}

TEST_F(PageFrame, FramedLabelFiguresOfEveryKind) {
    // The label 第一世 in the box (1000, 1000)-(9000, 5000), ten units a pixel:
    // the box edge at pixel 100, 160 inside it pixel 116.
    struct Case {
        int kind;
        int edge;     // pen width of the figure on the box edge (0: none)
        bool inner;   // ink 160 inside the edge: an inner figure or the black filling
        bool filled;  // black inside, the text white
        bool square;  // the corner itself inked (rectangles; rounded corners stay white)
    };
    const Case cases[] = {
        {0, 0, false, false, false}, {1, 50, false, false, true},   {2, 100, false, false, true},
        {3, 50, true, false, true},  {4, 100, true, false, true},   {5, 50, true, true, false},
        {6, 100, true, true, false}, {7, 50, false, false, false},  {8, 100, false, false, false},
        {9, 50, true, false, false}, {10, 100, true, false, false}, {11, 0, false, false, false},
    };
    auto doc = FrameDocument(0, 0);
    KFont* font = doc->CreateFontFromWord(L"宋体", fontword::Make(5), false);
    ASSERT_NE(font, nullptr);
    const RECT box = {1000, 1000, 9000, 5000};
    for (const Case& c : cases) {
        m_settings.Set(layout::kGenerationBoxBorder, static_cast<std::uint8_t>(c.kind));
        testsupport::PixelCanvas canvas(1000, 600, RGB(255, 255, 255));
        ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
        ::SetWindowExtEx(canvas.Dc(), 10, 10, nullptr);
        ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
        doc->DrawFramedLabel(canvas.Dc(), font, 1000, 1000, L"第一世", 3, false, &box);
        ::SetMapMode(canvas.Dc(), MM_TEXT);
        auto black = [&](int x, int y) { return canvas.At(x, y) == RGB(0, 0, 0); };
        // The edge's line is centred on the box edge: half its width lies outside.
        int outside = 0;
        for (int y = 90; y < 100; ++y) outside += black(500, y) ? 1 : 0;
        EXPECT_NEAR(outside, c.edge / 20, 1) << "kind " << c.kind;
        EXPECT_EQ(black(500, 116), c.inner) << "kind " << c.kind;
        EXPECT_EQ(black(140, 300), c.filled) << "kind " << c.kind;
        EXPECT_EQ(black(100, 100), c.square) << "kind " << c.kind;
        // The text stands centred in the box, black, or white on the filling;
        // without a frame (kind 0) it is drawn from the label's top-left, where
        // the other kinds have their frame's corner (kind 11: nothing).
        const RECT middle = {400, 250, 600, 350};
        const RECT corner = {100, 100, 300, 200};
        EXPECT_EQ(canvas.Has(middle, c.filled ? RGB(255, 255, 255) : RGB(0, 0, 0)), c.kind != 0) << "kind " << c.kind;
        EXPECT_EQ(canvas.Has(corner, RGB(0, 0, 0)), c.kind == 0 || c.edge != 0) << "kind " << c.kind;
    }
    doc->DeleteFont(font);
}

TEST(ChineseNumberPadding, FixedLengthFillsWithCircles) {
    LayoutSettings s;
    struct Case {
        bool on;
        int max;
        const wchar_t* in;
        const wchar_t* out;
        int length;
    };
    const Case cases[] = {
        {false, 350, L"五", L"五", 1},
        {true, 350, L"五", L"○○五", 3},
        {true, 1000, L"十二", L"○○十二", 4},
        {true, 99, L"九十九", L"九十九", 2},
        {true, 100000000, L"一", L"○○○○○○○○一", 9},
        {true, 9, L"三", L"三", 1},
    };
    for (const Case& c : cases) {
        s.Set(layout::kFixedPageNumberLength, c.on);
        wchar_t buffer[16] = {};
        std::wcscpy(buffer, c.in);
        const int n = PadChineseNumber(s, buffer, c.max, static_cast<int>(std::wcslen(c.in)));
        EXPECT_EQ(n, c.length) << c.max;
        if (c.length >= static_cast<int>(std::wcslen(c.in))) {
            EXPECT_EQ(std::wstring(buffer), c.out) << c.max;
        }
    }
}

TEST(GenerationLabels, CasesOfTheLabel) {
    LayoutSettings s;
    s.Set(layout::kSecondGenerationPrefixText, L"辅");
    s.Set(layout::kGenerationWordChar, static_cast<std::uint16_t>(L'辈'));
    const GenerationLabelSource source{&s, 1, L"德仁\u3000礼"};
    struct Case {
        int from, start;
        bool only, reverse, noDi;
        int g;
        bool chinese;
        int place;
        bool shi, zibei, term;
        const wchar_t* prefix;
        const wchar_t* suffix;
        const wchar_t* label;
    };
    const Case cases[] = {
        {0, 0, false, false, false, 1, true, 1, true, false, false, nullptr, nullptr, L"第一世"},
        {0, 0, false, false, false, 10, true, 1, true, false, false, nullptr, nullptr, L"第十世"},
        {0, 0, false, false, false, 11, true, 1, true, false, false, nullptr, nullptr, L"十一世"},
        {0, 0, false, false, false, 21, true, 1, true, false, false, nullptr, nullptr, L"廿一世"},
        {0, 0, false, false, false, 32, true, 1, false, false, false, nullptr, nullptr, L"三二世"},
        {0, 0, false, false, false, 32, true, 1, true, false, false, nullptr, nullptr, L"三十二世"},
        {0, 0, false, false, false, 105, true, 1, true, false, false, nullptr, nullptr, L"一○五世"},
        {0, 0, false, false, false, 11, false, 1, true, false, false, nullptr, nullptr, L"第11世"},
        {0, 0, false, false, true, 11, false, 1, true, false, false, nullptr, nullptr, L"11世"},
        {0, 0, false, false, true, 5, true, 1, true, false, false, nullptr, nullptr, L"五世"},
        // Double numbering from generation 2 (the founder's next), only the secondary number.
        {2, 1, true, false, false, 1, true, 1, true, false, false, nullptr, nullptr, L"始祖"},
        {2, 1, true, false, false, 3, true, 1, true, false, false, nullptr, nullptr, L"第二世"},
        // Counted backwards before generation 5.
        {5, 1, true, true, false, 4, true, 1, true, false, false, nullptr, nullptr, L"始祖"},
        {5, 1, true, true, false, 3, true, 1, true, false, false, nullptr, nullptr, L"前一世"},
        {5, 1, true, true, false, 2, false, 1, true, false, false, nullptr, nullptr, L"前2世"},
        // Both numbers: the alternate inside or at the end.
        {3, 1, false, false, false, 4, true, 1, true, false, false, nullptr, nullptr, L"第四(辅2)世"},
        {3, 1, false, false, false, 4, true, 2, true, false, false, nullptr, nullptr, L"第四世【辅2】"},
        // The generation's character of the poem.
        {0, 0, false, false, false, 1, true, 1, true, true, false, nullptr, nullptr, L"第一世 德"},
        {0, 0, false, false, false, 2, true, 1, true, true, true, nullptr, nullptr, L"第二世 仁字辈"},
        {0, 0, false, false, false, 3, true, 1, true, true, true, nullptr, nullptr, L"第三世"},
        {0, 0, false, false, false, 9, true, 1, true, true, true, nullptr, nullptr, L"第九世"},
        {0, 0, false, false, false, 2, true, 1, true, false, false, L"永", L"房", L"永第二世房"},
    };
    for (const Case& c : cases) {
        s.Set(layout::kDoubleGenerationFrom, static_cast<std::uint16_t>(c.from));
        s.Set(layout::kSecondGenerationStart, static_cast<std::uint16_t>(c.start));
        s.Set(layout::kSecondGenerationOnly, c.only);
        s.Set(layout::kReverseGenerationBeforeSecond, c.reverse);
        s.Set(layout::kNoDiBeforeGeneration, c.noDi);
        KString out;
        FormatGenerationLabel(&out, source, c.g, c.chinese, c.place, c.shi, c.zibei, c.term, c.prefix, c.suffix);
        EXPECT_EQ(Wide(out), c.label) << "generation " << c.g << " from " << c.from;
    }
    // Without a 字辈 word: the character in brackets.
    s.Set(layout::kDoubleGenerationFrom, 0);
    s.Set(layout::kGenerationWordChar, 0);
    KString out;
    FormatGenerationLabel(&out, source, 2, true, 1, true, true, true, nullptr, nullptr);
    EXPECT_EQ(Wide(out), L"第二世（仁）");
}

TEST_F(PageFrame, RightToLeftTextShowsBracketsMirrored) {
    auto doc = FrameDocument(0, 0);
    KFont* font = doc->CreateFontFromWord(L"宋体", fontword::WithExplicitSize(fontword::Make(0), 80), false);
    ASSERT_NE(font, nullptr);
    // Drawn right to left from x = 2500: 《 (as 》) at 2500, 谱 left of it, 》 (as 《) leftmost.
    testsupport::PixelCanvas mirrored(400, 120, RGB(255, 255, 255));
    TenthScale(mirrored.Dc());
    HGDIOBJ old = doc->SelectFont(mirrored.Dc(), font);
    const int end = doc->DrawTextRightToLeft(mirrored.Dc(), 2500, 100, L"《谱》");
    doc->RestoreObject(mirrored.Dc(), old);
    const int width = doc->GetTextWidth(font, L"《", 1);
    EXPECT_EQ(end, 2500 - doc->GetTextWidth(font, L"《谱》", 3));
    // The same picture as 《谱》 drawn from left to right, its last character at 2500.
    testsupport::PixelCanvas plain(400, 120, RGB(255, 255, 255));
    TenthScale(plain.Dc());
    old = doc->SelectFont(plain.Dc(), font);
    doc->TextOut(plain.Dc(), end + width, 100, L"《谱》", 3, nullptr);
    doc->RestoreObject(plain.Dc(), old);
    // The left-to-right text in the right order would differ: 》谱《.
    testsupport::PixelCanvas reversed(400, 120, RGB(255, 255, 255));
    TenthScale(reversed.Dc());
    old = doc->SelectFont(reversed.Dc(), font);
    doc->TextOut(reversed.Dc(), end + width, 100, L"》谱《", 3, nullptr);
    doc->RestoreObject(reversed.Dc(), old);
    ::SetMapMode(mirrored.Dc(), MM_TEXT);
    ::SetMapMode(plain.Dc(), MM_TEXT);
    ::SetMapMode(reversed.Dc(), MM_TEXT);
    int differing = 0, inked = 0, differingReversed = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x) {
            differing += mirrored.At(x, y) != plain.At(x, y);
            differingReversed += mirrored.At(x, y) != reversed.At(x, y);
            inked += plain.At(x, y) != RGB(255, 255, 255);
        }
    EXPECT_GT(inked, 50);
    EXPECT_LT(differing, inked / 20);
    EXPECT_GT(differingReversed, inked / 4);
    // An empty text leaves x (or y) where it was.
    EXPECT_EQ(doc->DrawTextRightToLeft(mirrored.Dc(), 123, 10, L""), 123);
    EXPECT_EQ(doc->DrawVerticalText(mirrored.Dc(), 10, 77, L"", 0), 77);
    doc->DeleteFont(font);
}

}  // namespace
