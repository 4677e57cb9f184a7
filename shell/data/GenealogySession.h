#pragma once
// The state of the open genealogy, set by OpenGenealogy and read by every part.
#include "framework/KString.h"

struct GenealogySession {
    static KString name;              // config.宗谱名称
    static KString surname;           // config.姓氏
    static KString generationPoem;    // config.行辈
    static int generationBase;        // config.起始世数 - 1
    static int genealogyCount;        // genealogies known to this run
    static KString personTable;       // the current person table
    static KString volumeName;        // the current volume (family-tree mode)
    static int currentVolumeId;       // its bkid; -1 until a volume is chosen
    static bool hasOldLineages;       // the database has tblYuanXi
    static KString lineageTable;      // "tblYuanXi" or "tblShiXi"
    static KString lineageColumn;     // "sb_yxid" or "sb_sxid"
    static int workMode;              // 0 professional, 1 family tree
    static KString path;              // the open file, to fall back on when a switch fails
};
