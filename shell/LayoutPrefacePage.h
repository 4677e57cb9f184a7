#pragma once
// The 谱序 page of the layout-settings sheet (dialog 142): the fonts and
// spacings of the prefaces, their grid, the grave maps' arrangement and the
// print order of the book's sections (table PRNORD).
#include "shell/LayoutFontLinks.h"
#include "shell/LayoutSheetPage.h"

#include <vector>

class KDatabase;

// Writes the print order: the row of ids[i] gets po_order i + 1. One unit:
// false, with every row as it was, when any row could not be written.
[[nodiscard]] bool StorePrintOrder(KDatabase& db, const std::vector<int>& ids);

class LayoutPrefacePage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    void Init(HWND page) override;
    void Command(HWND page, int id, int code) override;
    bool Validate(HWND page) override;
    bool Apply(HWND page) override;
    void FontLink(HWND page, int link) override;

private:
    int Style() const;
    void EnableGrid(HWND page);
    void MoveSelection(HWND page, bool up);

    LayoutFontLinks m_fonts;
};

// The 源流图 page (dialog 300): the fonts, spacings and lines of the origin
// charts.
class LayoutOriginChartPage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    void Init(HWND page) override;
    bool Validate(HWND page) override;
    bool Apply(HWND page) override;
    void FontLink(HWND page, int link) override;

private:
    LayoutFontLinks m_fonts;
};
