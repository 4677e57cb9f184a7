// The window frame skin on real windows under Xvfb. Frame pixels are read
// through the skin's own WM_PRINT with PRF_NONCLIENT into a DIB (a bare
// Xvfb has no window manager to show non-client areas); hover and presses
// come from real input (SendInput).
#include "skin/SkinApiHook.h"
#include "skin/SkinDraw.h"
#include "skin/SkinFrame.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinThemeClass.h"
#include "skin/SkinWindow.h"
#include "skin/tests/ui/SkinInput.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using skintest::Key;
using skintest::MouseButton;
using skintest::MoveCursorTo;
using testsupport::PixelCanvas;

namespace {

// Registered once for the whole suite, and used by MakePlain for top-level and child windows.
const wchar_t kPlainClass[] = L"SkinWindowTestPlain";

// Dispatches messages for about the given time. With 0 the body still runs once, so the queue is
// emptied and no time is spent waiting. The signed difference keeps working when the tick count
// wraps.
void Pump(int milliseconds = 0) {
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (milliseconds) ::Sleep(5);
    } while (static_cast<LONG>(::GetTickCount() - end) < 0);
}

SkinWindow* SkinOf(HWND hwnd) {
    // Gives null for a window the skin did not take, which the tests assert on before they use it.
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
    return object ? object->AsSkinWindow() : nullptr;  // the map keeps its own reference
}

// A dialog made from a template in memory (class #32770, whose procedure is
// the system's, so the skin subclasses it), with a procedure the test gives.
struct DialogTemplate {
    // The template as a run of 16-bit words: header, menu, class, then the title with its
    // terminator. No font data follows, so the style must not contain DS_SETFONT, or the system
    // would read past the end.
    std::vector<WORD> words;
    DialogTemplate(DWORD style, DWORD exStyle, short cx, short cy, const wchar_t* title) {
        words.resize(sizeof(DLGTEMPLATE) / sizeof(WORD) + 1);
        DLGTEMPLATE t{};
        t.style = style;
        t.dwExtendedStyle = exStyle;
        // No controls in the template; a test adds its children afterwards.
        t.cdit = 0;
        t.x = 10;
        t.y = 10;
        t.cx = cx;
        t.cy = cy;
        // Cuts the buffer back to exactly the header, 9 words for 18 bytes, so that the menu word
        // appended next stands directly behind it.
        words.resize(sizeof(DLGTEMPLATE) / sizeof(WORD));
        std::memcpy(words.data(), &t, sizeof(t));
        words.push_back(0);  // no menu
        words.push_back(0);  // the dialog class
        for (const wchar_t* c = title; *c; ++c) words.push_back(static_cast<WORD>(*c));
        words.push_back(0);
    }
};

using DialogHandler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;
// Optional handler for a test's dialogs. It is emptied before and after each test, so none can
// outlive the locals it may refer to.
DialogHandler g_dialogHandler;
std::vector<UINT_PTR> g_sysCommands;

INT_PTR CALLBACK TestDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The low four bits of a system command are used by the system itself, so they are masked off:
    // 0xF063 is recorded as 0xF060, SC_CLOSE.
    if (msg == WM_SYSCOMMAND) g_sysCommands.push_back(wParam & 0xFFF0);
    // Recorded above and then carried out here. The default handling would end in an IDCANCEL
    // command that nobody answers, and the dialog would stay up.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        ::DestroyWindow(hwnd);
        return TRUE;
    }
    if (g_dialogHandler) return g_dialogHandler(hwnd, msg, wParam, lParam);
    return msg == WM_INITDIALOG;
}

// Sizes are in dialog units. The template's buffer lives only until this returns, which is enough
// because the dialog is built during the call.
HWND MakeDialog(DWORD style, DWORD exStyle = 0, short cx = 180, short cy = 90, HWND parent = nullptr) {
    DialogTemplate t(style, exStyle, cx, cy, L"Kinloom Dialog");
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.words.data()),
                                        parent, TestDialogProc, 0);
}

