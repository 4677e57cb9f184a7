#pragma once
// KList: a doubly linked list whose nodes come from blocks.
//
// Invariants:
//  1. Nodes are carved blockSize at a time from KPlex blocks; a new block
//     pushes its nodes onto the free list from the last to the first.
//  2. A node's value is constructed when the node is taken and destroyed when
//     it goes back to the free list.
//  3. When the count falls to 0 every block is freed at once.
// Not thread-safe. Allocation failure throws std::bad_alloc.
#include "framework/KPlex.h"
#include "framework/KString.h"

#include <cstdint>
#include <new>

// An opaque place in a list; null is "none".
using KPosition = struct KPositionTag*;

template <class T>
class KList {
public:
    struct Node {
        Node* next;
        Node* prev;
        T value;
    };

    explicit KList(int blockSize = 10) : m_blockSize(blockSize < 1 ? 1 : blockSize) {}
    ~KList() { RemoveAll(); }
    KList(const KList&) = delete;
    KList& operator=(const KList&) = delete;

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    int GetBlockSize() const { return m_blockSize; }

    KPosition GetHeadPosition() const { return ToPos(m_head); }
    KPosition GetTailPosition() const { return ToPos(m_tail); }
    T& GetHead() { return m_head->value; }
    T& GetTail() { return m_tail->value; }
    T& GetAt(KPosition pos) { return ToNode(pos)->value; }
    const T& GetAt(KPosition pos) const { return ToNode(pos)->value; }
    // The value at pos; pos moves to the next (previous) node.
    T& GetNext(KPosition& pos) const {
        Node* node = ToNode(pos);
        pos = ToPos(node->next);
        return node->value;
    }
    T& GetPrev(KPosition& pos) const {
        Node* node = ToNode(pos);
        pos = ToPos(node->prev);
        return node->value;
    }

    KPosition AddHead(const T& value) {
        Node* node = NewNode(nullptr, m_head);
        node->value = value;
        if (m_head)
            m_head->prev = node;
        else
            m_tail = node;
        m_head = node;
        return ToPos(node);
    }

    KPosition AddTail(const T& value) {
        Node* node = NewNode(m_tail, nullptr);
        node->value = value;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        return ToPos(node);
    }

    KPosition InsertBefore(KPosition pos, const T& value) {
        Node* at = ToNode(pos);
        if (!at) return AddHead(value);
        Node* node = NewNode(at->prev, at);
        node->value = value;
        if (at->prev)
            at->prev->next = node;
        else
            m_head = node;
        at->prev = node;
        return ToPos(node);
    }

    KPosition InsertAfter(KPosition pos, const T& value) {
        Node* at = ToNode(pos);
        if (!at) return AddTail(value);
        Node* node = NewNode(at, at->next);
        node->value = value;
        if (at->next)
            at->next->prev = node;
        else
            m_tail = node;
        at->next = node;
        return ToPos(node);
    }

    // The list must not be empty.
    T RemoveHead() {
        Node* node = m_head;
        T value = static_cast<T&&>(node->value);
        RemoveAt(ToPos(node));
        return value;
    }

    T RemoveTail() {
        Node* node = m_tail;
        T value = static_cast<T&&>(node->value);
        RemoveAt(ToPos(node));
        return value;
    }

    void RemoveAt(KPosition pos) {
        Node* node = ToNode(pos);
        if (!node) return;
        if (node->prev)
            node->prev->next = node->next;
        else
            m_head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            m_tail = node->prev;
        FreeNode(node);
    }

    // The first node after startAfter (from the head when null) whose value
    // equals the given one.
    KPosition Find(const T& value, KPosition startAfter = nullptr) const {
        Node* node = startAfter ? ToNode(startAfter)->next : m_head;
        for (; node; node = node->next)
            if (node->value == value) return ToPos(node);
        return nullptr;
    }

    KPosition FindIndex(int index) const {
        if (index < 0 || index >= m_count) return nullptr;
        Node* node = m_head;
        while (index-- > 0) node = node->next;
        return ToPos(node);
    }

    void RemoveAll() {
        for (Node* node = m_head; node; node = node->next) node->value.~T();
        m_head = m_tail = nullptr;
        m_freeList = nullptr;
        m_count = 0;
        KPlex::FreeChain(m_blocks);
    }

protected:
    static KPosition ToPos(Node* node) { return reinterpret_cast<KPosition>(node); }
    static Node* ToNode(KPosition pos) { return reinterpret_cast<Node*>(pos); }

    Node* NewNode(Node* prev, Node* next) {
        KPlex::Refill(m_blocks, m_freeList, m_blockSize);
        Node* node = m_freeList;
        m_freeList = node->next;
        node->prev = prev;
        node->next = next;
        new (static_cast<void*>(&node->value)) T();
        ++m_count;
        return node;
    }

    void FreeNode(Node* node) {
        node->value.~T();
        node->next = m_freeList;
        m_freeList = node;
        if (--m_count == 0) RemoveAll();
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    Node* m_freeList = nullptr;
    KPlex* m_blocks = nullptr;
    int m_blockSize;
};

struct KIntPair {
    int32_t first = 0;
    int32_t second = 0;
    friend bool operator==(const KIntPair&, const KIntPair&) = default;
};

using KPtrList = KList<void*>;
using KPairList = KList<KIntPair>;

class KStringList : public KList<KString> {
public:
    explicit KStringList(int blockSize = 10) : KList<KString>(blockSize) {}

    // The text is taken as by KString's constructor, so an id is loaded.
    KPosition AddTailText(const wchar_t* text) { return AddTail(KString(text)); }
    // The first node after startAfter (from the head when null) whose text
    // equals the given one under lstrcmpW; null when none.
    KPosition Find(const wchar_t* text, KPosition startAfter = nullptr) const;
    // Empties the list, then one node per part between separators, empty
    // parts and the last part included. Returns the count.
    int Split(const wchar_t* text, wchar_t separator);
};

// KIntPtrList: a small singly linked association list from int to pointer,
// each node its own heap allocation; lookups are linear.
class KIntPtrList {
public:
    struct Node {
        int32_t key;
        void* value;
        Node* next;
    };

    KIntPtrList() = default;
    ~KIntPtrList() { RemoveAll(); }
    KIntPtrList(const KIntPtrList&) = delete;
    KIntPtrList& operator=(const KIntPtrList&) = delete;

    int GetCount() const { return m_count; }
    Node* GetHead() const { return m_head; }
    // The value of the first node with the key; a new node {key, null} is
    // appended when there is none.
    void*& ValueAt(int32_t key);
    Node* Find(int32_t key) const;
    void RemoveAll();

private:
    Node* m_head = nullptr;
    int m_count = 0;
};
