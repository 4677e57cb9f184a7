#pragma once
// The open genealogy: what OpenGenealogy read from the file and the volume the
// family-tree mode works on. One object per run of Kinloom, reached through
// GenealogySession::Current() by the frame and its commands; code below the
// frame takes what it reads as a value or reference (see PersonReadContext).
// Programs without a genealogy database never reference it.
#include "framework/KString.h"

// config.workmode: 0 the professional mode, 1 the family-tree mode.
enum class WorkMode { Professional = 0, FamilyTree = 1 };

struct GenealogySession {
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
    KString path;  // the open file, to fall back on when a switch fails

    bool FamilyTreeMode() const { return workMode == WorkMode::FamilyTree; }

    // The open genealogy of this run.
    static GenealogySession& Current();
    // Back to the state before any genealogy was opened, every field at once
    // (tests start from it).
    void Reset() { *this = GenealogySession{}; }
};
