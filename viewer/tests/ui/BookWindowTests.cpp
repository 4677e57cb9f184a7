// The book window for real under Xvfb: created, given its pictures and a
// counting page source, driven by messages and by real input, its position,
// its cursor confinement, its GDI objects and the screen's pixels checked.
#include "viewer/BookWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/GdiCount.h"
#include "viewer/tests/ui/BookWindowFixture.h"
#include "testsupport/Screenshot.h"
#include "viewer/ViewerResources.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

namespace {

using namespace viewertest;
using bookgeometry::kNothing;

class BookWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        book.reset();
        TakeQuit();
        ::ClipCursor(nullptr);
    }
    void WaitForTurn() {
        EXPECT_TRUE(PumpUntil([&] { return !book->Turning(); }, 5000)) << "the turn ends";
    }
    void Press(WORD key) {
        ::SendMessageA(book->Window(), WM_KEYDOWN, key, 0);
        if (book->Turning()) WaitForTurn();
    }
    POINT RightCorner() const {
        const auto& l = book->CurrentLayout();
        return POINT{l.bookX + l.pageWidth + l.printedWidth - 10, l.printedY + l.printedHeight - 10};
    }
    POINT LeftCorner() const {
        const auto& l = book->CurrentLayout();
        return POINT{l.printedX + 10, l.printedY + l.printedHeight - 10};
    }
    // p in client coordinates.
    void Click(POINT p, bool down, bool up) {
        ::ClientToScreen(book->Window(), &p);
        ::SetCursorPos(p.x, p.y);
        if (down) Mouse(MOUSEEVENTF_LEFTDOWN);
        if (up) Mouse(MOUSEEVENTF_LEFTUP);
        Pump(60);
    }
    std::unique_ptr<TestBook> book;
};

COLORREF ScreenPixel(int x, int y) {
    const HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return c;
}
COLORREF Darker(COLORREF c, int by) {
    auto d = [by](int v) { return v - by < 0 ? 0 : v - by; };
    return RGB(d(GetRValue(c)), d(GetGValue(c)), d(GetBValue(c)));
}

TEST_F(BookWindowTest, IsAHiddenScreenSizedPopupWithItsClassIconAndNoInputMethod) {
    book = OpenBook({});
    ASSERT_TRUE(book);
    const HWND w = book->Window();
    char text[64] = {};
    ::GetClassNameA(w, text, sizeof text);
    EXPECT_STREQ(text, "LFJB_FLIPBOOK");
    ::GetWindowTextA(w, text, sizeof text);
    EXPECT_STREQ(text, kTitle);
    EXPECT_FALSE(::IsWindowVisible(w)) << "shown only when the book is ready";
    EXPECT_TRUE(::GetWindowLongA(w, GWL_STYLE) & WS_POPUP);
    RECT r, desktop;
    ::GetWindowRect(w, &r);
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    EXPECT_TRUE(SameRect(r, desktop));
    EXPECT_NE(::GetClassLongPtrA(w, GCLP_HICON), 0) << "icon 101";
    EXPECT_TRUE(::GetClassLongA(w, GCL_STYLE) & CS_DBLCLKS);
    EXPECT_EQ(::ImmGetContext(w), nullptr) << "the input method is off";
    EXPECT_NE(book->ZoomCursor(), nullptr);
    EXPECT_NE(book->ZoomCursor(), ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))) << "cursor 107 is the program's";
    WNDCLASSEXA zoom{};
    zoom.cbSize = sizeof zoom;
    EXPECT_TRUE(::GetClassInfoExA(::GetModuleHandleA(nullptr), "LFJB_ZOOMWND", &zoom)) << "registered with it";

    // A missing cover is refused and nothing is taken: the pictures offered
    // are still the caller's.
    HBITMAP front = Solid(10, 10, kFront), inside = Solid(10, 10, kInsideFront), back = Solid(10, 10, kBack);
    EXPECT_FALSE(book->SetImages(nullptr, front, inside, nullptr, back, 0, 10, 10));
    EXPECT_EQ(::GetObjectType(front), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(book->SlotIndex(kSlotRight), -2) << "the book as it was";
    for (HBITMAP b : {front, inside, back}) ::DeleteObject(b);
}

