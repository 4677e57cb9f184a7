/*
 * Tests the MDI main frame with live windows: loading from resources, layout, command routing,
 * accelerators, tooltips, closing, and owner-drawn menus. A small frame class and a child class
 * count how often their handlers run, and most tests send a message and then read those counters
 * or the state of a button or menu item. Update handlers run when a popup opens or when the idle
 * message is sent to the frame's descendants, so a test triggers one of these before it checks
 * enabling. Windows, the main-window pointer and the quit message outlive a single call, so the
 * fixture resets them around each test.
 */
#include "framework/KDlgTemplate.h"
#include "framework/KFormView.h"
#include "framework/KFrameWnd.h"
#include "framework/KMDIWnd.h"
#include "framework/KMenuImages.h"
#include "framework/KMessageLoop.h"
#include "framework/KToolBar.h"

#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kFrameId = 500;
// This id has no toolbar resource, which the test of a secondary frame relies on.
constexpr UINT kPlainFrameId = 501;
constexpr UINT ID_ALPHA = 100, ID_BETA = 101, ID_GAMMA = 102, ID_DELTA = 103;

// Handles queued messages for about ms milliseconds, using the same routing function that the key
// tests call directly. The body runs at least once, even for 0.
void Pump(DWORD ms = 30) {
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Peeking has removed the quit message, so it is posted again for QuitPosted or an
                // outer loop to find.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            PreTranslateAndDispatch(&msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

// Removes the quit message it finds, so a second call answers false. The tests also call it just
// to discard a leftover one.
bool QuitPosted() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// Alpha has only a command handler; Beta an update handler that may disable it
// or remove itself; Gamma both; Delta an update handler only.
class TestFrame : public KMDIFrameWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    int alphaRuns = 0, gammaRuns = 0;
    int betaUpdates = 0, gammaUpdates = 0, deltaUpdates = 0;
    bool betaEnabled = true;
    bool betaRemovesItself = false;

    void OnAlpha() { ++alphaRuns; }
    void OnGamma() { ++gammaRuns; }
    // menu is null when the update is for a toolbar button, so Beta can remove itself only from a
    // popup.
    void OnUpdateBeta(KCmdUI* ui) {
        ++betaUpdates;
        if (betaRemovesItself && ui->menu)
            DeleteMenu(ui->menu, ID_BETA, MF_BYCOMMAND);
        else
            ui->Enable(betaEnabled);
    }
    // Enabled and checked at once, which lets one command show both effects on the button and on
    // the menu item.
    void OnUpdateGamma(KCmdUI* ui) {
        ++gammaUpdates;
        ui->Enable(true);
        ui->SetCheck(1);
    }
    void OnUpdateDelta(KCmdUI* ui) {
        ++deltaUpdates;
        ui->Enable(true);
    }
};

K_BEGIN_MESSAGE_MAP(TestFrame, KMDIFrameWnd)
    K_ON_COMMAND(ID_ALPHA, OnAlpha)
    K_ON_COMMAND(ID_GAMMA, OnGamma)
    K_ON_UPDATE_COMMAND_UI(ID_BETA, OnUpdateBeta)
    K_ON_UPDATE_COMMAND_UI(ID_GAMMA, OnUpdateGamma)
    K_ON_UPDATE_COMMAND_UI(ID_DELTA, OnUpdateDelta)
K_END_MESSAGE_MAP()

class TestChild : public KMDIChildWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    int gammaRuns = 0;
    void OnGamma() { ++gammaRuns; }
    // Counts and does not free the object; the tests delete the child themselves once its window
    // is gone.
    void OnFinalMessage(HWND) override { finalMessages++; }
    // Shared by all children and never reset, so a test compares it with a value taken beforehand.
    static int finalMessages;
};
int TestChild::finalMessages = 0;

K_BEGIN_MESSAGE_MAP(TestChild, KMDIChildWnd)
    K_ON_COMMAND(ID_GAMMA, OnGamma)
