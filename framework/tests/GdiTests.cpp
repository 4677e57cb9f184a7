/*
 * Checks the owners of GDI handles, the drawing contexts, the conversion of bitmaps and picture
 * data, and the dialog template builder. Ownership tests often count live GDI objects: a count is
 * taken, holders are made and moved in an inner scope, and the count must be back when the scope
 * ends. Expected DIB and template layouts are worked out from their header and entry sizes, or
 * compared with a stored dump. Where a first use leaves lasting objects behind, a warm-up call
 * runs before the count.
 */
#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"

#include "testsupport/TestFiles.h"

#include "testsupport/GdiCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

unsigned GdiCount() { return testsupport::LiveGdiObjects(); }

COLORREF PixelOf(HDC dc, int x, int y) { return ::GetPixel(dc, x, y); }

TEST(KGdiObject, MovedHolderReleasesItsObjectOnce) {
    const unsigned before = GdiCount();
    {
        KGdiObject a(::CreateSolidBrush(RGB(1, 2, 3)));
        ASSERT_FALSE(a.IsNull());
        // Three holders and two moves, but one brush: each move must empty its source, or the
        // brush would be deleted twice at the end of the scope.
        KGdiObject b(std::move(a));
        EXPECT_TRUE(a.IsNull());
        KGdiObject c;
        c = std::move(b);
        EXPECT_EQ(GdiCount(), before + 1);
        EXPECT_EQ(a.DeleteObject(), 0);  // empty holders do nothing
    }
    EXPECT_EQ(GdiCount(), before);
}

TEST(KGdiObject, AttachRefusesNullAndKeepsTheHeldHandle) {
    KGdiObject pen(::CreatePen(PS_SOLID, 1, 0));
    HANDLE held = pen.Handle();
    EXPECT_FALSE(pen.Attach(nullptr));
    EXPECT_EQ(pen.Handle(), held);
    // Detach gives up ownership without deleting, so the test has to delete the pen itself.
    HANDLE detached = pen.Detach();
    EXPECT_EQ(detached, held);
    EXPECT_TRUE(pen.IsNull());
    ::DeleteObject(detached);
}

TEST(KGdiObject, PointFontAsksForTheCharacterHeight) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    KGdiObject font;
    // The size is in tenths of a point: 90 is 9 points, and at 96 dpi that is 90 * 96 / 720 = 12
    // pixels.
    ASSERT_TRUE(font.CreatePointFont(90, L"宋体"));
    LOGFONTW lf{};
    ASSERT_NE(::GetObjectW(font.Object(), sizeof(lf), &lf), 0);
    // Negative asks the font mapper for the character height; a positive value would mean the cell
    // height.
    EXPECT_EQ(lf.lfHeight, -(90 * dpi / 720));
    if (dpi == 96) {
        EXPECT_EQ(lf.lfHeight, -12);
    }
    EXPECT_STREQ(lf.lfFaceName, L"宋体");
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfWeight, 0);
}

TEST(KGdiObject, PointFontCutsALongFaceNameTo31Characters) {
    const std::wstring longName(40, L'x');
    KGdiObject font;
    ASSERT_TRUE(font.CreatePointFont(100, longName.c_str()));
    LOGFONTW lf{};
    ::GetObjectW(font.Object(), sizeof(lf), &lf);
    // lfFaceName has 32 places, the last of them for the terminator.
    EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(31, L'x'));
}

TEST(KRgn, SubtractFromEmptyStartsFromAnEmptyRegion) {
    KRgn region;
    KGdiObject hole(::CreateRectRgn(0, 0, 5, 5));
    // The region holds no handle yet. Subtract has to make an empty one first, so the result is a
    // real handle (IsNull is false) that covers nothing (NULLREGION).
    region.Subtract(hole.Region());
    ASSERT_FALSE(region.IsNull());
    RECT box{};
    EXPECT_EQ(::GetRgnBox(region.Region(), &box), NULLREGION);

    KRgn square(::CreateRectRgn(0, 0, 10, 10));
    square.Subtract(hole.Region());
    EXPECT_FALSE(::PtInRegion(square.Region(), 2, 2));
    EXPECT_TRUE(::PtInRegion(square.Region(), 7, 7));
}

