#pragma once
// KPlex: the blocks from which list nodes and map associations are carved.
// A block is one heap allocation of a link word (kHeader bytes) followed by
// count nodes; blocks form a chain that is freed as a whole.
#include <cstddef>
#include <cstdlib>
#include <new>

struct KPlex {
    static constexpr size_t kHeader = 16;  // keeps nodes 16-byte aligned
    KPlex* next;

    void* Nodes() { return reinterpret_cast<char*>(this) + kHeader; }

    // Links a new block of count * nodeSize bytes at the head of the chain.
    static KPlex* Create(KPlex*& head, size_t count, size_t nodeSize) {
        auto* block = static_cast<KPlex*>(std::malloc(kHeader + count * nodeSize));
        if (!block) throw std::bad_alloc();
        block->next = head;
        head = block;
        return block;
    }

    // When the free list is empty, links a new block of count nodes and pushes
    // them onto it from the last to the first, so the lowest is taken first.
    // Node must have a `next` pointer to its own type.
    template <class Node>
    static void Refill(KPlex*& head, Node*& freeList, int count) {
        if (freeList) return;
        auto* nodes = static_cast<Node*>(Create(head, static_cast<size_t>(count), sizeof(Node))->Nodes());
        for (int i = count - 1; i >= 0; --i) {
            nodes[i].next = freeList;
            freeList = &nodes[i];
        }
    }

    // Frees every block of the chain.
    static void FreeChain(KPlex*& head) {
        while (head) {
            KPlex* next = head->next;
            std::free(head);
            head = next;
        }
    }
};
