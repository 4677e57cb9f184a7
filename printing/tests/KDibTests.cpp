// KDib over pictures the tests make: every reader, drawing, turning,
// resizing, the JPEG writer, and mutated data.
#include "printing/KDib.h"

#include "PictureFixtures.h"

#include "framework/KBuffer.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using fixtures::PatternAt;

// The colour of visual pixel (x, y) from the top-left as a COLORREF.
COLORREF VisualColour(const KDib& dib, int x, int y) {
    // GetPixelColor counts rows from the bottom and returns red in bits 16 to 23, while a COLORREF
    // keeps red lowest. Both differences are settled here so that the tests can think in top-left
    // coordinates.
    const uint32_t c = dib.GetPixelColor(x, dib.GetHeight() - 1 - y, false);
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Each channel is held to the tolerance separately, so a large error in one cannot hide behind
// exact matches in the others.
bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Every quadrant's centre shows the pattern's colour.
void ExpectPattern(const KDib& dib, int w, int h, int tolerance, const char* what) {
    // A fatal assertion leaves only this helper, so the pixel checks are skipped on a wrong size
    // but the calling test carries on.
    ASSERT_EQ(dib.GetWidth(), w) << what;
    ASSERT_EQ(dib.GetHeight(), h) << what;
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            // For 16 by 12 this samples x at 4 and 12 and y at 3 and 9, far from the quadrant
            // borders, where lossy coding or scaling would blur the colours.
            const int x = w / 4 + qx * w / 2, y = h / 4 + qy * h / 2;
            const COLORREF got = VisualColour(dib, x, y), want = PatternAt(x, y, w, h);
            EXPECT_TRUE(Near(got, want, tolerance))
                << what << " at " << x << "," << y << ": " << std::hex << got << " want " << want;
        }
}

// The string is a byte container here: its size is passed along, so zero bytes inside a picture do
// no harm.
bool Load(KDib& dib, const std::string& bytes) {
    return dib.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(KDibFormats, DetectsEachFormatByItsBytes) {
    EXPECT_EQ(DetectImageFormat(fixtures::MakeBmp(8, 8, 24, false).data(), 300), kImageBmp);
    EXPECT_EQ(DetectImageFormat(fixtures::MakePngWithAlpha(8, 8).data(), 100), kImagePng);
    const std::string tiff = fixtures::MakeTiff(8, 8);
    EXPECT_EQ(DetectImageFormat(tiff.data(), static_cast<int>(tiff.size())), kImageTiff);
    const std::string gif = fixtures::MakeGif(8, 8);
    EXPECT_EQ(DetectImageFormat(gif.data(), static_cast<int>(gif.size())), kImageGif);
    const std::string emf = fixtures::MakeEmf(20, 20);
    EXPECT_EQ(DetectImageFormat(emf.data(), static_cast<int>(emf.size())), kImageEmf);
    // The two signature letters alone are not enough to be taken for a bitmap.
    EXPECT_EQ(DetectImageFormat("BM", 2), kImageUnknown);
}

// One row of the table below; name is both the suffix of the generated test and the text shown on
// failure.
struct BmpCase {
    const char* name;
    int bits;
    bool topDown;
};
class BmpVariants : public ::testing::TestWithParam<BmpCase> {};

// Tolerance 0, since no colour may change. Bottom-up and top-down files must give the same upright
// picture.
TEST_P(BmpVariants, LoadUpright) {
    const BmpCase& c = GetParam();
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakeBmp(16, 12, c.bits, c.topDown)));
    ExpectPattern(dib, 16, 12, 0, c.name);
}

