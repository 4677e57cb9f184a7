/*
 * Reads parts out of a packed lineage name, leaving the input untouched and returning new strings.
 * Part cuts out the text of one delimiter pair, while the plain name is what remains after all
 * pairs are removed. The fall-backs form a chain: the chart margin and chart TOC titles use the
 * chart name, which in turn uses the plain name.
 */
#include "lineage/LineageNameText.h"

#include <algorithm>

namespace {

using Delimiters = LineageNameDelimiters;
using namespace lineagename;

// Every delimited part must be listed here; the text of a missing one would stay in the plain
// name.
constexpr Delimiters kAllParts[] = {kChartName, kMarginTitle, kTopBarTitle, kTocTitle,        kChartTocTitle,
                                    kResidence, kPrefix,      kSuffix,      kChartMarginTitle};

bool IsOpening(wchar_t c) {
    return std::any_of(std::begin(kAllParts), std::end(kAllParts), [c](Delimiters d) { return d.open == c; });
}
bool IsClosing(wchar_t c) {
    return std::any_of(std::begin(kAllParts), std::end(kAllParts), [c](Delimiters d) { return d.close == c; });
}

// In "A[B]C" the margin title opens at 1 and closes at 3, giving "B". An unclosed part reads as
// empty.
std::wstring Part(std::wstring_view text, Delimiters d) {
    size_t open = text.find(d.open);
    if (open == std::wstring_view::npos) return {};
    size_t close = text.find(d.close, open + 1);
    if (close == std::wstring_view::npos) return {};
    return std::wstring(text.substr(open + 1, close - open - 1));
}

std::wstring WithoutStars(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'*'), text.end());
    return text;
}

}  // namespace

std::wstring GetLineagePlainName(std::wstring_view text) {
    std::wstring name(text);
    for (;;) {
        auto open = std::find_if(name.begin(), name.end(), IsOpening);
        if (open == name.end()) break;
        // "A[B]C{D}E" shrinks to "AC{D}E", then "ACE". An opening character with no closing one
        // after it ends the loop and stays in the name.
        auto close = std::find_if(open + 1, name.end(), IsClosing);
        if (close == name.end()) break;
        name.erase(open, close + 1);
    }
    return name;
}

std::wstring GetLineageTopTitle(std::wstring_view text) { return Part(text, kTopBarTitle); }
std::wstring GetLineageResidence(std::wstring_view text) { return Part(text, kResidence); }
std::wstring GetLineagePrefix(std::wstring_view text) { return Part(text, kPrefix); }
std::wstring GetLineageSuffix(std::wstring_view text) { return Part(text, kSuffix); }

std::wstring GetLineageMarginTitle(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kMarginTitle);
    // A present but empty "[]" falls back just like a missing part.
    return part.empty() && fallBack ? GetLineagePlainName(text) : part;
}

std::wstring GetLineageTocTitle(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kTocTitle);
    return part.empty() && fallBack ? GetLineagePlainName(text) : part;
}

std::wstring GetLineageChartName(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kChartName);
    return part.empty() && fallBack ? GetLineagePlainName(text) : part;
}

std::wstring GetLineageChartMarginTitle(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kChartMarginTitle);
    // Stars go only from the fallen-back name: chart name "A*B" gives "AB", while an own chart
    // margin title keeps its stars.
    return part.empty() && fallBack ? WithoutStars(GetLineageChartName(text, true)) : part;
}

std::wstring GetLineageChartTocTitle(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kChartTocTitle);
    return part.empty() && fallBack ? WithoutStars(GetLineageChartName(text, true)) : part;
}
