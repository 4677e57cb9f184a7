/*
 * Draws theme parts into small off-screen canvases and checks the result pixel by pixel. One group
 * of tests builds a throwaway theme from scheme lines and flat-coloured frames, so counting a
 * colour tells which frame, border or glyph was painted. The other loads the project's own theme
 * into the global manager and compares the drawing with the source picture or with the same part
 * drawn directly. Each test of that second group gets a fresh manager and restarts it at the end,
 * so class pointers must not be carried from one test to another.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinImageFiles.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinThemeClass.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include "skin/tests/SkinTestTheme.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testsupport::PixelCanvas;

namespace {

// Differs from the colours the made-up pictures and borders use, so a pixel still holding it was
// not painted.
constexpr COLORREF kBack = RGB(1, 2, 3);

// A theme whose scheme lines and pictures the test writes: pictures are
// frames of flat colours, one colour per frame (stacked vertically).
class MadeTheme : public SkinResourceTheme {
public:
    MadeTheme(std::vector<std::wstring> lines) : m_lines(std::move(lines)) {}
    // The schema pulls the lines from here one at a time until false ends them. The position never
    // goes back, so one theme object can supply its scheme once.
    bool ReadSchemeLine(KString& line) override {
        if (m_next >= m_lines.size()) return false;
        line = m_lines[m_next++].c_str();
        return true;
    }
    void AddPicture(const std::wstring& name, int width, int frameHeight, std::vector<COLORREF> frames) {
        m_pictures[Upper(name)] = Pic{width, frameHeight, std::move(frames)};
    }
    SkinImage* LoadImagePart(const wchar_t* fileName) override {
        auto found = m_pictures.find(Upper(fileName));  // the scheme's values arrive upper-cased
        if (found == m_pictures.end()) return nullptr;
        const Pic& p = found->second;
        const int height = p.frameHeight * static_cast<int>(p.frames.size());
        void* bits = nullptr;
        HBITMAP bitmap = CreateDib32(nullptr, p.width, height, &bits, true);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Integer division picks the frame: with a frame height of 5, rows 0 to 4 take the
                // first colour and rows 5 to 9 the second.
                const COLORREF c = p.frames[y / p.frameHeight];
                // A COLORREF keeps red in its low byte and a 32-bit DIB pixel keeps blue there, so
                // the channels are swapped: RGB(220, 0, 0) is 0x0000DC and is stored as 0xDC0000.
                // The top byte stays 0.
                pixels[y * p.width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
            }
        auto* image = new SkinImage();
        image->LoadFromBitmap(bitmap, false);
        return image;
    }

private:
    static std::wstring Upper(std::wstring s) {
        for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
        return s;
    }
    struct Pic {
        int width;
        int frameHeight;
        std::vector<COLORREF> frames;
    };
    std::vector<std::wstring> m_lines;
    std::size_t m_next = 0;
    std::map<std::wstring, Pic> m_pictures;
};

const COLORREF kRed = RGB(220, 0, 0), kGreen = RGB(0, 220, 0), kBlue = RGB(0, 0, 220), kGrey = RGB(99, 99, 99);

// Keeps the theme and schema referenced while a test uses button, a plain pointer obtained from
// the schema that holds no reference of its own.
struct Made {
    SkinRef<MadeTheme> theme;
    SkinRef<SkinSchema> schema;
    SkinThemeClass* button = nullptr;
};

// Builds the made-up theme. The sections are not in the order of the part numbers the tests use:
// for the button class PushButton is 1, RadioButton 2, CheckBox 3, GroupBox 4 and UserButton 5;
// for edit, EditText is 1 and Caret 2. Only the last section gives PushButton a text colour, and
// only for its Hot state, which is 2.
Made MakeTheme() {
    Made m;
    m.theme.Reset(new MadeTheme({
        L"[Button.PushButton]",      L"ImageFile = four.png",   L"ImageCount = 4",
        L"ImageLayout = Vertical",   L"[Button.RadioButton]",   L"ImageFile = two.png",
        L"ImageCount = 0",           L"ImageLayout = Vertical", L"[Button.UserButton]",
        L"ImageFile = two.png",      L"ImageCount = -3",        L"ImageLayout = Vertical",
        L"[Button.GroupBox]",        L"BgType = None",          L"ImageFile = four.png",
        L"[Button.CheckBox]",        L"ImageFile = white.png",  L"ImageCount = 1",
        L"ImageLayout = Vertical",   L"GlyphType = ImageGlyph", L"ImageSelectType = Size",
        L"ImageFile1 = g13.png",     L"ImageFile3 = g17.png",   L"[Edit.EditText]",
        L"BgType = BorderFill",      L"BorderSize = 2",         L"BorderColor = 0 0 220",
        L"FillColor = 0 220 0",      L"[Edit.Caret]",           L"BgType = BorderFill",
        L"BorderSize = 1",           L"BorderColor = 220 0 0",  L"FillColor = 0 220 0",
        L"BorderOnly = True",        L"[Status.Pane]",          L"ImageFile = missing.png",
        L"[Button.PushButton(Hot)]", L"TextColor = 220 0 0",
    }));
    m.theme->AddPicture(L"four.png", 6, 5, {kRed, kGreen, kBlue, kGrey});
    m.theme->AddPicture(L"two.png", 6, 5, {kRed, kBlue});
    m.theme->AddPicture(L"white.png", 20, 20, {RGB(255, 255, 255)});
    m.theme->AddPicture(L"g13.png", 13, 13, {kRed});
    m.theme->AddPicture(L"g17.png", 17, 17, {kBlue});
    m.schema.Reset(m.theme->CreateSchema());
    m.button = m.schema ? m.schema->FindClass(L"button") : nullptr;
    return m;
}

int Count(const PixelCanvas& c, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) n += c.At(x, y) == colour;
    return n;
}

TEST(SkinThemeClass, FramesByStateAndCount) {
    Made m = MakeTheme();
    ASSERT_NE(m.button, nullptr);
    EXPECT_EQ(m.schema->FindClass(L"BUTTON"), m.button);  // one object per class name
    EXPECT_EQ(m.schema->FindClass(L"NOSUCHCLASS"), nullptr);
    const struct {
        int part;
        int state;
        std::vector<COLORREF> seen;
    } cases[] = {
        {1, 1, {kRed}},        {1, 3, {kBlue}},
        {1, 4, {kGrey}},       {1, 5, {kRed}},         // beyond the count: the first frame
        {1, 0, {kRed}},        {2, 1, {kRed, kBlue}},  // ImageCount 0: one frame, the whole picture
        {5, 2, {kRed, kBlue}},                         // ImageCount -3 likewise
    };
    for (const auto& c : cases) {
        PixelCanvas canvas(12, 10, kBack);
        EXPECT_TRUE(m.button->DrawBackground(canvas.Dc(), c.part, c.state, RECT{0, 0, 12, 10}));
        int covered = 0;
        for (COLORREF colour : c.seen) {
            EXPECT_GT(Count(canvas, colour), 0) << c.part << "/" << c.state;
            covered += Count(canvas, colour);
        }
        // 12 by 10 is 120 pixels: the expected colours together must cover them all, which leaves
        // no room for background, blended pixels or another frame.
        EXPECT_EQ(covered, 120) << c.part << "/" << c.state;
    }
}

TEST(SkinThemeClass, NoneDrawsNothingAndBorderFillDrawsBarsAndFill) {
    Made m = MakeTheme();
    ASSERT_NE(m.button, nullptr);
    PixelCanvas none(10, 10, kBack);
    // BgType None counts as drawn and returns true although no pixel changes, and the ImageFile in
    // the same section is ignored.
    EXPECT_TRUE(m.button->DrawBackground(none.Dc(), 4, 1, RECT{0, 0, 10, 10}));
    EXPECT_EQ(Count(none, kBack), 100);
    SkinThemeClass* edit = m.schema->FindClass(L"Edit");
    ASSERT_NE(edit, nullptr);
    PixelCanvas fill(8, 6, kBack);
    // A border of 2 inside 8 by 6 leaves 4 by 2 for the fill: columns 2 to 5 of rows 2 and 3.
    EXPECT_TRUE(edit->DrawBackground(fill.Dc(), 1, 1, RECT{0, 0, 8, 6}));
    EXPECT_EQ(fill.Row(0, kBlue), "########");
    EXPECT_EQ(fill.Row(1, kBlue), "########");
    EXPECT_EQ(fill.Row(2, kBlue), "##....##");
    EXPECT_EQ(fill.Row(2, kGreen), "..####..");
    EXPECT_EQ(fill.Row(5, kBlue), "########");
    PixelCanvas borderOnly(6, 6, kBack);
    EXPECT_TRUE(edit->DrawBackground(borderOnly.Dc(), 2, 1, RECT{0, 0, 6, 6}));
    EXPECT_EQ(borderOnly.Row(0, kRed), "######");
    EXPECT_EQ(borderOnly.Row(3, kRed), "#....#");
    EXPECT_EQ(Count(borderOnly, kGreen), 0);
    // A part whose picture is missing is not drawn.
    SkinThemeClass* status = m.schema->FindClass(L"STATUS");
    ASSERT_NE(status, nullptr);
    PixelCanvas missing(6, 6, kBack);
    // Unlike BgType None, a picture that cannot be loaded returns false, so a caller can tell the
    // two apart.
    EXPECT_FALSE(status->DrawBackground(missing.Dc(), 1, 1, RECT{0, 0, 6, 6}));
    EXPECT_EQ(Count(missing, kBack), 36);
}

TEST(SkinThemeClass, GlyphsAreChosenBySize) {
    Made m = MakeTheme();
    ASSERT_NE(m.button, nullptr);
    PixelCanvas big(20, 20, kBack);
    // Both glyphs fit into 20 by 20 and the larger one, 17 by 17, wins.
    EXPECT_TRUE(m.button->DrawBackground(big.Dc(), 3, 1, RECT{0, 0, 20, 20}));
    EXPECT_EQ(Count(big, kBlue), 17 * 17);
    EXPECT_EQ(Count(big, kRed), 0);
    EXPECT_EQ(big.At(1, 1), kBlue);  // centred: (20 - 17) / 2
    // 17 does not fit into 15, so the choice falls back to the glyph of 13, which covers 169
    // pixels.
    PixelCanvas small(15, 15, kBack);
    EXPECT_TRUE(m.button->DrawBackground(small.Dc(), 3, 1, RECT{0, 0, 15, 15}));
    EXPECT_EQ(Count(small, kRed), 13 * 13);
    EXPECT_EQ(Count(small, kBlue), 0);
    SIZE size{};
    EXPECT_TRUE(m.button->GetPartSize(1, 1, nullptr, 1, &size));
    EXPECT_EQ(size.cx, 6);
    EXPECT_EQ(size.cy, 5);
    const RECT r{0, 0, 30, 40};
    // With 2 in place of 1 the answer follows the rectangle and not the picture, so the width is
    // 30 and not 6.
    EXPECT_TRUE(m.button->GetPartSize(1, 1, &r, 2, &size));
    EXPECT_EQ(size.cx, 30);
    EXPECT_FALSE(
        m.schema->FindClass(L"EDIT")->GetPartSize(1, 1, &r, 1, &size));  // a border-fill part has no picture size
}

TEST(SkinThemeClass, CachedValuesRememberMissesAndKeepTheirKinds) {
    Made m = MakeTheme();
    ASSERT_NE(m.button, nullptr);
    const auto& p = SkinThemeClass::Prop();
    EXPECT_EQ(m.button->GetColor(1, 2, p.textColor, 0), kRed);
    // The value exists, but only as a colour; the integer question gets the caller's default and
    // not a converted number.
    EXPECT_EQ(m.button->GetInt(1, 2, p.textColor, 77), 77);  // a colour asked for as an integer
    EXPECT_EQ(m.button->GetColor(1, 1, p.textColor, 5), 5u);
    // Taken once each of the three questions has been asked, so the rounds below must be answered
    // from the cache, misses included.
    const std::size_t before = m.button->SchemaLookups();
    for (int round = 0; round < 3; ++round) {
        m.button->GetColor(1, 2, p.textColor, 0);
        m.button->GetColor(1, 1, p.textColor, 5);  // a miss, remembered
        m.button->GetInt(1, 2, p.textColor, 77);
    }
    EXPECT_EQ(m.button->SchemaLookups(), before);
    PixelCanvas canvas(12, 10, kBack);
    m.button->DrawBackground(canvas.Dc(), 1, 1, RECT{0, 0, 12, 10});
    const std::size_t afterFirstDraw = m.button->SchemaLookups();
    EXPECT_GT(afterFirstDraw, before);
    m.button->DrawBackground(canvas.Dc(), 1, 1, RECT{0, 0, 12, 10});
    EXPECT_EQ(m.button->SchemaLookups(), afterFirstDraw);  // the walk ran once per question
}

// The project's theme, as Scrivlet loads it.
class BuiltTheme : public ::testing::Test {
protected:
    // A fatal failure here stops the test body from running, so the tests can use GetSkinManager()
    // without checking it for null.
    void SetUp() override { ASSERT_NE(skintest::LoadBuiltThemeIntoManager(), nullptr); }
    void TearDown() override { RestartSkinManagerForTests(); }
};

// The premultiplied picture pixel put over the background.
COLORREF Over(std::uint32_t bgra, COLORREF back) {
    // The channels are already multiplied by alpha, so only the background is scaled by what is
    // left over. With alpha 128, keep is 127: blue 100 over the 3 of kBack gives 100 + 3 * 127 /
    // 255 = 101.
    const unsigned a = bgra >> 24, keep = 255 - a;
    return RGB(((bgra >> 16) & 0xFF) + GetRValue(back) * keep / 255,
               ((bgra >> 8) & 0xFF) + GetGValue(back) * keep / 255, (bgra & 0xFF) + GetBValue(back) * keep / 255);
}

// Allows one step per channel, since blending in the drawing code may round differently from the
// integer division in Over.
void ExpectNear(COLORREF got, COLORREF want, const std::string& what) {
    EXPECT_LE(std::abs(GetRValue(got) - GetRValue(want)), 1) << what;
    EXPECT_LE(std::abs(GetGValue(got) - GetGValue(want)), 1) << what;
    EXPECT_LE(std::abs(GetBValue(got) - GetBValue(want)), 1) << what;
}

TEST_F(BuiltTheme, PushButtonStatesShowTheirOwnCornersAndCentres) {
    SkinThemeClass* button = GetSkinManager()->FindThemeClass(nullptr, L"Button");
    ASSERT_NE(button, nullptr);
    PixelCanvas probe(4, 4);
    ASSERT_TRUE(button->DrawBackground(probe.Dc(), 1, 1, RECT{0, 0, 4, 4}));
    SkinImage* image = button->Image(L"Blue\\PushButton.png");
    ASSERT_NE(image, nullptr);
    BITMAPINFOHEADER header{};
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(GetBitmapBits32(image->Bitmap(), &header, bytes));
    const int width = image->Width(), frameHeight = image->Height() / 5;
    // Reads a picture pixel with y counted from the top row of the whole picture, not of a frame.
    // Each pixel is four bytes in the order blue, green, red, alpha, joined so that alpha ends up
    // in the top byte, where Over expects it.
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = bytes.data() + (std::size_t(y) * width + x) * 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    const auto opaque = [](std::uint32_t bgra) { return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF); };
    std::vector<COLORREF> centres;
    for (int state = 1; state <= 5; ++state) {
        const int w = width + 30, h = frameHeight;  // stretched across, rows at their own size
        PixelCanvas canvas(w, h, kBack);
        EXPECT_TRUE(button->DrawBackground(canvas.Dc(), 1, state, RECT{0, 0, w, h}));
        // First and last row of this state's frame: with frames 20 high, state 3 would cover rows
        // 40 to 59.
        const int top = (state - 1) * frameHeight, bottom = top + frameHeight - 1;
        const std::string s = "state " + std::to_string(state);
        ExpectNear(canvas.At(0, 0), Over(pixel(0, top), kBack), s + " top left");
        ExpectNear(canvas.At(w - 1, 0), Over(pixel(width - 1, top), kBack), s + " top right");
        ExpectNear(canvas.At(0, h - 1), Over(pixel(0, bottom), kBack), s + " bottom left");
        ExpectNear(canvas.At(w - 1, h - 1), Over(pixel(width - 1, bottom), kBack), s + " bottom right");
        ExpectNear(canvas.At(2, 1), Over(pixel(2, top + 1), kBack), s + " inside the corner");
        const COLORREF centre = opaque(pixel(width / 2, top + frameHeight / 2));
        ExpectNear(canvas.At(w / 2, h / 2), centre, s + " centre");
        centres.push_back(centre);
    }
    EXPECT_NE(centres[0], centres[2]);  // the states differ, so a wrong frame shows
    EXPECT_NE(centres[0], centres[3]);
}

TEST_F(BuiltTheme, CaptionTextIsDrawnWithItsShadow) {
    SkinThemeClass* window = GetSkinManager()->FindThemeClass(nullptr, L"WINDOW");
    ASSERT_NE(window, nullptr);
    const auto& p = SkinThemeClass::Prop();
    const COLORREF text = window->GetColor(1, 1, p.textColor, 0);
    const COLORREF shadow = window->GetColor(1, 1, p.textShadowColor, 0);
    ASSERT_NE(text, shadow);
    PixelCanvas canvas(80, 24, RGB(0, 0, 0));
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    // Without smoothing each glyph pixel has exactly the text or shadow colour; blended edge
    // pixels would match neither.
    lf.lfQuality = NONANTIALIASED_QUALITY;
    ::lstrcpyW(lf.lfFaceName, L"Tahoma");
    HFONT font = ::CreateFontIndirectW(&lf);
    HGDIOBJ old = ::SelectObject(canvas.Dc(), font);
    EXPECT_EQ(window->DrawText(canvas.Dc(), 1, 1, L"HIL", DT_SINGLELINE | DT_NOPREFIX, RECT{0, 0, 80, 24}), 1);
    EXPECT_EQ(::GetTextColor(canvas.Dc()), text);  // the text colour stays set
    ::SelectObject(canvas.Dc(), old);
    ::DeleteObject(font);
    // Inverted boxes: the first matching pixel replaces all four sides, and a right side still at
    // -1 means the colour was never found.
    RECT textBox{1000, 1000, -1, -1}, shadowBox{1000, 1000, -1, -1};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = canvas.At(x, y);
            RECT* box = c == text ? &textBox : c == shadow ? &shadowBox : nullptr;
            if (!box) continue;
            box->left = std::min<LONG>(box->left, x);
            box->top = std::min<LONG>(box->top, y);
            box->right = std::max<LONG>(box->right, x);
            box->bottom = std::max<LONG>(box->bottom, y);
        }
    ASSERT_GE(textBox.right, 0);
    ASSERT_GE(shadowBox.right, 0);
    EXPECT_EQ(shadowBox.right, textBox.right + 1);  // one pixel right and down
    EXPECT_EQ(shadowBox.bottom, textBox.bottom + 1);
    // The inactive caption has no shadow.
    PixelCanvas inactive(80, 24, RGB(0, 0, 0));
    window->DrawText(inactive.Dc(), 1, 2, L"HIL", DT_SINGLELINE | DT_NOPREFIX, RECT{0, 0, 80, 24});
    EXPECT_EQ(Count(inactive, shadow), 0);
}

TEST_F(BuiltTheme, HandlesFromBeforeAReloadAreNoLongerThemeClasses) {
    SkinManager* manager = GetSkinManager();
    SkinThemeClass* old = manager->FindThemeClass(nullptr, L"SCROLLBAR");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(manager->IsThemeClass(old), old);
    // This address belongs to no object, so the answer has to come from looking it up among the
    // known classes and not from reading what it points to.
    EXPECT_EQ(manager->IsThemeClass(reinterpret_cast<void*>(0x1234)), nullptr);
    LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
    ASSERT_TRUE(manager->IsThemeActive());
    // A reload retires the classes of the earlier load even though the same theme is loaded again,
    // so callers have to look them up anew.
    EXPECT_EQ(manager->IsThemeClass(old), nullptr);
    SkinThemeClass* fresh = manager->FindThemeClass(nullptr, L"scrollbar");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(manager->IsThemeClass(fresh), fresh);
}

TEST_F(BuiltTheme, FrameControlsDrawTheThemesParts) {
    RECT check{0, 0, 16, 16};
    PixelCanvas canvas(17, 17, kBack);
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), &check, DFC_BUTTON, DFCS_BUTTONCHECK));
    EXPECT_EQ(Count(canvas, kBack), 17 * 17);
    for (UINT pushed : {0u, UINT(DFCS_PUSHED)}) {
        PixelCanvas push(10, 10, kBack);
        RECT r{0, 0, 10, 10};
        // DFCS_ADJUSTRECT shrinks the caller's rectangle to the space inside the edge: 2 pixels on
        // each side turn 0 to 10 into 2 to 8.
        EXPECT_TRUE(SkinDrawFrameControl(push.Dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | pushed | DFCS_ADJUSTRECT));
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.right, 8);
        EXPECT_EQ(push.At(5, 5), SkinColour(COLOR_BTNFACE));
        PixelCanvas edge(10, 10, kBack);
        RECT e{0, 0, 10, 10};
        SkinDrawEdge(edge.Dc(), &e, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        EXPECT_EQ(push.At(0, 0), edge.At(0, 0));
        EXPECT_EQ(push.At(9, 9), edge.At(9, 9));
    }
    SkinThemeClass* scrollBar = GetSkinManager()->FindThemeClass(nullptr, L"SCROLLBAR");
    ASSERT_NE(scrollBar, nullptr);
    // Each arrow against the part drawn by hand in its state.
    const struct {
        UINT state;
        // Each direction has four states in a row, starting at 1 for up, 5 for down, 9 for left
        // and 13 for right. Pushed adds 2 and inactive adds 3, and inactive wins when both are
        // set: right gives 13 + 3 = 16, not 15.
        int themeState;
    } arrows[] = {{DFCS_SCROLLUP, 1},
                  {DFCS_SCROLLDOWN | DFCS_PUSHED, 7},
                  {DFCS_SCROLLLEFT | DFCS_INACTIVE, 12},
                  {DFCS_SCROLLRIGHT | DFCS_INACTIVE | DFCS_PUSHED, 16},
                  {DFCS_SCROLLRIGHT, 13}};
    for (const auto& a : arrows) {
        PixelCanvas control(17, 17, kBack), direct(17, 17, kBack);
        RECT r{0, 0, 17, 17};
        EXPECT_TRUE(SkinDrawFrameControl(control.Dc(), &r, DFC_SCROLL, a.state));
        scrollBar->DrawBackground(direct.Dc(), 1, a.themeState, RECT{0, 0, 17, 17});
        int differing = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x) differing += control.At(x, y) != direct.At(x, y);
        EXPECT_EQ(differing, 0) << a.state;
    }
    // The second canvas starts out in the button face colour because the size grip is painted over
    // a filled background, and part 10 alone may leave pixels unpainted.
    PixelCanvas grip(17, 17, kBack), box(17, 17, SkinColour(COLOR_BTNFACE));
    RECT g{0, 0, 17, 17};
    EXPECT_TRUE(SkinDrawFrameControl(grip.Dc(), &g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    scrollBar->DrawBackground(box.Dc(), 10, 1, RECT{0, 0, 17, 17});
    EXPECT_EQ(Count(grip, kBack), 0);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) ASSERT_EQ(grip.At(x, y), box.At(x, y)) << x << "," << y;
    // Whatever a caller passes: false, never a fault.
    RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    RECT inverted{10, 10, 0, 0};
    EXPECT_FALSE(SkinDrawFrameControl(nullptr, &g, DFC_SCROLL, DFCS_SCROLLUP));
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), nullptr, DFC_SCROLL, DFCS_SCROLLUP));
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), &huge, DFC_SCROLL, DFCS_SCROLLUP));
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), &inverted, DFC_BUTTON, DFCS_BUTTONPUSH));
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), &g, 0x77, 0xFFFF));
    EXPECT_FALSE(SkinDrawFrameControl(canvas.Dc(), &g, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
}

}  // namespace

namespace {

TEST_F(BuiltTheme, BadRectanglesStatesAndContextsDrawNothingOrClipAndLeakNothing) {
    SkinManager* manager = GetSkinManager();
    const wchar_t* classes[] = {L"WINDOW", L"BUTTON", L"SCROLLBAR", L"MENU", L"TAB", L"TOOLBAR", L"HEADER"};
    // In turn: empty, inverted, without width, reaching past every side of the canvas, a single
    // pixel, far wider than the canvas, and one so large that its width of 2147483647 just fits an
    // int.
    const RECT rects[] = {{0, 0, 0, 0},
                          {10, 10, 0, 0},
                          {5, 5, 5, 40},
                          {-50, -50, 60, 60},
                          {0, 0, 1, 1},
                          {0, 0, 3000, 2},
                          {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}};
    PixelCanvas canvas(40, 40, kBack);
    const auto drawAll = [&] {
        for (const wchar_t* name : classes) {
            SkinThemeClass* c = manager->FindThemeClass(nullptr, name);
            ASSERT_NE(c, nullptr) << name;
            for (int part = 0; part <= 20; ++part)
                for (int state : {-1, 0, 1, 2, 5, 99, 1 << 20})
                    for (const RECT& r : rects) {
                        // The result is ignored because either answer is allowed for odd parts and
                        // states; what counts is that the call returns and leaves no GDI object
                        // behind.
                        c->DrawBackground(canvas.Dc(), part, state, r);
                        EXPECT_FALSE(c->DrawBackground(nullptr, part, state, r));
                        EXPECT_EQ(c->DrawText(nullptr, part, state, L"x", 0, r), 1);
                        SIZE size{};
                        c->GetPartSize(part, state, &r, 2, &size);
                    }
        }
    };
    drawAll();  // the first round fills the picture caches, which live as long as the theme
    const unsigned before = testsupport::LiveGdiObjects();
    drawAll();
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
    // Rectangles that hold nothing leave every pixel as it was.
    PixelCanvas untouched(16, 16, kBack);
    SkinThemeClass* button = manager->FindThemeClass(nullptr, L"BUTTON");
    // States 0 and 6 lie on either side of the button's five frames, so states out of range are
    // covered as well.
    for (const RECT& r : {RECT{0, 0, 0, 0}, RECT{10, 10, 0, 0}, RECT{5, 5, 5, 40}})
        for (int state = 0; state <= 6; ++state) button->DrawBackground(untouched.Dc(), 1, state, r);
    EXPECT_EQ(Count(untouched, kBack), 16 * 16);
}

}  // namespace
