// The zoom window for real: opened over a stand-in book window (a real popup
// window with a counting page source), driven by messages and by input, its
// state, its scroll bar, the cursor confinement and the screen checked.
#include "viewer/ZoomWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/GdiCount.h"
#include "testsupport/Screenshot.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

namespace {

using namespace viewertest;
using bookgeometry::kNothing;
using zoomwindow::Spread;

constexpr COLORREF kPaper = RGB(250, 240, 200);  // the stand-in page's colour
constexpr COLORREF kBand = RGB(200, 30, 30);     // a band along its top

// The book window as the zoom sees it: a real popup the size of the screen,
// created hidden as the book window is; its page source draws each page as
// paper with a red band along its top and counts what it was asked.
class StandInBook : public zoomwindow::ZoomOwner {
public:
    // origin: where the book lies; a book moved off (0, 0) makes a cursor
    // confined to the zoom tell from a free one (the zoom is screen-sized).
    explicit StandInBook(POINT origin = {0, 0}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZoomTestBook";
        wc.style = CS_DBLCLKS;
        ::RegisterClassA(&wc);
        m_window = ::CreateWindowExA(WS_EX_TOPMOST, "ZoomTestBook", "book", WS_POPUP, origin.x, origin.y,
                                     ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                     wc.hInstance, nullptr);
    }
    ~StandInBook() override { ::DestroyWindow(m_window); }

    // Shown and in front, for tests driven by real input.
    void Show() {
        ::ShowWindow(m_window, SW_SHOW);
        ::SetForegroundWindow(m_window);
        Pump(100);
    }

    HWND OwnerWindow() const override { return m_window; }
    HBITMAP RenderPage(int index, int width, int height) override {
        asked.push_back({index, width, height});
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) return nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        HBRUSH paper = ::CreateSolidBrush(kPaper), band = ::CreateSolidBrush(kBand);
        RECT all{0, 0, width, height}, top{0, 0, width, 20};
        ::FillRect(dc, &all, paper);
        ::FillRect(dc, &top, band);
        ::DeleteObject(paper);
        ::DeleteObject(band);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return bitmap;
    }
    int PrintedWidth() const override { return printedWidth; }
    int PrintedHeight() const override { return printedHeight; }
    bool AutoTurnOn() const override { return autoTurn; }
    void SetSuspended(bool s) override { suspended = s; }
    void ShowPanel(bool shown) override { panelShown = shown; }
    HCURSOR ZoomCursor() const override { return m_cursor; }

    // A spread at position 2 (pages 1 and 2) of a book of 8 pages.
    Spread SpreadAt(int position = 2) const {
        Spread s;
        s.layout.ok = true;
        s.layout.printedWidth = printedWidth;
        s.layout.printedHeight = printedHeight;
        s.layout.printedX = 100;
        s.layout.printedY = 50;
        s.position = position;
        s.pageCount = 8;
        return s;
    }

    struct Ask {
        int index, width, height;
    };
    std::vector<Ask> asked;
    int printedWidth = 300, printedHeight = 900;
    bool autoTurn = false, suspended = false, panelShown = true;

private:
    HWND m_window = nullptr;
    HCURSOR m_cursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32515));  // the cross
};

int ScrollPos(HWND w) { return ::GetScrollPos(w, SB_VERT); }

// The part of a window's rectangle on the screen: where a cursor confined to
// it can go.
RECT OnScreen(RECT r) {
    const RECT screen = ScreenRect();
    RECT out;
    ::IntersectRect(&out, &r, &screen);
    return out;
}
unsigned GdiCount() { return testsupport::LiveGdiObjects(); }

