/*
 * Turns a typed or selected Chinese date into a year number and, on request, its era and ganzhi
 * names. ParseScrivletEraYear separates the ganzhi pair and trims the text; ParseEraYearText then
 * tries a digit year, the Republic and finally the era table, with ParseYearNumber reading what
 * follows the era name. Failures travel as special values below -99999, so callers must test for
 * them before using a result as a year.
 */
#include "scrivlet/ScrivletEraYear.h"

#include "textengine/EraTable.h"

#include <climits>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

// Rows whose emperor pattern the entry program reads differently from Kinloom.
struct EmperorOverride {
    int row;
    const wchar_t* pattern;
};
// Looked up by row number, so these entries must follow if rows of the era table are inserted or
// moved.
const EmperorOverride kEmperorOverrides[] = {
    {89, L"思宗"}, {188, L"太祖"}, {189, L"太祖"}, {190, L"太祖"}, {191, L"太祖"}, {197, L"高祖"}, {202, L"太祖"},
};

const wchar_t kYearDigits[] = L"123456789１２３４５６７８９0０O○Ｏ〇一二三四五六七八九零";

// Only 1 or 2 opens a digit year; a text starting with 三, for example, goes on to the era names.
bool StartsDigitYear(wchar_t c) {
    return c == L'1' || c == L'2' || c == L'一' || c == L'二' || c == L'１' || c == L'２';
}

int DigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'１' && c <= L'９') return c - L'０';
    if (std::wcschr(L"０O○Ｏ〇零", c)) return 0;
    // The position in this string gives the value: 一 at index 0 is 1, 九 at index 8 is 9. Other
    // characters give -1.
    const wchar_t* chinese = L"一二三四五六七八九";
    const wchar_t* d = std::wcschr(chinese, c);
    return d ? static_cast<int>(d - chinese) + 1 : -1;
}

// The compiled patterns of rows 0..986, made once per process.
KRegExp* RowPattern(int row) {
    static std::vector<std::unique_ptr<KRegExp>> patterns(kEraSearchRows);
    if (row < 0 || row >= kEraSearchRows) return nullptr;
    // Compiled on first use. A row whose pattern fails to compile keeps its object, so it is not
    // tried again and gives null each time.
    if (!patterns[row]) {
        patterns[row] = std::make_unique<KRegExp>();
        BuildEraPattern(row, *patterns[row]);
    }
    return patterns[row]->IsCompiled() ? patterns[row].get() : nullptr;
}

// The length of the row's match at the start of text, -1 when none.
int MatchAtStart(int row, const std::wstring& text) {
    KRegExp* pattern = RowPattern(row);
    // Search may find a match further on; only one at position 0 counts, because the era name has
    // to open the text.
    if (!pattern || text.empty() || !pattern->Search(text.c_str(), 0) || pattern->matchStart != 0) return -1;
    return pattern->matchEnd;
}

}  // namespace

const wchar_t* ScrivletEmperorPattern(int row) {
    for (const EmperorOverride& o : kEmperorOverrides)
        if (o.row == row) return o.pattern;
    return EraTableRow(row).emperorPattern;
}

bool BuildEraPattern(int row, KRegExp& out) {
    if (row < 0 || row >= kEraRowCount) return false;
    const EraRow& r = EraTableRow(row);
    return out.Compile(BuildEraPattern(r.dynastyPattern, ScrivletEmperorPattern(row), r.eraPattern).c_str());
}

// baseYear is the year before the era's first, so 三 after 民国 counts from 1911 to 1914. Numerals
// win over the ganzhi, which is consulted only when the rest is empty or holds other characters.
int ParseYearNumber(const std::wstring& text, int baseYear, const std::wstring& ganzhiText) {
    std::wstring t = text;
    while (!t.empty() && t.back() == L'年') t.pop_back();
    if (!t.empty() && t.find_first_not_of(L"元十一二三四五六七八九廿卅") == std::wstring::npos)
        return YearInEra(t, baseYear, L"", INT_MAX);
    if (!ganzhiText.empty()) {
        const int year = YearInEra(L"", baseYear, ganzhiText, INT_MAX);
        if (year > -100000) return year;
    }
    // An era name with nothing after it is vague rather than wrong; leftover text that neither way
    // could read is unreadable.
    return t.empty() ? kYearVague : kYearUnreadable;
}

KString FormatYearInEra(int year, int row) {
    KString out;
    if (row >= 0) EraYearText(out, year, row);
    return out;
}

