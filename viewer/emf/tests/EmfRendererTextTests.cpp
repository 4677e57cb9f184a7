// Text as it comes out in pixels: where the glyphs stand for each alignment,
// turned, mirrored and widened text, clipping, backgrounds, decorations, the
// current position, and glyph outlines inside a path.
#include <gtest/gtest.h>

#include <string>

#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

// Records text with GDI into a page, plays the page with Render onto a white canvas and measures
// the box of coloured pixels that comes out. Expected places come from a second rendering or from
// GDI's own metrics for the same font, so the tests do not depend on fixed glyph sizes. The
// helpers build on each other: SongFont feeds TextPage, WordAt makes the standard page, and InkOf
// renders and measures it. The limits written with 32 belong to TextPage's default font height and
// have to change with it.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// The smallest rectangle holding every pixel near the colour; empty when none.
RECT InkBox(const testsupport::PixelCanvas& canvas, COLORREF colour, const RECT* within = nullptr) {
    const RECT all = {0, 0, canvas.Width(), canvas.Height()};
    const RECT& r = within ? *within : all;
    // Starts inside out, so the first matching pixel sets all four sides. Right and bottom are
    // stored one past the pixel: a single hit at (5, 7) gives {5, 7, 6, 8}.
    RECT box = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Near(canvas.At(x, y), colour, 96)) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    // A hit sets left and right together, so left is still beyond right only when nothing matched.
    // The zero rectangle then returned is one that Empty accepts.
    if (box.left > box.right) return RECT{0, 0, 0, 0};
    return box;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A 宋体 font of the height (pixels), escapement in tenths of a degree.
HFONT SongFont(int height, int escapement = 0, bool underline = false) {
    // The negative height asks for the character height rather than the cell height. Escapement
    // and orientation are equal so that the glyphs turn with their line. The caller owns the font
    // and has to delete it.
    return CreateFontW(-height, 0, escapement, escapement, FW_NORMAL, 0, underline, 0, GB2312_CHARSET, 0, 0,
                       NONANTIALIASED_QUALITY, 0, L"宋体");
}

// A page of one text drawn by GDI in black on a transparent background.
Bytes TextPage(int width, int height, const std::function<void(HDC)>& draw, int fontHeight = 32, int escapement = 0,
               bool underline = false) {
    return RecordPage(width, height, [&](HDC dc) {
        HFONT font = SongFont(fontHeight, escapement, underline);
        HGDIOBJ old = SelectObject(dc, font);
        // These defaults are set before draw runs, so a test can override the background mode, the
        // colour or the alignment in its own lambda.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kBlack);
        draw(dc);
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

// Distance from the top of the character cell to the baseline, as GDI measures it for the font the
// pages use. A memory DC is enough, since nothing is drawn.
int AscentOf(int fontHeight) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = SongFont(fontHeight);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return tm.tmAscent;
}

TEST(Text, AFontFarTallerThanAnyPageDrawsNoGlyphsAndThePageGoesOn) {
    // A damaged font record: glyphs 30,000 pixels high are left out (the
    // system's GDI+ would build each as a bitmap of that size); the records
    // after it still draw.
    const Bytes page = TextPage(
        100, 100,
        [](HDC dc) {
            TextOutW(dc, 10, 10, L"宗谱", 2);
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 60, 60, 91, 91);
        },
        30000);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(75, 75), kBlack));
    // The text starts at (10, 10), so this point lies within the area its glyphs would cover.
    EXPECT_TRUE(Near(canvas.At(30, 30), kWhite));
}

TEST(Text, AFontFarTallerThanAnyPageInAPathDoesNotStopThePage) {
    const Bytes page = TextPage(
        100, 100,
        [](HDC dc) {
            // The text goes into a path here, so the renderer has to deal with glyph outlines
            // instead of drawn glyphs. Only the later rectangle is checked; what the path fills is
            // left open.
            BeginPath(dc);
            TextOutW(dc, 10, 10, L"宗谱", 2);
            EndPath(dc);
            FillPath(dc);
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 60, 60, 91, 91);
        },
        30000);
    testsupport::PixelCanvas canvas(100, 100, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_TRUE(Near(canvas.At(75, 75), kBlack));
}

