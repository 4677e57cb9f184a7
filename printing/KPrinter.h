#pragma once
// KPrinter: the modal print preview window. It shows as many whole sheet
// sides side by side as fit at the chosen zoom, each drawn as a white sheet
// with a shadow and its pages drawn by the document at their printed places.
//
// Invariants:
//  1. While the window runs, the document's previewWindow points to it.
//  2. currentSide (from 0) stays within the document's sheet sides; Next is
//     enabled exactly when a side lies beyond the shown ones.
//  3. The find maps the document's answers to the sheet sides that hold
//     them through the document's page map: a page, or under booklet
//     imposition the pair of pages the page map numbers.
#include "printing/PrintingResources.h"

#include "framework/KDialog.h"

#include <cstdint>

class KPrintDocument;

class KPrinter : public KIndirectDialog {
public:
    static constexpr const wchar_t* kPageViewClass = L"QZVLIB_KPrinter_Class";

    // Runs the window modally over a paginated document.
    static int Run(KPrintDocument& document, const wchar_t* title, bool leftToRight, bool showFind);

    bool GoToSheetSide(int side);
    // After the page size changed: paginate again and lay out.
    void Repaginate(int width, int height);
    // The sheet side (from 1) that holds the page, 0 when none does.
    int SideOfPage(int page) const;
    // The sheet side (from 1) that shows the pair of pages the page map
    // numbers (GetSheetPages), 0 when none does.
    int SideOfPair(int pair) const;
    // The side that shows what the document's FindNamePage answered: under
    // booklet imposition a pair, in the other modes a page.
    int SideOfFound(int found) const;

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnInitDialog() override;
    void OnOK() override {}

    // State the tests read.
    int CurrentSide() const { return currentSide; }
    int SidesShown() const { return sidesShown; }
    int ZoomPercent() const { return zoomPercent; }
    int PixelsPerInch() const { return pixelsPerInch; }
    HWND PageView() const { return pageView; }

private:
    explicit KPrinter(KPrintDocument& document) : document(&document) {}
    static LRESULT CALLBACK PageViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnPageViewMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    void LayoutToolRow();
    void LayoutSheets();
    void PaintPageView(HDC dc);
    void Turn(int delta);
    void Find();
    void ScrollBy(int bar, int delta);
    void OnScroll(int bar, int request);
    void ShowSideNumber(int side);
    void UpdateTurnButtons();
    int ScreenDpi() const;
    HWND Item(int id) const { return ::GetDlgItem(Hwnd(), id); }

    HWND pageView = nullptr;
    int32_t updatingSideNumber = 0;
    KPrintDocument* document;
    uint8_t autoZoom = 0;
    uint8_t sidesShown = 1;
    int16_t zoomPercent = 100;
    int16_t pixelsPerInch = 96;
    int16_t sideGap = 16;
    uint16_t clientWidth = 0, clientHeight = 0;
    int32_t currentSide = 0;
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t leftToRight = 1;
    bool showFind = false;
};