// The size is in pixels and includes the frame, unlike MakeForClient.
HWND MakePlain(DWORD style, int cx = 300, int cy = 200, HWND parent = nullptr, DWORD exStyle = 0) {
    return ::CreateWindowExW(exStyle, kPlainClass, L"Kinloom Window", style, 30, 30, cx, cy, parent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// An overlapped window sized for that client area by the system's frame.
HWND MakeForClient(int cx, int cy) {
    // Asks for the system's frame, not the theme's, as a program would that knows nothing of the
    // skin. A client of 320 with a system frame of 4 pixels a side gives left -4 and right 324, so
    // a window 328 wide.
    RECT wanted{0, 0, cx, cy};
    SystemAdjustWindowRectEx(&wanted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return MakePlain(WS_OVERLAPPEDWINDOW, wanted.right - wanted.left, wanted.bottom - wanted.top);
}

std::pair<LONG, LONG> ClientSize(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    return {client.right, client.bottom};
}

SIZE WindowSize(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The non-client area as the skin prints it.
std::unique_ptr<PixelCanvas> PrintFrame(HWND hwnd) {
    const SIZE size = WindowSize(hwnd);
    // As large as the whole window, so positions on the canvas are window coordinates. The odd
    // start colour marks what the skin did not draw.
    auto canvas = std::make_unique<PixelCanvas>(size.cx, size.cy, RGB(1, 2, 3));
    ::SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(canvas->Dc()), PRF_NONCLIENT);
    return canvas;
}

// Whether the rectangle of a printed frame holds exactly the WINDOW part
// drawn alone in that state (over the same background).
bool ShowsPart(const PixelCanvas& frame, const RECT& r, int part, int state) {
    // Copies the frame and draws the part over it again: if the part was there in that state, no
    // pixel changes. An empty rectangle gives true without comparing anything, so callers must
    // make sure the button has been laid out.
    SkinThemeClass* window = GetSkinManager()->FindThemeClass(nullptr, L"WINDOW");
    PixelCanvas alone(frame.Width(), frame.Height(), RGB(1, 2, 3));
    ::BitBlt(alone.Dc(), 0, 0, frame.Width(), frame.Height(), frame.Dc(), 0, 0, SRCCOPY);
    // Under the button lies the caption: the part is drawn over a copy of the frame.
    window->DrawBackground(alone.Dc(), part, state, r);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (alone.At(x, y) != frame.At(x, y)) return false;
    return true;
}

// The middle of a rectangle given in window coordinates, as a screen point for the mouse.
POINT ScreenOf(HWND hwnd, const RECT& windowRect) {
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    return POINT{wr.left + (windowRect.left + windowRect.right) / 2, wr.top + (windowRect.top + windowRect.bottom) / 2};
}

// Each test starts with a fresh manager and the theme loaded, then makes its own windows and
// destroys them itself.
class SkinWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;  // the system's procedure: the skin subclasses these
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kPlainClass;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        ::RegisterClassW(&wc);
    }
    void SetUp() override {
        RestartSkinManagerForTests();
        // Leftovers of an earlier test are dropped here, so counts of system commands start from
        // nothing.
        g_dialogHandler = nullptr;
        g_sysCommands.clear();
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        // Belongs to the schema of the manager just started, so it is fetched again for each test
        // and not kept past TearDown.
        metrics = GetSkinManager()->Schema()->Metrics();
    }
    void TearDown() override {
        g_dialogHandler = nullptr;
        RestartSkinManagerForTests();
    }
    SkinMetrics* metrics = nullptr;
};

// Keeps the order of Buttons(), which the expected lists rely on: close first, then maximise,
// minimise and help.
std::vector<int> PartsOf(const SkinWindow& skin) {
    std::vector<int> parts;
    for (const auto& b : skin.Buttons()) parts.push_back(b->Part());
    return parts;
}

}  // namespace

