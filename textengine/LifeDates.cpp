/*
 * Reads the birth and death dates of a person and the spouses out of running genealogy text.
 * ExtractPersonFields works on its own copy, in which spouse words become marker characters, so
 * the first Ｐ ends the person's own part. It takes the person's birth, then the death, then goes
 * from Ｐ to Ｐ for the spouses. Text already used is cut from the copy along the way, so the order
 * of the steps matters and positions must be looked up anew after a cut. ParseDatePhrase runs the
 * same extraction and splits the birth text into month, day and hour.
 */
#include "textengine/LifeDates.h"

#include "textengine/EraYear.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

#include <cwchar>

// Markers written into the working copy only (full-width capitals, never stored):
//   Ｐ a spouse word, Ｍ a spouse word directly followed by a birth or death
//   word, Ｌ a date marked as lost.
namespace {

// Characters that cannot stand inside a date phrase before its year, and the
// narrower set after the year (blanks allowed there).
#define K_DATE_EXCLUDED_TAIL L"\n，。！；※？、,\\.\\<^{&STYAMZJ\u0001名字号讳先监監禀贡貢廪廕膳增庠继娶原适配妣室聘"
#define K_DATE_EXCLUDED      L"\u3000 " K_DATE_EXCLUDED_TAIL
// The date has to follow the start of the text or a delimiter, with at least one permitted
// character, such as those of an era name, before the sexagenary pair or the numbered year.
#define K_DATE_START \
    L"(^|[氏生殁歿卒，。！；※？、,\\.])[^" K_DATE_EXCLUDED L"]+(([甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥])|([元一二三四五六七八九十廿卅0-9０-９]年))[^" K_DATE_EXCLUDED_TAIL L"]*"
// The verb closes a date only when a delimiter or the end of the text follows it.
#define K_DATE_VERB_END L"([\n，。！；※？、,\\.\\<^{&STYAMZJ\u0001继娶原适配妣室聘]|$)"

// Matches either a whole date with its verb behind it or just 生于; in the second case FindDate
// reads the date that follows.
Pattern& BirthPattern() {
    static Pattern p(L"(" K_DATE_START L"生" K_DATE_VERB_END L")|(生[于於])");
    return p;
}

Pattern& DeathPattern() {
    static Pattern p(L"(" K_DATE_START L"[殁歿薨卒终崩]" K_DATE_VERB_END L")|([殁歿薨卒终崩][于於])");
    return p;
}

// The test for 0 is needed because wcschr also finds the terminator of the set.
bool IsIn(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }

struct FoundDate {
    bool found = false;
    int matchStart = 0;  // where the pattern matched
    int dateStart = 0;
    int dateEnd = 0;
    bool closingVerb = false;  // the date stands before its verb (乾隆四十五年生), which goes with it
    int year = kYearNone;
    int ambiguous = 0;
    std::wstring text;
};

// Reads the date at dateStart of w: its year part and, with whole phrases, up
// to the next delimiter.
void ReadDateAt(const std::wstring& w, FoundDate& d, bool wholePhrases) {
    const int length = DatePhraseLength(w.c_str() + d.dateStart);
    // A length of -1 (no year found) counts as 0, so the year part is then empty.
    const int yearEnd = d.dateStart + (length > 0 ? length : 0);
    d.year = YearOfDatePhrase(w.substr(d.dateStart, yearEnd - d.dateStart), &d.ambiguous);
    d.dateEnd = wholePhrases ? ExtendToDelimiter(w.c_str(), yearEnd) : yearEnd;
    d.text = w.substr(d.dateStart, d.dateEnd - d.dateStart);
}

// A date found by the birth or death pattern in w[from, to).
FoundDate FindDate(Pattern& pattern, const std::wstring& w, int from, int to, bool wholePhrases) {
    FoundDate d;
    // Only the end is cut off, so positions found in part are valid in w as well.
    const std::wstring part = w.substr(0, to);
    int s = 0, e = 0;
    if (!pattern.Find(part, from, &s, &e)) return d;
    d.found = true;
    d.matchStart = s;
    // 生于 and 卒于 match as two characters; a longer match ends with its verb.
    d.closingVerb = !(e - s == 2 && IsIn(L"生殁歿薨卒终崩", w[s]) && IsIn(L"于於", w[s + 1]));
    if (s + 1 < static_cast<int>(w.size()) && IsIn(L"于於", w[s + 1])) {
        // 生于道光三年 as well as "，于道光三年二月十二日生": the date starts after the 于.
        d.dateStart = s + 2;
    } else if (s == from && from == 0 && !IsIn(L"氏生殁歿卒，。！；※？、,\\.", w[0])) {
        // The text opens with the date itself, so there is no delimiter to step over.
        d.dateStart = s;
    } else {
        // The first matched character is the delimiter in front of the date.
        d.dateStart = s + 1;
    }
    ReadDateAt(w, d, wholePhrases);
    return d;
}

void Assign(const FoundDate& d, std::wstring& text, int& year, int& ambiguous) {
    text = d.text;
    year = d.year;
    ambiguous = d.ambiguous;
}

// An explicit 公生于 / 公卒于: read and cut out of w. True when it stood there.
bool TakeExplicit(Pattern& explicitPattern, std::wstring& w, bool wholePhrases, std::wstring& text, int& year,
                  int& ambiguous, int* where) {
    int s = 0, e = 0;
    if (!explicitPattern.Find(w, 0, &s, &e)) return false;
    FoundDate d;
    // The explicit phrase is three characters long (公生于), and the date starts right behind it.
    d.dateStart = s + 3;
    ReadDateAt(w, d, wholePhrases);
    Assign(d, text, year, ambiguous);
    // Phrase and date leave the text together, so later searches cannot read them again; where
    // then tells the position at which they stood.
    w.erase(s, d.dateEnd - s);
    if (where) *where = s;
    return true;
}

// The name characters that stand for a spouse where her death is told apart:
// one of anyOf (when it is not empty) and then last.
struct SpouseKey {
    std::wstring anyOf;
    wchar_t last = 0;
};

// The first key + "Ｍ" + one of 殁歿卒 + 于 or 於 in w. The key is the user's
// text, so it is compared character by character, never read as a pattern.
bool FindToldDeath(const std::wstring& w, const SpouseKey& key, int* start, int* end) {
    const size_t keyLength = key.anyOf.empty() ? 1 : 2;
    // The bound leaves room for the three characters after the key: Ｍ, the verb and 于.
    for (size_t i = 0; i + keyLength + 3 <= w.size(); ++i) {
        if (!key.anyOf.empty() && key.anyOf.find(w[i]) == std::wstring::npos) continue;
        const size_t k = i + keyLength - 1;
        if (w[k] == key.last && w[k + 1] == L'Ｍ' && IsIn(L"殁歿卒", w[k + 2]) && IsIn(L"于於", w[k + 3])) {
            *start = static_cast<int>(i);
            *end = static_cast<int>(k + 4);
            return true;
        }
    }
    return false;
}

}  // namespace

