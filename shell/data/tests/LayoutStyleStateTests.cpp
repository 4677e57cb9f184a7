/*
 * Checks both effects of ApplyLayoutStyle: the style code, generation count and flags it puts in a
 * LayoutStyleState, and the adjustments it makes to the LayoutSettings passed along. The
 * table-driven tests build a new state and new settings for each row, so no row depends on
 * another. The unknown-code test instead applies two styles in turn to one state, because what it
 * checks is that flags survive from the first call. Expected flags are written as strings of
 * digits and expected settings as pairs of byte offset and value.
 */
#include "shell/data/LayoutStyleState.h"

#include "settings/LayoutSettings.h"

#include <gtest/gtest.h>

#include <string>

using namespace layout;

namespace {

// One style code with its expected flags, a digit per flag. Code 4, for example, expects
// "11000101": both traditional flags, Su and NotBook are set and the other four are clear.
struct FlagsCase {
    const char* name;
    int code;
    // Traditional1, Traditional2, TurnBack, HangingLine, Chart, Su, Book, NotBook
    const char* flags;
};

// The order of this list is the order of the digits in FlagsCase::flags. A flag added or moved
// here needs the same change in every row of the table.
std::string FlagsOf(const LayoutStyleState& s) {
    std::string out;
    for (bool f : {s.styleFlagTraditional1, s.styleFlagTraditional2, s.styleFlagTurnBack, s.styleFlagHangingLine,
                   s.styleFlagChart, s.styleFlagSu, s.styleFlagBook, s.styleFlagNotBook})
        out += f ? '1' : '0';
    return out;
}

class StyleFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(StyleFlags, FollowTheStyleCode) {
    LayoutSettings settings;
    LayoutStyleState s;
    ApplyLayoutStyle(s, GetParam().code, 6, settings);
    EXPECT_EQ(s.styleCode, GetParam().code);
    EXPECT_EQ(s.generationsPerLineage, 6);
    EXPECT_EQ(FlagsOf(s), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StyleFlags,
    ::testing::Values(FlagsCase{"european", 0, "11001001"}, FlagsCase{"hangingLine", 1, "11011001"},
                      FlagsCase{"europeanTurnBack", 2, "11101001"}, FlagsCase{"hangingTurnBack", 3, "11111001"},
                      FlagsCase{"su", 4, "11000101"}, FlagsCase{"modernEuropean", 5, "00001001"},
                      FlagsCase{"modernHanging", 6, "00011001"}, FlagsCase{"modernTurnBack", 7, "00101001"},
                      FlagsCase{"modernHangingTurnBack", 8, "00111001"}, FlagsCase{"book", 9, "00000010"},
                      FlagsCase{"bookColumns", 10, "00000010"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StyleFlagsUnknownCode, KeepsTheFlagsAndStoresTheCode) {
    LayoutSettings settings;
    LayoutStyleState state;
    ApplyLayoutStyle(state, 4, 5, settings);
    std::string before = FlagsOf(state);
    // Set only after the first call: with code 4 that call would already turn kind 1 into 3, and
    // the check below would say nothing about the second call.
    settings.Set(kChartKind, 1);
    ApplyLayoutStyle(state, 42, 7, settings);
    EXPECT_EQ(state.styleCode, 42);
    EXPECT_EQ(state.generationsPerLineage, 7);
    EXPECT_EQ(FlagsOf(state), before);
    // the kept 苏式 flag still turns a chart of kind 1 into kind 3
    EXPECT_EQ(settings.Get(kChartKind), 3);
    EXPECT_EQ(settings.Get(kChartsTogether), 1);
}

// What the style does to the settings bytes: one row per rule.
struct NormaliseCase {
    const char* name;
    int code;
    struct Byte {
        std::size_t offset;
        std::uint8_t value;
    };
    // Rows usually fill fewer than four entries. The rest are zero-initialised, and the test skips
    // offset 0, so a row cannot set or check byte 0.
    Byte before[4];
    Byte after[4];
};

class StyleNormalisation : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(StyleNormalisation, AdjustsTheSettingsBytes) {
    const NormaliseCase& c = GetParam();
    LayoutSettings settings;
    for (const auto& b : c.before)
        if (b.offset) settings.SetByteAt(b.offset, b.value);
    LayoutStyleState state;
    ApplyLayoutStyle(state, c.code, 5, settings);
    // Only the bytes a row lists are compared. A rule that must leave a byte alone therefore
    // repeats it in the after list, as suBorder7Stays does with 1680.
    for (const auto& b : c.after)
        if (b.offset) {
            EXPECT_EQ(settings.ByteAt(b.offset), b.value) << "byte " << b.offset;
        }
}

// Several rows differ in one input to pin down a condition. With code 4 and byte 1650 at 2, a 2389
// of 1 raises 1717 from 0 to 2; with 1650 at 1, bytes 2389, 1717 and 1957 are all cleared. Byte
// 1645 at 3 stays 3 under code 0, which also sets 1648, but becomes 2 under codes 5 and 9.
INSTANTIATE_TEST_SUITE_P(
    Table, StyleNormalisation,
    ::testing::Values(
        NormaliseCase{"hangingLineSetsNameDisplay", 1, {{1666, 0}}, {{1666, 1}}},
        NormaliseCase{"hangingLineKeepsNameDisplay", 6, {{1666, 2}}, {{1666, 2}}},
        NormaliseCase{"europeanLeavesNameDisplay", 0, {{1666, 0}}, {{1666, 0}}},
        NormaliseCase{"suChart1Becomes3", 4, {{1645, 1}}, {{1645, 3}, {1648, 1}}},
        NormaliseCase{"suChart2Becomes3", 4, {{1645, 2}}, {{1645, 3}, {1648, 1}}},
        NormaliseCase{"suBorder8Becomes0", 4, {{1680, 8}}, {{1680, 0}}},
        NormaliseCase{"suBorder7Stays", 4, {{1680, 7}}, {{1680, 7}}},
        NormaliseCase{"suFatherPlace2WithList",
                      4,
                      {{1650, 2}, {2389, 1}, {1717, 0}, {1957, 1}},
                      {{2389, 1}, {1717, 2}, {1957, 1}}},
        NormaliseCase{
            "suFatherPlace2NoList", 4, {{1650, 2}, {2389, 0}, {1717, 1}, {1957, 1}}, {{2389, 0}, {1717, 1}, {1957, 1}}},
        NormaliseCase{"suOtherFatherPlaceClears",
                      4,
                      {{1650, 1}, {2389, 1}, {1717, 2}, {1957, 1}},
                      {{2389, 0}, {1717, 0}, {1957, 0}}},
        NormaliseCase{"bookNameLayout3WithList", 9, {{1667, 3}, {2389, 1}, {1717, 0}}, {{2389, 1}, {1717, 2}}},
        NormaliseCase{"bookOtherwiseClears", 9, {{1667, 2}, {2389, 1}, {1717, 2}}, {{2389, 0}, {1717, 0}}},
        NormaliseCase{"bookChart3Becomes2", 9, {{1645, 3}}, {{1645, 2}}},
        NormaliseCase{"bookColumnsNameLayout3Becomes2", 10, {{1667, 3}}, {{1667, 2}}},
        NormaliseCase{"traditionalChart3Together", 0, {{1645, 3}, {1648, 0}}, {{1645, 3}, {1648, 1}}},
        NormaliseCase{"modernChart3Becomes2", 5, {{1645, 3}}, {{1645, 2}}},
        NormaliseCase{"chartAbove3Stays", 5, {{1645, 4}}, {{1645, 4}}},
        NormaliseCase{"chart0Stays", 4, {{1645, 0}}, {{1645, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text setting does not fit the byte table. Each code gets its own settings, so the pattern
// written for 9 cannot hide a miss for 10, and code 0 shows that other text survives.
TEST(StyleNormalisationText, BookStylesSetThePageNumberPattern) {
    for (int code : {9, 10}) {
        LayoutSettings settings;
        settings.Set(kFootMiddleText, L"第%page%页");
        LayoutStyleState state;
        ApplyLayoutStyle(state, code, 5, settings);
        EXPECT_EQ(settings.Get(kFootMiddleText), L"·%page%·") << code;
    }
    LayoutSettings other;
    other.Set(kFootMiddleText, L"第%page%页");
    LayoutStyleState state;
    ApplyLayoutStyle(state, 0, 5, other);
    EXPECT_EQ(other.Get(kFootMiddleText), L"第%page%页");
}

}  // namespace