TEST_F(SkinWindowTest, CaptionButtonsFollowTheStyles) {
    struct Row {
        const char* name;
        DWORD style;
        DWORD exStyle;
        std::vector<int> parts;  // close 18 (19 tool), max 17, restore 21, min 15, help 23
        std::vector<int> hits;
    };
    const DWORD caption = WS_CAPTION;
    // Buttons need both a caption and WS_SYSMENU, and a tool window keeps only its close button. A
    // restore button takes the place of the one it undoes: for a minimised window part 21 stands
    // last and still answers HTMINBUTTON.
    const Row rows[] = {
        {"no system menu", caption, 0, {}, {}},
        {"system menu", caption | WS_SYSMENU, 0, {18}, {HTCLOSE}},
        {"help", caption | WS_SYSMENU, WS_EX_CONTEXTHELP, {18, 23}, {HTCLOSE, HTHELP}},
        {"help without system menu", caption, WS_EX_CONTEXTHELP, {}, {}},
        {"boxes", WS_OVERLAPPEDWINDOW, 0, {18, 17, 15}, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
        {"maximised", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0, {18, 21, 15}, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
        {"minimised", WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, {18, 17, 21}, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
        {"tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, {19}, {HTCLOSE}},
        {"no caption", WS_POPUP | WS_BORDER | WS_SYSMENU, 0, {}, {}},
    };
    for (const Row& row : rows) {
        HWND hwnd = MakePlain(row.style, 300, 200, nullptr, row.exStyle);
        ASSERT_NE(hwnd, nullptr) << row.name;
        SkinWindow* skin = SkinOf(hwnd);
        ASSERT_NE(skin, nullptr) << row.name;
        // None of these windows is shown, so the list is brought up to date by hand and not left
        // to painting.
        skin->UpdateCaptionButtons();
        EXPECT_EQ(PartsOf(*skin), row.parts) << row.name;
        std::vector<int> hits;
        for (const auto& b : skin->Buttons()) hits.push_back(b->HitCode());
        EXPECT_EQ(hits, row.hits) << row.name;
        // The minimum tracking size keeps room for the buttons.
        MINMAXINFO info{};
        ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // WS_CAPTION is two bits, one of them WS_BORDER. Comparing with the full value keeps the
        // bordered popup without a caption out of this branch.
        if ((row.style & WS_CAPTION) == WS_CAPTION) {
            const RECT b = skin->Borders();
            // Room for one square of the caption's height per button, plus one system button
            // height and two edges. With three buttons that is 3 * b.top and the rest.
            EXPECT_GE(info.ptMinTrackSize.x, b.top * static_cast<LONG>(row.parts.size()) +
                                                 ::GetSystemMetrics(SM_CYSIZE) + 2 * metrics->Metric(SM_CXEDGE))
                << row.name;
            EXPECT_GE(info.ptMinTrackSize.y, b.top + b.bottom) << row.name;
        }
        ::DestroyWindow(hwnd);
    }
    // A grayed close item in the system menu disables the close button.
    HWND noClose = MakePlain(WS_OVERLAPPEDWINDOW);
    ::EnableMenuItem(::GetSystemMenu(noClose, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SkinWindow* skin = SkinOf(noClose);
    ASSERT_NE(skin, nullptr);
    // The menu item was grayed after the window had been made, so the button has to read it again.
    skin->RefreshCaptionButtons();
    ASSERT_FALSE(skin->Buttons().empty());
    EXPECT_FALSE(skin->Buttons()[0]->Enabled());
    // The inactive states lie four above the active ones: 4 becomes 8 here, as normal 1 becomes 5
    // and hot 2 becomes 6 in the tests below.
    EXPECT_EQ(skin->Buttons()[0]->State(true), 4);
    EXPECT_EQ(skin->Buttons()[0]->State(false), 8);
    ::DestroyWindow(noClose);
}

// The window is sized with the system's frame while the skin uses borders of its own; the client
// must still come out at 320 by 180 and sit inside those borders.
TEST_F(SkinWindowTest, TheFrameComesFromTheThemeAndTheClientKeepsItsSize) {
    HWND hwnd = MakeForClient(320, 180);
    SkinWindow* skin = SkinOf(hwnd);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(ClientSize(hwnd), (std::pair<LONG, LONG>{320, 180}));
    // The client lies inside the theme's borders.
    const RECT b = skin->Borders();
    // The top border is the caption plus a frame edge as thick as the left one.
    EXPECT_EQ(b.top, metrics->CaptionHeight() + b.left);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    EXPECT_EQ(origin.x - wr.left, b.left);
    EXPECT_EQ(origin.y - wr.top, b.top);
    // The caption buttons are the theme's parts, active and then inactive.
    ::SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    // Activation is set by sending WM_NCACTIVATE directly, so the picture doesn't depend on which
    // window has the foreground.
    auto active = PrintFrame(hwnd);
    ASSERT_EQ(skin->Buttons().size(), 3u);
    for (const auto& button : skin->Buttons()) {
        // Needed before the comparison, because ShowsPart accepts an empty rectangle.
        EXPECT_FALSE(::IsRectEmpty(&button->Rect()));
        EXPECT_TRUE(ShowsPart(*active, button->Rect(), button->Part(), 1)) << button->Part();
    }
    ::SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
    EXPECT_FALSE(skin->IsActive());
    auto inactive = PrintFrame(hwnd);
    for (const auto& button : skin->Buttons())
        EXPECT_TRUE(ShowsPart(*inactive, button->Rect(), button->Part(), 5)) << button->Part();
    // The caption changes with activation.
    int differing = 0;
    // Compares 40 pixels from the left border at half the caption's height; one that differs is
    // enough.
    for (int x = b.left; x < b.left + 40; ++x)
        if (active->At(x, b.top / 2) != inactive->At(x, b.top / 2)) ++differing;
    EXPECT_GT(differing, 0);
    // Saved for a person to look at; nothing is compared with it.
    testsupport::SaveDcPicture(active->Dc(), active->Width(), active->Height(), L"skin-window-frame-active");
    ::DestroyWindow(hwnd);
}

TEST_F(SkinWindowTest, TheRegionFollowsTheThemeTheSizeAndTheCaptionStyle) {
    HWND hwnd = MakePlain(WS_OVERLAPPEDWINDOW, 300, 200);
    SkinWindow* skin = SkinOf(hwnd);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->HasRegion());
    // GetWindowRgn copies into a region that already exists, so an empty one is made first, used
    // for each query, and deleted at the end.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR is the answer for a window without a region, which is also how the removal is checked
    // further down.
    ASSERT_NE(::GetWindowRgn(hwnd, region), ERROR);
    // The theme's rounded corners: the outermost corner pixel is cut, the
    // middle of the caption is not.
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    EXPECT_TRUE(::PtInRegion(region, 150, 10));
    RECT box{};
    ::GetRgnBox(region, &box);
    EXPECT_EQ(box.right, 300);
    // A new size makes a new region.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 420, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(::GetWindowRgn(hwnd, region), ERROR);
    ::GetRgnBox(region, &box);
    // The box reaches the new width of 420, so the region was rebuilt with the window and not
    // merely kept.
    EXPECT_EQ(box.right, 420);
    // Without a caption the region goes; with it again it is back.
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~WS_CAPTION);
    // The style message is sent during SetWindowLongPtr itself, so the change can be checked at
    // once without pumping.
    EXPECT_FALSE(skin->HasRegion());
    EXPECT_EQ(::GetWindowRgn(hwnd, region), ERROR);
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    EXPECT_TRUE(skin->HasRegion());
    EXPECT_NE(::GetWindowRgn(hwnd, region), ERROR);
    ::DeleteObject(region);
    ::DestroyWindow(hwnd);
}

TEST_F(SkinWindowTest, HitTestsAnswerForTheSkinsOwnParts) {
    HWND hwnd = MakePlain(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200);
    SkinWindow* skin = SkinOf(hwnd);
    ASSERT_NE(skin, nullptr);
    Pump();
    (void)PrintFrame(hwnd);  // lays the buttons out
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    // Takes window coordinates and sends the question through the window procedure, so the skin
    // answers first.
    const auto hitAt = [&](int x, int y) {
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y));
    };
    for (const auto& button : skin->Buttons()) {
        const RECT& r = button->Rect();
        EXPECT_EQ(hitAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), button->HitCode());
    }
    // Wherever the system would answer one of its own buttons and the skin
    // has none, the answer is the caption.
    const RECT b = skin->Borders();
    // Counts the points actually checked. The test requires more than zero, or the loop could pass
    // without having compared anything.
    int systemButtons = 0;
    for (int y = 0; y < b.top; ++y) {
        for (int x = 0; x < wr.right - wr.left; ++x) {
            // Calls the system's own DefWindowProcW past the skin's hook, to learn where the
            // system would place its buttons in the caption strip.
            const LRESULT system = SkinSystemFn(kHookDefWindowProcW, &::DefWindowProcW)(
                hwnd, WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y));
            if (system != HTCLOSE && system != HTMAXBUTTON && system != HTMINBUTTON) continue;
            bool onSkinButton = false;
            for (const auto& button : skin->Buttons())
                onSkinButton = onSkinButton || ::PtInRect(&button->Rect(), POINT{x, y});
            if (onSkinButton) continue;
            ++systemButtons;
            EXPECT_EQ(hitAt(x, y), HTCAPTION) << x << "," << y;
        }
    }
    EXPECT_GT(systemButtons, 0);
    ::DestroyWindow(hwnd);
}

