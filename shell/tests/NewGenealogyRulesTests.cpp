/*
 * Checks the rules behind the entries for a new genealogy, without a window or a database. A table
 * of names runs through CheckGenealogyName, and the result codes are then matched to their
 * messages. The other tests feed short strings to the surname, poem and trimming functions, and
 * walk the style table by index. The cases do not depend on each other and share no state.
 */
#include "shell/NewGenealogyRules.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    // Becomes the last part of the test's name, so it may hold only ASCII letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    const wchar_t* text;
    GenealogyNameCheck check;
};
class GenealogyNames : public ::testing::TestWithParam<NameCase> {};
TEST_P(GenealogyNames, AreOneFileNameComponent) { EXPECT_EQ(CheckGenealogyName(GetParam().text), GetParam().check); }
// Lengths of 2 and 10 pass, 1 and 11 fail. The rows expecting NotAFileName are all 2 to 10
// characters long, so length cannot be what refuses them. Device names count in lower case and
// with an extension (con, NUL.txt), while CONSOLE merely begins like one and COM0 is outside the
// numbered devices 1 to 9. A colon would name a stream of a file on NTFS.
INSTANTIATE_TEST_SUITE_P(
    Table, GenealogyNames,
    ::testing::Values(NameCase{"chinese", L"陈氏宗谱", GenealogyNameCheck::Ok},
                      NameCase{"twoCharacters", L"陈氏", GenealogyNameCheck::Ok},
                      NameCase{"tenCharacters", L"一二三四五六七八九十", GenealogyNameCheck::Ok},
                      NameCase{"innerDotAndBlank", L"陈氏 宗谱.二", GenealogyNameCheck::Ok},
                      NameCase{"deviceLookalike", L"CONSOLE", GenealogyNameCheck::Ok},
                      NameCase{"comZero", L"COM0", GenealogyNameCheck::Ok},
                      NameCase{"oneCharacter", L"陈", GenealogyNameCheck::BadLength},
                      NameCase{"elevenCharacters", L"一二三四五六七八九十一", GenealogyNameCheck::BadLength},
                      NameCase{"backslash", L"陈氏\\宗谱", GenealogyNameCheck::NotAFileName},
                      NameCase{"slash", L"..\\..\\x", GenealogyNameCheck::NotAFileName},
                      NameCase{"forwardSlash", L"陈/谱", GenealogyNameCheck::NotAFileName},
                      NameCase{"colonStream", L"陈氏:谱", GenealogyNameCheck::NotAFileName},
                      NameCase{"wildcards", L"陈*?", GenealogyNameCheck::NotAFileName},
                      NameCase{"quoteAndAngles", L"陈\"<>", GenealogyNameCheck::NotAFileName},
                      NameCase{"bar", L"陈|谱", GenealogyNameCheck::NotAFileName},
                      NameCase{"controlCharacter", L"陈\t谱", GenealogyNameCheck::NotAFileName},
                      NameCase{"leadingDot", L".陈氏", GenealogyNameCheck::NotAFileName},
                      NameCase{"trailingDot", L"陈氏.", GenealogyNameCheck::NotAFileName},
                      NameCase{"leadingBlank", L" 陈氏", GenealogyNameCheck::NotAFileName},
                      NameCase{"trailingIdeographicBlank", L"陈氏\x3000", GenealogyNameCheck::NotAFileName},
                      NameCase{"device", L"con", GenealogyNameCheck::NotAFileName},
                      NameCase{"deviceWithExtension", L"NUL.txt", GenealogyNameCheck::NotAFileName},
                      NameCase{"numberedDevice", L"lpt9", GenealogyNameCheck::NotAFileName},
                      NameCase{"consoleInput", L"CONIN$", GenealogyNameCheck::NotAFileName}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenealogyNames, FailedChecksHaveTheirMessages) {
    EXPECT_STREQ(GenealogyNameMessage(GenealogyNameCheck::BadLength), L"请输入宗谱名称(2 - 10个汉字)！");
    // Only a non-empty message is required here, so its wording can change without touching the
    // test. The wstring makes this a comparison of text, not of pointers.
    EXPECT_NE(std::wstring(GenealogyNameMessage(GenealogyNameCheck::NotAFileName)), L"");
    EXPECT_STREQ(GenealogyNameMessage(GenealogyNameCheck::Ok), L"");
}

// Exactly one character is taken, the one before the first 氏: 欧阳氏族谱 gives 阳, and 王氏李氏 gives 王. The
// result is empty when there is no 氏 or when nothing stands before it.
TEST(NewGenealogyRules, SurnameComesFromTheCharacterBeforeShi) {
    EXPECT_EQ(SurnameFromGenealogyName(L"陈氏宗谱"), L"陈");
    EXPECT_EQ(SurnameFromGenealogyName(L"欧阳氏族谱"), L"阳");
    EXPECT_EQ(SurnameFromGenealogyName(L"李家谱"), L"");
    EXPECT_EQ(SurnameFromGenealogyName(L"氏族谱"), L"");
    EXPECT_EQ(SurnameFromGenealogyName(L"王氏李氏"), L"王");
}

TEST(NewGenealogyRules, PoemIsAlignedToTheFounder) {
    std::wstring poem = L"文章华国";
    // The poem starts at generation 5 and the founder is generation 3, so 5 - 3 = 2 ideographic
    // blanks stand in for generations 3 and 4.
    EXPECT_TRUE(AlignPoemToFounder(poem, 5, 3));
    EXPECT_EQ(poem, L"\x3000\x3000文章华国");
    poem = L"文章华国";
    // A poem that starts before the founder, 2 against 3, is refused and left as it was, not cut.
    EXPECT_FALSE(AlignPoemToFounder(poem, 2, 3));
    EXPECT_EQ(poem, L"文章华国");
    EXPECT_TRUE(AlignPoemToFounder(poem, 3, 3));
    EXPECT_TRUE(AlignPoemToFounder(poem, 0, 3));  // first generation not given
    EXPECT_EQ(poem, L"文章华国");
    std::wstring empty;
    EXPECT_TRUE(AlignPoemToFounder(empty, 1, 3));  // an empty poem is never refused
    EXPECT_EQ(empty, L"");
}

TEST(NewGenealogyRules, IdeographicSpacesTrimmedAtBothEnds) {
    // Blanks inside the text stay. A \x escape takes in every hex digit that follows, so a digit
    // or a letter from a to f must not come directly after \x3000 in these literals.
    EXPECT_EQ(TrimIdeographicSpaces(L"\x3000\x3000陈氏\x3000世系\x3000"), L"陈氏\x3000世系");
    EXPECT_EQ(TrimIdeographicSpaces(L"\x3000\x3000"), L"");
    // ASCII blanks are not trimmed, only U+3000.
    EXPECT_EQ(TrimIdeographicSpaces(L" 陈 "), L" 陈 ");
}

TEST(NewGenealogyRules, StyleTableOffersTheRightCombos) {
    int withUnlimited = 0;
    for (int i = 0; i < kWizardStyleCount; ++i) {
        const WizardStyle& s = GetWizardStyle(i);
        EXPECT_EQ(s.offersGenerationsPerLineage, s.code != 4) << i;
        withUnlimited += s.offersUnlimited;
        EXPECT_EQ(s.offersUnlimited, s.code == 9 || s.code == 10) << i;
    }
    // The loop alone would still pass if code 9 or 10 were missing from the table; the count
    // catches that.
    EXPECT_EQ(withUnlimited, 2);
    EXPECT_STREQ(GetWizardStyle(1).name, L"欧式后转式");
    // Index and code are different numbers: index 1 holds code 2.
    EXPECT_EQ(GetWizardStyle(1).code, 2);
    EXPECT_STREQ(WizardHelpAnchor(7), L"#szpuwen");
    EXPECT_STREQ(WizardHelpAnchor(0), L"");
}

}  // namespace
