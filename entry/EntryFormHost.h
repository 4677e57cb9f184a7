#pragma once
// What the entry form asks of the program around it: the open genealogy as a
// LinkingContext whose seams are the real dialogs, and the operations that
// live above the data-entry library (deleting persons, 修正世系 and 另立世系,
// the volume and lineage dialogs, the record editor). The lineage library
// implements it (EntryLineageHost); the frame makes one for each entry window.
//
// Every operation that writes is one unit of work of its own: when it returns
// false (or 0) the database is as it was.
#include "framework/KWin32.h"
#include "textengine/LinkingContext.h"

#include <cstdint>
#include <string>

struct PersonRecord;

// A lineage of the old book's set made by the add-lineage dialog.
struct AddedLineage {
    int lineageId = -1;
    int volumeId = 0;
    int startGeneration = 0;
    std::wstring packedName;  // a LineageNameText
};

class EntryFormHost {
public:
    virtual ~EntryFormHost() = default;

    // The open genealogy; its dialogs and lineage seams are set.
    virtual LinkingContext& Context() = 0;

    // Volume combos: the volumes of the current volume type (item data bkid),
    // firstItem first with data 0.
    virtual void FillVolumeCombo(HWND combo, const wchar_t* firstItem, int selectBkid) = 0;
    virtual std::wstring VolumeName(int bkid) = 0;
    // "卷一：王氏世系【11－15世】" (the volume, the plain name, the range).
    virtual std::wstring LineageLabel(int volumeId, int startGeneration, const std::wstring& packedName) = 0;
    // The volume dialog in its add mode: true with the new volume.
    virtual bool AddVolume(HWND owner, int* volumeId, std::wstring* name) = 0;
    // The add-lineage dialog: true with the new lineage row of tblYuanXi;
    // its name is in the lineage-title cache.
    virtual bool AddLineage(HWND owner, AddedLineage* added) = 0;

    // Asks and deletes the person (with his descendants when he has any):
    // true when the rows are gone.
    virtual bool DeletePerson(int personId) = 0;
    // 修正世系: the new father's id, 0 when nothing changed.
    virtual int CorrectLineage(int personId) = 0;
    // 另立世系 of one person; the tree does not change.
    virtual bool CanSplitLineage() const = 0;
    virtual void SplitLineage(int personId) = 0;
    // The record editor and the date table: false while the program has none.
    virtual bool CanEditRecords() const = 0;
    // True when the editor saved; saved then holds the stored record.
    virtual bool EditPerson(int personId, PersonRecord* saved) = 0;
    virtual void ShowDateTable(int personId) = 0;
    // Stores new entry-form options (layout byte 2634: bit 0 Chinese numerals,
    // bit 1 no blanks) in the open genealogy's layout: false when they could
    // not be saved.
    virtual bool SetEntryFormOptions(std::uint8_t options) = 0;
    // The in-list find dialog owned by the form: it asks the owner for each
    // next match with AM_FINDNEXT (wParam the position to search after, lParam
    // the text; the answer the position found or notFound). Nothing when the
    // program has no find dialog.
    virtual void RunFindDialog(HWND owner, int position, int restartPosition, int notFoundValue) = 0;
};
