// The operations of KString that search, cut and change a text, and its
// fields. Positions count UTF-16 units. Where an operation is said to work up
// to the first zero unit, the text may hold zero units before its stored end;
// every other operation works on the stored length.
#include "framework/KString.h"

#include <cstring>
#include <cwchar>
#include <string_view>

namespace {

// The set ends at its first zero unit, so a zero unit never belongs to it. A null set has no
// members: searches then find nothing and SpanExcluding keeps the whole text.
bool InSet(const wchar_t* set, wchar_t unit) {
    if (!set) return false;
    for (const wchar_t* p = set; *p; ++p) {
        if (*p == unit) return true;
    }
    return false;
}

// Treats null as a text of length 0, which lets the callers handle null and empty by one test.
int TextUnits(const wchar_t* text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

// ---- Searching ----

int KString::FindChar(wchar_t unit, int start) const {
    const int length = GetLength();
    if (start < 0) start = 0;
    // A start at or past the end skips the loop and gives -1. The bound is the stored length, so a
    // zero unit can itself be searched for.
    for (int i = start; i < length; ++i) {
        if (m_data[i] == unit) return i;
    }
    return -1;
}

int KString::FindOneOf(const wchar_t* set, int start) const {
    const int length = GetLength();
    if (start < 0) start = 0;
    for (int i = start; i < length; ++i) {
        if (InSet(set, m_data[i])) return i;
    }
    return -1;
}

int KString::ReverseFindOneOf(const wchar_t* set, int start) const {
    const int length = GetLength();
    if (start < -1) return -1;
    // For an empty text start becomes -1 and the loop does not run.
    if (start == -1 || start >= length) start = length - 1;
    for (int i = start; i >= 0; --i) {
        if (InSet(set, m_data[i])) return i;
    }
    return -1;
}

int KString::ReverseFind(wchar_t unit, int start) const {
    const int n = static_cast<int>(std::wcslen(m_data));
    if (n == 0 || start < -1) return -1;
    int from = start == -1 ? n - 1 : (start < n - 1 ? start : n - 1);
    for (int i = from; i >= 0; --i) {
        if (m_data[i] == unit) return i;
    }
    return -1;
}

int KString::Find(const wchar_t* text) const { return FindFrom(text, 0); }

int KString::FindFrom(const wchar_t* text, int start) const {
    const int length = GetLength();
    // Must come before the view is built, since a wstring_view made from a null pointer would read
    // through it.
    if (!text) return -1;
    if (start < 0) start = 0;
    if (start > length) return -1;
    std::wstring_view haystack(m_data, static_cast<size_t>(length));
    size_t found = haystack.find(std::wstring_view(text), static_cast<size_t>(start));
    return found == std::wstring_view::npos ? -1 : static_cast<int>(found);
}

int KString::GetCharCount() const {
    int count = 0;
    for (const wchar_t* p = m_data; *p; ++p, ++count) {
        // The test of p[1] keeps a high surrogate at the very end from carrying the pointer past
        // the terminator.
        if (IsHighSurrogate(*p) && p[1]) ++p;
    }
    return count;
}

// ---- Cutting ----

KString KString::Mid(int first, int count) const {
    const int length = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= length) return KString();
    // Comparing with length - first avoids the sum first + count, which could overflow for a huge
    // count. With length 5, Mid(3, 10) takes 2 units.
    if (count > length - first) count = length - first;
    if (first == 0 && count == length) return *this;
    KString part;
    AllocCopy(part, count, first, 0);
    return part;
}

// A first past the end makes the count negative, which Mid turns into an empty result.
KString KString::MidFrom(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

KString KString::Left(int count) const { return Mid(0, count); }

KString KString::Right(int count) const {
    const int length = GetLength();
    if (count < 0) count = 0;
    if (count >= length) return *this;
    return Mid(length - count, count);
}

KString KString::LeftChars(int count) const {
    const int length = GetLength();
    int units = 0;
    for (int chars = 0; chars < count && units < length; ++chars) {
        // Moves over whole pairs so that the cut never falls inside one: for A, a surrogate pair
        // and B, two characters take 3 units. Unlike GetCharCount it goes on past zero units, up
        // to the stored length.
        if (IsHighSurrogate(m_data[units]) && units + 1 < length) ++units;
        ++units;
    }
    return Left(units);
}

KString KString::SpanExcluding(const wchar_t* set) const {
    const int length = GetLength();
    int i = 0;
    while (i < length && !InSet(set, m_data[i])) ++i;
    return Left(i);
}

void KString::Delete(int index, int count) {
    const int length = GetLength();
    if (index < 0) index = 0;
    if (count <= 0 || index >= length) return;
    // A negative index was moved to 0 without shortening the count, so Delete(-2, 3) removes the
    // first 3 units.
    if (count > length - index) count = length - index;
    // Comes after the early returns, so a call that removes nothing leaves a shared buffer shared.
    CopyBeforeWrite();
    // The ranges can overlap, hence memmove. The + 1 brings the terminator along: with length 6,
    // index 1 and count 2, 4 units move.
    std::memmove(m_data + index, m_data + index + count,
                 static_cast<size_t>(length - index - count + 1) * sizeof(wchar_t));
    GetData()->length = length - count;
}

// The explicit count of 1 means the unit is never measured as a C text, so it needs no terminator
// behind it and may itself be zero.
int KString::InsertChar(int index, wchar_t unit) { return Insert(index, &unit, 1); }

int KString::Insert(int index, const wchar_t* text, int count) {
    const int length = GetLength();
    if (count < 1) count = TextUnits(text);
    if (!text || count <= 0) return length;
    if (index < 0) index = 0;
    if (index > length) index = length;
    // The recursion goes one level deep, because the copy has a buffer of its own.
    if (text >= m_data && text <= m_data + length) {
        // The text lies inside this buffer, which may move or shift.
        const KString copy(text, count);
        return Insert(index, copy.m_data, count);
    }
    const int total = length + count;
    KStringData* data = GetData();
    // The shared empty string has refs -1 and so fails this test, which keeps it from being
    // written.
    if (data->refs == 1 && total <= data->capacity) {
        std::memmove(m_data + index + count, m_data + index, static_cast<size_t>(length - index + 1) * sizeof(wchar_t));
        std::memcpy(m_data + index, text, static_cast<size_t>(count) * sizeof(wchar_t));
        data->length = total;
        return total;
    }
    // The new text is complete before it replaces the old one, so a failed allocation leaves this
    // string unchanged. Only text units are copied here; the length and the terminator must come
    // from AllocBuffer.
    KString made;
    made.AllocBuffer(total);
    std::memcpy(made.m_data, m_data, static_cast<size_t>(index) * sizeof(wchar_t));
    std::memcpy(made.m_data + index, text, static_cast<size_t>(count) * sizeof(wchar_t));
    std::memcpy(made.m_data + index + count, m_data + index, static_cast<size_t>(length - index) * sizeof(wchar_t));
    *this = static_cast<KString&&>(made);
    return total;
}

int KString::ReplaceChar(wchar_t oldUnit, wchar_t newUnit) {
    if (oldUnit == newUnit) return 0;
    // The copy is made before the search, so a shared buffer becomes private even when the unit
    // does not occur.
    CopyBeforeWrite();
    const int length = GetLength();
    int replaced = 0;
    for (int i = 0; i < length; ++i) {
        if (m_data[i] == oldUnit) {
            m_data[i] = newUnit;
            ++replaced;
        }
    }
    return replaced;
}

int KString::Replace(const wchar_t* oldText, const wchar_t* newText) {
    const int oldLength = TextUnits(oldText);
    if (oldLength == 0) return 0;
    // Counting first gives the exact size for a single allocation. CountStr must step over matches
    // just as the loop below does, or the buffer would not fit: "aa" occurs once in "aaa" for
    // both.
    const int count = CountStr(oldText);
    if (count == 0) return 0;
    // Both texts are copied first: either may lie inside this buffer.
    const KString oldCopy(oldText, oldLength);
    const int newLength = TextUnits(newText);
    const KString newCopy(newText, newLength);
    const int length = GetLength();
    // Replacing "-" by "+++" in "a-b-c" gives 5 + (3 - 1) * 2 = 9; a shorter new text makes the
    // difference negative.
    const int total = length + (newLength - oldLength) * count;
    KString made;
    made.AllocBuffer(total);
    std::wstring_view source(m_data, static_cast<size_t>(length));
    std::wstring_view pattern(oldCopy.m_data, static_cast<size_t>(oldLength));
    size_t from = 0;
    wchar_t* out = made.m_data;
    // from is the end of the last match in the old text, and out is the write position in the new
    // one. Each round copies the gap before the match and then the new text. The search reads only
    // the old buffer, so inserted text cannot match.
    for (size_t at = source.find(pattern); at != std::wstring_view::npos; at = source.find(pattern, from)) {
        std::memcpy(out, m_data + from, (at - from) * sizeof(wchar_t));
        out += at - from;
        std::memcpy(out, newCopy.m_data, static_cast<size_t>(newLength) * sizeof(wchar_t));
        out += newLength;
        from = at + static_cast<size_t>(oldLength);
    }
    std::memcpy(out, m_data + from, (static_cast<size_t>(length) - from) * sizeof(wchar_t));
    // When nothing is left, the string goes back to the shared empty string instead of taking over
    // the new buffer.
    if (total == 0)
        Release();
    else
        *this = static_cast<KString&&>(made);
    return count;
}

int KString::Remove(wchar_t unit) {
    CopyBeforeWrite();
    const int length = GetLength();
    // The kept units are packed towards the front of the same buffer; kept never passes i, so no
    // unread unit is overwritten.
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        if (m_data[i] != unit) m_data[kept++] = m_data[i];
    }
    // The shared empty string must not be written, not even with a terminator. Any other text
    // keeps its private buffer, even when all its units are removed.
    if (IsSharedEmpty()) return 0;
    m_data[kept] = 0;
    GetData()->length = kept;
    return length - kept;
}

wchar_t* KString::MakeLower() {
    // The copy may move the text to another buffer, so a pointer taken earlier need not show the
    // change; the returned one does.
    CopyBeforeWrite();
    const int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (m_data[i] >= L'A' && m_data[i] <= L'Z') m_data[i] = static_cast<wchar_t>(m_data[i] + (L'a' - L'A'));
    }
    return m_data;
}

