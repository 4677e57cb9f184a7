/*
 * Converts printer settings between the PrinterSettings structure and a packed 70-byte record. The
 * record grew in groups of fields, and kGroupEnds holds the lengths at which a shorter record may
 * stop. ParsePrinterSettings accepts those lengths and gives the absent groups default values,
 * while WritePrinterSettings puts out the full record, so a short one that is read and written
 * again comes back complete. The field table is checked while compiling, which keeps the offsets
 * used by both directions consistent.
 */
#include "printing/PrinterSettingsBlob.h"

#include <cstring>

using namespace printer_settings;

namespace {

// Must stay in record order, because FieldsArePartition walks it with a running offset; a new
// field has to be entered here as well.
constexpr Field kAllFields[] = {
    kPageWidth,        kPageHeight,     kMarginLeft,    kMarginTop,        kMarginRight,    kMarginBottom,
    kSheetsPerBooklet, kImpositionMode, kFlags,         kSymmetricMargins, kSheetWidth,     kSheetHeight,
    kSheetMarginLeft,  kSheetMarginTop, kBindingMarks,  kOffsetFrontLeft,  kOffsetFrontTop, kOffsetBackLeft,
    kOffsetBackTop,    kPagesPerSide,   kGapHorizontal, kGapVertical};

// The fields cover the record exactly, in order, without a gap or overlap,
// and every group end falls between two fields.
constexpr bool FieldsArePartition() {
    int next = 0;
    for (const Field& f : kAllFields) {
        if (f.offset != next) return false;
        next += f.width;
    }
    if (next != kSize) return false;
    for (int end : kGroupEnds) {
        bool between = false;
        // An end that cuts through a field matches no field's last byte and stops the build.
        for (const Field& f : kAllFields) between |= f.offset + f.width == end;
        if (!between) return false;
    }
    return true;
}
static_assert(FieldsArePartition(), "the printer settings fields must tile the 70-byte record");
static_assert(kGroupEnds[5] == kSize);

// Copied byte by byte because fields can be unaligned: the single bytes before it put
// kOffsetFrontLeft at offset 45. The value is taken in the machine's own byte order.
int32_t ReadI32(const uint8_t* b, Field f) {
    int32_t v;
    std::memcpy(&v, b + f.offset, 4);
    return v;
}
void WriteI32(uint8_t* b, Field f, int32_t v) { std::memcpy(b + f.offset, &v, 4); }

// A 27-byte record carries one combined code for margins and mode.
void ApplyOldModeCode(PrinterSettings& s, uint8_t code) {
    // Codes 1 to 5 mean symmetric margins with modes 0 to 4, so code 3 gives mode 2. Any other
    // code is the mode itself without symmetric margins: 0 stays 0 and 7 stays 7.
    if (code >= 1 && code <= 5) {
        s.symmetricMargins = 1;
        s.impositionMode = static_cast<uint8_t>(code - 1);
    } else {
        s.symmetricMargins = 0;
        s.impositionMode = code;
    }
}

}  // namespace

