/*
 * Exercises the linked lists: node placement in blocks, links in both directions, and release of
 * what the nodes hold. A KPosition stands for a node; it comes from adding, finding or asking for
 * an end, and GetNext or GetPrev moves it along until it is null. The string lists are also
 * checked through reference counts, which reveal a node that keeps its text too long.
 */
#include "framework/KList.h"

#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns small numbers into distinguishable pointers, which must not be dereferenced.
void* P(intptr_t value) { return reinterpret_cast<void*>(value); }

std::vector<std::wstring> Texts(const KStringList& list) {
    std::vector<std::wstring> out;
    // GetNext returns the current element and moves pos on, so the loop needs no step of its own.
    for (KPosition pos = list.GetHeadPosition(); pos;) out.emplace_back(list.GetNext(pos).GetString());
    return out;
}

TEST(KList, NodesComeFromBlocksInAddressOrder) {
    KPtrList list(4);
    KPosition a = list.AddTail(P(1));
    KPosition b = list.AddTail(P(2));
    // Both nodes fit in one block of four, so they lie exactly one Node apart.
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), static_cast<ptrdiff_t>(sizeof(KPtrList::Node)));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(KList, LinksBothWaysAndRemovesInTheMiddle) {
    KPtrList list;
    list.AddTail(P(2));
    list.AddHead(P(1));
    KPosition three = list.AddTail(P(3));
    list.InsertBefore(three, P(25));
    list.InsertAfter(three, P(4));
    std::vector<intptr_t> forward;
    for (KPosition pos = list.GetHeadPosition(); pos;) forward.push_back(reinterpret_cast<intptr_t>(list.GetNext(pos)));
    EXPECT_EQ(forward, (std::vector<intptr_t>{1, 2, 25, 3, 4}));
    // Walking backward afterwards proves that removal repaired the previous links as well.
    list.RemoveAt(list.Find(P(25)));
    std::vector<intptr_t> backward;
    for (KPosition pos = list.GetTailPosition(); pos;)
        backward.push_back(reinterpret_cast<intptr_t>(list.GetPrev(pos)));
    EXPECT_EQ(backward, (std::vector<intptr_t>{4, 3, 2, 1}));
    EXPECT_EQ(list.RemoveHead(), P(1));
    EXPECT_EQ(list.RemoveTail(), P(4));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(KList, EmptyingFreesEveryBlockAndStartsAgain) {
    KPtrList list(2);
    // Five nodes at two per block spread over three blocks.
    for (int i = 0; i < 5; ++i) list.AddTail(P(i));
    while (!list.IsEmpty()) list.RemoveHead();
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    list.AddTail(P(7));
    EXPECT_EQ(list.GetHead(), P(7));
    EXPECT_EQ(list.GetTail(), P(7));
}

TEST(KStringList, NodeTextsAreReleased) {
    KString text(L"held");
    {
        KStringList list;
        list.AddTail(text);
        list.AddTail(text);
        // One reference is held by text and one by each of the two nodes.
        EXPECT_EQ(text.GetRefCount(), 3);
        EXPECT_EQ(list.RemoveHead(), L"held");
        EXPECT_EQ(text.GetRefCount(), 2);
    }
    EXPECT_EQ(text.GetRefCount(), 1);
}

TEST(KStringList, AddTailTextLoadsIds) {
    KStringList list;
    // MAKEINTRESOURCEW packs an id into the pointer; AddTailText recognises this and loads the
    // string resource instead of reading text there.
    list.AddTailText(MAKEINTRESOURCEW(101));
    list.AddTailText(L"plain");
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"翎帆", L"plain"}));
}

TEST(KStringList, FindStartsAfterTheGivenNode) {
    KStringList list;
    KPosition first = list.AddTail(KString(L"a"));
    list.AddTail(KString(L"b"));
    KPosition last = list.AddTail(KString(L"a"));
    EXPECT_EQ(list.Find(L"a"), first);
    // The given node itself is skipped, so passing back the last hit continues the search.
    EXPECT_EQ(list.Find(L"a", first), last);
    EXPECT_EQ(list.Find(L"a", last), nullptr);
    EXPECT_EQ(list.Find(L"zz"), nullptr);
}

TEST(KStringList, SplitKeepsEmptyParts) {
    KStringList list;
    list.AddTail(KString(L"old"));
    // Split replaces the old content. Three separators make four parts, and empty text still makes
    // one.
    EXPECT_EQ(list.Split(L"a;;b;", L';'), 4);
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a", L"", L"b", L""}));
    EXPECT_EQ(list.Split(L"", L';'), 1);
}

TEST(KPairList, HoldsPairs) {
    KPairList list;
    list.AddTail(KIntPair{1, 2});
    EXPECT_EQ(list.GetHead().second, 2);
    EXPECT_NE(list.Find(KIntPair{1, 2}), nullptr);
}

TEST(KIntPtrList, ValueAtAppendsOnceThenFinds) {
    KIntPtrList list;
    list.ValueAt(5) = P(50);
    list.ValueAt(3) = P(30);
    // Key 5 exists already, so its value is overwritten and its place ahead of 3 kept.
    list.ValueAt(5) = P(55);
    EXPECT_EQ(list.GetCount(), 2);
    ASSERT_NE(list.Find(5), nullptr);
    EXPECT_EQ(list.Find(5)->value, P(55));
    EXPECT_EQ(list.GetHead()->key, 5);
    EXPECT_EQ(list.GetHead()->next->key, 3);
    EXPECT_EQ(list.Find(4), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
}

}  // namespace
