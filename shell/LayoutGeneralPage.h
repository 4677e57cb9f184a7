#pragma once
// The first page (常规) of the layout-settings sheet for the European,
// hanging-line and modern styles: dialogs 120, 189, 191 and 192, one object
// for all four, told apart by the record's page style.
#include "shell/LayoutLineBreaks.h"
#include "shell/LayoutSheetPage.h"

class LayoutGeneralPage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    // The dialog of the first page for a page style (the book styles have a
    // page of their own; 0 for them and for codes no style has).
    static int DialogFor(int styleCode);

    void Init(HWND page) override;
    void Command(HWND page, int id, int code) override;
    bool Validate(HWND page) override;
    bool Apply(HWND page) override;

private:
    bool Modern() const;
    bool Hanging() const;
    bool TurnBackShown() const;
    void InitEuropean(HWND page);
    void ApplyEuropean(HWND page);
    void ApplyModern(HWND page);
    void ApplyHangingLine(HWND page);
    void EnableAncestorList(HWND page, bool enabled);
    void ShowTopBar(HWND page);
    void OnRelationPlace(HWND page);
    LineBreakInputs ReadLineBreaks(HWND page) const;
    void RefreshLineBreaks(HWND page);

    bool m_namesSunk = false;  // 行名字号讳下沉一字 as last set while usable
};