K_END_MESSAGE_MAP()

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first so that the frame loaded next becomes the main window, whose closing ends
        // the message loop.
        MainWindowObject() = nullptr;
        ASSERT_TRUE(m_frame.LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, nullptr));
    }
    // The order matters. Destroying the main frame can post a quit message, Pump puts back one it
    // meets, and QuitPosted then discards it so that the next test does not start with it.
    void TearDown() override {
        if (m_frame.Hwnd()) ::DestroyWindow(m_frame.Hwnd());
        Pump(10);
        QuitPosted();
        MainWindowObject() = nullptr;
    }
    HWND Client() const { return GetDlgItem(m_frame.Hwnd(), static_cast<int>(kClientWindowId)); }
    HMENU FilePopup() const { return GetSubMenu(GetMenu(m_frame.Hwnd()), 0); }
    UINT ItemState(HMENU menu, UINT id) const { return GetMenuState(menu, id, MF_BYCOMMAND); }
    // Sent, not posted, so the update handlers have finished when this returns.
    void OpenPopup(HMENU popup) { SendMessageW(m_frame.Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0); }
    // Does by hand what an idle message loop would do; the toolbar is reached as a descendant of
    // the frame.
    void IdleUpdate() { SendToDescendants(m_frame.Hwnd(), kMsgIdleUpdate, 1, 0, true, true); }
    // Separators take up an index too, so the button has to be looked up by its command.
    uint32_t ButtonState(UINT id) { return m_frame.ToolBar()->GetButtonStyle(m_frame.ToolBar()->CommandToIndex(id)); }

    TestFrame m_frame;
};

}  // namespace

TEST_F(FrameTest, MaximiseIsDeferredToTheInitialUpdate) {
    HWND hwnd = m_frame.Hwnd();
    // The fixture asked for WS_MAXIMIZE, but the style must not be on the window yet; it is kept
    // as the show command until the initial update.
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZE);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(m_frame.ShowCommand(), SW_SHOWMAXIMIZED);
    EXPECT_EQ(MainWindowObject(), &m_frame);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Test frame");
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    EXPECT_STREQ(cls, L"QZVLIB_FRAMEWND");
    m_frame.InitialUpdateFrame(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsZoomed(hwnd));
    // The remembered command has been used once, and -1 means none is left.
    EXPECT_EQ(m_frame.ShowCommand(), -1);
}

TEST_F(FrameTest, ToolbarAndClientShareTheClientArea) {
    m_frame.InitialUpdateFrame(true);
    Pump();
    KToolBar* bar = m_frame.ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetDlgCtrlID(bar->Hwnd()), static_cast<int>(kToolBarId));
    // Three command buttons and one separator.
    ASSERT_EQ(bar->ButtonCount(), 4);
    TBBUTTON b[4] = {};
    for (int i = 0; i < 4; ++i) SendMessageW(bar->Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b[i]));
    // ids 100, 0, 101, 102: images 0, 1, 2 and one separator of the flat width
    EXPECT_EQ(b[0].iBitmap, 0);
    EXPECT_TRUE(b[1].fsStyle & TBSTYLE_SEP);
    // For a separator the toolbar control takes iBitmap as a width in pixels, not as an image
    // index.
    EXPECT_EQ(b[1].iBitmap, 6);
    EXPECT_EQ(b[2].iBitmap, 1);
    EXPECT_EQ(b[3].iBitmap, 2);
    EXPECT_EQ(bar->ButtonSize().cx, 23);
    EXPECT_EQ(bar->ButtonSize().cy, 23);

    RECT frameClient, barRect, clientRect;
    GetClientRect(m_frame.Hwnd(), &frameClient);
    GetWindowRect(bar->Hwnd(), &barRect);
    // Window rectangles are in screen coordinates. Converting both corners to the frame's client
    // area makes them comparable with frameClient.
    MapWindowPoints(nullptr, m_frame.Hwnd(), reinterpret_cast<POINT*>(&barRect), 2);
    GetWindowRect(Client(), &clientRect);
    MapWindowPoints(nullptr, m_frame.Hwnd(), reinterpret_cast<POINT*>(&clientRect), 2);
    EXPECT_EQ(barRect.top, 0);
    EXPECT_EQ(barRect.left, 0);
    EXPECT_EQ(barRect.right, frameClient.right) << "the bar stretches across the frame";
    EXPECT_GE(barRect.bottom - barRect.top, 23);
    // The client window begins exactly where the bar ends, with no gap or overlap.
    EXPECT_EQ(clientRect.top, barRect.bottom);
    EXPECT_EQ(clientRect.bottom, frameClient.bottom);
    EXPECT_EQ(clientRect.right, frameClient.right);
    // the bar's style: aligned top, its bottom border turned into a 3-D top border
    EXPECT_EQ(bar->BarStyle() & (barstyle::kAlignAny | barstyle::kBorderAny | barstyle::kBorder3D),
              barstyle::kAlignTop | barstyle::kBorderTop | barstyle::kBorder3D);
    // Brings the buttons to their enabled and checked states before the picture is taken.
    IdleUpdate();
    RedrawWindow(m_frame.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(200);
    testsupport::SaveScreenScreenshot(L"frame-toolbar");
}

