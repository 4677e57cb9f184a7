#pragma once
// KMap: a hash map keyed by a 32-bit value.
//
// Invariants:
//  1. hash = key >> 4 (unsigned); bucket = hash % tableSize. Each association
//     keeps its hash; a lookup compares the stored hash, then the key.
//  2. New associations go to the front of their bucket, so the newest of a
//     bucket is met first.
//  3. The zeroed bucket table is made on the first insertion (or by
//     InitHashTable) at the stored size, 17 by default.
//  4. Associations come blockSize at a time from KPlex blocks and return to a
//     free list; when the count falls to 0 the table and every block are freed.
// Not thread-safe. Allocation failure throws std::bad_alloc.
#include "framework/KList.h"
#include "framework/KPlex.h"
#include "framework/KString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T>
class KMap {
public:
    struct Assoc {
        int32_t key;
        T value;
        Assoc* next;
        uint32_t hash;
    };

    explicit KMap(int blockSize = 10) : m_blockSize(blockSize < 1 ? 1 : blockSize) {}
    ~KMap() { RemoveAll(); }
    KMap(const KMap&) = delete;
    KMap& operator=(const KMap&) = delete;

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    int GetHashTableSize() const { return m_tableSize; }
    bool HasHashTable() const { return m_table != nullptr; }

    static uint32_t HashKey(int32_t key) { return static_cast<uint32_t>(key) >> 4; }

    // Frees the bucket table and stores the size; a zeroed table of that many
    // buckets is made now when asked. Sizes below 1 count as 1.
    void InitHashTable(int size, bool allocateNow = true) {
        std::free(m_table);
        m_table = nullptr;
        m_tableSize = size < 1 ? 1 : size;
        if (allocateNow) AllocTable();
    }

    // The association of the key, or null; bucket and hash are always set.
    Assoc* GetAssocAt(int32_t key, uint32_t& bucket, uint32_t& hash) const {
        hash = HashKey(key);
        bucket = hash % static_cast<uint32_t>(m_tableSize);
        if (!m_table) return nullptr;
        for (Assoc* assoc = m_table[bucket]; assoc; assoc = assoc->next)
            if (assoc->hash == hash && assoc->key == key) return assoc;
        return nullptr;
    }

    bool Lookup(int32_t key, T& out) const {
        uint32_t bucket, hash;
        Assoc* assoc = GetAssocAt(key, bucket, hash);
        if (!assoc) return false;
        out = assoc->value;
        return true;
    }

    // The value of the key; a new association with a zero value when absent.
    T& ValueAt(int32_t key) {
        uint32_t bucket, hash;
        Assoc* assoc = GetAssocAt(key, bucket, hash);
        if (assoc) return assoc->value;
        if (!m_table) AllocTable();
        assoc = NewAssoc(key);
        assoc->hash = hash;
        assoc->next = m_table[bucket];
        m_table[bucket] = assoc;
        return assoc->value;
    }
    T& operator[](int32_t key) { return ValueAt(key); }

    // Unlinks and frees the key's association; its value is given first
    // when out is not null.
    bool RemoveKey(int32_t key, T* out = nullptr) {
        if (!m_table) return false;
        const uint32_t hash = HashKey(key);
        Assoc** link = &m_table[hash % static_cast<uint32_t>(m_tableSize)];
        for (Assoc* assoc = *link; assoc; link = &assoc->next, assoc = *link) {
            if (assoc->hash == hash && assoc->key == key) {
                *link = assoc->next;
                if (out) *out = static_cast<T&&>(assoc->value);
                FreeAssoc(assoc);
                return true;
            }
        }
        return false;
    }

    void RemoveAll() {
        if (m_table) {
            for (int i = 0; i < m_tableSize; ++i)
                for (Assoc* assoc = m_table[i]; assoc; assoc = assoc->next) assoc->value.~T();
        }
        std::free(m_table);
        m_table = nullptr;
        m_count = 0;
        m_freeList = nullptr;
        KPlex::FreeChain(m_blocks);
    }

    // Iteration in bucket order: pos starts at GetStartPosition() and is
    // null after the last association.
    KPosition GetStartPosition() const { return m_count == 0 ? nullptr : reinterpret_cast<KPosition>(FirstFrom(0)); }
    void GetNextAssoc(KPosition& pos, int32_t& key, T& value) const {
        Assoc* assoc = reinterpret_cast<Assoc*>(pos);
        key = assoc->key;
        value = assoc->value;
        Assoc* next = assoc->next;
        if (!next) next = FirstFrom(assoc->hash % static_cast<uint32_t>(m_tableSize) + 1);
        pos = reinterpret_cast<KPosition>(next);
    }

protected:
    Assoc* NewAssoc(int32_t key) {
        KPlex::Refill(m_blocks, m_freeList, m_blockSize);
        Assoc* assoc = m_freeList;
        m_freeList = assoc->next;
        assoc->key = key;
        new (static_cast<void*>(&assoc->value)) T();
        assoc->next = nullptr;
        assoc->hash = 0;
        ++m_count;
        return assoc;
    }

    // The caller has unlinked the association from its bucket.
    void FreeAssoc(Assoc* assoc) {
        assoc->value.~T();
        assoc->next = m_freeList;
        m_freeList = assoc;
        if (--m_count == 0) RemoveAll();
    }

private:
    void AllocTable() {
        void* table = std::calloc(static_cast<size_t>(m_tableSize), sizeof(Assoc*));
        if (!table) throw std::bad_alloc();
        m_table = static_cast<Assoc**>(table);
    }

    Assoc* FirstFrom(uint32_t bucket) const {
        if (!m_table) return nullptr;
        for (uint32_t i = bucket; i < static_cast<uint32_t>(m_tableSize); ++i)
            if (m_table[i]) return m_table[i];
        return nullptr;
    }

    Assoc** m_table = nullptr;
    int m_tableSize = 17;
    int m_count = 0;
    Assoc* m_freeList = nullptr;
    KPlex* m_blocks = nullptr;
    int m_blockSize;
};

using KPtrMap = KMap<void*>;
using KIntStringMap = KMap<KString>;

// A map from an int to a list of pointers (each list with block size 10);
// removing an association empties its list first.
class KListMap : public KMap<KPtrList> {
public:
    // Empties the list of an association.
    static void ClearValue(KPtrList& list) { list.RemoveAll(); }
};