// Finds the first valid sexagenary pair and the first 年 or 岁, then decides which of them ends the
// year part. 乾隆四十五年 gives 6, 乾隆四十五年庚子 gives 8 and 乾隆庚子二月, without 年, gives 4.
int DatePhraseLength(const wchar_t* p) {
    if (!p) return -1;
    const int n = static_cast<int>(std::wcslen(p));
    int firstPair = -1;
    for (int i = 0; i + 1 < n; ++i)
        if (IsHeavenlyStem(p[i]) && IsEarthlyBranch(p[i + 1]) && GanzhiIndex(p + i) >= 0) {
            firstPair = i;
            break;
        }
    int mark = -1;
    for (int i = 0; i < n; ++i)
        if (p[i] == L'年' || p[i] == L'岁') {
            mark = i;
            break;
        }
    if (mark < 0) return firstPair < 0 ? -1 : firstPair + 2;
    // A pair directly behind the 年 names the same year and is included.
    if (mark + 2 < n + 0 && IsHeavenlyStem(p[mark + 1]) && IsEarthlyBranch(p[mark + 2])) return mark + 3;
    // When other characters stand between the pair and the 年, the year ends with the pair. In 甲子年
    // nothing stands between, so the length is 3.
    if (firstPair >= 0 && firstPair + 2 < mark) return firstPair + 2;
    return mark + 1;
}

