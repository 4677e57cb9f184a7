/*
 * Implements a wide string whose copies share one counted buffer until one of them is written.
 * m_data points at the units, and a KStringData header in front holds the reference count, length
 * and capacity, so GetData leads from the text back to its bookkeeping. Buffers come from four
 * pools or from malloc, and the stored capacity alone decides where one is returned. Empty strings
 * may point at a static record that must not be written, which is why writers first go through
 * CopyBeforeWrite, AllocBeforeWrite or GetBuffer and test IsSharedEmpty where that record can
 * still be in place.
 */
#include "framework/KString.h"

#include "framework/KFixedAlloc.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// The shared empty string: never counted, written or freed.
struct SharedEmpty {
    KStringData header;
    wchar_t zero;
};
// The count -1 fails both the test for a shared buffer and the one for a private buffer, and
// capacity 0 makes any longer text take a new buffer.
constinit SharedEmpty g_sharedEmpty = {{-1, 0, 0}, 0};

wchar_t* SharedEmptyChars() { return g_sharedEmpty.header.Chars(); }

constexpr int kPoolCapacity[4] = {64, 128, 256, 512};

// Header plus capacity + 1 units, rounded up to 4 bytes: 144, 272, 528, 1040.
constexpr int NodeBytes(int capacity) { return (static_cast<int>(sizeof(KStringData)) + (capacity + 1) * 2 + 3) & ~3; }
static_assert(NodeBytes(64) == 144 && NodeBytes(512) == 1040);

constexpr int kNodesPerBlock = 64;

// Made before every static of default priority and destroyed after them, so a
// static KString can free its buffer into a pool that still exists.
struct StringPools {
    KFixedAlloc pools[4] = {KFixedAlloc(NodeBytes(64), kNodesPerBlock), KFixedAlloc(NodeBytes(128), kNodesPerBlock),
                            KFixedAlloc(NodeBytes(256), kNodesPerBlock), KFixedAlloc(NodeBytes(512), kNodesPerBlock)};
};
StringPools g_stringPools __attribute__((init_priority(101)));

// Capacities above 512 are exact lengths and so match no pool; -1 then sends both allocation and
// freeing to the heap.
int PoolIndexOfCapacity(int capacity) {
    for (int i = 0; i < 4; ++i)
        if (kPoolCapacity[i] == capacity) return i;
    return -1;
}

// A length of 65 gets 128 and 512 gets 512, but 600 gets exactly 600, so a long text has no spare
// room to grow.
int CapacityClass(int length) {
    for (int capacity : kPoolCapacity)
        if (length <= capacity) return capacity;
    return length;
}

size_t TextLength(const wchar_t* text) { return text ? std::wcslen(text) : 0; }

// Windows passes resource numbers as pointers whose value fits in 16 bits; null passes this test
// as well, so the constructor rules it out first.
bool IsResourceId(const wchar_t* text) { return reinterpret_cast<uintptr_t>(text) <= 0xFFFF; }

}  // namespace

KFixedAlloc& KStringPool(int index) { return g_stringPools.pools[index < 0 ? 0 : (index > 3 ? 3 : index)]; }

// ---- Internal steps ----

bool KString::IsSharedEmpty() const { return GetData() == &g_sharedEmpty.header; }

void KString::Init() { m_data = SharedEmptyChars(); }

// The units before the terminator are left unset while the header already claims the full length,
// so callers must fill them or correct the length.
KStringData* KString::NewData(int length) {
    const int capacity = CapacityClass(length);
    KStringData* data;
    const int pool = PoolIndexOfCapacity(capacity);
    if (pool >= 0) {
        data = static_cast<KStringData*>(g_stringPools.pools[pool].Alloc());
    } else {
        const size_t bytes = sizeof(KStringData) + (static_cast<size_t>(capacity) + 1) * sizeof(wchar_t);
        data = static_cast<KStringData*>(std::malloc(bytes));
    }
    if (!data) throw std::bad_alloc();
    data->refs = 1;
    data->length = length;
    data->capacity = capacity;
    data->Chars()[length] = 0;
    return data;
}

