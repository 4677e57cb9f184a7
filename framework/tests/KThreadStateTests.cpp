/*
 * Checks the records each thread keeps for itself, the slot table that hands out their places, and
 * the application-wide state built on them. CountedRecord counts its making and deletion in two
 * globals, and the tests compare differences because the counts run on from test to test. One more
 * check runs in a global's destructor at process exit, after the tests are over.
 */
#include "framework/KThreadState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// Plain ints are enough: the one other thread that makes a record is joined before the counts are
// read. Having no destructor, they can still be read by the check at exit.
int g_recordsMade = 0;
int g_recordsDeleted = 0;

struct CountedRecord : KThreadRecord {
    CountedRecord() { ++g_recordsMade; }
    ~CountedRecord() override { ++g_recordsDeleted; }
    // The thread that ran the constructor, which shows that a record is made on the thread that
    // asks for it.
    DWORD thread = ::GetCurrentThreadId();
};

KThreadRecord* MakeCounted() { return new CountedRecord(); }

// Runs after the application state is destroyed at exit (it is made before
// it): from then on a thread-local static must give null and make nothing.
struct AfterExitCheck {
    // Not used before the destructor, so its first request comes when the application state is
    // gone.
    KThreadLocal local;
    ~AfterExitCheck() {
        // Kept to tell a plain null from a record that was made and then lost. GoogleTest can no
        // longer report at this point, so a failure ends the process with code 3 or 4.
        const int made = g_recordsMade;
        if (local.GetData(&MakeCounted) != nullptr || g_recordsMade != made || KThreadState::Get() != nullptr)
            std::_Exit(3);
        // Every record still held at exit was deleted by its slot's release.
        if (g_recordsDeleted != g_recordsMade) std::_Exit(4);
    }
};
// 101 is the earliest priority open to user code. Destruction runs in reverse, so this object goes
// after those constructed later.
AfterExitCheck g_afterExit __attribute__((init_priority(101)));

TEST(KThreadLocal, EachThreadGetsItsOwnRecordAndFreeingTheSlotDeletesAll) {
    // On the heap, so that the test itself decides when the slot is freed.
    auto* local = new KThreadLocal;
    const int deletedBefore = g_recordsDeleted;
    auto* mine = static_cast<CountedRecord*>(local->GetData(&MakeCounted));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(local->GetData(&MakeCounted), mine);  // made once per thread
    EXPECT_EQ(local->GetDataNoCreate(), mine);
    CountedRecord* theirs = nullptr;
    // Starts as a non-null value, so the null checked below must have come from the thread.
    KThreadRecord* theirsBeforeMaking = reinterpret_cast<KThreadRecord*>(1);
    std::thread([&] {
        theirsBeforeMaking = local->GetDataNoCreate();
        theirs = static_cast<CountedRecord*>(local->GetData(&MakeCounted));
    }).join();
    EXPECT_EQ(theirsBeforeMaking, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    // Read after the thread has ended: its record has to outlive it until the slot is freed.
    EXPECT_NE(theirs->thread, mine->thread);
    delete local;  // frees the slot
    EXPECT_EQ(g_recordsDeleted - deletedBefore, 2);
}

TEST(KThreadLocal, NoSlotMeansNoRecord) {
    KThreadLocal local;
    // A slot is taken only when a record is to be made; looking for one leaves it at -1.
    EXPECT_EQ(local.GetSlot(), -1);
    EXPECT_EQ(local.GetDataNoCreate(), nullptr);
    EXPECT_EQ(local.GetSlot(), -1);
}

TEST(KThreadSlots, HintFirstThenLowestFreeSlot) {
    // The hint is the slot after the last one given.
    KThreadSlots slots;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slots.AllocSlot(), i);
    slots.FreeSlot(1);
    EXPECT_EQ(slots.AllocSlot(), 4);  // the hint (4) is free: slot 1 waits
    for (int i = 5; i < 32; ++i) EXPECT_EQ(slots.AllocSlot(), i);
    EXPECT_EQ(slots.Capacity(), 32);
    // The hint is past the flags now: the scan finds the lowest free slot.
    EXPECT_EQ(slots.AllocSlot(), 1);
    slots.FreeSlot(7);
    slots.FreeSlot(9);
    // The hint (2) is taken: scan again, lowest first.
    EXPECT_EQ(slots.AllocSlot(), 7);
    // The hint is 8 now and still taken, so the scan goes on to 9.
    EXPECT_EQ(slots.AllocSlot(), 9);
    EXPECT_EQ(slots.AllocSlot(), 32);  // full: 32 more flags
    EXPECT_EQ(slots.Capacity(), 64);
    // One past the highest slot given, 32.
    EXPECT_EQ(slots.MaxSlot(), 33);
}

