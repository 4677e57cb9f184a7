#pragma once
// Dialog 298 "添加分卷": adds a volume of a type, or edits one (set its id
// before running). The name is unique among the volumes of the type when a
// volume is added; an edit may give any name. 起始页码 shows pgstart + 1.
// Nothing is written unless every field is acceptable.
#include "framework/KDialog.h"
#include "framework/KString.h"

class KDatabase;

class VolumeDialog : public KDialog {
public:
    VolumeDialog(KDatabase& db, int volumeType) : m_db(db), m_volumeType(volumeType) {}

    int Run();

    // -1 adds a volume; after IDOK it is the volume's id (the new one when added).
    int volumeId = -1;
    KString name;
    int pgstart = 0;

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    KDatabase& m_db;
    int m_volumeType;
};
