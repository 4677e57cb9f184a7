/*
 * Tests how KString prints formatted text and how text is converted to and from code page 936.
 * MeasureFormat estimates the units a format needs before anything is printed, and the first group
 * pins down that estimate for each kind of conversion. The KString tests then check the printed
 * text together with the buffer: its capacity, sharing with copies, and output longer than the
 * estimate. The last group converts text both ways and tries the edges of the destination buffer.
 */
#include "framework/KString.h"

#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// Turns plain arguments into the va_list that MeasureFormat takes. The compiler does not check
// them against the format, so each must have the size its conversion expects.
int Measure(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int measured = MeasureFormat(format, args);
    va_end(args);
    return measured;
}

TEST(MeasureFormat, LiteralsFlagsAndPercent) {
    EXPECT_EQ(Measure(L"abc"), 3);
    EXPECT_EQ(Measure(L"100%%"), 4);
    // The # flag adds two units for the 0x prefix to the usual 32 of a number; the flags in the
    // next case add none.
    EXPECT_EQ(Measure(L"%#x", 255), 34);
    EXPECT_EQ(Measure(L"%-+0 d", 1), 32);
    EXPECT_EQ(Measure(nullptr), 0);
}

TEST(MeasureFormat, TextConversions) {
    EXPECT_EQ(Measure(L"%s", L"宗谱"), 2);
    EXPECT_EQ(Measure(L"%s", L""), 1);  // at least 1
    // A null text counts as "(null)", which has 6 units.
    EXPECT_EQ(Measure(L"%s", static_cast<const wchar_t*>(nullptr)), 6);
    EXPECT_EQ(Measure(L"%.2s", L"abcdef"), 2);
    EXPECT_EQ(Measure(L"%10s", L"abc"), 10);
    EXPECT_EQ(Measure(L"%*s", 8, L"abc"), 8);
    EXPECT_EQ(Measure(L"%.*s", 1, L"abc"), 1);
    EXPECT_EQ(Measure(L"%hs", "narrow"), 6);
    EXPECT_EQ(Measure(L"%S", "narrow"), 6);
    EXPECT_EQ(Measure(L"%lS", L"wide"), 4);
    EXPECT_EQ(Measure(L"%c%C", L'a', L'b'), 4);
}

TEST(MeasureFormat, NumbersAndArgumentSizes) {
    EXPECT_EQ(Measure(L"%d", 1), 32);
    // Width and precision are added, 40 + 5, and the sum replaces the usual 32 because it is
    // larger.
    EXPECT_EQ(Measure(L"%40.5d", 1), 45);
    // The text behind the number proves that all 8 bytes of the argument were passed over;
    // otherwise %s would pick up a wrong pointer.
    EXPECT_EQ(Measure(L"%I64d|%s", static_cast<long long>(1) << 40, L"after"), 32 + 1 + 5);
    EXPECT_EQ(Measure(L"%e", 1.0), 128);
    EXPECT_EQ(Measure(L"%g|%s", 2.5, L"xy"), 128 + 1 + 2);
    EXPECT_EQ(Measure(L"%p", nullptr), 32);
    EXPECT_EQ(Measure(L"%f", 3.25), 8);     // "3.250000": no precision given, printed at 0 + 6
    // The given precision is added to 6, so 1 + 6 = 7 decimals are printed.
    EXPECT_EQ(Measure(L"%.1f", 12.5), 10);  // "12.5000000"
    EXPECT_EQ(Measure(L"%20f", 1.0), 20);
    int written = 0;
    EXPECT_EQ(Measure(L"ab%n", &written), 2);
}

TEST(MeasureFormat, OverLongFormatIsRefused) {
    // This width is the largest int, so adding to it would overflow; -1 reports the refusal.
    EXPECT_EQ(Measure(L"%*d", 0x7FFFFFFF, 1), -1);
    EXPECT_EQ(Measure(L"%999999999999s", L"x"), -1);
    // Each width is 9437184 units and together they make 18874368, a total that is refused.
    EXPECT_EQ(Measure(L"%*s%*s", 0x00900000, L"a", 0x00900000, L"b"), -1);
}

