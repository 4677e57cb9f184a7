#pragma once
// The 目录 page of the layout-settings sheet (dialog 121): the table of
// contents and the quick index (速查表).
#include "shell/LayoutFontLinks.h"
#include "shell/LayoutSheetPage.h"

class LayoutContentsPage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    void Init(HWND page) override;
    void Command(HWND page, int id, int code) override;
    bool Validate(HWND page) override;
    bool Apply(HWND page) override;
    void FontLink(HWND page, int link) override;

private:
    bool Traditional() const;
    void EnableVerticalOptions(HWND page);

    LayoutFontLinks m_fonts;
};
