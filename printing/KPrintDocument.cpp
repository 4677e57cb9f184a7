/*
 * Keeps a print document's page settings and works out which pages land on which side of the
 * printed sheets. The settings lie in the registry as one binary record; LoadSettings reads it
 * once, and ApplySettings copies it into the members and renews the sizes derived from them.
 * Preview paginates for the printable area, has CountSheetSides turn the page count into sheet
 * sides, and then runs the preview. The page map, from PairCount to GetLowerPair, rests on that
 * count, so CountSheetSides has to run first. PageSetup edits a copy of the settings, saves it and
 * repaginates an open preview where the change calls for it.
 */
#include "printing/KPrintDocument.h"

#include "printing/KPageSetupDlg.h"
#include "printing/KPrinter.h"

#include "framework/KBuffer.h"
#include "framework/KGdi.h"
#include "framework/KSystem.h"
#include "framework/KUniqueHandle.h"

#include <algorithm>
#include <cstring>

namespace {

// An inch is 254 tenths of a millimetre, so one tenth is 1000 / 254 thousandths of an inch; the A4
// width of 2100 becomes about 8268.
constexpr float kMilPerTenthMm = 3.937008f;
constexpr wchar_t kSettingsValue[] = L"Printer Settings";

// The key follows the application title, so under another title the stored settings are not found.
KString ProgramKey() { return KString(L"Software\\") + GetAppTitle(); }

}  // namespace

// Booklets makes one afresh for each question. While even is true only size counts and sheets
// stays empty; otherwise sheets counts, and each of its sheets stands for two pairs, or four
// pages.
struct KPrintDocument::BookletShape {
    bool even = true;
    int size = 32;            // pairs per booklet when even
    std::vector<int> sheets;  // sheets of each booklet when uneven
};

namespace {

// The pages of a document that was given none: it paginates to no page.
class NoPages : public KPageDrawing {
public:
    // Leaves the count untouched, so Preview goes on with its initial -1, which the page map
    // treats as no pages.
    bool Paginate(HDC, int, int, int*) override { return true; }
    bool DrawPage(HDC, int, int, int, bool) override { return false; }
};

// One object without state serves every document that has no pages of its own.
KPageDrawing& NoPagesAtAll() {
    static NoPages none;
    return none;
}

}  // namespace

KPrintDocument::KPrintDocument() : m_pages(&NoPagesAtAll()) {}

KPrintDocument::~KPrintDocument() = default;

// True with an empty record means that the value exists but holds no bytes, so callers test
// IsEmpty too. On failure the record is left empty.
bool KPrintDocument::LoadPrinterSettings(KBuffer& record) {
    record.Free();
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKey().GetString(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    KRegKeyHandle key(opened);
    DWORD type = 0, size = 0;
    // Without a buffer the query yields only type and size, so a value of another type or beyond
    // 4096 bytes is turned down before anything is reserved.
    if (::RegQueryValueExW(key.Get(), kSettingsValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size > 4096)
        return false;
    if (size == 0) return true;
    if (!record.Reserve(static_cast<int>(size), true)) return false;
    if (::RegQueryValueExW(key.Get(), kSettingsValue, nullptr, &type, record.GetData(), &size) != ERROR_SUCCESS) {
        record.Free();
        return false;
    }
    // The second query has rewritten size with the number of bytes it really delivered.
    return record.SetLength(static_cast<int>(size));
}

// Failure is silent. Writing under HKEY_LOCAL_MACHINE normally takes administrator rights; without
// them the settings last only as long as the document.
void KPrintDocument::SavePrinterSettings(const void* record, int size) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProgramKey().GetString(), 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                          nullptr) != ERROR_SUCCESS)
        return;
    KRegKeyHandle key(created);
    ::RegSetValueExW(key.Get(), kSettingsValue, 0, REG_BINARY, static_cast<const BYTE*>(record),
                     static_cast<DWORD>(size));
}

// --- settings -----------------------------------------------------------------

