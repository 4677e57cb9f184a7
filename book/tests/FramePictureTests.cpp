// The frames drawn for real: fish tails, the fret border and the title
// columns of the margin band, on pages of the traditional styles, saved as a
// PNG picture for a person to look at and checked where the figures must ink.
#include "book/tests/BookFixture.h"

#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One pixel for twenty logical units: a page of 20000 x 30000 is 1000 x 1500.
constexpr int kScale = 20;

class FramePictures : public BookGenealogy {
protected:
    static int Ink(const testsupport::PixelCanvas& c, int left, int top, int right, int bottom) {
        ::SetMapMode(c.Dc(), MM_TEXT);  // pixels are read in device units
        ::SetWindowOrgEx(c.Dc(), 0, 0, nullptr);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (c.At(x, y) != RGB(255, 255, 255)) ++n;
        return n;
    }
    static void Save(const testsupport::PixelCanvas& c, const wchar_t* name) {
        ASSERT_TRUE(testsupport::SaveDcPicture(c.Dc(), c.Width(), c.Height(), name));
    }
};

TEST_F(FramePictures, FramesWithFishTailsFretsAndTitleColumns) {
    m_settings.Set(layout::kFoldUpperMainTitleText, L"王氏宗谱");
    m_settings.Set(layout::kFoldLowerMainTitleText, L"三槐堂");
    m_settings.Set(layout::kUpperMainTitleInverse, true);
    m_settings.Set(layout::kFatherRelationPlace, 1);
    SetFrameFonts();
    const FontSpec title{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 160)};
    m_settings.Set(layout::kFoldUpperMainTitleFont, title);
    m_settings.Set(layout::kFoldLowerMainTitleFont, title);
    m_settings.Set(layout::kPageNumberFont, title);
    m_settings.Set(layout::kMarginTitleFont, title);
    // Three pages side by side: style 0 (thin traditional frame, fish tails), 3 (fret border), 7 (open fret).
    const int frames[3] = {0, 3, 7};
    testsupport::PixelCanvas canvas(3 * 1000 + 40, 1500, RGB(255, 255, 255));
    ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
    ::SetWindowExtEx(canvas.Dc(), kScale, kScale, nullptr);
    ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
    for (int i = 0; i < 3; ++i) {
        m_settings.Set(layout::kBorderStyle, frames[i]);
        auto doc = Document();
        doc->marginBandWidth = 3000;
        doc->pageCount = 12;
        doc->CreateFrameFonts();
        const int offset = i * (1000 + 20) * kScale;
        ::SetWindowOrgEx(canvas.Dc(), -offset, 0, nullptr);
        RECT r = {0, 0, 20000, 30000};
        doc->DrawPageFrame(nullptr, 1, &r, canvas.Dc(), nullptr, true, false);
        doc->ReleaseFrameFonts();
    }
    ::SetMapMode(canvas.Dc(), MM_TEXT);
    ::SetWindowOrgEx(canvas.Dc(), 0, 0, nullptr);
    Save(canvas, L"book-frames.png");

    // Style 0, band at the left (0-3000): the thick top rule at y 250, the band's title column
    // from 280 down, the top fish tail's black polygon; the page number in the middle area.
    EXPECT_GT(Ink(canvas, 100, 11, 900, 14), 1000);   // rule y = 250 (pixel 12)
    EXPECT_GT(Ink(canvas, 20, 16, 130, 120), 200);    // the inverse title box
    EXPECT_GT(Ink(canvas, 20, 300, 130, 1400), 300);  // fish tails, bottom title, page number
    // Style 3: the fret's meander on its three levels along the left edge (x 475, 975, 1475 of the
    // frame at 3000: pixels 173, 198, 223 of the second page).
    const int second = 1020;
    EXPECT_GT(Ink(canvas, second + 170, 100, second + 176, 1400), 100);
    EXPECT_GT(Ink(canvas, second + 220, 100, second + 226, 1400), 100);
    // Style 7: the open fret runs along the top edge into the band.
    const int third = 2040;
    EXPECT_GT(Ink(canvas, third + 200, 20, third + 900, 26), 100);
}

}  // namespace
