#pragma once
// The generations a genealogy offers wherever one is chosen from a list (the
// quick index's first generation, the people count): from the first
// generation for as many generations as the persons reach or the generation
// poem has characters, each with its poem character.
#include <string>
#include <string_view>
#include <vector>

class KDatabase;

struct GenerationChoice {
    int generation = 0;
    std::wstring text;  // "第 3 世(华)", or "第 3 世" past the poem or at a blank in it

    bool operator==(const GenerationChoice&) const = default;
};

// The most generations listed one by one; a person table reaching further
// lists the generations that occur (and those of the poem) instead.
inline constexpr int kMaxListedGenerations = 1000;

// The choices for a person table (quoted inside), first generation g0 and
// poem. Empty when neither the persons nor the poem reach a generation.
std::vector<GenerationChoice> GenerationChoices(KDatabase& db, const std::wstring& personTable, int firstGeneration,
                                                std::wstring_view poem);

// The text of one generation's choice.
std::wstring GenerationChoiceText(int generation, int firstGeneration, std::wstring_view poem);
