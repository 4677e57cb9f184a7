#pragma once
// Small pieces the composer's steps share.
#include <cwchar>
#include <string>

namespace composer {

// The father's position mark (U+0384); children's and heirs' marks follow it.
constexpr int kFatherMarkCode = 900;

inline bool IsIn(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }
// Styles 0-3 and 5-8: the chart styles other than 苏式.
inline bool IsChartStyle(int style) { return (style >= 0 && style <= 3) || (style >= 5 && style <= 8); }

// A position mark group: U+0001, the code's character, the filler, U+0002, the code.
std::wstring MarkGroup(int code, const wchar_t* filler);

// The value of a name kind in sb_hui: the text between the kind's label group
// and the end of the value group; empty when the kind is absent.
std::wstring NameKindValue(const std::wstring& hui, const wchar_t* label);

}  // namespace composer