// The last argument names each instance from its table row. GoogleTest needs such names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BmpVariants,
                         ::testing::Values(BmpCase{"bottomUp24", 24, false}, BmpCase{"topDown24", 24, true},
                                           BmpCase{"bottomUp32", 32, false}, BmpCase{"topDown32", 32, true},
                                           BmpCase{"palette8", 8, false}, BmpCase{"topDownPalette8", 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 32-bit bitmap whose fourth bytes are all zero must load fully opaque instead of invisible. The
// second picture shows that a mask with real values, here 128, is kept.
TEST(KDibFormats, Bmp32WithZeroAlphaIsOpaque) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakeBmp(8, 8, 32, false, 0)));
    ASSERT_TRUE(dib.HasAlpha());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dib.GetAlpha(x, y), 255);
    KDib half;
    ASSERT_TRUE(Load(half, fixtures::MakeBmp(8, 8, 32, false, 128)));
    EXPECT_EQ(half.GetAlpha(3, 3), 128);
}

TEST(KDibFormats, PngAlphaBlendsOnScreen) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakePngWithAlpha(40, 20)));
    ExpectPattern(dib, 40, 20, 0, "png");
    ASSERT_TRUE(dib.HasAlpha());
    // The fixture's alpha falls from 255 in the first column to 0 in the last, and the drawing
    // checks below rely on that slope.
    EXPECT_EQ(dib.GetAlpha(0, 5), 255);
    EXPECT_EQ(dib.GetAlpha(39, 5), 0);
    // 3780 pixels per metre is about 96 dots per inch; it shows that the file's resolution reaches
    // the header.
    EXPECT_EQ(dib.GetHeader()->biXPelsPerMeter, 3780);
    testsupport::PixelCanvas canvas(40, 20, RGB(0, 0, 0));
    ASSERT_TRUE(dib.Draw(canvas.Dc(), 0, 0, 40, 20));
    // Opaque at the left, the black background at the right, between in the middle.
    EXPECT_TRUE(Near(canvas.At(1, 2), RGB(250, 0, 0), 6)) << std::hex << canvas.At(1, 2);
    EXPECT_TRUE(Near(canvas.At(39, 2), RGB(0, 0, 0), 3)) << std::hex << canvas.At(39, 2);
    // Wide limits, because only a partial blend is asked for: an ignored mask would leave red near
    // 255, and a mask treated as on or off would give one of the extremes.
    const COLORREF middle = canvas.At(14, 2);
    EXPECT_GT(GetRValue(middle), 60);
    EXPECT_LT(GetRValue(middle), 230);
}

// The orientation tag: one picture of six colours seen upright as
//     A B C
//     D E F
// and the pixels each tag value stores for it, written out by hand (the
// tag names where the stored first row and first column stand: 1 top/left,
// 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top, 6 right/top,
// 7 right/bottom, 8 left/bottom).
struct TiffOrientationCase {
    int orientation;
    // The size as stored, so 2 by 3 for tags 5 to 8, although each case must load as 3 by 2.
    int storedWidth, storedHeight;
    const char* stored;  // the stored rows, one letter a pixel
};

// Each case writes its stored letters as pixels, loads the file and compares all six positions
// with the same upright picture. The expected layouts are literal, so the test does not repeat the
// reader's coordinate arithmetic.
TEST(KDibFormats, TiffOrientationIsApplied) {
    static const TiffOrientationCase kCases[] = {
        {1, 3, 2,
         "ABC"
         "DEF"},
        {2, 3, 2,
         "CBA"
         "FED"},
        {3, 3, 2,
         "FED"
         "CBA"},
        {4, 3, 2,
         "DEF"
         "ABC"},
        {5, 2, 3,
         "AD"
         "BE"
         "CF"},
        {6, 2, 3,
         "CF"
         "BE"
         "AD"},
        {7, 2, 3,
         "FC"
         "EB"
         "DA"},
        {8, 2, 3,
         "DA"
         "EB"
         "FC"},
    };
    // Six different colours, so a misplaced pixel cannot match by chance; F takes the default
    // branch.
    auto colourOf = [](char letter) -> COLORREF {
        switch (letter) {
        case 'A':
            return RGB(255, 0, 0);
        case 'B':
            return RGB(0, 255, 0);
        case 'C':
            return RGB(0, 0, 255);
        case 'D':
            return RGB(255, 255, 0);
        case 'E':
            return RGB(0, 255, 255);
        default:
            return RGB(255, 0, 255);
        }
    };
    const char* const upright = "ABCDEF";
    for (const TiffOrientationCase& c : kCases) {
        std::vector<COLORREF> pixels;
        for (const char* at = c.stored; *at; ++at) pixels.push_back(colourOf(*at));
        KDib dib;
        ASSERT_TRUE(Load(dib, fixtures::MakeTiffPixels(c.storedWidth, c.storedHeight, c.orientation, pixels)))
            << c.orientation;
        // The size is settled first because the loops below read three columns and two rows.
        ASSERT_EQ(dib.GetWidth(), 3) << "orientation " << c.orientation;
        ASSERT_EQ(dib.GetHeight(), 2) << "orientation " << c.orientation;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The upright letters run row by row: x 2, y 1 gives index 3 * 1 + 2 = 5, the
                // letter F.
                const char want = upright[3 * y + x];
                EXPECT_EQ(VisualColour(dib, x, y), colourOf(want))
                    << "orientation " << c.orientation << " at " << x << "," << y << " should show " << want;
            }
    }
}

