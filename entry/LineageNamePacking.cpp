/*
 * Builds a packed lineage name by appending the parts in their fixed order; the full form is the
 * short form plus the chart margin title, so both agree on the parts before it.
 */
#include "entry/LineageNamePacking.h"

namespace {

// An empty part still leaves its two delimiters in the text, such as "[]".
void Wrap(std::wstring& out, LineageNameDelimiters d, const std::wstring& part) {
    out += d.open;
    out += part;
    out += d.close;
}

}  // namespace

std::wstring PackLineageNameWithoutChartMargin(const LineageNameParts& p) {
    using namespace lineagename;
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
    return out;
}

std::wstring PackLineageName(const LineageNameParts& p) {
    std::wstring out = PackLineageNameWithoutChartMargin(p);
    Wrap(out, lineagename::kChartMarginTitle, p.chartMarginTitle);
    return out;
}
