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

// The entries of a '/'-separated list, each without its note （…） and, for
// daughters, without what follows 适, 盟, 嫁 or 许.
std::vector<std::wstring> ListEntries(const std::wstring& list, bool daughters);
