/*
 * Converts one UTF-16 unit by binary search in the table for the asked direction.
 */
#include "framework/detail/ChineseScriptTable.h"

#include <algorithm>

namespace kinloom::detail {

wchar_t MapChineseUnit(wchar_t unit, bool toTraditional) {
    const ChineseScriptPair* table = toTraditional ? kSimplifiedToTraditional : kTraditionalToSimplified;
    const int count = toTraditional ? kSimplifiedToTraditionalCount : kTraditionalToSimplifiedCount;
    const std::uint16_t key = static_cast<std::uint16_t>(unit);
    const ChineseScriptPair* end = table + count;
    const ChineseScriptPair* found =
        std::lower_bound(table, end, key, [](const ChineseScriptPair& pair, std::uint16_t k) { return pair.from < k; });
    // lower_bound may stop at the end or at a greater unit; in both cases the unit comes back
    // unchanged.
    return found != end && found->from == key ? static_cast<wchar_t>(found->to) : unit;
}

}  // namespace kinloom::detail