TEST(KGdiObject, ACreationOrLoadReplacesTheHeldObjectAndAFailureKeepsIt) {
    KGdiObject font;
    ASSERT_TRUE(font.CreatePointFont(90, L"宋体"));
    const unsigned before = testsupport::LiveGdiObjects();
    HGDIOBJ first = font.Object();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(font.CreatePointFont(100 + i * 10, L"宋体"));
    EXPECT_NE(font.Object(), first);
    // GetObjectType gives 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(::GetObjectType(first), 0u) << "the replaced font was deleted";
    EXPECT_EQ(testsupport::LiveGdiObjects(), before) << "five creations hold one font";
    HGDIOBJ held = font.Object();
    EXPECT_FALSE(font.LoadPicture("not a picture", 13));
    EXPECT_EQ(font.Object(), held) << "a failed load keeps what was held";
    EXPECT_EQ(::GetObjectType(held), static_cast<DWORD>(OBJ_FONT));
}

TEST(KSelectObject, TheGuardsEndSelectsBack) {
    KDC dc(::CreateCompatibleDC(nullptr));
    KGdiObject red(::CreateSolidBrush(RGB(255, 0, 0)));
    HGDIOBJ original = ::GetCurrentObject(dc.Dc(), OBJ_BRUSH);
    {
        KSelectObject scope(dc.Dc(), red.Object());
        EXPECT_EQ(::GetCurrentObject(dc.Dc(), OBJ_BRUSH), red.Object());
    }
    EXPECT_EQ(::GetCurrentObject(dc.Dc(), OBJ_BRUSH), original);
}

TEST(KSelectObject, RestoreSelectsBackOnlyOnce) {
    KDC dc(::CreateCompatibleDC(nullptr));
    KGdiObject red(::CreateSolidBrush(RGB(255, 0, 0)));
    // Blue stands for an object selected after the restore. A second Restore, or the guard's
    // destructor, must not push it out again.
    KGdiObject blue(::CreateSolidBrush(RGB(0, 0, 255)));
    HGDIOBJ original = ::GetCurrentObject(dc.Dc(), OBJ_BRUSH);
    KSelectObject scope(dc.Dc(), red.Object());
    EXPECT_EQ(::GetCurrentObject(dc.Dc(), OBJ_BRUSH), red.Object());
    EXPECT_EQ(scope.Restore(), red.Object());
    EXPECT_EQ(::GetCurrentObject(dc.Dc(), OBJ_BRUSH), original);
    ::SelectObject(dc.Dc(), blue.Object());
    EXPECT_EQ(scope.Restore(), nullptr);  // the second restore does nothing
    EXPECT_EQ(::GetCurrentObject(dc.Dc(), OBJ_BRUSH), blue.Object());
    ::SelectObject(dc.Dc(), original);
}

TEST(KPaintDC, GivenDcIsNeitherPaintedNorDeleted) {
    HDC mem = ::CreateCompatibleDC(nullptr);
    {
        // With a DC passed in and no window there is no BeginPaint to match, so the PAINTSTRUCT
        // stays empty and the DC remains the caller's to delete.
        KPaintDC paint(nullptr, mem);
        EXPECT_EQ(paint.Dc(), mem);
        EXPECT_EQ(paint.Paint().hdc, nullptr);
    }
    EXPECT_NE(::GetDeviceCaps(mem, BITSPIXEL), 0);  // still a live DC
    EXPECT_TRUE(::DeleteDC(mem));
}

