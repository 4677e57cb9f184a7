#pragma once
// KFixedAlloc: a pool of equal-sized nodes carved from blocks.
//
// Invariants:
//  1. A block is one heap allocation of nodesPerBlock * nodeSize + kBlockHeader
//     bytes; its first word links the chain of blocks, its nodes begin
//     kBlockHeader bytes in.
//  2. A free node's first word links the free list; a new block pushes its
//     nodes from the last to the first, so the lowest node is handed out first.
//  3. Blocks are given back to the heap only by FreeAll (and the destructor).
//  4. Alloc, Free and FreeAll run under the pool's own lock.
#include "framework/KWin32.h"

#include <cstddef>

class KFixedAlloc {
public:
    static constexpr int kBlockHeader = 8;

    KFixedAlloc(int nodeSize, int nodesPerBlock);
    ~KFixedAlloc();
    KFixedAlloc(const KFixedAlloc&) = delete;
    KFixedAlloc& operator=(const KFixedAlloc&) = delete;

    // A node of NodeSize() bytes, or null when the pool needs a new block and
    // the heap (or the block limit) refuses it; the pool stays usable.
    void* Alloc();
    // A null node is ignored.
    void Free(void* node);
    // Frees every block at once; nodes handed out before become invalid.
    void FreeAll();

    int NodeSize() const { return m_nodeSize; }
    int NodesPerBlock() const { return m_nodesPerBlock; }
    int BlockCount() const;
    int FreeNodeCount() const;

    // At most this many blocks are ever allocated (-1: no limit). A pool that
    // must stay small, or a test of the out-of-memory path, sets it.
    void SetBlockLimit(int blocks);

private:
    struct Link {
        Link* next;
    };
    static_assert(sizeof(Link) <= kBlockHeader);

    int m_nodeSize;
    int m_nodesPerBlock;
    int m_blockLimit = -1;
    int m_blockCount = 0;
    Link* m_blocks = nullptr;
    Link* m_freeList = nullptr;
    mutable CRITICAL_SECTION m_lock;
};