// Tolerance 0 means that the colours must survive the palette of the GIF exactly.
TEST(KDibFormats, GifLoadsThroughTheSystemLoader) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakeGif(16, 8)));
    ExpectPattern(dib, 16, 8, 0, "gif");
}

TEST(KDibFormats, EmfIsKeptAsBytesAndPlayed) {
    const std::string emf = fixtures::MakeEmf(30, 30);
    KDib dib;
    ASSERT_TRUE(Load(dib, emf));
    EXPECT_EQ(dib.GetKind(), KDib::kMetafile);
    // The stored size equals the input, so the metafile is held whole rather than turned into
    // pixels at load time.
    EXPECT_EQ(dib.GetMetafileSize(), static_cast<int>(emf.size()));
    testsupport::PixelCanvas canvas(60, 60, RGB(255, 255, 255));
    // The 30 by 30 picture is stretched over 10 to 50 on both axes. Point 30,30 is the centre of
    // that area and must be red; 5,5 lies outside and must keep the background.
    ASSERT_TRUE(dib.Draw(canvas.Dc(), 10, 10, 40, 40));
    EXPECT_EQ(canvas.At(30, 30), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255));
    KBuffer jpeg;
    EXPECT_FALSE(dib.SaveJpeg(jpeg, 75)) << "a metafile has no pixels to encode";
    EXPECT_FALSE(dib.Resize(10, 10));
}

TEST(KDibJpeg, RoundTripWithDensity) {
    KDib source;
    ASSERT_TRUE(Load(source, fixtures::MakeBmp(32, 16, 24, false)));
    // Set on the picture before encoding, since SaveJpeg takes the density from the bitmap header.
    source.SetResolution(600, 600);
    KBuffer jpeg;
    ASSERT_TRUE(source.SaveJpeg(jpeg, 90));
    const uint8_t* b = jpeg.GetData();
    ASSERT_GT(jpeg.GetLength(), 20);
    // Fixed places in the leading JFIF segment: the identifier starts at byte 6, the density unit
    // is byte 13, and the horizontal density follows in bytes 14 and 15, high byte first.
    ASSERT_EQ(b[6], 'J');
    EXPECT_EQ(b[13], 1) << "dots per inch";
    EXPECT_EQ((b[14] << 8) | b[15], 15) << "600 per metre";
    KDib back;
    ASSERT_TRUE(back.LoadFromMemory(b, jpeg.GetLength()));
    // JPEG is lossy, so the quadrant centres may drift; 40 a channel still tells the pattern's
    // colours apart.
    ExpectPattern(back, 32, 16, 40, "jpeg");
}