TEST(KMemDC, BuffersTheClipBoxAndCopiesAtTargetCoordinates) {
    KBitmapDC target(nullptr, 40, 30);
    ASSERT_NE(target.Bitmap(), nullptr);
    RECT all{0, 0, 40, 30};
    target.FillSolidRect(&all, RGB(255, 255, 255));
    HRGN clip = ::CreateRectRgn(10, 5, 30, 25);
    ::SelectClipRgn(target.Dc(), clip);
    ::DeleteObject(clip);
    const unsigned before = GdiCount();
    {
        // The buffer takes the clip box, columns 10 to 29 and rows 5 to 24, as its area and is
        // copied out by its destructor, hence the inner scope.
        KMemDC buffer(target.Dc());
        EXPECT_EQ(buffer.Area().left, 10);
        EXPECT_EQ(buffer.Area().top, 5);
        EXPECT_EQ(buffer.Area().right, 30);
        // Nothing reaches the target until the buffer goes.
        buffer.FillSolidRectXY(12, 7, 3, 2, RGB(255, 0, 0));
        EXPECT_EQ(PixelOf(target.Dc(), 12, 7), RGB(255, 255, 255));
    }
    EXPECT_EQ(GdiCount(), before);
    EXPECT_EQ(PixelOf(target.Dc(), 12, 7), RGB(255, 0, 0));
    // The 3 by 2 fill from (12, 7) ends at (14, 8), so both its corners sit where they were drawn:
    // buffer and target share coordinates.
    EXPECT_EQ(PixelOf(target.Dc(), 14, 8), RGB(255, 0, 0));
    ::SelectClipRgn(target.Dc(), nullptr);
    // The clipping is lifted first because GetPixel returns CLR_INVALID outside the clip region.
    EXPECT_EQ(PixelOf(target.Dc(), 9, 7), RGB(255, 255, 255));  // outside the box untouched
}

