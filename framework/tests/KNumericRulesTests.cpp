/*
 * Checks the two ways text can enter a numeric field: NumericEditAcceptsChar decides on one typed
 * character, NumericEditFilterSetText on a whole string. Each table row holds a format, an input
 * and the expected outcome, and one parameterized body runs the rows of its table. A format is
 * written as two numbers, the decimals allowed and the limit on places before the point, with -1
 * for no limit. The two paths differ: typing counts a minus as a place and refuses a surplus
 * character, while setting text ignores the sign and cuts surplus decimals.
 */
#include "framework/KNumericRules.h"

#include <gtest/gtest.h>

namespace {

// Types a sequence at the end of the field, the way a user does.
std::wstring TypeAtEnd(const KNumericFormat& f, std::wstring text, const std::wstring& typed) {
    for (wchar_t c : typed) {
        int caret = int(text.size());
        // A refused character is dropped and typing goes on, so later characters can still get in.
        // The empty selection at the caret makes each step a plain insertion.
        if (NumericEditAcceptsChar(f, text, caret, caret, caret, c)) text += c;
    }
    return text;
}

struct TypingCase {
    const char* name;
    KNumericFormat format;
    const wchar_t* text;
    int selStart, selEnd, caret;
    wchar_t ch;
    bool accepted;
};
class NumericTyping : public ::testing::TestWithParam<TypingCase> {};
TEST_P(NumericTyping, DecidesTheCharacter) {
    const TypingCase& c = GetParam();
    EXPECT_EQ(NumericEditAcceptsChar(c.format, c.text, c.selStart, c.selEnd, c.caret, c.ch), c.accepted);
}
// The outcome fits the text as it would be after the keystroke. With two decimals allowed, a point
// at 1 in 314 gives 3.14 and passes; with one decimal it would leave 14 behind it and is refused.
// A selection end of -1 reaches to the end of the text, and selected characters free their places.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericTyping,
    ::testing::Values(TypingCase{"pointInsideWhole", {2, -1}, L"314", 1, 1, 1, L'.', true},
                      TypingCase{"pointLeavesTooManyDecimals", {1, -1}, L"314", 1, 1, 1, L'.', false},
                      TypingCase{"pointWithoutDecimals", {0, -1}, L"3", 1, 1, 1, L'.', false},
                      TypingCase{"secondPoint", {2, -1}, L"3.1", 3, 3, 3, L'.', false},
                      TypingCase{"thirdDecimal", {2, -1}, L"3.14", 4, 4, 4, L'1', false},
                      TypingCase{"secondDecimal", {2, -1}, L"3.1", 3, 3, 3, L'4', true},
                      TypingCase{"digitBeforePointWithoutLimit", {2, -1}, L"3.14", 0, 0, 0, L'9', true},
                      TypingCase{"fourthIntegerDigit", {0, 3}, L"123", 3, 3, 3, L'4', false},
                      TypingCase{"minusCountsAsAPlace", {0, 3}, L"-12", 3, 3, 3, L'3', false},
                      TypingCase{"limitWithPointIntegerFull", {2, 3}, L"123.4", 0, 0, 0, L'9', false},
                      TypingCase{"limitWithPointIntegerRoom", {2, 3}, L"12.4", 0, 0, 0, L'9', true},
                      TypingCase{"limitDecimalsAfterPoint", {2, 3}, L"123.45", 6, 6, 6, L'6', false},
                      TypingCase{"selectionReplacedFreesAPlace", {0, 3}, L"123", 2, 3, 2, L'9', true},
                      TypingCase{"selectAllToEnd", {0, 3}, L"123", 0, -1, 0, L'9', true},
                      TypingCase{"minusAtStart", {0, -1}, L"12", 0, 0, 0, L'-', true},
                      TypingCase{"minusInside", {0, -1}, L"12", 1, 1, 1, L'-', false},
                      TypingCase{"secondMinus", {0, -1}, L"-12", 0, 0, 0, L'-', false},
                      TypingCase{"minusIntoEmpty", {0, -1}, L"", 0, 0, 0, L'-', true},
                      TypingCase{"letterRefused", {2, -1}, L"1", 1, 1, 1, L'a', false},
                      TypingCase{"fullWidthDigitRefused", {0, -1}, L"1", 1, 1, 1, L'１', false},
                      TypingCase{"backspacePasses", {0, 3}, L"123", 3, 3, 3, L'\b', true},
                      TypingCase{"controlCharacterPasses", {0, 3}, L"123", 3, 3, 3, wchar_t(0x16), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumericTyping, TypedSequences) {
    EXPECT_EQ(TypeAtEnd({2, -1}, L"", L"3.141"), L"3.14");
    // The point is refused but the 9 after it is not, so 12.9 becomes 129; setting the same text
    // would give 12.
    EXPECT_EQ(TypeAtEnd({0, -1}, L"", L"12.9"), L"129");
    EXPECT_EQ(TypeAtEnd({0, 3}, L"", L"-123"), L"-12");
    EXPECT_EQ(TypeAtEnd({1, 2}, L"", L"-5x7.25"), L"-5.2");  // the minus takes one of the two places
}

struct SetCase {
    const char* name;
    KNumericFormat format;
    const wchar_t* text;
    // Null means the whole text is refused, which is not the same as an empty result.
    const wchar_t* result;
};
class NumericSetText : public ::testing::TestWithParam<SetCase> {};
TEST_P(NumericSetText, FiltersOrRefuses) {
    auto result = NumericEditFilterSetText(GetParam().format, GetParam().text);
    if (!GetParam().result) {
        EXPECT_FALSE(result.has_value());
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, GetParam().result);
    }
}
// Surplus decimals are cut, not rounded, and with no decimals the point goes too. In 1.2.3 the two
// units kept after the first point are the 2 and the second point. Surplus integer digits refuse
// the text instead of being cut.
INSTANTIATE_TEST_SUITE_P(Table, NumericSetText,
                         ::testing::Values(SetCase{"wholeCutsPoint", {0, -1}, L"12.9", L"12"},
                                           SetCase{"cutNotRounded", {2, -1}, L"3.149", L"3.14"},
                                           SetCase{"secondPointCut", {2, -1}, L"1.2.3", L"1.2."},
                                           SetCase{"letterRefused", {2, -1}, L"12a", nullptr},
                                           SetCase{"minusInsideRefused", {0, -1}, L"1-2", nullptr},
                                           SetCase{"signDoesNotCount", {0, 3}, L"-123", L"-123"},
                                           SetCase{"tooManyDigits", {0, 3}, L"1234", nullptr},
                                           SetCase{"tooManyBeforePoint", {2, 3}, L"1234.5", nullptr},
                                           SetCase{"limitWithPoint", {2, 3}, L"-123.456", L"-123.45"},
                                           SetCase{"emptyPasses", {0, 3}, L"", L""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
