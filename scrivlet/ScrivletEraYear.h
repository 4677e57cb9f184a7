#pragma once
// The entry program's reading of era years: the first era row (in table
// order) whose pattern matches the start of the text, not the longest match,
// and its own emperor patterns for seven rows of the Five Dynasties and the
// last Ming era. Everything else is Kinloom's chronology (EraTable.h).
// Results below -99999 are the codes of EraTable.h.
#include "framework/KRegExp.h"
#include "framework/KString.h"
#include "textengine/EraYear.h"

#include <string>

// The emperor pattern of a row as the entry program reads it.
const wchar_t* ScrivletEmperorPattern(int row);
// Compiles the row's pattern; false when it cannot be compiled.
bool BuildEraPattern(int row, KRegExp& out);

// An era-year text without its 干支 (乾隆十年, 民国三十年, 一九八五) with the
// 干支 found beside it (may be empty). names, when given, gets the era text
// and the 干支 of the year on success.
int ParseEraYearText(const std::wstring& eraYearText, const std::wstring& ganzhiText, EraYearNames* names);
// The year number after an era's name: 元, 十五, 廿三, or the first year after
// base with the given 干支.
int ParseYearNumber(const std::wstring& text, int baseYear, const std::wstring& ganzhiText);
// 元年, 十五年, 前三年; empty for a row below 0.
KString FormatYearInEra(int year, int row);
// A date text as the tip reads it: the 干支 pair taken out, the era year
// read up to its "年".
int ParseScrivletEraYear(const std::wstring& text, EraYearNames* names);
// The era-year tip of the entry program's text boxes: "公元 1745 年【...】"
// (or "公元前 ...") with the era label and 干支 of the year the entry
// program's reader gives; "" (no tip) for a text it does not read as a year.
std::wstring ScrivletEraYearTipText(const std::wstring& selection);
