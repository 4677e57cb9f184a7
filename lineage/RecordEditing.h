#pragma once
// Running the record editor on one person and showing what it saved, and a
// person's composed text in a window. The context names the open genealogy's
// database and person table (the frame makes it from the session).
#include "framework/KString.h"
#include "framework/KWin32.h"

struct LinkingContext;
struct PersonReadContext;
struct PersonRecord;

// What reading a person row needs, from the context and the layout.
PersonReadContext PersonReadContextFor(const LinkingContext& context);

// The person's composed text as every preview of one person shows it: the
// record, the two birth-order options of the layout, the name order of the
// genealogy.
KString ComposePreviewText(const LinkingContext& context, const PersonRecord& record);

// 1 when the editor saved the person, 0 otherwise (also when the person is
// not there). textWindow, when given, then shows the display name and the
// composed text ("name\r\ntext" withName, else "【name】text"); out, when
// given, receives the saved record.
int EditPersonRecord(const LinkingContext& context, int personId, HWND textWindow, PersonRecord* out, bool withName);

// "【name】" and the composed text; a person who is not there (or an id of 0
// or less) clears the window's text.
void ShowNamedPersonText(const LinkingContext& context, int personId, HWND window);