// The ink of a text page rendered by the renderer.
RECT InkOf(const Bytes& page, int width = 200, int height = 200, COLORREF colour = kBlack) {
    testsupport::PixelCanvas canvas(width, height, kWhite);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failure the box is still measured and returned.
    EXPECT_EQ(Render(page, canvas), kEmfPageDrawn);
    return InkBox(canvas, colour);
}

// The first text record's horizontal and vertical scales set to the values
// (GDI records 1, 1 on this device; a page from another device has others).
Bytes WithTextScales(Bytes page, float xScale, float yScale) {
    // The header's own size is the offset of the first record after it. The page is taken by
    // value, so the caller's copy keeps its scales and can be rendered for comparison.
    size_t at = reinterpret_cast<const ENHMETAHEADER*>(page.data())->nSize;
    // The 8 bytes are the type and size that begin each record; both must lie inside the page
    // before they are read.
    while (at + 8 <= page.size()) {
        auto* emr = reinterpret_cast<EMR*>(page.data() + at);
        if (emr->iType == EMR_EXTTEXTOUTW) {
            auto* text = reinterpret_cast<EMREXTTEXTOUTW*>(emr);
            text->exScale = xScale, text->eyScale = yScale;
            break;
        }
        // A record of size zero would keep the walk at the same offset for ever. A page without a
        // text record comes back unchanged.
        if (emr->nSize == 0) break;
        at += emr->nSize;
    }
    return page;
}

// The calls pass the length 3 as a number, and the current position test spells the word in two
// parts, so a change here has to be made there too.
const wchar_t kWord[] = L"王田王";

// The sum of the advances, not the width of the ink: right alignment, the background box and the
// underline are all measured against it.
int WordWidth(int fontHeight = 32) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = SongFont(fontHeight);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, kWord, 3, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size.cx;
}

Bytes WordAt(int x, int y, UINT align) {
    return TextPage(200, 200, [=](HDC dc) {
        SetTextAlign(dc, align);
        TextOutW(dc, x, y, kWord, 3);
    });
}

TEST(Text, BaselineAndTopAlignmentsDifferByTheAscent) {
    const RECT baseline = InkOf(WordAt(10, 100, TA_BASELINE | TA_LEFT));
    const RECT top = InkOf(WordAt(10, 100, TA_TOP | TA_LEFT));
    ASSERT_FALSE(Empty(baseline));
    ASSERT_FALSE(Empty(top));
    // Both pages name y = 100, once as the baseline and once as the top of the cell, so the same
    // glyphs stand one ascent lower in the second. Top and bottom edges must move alike.
    EXPECT_NEAR(top.bottom - baseline.bottom, AscentOf(32), 2);
    EXPECT_NEAR(top.top - baseline.top, AscentOf(32), 2);
    // The glyphs stand on the baseline (a Song face reaches a little below it).
    EXPECT_LE(baseline.bottom, 100 + 32 / 5);
    EXPECT_GE(baseline.bottom, 100 - 32 / 5);
    EXPECT_GE(top.top, 100);
}

TEST(Text, RightAlignmentEndsTheLastAdvanceAtTheReference) {
    const int w = WordWidth();
    // Both calls describe the same place: with a width of 96, left-aligned text from 54 ends its
    // last advance at 150.
    const RECT left = InkOf(WordAt(150 - w, 60, TA_BASELINE | TA_LEFT));
    const RECT right = InkOf(WordAt(150, 60, TA_BASELINE | TA_RIGHT));
    ASSERT_FALSE(Empty(right));
    EXPECT_NEAR(right.left, left.left, 1);
    EXPECT_NEAR(right.right, left.right, 1);
    EXPECT_LE(right.right, 150);
}

TEST(Text, AnEscapementOf900TurnsTheTextCounterClockwise) {
    const Bytes page = TextPage(
        200, 200,
        [](HDC dc) {
            SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            TextOutW(dc, 100, 150, kWord, 3);
        },
        32, 900);
    // 900 tenths are 90 degrees. The word is three characters long and one high, so its turned box
    // should be about three times as tall as wide; the check asks for more than twice.
    const RECT ink = InkOf(page);
    ASSERT_FALSE(Empty(ink));
    // The text runs up from the reference point, its tops to the left.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    EXPECT_LE(ink.bottom, 150 + 2);
    EXPECT_GE(ink.top, 150 - WordWidth() - 2);
    EXPECT_LT(ink.left, 100 - 32 / 2);
    EXPECT_LE(ink.right, 100 + 32 / 4);
}