TEST_F(BookWindowTest, TheFrontCoverFirstThenKeysTurnAsTheCoverTableSays) {
    struct Case {
        bool rightToLeft;
        WORD key;
        int from, to;
        bool turns;
    } cases[] = {
        // Pages left to right: Left turns the right sheet over to the left.
        {false, VK_LEFT, -2, 0, true},
        {false, VK_LEFT, 0, 2, true},
        {false, VK_LEFT, 6, 8, true},
        {false, VK_LEFT, 8, 10, true},
        {false, VK_LEFT, 10, 10, false},
        {false, VK_RIGHT, 10, 8, true},
        {false, VK_RIGHT, 8, 6, true},
        {false, VK_RIGHT, 0, -2, true},
        {false, VK_RIGHT, -2, -2, false},
        // Right to left: the same keys, the other way through the book.
        {true, VK_LEFT, -2, -2, false},
        {true, VK_LEFT, 0, -2, true},
        {true, VK_LEFT, 2, 0, true},
        {true, VK_LEFT, 10, 8, true},
        {true, VK_RIGHT, -2, 0, true},
        {true, VK_RIGHT, 2, 4, true},
        {true, VK_RIGHT, 8, 10, true},
        {true, VK_RIGHT, 10, 10, false},
    };
    for (bool rtl : {false, true}) {
        Options o;
        o.rightToLeft = rtl;
        book = OpenBook(o);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->Position(), -2) << "the front cover first";
        EXPECT_EQ(book->SlotIndex(rtl ? kSlotLeft : kSlotRight), -2);
        EXPECT_EQ(book->SlotIndex(rtl ? kSlotRight : kSlotLeft), kNothing);
        for (const Case& c : cases) {
            if (c.rightToLeft != rtl) continue;
            book->SetPosition(c.from);
            ::SendMessageA(book->Window(), WM_KEYDOWN, c.key, 0);
            EXPECT_EQ(book->Turning(), c.turns) << "rtl " << rtl << " key " << c.key << " at " << c.from;
            if (book->Turning()) {
                // Keys are ignored while a turn runs.
                ::SendMessageA(book->Window(), WM_KEYDOWN, c.key, 0);
                WaitForTurn();
            }
            EXPECT_EQ(book->Position(), c.to) << "rtl " << rtl << " key " << c.key << " at " << c.from;
        }
        book.reset();
        TakeQuit();
    }
}

TEST_F(BookWindowTest, RealKeysTurnAndCtrlJumpsToTheCovers) {
    for (bool rtl : {false, true}) {
        Options o = Shown();
        o.rightToLeft = rtl;
        book = OpenBook(o);
        ASSERT_TRUE(book);
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == book->Window(); })) << "the book has the keyboard";
        // Away from the front cover: Left when pages run left to right.
        Key(rtl ? VK_RIGHT : VK_LEFT);
        EXPECT_TRUE(PumpUntil([&] { return book->Position() == 0 && !book->Turning(); }, 5000)) << rtl;
        book->SetPosition(4);
        // Ctrl with the key that goes forward: the back cover.
        KeyWith(VK_CONTROL, rtl ? VK_LEFT : VK_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return book->Position() == 10; })) << "the back cover, rtl " << rtl;
        KeyWith(VK_CONTROL, rtl ? VK_RIGHT : VK_LEFT);
        EXPECT_TRUE(PumpUntil([&] { return book->Position() == -2; })) << "the front cover, rtl " << rtl;
        EXPECT_FALSE(book->Turning()) << "a jump, not a turn";
        book.reset();
        TakeQuit();
    }
}

