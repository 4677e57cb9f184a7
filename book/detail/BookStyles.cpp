#include "book/detail/BookStyles.h"

#include <cstdarg>
#include <cwchar>

namespace book {

int Chars(const std::wstring& s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ++i;
        ++n;
    }
    return n;
}

int Chars(const KString& s) { return Chars(std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()))); }

void SpaceTwoCharacterName(KString& name) {
    if (name.GetLength() == 2 && Chars(name) == 2) name.InsertChar(1, L'\u3000');
}

std::wstring Printf(const wchar_t* format, ...) {
    wchar_t buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, args);
    va_end(args);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

const FrameMeasures& FrameMeasuresOf(PageStyle s) {
    // One row a style code; a code past the table measures as the book styles.
    static const FrameMeasures kRows[kPageStyleCount] = {
        {0, 1300, true},     // 欧式
        {0, 1300, false},    // 吊线式
        {0, 900, false},     // 欧式后转式
        {0, 3000, false},    // 吊线后转式
        {700, 1300, false},  // 苏式
        {500, 1300, true},   // 现代欧式
        {0, 500, false},     // 现代吊线式
        {200, 3000, true},   // 现代欧式后转式
        {0, 500, false},     // 现代吊线后转式
        {0, 500, false},     // 书籍式
        {0, 500, false},     // 书籍分栏式
    };
    static const FrameMeasures kOther;
    return CodeOf(s) < kPageStyleCount ? kRows[CodeOf(s)] : kOther;
}

}  // namespace book
