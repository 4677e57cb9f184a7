#pragma once
// The style tests of the book, by style code (0 欧式 ... 10 书籍分栏式), and
// small text helpers the book's units share.
#include "framework/KString.h"

#include <string>

namespace book {

constexpr bool WritesVertically(int s) { return s >= 0 && s <= 4; }
constexpr bool TurnBack(int s) { return s == 2 || s == 3 || s == 7 || s == 8; }
constexpr bool HangingLine(int s) { return s == 1 || s == 3 || s == 6 || s == 8; }
constexpr bool ChartStyle(int s) { return (s >= 0 && s <= 3) || (s >= 5 && s <= 8); }
constexpr bool SuStyle(int s) { return s == 4; }
constexpr bool BookStyle(int s) { return s == 9 || s == 10; }
constexpr bool Framed(int s) { return s >= 0 && s <= 8; }
constexpr bool TraditionalTable(int s) { return s >= 0 && s <= 3; }

// Characters of a text (a surrogate pair counts once).
int Chars(const std::wstring& s);
int Chars(const KString& s);
// A two-character name with U+3000 between its characters.
void SpaceTwoCharacterName(KString& name);
// The ANSI-free printf into a std::wstring.
std::wstring Printf(const wchar_t* format, ...);

}  // namespace book