// Overwrites m_data without releasing it, so the string must hold the shared empty text or nothing
// yet.
void KString::AllocBuffer(int length) {
    if (length <= 0) {
        Init();
        return;
    }
    m_data = NewData(length)->Chars();
}

void KString::FreeData(KStringData* data) {
    const int pool = PoolIndexOfCapacity(data->capacity);
    if (pool >= 0)
        g_stringPools.pools[pool].Free(data);
    else
        std::free(data);
}

void KString::Release(KStringData* data) {
    if (data == &g_sharedEmpty.header) return;
    if (::InterlockedDecrement(reinterpret_cast<volatile LONG*>(&data->refs)) <= 0) FreeData(data);
}

void KString::Release() {
    Release(GetData());
    Init();
}

void KString::CopyBeforeWrite() {
    KStringData* old = GetData();
    if (old->refs > 1) {
        KStringData* fresh = NewData(old->length);
        std::memcpy(fresh->Chars(), m_data, (static_cast<size_t>(old->length) + 1) * sizeof(wchar_t));
        m_data = fresh->Chars();
        Release(old);
    }
}

// Makes room but does not carry the old text over; GetBuffer is the one that keeps it.
void KString::AllocBeforeWrite(int length) {
    KStringData* old = GetData();
    if (old->refs > 1 || length > old->capacity) {
        // The new buffer comes first, so a failing allocation leaves the text.
        wchar_t* fresh = length > 0 ? NewData(length)->Chars() : SharedEmptyChars();
        Release(old);
        m_data = fresh;
    }
}

void KString::AssignCopy(int length, const wchar_t* source) {
    AllocBeforeWrite(length);
    // Still the shared record only when length is 0; the string is then already empty and nothing
    // may be written.
    if (IsSharedEmpty()) return;
    if (length > 0) std::memmove(m_data, source, static_cast<size_t>(length) * sizeof(wchar_t));
    GetData()->length = length;
    m_data[length] = 0;
}

// Expects an empty string, since AllocBuffer drops m_data; that call also sets length and
// terminator, so only the units are copied here.
void KString::ConcatCopy(int length1, const wchar_t* source1, int length2, const wchar_t* source2) {
    const int total = length1 + length2;
    if (total == 0) return;
    AllocBuffer(total);
    std::memcpy(m_data, source1, static_cast<size_t>(length1) * sizeof(wchar_t));
    std::memcpy(m_data + length1, source2, static_cast<size_t>(length2) * sizeof(wchar_t));
}

void KString::ConcatInPlace(int count, const wchar_t* source) {
    if (count <= 0) return;
    KStringData* data = GetData();
    // Sixty units plus ten exceed a capacity of 64, so a buffer of 128 is made; the old one is
    // released by the move, after the source, which may lie inside it, has been copied.
    if (data->refs == 1 && data->length + count <= data->capacity) {
        std::memmove(m_data + data->length, source, static_cast<size_t>(count) * sizeof(wchar_t));
        data->length += count;
        m_data[data->length] = 0;
        return;
    }
    KString joined;
    joined.ConcatCopy(data->length, m_data, count, source);
    *this = static_cast<KString&&>(joined);
}

// The new length includes extra, whose units the caller must still fill. The result is built
// aside, so target may be this string itself; count and index are not checked here.
void KString::AllocCopy(KString& target, int count, int index, int extra) const {
    const int total = count + extra;
    if (total <= 0) {
        target.Release();
        return;
    }
    KString made;
    made.AllocBuffer(total);
    std::memcpy(made.m_data, m_data + index, static_cast<size_t>(count) * sizeof(wchar_t));
    target = static_cast<KString&&>(made);
}

// ---- Building and releasing ----

KString::KString() noexcept { Init(); }