TEST(Text, ANegativeHorizontalScaleMirrorsAboutTheLeftEdge) {
    // exScale -1, eyScale 1 with TA_LEFT: mirrored about x = 100.
    const Bytes plain = WordAt(100, 100, TA_BASELINE | TA_LEFT);
    const RECT normal = InkOf(plain);
    const RECT mirrored = InkOf(WithTextScales(plain, -1, 1));
    ASSERT_FALSE(Empty(mirrored));
    EXPECT_NEAR(mirrored.right - mirrored.left, normal.right - normal.left, 3);
    EXPECT_NEAR(mirrored.bottom - mirrored.top, normal.bottom - normal.top, 2);
    // Mirroring about 100 turns the left gap into the right one: ink that began at 102 now ends at
    // 98.
    EXPECT_NEAR(mirrored.right, 100 - (normal.left - 100), 2);
    EXPECT_LE(mirrored.right, 101);
}

TEST(Text, AClippedTextShowsOnlyItsRectangleAndLaterTextIsNotClipped) {
    const int w = WordWidth();
    const Bytes page = TextPage(200, 200, [&](HDC dc) {
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        const RECT half = {10, 10, 10 + w / 2, 60};
        ExtTextOutW(dc, 10, 10, ETO_CLIPPED, &half, kWord, 3, nullptr);
        TextOutW(dc, 10, 100, kWord, 3);
    });
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // The two texts are measured in separate bands, split at y = 90 between the clipped one at 10
    // and the free one at 100.
    const RECT upper = {0, 0, 200, 90}, lower = {0, 90, 200, 200};
    const RECT clipped = InkBox(canvas, kBlack, &upper), whole = InkBox(canvas, kBlack, &lower);
    ASSERT_FALSE(Empty(clipped));
    ASSERT_FALSE(Empty(whole));
    EXPECT_LE(clipped.right, 10 + w / 2);
    // The second text has to pass the old clip edge clearly, by more than 10 pixels, which it
    // could not do if the clip were still in force.
    EXPECT_GT(whole.right, 10 + w / 2 + 10);
}

TEST(Text, AnOpaqueBackgroundFillsTheTextBoxBehindTheGlyphs) {
    const Bytes page = TextPage(200, 200, [](HDC dc) {
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kGreen);
        TextOutW(dc, 20, 20, kWord, 3);
    });
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    const RECT green = InkBox(canvas, kGreen);
    EXPECT_NEAR(green.left, 20, 1);
    EXPECT_NEAR(green.top, 20, 1);
    // The box is as wide as the advances, so it can reach beyond the ink of the last glyph.
    EXPECT_NEAR(green.right, 20 + WordWidth(), 2);
    EXPECT_TRUE(Near(canvas.At(21, 21), kGreen));
    EXPECT_FALSE(Empty(InkBox(canvas, kBlack))) << "the glyphs over it";
}

TEST(Text, AnUnderlinedFontDrawsOneLineUnderTheWholeWidth) {
    const int w = WordWidth();
    const Bytes page = TextPage(
        200, 200,
        [](HDC dc) {
            SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            SetTextColor(dc, kRed);
            TextOutW(dc, 20, 100, kWord, 3);
        },
        32, 0, true);
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // A row below the baseline red from one end of the text to the other.
    bool line = false;
    // The line's exact row is left open: one full row among the ten from 100 to 109 is enough. Two
    // pixels at either end are not tested.
    for (int y = 100; y < 100 + 32 / 3 && !line; ++y) {
        bool whole = true;
        for (int x = 22; x < 20 + w - 2 && whole; ++x) whole = Near(canvas.At(x, y), kRed, 96);
        line = whole;
    }
    EXPECT_TRUE(line);
    EXPECT_TRUE(Near(canvas.At(20 + w + 4, 103), kWhite)) << "no further than the text";
}

