#pragma once
// Running the record editor on one person and showing what it saved. The
// context names the open genealogy's database and person table (the frame
// makes it from the session). The previews of a person (PersonReadContextFor,
// ComposeRecordPreview, ShowPersonText) are entry/PersonPreview's.
#include "entry/PersonPreview.h"
#include "framework/KString.h"
#include "framework/KWin32.h"

struct LinkingContext;
struct PersonRecord;

// 1 when the editor saved the person, 0 otherwise (also when the person is
// not there). textWindow, when given, then shows the display name and the
// composed text ("name\r\ntext" withName, else "【name】text"); out, when
// given, receives the saved record.
int EditPersonRecord(const LinkingContext& context, int personId, HWND textWindow, PersonRecord* out, bool withName);
