#pragma once
// Small helpers of the genealogy's dialogs: the chain of a person's
// ancestors, the honorific marker of a name, the zoom list of the preview
// dialogs, numbers from edits and combo boxes, the correction table applied
// to a text, text appended to a byte buffer and the data-entry window's
// minimum size.
#include "framework/KString.h"
#include "framework/KWin32.h"

class KBuffer;
class KDatabase;

// The person and up to three forefathers, oldest first, each display name
// followed by " -> " (the last one too). table: the person table's name.
void BuildAncestorChain(KDatabase& db, const wchar_t* table, KString& out, int personId);

// 1 when the last character is 'G' or 公, 2 when it is 'Z' or 祖, else 0.
int GetNameSuffixKind(const KString& name);
int GetTextSuffixKind(const wchar_t* text);

// "80%" .. "200%" in steps of 5, after "自动" when withAuto; the combo's text
// becomes the percent ("自动" for 0 with withAuto).
void FillZoomCombo(HWND dialog, int controlId, int percent, bool withAuto);
// An edit's unsigned number, or the number at the start of a combo box's
// selected entry ("150%" gives 150; 0 when nothing is selected).
int GetDialogItemNumber(HWND dialog, int controlId, bool isEdit);

// Every error text of the correction table (cortbl, in table order) replaced
// by its right text; true when anything was replaced.
bool ApplyCorrectionsToText(KDatabase& db, KString& text);

// The UTF-16 units of text as bytes (length in characters, -1 up to the
// terminator); a null text appends nothing and gives false.
bool AppendTextToBuffer(KBuffer& buffer, const wchar_t* text, int length);

// The data-entry window is never smaller than 990 x 620 pixels.
MINMAXINFO* SetEntryWindowMinSize(MINMAXINFO* info);