TEST(KDibJpeg, ThirtyTwoBitPictureEncodesItsColours) {
    KDib source;
    ASSERT_TRUE(Load(source, fixtures::MakeBmp(32, 16, 24, false)));
    // A 32-bit picture of the same pattern.
    KDib wide;
    ASSERT_TRUE(wide.Create(32, 16, 32));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Both pictures count rows the same way here, so the copy keeps the pattern upright
            // without reversing y.
            wide.SetPixelColor(x, y, source.GetPixelColor(x, y, false), false);
            // The unused fourth byte gets a value that is neither 0 nor 255, so an encoder that
            // mixed it into the colours or stepped by three bytes would spoil the pattern.
            wide.GetScanLine(y)[4 * x + 3] = 0x7F;
        }
    KBuffer jpeg;
    ASSERT_TRUE(wide.SaveJpeg(jpeg, 90));
    KDib back;
    ASSERT_TRUE(back.LoadFromMemory(jpeg.GetData(), jpeg.GetLength()));
    ExpectPattern(back, 32, 16, 40, "jpeg of a 32-bit picture");
}

// Both pictures have 8 bits a pixel; only the palette differs, so this pins down SaveJpeg's grey
// test and not its depth test.
TEST(KDibJpeg, ColourPaletteIsRefusedGreyAccepted) {
    KDib palette;
    ASSERT_TRUE(Load(palette, fixtures::MakeBmp(8, 8, 8, false)));
    KBuffer out;
    EXPECT_FALSE(palette.SaveJpeg(out, 75));
    KDib grey;
    ASSERT_TRUE(grey.Create(8, 8, 8));
    grey.SetGrayPalette();
    EXPECT_TRUE(grey.IsGrayPalette());
    EXPECT_TRUE(grey.SaveJpeg(out, 75));
}

TEST(KDibJpeg, TrailingBytesAfterTheEndMarkerStillLoad) {
    KDib source;
    ASSERT_TRUE(Load(source, fixtures::MakeBmp(16, 16, 24, false)));
    KBuffer jpeg;
    ASSERT_TRUE(source.SaveJpeg(jpeg, 90));
    std::string bytes(reinterpret_cast<const char*>(jpeg.GetData()), jpeg.GetLength());
    bytes += "trailing";
    // Detection does not recognise these bytes, yet the load below must succeed, so a caller
    // cannot take kImageUnknown to mean that loading will fail.
    EXPECT_EQ(DetectImageFormat(bytes.data(), static_cast<int>(bytes.size())), kImageUnknown);
    KDib back;
    ASSERT_TRUE(Load(back, bytes));
    ExpectPattern(back, 16, 16, 40, "jpeg with trailing bytes");
}

TEST(KDibGeometry, QuarterTurnsAndMirror) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakeBmp(100, 50, 24, false)));
    KDib right;
    // The turns work in place, so copies are turned and dib stays as loaded for the mirror checks
    // at the end.
    ASSERT_TRUE(right.Copy(dib));
    ASSERT_TRUE(right.RotateRight());
    ASSERT_EQ(right.GetWidth(), 50);
    ASSERT_EQ(right.GetHeight(), 100);
    // Turned clockwise: the top-left red quadrant is now at the top right.
    EXPECT_EQ(VisualColour(right, 37, 25), RGB(255, 0, 0));
    // The bottom-left blue quadrant moves up to the top left, and the top-right green one moves
    // down to the bottom right.
    EXPECT_EQ(VisualColour(right, 12, 25), RGB(0, 0, 255));
    EXPECT_EQ(VisualColour(right, 37, 75), RGB(0, 255, 0));
    KDib left;
    ASSERT_TRUE(left.Copy(dib));
    ASSERT_TRUE(left.RotateLeft());
    // Turned the other way, red goes from the top left to the bottom left. Turning back to the
    // right must then restore the picture exactly.
    EXPECT_EQ(VisualColour(left, 12, 75), RGB(255, 0, 0));
    ASSERT_TRUE(left.RotateRight());
    ExpectPattern(left, 100, 50, 0, "left then right");
    // Applied one after the other: mirroring brings green to the top left, and the flip of that
    // result brings up white, which began at the bottom right.
    ASSERT_TRUE(dib.MirrorHorizontal());
    EXPECT_EQ(VisualColour(dib, 10, 10), RGB(0, 255, 0));
    ASSERT_TRUE(dib.FlipVertical());
    EXPECT_EQ(VisualColour(dib, 10, 10), RGB(255, 255, 255));
}

