#pragma once
// Dialog "打印预览" shown before the book of a volume is previewed: template
// 288 in the professional work mode, 287 in the family-tree work mode. It
// returns the volume to preview and whether names are drawn in red; the frame
// makes the book document from them.
#include "framework/KDialog.h"
#include "framework/KString.h"
#include "settings/LayoutSettings.h"

#include <vector>

// Whether the book document draws persons' names in red, so that the print
// order can be proof-read. 0 at start; kept for the rest of the run.
extern int PreviewRedNames;

struct PrintVolumeContext {
    bool familyTreeMode = false;
    int currentVolumeId = -1;  // the volume worked on in the family-tree mode
    KString lineageTable;      // "tblShiXi" or "tblYuanXi" (a name the program owns)
    const LayoutSettings* layout = nullptr;
};

class PrintVolumeDialog : public KDialog {
public:
    explicit PrintVolumeDialog(PrintVolumeContext context) : m_context(std::move(context)) {}

    // Runs template 287 (family-tree mode) or 288. IDOK sets volumeId and may
    // change PreviewRedNames; IDCANCEL changes neither.
    int Run();

    // Out: the bkid to preview; -1 until OK.
    int volumeId = -1;
    // In and out: the persons whose page references are not analysed yet
    // (0 when the analysis does not apply). The frame tells the book that all
    // references are analysed when it is 0.
    int openReferences = 0;

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // The bkid of each drop-down entry, in list order (template 288).
    const std::vector<int>& VolumeIds() const { return m_ids; }

private:
    void FillVolumes();

    PrintVolumeContext m_context;
    std::vector<int> m_ids;
};

// The volumes that hold lineages, in volume order: the volumes a book is
// printed for.
std::vector<int> PrintableVolumes(const wchar_t* lineageTable);
