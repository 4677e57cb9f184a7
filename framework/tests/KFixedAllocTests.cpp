/*
 * Pins down how KFixedAlloc cuts blocks into nodes of one size, reuses freed nodes and behaves
 * when it may not grow. The constructor takes the node size and the nodes per block, mostly kept
 * small here so that a few calls fill a block. Results are judged by returned addresses and by the
 * block and free-node counters, and the last two tests add threads to check the lock.
 */
#include "framework/KFixedAlloc.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(KFixedAlloc, NewBlockHandsOutLowestNodeFirst) {
    KFixedAlloc pool(32, 4);
    char* first = static_cast<char*>(pool.Alloc());
    char* second = static_cast<char*>(pool.Alloc());
    char* third = static_cast<char*>(pool.Alloc());
    EXPECT_EQ(second - first, 32);
    EXPECT_EQ(third - second, 32);
    EXPECT_EQ(pool.BlockCount(), 1);
    EXPECT_EQ(pool.FreeNodeCount(), 1);
}

TEST(KFixedAlloc, FreedNodeIsReusedAndBlocksGrowOnDemand) {
    KFixedAlloc pool(16, 2);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 1);
    void* c = pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 2);
    pool.Free(b);
    // The second block still has a free node, so getting b back shows that the node freed last is
    // handed out first.
    EXPECT_EQ(pool.Alloc(), b);
    pool.Free(nullptr);  // ignored
    std::set<void*> distinct{a, b, c};
    EXPECT_EQ(distinct.size(), 3u);
}

TEST(KFixedAlloc, FreeAllReleasesEveryBlock) {
    KFixedAlloc pool(16, 8);
    // 20 nodes at 8 per block need 3 blocks.
    for (int i = 0; i < 20; ++i) ASSERT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.BlockCount(), 3);
    pool.FreeAll();
    EXPECT_EQ(pool.BlockCount(), 0);
    EXPECT_EQ(pool.FreeNodeCount(), 0);
    EXPECT_NE(pool.Alloc(), nullptr);
}

TEST(KFixedAlloc, RefusedGrowthGivesNullAndReleasesTheLock) {
    KFixedAlloc pool(16, 2);
    pool.SetBlockLimit(1);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
    // Another thread can still take the lock after the failure.
    void* fromThread = reinterpret_cast<void*>(1);
    // If the failed Alloc had kept the lock, this thread would block and join would never return.
    std::thread([&] {
        pool.Free(a);
        fromThread = pool.Alloc();
    }).join();
    EXPECT_EQ(fromThread, a);
    // -1 lifts the limit, so the pool can grow again.
    pool.SetBlockLimit(-1);
    EXPECT_NE(pool.Alloc(), nullptr);
}

TEST(KFixedAlloc, ThreadsShareOnePoolSafely) {
    KFixedAlloc pool(24, 64);
    std::vector<std::thread> threads;
    // Sized before the threads start; each one then appends only to its own list and needs no
    // lock.
    std::vector<std::vector<void*>> taken(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &taken, t] {
            for (int i = 0; i < 2000; ++i) {
                void* node = pool.Alloc();
                if (i % 3 == 0)
                    pool.Free(node);
                else
                    taken[t].push_back(node);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<void*> distinct;
    size_t total = 0;
    for (auto& list : taken) {
        total += list.size();
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), total);  // no node handed out twice
}

}  // namespace