TEST(KThreadSlots, TablesGrowToTheHighestSlot) {
    KThreadSlots slots;
    const int low = slots.AllocSlot();
    for (int i = 0; i < 40; ++i) slots.AllocSlot();
    // Slot 41, after 0 to 40: beyond the first 32 flags. Setting the low slot first makes the
    // table grow for the high one, and the entries between must read as null.
    const int high = slots.AllocSlot();
    const int deletedBefore = g_recordsDeleted;
    slots.SetValue(low, new CountedRecord());
    slots.SetValue(high, new CountedRecord());
    EXPECT_NE(slots.GetValue(high), nullptr);
    EXPECT_EQ(slots.GetValue(high - 1), nullptr);
    slots.FreeSlot(low);
    EXPECT_EQ(slots.GetValue(low), nullptr);
    EXPECT_EQ(g_recordsDeleted - deletedBefore, 1);
    // Destroying the table deletes what is left.
}

TEST(KThreadState, WindowRecordsAndCurrentMessagePerThread) {
    ASSERT_NE(KThreadState::Get(), nullptr);
    KWndThreadState* wnd = GetWndThreadState();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(GetWndThreadStateNoCreate(), wnd);
    EXPECT_EQ(GetMainWindowObjectSlot(), &wnd->mainWindow);
    EXPECT_EQ(wnd->hookCount, 0);
    MSG* mine = GetCurrentMessage();
    ASSERT_NE(mine, nullptr);
    mine->message = WM_USER + 5;
    MSG* theirs = nullptr;
    // Starts at 1 so that the 0 below proves the new thread's message began zeroed.
    UINT theirMessage = 1;
    std::thread([&] {
        theirs = GetCurrentMessage();
        theirMessage = theirs->message;
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirMessage, 0u);
    EXPECT_EQ(GetCurrentMessage()->message, static_cast<UINT>(WM_USER + 5));
}

TEST(KThreadState, ActiveDialogAndTitle) {
    // No window has to exist: the handle is just stored and given back.
    HWND fake = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    SetActiveDialog(fake);
    EXPECT_EQ(GetActiveDialog(), fake);
    SetActiveDialog(nullptr);
    EXPECT_EQ(GetActiveDialog(), nullptr);
    KThreadState::Get()->SetTitle(L"翎帆");
    EXPECT_EQ(KThreadState::Get()->appTitle, L"翎帆");
}

TEST(KThreadState, HalftoneBrushIsMadeOnceAndAlternatesPixels) {
    HBRUSH brush = KThreadState::Get()->GetHalftoneBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(KThreadState::Get()->GetHalftoneBrush(), brush);

    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and would give
    // another of that kind.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 8, 8);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    RECT all{0, 0, 8, 8};
    ::FillRect(dc, &all, brush);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 7; ++x) EXPECT_NE(::GetPixel(dc, x, y), ::GetPixel(dc, x + 1, y)) << x << "," << y;
        // Row 7 is compared with row 0, so the pattern also joins up where it repeats. As each row
        // alternates, column 0 is enough to show the shift between rows.
        EXPECT_NE(::GetPixel(dc, 0, y), ::GetPixel(dc, 0, (y + 1) % 8)) << y;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

}  // namespace
