/*
 * Checks the layout record both by field and by raw byte, so that a wrong offset in the field
 * table cannot hide behind a getter and setter that agree with each other. RawRecord rebuilds the
 * creation defaults without the library's accessors, and the parameterised defaults test compares
 * the two blobs. The remaining tests mostly start from MakeCreationDefaults, change single bytes
 * or fields, and run the repagination, normalisation or copy function on the result. Where a
 * function must leave the rest alone, the whole record is compared with an expected copy.
 */
#include "settings/LayoutSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace layout;

// The creation defaults written out independently, straight from the table of
// the record's defaults: raw little-endian bytes at raw offsets, fonts as
// face + font word (1602..1609 = width 100 with size codes 2..9).
struct RawRecord {
    // Starts as all zeros, so an offset that ExpectedDefaults does not write is still checked: the
    // library must leave it at 0.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(2876, 0);
    // Keeps the low eight bits of v. The offset is not range-checked, so it must stay below 2876.
    void U8(int off, int v) { bytes[off] = std::uint8_t(v); }
    void U16(int off, int v) {
        U8(off, v & 0xFF);
        U8(off + 1, (v >> 8) & 0xFF);
    }
    // Lowest byte first: 1607 is 0x647, so offset 32 gets 0x47, offset 33 gets 0x06 and the next
    // two get 0.
    void U32(int off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(off + i, (v >> (8 * i)) & 0xFF);
    }
    // Writes no terminator and does not cut. The text ends only because the bytes after it are
    // still zero, so callers must pass a text shorter than its field and write each field once.
    void Text(int off, const std::wstring& t) {
        for (size_t i = 0; i < t.size(); ++i) U16(off + 2 * int(i), t[i]);
    }
    // A font takes 36 bytes: a face of 16 UTF-16 units (32 bytes, terminator included) and then
    // the four-byte word. That is why neighbouring fonts lie 36 apart, as at 0, 36 and 72.
    void Font(int off, const wchar_t* face, std::uint32_t word) {
        Text(off, face);
        U32(off + 32, word);
    }
};

// The offsets and values are meant to stay literal. Taking them from the layout fields or from
// MakeCreationDefaults would let an error there appear on both sides of the comparison and pass.
RawRecord ExpectedDefaults(const std::wstring& name, int style, int generations, int chartGenerations, bool oldMode,
                           bool professional) {
    RawRecord r;
    const wchar_t* song = L"宋体";
    const wchar_t* hei = L"黑体";
    r.Font(0, song, 1607);
    r.Font(540, song, 1606);
    r.Font(36, hei, 1604);
    r.Font(612, song, 1609);
    r.Font(72, hei, 1605);
    r.Font(648, hei, 1606);
    r.Font(108, song, 1606);
    r.Font(684, hei, 1605);
    r.Font(144, hei, 1602);
    r.Font(720, hei, 1604);
    r.Font(180, song, 1608);
    r.Font(756, song, 1607);
    r.Font(216, hei, 1603);
    r.Font(792, hei, 1605);
    r.Font(252, song, 1606);
    r.Font(828, hei, 1608);
    for (int off : {288, 324, 360, 396, 432, 468}) r.Font(off, hei, 1603);
    for (int off : {864, 900, 936}) r.Font(off, hei, 1609);
    r.Font(1776, song, 1606);
    r.Font(2168, hei, 1604);
    r.Font(1852, hei, 1602);
    r.Font(2204, hei, 1604);
    r.Font(1888, song, 1608);
    r.Font(2240, hei, 1605);
    // Only the face is written here. The word of this font is stored at +1712, and Font() would
    // put it at 1960 + 32 = 1992, where the face of another font begins.
    r.Text(1960, hei);
    r.Font(2276, song, 1606);
    r.Font(2132, song, 1608);
    r.Font(2312, song, 1608);
    r.Font(2348, hei, 1609);
    r.Font(2432, song, 1606);
    r.Font(2476, song, 1609);
    // The name fields are 64 bytes, which is 32 units, so 31 characters leave room for the
    // terminating zero. A longer text at 972 would run into the one at 1036.
    r.Text(972, name.substr(0, 31));
    r.Text(1164, name.substr(0, 31));
    r.Text(1036, L"%name%");
    r.Text(1932, L"第");
    r.Text(1940, L"部分 ");
    r.U16(1638, 0x25B2);
    r.U16(2652, 0x25B2);
    r.U16(2602, 0x8F88);
    r.U16(2594, 1);
    // The word belonging to the face at +1960: width 100 and size code 9.
    r.U32(1712, 1609);
    r.U32(2616, professional ? 0x1FFF7249u : 1u);
    for (int off : {1613, 1614, 1616, 1618}) r.U8(off, 150);
    for (int off : {1615, 1619, 2395, 2587, 2605, 2608}) r.U8(off, 100);
    for (int off : {1617, 1735}) r.U8(off, 125);
    for (int off : {1621, 1627, 1666, 2584, 2588}) r.U8(off, 1);
    r.U8(1640, 6);
    for (int off : {1647, 2131}) r.U8(off, 5);
    for (int off : {1665, 1716, 1850}) r.U8(off, 120);
    for (int off : {1718, 1720, 1722, 1723}) r.U8(off, 32);
    r.U8(1719, 25);
    r.U8(1721, 12);
    for (int off = 2468; off <= 2471; ++off) r.U8(off, 8);
    // The style is stored at two offsets and the generations per lineage at three, so a new record
    // must have the copies equal. The generations per chart go to +1925 alone.
    r.U8(1696, style);
    r.U8(1699, style);
    r.U8(1697, generations);
    r.U8(1700, generations);
    r.U8(1701, generations);
    r.U8(1698, oldMode ? 1 : 0);
    r.U8(1925, chartGenerations);
    return r;
}

