#include "textengine/detail/TextConvert.h"

#include "framework/KString.h"

std::wstring SimplifiedText(const std::wstring& text) {
    if (text.empty()) return text;
    const KString s = ToSimplifiedChinese(text.c_str(), static_cast<int>(text.size()));
    std::wstring out(s.GetString(), s.GetLength());
    // 乾 of 乾隆 and 乾德 is itself the simplified form; the character table
    // maps it to 干 (of 干支), which would rewrite the era words the user typed.
    if (out.size() == text.size())
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == L'乾') out[i] = L'乾';
    return out;
}
