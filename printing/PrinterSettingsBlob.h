#pragma once
// PrinterSettingsBlob: the stored form of a print document's page settings,
// the same record for every document (the book keeps it in its config row,
// other documents in the registry).
//
// Invariants:
//  1. Little-endian, packed, no header: the length tells the version. The
//     fields lie at the fixed offsets below, which no two share (checked at
//     compile time in PrinterSettingsBlob.cpp); written records are always
//     kSize bytes.
//  2. A record is read group by group (the groups end at the lengths of
//     older records); one that ends inside a group, or whose booklet size is
//     odd or above 40, is invalid and gives the A4 defaults.
//  3. Lengths are tenths of a millimetre.
#include <cstdint>

namespace printer_settings {

struct Field {
    std::uint16_t offset;
    std::uint8_t width;
};

inline constexpr Field kPageWidth{0, 4};
inline constexpr Field kPageHeight{4, 4};
inline constexpr Field kMarginLeft{8, 4};
inline constexpr Field kMarginTop{12, 4};
inline constexpr Field kMarginRight{16, 4};
inline constexpr Field kMarginBottom{20, 4};
inline constexpr Field kSheetsPerBooklet{24, 1};
inline constexpr Field kImpositionMode{25, 1};
inline constexpr Field kFlags{26, 1};
inline constexpr Field kSymmetricMargins{27, 1};
inline constexpr Field kSheetWidth{28, 4};
inline constexpr Field kSheetHeight{32, 4};
inline constexpr Field kSheetMarginLeft{36, 4};
inline constexpr Field kSheetMarginTop{40, 4};
inline constexpr Field kBindingMarks{44, 1};
inline constexpr Field kOffsetFrontLeft{45, 4};
inline constexpr Field kOffsetFrontTop{49, 4};
inline constexpr Field kOffsetBackLeft{53, 4};
inline constexpr Field kOffsetBackTop{57, 4};
inline constexpr Field kPagesPerSide{61, 1};
inline constexpr Field kGapHorizontal{62, 4};
inline constexpr Field kGapVertical{66, 4};

inline constexpr int kSize = 70;
// Where the records of older versions end (each after a whole group).
inline constexpr int kGroupEnds[] = {27, 44, 45, 61, 62, 70};

// Bits of the flags byte.
inline constexpr std::uint8_t kFlagMirror = 0x1;
inline constexpr std::uint8_t kFlagCutLines = 0x2;
inline constexpr std::uint8_t kFlagAutoBooklet = 0x4;
inline constexpr std::uint8_t kFlagTextAsCurves = 0x8;

}  // namespace printer_settings

// The page settings as members hold them.
struct PrinterSettings {
    std::int32_t pageWidth = 2100, pageHeight = 2970;
    std::int32_t marginLeft = 317, marginTop = 254, marginRight = 317, marginBottom = 254;
    std::uint8_t sheetsPerBooklet = 0;
    std::uint8_t impositionMode = 0;
    std::uint8_t mirrorPrint = 0, printCutLines = 0, autoBookletSize = 0, textAsCurves = 0;
    std::uint8_t symmetricMargins = 0;
    std::int32_t sheetWidth = 4200, sheetHeight = 2970;
    std::int32_t sheetMarginLeft = 0, sheetMarginTop = 0;
    std::uint8_t bindingMarks = 0;
    std::int32_t offsetFrontLeft = 0, offsetFrontTop = 0, offsetBackLeft = 0, offsetBackTop = 0;
    std::uint8_t pagesPerSide = 2;
    std::int32_t gapHorizontal = 0, gapVertical = 0;

    bool operator==(const PrinterSettings&) const = default;
};

// False for an empty, truncated or invalid record: `out` then holds the A4
// defaults.
bool ParsePrinterSettings(const void* bytes, int length, PrinterSettings& out);
// The record of kSize bytes.
void WritePrinterSettings(const PrinterSettings& settings, std::uint8_t out[printer_settings::kSize]);
