/*
 * Judges single keystrokes and whole texts against a number format, without any state of its own.
 * A keystroke is tested on the text as it stands once the selection is gone, by counting the
 * places around the point and the caret. A whole text is checked character by character and for
 * its integer places, then cut behind the point.
 */
#include "framework/KNumericRules.h"

#include <cwctype>

bool NumericEditAcceptsChar(const KNumericFormat& f, std::wstring_view original, int selStart, int selEnd, int caret,
                            wchar_t ch) {
    // Control characters such as Enter are commands to the edit and not text, so they pass
    // untested.
    if (ch == L'\b' || !std::iswprint(ch)) return true;

    std::wstring text(original);
    int length = int(text.size());
    if (selEnd < 0 || selEnd > length) selEnd = length;
    if (selStart < 0) selStart = 0;
    if (selStart < selEnd) text.erase(size_t(selStart), size_t(selEnd - selStart));
    const int count = int(text.size());
    const size_t point = text.find(L'.');
    const bool hasPoint = point != std::wstring::npos;

    if (ch == L'-') return count == 0 || (caret == 0 && text[0] != L'-');
    // The characters behind the caret become the decimals: with two decimals, "1234" takes a point
    // at caret 2 (4 - 2 = 2) but not at caret 1 (4 - 1 = 3).
    if (ch == L'.') return f.decimals != 0 && !hasPoint && count - caret <= f.decimals;
    if (ch < L'0' || ch > L'9') return false;

    const bool limited = f.maxIntegerDigits != -1;
    if (f.decimals == 0) return !(limited && count >= f.maxIntegerDigits);

    const int p = hasPoint ? int(point) : count;
    if (limited && caret <= p) {
        if (!hasPoint) return count < f.maxIntegerDigits;
        return p < f.maxIntegerDigits;
    }
    if (!hasPoint || caret <= p) return true;
    // The difference counts the point as well. With two decimals, "1.2" takes another digit behind
    // the point (3 - 1 = 2), "1.23" does not (4 - 1 = 3).
    return count - p <= f.decimals;
}

std::optional<std::wstring> NumericEditFilterSetText(const KNumericFormat& f, std::wstring_view text) {
    if (text.empty()) return std::wstring();
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        bool ok = (c >= L'0' && c <= L'9') || c == L'.' || (c == L'-' && i == 0);
        if (!ok) return std::nullopt;
    }
    const int sign = text[0] == L'-' ? 1 : 0;
    const bool limited = f.maxIntegerDigits != -1;
    const size_t k = text.find(L'.');
    if (k == std::wstring_view::npos) {
        if (limited && int(text.size()) - sign > f.maxIntegerDigits) return std::nullopt;
        return std::wstring(text);
    }
    if (limited && int(k) - sign > f.maxIntegerDigits) return std::nullopt;
    // At two decimals "3.14159" keeps 1 + 2 + 1 = 4 characters, "3.14"; at none the point goes
    // too, and "12.5" becomes "12".
    size_t keep = f.decimals > 0 ? k + size_t(f.decimals) + 1 : k;
    return std::wstring(text.substr(0, keep));
}
