#pragma once
// Chinese numerals of genealogy text: counts (生子三), sibling orders (行二十一),
// years within an era (乾隆四十五年) and common-era years digit by digit
// (一九四九年). Both conversions are pure: no state, no allocation.

// The value of the numeral at the start of text; 0 when the text does not
// start with a numeral character (or the numeral is 零). The numeral ends at the
// first character that is not one of 零Ｏ○〇一二三四五六七八九十廿卅百千万亿有.
int ChineseToNumber(const wchar_t* text);

// Writes the numeral of value (0 to 99999) into out, zero-terminated, and
// returns its length (at most 5). withTen writes 31 to 99 as 三十一 instead of
// 三一. Other values give an empty text and 0.
int NumberToChinese(int value, wchar_t* out, bool withTen);

// Characters that make up a numeral, in the order of the reading rules.
extern const wchar_t kNumeralCharacters[];