int ExtendToDelimiter(const wchar_t* text, int pos) {
    // The markers Ｐ, Ｍ and Ｌ are delimiters too, which keeps a date from running into a spouse's
    // part.
    static const wchar_t kDelimiters[] = L"生崩殁歿终薨卒葬ＰＭ享公夫招适盟与合迁改坟※，。；、（Ｌ立抱以";
    const int n = static_cast<int>(std::wcslen(text));
    int i = pos < 0 ? 0 : pos;
    while (i < n && !IsIn(kDelimiters, text[i])) ++i;
    return i < n ? i : n;
}

// out is reset first, while spouses is only appended to; entries already in the list stay.
void ExtractPersonFields(const std::wstring& text, LifeDates& out, SpouseList* spouses, bool wholePhrases) {
    static Pattern typedMarkers(L"([公祖考]妣(生[殁歿卒终]葬))|Ｐ|Ｍ|Ｌ");
    static Pattern notes(L"[(（].*[）)]");
    static Pattern lost(L"[无待失未]考");
    static Pattern spouseWord(L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))");
    static Pattern spouseDated(L"Ｐ[生殁歿薨卒终崩]");
    static Pattern explicitBirth(L"[公考]生[于於]");
    static Pattern explicitDeath(L"[公考][殁歿薨卒终崩][于於]");
    static Pattern deathNotTold(L"[殁歿卒](逸|缺|葬|年|(失考)|(不详)|Ｌ)");
    static Pattern daughterOf(L"[之长次三四五六七八九十]*女");

    out = LifeDates();
    std::wstring w = text;
    // Must run before the replacements below: marker characters typed in the text are removed, so
    // each one found later was put there by this function.
    typedMarkers.RemoveAll(w);
    notes.RemoveAll(w);
    lost.ReplaceAll(w, L"Ｌ");
    // Prefixes and spouse word collapse into one marker, so 继配 counts as one spouse, not two.
    spouseWord.ReplaceAll(w, L"Ｐ");
    int s = 0, e = 0;
    // A spouse word directly before a birth or death word, as in 妣殁于, opens no new spouse; as Ｍ it
    // is passed over by the searches for Ｐ. The replacement keeps the length, so the search can go
    // on at s + 1.
    for (int from = 0; spouseDated.Find(w, from, &s, &e); from = s + 1) w[s] = L'Ｍ';

    // The person's own birth.
    int birthAt = 0;
    if (!TakeExplicit(explicitBirth, w, wholePhrases, out.birthText, out.birthYear, out.birthAmbiguous, &birthAt)) {
        const size_t p = w.find(L'Ｐ');
        const int limit = p == std::wstring::npos ? static_cast<int>(w.size()) : static_cast<int>(p);
        FoundDate d = FindDate(BirthPattern(), w, 0, limit, wholePhrases);
        if (d.found) {
            Assign(d, out.birthText, out.birthYear, out.birthAmbiguous);
            // For 乾隆四十五年生 at the start of the text the date ends at 6, and the cut at 7 takes the
            // 生 along.
            int cut = d.dateEnd + (d.closingVerb ? 1 : 0);
            if (cut > static_cast<int>(w.size())) cut = static_cast<int>(w.size());
            w.erase(d.matchStart, cut - d.matchStart);
            birthAt = d.matchStart;
        } else {
            birthAt = 0;
        }
    }

    // The person's own death.
    if (!TakeExplicit(explicitDeath, w, wholePhrases, out.deathText, out.deathYear, out.deathAmbiguous, nullptr)) {
        // The first Ｐ is searched again because taking out the birth has moved it.
        const size_t p = w.find(L'Ｐ');
        const int limit = p == std::wstring::npos ? static_cast<int>(w.size()) : static_cast<int>(p);
        // The explicit birth is searched in the whole text, so it may have stood behind the first
        // Ｐ.
        if (birthAt > limit) birthAt = limit;
        FoundDate d = FindDate(DeathPattern(), w, birthAt, limit, wholePhrases);
        if (d.found) Assign(d, out.deathText, out.deathYear, out.deathAmbiguous);
        // The rest of the person's own part goes, so that the search for a spouse's death told
        // elsewhere does not meet it.
        w.erase(birthAt, limit - birthAt);
    }

    if (!spouses) return;
    for (size_t p = w.find(L'Ｐ'); p != std::wstring::npos; p = w.find(L'Ｐ', p + 1)) {
        const size_t next = w.find(L'Ｐ', p + 1);
        std::wstring segment = w.substr(p + 1, next == std::wstring::npos ? std::wstring::npos : next - p - 1);
        LifeDates spouse;
        FoundDate b = FindDate(BirthPattern(), segment, 0, static_cast<int>(segment.size()), wholePhrases);
        if (b.found) {
            Assign(b, spouse.birthText, spouse.birthYear, spouse.birthAmbiguous);
            int cut = b.dateEnd + (b.closingVerb ? 1 : 0);
            if (cut > static_cast<int>(segment.size())) cut = static_cast<int>(segment.size());
            // The birth is cut out before the death is searched, so the death pattern cannot run
            // over the birth date.
            segment.erase(b.matchStart, cut - b.matchStart);
        }
        FoundDate d = FindDate(DeathPattern(), segment, 0, static_cast<int>(segment.size()), wholePhrases);
        if (d.found) {
            Assign(d, spouse.deathText, spouse.deathYear, spouse.deathAmbiguous);
        } else if (!segment.empty() && !deathNotTold.Find(segment)) {
            // The spouse's death may be told elsewhere: 王妣殁于 after 配王氏.
            SpouseKey key;
            // The search starts at 1 so that a character stands before the 氏; for 王氏 the key is 王.
            const size_t shi = segment.find(L'氏', 1);
            int ds = 0, de = 0;
            if (shi != std::wstring::npos) {
                key.last = segment[shi - 1];
            } else if (daughterOf.Find(segment, 0, &ds, &de) && de < static_cast<int>(segment.size())) {
                // For 李公长女秀英 the phrase 长女 starts at 2: the key is one of 李公 (at most four
                // characters before the phrase) followed by 秀. With nothing before the phrase,
                // anyOf stays empty and the key is the one character.
                const int from = ds > 4 ? ds - 4 : 0;
                key.anyOf = segment.substr(from, ds - from);
                key.last = segment[de];
            } else {
                key.last = segment[0];
            }
            int ms = 0, me = 0;
            if (FindToldDeath(w, key, &ms, &me)) {
                const int length = DatePhraseLength(w.c_str() + me);
                int end = me + (length > 0 ? length : 0);
                if (wholePhrases) end = ExtendToDelimiter(w.c_str(), end);
                const std::wstring part = w.substr(ms, end - ms);
                // Cut out so that a later spouse with the same key does not receive this death
                // again.
                w.erase(ms, end - ms);
                FoundDate t = FindDate(DeathPattern(), part, 0, static_cast<int>(part.size()), wholePhrases);
                if (t.found) Assign(t, spouse.deathText, spouse.deathYear, spouse.deathAmbiguous);
                // Text removed before p moves the current Ｐ to the left: with p at 20 and eight
                // characters cut, it stands at 12. Without this the loop would skip spouses.
                if (static_cast<size_t>(ms) < p)  // the cut part holds no Ｐ: it lies wholly before p
                    p -= static_cast<size_t>(end - ms);
            }
        }
        // Appended even when no date was found, so the position in the list matches the order of
        // the spouses.
        spouses->push_back(spouse);
    }
}