TEST_F(BookWindowTest, EachPageIsRenderedOnceAndANewLayoutRendersAgain) {
    Options o;
    o.pages = 5;  // odd: rounded up, the sixth page is white in the real page source
    book = OpenBook(o);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->PageCount(), 6);
    EXPECT_TRUE(book->rendered.size() <= 2u) << "the front cover's spread asks the pages beyond it";
    for (int i = 0; i < 4; ++i) Press(VK_LEFT);
    EXPECT_EQ(book->Position(), 6);
    EXPECT_EQ(book->SlotIndex(kSlotLeft), 5) << "the odd count's extra page";
    EXPECT_EQ(book->SlotIndex(kSlotRight), 6) << "the inside of the back cover";
    std::vector<int> times(6, 0);
    for (int index : book->rendered) {
        ASSERT_TRUE(index >= 0 && index < 6) << index;
        ++times[index];
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(times[i], 1) << "page " << i << " rendered once going forward";
    EXPECT_EQ(book->lastWidth, book->CurrentLayout().printedWidth) << "at the displayed printed size";
    EXPECT_EQ(book->lastHeight, book->CurrentLayout().printedHeight);

    // One step back asks only for the two pages that left the cache.
    book->rendered.clear();
    Press(VK_RIGHT);
    EXPECT_EQ(book->Position(), 4);
    EXPECT_EQ(book->rendered, (std::vector<int>{2, 1}));

    // A new size renders the spread's pages again at the new printed size.
    book->rendered.clear();
    const int before = book->CurrentLayout().printedWidth;
    ::SetWindowPos(book->Window(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_NE(book->CurrentLayout().printedWidth, before);
    EXPECT_EQ(book->rendered, (std::vector<int>{3, 4, 2, 1, 5})) << "the spread and the pages beyond it";
    EXPECT_EQ(book->lastWidth, book->CurrentLayout().printedWidth);
}

TEST_F(BookWindowTest, ACornerPressTurnsWhenTheButtonComesUpAndACoverClickTurnsAnywhere) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    const auto& l = book->CurrentLayout();
    // The front cover turns from a click anywhere on it.
    Click(POINT{l.bookX + l.pageWidth + 100, l.bookY + 100}, true, true);
    WaitForTurn();
    EXPECT_EQ(book->Position(), 0);

    // A press on the page outside the corner squares does nothing.
    Click(POINT{l.bookX + l.pageWidth + 100, l.printedY + 100}, true, true);
    EXPECT_FALSE(book->Turning());
    EXPECT_EQ(book->Position(), 0);

    // The lower right corner: pressed, the cursor is confined; moves do
    // nothing; the page turns when the button comes up.
    Click(RightCorner(), true, false);
    EXPECT_EQ(book->CornerPressed(), 2);
    EXPECT_TRUE(book->Turning());
    RECT window;
    ::GetWindowRect(book->Window(), &window);
    EXPECT_TRUE(SameRect(ClipNow(), window)) << "confined to the window";
    EXPECT_EQ(::GetCapture(), book->Window());
    ::SetCursorPos(300, 300);
    Pump(100);
    EXPECT_EQ(book->Position(), 0) << "mouse moves do nothing";
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return book->CornerPressed() == 0; }));
    EXPECT_TRUE(SameRect(ClipNow(), ScreenRect())) << "free again";
    WaitForTurn();
    EXPECT_EQ(book->Position(), 2);

    // The lower left corner turns back.
    Click(LeftCorner(), true, true);
    WaitForTurn();
    EXPECT_EQ(book->Position(), 0);
    // The inside of the front cover on the left is a cover picture: a click
    // anywhere on it shuts the book.
    Click(POINT{l.bookX + 100, l.bookY + 100}, true, true);
    WaitForTurn();
    EXPECT_EQ(book->Position(), -2);
    // Left of the front cover there is nothing to press.
    Click(POINT{l.bookX + 100, l.bookY + 100}, true, true);
    EXPECT_FALSE(book->Turning());
    EXPECT_EQ(book->Position(), -2);
}

TEST_F(BookWindowTest, LosingTheMouseDuringACornerPressFreesTheCursor) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    // The book moved off (0, 0) and made smaller, so that a confined cursor
    // tells from a free one.
    ::SetWindowPos(book->Window(), nullptr, 50, 40, 1000, 800, SWP_NOZORDER);
    book->SetPosition(2);
    RECT window;
    ::GetWindowRect(book->Window(), &window);
    const HWND other = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                         nullptr, nullptr, nullptr);
    ::SetForegroundWindow(book->Window());
    Pump(100);
    // Three ways to lose the mouse: another window takes the capture, the
    // system cancels the mode (a message box), another window is activated
    // (Alt+Tab).
    for (int way = 0; way < 3; ++way) {
        // Each press a little apart, so that two are never a double click.
        POINT at = RightCorner();
        at.x -= 12 * way;
        Click(at, true, false);
        ASSERT_EQ(book->CornerPressed(), 2) << way;
        ASSERT_TRUE(SameRect(ClipNow(), window)) << "confined to the book, way " << way;
        if (way == 0) ::SetCapture(other);
        if (way == 1) ::SendMessageA(book->Window(), WM_CANCELMODE, 0, 0);
        if (way == 2) ::SetActiveWindow(other);
        Pump(50);
        EXPECT_EQ(book->CornerPressed(), 0) << way;
        EXPECT_FALSE(book->Turning()) << way;
        EXPECT_TRUE(SameRect(ClipNow(), ScreenRect())) << "no cursor left confined, way " << way;
        Mouse(MOUSEEVENTF_LEFTUP);
        ::ReleaseCapture();
        Pump(50);
        EXPECT_EQ(book->Position(), 2) << "the forgotten press turns nothing, way " << way;
        ::SetForegroundWindow(book->Window());
        Pump(50);
    }
    ::DestroyWindow(other);
}

