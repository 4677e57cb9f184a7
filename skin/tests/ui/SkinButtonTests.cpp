// Buttons of a skinned dialog, their pixels read through WM_PRINTCLIENT and
// compared with the theme's BUTTON parts drawn alone; hot tracking from real
// input.
#include "skin/SkinButton.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinThemeClass.h"
#include "skin/tests/ui/SkinDialogFixture.h"
#include "skin/tests/ui/SkinInput.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using skintest::MoveCursorTo;
using skintest::PrintClient;
using skintest::Pump;
using skintest::RegisterTestClass;
using testsupport::PixelCanvas;

namespace {

// Opens a dialog for the BUTTON class and gives the tests their two tools: making a button that
// the skin picks up, and comparing its print with a theme part drawn alone.
class SkinButtonTest : public skintest::SkinDialogTest {
protected:
    void SetUp() override { Start(L"BUTTON", 120, 120); }
    // Without a parent argument the button goes into the fixture's dialog. The stock font is set
    // at once, so texts are measured with the same font that some tests select into their own DC.
    HWND Add(const wchar_t* text, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr) {
        HWND b = ::CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy,
                                   parent ? parent : dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return b;
    }
    // The cast is not checked, so the window must be a BUTTON. The local reference ends here,
    // which leaves the raw pointer relying on another holder of the object.
    static SkinButton* SkinOf(HWND b) {
        SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(b);
        return object ? static_cast<SkinButton*>(object->AsSkinWindow()) : nullptr;
    }
    // Whether the printed rectangle equals the part drawn alone over the face colour.
    bool Shows(const PixelCanvas& printed, int part, int state, const RECT& partRect, const RECT& compared) const {
        // The expected picture has the printed one's size, so the same coordinates apply to both.
        // The part is drawn at its full rectangle, but only the compared one is read, which lets a
        // caller leave out the text. Right and bottom edges are exclusive.
        PixelCanvas expected(printed.Width(), printed.Height(), metrics->GetColor(COLOR_BTNFACE));
        theme->DrawBackground(expected.Dc(), part, state, partRect);
        for (int y = compared.top; y < compared.bottom; ++y)
            for (int x = compared.left; x < compared.right; ++x)
                if (printed.At(x, y) != expected.At(x, y)) return false;
        return true;
    }
};

}  // namespace

