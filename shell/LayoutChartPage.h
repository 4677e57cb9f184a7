#pragma once
// The 世系图 page of the layout-settings sheet (dialog 130): the lineage
// charts. The chart kind decides the items (box, line or hanging-line chart,
// or none); the list is built anew when it changes.
#include "shell/LayoutListPage.h"

class LayoutChartPage : public LayoutListPage {
public:
    using LayoutListPage::LayoutListPage;

    bool Validate(HWND page) override;
    void Changed(HWND page, void* variable) override;

    // The key of the greyed 世系图内容自动提取 button.
    static void* TextExtractionKey() { return reinterpret_cast<void*>(std::intptr_t(-2)); }

private:
    Look ListLook() const override { return {150, 65}; }
    void Build() override;
    void BuildFonts(int kind);
};
