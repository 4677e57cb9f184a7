#pragma once
// KString: the reference-counted UTF-16 text of the whole system.
//
// Invariants:
//  1. A KString holds one pointer, the first character of its buffer; never null.
//  2. A buffer is a KStringData header {refs, length, capacity} followed by
//     capacity + 1 units; the unit at [length] is always 0. Zero units may
//     stand before it.
//  3. refs 1 = private, > 1 = shared, -1 = the shared empty string, which is
//     never counted, written or freed. Every empty KString made by
//     construction or release refers to it.
//  4. Capacities 64, 128, 256 and 512 come from the four string pools; any
//     other capacity is a heap block. A freed buffer goes back by its capacity.
//  5. Every changing operation first makes the buffer private (copy on write).
//     Reference counts change only by interlocked operations.
//  6. A wide C text of pointer value 0xFFFF or less given to the constructor
//     (or to FormatId) is a string-table id of the program's own module.
//
// Allocation failure (heap or pool) throws std::bad_alloc before the string
// is changed, so the caller's text stays as it was.
//
// <windows.h> comes in here so that Windows' LoadString macro renames the
// member alike in every file that uses it.
#include "framework/KWin32.h"

#include <cstdarg>
#include <cstdint>

class KFixedAlloc;

struct KStringData {
    int32_t refs;
    int32_t length;
    int32_t capacity;

    wchar_t* Chars() { return reinterpret_cast<wchar_t*>(this + 1); }
};
static_assert(sizeof(KStringData) == 12);

class KString {
public:
    // ---- Building and releasing ----
    KString() noexcept;
    KString(const KString& other) noexcept;
    KString(KString&& other) noexcept;
    KString(const wchar_t* text);              // ids <= 0xFFFF are loaded
    KString(const char* ansiText);             // from the ANSI code page
    KString(const char* ansiBytes, int byteCount);
    KString(wchar_t unit, int count);
    KString(const wchar_t* units, int length);  // zero units included
    ~KString();

    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    KString& operator=(const wchar_t* text);   // no string-table id here
    KString& operator=(const char* ansiText);
    KString& operator=(wchar_t unit);

    // Nothing for an empty text (an owned buffer stays for reuse); otherwise
    // the string becomes the shared empty string.
    void Empty();

    // ---- Reading ----
    const wchar_t* GetString() const { return m_data; }
    operator const wchar_t*() const { return m_data; }
    int GetLength() const { return GetData()->length; }
    int GetCapacity() const { return GetData()->capacity; }
    bool IsEmpty() const { return GetData()->length == 0; }
    wchar_t GetAt(int index) const { return m_data[index]; }
    // 1 private, more than 1 shared, -1 the shared empty string.
    int GetRefCount() const { return GetData()->refs; }

    // ---- Joining ----
    KString& operator+=(const KString& text);
    KString& operator+=(const wchar_t* text);  // null adds nothing
    KString& operator+=(wchar_t unit);
    friend KString operator+(const KString& a, const KString& b);
    friend KString operator+(const KString& a, const wchar_t* b);
    friend KString operator+(const wchar_t* a, const KString& b);
    friend KString operator+(const KString& a, wchar_t b);
    friend KString operator+(wchar_t a, const KString& b);

    // Equality over the stored length, zero units included.
    friend bool operator==(const KString& a, const KString& b);
    // Equality with a C text up to its terminator (null equals the empty text).
    friend bool operator==(const KString& a, const wchar_t* b);

    // ---- Buffer access ----
    // A private buffer of at least minLength units holding the text; the
    // length stays until ReleaseBuffer.
    wchar_t* GetBuffer(int minLength);
    // -1 takes the length up to the first zero unit. Returns the length.
    int ReleaseBuffer(int newLength = -1);
    wchar_t* GetBufferSetLength(int length);
    void FreeExtra();
    // Positions outside 0..length-1 are ignored.
    void SetAt(int index, wchar_t unit);

    // ---- Formatting and loading ----
    // The text becomes the printed format (Microsoft wide conventions: %s is
    // wide). A format that cannot be measured (MeasureFormat < 0) leaves the
    // string empty. Returns the characters.
    const wchar_t* Format(const wchar_t* format, ...);
    // As Format; an id <= 0xFFFF given as the format is loaded first.
    const wchar_t* FormatId(const wchar_t* idOrFormat, ...);
    const wchar_t* FormatV(const wchar_t* format, va_list args);
    // The string-table entry of the program's module; a missing entry loads
    // as the empty text and gives false.
    bool LoadString(UINT id);

    // ---- Searching, cutting and changing ----
    // (the text operations are declared in this block and defined in
    //  KStringOps.cpp)

private:
    KStringData* GetData() const { return reinterpret_cast<KStringData*>(m_data) - 1; }
    bool IsSharedEmpty() const;

    void Init();
    void AllocBuffer(int length);
    void Release();
    static void Release(KStringData* data);
    static void FreeData(KStringData* data);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int length);
    void AssignCopy(int length, const wchar_t* source);
    void ConcatCopy(int length1, const wchar_t* source1, int length2, const wchar_t* source2);
    void ConcatInPlace(int count, const wchar_t* source);
    void AllocCopy(KString& target, int count, int index, int extra) const;
    static KStringData* NewData(int length);

    wchar_t* m_data;
};

// The pools behind KString buffers of up to 64, 128, 256 and 512 units
// (index 0..3), for inspection and for tests of the out-of-memory path.
KFixedAlloc& KStringPool(int index);

// An upper bound of the units that printing the format produces; -1 when the
// bound exceeds kMaxFormatUnits (a format that no text here ever needs).
constexpr int kMaxFormatUnits = 0x01000000;
int MeasureFormat(const wchar_t* format, va_list args);

// LoadStringW from the program's own module; 0 with an empty buffer when the
// entry is missing. capacity counts units, the terminator included.
int LoadResourceText(UINT id, wchar_t* buffer, int capacity);

// Conversions through the ANSI code page. A null destination only measures. A
// source length of -1 (or one ending in a 0 unit) does not count the
// terminator; otherwise a terminator is written behind the text when the
// destination has room for it. Results of 0 or less come from Windows.
int WideToAnsi(char* destination, int destinationBytes, const wchar_t* source, int sourceUnits);
int AnsiToWide(wchar_t* destination, int destinationUnits, const char* source, int sourceBytes);
