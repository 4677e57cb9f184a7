/*
 * Checks how relation codes become kinship words and how those words are read back, then the
 * generation distance of a code and the signs by which a person counts as deceased.
 * FormatRelationTerm writes the word that FindRelationKeyword must later find in a composed head,
 * so a change to one side has to be matched on the other. The remaining tests are tables of inputs
 * with the expected number.
 */
#include "framework/KString.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/KinshipTerms.h"
#include "textengine/RelationCodes.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// Covers the edges between the code ranges: 88 is still a counted son and 89 the first special
// word. Codes -1, 20000 and 20001 give an empty term, and 500 is spelled digit by digit.
TEST(FormatRelationTerm, TermsOfTheCodeTable) {
    const struct {
        int code;
        const wchar_t* term;
    } cases[] = {
        {-1, L""},           {0, L"之子"},      {1, L"长子"},        {2, L"次子"},        {3, L"三子"},
        {10, L"十子"},       {11, L"十一子"},   {20, L"二十子"},     {21, L"二十一子"},   {29, L"二十九子"},
        {30, L"三十子"},     {88, L"八十八子"}, {89, L"螟蛉子"},     {90, L"义子"},       {91, L"祧孙"},
        {92, L"嗣孙"},       {93, L"赘子"},     {94, L"爱子"},       {95, L"继子"},       {96, L"祧子"},
        {97, L"嗣子"},       {98, L"养子"},     {99, L"幼子"},       {100, L"之女"},      {101, L"长女"},
        {102, L"次女"},      {105, L"五女"},    {121, L"二十一女"},  {193, L"九十三女"},  {194, L"爱女"},
        {195, L"继女"},      {196, L"祧女"},    {197, L"嗣女"},      {198, L"养女"},      {199, L"幼女"},
        {1000, L"嗣子"},     {2000, L"祧子"},   {2001, L"兼祧嗣子"}, {2002, L"两祧嗣子"}, {2006, L"六祧嗣子"},
        {2009, L"九祧嗣子"}, {2010, L"祧子"},   {2099, L"祧子"},     {3000, L"嗣孙"},     {4000, L"承祧孙"},
        {5000, L"嗣曾孙"},   {20000, L""},      {20001, L""},        {500, L"五○○子"},
    };
    for (const auto& c : cases) {
        wchar_t out[11];
        // Filled with a visible character so that a missing terminator, or an empty term that was
        // never written, fails the comparison.
        std::wmemset(out, L'?', 11);
        FormatRelationTerm(c.code, out, KinshipTermOptions{});
        EXPECT_STREQ(out, c.term) << c.code;
    }
}

TEST(FormatRelationTerm, LayoutOptions) {
    KinshipTermOptions zi;
    zi.ziForZhiZi = true;
    EXPECT_EQ(RelationTerm(0, zi), L"子");
    EXPECT_EQ(RelationTerm(100, zi), L"女");
    EXPECT_EQ(RelationTerm(1, zi), L"长子");
    KinshipTermOptions daughters;
    daughters.daughterZhiZi = true;
    // The option turns the whole range of daughters, 100 to 199, into 之子, including numbered and
    // special ones. Code 200 lies outside and keeps its digits.
    for (int code : {100, 101, 105, 150, 194, 199}) EXPECT_EQ(RelationTerm(code, daughters), L"之子") << code;
    EXPECT_EQ(RelationTerm(1, daughters), L"长子");
    EXPECT_EQ(RelationTerm(200, daughters), L"二○○子");
}