KString::KString(const KString& other) noexcept {
    KStringData* data = other.GetData();
    if (data != &g_sharedEmpty.header) ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(&data->refs));
    m_data = other.m_data;
}

KString::KString(KString&& other) noexcept {
    m_data = other.m_data;
    other.Init();
}

KString::KString(const wchar_t* text) {
    Init();
    if (!text) return;
    if (IsResourceId(text)) {
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
        return;
    }
    const int length = static_cast<int>(std::wcslen(text));
    if (length > 0) {
        AllocBuffer(length);
        std::memcpy(m_data, text, static_cast<size_t>(length) * sizeof(wchar_t));
    }
}

KString::KString(const char* ansiText) {
    Init();
    *this = ansiText;
}

KString::KString(const char* ansiBytes, int byteCount) {
    Init();
    if (!ansiBytes || byteCount <= 0) return;
    // A code page yields no more UTF-16 units than it has bytes, so byteCount units are enough;
    // two double-byte characters take 4 bytes but 2 units, and the length is corrected below.
    AllocBuffer(byteCount);
    const int converted = ::MultiByteToWideChar(CP_ACP, 0, ansiBytes, byteCount, m_data, byteCount);
    if (converted <= 0) {
        Release();
        return;
    }
    GetData()->length = converted;
    m_data[converted] = 0;
}

KString::KString(wchar_t unit, int count) {
    Init();
    if (count <= 0) return;
    AllocBuffer(count);
    for (int i = 0; i < count; ++i) m_data[i] = unit;
}

KString::KString(const wchar_t* units, int length) {
    Init();
    if (!units || length <= 0) return;
    AllocBuffer(length);
    std::memcpy(m_data, units, static_cast<size_t>(length) * sizeof(wchar_t));
}

KString::~KString() { Release(GetData()); }

KString& KString::operator=(const KString& other) {
    if (m_data == other.m_data) return *this;
    if (other.IsSharedEmpty()) {
        AssignCopy(0, nullptr);
        return *this;
    }
    KStringData* data = other.GetData();
    ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(&data->refs));
    Release(GetData());
    m_data = other.m_data;
    return *this;
}

KString& KString::operator=(KString&& other) noexcept {
    if (this != &other) {
        Release(GetData());
        m_data = other.m_data;
        other.Init();
    }
    return *this;
}

KString& KString::operator=(const wchar_t* text) {
    // The source may lie inside this very buffer: AssignCopy moves with
    // memmove and reuses the buffer only when it is private.
    AssignCopy(static_cast<int>(TextLength(text)), text);
    return *this;
}

KString& KString::operator=(const char* ansiText) {
    const int bytes = ansiText ? static_cast<int>(std::strlen(ansiText)) : 0;
    AllocBeforeWrite(bytes);
    if (IsSharedEmpty()) return *this;
    int converted = bytes > 0 ? ::MultiByteToWideChar(CP_ACP, 0, ansiText, bytes, m_data, bytes) : 0;
    if (converted < 0) converted = 0;
    GetData()->length = converted;
    m_data[converted] = 0;
    return *this;
}

KString& KString::operator=(wchar_t unit) {
    AssignCopy(1, &unit);
    return *this;
}

void KString::Empty() {
    // A string that is empty but holds a reserved buffer keeps it; otherwise the buffer is given
    // up, whereas assigning empty text keeps a private one.
    if (GetData()->length == 0) return;
    Release();
}

// ---- Joining ----

KString& KString::operator+=(const KString& text) {
    // Appending a string to itself: the source must outlive a reallocation.
    if (text.m_data == m_data) {
        // The extra reference raises the count to at least 2, so ConcatInPlace builds a new buffer
        // instead of appending in place: "ab" becomes "abab".
        KString keep(text);
        ConcatInPlace(keep.GetLength(), keep.m_data);
        return *this;
    }
    ConcatInPlace(text.GetLength(), text.m_data);
    return *this;
}

