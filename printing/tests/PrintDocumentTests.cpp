// The page map of every imposition mode, the custom order's bounds, and the
// printer settings record of every stored length byte for byte.
#include "printing/KPrintDocument.h"
#include "printing/PrinterSettingsBlob.h"

#include "framework/KBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A document with nothing stored: loading reports failure and saving drops the record, so these
// tests start from the default settings.
class PlainDocument : public KPrintDocument {
public:
    bool LoadPrinterSettings(KBuffer&) override { return false; }
    void SavePrinterSettings(const void*, int) override {}
};

using Pair = std::pair<int, int>;

// One row of the table: the settings to apply, the page count, and the map expected from them.
struct MapCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int mode;
    int pagesPerSide;
    // With 4, a booklet takes four pairs, or eight pages: in the 16-page row the second booklet
    // starts at {16, 9}. With 0, the ten-page rows form a single booklet.
    int sheetsPerBooklet;
    bool autoBooklet;
    // The pairs may name numbers beyond this count, where an incomplete side is filled up: five
    // pages in pairs end with {5, 6}.
    int pages;
    int sides;                // sheet sides expected
    std::vector<Pair> pairs;  // every pair of the document in order
    std::vector<Pair> lower;  // with four pages a side: (upper, lower) pair of each side
};

class PageMap : public ::testing::TestWithParam<MapCase> {};

// Changes a copy of the settings, applies it and only then counts, because the count has to work
// from the new mode. After that it walks the pairs and, for four pages a side, the upper and lower
// pair of each side.
TEST_P(PageMap, PairsAndSides) {
    const MapCase& c = GetParam();
    PlainDocument doc;
    doc.LoadSettings();
    PrinterSettings s = doc.CurrentSettings();
    s.impositionMode = static_cast<uint8_t>(c.mode);
    s.pagesPerSide = static_cast<uint8_t>(c.pagesPerSide);
    s.sheetsPerBooklet = static_cast<uint8_t>(c.sheetsPerBooklet);
    s.autoBookletSize = c.autoBooklet ? 1 : 0;
    doc.ApplySettings(s);
    doc.CountSheetSides(c.pages);
    ASSERT_EQ(doc.sheetSideCount, c.sides);
    for (size_t i = 0; i < c.pairs.size(); ++i) {
        // Pairs are numbered from 1. Starting at -1 makes a result that was never written show up
        // as a mismatch.
        int a = -1, b = -1;
        ASSERT_TRUE(doc.GetSheetPages(static_cast<int>(i) + 1, &a, &b)) << "pair " << i + 1;
        EXPECT_EQ(Pair(a, b), c.pairs[i]) << "pair " << i + 1;
    }
    // Null outputs are passed only where the call is expected to refuse.
    EXPECT_FALSE(doc.GetSheetPages(static_cast<int>(c.pairs.size()) + 1, nullptr, nullptr)) << "beyond the last pair";
    EXPECT_FALSE(doc.GetSheetPages(0, nullptr, nullptr));
    for (size_t i = 0; i < c.lower.size(); ++i) {
        int upper = -1, lower = -1;
        ASSERT_TRUE(doc.GetLowerPair(static_cast<int>(i) + 1, &upper, &lower));
        EXPECT_EQ(Pair(upper, lower), c.lower[i]) << "side " << i + 1;
    }
    // With two pages a side there is no lower pair to ask for.
    if (c.pagesPerSide != 4) {
        EXPECT_FALSE(doc.GetLowerPair(1, nullptr, nullptr));
    }
}

