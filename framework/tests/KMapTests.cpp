/*
 * Examines the hash map through its lookups, bucket positions and table lifetime. ValueAt finds a
 * key or inserts it and returns a reference to write through, whereas Lookup and RemoveKey report
 * a missing key with false. The table appears with the first insertion and goes with the last key.
 * The string and list maps add checks on what happens to values that own something.
 */
#include "framework/KMap.h"

#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <set>

namespace {

void* P(intptr_t value) { return reinterpret_cast<void*>(value); }

TEST(KMap, FirstInsertionMakesTheDefaultTable) {
    KPtrMap map;
    EXPECT_FALSE(map.HasHashTable());
    void* out = P(1);
    EXPECT_FALSE(map.Lookup(3, out));
    // A failed lookup leaves the output as it was.
    EXPECT_EQ(out, P(1));
    map.ValueAt(3) = P(33);
    EXPECT_TRUE(map.HasHashTable());
    EXPECT_EQ(map.GetHashTableSize(), 17);
    EXPECT_TRUE(map.Lookup(3, out));
    EXPECT_EQ(out, P(33));
}

TEST(KMap, NewValueIsZeroAndExistingKeyIsReused) {
    KPtrMap map;
    // Even this read inserts the key, which is why the count is 1 below.
    EXPECT_EQ(map.ValueAt(100), nullptr);
    map[100] = P(7);
    EXPECT_EQ(map.ValueAt(100), P(7));
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(KMap, HashIsKeyShiftedRightByFour) {
    KPtrMap map;
    uint32_t bucket = 99, hash = 99;
    EXPECT_EQ(map.GetAssocAt(0x123, bucket, hash), nullptr);  // set even without a table
    EXPECT_EQ(hash, 0x12u);
    // 0x123 >> 4 is 0x12, or 18, and 18 % 17 puts it in bucket 1.
    EXPECT_EQ(bucket, 0x12u % 17);
    // -16 is 0xFFFFFFF0, and the shift must be unsigned: a signed one would give 0xFFFFFFFF.
    EXPECT_EQ(map.GetAssocAt(-16, bucket, hash), nullptr);
    EXPECT_EQ(hash, 0x0FFFFFFFu);
}

TEST(KMap, KeysSharingABucketAreFoundNewestFirst) {
    KPtrMap map;
    // Keys 0..15 share hash 0; 17 * 16 shares its bucket with them too.
    map.ValueAt(1) = P(1);
    map.ValueAt(2) = P(2);
    // 272 >> 4 is 17, and 17 % 17 is bucket 0.
    map.ValueAt(17 * 16) = P(3);
    uint32_t bucket, hash;
    KPtrMap::Assoc* newest = map.GetAssocAt(17 * 16, bucket, hash);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(bucket, 0u);
    // New entries go to the front of their bucket, so the keys come out as 272, 2, 1. GetNextAssoc
    // fills key and value, then moves pos, which turns null after the last entry.
    KPosition pos = map.GetStartPosition();
    int32_t key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key, 17 * 16);
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key, 2);
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(pos, nullptr);
    void* out;
    EXPECT_TRUE(map.Lookup(1, out));
    EXPECT_EQ(out, P(1));
    EXPECT_TRUE(map.Lookup(2, out));
    EXPECT_EQ(out, P(2));
}

TEST(KMap, RemovingTheLastKeyFreesTheTableAndNextInsertMakesOneOfStoredSize) {
    KPtrMap map;
    // False only stores the size; the table itself waits for the first insertion, and the size
    // outlives the table.
    map.InitHashTable(31, false);
    EXPECT_FALSE(map.HasHashTable());
    map.ValueAt(5) = P(5);
    map.ValueAt(6) = P(6);
    void* out = nullptr;
    EXPECT_TRUE(map.RemoveKey(5, &out));
    EXPECT_EQ(out, P(5));
    EXPECT_FALSE(map.RemoveKey(5));
    EXPECT_TRUE(map.HasHashTable());
    EXPECT_TRUE(map.RemoveKey(6));
    EXPECT_FALSE(map.HasHashTable());
    EXPECT_EQ(map.GetCount(), 0);
    map.ValueAt(8) = P(8);
    EXPECT_EQ(map.GetHashTableSize(), 31);
    EXPECT_TRUE(map.HasHashTable());
}

TEST(KMap, IterationVisitsEveryAssociationOnce) {
    KPtrMap map;
    // Keys up to 1393 give hashes 0 to 87, so with 17 buckets the walk must follow chains as well
    // as move between buckets.
    for (int i = 0; i < 200; ++i) map.ValueAt(i * 7) = P(i);
    std::set<int32_t> seen;
    for (KPosition pos = map.GetStartPosition(); pos;) {
        int32_t key;
        void* value;
        map.GetNextAssoc(pos, key, value);
        EXPECT_EQ(value, P(key / 7));
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(KIntStringMap, ValuesAreStringsReleasedOnRemoval) {
    KString text(L"宗");
    {
        KIntStringMap map;
        // A fresh value reports -1 instead of a real reference count.
        EXPECT_EQ(map.ValueAt(1).GetRefCount(), -1);
        map.ValueAt(1) = text;
        map.ValueAt(2) = text;
        EXPECT_EQ(text.GetRefCount(), 3);
        KString out;
        EXPECT_TRUE(map.RemoveKey(1, &out));
        EXPECT_EQ(out, L"宗");
        // The removed value lives on in out, so it must be dropped before the count falls to text
        // plus key 2.
        out.Empty();
        EXPECT_EQ(text.GetRefCount(), 2);
    }
    EXPECT_EQ(text.GetRefCount(), 1);
}

TEST(KListMap, EachKeyOwnsAListThatIsEmptiedWithIt) {
    KListMap map;
    KPtrList& list = map.ValueAt(4);
    EXPECT_EQ(list.GetBlockSize(), 10);
    list.AddTail(P(1));
    list.AddTail(P(2));
    EXPECT_EQ(map.ValueAt(4).GetCount(), 2);
    // Empties the list stored under the key without removing the key.
    KListMap::ClearValue(map.ValueAt(4));
    EXPECT_TRUE(map.ValueAt(4).IsEmpty());
    map.ValueAt(9).AddTail(P(3));
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
}

}  // namespace
