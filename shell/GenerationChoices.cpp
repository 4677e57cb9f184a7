/*
 * Builds the list of generations to choose from, with a label for each. The poem is split into
 * characters, its length is weighed against the highest generation in the person table, and the
 * resulting numbers are turned into texts by the same function that labels a single generation.
 */
#include "shell/GenerationChoices.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"

#include <algorithm>

namespace {

// The poem by character: a surrogate pair is one character.
std::vector<std::wstring_view> PoemCharacters(std::wstring_view poem) {
    // The views point into the caller's poem, which must outlive them. An unpaired surrogate
    // counts as a character of its own.
    std::vector<std::wstring_view> characters;
    for (std::size_t i = 0; i < poem.size();) {
        const bool pair = poem[i] >= 0xD800 && poem[i] <= 0xDBFF && i + 1 < poem.size() && poem[i + 1] >= 0xDC00 &&
                          poem[i + 1] <= 0xDFFF;
        characters.push_back(poem.substr(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    return characters;
}

}  // namespace

std::wstring GenerationChoiceText(int generation, int firstGeneration, std::wstring_view poem) {
    std::wstring text = L"第 " + std::to_wstring(generation) + L" 世";
    const std::vector<std::wstring_view> characters = PoemCharacters(poem);
    // Index into the poem: generation 3 with first generation 1 gives 2, the third character. A
    // generation before the first gives a negative index and no character.
    const int at = generation - firstGeneration;
    if (at >= 0 && at < int(characters.size()) && characters[std::size_t(at)] != L"\u3000") {
        text += L"(";
        text += characters[std::size_t(at)];
        text += L")";
    }
    return text;
}

std::vector<GenerationChoice> GenerationChoices(KDatabase& db, const std::wstring& personTable, int g0,
                                                std::wstring_view poem) {
    const std::wstring table = KDatabase::QuoteIdentifier(personTable.c_str());
    const int highest = db.QueryIntF(L"SELECT MAX(sb_shi) FROM %s", table.c_str());
    const int poemLength = int(PoemCharacters(poem).size());
    // Persons up to generation 12 with g0 3 reach 10 generations; a poem of 20 characters extends
    // that to 20. The wider type keeps the subtraction from overflowing.
    const long long reach = std::max<long long>(static_cast<long long>(highest) - g0 + 1, poemLength);
    std::vector<int> generations;
    if (reach <= 0) return {};
    if (reach <= kMaxListedGenerations) {
        for (int i = 0; i < int(reach); ++i) generations.push_back(g0 + i);
    } else {
        // A table reaching absurdly far (a typing slip of 60000) lists what
        // occurs rather than tens of thousands of empty generations.
        for (int i = 0; i < std::min(poemLength, kMaxListedGenerations); ++i) generations.push_back(g0 + i);
        KRecordset rows(&db);
        const std::wstring sql = L"SELECT DISTINCT sb_shi FROM " + table + L" WHERE sb_shi>=" + std::to_wstring(g0) +
                                 L" ORDER BY sb_shi LIMIT " + std::to_wstring(kMaxListedGenerations);
        if (rows.Open(sql.c_str()))
            for (; !rows.IsEOF(); rows.MoveNext()) generations.push_back(rows.GetInt(0, 0));
        // Poem generations and occurring ones overlap and were appended one after the other;
        // unique removes only neighbouring duplicates, so sorting must come first.
        std::sort(generations.begin(), generations.end());
        generations.erase(std::unique(generations.begin(), generations.end()), generations.end());
    }
    std::vector<GenerationChoice> choices;
    choices.reserve(generations.size());
    for (int g : generations) choices.push_back({g, GenerationChoiceText(g, g0, poem)});
    return choices;
}