// Tries the forms in a fixed order. names may be null, and it is filled only when a year was
// found.
int ParseEraYearText(const std::wstring& text, const std::wstring& ganzhi, EraYearNames* names) {
    if (text.empty()) return kYearNone;
    if (StartsDigitYear(text[0])) {
        // A digit year has at most four characters, each a single digit: 一九八四 builds 1, 19, 198,
        // 1984. A 十 is not a digit here, so 二十 is unreadable.
        if (text.size() > 4) return kYearNone;
        int year = 0;
        for (wchar_t c : text) {
            if (!std::wcschr(kYearDigits, c)) return kYearUnreadable;
            year = year * 10 + DigitValue(c);
        }
        if (names) {
            names->eraYearText = L"公元" + text + L"年";
            names->ganzhiText = GanzhiOfYear(year);
            names->isCommonEra = 1;
        }
        return year;
    }
    if (text.rfind(L"民国", 0) == 0) {
        const int year = ParseYearNumber(text.substr(2), 1911, ganzhi);
        if (year > -100000 && names) {
            names->eraYearText = std::wstring(L"民国") + FormatYearInEra(year, kEraRepublicRow).GetString();
            names->ganzhiText = GanzhiOfYear(year);
        }
        return year;
    }
    // The first row that matches at the start decides; later rows are not tried even if its year
    // cannot be read. The order of the table therefore matters.
    for (int row = 0; row < kEraSearchRows; ++row) {
        const int length = MatchAtStart(row, text);
        if (length < 0) continue;
        const EraRow& r = EraTableRow(row);
        int year = ParseYearNumber(text.substr(length), r.firstYear - 1, ganzhi);
        int used = row, usedLength = length;
        // Only a year past the end of the first era leads to the other row, so a year that fits
        // the earlier one stays there.
        if (year > r.endYear && r.otherRow >= 0) {
            // An era name used twice: the later row when it places the year inside its span.
            const int laterLength = MatchAtStart(r.otherRow, text);
            if (laterLength >= 0) {
                const EraRow& later = EraTableRow(r.otherRow);
                const int laterYear = ParseYearNumber(text.substr(laterLength), later.firstYear - 1, ganzhi);
                if (laterYear > -100000 && laterYear < later.endYear) {
                    year = laterYear;
                    used = r.otherRow;
                    usedLength = laterLength;
                }
            }
        }
        // Leaves before names is touched, since a failure value has no era or ganzhi to format.
        if (year < -99999) return year;
        if (names) {
            // Keeps the era name as the user wrote it and appends the year formatted for the row
            // finally used.
            names->eraYearText = text.substr(0, usedLength) + FormatYearInEra(year, used).GetString();
            names->ganzhiText = GanzhiOfYear(year);
            names->isCommonEra = 0;
        }
        return year;
    }
    return kYearNone;
}

int ParseScrivletEraYear(const std::wstring& text, EraYearNames* names) {
    std::wstring eraText = text;
    std::wstring ganzhi;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty text. The first
    // valid pair is cut out wherever it stands: 康熙甲子年 gives 甲子 and leaves 康熙年.
    for (size_t i = 0; i + 1 < eraText.size(); ++i) {
        const std::wstring pair = eraText.substr(i, 2);
        if (GanzhiIndex(pair.c_str()) >= 0) {
            ganzhi = pair;
            eraText.erase(i, 2);
            break;
        }
    }
    const size_t mark = eraText.find(L'年');
    // Drops whatever follows the first 年, and the loop below removes that 年 as well: 民国三年生 becomes
    // 民国三.
    if (mark != std::wstring::npos) eraText.resize(mark + 1);
    while (!eraText.empty() && eraText.back() == L'年') eraText.pop_back();
    return ParseEraYearText(eraText, ganzhi, names);
}

std::wstring ScrivletEraYearTipText(const std::wstring& selection) {
    const int year = ParseScrivletEraYear(selection, nullptr);
    // No tip text for anything that does not yield a year.
    if (year < -99999) return L"";
    KString era, ganzhi, tip;
    FormatEraYear(year, era);
    YearToGanzhi(year, ganzhi);
    era += ganzhi;
    // %u needs a non-negative number, so the sign selects the wording and the magnitude is
    // printed: -221 reads 公元前 221 年.
    tip.Format(year >= 0 ? L"公元 %u 年【%s】" : L"公元前 %u 年【%s】", unsigned(year >= 0 ? year : -year),
               static_cast<const wchar_t*>(era));
    return std::wstring(static_cast<const wchar_t*>(tip));
}
