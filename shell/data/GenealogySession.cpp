#include "shell/data/GenealogySession.h"

KString GenealogySession::name;
KString GenealogySession::surname;
KString GenealogySession::generationPoem;
int GenealogySession::generationBase = 0;
int GenealogySession::genealogyCount = 0;
KString GenealogySession::personTable;
KString GenealogySession::volumeName;
int GenealogySession::currentVolumeId = -1;
bool GenealogySession::hasOldLineages = false;
KString GenealogySession::lineageTable;
KString GenealogySession::lineageColumn;
int GenealogySession::workMode = 0;
KString GenealogySession::path;