bool ParsePrinterSettings(const void* data, int length, PrinterSettings& out) {
    // Reset first, so that a refused record leaves the caller with defaults; the values are
    // gathered in s and copied out only after the last check.
    out = PrinterSettings{};
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (!b || length < kGroupEnds[0]) return false;
    bool endsOnGroup = false;
    for (int end : kGroupEnds) endsOnGroup |= length == end;
    // A record longer than kSize passes, and its extra bytes are ignored.
    if (!endsOnGroup && length < kSize) return false;  // ends inside a group
    PrinterSettings s;
    s.pageWidth = ReadI32(b, kPageWidth);
    s.pageHeight = ReadI32(b, kPageHeight);
    s.marginLeft = ReadI32(b, kMarginLeft);
    s.marginTop = ReadI32(b, kMarginTop);
    s.marginRight = ReadI32(b, kMarginRight);
    s.marginBottom = ReadI32(b, kMarginBottom);
    s.sheetsPerBooklet = b[kSheetsPerBooklet.offset];
    const uint8_t flags = b[kFlags.offset];
    // Each flag bit becomes 0 or 1; bits other than these four are dropped and do not return when
    // the record is written.
    s.mirrorPrint = (flags & kFlagMirror) ? 1 : 0;
    s.printCutLines = (flags & kFlagCutLines) ? 1 : 0;
    s.autoBookletSize = (flags & kFlagAutoBooklet) ? 1 : 0;
    s.textAsCurves = (flags & kFlagTextAsCurves) ? 1 : 0;
    // These values stand for the groups a shorter record lacks, so they must be set before the
    // length tests below overwrite them.
    s.bindingMarks = 0;
    s.offsetFrontLeft = s.offsetFrontTop = s.offsetBackLeft = s.offsetBackTop = 0;
    s.pagesPerSide = 2;
    s.gapHorizontal = s.gapVertical = 0;
    s.sheetMarginLeft = s.sheetMarginTop = 0;
    // The shortest record has no sheet size, so the sheet is taken as two pages side by side:
    // pages of 210 by 297 give a sheet of 420 by 297.
    if (length == kGroupEnds[0]) {
        ApplyOldModeCode(s, b[kImpositionMode.offset]);
        s.sheetWidth = 2 * s.pageWidth;
        s.sheetHeight = s.pageHeight;
    } else {
        s.impositionMode = b[kImpositionMode.offset];
        s.symmetricMargins = b[kSymmetricMargins.offset];
        s.sheetWidth = ReadI32(b, kSheetWidth);
        s.sheetHeight = ReadI32(b, kSheetHeight);
        s.sheetMarginLeft = ReadI32(b, kSheetMarginLeft);
        s.sheetMarginTop = ReadI32(b, kSheetMarginTop);
        // The groups only ever follow one another, so reaching a group's end means that all fields
        // before it are present too.
        if (length >= kGroupEnds[2]) s.bindingMarks = b[kBindingMarks.offset];
        if (length >= kGroupEnds[3]) {
            s.offsetFrontLeft = ReadI32(b, kOffsetFrontLeft);
            s.offsetFrontTop = ReadI32(b, kOffsetFrontTop);
            s.offsetBackLeft = ReadI32(b, kOffsetBackLeft);
            s.offsetBackTop = ReadI32(b, kOffsetBackTop);
        }
        if (length >= kGroupEnds[4]) s.pagesPerSide = b[kPagesPerSide.offset];
        if (length >= kGroupEnds[5]) {
            s.gapHorizontal = ReadI32(b, kGapHorizontal);
            s.gapVertical = ReadI32(b, kGapVertical);
        }
    }
    // The count must be even and at most 40: 0 and 40 pass, 7 and 42 are refused.
    if ((s.sheetsPerBooklet & 1) || s.sheetsPerBooklet > 40) return false;
    out = s;
    return true;
}

// The caller's buffer must hold kSize bytes. The values are written as they stand, without the
// check on sheetsPerBooklet that reading makes, so an odd count written here would be refused when
// read back.
void WritePrinterSettings(const PrinterSettings& s, uint8_t out[kSize]) {
    std::memset(out, 0, kSize);
    WriteI32(out, kPageWidth, s.pageWidth);
    WriteI32(out, kPageHeight, s.pageHeight);
    WriteI32(out, kMarginLeft, s.marginLeft);
    WriteI32(out, kMarginTop, s.marginTop);
    WriteI32(out, kMarginRight, s.marginRight);
    WriteI32(out, kMarginBottom, s.marginBottom);
    out[kSheetsPerBooklet.offset] = s.sheetsPerBooklet;
    out[kImpositionMode.offset] = s.impositionMode;
    out[kFlags.offset] =
        static_cast<uint8_t>((s.mirrorPrint ? kFlagMirror : 0) | (s.printCutLines ? kFlagCutLines : 0) |
                             (s.autoBookletSize ? kFlagAutoBooklet : 0) | (s.textAsCurves ? kFlagTextAsCurves : 0));
    // Margins and mode go out as two separate bytes; the combined code of the 27-byte record is
    // only read, never written.
    out[kSymmetricMargins.offset] = s.symmetricMargins;
    WriteI32(out, kSheetWidth, s.sheetWidth);
    WriteI32(out, kSheetHeight, s.sheetHeight);
    WriteI32(out, kSheetMarginLeft, s.sheetMarginLeft);
    WriteI32(out, kSheetMarginTop, s.sheetMarginTop);
    out[kBindingMarks.offset] = s.bindingMarks;
    WriteI32(out, kOffsetFrontLeft, s.offsetFrontLeft);
    WriteI32(out, kOffsetFrontTop, s.offsetFrontTop);
    WriteI32(out, kOffsetBackLeft, s.offsetBackLeft);
    WriteI32(out, kOffsetBackTop, s.offsetBackTop);
    out[kPagesPerSide.offset] = s.pagesPerSide;
    WriteI32(out, kGapHorizontal, s.gapHorizontal);
    WriteI32(out, kGapVertical, s.gapVertical);
}