wchar_t* KString::MakeReverse() {
    CopyBeforeWrite();
    const int n = static_cast<int>(std::wcslen(m_data));
    // With n = 0 the loop does not run, so the shared empty string is not written; with an odd n
    // the middle unit stays in place.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const wchar_t t = m_data[i];
        m_data[i] = m_data[j];
        m_data[j] = t;
    }
    return m_data;
}

bool KString::TrimLeftChar(wchar_t unit) {
    const int length = GetLength();
    int i = 0;
    while (i < length && m_data[i] == unit) ++i;
    // The whole run is counted first and cut by one Delete, so the rest shifts once and a text
    // with nothing to trim is neither copied nor changed.
    if (i == 0) return false;
    Delete(0, i);
    return true;
}

bool KString::TrimRightChar(wchar_t unit) {
    const int length = GetLength();
    // i ends as the length to keep: for "ab" and two trailing blanks it goes from 4 to 2, and
    // Delete(2, 2) cuts the tail.
    int i = length;
    while (i > 0 && m_data[i - 1] == unit) --i;
    if (i == length) return false;
    Delete(i, length - i);
    return true;
}

bool KString::TrimLeftSet(const wchar_t* set) {
    const int length = GetLength();
    int i = 0;
    while (i < length && InSet(set, m_data[i])) ++i;
    if (i == 0) return false;
    Delete(0, i);
    return true;
}