namespace {

// Every field of the printer settings record beside the document member that
// keeps it: copy(member, field) once a field, for both directions of the copy.
template <class Document, class Settings, class Copy>
void EachSettingsField(Document& d, Settings& s, Copy copy) {
    // Both types are deduced so that either side may be const: CurrentSettings passes a const
    // document, ApplySettings a const record. A field left out here is neither loaded nor saved.
    copy(d.pageWidth, s.pageWidth);
    copy(d.pageHeight, s.pageHeight);
    copy(d.marginLeft, s.marginLeft);
    copy(d.marginTop, s.marginTop);
    copy(d.marginRight, s.marginRight);
    copy(d.marginBottom, s.marginBottom);
    copy(d.sheetsPerBooklet, s.sheetsPerBooklet);
    copy(d.impositionMode, s.impositionMode);
    copy(d.mirrorPrint, s.mirrorPrint);
    copy(d.printCutLines, s.printCutLines);
    copy(d.autoBookletSize, s.autoBookletSize);
    copy(d.textAsCurves, s.textAsCurves);
    copy(d.symmetricMargins, s.symmetricMargins);
    copy(d.sheetWidth, s.sheetWidth);
    copy(d.sheetHeight, s.sheetHeight);
    copy(d.sheetMarginLeft, s.sheetMarginLeft);
    copy(d.sheetMarginTop, s.sheetMarginTop);
    copy(d.bindingMarks, s.bindingMarks);
    copy(d.offsetFrontLeft, s.offsetFrontLeft);
    copy(d.offsetFrontTop, s.offsetFrontTop);
    copy(d.offsetBackLeft, s.offsetBackLeft);
    copy(d.offsetBackTop, s.offsetBackTop);
    copy(d.pagesPerSide, s.pagesPerSide);
    copy(d.gapHorizontal, s.gapHorizontal);
    copy(d.gapVertical, s.gapVertical);
}

}  // namespace

PrinterSettings KPrintDocument::CurrentSettings() const {
    PrinterSettings s;
    EachSettingsField(*this, s, [](const auto& member, auto& field) { field = member; });
    return s;
}

void KPrintDocument::ApplySettings(const PrinterSettings& s) {
    EachSettingsField(*this, s, [](auto& member, const auto& field) { member = field; });
    // A stored 0 asks for one booklet over all pages; 32 only stands in until CountSheetSides
    // knows the real size.
    bookletSize = sheetsPerBooklet ? sheetsPerBooklet : 32;
    UpdateDerivedSizes();
}

// Fields not set here take the defaults of PrinterSettings, so earlier imposition and offsets are
// lost. The sheet becomes two pages side by side: 4200 x 2970 for A4.
void KPrintDocument::ResetPageGeometry(int width, int height, int left, int top, int right, int bottom,
                                       bool symmetric) {
    PrinterSettings s;
    s.pageWidth = width;
    s.pageHeight = height;
    s.marginLeft = left;
    s.marginTop = top;
    s.marginRight = right;
    s.marginBottom = bottom;
    s.symmetricMargins = symmetric ? 1 : 0;
    s.sheetWidth = 2 * width;
    s.sheetHeight = height;
    ApplySettings(s);
}

// Has to run after every change to the page, sheet or imposition members, or the output keeps the
// old sizes.
void KPrintDocument::UpdateDerivedSizes() {
    const float f = kMilPerTenthMm;
    milMarginLeft = marginLeft * f;
    milMarginTop = marginTop * f;
    milMarginRight = marginRight * f;
    if (impositionMode == kImposeNone) {
        milOutputWidth = pageWidth * f;
        milOutputHeight = pageHeight * f;
        milMarginBottom = marginBottom * f;
        milSheetMarginLeft = milSheetMarginTop = 0;
        milGapHorizontal = milGapVertical = 0;
    } else {
        milOutputWidth = sheetWidth * f;
        milOutputHeight = sheetHeight * f;
        // Measured from the sheet's lower edge, so what the sheet has left under the page is
        // added. Page 2100 high, sheet 2970, sheet margin 100 and bottom margin 254 give 254 +
        // 2970 - 2100 - 100 = 1024.
        milMarginBottom = (marginBottom + sheetHeight - pageHeight - sheetMarginTop) * f;
        milSheetMarginLeft = sheetMarginLeft * f;
        milSheetMarginTop = sheetMarginTop * f;
        milGapHorizontal = gapHorizontal * f;
        milGapVertical = gapVertical * f;
    }
}

