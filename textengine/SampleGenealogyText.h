#pragma once
// Realistic genealogy texts made from a seed, for stress runs and benchmarks:
// names, father and relation, name fields, dates, spouses, child clauses and
// heir sentences in the phrasing clan genealogies use.
#include <cstdint>
#include <string>

class SampleGenealogyText {
public:
    explicit SampleGenealogyText(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    // One well-formed text that the parser accepts.
    std::wstring Next();
    // A text damaged by random edits of the characters the grammar cares about.
    std::wstring Mutate(const std::wstring& text);
    // Random characters of the grammar's alphabet.
    std::wstring Noise();
    std::uint32_t Random(std::uint32_t below);

private:
    std::wstring Name(int length);
    std::uint32_t m_state;
};
