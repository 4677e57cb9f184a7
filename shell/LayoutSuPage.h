#pragma once
// The first page (常规) of the layout-settings sheet for the Su style
// (dialog 187): where the father, the generation and the name stand in the
// head band, the columns of the entries and how wives and ancestors print.
#include "shell/LayoutFontLinks.h"
#include "shell/LayoutSheetPage.h"

class LayoutSuPage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    void Init(HWND page) override;
    void Command(HWND page, int id, int code) override;
    bool Apply(HWND page) override;
    void FontLink(HWND page, int link) override;

private:
    // The boxes that depend on the father's place and on each other.
    void FollowFatherPlace(HWND page);
    void FollowColumns(HWND page);

    LayoutFontLinks m_fonts;
};
