#pragma once
// Dialog "打印预览" shown before the book of a volume is previewed: template
// 288 in the professional work mode, 287 in the family-tree work mode. It
// returns the volume to preview and whether names are drawn in red; the frame
// makes the book document from them.
#include "framework/KDialog.h"
#include "framework/KString.h"
#include "settings/LayoutSettings.h"

#include <functional>
#include <vector>

class KBusyWnd;
class KDatabase;

struct PrintVolumeContext {
    KDatabase* db = nullptr;  // the open genealogy
    bool familyTreeMode = false;
    int currentVolumeId = -1;                // the volume worked on in the family-tree mode
    KString lineageTable;                    // "tblShiXi" or "tblYuanXi" (a name the program owns)
    const LayoutSettings* layout = nullptr;  // the open genealogy's record
    KString personTable;                     // the current person table (a name from BOOKID: quoted in SQL)
    // The page-number analysis of one volume: the book paginated in its
    // analysis mode with busy as its progress, writing the page references
    // of the persons it placed. False when it failed or was cancelled. Unset:
    // the analysis is not offered (button 2010 stays disabled).
    std::function<bool(int volumeId, KBusyWnd& busy)> analyseVolume;
    // Whether the book draws persons' names in red, so that the print order
    // can be proof-read: the choice of the last preview of this run.
    bool redNames = false;
};

class PrintVolumeDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit PrintVolumeDialog(PrintVolumeContext context)
        : redNames(context.redNames), m_context(std::move(context)) {}

    // Runs template 287 (family-tree mode) or 288. IDOK sets volumeId and
    // redNames; IDCANCEL sets neither.
    int Run();

    // Out: the bkid to preview; -1 until OK.
    int volumeId = -1;
    // Out: whether the names are drawn in red (the context's choice until OK).
    bool redNames = false;
    // In and out: the persons whose page references are not analysed yet
    // (0 when the analysis does not apply). The frame tells the book that all
    // references are analysed when it is 0.
    int openReferences = 0;
    // Set when, after an analysis that left persons without a reference, the
    // user asked to see them: the dialog ended with IDCANCEL and the caller
    // lists the persons with " sb_turnnextbkpg=0".
    bool showUnanalysed = false;

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // The bkid of each drop-down entry, in list order (template 288).
    const std::vector<int>& VolumeIds() const { return m_ids; }

private:
    void FillVolumes();
    // 分析全文页码: every volume analysed in turn, then the references counted again.
    void OnAnalyse();
    bool AnalysisApplies() const;

    PrintVolumeContext m_context;
    std::vector<int> m_ids;
};

// The volumes that hold lineages, in volume order: the volumes a book is
// printed for.
std::vector<int> PrintableVolumes(KDatabase& db, const wchar_t* lineageTable);