// Two children of the same size and styles differ only in their place: one fills the corner of the
// parent's client area, the other lies near its top left. Only the first may offer the parent's
// sizing corner.
TEST_F(SkinWindowTest, AChildWithBothBarsInTheCornerOfAResizableParentShowsTheSizeGrip) {
    HWND parent = MakePlain(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    RECT pc{};
    ::GetClientRect(parent, &pc);
    // Made without a size and moved afterwards, because its place is worked out from the parent's
    // client area.
    HWND corner = MakePlain(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, parent);
    ::MoveWindow(corner, pc.right - 150, pc.bottom - 100, 150, 100, TRUE);
    HWND inside = MakePlain(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, parent);
    ::MoveWindow(inside, 10, 10, 150, 100, TRUE);
    Pump();
    SkinWindow* cornerSkin = SkinOf(corner);
    SkinWindow* insideSkin = SkinOf(inside);
    ASSERT_TRUE(cornerSkin && insideSkin);
    EXPECT_TRUE(cornerSkin->HasVerticalBar() && cornerSkin->HasHorizontalBar());
    EXPECT_TRUE(cornerSkin->CanShowSizeGrip());
    EXPECT_FALSE(insideSkin->CanShowSizeGrip());
    // Asks for a point in the small square where the two bars meet, half a bar's width and one
    // pixel in from the lower right corner.
    const auto squareHit = [](HWND child) {
        RECT r{};
        ::GetWindowRect(child, &r);
        const int cx = ::GetSystemMetrics(SM_CXVSCROLL) / 2 + 1;
        return ::SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(r.right - cx, r.bottom - cx));
    };
    SkinWindow* skin = cornerSkin;
    const int barWidth = metrics->Metric(SM_CXVSCROLL), barHeight = metrics->Metric(SM_CYHSCROLL);
    RECT cr{};
    ::GetWindowRect(corner, &cr);
    EXPECT_EQ(::SendMessageW(corner, WM_NCHITTEST, 0, MAKELPARAM(cr.right - barWidth / 2, cr.bottom - barHeight / 2)),
              HTBOTTOMRIGHT);
    EXPECT_NE(squareHit(inside), HTBOTTOMRIGHT);
    // The square shows the SIZEBOX part for the one in the corner only.
    auto withGrip = PrintFrame(corner);
    auto withoutGrip = PrintFrame(inside);
    // The square in window coordinates of a 150 by 100 child: the last bar width and bar height on
    // the right and at the bottom.
    const RECT square{150 - barWidth, 100 - barHeight, 150, 100};
    SkinThemeClass* scrollBar = GetSkinManager()->FindThemeClass(skin, L"SCROLLBAR");
    ASSERT_NE(scrollBar, nullptr);
    PixelCanvas grip(150, 100, RGB(1, 2, 3));
    // The expected square is the button face with part 10 drawn over it. The child away from the
    // corner must show the plain face alone.
    SkinFillSolidRect(grip.Dc(), square, metrics->GetColor(COLOR_BTNFACE));
    scrollBar->DrawBackground(grip.Dc(), 10, 1, square);
    int gripDiff = 0, plainDiff = 0;
    for (int y = square.top; y < square.bottom; ++y)
        for (int x = square.left; x < square.right; ++x) {
            if (withGrip->At(x, y) != grip.At(x, y)) ++gripDiff;
            if (withoutGrip->At(x, y) != metrics->GetColor(COLOR_BTNFACE)) ++plainDiff;
        }
    EXPECT_EQ(gripDiff, 0);
    EXPECT_EQ(plainDiff, 0);
    ::DestroyWindow(parent);
}

