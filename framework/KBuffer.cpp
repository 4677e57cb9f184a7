/*
 * Implements copy-on-write storage for a growable block of bytes. Copies are linked into a doubly
 * linked chain and point at one malloc block; a buffer about to change leaves the chain through
 * Unshare and takes a private copy when its content must survive. Grow then makes room, the bytes
 * are written and WriteTerminator puts two zero bytes behind them, in that order. Any of these
 * steps can move or free the storage, so a pointer taken from the buffer earlier must not be used
 * afterwards.
 */
#include "framework/KBuffer.h"

#include "framework/KString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

KBuffer::KBuffer(int initialSize, bool setLength) : m_prev(this) {
    if (initialSize > 0) (void)Reserve(initialSize, setLength);
}

KBuffer::KBuffer(const KBuffer& other) : m_prev(this) { ShareFrom(other); }

KBuffer& KBuffer::operator=(const KBuffer& other) {
    ShareFrom(other);
    return *this;
}

KBuffer::~KBuffer() { Free(); }

const wchar_t* KBuffer::GetText() const { return m_data ? reinterpret_cast<const wchar_t*>(m_data) : L""; }

void KBuffer::Forget() {
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_hasSpare = true;
}

// With A, B, C in a chain, removing A makes B its own m_prev and so the new owner; removing B
// links A and C. The data pointer is left alone, so Unshare must call Forget next, or two owners
// would free the same block.
void KBuffer::LeaveChain() {
    if (m_prev != this) m_prev->m_next = m_next;
    if (m_next) m_next->m_prev = m_prev == this ? m_next : m_prev;
    m_prev = this;
    m_next = nullptr;
}

bool KBuffer::Unshare(bool releaseStorage, bool keepContent) {
    if (!IsShared()) {
        // An unshared buffer has nothing to copy, so keepContent plays no part here; only
        // releaseStorage decides whether the block goes.
        if (releaseStorage) {
            std::free(m_data);
            Forget();
        }
        return true;
    }
    // The storage stays with the rest of the chain (its next buffer becomes
    // the owner when this one owned it).
    const uint8_t* shared = m_data;
    const int length = m_length;
    LeaveChain();
    Forget();
    if (!keepContent || length == 0) return true;
    // The copy is cut to the content, so spare capacity of the shared block is not carried over.
    // If malloc fails this buffer is already out of the chain and empty, while the others keep
    // their data.
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 2));
    if (!copy) return false;
    std::memcpy(copy, shared, static_cast<size_t>(length));
    copy[length] = copy[length + 1] = 0;
    m_data = copy;
    m_capacity = m_length = length;
    return true;
}

void KBuffer::ShareFrom(const KBuffer& source) {
    // Freeing first would destroy the very content to be shared.
    if (&source == this) return;
    Free();
    // The new member is linked directly behind the source and therefore never becomes the owner at
    // this point. The source changes only its link, which is mutable for that reason.
    m_prev = const_cast<KBuffer*>(&source);
    m_next = source.m_next;
    if (source.m_next) source.m_next->m_prev = this;
    source.m_next = this;
    m_data = source.m_data;
    m_capacity = source.m_capacity;
    m_length = source.m_length;
    m_hasSpare = source.m_hasSpare;
}

void KBuffer::Free() { (void)Unshare(true, false); }

void KBuffer::Attach(void* block, int size) {
    Free();
    if (!block) return;
    if (size < 0) size = 0;
    m_data = static_cast<uint8_t*>(block);
    m_capacity = m_length = size;
    m_hasSpare = false;
}

bool KBuffer::Grow(int size) {
    // An attached block is reallocated even when its capacity is enough, to gain the two spare
    // bytes: a block of 10 asked for 4 becomes 12 bytes with capacity 10. The caller must have
    // left the chain, since realloc may move the block under the other members.
    if (size <= m_capacity && m_hasSpare) return true;
    const int capacity = size > m_capacity ? size : m_capacity;
    void* grown = std::realloc(m_data, static_cast<size_t>(capacity) + 2);
    // A failed realloc leaves the old block valid, so no field may change before this test.
    if (!grown) return false;
    m_data = static_cast<uint8_t*>(grown);
    m_capacity = capacity;
    m_hasSpare = true;
    return true;
}

void KBuffer::WriteTerminator() {
    if (m_data && m_hasSpare) m_data[m_length] = m_data[m_length + 1] = 0;
}

// An unshared buffer keeps its bytes here; a shared one starts empty. A size below the length cuts
// the length without shrinking the storage. With setLength, bytes beyond the old content are not
// cleared.
bool KBuffer::Reserve(int size, bool setLength) {
    if (!Unshare(false, false)) return false;
    if (size <= 0) {
        std::free(m_data);
        Forget();
        return true;
    }
    if (m_capacity < size || !m_hasSpare) {
        if (!Grow(size)) return false;
    }
    if (setLength || size < m_length) m_length = size;
    WriteTerminator();
    return true;
}

