#pragma once
// KArray: a growable array that owns its elements.
//
// Invariants:
//  1. Positions 0..size-1 hold live elements; capacity >= size; no storage
//     when capacity is 0.
//  2. Elements are moved bit for bit when the storage grows or shifts, so T
//     must be trivially relocatable (plain values, pointers, KString and
//     records of them are).
//  3. Growing past the capacity adds growBy elements, or when growBy is 0 an
//     eighth of the size clamped to 4..1024, and at least what was asked for.
//  4. New elements are value-initialised (0, null, the empty string); dropped
//     elements are destroyed.
// Not thread-safe. Allocation failure throws std::bad_alloc with the array
// unchanged.
#include "framework/KString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

enum class KArrayFirstAlloc {
    Exact,          // the first storage holds exactly the size asked for
    AtLeastGrowBy,  // the first storage holds at least growBy elements
};

template <class T, KArrayFirstAlloc kFirstAlloc = KArrayFirstAlloc::Exact>
class KArray {
public:
    KArray() = default;
    ~KArray() { SetSize(0); }
    KArray(const KArray&) = delete;
    KArray& operator=(const KArray&) = delete;

    int GetSize() const { return m_size; }
    int GetCount() const { return m_size; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowBy() const { return m_growBy; }
    bool IsEmpty() const { return m_size == 0; }
    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    T& operator[](int index) { return m_data[index]; }
    const T& operator[](int index) const { return m_data[index]; }
    T& ElementAt(int index) { return m_data[index]; }
    const T& GetAt(int index) const { return m_data[index]; }
    void SetAt(int index, const T& value) { m_data[index] = value; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    // growBy -1 keeps the stored step. A negative size changes nothing.
    void SetSize(int newSize, int growBy = -1) {
        if (growBy != -1) m_growBy = growBy < 0 ? 0 : growBy;
        if (newSize < 0) return;
        if (newSize == 0) {
            Destroy(0, m_size);
            std::free(m_data);
            m_data = nullptr;
            m_size = m_capacity = 0;
            return;
        }
        if (!m_data) {
            int capacity = newSize;
            if (kFirstAlloc == KArrayFirstAlloc::AtLeastGrowBy && m_growBy > capacity) capacity = m_growBy;
            m_data = Allocate(capacity);
            m_capacity = capacity;
            Construct(0, newSize);
            m_size = newSize;
            return;
        }
        if (newSize <= m_capacity) {
            if (newSize > m_size)
                Construct(m_size, newSize);
            else
                Destroy(newSize, m_size);
            m_size = newSize;
            return;
        }
        int step = m_growBy;
        if (step == 0) {
            step = m_size / 8;
            step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
        }
        const int capacity = m_capacity + step > newSize ? m_capacity + step : newSize;
        T* fresh = Allocate(capacity);
        std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(m_data), sizeof(T) * m_size);
        std::free(m_data);
        m_data = fresh;
        m_capacity = capacity;
        Construct(m_size, newSize);
        m_size = newSize;
    }

    void RemoveAll() { SetSize(0); }

    void SetAtGrow(int index, const T& value) {
        if (index < 0) return;
        if (index >= m_size) {
            T copy(value);  // the value may live in this array
            SetSize(index + 1);
            m_data[index] = std::move(copy);
            return;
        }
        m_data[index] = value;
    }

    int Add(const T& value) {
        const int index = m_size;
        SetAtGrow(index, value);
        return index;
    }

    // Returns the position of the first appended element (the old size).
    int Append(const KArray& other) {
        const int oldSize = m_size;
        const int count = other.m_size;
        if (count > 0) {
            SetSize(oldSize + count);
            for (int i = 0; i < count; ++i) m_data[oldSize + i] = other.m_data[i];  // self-append reads the old part
        }
        return oldSize;
    }

    void InsertAt(int index, const T& value, int count = 1) {
        if (index < 0 || count <= 0) return;
        T copy(value);
        if (index < m_size) {
            const int oldSize = m_size;
            SetSize(oldSize + count);
            Destroy(oldSize, oldSize + count);
            std::memmove(static_cast<void*>(m_data + index + count), static_cast<const void*>(m_data + index),
                         sizeof(T) * (oldSize - index));
            for (int i = index; i < index + count; ++i) new (static_cast<void*>(m_data + i)) T(copy);
        } else {
            SetSize(index + count);
            for (int i = index; i < index + count; ++i) m_data[i] = copy;
        }
    }

    // Removes count elements from index (clipped to the end); returns the new size.
    int RemoveAt(int index, int count = 1) {
        if (index < 0 || index >= m_size || count <= 0) return m_size;
        if (count > m_size - index) count = m_size - index;
        Destroy(index, index + count);
        std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count),
                     sizeof(T) * (m_size - index - count));
        m_size -= count;
        return m_size;
    }

    // Up to times passes, each removing the last element equal to the value.
    void RemoveValue(const T& value, int times = 1) {
        const T copy(value);
        for (int pass = 0; pass < times; ++pass) {
            int found = -1;
            for (int i = m_size - 1; i >= 0; --i) {
                if (m_data[i] == copy) {
                    found = i;
                    break;
                }
            }
            if (found < 0) return;
            RemoveAt(found, 1);
        }
    }

    // The position of the first equal element, else the value is appended.
    int Find(const T& value) const {
        for (int i = 0; i < m_size; ++i)
            if (m_data[i] == value) return i;
        return -1;
    }

    int AddUnique(const T& value) {
        const int found = Find(value);
        return found >= 0 ? found : Add(value);
    }

    // The storage shrinks to exactly the size (none for an empty array).
    void FreeExtra() {
        if (m_size == m_capacity) return;
        T* fresh = nullptr;
        if (m_size > 0) {
            fresh = Allocate(m_size);
            std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(m_data), sizeof(T) * m_size);
        }
        std::free(m_data);
        m_data = fresh;
        m_capacity = m_size;
    }