// When a record is found the flag stays 0, so that LoadSettings still reads it. Otherwise the
// given page holds and a later LoadSettings does nothing.
void KPrintDocument::SetDefaultPage(int width, int height, int left, int top, int right, int bottom) {
    if (settingsLoaded) return;
    KBuffer record;
    if (!LoadPrinterSettings(record) || record.IsEmpty()) {
        ResetPageGeometry(width, height, left, top, right, bottom, false);
        settingsLoaded = 1;
    }
}

// The flag lets the entry points call this freely: a second call neither reads the registry nor
// overwrites changed members.
void KPrintDocument::LoadSettings() {
    if (settingsLoaded) return;
    KBuffer record;
    PrinterSettings s;
    // A missing, empty or unreadable record falls back to A4 with margins of 3.17 cm at the sides
    // and 2.54 cm above and below.
    if (LoadPrinterSettings(record) && !record.IsEmpty() &&
        ParsePrinterSettings(record.GetData(), record.GetLength(), s))
        ApplySettings(s);
    else
        ResetPageGeometry(2100, 2970, 317, 254, 317, 254, false);
    settingsLoaded = 1;
}

void KPrintDocument::SaveSettings() {
    uint8_t record[printer_settings::kSize];
    WritePrinterSettings(CurrentSettings(), record);
    SavePrinterSettings(record, printer_settings::kSize);
}

// The A4 fallback leaves 2100 - 634 = 1466 by 2970 - 508 = 2462 tenths of a millimetre, which
// MilToUnits receives as thousandths of an inch.
void KPrintDocument::GetPrintableSize(int out[2]) {
    LoadSettings();
    out[0] = MilToUnits((pageWidth - marginLeft - marginRight) * kMilPerTenthMm);
    out[1] = MilToUnits((pageHeight - marginTop - marginBottom) * kMilPerTenthMm);
}

void KPrintDocument::GetOutputSheetSize(int out[2]) {
    LoadSettings();
    out[0] = MilToUnits(milOutputWidth);
    out[1] = MilToUnits(milOutputHeight);
}

// --- the page map -----------------------------------------------------------

int KPrintDocument::PairCount() const {
    // Three sides of four pages hold 3 * 4 / 2 = 6 pairs. Without imposition each side counts as
    // one entry with a single page.
    if (sheetSideCount < 0) return 0;
    return impositionMode == kImposeNone ? sheetSideCount : sheetSideCount * pagesPerSide / 2;
}

// Drops a custom imposition first, since its length matched the old pair count. A negative count
// stays as the mark for no usable pagination.
void KPrintDocument::CountSheetSides(int pageCount) {
    FreeCustomImposition();
    // Larger page numbers would not fit the 16-bit halves of a custom imposition entry.
    if (pageCount > 65535) pageCount = -1;
    sheetSideCount = pageCount;
    if (pageCount < 0 || impositionMode == kImposeNone) return;
    const int perSide = pagesPerSide == 4 ? 4 : 2;
    auto roundUp = [](int n, int step) { return step > 0 ? (n + step - 1) / step * step : n; };
    if (impositionMode == kImposeBooklet || impositionMode == kImposeBookletReversed) {
        if (sheetsPerBooklet != 0) {
            bookletSize = sheetsPerBooklet;
            // With booklets of 32 pairs, 70 pages fill up to 128, two whole booklets. With
            // automatic sizes only the last sheet is filled, both sides of it: 72 pages at two a
            // side.
            pageCount = roundUp(pageCount, autoBookletSize ? 2 * perSide : 2 * sheetsPerBooklet);
        } else {
            pageCount = roundUp(pageCount, 2 * perSide);
            // One booklet takes everything: 70 pages at two a side become 72, which makes 36
            // pairs. An empty document still gets size 1, as the page map divides by it.
            bookletSize = static_cast<int16_t>(pageCount / 2 > 0 ? pageCount / 2 : 1);
        }
    }
    sheetSideCount = (pageCount + perSide - 1) / perSide;
}

