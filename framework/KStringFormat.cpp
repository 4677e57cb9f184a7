// Formatting, string-table loading and ANSI conversions of KString.
#include "framework/KString.h"

#include "framework/KSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Only the ASCII digits count, because ReadNumber subtracts L'0' to get the value.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// A decimal field of a conversion, saturating instead of overflowing.
int64_t ReadNumber(const wchar_t*& p) {
    // The pointer is taken by reference, so the caller continues behind the digits. Once the value
    // reaches INT32_MAX, further digits are skipped but still consumed: 99999999999 stops growing
    // at 9999999999, which fits in 64 bits and is far above kMaxFormatUnits.
    int64_t value = 0;
    while (IsDigit(*p)) {
        if (value < INT32_MAX) value = value * 10 + (*p - L'0');
        ++p;
    }
    return value;
}

// Widening before the negation lets the smallest int, -2147483648, become 2147483648 instead of
// overflowing.
int64_t AbsoluteInt(int value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

}  // namespace

// Walks the format as the printing function would, taking each argument with the type its
// conversion names. The types must match exactly, since one wrong size would shift every later
// argument. It reads from a copy of the list, so FormatV can still print from its own.
int MeasureFormat(const wchar_t* format, va_list args) {
    if (!format) return 0;
    va_list list;
    va_copy(list, args);
    int64_t total = 0;
    for (const wchar_t* p = format; *p; ++p) {
        // Stopping here keeps the sum from growing without limit; the return statement turns it
        // into -1.
        if (total > kMaxFormatUnits) break;
        if (*p != L'%') {
            ++total;
            continue;
        }
        ++p;
        if (*p == L'%') {
            ++total;
            continue;
        }
        if (*p == 0) break;

        int64_t item = 0;
        // Flags.
        for (;; ++p) {
            // Room for a prefix such as 0x. A repeated # adds 2 again, which is harmless in an
            // upper bound.
            if (*p == L'#')
                item += 2;
            else if (*p != L'-' && *p != L'+' && *p != L'0' && *p != L' ')
                break;
        }
        int64_t width = 0;
        if (*p == L'*') {
            // A negative width passed for * means left alignment in the printf rules, so its
            // absolute value is the field's size.
            width = AbsoluteInt(va_arg(list, int));
            ++p;
        } else {
            width = ReadNumber(p);
        }
        int64_t precision = 0;
        bool hasPrecision = false;
        if (*p == L'.') {
            ++p;
            hasPrecision = true;
            if (*p == L'*') {
                const int given = va_arg(list, int);
                // A negative precision counts as none.
                precision = given < 0 ? 0 : given;
                hasPrecision = given >= 0;
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }

        // Size prefix: 8 = a 64-bit integer, 'h'/'l' = narrow/wide text.
        int integerBytes = 4;
        wchar_t textKind = 0;
        // Prefixes may follow one another, so the loop runs until a unit is none of them. Looking
        // ahead to p[1] and p[2] cannot pass the terminator, because each test needs the unit
        // before it to have matched.
        for (bool more = true; more;) {
            switch (*p) {
            case L'I':
                if (p[1] == L'6' && p[2] == L'4') {
                    integerBytes = 8;
                    p += 3;
                } else if (p[1] == L'3' && p[2] == L'2') {
                    integerBytes = 4;
                    p += 3;
                } else {
                    integerBytes = static_cast<int>(sizeof(void*));
                    ++p;
                }
                break;
            case L'h':
                textKind = L'h';
                ++p;
                break;
            case L'l':
                if (p[1] == L'l') {
                    integerBytes = 8;
                    p += 2;
                } else {
                    textKind = L'l';
                    ++p;
                }
                break;
            case L'F':
            case L'N':
            case L'L':
                ++p;
                break;
            default:
                more = false;
            }
        }

        const wchar_t conversion = *p;
        switch (conversion) {
        case L'c':
        case L'C':
            (void)va_arg(list, int);
            item += 2;
            break;
        case L's':
        case L'S': {
            // Here s is wide unless h precedes it, and S is narrow unless l precedes it: %hs and
            // %S read char text, %s and %lS read wchar_t text.
            const bool narrow = conversion == L's' ? textKind == L'h' : textKind != L'l';
            int64_t length;
            if (narrow) {
                const char* text = va_arg(list, const char*);
                // A null text is measured as the 6 units of "(null)". Other texts are measured to
                // their terminator even when a precision will cut them, so they must have one.
                length = text ? static_cast<int64_t>(std::strlen(text)) : 6;
            } else {
                const wchar_t* text = va_arg(list, const wchar_t*);
                length = text ? static_cast<int64_t>(std::wcslen(text)) : 6;
            }
            if (length < 1) length = 1;
            // The precision cuts first and the width pads afterwards: "%10.3s" with "abcdef" gives
            // 3 and then 10.
            if (hasPrecision && precision < length) length = precision;
            item += length < width ? width : length;
            break;
        }
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            // The argument must be fetched at its full size, or the conversions after it would
            // read from the wrong place.
            if (integerBytes == 8)
                (void)va_arg(list, int64_t);
            else
                (void)va_arg(list, int);
            // 32 units hold any 64-bit number, even its 22 octal digits; a larger width or
            // precision raises the bound, so "%40.10d" counts 50.
            item += width + precision > 32 ? width + precision : 32;
            break;
        case L'e':
        case L'E':
        case L'g':
        case L'G':
            (void)va_arg(list, double);
            item += width + precision > 128 ? width + precision : 128;
            break;
        case L'f': {
            const double value = va_arg(list, double);
            // Checked before the casts to int below; the oversized item makes the whole measure
            // come out as -1.
            if (width + precision + 6 > kMaxFormatUnits) {
                item = width + precision + 6;
                break;
            }
            // A fixed-point number can have hundreds of digits, so it is measured by a trial
            // print. The 6 extra decimals cover the default precision and a sign from the + flag:
            // "%.2f" of 3.14159 measures 10 units and prints 4.
            const int printed = _scwprintf(L"%*.*f", static_cast<int>(width), static_cast<int>(precision + 6), value);
            item += printed > 0 ? printed : 0;
            break;
        }
        case L'p':
            (void)va_arg(list, void*);
            item += width + precision > 32 ? width + precision : 32;
            break;
        case L'n':
            (void)va_arg(list, void*);
            break;
        // Stepping back lets the loop's own ++p land on the terminator again instead of passing
        // it.
        case 0:
            --p;  // a format that ends inside a conversion
            break;
        default:
            ++item;  // printed as the letter itself
            break;
        }
        total += item;
    }
    va_end(list);
    return total > kMaxFormatUnits ? -1 : static_cast<int>(total);
}

// Neither the format nor a text argument may lie in this string's own buffer, which is written
// while they are still being read.
const wchar_t* KString::FormatV(const wchar_t* format, va_list args) {
    if (!format) {
        Empty();
        return m_data;
    }
    int measured = MeasureFormat(format, args);
    if (measured < 0) {
        Empty();
        return m_data;
    }
    // The measure is an upper bound for every format the system writes; should
    // one print longer (a wide e/g precision), the buffer grows rather than
    // the text being cut or the stack written past.
    for (;;) {
        // The buffer has a further unit for the terminator, hence the size of measured + 1 given
        // to the print. Printing uses up a list, so every attempt starts from a fresh copy.
        wchar_t* buffer = GetBuffer(measured);
        va_list list;
        va_copy(list, args);
        const int printed = _vsnwprintf(buffer, static_cast<size_t>(measured) + 1, format, list);
        va_end(list);
        if (printed >= 0 && printed <= measured) {
            ReleaseBuffer(printed);
            break;
        }
        if (measured >= kMaxFormatUnits) {
            ReleaseBuffer(0);
            Empty();
            break;
        }
        // Doubles with a little extra, 100 becoming 264, and stops at the limit, where a failed
        // print ends the loop with an empty text.
        measured = measured * 2 + 64 > kMaxFormatUnits ? kMaxFormatUnits : measured * 2 + 64;
    }
    return m_data;
}

const wchar_t* KString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return m_data;
}

