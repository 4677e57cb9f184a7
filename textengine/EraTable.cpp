/*
 * Turns years into sexagenary names and era years, reads the number or pair after an era name back
 * into a year, and packs dates into one sortable integer. Writing takes the first table row with a
 * display name that covers the year and appends the year counted within it. For reading,
 * BuildEraPattern supplies the pattern that takes the era name, and YearInEra gets the remaining
 * text with the year before the era as its base. The tables are constant and no call leaves state
 * behind, so calls need no order; the KString functions only convert the results of the
 * wide-string ones.
 */
#include "textengine/EraTable.h"

#include "textengine/ChineseNumerals.h"
#include "textengine/WideText.h"

#include <cwchar>

namespace {

const EraRow kEraRows[kEraRowCount] = {
#include "textengine/detail/EraRows.inc"
};

// GanzhiIndex uses a character's position here as its number, 甲 and 子 being 0, so the order of
// both strings is part of the arithmetic.
const wchar_t kStems[] = L"甲乙丙丁戊己庚辛壬癸";
const wchar_t kBranches[] = L"子丑寅卯辰巳午未申酉戌亥";

// The C++ remainder keeps the sign of a: -1 % 10 is -1, which the added m turns into 9. The result
// is a valid index for negative years too.
int PositiveMod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

// DynastyLabel takes the id as the index into this table, so each entry must stand at the place
// its id names.
const DynastyRow DynastyTable[kDynastyCount] = {
    {0, L"西周 (前841－前771)"},
    {1, L"东周 (前770－前256)"},
    {2, L"战国：楚 (前837－前224)"},
    {3, L"战国：越 (前565－前308)"},
    {4, L"战国：郑 (前806－前375)"},
    {5, L"战国：韩 (前424－前230)"},
    {6, L"战国：晋 (前840－前349)"},
    {7, L"战国：魏 (前424－前225)"},
    {8, L"战国：燕 (前826－前222)"},
    {9, L"战国：齐 (前824－前223)"},
    {10, L"战国：鲁 (前824－前255)"},
    {11, L"战国：宋 (前830－前286)"},
    {12, L"战国：陈 (前832－前478)"},
    {13, L"战国：赵 (前409－前223)"},
    {14, L"战国：秦 (前822－前221)"},
    {15, L"秦 (前221－前206)"},
    {16, L"西汉 (前206－25)"},
    {17, L"东汉 (25－220)"},
    {18, L"三国：魏 (220－265)"},
    {19, L"三国：蜀 (221－263)"},
    {20, L"三国：吴 (222－280)"},
    {21, L"西晋 (265－317)"},
    {22, L"东晋 (317－420)"},
    {23, L"十六国：前赵 (304－329)"},
    {24, L"十六国：成汉 (303－347)"},
    {25, L"十六国：前凉 (317－376)"},
    {26, L"十六国：后赵 (319－351)"},
    {27, L"十六国：前燕 (337－370)"},
    {28, L"十六国：前秦 (351－394)"},
    {29, L"十六国：后燕 (384－407)"},
    {30, L"十六国：后秦 (384－417)"},
    {31, L"十六国：西燕 (384－394)"},
    {32, L"十六国：西秦 (385－431)"},
    {33, L"十六国：后凉 (386－403)"},
    {34, L"十六国：南凉 (397－414)"},
    {35, L"十六国：北凉 (397－439)"},
    {36, L"十六国：南燕 (398－410)"},
    {37, L"十六国：西凉 (400－421)"},
    {38, L"十六国：夏\u3000(407－431)"},
    {39, L"十六国：北燕 (407－436)"},
    {40, L"南北朝：宋\u3000(420－479)"},
    {41, L"南北朝：齐\u3000(479－502)"},
    {42, L"南北朝：梁\u3000(502－557)"},
    {43, L"南北朝：西梁 (555－587)"},
    {44, L"南北朝：陈\u3000(557－589)"},
    {45, L"南北朝：北魏 (386－534)"},
    {46, L"南北朝：东魏 (534－550)"},
    {47, L"南北朝：西魏 (535－556)"},
    {48, L"南北朝：北周 (557－581)"},
    {49, L"南北朝：北齐 (550－577)"},
    {50, L"隋朝 (581－618)"},
    {51, L"唐朝 (618－907)"},
    {52, L"五代：后梁 (907－923)"},
    {53, L"五代：后唐 (923－936)"},
    {54, L"五代：后晋 (936－947)"},
    {55, L"五代：后汉 (947－951)"},
    {56, L"五代：后周 (951－960)"},
    {57, L"北宋 (960－1127)"},
    {58, L"南宋 (1127－1279)"},
    {59, L"西夏 (1032－1227)"},
    {60, L"辽朝 (907－1125)"},
    {61, L"北辽 (1122－1123)"},
    {62, L"西辽 (1132－1218)"},
    {63, L"金朝 (1115－1234)"},
    {64, L"元朝 (1260－1368)"},
    {65, L"明朝 (1368－1644)"},
    {66, L"南明 (1644－1661)"},
    {67, L"清朝 (1616－1912)"},
    {68, L"中华民国 (1912－1949)"},
};

// There is no range check: row must lie in 0..kEraRowCount - 1.
const EraRow& EraTableRow(int row) { return kEraRows[row]; }

const wchar_t* DynastyLabel(int id) { return (id >= 0 && id < kDynastyCount) ? DynastyTable[id].label : nullptr; }

// wcschr also finds the terminating null, so without the test for 0 a null character would count
// as a stem.
bool IsHeavenlyStem(wchar_t c) { return c != 0 && std::wcschr(kStems, c) != nullptr; }
bool IsEarthlyBranch(wchar_t c) { return c != 0 && std::wcschr(kBranches, c) != nullptr; }

std::wstring GanzhiOfYear(int year) {
    // The cycle is counted from 841 BC (庚申). A plain remainder would go
    // negative for the year before it, which the era reckoning of 共和 asks for.
    const int n = year >= 1 ? year + 840 : year + 841;
    // Both strings start at the pair of n = 0. For year 1, n is 841, which leaves 1 for both 10
    // and 12 and gives 辛酉; for 1924, n is 2764, which leaves 4 and 4 and gives 甲子.
    static const wchar_t kStemsFromGeng[] = L"庚辛壬癸甲乙丙丁戊己";
    static const wchar_t kBranchesFromShen[] = L"申酉戌亥子丑寅卯辰巳午未";
    std::wstring out;
    out += kStemsFromGeng[PositiveMod(n, 10)];
    out += kBranchesFromShen[PositiveMod(n, 12)];
    return out;
}

int GanzhiIndex(const wchar_t* pair) {
    if (!pair || !pair[0] || !pair[1]) return -1;
    const wchar_t* s = std::wcschr(kStems, pair[0]);
    const wchar_t* b = std::wcschr(kBranches, pair[1]);
    if (!s || !b) return -1;
    const int si = static_cast<int>(s - kStems), bi = static_cast<int>(b - kBranches);
    // Stem and branch advance together, so their indexes stay both even or both odd; half of the
    // 120 combinations, such as 甲丑, are no place in the cycle.
    if ((si - bi) % 2 != 0) return -1;
    // With equal parity this number leaves si when divided by 10 and bi when divided by 12, which
    // fixes the place among 60. 庚子 has 6 and 0 and gives 36; 甲戌 has 0 and 10 and gives -50,
    // wrapped to 10.
    return PositiveMod(6 * si - 5 * bi, 60);
}

std::wstring EraYearTextOf(int year, int row) {
    if (row < 0 || row >= kEraRowCount) return std::wstring();
    const int first = kEraRows[row].firstYear;
    if (year == first) return L"元年";
    // The era's first year counts as 1: with a first year of 1736, the year 1780 gives 45.
    int n = year + 1 - first;
    std::wstring out;
    if (n < 0) {
        out = L"前";
        n = -n;
    }
    wchar_t digits[8];
    NumberToChinese(n, digits, true);
    out += digits;
    out += L"年";
    return out;
}

int FormatEraYearText(int year, std::wstring& out) {
    // The last row is left out because its index is what the function returns for no match. The
    // end year is exclusive here, so a year of change is written as the first year of the new era,
    // not the last of the old one.
    for (int row = 0; row < kEraRowCount - 1; ++row) {
        const EraRow& r = kEraRows[row];
        if (r.displayName && r.firstYear <= year && year < r.endYear) {
            out = r.displayName + EraYearTextOf(year, row);
            return row;
        }
    }
    return kEraNoRow;
}

int YearInEra(const std::wstring& numberText, int base, const std::wstring& ganzhi, int limit) {
    std::wstring t = numberText;
    while (!t.empty() && t.back() == L'年') t.pop_back();
    // base is the year before the era's first, so 元年 is base + 1. A leading numeral wins and the
    // pair is then ignored; the pair is used only when no numeral starts the text.
    if (t.empty() || !std::wcschr(L"元十一二三四五六七八九廿卅", t[0])) {
        const int failure = t.empty() ? kYearVague : kYearUnreadable;
        if (ganzhi.empty()) return failure;
        // The year before an era that began in AD 1 is 1 BC: there is no year 0.
        const int before = base == 0 ? -1 : base;
        const int g0 = GanzhiIndex(GanzhiOfYear(before).c_str());
        const int g1 = GanzhiIndex(ganzhi.c_str());
        if (g0 < 0 || g1 < 0) return failure;
        // The pair is sought in the 60 years after base. For base 1874 (甲戌, 10) and 庚子 (36) the
        // result is 1874 + 26 = 1900. A pair at or before the place of base belongs to the next
        // round, hence the 60 below.
        if (g1 > g0) return base + g1 - g0;
        const int year = base + g1 - g0 + 60;
        return year >= limit ? kYearOutOfRange : year;
    }
    // A lone 廿 or 卅 has no units digit, and the character mapping below would read it as 2 or 3.
    if (t == L"十") return base + 10;
    if (t == L"廿") return base + 20;
    if (t == L"卅") return base + 30;
    // The text becomes positional digits. A final 十 needs a zero for its units, and a 十 after a
    // digit is dropped: 二十 gives 20, 四十五 gives 45. A 十 in front stands for 1, so 十五 gives 15.
    if (t.back() == L'十') t += L'0';
    static const wchar_t kDigits[] = L"一二三四五六七八九";
    std::wstring r;
    for (size_t i = 0; i < t.size(); ++i) {
        const wchar_t* d = std::wcschr(kDigits, t[i]);
        if (t[i] && d && i + 1 < t.size() && t[i + 1] == L'十') {
            r += static_cast<wchar_t>(L'1' + (d - kDigits));
            ++i;
        } else {
            r += t[i];
        }
    }
    for (wchar_t& c : r) {
        if (c == L'十')
            c = L'1';
        else if (c == L'廿')
            c = L'2';
        else if (c == L'卅')
            c = L'3';
        else if (c == L'元')
            c = L'1';
        else if (const wchar_t* d = (c ? std::wcschr(kDigits, c) : nullptr))
            c = static_cast<wchar_t>(L'1' + (d - kDigits));
    }
    long long n = 0;
    // Reading stops at the first character that is no digit, and the bound on n keeps a long run
    // of digits from overflowing.
    for (size_t i = 0; i < r.size() && r[i] >= L'0' && r[i] <= L'9' && n < 100000; ++i) n = n * 10 + (r[i] - L'0');
    const long long year = base + n;
    return year >= limit ? kYearOutOfRange : static_cast<int>(year);
}

std::wstring BuildEraPattern(int row) {
    const EraRow& r = kEraRows[row];
    return BuildEraPattern(r.dynastyPattern, r.emperorPattern, r.eraPattern);
}

std::wstring BuildEraPattern(const wchar_t* dynasty, const wchar_t* emperor, const wchar_t* era) {
    std::wstring p = L"^(";
    p += dynasty ? dynasty : L"";
    p += L")*";
    if (emperor && *emperor) {
        p += L"(";
        p += emperor;
        p += L")*";
    }
    if (era && *era) {
        p += L"(";
        p += era;
        p += L")*";
    }
    // Dropping the last star makes the last group required; with every group optional the pattern
    // would match any text with length 0. 清 with 乾隆 and no emperor gives ^(清)*(乾隆).
    p.pop_back();
    return p;
}

// Works in three passes: a set in brackets shrinks to its first character, later alternatives go,
// then the operators are removed. Sets must go first so that their content is not taken for
// pattern syntax. An unclosed bracket is copied as it stands.
std::wstring CleanEraPatternText(const std::wstring& pattern) {
    std::wstring s;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'[') {
            const size_t close = pattern.find(L']', i + 1);
            if (close != std::wstring::npos) {
                if (close > i + 1) s += pattern[i + 1];
                i = close;
                continue;
            }
        }
        s += pattern[i];
    }
    std::wstring t;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'|') {
            // A bar before a group drops the whole group, nested parentheses included; a bar
            // before a plain character drops only itself.
            if (i + 1 < s.size() && s[i + 1] == L'(') {
                int depth = 0;
                size_t j = i + 1;
                for (; j < s.size(); ++j) {
                    if (s[j] == L'(')
                        ++depth;
                    else if (s[j] == L')' && --depth == 0)
                        break;
                }
                i = j;
            }
            continue;
        }
        t += s[i];
    }
    std::wstring out;
    for (wchar_t c : t)
        if (c != L'*' && c != L'(' && c != L')') out += c;
    return out;
}

