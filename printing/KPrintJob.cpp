// KPrintDocument::Print: the printer's device context, and the job loops for
// single pages and for imposed sheets with cut lines and binding marks.
#include "printing/KPrintDocument.h"

#include "printing/KPrintDialog.h"
#include "printing/KPrinter.h"
#include "printing/MetafileOutput.h"
#include "printing/PageLines.h"
#include "printing/PrintingResources.h"

#include "framework/KFileDialogs.h"
#include "framework/KProgressDlg.h"
#include "framework/KSystem.h"
#include "framework/KUniqueHandle.h"

#include <cderr.h>
#include <commdlg.h>
#include <winspool.h>

#include <algorithm>
#include <vector>

namespace {

// Sizes are in tenths of a millimetre with the shorter side first. SetPaper sorts its arguments
// the same way, so an entry stored the other way round would never match.
struct KnownPaper {
    int width, height;
    short code;
};
constexpr KnownPaper kKnownPapers[] = {{1480, 2100, DMPAPER_A5},
                                       {1820, 2570, DMPAPER_B5},
                                       {2100, 2970, DMPAPER_A4},
                                       {2500, 3540, DMPAPER_B4},
                                       {2970, 4200, DMPAPER_A3}};

// Selects paper by its two sides, in either order: 2970 by 2100 is sorted to 2100 by 2970 and
// matches A4. The match is exact, so 2100 by 2960 goes out as a user-defined size. The orientation
// value is not touched here; the caller sets dmOrientation from the unsorted sizes.
void SetPaper(DEVMODEW* mode, int width, int height) {
    mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_DUPLEX;
    // Each call resets the job to one-sided, so a caller that wants duplex must set dmDuplex after
    // calling this.
    mode->dmDuplex = DMDUP_SIMPLEX;
    const int small = std::min(width, height), large = std::max(width, height);
    for (const KnownPaper& p : kKnownPapers)
        if (p.width == small && p.height == large) {
            mode->dmPaperSize = p.code;
            return;
        }
    mode->dmPaperSize = DMPAPER_USER;
    // The driver reads the explicit width and length only when their field bits are set, so they
    // are added just for the user-defined size.
    mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmPaperWidth = static_cast<short>(small);
    mode->dmPaperLength = static_cast<short>(large);
}

// The printer's geometry in thousandths of an inch.
struct PrinterGeometry {
    int dpiX = 300, dpiY = 300;
    // Unprintable strips at the left, top and right of the sheet. The right one is needed for
    // mirrored output, where the right margin takes the place of the left.
    double px = 0, py = 0, rx = 0;
};

// Reads the unprintable strips in pixels and converts them by the resolution: at 600 dpi an offset
// of 150 pixels becomes 250 thousandths of an inch.
PrinterGeometry ReadGeometry(HDC dc) {
    PrinterGeometry g;
    // At least 1, because the resolution is a divisor below.
    g.dpiX = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSX));
    g.dpiY = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    const int offX = ::GetDeviceCaps(dc, PHYSICALOFFSETX), offY = ::GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int physical = ::GetDeviceCaps(dc, PHYSICALWIDTH), printable = ::GetDeviceCaps(dc, HORZRES);
    g.px = offX * 1000.0 / g.dpiX;
    g.py = offY * 1000.0 / g.dpiY;
    // The right strip is what remains of the physical width after the left offset and the
    // printable width: 5100 - 150 - 4800 leaves 150 pixels.
    g.rx = (physical - offX - printable) * 1000.0 / g.dpiX;
    return g;
}

// The resolution of the reference printer with no unprintable edges.
PrinterGeometry SheetCornerGeometry(HDC dc) {
    PrinterGeometry g = ReadGeometry(dc);
    g.px = g.py = g.rx = 0;
    return g;
}

// Lets KUniqueHandle release a metafile handle. For a metafile stored on disk, DeleteEnhMetaFile
// frees only the handle and the file stays.
struct EnhMetaFileTraits {
    using Handle = HENHMETAFILE;
    static Handle Invalid() { return nullptr; }
    static BOOL Close(Handle h) { return ::DeleteEnhMetaFile(h); }
};
using KEnhMetaFile = KUniqueHandle<EnhMetaFileTraits>;