TEST_F(BookWindowTest, AutomaticTurningIgnoresInputPausesWhileHeldAndStartsAgainAtTheEnd) {
    Options o;
    o.pages = 2;
    o.show = true;
    book = OpenBook(o);
    ASSERT_TRUE(book);
    book->SetDelay(150);  // each position lasts long enough to be seen
    book->SetAutoTurn(true);
    // It turns on its own, forward through the book, and from the end it
    // starts again at the front.
    std::vector<int> seen;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (seen.empty() || seen.back() != book->Position()) seen.push_back(book->Position());
            return seen.size() >= 5;
        },
        8000));
    EXPECT_EQ(seen, (std::vector<int>{-2, 0, 2, 4, -2}));

    // Keys do nothing; holding the left button pauses the turning.
    book->SetDelay(400);
    PumpUntil([&] { return !book->Turning(); });
    const int at = book->Position();
    ::SendMessageA(book->Window(), WM_KEYDOWN, at == 4 ? VK_RIGHT : VK_LEFT, 0);
    EXPECT_FALSE(book->Turning()) << "keys do nothing while turning automatically";
    ::SetCursorPos(5, 5);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(PumpUntil([&] { return book->Suspended(); }));
    PumpUntil([&] { return !book->Turning(); });
    const int held = book->Position();
    Pump(300);
    EXPECT_EQ(book->Position(), held) << "paused while the button is held";
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return !book->Suspended(); }));
    EXPECT_TRUE(PumpUntil([&] { return book->Position() != held; })) << "and goes on after";
    book->SetAutoTurn(false);
    PumpUntil([&] { return !book->Turning(); });
    const int stopped = book->Position();
    Pump(200);
    EXPECT_EQ(book->Position(), stopped);
}

TEST_F(BookWindowTest, KeysAreIgnoredWhileTurningAutomatically) {
    book = OpenBook({});
    ASSERT_TRUE(book);
    book->SetDelay(60000);
    book->SetAutoTurn(true);
    ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(book->Turning());
    EXPECT_EQ(book->Position(), -2);
    book->SetAutoTurn(false);
    ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_TRUE(book->Turning());
}

TEST_F(BookWindowTest, TheSpreadOnTheScreenWithItsSpineShadow) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    const bookgeometry::Layout l = book->CurrentLayout();  // kept past the book
    const int spine = l.bookX + l.pageWidth, row = l.printedY + 40;
    // The front cover on the right over the background.
    EXPECT_EQ(ScreenPixel(5, 5), kBackground);
    EXPECT_EQ(ScreenPixel(spine + 10, l.bookY + 5), kFront);
    EXPECT_EQ(ScreenPixel(spine - 10, l.bookY + 5), kBackground) << "nothing left of the front cover";
    EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-front-cover").empty());

    book->SetPosition(4);  // pages 3 and 4
    ::InvalidateRect(book->Window(), nullptr, FALSE);
    Pump(100);
    // Paper around the printed areas: the inside of the front cover under
    // left pages, of the back cover under right pages.
    EXPECT_EQ(ScreenPixel(l.bookX + 3, l.bookY + 3), kInsideFront);
    EXPECT_EQ(ScreenPixel(spine + l.pageWidth - 3, l.bookY + 3), kInsideBack);
    EXPECT_EQ(ScreenPixel(l.printedX + 3, row), PageColour(3));
    EXPECT_EQ(ScreenPixel(spine + 40, row), PageColour(4)) << "beyond the shadow";
    EXPECT_EQ(ScreenPixel(spine - 40, row), PageColour(3));
    for (int k : {1, 5, 29}) {
        EXPECT_EQ(ScreenPixel(spine + k, row), Darker(PageColour(4), 60 - 2 * k)) << "right of the spine, k " << k;
        EXPECT_EQ(ScreenPixel(spine - k, row), Darker(PageColour(3), 60 - 2 * k)) << "left of the spine, k " << k;
    }
    EXPECT_EQ(ScreenPixel(spine, row), Darker(PageColour(4), 120)) << "the spine darkened from both sides";
    EXPECT_EQ(ScreenPixel(spine + 5, l.printedY - 2), kInsideBack) << "only the printed area's rows";
    EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-open-spread").empty());

    // Right to left the paper pictures change sides.
    book.reset();
    TakeQuit();
    Options o = Shown();
    o.rightToLeft = true;
    book = OpenBook(o);
    ASSERT_TRUE(book);
    book->SetPosition(4);
    ::InvalidateRect(book->Window(), nullptr, FALSE);
    Pump(100);
    EXPECT_EQ(ScreenPixel(l.bookX + 3, l.bookY + 3), kInsideBack);
    EXPECT_EQ(ScreenPixel(spine + l.pageWidth - 3, l.bookY + 3), kInsideFront);
    EXPECT_EQ(ScreenPixel(l.printedX + 3, row), PageColour(4)) << "position on the left";
}

