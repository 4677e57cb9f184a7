// An MDI frame with its client and children, all skinned: the client's skin
// known to the frame's, the messages it takes from the subclass path, a
// maximised child's frame kept outside the client area and the children's
// frames after tiling.
#include "skin/SkinMdiClient.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/tests/ui/SkinInput.h"

#include <gtest/gtest.h>

using skintest::Pump;
using skintest::RegisterTestClass;

namespace {

// Null while the frame is being created, since the client needs the frame as its parent. FrameProc
// reads it anew for each message.
HWND g_client = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcW(hwnd, g_client, msg, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // MDI children need this default procedure instead of DefWindowProcW; it carries out
    // maximising and activation together with the client.
    return ::DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

// The reference ends with this function, so the plain pointer is good only as long as the window
// stays attached. Null when the window has no skin object.
SkinWindow* SkinOf(HWND hwnd) {
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
    return object ? object->AsSkinWindow() : nullptr;
}

class SkinMdiClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        RestartSkinManagerForTests();
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        // The theme is active before the windows are made, so they are skinned from their
        // creation.
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        RegisterTestClass(L"KinloomSkinMdiFrame", FrameProc);
        RegisterTestClass(L"KinloomSkinMdiChild", ChildProc);
        frame = ::CreateWindowExW(0, L"KinloomSkinMdiFrame", L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 520,
                                  400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        // No window menu, and child windows are numbered from 50000.
        CLIENTCREATESTRUCT ccs{nullptr, 50000};
        RECT rc{};
        ::GetClientRect(frame, &rc);
        g_client = ::CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, rc.right,
                                     rc.bottom, frame, nullptr, ::GetModuleHandleW(nullptr), &ccs);
        ASSERT_NE(g_client, nullptr);
    }
    void TearDown() override {
        // Destroying the frame takes the client and its children with it; g_client is cleared
        // afterwards because FrameProc still uses it meanwhile. The frame is null if SetUp failed
        // early.
        if (frame) ::DestroyWindow(frame);
        g_client = nullptr;
        RestartSkinManagerForTests();
    }
    HWND AddChild(const wchar_t* title, DWORD style = 0) {
        // The members go by position: class, title, module, then x, y, width, height, style and
        // parameter. An MDI child is requested from the client by message, which returns its
        // handle, or null on failure.
        MDICREATESTRUCTW mcs{L"KinloomSkinMdiChild",
                             title,
                             ::GetModuleHandleW(nullptr),
                             10,
                             10,
                             200,
                             150,
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE | style,
                             0};
        return reinterpret_cast<HWND>(::SendMessageW(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }
    // The distance from the window's corner to its client area's.
    static POINT ClientOffset(HWND hwnd) {
        RECT wr{};
        ::GetWindowRect(hwnd, &wr);
        // The client origin in screen coordinates less the window's corner gives the left and top
        // border: a window at x 100 whose client area starts at 104 has an offset of 4.
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        return POINT{origin.x - wr.left, origin.y - wr.top};
    }
    HWND frame = nullptr;
};

}  // namespace

TEST_F(SkinMdiClientTest, TheFramesSkinKnowsItsClientsSkinUntilTheClientGoes) {
    SkinWindow* frameSkin = SkinOf(frame);
    ASSERT_NE(frameSkin, nullptr);
    auto* client = static_cast<SkinMdiClient*>(SkinOf(g_client));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Frame(), frameSkin);
    EXPECT_EQ(frameSkin->MdiClient(), client);
    // Every message but the query-state one is the skin's on the subclass path.
    EXPECT_TRUE(client->UsesDefProcPath(SkinQueryStateMessage()));
    EXPECT_FALSE(client->UsesDefProcPath(WM_SIZE));
    EXPECT_FALSE(client->UsesDefProcPath(WM_TIMER));
    ::DestroyWindow(g_client);
    // Keeps FrameProc from handing a dead handle to DefFrameProcW in the messages that follow.
    g_client = nullptr;
    // The frame keeps the same skin object, so the pointer taken at the start can still be asked
    // about its client.
    EXPECT_EQ(SkinOf(frame), frameSkin);
    EXPECT_EQ(frameSkin->MdiClient(), nullptr);
}

TEST_F(SkinMdiClientTest, AMaximisedSkinnedChildKeepsItsFrameOutsideTheClientArea) {
    HWND child = AddChild(L"One");
    ASSERT_NE(child, nullptr);
    SkinWindow* childSkin = SkinOf(child);
    ASSERT_NE(childSkin, nullptr);
    ::SendMessageW(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    ASSERT_TRUE(::IsZoomed(child));
    ASSERT_TRUE(childSkin->FramesOn());
    ::SetWindowPos(g_client, nullptr, 0, 0, 460, 300, SWP_NOMOVE | SWP_NOZORDER);
    // Read after the client has been resized, so the checks cover a child that had to follow the
    // new size while maximised.
    const RECT b = childSkin->Borders();
    // With borders of zero the position checks below would hold without any frame being moved
    // outside.
    ASSERT_GT(b.top, 0);
    RECT wr{};
    ::GetWindowRect(child, &wr);
    ::MapWindowPoints(nullptr, g_client, reinterpret_cast<POINT*>(&wr), 2);
    EXPECT_EQ(wr.left, -b.left);
    EXPECT_EQ(wr.top, -b.top);
    RECT client{};
    ::GetClientRect(g_client, &client);
    // With borders of 4 on both sides and a client area 400 wide, the child starts at -4 and is
    // 408 wide, so its own client area fills the 400 exactly.
    EXPECT_EQ(wr.right - wr.left, client.right + b.left + b.right);
    EXPECT_EQ(wr.bottom - wr.top, client.bottom + b.top + b.bottom);
}

TEST_F(SkinMdiClientTest, TiledChildrenShowTheSkinsFramesAfterTheRefresh) {
    HWND one = AddChild(L"One");
    HWND two = AddChild(L"Two");
    HWND three = AddChild(L"Three");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    auto* client = static_cast<SkinMdiClient*>(SkinOf(g_client));
    ASSERT_NE(client, nullptr);
    RECT before{};
    ::GetWindowRect(one, &before);
    ::SendMessageW(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    // Arranging lasts only while the tile message is processed, and SendMessageW returns after
    // that.
    EXPECT_FALSE(client->IsArranging());
    RECT after{};
    ::GetWindowRect(one, &after);
    EXPECT_FALSE(::EqualRect(&before, &after));  // the system arranged them
    // Each skinned child has its one-shot refresh waiting (taken from the third).
    EXPECT_TRUE(::KillTimer(three, SkinMdiClient::kRefreshTimer));
    // Messages have to be dispatched for the timers to fire, and long enough for both to have run.
    Pump(1300);
    EXPECT_FALSE(::KillTimer(one, SkinMdiClient::kRefreshTimer));  // it ran once and ended
    for (HWND c : {one, two}) {
        SkinWindow* skin = SkinOf(c);
        ASSERT_NE(skin, nullptr);
        const RECT b = skin->Borders();
        const POINT offset = ClientOffset(c);
        EXPECT_EQ(offset.x, b.left);  // the skin's frame, not the system's
        EXPECT_EQ(offset.y, b.top);
    }
}
