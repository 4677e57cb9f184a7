#pragma once
// Adding a genealogy to the installation: the new-genealogy wizard run over
// the folder that the opening code searches, so that what the wizard makes is
// exactly what the next scan finds. The genealogy now open does not change.
#include "framework/KString.h"

struct GenealogySession;

struct AddedGenealogy {
    KString name;  // config.宗谱名称 of the new genealogy
    KString path;  // its "ZPDATA\<name>.ZPD"
};

// Runs the wizard "添加宗谱"; on Finish the session's number of known
// genealogies grows by one and added (when given) receives the new genealogy.
// False when the wizard was cancelled.
bool AddGenealogy(GenealogySession& session, AddedGenealogy* added);

// The folder that holds "ZPDATA" and the key file: the parent of the
// genealogy folder.
KString GenealogyProgramFolder();