TEST_F(SkinButtonTest, ADefaultButtonShowsItsStateUntilHotOrPressed) {
    HWND b = Add(L"开始录入", BS_DEFPUSHBUTTON, 20, 20, 120, 32);
    SkinButton* skin = SkinOf(b);
    ASSERT_NE(skin, nullptr);
    const RECT all{0, 0, 120, 32};
    const RECT topRows{0, 0, 120, 3};  // above the text
    int part = 0, state = 0;
    // Follows part 1 through its states: 5 at rest, 2 under the cursor, 3 while BM_SETSTATE holds
    // it down, and 5 again after release.
    skin->PartAndState(&part, &state);
    EXPECT_EQ(part, 1);
    EXPECT_EQ(state, 5);
    EXPECT_TRUE(Shows(*PrintClient(b), 1, 5, all, topRows));
    RECT wr{};
    ::GetWindowRect(b, &wr);
    // The button's middle in screen coordinates: half of 120 by 32 is 60 and 16.
    MoveCursorTo(POINT{wr.left + 60, wr.top + 16});
    Pump(100);
    EXPECT_TRUE(skin->IsHot());
    EXPECT_TRUE(Shows(*PrintClient(b), 1, 2, all, topRows));
    MoveCursorTo(POINT{wr.left + 60, wr.bottom + 80});
    Pump(800);  // the leave is found by the system's tracking timer
    EXPECT_FALSE(skin->IsHot());
    ::SendMessageW(b, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(Shows(*PrintClient(b), 1, 3, all, topRows));
    ::SendMessageW(b, BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(Shows(*PrintClient(b), 1, 5, all, topRows));
}

TEST_F(SkinButtonTest, CheckBoxAndRadioStatesIncludingTheMixedOne) {
    HWND three = Add(L"三态", BS_AUTO3STATE, 20, 60, 120, 20);
    HWND radio = Add(L"单选", BS_AUTORADIOBUTTON, 20, 90, 120, 20);
    SkinButton* skin = SkinOf(three);
    ASSERT_NE(skin, nullptr);
    struct Row {
        HWND hwnd;
        WPARAM check;
        bool enabled;
        int part, state;
    };
    // The four states of a check value stand together with the disabled one last: mixed is 9
    // enabled and 9 + 3 = 12 disabled, and a checked radio button goes from 5 to 5 + 3 = 8. Rows
    // reuse the two windows, so each row sets both the enabled flag and the check.
    const Row rows[] = {
        {three, BST_UNCHECKED, true, 3, 1},     {three, BST_CHECKED, true, 3, 5},
        {three, BST_INDETERMINATE, true, 3, 9}, {three, BST_INDETERMINATE, false, 3, 12},
        {radio, BST_UNCHECKED, true, 2, 1},     {radio, BST_CHECKED, true, 2, 5},
        {radio, BST_CHECKED, false, 2, 8},
    };
    for (const Row& r : rows) {
        ::EnableWindow(r.hwnd, r.enabled);
        ::SendMessageW(r.hwnd, BM_SETCHECK, r.check, 0);
        SkinButton* s = SkinOf(r.hwnd);
        int part = 0, state = 0;
        s->PartAndState(&part, &state);
        EXPECT_EQ(part, r.part) << r.check << r.enabled;
        EXPECT_EQ(state, r.state) << r.check << r.enabled;
        auto printed = PrintClient(r.hwnd);
        // LayoutRect counts its rectangles in its own way: 1 is the glyph of a check box, which is
        // part 3, and 2 that of a radio button.
        const RECT glyph = s->LayoutRect(printed->Dc(), r.part == 3 ? 1 : 2);
        // An empty rectangle would make Shows true without comparing a single pixel.
        EXPECT_GT(glyph.right - glyph.left, 0);
        EXPECT_TRUE(Shows(*printed, r.part, r.state, glyph, glyph)) << r.check << r.enabled;
    }
}

TEST_F(SkinButtonTest, ASplitButtonDrawsItsSeparatorAndArrow) {
    HWND b = Add(L"新建...", BS_SPLITBUTTON, 20, 20, 120, 32);
    auto printed = PrintClient(b);
    const RECT inner{4, 4, 116, 28};
    // Gives x = 116 - 12 = 104 and y = (4 + 28) / 2 = 16. The separator is two columns wide, 104
    // and 105, each in its own colour.
    const int x = inner.right - 12, y = (inner.top + inner.bottom) / 2;
    EXPECT_EQ(printed->At(x, y), metrics->GetColor(16));
    EXPECT_EQ(printed->At(x + 1, y), metrics->GetColor(20));
    // A pixel of the arrow, at x = 116 - 6 + 1 = 111 and one row above the middle.
    EXPECT_EQ(printed->At(inner.right - 6 + 1, y - 1), metrics->GetColor(18));
}

TEST_F(SkinButtonTest, SettingAGroupBoxTextRepaintsItsCaptionStripOnly) {
    HWND group = Add(L"数据文件", BS_GROUPBOX, 10, 10, 200, 100);
    // Pending painting is finished and the rest validated before the text changes, so the update
    // rectangle holds only what the new text made invalid.
    Pump();
    ::ValidateRect(group, nullptr);
    ::SetWindowTextW(group, L"卷");
    RECT update{};
    ASSERT_TRUE(::GetUpdateRect(group, &update, FALSE));
    SkinButton* skin = SkinOf(group);
    HDC dc = ::GetDC(group);
    // The caption is measured with the DC's font, so the button's own font must be selected before
    // asking for the layout. The old one goes back before the DC is released.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const RECT caption = skin->LayoutRect(dc, 5);
    ::SelectObject(dc, old);
    ::ReleaseDC(group, dc);
    // The strip spans the full width of 200 and only the caption's height, so a change from a long
    // to a short text also clears the old letters.
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 200);
    EXPECT_EQ(update.top, caption.top);
    EXPECT_EQ(update.bottom, caption.bottom);
    EXPECT_LT(update.bottom, 100 / 2);
    // The caption cuts the frame: the strip left of and under the text is the background.
    auto printed = PrintClient(group);
    RECT strip = caption;
    // The gap in the frame begins one edge width before the text, and the pixel tested next lies
    // inside it on the frame's top row.
    strip.left -= metrics->Metric(SM_CXEDGE);
    const RECT frame = skin->LayoutRect(printed->Dc(), 6);
    EXPECT_EQ(printed->At(strip.left + 1, frame.top), metrics->GetColor(COLOR_BTNFACE));
    EXPECT_NE(printed->At(strip.left - 8, frame.top), RGB(1, 2, 3));
}

namespace {

LRESULT CALLBACK TransparentParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The null brush tells the button that this parent offers no background of its own.
    if (msg == WM_CTLCOLORBTN) return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(SkinButtonTest, ANullBrushParentGetsTheButtonDrawnOverWhatIsBehind) {
    RegisterTestClass(L"SkinButtonTransparentParent", TransparentParentProc);
    HWND parent = ::CreateWindowExW(0, L"SkinButtonTransparentParent", L"", WS_POPUP | WS_VISIBLE, 300, 300, 300, 100,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    HWND box = Add(L"x", BS_AUTOCHECKBOX, 10, 10, 200, 24, parent);
    const COLORREF behind = RGB(255, 0, 255);
    // The canvas is filled with the marker colour first, so any pixel the button fills by itself
    // can be seen.
    auto printed = PrintClient(box, behind);
    // Near the right end of a box 200 wide, far beyond its one-letter text.
    EXPECT_EQ(printed->At(195, 2), behind);  // nothing is drawn there: what lay behind stays
    EXPECT_EQ(printed->At(195, 20), behind);
    // A parent with a brush: the buffer is filled with it.
    auto inDialog = PrintClient(Add(L"x", BS_AUTOCHECKBOX, 10, 10, 200, 24), behind);
    EXPECT_EQ(inDialog->At(195, 2), metrics->GetColor(COLOR_BTNFACE));
    ::DestroyWindow(parent);
    ::UnregisterClassW(L"SkinButtonTransparentParent", ::GetModuleHandleW(nullptr));
}

namespace {

// A button that reports hidden keyboard cues (a layer over the skin's own procedure).
WNDPROC g_underCues = nullptr;
// The answer CuesProc gives to WM_QUERYUISTATE. The test changes it between two prints of the same
// button.
LRESULT g_cues = 0;
LRESULT CALLBACK CuesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYUISTATE) return g_cues;
    return ::CallWindowProcW(g_underCues, hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(SkinButtonTest, HiddenKeyboardCuesLeaveTheMnemonicWithoutItsUnderline) {
    HWND b = Add(L"&Save", BS_PUSHBUTTON, 20, 20, 120, 32);
    // The skin's procedure is kept for the other messages and put back at the end, so the window
    // does not end its life with the test's layer on it.
    g_underCues =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CuesProc)));
    g_cues = UISF_HIDEACCEL | UISF_HIDEFOCUS;
    auto hidden = PrintClient(b);
    // Only the bit for the underline changes. The focus cue stays hidden in both prints and cannot
    // add to the difference.
    g_cues = UISF_HIDEFOCUS;
    auto shown = PrintClient(b);
    // What differs is the underline under "S": one or two rows of pixels.
    int differing = 0, firstRow = -1, lastRow = -1;
    for (int y = 0; y < hidden->Height(); ++y)
        for (int x = 0; x < hidden->Width(); ++x)
            if (hidden->At(x, y) != shown->At(x, y)) {
                ++differing;
                if (firstRow < 0) firstRow = y;
                lastRow = y;
            }
    // Needed beside the row check: with no difference at all both rows stay at -1, and their
    // distance of 0 would pass.
    EXPECT_GT(differing, 2);
    EXPECT_LE(lastRow - firstRow, 1);
    ::SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_underCues));
}