TEST(ZoomWindowArithmetic, ThePageADoubleClickZooms) {
    StandInBook book;
    struct Case {
        int position;
        bool rightToLeft, turning;
        int x, y, page;
    } cases[] = {
        {2, false, false, 150, 100, 1},          // left half, left to right: position - 1
        {2, false, false, 450, 100, 2},          // right half: position
        {2, true, false, 150, 100, 2},           // right to left: position on the left
        {2, true, false, 450, 100, 1},           // and position - 1 on the right
        {2, false, false, 100, 50, 1},           // the printed area's first pixel
        {2, false, false, 699, 949, 2},          // and the last
        {2, false, false, 99, 100, kNothing},    // left of the printed areas
        {2, false, false, 700, 100, kNothing},   // right of them
        {2, false, false, 150, 49, kNothing},    // above
        {2, false, false, 150, 950, kNothing},   // below
        {2, false, true, 150, 100, kNothing},    // a turn running
        {-2, false, false, 450, 100, kNothing},  // the front cover
        {-2, false, false, 150, 100, kNothing},  // nothing left of it
        {0, false, false, 150, 100, kNothing},   // the inside of the front cover
        {0, false, false, 450, 100, 0},          // beside it the first page
        {8, false, false, 150, 100, 7},          // the last page
        {8, false, false, 450, 100, kNothing},   // beside the inside of the back cover
        {0, true, false, 150, 100, 0},           // right to left: the first page on the left
        {0, true, false, 450, 100, kNothing},    // the inside of the front cover on the right
    };
    for (const Case& c : cases) {
        Spread s = book.SpreadAt(c.position);
        s.rightToLeft = c.rightToLeft;
        s.turning = c.turning;
        EXPECT_EQ(zoomwindow::ZoomPageAt(s, c.x, c.y), c.page)
            << "position " << c.position << " rtl " << c.rightToLeft << " at " << c.x << "," << c.y;
    }
    Spread refused = book.SpreadAt();
    refused.layout.ok = false;
    EXPECT_EQ(zoomwindow::ZoomPageAt(refused, 150, 100), kNothing) << "no layout: nothing to zoom";
}

TEST(ZoomWindowArithmetic, RenderedSizeIsBoundedAndNeverDividesByZero) {
    struct Case {
        int client, pw, ph;
        bool ok;
        int w, h;
    } cases[] = {
        {1024, 300, 900, true, 984, 2952}, {1024, 984, 100, true, 984, 100}, {1280, 333, 500, true, 1240, 1862},
        {1024, 0, 900, false, 0, 0},       {1024, -5, 900, false, 0, 0},     {1024, 300, 0, false, 0, 0},
        {40, 300, 900, false, 0, 0},       {39, 300, 900, false, 0, 0},      {1024, 1, 30000, false, 0, 0},
        {1024, 2000, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(zoomwindow::ZoomSize(c.client, c.pw, c.ph, &w, &h), c.ok) << c.client << " " << c.pw << "x" << c.ph;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(ZoomWindowArithmetic, WheelSteps) {
    struct Case {
        int delta;
        UINT lines;
        int page, pixels;
    } cases[] = {
        {120, 3, 700, -60},
        {-120, 3, 700, 60},
        {240, 3, 700, -120},
        {-120, 1, 700, 20},
        {60, 3, 700, -40},
        {120, 0, 700, 0},
        {120, WHEEL_PAGESCROLL, 700, -700},
        {-120, WHEEL_PAGESCROLL, 700, 700},
        {-240, WHEEL_PAGESCROLL, 500, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomwindow::WheelPixels(c.delta, c.lines, c.page), c.pixels) << c.delta << " " << c.lines;
}

TEST(ZoomWindow, OpensOverTheBookAndClosesClean) {
    StandInBook book({50, 40});
    book.autoTurn = true;
    // Counted from the second opening: the first makes what the system keeps
    // for a scrolled window with a scroll bar (its cached device contexts).
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 450, 100));
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_UP}) ::SendMessageA(book.zoom.window, WM_KEYDOWN, key, 0);
    ::SendMessageA(book.zoom.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    ::SendMessageA(book.zoom.window, WM_VSCROLL, SB_PAGEDOWN, 0);
    ::UpdateWindow(book.zoom.window);
    ::DestroyWindow(book.zoom.window);
    book.asked.clear();
    const unsigned gdiBefore = GdiCount();
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 450, 100));
    const HWND zoom = book.zoom.window;
    ASSERT_NE(zoom, nullptr);
    char text[64] = {};
    ::GetClassNameA(zoom, text, sizeof text);
    EXPECT_STREQ(text, "LFJB_ZOOMWND");
    ::GetWindowTextA(zoom, text, sizeof text);
    EXPECT_STREQ(text, "LFJB_ZOOM_WND");
    EXPECT_EQ(::GetParent(zoom), book.OwnerWindow());
    EXPECT_TRUE(::GetWindowLongA(zoom, GWL_STYLE) & WS_VSCROLL);
    RECT r;
    ::GetWindowRect(zoom, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, ScreenRect().right) << "the screen's size";
    EXPECT_EQ(r.bottom - r.top, ScreenRect().bottom);
    EXPECT_EQ(book.zoom.page, 2);
    EXPECT_TRUE(book.suspended) << "automatic turning pauses";
    EXPECT_FALSE(book.panelShown);
    RECT client;
    ::GetClientRect(zoom, &client);
    ASSERT_EQ(book.asked.size(), 1u);
    EXPECT_EQ(book.asked[0].index, 2);
    EXPECT_EQ(book.asked[0].width, client.right - 40);
    EXPECT_EQ(book.asked[0].height, (client.right - 40) * 3);
    EXPECT_EQ(book.zoom.width, client.right - 40);
    EXPECT_TRUE(SameRect(ClipNow(), OnScreen(r))) << "the cursor is confined to the zoom";
    EXPECT_FALSE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 150, 100)) << "only one zoom at a time";

    // The scroll bar covers the page and 40 pixels; keys and the wheel scroll.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(zoom, SB_VERT, &si));
    EXPECT_EQ(si.nMax, book.zoom.height + 40 - 1);
    EXPECT_EQ(si.nPage, static_cast<UINT>(client.bottom));
    ::SendMessageA(zoom, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageA(zoom, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(ScrollPos(zoom), 40);
    ::SendMessageA(zoom, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(ScrollPos(zoom), 20);
    ::SendMessageA(zoom, WM_KEYDOWN, VK_UP, 0);
    ::SendMessageA(zoom, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(ScrollPos(zoom), 0) << "never above the top";
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    ::SendMessageA(zoom, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ScrollPos(zoom), zoomwindow::WheelPixels(-120, lines, client.bottom));
    EXPECT_EQ(::SendMessageA(zoom, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), 0), 1);
    EXPECT_EQ(::SendMessageA(zoom, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0), 1);
    EXPECT_EQ(ScrollPos(zoom), zoomwindow::WheelPixels(-120, lines, client.bottom)) << "Shift/Ctrl: nothing";
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEDOWN, 0);
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEDOWN, 0);
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEDOWN, 0);
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ScrollPos(zoom), book.zoom.height + 40 - client.bottom) << "never below the bottom";
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(ScrollPos(zoom), book.zoom.height + 40 - 2 * client.bottom);

    ::SendMessageA(zoom, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(::IsWindow(zoom));
    EXPECT_EQ(book.zoom.window, nullptr);
    EXPECT_EQ(book.zoom.bitmap, nullptr);
    EXPECT_EQ(book.zoom.memory, nullptr);
    EXPECT_FALSE(book.suspended) << "closing resumes the turning";
    EXPECT_TRUE(book.panelShown);
    EXPECT_TRUE(SameRect(ClipNow(), ScreenRect())) << "the cursor is free again";
    EXPECT_EQ(GdiCount(), gdiBefore);
}