bool KString::TrimRightSet(const wchar_t* set) {
    const int length = GetLength();
    int i = length;
    while (i > 0 && InSet(set, m_data[i - 1])) --i;
    if (i == length) return false;
    Delete(i, length - i);
    return true;
}

bool KString::RemovePrefix(const wchar_t* text) {
    const int n = TextUnits(text);
    const int length = GetLength();
    if (n == 0 || n > length) return false;
    // The comparison is linguistic, so the removed units may differ from the given ones and still
    // compare as equal. A failed comparison returns 0, which counts as no match.
    if (::CompareStringW(LOCALE_USER_DEFAULT, 0, m_data, n, text, n) != CSTR_EQUAL) return false;
    Delete(0, n);
    return true;
}

bool KString::RemoveSuffix(const wchar_t* text) {
    const int n = TextUnits(text);
    const int length = GetLength();
    if (n == 0 || n > length) return false;
    // Compares the last n units: with length 8 and n = 4 the comparison starts at offset 4.
    if (::CompareStringW(LOCALE_USER_DEFAULT, 0, m_data + length - n, n, text, n) != CSTR_EQUAL) return false;
    Delete(length - n, n);
    return true;
}

// ---- Fields ----

int KString::Count(wchar_t unit) const {
    const int length = GetLength();
    int count = 0;
    for (int i = 0; i < length; ++i) count += m_data[i] == unit;
    return count;
}

int KString::CountStr(const wchar_t* text) const {
    const int n = TextUnits(text);
    if (n == 0) return 0;
    // A text without zero units cannot match across one, so scanning the
    // stored length visits the zero-separated segments in turn.
    std::wstring_view source(m_data, static_cast<size_t>(GetLength()));
    std::wstring_view pattern(text, static_cast<size_t>(n));
    int count = 0;
    for (size_t at = source.find(pattern); at != std::wstring_view::npos; at = source.find(pattern, at + n)) ++count;
    return count;
}

int KString::GetFieldCount(wchar_t separator) const { return IsEmpty() ? 0 : Count(separator) + 1; }

int KString::GetFieldCountStr(const wchar_t* separator) const { return IsEmpty() ? 0 : CountStr(separator) + 1; }