// A composed head 某某 + term must parse back to the code it was written for:
// every code the composer writes a relation word for, sons 0-99, daughters
// 100-199 and the heirs.
TEST(FormatRelationTerm, EveryTermTheComposerWritesParsesBackToItsCode) {
    int checked = 0;
    for (int code = 0; code <= 5000; ++code) {
        if (code >= 200 && code < 1000) continue;  // no relation: the number alone, never parsed
        const std::wstring term = RelationTerm(code, KinshipTermOptions{});
        if (term.empty()) continue;
        if (code > 5000 || (code > 1000 && code < 2000) || (code > 2099 && code < 3000) ||
            (code > 3000 && code < 4000) || (code > 4000 && code < 5000))
            continue;  // codes no record carries
        int index = -1;
        const std::wstring head = L"王德" + term;
        // The head before the term has two characters, so a match at any other position means that
        // part of the term was missed or that 王德 was drawn into it.
        ASSERT_EQ(FindRelationKeyword(head.c_str(), &index), 2) << code;
        const RelationKeyword& found = RelationKeywordAt(index);
        EXPECT_EQ(found.word, term) << code;
        // Listed heirs (91, 92, 96, 97) and the later 祧 codes share their words
        // with the heir codes of heir sentences; every other code is its own.
        const bool shared = code == 91 || code == 92 || code == 96 || code == 97 || (code >= 2010 && code <= 2099);
        // For shared words only the word is compared. Codes 96, 2000 and 2010 all write 祧子, which
        // must read back as 2000, the one of them not exempted here.
        if (!shared) {
            EXPECT_EQ(found.code, code) << code;
        }
        ++checked;
    }
    // 之子 ... 八十八子, the specials, 之女 ... 九十三女, the heirs.
    EXPECT_EQ(checked, 100 + 100 + 1 + 100 + 1 + 1 + 1);
}

// Grandson heirs step down two generations and great-grandson heirs three; the other codes here
// give 1. The 4000 range ends at 4099, so 4100 is back at 1.
TEST(RelationGenerationStep, GrandsonAndGreatGrandsonHeirs) {
    const struct {
        int code, step;
    } cases[] = {{0, 1},    {1, 1},    {90, 1},   {91, 2},   {92, 2},   {93, 1},   {101, 1},  {1000, 1},
                 {2005, 1}, {3000, 2}, {4000, 2}, {4099, 2}, {4100, 1}, {5000, 3}, {20000, 1}};
    for (const auto& c : cases) EXPECT_EQ(RelationGenerationStep(c.code), c.step) << c.code;
}

TEST(DetectDeceased, ReasonsInOrder) {
    // The literals are split because a hex escape takes in every hex digit that follows: \x01
    // directly before d or e would become one different character.
    const std::wstring hui = std::wstring(
        L"\x01"
        L"d讳\x02"
        L"d\x01"
        L"e德明\x02"
        L"e");
    const std::wstring guanhui = std::wstring(
        L"\x01"
        L"d官讳\x02"
        L"d\x01"
        L"e德明\x02"
        L"e");
    const struct {
        int generation;
        const wchar_t* text;
        const wchar_t* groups;
        int oldest;
        int year;
        // 1 is a generation above the oldest living one, 2 a 讳 group, 3 a joint burial, 4 the
        // person's own death or burial words, 5 a birth more than 150 years back. The first row
        // gives 1 although the birth is recent, and generation 10 against an oldest of 10 gives 0.
        // 官讳 does not count as 讳. Death and birth words after 娶 belong to the wife and give 0.
        int reason;
    } cases[] = {
        {3, L"生于一九九〇年", nullptr, 10, 2001, 1},
        {10, L"字子明", nullptr, 10, 2001, 0},
        {12, L"字子明", hui.c_str(), 10, 2001, 2},
        {12, L"字子明", guanhui.c_str(), 0, 2001, 0},
        {5, L"公妣合葬于后山", nullptr, 0, 2001, 3},
        {5, L"与妻合墓", nullptr, 0, 2001, 3},
        {5, L"夫妇葬村后", nullptr, 0, 2001, 3},
        {5, L"合夫墓", nullptr, 0, 2001, 3},
        {5, L"卒于民国三十年", nullptr, 0, 2001, 4},
        {5, L"早逝", nullptr, 0, 2001, 4},
        {5, L"娶李氏，卒于民国三十年", nullptr, 0, 2001, 0},
        {5, L"娶李氏，葬后山", nullptr, 0, 2001, 0},
        {5, L"殇", nullptr, 0, 2001, 4},
        {5, L"生于道光三十年", nullptr, 0, 2001, 5},        // 1850: 151 years
        {5, L"生于咸丰元年", nullptr, 0, 2001, 0},          // 1851: 150 years
        {5, L"娶李氏生于道光三十年", nullptr, 0, 2001, 0},  // the wife's birth
        {5, L"", nullptr, 0, 2001, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectDeceased(c.generation, c.text, c.groups, c.oldest, c.year), c.reason) << c.text;
    // Null text is accepted and gives the same answer as empty text.
    EXPECT_EQ(DetectDeceased(5, nullptr, nullptr, 0, 2001), 0);
}

}  // namespace
