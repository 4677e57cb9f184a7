#pragma once
// Volume names of the open genealogy (BOOKID) and the volume combo boxes that
// nearly every dialog shows.
#include "framework/KWin32.h"

// The volume type the open genealogy lists and adds: 1 (the old book's
// lineage set) when it has tblYuanXi and the old-lineage arrangement is on,
// else 2 (the program-managed set).
int CurrentVolumeType();

// The name of the BOOKID row, "" when there is none. The text lives in one
// buffer of 34 characters shared by every caller, valid until the next call;
// a longer name is cut after 33 characters (never inside a surrogate pair).
const wchar_t* GetVolumeName(int bkid);

// Fills a combo box with the volumes of the current volume type in their
// order (text the name, item data the bkid). firstItem, when given, comes
// first with item data 0 and is selected when selectBkid is 0; otherwise the
// volume selectBkid is selected (none when it matches nothing).
void FillVolumeCombo(HWND combo, const wchar_t* firstItem, int selectBkid);
