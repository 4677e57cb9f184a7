#pragma once
// Names of persons as they go into the engine's patterns: always escaped (a
// name holding ( [ . * ? | \ matches only itself), character by character where
// a pattern makes characters optional. A surrogate pair is one character.
#include <string>
#include <vector>

// The name's characters, a surrogate pair as one.
std::vector<std::wstring> NameCharacters(const std::wstring& name);
// The escaped name.
std::wstring EscapedName(const std::wstring& name);
// The escaped name with its first character optional (a one-character name as is).
std::wstring FirstCharOptional(const std::wstring& name);
// One escaped character with "*" after it (a surrogate pair grouped).
std::wstring OptionalChar(const std::wstring& character);

// 公, 祖 or the stored markers G and Z.
bool IsHonorific(wchar_t c);
bool EndsInHonorific(const std::wstring& name);
// The marker of a final honorific: "G" for 公 or G, "Z" for 祖 or Z.
wchar_t HonorificMarker(wchar_t c);
// The name without a final stored marker G or Z.
std::wstring WithoutMarker(const std::wstring& name);
// The name without a final 公, 祖, G or Z.
std::wstring HonorificBase(const std::wstring& name);

// Plain comparisons where a name pattern would be exact, without compiling
// one; each reads its text up to the first zero unit, as a search does.
// Whether the text is the name followed only by stored markers G and Z (what
// ^name[GZ]*$ finds); an empty text never is.
bool IsNameWithMarkers(const std::wstring& text, const std::wstring& name);
// Whether the list holds "/" and the name followed by one of the units of
// ends (what /name[ends] finds).
bool ListsName(const std::wstring& list, const std::wstring& name, const wchar_t* ends);

// The entries of a '/'-separated list, each without its note （…） and, for
// daughters, without what follows 适, 盟, 嫁 or 许.
std::vector<std::wstring> ListEntries(const std::wstring& list, bool daughters);