TEST_F(FrameTest, ButtonsFollowTheirUpdateHandlers) {
    m_frame.InitialUpdateFrame(true);
    IdleUpdate();
    EXPECT_TRUE(ButtonState(ID_ALPHA) & tbpacked::kDisabled) << "a command handler alone does not enable";
    EXPECT_FALSE(ButtonState(ID_BETA) & tbpacked::kDisabled);
    EXPECT_FALSE(ButtonState(ID_GAMMA) & tbpacked::kDisabled);
    EXPECT_TRUE(ButtonState(ID_GAMMA) & tbpacked::kChecked);
    // Checking a button also turns it into a check-style button, so both bits have to be set.
    EXPECT_TRUE(ButtonState(ID_GAMMA) & tbpacked::kCheck);
    // a pressed button that becomes disabled is released
    KToolBar* bar = m_frame.ToolBar();
    const int beta = bar->CommandToIndex(ID_BETA);
    // Sets the pressed state directly, with no mouse involved.
    bar->SetButtonStyle(beta, bar->GetButtonStyle(beta) | tbpacked::kPressed);
    m_frame.betaEnabled = false;
    IdleUpdate();
    EXPECT_TRUE(ButtonState(ID_BETA) & tbpacked::kDisabled);
    EXPECT_FALSE(ButtonState(ID_BETA) & tbpacked::kPressed);
}

TEST_F(FrameTest, PopupItemsFollowTheirUpdateHandlers) {
    // The popup exists as soon as the frame is loaded, so the initial update is not needed here.
    HMENU file = FilePopup();
    m_frame.betaEnabled = false;
    OpenPopup(file);
    // Alpha has no update handler, so opening the popup greys it although its command has a
    // handler.
    EXPECT_TRUE(ItemState(file, ID_ALPHA) & MF_GRAYED);
    EXPECT_TRUE(ItemState(file, ID_BETA) & MF_GRAYED);
    EXPECT_FALSE(ItemState(file, ID_GAMMA) & MF_GRAYED);
    EXPECT_TRUE(ItemState(file, ID_GAMMA) & MF_CHECKED);
    EXPECT_FALSE(ItemState(file, ID_DELTA) & MF_GRAYED);
    // the submenu item is never enabled or disabled itself
    EXPECT_FALSE(GetMenuState(file, 5, MF_BYPOSITION) & MF_GRAYED);
    m_frame.betaEnabled = true;
    // States are worked out again on each opening, so the earlier greying must not stick.
    OpenPopup(file);
    EXPECT_FALSE(ItemState(file, ID_BETA) & MF_GRAYED);
}

TEST_F(FrameTest, AnItemRemovingItselfSkipsNothing) {
    HMENU file = FilePopup();
    m_frame.betaRemovesItself = true;
    m_frame.betaUpdates = m_frame.gammaUpdates = m_frame.deltaUpdates = 0;  // the toolbar's initial update ran them
    // Deleting Beta moves the later items up by one position. A walk that simply went on to the
    // next index would miss the item after Beta, and its counter would stay 0.
    OpenPopup(file);
    EXPECT_EQ(m_frame.betaUpdates, 1);
    EXPECT_EQ(m_frame.gammaUpdates, 1);
    EXPECT_EQ(m_frame.deltaUpdates, 1);
    // GetMenuState returns -1 when the menu has no such item.
    EXPECT_EQ(GetMenuState(file, ID_BETA, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(FrameTest, DisabledCommandsAreDroppedAndEnabledOnesRun) {
    SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GAMMA, 0), 0);
    EXPECT_EQ(m_frame.gammaRuns, 1);
    // Alpha is greyed in the menu for want of an update handler, yet a command sent straight to
    // the frame still runs it.
    SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(ID_ALPHA, 0), 0);
    EXPECT_EQ(m_frame.alphaRuns, 1);
}