TEST(ZoomWindow, CoversAndPointsOutsideThePrintedAreasOpenNothing) {
    StandInBook book;
    EXPECT_FALSE(zoomwindow::OpenZoom(&book, book.SpreadAt(-2), 450, 100));  // the front cover
    EXPECT_FALSE(zoomwindow::OpenZoom(&book, book.SpreadAt(0), 150, 100));   // its inside
    EXPECT_FALSE(zoomwindow::OpenZoom(&book, book.SpreadAt(2), 50, 100));    // outside
    EXPECT_EQ(book.zoom.window, nullptr);
    EXPECT_TRUE(book.asked.empty());
    EXPECT_TRUE(book.panelShown);
}

TEST(ZoomWindow, AShortPageHasNoUsableScrollBar) {
    StandInBook book;
    book.printedWidth = 900;
    book.printedHeight = 300;
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 150, 100));
    const HWND zoom = book.zoom.window;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(zoom, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 0);
    ::SendMessageA(zoom, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageA(zoom, WM_VSCROLL, SB_PAGEDOWN, 0);
    ::SendMessageA(zoom, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ScrollPos(zoom), 0);
    ::SendMessageA(zoom, WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
    EXPECT_FALSE(::IsWindow(zoom)) << "a double click closes";
    EXPECT_FALSE(book.suspended) << "no automatic turning: never suspended";
}

TEST(ZoomWindow, AnUnboundedOrUnlaidPageShowsBlackAndGoesOn) {
    struct Case {
        int pw, ph;
    } cases[] = {{1, 30000}, {0, 900}, {-3, 900}, {300, 0}};
    for (const Case& c : cases) {
        StandInBook book;
        book.printedWidth = c.pw;
        book.printedHeight = c.ph;
        Spread s = book.SpreadAt();
        s.layout.printedWidth = 300;  // the spread laid out, the page source's size damaged
        s.layout.printedHeight = 900;
        ASSERT_TRUE(zoomwindow::OpenZoom(&book, s, 150, 100)) << c.pw << "x" << c.ph;
        EXPECT_TRUE(book.asked.empty()) << "nothing rendered for " << c.pw << "x" << c.ph;
        EXPECT_EQ(book.zoom.bitmap, nullptr);
        ::UpdateWindow(book.zoom.window);
        ::SendMessageA(book.zoom.window, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(book.zoom.window, nullptr);
    }
}

TEST(ZoomWindow, LosingTheFocusFreesTheCursor) {
    StandInBook book({50, 40});
    book.Show();
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 150, 100));
    RECT r;
    ::GetWindowRect(book.zoom.window, &r);
    ASSERT_FALSE(SameRect(OnScreen(r), ScreenRect())) << "the book lies off (0, 0)";
    EXPECT_TRUE(SameRect(ClipNow(), OnScreen(r)));
    EXPECT_EQ(::GetFocus(), book.zoom.window);
    HWND other = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, book.OwnerWindow(), nullptr,
                                   nullptr, nullptr);
    ::SetFocus(other);
    EXPECT_TRUE(SameRect(ClipNow(), ScreenRect())) << "a message box or Alt+Tab must not find it confined";
    ::SetFocus(book.zoom.window);
    EXPECT_TRUE(SameRect(ClipNow(), OnScreen(r))) << "confined again with the focus back";
    ::SendMessageA(book.zoom.window, WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(SameRect(ClipNow(), ScreenRect()));
    ::DestroyWindow(other);
}