KString KString::GetField(int index, wchar_t separator) const {
    if (index < 0) return *this;
    const int n = static_cast<int>(std::wcslen(m_data));
    int next = 0;
    int start = 0;
    int end = 0;
    // Each round takes one field and sets next behind its separator. In "a;b" field 0 is 0..1 and
    // field 1 is 2..3; from then on next stays at n, so later fields come out empty.
    for (int field = 0; field <= index; ++field) {
        start = next;
        end = start;
        while (end < n && m_data[end] != separator) ++end;
        next = end < n ? end + 1 : n;
    }
    return Mid(start, end - start);
}

KString KString::GetFieldStr(int index, const wchar_t* separator) const {
    if (index < 0) return *this;
    const int sepLength = TextUnits(separator);
    // An empty separator would be found at every position without moving on, so it is refused
    // here.
    if (sepLength == 0) return KString();
    std::wstring_view text(m_data, std::wcslen(m_data));
    std::wstring_view sep(separator, static_cast<size_t>(sepLength));
    size_t start = 0;
    for (int field = 0; field < index; ++field) {
        size_t at = start < text.size() ? text.find(sep, start) : std::wstring_view::npos;
        if (at == std::wstring_view::npos) return KString();
        start = at + sep.size();
    }
    // After a trailing separator start equals the text's size; nothing is found and the last field
    // is empty.
    size_t end = text.find(sep, start);
    if (end == std::wstring_view::npos) end = text.size();
    return Mid(static_cast<int>(start), static_cast<int>(end - start));
}

void KString::SetField(int index, wchar_t separator, const wchar_t* value) {
    if (index < 0) return;
    const int separators = Count(separator);
    // Adds just the separators that are missing: setting field 2 of "a" to "x" with ";" appends
    // two and gives "a;;x".
    if (separators < index) {
        KString added(separator, index - separators);
        *this += added;
        *this += value;
        return;
    }
    int start = 0;
    // The count above guarantees that each of these searches succeeds, so the + 1 never hides a
    // -1. start ends just behind the separator before the field.
    for (int seen = 0; seen < index; ++seen) start = FindChar(separator, start) + 1;
    int end = FindChar(separator, start);
    if (end < 0) end = GetLength();
    ReplaceRange(start, end, value);
}

void KString::ReplaceRange(int start, int end, const wchar_t* text) {
    // The text may lie inside this buffer: keep it before cutting.
    const KString insert(text, TextUnits(text));
    // Makes the range empty, so the cut below is skipped; an end before start skips it as well.
    if (end < 0) end = start;
    if (start >= 0 && start < end) {
        const int length = GetLength();
        if (end > length) end = length;
        if (start < length) Delete(start, end - start);
    }
    // Cutting does not move the units before start, so the position still holds. Insert clamps one
    // outside the text. Replacing 1 to 3 of "abcdef" by "X" gives "aXdef".
    Insert(start, insert.m_data, insert.GetLength());
}

// Folds two copies, so this text keeps its case. Folding never changes the length, so the position
// found in the copy is valid here too.
int KString::FindNoCase(const wchar_t* text) const {
    KString needle(text);
    KString haystack(*this);
    needle.MakeLower();
    haystack.MakeLower();
    return haystack.Find(needle.GetString());
}

int KString::ReverseFindStr(const wchar_t* text, int start) const {
    const int n = TextUnits(text);
    const int length = GetLength();
    if (n == 0 || length == 0 || start < -1) return -1;
    if (start == -1 || start >= length) start = length - 1;
    // start is where a match may begin, and the limit length - n keeps the comparison inside the
    // text: with length 5 and n = 2 the last try is at 3. A longer search text makes it negative
    // and gives -1.
    for (int p = start < length - n ? start : length - n; p >= 0; --p) {
        if (std::wmemcmp(m_data + p, text, static_cast<size_t>(n)) == 0) return p;
    }
    return -1;
}

// The text must not lie in out's own buffer, which is resized before the field is copied. An index
// below 0 skips nothing and gives the first field, whereas GetField returns the whole text.
bool ExtractField(KString& out, const wchar_t* text, int index, wchar_t separator) {
    if (!text) return false;
    const wchar_t* p = text;
    for (int skipped = 0; skipped < index; ++skipped) {
        const wchar_t* next = std::wcschr(p, separator);
        // wcschr finds the terminator when asked for a zero unit, so without the second test p
        // would step past the end of the text.
        if (!next || separator == 0) {
            out.Empty();
            return false;
        }
        p = next + 1;
    }
    const wchar_t* end = p;
    while (*end && *end != separator) ++end;
    const int length = static_cast<int>(end - p);
    wchar_t* buffer = out.GetBufferSetLength(length);
    if (length > 0) std::memcpy(buffer, p, static_cast<size_t>(length) * sizeof(wchar_t));
    return true;
}