// The constructor resolves an id, so a missing entry arrives as an empty format and is passed on
// as null, which empties this string. va_start must name the last declared parameter, not the
// local copy.
const wchar_t* KString::FormatId(const wchar_t* idOrFormat, ...) {
    const KString format(idOrFormat);
    va_list args;
    va_start(args, idOrFormat);
    FormatV(format.IsEmpty() ? nullptr : format.GetString(), args);
    va_end(args);
    return m_data;
}

int LoadResourceText(UINT id, wchar_t* buffer, int capacity) {
    // A capacity of 0 must not reach LoadStringW, which would then store a pointer to the resource
    // in the buffer instead of copying text.
    if (!buffer || capacity <= 0) return 0;
    const int loaded = ::LoadStringW(GetInstanceHandle(), id, buffer, capacity);
    if (loaded <= 0) {
        buffer[0] = 0;
        return 0;
    }
    return loaded;
}

bool KString::LoadString(UINT id) {
    wchar_t local[256];
    int loaded = LoadResourceText(id, local, 256);
    // LoadStringW cuts a long entry silently, so 255 units may be a cut text and only up to 254
    // are accepted here. An entry of 300 units is read again below with size 512.
    if (256 - loaded > 1) {
        AssignCopy(loaded, local);
        return loaded > 0;
    }
    // The entry filled the local buffer: grow by 256 units until one fits
    // with room to spare.
    int size = 256;
    do {
        size += 256;
        wchar_t* buffer = GetBuffer(size - 1);
        loaded = LoadResourceText(id, buffer, size);
    } while (size - loaded <= 1);
    ReleaseBuffer(-1);
    return loaded > 0;
}

int WideToAnsi(char* destination, int destinationBytes, const wchar_t* source, int sourceUnits) {
    if (!source || sourceUnits == 0) return 0;
    if (!destination) destinationBytes = 0;
    // With a size of 0 Windows only returns the size needed. A destination that is too small makes
    // the call fail with 0, which is passed on.
    const int converted =
        ::WideCharToMultiByte(CP_ACP, 0, source, sourceUnits, destination, destinationBytes, nullptr, nullptr);
    if (converted <= 0) return converted;
    if (sourceUnits == -1 || source[sourceUnits - 1] == 0) return converted - 1;
    // With 3 units that convert to 3 bytes, a destination of 4 gets a terminator and one of 3 does
    // not, so a caller that needs it must leave room.
    if (destination && converted < destinationBytes) destination[converted] = 0;
    return converted;
}

int AnsiToWide(wchar_t* destination, int destinationUnits, const char* source, int sourceBytes) {
    if (!source || sourceBytes == 0) return 0;
    if (!destination) destinationUnits = 0;
    const int converted = ::MultiByteToWideChar(CP_ACP, 0, source, sourceBytes, destination, destinationUnits);
    if (converted <= 0) return converted;
    // Windows counts the terminator when the source range includes it, so it is taken off to
    // return the text's length alone.
    if (sourceBytes == -1 || source[sourceBytes - 1] == 0) return converted - 1;
    if (destination && converted < destinationUnits) destination[converted] = 0;
    return converted;
}
