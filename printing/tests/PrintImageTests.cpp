// Pictures of printed pages: where each kind is kept between pages, resizing
// once (and keeping the old bytes when the encoder refuses), drawing from
// memory or from the parked bytes, and the rules and frames of the pages.
#include "printing/PageLines.h"
#include "printing/PrintImage.h"

#include "framework/KBuffer.h"
#include "printing/tests/PictureFixtures.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sides differ, so swapping width and height would fail the size checks.
constexpr int kW = 40, kH = 30;

// Takes the 24-bit BMP through KDib to get a JPEG. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::string Jpeg() {
    const std::string bmp = fixtures::MakeBmp(kW, kH, 24, false);
    KDib dib;
    EXPECT_TRUE(dib.LoadFromMemory(bmp.data(), static_cast<int>(bmp.size())));
    KBuffer out;
    EXPECT_TRUE(dib.SaveJpeg(out, 90));
    return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetLength()));
}

std::string Fixture(const char* kind) {
    const std::string k = kind;
    if (k == "png") return fixtures::MakePngWithAlpha(kW, kH);
    if (k == "jpeg") return Jpeg();
    if (k == "bmp8") return fixtures::MakeBmp(kW, kH, 8, false);
    // Any other kind ends here, and "bmp" relies on that.
    return fixtures::MakeBmp(kW, kH, 24, false);
}

// The caller must release the result with FreePrintImage. Tests pass temporary strings and use the
// picture afterwards, so it may not depend on these bytes staying alive.
PrintImage* Create(const std::string& bytes, bool keepAsFile) {
    return CreatePrintImage(bytes.data(), static_cast<int>(bytes.size()), keepAsFile);
}

// Mostly red or mostly blue (JPEG shifts colours a little; a PNG's alpha
// darkens them over the black canvas).
bool Reddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 80 && GetRValue(c) > GetBValue(c) + 80; }
// The margin of 80 leaves room for the PNG: at a quarter of the width, x = 10, its alpha is 255 -
// 2550 / 39 = 190, so a full colour over black still reaches about 190.
bool Bluish(COLORREF c) { return GetBValue(c) > GetRValue(c) + 80 && GetBValue(c) > GetGValue(c) + 80; }

struct KeepCase {
    const char* name;
    const char* kind;
    bool keepAsFile;
    bool parked;  // the compressed bytes are kept, the pixels dropped
    // Describes the source file, not the parked bytes: a parked PNG has 0.
    int isJpeg;
};

class Keeping : public ::testing::TestWithParam<KeepCase> {};

}  // namespace

TEST_P(Keeping, HoldsEitherTheBytesOrThePixels) {
    const KeepCase& c = GetParam();
    const std::string bytes = Fixture(c.kind);
    // From here the picture must be in one place only: either parked holds the file's bytes and
    // the decoded picture has width 0, or parked is empty.
    PrintImage* image = Create(bytes, c.keepAsFile);
    ASSERT_NE(image, nullptr);
    int size[2] = {};
    ASSERT_TRUE(GetPrintImageSize(image, size));
    EXPECT_EQ(size[0], kW);
    EXPECT_EQ(size[1], kH);
    EXPECT_EQ(image->isJpeg, c.isJpeg);
    EXPECT_EQ(!image->parked.empty(), c.parked);
    EXPECT_EQ(image->picture.GetWidth() == 0, c.parked) << "exactly one of them holds the picture";
    if (c.parked) {
        EXPECT_EQ(std::string(image->parked.begin(), image->parked.end()), bytes) << "parked unchanged";
    }
    // Drawn the same from either: the pattern's quadrants.
    testsupport::PixelCanvas canvas(2 * kW, 2 * kH, RGB(0, 0, 0));
    // Drawn at twice the size, each quadrant covers 40 x 30 pixels, so (20, 15) is the middle of
    // the red one and (20, 45) the middle of the blue one.
    EXPECT_TRUE(DrawPrintImage(canvas.Dc(), 0, 0, 2 * kW, 2 * kH, image));
    EXPECT_TRUE(Reddish(canvas.At(kW / 2, kH / 2))) << std::hex << canvas.At(kW / 2, kH / 2);
    EXPECT_TRUE(Bluish(canvas.At(kW / 2, 3 * kH / 2))) << std::hex << canvas.At(kW / 2, 3 * kH / 2);
    EXPECT_TRUE(FreePrintImage(image));
}