TEST_F(BookWindowTest, APageCornerCurlsMidTurn) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    book->SetPosition(2);
    // The timer too slow to tick by itself: the frames are driven one by one.
    book->SetSpeed(600000);
    const auto& l = book->CurrentLayout();
    ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
    ASSERT_TRUE(book->Turning());
    for (int tick = 0; tick < 8; ++tick) ::SendMessageA(book->Window(), WM_TIMER, BookWindow::kPageTurnTimer, 0);
    ASSERT_TRUE(book->Turning()) << "still turning";
    Pump(50);
    // The revealed page (4) shows at the lower outer corner of the right
    // printed area, the untouched page 2 at its upper inner part.
    const int right = l.bookX + l.pageWidth + l.printedWidth;
    EXPECT_EQ(ScreenPixel(right - 3, l.printedY + l.printedHeight - 3), PageColour(4));
    EXPECT_EQ(ScreenPixel(l.bookX + l.pageWidth + 60, l.printedY + 3), PageColour(2));
    EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-page-turn").empty());
    // While the book is suspended (the panel in) a page turn pauses.
    book->SetSuspended(true);
    for (int tick = 0; tick < 40; ++tick) ::SendMessageA(book->Window(), WM_TIMER, BookWindow::kPageTurnTimer, 0);
    EXPECT_TRUE(book->Turning()) << "paused, not ended";
    book->SetSuspended(false);
    // 576 pixels in steps of 30: the 20th tick ends the turn.
    int ticks = 8;
    while (book->Turning() && ticks < 100) {
        ::SendMessageA(book->Window(), WM_TIMER, BookWindow::kPageTurnTimer, 0);
        ++ticks;
    }
    EXPECT_EQ(ticks, (l.printedWidth + 29) / 30);
    EXPECT_EQ(book->Position(), 4);
}

TEST_F(BookWindowTest, CursorsOverCornersCoversAndPrintedAreas) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    using P = BookWindow::Pointer;
    const auto& l = book->CurrentLayout();
    const int spine = l.bookX + l.pageWidth;
    struct Case {
        int position, x, y;
        P pointer;
    } cases[] = {
        {-2, spine + 10, l.bookY + 10, P::RightCorner},  // the front cover
        {-2, spine - 10, l.bookY + 10, P::Arrow},        // nothing beside it
        {0, spine - 10, l.bookY + 10, P::LeftCorner},    // the inside of the front cover
        {2, LeftCorner().x, LeftCorner().y, P::LeftCorner},
        {2, RightCorner().x, RightCorner().y, P::RightCorner},
        {2, spine + 100, l.printedY + 100, P::Magnifier},
        {2, l.printedX + 100, l.printedY + 100, P::Magnifier},
        {2, l.bookX + 3, l.bookY + 3, P::Arrow},  // the paper outside the printed area
        {2, 2, 2, P::Arrow},                      // the background
    };
    for (const Case& c : cases) {
        book->SetPosition(c.position);
        EXPECT_EQ(book->PointerAt(c.x, c.y), c.pointer) << c.position << " at " << c.x << "," << c.y;
    }
    // The pointer's cursor is set for real.
    book->SetPosition(2);
    ::SetCursorPos(RightCorner().x, RightCorner().y);
    Pump(50);
    ::SendMessageA(book->Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(book->Window()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_BOOK_CORNER_RIGHT)));
    ::SetCursorPos(LeftCorner().x, LeftCorner().y);
    Pump(50);
    ::SendMessageA(book->Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(book->Window()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_BOOK_CORNER_LEFT)));
}

