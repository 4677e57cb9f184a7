#pragma once
// Reading year phrases of genealogy text: an era with the year within it
// (清高宗乾隆四十五年), an era with a sexagenary year (光绪庚子年), 民国 years,
// People's Republic years and common-era years digit by digit (一九四九年).
// Results below -99999 are the codes of EraTable.h (kYearNone ...).
#include "textengine/EraTable.h"

#include <string>

// How ParseEraYear read a year; filled only on success.
struct EraYearNames {
    std::wstring eraYearText;  // 乾隆四十五年, 民国三十七年, 公元一九四九年
    std::wstring ganzhiText;   // the sexagenary name of the year found
    int consumed = 0;          // characters of the text the phrase took, through 年 or 岁
    int isCommonEra = 0;       // 1 when written as a common-era number
};

int ParseEraYear(const wchar_t* text, EraYearNames* names);

// The twin reader of birth and death phrases: the same reading without names
// and without People's Republic prefixes; *ambiguous (when given) becomes 1
// when two rows of the same era name both give a year, or both are out of range.
int YearOfDatePhrase(const std::wstring& phrase, int* ambiguous);
int YearOfDatePhrase(const KString& phrase, int* ambiguous);
int YearOfDatePhrase(const wchar_t* phrase, int* ambiguous);

// The compiled pattern of every era row 0..986, built once per process (the
// reading tries up to hundreds of them per phrase). True when row matches at
// the start of text; *length is the match length.
bool MatchEraRow(int row, const std::wstring& text, int* length);