private:
    static T* Allocate(int count) {
        void* block = std::malloc(sizeof(T) * static_cast<size_t>(count));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void Construct(int from, int to) {
        for (int i = from; i < to; ++i) new (static_cast<void*>(m_data + i)) T();
    }
    void Destroy(int from, int to) {
        for (int i = from; i < to; ++i) m_data[i].~T();
    }

    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_growBy = 0;
};

using KPtrArray = KArray<void*>;
using KByteArray = KArray<uint8_t>;
using KIntArray = KArray<int32_t, KArrayFirstAlloc::AtLeastGrowBy>;

class KStringArray : public KArray<KString> {
public:
    // Empties the array, then appends every part of the text between
    // occurrences of the separator, empty parts and the last part included.
    // An empty or null separator gives the whole text as one part. Returns the
    // number of elements.
    int Split(const wchar_t* text, const wchar_t* separator);
};

// A text with four numbers, the row of many sorted lists.
struct KStringItem {
    KString text;
    int32_t values[4] = {0, 0, 0, 0};
};
using KStringItemArray = KArray<KStringItem, KArrayFirstAlloc::AtLeastGrowBy>;

// ---- Sorting ----
// In-place quicksorts (Hoare partition, pivot a copy of the middle element).
// Fewer than two elements, or an exception from the comparison, give false
// with ERROR_INVALID_PARAMETER; the array is then left as far as it got.

bool SortIntArray(int32_t* values, int count, bool ascending);

// compare(item, pivot) < 0, 0, > 0 as the item sorts before, with or after
// the pivot.
template <class Item, class Compare>
bool SortStringItems(Item* items, int count, bool ascending, Compare compare) {
    if (!items || count < 2) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    try {
        int first = 0;
        int last = count - 1;
        struct Range {
            int first, last;
        };
        // Explicit stack of the left parts; the right part continues the loop.
        KArray<Range> pending;
        for (;;) {
            const Item pivot = items[(first + last) / 2];
            int low = first;
            int high = last;
            while (low <= high) {
                if (ascending) {
                    while (low <= last && compare(items[low], pivot) < 0) ++low;
                    while (high >= first && compare(items[high], pivot) > 0) --high;
                } else {
                    while (low <= last && compare(items[low], pivot) > 0) ++low;
                    while (high >= first && compare(items[high], pivot) < 0) --high;
                }
                if (low <= high) {
                    if (low != high) std::swap(items[low], items[high]);
                    ++low;
                    --high;
                }
            }
            // A sound comparison always moves both ends; an inconsistent one
            // must still not make the ranges loop for ever.
            if (high >= last) high = last - 1;
            if (low <= first) low = first + 1;
            if (high > first) pending.Add(Range{first, high});
            if (low < last) {
                first = low;
                continue;
            }
            if (pending.IsEmpty()) break;
            const Range next = pending[pending.GetSize() - 1];
            pending.SetSize(pending.GetSize() - 1);
            first = next.first;
            last = next.last;
        }
    } catch (...) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}