// keepAsFile decides for the PNG; a JPEG is parked with either value of the flag.
INSTANTIATE_TEST_SUITE_P(Table, Keeping,
                         ::testing::Values(KeepCase{"pngInMemory", "png", false, false, 0},
                                           KeepCase{"pngParked", "png", true, true, 0},
                                           KeepCase{"bmpInMemory", "bmp", false, false, 0},
                                           KeepCase{"jpegAlwaysParked", "jpeg", false, true, 1},
                                           KeepCase{"jpegParked", "jpeg", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintImages, NoDataOrUndecodableDataGivesNoPicture) {
    EXPECT_EQ(CreatePrintImage(nullptr, 10, false), nullptr);
    const char junk[] = "not a picture at all, just text";
    // Asking to keep the file does not help: data that cannot be decoded is refused instead of
    // being parked.
    EXPECT_EQ(CreatePrintImage(junk, sizeof junk, true), nullptr);
    EXPECT_FALSE(DrawPrintImage(nullptr, 0, 0, 1, 1, nullptr));
    int size[2] = {};
    EXPECT_FALSE(GetPrintImageSize(nullptr, size));
}

TEST(PrintImages, ResizingAParkedPictureLeavesAJpegOnce) {
    PrintImage* image = Create(Fixture("png"), true);
    ASSERT_NE(image, nullptr);
    // The parked bytes are replaced by a JPEG of 20 x 15 pixels, which the test decodes again to
    // check.
    ResizePrintImage(image, kW / 2, kH / 2);
    ASSERT_TRUE(IsJpegData(image->parked.data(), static_cast<int>(image->parked.size())));
    KDib resized;
    ASSERT_TRUE(resized.LoadFromMemory(image->parked.data(), static_cast<int>(image->parked.size())));
    EXPECT_EQ(resized.GetWidth(), kW / 2);
    EXPECT_EQ(resized.GetHeight(), kH / 2);
    EXPECT_EQ(image->width, kW) << "the record keeps the first decoded size";
    // Still 0 although the parked bytes are now a JPEG, because the source was a PNG.
    EXPECT_EQ(image->isJpeg, 0);
    const std::vector<uint8_t> once = image->parked;
    // Another size than before, so a second encoding would change the bytes.
    ResizePrintImage(image, 5, 5);
    EXPECT_EQ(image->parked, once) << "a second call does nothing";
    FreePrintImage(image);
}

TEST(PrintImages, AResizeTheEncoderRefusesKeepsTheOldBytes) {
    // A colour palette is not encoded as JPEG.
    const std::string bytes = Fixture("bmp8");
    PrintImage* image = Create(bytes, true);
    ASSERT_NE(image, nullptr);
    ResizePrintImage(image, kW / 2, kH / 2);
    EXPECT_EQ(std::string(image->parked.begin(), image->parked.end()), bytes);
    // Set although the bytes did not change: it records that a resize was tried, not that it
    // succeeded.
    EXPECT_EQ(image->resized, 1);
    testsupport::PixelCanvas canvas(kW, kH, RGB(0, 0, 0));
    DrawPrintImage(canvas.Dc(), 0, 0, kW, kH, image);
    // The exact colour can be expected here, since the palette picture is lossless and drawn at
    // its own size.
    EXPECT_EQ(canvas.At(kW / 4, kH / 4), RGB(255, 0, 0)) << "the picture is still drawn";
    FreePrintImage(image);
}

TEST(PrintImages, APictureInMemoryIsResizedInPlace) {
    PrintImage* image = Create(Fixture("bmp"), false);
    ASSERT_NE(image, nullptr);
    // Without parked bytes there is nothing to encode: the decoded pixels themselves take the new
    // size, and parked stays empty.
    ResizePrintImage(image, 10, 8);
    EXPECT_EQ(image->picture.GetWidth(), 10);
    EXPECT_EQ(image->picture.GetHeight(), 8);
    EXPECT_TRUE(image->parked.empty());
    FreePrintImage(image);
}

// ---- rules and frames ----------------------------------------------------------

namespace {

// Only pure black counts, so a blended edge pixel would read as not inked.
bool Inked(const testsupport::PixelCanvas& canvas, int x, int y) { return canvas.At(x, y) == RGB(0, 0, 0); }

}  // namespace

TEST(PageLines, AnEdgeLineStrokesRightOfItsCoordinates) {
    testsupport::PixelCanvas canvas(300, 600, RGB(255, 255, 255));
    // A width of 20 from x = 100 covers about 100 to 120. A pen centred on the line would cover 90
    // to 110, inking 97 and missing 118. The probes stay a pixel or more away from the edges.
    EXPECT_TRUE(DrawEdgeLine(canvas.Dc(), 100, 0, 100, 500, 20, RGB(0, 0, 0), PS_SOLID));
    EXPECT_TRUE(Inked(canvas, 101, 250));
    EXPECT_TRUE(Inked(canvas, 118, 250));
    EXPECT_FALSE(Inked(canvas, 97, 250)) << "nothing left of x";
    EXPECT_FALSE(Inked(canvas, 122, 250));
    // The line ends at y = 500; a round cap of radius 10 would reach 510 and ink this point.
    EXPECT_FALSE(Inked(canvas, 110, 505)) << "flat ends";
    EXPECT_TRUE(DrawEdgeLine(canvas.Dc(), 150, 540, 290, 540, 10, RGB(0, 0, 0), PS_SOLID));
    EXPECT_TRUE(Inked(canvas, 200, 541));
    // A centred pen of width 10 would cover 535 to 545 and ink this row.
    EXPECT_FALSE(Inked(canvas, 200, 537)) << "a horizontal one strokes below its y";
}

TEST(PageLines, FramesHaveTheirOuterEdgeOnTheRectangleAndSquareCorners) {
    testsupport::PixelCanvas canvas(300, 300, RGB(255, 255, 255));
    const RECT r{10, 10, 210, 210};
    // The stroke of 40 lies wholly inside the rectangle, so the left side covers 10 to 50; a
    // centred one would end at 30 and leave 47 blank.
    EXPECT_TRUE(DrawRectFrame(canvas.Dc(), &r, 40, RGB(0, 0, 0)));
    EXPECT_TRUE(Inked(canvas, 12, 100));
    EXPECT_TRUE(Inked(canvas, 47, 100));
    EXPECT_FALSE(Inked(canvas, 7, 100));
    EXPECT_FALSE(Inked(canvas, 53, 100));
    // Rounded joins would leave this point blank.
    EXPECT_TRUE(Inked(canvas, 11, 11)) << "square corner";
    EXPECT_TRUE(Inked(canvas, 208, 208));
    EXPECT_FALSE(Inked(canvas, 212, 212));

    testsupport::PixelCanvas twice(300, 300, RGB(255, 255, 255));
    // Ten for the outer stroke, ten for the gap and six for the inner stroke put the left side's
    // ink at 10 to 20 and 30 to 36.
    EXPECT_TRUE(DrawDoubleFrame(twice.Dc(), &r, 10, 10, 6, RGB(0, 0, 0)));
    EXPECT_TRUE(Inked(twice, 12, 100)) << "outer stroke";
    EXPECT_FALSE(Inked(twice, 25, 100)) << "the gap";
    EXPECT_TRUE(Inked(twice, 32, 100)) << "inner stroke";
    EXPECT_FALSE(Inked(twice, 39, 100));
    EXPECT_FALSE(DrawDoubleFrame(twice.Dc(), nullptr, 10, 10, 6, RGB(0, 0, 0)));
}

TEST(PageLines, AStyledLineLeavesTheCurrentPositionWhereItWas) {
    testsupport::PixelCanvas canvas(100, 100, RGB(255, 255, 255));
    ::MoveToEx(canvas.Dc(), 7, 9, nullptr);
    // The line has to put back the position set just before, (7, 9), instead of leaving it at the
    // line's end.
    EXPECT_TRUE(DrawStyledLine(canvas.Dc(), 0, 50, 99, 50, 4, RGB(0, 0, 0), PS_SOLID));
    POINT now{};
    ::GetCurrentPositionEx(canvas.Dc(), &now);
    EXPECT_EQ(now.x, 7);
    EXPECT_EQ(now.y, 9);
    EXPECT_TRUE(Inked(canvas, 50, 50));
    const POINT zigzag[3] = {{10, 10}, {50, 90}, {90, 10}};
    EXPECT_TRUE(DrawPolyline(canvas.Dc(), zigzag, 3, 3, RGB(0, 0, 0), PS_SOLID));
    // The midpoint of the first segment, from (10, 10) to (50, 90).
    EXPECT_TRUE(Inked(canvas, 30, 50));
}