namespace {

// The steps of a press run from a timer the press loop dispatches.
struct PressSteps {
    int index = 0;
    // Stays 0 if no button was pressed when the first tick looked, and the test's check for 3 then
    // fails.
    int pressedState = 0;
    // Starts as true, the wrong answer, so the test also fails if the second tick never came.
    bool pressedAway = true;
};
// A timer callback has no argument for a context, so the step record and the watched window reach
// it through these globals.
PressSteps* g_press = nullptr;
SkinWindow* g_pressWatched = nullptr;
POINT g_pressAway{};

// The first tick reads the pressed state and moves the cursor off the button; the second notes
// whether it still counts as pressed and lets the mouse go. Later ticks only count on and don't
// touch the watched skin, whose window is destroyed before the timer stops.
void CALLBACK PressStepTimer(HWND, UINT, UINT_PTR, DWORD) {
    switch (g_press->index++) {
    case 0:
        if (const SkinWindowButton* pressed = g_pressWatched->PressedButton())
            g_press->pressedState = pressed->State(true);
        MoveCursorTo(g_pressAway);
        break;
    case 1:
        g_press->pressedAway = g_pressWatched->PressedButton() != nullptr;
        MouseButton(false);
        break;
    default:
        break;
    }
}

}  // namespace

TEST_F(SkinWindowTest, TheCloseButtonLightsPressesAndClosesOnlyWhenReleasedOnIt) {
    HWND dialog = MakeDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME);
    ASSERT_NE(dialog, nullptr);
    ::SetForegroundWindow(dialog);
    Pump(50);
    SkinWindow* skin = SkinOf(dialog);
    ASSERT_NE(skin, nullptr);
    (void)PrintFrame(dialog);
    ASSERT_EQ(skin->Buttons().size(), 1u);
    // A copy, because the rectangle is still needed after further printing and for both presses.
    const RECT closeRect = skin->Buttons()[0]->Rect();
    const POINT onClose = ScreenOf(dialog, closeRect);
    RECT wr{};
    ::GetWindowRect(dialog, &wr);
    // In the caption, 20 pixels from the left edge, so still on the window but well away from the
    // close button.
    const POINT offClose{wr.left + 20, wr.top + skin->Borders().top / 2};

    MoveCursorTo(onClose);
    Pump(100);
    ASSERT_EQ(skin->HotButton(), skin->Buttons()[0].get());
    // Masking with 3 gives 2 for the hot state either way: 2 when the window is active, 6 when it
    // is not.
    EXPECT_EQ(skin->Buttons()[0]->State(skin->IsActive()) & 3, 2);
    {
        auto hot = PrintFrame(dialog);
        EXPECT_TRUE(ShowsPart(*hot, closeRect, 18, skin->IsActive() ? 2 : 6));
    }
    // Pressed, moved off, released.
    PressSteps step;
    g_press = &step;
    g_pressWatched = skin;
    g_pressAway = offClose;
    // Started before the press, since the press loop runs inside the following Pump and only a
    // timer can act during it. The 400 ms leave room for the two ticks that matter.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 60, &PressStepTimer);
    MouseButton(true);
    Pump(400);
    EXPECT_EQ(step.pressedState, 3);
    EXPECT_FALSE(step.pressedAway);
    EXPECT_TRUE(::IsWindow(dialog));
    // Letting go away from the button must send no command at all.
    EXPECT_TRUE(g_sysCommands.empty());
    EXPECT_EQ(::GetCapture(), nullptr);
    // Pressed and released on it: SC_CLOSE, and the dialog goes.
    MoveCursorTo(onClose);
    Pump(100);
    MouseButton(true);
    // Queued right behind the press, so the button comes up while the cursor is still on it. The
    // timer's steps are used up and don't interfere.
    MouseButton(false);
    Pump(200);
    ::KillTimer(nullptr, timer);
    // Exactly one command over both presses, so the abandoned one sent nothing late either.
    ASSERT_EQ(g_sysCommands.size(), 1u);
    EXPECT_EQ(g_sysCommands[0], static_cast<UINT_PTR>(SC_CLOSE));
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(::GetCapture(), nullptr);
}

