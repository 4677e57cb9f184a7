#include "lineage/LineageNameText.h"

#include <algorithm>

namespace {

struct Delimiters {
    wchar_t open;
    wchar_t close;
};

// Parts 2 to 10, in their order in the text.
constexpr Delimiters kChartName{0x0005, 0x0006};
constexpr Delimiters kMarginTitle{L'[', L']'};
constexpr Delimiters kTopBarTitle{L'{', L'}'};
constexpr Delimiters kTocTitle{L'<', L'>'};
constexpr Delimiters kChartTocTitle{0x0007, 0x0008};
constexpr Delimiters kResidence{0x2018, 0x2019};
constexpr Delimiters kPrefix{0x0001, 0x0002};
constexpr Delimiters kSuffix{0x0003, 0x0004};
constexpr Delimiters kChartMarginTitle{0x0009, 0x000A};

constexpr Delimiters kAllParts[] = {kChartName, kMarginTitle, kTopBarTitle, kTocTitle,        kChartTocTitle,
                                    kResidence, kPrefix,      kSuffix,      kChartMarginTitle};

bool IsOpening(wchar_t c) {
    return std::any_of(std::begin(kAllParts), std::end(kAllParts), [c](Delimiters d) { return d.open == c; });
}
bool IsClosing(wchar_t c) {
    return std::any_of(std::begin(kAllParts), std::end(kAllParts), [c](Delimiters d) { return d.close == c; });
}

std::wstring Part(std::wstring_view text, Delimiters d) {
    size_t open = text.find(d.open);
    if (open == std::wstring_view::npos) return {};
    size_t close = text.find(d.close, open + 1);
    if (close == std::wstring_view::npos) return {};
    return std::wstring(text.substr(open + 1, close - open - 1));
}

void Wrap(std::wstring& out, Delimiters d, const std::wstring& part) {
    out += d.open;
    out += part;
    out += d.close;
}

std::wstring WithoutStars(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'*'), text.end());
    return text;
}

}  // namespace

std::wstring PackLineageName(const LineageNameParts& p) {
    std::wstring out;
    out.reserve(128);
    out += p.name;
    Wrap(out, kChartName, p.chartName);
    Wrap(out, kMarginTitle, p.marginTitle);
    Wrap(out, kTopBarTitle, p.topBarTitle);
    Wrap(out, kTocTitle, p.tocTitle);
    Wrap(out, kChartTocTitle, p.chartTocTitle);
    Wrap(out, kResidence, p.residence);
    Wrap(out, kPrefix, p.prefix);
    Wrap(out, kSuffix, p.suffix);
    Wrap(out, kChartMarginTitle, p.chartMarginTitle);
    return out;
}

std::wstring GetLineagePlainName(std::wstring_view text) {
    std::wstring name(text);
    for (;;) {
        auto open = std::find_if(name.begin(), name.end(), IsOpening);
        if (open == name.end()) break;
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
    return part.empty() && fallBack ? WithoutStars(GetLineageChartName(text, true)) : part;
}

std::wstring GetLineageChartTocTitle(std::wstring_view text, bool fallBack) {
    std::wstring part = Part(text, kChartTocTitle);
    return part.empty() && fallBack ? WithoutStars(GetLineageChartName(text, true)) : part;
}
