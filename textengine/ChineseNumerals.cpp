#include "textengine/ChineseNumerals.h"

#include <cwchar>

// 〇 (U+3007, the ideographic zero) reads as the other zero characters do: it is
// the zero most input methods type inside digit-by-digit years (一九八〇).
const wchar_t kNumeralCharacters[] = L"零Ｏ○〇一二三四五六七八九十廿卅百千万亿有";

namespace {

bool IsNumeralCharacter(wchar_t c) { return c != 0 && std::wcschr(kNumeralCharacters, c) != nullptr; }

bool IsZero(wchar_t c) { return c == L'零' || c == L'Ｏ' || c == L'○' || c == L'〇'; }

int DigitValue(wchar_t c) {
    static const wchar_t kDigits[] = L"一二三四五六七八九";
    const wchar_t* p = std::wcschr(kDigits, c);
    return (c != 0 && p) ? static_cast<int>(p - kDigits) + 1 : 0;
}

// Multiplier units a digit may take with it; 廿 and 卅 are tens of their own.
long long ConsumedUnit(wchar_t c) {
    switch (c) {
    case L'十':
        return 10;
    case L'百':
        return 100;
    case L'千':
        return 1000;
    case L'万':
        return 10000;
    case L'亿':
        return 100000000;
    default:
        return 0;
    }
}

long long UnitValue(wchar_t c) {
    if (c == L'廿') return 20;
    if (c == L'卅') return 30;
    return ConsumedUnit(c);
}

// One part (no 万 or 亿 splitting left to do), read left to right.
long long ReadPart(const wchar_t* p, int n) {
    long long v = 0;
    int i = 0;
    while (i < n) {
        const wchar_t c = p[i];
        if (int d = DigitValue(c)) {
            if (i == n - 1) {
                v += d;
                ++i;
            } else if (long long u = ConsumedUnit(p[i + 1])) {
                v += d * u;
                i += 2;
            } else {
                // Positional run of digits: 一九四九, 二○○八.
                v = (v + d) * 10;
                ++i;
                while (i < n && IsZero(p[i])) {
                    if (i < n - 1) v *= 10;
                    ++i;
                }
            }
            continue;
        }
        if (long long u = UnitValue(c)) {
            if (i == 0) return u + ReadPart(p + 1, n - 1);
            const wchar_t before = p[i - 1];
            if (before == L'有' || before == L'亿' || before == L'万' || before == L'千' || before == L'百' ||
                IsZero(before))
                v += u;
            else if (c == L'廿' || c == L'卅')
                v = v * 10 + u;
            ++i;
            continue;
        }
        ++i;  // a zero or 有 that nothing consumed
    }
    return v;
}

long long ReadSection(const wchar_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] == L'万') return ReadPart(p + i + 1, n - i - 1) + ReadPart(p, i) * 10000;
    return ReadPart(p, n);
}

}  // namespace

int ChineseToNumber(const wchar_t* text) {
    if (!text) return 0;
    int n = 0;
    while (IsNumeralCharacter(text[n])) ++n;
    if (n == 0) return 0;
    long long v = 0;
    int split = -1;
    for (int i = 0; i < n; ++i)
        if (text[i] == L'亿') {
            split = i;
            break;
        }
    if (split >= 0)
        v = ReadSection(text + split + 1, n - split - 1) + ReadSection(text, split) * 100000000LL;
    else
        v = ReadSection(text, n);
    // A run of digits can overflow an int (二○○○○○○○○○○); such text names no count or year.
    if (v > 0x7FFFFFFF) return 0;
    return static_cast<int>(v);
}

int NumberToChinese(int value, wchar_t* out, bool withTen) {
    static const wchar_t kDigits[] = L"○一二三四五六七八九";
    if (!out) return 0;
    int len = 0;
    if (value < 0 || value > 99999) {
        out[0] = 0;
        return 0;
    }
    if (value >= 21 && value <= 29) {
        out[len++] = L'廿';
        out[len++] = kDigits[value - 20];
    } else if (value < 10) {
        out[len++] = kDigits[value];
    } else if (value < 20) {
        out[len++] = L'十';
        if (value > 10) out[len++] = kDigits[value - 10];
    } else if (value < 100) {
        out[len++] = kDigits[value / 10];
        if (value % 10 == 0) {
            out[len++] = L'十';
        } else {
            if (withTen) out[len++] = L'十';
            out[len++] = kDigits[value % 10];
        }
    } else {
        wchar_t digits[8];
        int n = 0;
        for (int v = value; v > 0; v /= 10) digits[n++] = kDigits[v % 10];
        while (n > 0) out[len++] = digits[--n];
    }
    out[len] = 0;
    return len;
}
