#pragma once
// The chronology of Chinese reign eras and the sexagenary (干支) arithmetic.
//
// Invariants of the table (checked by the tests):
//  1. 989 rows, grouped by regime in a fixed order; within a group the first
//     years never decrease. A phrase is read by the row that matches most of
//     it; among rows matching equally much the first wins, so the order
//     decides which regime a shared era name goes to.
//  2. A row's end year is the first year of the era that followed it; the year
//     of change belongs to both. A year parses up to end + limitExtension - 1.
//  3. otherRow links pair rows of the same era name; the link points both ways.
//  4. Only rows with a display name are used to write a year as an era year.
//  5. The last two rows (民国, 中华人民共和国) are never found by pattern.
// Years are of the proleptic common era without a year 0 (-841 is 841 BC).
#include "framework/KString.h"

#include <cstdint>
#include <string>

struct EraRow {
    std::int32_t dynasty;           // DynastyTable id; 69 for the People's Republic
    const wchar_t* dynastyPattern;  // '*' makes the character before it optional
    const wchar_t* emperorPattern;  // null for none
    const wchar_t* eraPattern;      // null for a reign without era name
    std::int16_t firstYear;
    std::int16_t endYear;
    const wchar_t* displayName;  // null: never chosen for writing
    std::int16_t otherRow;       // -1 none
    std::int16_t limitExtension;
};

constexpr int kEraRowCount = 989;
constexpr int kEraSearchRows = 987;   // rows 0..986 are tried by pattern
constexpr int kEraRepublicRow = 987;  // 民国
constexpr int kEraNoRow = 988;        // what FormatEraYear returns when nothing applies
constexpr int kDynastyCount = 69;

const EraRow& EraTableRow(int row);

// The regimes as the era dialog lists them: id = place, label with the span
// of years (夏 and the Southern Dynasties' 宋 齐 梁 陈 pad with U+3000).
struct DynastyRow {
    std::int32_t id;
    const wchar_t* label;
};
extern const DynastyRow DynastyTable[kDynastyCount];
const wchar_t* DynastyLabel(int id);  // null outside 0..68

// Year result codes (below -99999).
constexpr int kYearNone = -100000;
constexpr int kYearVague = -100001;
constexpr int kYearUnreadable = -100002;
constexpr int kYearOutOfRange = -100003;
constexpr int kEarliestYear = -841;

// The two-character sexagenary name of a year; 1 is 辛酉, -1 庚申, 1924 甲子.
std::wstring GanzhiOfYear(int year);
void YearToGanzhi(int year, KString& out);
// The place 0..59 of a sexagenary name in the cycle from 甲子; -1 for anything else.
int GanzhiIndex(const wchar_t* pair);
bool IsHeavenlyStem(wchar_t c);
bool IsEarthlyBranch(wchar_t c);

// The year within the era of a row: 元年, 四十五年, 前三年; empty for a negative row.
std::wstring EraYearTextOf(int year, int row);
KString& EraYearText(KString& out, int year, int row);
// The year as an era year (清乾隆四十五年) and the row used; kEraNoRow (text
// unchanged) when no row with a display name covers it.
int FormatEraYearText(int year, std::wstring& out);
int FormatEraYear(int year, KString& out);

// The year named by the text after an era's name (四十五年, 元年, 庚子年 with
// the pair given separately), a code below -99999 otherwise.
int YearInEra(const std::wstring& numberText, int base, const std::wstring& ganzhi, int limit);

// ^(dynasty)*(emperor)*(era) with the last group present required.
std::wstring BuildEraPattern(int row);
// The same form from the three patterns (null or empty: no group).
std::wstring BuildEraPattern(const wchar_t* dynasty, const wchar_t* emperor, const wchar_t* era);
// The readable form of a pattern: (惠宗)|(顺帝) -> 惠宗, 北*宋 -> 北宋, [乾干]德 -> 乾德.
std::wstring CleanEraPatternText(const std::wstring& pattern);

// PackedDate: bits 31-16 year + 841, 15-10 month code (2m-1, leap 2m), 9-5
// day, 4-0 double hour (子 1 ... 亥 12). 0 means no date.
using PackedDate = std::int32_t;
// The one date that would pack to 0 (-841 with no month, day or hour) packs to
// kPackedYearOnlyOfEarliestYear instead, an hour field no phrase can give, so
// that a birth in 共和元年 is not taken for no date and still sorts first.
constexpr PackedDate kPackedYearOnlyOfEarliestYear = 0x1F;
PackedDate PackDate(int year, int monthCode, int day, int hour);
struct UnpackedDate {
    int year;
    int monthCode;
    int day;
    int hour;
};
// year kYearNone for 0.
UnpackedDate UnpackDate(PackedDate date);
