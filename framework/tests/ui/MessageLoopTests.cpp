/*
 * Runs the real message loop on live windows to pin when idle updates are sent, what a pump leaves
 * in the queue and who is offered a key before dispatch. The idle tests script the run through the
 * main window's callback: a numbered update posts the next stimulus, and a timer at last posts
 * WM_QUIT so that RunMessageLoop returns and the counters can be read. The later tests post first
 * and call PumpMessages themselves.
 */
#include "framework/KMessageLoop.h"
#include "framework/KWindow.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kStep = WM_APP + 30;
constexpr UINT_PTR kQuitTimer = 77;

// Counts idle updates; the main window also runs a script step on each.
class IdleCounter : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnIdle(WPARAM wParam, LPARAM) {
        ++idles;
        lastWParam = wParam;
        // Called after the count goes up, so a script sees 1 on the first update. Calling an empty
        // std::function would throw.
        if (onIdle) onIdle(idles);
        return 0;
    }
    LRESULT OnKick(WPARAM, LPARAM) {
        ++kicks;
        return 0;
    }
    LRESULT OnStep(WPARAM, LPARAM) {
        ++steps;
        return 0;
    }
    void OnTimer(WPARAM id) {
        // A Windows timer repeats until it is killed, so it is removed before the quit is posted.
        if (id == kQuitTimer) {
            ::KillTimer(Hwnd(), kQuitTimer);
            ::PostQuitMessage(0);
        }
    }
    int idles = 0;
    int kicks = 0;
    int steps = 0;
    WPARAM lastWParam = 0;
    std::function<void(int)> onIdle;
};

K_BEGIN_MESSAGE_MAP(IdleCounter, KWindow)
    K_ON_IDLE_UPDATE(OnIdle)
    K_ON_MESSAGE(kMsgKickIdle, OnKick)
    K_ON_MESSAGE(kStep, OnStep)
    K_ON_WM_TIMER(OnTimer)
K_END_MESSAGE_MAP()

class IdleUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uitest::CreateTopLevel(main, L"idle main", 300, 200, true));
        ASSERT_TRUE(uitest::CreateChild(child, main.Hwnd(), 1));
        ASSERT_TRUE(uitest::CreateChild(grandchild, child.Hwnd(), 2));
        // A system control with no KWindow behind it, so the tree also holds a handle without an
        // object.
        plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main.Hwnd(), nullptr, nullptr,
                                  nullptr);
        uitest::DrainQueue();
    }
    // Ends the loop a while after the queue has gone quiet.
    void QuitSoon() { ::SetTimer(main.Hwnd(), kQuitTimer, 150, nullptr); }

    // Members are destroyed in reverse order, so the scope ends while main still exists.
    IdleCounter main, child, grandchild;
    HWND plain = nullptr;
    uitest::MainWindowScope scope{&main};
};

TEST_F(IdleUpdate, AnEmptyQueueGivesOneUpdateToEveryBoundWindow) {
    main.onIdle = [&](int n) {
        if (n == 1) {
            // Neither painting nor the caret timer re-arms it.
            ::PostMessageW(main.Hwnd(), WM_PAINT, 0, 0);
            ::PostMessageW(main.Hwnd(), 0x118, 0, 0);
            QuitSoon();
        }
    };
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(main.idles, 1);
    EXPECT_EQ(child.idles, 1);
    EXPECT_EQ(grandchild.idles, 1);
    EXPECT_EQ(main.lastWParam, 1u);
}

TEST_F(IdleUpdate, OtherMessagesAndANewMousePointRearmIt) {
    POINT start{};
    ::GetCursorPos(&start);
    // Update 1 posts kStep, which brings update 2. Update 2 moves the cursor by (13, 9) and posts
    // a mouse move, which brings update 3. The moves posted then find the cursor at the same
    // point, so the count stops at 3.
    main.onIdle = [&](int n) {
        switch (n) {
        case 1:
            ::PostMessageW(main.Hwnd(), kStep, 0, 0);
            break;
        case 2:
            ::SetCursorPos(start.x + 13, start.y + 9);
            ::PostMessageW(main.Hwnd(), WM_MOUSEMOVE, 0, 0);
            break;
        case 3:
            // Same point again: no further update.
            ::PostMessageW(main.Hwnd(), WM_MOUSEMOVE, 0, 0);
            ::PostMessageW(main.Hwnd(), WM_MOUSEMOVE, 0, 0);
            QuitSoon();
            break;
        default:
            break;
        }
    };
    RunMessageLoop();
    ::SetCursorPos(start.x, start.y);
    EXPECT_EQ(main.steps, 1);
    // The timer that ends the loop re-arms it once more only if the loop went on.
    EXPECT_EQ(main.idles, 3);
    EXPECT_EQ(child.idles, 3);
}