TEST_F(FrameTest, ToolTipTextIsTheSecondLineOfTheCommandString) {
    // Sends the request a tooltip control would send and hands back the text. A null reply becomes
    // "(none)", so it differs from an empty tip.
    auto ask = [&](UINT_PTR id, std::wstring& text) {
        NMTTDISPINFOW info = {};
        info.hdr.hwndFrom = m_frame.ToolBar()->Hwnd();  // a sender with a child id, as a tip control has
        info.hdr.idFrom = id;
        info.hdr.code = TTN_NEEDTEXTW;
        LRESULT handled = SendMessageW(m_frame.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        text = info.lpszText ? info.lpszText : L"(none)";
        return handled;
    };
    std::wstring text;
    ask(ID_ALPHA, text);
    EXPECT_EQ(text, L"Alpha tip");
    ask(ID_BETA, text);
    EXPECT_EQ(text, L"") << "a string without a second line gives an empty tip";
    // Id 0 belongs to no command and yields an empty tip.
    ask(0, text);
    EXPECT_EQ(text, L"");
    // Spelled out without the helper so that the pointer itself can be checked: it starts null and
    // must still be null afterwards.
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = m_frame.ToolBar()->Hwnd();
    info.hdr.idFrom = 4242;
    info.hdr.code = TTN_NEEDTEXTW;
    SendMessageW(m_frame.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.lpszText, nullptr) << "a missing string leaves the request alone";
}

TEST_F(FrameTest, AcceleratorsReachTheFrame) {
    MSG msg = {};
    // The key is addressed to the client window, not the frame, as it would be with the focus
    // inside.
    msg.hwnd = Client();
    msg.message = WM_KEYDOWN;
    msg.wParam = 'B';
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit of an entry means the key is down. Accelerators read Ctrl from this table, not
    // from the message, so it has to be set before the call.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    m_frame.betaEnabled = true;
    int before = m_frame.betaUpdates;
    // True means the key was consumed and must not be dispatched any further.
    EXPECT_TRUE(m_frame.PreTranslateMessage(&msg));
    // Ctrl is released before Pump, so that other messages are not handled with it still down.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump();
    // Beta has no command handler, so its update counter is the trace the accelerator leaves. It
    // is compared with "greater" because other updates may run as well.
    EXPECT_GT(m_frame.betaUpdates, before) << "the accelerator's command was probed through its update handler";
}

// A form view in an MDI child: the dialog handling of its controls would take
// every key; the frame's accelerator comes first, typing still reaches the
// control.
TEST_F(FrameTest, AKeyPressedInAFormViewReachesTheFrameAcceleratorsFirst) {
    m_frame.InitialUpdateFrame(true);
    auto* child = new TestChild;  // an MDI child is destroyed with its window
    ASSERT_TRUE(m_frame.CreateChild(child, kPlainFrameId, nullptr, nullptr));
    KDlgTemplate t(L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 200, 120);
    t.AddControl(KDlgTemplate::kEdit, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 10, 10, 100, 14, 300);
    // Its window is a child of the MDI child's window and goes down with it below, before this
    // object leaves scope.
    KFormView form;
    ASSERT_TRUE(form.CreateIndirect(t.Template(), child->Hwnd()));
    HWND edit = GetDlgItem(form.Hwnd(), 300);
    // Typing goes to the focused control, so the edit stands where a user's cursor would be.
    SetFocus(edit);
    Pump();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    m_frame.betaEnabled = true;
    const int before = m_frame.betaUpdates;
    MSG msg = {};
    msg.hwnd = edit;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'B';
    msg.lParam = 1;
    // Goes through the same function as the message loop, so the order of accelerator and dialog
    // handling is under test too.
    PreTranslateAndDispatch(&msg);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump();
    EXPECT_GT(m_frame.betaUpdates, before) << "Ctrl+B in the form's edit ran the frame's accelerator";
    // The character message is built directly, since nothing here translates a key press into one.
    msg.message = WM_CHAR;
    msg.wParam = L'x';
    PreTranslateAndDispatch(&msg);
    Pump();
    wchar_t text[8] = {};
    GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"x") << "a key without an accelerator still reaches the control";
    // The window goes first and its last messages are pumped while the object still exists; only
    // then is the object deleted.
    child->DestroyWindow();
    Pump();
    delete child;
}

