/*
 * Hands out equal-sized nodes from a linked free list and fetches a whole block from the heap only
 * when that list is empty. Free puts a node back at the head, so the last one freed is the next
 * one handed out. The free list, the chain of blocks and the block count and limit share one lock.
 */
#include "framework/KFixedAlloc.h"

#include "framework/KCriticalSection.h"

#include <cstdlib>

KFixedAlloc::KFixedAlloc(int nodeSize, int nodesPerBlock)
    // A node must be able to hold the free-list link.
    : m_nodeSize(nodeSize < static_cast<int>(sizeof(Link)) ? static_cast<int>(sizeof(Link)) : nodeSize),
      m_nodesPerBlock(nodesPerBlock < 1 ? 1 : nodesPerBlock) {
    ::InitializeCriticalSection(&m_lock);
}

KFixedAlloc::~KFixedAlloc() {
    // FreeAll takes the lock, so it has to finish before the critical section is deleted.
    FreeAll();
    ::DeleteCriticalSection(&m_lock);
}

void* KFixedAlloc::Alloc() {
    KCriticalSectionLock lock(m_lock);
    if (!m_freeList) {
        if (m_blockLimit >= 0 && m_blockCount >= m_blockLimit) return nullptr;
        // Ten nodes of 16 bytes take 168 bytes with the header.
        const size_t bytes = static_cast<size_t>(m_nodesPerBlock) * m_nodeSize + kBlockHeader;
        auto* block = static_cast<Link*>(std::malloc(bytes));
        if (!block) return nullptr;
        block->next = m_blocks;
        m_blocks = block;
        ++m_blockCount;
        char* first = reinterpret_cast<char*>(block) + kBlockHeader;
        for (int i = m_nodesPerBlock - 1; i >= 0; --i) {
            auto* node = reinterpret_cast<Link*>(first + static_cast<size_t>(i) * m_nodeSize);
            node->next = m_freeList;
            m_freeList = node;
        }
    }
    Link* node = m_freeList;
    m_freeList = node->next;
    return node;
}

void KFixedAlloc::Free(void* node) {
    if (!node) return;
    KCriticalSectionLock lock(m_lock);
    auto* link = static_cast<Link*>(node);
    // The link overwrites the node's first bytes. The node must come from this pool and be given
    // back once: a second Free would put it in the list twice.
    link->next = m_freeList;
    m_freeList = link;
}

void KFixedAlloc::FreeAll() {
    KCriticalSectionLock lock(m_lock);
    while (m_blocks) {
        Link* next = m_blocks->next;
        std::free(m_blocks);
        m_blocks = next;
    }
    m_blockCount = 0;
    m_freeList = nullptr;
}

int KFixedAlloc::BlockCount() const {
    KCriticalSectionLock lock(m_lock);
    return m_blockCount;
}

int KFixedAlloc::FreeNodeCount() const {
    KCriticalSectionLock lock(m_lock);
    int count = 0;
    for (Link* node = m_freeList; node; node = node->next) ++count;
    return count;
}

void KFixedAlloc::SetBlockLimit(int blocks) {
    KCriticalSectionLock lock(m_lock);
    // A limit below the current count frees nothing; it only stops new blocks, while nodes on the
    // free list are still handed out.
    m_blockLimit = blocks < 0 ? -1 : blocks;
}
