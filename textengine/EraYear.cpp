#include "textengine/EraYear.h"

#include "textengine/ChineseNumerals.h"
#include "textengine/detail/Pattern.h"
#include "textengine/detail/TextConvert.h"
#include "textengine/WideText.h"

#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

namespace {

const wchar_t kPairPattern[] = L"[甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]";

struct SplitYear {
    int code = 0;          // kYearNone or kYearVague when the split already decided
    std::wstring eraText;  // before simplification
    std::wstring ganzhi;
    int extra = 0;
};

// Cuts a phrase into the era words, the sexagenary pair and what the year mark
// and removed words took.
SplitYear SplitYearPhrase(const wchar_t* text) {
    SplitYear r;
    if (!text || !*text) {
        r.code = kYearNone;
        return r;
    }
    static Pattern cut(
        L"(([甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]年?)|年)(岁次)?([甲乙丙丁戊己庚辛壬癸]["
        L"子丑寅卯辰巳午未申酉戌亥])?");
    static Pattern noise(L"(公元)|(公历)|(农历)|(岁次)|(（.*）)");
    static Pattern pair(kPairPattern);
    std::wstring copy = text;
    int s = 0, e = 0;
    if (cut.Find(copy, 0, &s, &e)) copy.resize(e);
    const int removed = noise.RemoveAll(copy);
    size_t p;
    if (pair.Find(copy, 0, &s, &e)) {
        r.ganzhi = copy.substr(s, 2);
        copy.erase(s, 2);
        p = copy.find_first_of(L"年岁");
        if (p != std::wstring::npos) {
            r.extra = removed + 1;
        } else {
            p = s;
            r.extra = removed;
        }
    } else {
        p = copy.find_first_of(L"年岁");
        if (p == std::wstring::npos) {
            r.code = kYearNone;
            return r;
        }
        if (p + 1 < copy.size() && copy[p + 1] == L'间') {
            r.code = kYearVague;
            return r;
        }
        r.extra = removed + 1;
    }
    r.eraText = copy.substr(0, p);
    if (r.eraText.find_first_of(L"吉某约\u3000") != std::wstring::npos) r.code = kYearVague;
    return r;
}

bool StartsCommonEra(wchar_t c) {
    return c == L'1' || c == L'2' || c == L'１' || c == L'２' || c == L'一' || c == L'二';
}

int CommonEraDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'０' && c <= L'９') return c - L'０';
    if (c == L'O' || c == L'○' || c == L'Ｏ' || c == L'〇' || c == L'零') return 0;
    static const wchar_t kDigits[] = L"一二三四五六七八九";
    const wchar_t* d = std::wcschr(kDigits, c);
    return (c && d) ? static_cast<int>(d - kDigits) + 1 : -1;
}

int CommonEraYear(const std::wstring& eraText) {
    if (eraText.size() > 4) return kYearNone;
    if (eraText.empty() || CommonEraDigit(eraText[0]) < 0) return kYearUnreadable;
    int v = 0;
    for (wchar_t c : eraText) {
        const int d = CommonEraDigit(c);
        if (d < 0) break;
        v = v * 10 + d;
    }
    return v;
}

// 中华人民共和国五九 and its kin become digits; false when no such prefix stands.
bool PrcYearToDigits(std::wstring& eraText, const std::wstring& ganzhi) {
    size_t prefix = 0;
    if (eraText.rfind(L"中华人民共和国", 0) == 0)
        prefix = 7;
    else if (eraText.rfind(L"共和国", 0) == 0)
        prefix = 3;
    else if (eraText.rfind(L"建国", 0) == 0)
        prefix = 2;
    else if (eraText.rfind(L"共和", 0) == 0 && eraText.size() >= 4 &&
             (eraText.size() > 5 || (eraText[2] != L'十' && eraText[3] != L'十')))
        prefix = 2;
    if (prefix == 0) return false;
    std::wstring rest = eraText.substr(prefix);
    if (rest.empty() && !ganzhi.empty()) {
        wchar_t digits[8];
        NumberToChinese(1924 + GanzhiIndex(ganzhi.c_str()), digits, true);
        rest = digits;
    } else if (rest.size() == 2) {
        rest = (std::wcschr(L"一二三四", rest[0]) ? L"二零" : L"一九") + rest;
    }
    eraText = rest;
    return true;
}

// A row's compiled pattern and its source text. Era patterns hold only
// literal characters, sets of them, groups, alternatives and '*', so a phrase
// whose first character is nowhere in the source cannot match at its start:
// that test spares the regular expression for nearly every row.
struct EraRowPattern {
    std::wstring source;
    std::unique_ptr<Pattern> compiled;
};

std::vector<EraRowPattern>& EraPatterns() {
    static std::vector<EraRowPattern> patterns = [] {
        std::vector<EraRowPattern> v;
        v.reserve(kEraSearchRows);
        for (int row = 0; row < kEraSearchRows; ++row) {
            std::wstring source = BuildEraPattern(row);
            auto compiled = std::make_unique<Pattern>(source);
            v.push_back({std::move(source), std::move(compiled)});
        }
        return v;
    }();
    return patterns;
}

int RowLimit(int row) { return EraTableRow(row).endYear + EraTableRow(row).limitExtension; }