TEST_F(IdleUpdate, AKickWakesTheLoopWithoutReachingAnyWindow) {
    main.onIdle = [&](int n) {
        if (n == 1) ::PostMessageW(main.Hwnd(), kMsgKickIdle, 0, 0);
        if (n == 2) QuitSoon();
    };
    RunMessageLoop();
    // The map ties this message to OnKick, so zero here means the loop took it out before
    // dispatch, though it still brought update 2.
    EXPECT_EQ(main.kicks, 0);
    EXPECT_EQ(main.idles, 2);
}

TEST_F(IdleUpdate, AHiddenMainWindowGetsNone) {
    ::ShowWindow(main.Hwnd(), SW_HIDE);
    QuitSoon();
    RunMessageLoop();
    EXPECT_EQ(main.idles, 0);
    EXPECT_EQ(child.idles, 0);
}

// WM_QUIT is retrieved only once the posted messages are gone, so kStep is dispatched first.
// PumpMessages then returns false, and the quit must still be waiting with its exit code 7. Once
// it is removed, the pump finds no quit and returns true.
TEST(PumpMessages, LeavesWmQuitForTheOuterLoop) {
    IdleCounter w;
    ASSERT_TRUE(uitest::CreateTopLevel(w, L"pump", 100, 100, false));
    uitest::DrainQueue();
    ::PostMessageW(w.Hwnd(), kStep, 0, 0);
    ::PostQuitMessage(7);
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(w.steps, 1);
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(PumpMessages());
}

// Records which objects were offered a message before dispatch.
class Translator : public KWindow {
public:
    Translator(std::vector<std::string>* log, const char* name, bool consume)
        : m_log(log), m_name(name), m_consume(consume) {}
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) m_log->push_back(m_name);
        return m_consume && msg->message == WM_KEYDOWN;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_KEYDOWN) m_log->push_back(m_name + " dispatched");
        return KWindow::WindowProc(msg, wParam, lParam);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_consume;
};

// The popup is owned by main and is not its child, so the offer must pass from the field to the
// popup and on to the main window. Three entries, none of them "dispatched", prove that main's
// true result stopped the key.
TEST(PreTranslate, AKeyInAModelessPopupReachesTheMainFramesAccelerators) {
    std::vector<std::string> log;
    Translator main(&log, "main", true);
    Translator popup(&log, "popup", false);
    Translator field(&log, "field", false);
    ASSERT_TRUE(uitest::CreateTopLevel(main, L"main", 300, 200, true));
    ASSERT_TRUE(popup.Create(0, L"", L"popup", WS_POPUP | WS_VISIBLE, 50, 50, 100, 80, main.Hwnd(), nullptr));
    ASSERT_TRUE(uitest::CreateChild(field, popup.Hwnd(), 5));
    uitest::MainWindowScope scope(&main);
    uitest::DrainQueue();
    ::PostMessageW(field.Hwnd(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(PumpMessages());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "field");
    EXPECT_EQ(log[1], "popup");
    EXPECT_EQ(log[2], "main");  // consumed there: never dispatched
}

TEST(PreTranslate, AnUnconsumedKeyIsDispatched) {
    std::vector<std::string> log;
    Translator main(&log, "main", false);
    ASSERT_TRUE(uitest::CreateTopLevel(main, L"main", 300, 200, true));
    uitest::MainWindowScope scope(&main);
    uitest::DrainQueue();
    ::PostMessageW(main.Hwnd(), WM_KEYDOWN, 'B', 0);
    PumpMessages();
    // The window is both target and main window, yet it is offered the key just once before
    // dispatch.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "main dispatched");
}

}  // namespace
