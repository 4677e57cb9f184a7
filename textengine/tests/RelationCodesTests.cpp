/*
 * Checks how relation words such as 长子 or 十五女 are found in a text and turned into codes.
 * FindRelationKeyword returns the position of the word that begins earliest and hands back its
 * index, from which RelationKeywordAt gives word and code. FatherAndRelationTerm goes the other
 * way and joins a name and a term so that the search reads both back. Fixed cases cover the
 * readings that are easy to confuse, and a run over all pairs of table words compares the search
 * with a plain scan of the table.
 */
#include "textengine/RelationCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The position counts wide characters from the start of the text; -1 means that no word is found,
// and then word and code are not compared.
struct FindCase {
    const char* name;
    const wchar_t* text;
    int position;
    const wchar_t* word;
    int code;
};
class RelationKeywordSearch : public ::testing::TestWithParam<FindCase> {};

TEST_P(RelationKeywordSearch, FindsTheEarliestWord) {
    const FindCase& c = GetParam();
    // Starts at a value that is no index, so a search that reports a position without setting the
    // index is caught by the assertion below.
    int index = -7;
    EXPECT_EQ(FindRelationKeyword(c.text, &index), c.position);
    if (c.position >= 0) {
        ASSERT_GE(index, 0);
        EXPECT_EQ(std::wstring(RelationKeywordAt(index).word), std::wstring(c.word));
        EXPECT_EQ(RelationKeywordAt(index).code, c.code);
    }
}

