/*
 * Checks how the skin's SkinFrame measures, lays out, draws and shapes window frames, mostly
 * against the theme's own metrics, pictures and colours. The fixture restarts the skin manager and
 * loads the theme before a test, and a StandIn then gives SkinFrame a real window handle with
 * borders, buttons and a brush. SkinFrame hands rectangles back through the buttons, so a test
 * reads its results from the returned layout, those rectangles or the pixels of a canvas. The
 * manager is shared state: a StandIn finds its frame through it, so the theme has to be loaded
 * before a StandIn is asked for borders or drawn.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinFrame.h"
#include "skin/SkinImage.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeClass.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::PixelCanvas;

namespace {

// A caption button that draws a WINDOW part in its rectangle.
class PartButton : public SkinCaptionButton {
public:
    explicit PartButton(int part) : m_part(part) {}
    // The parameter hides the member, hence this->. Tests read the stored rectangle afterwards to
    // see where the layout put the button.
    void SetRect(const RECT& rect) override { this->rect = rect; }
    // Draws state 1 for an active window and state 4 for an inactive one. If the theme has no
    // WINDOW class, nothing is painted.
    void Draw(HDC dc, bool active) override {
        if (SkinThemeClass* c = GetSkinManager()->FindThemeClass(nullptr, L"WINDOW"))
            c->DrawBackground(dc, m_part, active ? 1 : 4, rect);
    }
    RECT rect{};

private:
    int m_part;
};

// The stand-in for the window skin: a real hidden window, its borders from
// the theme, its caption buttons (close, maximise, minimise for a window
// with the boxes; close alone otherwise).
class StandIn : public SkinFrameWindow {
public:
    // className must already be registered: the default one is registered in SetUpTestSuite, and
    // EDIT and STATIC are system classes whose own theme edges are under test.
    StandIn(DWORD style, DWORD exStyle, int width, int height, const wchar_t* title = L"Kinloom Frame",
            const wchar_t* className = L"SkinFrameTestWindow") {
        // WS_VISIBLE is masked out so that the window stays hidden even when a test passes that
        // style.
        m_hwnd = ::CreateWindowExW(exStyle, className, title, style & ~WS_VISIBLE, 40, 40, width, height, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
        // The order counts: index 0 is the close button, which the layout test expects at the far
        // right, with the later ones following to its left.
        m_buttons.push_back(std::make_unique<PartButton>(18));
        if (style & WS_MAXIMIZEBOX) m_buttons.push_back(std::make_unique<PartButton>(17));
        if (style & WS_MINIMIZEBOX) m_buttons.push_back(std::make_unique<PartButton>(15));
        // This exact colour is what PlainBordersAndClientEdgesInTheThemesColours reads as 'W', so
        // the two values must change together.
        m_brush = ::CreateSolidBrush(RGB(250, 250, 250));
    }
    // The object owns its window and brush. The vector of unique_ptr keeps it from being copied,
    // so neither handle can be released twice.
    ~StandIn() override {
        ::DestroyWindow(m_hwnd);
        ::DeleteObject(m_brush);
    }
    HWND Window() const override { return m_hwnd; }
    // Passes the window itself rather than the constructor's styles, because the system may have
    // altered those when it created the window.
    RECT Borders() const override { return Frame()->GetWindowFrameBorders(*this); }
    bool IsActive() const override { return active; }
    int CaptionButtonCount() const override { return static_cast<int>(m_buttons.size()); }
    // No range check: i must be below CaptionButtonCount().
    SkinCaptionButton* CaptionButton(int i) override { return m_buttons[i].get(); }
    // Null means that no scroll bar is being tracked. Otherwise it points at a state owned by the
    // test, which must outlive its use here.
    const ScrollBarState* TrackedScrollBar() const override { return tracked; }
    HBRUSH BackgroundBrush() override { return m_brush; }
    PartButton& Button(int i) { return *m_buttons[i]; }
    // Measures the window as it really is, since the system may refuse the size that was asked
    // for.
    SIZE Size() const {
        RECT r{};
        ::GetWindowRect(m_hwnd, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    // Asks the manager on each call, so no frame pointer is held across the restarts between
    // tests.
    static SkinFrame* Frame() { return GetSkinManager()->Schema()->Frame(); }

    // Public so that a test can draw the same window active and then inactive.
    bool active = true;
    const ScrollBarState* tracked = nullptr;

private:
    HWND m_hwnd;
    HBRUSH m_brush;
    std::vector<std::unique_ptr<PartButton>> m_buttons;
};

// Window procedure of the test class. It answers two messages itself so that windows have no icon
// and may be very narrow, and leaves the others to the system.
LRESULT CALLBACK NoDragIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYDRAGICON) return 0;  // no icon of its own anywhere
    if (msg == WM_GETMINMAXINFO) {          // windows narrower than their caption are allowed
        // Without this the system would widen a resizable captioned window to its own minimum, and
        // the 12-pixel windows of the region and picture tests would not be 12 pixels wide.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{1, 1};
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives a test a freshly loaded theme. A failed ASSERT in SetUp keeps the test body from running,
// so window is not null there.
class SkinFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Zeroed, so both class icons stay null. Together with the reply to WM_QUERYDRAGICON this
        // leaves a window with no icon of its own, which the caption tests rely on.
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = NoDragIconProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SkinFrameTestWindow";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassExW(&wc);
    }
    void SetUp() override {
        // The restart comes first, so that the attach setting and the theme go to the manager the
        // test will use.
        RestartSkinManagerForTests();
        GetSkinManager()->SetAttachOnCreate(false);  // the stand-in is the only skin here
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        metrics = GetSkinManager()->Schema()->Metrics();
        window = GetSkinManager()->FindThemeClass(nullptr, L"WINDOW");
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { RestartSkinManagerForTests(); }
    SkinMetrics* metrics = nullptr;
    SkinThemeClass* window = nullptr;
};

// Checks the arithmetic on bare style bits first, then the same answer through a real window.
TEST_F(SkinFrameTest, FrameUnitsAndBordersOverATableOfStyles) {
    const int bw = metrics->BorderWidth();
    const int caption = metrics->CaptionHeight(), small = metrics->SmallCaptionHeight();
    // Were the two heights equal, the tool window rows could not tell the small caption from the
    // normal one.
    ASSERT_GT(caption, small);
    RECT sys{0, 0, 100, 100};
    ::AdjustWindowRectEx(&sys, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, FALSE, WS_EX_WINDOWEDGE);
    // The system moves the left edge out from 0 by its border, so a left of -8 gives a border of
    // 8. Maximised windows are expected to keep this system border instead of the theme's.
    const int maxBorder = -sys.left;
    // With a border width of 4 and a caption of 25, the overlapped row has 3 + 4 = 7 units and
    // borders of 7, 32, 7, 7. Units and borders can differ: the client edge row has 1 unit, but
    // its edge adds 2 more to each border.
    const struct {
        const char* name;
        DWORD style;
        DWORD ex;
        int units;
        RECT borders;
    } cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 3 + bw, {3 + bw, caption + 3 + bw, 3 + bw, 3 + bw}},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, WS_EX_WINDOWEDGE, 3, {3, 3, 3, 3}},
        {"modal frame",
         WS_POPUP | WS_CAPTION | WS_SYSMENU,
         WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE,
         3,
         {3, caption + 3, 3, 3}},
        {"thick frame", WS_POPUP | WS_THICKFRAME, 0, bw, {bw, bw, bw, bw}},
        {"static edge", WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, 2, {2, 2, 2, 2}},
        {"tool window",
         WS_POPUP | WS_CAPTION | WS_SYSMENU,
         WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE,
         3,
         {3, small + 3, 3, 3}},
        {"client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 1, {3, 3, 3, 3}},
        {"maximised",
         WS_OVERLAPPEDWINDOW | WS_MAXIMIZE,
         WS_EX_WINDOWEDGE,
         3 + bw,
         {maxBorder, caption + maxBorder, maxBorder, maxBorder}},
        {"maximised tool",
         WS_OVERLAPPEDWINDOW | WS_MAXIMIZE,
         WS_EX_TOOLWINDOW,
         1 + bw,
         {maxBorder, small + maxBorder, maxBorder, maxBorder}},
    };
    for (const auto& c : cases) {
        // The last argument is false, so a client edge is not counted in the units here; the two
        // checks after the loop show its effect.
        EXPECT_EQ(FrameUnits(c.style, c.ex, true, false), c.units) << c.name;
        const RECT b = StandIn::Frame()->GetFrameBorders(c.style, c.ex);
        EXPECT_TRUE(::EqualRect(&b, &c.borders))
            << c.name << ": " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        // Created without WS_MAXIMIZE, so for the maximised rows this half checks the restored
        // form of the window.
        StandIn real(c.style & ~WS_MAXIMIZE, c.ex, 200, 150);
        const RECT fromWindow = real.Borders();
        // The system adds WS_EX_WINDOWEDGE to some frames; the window's own styles count.
        const RECT expected =
            StandIn::Frame()->GetFrameBorders(static_cast<DWORD>(::GetWindowLongW(real.Window(), GWL_STYLE)),
                                              static_cast<DWORD>(::GetWindowLongW(real.Window(), GWL_EXSTYLE)));
        EXPECT_TRUE(::EqualRect(&fromWindow, &expected)) << c.name;
    }
    // A popup without a border has no units of its own, so the 2 comes from the client edge alone.
    EXPECT_EQ(FrameUnits(WS_POPUP, WS_EX_CLIENTEDGE, false, true), 2);
    EXPECT_EQ(FrameUnits(WS_POPUP, WS_EX_CLIENTEDGE, false, false), 0);
}

// Compares the skin's replacements for the system's rectangle functions with the frame's borders
// and with the system's own answers.
TEST_F(SkinFrameTest, WindowRectangleAnswers) {
    RECT r{10, 20, 110, 120};
    ASSERT_TRUE(SkinAdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_WINDOWEDGE));
    const RECT b = StandIn::Frame()->GetFrameBorders(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE);
    // Without a menu the rectangle grows by exactly the frame's borders: left and top move out by
    // subtraction, right and bottom by addition.
    EXPECT_EQ(r.left, 10 - b.left);
    EXPECT_EQ(r.top, 20 - b.top);
    EXPECT_EQ(r.right, 110 + b.right);
    EXPECT_EQ(r.bottom, 120 + b.bottom);
    RECT menu{10, 20, 110, 120}, system{10, 20, 110, 120};
    ASSERT_TRUE(SkinAdjustWindowRectEx(&menu, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_WINDOWEDGE));
    ::AdjustWindowRectEx(&system, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_WINDOWEDGE);
    EXPECT_EQ(menu.left, system.left);
    EXPECT_EQ(menu.bottom, system.bottom);
    // With a menu the system's answer is kept except for the caption. Upwards is negative, so a
    // skin caption 4 pixels taller than the system's puts the top 4 pixels higher.
    EXPECT_EQ(menu.top, system.top - (metrics->CaptionHeight() - ::GetSystemMetrics(SM_CYCAPTION)));
    // Without the frame features the system answers alone.
    GetSkinManager()->SetFeatures(SkinManager::kColours);
    RECT plain{10, 20, 110, 120}, again{10, 20, 110, 120};
    SkinAdjustWindowRect(&plain, WS_OVERLAPPEDWINDOW, FALSE);
    ::AdjustWindowRect(&again, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_TRUE(::EqualRect(&plain, &again));
}

TEST_F(SkinFrameTest, CaptionButtonsFollowTheCloseButtonsAspect) {
    StandIn frame(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 320, 200);
    const RECT b = frame.Borders();
    const int u = FrameUnits(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, true, false);
    // The top border is caption plus units, so this leaves the caption height less 5 as the button
    // height.
    const int h = b.top - u - 5;
    SkinImage* close = window->Image(L"Blue\\CloseButton.png");
    ASSERT_NE(close, nullptr);
    // The picture holds four frames one above the other, so one frame is a quarter of its height.
    const int fw = close->Width(), fh = close->Height() / 4;
    // The width scales with the height, plus a share for the frame's extra width. A 30 by 20 frame
    // at height 20 gives MulDiv(10, 4, 20) = 2 plus MulDiv(30, 20, 20) = 30, so 32. A square frame
    // adds nothing and gives a square button.
    const int expectedWidth = ::MulDiv(fw - fh, 4, fh) + ::MulDiv(fw, h, fh);
    PixelCanvas canvas(320, 200);
    const int left = StandIn::Frame()->LayoutCaptionButtons(canvas.Dc(), frame);
    // Walks from right to left: the close button ends 2 pixels inside the frame, and each next one
    // ends 2 pixels left of its neighbour.
    int right = 320 - u - 2;
    for (int i = 0; i < 3; ++i) {
        const RECT& r = frame.Button(i).rect;
        EXPECT_EQ(r.right, right) << i;
        EXPECT_EQ(r.right - r.left, expectedWidth) << i;
        EXPECT_EQ(r.bottom - r.top, h) << i;
        right = r.left - 2;
    }
    EXPECT_EQ(left, frame.Button(2).rect.left);
    // A tool window's button is square whatever the picture's aspect. Its height follows the same
    // rule, with 3 units and the small caption.
    StandIn tool(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, 200, 120);
    StandIn::Frame()->LayoutCaptionButtons(canvas.Dc(), tool);
    const RECT& square = tool.Button(0).rect;
    EXPECT_EQ(square.right - square.left, square.bottom - square.top);
    EXPECT_EQ(square.bottom - square.top, tool.Borders().top - 3 - 5);
}

// Covers the three caption cases, read from the layout that DrawFrame returns.
TEST_F(SkinFrameTest, IconsTitlesAndTheSmallCaption) {
    {  // a dialog with a modal frame and no icon: none, the title at the left border
        StandIn dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, 240, 120);
        PixelCanvas canvas(240, 120);
        const SkinCaptionLayout layout = StandIn::Frame()->DrawFrame(canvas.Dc(), dialog);
        ASSERT_TRUE(layout.drawn);
        EXPECT_EQ(layout.icon, nullptr);
        EXPECT_EQ(layout.titleRect.left, dialog.Borders().left);
        EXPECT_EQ(layout.part, 1);
        EXPECT_EQ(layout.font, metrics->CaptionFont());
    }
    {  // an ordinary captioned window without one: the standard logo
        StandIn plain(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 240, 120);
        PixelCanvas canvas(240, 120);
        const SkinCaptionLayout layout = StandIn::Frame()->DrawFrame(canvas.Dc(), plain);
        // Comparing handles works because LoadIconW returns the shared system icon, which also
        // must not be destroyed.
        EXPECT_EQ(layout.icon, ::LoadIconW(nullptr, IDI_WINLOGO));
        EXPECT_EQ(layout.iconRect.left, plain.Borders().left + 2);
        EXPECT_EQ(layout.titleRect.left, layout.iconRect.right);
        // The title takes what is left between the icon and the leftmost button.
        EXPECT_EQ(layout.titleRect.right, layout.buttonsLeft);
    }
    {  // a tool window: the small caption, its font, no icon
        StandIn tool(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, 200, 100);
        PixelCanvas canvas(200, 100);
        const SkinCaptionLayout layout = StandIn::Frame()->DrawFrame(canvas.Dc(), tool);
        EXPECT_EQ(layout.part, 2);
        EXPECT_EQ(layout.font, metrics->SmallCaptionFont());
        EXPECT_EQ(layout.icon, nullptr);
        EXPECT_EQ(tool.Borders().top, metrics->SmallCaptionHeight() + 3);
    }
}

// Describes a bar 200 pixels long and 17 wide, with arrows at 0 to 17 and 183 to 200, so the thumb
// belongs between 17 and 183. The range is 0 to 100 with a page of 10, which leaves something to
// scroll.
ScrollBarState Bar(bool vertical, int thumbStart, int thumbEnd) {
    ScrollBarState s;
    s.vertical = vertical;
    s.minimum = 0;
    s.maximum = 100;
    s.page = 10;
    s.rect = vertical ? RECT{0, 0, 17, 200} : RECT{0, 0, 200, 17};
    s.firstArrowEnd = 17;
    s.secondArrowStart = 183;
    s.thumbStart = thumbStart;
    s.thumbEnd = thumbEnd;
    return s;
}

// Tells whether a part was drawn. A negative state, the default, matches any state.
bool Has(const std::vector<SkinPartDrawn>& drawn, int part, int state = -1) {
    for (const auto& d : drawn)
        if (d.part == part && (state < 0 || d.state == state)) return true;
    return false;
}

// DrawScrollBar returns the parts it drew with their states, so the test checks that list instead
// of pixels.
TEST_F(SkinFrameTest, FrameScrollBarsInTheirStates) {
    // Bar() has the width 17 written into its rectangles and arrows, so the theme must agree.
    ASSERT_EQ(metrics->Metric(SM_CXVSCROLL), 17);
    StandIn frame(WS_OVERLAPPEDWINDOW | WS_VSCROLL, WS_EX_WINDOWEDGE, 300, 240);
    PixelCanvas canvas(200, 200);
    ScrollBarState v = Bar(true, 50, 62);
    auto drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, v);
    // Arrow states come in blocks of four: 1 for up, 5 for down, 9 for left and 13 for right.
    // Within a block 1 is added for hot, 2 for pressed and 3 for disabled, so a disabled down
    // arrow is 5 + 3 = 8.
    EXPECT_TRUE(Has(drawn, 1, 1));
    EXPECT_TRUE(Has(drawn, 1, 5));
    EXPECT_TRUE(Has(drawn, 3, 1));  // the thumb
    EXPECT_FALSE(Has(drawn, 9));    // a 12-pixel vertical thumb has no gripper
    EXPECT_TRUE(Has(drawn, 6, 1));
    EXPECT_TRUE(Has(drawn, 7, 1));
    ScrollBarState hz = Bar(false, 50, 62);
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, hz);
    EXPECT_TRUE(Has(drawn, 8));  // a 12-pixel horizontal one has
    EXPECT_TRUE(Has(drawn, 1, 9));
    EXPECT_TRUE(Has(drawn, 1, 13));
    // Hot, pressed (tracked) and hover states.
    SkinThemeClass* scrollBar = GetSkinManager()->FindThemeClass(nullptr, L"SCROLLBAR");
    // Sixteen pictures cover the four blocks of four. The hover states checked below, 18 to 20,
    // need the extra four.
    ASSERT_EQ(scrollBar->GetInt(1, 0, SkinThemeClass::Prop().imageCount, 16), 20);  // hover states exist
    v.hotPart = ScrollBarState::kFirstArrow;
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, v);
    EXPECT_TRUE(Has(drawn, 1, 2));
    EXPECT_TRUE(Has(drawn, 1, 18));  // the other arrow hovers
    // The same hot arrow turns from state 2 to state 3 once its bar is the tracked one.
    frame.tracked = &v;
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, v);
    EXPECT_TRUE(Has(drawn, 1, 3));
    // Cleared so that the bars drawn next are not taken for tracked.
    frame.tracked = nullptr;
    hz.hotPart = ScrollBarState::kThumb;
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, hz);
    EXPECT_TRUE(Has(drawn, 1, 19));
    EXPECT_TRUE(Has(drawn, 1, 20));
    EXPECT_TRUE(Has(drawn, 2, 2));
    // Disabled: every part in state 4 and no thumb; arrows that meet: no thumb.
    ScrollBarState off = Bar(true, 50, 62);
    // A page larger than the whole range leaves nothing to scroll, which disables the bar.
    off.page = 200;
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, off);
    EXPECT_FALSE(Has(drawn, 3));
    // The arrow at the top edge is the first one and has state 4; the other arrow has 8, from the
    // down block. The remaining parts use 4.
    for (const auto& d : drawn) EXPECT_EQ(d.state, d.part == 1 ? (d.rect.top == 0 ? 4 : 8) : 4);
    ScrollBarState meet = Bar(true, 90, 110);
    // Both arrows end at 100, so there is no track left, although the state still names a thumb
    // from 90 to 110.
    meet.firstArrowEnd = 100;
    meet.secondArrowStart = 100;
    drawn = StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, meet);
    EXPECT_FALSE(Has(drawn, 3));
    ScrollBarState flat = Bar(true, 50, 62);
    // A bar without width draws nothing at all.
    flat.rect = RECT{0, 0, 0, 200};
    EXPECT_TRUE(StandIn::Frame()->DrawScrollBar(canvas.Dc(), frame, flat).empty());
}

bool InRegion(HRGN region, int x, int y) { return ::PtInRegion(region, x, y) != FALSE; }

// Counts scans and cached sets to show when a region is built anew and when it is reused.
// GetWindowRegion gives the caller a region to delete, while the cached sets stay with the frame.
TEST_F(SkinFrameTest, WindowRegionsAreCutFromTheFramePicturesAndCached) {
    SkinFrame* f = StandIn::Frame();
    // A starting value to compare with, so the checks below count only this test's scans.
    const int scans = f->RegionScans();
    StandIn first(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 300, 200);
    HRGN region = f->GetWindowRegion(first, 300, 200);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(InRegion(region, 0, 0));  // the caption's round corners
    EXPECT_FALSE(InRegion(region, 299, 0));
    EXPECT_TRUE(InRegion(region, 150, 100));
    EXPECT_TRUE(InRegion(region, 150, 2));
    ::DeleteObject(region);
    EXPECT_EQ(f->RegionScans(), scans + 1);
    // Same styles but another size: the corners must move to the new width without a new scan.
    StandIn second(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 420, 260);
    region = f->GetWindowRegion(second, 420, 260);
    EXPECT_FALSE(InRegion(region, 0, 0));
    EXPECT_FALSE(InRegion(region, 419, 0));
    ::DeleteObject(region);
    EXPECT_EQ(f->RegionScans(), scans + 1);  // the set was reused
    EXPECT_EQ(f->CachedRegionSets(), 1u);
    StandIn tool(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, 200, 100);
    ::DeleteObject(f->GetWindowRegion(tool, 200, 100));
    EXPECT_EQ(f->CachedRegionSets(), 2u);
    // Narrower than the caption's margins: a temporary set, still round.
    StandIn narrow(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 12, 120);
    region = f->GetWindowRegion(narrow, 12, 120);
    EXPECT_FALSE(InRegion(region, 0, 0));
    EXPECT_FALSE(InRegion(region, 11, 0));
    EXPECT_TRUE(InRegion(region, 6, 60));
    ::DeleteObject(region);
    EXPECT_EQ(f->CachedRegionSets(), 2u);
    // One scan each for the first window, the tool window and the narrow one. The narrow one's set
    // is not kept, so the cache still holds two.
    EXPECT_EQ(f->RegionScans(), scans + 3);
    // Resetting the schema empties the cache; f is used again afterwards, so the frame itself has
    // to survive the reset.
    GetSkinManager()->Schema()->Reset(GetSkinManager()->Features());
    EXPECT_EQ(f->CachedRegionSets(), 0u);
    // A maximised window follows its monitor's work area.
    StandIn big(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, WS_EX_WINDOWEDGE, 300, 200);
    const RECT work = MonitorApi::Get().WorkAreaOf(big.Window());
    const int b = big.Borders().left;
    region = f->GetWindowRegion(big, 300, 200);
    RECT box{};
    ::GetRgnBox(region, &box);
    ::DeleteObject(region);
    // The right edge depends on whether the width asked for equals the work area's. With a border
    // of 8, a width of 300 normally gives 292. The other branch is for a monitor whose work area
    // happens to be 300 wide.
    if (work.right - work.left == 300)
        EXPECT_EQ(box.right, 300 + 2 * b);
    else
        EXPECT_EQ(box.right, 300 - b);
    EXPECT_EQ(box.left, b);
    EXPECT_EQ(box.top, b);
    const int width = work.right - work.left;
    // Now the width does match: a work area of 1920 with a border of 8 gives a right edge of 1936.
    region = f->GetWindowRegion(big, width, 200);
    ::GetRgnBox(region, &box);
    ::DeleteObject(region);
    EXPECT_EQ(box.right, width + 2 * b);
}

// The frame drawn into a picture of the window's size, its region outlined in red.
void SaveFrame(SkinFrameWindow& frame, SIZE size, const wchar_t* name) {
    PixelCanvas canvas(size.cx, size.cy, RGB(255, 255, 255));
    const RECT b = frame.Borders();
    // The client area is what the borders leave, filled beforehand so that the picture shows a
    // complete window.
    const RECT client{b.left, b.top, size.cx - b.right, size.cy - b.bottom};
    SkinFillSolidRect(canvas.Dc(), client, SkinColour(COLOR_BTNFACE));
    StandIn::Frame()->DrawFrame(canvas.Dc(), frame);
    HRGN region = StandIn::Frame()->GetWindowRegion(frame, size.cx, size.cy);
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FrameRgn(canvas.Dc(), region, red, 1, 1);
    ::DeleteObject(red);
    ::DeleteObject(region);
    EXPECT_TRUE(testsupport::SaveDcPicture(canvas.Dc(), size.cx, size.cy, name)) << name;
}

// Draws one frame on a plain and on a mirrored canvas. The frame must flip as a whole while the
// title's letters keep their direction.
TEST_F(SkinFrameTest, AMirroredFrameHasItsButtonsOnTheLeft) {
    StandIn frame(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE | WS_EX_LAYOUTRTL, 300, 160, L"Mirrored");
    const SIZE size = frame.Size();
    PixelCanvas plain(size.cx, size.cy, RGB(255, 255, 255)), mirrored(size.cx, size.cy, RGB(255, 255, 255));
    StandIn::Frame()->DrawFrame(plain.Dc(), frame);
    ASSERT_NE(::SetLayout(mirrored.Dc(), LAYOUT_RTL), GDI_ERROR);
    // The layout goes back to normal right after this draw, so that pixels are then read and saved
    // in unmirrored coordinates.
    const SkinCaptionLayout layout = StandIn::Frame()->DrawFrame(mirrored.Dc(), frame);
    ::SetLayout(mirrored.Dc(), 0);
    EXPECT_TRUE(layout.drawn);
    EXPECT_NE(layout.icon, nullptr);
    // The close button's red, on the right of a plain frame, is on the left of a mirrored one.
    const RECT& close = frame.Button(0).rect;
    const int x = close.left + 3, y = (close.top + close.bottom) / 2;  // on the face, beside the glyph
    // Red less the average of green and blue: (200, 60, 40) gives 150, and any grey gives 0.
    const auto redness = [](COLORREF c) { return GetRValue(c) - (GetGValue(c) + GetBValue(c)) / 2; };
    EXPECT_GT(x, size.cx / 2);
    EXPECT_GT(redness(plain.At(x, y)), 40);
    // Column x lands on size.cx - 1 - x: in a 300-pixel frame, 280 becomes 19. The next check
    // fails if the second canvas was not flipped at all.
    EXPECT_EQ(mirrored.At(size.cx - 1 - x, y), plain.At(x, y));
    EXPECT_NE(mirrored.At(x, y), plain.At(x, y));
    // The title reads the same way in both: its glyphs are not mirrored.
    const COLORREF ink = window->GetColor(1, 1, SkinThemeClass::Prop().textColor, 0);
    // Reduces the title to one character per column, '#' where any pixel has exactly the text
    // colour, and trims the empty ends. The result no longer depends on where the title stands. No
    // ink gives an empty string.
    const auto columns = [&](const PixelCanvas& c, int from, int to) {
        std::string s;
        for (int cx = from; cx < to; ++cx) {
            bool inked = false;
            for (int cy = layout.titleRect.top; cy < layout.titleRect.bottom && !inked; ++cy)
                inked = c.At(cx, cy) == ink;
            s += inked ? '#' : '.';
        }
        const std::size_t first = s.find('#'), last = s.rfind('#');
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    const RECT& t = layout.titleRect;
    const std::string plainTitle = columns(plain, t.left, t.right);
    // The title's range is flipped as well: 30 to 200 in a 300-pixel frame becomes 100 to 270.
    const std::string mirroredTitle = columns(mirrored, size.cx - t.right, size.cx - t.left);
    ASSERT_FALSE(plainTitle.empty());
    // If the pattern read the same in both directions, mirrored glyphs would pass the comparison
    // below unnoticed.
    ASSERT_NE(plainTitle, std::string(plainTitle.rbegin(), plainTitle.rend()));
    EXPECT_EQ(mirroredTitle, plainTitle);
    EXPECT_TRUE(testsupport::SaveDcPicture(mirrored.Dc(), size.cx, size.cy, L"skin-frame-mirrored.png"));
}

// Turns the pixels of one row into letters, so an expected edge can be written as a short string.
TEST_F(SkinFrameTest, PlainBordersAndClientEdgesInTheThemesColours) {
    // The canvas background, read as '.', marks the first pixel inside the border that the frame
    // left untouched.
    const COLORREF back = RGB(1, 2, 3);
    const auto letter = [&](COLORREF c) {
        // Searched in order, so when two theme colours are equal the earlier letter wins.
        const struct {
            COLORREF colour;
            char name;
        } known[] = {{SkinColour(COLOR_WINDOWFRAME), 'F'}, {RGB(250, 250, 250), 'W'},
                     {metrics->EdgeColour(2), 'S'},        {metrics->EdgeColour(3), 'D'},
                     {metrics->EdgeColour(0), 'L'},        {metrics->EdgeColour(1), 'H'},
                     {SkinColour(COLOR_BTNFACE), 'C'},     {back, '.'}};
        for (const auto& k : known)
            if (k.colour == c) return k.name;
        // An unknown colour matches no expected string, so it shows up as a failure.
        return '?';
    };
    const int bw = metrics->BorderWidth();
    // The thick part of the border is bw pixels of button face: with bw = 2 the raised row reads
    // "LHCC." from the left.
    const std::string thick(static_cast<std::size_t>(bw), 'C');
    const struct {
        const char* name;
        const wchar_t* className;
        DWORD style;
        DWORD ex;
        std::string left;   // the first pixels of the middle row, from the left edge
        std::string right;  // the last ones, from the right edge inwards
    } cases[] = {
        // The edit class's BorderFill client edge: its border colour, then the window's background brush.
        {"bordered edit", L"EDIT", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, "FFW.", "FFW."},
        // A class without one: the two-pixel sunken edge.
        {"bordered static", L"STATIC", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, "FSD.", "FHL."},
        {"static edge", L"STATIC", WS_POPUP, WS_EX_STATICEDGE, "S.", "H."},
        {"raised thick", L"STATIC", WS_POPUP | WS_THICKFRAME, WS_EX_WINDOWEDGE, "LH" + thick + ".", "DS" + thick + "."},
        {"dialog frame", L"STATIC", WS_POPUP | WS_DLGFRAME, WS_EX_WINDOWEDGE, "LHC.", "DSC."},
    };
    for (const auto& c : cases) {
        StandIn frame(c.style, c.ex, 40, 30, L"", c.className);
        const DWORD ex = static_cast<DWORD>(::GetWindowLongW(frame.Window(), GWL_EXSTYLE));
        // The system may add or drop edge styles on creation, so this makes sure the window really
        // has the edges its row describes.
        ASSERT_EQ(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE), c.ex) << c.name;
        PixelCanvas canvas(40, 30, back);
        const SkinCaptionLayout layout = StandIn::Frame()->DrawFrame(canvas.Dc(), frame);
        EXPECT_FALSE(layout.drawn) << c.name;  // no caption
        std::string left, right;
        // Row 15 is the middle of the 30-pixel height, away from the corners. The right side is
        // read inwards from column 39.
        for (std::size_t i = 0; i < c.left.size(); ++i) left += letter(canvas.At(static_cast<int>(i), 15));
        for (std::size_t i = 0; i < c.right.size(); ++i) right += letter(canvas.At(39 - static_cast<int>(i), 15));
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
    }
}

// Saves pictures for viewing and uses the same drawing to check that no GDI objects are left
// behind.
TEST_F(SkinFrameTest, FramesForAPersonToLookAt) {
    // The windows and their brushes are gone when the lambda returns, so they do not count in the
    // totals taken outside it.
    const auto saveAll = [] {
        StandIn active(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, 260, 140,
                       L"Active dialog");
        SaveFrame(active, active.Size(), L"skin-frame-dialog-active.png");
        active.active = false;
        SaveFrame(active, active.Size(), L"skin-frame-dialog-inactive.png");
        StandIn tool(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, 200, 100, L"Tool window");
        SaveFrame(tool, tool.Size(), L"skin-frame-tool.png");
        StandIn maximised(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, WS_EX_WINDOWEDGE, 360, 200, L"Maximised window");
        SaveFrame(maximised, maximised.Size(), L"skin-frame-maximised.png");
        StandIn narrow(WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, 12, 80, L"Narrow");
        // Shows that the window procedure's minimum size took effect; otherwise the picture would
        // not be of a narrow frame.
        EXPECT_EQ(narrow.Size().cx, 12);
        SaveFrame(narrow, narrow.Size(), L"skin-frame-narrow.png");
        StandIn edged(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, 300, 160, L"Client edge");
        SaveFrame(edged, edged.Size(), L"skin-frame-client-edge.png");
        StandIn plain(WS_POPUP | WS_BORDER | WS_THICKFRAME, WS_EX_WINDOWEDGE, 120, 80, L"");
        SaveFrame(plain, plain.Size(), L"skin-frame-plain-border.png");
    };
    saveAll();  // loads the pictures into their caches once
    SkinSchema* schema = GetSkinManager()->Schema();
    // Drops the region sets of the first round, so that the starting count is taken with an empty
    // region cache, like the final one.
    schema->Reset(GetSkinManager()->Features());
    const unsigned before = testsupport::LiveGdiObjects();
    saveAll();
    // Proves that the second round did build region sets, so the final comparison really covers
    // their release.
    EXPECT_GT(schema->Frame()->CachedRegionSets(), 0u);
    schema->Reset(GetSkinManager()->Features());  // frees the region sets
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
