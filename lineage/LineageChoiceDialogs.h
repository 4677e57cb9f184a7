#pragma once
// Adding and choosing a lineage of the old book's set (tblYuanXi): the
// add-lineage dialog 239 "添加世系信息" (a property list of the volume, the
// start generation, the ten parts of the lineage name and the note) and the
// lineage chooser 282 "选择世系" of a record.
//
// Invariants:
//  1. 239 writes one row of tblYuanXi, its texts bound, and only on OK; an
//     input it refuses leaves the dialog open and the database as it was.
//  2. 282 deletes only lineages of its volume that hold no person; it writes
//     nothing else.
#include "framework/KDialog.h"
#include "framework/KPropList.h"
#include "framework/KString.h"

#include <string>

struct LinkingContext;

class AddLineageDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // currentVolume: the volume of the family-tree work mode's lineage (its
    // 所属分卷 is shown read-only); the professional work mode lets the user
    // choose a volume of type 1, or add one.
    AddLineageDialog(const LinkingContext& context, int currentVolume);

    // volumeMode (family-tree work mode): the dialog adds a volume with a
    // person table of its own, named in the grid, and its first lineage; a
    // failure of either leaves neither.
    int Run(bool volumeMode = false);
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // After IDOK.
    int volumeId = 0;
    int lineageId = -1;
    int startGeneration = 0;
    std::wstring packedName;  // a LineageNameText
    KString note;
    KString volumeName;   // volume mode: the new volume's name
    KString volumeTable;  // volume mode: its person table

    // For the window tests: the grid and the variables its items edit.
    KPropList& PropList() { return m_list; }
    int* VolumeChoice() { return &m_volumeChoice; }
    int* StartGenerationItem() { return &m_start; }
    KString* VolumeNameItem() { return &volumeName; }
    // The ten parts in the order of the grid: name, chart name, margin title,
    // chart margin title, top title, TOC title, chart TOC title, prefix,
    // suffix, residence.
    KString* NamePart(int index) { return &m_parts[index]; }
    KString* NoteItem() { return &note; }

private:
    LRESULT OnPropChanged(WPARAM variable, LPARAM extra);
    void OnDestroyDialog();

    const LinkingContext& m_context;
    int m_currentVolume;
    bool m_volumeMode = false;
    KPropList m_list;
    PropChoiceList* m_volumes = nullptr;  // owned by the grid
    int m_volumeChoice = -1;
    int m_start = -1;
    KString m_currentVolumeName;
    KString m_parts[10];
};

class ChooseLineageDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // volumeId: the volume whose lineages are listed; initialLineage is
    // selected when it is among them.
    ChooseLineageDialog(const LinkingContext& context, int volumeId, int initialLineage);

    // prompt: the text over the list ("请选择记录所属的世系：").
    int Run(const wchar_t* prompt);
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // After IDOK.
    int lineageId = -1;
    int startGeneration = 0;

private:
    void OnAddLineage();
    void OnDeleteEmptyLineages();

    const LinkingContext& m_context;
    int m_volume;
    int m_initial;
};
