#pragma once
// Conversions between KString fields and the std::wstring working copies the
// text engine cuts and splices, and the small text helpers it shares.
#include "framework/KString.h"

#include <string>
#include <vector>

inline std::wstring Wide(const KString& s) { return std::wstring(s.GetString(), s.GetLength()); }
inline KString ToKString(const std::wstring& s) { return KString(s.c_str(), static_cast<int>(s.size())); }

// Characters counted as the user sees them: a surrogate pair is one.
int CharCount(const std::wstring& s);
void RemoveAllOf(std::wstring& s, wchar_t c);
void ReplaceAllOf(std::wstring& s, const std::wstring& what, const std::wstring& with);
// The names of a '/'-separated list (/甲/乙/), empty pieces left out.
std::vector<std::wstring> ListNames(const std::wstring& list);
inline std::vector<std::wstring> ListNames(const KString& list) { return ListNames(Wide(list)); }
// The column names of an SQL join of columns ("sb_zi1||sb_zi2"), in order.
std::vector<std::wstring> JoinedColumns(const std::wstring& columns);
// Deletes every note in full-width brackets （…）.
void RemoveNotes(std::wstring& s);