// The row whose pattern takes the most of text, -1 when none matches. On equal
// lengths the earlier row wins, so the table order still decides which regime
// a shared era name goes to; the longest match keeps 汉文帝后元元年 from being
// taken by the era-less reign row of 汉文帝 (which would leave 后元元年 to read
// as a number) and 建武中元二年 from stopping at 建武.
int LongestEraMatch(const std::wstring& text, int* matched) {
    int best = -1, bestLength = 0;
    for (int row = 0; row < kEraSearchRows; ++row) {
        int length = 0;
        if (MatchEraRow(row, text, &length) && (best < 0 || length > bestLength)) {
            best = row;
            bestLength = length;
        }
    }
    if (matched) *matched = bestLength;
    return best;
}

int YearInRow(int row, const std::wstring& eraText, int matched, const std::wstring& ganzhi) {
    return YearInEra(eraText.substr(matched), EraTableRow(row).firstYear - 1, ganzhi, RowLimit(row));
}

// 民国 is read without its pattern but within its row's range: its last year,
// 1949, still belongs to it.
int RepublicYear(const std::wstring& eraText, const std::wstring& ganzhi) {
    return YearInRow(kEraRepublicRow, eraText, 2, ganzhi);
}

}  // namespace

bool MatchEraRow(int row, const std::wstring& text, int* length) {
    if (row < 0 || row >= kEraSearchRows) return false;
    const EraRowPattern& p = EraPatterns()[row];
    if (text.empty() || p.source.find(text[0], 1) == std::wstring::npos) return false;
    int s = 0, e = 0;
    if (!p.compiled->Find(text, 0, &s, &e) || s != 0) return false;
    if (length) *length = e;
    return true;
}

int ParseEraYear(const wchar_t* text, EraYearNames* names) {
    SplitYear split = SplitYearPhrase(text);
    if (split.code) return split.code;
    std::wstring eraText = SimplifiedText(split.eraText);
    if (eraText.empty()) return kYearNone;
    EraYearNames found;
    int year = kYearNone;
    const bool prc = !StartsCommonEra(eraText[0]) && PrcYearToDigits(eraText, split.ganzhi);
    if (prc && eraText.empty()) {
        // A People's Republic prefix with neither a year nor a pair names no year.
        return kYearVague;
    }
    if (prc || StartsCommonEra(eraText[0])) {
        year = CommonEraYear(eraText);
        found.isCommonEra = 1;
        found.eraYearText = L"公元" + eraText + L"年";
    } else if (eraText.rfind(L"民国", 0) == 0) {
        year = RepublicYear(eraText, split.ganzhi);
        found.eraYearText = L"民国" + EraYearTextOf(year, kEraRepublicRow);
    } else {
        int matched = 0;
        int row = LongestEraMatch(eraText, &matched);
        if (row < 0) return kYearNone;
        year = YearInRow(row, eraText, matched, split.ganzhi);
        const int other = EraTableRow(row).otherRow;
        int otherMatched = 0;
        if (year == kYearOutOfRange && other > row && MatchEraRow(other, eraText, &otherMatched)) {
            const int second = YearInRow(other, eraText, otherMatched, split.ganzhi);
            if (second >= -99999) {
                year = second;
                row = other;
                matched = otherMatched;
            }
        }
        found.eraYearText = eraText.substr(0, matched) + EraYearTextOf(year, row);
    }
    if (year < -99999) return year;
    if (names) {
        found.ganzhiText = GanzhiOfYear(year);
        found.consumed = static_cast<int>(split.eraText.size() + split.ganzhi.size()) + split.extra;
        *names = found;
    }
    return year;
}

int YearOfDatePhrase(const std::wstring& phrase, int* ambiguous) {
    if (ambiguous) *ambiguous = 0;
    SplitYear split = SplitYearPhrase(phrase.c_str());
    if (split.code) return split.code;
    const std::wstring eraText = SimplifiedText(split.eraText);
    if (eraText.empty()) return kYearNone;
    if (StartsCommonEra(eraText[0])) return CommonEraYear(eraText);
    if (eraText.rfind(L"民国", 0) == 0) return RepublicYear(eraText, split.ganzhi);
    int matched = 0;
    const int row = LongestEraMatch(eraText, &matched);
    if (row < 0) return kYearNone;
    const int year = YearInRow(row, eraText, matched, split.ganzhi);
    const int other = EraTableRow(row).otherRow;
    int otherMatched = 0;
    if (other > row && MatchEraRow(other, eraText, &otherMatched)) {
        const int second = YearInRow(other, eraText, otherMatched, split.ganzhi);
        const bool firstValid = year >= -99999, secondValid = second >= -99999;
        if (!firstValid && secondValid) return second;
        if ((firstValid && secondValid) || (year == kYearOutOfRange && second == kYearOutOfRange)) {
            if (ambiguous) *ambiguous = 1;
        }
    }
    return year;
}

int YearOfDatePhrase(const KString& phrase, int* ambiguous) { return YearOfDatePhrase(Wide(phrase), ambiguous); }

int YearOfDatePhrase(const wchar_t* phrase, int* ambiguous) {
    return YearOfDatePhrase(std::wstring(phrase ? phrase : L""), ambiguous);
}