void KPrintDocument::FreeCustomImposition() { customImposition.clear(); }

// Call it after CountSheetSides, which clears the entries and fixes the count they must match. An
// entry holds the first page in its low 16 bits and the second in its high ones; only the booklet
// modes read it.
bool KPrintDocument::SetCustomImposition(const uint32_t* entries, int count) {
    if (!entries || count <= 0 || count != PairCount()) return false;
    customImposition.assign(entries, entries + count);
    return true;
}

// The booklets in effect. Booklets count pairs (what the page map numbers),
// so with four pages a side they hold twice as many pairs as sheet sides.
KPrintDocument::BookletShape KPrintDocument::Booklets() const {
    BookletShape shape;
    shape.size = bookletSize > 0 ? bookletSize : 1;
    const int pairs = PairCount();
    if (!(autoBookletSize && sheetsPerBooklet != 0 && pairs % shape.size != 0)) return shape;
    // From here on the count is in sheets of two pairs: c sheets in all, d in a booklet of the
    // chosen size.
    const int c = pairs / 2, d = shape.size / 2 > 0 ? shape.size / 2 : 1;
    if (c <= d) {
        shape.size = 2 * c > 0 ? 2 * c : 1;
        return shape;
    }
    // The r sheets left over are spread over the full booklets instead of forming a short one. At
    // size 32, 36 pairs give c = 18, d = 16 and one booklet of 36 pairs.
    const int count = c / d, r = c % d;
    if (r % count == 0) {
        shape.size = 2 * (d + r / count);
        return shape;
    }
    shape.even = false;
    shape.sheets.assign(static_cast<size_t>(count), d + r / count);
    // The odd sheets go to the last booklets: 22 pairs at size 8 give c = 11, d = 4, count = 2 and
    // r = 3, hence booklets of 5 and 6 sheets.
    for (int i = 0; i < r % count; ++i) ++shape.sheets[static_cast<size_t>(count - 1 - i)];
    return shape;
}

// The lower page of pair i, counted from 0. With size 4 a booklet has 8 pages, so pair 5 is the
// second of booklet two: 1 + 8 + 1 = 10.
int KPrintDocument::BookletFirstPage(int i) const {
    const BookletShape shape = Booklets();
    if (shape.even) return (i % shape.size) + 2 * shape.size * (i / shape.size) + 1;
    int before = 0;
    for (int sheets : shape.sheets) {
        if ((before + sheets) * 2 >= i + 1) break;
        before += sheets;
    }
    return i + 2 * before + 1;
}

// One less than the sum of the two pages of a pair. With size 4, page 10 gives k = 1 and 8 * 3 =
// 24, so its partner is 25 - 10 = 15. p has to come from the booklet's first half; its last page,
// 8, would already count for the next booklet.
int KPrintDocument::BookletPageSum(int p) const {
    const BookletShape shape = Booklets();
    if (shape.even) {
        const int k = p / (2 * shape.size);
        return 2 * shape.size * (2 * k + 1);
    }
    int before = 0, through = 0;
    for (int sheets : shape.sheets) {
        through = before + sheets;
        if (through * 4 >= p) break;
        before = through;
    }
    return 4 * (before + through);
}

