#pragma once
// The character rules of the input filters that every genealogy-text control
// installs: typed and pasted text reaches the parser normalised (full-width
// punctuation, no stray ASCII symbols, optionally Chinese numerals and no
// blanks, "※" for a forced line break). These functions are the pure rules;
// the window filters apply them to WM_CHAR, pastes and input-method results.
#include "framework/KWin32.h"

#include <cstdint>
#include <string>

using InputFilterFlags = std::uint32_t;

namespace inputfilter {
inline constexpr InputFilterFlags kFullWidthPunctuation = 0x01;  // rich edit
inline constexpr InputFilterFlags kDigitsStay = 0x02;            // even with kChineseNumerals
inline constexpr InputFilterFlags kSlashes = 0x04;               // "/", "\" and "|" accepted
inline constexpr InputFilterFlags kEnterBreaks = 0x08;           // Enter is a line break
inline constexpr InputFilterFlags kCtrlEnterPressesOk = 0x10;
inline constexpr InputFilterFlags kAsciiSpace = 0x20;        // else the space becomes U+3000
inline constexpr InputFilterFlags kChineseNumerals = 0x40;   // rich edit
inline constexpr InputFilterFlags kEnterInsertsMark = 0x80;  // Enter inserts "※"
inline constexpr InputFilterFlags kNoBlanks = 0x100;         // rich edit
inline constexpr InputFilterFlags kPlainNoPunctuation = 0x10000000;
inline constexpr InputFilterFlags kPlainPunctuation = 0x20000000;
}  // namespace inputfilter

// The per-character rule of rich edits; may replace c. A line feed
// (Ctrl+Enter) with a control and kCtrlEnterPressesOk presses the parent
// dialog's OK. Returns whether the character is accepted.
bool FilterRichEditChar(HWND control, InputFilterFlags flags, wchar_t& c);

// The per-character rule of plain edits; may replace c.
bool FilterEditChar(InputFilterFlags flags, HWND control, wchar_t& c);

// A whole text as a rich edit accepts it when pasted or composed: with
// kChineseNumerals month and day numbers first ("12月" -> "十二月"), then
// line breaks and every character by the rich-edit rule.
void FilterPastedText(InputFilterFlags flags, std::wstring& text);

// A whole text as a plain edit accepts it when pasted.
void FilterPastedEditText(InputFilterFlags flags, std::wstring& text);