TEST_F(SkinButtonTest, AThousandButtonsWithLongTextsAndNoSizeLeakNothing) {
    const std::wstring longText(10000, L'字');
    const DWORD styles[] = {BS_PUSHBUTTON,
                            BS_DEFPUSHBUTTON,
                            BS_AUTOCHECKBOX,
                            BS_AUTO3STATE,
                            BS_GROUPBOX,
                            BS_AUTORADIOBUTTON,
                            BS_SPLITBUTTON | BS_MULTILINE};
    // The theme's pictures load once, with the first button of each kind.
    for (DWORD style : styles) {
        HWND warm = Add(L"warm", style, 0, 0, 80, 30);
        (void)PrintClient(warm);
        ::DestroyWindow(warm);
    }
    // Taken after one button of each style was printed, so pictures loaded once do not count as
    // leaks.
    const unsigned before = testsupport::LiveGdiObjects();
    for (int i = 0; i < 1000; ++i) {
        // Every 50th button has the long text and every 3rd has no size. Both meet at multiples of
        // 150, and these seven rounds fall on all seven styles: 0, 150 and 300 give indexes 0, 3
        // and 6, then 2, 5, 1 and 4 follow.
        HWND b = Add(i % 50 ? L"录入" : longText.c_str(), styles[i % 7], 0, 0, i % 3 ? 80 : 0, i % 3 ? 30 : 0);
        auto printed = PrintClient(b);
        ::UpdateWindow(b);
        ::DestroyWindow(b);
    }
    // Each style occurs at least 142 times, so even a leak in one style alone goes far beyond the
    // two objects allowed.
    EXPECT_LE(testsupport::LiveGdiObjects(), before + 2);
}
