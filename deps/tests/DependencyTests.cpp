// Each dependency, linked statically into a Windows program, doing one real job.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <sqlite3.h>
#include <tiffio.h>
extern "C" {
#include <jpeglib.h>
}
#include <mad.h>
#include <unrar/dll.hpp>
#include <zlib.h>

#include "testsupport/TestFiles.h"

namespace {

// The pixels lie row by row without padding, so row y starts at byte y * w * channels, the offset
// the picture tests hand to their libraries. A value follows from place and channel: pixel (3, 2),
// channel 1 gives 6 + 4 + 10 = 20. At the sizes used here the modulo never takes effect, the
// largest sum being 126 + 94 + 20 = 240 in the 64 x 48 picture, so the ramp has no hard edge for a
// lossy format to smear.
std::vector<unsigned char> Gradient(int w, int h, int channels) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(static_cast<size_t>(y) * w + x) * channels + c] =
                    static_cast<unsigned char>((x * 2 + y * 2 + c * 10) % 256);
    return px;
}

// Turns a wide path into the ANSI code page for TIFFOpen, which takes a char path. A character the
// code page lacks would not survive, so the path must be expressible in it.
std::string Narrow(const std::wstring& w) {
    // With -1 as the source length the count includes the terminating null: "ab" gives 3. The
    // first call only measures, the second fills the buffer.
    int n = ::WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    // Drops the null that the conversion wrote, so that size() is the length of the text alone.
    s.resize(n - 1);
    return s;
}

}  // namespace

TEST(Zlib, CompressesAndUncompresses) {
    std::string text(5000, 'x');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    // The worst-case size for this input. compress takes the variable as the room available and
    // leaves the packed length in it, which is why the checks below can use it.
    uLongf packedSize = compressBound(text.size());
    std::vector<Bytef> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    EXPECT_LT(packedSize, text.size());
    std::string back(text.size(), '\0');
    // Works both ways as well: the room on entry, the unpacked length on return.
    uLongf backSize = back.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize), Z_OK);
    EXPECT_EQ(back, text);
}