// The year is in the highest bits, so packed values sort by date. year must be at least -841,
// monthCode below 64, day and hour below 32, or a field spills into its neighbour. Month code 1
// and day 1 without hour give 1056 in the low half.
PackedDate PackDate(int year, int monthCode, int day, int hour) {
    const PackedDate v = static_cast<PackedDate>((static_cast<std::uint32_t>(year + 841) << 16) |
                                                 static_cast<std::uint32_t>((monthCode * 32 + day) * 32 + hour));
    return v == 0 ? kPackedYearOnlyOfEarliestYear : v;
}

UnpackedDate UnpackDate(PackedDate date) {
    if (date == 0) return {kYearNone, 0, 0, 0};
    const std::uint32_t v = static_cast<std::uint32_t>(date);
    // Hours above 12 read as 0, which hides the marker value 31 of the earliest year from callers.
    const int hour = static_cast<int>(v & 31);
    return {static_cast<int>(v >> 16) - 841, static_cast<int>((v >> 10) & 63), static_cast<int>((v >> 5) & 31),
            hour <= 12 ? hour : 0};
}

void YearToGanzhi(int year, KString& out) { out = ToKString(GanzhiOfYear(year)); }

KString& EraYearText(KString& out, int year, int row) {
    out = ToKString(EraYearTextOf(year, row));
    return out;
}

int FormatEraYear(int year, KString& out) {
    std::wstring text;
    const int row = FormatEraYearText(year, text);
    if (row != kEraNoRow) out = ToKString(text);
    return row;
}