// In a booklet the two pages of a pair add up to a constant. Ten pages are filled up to twelve, so
// each pair sums to 13: {12, 1}, {2, 11}, {10, 3}. In booklets of eight pages the sums are 9 in
// the first and 25 in the second. With four pages a side there are two pairs to a side, and the
// lower list joins them from both ends: side 1 takes pairs 1 and 4, side 2 takes 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, PageMap,
    ::testing::Values(
        MapCase{"none", 0, 2, 0, false, 3, 3, {{1, 0}, {2, 0}, {3, 0}}, {}},
        MapCase{"pairsOddCount", 1, 2, 0, false, 5, 3, {{1, 2}, {3, 4}, {5, 6}}, {}},
        MapCase{"pairsReversed", 2, 2, 0, false, 4, 2, {{2, 1}, {4, 3}}, {}},
        MapCase{"bookletTenPages", 3, 2, 0, false, 10, 6, {{12, 1}, {2, 11}, {10, 3}, {4, 9}, {8, 5}, {6, 7}}, {}},
        MapCase{
            "bookletReversedTenPages", 4, 2, 0, false, 10, 6, {{1, 12}, {11, 2}, {3, 10}, {9, 4}, {5, 8}, {7, 6}}, {}},
        MapCase{"bookletsOfFourPairs",
                3,
                2,
                4,
                false,
                16,
                8,
                {{8, 1}, {2, 7}, {6, 3}, {4, 5}, {16, 9}, {10, 15}, {14, 11}, {12, 13}},
                {}},
        MapCase{"fourASidePairs", 1, 4, 0, false, 8, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {{1, 4}, {2, 3}}},
        MapCase{"fourASideBooklet", 3, 4, 0, false, 8, 2, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}, {{1, 4}, {2, 3}}},
        MapCase{"fourASideBookletReversed", 4, 4, 0, false, 6, 2, {{1, 8}, {7, 2}, {3, 6}, {5, 4}}, {{1, 4}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageMapLimits, TooManyPagesIsNotPaginated) {
    PlainDocument doc;
    doc.LoadSettings();
    // The first count that no longer fits in 16 bits, the width of each page number in a packed
    // custom pair.
    doc.CountSheetSides(65536);
    EXPECT_FALSE(doc.IsPaginated());
    EXPECT_FALSE(doc.GetSheetPages(1, nullptr, nullptr));
}

TEST(PageMapLimits, CustomOrderIsSizedByPairsAndBounded) {
    PlainDocument doc;
    doc.LoadSettings();
    PrinterSettings s = doc.CurrentSettings();
    s.impositionMode = kImposeBooklet;
    s.pagesPerSide = 4;
    doc.ApplySettings(s);
    doc.CountSheetSides(8);
    ASSERT_EQ(doc.sheetSideCount, 2);
    ASSERT_EQ(doc.PairCount(), 4) << "four pages a side: twice as many pairs as sides";
    // An entry packs the first page into the low 16 bits and the second into the high 16 bits, so
    // 3 | (4u << 16) stands for the pair (3, 4).
    const uint32_t bySides[2] = {1 | (2u << 16), 3 | (4u << 16)};
    EXPECT_FALSE(doc.SetCustomImposition(bySides, 2)) << "a table of one entry per side is refused";
    // The booklet's own pairs with their pages swapped, so an answer shows which order is in
    // force: pair 1 is (1, 8) here and (8, 1) without the table.
    const uint32_t byPairs[4] = {1 | (8u << 16), 7 | (2u << 16), 3 | (6u << 16), 5 | (4u << 16)};
    ASSERT_TRUE(doc.SetCustomImposition(byPairs, 4));
    int a = 0, b = 0;
    ASSERT_TRUE(doc.GetSheetPages(4, &a, &b));
    EXPECT_EQ(Pair(a, b), Pair(5, 4));
    // The custom table does not extend the range; there are still four pairs.
    EXPECT_FALSE(doc.GetSheetPages(5, &a, &b));
    doc.CountSheetSides(8);  // every repagination drops the custom order
    ASSERT_TRUE(doc.GetSheetPages(1, &a, &b));
    EXPECT_EQ(Pair(a, b), Pair(8, 1));
}

TEST(PrintDocumentUnits, PrintableSizeOfDefaultA4) {
    PlainDocument doc;
    int size[2];
    // No LoadSettings call comes first, so asking for the size has to work by itself.
    doc.GetPrintableSize(size);
    // 21.0 cm less 2 x 3.17 cm at 7200 units an inch.
    EXPECT_EQ(doc.UnitsPerInch, 7200);
    // Sizes are in tenths of a millimetre. One of them is 3.937008 thousandths of an inch, and
    // each thousandth is 7.2 units, so 1466 tenths come to about 41556 units. The tolerance of 2
    // leaves room for rounding.
    EXPECT_NEAR(size[0], (2100 - 634) * 3.937008 * 7.2, 2);
    EXPECT_NEAR(size[1], (2970 - 508) * 3.937008 * 7.2, 2);
    EXPECT_EQ(doc.GetTextHeight(nullptr, L"x", 1), 0);
}

// --- the stored record -------------------------------------------------------

std::string RecordOf(const PrinterSettings& s) {
    uint8_t bytes[printer_settings::kSize];
    WritePrinterSettings(s, bytes);
    // The length is given explicitly because the record contains zero bytes, which would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(bytes), printer_settings::kSize);
}

// Settings whose fields can be told from the defaults, such as 4 pages a side against 2.
// printCutLines and textAsCurves are left alone here; the test of the flags byte covers them.
PrinterSettings Sample() {
    PrinterSettings s;
    s.pageWidth = 1850;
    s.pageHeight = 2600;
    s.marginLeft = 200;
    s.marginTop = 150;
    s.marginRight = 180;
    s.marginBottom = 160;
    s.sheetsPerBooklet = 8;
    s.impositionMode = 3;
    s.mirrorPrint = 1;
    s.autoBookletSize = 1;
    s.symmetricMargins = 1;
    s.sheetWidth = 3800;
    s.sheetHeight = 5400;
    s.sheetMarginLeft = 50;
    s.sheetMarginTop = 60;
    s.bindingMarks = 6;
    // Negative offsets check that the sign survives the record.
    s.offsetFrontLeft = -12;
    s.offsetFrontTop = 7;
    s.offsetBackLeft = 9;
    s.offsetBackTop = -3;
    s.pagesPerSide = 4;
    s.gapHorizontal = 30;
    s.gapVertical = 40;
    return s;
}

class RecordLengths : public ::testing::TestWithParam<int> {};

// Reads the first bytes of a full record as if it had been stored at that length, then writes the
// result out again.
TEST_P(RecordLengths, ReadAndWrittenBackByteForByte) {
    const int length = GetParam();
    const std::string full = RecordOf(Sample());
    PrinterSettings read;
    // The buffer still holds the full record, so the parser must go by the length alone; reading
    // on would bring back sample values where defaults are expected.
    ASSERT_TRUE(ParsePrinterSettings(full.data(), length, read));
    // The fields the record holds come back; the rest take their defaults.
    const std::string written = RecordOf(read);
    // Only the first length bytes can match: beyond them the rewritten record holds defaults where
    // the full one holds the sample's values.
    EXPECT_EQ(written.substr(0, static_cast<size_t>(length)), full.substr(0, static_cast<size_t>(length)))
        << "written back byte for byte";
    EXPECT_EQ(read.sheetWidth, 3800);
    EXPECT_EQ(read.bindingMarks, length < 45 ? 0 : 6);
    EXPECT_EQ(read.offsetFrontLeft, length < 61 ? 0 : -12);
    EXPECT_EQ(read.pagesPerSide, length < 62 ? 2 : 4);
    EXPECT_EQ(read.gapVertical, length < 70 ? 0 : 40);
    if (length == 70) {
        EXPECT_EQ(read, Sample());
    }
}

// Each length ends where a group of fields does: 45 adds the binding marks, 61 the four offsets of
// four bytes, 62 the pages per side and 70 the two gaps.
INSTANTIATE_TEST_SUITE_P(StoredLengths, RecordLengths, ::testing::Values(44, 45, 61, 62, 70));

TEST(PrinterSettingsRecord, OldRecordWithCombinedModeCode) {
    std::string bytes = RecordOf(Sample()).substr(0, 27);
    // In a record this short, code 3 stands for two settings at once, symmetric margins and
    // reversed pairs. In the full record a mode of 3 comes back as 3.
    bytes[25] = 3;
    PrinterSettings read;
    ASSERT_TRUE(ParsePrinterSettings(bytes.data(), 27, read));
    EXPECT_EQ(read.symmetricMargins, 1);
    EXPECT_EQ(read.impositionMode, kImposePairsReversed);
    // The record ends before the sheet fields, so the sheet is derived from the page: twice 1850
    // is 3700, not the sample's 3800, and the height is that of the page.
    EXPECT_EQ(read.sheetWidth, 2 * 1850);
    EXPECT_EQ(read.sheetHeight, 2600);
    // The same object is parsed into again, so the values of the first parse must be overwritten.
    bytes[25] = 0;
    ASSERT_TRUE(ParsePrinterSettings(bytes.data(), 27, read));
    EXPECT_EQ(read.symmetricMargins, 0);
    EXPECT_EQ(read.impositionMode, 0);
}

TEST(PrinterSettingsRecord, InvalidRecordsGiveTheA4Defaults) {
    const std::string full = RecordOf(Sample());
    PrinterSettings read;
    EXPECT_FALSE(ParsePrinterSettings(full.data(), 47, read)) << "ends two bytes into the offsets";
    // A refused record must leave the defaults behind, not the fields read before the fault was
    // found.
    EXPECT_EQ(read, PrinterSettings{});
    EXPECT_FALSE(ParsePrinterSettings(full.data(), 26, read));
    EXPECT_FALSE(ParsePrinterSettings(nullptr, 0, read));
    for (int booklet : {7, 42}) {
        std::string bad = full;
        // This byte is the booklet size. The sample's 8 is accepted, while either of these values
        // makes the whole record invalid.
        bad[24] = static_cast<char>(booklet);
        EXPECT_FALSE(ParsePrinterSettings(bad.data(), 70, read)) << booklet;
        EXPECT_EQ(read.pageWidth, 2100);
    }
}

TEST(PrinterSettingsRecord, FlagsByte) {
    std::string bytes = RecordOf(PrinterSettings{});
    // The low four bits each switch on one flag; 0x10 lies just above them and must switch on
    // none.
    bytes[26] = 0x0F;
    PrinterSettings read;
    ASSERT_TRUE(ParsePrinterSettings(bytes.data(), 70, read));
    EXPECT_TRUE(read.mirrorPrint && read.printCutLines && read.autoBookletSize && read.textAsCurves);
    bytes[26] = 0x10;
    ASSERT_TRUE(ParsePrinterSettings(bytes.data(), 70, read));
    EXPECT_FALSE(read.mirrorPrint || read.printCutLines || read.autoBookletSize || read.textAsCurves);
}

TEST(PrinterSettingsRecord, DocumentLoadsOnceAndSavesTheFullRecord) {
    // Serves a stored record, counts how often it is asked for, and keeps a copy of what is saved.
    class Stored : public KPrintDocument {
    public:
        bool LoadPrinterSettings(KBuffer& record) override {
            ++loads;
            return record.Set(bytes.data(), static_cast<int>(bytes.size()));
        }
        void SavePrinterSettings(const void* record, int size) override {
            saved.assign(static_cast<const char*>(record), static_cast<size_t>(size));
        }
        std::string bytes, saved;
        int loads = 0;
    } doc;
    // Must be set before the first size is asked for, since that is when the settings are loaded.
    doc.bytes = RecordOf(Sample());
    int size[2];
    doc.GetPrintableSize(size);
    doc.GetOutputSheetSize(size);
    // Two size queries lead to one load; the sizes themselves do not matter here.
    EXPECT_EQ(doc.loads, 1);
    EXPECT_EQ(doc.pageWidth, 1850);
    EXPECT_EQ(doc.bookletSize, 8);
    doc.SaveSettings();
    // Nothing was changed after loading, so saving must reproduce the record exactly.
    EXPECT_EQ(doc.saved, doc.bytes);
}

}  // namespace