PackedDate ParseDatePhrase(const std::wstring& text) {
    LifeDates dates;
    ExtractPersonFields(text, dates, nullptr, true);
    if (dates.birthYear < -99999) return 0;
    static Pattern month(L"[又闰]*([正元一二三四五六七八九十冬腊]|(十一)|(十二))月");
    static Pattern day(L"^([初((一二三)*十)廿卅])*[一二三四五六七八九十]");
    std::wstring phrase = dates.birthText;
    int monthCode = 0;
    int s = 0, e = 0;
    if (month.Find(phrase, 0, &s, &e)) {
        bool leap = false;
        int i = s;
        // The loop stops inside the match, since the pattern demands a month character after the
        // leap prefix.
        while (phrase[i] == L'又' || phrase[i] == L'闰') {
            leap = true;
            ++i;
        }
        int m = 0;
        const wchar_t c = phrase[i];
        if (c == L'正' || c == L'元')
            m = 1;
        else if (c == L'冬')
            m = 11;
        else if (c == L'腊')
            m = 12;
        else if (c == L'十')
            m = (phrase[i + 1] == L'一') ? 11 : (phrase[i + 1] == L'二') ? 12 : 10;
        else
            m = static_cast<int>(std::wcschr(L"一二三四五六七八九", c) - L"一二三四五六七八九") + 1;
        // Each month takes two codes so that a leap month sorts between its own month and the
        // next: 三月 is 5, 闰三月 is 6 and 四月 is 7.
        monthCode = leap ? 2 * m : 2 * m - 1;
        phrase = phrase.substr(e);
    }
    int dayOfMonth = 0;
    // The day counts only at the very front of the remaining phrase, that is directly behind the
    // month when one was found.
    if (day.Find(phrase, 0, &s, &e) && s == 0) {
        std::wstring d = phrase.substr(0, e);
        if (d[0] == L'初') d.erase(0, 1);
        auto digit = [](wchar_t c) {
            const wchar_t* p = c ? std::wcschr(L"一二三四五六七八九", c) : nullptr;
            return p ? static_cast<int>(p - L"一二三四五六七八九") + 1 : 0;
        };
        if (!d.empty()) {
            if (IsIn(L"四五六七八九", d[0])) {
                dayOfMonth = digit(d[0]);
            } else if (d.size() == 1) {
                dayOfMonth = d[0] == L'十' ? 10 : d[0] == L'廿' ? 20 : d[0] == L'卅' ? 30 : digit(d[0]);
            } else {
                // 二十三 gives 20, steps over the 十 and adds 3; 廿三 has no 十 to step over and also
                // gives 23; 三十 has no digit left and stays 30.
                const int tens = IsIn(L"一十", d[0]) ? 10 : IsIn(L"二廿", d[0]) ? 20 : 30;
                size_t i = 1;
                if (i < d.size() && d[i] == L'十') ++i;
                dayOfMonth = tens + (i < d.size() ? digit(d[i]) : 0);
            }
        }
        phrase = phrase.substr(e);
        if (!phrase.empty() && phrase[0] == L'日') phrase.erase(0, 1);
    }
    int hour = 0;
    if (!phrase.empty()) {
        static const wchar_t kHours[] = L"子丑寅卯辰巳午未申酉戌亥";
        // Branches count from 子 = 1 to 亥 = 12, so 寅 gives 3; 0 means that no hour follows.
        if (const wchar_t* h = std::wcschr(kHours, phrase[0]); h && phrase[0]) hour = static_cast<int>(h - kHours) + 1;
    }
    // Month, day and hour that were not found are passed as 0.
    return PackDate(dates.birthYear, monthCode, dayOfMonth, hour);
}

void ExtractPersonFields(const KString& text, LifeDates& out, SpouseList* spouses, bool wholePhrases) {
    ExtractPersonFields(Wide(text), out, spouses, wholePhrases);
}

// Null is read as an empty text, since a std::wstring must not be built from a null pointer.
void ExtractPersonFields(const wchar_t* text, LifeDates& out, SpouseList* spouses, bool wholePhrases) {
    ExtractPersonFields(std::wstring(text ? text : L""), out, spouses, wholePhrases);
}

PackedDate ParseDatePhrase(const KString& text) { return ParseDatePhrase(Wide(text)); }

PackedDate ParseDatePhrase(const wchar_t* text) { return ParseDatePhrase(std::wstring(text ? text : L"")); }