TEST_F(BookWindowTest, ADoubleClickZoomsAPageHidesThePanelAndPausesTheBook) {
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    const HWND panel = ::CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "panel", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                         book->Window(), nullptr, nullptr, nullptr);
    book->SetPanel(panel);
    book->SetPosition(2);
    const auto& l = book->CurrentLayout();
    // On a cover nothing opens.
    book->SetPosition(0);
    ::SendMessageA(book->Window(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(l.printedX + 50, l.printedY + 50));
    EXPECT_EQ(book->ZoomWindowHandle(), nullptr);
    book->SetPosition(2);
    book->rendered.clear();
    ::SendMessageA(book->Window(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(l.printedX + 50, l.printedY + 50));
    const HWND zoom = book->ZoomWindowHandle();
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(::GetParent(zoom), book->Window());
    EXPECT_EQ(book->zoom.page, 1) << "the left page";
    EXPECT_EQ(book->rendered, std::vector<int>{1});
    EXPECT_FALSE(::IsWindowVisible(panel));
    // While it is open the book ignores keys.
    ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(book->Turning());
    ::SendMessageA(zoom, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(book->ZoomWindowHandle(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(panel));
    ::DestroyWindow(panel);
}

TEST_F(BookWindowTest, TwoHundredTurnsLeaveTheGdiCountWhereItWas) {
    book = OpenBook({});
    ASSERT_TRUE(book);
    Press(VK_LEFT);
    Press(VK_LEFT);
    const unsigned before = testsupport::LiveGdiObjects();
    for (int i = 0; i < 200; ++i) book->Turn(i / 10 % 2 == 0);
    for (int i = 0; i < 4; ++i) Press(i < 2 ? VK_RIGHT : VK_LEFT);
    book->SetPosition(2);
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

TEST_F(BookWindowTest, DamagedSizesShowTheBackgroundAndTurnNothing) {
    struct Case {
        int frameWidth, frameHeight, printedWidth, printedHeight;
        int designWidth;
        int margin;
    } cases[] = {
        {400, 560, 0, 500, 1280, 40},     // no printed width
        {400, 560, 360, -5, 1280, 40},    // a negative height
        {400, 560, 360, 500, 0, 40},      // design width 0
        {400, 560, 360, 500, 1280, 900},  // margins wider than the screen
    };
    for (const Case& c : cases) {
        Options o;
        o.frameWidth = c.frameWidth, o.frameHeight = c.frameHeight;
        o.printedWidth = c.printedWidth, o.printedHeight = c.printedHeight;
        o.show = true;
        book = OpenBook(o);
        ASSERT_TRUE(book);
        bookgeometry::LayoutInput v = Values();
        v.designWidth = c.designWidth;
        v.left = v.right = c.margin;
        book->SetLayoutValues(v);
        EXPECT_FALSE(book->CurrentLayout().ok);
        ::InvalidateRect(book->Window(), nullptr, FALSE);
        Pump(50);
        EXPECT_EQ(ScreenPixel(640, 500), kBackground) << "the background shows";
        ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
        ::SendMessageA(book->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(700, 500));
        EXPECT_FALSE(book->Turning());
        EXPECT_EQ(book->CornerPressed(), 0);
        EXPECT_EQ(book->Position(), -2);
        book.reset();
        TakeQuit();
    }
    // A window sized to 1 x 1 lays out nothing and comes back whole.
    book = OpenBook(Shown());
    ASSERT_TRUE(book);
    ::SetWindowPos(book->Window(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(book->CurrentLayout().ok);
    ::SendMessageA(book->Window(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(book->Turning());
    const RECT screen = ScreenRect();
    ::SetWindowPos(book->Window(), nullptr, 0, 0, screen.right, screen.bottom, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(book->CurrentLayout().ok);
    Press(VK_LEFT);
    EXPECT_EQ(book->Position(), 0);
}

int g_tracks = 0;
void TrackEnded(HWND) { ++g_tracks; }

TEST_F(BookWindowTest, TrackEndsReachThePlayListAndDestroyingEndsTheLoop) {
    book = OpenBook({});
    ASSERT_TRUE(book);
    g_tracks = 0;
    book->SetTrackEnded(TrackEnded);
    ::PostMessageA(book->Window(), BookWindow::kTrackEnded, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return g_tracks == 1; }));
    // Minimised the book pauses; restored it goes on.
    ::SendMessageA(book->Window(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(book->Suspended());
    ::SendMessageA(book->Window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(1280, 1024));
    EXPECT_FALSE(book->Suspended());
    ::DestroyWindow(book->Window());
    EXPECT_EQ(book->Window(), nullptr);
    EXPECT_TRUE(TakeQuit()) << "the program's loop ends";
}

}  // namespace