TEST(KStringFormat, PrintsWideConventions) {
    KString s;
    EXPECT_EQ(std::wstring(s.Format(L"%s=%d", L"世", 7)), L"世=7");
    EXPECT_EQ(s, L"世=7");
    s.Format(L"%hs|%S|%5.2f|%I64d|%c", "n", "m", 3.14159, static_cast<long long>(1) << 33, L'宗');
    EXPECT_EQ(s, L"n|m| 3.14|8589934592|宗");
    s.Format(L"%s", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(s, L"(null)");
}

TEST(KStringFormat, AllocatesOnceWithTheMeasuredCapacity) {
    KString s;
    s.Format(L"%d", 42);  // measured 32
    EXPECT_EQ(s, L"42");
    // The capacity follows the estimate of 32, not the two units printed, and is rounded up to 64;
    // the 600 below is kept as it is.
    EXPECT_EQ(s.GetCapacity(), 64);
    KString big;
    big.Format(L"%600s", L"x");
    EXPECT_EQ(big.GetLength(), 600);
    EXPECT_EQ(big.GetCapacity(), 600);
}

TEST(KStringFormat, FormatIntoSharedStringLeavesTheOtherCopy) {
    KString a(L"keep me");
    KString b(a);
    b.Format(L"%d", 5);
    EXPECT_EQ(a, L"keep me");
    EXPECT_EQ(b, L"5");
}

TEST(KStringFormat, PrintLongerThanMeasureIsNotCut) {
    // An e conversion with a wide precision prints more than width + precision.
    KString s;
    s.Format(L"%.200e", 1.0);
    EXPECT_GT(s.GetLength(), 200);
    // The number of exponent digits depends on the C runtime, so the expected length is asked from
    // it.
    EXPECT_EQ(s.GetLength(), _scwprintf(L"%.200e", 1.0));
    EXPECT_EQ(s.GetAt(0), L'1');
    EXPECT_EQ(s.GetAt(s.GetLength() - 1), L'0');
}

TEST(KStringFormat, OverLongFormatGivesEmptyText) {
    KString s(L"before");
    s.Format(L"%*d", 0x7FFFFFFF, 1);
    EXPECT_TRUE(s.IsEmpty());
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(KStringFormat, FormatIdLoadsTheFormat) {
    KString s;
    // MAKEINTRESOURCEW packs a number into the pointer. The test program must carry string 104,
    // with a format taking a number and then a text, and must have no string 9999. A real pointer
    // is used as the format itself.
    s.FormatId(MAKEINTRESOURCEW(104), 3, L"祖");
    EXPECT_EQ(s, L"第3世 祖");
    s.FormatId(L"%d-%d", 1, 2);
    EXPECT_EQ(s, L"1-2");
    s.FormatId(MAKEINTRESOURCEW(9999), 1);
    EXPECT_TRUE(s.IsEmpty());
}

struct ConversionCase {
    const char* name;
    const wchar_t* wide;
    const char* ansi;
};

class AnsiConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AnsiConversion, RoundTripsThroughCodePage936) {
    const ConversionCase& c = GetParam();
    const int wideUnits = static_cast<int>(wcslen(c.wide));
    const int ansiBytes = static_cast<int>(strlen(c.ansi));
    char narrow[64] = {};
    // An explicit length gets a terminator behind the text.
    std::fill(narrow, narrow + 64, 'Z');
    EXPECT_EQ(WideToAnsi(narrow, 64, c.wide, wideUnits), ansiBytes);
    EXPECT_EQ(std::string(narrow), c.ansi);
    // Length -1 converts the terminator but does not count it.
    EXPECT_EQ(WideToAnsi(narrow, 64, c.wide, -1), ansiBytes);
    // No destination and size 0 ask just for the length needed.
    EXPECT_EQ(WideToAnsi(nullptr, 0, c.wide, wideUnits), ansiBytes);
    wchar_t wide[64];
    // The buffer is filled with Z so that a missing terminator shows up in the comparison.
    std::fill(wide, wide + 64, L'Z');
    EXPECT_EQ(AnsiToWide(wide, 64, c.ansi, ansiBytes), wideUnits);
    EXPECT_EQ(std::wstring(wide), c.wide);
    EXPECT_EQ(AnsiToWide(wide, 64, c.ansi, -1), wideUnits);
    EXPECT_EQ(AnsiToWide(nullptr, 0, c.ansi, ansiBytes), wideUnits);
}

// The mixed row is split before "1" because a hex escape takes all hex digits that follow, which
// would make \xDA1 a single character.
INSTANTIATE_TEST_SUITE_P(Table, AnsiConversion,
                         ::testing::Values(ConversionCase{"ascii", L"abc", "abc"},
                                           ConversionCase{"chinese", L"宗谱", "\xD7\xDA\xC6\xD7"},
                                           ConversionCase{"mixed", L"a宗1",
                                                          "a\xD7\xDA"
                                                          "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiConversionEdges, NullOrEmptySourceAndFullDestination) {
    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideToAnsi(narrow, 4, nullptr, 3), 0);
    EXPECT_EQ(WideToAnsi(narrow, 4, L"abc", 0), 0);
    EXPECT_EQ(narrow[0], 'x');
    // A destination exactly as long as the text gets no terminator past its end.
    char exact[4] = {'x', 'x', 'x', 'G'};
    EXPECT_EQ(WideToAnsi(exact, 3, L"abc", 3), 3);
    EXPECT_EQ(exact[3], 'G');
    // Too small: Windows' failure comes back unchanged.
    EXPECT_EQ(WideToAnsi(narrow, 2, L"abcdef", 6), 0);
    wchar_t wide[2];
    EXPECT_EQ(AnsiToWide(wide, 2, "abcdef", 6), 0);
}

}  // namespace