TEST(ZoomWindow, RealInputScrollsShowsAndCloses) {
    StandInBook book;
    book.Show();
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 450, 100));
    const HWND zoom = book.zoom.window;
    ::SetCursorPos(300, 300);
    Pump(200);
    ASSERT_EQ(::GetFocus(), zoom);

    // The page on black, 20 pixels from the top, centred.
    RECT client;
    ::GetClientRect(zoom, &client);
    const int pageX = (client.right - book.zoom.width) / 2;
    HDC screen = ::GetDC(nullptr);
    EXPECT_EQ(::GetPixel(screen, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(screen, pageX + 5, 10), RGB(0, 0, 0)) << "20 black rows above the page";
    EXPECT_EQ(::GetPixel(screen, pageX + 5, 25), kBand);
    EXPECT_EQ(::GetPixel(screen, pageX + 5, 60), kPaper);
    EXPECT_EQ(::GetPixel(screen, pageX - 3, 60), RGB(0, 0, 0));

    Key(VK_DOWN);
    EXPECT_TRUE(PumpUntil([&] { return ScrollPos(zoom) == 20; }));
    // Scrolled by 20: the band (rows 20-39 of the client) now starts at row 0.
    Pump(100);
    EXPECT_EQ(::GetPixel(screen, pageX + 5, 5), kBand);
    EXPECT_EQ(::GetPixel(screen, pageX + 5, 25), kPaper);
    EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-zoom-window").empty());
    ::ReleaseDC(nullptr, screen);

    // The cursor over the client area is the zoom cursor.
    ::SendMessageA(zoom, WM_SETCURSOR, reinterpret_cast<WPARAM>(zoom), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), book.ZoomCursor());

    Mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA));
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int expected = 20 + zoomwindow::WheelPixels(-WHEEL_DELTA, lines, client.bottom);
    EXPECT_TRUE(PumpUntil([&] { return ScrollPos(zoom) == expected; })) << ScrollPos(zoom) << " for " << expected;

    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(zoom); })) << "a double click closes";
    EXPECT_EQ(book.zoom.window, nullptr);
    EXPECT_TRUE(SameRect(ClipNow(), ScreenRect()));
}

TEST(ZoomWindow, EscapeByRealKeyCloses) {
    StandInBook book;
    book.Show();
    ASSERT_TRUE(zoomwindow::OpenZoom(&book, book.SpreadAt(), 150, 100));
    const HWND zoom = book.zoom.window;
    Pump(100);
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(zoom); }));
    EXPECT_TRUE(book.panelShown);
}

}  // namespace
