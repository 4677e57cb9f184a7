/*
 * Builds and reads the marked groups in which name kinds are stored.
 */
#include "textengine/detail/ComposerText.h"

namespace composer {

std::wstring MarkGroup(int code, const wchar_t* filler) {
    const wchar_t c = static_cast<wchar_t>(code);
    return std::wstring{L'\x01', c} + filler + std::wstring{L'\x02', c};
}

std::wstring NameKindValue(const std::wstring& hui, const wchar_t* label) {
    // The literals are split because a hex escape takes in following hex digits: "\x01d" would be
    // the single character U+001D.
    const std::wstring group = std::wstring(
                                   L"\x01"
                                   L"d") +
                               label +
                               L"\x02"
                               L"d";
    const size_t at = hui.find(group);
    if (at == std::wstring::npos) return std::wstring();
    size_t from = at + group.size();
    if (hui.compare(from, 2,
                    L"\x01"
                    L"e") == 0)
        from += 2;
    const size_t end = hui.find(
        L"\x02"
        L"e",
        from);
    // Without an end mark the value runs to the end of the text.
    return hui.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

}  // namespace composer
