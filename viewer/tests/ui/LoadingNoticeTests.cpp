// The loading notice for real: its busy box lives on a thread of its own, keeps
// its bar moving while the caller's thread is busy, takes new texts by thread
// message and goes with its thread on Close.
#include "viewer/LoadingNotice.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KBusyWnd.h"
#include "testsupport/Screenshot.h"

namespace {

std::wstring TextOf(HWND box) {
    wchar_t text[600] = {};
    ::GetDlgItemTextW(box, KBusyWnd::kTextId, text, 600);
    return text;
}

// Pumps this thread's messages until the condition holds or the time is up.
template <class F>
bool WaitFor(F condition, DWORD milliseconds = 5000) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > milliseconds) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(10);
    }
    return true;
}

TEST(LoadingNotice, ShowsItsTextInABoxOfItsOwnThread) {
    LoadingNotice notice;
    ASSERT_TRUE(notice.Show(L"正在加载电子谱，请稍候..."));
    const HWND box = notice.Window();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(::IsWindowVisible(box));
    const DWORD owner = ::GetWindowThreadProcessId(box, nullptr);
    EXPECT_EQ(owner, notice.ThreadId());
    EXPECT_NE(owner, ::GetCurrentThreadId());
    EXPECT_EQ(TextOf(box), L"正在加载电子谱，请稍候...");
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(box, L"folivue-loading-notice").empty());
    notice.Close();
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_FALSE(notice.Shown());
    EXPECT_FALSE(notice.SetText(L"x")) << "no box to take it";
}

TEST(LoadingNotice, TheBarMovesWhileTheCallersThreadIsBusy) {
    LoadingNotice notice;
    ASSERT_TRUE(notice.Show(L"正在加载电子谱，请稍候..."));
    const HWND bar = ::GetDlgItem(notice.Window(), KBusyWnd::kBarId);
    ASSERT_NE(bar, nullptr);
    RECT r;
    ::GetWindowRect(bar, &r);
    auto glowColumn = [&] {
        // The brightest column of the bar's middle row, read from the screen.
        HDC screen = ::GetDC(nullptr);
        int best = -1, bestValue = -1;
        const int y = (r.top + r.bottom) / 2;
        for (int x = r.left + 2; x < r.right - 2; ++x) {
            const COLORREF c = ::GetPixel(screen, x, y);
            const int v = GetRValue(c) + GetGValue(c);
            if (v > bestValue) bestValue = v, best = x;
        }
        ::ReleaseDC(nullptr, screen);
        return best;
    };
    ::Sleep(200);
    const int before = glowColumn();
    // This thread pumps nothing for a while; the notice's thread draws on.
    ::Sleep(400);
    const int after = glowColumn();
    EXPECT_NE(before, after) << "the bar stood still";
}

TEST(LoadingNotice, ANewTextReplacesTheOldAndCloseLeavesNoThread) {
    LoadingNotice notice;
    ASSERT_TRUE(notice.Show(L"正在加载电子谱，请稍候..."));
    const HWND box = notice.Window();
    ASSERT_TRUE(notice.SetText(L"正在读取第 2 卷"));
    EXPECT_TRUE(WaitFor([&] { return TextOf(box) == L"正在读取第 2 卷"; }));
    // A text with a format character is shown as it is.
    ASSERT_TRUE(notice.SetText(L"100% 完成"));
    EXPECT_TRUE(WaitFor([&] { return TextOf(box) == L"100% 完成"; }));
    HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, notice.ThreadId());
    ASSERT_NE(thread, nullptr);
    notice.Close();
    EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the thread ended with Close";
    ::CloseHandle(thread);
    // Shown again: a new box and a new thread.
    ASSERT_TRUE(notice.Show(L"再次加载"));
    EXPECT_NE(notice.Window(), nullptr);
    EXPECT_EQ(TextOf(notice.Window()), L"再次加载");
}

TEST(LoadingNotice, TheDestructorClosesAShownNotice) {
    HWND box = nullptr;
    DWORD id = 0;
    {
        LoadingNotice notice;
        ASSERT_TRUE(notice.Show(L"正在加载电子谱，请稍候..."));
        box = notice.Window();
        id = notice.ThreadId();
        notice.SetText(L"将被丢弃的文字");
    }
    EXPECT_FALSE(::IsWindow(box));
    HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, id);
    if (thread) {
        EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        ::CloseHandle(thread);
    }
}

}  // namespace