TEST(Sqlite, RunsQueriesInUtf16) {
    sqlite3* db = nullptr;
    // An in-memory database leaves no file behind, and opening it through the UTF-16 call makes
    // UTF-16 its text encoding.
    ASSERT_EQ(sqlite3_open16(L":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES(41, 'x');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare16_v2(db, L"INSERT INTO t VALUES(?, ?)", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int(st, 1, 1);
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the source need not outlive
    // it.
    sqlite3_bind_text16(st, 2, L"陈氏宗谱", -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // The filter leaves out the row (41, 'x'), so the sum is 1; a result of 42 would mean that the
    // comparison failed.
    ASSERT_EQ(sqlite3_prepare16_v2(db, L"SELECT sum(a), max(b) FROM t WHERE b <> 'x'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is compared
    // first.
    EXPECT_STREQ(static_cast<const wchar_t*>(sqlite3_column_text16(st, 1)), L"陈氏宗谱");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(Sqlite, IsBuiltForThePageCipher) {
    // No WAL, no memory mapping, 1024-byte pages, thread-capable so start-up can pick single-threaded use.
    EXPECT_EQ(sqlite3_compileoption_used("OMIT_WAL"), 1);
    // The option is matched together with its value: a build with another limit gives 0 here.
    EXPECT_EQ(sqlite3_compileoption_used("MAX_MMAP_SIZE=0"), 1);
    EXPECT_EQ(sqlite3_compileoption_used("DEFAULT_PAGE_SIZE=1024"), 1);
    EXPECT_NE(sqlite3_threadsafe(), 0);
}

TEST(Png, WritesAndReadsBack) {
    testsupport::ScratchFolder dir;
    // 37 pixels of three bytes make rows of 111 bytes, not a multiple of four, so a padded row on
    // either side would shift the picture and fail the final comparison.
    const int w = 37, h = 21;
    std::vector<unsigned char> px = Gradient(w, h, 3);
    std::wstring path = dir.File(L"pic.png");
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &px[static_cast<size_t>(y) * w * 3]);
    // Writes the closing chunks; fclose then flushes the file, which libpng does not close itself,
    // before it is opened again for reading.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);

    f = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), static_cast<png_uint_32>(w));
    EXPECT_EQ(png_get_image_height(png, info), static_cast<png_uint_32>(h));
    std::vector<unsigned char> back(px.size());
    for (int y = 0; y < h; ++y) png_read_row(png, &back[static_cast<size_t>(y) * w * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    // PNG is lossless, so every byte must return exactly.
    EXPECT_EQ(back, px);
}

TEST(Jpeg, WritesAndReadsBackWithTheVersion7Interface) {
    // The constant comes from the header. The create calls below pass it on with the structure's
    // size, and the library refuses a caller built for another version, so they also check that
    // header and library match.
    EXPECT_EQ(JPEG_LIB_VERSION, 70);
    testsupport::ScratchFolder dir;
    const int w = 64, h = 48;
    std::vector<unsigned char> px = Gradient(w, h, 3);
    std::wstring path = dir.File(L"pic.jpg");
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, as
    // the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library advances next_scanline itself, so the row pointer follows it and the loop
        // needs no counter of its own.
        JSAMPROW row = &px[static_cast<size_t>(c.next_scanline) * w * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);

    f = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    // Only from here on are the output sizes and the output_scanline counter valid.
    jpeg_start_decompress(&d);
    EXPECT_EQ(d.output_width, static_cast<JDIMENSION>(w));
    EXPECT_EQ(d.output_height, static_cast<JDIMENSION>(h));
    std::vector<unsigned char> back(px.size());
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &back[static_cast<size_t>(d.output_scanline) * w * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    fclose(f);
    // The largest difference of a single byte decides, not the average, so one badly decoded block
    // is enough to fail.
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(int(px[i]) - int(back[i])));
    EXPECT_LE(worst, 24);  // lossy, but close at quality 95
}

TEST(Tiff, WritesAndReadsBack) {
    testsupport::ScratchFolder dir;
    const int w = 30, h = 17;
    std::vector<unsigned char> px = Gradient(w, h, 3);
    std::string path = Narrow(dir.File(L"pic.tif"));
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    for (int y = 0; y < h; ++y) ASSERT_EQ(TIFFWriteScanline(t, &px[static_cast<size_t>(y) * w * 3], y, 0), 1);
    // Closing writes what is still buffered and the directory with the tags; the file is not
    // readable as a TIFF before that.
    TIFFClose(t);

    t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    // The call takes untyped variable arguments, and these two tags store 32 bits, so the
    // variables must have exactly this width.
    uint32_t rw = 0, rh = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &rw);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rh);
    EXPECT_EQ(rw, static_cast<uint32_t>(w));
    EXPECT_EQ(rh, static_cast<uint32_t>(h));
    std::vector<unsigned char> back(px.size());
    for (int y = 0; y < h; ++y) ASSERT_EQ(TIFFReadScanline(t, &back[static_cast<size_t>(y) * w * 3], y, 0), 1);
    TIFFClose(t);
    EXPECT_EQ(back, px);
}

TEST(Mad, FindsMp3FrameHeaders) {
    // Three MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz: 417 bytes each without padding.
    const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0x00};
    // The integer division cuts 417.96 down to 417, the length of a frame whose padding bit is
    // clear, as in the header above.
    const size_t frameBytes = 144 * 128000 / 44100;
    std::vector<unsigned char> stream;
    for (int i = 0; i < 3; ++i) {
        stream.insert(stream.end(), header, header + 4);
        // Four header bytes and 413 zeros make one frame, so the headers stand at 0, 417 and 834.
        stream.resize(stream.size() + frameBytes - 4, 0);
    }
    // libmad wants these guard bytes behind a frame before it accepts it; without them the third
    // header would be reported as a short buffer and only two be found.
    stream.resize(stream.size() + MAD_BUFFER_GUARD, 0);

    mad_stream s;
    mad_header h;
    mad_stream_init(&s);
    mad_header_init(&h);
    mad_stream_buffer(&s, stream.data(), stream.size());
    int found = 0;
    // Stops at the first error or after three headers, so the guard bytes are never searched for a
    // fourth.
    while (found < 3 && mad_header_decode(&h, &s) == 0) {
        EXPECT_EQ(h.layer, MAD_LAYER_III);
        EXPECT_EQ(h.samplerate, 44100u);
        EXPECT_EQ(h.bitrate, 128000ul);
        ++found;
    }
    mad_header_finish(&h);
    mad_stream_finish(&s);
    EXPECT_EQ(found, 3);
}

TEST(Unrar, ReportsAMissingArchiveAsAnError) {
    testsupport::ScratchFolder dir;
    std::wstring path = dir.File(L"missing.rar");
    RAROpenArchiveDataEx data{};
    // The structure keeps only a pointer into path, which therefore has to live until the open
    // call returns.
    data.ArcNameW = path.data();
    data.OpenMode = RAR_OM_LIST;
    HANDLE h = RAROpenArchiveEx(&data);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(data.OpenResult, static_cast<unsigned>(ERAR_EOPEN));
    EXPECT_GT(RARGetDllVersion(), 0);
}
