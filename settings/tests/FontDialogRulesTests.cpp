// What the font settings dialog reads from its fields and makes of a word:
// the width and typed-size rules, the word rebuilt around the bits it does not
// edit, and the face it selects for a stored one.
#include "settings/FontSettingsDialog.h"

#include <gtest/gtest.h>

using namespace fontdialog;

TEST(FontDialogRules, WidthIsTheLeadingNumberFrom10To500) {
    EXPECT_EQ(ParseWidthPercent(L"90%"), 90u);
    EXPECT_EQ(ParseWidthPercent(L"500"), 500u);
    EXPECT_EQ(ParseWidthPercent(L"10%"), 10u);
    EXPECT_EQ(ParseWidthPercent(L"5%"), std::nullopt);
    EXPECT_EQ(ParseWidthPercent(L"600"), std::nullopt);
    EXPECT_EQ(ParseWidthPercent(L"abc"), std::nullopt);
    EXPECT_EQ(ParseWidthPercent(L""), std::nullopt);
    EXPECT_EQ(ParseWidthPercent(L"99999999999%"), std::nullopt);
}

TEST(FontDialogRules, TypedSizeIsAWholeNumberFrom10To500) {
    EXPECT_EQ(ParseTypedSize(L"500"), 500u);
    EXPECT_EQ(ParseTypedSize(L" 10 "), 10u);
    EXPECT_EQ(ParseTypedSize(L"9"), std::nullopt);
    EXPECT_EQ(ParseTypedSize(L"-20"), std::nullopt);
    EXPECT_EQ(ParseTypedSize(L"501"), std::nullopt);
    EXPECT_EQ(ParseTypedSize(L"12号"), std::nullopt);
}

TEST(FontDialogRules, EditKeepsTheBitsTheDialogCannotShow) {
    const std::uint32_t stored =
        fontword::WithExplicitSize(fontword::Make(3, 150, fontword::kBold | fontword::kStrikeOut), 200) | (1u << 30);
    // A size code chosen: the explicit size goes, strike-out and the high bit stay.
    std::uint32_t word = EditWord(stored, 8, 0, 90, false, true, false);
    EXPECT_EQ(fontword::SizeCode(word), 8u);
    EXPECT_EQ(fontword::ExplicitSize(word), 0u);
    EXPECT_EQ(fontword::WidthPercent(word), 90u);
    EXPECT_FALSE(word & fontword::kBold);
    EXPECT_TRUE(word & fontword::kItalic);
    EXPECT_TRUE(word & fontword::kStrikeOut);
    EXPECT_TRUE(word & (1u << 30));
    // A typed size: stored as the explicit size with size code 0.
    word = EditWord(stored, -1, 500, 100, true, false, true);
    EXPECT_EQ(fontword::ExplicitSize(word), 500u);
    EXPECT_EQ(fontword::SizeCode(word), 0u);
    EXPECT_EQ(fontword::SizeInTenths(word), 500u);
    EXPECT_TRUE(word & fontword::kUnderline);
    EXPECT_TRUE(word & fontword::kStrikeOut);
}

TEST(FontDialogRules, AnExactFaceWinsOverAPrefix) {
    const std::vector<std::wstring> faces = {L"宋体-方正超大字符集", L"宋体", L"AR PL UMing CN", L"AR PL UMing TW"};
    EXPECT_EQ(FindFace(faces, L"宋体"), 1);
    EXPECT_EQ(FindFace(faces, L"ar pl uming tw"), 3);
    EXPECT_EQ(FindFace(faces, L"AR PL"), 2);
    EXPECT_EQ(FindFace(faces, L"楷体"), -1);
    EXPECT_EQ(FindFace(faces, L""), -1);
}
