#pragma once
// KPageDrawing: the pages of a printable document as the preview window and
// the print job use them. A KPrintDocument holds the page settings and the
// map from pages to sheet sides; the pages themselves come from the drawing
// it is given, so that any document prints through it without deriving from
// it.
//
// Contract:
//  1. Paginate runs before any page is drawn, on a device context in the
//     document's logical units (the screen's for the preview, the printer's
//     for a print job without a preview), and counts the logical pages.
//  2. DrawPage draws logical page `page` (from 1) in a width × height area
//     whose origin the caller has moved to the page; false when there is no
//     such page.
//  3. ReleasePageFonts ends a pagination: what Paginate made for drawing is
//     freed; a later call paginates again.
//  4. TextRenderer names the renderer the pages draw their text with, so
//     that a print job can switch it to outlines ("文字使用曲线"); null: the
//     print document's own.
#include "framework/KWin32.h"

class KTextRenderer;

class KPageDrawing {
public:
    KPageDrawing() = default;
    KPageDrawing(const KPageDrawing&) = delete;
    KPageDrawing& operator=(const KPageDrawing&) = delete;
    virtual ~KPageDrawing() = default;

    // The page count in *pageCount; false when the document could not be paginated.
    virtual bool Paginate(HDC dc, int width, int height, int* pageCount) = 0;
    virtual bool DrawPage(HDC dc, int width, int height, int page, bool printing) = 0;
    virtual void ReleasePageFonts() {}
    // After the page size changed in the preview's set-up; the count is -1
    // when the pages could not be counted again. Pages that keep nothing of
    // their pagination paginate afresh.
    virtual void Repaginate(HDC dc, int width, int height, int* pageCount) {
        ReleasePageFonts();
        if (!Paginate(dc, width, height, pageCount)) *pageCount = -1;
    }
    // The page after afterPage that holds the text; -1 (or 0) when none does.
    virtual int FindNamePage(const wchar_t*, int) { return -1; }
    virtual KTextRenderer* TextRenderer() { return nullptr; }
};
