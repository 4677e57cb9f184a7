#pragma once
// The packed lineage name (sx_name of tblShiXi and tblYuanXi): ten parts in a
// fixed order, the first plain, each other one between its own opening and
// closing character:
//   1 name | 2 chart name U+0005..U+0006 | 3 margin title [..] |
//   4 top-bar title {..} | 5 TOC title <..> | 6 chart TOC title U+0007..U+0008 |
//   7 residence ‘..’ | 8 generation prefix U+0001..U+0002 |
//   9 generation suffix U+0003..U+0004 | 10 chart margin title TAB..LF
// Nothing escapes a delimiter inside a part. A reader takes the characters
// strictly between the first opening character of its part and the first
// closing character of that part after it; a missing part reads as empty.
#include "entry/LineageNamePacking.h"

#include <string>
#include <string_view>

// Part 1: the text with every delimited part removed, one after the other
// (from the first opening character of any part to the nearest closing
// character of any part after it).
std::wstring GetLineagePlainName(std::wstring_view text);
std::wstring GetLineageTopTitle(std::wstring_view text);
std::wstring GetLineageResidence(std::wstring_view text);
std::wstring GetLineagePrefix(std::wstring_view text);
std::wstring GetLineageSuffix(std::wstring_view text);
// With fallBack an empty part gives the plain name.
std::wstring GetLineageMarginTitle(std::wstring_view text, bool fallBack);
std::wstring GetLineageTocTitle(std::wstring_view text, bool fallBack);
std::wstring GetLineageChartName(std::wstring_view text, bool fallBack);
// With fallBack an empty part gives the chart name with fall-back, every "*"
// (the charts' line break) removed.
std::wstring GetLineageChartMarginTitle(std::wstring_view text, bool fallBack);
std::wstring GetLineageChartTocTitle(std::wstring_view text, bool fallBack);
