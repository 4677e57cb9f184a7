/*
 * Exercises two control subclasses on real windows: an edit that shows stars while keeping the
 * typed text for holders of its cookie, and a static control that paints a picture. Tests drive
 * the edit with sent messages and compare what the window reports with what the cookie gives. The
 * picture tests borrow the same fixture for its visible parent, hand in bitmaps or raw bytes, and
 * read painted pixels back. A fallback decoder is installed for one test and taken away by a scope
 * object.
 */
#include "framework/KPasswordEdit.h"
#include "framework/KPictureControl.h"
#include "framework/KSubclass.h"
#include "framework/KGdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Must not be zero, because AttachPasswordEdit refuses a zero cookie.
constexpr UINT kCookie = 0x1234ABCDu;

class PasswordEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        m_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, m_parent,
                                 reinterpret_cast<HMENU>(20), GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_edit, nullptr);
        ASSERT_TRUE(AttachPasswordEdit(m_edit, kCookie));
    }
    void TearDown() override { DestroyWindow(m_parent); }

    // Sends one WM_CHAR per UTF-16 unit straight to the window procedure, so no message loop is
    // needed and the edit is up to date on return. A selection is replaced by the first character.
    void Type(const std::wstring& text) {
        for (wchar_t ch : text) SendMessageW(m_edit, WM_CHAR, ch, 1);
    }
    // Within one process GetWindowTextW sends WM_GETTEXT, so this reads through the subclass and
    // gets the mask.
    std::wstring Shown() {
        wchar_t buf[64] = {};
        GetWindowTextW(m_edit, buf, 64);
        return buf;
    }
    std::wstring Real(UINT cookie = kCookie) {
        KString out;
        return GetPasswordEditText(out, m_edit, cookie).GetString();
    }

    HWND m_parent = nullptr;
    HWND m_edit = nullptr;
};

}  // namespace

TEST_F(PasswordEditTest, TypedTextShowsStarsAndOnlyTheCookieReadsIt) {
    Type(L"abc");
    EXPECT_EQ(Shown(), L"***");
    EXPECT_EQ(Real(), L"abc");
    EXPECT_EQ(Real(0x999), L"***");
    wchar_t direct[16] = {};
    SendMessageW(m_edit, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(direct));
    EXPECT_STREQ(direct, L"***") << "another program asking the window gets the mask";
}

// Keeps the hidden text in step with edits away from its end. Selecting 1 to 2 marks the b: x
// replaces it (axc), then y goes in after it (axyc). Backspace at 4 removes the c, and 0 to -1
// selects everything, so z alone remains.
TEST_F(PasswordEditTest, ReplacingTheMiddleStarFollowsTheChange) {
    Type(L"abc");
    SendMessageW(m_edit, EM_SETSEL, 1, 2);
    Type(L"xy");
    EXPECT_EQ(Real(), L"axyc");
    EXPECT_EQ(Shown(), L"****");
    SendMessageW(m_edit, EM_SETSEL, 4, 4);
    SendMessageW(m_edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(Real(), L"axy");
    EXPECT_EQ(Shown(), L"***");
    SendMessageW(m_edit, EM_SETSEL, 0, -1);
    Type(L"z");
    EXPECT_EQ(Real(), L"z");
}

TEST_F(PasswordEditTest, SettingTheTextMasksIt) {
    SetWindowTextW(m_edit, L"口令it's");
    EXPECT_EQ(Shown(), L"******");
    EXPECT_EQ(Real(), L"口令it's");
}

TEST_F(PasswordEditTest, AStarIsStoredAsItsStandIn) {
    Type(L"a*b");
    // A typed star is kept as 0xFFFF, not as the mask's character. The literal is split because b
    // is a hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(Real(), std::wstring(L"a\xFFFF"
                                   L"b"));
    EXPECT_EQ(Shown(), L"***");
}

TEST_F(PasswordEditTest, PastingAStarStoresTheStandInAndKeepsTheClipboard) {
    ASSERT_TRUE(OpenClipboard(m_parent));
    EmptyClipboard();
    // Four bytes hold q*r and its terminator. Once SetClipboardData succeeds the system owns the
    // memory, so it is not freed here. The clipboard must be closed before WM_PASTE so that the
    // edit can open it.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(text), "q*r", 4);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    SendMessageW(m_edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Real(), std::wstring(L"q\xFFFF"
                                   L"r"));
    EXPECT_EQ(Shown(), L"***");
    ASSERT_TRUE(OpenClipboard(m_parent));
    HANDLE back = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(back)), L"q*r");
    GlobalUnlock(back);
    CloseClipboard();
}

TEST_F(PasswordEditTest, AttachRefusesTwiceZeroCookieAndOtherClasses) {
    EXPECT_FALSE(AttachPasswordEdit(m_edit, kCookie));
    HWND other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr, nullptr, nullptr);
    EXPECT_FALSE(AttachPasswordEdit(other, 0));
    EXPECT_TRUE(AttachPasswordEdit(other, 7));
    HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr, nullptr, nullptr);
    EXPECT_FALSE(AttachPasswordEdit(button, 7));
    EXPECT_FALSE(AttachPasswordEdit(nullptr, 7));
}

// ---- picture control ----------------------------------------------------------

struct PlaceCase {
    const char* name;
    int w, h, cw, ch;
    bool stretch;
    RECT expected;
};

class PicturePlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PicturePlacement, ShrinksToFitButNeverEnlarges) {
    const PlaceCase& c = GetParam();
    RECT r = PictureDestination(c.w, c.h, c.cw, c.ch, c.stretch);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// The 400 by 300 picture is halved to 200 by 150, and the 50 spare rows are split into 25 above
// and 25 below. The second fits already and is only centred. The third is limited by its height:
// 100 by 400 becomes 50 by 200. Stretching ignores the proportions and fills the control.
INSTANTIATE_TEST_SUITE_P(Table, PicturePlacement,
                         ::testing::Values(PlaceCase{"wideShrunk", 400, 300, 200, 200, false, {0, 25, 200, 175}},
                                           PlaceCase{"smallCentred", 100, 50, 200, 200, false, {50, 75, 150, 125}},
                                           PlaceCase{"tallShrunk", 100, 400, 200, 200, false, {75, 0, 125, 200}},
                                           PlaceCase{"stretched", 100, 50, 200, 200, true, {0, 0, 200, 200}}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SolidDib {
    BITMAPINFO info = {};
    DWORD pixels[4 * 2];
    explicit SolidDib(COLORREF colour) {
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // A COLORREF has red in its lowest byte, a 32-bit DIB pixel has blue there, so the two are
        // swapped: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000. Rows of 32-bit pixels need no
        // padding.
        const DWORD bgr = GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16;
        for (DWORD& p : pixels) p = bgr;
    }
};

COLORREF PaintedPixel(HWND control, int x, int y) {
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(control);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return c;
}

}  // namespace

// At natural size the 4 by 2 picture covers 18 to 22 across and 19 to 21 down in the 40 by 40
// control, so (20, 20) hits it and (2, 2) shows the background until the second picture is
// stretched.
TEST_F(PasswordEditTest, APictureIsDrawnOnItsBackgroundAndReplacedInPlace) {
    HWND picture =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 220, 10, 40, 40, m_parent, nullptr, nullptr, nullptr);
    SolidDib red(RGB(255, 0, 0)), blue(RGB(0, 0, 255));
    ASSERT_TRUE(SetPictureDib(picture, &red.info, red.pixels, false, RGB(0, 128, 0)));
    EXPECT_EQ(PaintedPixel(picture, 20, 20), RGB(255, 0, 0)) << "natural size, centred";
    EXPECT_EQ(PaintedPixel(picture, 2, 2), RGB(0, 128, 0)) << "the background around it";
    ASSERT_TRUE(SetPictureDib(picture, &blue.info, blue.pixels, true, RGB(0, 128, 0)));
    EXPECT_EQ(PaintedPixel(picture, 2, 2), RGB(0, 0, 255)) << "stretched over the whole control";
    KWindowRecord* record = FindWindowRecord(picture);
    ASSERT_NE(record, nullptr);
    int nodes = 0;
    for (KSubclassNode* n = record->firstNode; n; n = n->next) ++nodes;
    EXPECT_EQ(nodes, 1) << "a second picture replaces the first one's record";
    EXPECT_FALSE(SetPictureDib(picture, nullptr, nullptr, false, 0));
}

namespace {

// Bytes the system's picture loader does not know: only an installed
// decoder can make a picture of them.
const char kForeignImage[] = "KINLOOM-TEST-IMAGE-FORMAT-0001";

// Accepts just the test bytes, their terminator counted in the length. The bitmap is made from the
// screen DC because a new memory DC is monochrome, and it is deselected before the return so that
// the receiver can select it elsewhere.
HBITMAP DecodeAsYellow(const void* bytes, size_t length) {
    if (length != sizeof kForeignImage || std::memcmp(bytes, kForeignImage, length) != 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 6, 6);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all = {0, 0, 6, 6};
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    FillRect(mem, &all, yellow);
    DeleteObject(yellow);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The destructor runs even when an ASSERT leaves the test early. It resets to no decoder, not to
// one installed before.
struct FallbackDecoderScope {
    explicit FallbackDecoderScope(KPictureDecoder decoder) { SetFallbackPictureDecoder(decoder); }
    ~FallbackDecoderScope() { SetFallbackPictureDecoder(nullptr); }
};

}  // namespace

// Picture bytes that the system's loader refuses get a second try through the
// decoder the image subsystem installs; without one they show nothing.
TEST_F(PasswordEditTest, PictureBytesTheSystemRefusesGoToTheInstalledDecoder) {
    HWND picture =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 220, 10, 40, 40, m_parent, nullptr, nullptr, nullptr);
    EXPECT_FALSE(SetPictureFromMemory(picture, kForeignImage, sizeof kForeignImage, true, RGB(0, 128, 0)));
    {
        FallbackDecoderScope scope(DecodeAsYellow);
        ASSERT_TRUE(SetPictureFromMemory(picture, kForeignImage, sizeof kForeignImage, true, RGB(0, 128, 0)));
        EXPECT_EQ(PaintedPixel(picture, 20, 20), RGB(255, 255, 0));
        const char unknown[] = "NEITHER-KNOWS-THESE-BYTES";
        EXPECT_FALSE(SetPictureFromMemory(picture, unknown, sizeof unknown, true, RGB(0, 128, 0)));
        EXPECT_EQ(PaintedPixel(picture, 20, 20), RGB(255, 255, 0)) << "a refused picture leaves the shown one";
    }
    EXPECT_FALSE(SetPictureFromMemory(picture, nullptr, 10, true, 0));
    EXPECT_FALSE(SetPictureFromMemory(picture, kForeignImage, 0, true, 0));
}
