/*
 * Tests the colour label, the numeric edit filter and the owner-drawn combo rows on the controls
 * of a Host dialog. The drawing tests make the control paint into a 32-bit memory bitmap and then
 * judge single pixels, so they do not depend on what is on the screen. The edit test works through
 * window messages and reads the text back.
 */
#include "framework/KColorLabel.h"
#include "framework/KNumericEdit.h"

#include "framework/tests/ui/ControlHost.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace controltest;

// Paints a label into a bitmap of its size and returns the pixels (BGRA).
std::vector<std::uint32_t> PaintLabel(HWND label, int& width, int& height) {
    RECT client{};
    ::GetClientRect(label, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down, so pixel (x, y) is at index y *
    // width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    // The pixels are copied here because the memory behind bits goes away with the bitmap.
    std::vector<std::uint32_t> pixels(static_cast<std::uint32_t*>(bits),
                                      static_cast<std::uint32_t*>(bits) + size_t(width) * height);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}
// A COLORREF keeps red in its lowest byte, a bitmap pixel keeps blue there. RGB(200, 10, 10) is
// 0x0A0AC8 and becomes 0xC80A0A.
std::uint32_t Bgra(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(KColorLabel, SameColoursPaintSolidAndDoNotRedrawAgain) {
    Host host;
    ::SetWindowTextW(host.Item(202), L"");
    KColorLabel label;
    ASSERT_TRUE(label.SubclassWindow(host.Item(202), KWindowBase::kPlainObject));
    label.SetBackColors(RGB(200, 10, 10), RGB(200, 10, 10));
    // The count is taken after the first call, so a repeat with equal colours has to leave it as
    // it is.
    int redraws = label.RedrawCount();
    label.SetBackColors(RGB(200, 10, 10), RGB(200, 10, 10));
    EXPECT_EQ(label.RedrawCount(), redraws);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = PaintLabel(host.Item(202), w, h);
    ASSERT_GT(w * h, 0);
    // The top byte is masked off because it carries no colour in a BI_RGB bitmap.
    for (std::uint32_t p : px) ASSERT_EQ(p & 0xFFFFFF, Bgra(RGB(200, 10, 10)));
    label.SetBackColors(RGB(0, 0, 0), RGB(255, 255, 255));
    px = PaintLabel(host.Item(202), w, h);
    // The middle row is read one pixel in from each end. Black to white has equal channels, so the
    // blue byte alone tells the brightness.
    EXPECT_LT(px[size_t(w) * (h / 2) + 1] & 0xFF, 40u);       // dark at the left
    EXPECT_GT(px[size_t(w) * (h / 2) + w - 2] & 0xFF, 215u);  // light at the right
}

TEST(KColorLabel, ShadowLiesOnePixelRightAndBelowInModeOne) {
    Host host;
    ::SetWindowTextW(host.Item(202), L"宗谱标题");
    KColorLabel label;
    ASSERT_TRUE(label.SubclassWindow(host.Item(202), KWindowBase::kPlainObject));
    label.SetFont(L"黑体", 140, true, false, false);
    label.SetBackColors(RGB(255, 255, 255), CLR_INVALID);
    label.SetTextColor(RGB(0, 0, 0));
    for (int mode : {1, -1}) {
        label.SetShadow(mode, RGB(255, 0, 0));
        int w = 0, h = 0;
        std::vector<std::uint32_t> px = PaintLabel(host.Item(202), w, h);
        // Both boxes start inside out, with left at w and right at -1, so the first matching pixel
        // sets all four sides. A colour that does not occur leaves right at -1, which the
        // assertions below catch.
        RECT black{w, h, -1, -1}, red{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = px[size_t(y) * w + x] & 0xFFFFFF;
                // Pure black is text and pure red is shadow; blended edge pixels match neither and
                // are skipped.
                RECT* box = p == 0 ? &black : p == 0xFF0000 ? &red : nullptr;
                if (!box) continue;
                box->left = std::min<LONG>(box->left, x);
                box->top = std::min<LONG>(box->top, y);
                box->right = std::max<LONG>(box->right, x);
                box->bottom = std::max<LONG>(box->bottom, y);
            }
        ASSERT_GE(black.right, 0) << mode;
        ASSERT_GE(red.right, 0) << mode;
        if (mode == 1) {
            // The sides compared are those where the shadow sticks out from the text: right and
            // bottom for mode 1, left and top for mode -1. On the opposite sides the text may
            // cover it.
            EXPECT_EQ(red.right, black.right + 1);
            EXPECT_EQ(red.bottom, black.bottom + 1);
        } else {
            EXPECT_EQ(red.left, black.left - 1);
            EXPECT_EQ(red.top, black.top - 1);
        }
    }
    testsupport::SaveWindowScreenshot(host.Dialog(), L"color-label-shadow");
}

TEST(NumericEdit, TypedAndSetTextIsFiltered) {
    Host host;
    HWND edit = host.Item(203);
    ASSERT_TRUE(MakeNumericEdit(edit, 2, -1));
    ::SetFocus(edit);
    for (wchar_t c : std::wstring(L"3a.141")) ::SendMessageW(edit, WM_CHAR, c, 1);
    // The letter is dropped, and so is the last 1, which would be a third decimal.
    EXPECT_EQ(TextOf(edit), L"3.14");
    ::SetWindowTextW(edit, L"1.2.3");
    // Two characters remain after the first dot, the second dot being one of them.
    EXPECT_EQ(TextOf(edit), L"1.2.");
    ::SetWindowTextW(edit, L"12x");
    EXPECT_EQ(TextOf(edit), L"1.2.");  // refused, the old text stays
    // Nothing can be pasted.
    if (::OpenClipboard(host.Dialog())) {
        ::EmptyClipboard();
        // Eight bytes hold three wide characters and the terminator. Once SetClipboardData
        // succeeds the system owns the block, so it is not freed here.
        HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, 8);
        wcscpy(static_cast<wchar_t*>(::GlobalLock(data)), L"999");
        ::GlobalUnlock(data);
        ::SetClipboardData(CF_UNICODETEXT, data);
        ::CloseClipboard();
    }
    ::SetWindowTextW(edit, L"");
    ::SendMessageW(edit, WM_PASTE, 0, 0);
    // The field was emptied before the paste, so a 999 that got through would show.
    EXPECT_EQ(TextOf(edit), L"");
    EXPECT_FALSE(MakeNumericEdit(host.Item(204), 0, 3));  // not an edit
    EXPECT_FALSE(MakeNumericEdit(nullptr, 0, 3));
}

TEST(OwnerDrawnItems, ComboRowsInSystemColoursFivePixelsIn) {
    Host host;
    HWND combo = host.Item(204);
    // Index -1 asks for the height of the selection field instead of that of a list row.
    const LRESULT before = ::SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0);
    SetComboBoxItemHeight(combo, 40);
    // Wine adds its frame to the selection field's height.
    EXPECT_GE(::SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0), 40);
    // Without this the check above could pass on a combo that was already 40 high.
    EXPECT_LT(before, 40);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"卷一"));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // Both passes draw into the same bitmap, so the unselected row must paint over the highlight
    // left by the selected one.
    for (bool selected : {true, false}) {
        // The request is filled in by hand and sent to the dialog, as the system sends WM_DRAWITEM
        // to a control's owner. The rectangle covers the whole bitmap of 100 by 20.
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = 204;
        item.itemID = 0;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = combo;
        item.hDC = dc;
        item.rcItem = {0, 0, 100, 20};
        ::SendMessageW(host.Dialog(), WM_DRAWITEM, 204, reinterpret_cast<LPARAM>(&item));
        ::GdiFlush();
        auto* px = static_cast<std::uint32_t*>(bits);
        // The five leftmost columns must be plain background, which puts the first text pixel at x
        // = 5 or further right.
        const COLORREF back = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(px[y * 100 + x] & 0xFFFFFF, Bgra(back)) << x << "," << y;
        int textPixels = 0;
        // Counts the pixels that differ from the background; more than ten of them means that the
        // text was drawn.
        for (int i = 0; i < 100 * 20; ++i) textPixels += (px[i] & 0xFFFFFF) != Bgra(back);
        EXPECT_GT(textPixels, 10);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

}  // namespace