TEST(KDibGeometry, TurnByAngleGrowsAndFillsCorners) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakeBmp(100, 50, 24, false)));
    // Read before the turn, because Rotate replaces the pixels and this colour is what the new
    // corners must show.
    const COLORREF outside = VisualColour(dib, 0, 49);  // the picture's pixel (0, 0): its first row in memory
    ASSERT_TRUE(dib.Rotate(30));
    // A 100 by 50 picture turned by 30 degrees spans about 100 * 0.866 + 50 * 0.5 = 112 by 93, so
    // both sides must grow.
    EXPECT_GT(dib.GetWidth(), 100);
    EXPECT_GT(dib.GetHeight(), 50);
    EXPECT_EQ(VisualColour(dib, 0, 0), outside);
    KDib masked;
    ASSERT_TRUE(Load(masked, fixtures::MakePngWithAlpha(40, 20)));
    ASSERT_TRUE(masked.Rotate(30));
    EXPECT_EQ(masked.GetAlpha(0, 0), 0) << "corners outside the source are transparent";
}

TEST(KDibGeometry, ResizeCarriesTheAlphaMask) {
    KDib dib;
    ASSERT_TRUE(Load(dib, fixtures::MakePngWithAlpha(40, 20)));
    // One side is doubled and the other halved, so the mask has to follow both directions of
    // scaling.
    ASSERT_TRUE(dib.Resize(80, 10));
    ASSERT_EQ(dib.GetWidth(), 80);
    ASSERT_EQ(dib.GetHeight(), 10);
    ASSERT_TRUE(dib.HasAlpha());
    EXPECT_EQ(dib.GetAlpha(0, 0), 255);
    EXPECT_EQ(dib.GetAlpha(79, 9), 0);
    // Column 40 of 80 comes from column 20 of 40, where the fixture's slope gives 255 - 5100 / 39
    // = 255 - 130 = 125 in whole numbers.
    EXPECT_EQ(dib.GetAlpha(40, 5), 255 - 255 * 20 / 39);
    testsupport::PixelCanvas canvas(80, 10, RGB(0, 0, 0));
    EXPECT_TRUE(dib.Draw(canvas.Dc(), 0, 0, -1, -1));
    // The last column is fully transparent, so the black canvas must show through after the resize
    // as well.
    EXPECT_TRUE(Near(canvas.At(79, 2), RGB(0, 0, 0), 3));
    KDib palette;
    ASSERT_TRUE(Load(palette, fixtures::MakeBmp(8, 8, 8, false)));
    EXPECT_TRUE(palette.Resize(16, 16));
}

TEST(KDibSafety, AbsurdDimensionsAreRefusedBeforeAllocation) {
    std::string bmp = fixtures::MakeBmp(8, 8, 24, false);
    int huge = 60000;
    // Offsets 18 and 22 of a BMP file hold width and height: 14 bytes of file header, then the
    // 4-byte size of the info header.
    std::memcpy(&bmp[18], &huge, 4);
    std::memcpy(&bmp[22], &huge, 4);
    KDib dib;
    EXPECT_FALSE(Load(dib, bmp));
    // A refused load must leave the picture empty, not half built.
    EXPECT_TRUE(dib.IsEmpty());
    // A declared size the bytes cannot carry.
    std::string png = fixtures::MakePngWithAlpha(8, 8);
    const unsigned char big[4] = {0, 0, 0x4E, 0x20};  // 20000
    // A PNG stores its width and height at offsets 16 and 20, high byte first, after the signature
    // and the start of the header chunk; 0x4E20 is 20000.
    std::memcpy(&png[16], big, 4);
    std::memcpy(&png[20], big, 4);
    EXPECT_FALSE(Load(dib, png));
    // 20000 * 20000 * 4 bytes is 1.6 billion from 100 bytes of input. The next case asks for
    // 120000 bytes from the same 100, and strong but believable compression must pass.
    EXPECT_FALSE(KDib::SizeIsPlausible(20000, 20000, 32, 100));
    EXPECT_TRUE(KDib::SizeIsPlausible(200, 200, 24, 100));
    // Create reports failure by a null pointer, both for a zero side and for one beyond the limit.
    EXPECT_EQ(dib.Create(0, 10, 24), nullptr);
    EXPECT_EQ(dib.Create(40000, 10, 24), nullptr);
}

