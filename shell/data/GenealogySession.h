#pragma once
// The open genealogy: the connection to its database (the application
// database), its layout record, what OpenGenealogy read from the file and the
// volume the family-tree mode works on. Kinloom's start makes one for the run
// and hands it to the frame, which hands it on to its commands and windows;
// code below the frame takes what it reads as a value or reference (see
// PersonReadContext and LinkingContext). Tests make one per fixture and drop
// it with the fixture. Programs without a genealogy database never link it.
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "settings/LayoutSettings.h"
#include "shell/data/LayoutStyleState.h"

// config.workmode: 0 the professional mode, 1 the family-tree mode.
enum class WorkMode { Professional = 0, FamilyTree = 1 };

// What OpenGenealogy read from the file and the choices made on it since:
// plain values, so that they go back to their start all at once.
struct GenealogyState {
    KString name;                 // config.宗谱名称
    KString surname;              // config.姓氏
    KString generationPoem;       // config.行辈
    int generationBase = 0;       // config.起始世数 - 1
    int genealogyCount = 0;       // genealogies known to this run
    KString personTable;          // the current person table
    KString volumeName;           // the current volume (family-tree mode)
    int currentVolumeId = -1;     // its bkid; -1 until a volume is chosen
    bool hasOldLineages = false;  // the database has tblYuanXi
    KString lineageTable;         // "tblYuanXi" or "tblShiXi"
    KString lineageColumn;        // "sb_yxid" or "sb_sxid"
    WorkMode workMode = WorkMode::Professional;
    KString path;                  // the open file, to fall back on when a switch fails
    bool previewRedNames = false;  // the preview's choice to draw names in red, kept for the run

    bool FamilyTreeMode() const { return workMode == WorkMode::FamilyTree; }
};

struct GenealogySession : GenealogyState {
    KDatabase database;      // the open genealogy's connection (the application database)
    LayoutSettings layout;   // its config.设置 as loaded, with its style applied
    LayoutStyleState style;  // the style state of that record

    // Back to the state before any genealogy was opened: the database closed,
    // a new layout record, every other field at once.
    void Reset() {
        database.Close();
        layout = LayoutSettings{};
        style = LayoutStyleState{};
        static_cast<GenealogyState&>(*this) = GenealogyState{};
    }
};
