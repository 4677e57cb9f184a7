#pragma once
// The single-character conversions between simplified and traditional Chinese,
// generated at build time from OpenCC's dictionaries. Both tables are sorted by
// their first unit.
#include <cstdint>

namespace kinloom::detail {

struct ChineseScriptPair {
    std::uint16_t from;
    std::uint16_t to;
};

extern const ChineseScriptPair kSimplifiedToTraditional[];
extern const int kSimplifiedToTraditionalCount;
extern const ChineseScriptPair kTraditionalToSimplified[];
extern const int kTraditionalToSimplifiedCount;

// The unit the table maps the unit to, or the unit itself.
wchar_t MapChineseUnit(wchar_t unit, bool toTraditional);

}  // namespace kinloom::detail
