#pragma once
// Dialog 178 in its split mode: the name and note of a new lineage and the
// choice 原世表仍保留 (off by default), which keeps the split persons in
// their former lineage as well.
#include "framework/KDialog.h"

#include <string>

struct LineageInfo {
    std::wstring name;
    std::wstring note;
    bool keepInOldLineage = false;
};

class LineageInfoDialog : public KDialog {
public:
    explicit LineageInfoDialog(LineageInfo& info) : m_info(info) {}
    int Run();

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    LineageInfo& m_info;
};