// Lists at most 12 differing offsets, so that one shifted field does not flood the log. It runs
// only when the comparison fails, because gtest evaluates the streamed message only then.
std::string DescribeDifferences(const LayoutSettings& actual, const RawRecord& expected) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < LayoutSettings::kSize && shown < 12; ++i) {
        // Both sides are unsigned bytes, and to_string promotes them to int, so the message shows
        // numbers and not characters.
        if (actual.Data()[i] != expected.bytes[i]) {
            out += "+" + std::to_string(i) + ": " + std::to_string(actual.Data()[i]) + " expected " +
                   std::to_string(expected.bytes[i]) + "\n";
            ++shown;
        }
    }
    return out;
}

// The name becomes part of the gtest test name, so it must be unique in the table and made of
// letters and digits.
struct DefaultsCase {
    const char* name;
    const wchar_t* genealogy;
    int style, generations, chartGenerations;
    bool oldMode, professional;
};

class CreationDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(CreationDefaults, MatchTableByteForByte) {
    const DefaultsCase& c = GetParam();
    LayoutCreationChoices choices;
    choices.genealogyName = c.genealogy;
    choices.styleCode = std::uint8_t(c.style);
    choices.generationsPerLineage = std::uint8_t(c.generations);
    choices.generationsPerChart = std::uint8_t(c.chartGenerations);
    choices.oldGenealogyMode = c.oldMode;
    choices.founderTypedByEntryRules = c.professional;
    LayoutSettings record = MakeCreationDefaults(choices);
    RawRecord expected =
        ExpectedDefaults(c.genealogy, c.style, c.generations, c.chartGenerations, c.oldMode, c.professional);
    // Stops the test if the size is wrong, since the memcmp below reads 2876 bytes from both
    // buffers.
    ASSERT_EQ(LayoutSettings::Size(), 2876u);
    EXPECT_EQ(0, std::memcmp(record.Data(), expected.bytes.data(), 2876)) << DescribeDifferences(record, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreationDefaults,
    ::testing::Values(DefaultsCase{"professionalOuStyle", L"陈氏宗谱", 0, 5, 5, true, true},
                      DefaultsCase{"familyTreeBookStyle", L"李氏族谱", 9, 0, 7, false, false},
                      DefaultsCase{"suStyleChartGenerations", L"王氏宗谱", 4, 6, 6, false, true},
                      // A 40-character name: the name texts keep the first 31 and stay terminated.
                      DefaultsCase{"longNameIsCut",
                                   L"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十",
                                   10, 8, 8, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutSettingsRecord, DefaultsReadBackThroughFields) {
    // The braces fill LayoutCreationChoices in declaration order: name, style 1, 6 generations per
    // lineage, 5 per chart, old-genealogy mode off, professional on. Reordering that struct would
    // silently change what this test and the later ones ask for.
    LayoutSettings s = MakeCreationDefaults({L"陈氏宗谱", 1, 6, 5, false, true});
    EXPECT_EQ(s.Get(kHeadLeftText), L"陈氏宗谱");
    EXPECT_EQ(s.Get(kFoldUpperMainTitleText), L"陈氏宗谱");
    EXPECT_EQ(s.Get(kHeadMiddleText), L"%name%");
    EXPECT_EQ(s.Get(kHeadRightText), L"");
    // Make(6) is 6 | (100 << 4) = 1606, the number the raw table uses. The text on the next line
    // leaves out a width of 100 percent.
    EXPECT_EQ(s.Get(kBodyFont), (FontSpec{L"宋体", fontword::Make(6)}));
    EXPECT_EQ(FormatFontText(s.Get(kBodyFont)), L"宋体，四号");
    EXPECT_EQ(s.Get(kChartLineageNoteFont), (FontSpec{L"黑体", 1609}));
    EXPECT_EQ(s.Get(kChildrenNameFont), FontSpec{});  // an "empty" font stays unset
    EXPECT_EQ(s.Get(kChartMarkPrefixChar), 0x25B2);
    EXPECT_EQ(s.Get(kResultColumns), 0x1FFF7249u);
    EXPECT_EQ(s.Get(kStyleCode), 1);
    EXPECT_EQ(s.Get(kGenerationsPerLineage), 6);
    EXPECT_FALSE(s.Get(kOldGenealogyMode));
}

// Writes through the fields and reads the raw bytes, so a field that has moved or a swapped byte
// order shows up. The negative value covers the signed path: -2 is stored as 0xFFFFFFFE and must
// come back as -2.
TEST(LayoutSettingsRecord, IntegersAreLittleEndianAtTheirOffsets) {
    LayoutSettings s;
    s.Set(kResultColumns, 0x1FFF7249u);
    s.Set(kBorderStyle, -2);
    s.Set(kGenerationWordChar, 0x6D3E);
    const std::uint8_t* b = s.Data();
    EXPECT_EQ((std::vector<int>{b[2616], b[2617], b[2618], b[2619]}), (std::vector<int>{0x49, 0x72, 0xFF, 0x1F}));
    EXPECT_EQ((std::vector<int>{b[1680], b[1681], b[1682], b[1683]}), (std::vector<int>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[2602], 0x3E);
    EXPECT_EQ(b[2603], 0x6D);
    EXPECT_EQ(s.Get(kBorderStyle), -2);
}

// The prefix field covers 1932 to 1939, four units, so the five-character text keeps three and the
// unit at 1938 is the terminator. The marker at 1940 would change if the write ran past the field.
TEST(LayoutSettingsRecord, TextsAreCutAndTerminatedInsideTheirField) {
    LayoutSettings s;
    s.SetByteAt(1940, 0xAA);  // the byte after the prefix field belongs to the suffix
    s.Set(kChapterPrefixText, L"第一二三四");
    EXPECT_EQ(s.Get(kChapterPrefixText), L"第一二");
    EXPECT_EQ(s.U16At(1938), 0);
    EXPECT_EQ(s.ByteAt(1940), 0xAA);
    // A shorter text leaves nothing of the longer one behind.
    s.Set(kHeadRightText, L"卷之一卷之二卷之三");
    s.Set(kHeadRightText, L"卷");
    // The remaining character occupies 1100 and 1101. The nine-character text before it reached
    // 1117, so without the zero fill its tail would still be there from 1102 on.
    for (int off = 1102; off < 1164; ++off) EXPECT_EQ(s.ByteAt(off), 0) << off;
    // A face name keeps 15 characters.
    s.Set(kBodyFont, FontSpec{L"ABCDEFGHIJKLMNOPQRST", 1606});
    EXPECT_EQ(s.Get(kBodyFont).face, L"ABCDEFGHIJKLMNO");
    EXPECT_EQ(s.Get(kBodyFont).word, 1606u);
}

// The face is at +1960 and the word at +1712. Writing the word directly behind the face would
// overwrite the start of the face at +1992, which is why the neighbouring font is set first and
// read back afterwards.
TEST(LayoutSettingsRecord, ChartLineageNoteFontWordLivesApartFromItsFace) {
    LayoutSettings s;
    s.Set(kChildrenNameFont, FontSpec{L"楷体", 1605});
    s.Set(kChartLineageNoteFont, FontSpec{L"黑体", 0xABCD});
    EXPECT_EQ(s.U32At(1712), 0xABCDu);
    EXPECT_EQ(s.Get(kChildrenNameFont), (FontSpec{L"楷体", 1605}));  // +1992 untouched
}

// Covers a short blob, a long one and a null pointer. The 100-byte blob fills offsets 0 to 99
// only, the 3000-byte blob is cut at 2876, and null copies nothing although a size of 10 is given.
TEST(LayoutSettingsRecord, AssignBlobCopiesAtMostTheRecord) {
    LayoutSettings s;
    s.SetByteAt(2875, 7);
    std::vector<std::uint8_t> shortBlob(100, 3);
    EXPECT_EQ(s.AssignBlob(shortBlob.data(), shortBlob.size()), 100u);
    EXPECT_EQ(s.ByteAt(99), 3);
    EXPECT_EQ(s.ByteAt(100), 0);
    EXPECT_EQ(s.ByteAt(2875), 7);  // the rest stays as it was
    std::vector<std::uint8_t> longBlob(3000, 9);
    EXPECT_EQ(s.AssignBlob(longBlob.data(), longBlob.size()), 2876u);
    EXPECT_EQ(s.ByteAt(2875), 9);
    EXPECT_EQ(s.AssignBlob(nullptr, 10), 0u);
}

// ---- repagination decision ---------------------------------------------------

struct ChangeCase {
    const char* name;
    int offset;
    bool resets;
};
class PageLinkReset : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PageLinkReset, FollowsWhatPaginationReads) {
    LayoutSettings before = MakeCreationDefaults({L"陈氏宗谱", 0, 5, 5, false, true});
    LayoutSettings after = before;
    // Equal records must not cause a reset; otherwise the rows that expect true would prove
    // nothing.
    EXPECT_FALSE(LayoutChangeResetsPageLinks(before, after));
    // XOR with a non-zero value changes the byte whatever its default is. At 2608 the default 100
    // (0x64) becomes 0x3E, whereas a fixed test value might equal the default and change nothing.
    after.SetByteAt(GetParam().offset, std::uint8_t(after.ByteAt(GetParam().offset) ^ 0x5A));
    EXPECT_EQ(LayoutChangeResetsPageLinks(before, after), GetParam().resets);
}

// Offsets 2575 and 2576 mark the boundary: up to there a difference in a byte resets the links,
// and beyond it only chosen fields do. A new field after the boundary that pagination reads needs
// its own check in the function and a row here.
INSTANTIATE_TEST_SUITE_P(
    Table, PageLinkReset,
    ::testing::Values(ChangeCase{"pageNumberFont", 0, true}, ChangeCase{"borderStyle", 1680, true},
                      ChangeCase{"lastComparedByte", 2575, true}, ChangeCase{"hangingLineColour", 2576, false},
                      ChangeCase{"chartLineColour", 2580, false}, ChangeCase{"nameAutoSpace", 2600, true},
                      ChangeCase{"bookTableLines", 2612, true}, ChangeCase{"foldDoublePageNumber", 2622, true},
                      ChangeCase{"doubleGenerationFrom", 2596, true}, ChangeCase{"ancestorSuffix", 2626, true},
                      ChangeCase{"hangingLineThickness", 2608, false}, ChangeCase{"resultColumns", 2617, false},
                      ChangeCase{"tableLineKind", 2620, false}, ChangeCase{"originLineColour", 2645, false},
                      ChangeCase{"entryFormOptions", 2634, false}, ChangeCase{"continuationWithoutTi", 2667, true},
                      ChangeCase{"unusedByte", 2875, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- style normalisation -------------------------------------------------------

struct Byte {
    int offset;
    int value;
};
// The before bytes are laid over the creation defaults of the style, so a row names only what
// differs from a new record.
struct NormaliseCase {
    const char* name;
    int style;
    std::vector<Byte> before;
    std::vector<Byte> changed;  // the bytes that must differ afterwards; all others stay
    const wchar_t* footMiddle;  // expected +2064, or null when it must stay as it was
};
class StyleNormalisation : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(StyleNormalisation, ChangesExactlyTheNamedBytes) {
    const NormaliseCase& c = GetParam();
    LayoutSettings s = MakeCreationDefaults({L"陈氏宗谱", std::uint8_t(c.style), 5, 5, false, true});
    s.Set(kNameDisplay, 0);  // so that the hanging-line rule is visible
    // Applied after the name display is cleared, so that a row can set +1666 itself, as the row
    // that expects the value 2 to survive does.
    for (const Byte& b : c.before) s.SetByteAt(b.offset, std::uint8_t(b.value));
    // A text of its own in the foot field makes both outcomes visible: the book styles replace it
    // with the page-number text, the other styles must keep it.
    s.Set(kFootMiddleText, L"页脚");
    LayoutSettings expected = s;
    for (const Byte& b : c.changed) expected.SetByteAt(b.offset, std::uint8_t(b.value));
    if (c.footMiddle) expected.Set(kFootMiddleText, c.footMiddle);

    NormaliseLayoutForStyle(s, c.style);
    // Compares the whole record, so a rule that touches a byte its row does not name fails too,
    // with the offset in the message.
    for (size_t i = 0; i < LayoutSettings::kSize; ++i) EXPECT_EQ(s.ByteAt(i), expected.ByteAt(i)) << "offset " << i;
}

// Each row isolates one rule. The value 3 at +1645 shows how they depend on the style: style 4
// turns 1 or 2 into 3, styles 5 and 9 turn 3 back into 2, and style 0 keeps 3 but sets +1648 to 1.
// For the count at +1717, style 4 with +1650 at 2 lowers 4 to 2, while the book table raises 1 to
// 2.
INSTANTIATE_TEST_SUITE_P(
    Table, StyleNormalisation,
    ::testing::Values(NormaliseCase{"ouStyleLeavesAll", 0, {}, {}, nullptr},
                      NormaliseCase{"hangingLineSetsNameDisplay", 1, {}, {{1666, 1}}, nullptr},
                      NormaliseCase{"hangingLineKeepsNameDisplay2", 6, {{1666, 2}}, {}, nullptr},
                      NormaliseCase{"suBoxChartBecomesHanging", 4, {{1645, 1}}, {{1645, 3}, {1648, 1}}, nullptr},
                      NormaliseCase{"suLineChartBecomesHanging", 4, {{1645, 2}}, {{1645, 3}, {1648, 1}}, nullptr},
                      NormaliseCase{"suDropsHorizontalHeads", 4, {{1680, 8}}, {{1680, 0}}, nullptr},
                      NormaliseCase{"suWithoutTopFatherClearsAncestors",
                                    4,
                                    {{1650, 0}, {2389, 1}, {1717, 3}, {1957, 1}},
                                    {{2389, 0}, {1717, 0}, {1957, 0}},
                                    nullptr},
                      NormaliseCase{"suWithTopFatherKeepsTwoGenerations",
                                    4,
                                    {{1650, 2}, {2389, 1}, {1717, 4}, {1957, 1}},
                                    {{1717, 2}},
                                    nullptr},
                      NormaliseCase{
                          "bookTableKeepsAncestorList", 9, {{1667, 3}, {2389, 1}, {1717, 1}}, {{1717, 2}}, L"·%page%·"},
                      NormaliseCase{"bookWithoutTableClearsAncestorList",
                                    9,
                                    {{1667, 1}, {2389, 1}, {1717, 3}},
                                    {{2389, 0}, {1717, 0}},
                                    L"·%page%·"},
                      NormaliseCase{"bookColumnsHasNoTable", 10, {{1667, 3}}, {{1667, 2}}, L"·%page%·"},
                      NormaliseCase{"bookStyleHangingChartBecomesLine", 9, {{1645, 3}}, {{1645, 2}}, L"·%page%·"},
                      NormaliseCase{"modernHangingChartBecomesLine", 5, {{1645, 3}}, {{1645, 2}}, nullptr},
                      NormaliseCase{"traditionalHangingChartStandsTogether", 0, {{1645, 3}}, {{1648, 1}}, nullptr},
                      NormaliseCase{"traditionalLineChartStays", 2, {{1645, 2}}, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Target and source differ in each identity field, so a value taken from the wrong side is
// noticed. The result columns show the other direction: the professional target starts with
// 0x1FFF7249 and must end with the source's 1.
TEST(LayoutSettingsRecord, CopySettingsKeepsTheTargetsIdentity) {
    LayoutSettings target = MakeCreationDefaults({L"陈氏宗谱", 4, 6, 7, true, true});
    LayoutSettings source = MakeCreationDefaults({L"李氏族谱", 9, 0, 3, false, false});
    source.Set(kBorderStyle, 7);
    source.Set(kHeadRightText, L"李氏");
    LayoutSettings expected = source;
    CopyLayoutSettingsKeepingIdentity(target, source);
    EXPECT_EQ(target.Get(kHeadLeftText), L"陈氏宗谱");
    EXPECT_EQ(target.Get(kFoldUpperMainTitleText), L"陈氏宗谱");
    EXPECT_EQ(target.Get(kStyleCode), 4);
    EXPECT_EQ(target.Get(kGenerationsPerLineage), 6);
    EXPECT_TRUE(target.Get(kOldGenealogyMode));
    EXPECT_EQ(target.Get(kCreationStyleCode), 4);
    EXPECT_EQ(target.Get(kGenerationsPerChart), 7);
    EXPECT_EQ(target.Get(kBorderStyle), 7);
    EXPECT_EQ(target.Get(kHeadRightText), L"李氏");
    EXPECT_EQ(target.Get(kResultColumns), 1u);
    // Nothing else of the target survives.
    for (size_t i = 0; i < LayoutSettings::kSize; ++i) {
        // The two name fields are 64 bytes each, the style and generation bytes run from 1696 to
        // 1701, and 1925 stands alone. These are checked through their fields above; the other
        // bytes must equal the source.
        bool identity = (i >= 972 && i < 1036) || (i >= 1164 && i < 1228) || (i >= 1696 && i <= 1701) || i == 1925;
        if (!identity) {
            EXPECT_EQ(target.ByteAt(i), expected.ByteAt(i)) << i;
        }
    }
}

struct FontTextCase {
    const char* name;
    const wchar_t* face;
    std::uint32_t word;
    const wchar_t* text;
};
class FontText : public ::testing::TestWithParam<FontTextCase> {};
TEST_P(FontText, Describes) { EXPECT_EQ(FormatFontText(FontSpec{GetParam().face, GetParam().word}), GetParam().text); }
// The parts come in a fixed order: face, size, bold, italic, underline, strike-out, width. An
// explicit size of 333 hides size code 8, and the width appears only in the row where it is not
// 100.
INSTANTIATE_TEST_SUITE_P(
    Table, FontText,
    ::testing::Values(
        FontTextCase{"sizeCode", L"宋体", fontword::Make(8), L"宋体，五号"},
        FontTextCase{"firstCode", L"黑体", fontword::Make(0), L"黑体，一号"},
        FontTextCase{"explicitSizeWins", L"黑体", fontword::WithExplicitSize(fontword::Make(8), 333), L"黑体，333px"},
        FontTextCase{
            "stylesInOrder", L"楷体",
            fontword::Make(9, 100, fontword::kStrikeOut | fontword::kBold | fontword::kUnderline | fontword::kItalic),
            L"楷体，小五号，粗体，倾斜，下划线，删除线"},
        FontTextCase{"widened", L"宋体", fontword::Make(6, 150, fontword::kBold), L"宋体，四号，粗体，加宽150%"}),
    [](const auto& info) { return std::string(info.param.name); });

// Code 8 gives 105, which is 10.5 points. Code 12 fits the four bits but lies beyond the table of
// 0 to 9, so the result is 0 and a caller must be ready for that.
TEST(LayoutSettingsRecord, FontSizesInTenthsOfAPoint) {
    EXPECT_EQ(fontword::SizeInTenths(fontword::Make(0)), 260u);
    EXPECT_EQ(fontword::SizeInTenths(fontword::Make(8)), 105u);
    EXPECT_EQ(fontword::SizeInTenths(fontword::Make(9)), 90u);
    EXPECT_EQ(fontword::SizeInTenths(fontword::WithExplicitSize(fontword::Make(9), 500)), 500u);
    EXPECT_EQ(fontword::SizeInTenths(fontword::Make(12)), 0u);
}

}  // namespace