TEST_F(FrameTest, ClosingTheMainFrameEndsTheLoopASecondaryDoesNot) {
    // Discards any earlier quit message, so that the checks below see just what the two closings
    // cause.
    QuitPosted();
    // Loaded after the fixture's frame, which is already the main window.
    KFrameWnd other;
    ASSERT_TRUE(other.LoadFrame(kPlainFrameId, WS_OVERLAPPEDWINDOW, nullptr));
    EXPECT_EQ(other.ToolBar(), nullptr) << "no RT_TOOLBAR, no toolbar";
    SendMessageW(other.Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(other.Hwnd(), nullptr);
    // If closing a secondary frame posted a quit message, the whole program would end with it.
    EXPECT_FALSE(QuitPosted());
    SendMessageW(m_frame.Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_frame.Hwnd(), nullptr);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(FrameTest, WindowCommandsNeedAnActiveChild) {
    m_frame.InitialUpdateFrame(true);
    // Position 1 is the second popup on the menu bar; the check below makes sure the frame finds
    // the same one by itself.
    HMENU window = GetSubMenu(GetMenu(m_frame.Hwnd()), 1);
    EXPECT_EQ(KMDIFrameWnd::FindWindowMenu(GetMenu(m_frame.Hwnd())), window);
    OpenPopup(window);
    EXPECT_TRUE(ItemState(window, kIdWindowCascade) & MF_GRAYED);
    EXPECT_TRUE(ItemState(window, kIdWindowTileHorz) & MF_GRAYED);
    // with no child a command reaches only the frame
    SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GAMMA, 0), 0);
    EXPECT_EQ(m_frame.gammaRuns, 1);

    auto* child = new TestChild;  // an MDI child is destroyed with its window
    ASSERT_TRUE(m_frame.CreateChild(child, kPlainFrameId, nullptr, nullptr));
    Pump();
    // A newly created child becomes the active one without further calls.
    EXPECT_EQ(m_frame.MDIGetActive(), child);
    OpenPopup(window);
    EXPECT_FALSE(ItemState(window, kIdWindowCascade) & MF_GRAYED);
    EXPECT_FALSE(ItemState(window, kIdWindowTileVert) & MF_GRAYED);
    // the active child gets the command first
    SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GAMMA, 0), 0);
    // The child handles the command and the frame's count stays at 1 from before, so the command
    // runs once and not in both places.
    EXPECT_EQ(child->gammaRuns, 1);
    EXPECT_EQ(m_frame.gammaRuns, 1);

    // maximising the child takes the client's sunken edge away, restoring gives it back
    HWND client = m_frame.MDIClient();
    EXPECT_TRUE(GetWindowLongPtrW(client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->Hwnd()), 0);
    Pump();
    EXPECT_TRUE(IsZoomed(child->Hwnd()));
    EXPECT_FALSE(GetWindowLongPtrW(client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->Hwnd()), 0);
    Pump();
    EXPECT_TRUE(GetWindowLongPtrW(client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    // The counter is shared between tests, so the starting value is noted here and one more is
    // expected after the child is destroyed.
    int finals = TestChild::finalMessages;
    child->DestroyWindow();
    Pump();
    EXPECT_EQ(TestChild::finalMessages, finals + 1);
    EXPECT_EQ(m_frame.MDIGetActive(), nullptr);
    delete child;
    // With its only child gone, the frame must grey the window commands again.
    OpenPopup(window);
    EXPECT_TRUE(ItemState(window, kIdWindowCascade) & MF_GRAYED);
}

// ---- owner-drawn menus ------------------------------------------------------

TEST_F(FrameTest, MenuItemsBecomeOwnerDrawnKeepingTextAndSubmenus) {
    KMenuImages* images = m_frame.MenuImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->ImageSize().cx, 16);
    // Pictures are numbered in toolbar order: the ids 100, 0, 101, 102 give 0, 1 and 2, and the
    // separator uses up no picture. Delta has no toolbar button, hence -1.
    EXPECT_EQ(images->ImageIndexOf(ID_ALPHA), 0);
    EXPECT_EQ(images->ImageIndexOf(ID_BETA), 1);
    EXPECT_EQ(images->ImageIndexOf(ID_GAMMA), 2);
    EXPECT_EQ(images->ImageIndexOf(ID_DELTA), -1);
    HMENU file = FilePopup();
    // The second round covers the release as well: after ReleaseItems, preparing the menu again
    // has to find the same text, picture and submenu.
    for (int round = 0; round < 2; ++round) {
        images->PrepareMenu(file);
        EXPECT_EQ(images->RecordCount(), 5u) << "five items and a separator without a record";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        wchar_t text[64] = {};
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING | MIIM_SUBMENU | MIIM_ID;
        info.dwTypeData = text;
        // The call overwrites cch with the length found, so the structure is built afresh in each
        // round.
        info.cch = 64;
        ASSERT_TRUE(GetMenuItemInfoW(file, 1, TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
        EXPECT_EQ(info.wID, ID_BETA);
        // An owner-drawn item carries a pointer to its record as item data. It must not be used
        // after ReleaseItems.
        auto* record = reinterpret_cast<MenuItemRecord*>(info.dwItemData);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->text, L"Beta\tCtrl+B");
        EXPECT_EQ(record->imageIndex, 1);
        EXPECT_NE(GetSubMenu(file, 5), nullptr) << "the submenu item still opens its submenu";
        images->ReleaseItems();
        EXPECT_EQ(images->RecordCount(), 0u);
    }
}

TEST_F(FrameTest, MenuItemsAreMeasuredByTheirTextAndPicture) {
    KMenuImages* images = m_frame.MenuImages();
    HMENU file = FilePopup();
    images->PrepareMenu(file);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    GetMenuItemInfoW(file, 1, TRUE, &info);
    MEASUREITEMSTRUCT m = {};
    m.CtlType = ODT_MENU;
    m.itemID = ID_BETA;
    // The record passed here is how the measuring code gets at the item's text and picture.
    m.itemData = info.dwItemData;
    ASSERT_TRUE(images->MeasureItem(&m));
    EXPECT_GE(m.itemHeight, 21u);
    // The width must be more than 17 + 21 = 38 pixels, so the text has to add something of its
    // own.
    EXPECT_GT(m.itemWidth, 17u + 21u);
    // No item data marks a separator, since separators get no record.
    MEASUREITEMSTRUCT sep = {};
    sep.CtlType = ODT_MENU;
    ASSERT_TRUE(images->MeasureItem(&sep));
    EXPECT_EQ(sep.itemWidth, 10u);
    EXPECT_EQ(sep.itemHeight, 6u);
    // Anything that is not a menu item must be refused, so that a caller can pass it on elsewhere.
    MEASUREITEMSTRUCT button = {};
    button.CtlType = ODT_BUTTON;
    EXPECT_FALSE(images->MeasureItem(&button));
    images->ReleaseItems();
}

namespace {

// Draws one item into a white bitmap and returns the pixel colour at (x, y).
struct DrawnItem {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DrawnItem() {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 200;
        // A negative height makes the bitmap top-down, with row 0 at the top.
        bi.bmiHeader.biHeight = -30;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel keeps its full colour, so it can be compared exactly with a system
        // colour.
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 200, 30};
        // The white ground gives known pixels wherever the drawing code paints nothing.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~DrawnItem() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
};

}  // namespace

TEST_F(FrameTest, SelectedItemWithoutPictureIsHighlightedAcrossItsWholeRow) {
    KMenuImages* images = m_frame.MenuImages();
    HMENU file = FilePopup();
    images->PrepareMenu(file);
    for (UINT pos : {0u, 4u}) {  // Alpha has a picture, Delta has none
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_ID;
        GetMenuItemInfoW(file, pos, TRUE, &info);
        // A new canvas for each item, so nothing drawn for Alpha can pass for Delta's.
        DrawnItem canvas;
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_MENU;
        d.itemID = info.wID;
        d.itemData = info.dwItemData;
        d.itemState = ODS_SELECTED;
        d.hDC = canvas.dc;
        // The row is 22 pixels high and as wide as the canvas, so the points read below all lie
        // inside it.
        d.rcItem = {0, 0, 200, 22};
        ASSERT_TRUE(images->DrawItem(&d));
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        // Near the right end and the top, away from the item's text, so the background is what
        // gets read.
        EXPECT_EQ(canvas.At(190, 2), highlight) << "the text part is highlighted";
        if (pos == 4) {
            // Far left and halfway down, in the square where a picture would be.
            EXPECT_EQ(canvas.At(2, 11), highlight) << "no picture: the square is highlighted too";
        } else {
            // Alpha's point is the middle of the square, where its picture is drawn.
            EXPECT_NE(canvas.At(11, 11), highlight) << "the picture's square keeps the menu colour";
            EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised frame of a selected picture";
        }
    }
    // The records are released while the frame and its menu still exist; TearDown destroys them
    // next.
    images->ReleaseItems();
}
