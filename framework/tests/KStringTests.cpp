/*
 * Exercises the copy-on-write string KString through its public interface, watching buffer
 * addresses, reference counts and capacities as well as text. Copies share one counted buffer
 * until a write separates them, and empty strings share one buffer whose count reads -1. Buffers
 * up to 512 units come from four fixed-size pools reached through KStringPool, longer ones are
 * sized exactly. The pools outlive a single test, so a test that changes a pool's limit or takes a
 * node from it directly has to put things back before it ends.
 */
#include "framework/KString.h"

#include "framework/KFixedAlloc.h"
#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Packs a resource id into a pointer value. The result does not point at text, so it may only go
// to code that tells ids from real pointers before reading through them.
const wchar_t* Id(int id) { return MAKEINTRESOURCEW(id); }

// Equal addresses show that null, zero-length and default construction end in one common buffer.
// The count stays at -1 while copies come and go, so it works as a marker and not as a number of
// owners.
TEST(KStringSharing, EmptyStringIsSharedAndNeverCounted) {
    KString a;
    KString b(static_cast<const wchar_t*>(nullptr));
    KString c(L"");
    KString d(L'x', 0);
    KString e("");
    EXPECT_EQ(a.GetRefCount(), -1);
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetString(), c.GetString());
    EXPECT_EQ(a.GetString(), d.GetString());
    EXPECT_EQ(a.GetString(), e.GetString());
    {
        KString copy(a);
        KString assigned;
        assigned = a;
        EXPECT_EQ(copy.GetRefCount(), -1);
        EXPECT_EQ(assigned.GetString(), a.GetString());
    }
    EXPECT_EQ(a.GetRefCount(), -1);
    EXPECT_EQ(*a.GetString(), L'\0');
}

// The count follows the owners: three after the copies, two once b writes, one once c appends. A
// writer has to leave the shared buffer before changing it, or the other holders would see the new
// text.
TEST(KStringSharing, CopiesShareUntilOneWrites) {
    KString a(L"genealogy");
    KString b(a);
    KString c;
    c = b;
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetString(), c.GetString());
    EXPECT_EQ(a.GetRefCount(), 3);

    b.SetAt(0, L'G');
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_EQ(a, L"genealogy");
    EXPECT_EQ(b, L"Genealogy");
    EXPECT_EQ(a.GetRefCount(), 2);

    c += L"!";
    EXPECT_EQ(a, L"genealogy");
    EXPECT_EQ(c, L"genealogy!");
    EXPECT_EQ(a.GetRefCount(), 1);
}

// The nine units of the final text fit the 64-unit buffer and nobody else holds it, so the three
// kinds of append can write in place. Callers still must not rely on the address once the text
// outgrows its capacity.
TEST(KStringSharing, AppendingToOwnedStringWithRoomKeepsBuffer) {
    KString s(L"abc");
    const wchar_t* before = s.GetString();
    s += L"def";
    s += L'g';
    s += KString(L"hi");
    EXPECT_EQ(s.GetString(), before);
    EXPECT_EQ(s, L"abcdefghi");
    EXPECT_EQ(s.GetCapacity(), 64);
}

// 60 + 10 = 70 units no longer fit in 64, so the text moves to a 128-unit buffer. Units 59 and 60
// are checked because they are the seam between the old text and the appended part.
TEST(KStringSharing, AppendingPastCapacityMovesToNextClass) {
    KString s(L'a', 60);
    s += KString(L'b', 10);
    EXPECT_EQ(s.GetLength(), 70);
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(s.GetAt(59), L'a');
    EXPECT_EQ(s.GetAt(60), L'b');
    EXPECT_EQ(s.GetString()[70], L'\0');
}

// Source and target are the same buffer, and 120 units force a move out of the 64-unit class. The
// old buffer must stay readable until both halves are copied.
TEST(KStringSharing, AppendingStringToItselfDoublesIt) {
    KString s(L'x', 60);
    s += s;
    EXPECT_EQ(s, KString(L'x', 120));
}