// Taking the earliest start is what keeps long ranks whole: in 王五二十一子 the word 二十一子 begins at 2
// and 十一子 at 3, so the result is 21 and not 11. The same rule lets a numeral at the end of a name
// join in: 王五十五子 reads 五十五子 at 1. A backslash after the name breaks that word, and 十五子 is found at
// 3. Sons are coded by rank, daughters by 100 plus rank.
INSTANTIATE_TEST_SUITE_P(
    Table, RelationKeywordSearch,
    ::testing::Values(
        FindCase{"eldestSon", L"李四长子，字子云", 2, L"长子", 1},
        FindCase{"eldestBeforeZhiZi", L"李长子之子", 1, L"长子", 1},
        FindCase{"twentyFirstNotEleventh", L"王五二十一子", 2, L"二十一子", 21},
        FindCase{"fifteenth", L"王德十五子", 2, L"十五子", 15}, FindCase{"fiftieth", L"王五五十子", 2, L"五十子", 50},
        // A numeral that ends the name joins the rank, as 王二十一子 reads 二十一子; a
        // backslash keeps the name whole.
        FindCase{"nameNumeralJoinsTheRank", L"王五十五子", 1, L"五十五子", 55},
        FindCase{"backslashKeepsTheName", L"王五\\十五子", 3, L"十五子", 15},
        FindCase{"fiftyFirstSon", L"王德五十一子", 2, L"五十一子", 51},
        FindCase{"eightyEighthSon", L"王德八十八子", 2, L"八十八子", 88},
        FindCase{"sixteenthDaughter", L"王德十六女", 2, L"十六女", 116},
        FindCase{"twentyFirstDaughterNotEleventh", L"王德二十一女", 2, L"二十一女", 121},
        FindCase{"ninetyThirdDaughter", L"王德九十三女", 2, L"九十三女", 193},
        FindCase{"youngestSon", L"王五幼子", 2, L"幼子", 99}, FindCase{"gongzi", L"李公子", 1, L"公子", 0},
        FindCase{"traditionalEldest", L"李四長子", 2, L"長子", 1},
        FindCase{"secondDaughter", L"李四次女", 2, L"次女", 102},
        FindCase{"fifteenthDaughter", L"李德十五女", 2, L"十五女", 115},
        FindCase{"numeralNameJoinsTheDaughtersRank", L"李四十五女", 1, L"四十五女", 145},
        FindCase{"sixteenthDaughterAfterANumeralName", L"李四\\十六女", 3, L"十六女", 116},
        FindCase{"adopted", L"李四养子", 2, L"养子", 98}, FindCase{"mingling", L"李四螟蛉子", 2, L"螟蛉子", 89},
        FindCase{"heirGreatGrandson", L"李四嗣曾孙", 2, L"嗣曾孙", 5000},
        FindCase{"twoLineHeirBeatsShorterLaterEntry", L"李四两祧嗣子", 2, L"两祧嗣子", 2002},
        FindCase{"nineLineHeir", L"李四九祧嗣子", 2, L"九祧嗣子", 2009},
        FindCase{"jiantiao", L"李四兼祧子", 2, L"兼祧子", 2001}, FindCase{"none", L"王五，生于乾隆", -1, L"", 0},
        FindCase{"empty", L"", -1, L"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelationKeywordTable, HoldsTwoHundredEighteenDistinctWordsWithValidCodes) {
    std::set<std::wstring> words;
    for (int i = 0; i < kRelationKeywordCount; ++i) {
        const RelationKeyword& k = RelationKeywordAt(i);
        ASSERT_NE(k.word, nullptr);
        words.insert(k.word);
        const int c = k.code;
        EXPECT_TRUE((c >= 0 && c <= 199) || c == 1000 || (c >= 2000 && c <= 2009) || c == 3000 || c == 4000 ||
                    c == 5000)
            << i;
    }
    // The words are distinct but the codes are not: 长子 and 長子 both give 1. Together with the throw
    // at 218, the first index past the end, the size of the set shows that the table has no
    // repeated word. A change to the table has to change both numbers.
    EXPECT_EQ(words.size(), 218u);
    EXPECT_THROW(RelationKeywordAt(218), std::out_of_range);
    // Ordinal sons run to eighty-eight, daughters to ninety-three: each word
    // alone reads as its own rank.
    for (int n = 3; n <= 88; ++n) {
        int index = -1;
        const std::wstring word = OrdinalNumeral(n) + L"子";
        ASSERT_EQ(FindRelationKeyword(word.c_str(), &index), 0) << n;
        EXPECT_EQ(RelationKeywordAt(index).word, word) << n;
        EXPECT_EQ(RelationKeywordAt(index).code, n);
    }
    for (int n = 3; n <= 93; ++n) {
        int index = -1;
        const std::wstring word = OrdinalNumeral(n) + L"女";
        ASSERT_EQ(FindRelationKeyword(word.c_str(), &index), 0) << n;
        EXPECT_EQ(RelationKeywordAt(index).word, word) << n;
        EXPECT_EQ(RelationKeywordAt(index).code, 100 + n);
    }
}

// The father's name and a relation term joined so that both read back: a
// backslash only where the term would begin inside the name.
TEST(FatherAndRelationTerm, ReadsBackAsTheSameNameAndCode) {
    // 王五 and 十一子 joined directly would read as 王 and 五十一子, code 51, so a backslash goes between
    // them. 王德 needs none, since 德 begins no rank, and 王 with 五十一子 needs none because the term
    // already starts where the search finds it.
    const struct {
        const wchar_t* father;
        const wchar_t* term;
        const wchar_t* joined;
    } cases[] = {
        {L"王德", L"十一子", L"王德十一子"},
        {L"王五", L"十一子", L"王五\\十一子"},
        {L"王", L"五十一子", L"王五十一子"},
        {L"李四", L"十子", L"李四\\十子"},
        {L"李四", L"次女", L"李四次女"},
        {L"李四", L"十六女", L"李四\\十六女"},
        {L"王德", L"二○○子", L"王德二○○子"},  // no relation word: nothing to keep apart
        {L"王德", L"", L"王德"},
    };
    for (const auto& c : cases) {
        const std::wstring joined = FatherAndRelationTerm(c.father, c.term);
        EXPECT_EQ(joined, c.joined) << joined;
        // An empty term and 二○○子 contain no relation word, so there is nothing to read back; for
        // them only the joined text is compared.
        if (!*c.term || std::wstring(c.term) == L"二○○子") continue;
        int index = -1;
        const int at = FindRelationKeyword(joined.c_str(), &index);
        // The name is what stands before the word. The guard keeps a result of -1 from becoming
        // the largest size, which would take the whole text as the name. The separating backslash
        // is then dropped: 王五\十一子 is found at 3 and gives back 王五.
        std::wstring father = joined.substr(0, at > 0 ? at : 0);
        if (!father.empty() && father.back() == L'\\') father.pop_back();
        EXPECT_EQ(father, c.father) << joined;
        EXPECT_EQ(std::wstring(RelationKeywordAt(index).word), c.term) << joined;
    }
}

TEST(RelationKeywordSearch, EveryPairOfWordsFindsTheEarliestAndThereTheFirstInTheTable) {
    // Two words of the table behind a name, the second also overlapping the
    // end of the first: the result is the earliest position at which any word
    // begins, and of the words that begin there the one first in the table.
    int checked = 0;
    for (int a = 0; a < kRelationKeywordCount; ++a) {
        for (int b = 0; b < kRelationKeywordCount; ++b) {
            const std::wstring first = RelationKeywordAt(a).word, second = RelationKeywordAt(b).word;
            // The second text puts only the first character of one word before the other. With
            // 二十一子 and 十一子 it is 王二十一子, where the expected word starts at 1 although the one
            // appended starts at 2.
            for (const std::wstring& text : {L"王五" + first + L"，" + second, L"王" + first.substr(0, 1) + second}) {
                int expectedPosition = -1, expectedIndex = -1;
                for (int i = 0; i < kRelationKeywordCount; ++i) {
                    const size_t at = text.find(RelationKeywordAt(i).word);
                    // The comparison is strict, so of several words starting at the same place the
                    // one with the lowest index stays. The order of the table is thus part of the
                    // result: where one word begins another, the longer has to come first to be
                    // found.
                    if (at != std::wstring::npos && (expectedPosition < 0 || static_cast<int>(at) < expectedPosition)) {
                        expectedPosition = static_cast<int>(at);
                        expectedIndex = i;
                    }
                }
                int index = -1;
                ASSERT_EQ(FindRelationKeyword(text.c_str(), &index), expectedPosition) << a << " " << b;
                ASSERT_EQ(index, expectedIndex) << a << " " << b;
                checked += expectedPosition >= 0;
            }
        }
    }
    // Shows that the loops really ran: each pair gives two texts, and each text contains at least
    // the second word, so the count reaches twice the square of the table size.
    EXPECT_GT(checked, kRelationKeywordCount * kRelationKeywordCount);
}

TEST(RelationKeywordSearchNull, NullTextFindsNothing) {
    // A null text gives the same answer as an empty one, so callers need not test for it first.
    int index = 0;
    EXPECT_EQ(FindRelationKeyword(nullptr, &index), -1);
}

}  // namespace