// A job's document information and its progress.
class Job {
public:
    // The name is kept as a pointer, so the string must outlive the job object.
    Job(HDC dc, const wchar_t* name) : m_dc(dc), m_name(name) {}
    // Opens the spooled document. Ending or aborting it is left to PrintPass, since this class has
    // no destructor that would do so.
    bool Start() {
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = m_name;
        return ::StartDocW(m_dc, &info) > 0;
    }

private:
    HDC m_dc;
    const wchar_t* m_name;
};

}  // namespace

// Chooses the printer and its DEVMODE, by dialog or from printerName or the default printer, then
// overrides paper, orientation and duplex from the document's settings. On success the caller owns
// the context in out and gets the page range packed as first page in the low word, last in the
// high word. On failure it returns 0 and out stays null.
int KPrintDocument::SetUpPrinter(bool showDialog, HDC* out) {
    *out = nullptr;
    LoadSettings();
    // Cleared before the dialog so that a paper chosen for an earlier job can't scale this one.
    scaleToPaper = 0;
    HGLOBAL devModeHandle = nullptr, devNamesHandle = nullptr;
    // The range for everything. Packed into an int, 1 to 65535 is a negative number, so callers
    // must test for zero and not for a positive value.
    int range = MAKELONG(1, 65535);
    std::vector<wchar_t> device;
    std::vector<uint8_t> modeBytes;
    if (showDialog) {
        PRINTDLGW dialog{};
        dialog.lStructSize = sizeof dialog;
        HWND disabled = nullptr;
        dialog.hwndOwner = FindModalOwner(nullptr, &disabled);
        dialog.Flags = PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE |
                       PD_ENABLEPRINTTEMPLATEHANDLE | PD_ENABLEPRINTHOOK;
        dialog.hPrintTemplate = print_dialog::MakeTemplate();
        dialog.lpfnPrintHook = print_dialog::Hook;
        dialog.lCustData = reinterpret_cast<LPARAM>(this);
        // Without the template the standard dialog is shown and the hook must be off too.
        // scaleToPaper then keeps the 0 set above, so no paper scaling applies.
        if (!dialog.hPrintTemplate)
            dialog.Flags &= ~static_cast<DWORD>(PD_ENABLEPRINTTEMPLATEHANDLE | PD_ENABLEPRINTHOOK);
        dialog.nFromPage = 1;
        dialog.nToPage = 65535;
        dialog.nMinPage = 1;
        dialog.nMaxPage = 65535;
        const BOOL chosen = ::PrintDlgW(&dialog);
        // The owner window must be enabled again before the message boxes or the return below;
        // otherwise it would stay dead to input.
        if (disabled) ::EnableWindow(disabled, TRUE);
        if (dialog.hPrintTemplate) ::GlobalFree(dialog.hPrintTemplate);
        if (!chosen) {
            // Zero means that the user simply cancelled, which gets no message.
            const DWORD error = ::CommDlgExtendedError();
            if (error == PDERR_NODEVICES)
                AppMessageBoxId(IDS_PRINT_NO_PRINTER, MB_OK | MB_ICONWARNING);
            else if (error == PDERR_NODEFAULTPRN)
                AppMessageBoxId(IDS_PRINT_NO_DEFAULT_PRINTER, MB_OK | MB_ICONWARNING);
            else if (error != 0)
                AppMessageBoxId(IDS_PRINT_SETUP_FAILED, MB_OK | MB_ICONWARNING);
            if (dialog.hDevMode) FreeGlobalMemory(dialog.hDevMode);
            if (dialog.hDevNames) FreeGlobalMemory(dialog.hDevNames);
            return 0;
        }
        // Without this flag the user asked for all pages, and the full range set above stands.
        if (dialog.Flags & PD_PAGENUMS) range = MAKELONG(dialog.nFromPage, dialog.nToPage);
        devModeHandle = dialog.hDevMode;
        devNamesHandle = dialog.hDevNames;
        // The device name is copied out, terminator included, because the global block is freed
        // below. The offset counts characters from the start of the block, hence the wchar_t base.
        if (const DEVNAMES* names = static_cast<const DEVNAMES*>(::GlobalLock(devNamesHandle))) {
            const wchar_t* base = reinterpret_cast<const wchar_t*>(names);
            const wchar_t* name = base + names->wDeviceOffset;
            device.assign(name, name + wcslen(name) + 1);
            ::GlobalUnlock(devNamesHandle);
        }
        if (const DEVMODEW* mode = static_cast<const DEVMODEW*>(::GlobalLock(devModeHandle))) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(mode);
            // A DEVMODE is followed by private driver data of dmDriverExtra bytes. Copying only
            // the structure would lose the driver's own settings.
            modeBytes.assign(b, b + mode->dmSize + mode->dmDriverExtra);
            ::GlobalUnlock(devModeHandle);
        }
        FreeGlobalMemory(devModeHandle);
        FreeGlobalMemory(devNamesHandle);
    } else {
        // These are choices for a single job made in the dialog; without it, the values of an
        // earlier job must not carry over.
        manualDuplex = 0;
        pageSubset = 0;
        if (printerName && printerName[0]) {
            device.assign(printerName, printerName + wcslen(printerName) + 1);
        } else {
            // The first call only yields the needed length, terminator included. The buffer holds
            // at least one character so that data() is usable.
            DWORD size = 0;
            ::GetDefaultPrinterW(nullptr, &size);
            device.resize(size ? size : 1);
            if (!size || !::GetDefaultPrinterW(device.data(), &size)) {
                AppMessageBoxId(IDS_PRINT_NO_DEFAULT_PRINTER, MB_OK | MB_ICONWARNING);
                return 0;
            }
        }
    }
    if (device.empty()) {
        AppMessageBoxId(IDS_PRINT_SETUP_FAILED, MB_OK | MB_ICONWARNING);
        return 0;
    }
    HANDLE printer = nullptr;
    // No settings came from a dialog, so the driver's defaults are fetched: one call for the size,
    // which includes the private data, and one to fill the buffer.
    if (modeBytes.empty()) {
        if (::OpenPrinterW(device.data(), &printer, nullptr)) {
            const LONG size = ::DocumentPropertiesW(nullptr, printer, device.data(), nullptr, nullptr, 0);
            if (size > 0) {
                modeBytes.resize(static_cast<size_t>(size));
                if (::DocumentPropertiesW(nullptr, printer, device.data(),
                                          reinterpret_cast<DEVMODEW*>(modeBytes.data()), nullptr,
                                          DM_OUT_BUFFER) != IDOK)
                    modeBytes.clear();
            }
            ::ClosePrinter(printer);
        }
        if (modeBytes.empty()) {
            AppMessageBoxId(IDS_PRINT_SETUP_FAILED, MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    DEVMODEW* mode = reinterpret_cast<DEVMODEW*>(modeBytes.data());
    // Without imposition a sheet carries one page, so the page size is the paper size; otherwise
    // the sheet size is.
    const int w = impositionMode == kImposeNone ? pageWidth : sheetWidth;
    const int h = impositionMode == kImposeNone ? pageHeight : sheetHeight;
    mode->dmFields |= DM_ORIENTATION;
    // Orientation follows the document even when scaling to another paper. A square format counts
    // as landscape.
    mode->dmOrientation = w < h ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    // The hook leaves the chosen paper of "按纸型缩放" here; the job keeps
    // the percentages that fill it.
    const unsigned scalePaper = showDialog ? scaleToPaper : 0;
    // Up to here scaleToPaper holds a paper size, width in the low word and height in the high
    // word. From here on it holds percentages packed the same way, so the size is kept in
    // scalePaper for SetPaper.
    scaleToPaper = print_dialog::ScalePercentages(scalePaper, w, h);
    if (scaleToPaper != 0)
        SetPaper(mode, static_cast<int>(scalePaper & 0xFFFF), static_cast<int>(scalePaper >> 16));
    else
        SetPaper(mode, w, h);
    // Manual duplex is assumed first and withdrawn only if the driver reports that it can print
    // both sides. This must follow SetPaper, which resets dmDuplex to one-sided.
    manualDuplex = duplexRequested;
    if (duplexRequested && ::DeviceCapabilitiesW(device.data(), nullptr, DC_DUPLEX, nullptr, mode) == 1) {
        // Imposed sheets turn over on the short edge, single pages on the long edge.
        mode->dmDuplex = impositionMode != kImposeNone ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
        manualDuplex = 0;
    }
    HDC dc = ::CreateDCW(L"WINSPOOL", device.data(), nullptr, mode);
    if (!dc) {
        AppMessageBoxId(IDS_PRINT_SETUP_FAILED, MB_OK | MB_ICONWARNING);
        return 0;
    }
    *out = dc;
    return range;
}

namespace {

// Where the pages of a job go on the printer's sheets: the mapping of a
// page's printable area, the mirror transform and offsets of front and back,
// the cut lines and binding marks of an imposed sheet.
class SheetOutput {
public:
    // fromSheetCorner: places measured from the sheet's corner (metafiles)
    // rather than from the printer's printable area.
    SheetOutput(KPrintDocument& document, HDC dc, const int printable[2], bool fromSheetCorner = false)
        : d(document),
          m_dc(dc),
          g(fromSheetCorner ? SheetCornerGeometry(dc) : ReadGeometry(dc)),
          U(document.UnitsPerInch),
          m_printable{printable[0], printable[1]},
          pageW(document.pageWidth * 1000.0 / 254),
          pageH(document.pageHeight * 1000.0 / 254),
          sx(document.scaleToPaper ? (document.scaleToPaper & 0xFFFF) / 100.0 : 1.0),
          sy(document.scaleToPaper ? (document.scaleToPaper >> 16) / 100.0 : 1.0) {}

    // A pass begins: the mirror's axis is worked out again.
    void StartPass() { m_mirror = 0; }
    // The context the next side is drawn on (a metafile a side).
    void SetDc(HDC dc) { m_dc = dc; }
    // Sheet side n of a pass that began at from, between StartPage and
    // EndPage; false when the document has no page n (the pass ends there).
    bool PrintSide(int n, int from) {
        // Front or back is decided by the side's own number, so in a range that starts at 4 the
        // first side still takes the back offsets.
        const auto [hOff, vOff] = OffsetsOf(n);
        // Without a sheet side count the page map can't answer, so n is then taken as a plain page
        // number.
        if (d.impositionMode == kImposeNone || !d.IsPaginated()) return PrintPage(n, hOff, vOff);
        PrintImposedSide(n, from, hOff, vOff);
        return true;
    }

private:
    // Tenths of a millimetre to thousandths of an inch in integer arithmetic, with the fraction
    // dropped: 100 gives 393, not 393.7.
    static double ToMil(int tenths) { return static_cast<double>(tenths * 1000 / 254); }

    // Sets the logical units to UnitsPerInch and puts the origin at the given place, in
    // thousandths of an inch from the origin of the device context. The drawing that follows is
    // relative to this point.
    void MapPage(double xMil, double yMil) const {
        ::SetMapMode(m_dc, MM_ANISOTROPIC);
        ::SetWindowExtEx(m_dc, d.UnitsPerInch, d.UnitsPerInch, nullptr);
        ::SetViewportExtEx(m_dc, g.dpiX, g.dpiY, nullptr);
        // The place is first cut to whole logical units, then turned into pixels. The viewport
        // origin takes effect after the world transform, so the paper scale must be multiplied in
        // here: at 50 percent an origin of 300 pixels becomes 150.
        const double x = static_cast<int>(U * xMil / 1000), y = static_cast<int>(U * yMil / 1000);
        ::SetViewportOrgEx(m_dc, RoundScaled(x * g.dpiX / U * sx), RoundScaled(y * g.dpiY / U * sy), nullptr);
    }
    // The mirror (x' = m_mirror - x) first, then the scale to another paper.
    void SetTransform() const {
        ::SetGraphicsMode(m_dc, GM_ADVANCED);
        // The transform maps x to (m_mirror - x) * sx when mirrored, so the shift has to carry the
        // scale as well.
        XFORM x{static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0};
        if (d.mirrorPrint) {
            x.eM11 = static_cast<float>(-sx);
            x.eDx = static_cast<float>(m_mirror * sx);
        }
        ::SetWorldTransform(m_dc, &x);
    }
    // The offsets of the side: even numbers are back sides, whatever number
    // the job starts with.
    std::pair<double, double> OffsetsOf(int number) const {
        const bool back = !(number & 1);
        return back ? std::pair<double, double>(ToMil(d.offsetBackLeft), ToMil(d.offsetBackTop))
                    : std::pair<double, double>(ToMil(d.offsetFrontLeft), ToMil(d.offsetFrontTop));
    }
    // One page on its sheet (no imposition).
    bool PrintPage(int n, double hOff, double vOff) {
        // With symmetric margins, even pages swap their left and right margins.
        const bool back = !(n & 1) && d.symmetricMargins;
        const double margin = back ? d.milMarginRight : d.milMarginLeft;
        const double other = back ? d.milMarginLeft : d.milMarginRight;
        // O and M are the distances of the page's content from the printable area at its own
        // margin and at the opposite one. With a printable width of 5000, O 400 and M 300, the
        // axis is 4900; after the origin's shift of 400, x = 5000 lands at 300, so the mirrored
        // content starts at the opposite margin.
        const double O = U * (margin - g.px + hOff) / 1000, M = U * (other - g.rx + hOff) / 1000;
        m_mirror = m_printable[0] - O + M;
        SetTransform();
        MapPage(margin + d.milSheetMarginLeft - g.px + hOff, d.milMarginTop + d.milSheetMarginTop - g.py + vOff);
        return d.Pages().DrawPage(m_dc, m_printable[0], m_printable[1], n, true);
    }
    // One imposed sheet side: its cut lines, then each row of pairs with its
    // binding marks and its two pages.
    void PrintImposedSide(int n, int from, double hOff, double vOff) {
        // The margin follows the parity of the side the pass began at, not of n, because the axis
        // is worked out just once a pass.
        const double A =
            d.milSheetMarginLeft + ((d.symmetricMargins && !(from & 1)) ? d.milMarginRight : d.milMarginLeft);
        const double R = d.milOutputWidth - 2 * pageW - d.milSheetMarginLeft;
        const double B = d.symmetricMargins ? R + A : R + d.milSheetMarginLeft + d.milMarginRight;
        // Later sides of the pass reuse this axis, so StartPass must come before the first side,
        // and the first call must have n equal to from.
        if (n == from) m_mirror = m_printable[0] - U * (A - g.px + hOff) / 1000 + U * (B - g.rx + hOff) / 1000;
        SetTransform();
        const bool four = d.pagesPerSide == 4;
        if (d.printCutLines) DrawCutLines(hOff, vOff);
        int pairs[2] = {n, 0};
        int rows = 1;
        // With four pages a side, GetLowerPair replaces n by the upper and lower pair numbers. If
        // it refuses, n itself is used as the only pair.
        if (four && d.GetLowerPair(n, &pairs[0], &pairs[1])) rows = 2;
        for (int row = 0; row < rows; ++row) {
            const double rowOffset = row * (pageH + (four ? d.milGapVertical : 0));
            if (d.bindingMarks) DrawBindingMarks(rowOffset, hOff, vOff);
            int pages[2] = {0, 0};
            // A pair without pages leaves its row empty but keeps any cut lines and binding marks
            // already drawn.
            if (!d.GetSheetPages(pairs[row], &pages[0], &pages[1])) continue;
            const double leftPos = d.milMarginLeft + d.milSheetMarginLeft;
            const double rightPos = pageW + (four ? d.milGapHorizontal : 0) + d.milSheetMarginLeft +
                                    (d.symmetricMargins ? d.milMarginRight : d.milMarginLeft);
            for (int k = 0; k < 2; ++k) {
                // Mirroring reverses the sheet from left to right, so the two pages swap places
                // beforehand.
                const bool atRight = (k == 1) != (d.mirrorPrint != 0);
                MapPage((atRight ? rightPos : leftPos) - g.px + hOff,
                        rowOffset + vOff + d.milMarginTop + d.milSheetMarginTop - g.py);
                // A page number of zero or less means an empty half of the sheet.
                if (pages[k] > 0) d.Pages().DrawPage(m_dc, m_printable[0], m_printable[1], pages[k], true);
            }
        }
    }
    // The dotted cut lines around the imposed block and between its pages.
    void DrawCutLines(double hOff, double vOff) const {
        const bool four = d.pagesPerSide == 4;
        // Negative unprintable strips move the origin back to the sheet's corner, since a printer
        // context starts at its printable area. Cut lines are then measured from the paper's edge.
        MapPage(-g.px + hOff, -g.py + vOff);
        const int lineWidth = 50;
        const COLORREF grey = RGB(192, 192, 192);
        const int W = d.MilToUnits(d.milOutputWidth), H = d.MilToUnits(d.milOutputHeight);
        auto vertical = [&](double xMil) {
            const int x = d.MilToUnits(xMil);
            DrawStyledLine(m_dc, x, 0, x, H, lineWidth, grey, PS_DOT);
        };
        auto horizontal = [&](double yMil) {
            const int y = d.MilToUnits(yMil);
            DrawStyledLine(m_dc, 0, y, W, y, lineWidth, grey, PS_DOT);
        };
        if (d.milSheetMarginLeft != 0) vertical(d.milSheetMarginLeft);
        if (d.MilToUnits(d.milMarginTop + d.milSheetMarginTop) != d.MilToUnits(g.py)) horizontal(d.milSheetMarginTop);
        const double right = d.milSheetMarginLeft + 2 * pageW + (four ? d.milGapHorizontal : 0);
        // The right edge gets a line only if it falls inside the sheet; a block that fills the
        // width needs no cut there.
        if (d.MilToUnits(right) < d.MilToUnits(d.milOutputWidth)) vertical(right);
        // With four pages a side the cut runs through the middle of the vertical gap; with two it
        // lies directly under the pages.
        const double row1 = d.milSheetMarginTop + pageH + (four ? d.milGapVertical / 2 : 0);
        if (d.MilToUnits(row1) < d.MilToUnits(d.milOutputHeight)) {
            horizontal(row1);
            if (four) horizontal(d.milSheetMarginTop + 2 * pageH + d.milGapVertical);
        }
        vertical(d.milSheetMarginLeft + pageW + (four ? d.milGapHorizontal / 2 : 0));
    }
    // The crosses that mark where a row of pairs is bound.
    void DrawBindingMarks(double rowOffset, double hOff, double vOff) const {
        MapPage(-g.px + hOff, -g.py + vOff);
        const int y1 = d.MilToUnits(d.milSheetMarginTop + rowOffset), ph = d.MilToUnits(pageH);
        const int step = ph / 10;
        auto cross = [&](int x, int y) {
            DrawStyledLine(m_dc, x - 200, y, x + 200, y, 50, RGB(0, 0, 0), PS_SOLID);
            DrawStyledLine(m_dc, x, y - 100, x, y + 100, 50, RGB(0, 0, 0), PS_SOLID);
        };
        std::vector<int> columns;
        const int E = d.MilToUnits(d.milSheetMarginLeft);
        // Four tenths of the left margin, sheet margin included: the inset of the marks from the
        // outer edges of the pair.
        const int F = 4 * d.MilToUnits(d.milMarginLeft + d.milSheetMarginLeft) / 10;
        // The modes up to kImposePairsReversed get a column of marks near each outer edge. The
        // booklet modes get one column in the middle, where the sheet is folded.
        if (d.impositionMode <= kImposePairsReversed) {
            columns.push_back(E + F);
            columns.push_back(d.MilToUnits(d.milSheetMarginLeft + 2 * pageW) - F);
        } else {
            columns.push_back(d.MilToUnits(d.milSheetMarginLeft + pageW + d.milGapHorizontal / 2));
        }
        const int count = d.bindingMarks;
        // The crosses are spread evenly between a tenth of the page height from the top and a
        // tenth from the bottom. For a height of 10000 and three marks they lie at 1000, 5000 and
        // 9000. A single mark sits at the top position, which also avoids dividing by zero.
        for (int x : columns)
            for (int i = 0; i < count; ++i) cross(x, y1 + step + (count > 1 ? (ph - 2 * step) * i / (count - 1) : 0));
    }

    KPrintDocument& d;
    HDC m_dc;
    const PrinterGeometry g;
    const double U;
    const int m_printable[2];
    const double pageW, pageH;
    const double sx, sy;  // the scale to another paper, across and down
    double m_mirror = 0;  // the mirror's axis (x' = m_mirror - x)
};

// The pagination of a job without a preview: on the printer, in the
// document's logical units. False when the document could not be paginated.
bool PaginateOnPrinter(KPrintDocument& d, HDC dc, const int printable[2]) {
    int pageCount = -1;
    // Cleared first, so that after a failure the page map refuses requests instead of answering
    // from an earlier pagination.
    d.sheetSideCount = -1;
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, d.UnitsPerInch, d.UnitsPerInch, nullptr);
    ::SetViewportExtEx(dc, ::GetDeviceCaps(dc, LOGPIXELSX), ::GetDeviceCaps(dc, LOGPIXELSY), nullptr);
    if (!d.Pages().Paginate(dc, printable[0], printable[1], &pageCount)) return false;
    // Turns the page count into sheet sides. Print limits its range by the result, so this must
    // run before the range is worked out.
    d.CountSheetSides(pageCount);
    return true;
}

// The sheet sides from..last, every one or (odd or even pages, the first
// side of a manual duplex) every other, as one spooled document. True when
// the user cancelled it.
bool PrintPass(SheetOutput& out, KProgressDlg& progress, HDC dc, const wchar_t* jobName, int from, int last,
               bool skipping) {
    // The job name is only borrowed, and Print keeps it for both passes.
    Job job(dc, jobName);
    if (!job.Start()) return false;
    out.StartPass();
    for (int n = from; n <= last; n += skipping ? 2 : 1) {
        // Cancelling is checked between sides, so a side once begun is finished. AbortDoc then
        // discards the document instead of closing it.
        if (progress.CheckCancel()) {
            ::AbortDoc(dc);
            return true;
        }
        progress.SetText(L"正在打印第 %u 页...", n);
        if (::StartPage(dc) <= 0) {
            ::AbortDoc(dc);
            return false;
        }
        const bool more = out.PrintSide(n, from);
        ::ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        // The page is closed even when PrintSide reported no such page, because StartPage has
        // already been called; the loop ends only afterwards.
        if (::EndPage(dc) <= 0) {
            ::AbortDoc(dc);
            return false;
        }
        progress.StepIt();
        if (!more) break;
    }
    ::EndDoc(dc);
    return false;
}

// The pages or sheet sides from..last as "Page %u.EMF" files in the
// document's folder inside a folder the user picks; no spooled job. True
// when the user cancelled.
bool WriteMetafiles(KPrintDocument& d, KProgressDlg& progress, HDC printer, const int printable[2], const wchar_t* name,
                    int from, int last) {
    const KString chosen = BrowseForFolder(nullptr, L"请选择 EMF 文件的保存位置：");
    // Leaving the folder dialog without a choice counts as cancelling the job.
    if (chosen.IsEmpty()) return true;
    const std::wstring folder = MakeMetafileFolder(chosen.GetString(), name);
    if (folder.empty()) {
        AppMessageBoxId(IDS_PRINT_EMF_FOLDER_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The frame of the output sheet in 0.01 mm.
    const RECT frame = {0, 0, RoundScaled(d.milOutputWidth * 2.54), RoundScaled(d.milOutputHeight * 2.54)};
    // A metafile covers the whole sheet, so places are measured from the corner. Resolution still
    // comes from the printer's context, as SetDc changes the drawing target but not the geometry.
    SheetOutput out(d, printer, printable, true);
    out.StartPass();
    for (int n = from; n <= last; ++n) {
        if (progress.CheckCancel()) return true;
        progress.SetText(L"正在打印第 %u 页...", n);
        // Recorded in memory first. A file is written only once the side is known to exist, so
        // running past the last page creates none.
        HDC page = ::CreateEnhMetaFileW(printer, nullptr, &frame, nullptr);
        if (!page) break;
        ::SetBkMode(page, TRANSPARENT);
        out.SetDc(page);
        const bool more = out.PrintSide(n, from);
        // Closing ends the metafile's context, so it must happen on each path, including the one
        // that leaves the loop just below.
        const KEnhMetaFile drawn(::CloseEnhMetaFile(page));
        if (!more) break;
        const std::wstring path = MetafilePath(folder, n);
        // Only the file of this number is written over.
        ::DeleteFileW(path.c_str());
        // The copy puts the file on disk and returns a handle to it, which is released at the end
        // of the round.
        const KEnhMetaFile written(drawn ? ::CopyEnhMetaFileW(drawn.Get(), path.c_str()) : nullptr);
        if (!written) {
            AppMessageBoxId(IDS_PRINT_EMF_WRITE_FAILED, MB_OK | MB_ICONWARNING);
            return false;
        }
        progress.StepIt();
    }
    return false;
}

}  // namespace

// Runs a job in a fixed order: set up the printer, paginate unless a preview already has, narrow
// the range, switch the text to outlines, output one or two passes, then undo the temporary state.
// Setting up comes first because it loads the settings that the printable size and the pagination
// depend on.
int KPrintDocument::Print(bool showPrintDialog, const wchar_t* docName) {
    HDC dc = nullptr;
    const int range = SetUpPrinter(showPrintDialog, &dc);
    if (!range || !dc) {
        if (dc) ::DeleteDC(dc);
        return kPrintNothing;
    }
    KProgressDlg progress;
    progress.Create(L"正在打印...", true, 3, 300);
    progress.SetText(L"正在进行初始化操作...");
    const wchar_t* jobName = docName && docName[0] ? docName : GetAppTitle().GetString();
    int printable[2];
    GetPrintableSize(printable);
    ::SetBkMode(dc, TRANSPARENT);
    // An open preview has its own pagination, which is used as it stands. Its page fonts and
    // custom imposition are then left alone at the end.
    const bool ownPagination = previewWindow == nullptr;
    if (ownPagination && !PaginateOnPrinter(*this, dc, printable)) {
        ::DeleteDC(dc);
        progress.Destroy();
        // Whatever the pages said, the user learns that nothing was printed.
        AppMessageBoxId(IDS_PRINT_PAGINATION_FAILED, MB_OK | MB_ICONWARNING);
        return kPrintPaginationFailed;
    }
    int first = LOWORD(range), last = HIWORD(range);
    // Moves the start to the wanted parity: a range of 2 to 9 with subset 1 starts at 3 and prints
    // 3, 5, 7 and 9.
    if (pageSubset == 1 && !(first & 1)) ++first;
    if (pageSubset == 2 && (first & 1)) ++first;
    // Without a sheet side count neither subsets nor manual duplex apply; pages are printed one by
    // one until DrawPage reports that there are no more.
    if (!IsPaginated()) manualDuplex = pageSubset = 0;
    first = std::max(first, 1);
    // The default upper limit of 65535 is cut to what exists: with 12 sheet sides the last is 12.
    if (IsPaginated()) last = std::min(last, static_cast<int>(static_cast<uint16_t>(sheetSideCount)));
    const bool skipping = pageSubset != 0 || manualDuplex != 0;
    // A subset counts only its own sides: 3 to 9 gives (9 - 3) / 2 + 1 = 4 steps. Manual duplex
    // counts all of them, because its two passes share the bar.
    progress.SetRange(0, pageSubset ? (last - first) / 2 + 1 : last - first + 1);
    // The text of the pages goes out as outlines while the job runs.
    KTextRenderer& pageText = Pages().TextRenderer() ? *Pages().TextRenderer() : *this;
    // The old state is kept because the text renderer outlives the job and may serve an open
    // preview.
    const bool previousOutline = pageText.SetOutlineText(textAsCurves != 0);

    const bool toMetafiles = printToEmf && offerEmfOutput;
    SheetOutput out(*this, dc, printable);
    const bool cancelled = toMetafiles ? WriteMetafiles(*this, progress, dc, printable, jobName, first, last)
                                       : PrintPass(out, progress, dc, jobName, first, last, skipping);
    // The second half of a manual duplex job. For sides 1 to 7 the first pass printed 1, 3, 5 and
    // 7; once the user has turned the stack, this one prints 2, 4 and 6. A single side needs no
    // second pass.
    if (!toMetafiles && !cancelled && manualDuplex && pageSubset == 0 && last > first) {
        if (AppMessageBoxId(IDS_PRINT_TURN_THE_STACK, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
            PrintPass(out, progress, dc, jobName, first + 1, last, skipping);
    }
    pageText.SetOutlineText(previousOutline);
    // Only what this call's own pagination set up is released. The custom imposition goes with it,
    // as its entries belong to that pagination.
    if (ownPagination) {
        Pages().ReleasePageFonts();
        FreeCustomImposition();
    }
    ::DeleteDC(dc);
    progress.Destroy();
    return kPrintDone;
}
