/*
 * Checks the start, resume, stop and exit code of KWorkerThread, and the wait that keeps an eye on
 * the message queue. CountingThread stays in Run until its release event is set, so a test decides
 * when the thread may end. Tests set the event before StopAndWait, which would otherwise sit out
 * the 5 seconds Run waits at most.
 */
#include "framework/KWorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingThread : public KWorkerThread {
public:
    std::atomic<int> runs{0};
    // Manual reset: once set it stays set, so a second run passes straight through.
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Not atomic, so it is read only after StopAndWait.
    bool hadQueue = false;
    ~CountingThread() override {
        ::SetEvent(release);
        // Has to happen here and not in the base destructor: Run uses members of this class, and
        // the handle is closed next.
        StopAndWait();
        ::CloseHandle(release);
    }

protected:
    int Run() override {
        ++runs;
        // The post comes before the peek, because PeekMessage would itself create the queue being
        // tested for.
        MSG msg;
        // A queue exists when PostThreadMessage to this thread succeeds.
        hadQueue = ::PostThreadMessageW(::GetCurrentThreadId(), WM_USER + 5, 0, 0) != FALSE;
        ::PeekMessageW(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE);
        ::WaitForSingleObject(release, 5000);
        return 42;
    }
};

TEST(KWorkerThread, SuspendedStartRunsNothingUntilResume) {
    CountingThread thread;
    ASSERT_TRUE(thread.Start(true, false));
    ::Sleep(200);
    EXPECT_EQ(thread.runs.load(), 0);
    EXPECT_EQ(thread.GetExitCode(), STILL_ACTIVE);
    EXPECT_TRUE(thread.Resume());
    // Waits up to 2 seconds (200 times 10 ms) for the thread to get going.
    for (int i = 0; i < 200 && thread.runs.load() == 0; ++i) ::Sleep(10);
    EXPECT_EQ(thread.runs.load(), 1);
    ::SetEvent(thread.release);
    thread.StopAndWait();
    EXPECT_EQ(thread.GetExitCode(), 42);
}

TEST(KWorkerThread, MessageQueueOnlyWhenAsked) {
    CountingThread with;
    ASSERT_TRUE(with.Start(false, true));
    ::SetEvent(with.release);
    with.StopAndWait();
    EXPECT_TRUE(with.hadQueue);
    EXPECT_EQ(with.GetExitCode(), 42);

    CountingThread none;
    EXPECT_EQ(none.GetExitCode(), 0);  // no thread yet
}

TEST(KWorkerThread, StartAgainWaitsForTheEarlierThread) {
    CountingThread thread;
    ASSERT_TRUE(thread.Start(false, false));
    ::SetEvent(thread.release);
    // The count of 2 at the end shows that both threads ran.
    ASSERT_TRUE(thread.Start(false, false));
    thread.StopAndWait();
    EXPECT_EQ(thread.runs.load(), 2);
}

// param carries the thread id itself, not an address.
DWORD WINAPI PostQuitLater(void* param) {
    ::Sleep(100);
    ::PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(param)), WM_QUIT, 7, 0);
    return 0;
}

TEST(WaitWithMessages, QuitEndsTheWaitAndStaysPosted) {
    // The peek creates this thread's message queue; without one the posted WM_QUIT would be lost.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE poster = ::CreateThread(nullptr, 0, PostQuitLater,
                                   reinterpret_cast<void*>(static_cast<UINT_PTR>(::GetCurrentThreadId())), 0, nullptr);
    EXPECT_FALSE(WaitWithMessages(never));
    // The quit must still be there, with its code 7, for an outer message loop. Removing it keeps
    // it from ending the wait of the next test.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    ::WaitForSingleObject(poster, INFINITE);
    ::CloseHandle(poster);
    ::CloseHandle(never);
}

TEST(WaitWithMessages, SignalledHandleEndsTheWait) {
    HANDLE done = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_TRUE(WaitWithMessages(done));
    ::CloseHandle(done);
}

}  // namespace
