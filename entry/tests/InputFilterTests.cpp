/*
 * Checks the rich edit and plain edit input filters, for text typed one key at a time and for text
 * pasted whole. The typing helpers pass each character to the filter and collect the accepted ones
 * as the filter left them; the paste tests hand over a string that is rewritten in place. Each
 * check is a table row of flags, input and expected text, so a new rule needs only a new row.
 */
#include "entry/InputFilter.h"

#include <gtest/gtest.h>

namespace {

using namespace inputfilter;

constexpr InputFilterFlags kEntryForm = 0x95;  // full width, slashes, Ctrl+Enter, "※"

// Typed text through the per-character rule: dropped characters vanish.
std::wstring TypeRich(InputFilterFlags flags, const std::wstring& typed) {
    std::wstring out;
    // c is a copy that the filter may overwrite before it accepts, so what is added is the
    // converted character: with kChineseNumerals a typed 1 goes into out as 一, while # is refused
    // and adds nothing.
    for (wchar_t c : typed)
        if (FilterRichEditChar(nullptr, flags, c)) out += c;
    return out;
}
// Does for the plain edit rule what TypeRich does for the rich one; here the flags come first in
// the call. Either rule sees one character without its neighbours, so dates and CR LF pairs belong
// to the paste tests.
std::wstring TypePlain(InputFilterFlags flags, const std::wstring& typed) {
    std::wstring out;
    for (wchar_t c : typed)
        if (FilterEditChar(flags, nullptr, c)) out += c;
    return out;
}

// A row for either typing table. The name becomes part of the gtest name, so it must be unique
// within its table and hold only letters, digits and underscores.
struct TypedCase {
    const char* name;
    InputFilterFlags flags;
    std::wstring typed;
    std::wstring result;
};

class RichEditTyping : public ::testing::TestWithParam<TypedCase> {};
TEST_P(RichEditTyping, GivesTheFilteredText) {
    EXPECT_EQ(TypeRich(GetParam().flags, GetParam().typed), GetParam().result);
}
// Several rows fix which flag wins. Enter gives ※ under kEntryForm, stays a carriage return once
// kEnterBreaks is added, and vanishes with 0x01 alone. kDigitsStay beats kChineseNumerals and also
// narrows digits, so ３4 gives 34. The punctuation row maps one for one, 18 characters in and 18
// out, with - and _ both giving —.
INSTANTIATE_TEST_SUITE_P(
    Table, RichEditTyping,
    ::testing::Values(
        TypedCase{"numeralsOne", kEntryForm | kChineseNumerals, L"1", L"一"},
        TypedCase{"numeralsZero", kEntryForm | kChineseNumerals, L"0", L"○"},
        TypedCase{"numeralsPoint", kEntryForm | kChineseNumerals, L".", L"。"},
        TypedCase{"letterOBecomesCircle", kEntryForm, L"O", L"○"},
        TypedCase{"ideographicZeroBecomesCircle", kEntryForm, L"〇Ｏ", L"○○"},
        TypedCase{"semicolonFullWidth", kEntryForm, L";", L"；"}, TypedCase{"hashDropped", kEntryForm, L"#", L""},
        TypedCase{"enterInsertsMark", kEntryForm, L"\r", L"※"},
        TypedCase{"enterBreaksWins", kEntryForm | kEnterBreaks, L"\r", L"\r"},
        TypedCase{"enterDroppedWithoutFlags", 0x01, L"\r", L""},
        TypedCase{"noBlanksDropsSpaces", kEntryForm | kNoBlanks, L"生 于\x3000时", L"生于时"},
        TypedCase{"spaceBecomesIdeographic", kEntryForm, L" ", L"\x3000"},
        TypedCase{"asciiSpaceKept", kEntryForm | kAsciiSpace, L" ", L" "},
        TypedCase{"digitsStayWithoutNumerals", kEntryForm, L"12.", L"12."},
        TypedCase{"fullWidthDigitsBecomeNumerals", kEntryForm | kChineseNumerals, L"１９", L"一九"},
        TypedCase{"digitsStayFlag", kEntryForm | kChineseNumerals | kDigitsStay, L"３4", L"34"},
        TypedCase{"punctuationTable", kEntryForm, L"!$%(),-_:<>?[]{}~．", L"！￥％（），——：《》？［］｛｝～。"},
        TypedCase{"punctuationDroppedWithoutFullWidth", 0x00, L"!(,;-", L""},
        TypedCase{"pointNeedsFullWidthWithNumerals", kChineseNumerals, L".", L""},
        TypedCase{"alwaysDropped", kEntryForm | kAsciiSpace, L"\t\"#&'*+=^`＃＊＋＝", L""},
        TypedCase{"atBecomesMiddleDot", 0x00, L"@", L"·"}, TypedCase{"quotesNeedFullWidth", 0x00, L"“”—…", L""},
        TypedCase{"quotesWithFullWidth", 0x01, L"“”—…‘’", L"“”—…‘’"},
        TypedCase{"slashesWithFlag", kEntryForm, L"/\\|／｜", L"/\\|/|"},
        TypedCase{"slashesDroppedWithoutFlag", 0x01, L"/\\|／｜", L""},
        TypedCase{"lettersAndIdeographsPass", 0x00, L"Ab陈·ｚ", L"Ab陈·ｚ"},
        TypedCase{"lineFeedDropped", kEntryForm, L"\n", L""}),
    [](const auto& info) { return std::string(info.param.name); });

class PlainEditTyping : public ::testing::TestWithParam<TypedCase> {};
TEST_P(PlainEditTyping, GivesTheFilteredText) {
    EXPECT_EQ(TypePlain(GetParam().flags, GetParam().typed), GetParam().result);
}
// Some rows hold down differences from the rich rule: 〇 and Ｏ pass unchanged instead of becoming
// ○, a blank passes even under kNoBlanks, and with kPlainPunctuation < and > stay as typed instead
// of becoming 《 and 》.
INSTANTIATE_TEST_SUITE_P(Table, PlainEditTyping,
                         ::testing::Values(TypedCase{"ideographsLettersDigits", kPlainNoPunctuation,
                                                     L"陈氏Ab12ＡＢ１２㐀\xE000", L"陈氏Ab12ＡＢ１２㐀\xE000"},
                                           TypedCase{"punctuationDroppedWithoutFlag",
                                                     kPlainNoPunctuation | kCtrlEnterPressesOk, L"(,;:.?@-", L""},
                                           TypedCase{"spacesAndCirclesAlwaysPass", 0, L" ○\x3000〇Ｏ", L" ○\x3000〇Ｏ"},
                                           TypedCase{"blankFlagsDoNotApply", kNoBlanks, L" ", L" "},
                                           TypedCase{"punctuationConverted", kPlainPunctuation, L"(),:;?@\\_",
                                                     L"（），：；？·、—"},
                                           TypedCase{"punctuationUnchanged", kPlainPunctuation, L"\".<>", L"\".<>"},
                                           TypedCase{"otherAsciiDropped", kPlainPunctuation, L"!#$%&*+=[]^", L""},
                                           TypedCase{"fullWidthKept", kPlainPunctuation, L"（），：；？、。《》·—“”",
                                                     L"（），：；？、。《》·—“”"},
                                           TypedCase{"otherSymbolsDropped", kPlainPunctuation, L"{}~|‘’…※", L""},
                                           TypedCase{"enterWithMark", 0x20000090, L"\r", L"※"},
                                           TypedCase{"enterDropped", kPlainNoPunctuation, L"\r\n", L""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PasteCase {
    const char* name;
    InputFilterFlags flags;
    std::wstring pasted;
    std::wstring result;
};

class RichEditPaste : public ::testing::TestWithParam<PasteCase> {};
TEST_P(RichEditPaste, GivesTheFilteredText) {
    // The filter edits its argument and the test parameter is const, so it works on a copy.
    std::wstring text = GetParam().pasted;
    FilterPastedText(GetParam().flags, text);
    EXPECT_EQ(text, GetParam().result);
}
// Larger numbers must be replaced first: converting 1月 before 11月 would leave 1一月. Digits outside
// a month or day go one by one, so 1986 gives 一九八六. Under kEntryForm a break becomes a half-width
// semicolon and blank, although a ; in the text becomes ；, so the separator must not pass through
// the symbol rule. A lone CR, a lone LF and the pair in either order each count as one break.
INSTANTIATE_TEST_SUITE_P(
    Table, RichEditPaste,
    ::testing::Values(PasteCase{"monthDayAndBreak", kEntryForm | kChineseNumerals, L"3月12日\r\n生", L"三月十二日; 生"},
                      PasteCase{"largerNumbersFirst", kEntryForm | kChineseNumerals, L"12月31日，11月1日，10月20日",
                                L"十二月三十一日，十一月一日，十月二十日"},
                      PasteCase{"otherDigitsBecomeNumerals", kEntryForm | kChineseNumerals, L"1986年", L"一九八六年"},
                      PasteCase{"noNumeralsKeepsDates", kEntryForm, L"3月12日", L"3月12日"},
                      PasteCase{"breaksAsLineBreaks", kEntryForm | kEnterBreaks, L"甲\n乙\r丙\n\r丁",
                                L"甲\r\n乙\r\n丙\r\n丁"},
                      PasteCase{"breaksDroppedWithoutFlags", 0x01, L"甲\r\n\r\n乙", L"甲乙"},
                      PasteCase{"twoBreaksAreTwo", kEntryForm, L"甲\r\n\r\n乙", L"甲; ; 乙"},
                      PasteCase{"surrogatePairWhole", kEntryForm, L"\xD840\xDC0B#", L"\xD840\xDC0B"},
                      PasteCase{"ctrlEnterInsideTextIsABreak", kEntryForm, L"A\nB", L"A; B"},
                      PasteCase{"symbolsFiltered", kEntryForm, L"陈#公*;O", L"陈公；○"}),
    [](const auto& info) { return std::string(info.param.name); });

class PlainEditPaste : public ::testing::TestWithParam<PasteCase> {};
TEST_P(PlainEditPaste, GivesTheFilteredText) {
    std::wstring text = GetParam().pasted;
    FilterPastedEditText(GetParam().flags, text);
    EXPECT_EQ(text, GetParam().result);
}
// Without kEnterBreaks a pasted break disappears with no separator, so 1 and 2 on two lines join
// to 12. kEnterInsertsMark does not change that.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainEditPaste,
    ::testing::Values(PasteCase{"breakDroppedWithoutFlag", kPlainNoPunctuation, L"1\r\n2", L"12"},
                      PasteCase{"breakKeptWithFlag", kEnterBreaks, L"1\n\r2\n3", L"1\r\n2\r\n3"},
                      PasteCase{"markFlagDoesNotApplyToPastedBreaks", kEnterInsertsMark, L"1\r\n2", L"12"},
                      PasteCase{"punctuationFiltered", kPlainPunctuation, L"陈(氏)#", L"陈（氏）"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
