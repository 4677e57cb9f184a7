// Conversion between the simplified and the traditional script. Windows maps
// with LCMapStringW; Wine returns the text unchanged, so where a probe shows
// the system's mapping doing nothing the generated OpenCC table maps the text
// unit by unit instead (the length never changes either way).
#include "framework/KString.h"
#include "framework/detail/ChineseScriptTable.h"

#include <cwchar>

namespace {

constexpr LCID kChineseLocale = 0x0804;

bool SystemMapsScript(DWORD flag, wchar_t from, wchar_t to) {
    wchar_t out[4] = {};
    const int n = ::LCMapStringW(kChineseLocale, flag, &from, 1, out, 4);
    return n == 1 && out[0] == to;
}

bool SystemMaps(bool toTraditional) {
    static const bool traditional = SystemMapsScript(LCMAP_TRADITIONAL_CHINESE, L'\u53D1', L'\u767C');  // 发 → 發
    static const bool simplified = SystemMapsScript(LCMAP_SIMPLIFIED_CHINESE, L'\u767C', L'\u53D1');
    return toTraditional ? traditional : simplified;
}

KString MapScript(const wchar_t* text, int length, bool toTraditional) {
    if (!text) return KString();
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    if (length == 0) return KString();
    KString result;
    wchar_t* out = result.GetBuffer(length * 2);
    int mapped;
    if (SystemMaps(toTraditional)) {
        mapped = ::LCMapStringW(kChineseLocale, toTraditional ? LCMAP_TRADITIONAL_CHINESE : LCMAP_SIMPLIFIED_CHINESE,
                                text, length, out, length * 2);
    } else {
        for (int i = 0; i < length; ++i) out[i] = kinloom::detail::MapChineseUnit(text[i], toTraditional);
        mapped = length;
    }
    result.ReleaseBuffer(mapped > 0 ? mapped : 0);
    return result;
}

}  // namespace

KString ToTraditionalChinese(const wchar_t* text, int length) { return MapScript(text, length, true); }

KString ToSimplifiedChinese(const wchar_t* text, int length) { return MapScript(text, length, false); }
