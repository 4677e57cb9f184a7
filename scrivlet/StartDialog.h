#pragma once
// Dialog 1000, the start of the entry program: the user picks or creates a
// data file in the program folder and a volume in it. OK opens the data file
// as the run's connection (EntrySession) and ends with IDOK.
#include "framework/KDialog.h"
#include "framework/KGdi.h"
#include "framework/KString.h"

#include <vector>

class StartDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    int Run();

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // The full paths of the listed data files; a combo entry's data is its index.
    const std::vector<KString>& DataFilePaths() const { return m_paths; }
    HFONT BannerFont() const { return m_bannerFont.Font(); }

private:
    void NewDataFile();
    void NewVolume();
    void RenameVolume();
    void FillVolumes();
    void OnVolumeChosen();
    void ListDataFiles();
    // The chosen file's full path, or null.
    const wchar_t* ChosenPath() const;

    std::vector<KString> m_paths;
    KGdiObject m_bannerFont;
};