namespace {

std::vector<WPARAM> g_parentCommands;

LRESULT CALLBACK MenuParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Records only SC_KEYMENU and keeps it from the default procedure, which would otherwise enter
    // the menu's own loop and hold up the test.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        g_parentCommands.push_back(wParam & 0xFFF0);
        return 0;  // the menu bar's keyboard mode is not entered here
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The window gets no menu bar drawn (none of the program's windows has one);
// what is checked here are the messages only.
TEST_F(SkinWindowTest, AltAloneSendsKeyMenuToTheTopLevelParentAndAltWithAClickDoesNot) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuParentProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkinWindowTestMenuParent";
    ::RegisterClassW(&wc);
    // Attached to the parent window below and destroyed together with it.
    HMENU menu = ::CreateMenu();
    ::AppendMenuW(menu, MF_STRING, 100, L"File");
    HWND parent = ::CreateWindowExW(0, L"SkinWindowTestMenuParent", L"menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                    400, 300, nullptr, menu, ::GetModuleHandleW(nullptr), nullptr);
    HWND child = MakePlain(WS_CHILD | WS_VISIBLE, 200, 150, parent);
    ASSERT_NE(SkinOf(child), nullptr);
    ::SetForegroundWindow(parent);
    ::SetFocus(child);
    Pump(50);
    // The keys go to the focused window, so the child must have the focus for its skin to see the
    // Alt key.
    ASSERT_EQ(::GetFocus(), child);
    g_parentCommands.clear();
    Key(VK_MENU, true);
    Pump(30);
    // The key going down only marks the Alt as pending; the command is sent when it comes up
    // again.
    EXPECT_TRUE(SkinWindow::AltPending());
    Key(VK_MENU, false);
    Pump(50);
    ASSERT_EQ(g_parentCommands.size(), 1u);
    EXPECT_EQ(g_parentCommands[0], static_cast<WPARAM>(SC_KEYMENU));
    g_parentCommands.clear();
    RECT cr{};
    ::GetWindowRect(child, &cr);
    // The cursor is placed over the child before Alt goes down, so the click that follows is the
    // only thing happening in between.
    MoveCursorTo(POINT{(cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2});
    Pump(30);
    Key(VK_MENU, true);
    Pump(30);
    MouseButton(true);
    MouseButton(false);
    Pump(30);
    // The click alone has already cancelled the pending Alt, before the key is released.
    EXPECT_FALSE(SkinWindow::AltPending());
    Key(VK_MENU, false);
    Pump(50);
    EXPECT_TRUE(g_parentCommands.empty());
    ::DestroyWindow(parent);
}

TEST_F(SkinWindowTest, DialogChildrenGetTheThemesColours) {
    HWND dialog = MakeDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    HWND label = ::CreateWindowExW(0, L"STATIC", L"label", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, dialog, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    HWND list = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE, 5, 30, 80, 40, dialog, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    // Only its device context matters: the answers leave their text and background colours in it.
    PixelCanvas canvas(4, 4);
    // Asks the dialog as a child control does when it is about to paint, and returns the brush of
    // the answer.
    const auto ask = [&](UINT msg, HWND child) {
        return reinterpret_cast<HBRUSH>(
            ::SendMessageW(dialog, msg, reinterpret_cast<WPARAM>(canvas.Dc()), reinterpret_cast<LPARAM>(child)));
    };
    EXPECT_EQ(ask(WM_CTLCOLORSTATIC, label), metrics->GetBrush(COLOR_BTNFACE));
    EXPECT_EQ(::GetBkColor(canvas.Dc()), metrics->GetColor(COLOR_BTNFACE));
    EXPECT_EQ(::GetTextColor(canvas.Dc()), metrics->GetColor(COLOR_BTNTEXT));
    EXPECT_EQ(ask(WM_CTLCOLORDLG, dialog), metrics->GetBrush(COLOR_BTNFACE));
    EXPECT_EQ(ask(WM_CTLCOLORLISTBOX, list), metrics->GetBrush(COLOR_WINDOW));
    EXPECT_EQ(::GetBkColor(canvas.Dc()), metrics->GetColor(COLOR_WINDOW));
    EXPECT_EQ(::GetTextColor(canvas.Dc()), metrics->GetColor(COLOR_WINDOWTEXT));
    // The colour answers themselves.
    HBRUSH face = metrics->GetBrush(COLOR_BTNFACE);
    // Refused without a device context, and in the next line without a brush.
    EXPECT_FALSE(SkinWindow::SetCtlColors(nullptr, label, CTLCOLOR_STATIC, face, 0));
    EXPECT_FALSE(SkinWindow::SetCtlColors(canvas.Dc(), label, CTLCOLOR_STATIC, nullptr, 0));
    for (int type : {CTLCOLOR_MSGBOX, CTLCOLOR_EDIT, CTLCOLOR_SCROLLBAR, CTLCOLOR_LISTBOX})
        EXPECT_FALSE(SkinWindow::SetCtlColors(canvas.Dc(), list, type, face, 0)) << type;
    HWND combo = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 5, 5, 80, 80, dialog, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    // The same list-box type that was refused for a plain list box is accepted for a combo box. A
    // text colour of -1 stands for none given, and the system's window text colour is used.
    EXPECT_TRUE(SkinWindow::SetCtlColors(canvas.Dc(), combo, CTLCOLOR_LISTBOX, face, static_cast<COLORREF>(-1)));
    EXPECT_EQ(::GetTextColor(canvas.Dc()), ::GetSysColor(COLOR_WINDOWTEXT));
    ::DestroyWindow(dialog);
}

TEST_F(SkinWindowTest, FramesOffLeavesEveryNonClientMessageToTheWindow) {
    // Metrics and colours stay on while the frames are left out. This comes before the window is
    // made, so the window never has a skinned frame.
    GetSkinManager()->SetFeatures(SkinManager::kMetrics | SkinManager::kColours);
    HWND hwnd = MakeForClient(320, 180);
    SkinWindow* skin = SkinOf(hwnd);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(ClientSize(hwnd), (std::pair<LONG, LONG>{320, 180}));
    RECT wanted{0, 0, 320, 180};
    SystemAdjustWindowRectEx(&wanted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_FALSE(skin->HasRegion());
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    // The adjusted rectangle started at 0, so its left edge is minus the frame's width: -4 would
    // mean a client 4 pixels in.
    EXPECT_EQ(origin.x - wr.left, -wanted.left);  // the system's frame
    ::DestroyWindow(hwnd);
}

// The layout is pure arithmetic on a ScrollBarState, so no window is needed. With 200 pixels and
// arrows of 16 the track is 168; a page of 10 in 100 positions gives 16.8, rounded to a thumb of
// 17. That leaves 151 pixels of travel, so the last position, 90, puts the thumb at 16 + 151 =
// 167.
TEST_F(SkinWindowTest, ScrollBarLayoutOverATableOfBars) {
    struct Row {
        const char* name;
        int length, arrow, minimum, maximum, page, position;
        // The expected layout, in pixels along the bar. The thumb is given by its length, while
        // the state holds its end.
        int firstArrowEnd, secondArrowStart, thumbStart, thumbLength;
    };
    // Values out of bounds are limited: position 1000 lands where 90 does, and a page of 100 on
    // ten positions acts like a whole page. Without a page the thumb is 16 long, so position 50 of
    // 99 moves it 77 of 152 pixels, to 93. The widest range must not overflow when its span is
    // worked out.
    const Row rows[] = {
        // 30 pixels with arrows of 17: arrows of 15, no track left.
        {"short", 30, 17, 0, 100, 10, 0, 15, 15, 15, 16},
        // A page the whole range: the thumb one pixel before the track.
        {"whole page", 200, 16, 0, 99, 100, 0, 16, 184, 15, 168},
        {"top", 200, 16, 0, 99, 10, 0, 16, 184, 16, 17},
        {"bottom", 200, 16, 0, 99, 10, 90, 16, 184, 167, 17},
        {"no page", 200, 16, 0, 99, 0, 50, 16, 184, 16 + ::MulDiv(50, 200 - 32 - 16, 99), 16},
        {"widest range", 200, 16, INT_MIN, INT_MAX, 0, INT_MAX, 16, 184, 184 - 16, 16},
        {"page beyond range", 200, 16, 0, 9, 100, 5, 16, 184, 15, 168},
        {"position outside", 200, 16, 0, 99, 10, 1000, 16, 184, 167, 17},
    };
    for (const Row& r : rows) {
        ScrollBarState s;
        s.vertical = true;
        // Starts at 0, so the positions in the state equal distances from the bar's beginning.
        s.rect = RECT{0, 0, 16, r.length};
        s.minimum = r.minimum;
        s.maximum = r.maximum;
        s.page = r.page;
        s.position = r.position;
        SkinWindow::LayoutScrollBar(s, r.arrow);
        EXPECT_EQ(s.firstArrowEnd, r.firstArrowEnd) << r.name;
        EXPECT_EQ(s.secondArrowStart, r.secondArrowStart) << r.name;
        EXPECT_EQ(s.thumbStart, r.thumbStart) << r.name;
        EXPECT_EQ(s.thumbEnd - s.thumbStart, r.thumbLength) << r.name;
        EXPECT_GE(s.trackRoom, 0) << r.name;
        // The thumb may begin one pixel before the track, as with a whole page, but never beyond
        // the end of its travel.
        EXPECT_LE(s.thumbStart, s.trackStart + s.trackRoom) << r.name;
    }
}
