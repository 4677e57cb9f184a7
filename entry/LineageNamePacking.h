#pragma once
// Writing a packed lineage name (sx_name of tblShiXi and tblYuanXi, 世系名称 of
// an exchange document's 原系表): the parts in a fixed order, the first plain,
// each other one between its own opening and closing character:
//   1 name | 2 chart name U+0005..U+0006 | 3 margin title [..] |
//   4 top-bar title {..} | 5 TOC title <..> | 6 chart TOC title U+0007..U+0008 |
//   7 residence ‘..’ | 8 generation prefix U+0001..U+0002 |
//   9 generation suffix U+0003..U+0004 | 10 chart margin title TAB..LF
// Kinloom writes all ten parts; the entry program writes the first nine. The
// readers are the lineage library's (lineage/LineageNameText.h).
#include <string>

struct LineageNameParts {
    std::wstring name;
    std::wstring chartName;
    std::wstring marginTitle;
    std::wstring chartMarginTitle;
    std::wstring topBarTitle;
    std::wstring tocTitle;
    std::wstring chartTocTitle;
    std::wstring residence;
    std::wstring prefix;
    std::wstring suffix;
};

struct LineageNameDelimiters {
    wchar_t open;
    wchar_t close;
};

namespace lineagename {
// Parts 2 to 10, in their order in the text.
inline constexpr LineageNameDelimiters kChartName{0x0005, 0x0006};
inline constexpr LineageNameDelimiters kMarginTitle{L'[', L']'};
inline constexpr LineageNameDelimiters kTopBarTitle{L'{', L'}'};
inline constexpr LineageNameDelimiters kTocTitle{L'<', L'>'};
inline constexpr LineageNameDelimiters kChartTocTitle{0x0007, 0x0008};
inline constexpr LineageNameDelimiters kResidence{0x2018, 0x2019};
inline constexpr LineageNameDelimiters kPrefix{0x0001, 0x0002};
inline constexpr LineageNameDelimiters kSuffix{0x0003, 0x0004};
inline constexpr LineageNameDelimiters kChartMarginTitle{0x0009, 0x000A};
}  // namespace lineagename

// All ten parts with all their delimiters (the text ends with LF).
std::wstring PackLineageName(const LineageNameParts& parts);
// Parts 1 to 9, as the entry program writes them (the text ends with U+0004).
std::wstring PackLineageNameWithoutChartMargin(const LineageNameParts& parts);
