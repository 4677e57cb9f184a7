#pragma once
// The 页眉页脚 page of the layout-settings sheet (dialog 230): the fold margin
// (中缝) of the vertical styles, or the horizontal heads and feet when the
// border style is 横版页眉页脚 or the style is a book style. The list is built
// anew when the border style or the head style changes.
#include "shell/LayoutListPage.h"

class LayoutRunningHeadsPage : public LayoutListPage {
public:
    using LayoutListPage::LayoutListPage;

    void Changed(HWND page, void* variable) override;
    // The border style changed on the first page: the items follow it.
    void BorderStyleChanged() { Rebuild(); }

private:
    Look ListLook() const override { return {160, 105}; }
    void Build() override;
    void BuildFoldMargin();
    void BuildHorizontalHeads();
    void EnableMiddleLower();
    bool FoldMargin() const;
};