TEST(KMemDC, EraseFillsWithWhite) {
    KBitmapDC target(nullptr, 10, 10);
    RECT all{0, 0, 10, 10};
    target.FillSolidRect(&all, RGB(0, 255, 0));
    // Covers pixels 2 to 5 each way, so (6, 6) is the first one outside and must stay green.
    RECT area{2, 2, 6, 6};
    { KMemDC buffer(target.Dc(), &area, true); }
    EXPECT_EQ(PixelOf(target.Dc(), 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(target.Dc(), 6, 6), RGB(0, 255, 0));
}

TEST(KBitmapDC, ReleaseTwiceFreesOnce) {
    { KBitmapDC warmUp(nullptr, 1, 1); }  // the first screen DC makes objects of its own that stay
    const unsigned before = GdiCount();
    {
        KBitmapDC surface(nullptr, 8, 8);
        EXPECT_GT(GdiCount(), before);
        // The first release must free the DC and bitmap at once; the later one and the destructor
        // then find nothing to free.
        surface.Release();
        EXPECT_EQ(GdiCount(), before);
        surface.Release();
    }
    EXPECT_EQ(GdiCount(), before);
}

// Every GDI holder is a KUniqueHandle: a move hands the handle over, a move
// onto a holder releases what it held, and each handle goes once.
TEST(KGdiHolders, MovesReleaseEachHandleOnce) {
    { KBitmapDC warmUp(nullptr, 1, 1); }  // the first screen DC makes objects of its own that stay
    const unsigned before = GdiCount();
    {
        KDC first(::CreateCompatibleDC(nullptr));
        KDC second(::CreateCompatibleDC(nullptr));
        ASSERT_FALSE(first.IsNull());
        ASSERT_FALSE(second.IsNull());
        const HDC kept = second.Dc();
        first = std::move(second);  // the DC first held goes now
        EXPECT_EQ(first.Dc(), kept);
        EXPECT_TRUE(second.IsNull());
        EXPECT_EQ(GdiCount(), before + 1);
        EXPECT_EQ(second.DeleteDC(), 0);  // an empty holder releases nothing
    }
    EXPECT_EQ(GdiCount(), before);
    {
        KImageList a;
        ASSERT_TRUE(a.Create(16, 16, ILC_COLOR32, 1, 1));
        const HIMAGELIST list = a.List();
        KImageList b(std::move(a));
        EXPECT_TRUE(a.IsNull());
        EXPECT_EQ(b.List(), list);
        // Destroy returns nonzero when it frees the list and 0 when the holder is empty, so the
        // destructor has nothing left either.
        EXPECT_NE(b.Destroy(), 0);
        EXPECT_EQ(b.Destroy(), 0);  // once only
    }
    EXPECT_EQ(GdiCount(), before);
}

struct DepthCase {
    const char* name;
    int bitmapBits;  // depth of the source bitmap
    // A value of -1 leaves the choice to the bitmap's own depth. Either way the result can be
    // rounded up: 2 asked becomes 4, and a 16-bit bitmap becomes 24.
    int asked;
    int depth;
    DWORD colours;
};

class DibFromBitmapDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibFromBitmapDepth, RoundsToADibDepth) {
    const DepthCase& c = GetParam();
    HBITMAP bitmap = ::CreateBitmap(5, 3, 1, static_cast<UINT>(c.bitmapBits), nullptr);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO* dib = DibFromBitmap(bitmap, c.asked);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bmiHeader.biBitCount, c.depth);
    EXPECT_EQ(dib->bmiHeader.biClrUsed, c.colours);
    EXPECT_EQ(dib->bmiHeader.biWidth, 5);
    EXPECT_EQ(dib->bmiHeader.biHeight, 3);
    // DIB rows end on four-byte boundaries: at 24 bits five pixels take 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes a row and 48 for three rows.
    const DWORD stride = ((static_cast<DWORD>(c.depth) * 5 + 31) / 32) * 4;
    EXPECT_EQ(dib->bmiHeader.biSizeImage, stride * 3);
    // The pixels follow the 40-byte header and the colour table of four-byte entries: with 16
    // colours they start at 40 + 64 = 104.
    EXPECT_EQ(static_cast<const BYTE*>(DibBitsPointer(dib)) - reinterpret_cast<const BYTE*>(dib),
              40 + 4 * static_cast<ptrdiff_t>(c.colours));
    // The block comes from the C heap and belongs to the caller, so free is the matching release.
    free(dib);
    ::DeleteObject(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Table, DibFromBitmapDepth,
                         ::testing::Values(DepthCase{"sixteenBitsBecome24", 16, -1, 24, 0},
                                           DepthCase{"thirtyTwoStay32", 32, -1, 32, 0},
                                           DepthCase{"twoBitsAskedBecome4", 32, 2, 4, 16},
                                           DepthCase{"oneBit", 1, -1, 1, 2},
                                           DepthCase{"eightBitsAsked", 32, 8, 8, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DibFromBitmap, KeepsThePixels) {
    KBitmapDC surface(nullptr, 4, 2);
    RECT all{0, 0, 4, 2};
    surface.FillSolidRect(&all, RGB(10, 20, 30));
    HBITMAP bitmap = surface.Bitmap();
    BITMAPINFO* dib = DibFromBitmap(bitmap, 32);
    ASSERT_NE(dib, nullptr);
    // One colour fills the surface, so row order does not matter, and at 32 bits there is no
    // colour table to skip.
    const auto* px = static_cast<const BYTE*>(DibBitsPointer(dib));
    EXPECT_EQ(px[0], 30);  // blue, green, red
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 10);
    free(dib);
    EXPECT_EQ(DibFromBitmap(nullptr, 24), nullptr);
}

struct HeaderCase {
    const char* name;
    DWORD size;
    WORD bits;
    DWORD compression;
    DWORD coloursUsed;
    ptrdiff_t offset;  // -1: no pixels
};

class DibBitsPointerOffset : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DibBitsPointerOffset, SkipsHeaderMasksAndTable) {
    const HeaderCase& c = GetParam();
    // Zeroed, so fields a case does not set read as 0, and large enough for the longest offset in
    // the table, 40 + 1024.
    alignas(8) BYTE block[2048] = {};
    // The 12-byte core header has 16-bit dimensions, so its bit count sits at another offset and
    // it needs its own struct; it also has no compression or colour count.
    if (c.size == sizeof(BITMAPCOREHEADER)) {
        auto* h = reinterpret_cast<BITMAPCOREHEADER*>(block);
        h->bcSize = c.size;
        h->bcBitCount = c.bits;
    } else {
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
        h->biSize = c.size;
        h->biBitCount = c.bits;
        h->biCompression = c.compression;
        h->biClrUsed = c.coloursUsed;
    }
    const void* bits = DibBitsPointer(reinterpret_cast<BITMAPINFO*>(block));
    if (c.offset < 0) {
        EXPECT_EQ(bits, nullptr);
    } else {
        EXPECT_EQ(static_cast<const BYTE*>(bits) - block, c.offset);
    }
}