bool KBuffer::Set(const void* data, int size) {
    // The source may be this very storage (or that of the chain left below).
    const bool inside = data && m_data && static_cast<const uint8_t*>(data) >= m_data &&
                        static_cast<const uint8_t*>(data) < m_data + m_length;
    if (inside) {
        // The offset is taken before Unshare, which may replace m_data with a private copy. Of 10
        // bytes, a Set from offset 4 with size 20 is cut to 6, and these are moved to the front.
        const size_t offset = static_cast<size_t>(static_cast<const uint8_t*>(data) - m_data);
        if (!Unshare(false, true)) return false;
        if (size > m_length - static_cast<int>(offset)) size = m_length - static_cast<int>(offset);
        std::memmove(m_data, m_data + offset, static_cast<size_t>(size));
        m_length = size;
        WriteTerminator();
        return true;
    }
    if (!Unshare(false, false)) return false;
    if (!data || size <= 0) {
        m_length = 0;
        WriteTerminator();
        return true;
    }
    if (!Grow(size)) return false;
    std::memcpy(m_data, data, static_cast<size_t>(size));
    m_length = size;
    WriteTerminator();
    return true;
}

bool KBuffer::Append(const void* data, int size) {
    if (size <= 0 || !data) return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool inside = m_data && bytes >= m_data && bytes < m_data + m_length;
    const size_t offset = inside ? static_cast<size_t>(bytes - m_data) : 0;
    if (!Unshare(false, true)) return false;
    // The subtraction tests for overflow without causing it, and leaves room for the two bytes
    // that Grow adds.
    if (m_length > INT32_MAX - 2 - size || !Grow(m_length + size)) return false;
    if (inside) bytes = m_data + offset;  // the storage may have moved
    std::memmove(m_data + m_length, bytes, static_cast<size_t>(size));
    m_length += size;
    WriteTerminator();
    return true;
}

bool KBuffer::AppendNumber(int value, bool isSigned) {
    // The longest result, -2147483648, has 11 characters, so 16 units are enough.
    wchar_t text[16];
    const int units =
        isSigned ? _snwprintf(text, 16, L"%d", value) : _snwprintf(text, 16, L"%u", static_cast<unsigned>(value));
    return Append(text, units * static_cast<int>(sizeof(wchar_t)));
}

// Shortening keeps the capacity; lengthening exposes bytes that are not cleared.
bool KBuffer::SetLength(int length) {
    if (length < 0) length = 0;
    if (!Unshare(false, true)) return false;
    if (length == 0 && !m_data) return true;
    if (!Grow(length)) return false;
    m_length = length;
    WriteTerminator();
    return true;
}

bool KBuffer::FormatV(const wchar_t* format, va_list args) {
    if (!Unshare(false, false)) return false;
    const int measured = format ? MeasureFormat(format, args) : 0;
    m_length = 0;
    WriteTerminator();
    if (measured <= 0) return measured == 0;
    return PrintFormatted(measured, format, args);
}

bool KBuffer::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const bool done = FormatV(format, args);
    va_end(args);
    return done;
}

bool KBuffer::AppendFormatV(const wchar_t* format, va_list args) {
    // Measuring comes before Unshare, so an empty or failed format leaves the buffer in its chain.
    const int measured = format ? MeasureFormat(format, args) : 0;
    if (measured == 0) return true;
    if (measured < 0) return false;
    if (!Unshare(false, true)) return false;
    return PrintFormatted(measured, format, args);
}

bool KBuffer::PrintFormatted(int measured, const wchar_t* format, va_list args) {
    const int oldLength = m_length;
    // The measure bounds every format the system writes; a longer print
    // grows the storage instead of being cut.
    for (;;) {
        const int bytes = measured * static_cast<int>(sizeof(wchar_t));
        if (oldLength > INT32_MAX - 4 - bytes || !Grow(oldLength + bytes)) return false;
        va_list list;
        // Printing uses up an argument list, and the loop may print again, so each pass works on a
        // fresh copy.
        va_copy(list, args);
        auto* out = reinterpret_cast<wchar_t*>(m_data + oldLength);
        const int printed = _vsnwprintf(out, static_cast<size_t>(measured), format, list);
        va_end(list);
        // A result equal to measured filled the space without a terminator, which WriteTerminator
        // adds. A negative result means the text did not fit: room for 100 units then becomes 264,
        // then 592, up to kMaxFormatUnits.
        if (printed >= 0 && printed <= measured) {
            m_length = oldLength + printed * static_cast<int>(sizeof(wchar_t));
            WriteTerminator();
            return true;
        }
        if (measured >= kMaxFormatUnits) {
            // The failed print has overwritten the zero behind the old content, so it is written
            // again.
            m_length = oldLength;
            WriteTerminator();
            return false;
        }
        measured = measured * 2 + 64 > kMaxFormatUnits ? kMaxFormatUnits : measured * 2 + 64;
    }
}

bool KBuffer::AppendFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const bool done = AppendFormatV(format, args);
    va_end(args);
    return done;
}

void KBuffer::CopyTo(void* destination, int destinationSize) const {
    if (!destination || destinationSize <= 0) return;
    // Six bytes copied into four are cut without a terminator; into ten they are followed by four
    // zeros. An empty buffer skips memcpy, as m_data may be null.
    const int copied = m_length < destinationSize ? m_length : destinationSize;
    if (copied > 0) std::memcpy(destination, m_data, static_cast<size_t>(copied));
    std::memset(static_cast<uint8_t*>(destination) + copied, 0, static_cast<size_t>(destinationSize - copied));
}