TEST(Text, UpdatingTheCurrentPositionContinuesWhereTheLastTextEnded) {
    const Bytes twoRecords = TextPage(200, 200, [](HDC dc) {
        SetTextAlign(dc, TA_UPDATECP | TA_TOP | TA_LEFT);
        // With TA_UPDATECP the coordinates given to TextOutW are ignored and the text starts at
        // the current position. If the first record did not move it, the second would start at 10
        // again and the ink would end one character short.
        MoveToEx(dc, 10, 40, nullptr);
        TextOutW(dc, 0, 0, L"王", 1);
        TextOutW(dc, 0, 0, L"田王", 2);
    });
    const RECT continued = InkOf(twoRecords), once = InkOf(WordAt(10, 40, TA_TOP | TA_LEFT));
    ASSERT_FALSE(Empty(continued));
    EXPECT_NEAR(continued.left, once.left, 1);
    EXPECT_NEAR(continued.right, once.right, 2);
    EXPECT_NEAR(continued.top, once.top, 1);
    EXPECT_NEAR(continued.bottom, once.bottom, 1);
}

TEST(Text, InsideAPathTheGlyphOutlinesAreFilledWithThePath) {
    const Bytes page = TextPage(200, 200, [](HDC dc) {
        // Blue is the brush and black the text colour, so the colour of the ink tells whether the
        // path was filled or the text was drawn directly.
        HBRUSH blue = CreateSolidBrush(kBlue);
        SelectObject(dc, blue);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        BeginPath(dc);
        TextOutW(dc, 20, 100, kWord, 3);
        EndPath(dc);
        FillPath(dc);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(blue);
    });
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    const RECT filled = InkBox(canvas, kBlue), drawn = InkOf(WordAt(20, 100, TA_BASELINE | TA_LEFT));
    EXPECT_TRUE(Empty(InkBox(canvas, kBlack))) << "the text itself draws nothing";
    ASSERT_FALSE(Empty(filled));
    // Filled outlines and drawn glyphs need not match to the pixel, hence the 3 on each side.
    EXPECT_NEAR(filled.left, drawn.left, 3);
    EXPECT_NEAR(filled.right, drawn.right, 3);
    EXPECT_NEAR(filled.top, drawn.top, 3);
    EXPECT_NEAR(filled.bottom, drawn.bottom, 3);
}

}  // namespace

namespace {

TEST(Text, ATallerThanWideScaleDrawsTheTextTwiceAsWideFromTheReference) {
    // exScale 1, eyScale 2: the glyphs widened by 2 about x = 20. Wine's GDI+
    // draws driver strings through the world transform, which carries it.
    const Bytes plain = WordAt(20, 100, TA_BASELINE | TA_LEFT);
    const RECT normal = InkOf(plain);
    // In the three tests that set scales, the expected width factor equals eyScale / exScale: 1 /
    // -1 mirrors, 2 / 1 doubles and 0 / 1 leaves nothing.
    const RECT wide = InkOf(WithTextScales(plain, 1, 2));
    ASSERT_FALSE(Empty(normal));
    ASSERT_FALSE(Empty(wide));
    // Anti-aliased edges come out a pixel or two either way at twice the size.
    EXPECT_NEAR(wide.right - wide.left, 2 * (normal.right - normal.left), 8);
    // The gap between reference and ink is widened as well: ink starting at 22 starts at 24 when
    // doubled about 20.
    EXPECT_NEAR(wide.left - 20, 2 * (normal.left - 20), 2) << "the reference x stays in place";
    EXPECT_NEAR(wide.bottom - wide.top, normal.bottom - normal.top, 2) << "no taller";
}

TEST(Text, ATextSqueezedToNothingDrawsNothing) {
    // eyScale 0: no width is left; neither glyphs nor an opaque background.
    const Bytes page = TextPage(200, 200, [](HDC dc) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kRed);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        TextOutW(dc, 20, 100, kWord, 3);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 20, 160, kWord, 3);
    });
    // Only the first text record gets the zero scale. The second keeps its own and shows that the
    // page goes on.
    Bytes squeezed = WithTextScales(page, 1, 0);
    testsupport::PixelCanvas canvas(200, 200, kWhite);
    ASSERT_EQ(Render(squeezed, canvas), kEmfPageDrawn);
    const RECT above = {0, 0, 200, 120}, below = {0, 120, 200, 200};
    EXPECT_TRUE(Empty(InkBox(canvas, kBlack, &above)));
    EXPECT_TRUE(Empty(InkBox(canvas, kRed, &above)));
    EXPECT_FALSE(Empty(InkBox(canvas, kBlack, &below))) << "the next text draws";
}

}  // namespace
