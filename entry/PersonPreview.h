#pragma once
// The composed text of a stored person as the entry forms and the choice
// dialogs show it, the ancestor line of a candidate, and the one look of the
// owner-drawn lists of those dialogs.
#include "framework/KWin32.h"

#include <string>

struct LinkingContext;
struct PersonReadContext;
struct PersonRecord;

// What reading a person row for a preview needs, from the context and the
// layout (the youngest-child words).
PersonReadContext PersonReadContextFor(const LinkingContext& context);
// The stored person as every preview reads him; false without the row (or
// for an id of 0 or less).
bool ReadPreviewPerson(const LinkingContext& context, int personId, PersonRecord* out);
// The screen text of a person as every preview of one person shows it: the
// layout's options, the genealogy's name order, run marks removed, line
// feeds as CR LF. withDates adds the era-date annotation of the layout
// (生殁卒日期).
std::wstring ComposeRecordPreview(const LinkingContext& context, const PersonRecord& person, bool withDates = false);
// The same of the stored person; empty without the row.
std::wstring ComposePersonPreview(const LinkingContext& context, int personId, bool withDates = false);
// The display name, CR LF, then the composed text.
std::wstring NamedPersonPreview(const LinkingContext& context, int personId, bool withDates = false);
// The composed text into the box, after "【" + display name + "】" with
// bracketedName; a person who is not there (or an id of 0 or less) empties it.
void ShowPersonText(const LinkingContext& context, int personId, HWND box, bool bracketedName = false);
// BuildAncestorChain (GenealogyHelpers) on the context's person table.
std::wstring BuildAncestorChain(const LinkingContext& context, int personId);
// The stored sb_min shown (a final G as 公, Z as 祖).
std::wstring DisplayNameOf(const std::wstring& storedName);

// An owner-drawn list item: the window or highlight colours, a focus
// rectangle, the text one line, vertically centred, indent pixels in.
void DrawPlainListItem(const DRAWITEMSTRUCT* item, int indent);
