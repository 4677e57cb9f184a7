/*
 * Builds PNG, BMP and GIF pictures as bytes and runs them through the skin's decoders, bitmap
 * converters and file loader. Well-formed PNGs come from libpng's writer, while Chunk assembles by
 * hand those the writer would refuse. BitmapResource makes a header with table and rows, which
 * serves as a resource directly and, behind a file header, as a BMP file. Tests then falsify
 * single fields or bytes and expect either null or a usable bitmap. GDI object counts around the
 * loops show whether a refusal or a conversion left something behind.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinImageFiles.h"
#include "testsupport/GdiCount.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// PNG pictures written by the test with libpng's writer.
struct PngSpec {
    // The defaults describe a 4 x 3 picture in 8-bit RGBA, and a test sets just the fields it is
    // about. A palette picture of 8 bits needs a non-empty palette, because WritePng takes its
    // pixel bytes modulo the palette size.
    int width = 4;
    int height = 3;
    int depth = 8;
    int colour = PNG_COLOR_TYPE_RGB_ALPHA;
    bool interlaced = false;
    bool trns = false;
    bool bkgd = false;
    std::vector<png_color> palette;
};

// libpng calls it many times for one picture; the io pointer is the vector given to
// png_set_write_fn, and the pieces are joined in the order they come.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Does nothing, but has to be given: libpng's default flush would treat the io pointer as a FILE.
void Flush(png_structp) {}

int SamplesOf(int colour) {
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;  // palette
    }
}

// Writes the picture described by the spec into memory, with a fixed byte pattern as pixels, so
// that two specs differing only in interlacing hold the same picture. Gives an empty vector when
// libpng reports an error.
std::vector<std::uint8_t> WritePng(const PngSpec& s) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the structures are freed at this point and
    // not after the failing call.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    png_color_16 trans{};
    // Palette entry 0 becomes transparent and entry 1 opaque; entries without an alpha byte count
    // as opaque.
    png_byte alphas[2] = {0, 255};
    if (s.trns) {
        if (s.colour == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas, 2, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &trans);  // grey (or colour) 0 is transparent
    }
    png_color_16 background{};
    // The colour type decides which members libpng uses: red, green and blue for colour pictures,
    // gray for grey ones, index for palettes.
    background.red = 10;
    background.green = 20;
    background.blue = 30;
    background.gray = 40;
    background.index = 1;
    if (s.bkgd) png_set_bKGD(png, info, &background);
    png_write_info(png, info);
    const int bytesPerSample = s.depth == 16 ? 2 : 1;
    // Pixels under 8 bits are packed: 5 pixels of 4 bits take (20 + 7) / 8 = 3 bytes. A 16-bit RGB
    // row of 4 pixels takes 4 x 3 x 2 = 24.
    const std::size_t rowBytes = s.depth < 8 ? (std::size_t(s.width) * s.depth + 7) / 8
                                             : std::size_t(s.width) * SamplesOf(s.colour) * bytesPerSample;
    std::vector<std::uint8_t> image(rowBytes * s.height);
    // The pattern starts 11, 48, 85; later tests compute expected colours from it.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Keeps each index inside the palette, since the writer refuses others.
    if (s.colour == PNG_COLOR_TYPE_PALETTE && s.depth == 8)
        for (auto& b : image) b = static_cast<std::uint8_t>(b % s.palette.size());
    if (s.trns && s.colour == PNG_COLOR_TYPE_GRAY) image[0] = 0;  // one transparent pixel
    std::vector<png_bytep> rows(s.height);
    for (int r = 0; r < s.height; ++r) rows[r] = image.data() + r * rowBytes;
    // An interlaced picture is written in several passes, and libpng wants all the rows again for
    // each one, picking the pixels that belong to it.
    const int passes = s.interlaced ? png_set_interlace_handling(png) : 1;
    for (int p = 0; p < passes; ++p) png_write_rows(png, rows.data(), s.height);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. 0u - (c & 1) is all
// ones when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Appends one chunk: length, type, data and checksum, with numbers high byte first. The length
// counts the data alone, while the checksum covers type and data. The type must have at least four
// characters.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    const auto put32 = [&out](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(Crc(out.data() + start, out.size() - start));
}

// A well-formed 4 x 3 RGB picture whose only IDAT chunk is empty.
std::vector<std::uint8_t> EmptyIdat() {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(out, "IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 2, 0, 0, 0});
    // The length of 0 and its checksum are correct, so the refusal has to come from the missing
    // pixel data and not from a damaged chunk.
    Chunk(out, "IDAT", {});
    Chunk(out, "IEND", {});
    return out;
}

// A 4 x 3 palette picture of two colours whose pixels use indexes up to
// highest (libpng's writer refuses to write indexes past the palette).
std::vector<std::uint8_t> WildPalette(int highest = 255) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(out, "IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 3, 0, 0, 0});
    Chunk(out, "PLTE", {255, 0, 0, 0, 255, 0});
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < 3; ++y) {
        raw.push_back(0);  // no filter
        // With highest 255, pixel 1 gets index 37, far past a palette of two. With highest 1 the
        // indexes alternate between 0 and 1, and the picture is valid.
        for (int x = 0; x < 4; ++x) raw.push_back(static_cast<std::uint8_t>((y * 4 + x) * 37 % (highest + 1)));
    }
    // compressBound gives the largest size the data can need; compress then stores the real one,
    // to which the buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace

TEST(SkinPngDecoding, AGreyPictureWithTrnsHasFourChannelsAndAlpha) {
    PngSpec s;
    s.colour = PNG_COLOR_TYPE_GRAY;
    s.trns = true;
    const auto bytes = WritePng(s);
    DecodedPng png;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), png, nullptr));
    EXPECT_EQ(png.channels, 4);
    // With four channels, byte 3 is the alpha of the first pixel, whose grey value WritePng set to
    // 0.
    EXPECT_EQ(png.pixels[3], 0);  // the grey 0 pixel is transparent
    bool alpha = false;
    HBITMAP bitmap = PngToBitmap(bytes.data(), bytes.size(), &alpha);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(alpha);
    ::DeleteObject(bitmap);
}

TEST(SkinPngDecoding, SixteenBitsAreStrippedPalettesExpandedInterlacedReadWhole) {
    PngSpec sixteen;
    sixteen.colour = PNG_COLOR_TYPE_RGB;
    sixteen.depth = 16;
    DecodedPng a;
    const auto b16 = WritePng(sixteen);
    ASSERT_TRUE(DecodePng(b16.data(), b16.size(), a, nullptr));
    EXPECT_EQ(a.channels, 3);
    // One byte per channel is left after stripping; at 16 bits the row would take 24 bytes.
    EXPECT_EQ(a.rowBytes, std::size_t(4 * 3));

    PngSpec palette;
    palette.colour = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    DecodedPng p;
    const auto bp = WritePng(palette);
    ASSERT_TRUE(DecodePng(bp.data(), bp.size(), p, nullptr));
    EXPECT_EQ(p.channels, 3);
    // The first pattern byte is 11, and 11 % 3 = 2 picks the third palette entry.
    const std::uint8_t first = static_cast<std::uint8_t>(11 % 3);
    EXPECT_EQ(p.pixels[0], palette.palette[first].red);
    EXPECT_EQ(p.pixels[1], palette.palette[first].green);

    PngSpec plain;
    plain.width = 9;
    plain.height = 7;
    PngSpec interlaced = plain;
    interlaced.interlaced = true;
    DecodedPng x;
    DecodedPng y;
    const auto bPlain = WritePng(plain);
    const auto bInterlaced = WritePng(interlaced);
    ASSERT_TRUE(DecodePng(bPlain.data(), bPlain.size(), x, nullptr));
    ASSERT_TRUE(DecodePng(bInterlaced.data(), bInterlaced.size(), y, nullptr));
    // Both were written from the same pattern, so any difference would come from putting the
    // passes together wrongly.
    EXPECT_EQ(x.pixels, y.pixels);
}

TEST(SkinPngDecoding, BkgdSetsTheCallersBackground) {
    PngSpec s;
    s.colour = PNG_COLOR_TYPE_RGB;
    s.bkgd = true;
    const auto with = WritePng(s);
    COLORREF background = RGB(127, 127, 127);
    DecodedPng png;
    ASSERT_TRUE(DecodePng(with.data(), with.size(), png, &background));
    EXPECT_EQ(background, RGB(10, 20, 30));
    s.bkgd = false;
    const auto without = WritePng(s);
    // Set again, so that an unchanged value shows the decoder leaves it alone when the picture
    // names no background.
    background = RGB(127, 127, 127);
    ASSERT_TRUE(DecodePng(without.data(), without.size(), png, &background));
    EXPECT_EQ(background, RGB(127, 127, 127));
}

TEST(SkinPngDecoding, BadPicturesAreRefusedWithoutLeaks) {
    PngSpec s;
    const auto good = WritePng(s);
    const unsigned before = testsupport::LiveGdiObjects();
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));  // truncated
    auto crc = good;
    // The signature takes 8 bytes, IHDR's length and type 8 more and its data 13, so the checksum
    // starts at byte 29.
    crc[29] ^= 0xFF;  // inside IHDR's CRC
    bad.push_back(crc);
    PngSpec huge;
    huge.width = 100000;
    huge.height = 1;
    bad.push_back(WritePng(huge));
    auto declared = good;  // declares 100,000 x 100,000
    // Bytes 16 to 19 hold the width and 20 to 23 the height, high byte first: 0x000186A0 is
    // 100,000.
    declared[16] = 0x00;
    declared[17] = 0x01;
    declared[18] = 0x86;
    declared[19] = 0xA0;
    declared[20] = 0x00;
    declared[21] = 0x01;
    declared[22] = 0x86;
    declared[23] = 0xA0;
    bad.push_back(declared);
    bad.push_back({});
    bad.push_back(EmptyIdat());
    for (const auto& b : bad) {
        DecodedPng png;
        EXPECT_FALSE(DecodePng(b.data(), b.size(), png, nullptr));
        bool alpha = false;
        // Checked besides DecodePng, because the bitmap could be created before the failure shows;
        // the object count at the end covers that.
        EXPECT_EQ(PngToBitmap(b.data(), b.size(), &alpha), nullptr);
    }
    // Palette indexes past the palette's end: refused or drawn, never read past it.
    const auto wildBytes = WildPalette();
    DecodedPng wildPng;
    if (DecodePng(wildBytes.data(), wildBytes.size(), wildPng, nullptr)) {
        // If the decoder accepts the picture, its buffer must still hold three full rows.
        EXPECT_EQ(wildPng.width, 4);
        EXPECT_EQ(wildPng.pixels.size(), wildPng.rowBytes * 3);
    }
    // The same picture with indexes inside its palette decodes.
    EXPECT_TRUE(DecodePng(WildPalette(1).data(), WildPalette(1).size(), wildPng, nullptr));
    // Ten thousand mutations of good pictures (an opaque, a palette and an
    // interlaced one): each refused, or decoded and drawn through the image part.
    PngSpec interlaced;
    interlaced.width = 9;
    interlaced.height = 7;
    interlaced.interlaced = true;
    PngSpec paletted;
    paletted.colour = PNG_COLOR_TYPE_PALETTE;
    paletted.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const std::vector<std::uint8_t> seeds[3] = {good, WritePng(interlaced), WritePng(paletted)};
    HDC dc = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP surface = CreateDib32(nullptr, 16, 16, &bits);
    // Kept to be put back at the end, since a bitmap still selected into a context cannot be
    // deleted.
    HGDIOBJ old = ::SelectObject(dc, surface);
    // A fixed seed, so a failing round comes back with the same bytes.
    std::mt19937 random(50);
    int decoded = 0;
    for (int round = 0; round < 10000; ++round) {
        auto m = seeds[round % 3];
        // The bound is drawn anew at each check. It is at least 1 and at most 4, so one to four
        // bytes are overwritten.
        for (int f = 0; f < 1 + static_cast<int>(random() % 4); ++f)
            m[random() % m.size()] = static_cast<std::uint8_t>(random());
        // Each seventh round also cuts the data short, possibly to nothing.
        if (round % 7 == 0) m.resize(random() % m.size());
        bool alpha = false;
        HBITMAP bitmap = PngToBitmap(m.data(), m.size(), &alpha);
        if (!bitmap) continue;
        ++decoded;
        SkinImage image;
        // The image takes the bitmap over: nothing here deletes it, and the final count would show
        // one left behind.
        ASSERT_TRUE(image.LoadFromBitmap(bitmap, alpha));
        image.Prepare(2, false, RECT{1, 1, 1, 1});
        // Takes the upper half as its source, which is an empty rectangle when a mutated picture
        // is one row high. Odd rounds draw with magenta as the transparent colour, even ones
        // without any.
        image.Draw(dc, RECT{0, 0, 16, 16}, RECT{0, 0, image.Width(), image.Height() / 2}, RECT{1, 1, 1, 1},
                   round % 2 ? RGB(255, 0, 255) : SkinImage::kNoTransparency, 1 + round % 2, false);
    }
    EXPECT_GT(decoded, 0);  // the mutations reach the drawing, not only the refusals
    ::SelectObject(dc, old);
    ::DeleteObject(surface);
    ::DeleteDC(dc);
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

TEST(SkinPngDecoding, IsPngFileOfThreeBytesIsFalse) {
    testsupport::ScratchFolder folder(L"skinpng");
    // The file ends inside the eight-byte PNG signature, so a comparison of the whole signature
    // has too few bytes.
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"three.png"), std::string("\x89PN", 3)));
    EXPECT_FALSE(IsPngFile(folder.File(L"three.png").c_str()));
    PngSpec s;
    const auto good = WritePng(s);
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"good.png"), std::string(good.begin(), good.end())));
    EXPECT_TRUE(IsPngFile(folder.File(L"good.png").c_str()));
}

namespace {

// A packed bitmap: header, colour table, rows, all filled with 0x40 after the header. A negative
// height means rows from the top down, and its magnitude gives the size. A colour count of 0
// stands for the full table, so 8 bits get 256 entries, or 1024 bytes.
std::vector<std::uint8_t> BitmapResource(int width, int height, int bits, int colours) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biClrUsed = static_cast<DWORD>(colours);
    // Rows are rounded up to four bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const std::size_t stride = ((std::size_t(bits) * width + 31) / 32) * 4;
    const std::size_t table = bits <= 8 ? (colours ? colours : (1u << bits)) * 4 : 0;
    std::vector<std::uint8_t> out(sizeof(h) + table + stride * std::abs(height), 0x40);
    std::memcpy(out.data(), &h, sizeof(h));
    return out;
}

}  // namespace

TEST(SkinBitmapResources, TwentyFourBitsGiveADibWithoutAlphaEightBitsADeviceBitmap) {
    // Starts as true, so the false expected below must have been written by the conversion.
    bool alpha = true;
    auto r24 = BitmapResource(5, 4, 24, 0);
    HBITMAP b24 = BitmapFromResourceBytes(r24.data(), r24.size(), &alpha);
    ASSERT_NE(b24, nullptr);
    EXPECT_FALSE(alpha);
    DIBSECTION dib{};
    // GetObject fills a DIBSECTION completely only for a DIB section; for a device bitmap it
    // returns the smaller size of a BITMAP.
    EXPECT_EQ(::GetObjectW(b24, sizeof(dib), &dib), static_cast<int>(sizeof(DIBSECTION)));
    ::DeleteObject(b24);
    auto r8 = BitmapResource(5, 4, 8, 0);
    HBITMAP b8 = BitmapFromResourceBytes(r8.data(), r8.size(), &alpha);
    ASSERT_NE(b8, nullptr);
    EXPECT_FALSE(alpha);
    EXPECT_NE(::GetObjectW(b8, sizeof(dib), &dib), static_cast<int>(sizeof(DIBSECTION)));  // no DIB section
    ::DeleteObject(b8);
    auto r32 = BitmapResource(5, 4, 32, 0);
    HBITMAP b32 = BitmapFromResourceBytes(r32.data(), r32.size(), &alpha);
    ASSERT_NE(b32, nullptr);
    EXPECT_TRUE(alpha);
    ::DeleteObject(b32);
}

TEST(SkinBitmapResources, AResourceShorterThanHeaderTableAndRowsGivesNull) {
    bool alpha = false;
    auto r8 = BitmapResource(5, 4, 8, 0);
    // Header and rows fit, the colour table does not: the size check counts it.
    const std::size_t withoutTable = sizeof(BITMAPINFOHEADER) + 8 * 4;
    EXPECT_EQ(BitmapFromResourceBytes(r8.data(), withoutTable, &alpha), nullptr);
    EXPECT_EQ(BitmapFromResourceBytes(r8.data(), r8.size() - 1, &alpha), nullptr);
    auto lies = BitmapResource(5, 4, 8, 0);
    // A table of that many colours would need 400,000 bytes, far more than the resource has.
    reinterpret_cast<BITMAPINFOHEADER*>(lies.data())->biClrUsed = 100000;
    EXPECT_EQ(BitmapFromResourceBytes(lies.data(), lies.size(), &alpha), nullptr);
    // Rows stored from the top down are valid, so a size check has to use the height's magnitude
    // and not refuse a negative one.
    auto topDown = BitmapResource(5, -4, 24, 0);
    HBITMAP td = BitmapFromResourceBytes(topDown.data(), topDown.size(), &alpha);
    EXPECT_NE(td, nullptr);
    ::DeleteObject(td);
    auto huge = BitmapResource(5, 4, 24, 0);
    // At 16 bytes a row this asks for 32,000,000,000 bytes, which a 32-bit product would wrap to a
    // smaller number.
    reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biHeight = -2000000000;
    EXPECT_EQ(BitmapFromResourceBytes(huge.data(), huge.size(), &alpha), nullptr);
    EXPECT_EQ(BitmapFromResourceBytes(huge.data(), 10, &alpha), nullptr);
    // Bit counts a bitmap cannot have.
    for (WORD bits : {0, 2, 7, 9, 31, 33, 64, 0xFFFF}) {
        auto odd = BitmapResource(5, 4, 24, 0);
        reinterpret_cast<BITMAPINFOHEADER*>(odd.data())->biBitCount = bits;
        EXPECT_EQ(BitmapFromResourceBytes(odd.data(), odd.size(), &alpha), nullptr) << bits;
    }
}

TEST(SkinBitmapResources, MutatedHeadersAreRefusedOrConvertedWithoutLeaks) {
    // One seed per bit depth from 1 to 32, among them a shortened colour table and a top-down
    // picture.
    const std::vector<std::uint8_t> seeds[] = {BitmapResource(5, 4, 8, 0), BitmapResource(7, 3, 4, 6),
                                               BitmapResource(6, -5, 24, 0), BitmapResource(3, 3, 32, 0),
                                               BitmapResource(9, 2, 1, 0)};
    const unsigned before = testsupport::LiveGdiObjects();
    std::mt19937 random(49);
    int converted = 0;
    for (int round = 0; round < 10000; ++round) {
        auto m = seeds[round % 5];
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m.data());
        switch (random() % 6) {  // a lie in one field of the header
        case 0:
            h->biWidth = static_cast<LONG>(random());
            break;
        case 1:
            h->biHeight = static_cast<LONG>(random());
            break;
        case 2:
            h->biClrUsed = static_cast<DWORD>(random() % 600);
            break;
        case 3:
            h->biBitCount = static_cast<WORD>(random() % 40);
            break;
        case 4:
            h->biSize = static_cast<DWORD>(random() % 200);
            break;
        default:
            m[random() % m.size()] = static_cast<std::uint8_t>(random());
            break;
        }
        // Each third round passes a random length from 0 up to the full size, so a lying header
        // also meets data that ends early.
        const std::size_t length = round % 3 ? m.size() : random() % (m.size() + 1);
        bool alpha = false;
        if (HBITMAP bitmap = BitmapFromResourceBytes(m.data(), length, &alpha)) {
            ++converted;
            ::DeleteObject(bitmap);
        }
    }
    // Rounds that were all refused would leave the conversion itself untested.
    EXPECT_GT(converted, 0);
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

namespace {

// Makes a bitmap from pixels written as 0xAARRGGBB. The negative height puts the first pixel at
// the top left. The pixel count must be a multiple of the width.
HBITMAP Dib32(const std::vector<std::uint32_t>& pixels, int width) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -static_cast<int>(pixels.size() / width);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memcpy(bits, pixels.data(), pixels.size() * 4);
    return b;
}

std::vector<std::uint32_t> PixelsOf(HBITMAP b) {
    BITMAPINFOHEADER h{};
    std::vector<std::uint8_t> bytes;
    GetBitmapBits32(b, &h, bytes);
    std::vector<std::uint32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

// Runs the pixels, as one row, through PremultiplyBitmap32 and returns what it made of alpha. The
// same variable carries the mode in and the verdict out. The result is a bitmap of its own, so
// both are deleted here, after its pixels have been read.
int Verdict(const std::vector<std::uint32_t>& pixels, int mode, std::vector<std::uint32_t>* result = nullptr) {
    HBITMAP in = Dib32(pixels, static_cast<int>(pixels.size()));
    int alpha = mode;
    HBITMAP out = PremultiplyBitmap32(in, &alpha);
    if (result) *result = PixelsOf(out);
    ::DeleteObject(in);
    ::DeleteObject(out);
    return alpha;
}

}  // namespace

TEST(SkinPremultiply, TheAlphaVerdictAndTheColoursKept) {
    std::vector<std::uint32_t> result;
    const std::vector<std::uint32_t> allZero = {0x00806040, 0x00FFFFFF};
    // Alpha is 0 throughout, so the picture counts as having none. Premultiplying it anyway would
    // turn the colours black.
    EXPECT_EQ(Verdict(allZero, 0, &result), 0);
    EXPECT_EQ(result, allZero);  // colours unchanged
    const std::vector<std::uint32_t> allOpaque = {0xFF806040, 0xFF102030};
    EXPECT_EQ(Verdict(allOpaque, 0, &result), 0);
    EXPECT_EQ(result, allOpaque);
    EXPECT_EQ(Verdict({0xFF000000, 0x80FF8040}, 0, &result), 1);
    EXPECT_EQ(result[1], 0x80804020u);                   // c x 128 / 255, truncated: 255 -> 128, 128 -> 64, 64 -> 32
    EXPECT_EQ(Verdict({0x00000000, 0xFF102030}, 0), 1);  // a 255 after a 0
    // The order matters: a 0 after a 255 changes nothing, while a 255 after a 0 did above.
    EXPECT_EQ(Verdict({0xFF102030, 0x00000000}, 0), 0);
    EXPECT_EQ(Verdict({0x00000000, 0xFF102030}, -1), 1);
    EXPECT_EQ(Verdict({0xFF102030}, -1), 1);  // forced: the first non-zero alpha
}

TEST(SkinMirror, ReversesEachRow) {
    // Two rows of three pixels: each is reversed in itself, and the upper row stays on top.
    HBITMAP in = Dib32({1, 2, 3, 4, 5, 6}, 3);
    HBITMAP out = MirrorBitmap32(in);
    EXPECT_EQ(PixelsOf(out), (std::vector<std::uint32_t>{3, 2, 1, 6, 5, 4}));
    ::DeleteObject(in);
    ::DeleteObject(out);
}

namespace {

// Puts a file header in front of a packed bitmap. tableBytes must match the resource's colour
// table, because the offset of the rows is computed from it: 14 + 40 = 54 without a table, 1078
// with 1024 bytes.
std::string BitmapFile(const std::vector<std::uint8_t>& resource, int tableBytes) {
    BITMAPFILEHEADER f{};
    f.bfType = 0x4D42;
    f.bfSize = static_cast<DWORD>(sizeof(f) + resource.size());
    f.bfOffBits = static_cast<DWORD>(sizeof(f) + sizeof(BITMAPINFOHEADER) + tableBytes);
    std::string out(reinterpret_cast<const char*>(&f), sizeof(f));
    out.append(reinterpret_cast<const char*>(resource.data()), resource.size());
    return out;
}

}  // namespace

TEST(SkinImageFiles, FilesOfEachKindLoadAndLyingHeadersAreRefused) {
    testsupport::ScratchFolder folder(L"skinfiles");
    PngSpec s;
    const auto png = WritePng(s);
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"a.png"), std::string(png.begin(), png.end())));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"b24.bmp"), BitmapFile(BitmapResource(5, 4, 24, 0), 0)));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"b32.bmp"), BitmapFile(BitmapResource(5, 4, 32, 0), 0)));
    auto lying = BitmapResource(5, 4, 24, 0);
    // 4000 rows of 16 bytes need 64,000 bytes; the file holds 64.
    reinterpret_cast<BITMAPINFOHEADER*>(lying.data())->biHeight = 4000;  // rows the file does not hold
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"lie.bmp"), BitmapFile(lying, 0)));
    auto colours = BitmapResource(5, 4, 8, 0);
    reinterpret_cast<BITMAPINFOHEADER*>(colours.data())->biClrUsed = 100000;  // more colours than 8 bits name
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"colours.bmp"), BitmapFile(colours, 1024)));
    // A 1 x 1 GIF, which only the OLE picture loader reads.
    static const unsigned char kGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,  0,
                                         0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, ';'};
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"c.gif"), std::string(kGif, kGif + sizeof kGif)));
    struct Case {
        const wchar_t* name;
        bool loads;
        bool alpha;
        int width;
    } cases[] = {{L"a.png", true, true, 4},        {L"b24.bmp", true, false, 5},      {L"b32.bmp", true, true, 5},
                 {L"lie.bmp", false, false, 0},    {L"colours.bmp", false, false, 0}, {L"c.gif", true, false, 1},
                 {L"missing.png", false, false, 0}};
    // The first round warms the system's own caches (the OLE picture loader
    // keeps objects for the process); later rounds must leave nothing behind.
    unsigned before = 0;
    for (int round = 0; round < 3; ++round) {
        if (round == 1) before = testsupport::LiveGdiObjects();
        for (const Case& c : cases) {
            // Starts as the opposite of the expected answer, so a loader that forgot to write it
            // would fail the check.
            bool alpha = !c.alpha;
            HBITMAP bitmap = LoadSkinImageFile(folder.File(c.name).c_str(), &alpha);
            EXPECT_EQ(bitmap != nullptr, c.loads) << c.name;
            if (!bitmap) continue;
            BITMAP info{};
            ::GetObjectW(bitmap, sizeof(info), &info);
            EXPECT_EQ(info.bmWidth, c.width) << c.name;
            // Leaves out the GIF. The other name that starts with c does not load, so it never
            // gets here.
            if (c.name[0] != L'c') {
                EXPECT_EQ(alpha, c.alpha) << c.name;  // the OLE loader leaves it as the caller set it
            }
            ::DeleteObject(bitmap);
        }
    }
    EXPECT_TRUE(IsBitmapFile32(folder.File(L"b32.bmp").c_str()));
    EXPECT_FALSE(IsBitmapFile32(folder.File(L"b24.bmp").c_str()));
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}
