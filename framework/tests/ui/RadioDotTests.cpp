/*
 * Checks the radio dot first as plain bits, then as the shared bitmap that menus show. IsDot
 * decodes one pixel of the packed bits and Picture turns a whole bitmap into text rows, which the
 * layout cases compare with the expected shape. The menu test sets the mark through KCmdUI and
 * reads the item back from Windows. The last test compares the real bitmap with the same bits
 * through IsDot, so both halves rest on one reading of the layout.
 */
#include "framework/KCmdUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Whether pixel x of row y is cleared (part of the dot) in RadioDotBits' layout.
bool IsDot(const std::vector<uint8_t>& bits, int width, int x, int y) {
    // Rows are padded to whole 16-bit words: width 13 takes 2 bytes, width 20 takes 4.
    const int bytesPerRow = (width + 15) / 16 * 2;
    const uint8_t byte = bits[static_cast<size_t>(y * bytesPerRow + x / 8)];
    // The leftmost pixel is the highest bit of a byte. x = 9 is bit 0x40 of the row's second byte.
    return (byte & (0x80 >> (x % 8))) == 0;
}

// The dot's pixels as rows of '#' (cleared) and '.' (set).
std::vector<std::string> Picture(const std::vector<uint8_t>& bits, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Rows come first, so a pixel is read as picture[y][x].
        for (int x = 0; x < width; ++x) row += IsDot(bits, width, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

struct DotCase {
    const char* name;
    int width;
    int height;
    // Where the dot's block must start. For 13 by 13 that is 13 - 4 - 9 / 2 = 5 across and 7 / 2 =
    // 3 down, with the halves rounded down.
    int left;
    int top;
};
class RadioDotLayout : public ::testing::TestWithParam<DotCase> {};

}  // namespace

TEST_P(RadioDotLayout, TheDotIsARoundedFourByFiveBlockAtItsPlace) {
    const DotCase& c = GetParam();
    const std::vector<uint8_t> bits = RadioDotBits(c.width, c.height);
    // Fatal on purpose: IsDot indexes the bits without a check, so a short buffer must stop the
    // test here.
    ASSERT_EQ(bits.size(), static_cast<size_t>((c.width + 15) / 16 * 2 * c.height));
    const std::vector<std::string> picture = Picture(bits, c.width, c.height);
    const char* const shape[5] = {".##.", "####", "####", "####", ".##."};
    int dotPixels = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const bool inBlock = y >= c.top && y < c.top + 5 && x >= c.left && x < c.left + 4;
            // The shape is looked up only inside the block; outside it the indices would be out of
            // range.
            const bool expected = inBlock && shape[y - c.top][x - c.left] == '#';
            EXPECT_EQ(picture[y][x] == '#', expected) << "pixel " << x << "," << y << " row " << picture[y];
            dotPixels += picture[y][x] == '#';
        }
    // Two, four, four, four and two pixels make 16.
    EXPECT_EQ(dotPixels, 16);
}

// Narrow bitmaps centre the dot at width - 4 - (width - 4) / 2; wider ones
// put it at the left edge; its first row is (height - 6) / 2.
INSTANTIATE_TEST_SUITE_P(Table, RadioDotLayout,
                         ::testing::Values(DotCase{"wineSize13", 13, 13, 5, 3}, DotCase{"windowsSize16", 16, 16, 6, 5},
                                           DotCase{"oddNarrow15by12", 15, 12, 6, 3}, DotCase{"smallest", 4, 6, 0, 0},
                                           DotCase{"widerThanAWord", 20, 20, 0, 7}, DotCase{"largest", 32, 32, 0, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

// 33 is one above the largest size that works, in either direction, and width 3 one below the
// smallest. Callers get an empty vector and must check for it.
TEST(RadioDotSizes, OutOfRangeSizesMakeNoBits) {
    EXPECT_TRUE(RadioDotBits(33, 16).empty());
    EXPECT_TRUE(RadioDotBits(16, 33).empty());
    EXPECT_TRUE(RadioDotBits(3, 16).empty());
    EXPECT_TRUE(RadioDotBits(16, 0).empty());
}

TEST(RadioDotMenu, SetRadioChecksTheItemWithTheSharedDot) {
    HMENU menu = ::CreatePopupMenu();
    // Once appended, the submenu belongs to the menu, so the DestroyMenu at the end frees both.
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, 4001, L"按世数排序");
    ::AppendMenuW(menu, MF_STRING, 4002, L"按录入顺序");
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"更多");

    KCmdUI ui;
    ui.menu = menu;
    ui.index = 1;
    ui.id = 4002;
    ui.SetRadio(true);

    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    // Only the fields named by the mask are filled in. The TRUE in the calls below means the item
    // is given by position, matching ui.index.
    info.fMask = MIIM_CHECKMARKS | MIIM_STATE;
    ASSERT_TRUE(::GetMenuItemInfoW(menu, 1, TRUE, &info));
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_EQ(info.hbmpChecked, RadioDotBitmap());
    EXPECT_EQ(info.hbmpUnchecked, nullptr);
    EXPECT_EQ(RadioDotBitmap(), RadioDotBitmap()) << "made once";

    ui.SetRadio(false);
    ASSERT_TRUE(::GetMenuItemInfoW(menu, 1, TRUE, &info));
    // The same info is reused, and each call overwrites the state and both bitmaps.
    EXPECT_FALSE(info.fState & MFS_CHECKED);

    KCmdUI popup;
    popup.menu = menu;
    popup.index = 2;
    // Setting subMenu marks this as an entry that opens a menu, and SetRadio must then touch
    // neither its state nor its bitmaps.
    popup.subMenu = sub;
    popup.SetRadio(true);
    ASSERT_TRUE(::GetMenuItemInfoW(menu, 2, TRUE, &info));
    EXPECT_FALSE(info.fState & MFS_CHECKED) << "an item that opens a submenu is left alone";
    EXPECT_EQ(info.hbmpChecked, nullptr);

    ASSERT_TRUE(::GetMenuItemInfoW(menu, 0, TRUE, &info));
    EXPECT_EQ(info.hbmpChecked, nullptr) << "other items keep the plain check mark";
    ::DestroyMenu(menu);
}

TEST(RadioDotMenu, TheBitmapIsTheCheckMarkSizeWithTheDotInBlack) {
    HBITMAP dot = RadioDotBitmap();
    ASSERT_NE(dot, nullptr);
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(dot, sizeof(info), &info));
    // Large displays can ask for check marks above 32 pixels, for which RadioDotBits would return
    // nothing, so the size is capped.
    const int width = std::min(::GetSystemMetrics(SM_CXMENUCHECK), 32);
    const int height = std::min(::GetSystemMetrics(SM_CYMENUCHECK), 32);
    EXPECT_EQ(info.bmWidth, width);
    EXPECT_EQ(info.bmHeight, height);
    EXPECT_EQ(info.bmBitsPixel, 1);

    const std::vector<uint8_t> bits = RadioDotBits(width, height);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The bitmap is shared and can be selected into only one device context at a time, so the old
    // one is put back before the context is deleted.
    HGDIOBJ old = ::SelectObject(dc, dot);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool black = ::GetPixel(dc, x, y) == RGB(0, 0, 0);
            // Counts both kinds of error: a black pixel outside the dot and a dot pixel that isn't
            // black.
            mismatches += black != IsDot(bits, width, x, y);
        }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    EXPECT_EQ(mismatches, 0);
}