// Eight bits need 256 four-byte entries, 1024 bytes, unless biClrUsed says fewer. BI_BITFIELDS
// adds three four-byte masks, and the core header's 16 entries take three bytes each, 48 in all.
INSTANTIATE_TEST_SUITE_P(Table, DibBitsPointerOffset,
                         ::testing::Values(HeaderCase{"eightBitsFullTable", 40, 8, BI_RGB, 0, 40 + 1024},
                                           HeaderCase{"eightBitsSixteenUsed", 40, 8, BI_RGB, 16, 40 + 64},
                                           HeaderCase{"bitfieldsMasks", 40, 16, BI_BITFIELDS, 0, 40 + 12},
                                           HeaderCase{"coreHeaderThreeByteEntries", 12, 4, 0, 0, 12 + 48},
                                           HeaderCase{"v5HeaderNoTable", 124, 24, BI_RGB, 0, 124},
                                           HeaderCase{"unknownHeaderSize", 64, 8, BI_RGB, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tiny bottom-up 24-bit BMP file in memory.
std::string BmpFile(int width, int height, COLORREF colour) {
    // Rows are padded to four bytes: width 7 needs 21 bytes and gets 24, width 3 needs 9 and gets
    // 12.
    const int stride = ((width * 3 + 3) / 4) * 4;
    const int pixels = stride * height;
    std::string file(14 + 40 + pixels, '\0');
    auto* fh = reinterpret_cast<BITMAPFILEHEADER*>(&file[0]);
    fh->bfType = 0x4D42;
    fh->bfSize = static_cast<DWORD>(file.size());
    fh->bfOffBits = 14 + 40;
    auto* ih = reinterpret_cast<BITMAPINFOHEADER*>(&file[14]);
    ih->biSize = 40;
    ih->biWidth = width;
    ih->biHeight = height;
    ih->biPlanes = 1;
    ih->biBitCount = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels start at 54, after the 14-byte file header and the 40-byte info header, and
            // each is stored blue, green, red.
            char* p = &file[54 + y * stride + x * 3];
            p[0] = static_cast<char>(GetBValue(colour));
            p[1] = static_cast<char>(GetGValue(colour));
            p[2] = static_cast<char>(GetRValue(colour));
        }
    return file;
}

TEST(Pictures, BmpBytesBecomeABitmapOfTheirSize) {
    const std::string bmp = BmpFile(7, 5, RGB(0, 128, 255));
    ::DeleteObject(BitmapFromPictureData(bmp.data(), bmp.size()));  // the loader's first use keeps objects
    const unsigned before = GdiCount();
    {
        KGdiObject picture;
        ASSERT_TRUE(picture.LoadPicture(bmp.data(), bmp.size()));
        SIZE size{};
        ASSERT_TRUE(picture.GetBitmapSize(&size));
        EXPECT_EQ(size.cx, 7);
        EXPECT_EQ(size.cy, 5);
    }
    EXPECT_EQ(GdiCount(), before);
}

TEST(Pictures, FileIsReadThroughAMapping) {
    testsupport::ScratchFolder folder;
    const std::wstring path = folder.File(L"p.bmp");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, BmpFile(3, 9, RGB(1, 2, 3))));
    KGdiObject picture;
    ASSERT_TRUE(picture.LoadPictureFile(path.c_str()));
    SIZE size{};
    ASSERT_TRUE(picture.GetBitmapSize(&size));
    EXPECT_EQ(size.cy, 9);
    EXPECT_FALSE(KGdiObject().LoadPictureFile(folder.File(L"missing.bmp").c_str()));
}

