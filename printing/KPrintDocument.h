#pragma once
// KPrintDocument: what every printable document prints through. Its pages
// (KPageDrawing) paginate and draw logical pages; the document owns
// everything between those pages and the paper: page settings, unit
// conversion, the map from pages to printed sheet sides under the five
// imposition modes, and the entry points Preview and Print. A document's
// pages need not derive from it: the book gives it pages of their own.
//
// Invariants:
//  1. sheetSideCount is -1 until a pagination succeeded and CountSheetSides
//     ran; the page map refuses every request meanwhile.
//  2. The page map never reads outside the custom imposition table: the
//     table holds one entry per pair (with four pages a side twice as many
//     as sheet sides) and every index is checked against its count.
//  3. Preview and Print report a failed pagination to their caller.
//  4. Settings are loaded once per document object (settingsLoaded).
#include "printing/KDocumentRenderer.h"
#include "printing/KPageDrawing.h"
#include "printing/PrinterSettingsBlob.h"

#include <cstdint>
#include <vector>

class KBuffer;
class KPrinter;

// Imposition modes.
enum KImposition : uint8_t {
    kImposeNone = 0,
    kImposePairs = 1,
    kImposePairsReversed = 2,
    kImposeBooklet = 3,
    kImposeBookletReversed = 4
};

// Results of Print.
enum KPrintResult : int { kPrintNothing = 0, kPrintDone = 1, kPrintPaginationFailed = -1 };

class KPrintDocument : public KDocumentRenderer {
public:
    KPrintDocument();
    ~KPrintDocument() override;

    // Slots a derived document implements.
    virtual bool LoadPrinterSettings(KBuffer& record);
    virtual void SavePrinterSettings(const void* record, int size);

    // The pages that Preview and Print paginate and draw (KPageDrawing.h);
    // until they are set the document paginates to no page at all.
    void SetPages(KPageDrawing& pages) { m_pages = &pages; }
    KPageDrawing& Pages() const { return *m_pages; }

    void SetDefaultPage(int width, int height, int left, int top, int right, int bottom);
    void LoadSettings();
    void SaveSettings();
    void ResetPageGeometry(int width, int height, int left, int top, int right, int bottom, bool symmetric);
    void UpdateDerivedSizes();
    void GetPrintableSize(int out[2]);
    void GetOutputSheetSize(int out[2]);
    PrinterSettings CurrentSettings() const;
    void ApplySettings(const PrinterSettings& settings);

    // False when the pagination failed (no window was shown).
    [[nodiscard]] bool Preview(const wchar_t* title, bool leftToRight, bool showFind);
    // kPrintNothing when nothing was printed (no printer, dialog cancelled),
    // kPrintPaginationFailed when the document could not be paginated.
    [[nodiscard]] int Print(bool showPrintDialog, const wchar_t* docName);
    bool GoToSheetSide(int side);
    // The page set-up dialog over the document's settings; on OK with a
    // change the document takes them and saves its record, and an open
    // preview repaginates when the printable size or the imposition that
    // counts the sheet sides changed. False when cancelled or unchanged.
    bool PageSetup();

    bool GetSheetPages(int pair, int* first, int* second) const;
    bool GetLowerPair(int side, int* upper, int* lower) const;
    void CountSheetSides(int pageCount);
    // Installs a custom page order: one entry per pair (low 16 bits the left
    // page, high 16 bits the right), exactly PairCount() of them.
    bool SetCustomImposition(const uint32_t* entries, int count);
    void FreeCustomImposition();
    int PairCount() const;
    bool IsPaginated() const { return sheetSideCount >= 0; }

    // Conversions.
    int MilToUnits(double mil) const { return RoundScaled(mil * UnitsPerInch * 0.001); }

    // Members, as the page set-up, printing and the preview read them.
    KPrinter* previewWindow = nullptr;
    int16_t bookletSize = 32;
    int32_t sheetSideCount = -1;
    int32_t pageWidth = 2100, pageHeight = 2970;
    int32_t sheetWidth = 4200, sheetHeight = 2970;
    int32_t marginLeft = 317, marginTop = 254, marginRight = 317, marginBottom = 254;
    float milMarginLeft = 0, milMarginTop = 0, milMarginRight = 0, milMarginBottom = 0;
    float milOutputWidth = 0, milOutputHeight = 0;
    int32_t sheetMarginLeft = 0, sheetMarginTop = 0;
    uint8_t symmetricMargins = 0;
    uint8_t impositionMode = 0;
    uint8_t sheetsPerBooklet = 0;
    uint8_t mirrorPrint = 0;
    uint8_t duplexRequested = 0;
    uint8_t pageSubset = 0;
    uint8_t manualDuplex = 0;
    uint8_t printCutLines = 0;
    uint8_t settingsLoaded = 0;
    uint8_t bindingMarks = 0;
    uint8_t autoBookletSize = 0;
    float milSheetMarginLeft = 0, milSheetMarginTop = 0;
    uint32_t scaleToPaper = 0;
    int32_t offsetFrontLeft = 0, offsetFrontTop = 0, offsetBackLeft = 0, offsetBackTop = 0;
    uint8_t textAsCurves = 0;
    uint8_t offerEmfOutput = 0;
    uint8_t printToEmf = 0;
    uint8_t pagesPerSide = 2;
    int32_t gapHorizontal = 0, gapVertical = 0;
    float milGapVertical = 0, milGapHorizontal = 0;

    // The printer Print uses without its dialog: null for the default printer.
    const wchar_t* printerName = nullptr;

private:
    struct BookletShape;
    BookletShape Booklets() const;
    int BookletFirstPage(int pair) const;
    int BookletPageSum(int page) const;
    int SetUpPrinter(bool showDialog, HDC* out);

    std::vector<uint32_t> customImposition;
    KPageDrawing* m_pages;
};
