#pragma once
// Kinship terms of relation codes (长子, 次女, 兼祧嗣子 ...), the generation
// step of a code, and the test whether a person is to be treated as deceased.
// Both read only the options they are given.
#include <string>

class LayoutSettings;

struct KinshipTermOptions {
    bool ziForZhiZi = false;     // layout +1672: 子 / 女 instead of 之子 / 之女
    bool daughterZhiZi = false;  // layout +1931: every daughter is 之子
    static KinshipTermOptions From(const LayoutSettings& settings);
};

// The term of the code, at most ten characters: every numbered term is
// written as the relation keyword table reads it (二十一子, never 廿一子).
std::wstring RelationTerm(int relationCode, const KinshipTermOptions& options);
// Writes the term into out (room for eleven characters).
void FormatRelationTerm(int relationCode, wchar_t* out, const KinshipTermOptions& options);

// How many generations the person stands below the record named as father:
// 2 for grandson heirs (91, 92, 3000, 4000-4099), 3 for 5000, else 1.
int RelationGenerationStep(int relationCode);

// Whether a person of that generation, sb_text and sb_hui is to be treated as
// deceased: 0 no sign, else the reason 1-5 (1 above the oldest living
// generation, 2 a 讳 name, 3 a couple's death or burial phrase, 4 a death word
// in the person's own part, 5 born more than 150 years before currentYear).
// oldestLivingGeneration is layout +1688 (0 = not set).
int DetectDeceased(int generation, const wchar_t* text, const wchar_t* nameGroups, int oldestLivingGeneration,
                   int currentYear);
