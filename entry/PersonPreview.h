#pragma once
// The composed text of a stored person as the entry forms and the choice
// dialogs show it, the ancestor line of a candidate, and the one look of the
// owner-drawn lists of those dialogs.
#include "framework/KWin32.h"

#include <string>

struct LinkingContext;

// The screen text of the stored person (run marks removed, line feeds as
// CR LF); empty without the row. withDates adds the era-date annotation of
// the layout (生殁卒日期).
std::wstring ComposePersonPreview(const LinkingContext& context, int personId, bool withDates = false);
// The display name, CR LF, then the composed text.
std::wstring NamedPersonPreview(const LinkingContext& context, int personId, bool withDates = false);
// The composed text into the box (emptied without the row).
void ShowPersonText(const LinkingContext& context, int personId, HWND box);
// At most four display names, oldest first, each followed by " -> ": the
// person and his fathers above him. Bounded: a cycle in sb_fuid ends it.
std::wstring BuildAncestorChain(const LinkingContext& context, int personId);
// The stored sb_min shown (a final G as 公, Z as 祖).
std::wstring DisplayNameOf(const std::wstring& storedName);

// An owner-drawn list item: the window or highlight colours, a focus
// rectangle, the text one line, vertically centred, indent pixels in.
void DrawPlainListItem(const DRAWITEMSTRUCT* item, int indent);
