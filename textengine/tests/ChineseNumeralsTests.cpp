/*
 * Checks the conversion between Chinese numerals and int in both directions. Two tables pin single
 * results, one for ChineseToNumber and one for NumberToChinese, and a last test writes the numbers
 * from 1 to 99999 and reads them back. The tables fix the exact forms and the refusals; the round
 * trip shows that the two functions agree with each other.
 */
#include "textengine/ChineseNumerals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadCase {
    const char* name;
    const wchar_t* text;
    int value;
};
class ReadChineseNumber : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadChineseNumber, GivesValue) { EXPECT_EQ(ChineseToNumber(GetParam().text), GetParam().value); }

// Two ways of reading meet here. With unit characters the parts add up: 五万三千 is 5 * 10000 + 3 *
// 1000, and a 十 or 百 without a digit before it counts once, so 一百十五 is 115. Without units the
// digits are positional: 一○五 is 105. Reading stops at a character that is no numeral (三个 gives 3),
// and twelve nines, too large for an int, give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadChineseNumber,
    ::testing::Values(
        ReadCase{"tenAlone", L"十", 10}, ReadCase{"twenty", L"二十", 20}, ReadCase{"twentyOne", L"二十一", 21},
        ReadCase{"nianAlone", L"廿", 20}, ReadCase{"nianOne", L"廿一", 21}, ReadCase{"saThirtyOne", L"卅一", 31},
        ReadCase{"hundred", L"一百", 100}, ReadCase{"hundredAlone", L"百", 100},
        ReadCase{"zeroInsideLing", L"一百零五", 105}, ReadCase{"zeroInsideCircle", L"一百○五", 105},
        ReadCase{"hundredTenFive", L"一百十五", 115}, ReadCase{"thousandZeroTen", L"一千零十", 1010},
        ReadCase{"thousandZeroFive", L"一千零五", 1005}, ReadCase{"hundredNian", L"一百廿", 120},
        ReadCase{"thousands", L"三千五百", 3500}, ReadCase{"wan", L"五万三千", 53000},
        ReadCase{"tenWan", L"十万", 100000}, ReadCase{"yi", L"二亿", 200000000},
        ReadCase{"youConnective", L"十有二", 12}, ReadCase{"digitsYear", L"一九八五", 1985},
        ReadCase{"digitsWithCircleZeros", L"二○○八", 2008}, ReadCase{"digitsTrailingCircle", L"一九九○", 1990},
        ReadCase{"digitsTrailingIdeographicZero", L"一九八〇", 1980}, ReadCase{"digitsFullwidthO", L"二ＯＯＯ", 2000},
        ReadCase{"twoThousandCircles", L"二○○○", 2000}, ReadCase{"oneCircle", L"一○", 10},
        ReadCase{"oneCircleFive", L"一○五", 105}, ReadCase{"circleAlone", L"○", 0},
        ReadCase{"ideographicZeroAlone", L"〇", 0}, ReadCase{"stopsAtOtherCharacter", L"三个", 3},
        ReadCase{"countInClause", L"三人", 3}, ReadCase{"notANumeral", L"甲", 0}, ReadCase{"empty", L"", 0},
        ReadCase{"overflowingDigitsGiveZero", L"九九九九九九九九九九九九", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadChineseNumberNull, NullTextIsZero) { EXPECT_EQ(ChineseToNumber(nullptr), 0); }

struct WriteCase {
    const char* name;
    int value;
    bool withTen;
    const wchar_t* text;
};
class WriteChineseNumber : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteChineseNumber, GivesTextAndLength) {
    // Filled beforehand, so that the cases expecting an empty text show that NumberToChinese
    // overwrites the buffer even when it refuses the value.
    wchar_t out[16] = L"junk";
    const int len = NumberToChinese(GetParam().value, out, GetParam().withTen);
    EXPECT_EQ(std::wstring(out), std::wstring(GetParam().text));
    EXPECT_EQ(len, static_cast<int>(std::wstring(GetParam().text).size()));
}

// withTen decides between 三十一 and 三一 for 31, while 21 with it and 29 without it both take 廿, and
// 20 stays 二十. From 100 on the digits stand side by side with ○ for zero; -1 and 100000 are out of
// range and give an empty text of length 0.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteChineseNumber,
    ::testing::Values(WriteCase{"zero", 0, true, L"○"}, WriteCase{"seven", 7, false, L"七"},
                      WriteCase{"ten", 10, true, L"十"}, WriteCase{"fifteen", 15, false, L"十五"},
                      WriteCase{"twenty", 20, false, L"二十"}, WriteCase{"twentyOneNian", 21, true, L"廿一"},
                      WriteCase{"twentyNineNianWithoutTen", 29, false, L"廿九"},
                      WriteCase{"thirtyOneWithTen", 31, true, L"三十一"},
                      WriteCase{"thirtyOneDigits", 31, false, L"三一"}, WriteCase{"ninety", 90, false, L"九十"},
                      WriteCase{"ninetyNine", 99, true, L"九十九"}, WriteCase{"hundred", 100, true, L"一○○"},
                      WriteCase{"hundredFive", 105, true, L"一○五"}, WriteCase{"hundredTen", 110, true, L"一一○"},
                      WriteCase{"year", 1985, true, L"一九八五"}, WriteCase{"yearWithZeros", 2008, true, L"二○○八"},
                      WriteCase{"largest", 99999, true, L"九九九九九"}, WriteCase{"tooLarge", 100000, true, L""},
                      WriteCase{"negative", -1, true, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every value the writer produces reads back to itself: the two directions
// agree over the whole range genealogy text uses.
TEST(ChineseNumeralRoundTrip, WrittenNumeralsReadBack) {
    wchar_t out[16];
    for (int v = 1; v <= 99999; ++v) {
        for (bool withTen : {true, false}) {
            NumberToChinese(v, out, withTen);
            // Two digits side by side (三一) read positionally too.
            ASSERT_EQ(ChineseToNumber(out), v) << v << " withTen=" << withTen;
        }
    }
}

}  // namespace