TEST(Pictures, GarbageAndEmptyInputGiveNothing) {
    const char junk[] = "this is not a picture at all";
    // Covers bytes that are no picture, a null pointer with a length, and a valid pointer with
    // length 0; each must give null.
    EXPECT_EQ(BitmapFromPictureData(junk, sizeof(junk)), nullptr);
    EXPECT_EQ(BitmapFromPictureData(nullptr, 10), nullptr);
    EXPECT_EQ(LoadOlePicture(junk, 0), nullptr);
    KGdiObject none;
    EXPECT_FALSE(none.LoadPictureResource(L"PNG", 0xBEEF));
    EXPECT_TRUE(none.IsNull());
}

TEST(KDlgTemplate, BytesMatchTheGoldenDump) {
    KDlgTemplate t(L"测试对话框", 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 200, 100);
    ASSERT_TRUE(t.AddControl(KDlgTemplate::kButton, L"确定(&O)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             0, 10, 70, 50, 14, 1));
    ASSERT_TRUE(t.AddControlByClassName(L"Edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                        WS_EX_CLIENTEDGE, 10, 30, 120, 12, 100));
    ASSERT_TRUE(t.AddControl(KDlgTemplate::kStatic, L"姓名:", WS_CHILD | WS_VISIBLE, 0, 10, 10, 40, 8, 0xFFFF));
    std::string golden;
    ASSERT_TRUE(testsupport::ReadFileBytes(testsupport::TestDataFile(L"dialog-template.bin"), golden));
    ASSERT_EQ(t.Size(), golden.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Bytes()), t.Size()), golden);
    EXPECT_EQ(t.ItemCount(), 3);
    EXPECT_EQ(t.Capacity(), KDlgTemplate::kInitialCapacity);
}

TEST(KDlgTemplate, GrowsPastItsFirstBufferWithAlignedItems) {
    KDlgTemplate t(L"grow", 0, WS_POPUP, 0, 0, 100, 100);
    const size_t headerEnd = t.Size();
    const std::wstring text(13, L'字');  // odd lengths force padding between items
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(t.AddControl(KDlgTemplate::kButton, text.c_str(), WS_CHILD, 0, 0, static_cast<short>(i), 10, 10,
                                 static_cast<uint16_t>(1000 + i)));
    EXPECT_GT(t.Capacity(), KDlgTemplate::kInitialCapacity);
    EXPECT_EQ(t.ItemCount(), 60);
    // Walk the items as the dialog manager does.
    size_t at = headerEnd;
    for (int i = 0; i < 60; ++i) {
        // Items start on four-byte boundaries, so the offset is rounded up to the next multiple of
        // 4: 50 would become 52.
        at = (at + 3) & ~size_t{3};
        EXPECT_EQ(at % 4, 0u);
        uint16_t id = 0;
        // The id follows two four-byte styles and four two-byte coordinates, at offset 16; memcpy
        // reads it without needing alignment.
        memcpy(&id, t.Bytes() + at + 16, 2);
        EXPECT_EQ(id, 1000 + i);
        // Adds 18 bytes of fixed item data, 4 for the class, 14 characters of two bytes with the
        // terminator, and 2 for the size of the creation data: 52 per item.
        at += 18 + 4 + (text.size() + 1) * 2 + 2;
    }
    EXPECT_EQ(at, t.Size());
}

}  // namespace
