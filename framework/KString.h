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
    KString(const wchar_t* text);   // ids <= 0xFFFF are loaded
    KString(const char* ansiText);  // from the ANSI code page
    KString(const char* ansiBytes, int byteCount);
    KString(wchar_t unit, int count);
    KString(const wchar_t* units, int length);  // zero units included
    ~KString();

    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    KString& operator=(const wchar_t* text);  // no string-table id here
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
    // Positions are unit offsets, -1 = not found. Every operation that changes
    // the text makes the buffer private first.

    // First position at or after start (a negative start counts from 0).
    int FindChar(wchar_t unit, int start = 0) const;
    int FindOneOf(const wchar_t* set, int start = 0) const;
    // Back from start; -1 or a start at or past the length means the last unit.
    int ReverseFindOneOf(const wchar_t* set, int start = -1) const;
    // Over the text up to its first zero unit.
    int ReverseFind(wchar_t unit, int start = -1) const;
    int Find(const wchar_t* text) const;
    // start may equal the length; an empty text is found at start.
    int FindFrom(const wchar_t* text, int start) const;
    // Characters up to the first zero unit, a surrogate pair counting once.
    int GetCharCount() const;

    // Out-of-range arguments are clipped; a result that is the whole text
    // shares the buffer.
    KString Mid(int first, int count) const;
    KString MidFrom(int first) const;
    KString Left(int count) const;
    KString Right(int count) const;
    // As many units as the first count characters take.
    KString LeftChars(int count) const;
    KString SpanExcluding(const wchar_t* set) const;

    void Delete(int index, int count = 1);
    // The index is clamped to 0..length. Both return the new length.
    int InsertChar(int index, wchar_t unit);
    // A length below 1 takes the whole text; null inserts nothing.
    int Insert(int index, const wchar_t* text, int length = -1);
    // The number of units replaced (0 without touching the text when equal).
    int ReplaceChar(wchar_t oldUnit, wchar_t newUnit);
    // Every non-overlapping occurrence, left to right; inserted text is never
    // searched again. A null new text deletes. Returns the count; with none
    // the buffer is left as it was (a shared one stays shared).
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t unit);
    // Only A to Z are folded.
    wchar_t* MakeLower();
    // The units up to the first zero unit.
    wchar_t* MakeReverse();
    bool TrimLeftChar(wchar_t unit);
    bool TrimRightChar(wchar_t unit);
    bool TrimLeftSet(const wchar_t* set);
    bool TrimRightSet(const wchar_t* set);
    // Compared over the text's length with CompareStringW (user locale).
    bool RemovePrefix(const wchar_t* text);
    bool RemoveSuffix(const wchar_t* text);

    // ---- Fields ----
    // Fields are separated by one unit or one text and numbered from 0; n
    // separators make n + 1 fields, the empty text has none.
    int Count(wchar_t unit) const;
    int CountStr(const wchar_t* text) const;
    int GetFieldCount(wchar_t separator) const;
    int GetFieldCountStr(const wchar_t* separator) const;
    // A negative index gives the whole text; past the last field, empty.
    KString GetField(int index, wchar_t separator) const;
    KString GetFieldStr(int index, const wchar_t* separator) const;
    // Missing fields up to index are added empty.
    void SetField(int index, wchar_t separator, const wchar_t* value);
    // Removes [start, end) and inserts the text at start; a negative end
    // removes nothing, a start outside the text inserts at its nearer end.
    void ReplaceRange(int start, int end, const wchar_t* text);
    // Folding only A to Z; a string-table id is loaded as by the constructor.
    int FindNoCase(const wchar_t* text) const;
    int ReverseFindStr(const wchar_t* text, int start = -1) const;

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

// The field of that number of a C text. False with the output untouched for a
// null text; false with the output emptied when the text has fewer than index
// separators.
bool ExtractField(KString& out, const wchar_t* text, int index, wchar_t separator);

// The text in the traditional (simplified) script, as LCMapStringW under
// locale 0x0804 maps it; where the system's mapping does nothing (Wine), by
// the table generated from OpenCC's character dictionaries. length -1 takes
// the text up to its terminator.
KString ToTraditionalChinese(const wchar_t* text, int length = -1);
KString ToSimplifiedChinese(const wchar_t* text, int length = -1);
