#pragma once
// The rules of the numeric edit: a number with an optional leading minus, at
// most maxIntegerDigits integer places (-1 = no limit) and decimals places
// after the point (0 = whole numbers only), whatever is typed or set.
#include <optional>
#include <string>
#include <string_view>

struct KNumericFormat {
    int decimals = 0;
    int maxIntegerDigits = -1;
};

// Whether a typed character goes on to the edit. text is the edit's text as
// it would be with the selection [selStart, selEnd) removed (selEnd -1: to
// the end); caret is the index of the character at the caret.
bool NumericEditAcceptsChar(const KNumericFormat& format, std::wstring_view text, int selStart, int selEnd, int caret,
                            wchar_t ch);

// What a WM_SETTEXT becomes: nullopt refuses it (the text stays as it was);
// otherwise the text to set (cut, never rounded, to the decimals).
std::optional<std::wstring> NumericEditFilterSetText(const KNumericFormat& format, std::wstring_view text);