// Four threads each make and drop two copies 20000 times. An update of the count that was not
// atomic could lose a step and leave a final count other than 1, or free the buffer while it is in
// use.
TEST(KStringSharing, CopiesMayBeReleasedOnOtherThreads) {
    KString shared(L"shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                KString copy(shared);
                KString again = copy;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
    EXPECT_EQ(shared, L"shared text");
}

struct CapacityCase {
    const char* name;
    int length;
    int capacity;
};

class KStringCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(KStringCapacity, LengthPicksItsClass) {
    KString s(L'q', GetParam().length);
    EXPECT_EQ(s.GetLength(), GetParam().length);
    EXPECT_EQ(s.GetCapacity(), GetParam().capacity);
    EXPECT_EQ(s.GetString()[GetParam().length], L'\0');
}

// The rows sit on the class edges: 64 units still fit the first class, 65 go to 128, and 512 fill
// the last one. From 513 on the capacity equals the length. The terminator is not part of the
// capacity.
INSTANTIATE_TEST_SUITE_P(Table, KStringCapacity,
                         ::testing::Values(CapacityCase{"one", 1, 64}, CapacityCase{"fullFirstPool", 64, 64},
                                           CapacityCase{"secondPool", 65, 128}, CapacityCase{"thirdPool", 129, 256},
                                           CapacityCase{"fullLastPool", 512, 512}, CapacityCase{"heapExact", 513, 513},
                                           CapacityCase{"heapLarge", 5000, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KStringPools, BuffersComeFromThePoolsAndGoBack) {
    for (int index = 0; index < 4; ++index) {
        const int length = 64 << index;
        const void* node;
        {
            KString s(L'p', length);
            // The header lies directly in front of the text, so stepping back by its size gives
            // the address the pool handed out.
            node = reinterpret_cast<const char*>(s.GetString()) - sizeof(KStringData);
        }
        // The free list is last in, first out: the node just freed is handed out next.
        void* again = KStringPool(index).Alloc();
        EXPECT_EQ(again, node) << "pool " << index;
        KStringPool(index).Free(again);
        // Twelve header bytes plus the text and its terminator, rounded up to a multiple of four.
        // For length 64 that is 12 + 130 = 142, which becomes 144.
        EXPECT_EQ(KStringPool(index).NodeSize(), (12 + (length + 1) * 2 + 3) / 4 * 4);
    }
}

TEST(KStringPools, FailingPoolThrowsAndKeepsTheOldText) {
    KFixedAlloc& pool = KStringPool(3);
    // Capping the pool at the blocks it already has stops it from growing, so only its present
    // free nodes can be handed out.
    pool.SetBlockLimit(pool.BlockCount());
    KString keep(L"kept");
    std::vector<KString> held;
    bool failed = false;
    // Take every free node of the 512-unit pool; the next must fail cleanly.
    for (int i = 0; i < 10000 && !failed; ++i) {
        try {
            KString big(L'z', 300);
            // The stored copy shares the buffer, which keeps the node in use after big goes out of
            // scope.
            held.push_back(big);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_THROW(keep = KString(L'y', 400), std::bad_alloc);
    EXPECT_EQ(keep, L"kept");
    const std::wstring tail(300, L'w');
    // 4 + 300 = 304 units exceed the 256-unit class, so the append needs the exhausted pool. The
    // allocation has to come before any change to keep.
    EXPECT_THROW(keep += tail.c_str(), std::bad_alloc);
    EXPECT_EQ(keep, L"kept");
    pool.SetBlockLimit(-1);
    held.clear();
    KString after(L'z', 300);
    EXPECT_EQ(after.GetCapacity(), 512);
}

// An explicit count is trusted over a terminator, so a zero inside the text is copied too. A zero
// or negative count, or a null pointer, gives the shared empty string.
TEST(KStringBuild, ConstructorsCopyWhatTheyAreGiven) {
    const wchar_t withZero[] = {L'a', 0, L'b'};
    KString counted(withZero, 3);
    EXPECT_EQ(counted.GetLength(), 3);
    EXPECT_EQ(counted.GetAt(2), L'b');
    EXPECT_EQ(KString(L'-', 3), L"---");
    EXPECT_EQ(KString(L'-', -2).GetRefCount(), -1);
    EXPECT_EQ(KString(L"abc", 0).GetRefCount(), -1);
    EXPECT_EQ(KString("ascii"), L"ascii");
    EXPECT_EQ(KString("abcdef", 3), L"abc");
    EXPECT_EQ(KString(static_cast<const char*>(nullptr), 4).GetRefCount(), -1);
}

TEST(KStringBuild, AnsiTextUsesTheChineseCodePage) {
    ASSERT_EQ(::GetACP(), 936u);
    const char gbk[] = "\xD7\xDA\xC6\xD7";  // 宗谱 in code page 936
    KString s(gbk);
    EXPECT_EQ(s, L"宗谱");
    EXPECT_EQ(s.GetLength(), 2);
    KString t;
    t = gbk;
    EXPECT_EQ(t, L"宗谱");
    // The count is in bytes of the source, not in characters: two bytes make one Chinese character
    // here.
    KString bytes(gbk, 2);
    EXPECT_EQ(bytes, L"宗");
}

// Assigning empty text to an unshared buffer only sets the length to 0. Empty() gives a buffer
// back only when there is text in it, so the last call is the one that returns to the shared empty
// string.
TEST(KStringBuild, AssigningEmptyToOwnedBufferKeepsItThenEmptyReleases) {
    KString s(L"abcdef");
    const wchar_t* buffer = s.GetString();
    s = L"";
    EXPECT_EQ(s.GetString(), buffer);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetRefCount(), 1);
    s.Empty();  // already empty: the buffer stays for reuse
    EXPECT_EQ(s.GetString(), buffer);
    s = L"xy";
    EXPECT_EQ(s.GetString(), buffer);
    s.Empty();
    EXPECT_EQ(s.GetRefCount(), -1);
}

TEST(KStringBuild, AssigningEmptyStringToSharedBufferReleasesIt) {
    KString a(L"text");
    KString b(a);
    b = KString();
    EXPECT_EQ(b.GetRefCount(), -1);
    EXPECT_EQ(a.GetRefCount(), 1);
    b = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(KStringBuild, AssigningPartOfItselfWorks) {
    KString s(L"abcdef");
    // The source lies inside the target's own buffer, two units in, so the copy has to cope with
    // overlapping ranges.
    s = s.GetString() + 2;
    EXPECT_EQ(s, L"cdef");
}

TEST(KStringBuild, MovedFromStringIsEmpty) {
    KString a(L"moved");
    KString b(static_cast<KString&&>(a));
    EXPECT_EQ(b, L"moved");
    EXPECT_EQ(a.GetRefCount(), -1);
    a = static_cast<KString&&>(b);
    EXPECT_EQ(a, L"moved");
    EXPECT_TRUE(b.IsEmpty());
}

TEST(KStringJoin, ConcatenationMakesExactLengthAndNullAddsNothing) {
    KString a(L"ab");
    KString b(L"cd");
    EXPECT_EQ(a + b, L"abcd");
    EXPECT_EQ(a + L"x", L"abx");
    EXPECT_EQ(L"x" + a, L"xab");
    EXPECT_EQ(a + L'!', L"ab!");
    EXPECT_EQ(L'!' + a, L"!ab");
    KString viaNull = a + static_cast<const wchar_t*>(nullptr);
    // Nothing is added, so the result shares a's buffer instead of copying it.
    EXPECT_EQ(viaNull.GetString(), a.GetString());
    KString bothEmpty = KString() + KString();
    EXPECT_EQ(bothEmpty.GetRefCount(), -1);
    a += static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(a, L"ab");
}

// Lengths count as well as units. A comparison that stopped at the first zero would call the
// three-unit text equal to "a".
TEST(KStringJoin, EqualityComparesStoredUnits) {
    const wchar_t units[] = {L'a', 0, L'b'};
    EXPECT_FALSE(KString(units, 3) == KString(L"a"));
    EXPECT_TRUE(KString(units, 3) == KString(units, 3));
    EXPECT_TRUE(KString() == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(L"ab" == KString(L"ab"));
    EXPECT_TRUE(KString(L"ab") != L"abc");
}

TEST(KStringBuffer, GetBufferAndReleaseBuffer) {
    KString s(L"abc");
    KString other(s);
    // The buffer is shared with other at this point, so GetBuffer must hand out a private copy
    // before the caller writes.
    wchar_t* p = s.GetBuffer(100);
    EXPECT_EQ(s.GetLength(), 3);  // unchanged until released
    EXPECT_GE(s.GetCapacity(), 100);
    EXPECT_EQ(std::wstring(p), L"abc");
    std::wcscpy(p, L"written text");
    EXPECT_EQ(s.ReleaseBuffer(), 12);
    EXPECT_EQ(s, L"written text");
    EXPECT_EQ(other, L"abc");
    s.GetBuffer(0)[3] = 0;
    // With -1 the length is measured up to the first zero, which was just placed at index 3. An
    // explicit length, as in the next call, cuts there instead.
    EXPECT_EQ(s.ReleaseBuffer(-1), 3);
    EXPECT_EQ(s, L"wri");
    EXPECT_EQ(s.ReleaseBuffer(2), 2);
    EXPECT_EQ(s, L"wr");
}

TEST(KStringBuffer, ReleaseBufferOnSharedEmptyWritesNothing) {
    KString s;
    s.GetBuffer(0);
    EXPECT_EQ(s.ReleaseBuffer(), 0);
    EXPECT_EQ(s.GetRefCount(), -1);
}

TEST(KStringBuffer, GetBufferSetLengthAndFreeExtra) {
    KString s;
    wchar_t* p = s.GetBufferSetLength(100);
    EXPECT_EQ(s.GetLength(), 100);
    EXPECT_EQ(s.GetCapacity(), 128);
    for (int i = 0; i < 100; ++i) p[i] = L'a';
    s.ReleaseBuffer(10);
    EXPECT_EQ(s.GetCapacity(), 128);
    s.FreeExtra();
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_EQ(s, KString(L'a', 10));

    KString big(L'b', 600);
    big.ReleaseBuffer(520);
    // 520 units are still above the largest pool class, so the shrunken buffer gets exactly that
    // capacity.
    big.FreeExtra();
    EXPECT_EQ(big.GetCapacity(), 520);
    big.ReleaseBuffer(0);
    big.FreeExtra();
    EXPECT_EQ(big.GetRefCount(), -1);
}

TEST(KStringBuffer, SetAtOutsideTheTextIsIgnored) {
    KString s(L"abc");
    // Index 3 is the terminator's place; writing there would leave the text without an end.
    s.SetAt(3, L'x');
    s.SetAt(-1, L'x');
    EXPECT_EQ(s, L"abc");
    KString e;
    e.SetAt(0, L'x');
    EXPECT_EQ(e.GetRefCount(), -1);
}

TEST(KStringLoad, IdGivenAsTextLoadsTheEntry) {
    KString s(Id(101));
    EXPECT_EQ(s, L"翎帆");
    KString missing(Id(9999));
    EXPECT_EQ(missing.GetRefCount(), -1);
    KString t;
    EXPECT_FALSE(t.LoadString(9999));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.LoadString(101));
    EXPECT_EQ(t, L"翎帆");
}

struct LongEntryCase {
    const char* name;
    int id;
    int length;
    wchar_t first;
};

class KStringLongEntry : public ::testing::TestWithParam<LongEntryCase> {};

TEST_P(KStringLongEntry, ComesBackWhole) {
    KString s;
    EXPECT_TRUE(s.LoadString(GetParam().id));
    EXPECT_EQ(s.GetLength(), GetParam().length);
    EXPECT_EQ(s.GetAt(0), GetParam().first);
    // The expected texts run through 26 letters again and again. For length 600 the last index is
    // 599, and 599 % 26 = 1, so the text ends in B. A cut or shifted text would miss this.
    EXPECT_EQ(s.GetAt(GetParam().length - 1), GetParam().first + (GetParam().length - 1) % 26);
}

INSTANTIATE_TEST_SUITE_P(Table, KStringLongEntry,
                         ::testing::Values(LongEntryCase{"fitsLocalBuffer", 105, 254, L'a'},
                                           LongEntryCase{"fillsLocalBuffer", 102, 255, L'a'},
                                           LongEntryCase{"needsThirdStep", 103, 600, L'A'}),
                         [](const auto& info) { return std::string(info.param.name); });

// The return value counts units without the terminator, and a missing entry leaves an empty text
// instead of the old contents.
TEST(KStringLoad, LoadResourceTextClearsBufferWhenMissing) {
    wchar_t buffer[8] = L"junk";
    EXPECT_EQ(LoadResourceText(9999, buffer, 8), 0);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(LoadResourceText(101, buffer, 8), 2);
    EXPECT_EQ(std::wstring(buffer), L"翎帆");
}

}  // namespace