KString& KString::operator+=(const wchar_t* text) {
    ConcatInPlace(static_cast<int>(TextLength(text)), text);
    return *this;
}

KString& KString::operator+=(wchar_t unit) {
    ConcatInPlace(1, &unit);
    return *this;
}

KString operator+(const KString& a, const KString& b) {
    KString joined;
    joined.ConcatCopy(a.GetLength(), a.m_data, b.GetLength(), b.m_data);
    return joined;
}

KString operator+(const KString& a, const wchar_t* b) {
    if (!b) return a;
    KString joined;
    joined.ConcatCopy(a.GetLength(), a.m_data, static_cast<int>(std::wcslen(b)), b);
    return joined;
}

KString operator+(const wchar_t* a, const KString& b) {
    if (!a) return b;
    KString joined;
    joined.ConcatCopy(static_cast<int>(std::wcslen(a)), a, b.GetLength(), b.m_data);
    return joined;
}

KString operator+(const KString& a, wchar_t b) {
    KString joined;
    joined.ConcatCopy(a.GetLength(), a.m_data, 1, &b);
    return joined;
}

KString operator+(wchar_t a, const KString& b) {
    KString joined;
    joined.ConcatCopy(1, &a, b.GetLength(), b.m_data);
    return joined;
}

bool operator==(const KString& a, const KString& b) {
    const int length = a.GetLength();
    // The units are compared by count once the lengths agree, so a zero unit inside the text does
    // not end the comparison.
    return length == b.GetLength() && std::wmemcmp(a.m_data, b.m_data, static_cast<size_t>(length)) == 0;
}

bool operator==(const KString& a, const wchar_t* b) {
    if (!b) return a.IsEmpty();
    const size_t length = std::wcslen(b);
    return length == static_cast<size_t>(a.GetLength()) && std::wmemcmp(a.m_data, b, length) == 0;
}

// ---- Buffer access ----

wchar_t* KString::GetBuffer(int minLength) {
    KStringData* old = GetData();
    if (old->refs > 1 || minLength > old->capacity) {
        const int length = old->length;
        // Asking 100 for "abc" gives capacity 128 with the three units and their terminator
        // copied; length stays 3 until ReleaseBuffer sets it.
        KStringData* fresh = NewData(minLength > length ? minLength : length);
        std::memcpy(fresh->Chars(), m_data, (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
        fresh->length = length;
        m_data = fresh->Chars();
        Release(old);
    }
    return m_data;
}

int KString::ReleaseBuffer(int newLength) {
    CopyBeforeWrite();
    if (IsSharedEmpty()) return 0;
    KStringData* data = GetData();
    if (newLength < 0) {
        // Up to the first zero unit within the buffer.
        newLength = 0;
        while (newLength < data->capacity && m_data[newLength] != 0) ++newLength;
    } else if (newLength > data->capacity) {
        newLength = data->capacity;
    }
    data->length = newLength;
    m_data[newLength] = 0;
    return newLength;
}

wchar_t* KString::GetBufferSetLength(int length) {
    if (length < 0) length = 0;
    GetBuffer(length);
    // Any length above 0 has made GetBuffer take a real buffer, so the shared record is left only
    // for 0; units gained here are unset until the caller writes them.
    if (!IsSharedEmpty()) {
        GetData()->length = length;
        m_data[length] = 0;
    }
    return m_data;
}

void KString::FreeExtra() {
    KStringData* data = GetData();
    if (data->length == data->capacity) return;
    // Ten units in a 512 buffer move to one of 64; an empty string with a reserved buffer goes
    // back to the shared record.
    KString tight(m_data, data->length);
    *this = static_cast<KString&&>(tight);
}

void KString::SetAt(int index, wchar_t unit) {
    // An index equal to the length is refused too, which protects the terminator; the shared
    // record has length 0 and never gets past this test.
    if (index < 0 || index >= GetLength()) return;
    CopyBeforeWrite();
    m_data[index] = unit;
}