// Truncated and mutated pictures: each refused or drawn, never a crash, never
// more pixels than the bytes could yield.
class MutatedPictures : public ::testing::TestWithParam<int> {};

// Builds one fixture for the parameter, then damages a fresh copy of it in each round and requires
// either a refusal that leaves the picture empty or a picture that can be drawn.
TEST_P(MutatedPictures, RefusedOrDrawn) {
    std::string fixture;
    switch (GetParam()) {
    case 0:
        fixture = fixtures::MakeBmp(12, 10, 24, false);
        break;
    case 1:
        fixture = fixtures::MakeBmp(12, 10, 32, true, 200);
        break;
    case 2:
        fixture = fixtures::MakeBmp(12, 10, 8, false);
        break;
    case 3:
        fixture = fixtures::MakePngWithAlpha(12, 10);
        break;
    case 4:
        fixture = fixtures::MakeTiff(12, 10);
        break;
    case 5:
        fixture = fixtures::MakeGif(12, 10);
        break;
    case 6:
        fixture = fixtures::MakeEmf(12, 10);
        break;
    // Parameter 7, the JPEG case: there is no ready fixture for it, so the writer under test makes
    // one from a bitmap.
    default: {
        KDib source;
        ASSERT_TRUE(Load(source, fixtures::MakeBmp(12, 10, 24, false)));
        KBuffer jpeg;
        ASSERT_TRUE(source.SaveJpeg(jpeg, 75));
        fixture.assign(reinterpret_cast<const char*>(jpeg.GetData()), jpeg.GetLength());
        break;
    }
    }
    ASSERT_FALSE(fixture.empty());
    // A fixed seed for each fixture, so a failing round comes up again on the next run.
    std::mt19937 random(1234u + GetParam());
    testsupport::PixelCanvas canvas(16, 16, RGB(255, 255, 255));
    int loaded = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string bytes = fixture;
        // One kind in four cuts the data short. Kind 1 overwrites bytes with random ones, and
        // kinds 2 and 3 turn over single bits, which stay closer to a valid file.
        const int kind = random() % 4;
        if (kind == 0) {
            // The remainder is below the old size, so the data does get shorter, possibly to
            // nothing; such a round is skipped below.
            bytes.resize(random() % bytes.size());
        } else {
            const int flips = 1 + random() % 4;
            for (int i = 0; i < flips; ++i) {
                // Headers hold the sizes: aim most mutations there.
                const size_t at =
                    (random() % 3 == 0) ? random() % bytes.size() : random() % std::min<size_t>(64, bytes.size());
                bytes[at] =
                    kind == 1 ? static_cast<char>(random()) : static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            }
        }
        if (bytes.empty()) continue;
        KDib dib;
        if (!Load(dib, bytes)) {
            ASSERT_TRUE(dib.IsEmpty());
            continue;
        }
        ++loaded;
        if (dib.GetKind() == KDib::kBitmap) {
            // Ties the memory of a loaded bitmap to the input size, with a little room for headers
            // and palette. The 64-bit product cannot overflow as an int might; a metafile is left
            // out because it is not held as pixels.
            ASSERT_LE(static_cast<int64_t>(dib.GetBlockSize()),
                      (static_cast<int64_t>(bytes.size()) + 64) * KDib::kMaxDecodeRatio + 2048);
        }
        // The result is ignored, since a damaged picture may fail to draw; the call has to read
        // the loaded data without crashing.
        dib.Draw(canvas.Dc(), 0, 0, 16, 16);
    }
    // Without this the test would also pass if each mutation were refused and nothing were ever
    // drawn.
    EXPECT_GT(loaded, 0);
}

// The range leaves out its end, giving 0 to 7: seven numbered cases and the default one.
INSTANTIATE_TEST_SUITE_P(EachFixture, MutatedPictures, ::testing::Range(0, 8));

}  // namespace
