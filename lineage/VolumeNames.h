#pragma once
// Volume names of the open genealogy (BOOKID) and the volume combo boxes that
// nearly every dialog shows.
#include "framework/KWin32.h"

#include <string>

class KDatabase;
class LayoutSettings;

// The volume type the open genealogy lists and adds: 1 (the old book's
// lineage set) when it has tblYuanXi and the old-lineage arrangement is on,
// else 2 (the program-managed set).
int CurrentVolumeType(KDatabase& db, const LayoutSettings& layout);

// The name of the BOOKID row, "" when there is none; a longer name is cut
// after 33 characters (never inside a surrogate pair).
std::wstring GetVolumeName(KDatabase& db, int bkid);

// Fills a combo box with the volumes of the current volume type in their
// order (text the name, item data the bkid). firstItem, when given, comes
// first with item data 0 and is selected when selectBkid is 0; otherwise the
// volume selectBkid is selected (none when it matches nothing).
void FillVolumeCombo(KDatabase& db, const LayoutSettings& layout, HWND combo, const wchar_t* firstItem, int selectBkid);