// n counts from 1: sheet sides without imposition, pairs otherwise. On false the outputs stay as
// they were. A returned page may lie beyond the document's last one, since sides are rounded up:
// five pages in pairs give 5 and 6 for n = 3.
bool KPrintDocument::GetSheetPages(int n, int* first, int* second) const {
    if (n < 1 || sheetSideCount < 0 || impositionMode > kImposeBookletReversed) return false;
    if (impositionMode == kImposeNone) {
        if (n > sheetSideCount) return false;
        if (first) *first = n;
        if (second) *second = 0;
        return true;
    }
    if (n > PairCount()) return false;
    int a = 0, b = 0;
    switch (impositionMode) {
    case kImposePairs:
        a = 2 * n - 1;
        b = 2 * n;
        break;
    case kImposePairsReversed:
        a = 2 * n;
        b = 2 * n - 1;
        break;
    default:
        if (!customImposition.empty()) {
            if (static_cast<size_t>(n - 1) >= customImposition.size()) return false;
            a = customImposition[static_cast<size_t>(n - 1)] & 0xFFFF;
            b = customImposition[static_cast<size_t>(n - 1)] >> 16;
        } else {
            // Eight pages in one booklet give 8 and 1 for the first pair, then 2 and 7: the lower
            // page changes sides from pair to pair so that front and back of a sheet match. The
            // reversed mode swaps both.
            const int p = BookletFirstPage(n - 1), q = BookletPageSum(p) + 1 - p;
            const bool odd = (p & 1) != 0;
            if (impositionMode == kImposeBooklet) {
                a = odd ? q : p;
                b = odd ? p : q;
            } else {
                a = odd ? p : q;
                b = odd ? q : p;
            }
        }
        break;
    }
    if (first) *first = a;
    if (second) *second = b;
    return true;
}

// The lower row runs backwards through the second half of the pairs: with 4 sides and 8 pairs,
// side 1 carries pairs 1 and 8, side 4 pairs 4 and 5.
bool KPrintDocument::GetLowerPair(int side, int* upper, int* lower) const {
    if (side < 1 || sheetSideCount < 0 || side > sheetSideCount || pagesPerSide != 4) return false;
    if (upper) *upper = side;
    if (lower) *lower = impositionMode == kImposeNone ? 0 : 2 * sheetSideCount - side + 1;
    return true;
}

// --- entry points -------------------------------------------------------------

bool KPrintDocument::Preview(const wchar_t* title, bool leftToRight, bool showFind) {
    LoadSettings();
    int size[2];
    GetPrintableSize(size);
    // Marks the old count as void, so a failed pagination does not leave a stale page map.
    sheetSideCount = -1;
    int pageCount = -1;
    bool paginated = false;
    {
        // The inner block gives the screen DC back before the preview runs.
        KClientDC screen;
        paginated = Pages().Paginate(screen.Dc(), size[0], size[1], &pageCount);
    }
    if (!paginated) return false;
    CountSheetSides(pageCount);
    KPrinter::Run(*this, title, leftToRight, showFind);
    Pages().ReleasePageFonts();
    FreeCustomImposition();
    return true;
}

// False when the dialog was cancelled or changed nothing; then nothing is applied or saved.
bool KPrintDocument::PageSetup() {
    LoadSettings();
    int before[2] = {0, 0};
    // Taken before ApplySettings, as the comparison below needs the old printable size.
    GetPrintableSize(before);
    const PrinterSettings was = CurrentSettings();
    PrinterSettings chosen = was;
    if (!KPageSetupDlg::Run(chosen)) return false;
    ApplySettings(chosen);
    SaveSettings();
    if (previewWindow) {
        int after[2] = {0, 0};
        GetPrintableSize(after);
        // Reads the new mode, as the settings are already applied. The booklet size matters only
        // in booklet modes, and moving 1 cm from the left margin to the right keeps the printable
        // size, so neither forces a repagination by itself.
        const bool booklet = impositionMode == kImposeBooklet || impositionMode == kImposeBookletReversed;
        if (after[0] != before[0] || after[1] != before[1] || chosen.impositionMode != was.impositionMode ||
            chosen.autoBookletSize != was.autoBookletSize || chosen.pagesPerSide != was.pagesPerSide ||
            (booklet && chosen.sheetsPerBooklet != was.sheetsPerBooklet))
            previewWindow->Repaginate(after[0], after[1]);
    }
    return true;
}

// Without an open preview there is nothing to move, and the answer is false.
bool KPrintDocument::GoToSheetSide(int side) { return previewWindow && previewWindow->GoToSheetSide(side); }
