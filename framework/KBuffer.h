#pragma once
// KBuffer: a growable block of bytes shared by copies until one writes.
//
// Invariants:
//  1. length <= capacity. Storage the buffer allocates holds capacity + 2
//     bytes and the two bytes behind the length are zero, so UTF-16 content
//     reads as a C text. An empty buffer has no storage.
//  2. Buffers that share storage form a chain through prev/next; the first
//     of the chain (prev == this) owns the storage, and every member sees
//     the same data, capacity and length.
//  3. Every changing operation first leaves the chain (Unshare): Free,
//     ShareFrom and Attach release and drop the content; Reserve, Set and
//     Format drop it; Append, AppendFormat and SetLength keep a private copy.
//  4. A block taken over by Attach holds exactly its size until reallocated.
// Growing operations return false when memory runs out, with the storage and
// length the buffer had at that moment. Not thread-safe.
#include <cstdarg>
#include <cstdint>

class KBuffer {
public:
    explicit KBuffer(int initialSize = 0, bool setLength = false);
    KBuffer(const KBuffer& other);
    KBuffer& operator=(const KBuffer& other);
    ~KBuffer();

    uint8_t* GetData() const { return m_data; }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    // The content read as UTF-16 (never null).
    const wchar_t* GetText() const;
    // True when this buffer's storage is shared with another buffer.
    bool IsShared() const { return m_prev != this || m_next != nullptr; }

    void ShareFrom(const KBuffer& source);
    void Free();
    // Takes over a block from the C run-time heap (malloc) of size bytes.
    void Attach(void* block, int size);

    [[nodiscard]] bool Reserve(int size, bool setLength = false);
    [[nodiscard]] bool Set(const void* data, int size);
    [[nodiscard]] bool Append(const void* data, int size);
    [[nodiscard]] bool AppendNumber(int value, bool isSigned = true);
    // The content becomes the formatted UTF-16 text (without terminator);
    // a null format or one that measures 0 empties it; one that cannot be
    // measured (over-long) empties it and gives false.
    [[nodiscard]] bool Format(const wchar_t* format, ...);
    [[nodiscard]] bool FormatV(const wchar_t* format, va_list args);
    [[nodiscard]] bool AppendFormat(const wchar_t* format, ...);
    [[nodiscard]] bool AppendFormatV(const wchar_t* format, va_list args);
    [[nodiscard]] bool SetLength(int length);
    // Copies at most destinationSize bytes and zero-fills the rest of the
    // destination.
    void CopyTo(void* destination, int destinationSize) const;

private:
    bool Unshare(bool releaseStorage, bool keepContent);
    void LeaveChain();
    void Forget();
    bool Grow(int size);
    bool PrintFormatted(int measured, const wchar_t* format, va_list args);
    void WriteTerminator();

    uint8_t* m_data = nullptr;
    int m_capacity = 0;
    int m_length = 0;
    // False only for a block taken over by Attach: it has no room for the
    // 16-bit zero until it is reallocated.
    bool m_hasSpare = true;
    mutable KBuffer* m_prev;
    mutable KBuffer* m_next = nullptr;
};
