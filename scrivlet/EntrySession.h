#pragma once
// The entry program's state for the whole run: the project settings of its
// string table, the open data file and the chosen volume.
//
// One build of Scrivlet serves one clan genealogy project: the project's
// title, its key and its entry style are string-table entries 1 to 5.
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "framework/KWin32.h"

struct ProjectSettings {
    KString title;                  // ProjectTitle
    KString key;                    // ProjectKey, CONFIG.userinfo of every data file
    int laopuMode = 0;              // records belong to lineages of 原系表
    int sushiMode = 0;              // text-list entry; 0: family-tree entry
    int generationsPerLineage = 0;  // read only for the family-tree entry

    // Entries 1 to 5 of the module's string table.
    static ProjectSettings Load(HINSTANCE module);
    // The leading decimal digits of a text; 0 without any.
    static int LeadingNumber(const wchar_t* text);
};

class EntrySession {
public:
    static EntrySession& Current();

    // Back to a fresh run: the data file closed, nothing chosen.
    void Reset();
    // The settings as the run uses them: LineageGroupMode follows laopu_mode and
    // GenerationsPerLineage, which counts only for the family-tree entry.
    void Apply(const ProjectSettings& settings);

    ProjectSettings settings;
    KDatabase database;    // the data file, from the start dialog's OK to the entry dialog's end
    KString dataFolder;    // where the data files live: the program folder
    KString dataFileName;  // file name with extension
    KString volumeName;    // also the name of the volume's record table
    int volumeId = 0;      // bookid in ZPBOOK
    int laopuMode = 0;
    int generationsPerLineage = 0;
    bool lineageGroupMode = false;
    KString lastSearchText;  // of the find dialog, kept between its runs
};
