#include "textengine/detail/ComposerText.h"

#include "textengine/ChineseNumerals.h"

namespace composer {

std::wstring MarkGroup(int code, const wchar_t* filler) {
    const wchar_t c = static_cast<wchar_t>(code);
    return std::wstring{L'\x01', c} + filler + std::wstring{L'\x02', c};
}

std::wstring Numeral(int n) {
    if (n >= 21 && n <= 29) return std::wstring(L"二十") + std::wstring(1, L"一二三四五六七八九"[n - 21]);
    wchar_t digits[8];
    NumberToChinese(n, digits, true);
    return digits;
}

std::wstring RelationTermOf(int code, bool zi, bool daughterZhiZi) {
    if (daughterZhiZi && code >= 100 && code <= 199) return L"之子";
    switch (code) {
    case -1:
        return L"";
    case 0:
        return zi ? L"子" : L"之子";
    case 1:
        return L"长子";
    case 2:
        return L"次子";
    case 89:
        return L"螟蛉子";
    case 90:
        return L"义子";
    case 91:
        return L"祧孙";
    case 92:
        return L"嗣孙";
    case 93:
        return L"赘子";
    case 94:
        return L"爱子";
    case 95:
        return L"继子";
    case 96:
        return L"祧子";
    case 97:
        return L"嗣子";
    case 98:
        return L"养子";
    case 99:
        return L"幼子";
    case 100:
        return zi ? L"女" : L"之女";
    case 101:
        return L"长女";
    case 102:
        return L"次女";
    case 194:
        return L"爱女";
    case 195:
        return L"继女";
    case 196:
        return L"祧女";
    case 197:
        return L"嗣女";
    case 198:
        return L"养女";
    case 199:
        return L"幼女";
    case 1000:
        return L"嗣子";
    case 3000:
        return L"嗣孙";
    case 4000:
        return L"承祧孙";
    case 5000:
        return L"嗣曾孙";
    default:
        break;
    }
    if (code >= 3 && code <= 88) return Numeral(code) + L"子";
    if (code >= 103 && code <= 193) return Numeral(code - 100) + L"女";
    if (code == 2000 || (code >= 2010 && code <= 2099)) return L"祧子";
    if (code >= 2001 && code <= 2009) {
        static const wchar_t* const kTimes[] = {L"兼", L"两", L"三", L"四", L"五", L"六", L"七", L"八", L"九"};
        return std::wstring(kTimes[code - 2001]) + L"祧嗣子";
    }
    if (code >= 20000) return L"";
    return Numeral(code) + L"子";
}

std::wstring NameKindValue(const std::wstring& hui, const wchar_t* label) {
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
    return hui.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

}  // namespace composer
