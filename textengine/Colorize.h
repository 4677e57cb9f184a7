#pragma once
// Marking faulty genealogy text while typing: after a failed add the entry
// form marks in red, on every change of the text, the parts the parser or the
// record's validation would refuse, so the user sees at once what to correct.
//
// Invariants:
//  1. The marks agree with what is accepted: a text that ParseEntry reads
//     without a code and ValidatePersonRecord passes is marked nowhere; a text
//     that fails is marked at least at the place its error names; a field
//     given twice with another value (the parser's warning) is struck through.
//  2. Only character formats change, never the text; the caret and the
//     selection are where they were.
//  3. A range that already has the format it should have is not formatted
//     again, so a keystroke formats only what changed.
#include "framework/KString.h"
#include "framework/KWin32.h"

#include <string>
#include <vector>

struct TextFault {
    int start;  // [start, end) of the text
    int end;
    bool strikeout;  // a field or clause given once too often
};

// The faults of a person's text, in text order; empty for an accepted text.
std::vector<TextFault> FindGenealogyTextFaults(const std::wstring& text, bool noFather);

// Formats the characters [start, end) of the rich edit; nothing when start >= end
// or when they already look so.
void SetRangeFormat(HWND richEdit, int start, int end, bool strikeout, bool underline, COLORREF color);

// Clears every mark and, with analyse, marks the faults of text (the
// control's current text). noFather skips the relation part as ParseEntry does.
void ColorizeGenealogyText(HWND richEdit, bool analyse, const KString& text, bool noFather);
void ColorizeGenealogyText(HWND richEdit, bool analyse, const std::wstring& text, bool noFather);

inline constexpr COLORREF kFaultColour = RGB(255, 0, 0);
