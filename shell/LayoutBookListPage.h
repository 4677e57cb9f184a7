#pragma once
// The first page (常规) of the layout-settings sheet in the book styles
// (dialog 188): a property list of the book's own options, whose items
// follow the chosen name layout.
#include "shell/LayoutListPage.h"

class LayoutBookListPage : public LayoutListPage {
public:
    using LayoutListPage::LayoutListPage;

    void Changed(HWND page, void* variable) override;

private:
    Look ListLook() const override { return {160, 0}; }
    void Build() override;
    int NameLayout() const { return m_record.Get(layout::kNameLayout); }
};
