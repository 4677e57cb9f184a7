/*
 * Turns the text of one genealogy entry into a PersonRecord and can turn stored placeholder text
 * back into readable clauses. ParseEntry takes the name and the father off the front, ParseFields
 * then reads keyword and value pairs, and whatever follows goes to ParseRemainderText, which moves
 * heirs and children into slash-delimited lists (/甲/乙/) and leaves numbered or lettered
 * placeholders in the text. Each step shortens or rewrites the same string, so the order of the
 * steps is part of the grammar. Failures and warnings share m_code, which ShowParseError turns
 * into a message. ExpandPlaceholders reverses the replacement and must know each placeholder that
 * the parser writes.
 */
#include "textengine/GenealogyTextEngine.h"

#include "framework/KMessageBox.h"
#include "framework/KWin32.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/RelationCodes.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"
#include "textengine/NameKindLabels.h"

#include <cwchar>
#include <memory>
#include <set>
#include <vector>

// FieldWords and FieldPatterns are built in the row order of this table and read with the same
// index. The id selects the target in StoreField, while kStopField rows end the field section.
// Rows may overlap: FindFieldKeyword takes the earliest start, then the longest match, and only
// then the earlier row.
const FieldKeyword FieldKeywordTable[kFieldKeywordCount] = {
    {L"[，。、；]*名", 1},
    {L"[，。、；]*又名", 2},
    {L"[，。、；]*[亦一]名", 3},
    {L"[，。、；]*字", 4},
    {L"[，。、；]*又字", 5},
    {L"[，。、；]*[亦一]字", 6},
    {L"[，。、；]*号", 7},
    {L"[，。、；]*又号", 8},
    {L"[，。、；]*[亦一]号", 9},
    {L"[，。、；]*行", 16},
    {L"[，。、；]*讳", 10},
    {L"[，。、；]*学名", 11},
    {L"[，。、；]*官名", 12},
    {L"[，。、；]*法名", 13},
    {L"[，。、；]*职名", 14},
    {L"[，。、；]*笔名", 15},
    {L"[，。、；]*官讳", 17},
    {L"[，。、；]*乳名", 18},
    {L"[，。、；]*庠名", 19},
    {L"[，。、；]*派名", 20},
    {L"[，。、；]*原派名", 22},
    {L"[，。、；]*原派", 21},
    {L"[，。、；]*原行", 23},
    {L"[，。、；]*本行", 24},
    {L"[，。、；]*原名", 25},
    {L"[，。、；]*考名", 26},
    {L"[※，。/|《》？；：‘’“”［］｛｝、（）\u3000…——－！～￥％·|]|(生[子女于於缺逸年庚卒终殁歿失不未])", kStopField},
    {L"(表详)|(世表)|(详[前后])|([前后]详)", kStopField},
    {L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))", kStopField},
    {L"(官拜)|(夫妇)|(夫人)|(发室)|(幼*[殇殁歿])", kStopField},
    {L"([邑府]*[监庠贡佾禀]生)|((国学)|(拨贡)生)", kStopField},
    {L"(恩[授赐])|([儒孺]士)|(外[迁出])|(迁[居往陕])", kStopField},
};

namespace {

// A keyword entry "[，。、；]*W" (W a word, or [亦一] and a word) needs no
// matcher: its leftmost match is the first occurrence of W with the run of
// those marks right before it (W never starts with one of them, so no run
// reaches back across an earlier W), and the match ends after W.
struct KeywordWords {
    std::vector<std::wstring> words;  // empty: the entry is searched as a pattern
};

// Splits a simple table entry into plain words: [，。、；]*[亦一]名 gives 亦名 and 一名. An entry without the
// leading run of marks, such as the stop rows, returns no words and is searched as a pattern.
KeywordWords WordsOfEntry(const wchar_t* pattern) {
    static const std::wstring kLead = L"[，。、；]*";
    KeywordWords k;
    std::wstring rest = pattern;
    if (rest.compare(0, kLead.size(), kLead) != 0) return k;
    rest.erase(0, kLead.size());
    // The single empty prefix lets a plain word pass through the final loop unchanged.
    std::vector<std::wstring> firsts{L""};
    if (rest.compare(0, 4, L"[亦一]") == 0) {
        firsts = {L"亦", L"一"};
        rest.erase(0, 4);
    }
    // Any pattern character left over means that the rest is not literal text, so the entry stays
    // with the matcher.
    if (rest.empty() || rest.find_first_of(L"[]()*+?.|^$\\") != std::wstring::npos) return k;
    for (const std::wstring& f : firsts) k.words.push_back(f + rest);
    return k;
}

// Built on first use and kept; element i belongs to row i of FieldKeywordTable.
const std::vector<KeywordWords>& FieldWords() {
    static const std::vector<KeywordWords> words = [] {
        std::vector<KeywordWords> v;
        for (const FieldKeyword& k : FieldKeywordTable) v.push_back(WordsOfEntry(k.pattern));
        return v;
    }();
    return words;
}

// from must not be negative or past the end of the text; FindFieldKeyword checks this before
// calling. In 甲，又名乙 searched from 0, the word 又名 is found at 2, the start moves back over the ， to
// 1, and the end is 4.
bool FindKeywordWords(const KeywordWords& k, const std::wstring& text, int from, int* start, int* end) {
    size_t best = std::wstring::npos, bestLength = 0;
    for (const std::wstring& w : k.words) {
        const size_t q = text.find(w, static_cast<size_t>(from));
        // npos is the largest size_t, so a word that is not found can never replace an earlier
        // hit.
        if (q < best) {
            best = q;
            bestLength = w.size();
        }
    }
    if (best == std::wstring::npos) return false;
    // The walk back stops at from, so a match never covers text that the caller has already
    // consumed.
    size_t p = best;
    while (p > static_cast<size_t>(from) && std::wcschr(L"，。、；", text[p - 1])) --p;
    *start = static_cast<int>(p);
    *end = static_cast<int>(best + bestLength);
    return true;
}

// Compiled once, since a search runs over the whole table for every keyword looked up. The rows
// searched as plain words have a pattern here too, which keeps the indexes aligned.
std::vector<std::unique_ptr<Pattern>>& FieldPatterns() {
    static std::vector<std::unique_ptr<Pattern>> patterns = [] {
        std::vector<std::unique_ptr<Pattern>> v;
        for (const FieldKeyword& k : FieldKeywordTable) v.push_back(std::make_unique<Pattern>(k.pattern));
        return v;
    }();
    return patterns;
}

// Words of special children inside heir sentences are hidden behind two
// letters while the special clauses are read, then put back.
struct ProtectedWord {
    const wchar_t* word;
    const wchar_t* marker;
};
// No marker occurs inside a token such as YANGZI or TIAOSUN, so putting the words back cannot
// damage a token already written. A new marker or token has to keep this property.
const ProtectedWord kProtectedWords[] = {
    {L"养子", L"YZ"},   {L"嗣子", L"SZ"}, {L"祧子", L"TZ"}, {L"爱子", L"AZ"}, {L"义子", L"XZ"},
    {L"螟蛉子", L"MZ"}, {L"继子", L"JZ"}, {L"赘子", L"ZZ"}, {L"嗣孙", L"CS"}, {L"祧孙", L"TS"},
};

// wcschr also finds the terminating zero of the set, so a zero character is ruled out first.
bool IsIn(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }

int ListCount(const KString& list) { return static_cast<int>(ListNames(list).size()); }

}  // namespace

// ---- punctuation and keywords ------------------------------------------------

void TrimLeadingPunctuation(std::wstring& text) {
    // Each mark is tried once, in this order: ，。甲 becomes 甲, while 。，甲 becomes ，甲.
    for (wchar_t c : {L'，', L'。', L'；', L'：', L'、'})
        if (!text.empty() && text[0] == c) text.erase(0, 1);
}

void TrimTrailingPunctuation(std::wstring& text) {
    // The same single pass from the end: 甲。， becomes 甲, while 甲，。 becomes 甲，.
    for (wchar_t c : {L'，', L'。', L'；', L'：', L'、'})
        if (!text.empty() && text.back() == c) text.pop_back();
}

void TrimLeadingPunctuation(KString& text) {
    std::wstring w = Wide(text);
    TrimLeadingPunctuation(w);
    text = ToKString(w);
}

void TrimTrailingPunctuation(KString& text) {
    std::wstring w = Wide(text);
    TrimTrailingPunctuation(w);
    text = ToKString(w);
}

// Returns the start of the winning keyword at or after start, or -1. The start includes the marks
// before the word, and *end is the position where its value begins.
int FindFieldKeyword(const std::wstring& text, int* index, int* id, int start, int* end) {
    int bestStart = -1, bestEnd = -1, bestIndex = -1;
    auto& patterns = FieldPatterns();
    const auto& words = FieldWords();
    for (int i = 0; i < kFieldKeywordCount; ++i) {
        int s = 0, e = 0;
        int from = start;
        bool found = false;
        auto find = [&]() {
            // A start at or past the end is an ordinary miss, so callers can pass the end of the
            // previous keyword without checking it.
            if (from < 0 || from >= static_cast<int>(text.size())) return false;
            return words[i].words.empty() ? patterns[i]->Find(text, from, &s, &e)
                                          : FindKeywordWords(words[i], text, from, &s, &e);
        };
        while (find()) {
            // Only this occurrence is skipped; the same row goes on searching one character later.
            if (s >= 2 && text[s - 1] == L'\\') {  // an escaped keyword is text
                from = s + 1;
                continue;
            }
            found = true;
            break;
        }
        if (!found) continue;
        // The longer match must win a tie. In ，字乙 a stop row matches the ， alone and the 字 row
        // matches ，字, both at 0; the length makes it a field and not a stop. In the same way 原派名
        // wins over 原派.
        if (bestStart < 0 || s < bestStart || (s == bestStart && e - s > bestEnd - bestStart)) {
            bestStart = s;
            bestEnd = e;
            bestIndex = i;
        }
    }
    // The output pointers may be null, and without a match their targets keep their old values.
    if (bestStart >= 0) {
        if (index) *index = bestIndex;
        if (id) *id = FieldKeywordTable[bestIndex].id;
        if (end) *end = bestEnd;
    }
    return bestStart;
}

int FindFieldKeyword(const KString& text, int* index, int* id, int start, int* end) {
    return FindFieldKeyword(Wide(text), index, id, start, end);
}

// ---- ParseEntry ---------------------------------------------------------------

int GenealogyTextEngine::ParseEntry(KString& text, PersonRecord* out, bool noFather) {
    // The record is reset before anything is read, so after a failure it holds just the fields
    // parsed up to that point.
    out->Reset();
    std::wstring w = Wide(text);
    const int ok = [&]() -> int {
        TrimLeadingPunctuation(w);
        // The first comma, full-width or ASCII, ends the name; without one the entry is refused.
        const size_t comma = w.find_first_of(L"，,");
        if (comma == std::wstring::npos) return Fail(kErrNoName);
        std::wstring name = w.substr(0, comma);
        RemoveAllOf(name, L'\\');
        TrimTrailingPunctuation(name);
        out->sb_min = ToKString(name);
        w.erase(0, comma + 1);

        // With noFather set, sb_fu and sb_bei stay as Reset left them, and the text after the name
        // goes straight to the fields.
        if (!noFather) {
            TrimLeadingPunctuation(w);
            int index = -1;
            const int g = FindRelationKeyword(w.c_str(), &index);
            // A keyword at position 0 is refused like a missing one, because it would leave the
            // father without a name.
            if (g <= 0) return Fail(kErrNoFather);
            const RelationKeyword& k = RelationKeywordAt(index);
            std::wstring father = w.substr(0, g);
            RemoveAllOf(father, L'\\');
            TrimTrailingPunctuation(father);
            // The keyword 公子 takes in the 公 that belongs to the father's name, so it is put back:
            // 王德 before 公子 is stored as 王德公.
            if (std::wstring(k.word) == L"公子") father += L'公';
            out->sb_fu = ToKString(father);
            out->sb_bei = k.code;
            w.erase(0, g + std::wcslen(k.word));
        }
        if (w.empty()) return 1;

        int k = FindFieldKeyword(w, nullptr, nullptr, 0, nullptr);
        // Without any keyword the rest is free text. A repetition of the person's name at its
        // front is dropped, and a rest that is nothing but the name ends the parse.
        if (k < 0) {
            TrimLeadingPunctuation(w);
            if (w == name) return 1;
            if (!name.empty() && w.rfind(name, 0) == 0) {
                w.erase(0, name.size());
                TrimLeadingPunctuation(w);
            }
            TrimTrailingPunctuation(w);
            return ParseRemainderText(w, out) ? 1 : 0;
        }
        if (k == 0) return ParseFields(w, out) ? 1 : 0;
        const size_t before = w.size();
        TrimLeadingPunctuation(w);
        // k was measured before trimming, so it moves by the number of characters removed. For the
        // name 甲 and the text 甲，字乙 the keyword ，字 starts at 1; the part before it equals the name,
        // is erased, and the fields start at ，字. Any other text before the keyword sends
        // everything to the remainder.
        k -= static_cast<int>(before - w.size());
        if (k >= 0 && w.substr(0, k) == name) {
            w.erase(0, k);
            return ParseFields(w, out) ? 1 : 0;
        }
        return ParseRemainderText(w, out) ? 1 : 0;
    }();
    // The text is written back on failure too, so the caller sees what was left when the parse
    // stopped.
    text = ToKString(w);
    return ok;
}

// Each round needs a keyword at position 0. For 名甲，字乙。 the first round stores 甲 and leaves ，字乙。,
// the second stores 乙 and leaves 。, and that stop mark hands the rest to ParseRemainderText.
bool GenealogyTextEngine::ParseFields(std::wstring& text, PersonRecord* out) {
    while (!text.empty()) {
        int id1 = 0, end1 = 0;
        const int k = FindFieldKeyword(text, nullptr, &id1, 0, &end1);
        if (k < 0) break;
        // Text in front of the next keyword, or a stop at the front, ends the field section;
        // nothing is cut off before the remainder is read.
        if (k > 0 || id1 == kStopField) {
            TrimTrailingPunctuation(text);
            return ParseRemainderText(text, out);
        }
        int idc = 0, endc = 0;
        // The search starts after the current keyword, and a stop counts as a boundary too, so a
        // value ends at the next field or the next stop, whichever comes first.
        const int c = FindFieldKeyword(text, nullptr, &idc, end1, &endc);
        std::wstring value;
        if (c < 0) {
            value = text.substr(end1);
            text.clear();
            RemoveAllOf(value, L'\\');
            TrimTrailingPunctuation(value);
            return StoreField(id1, value, out);
        }
        if (c == end1) {
            // A keyword right after the keyword is the value (字行之: 行之).
            int idt = 0, endt = 0;
            // Searching from c + 1 passes over the start of the keyword that serves as the value,
            // so t marks the end of that value.
            const int t = FindFieldKeyword(text, nullptr, &idt, c + 1, &endt);
            // When a stop follows, nothing is stored, and the whole text, the first keyword
            // included, goes to the remainder.
            if (t >= 0 && idt == kStopField) {
                TrimTrailingPunctuation(text);
                return ParseRemainderText(text, out);
            }
            if (t < 0) {
                value = text.substr(c);
                text.clear();
            } else {
                value = text.substr(c, t - c);
                text.erase(0, t);
            }
        } else {
            value = text.substr(end1, c - end1);
            text.erase(0, c);
        }
        RemoveAllOf(value, L'\\');
        TrimTrailingPunctuation(value);
        if (!StoreField(id1, value, out)) return false;
    }
    if (text.empty()) return true;
    TrimTrailingPunctuation(text);
    return ParseRemainderText(text, out);
}

// An empty value fails, an equal repetition is accepted silently, and a different one replaces the
// first: 字甲 followed by 字乙 leaves 乙. m_code can therefore be set although the parse succeeds.
bool GenealogyTextEngine::SetFieldOnce(KString& field, const std::wstring& value, int emptyCode, int differentCode) {
    if (value.empty()) return Fail(emptyCode);
    if (field.IsEmpty()) {
        field = ToKString(value);
    } else if (Wide(field) != value) {
        field = ToKString(value);
        m_code = differentCode;  // a warning: the parse goes on
    }
    return true;
}

// The ids are those of FieldKeywordTable. A new id needs a case here or a label in name_kinds,
// otherwise its value ends the parse with kErrUnknownField.
bool GenealogyTextEngine::StoreField(int id, const std::wstring& value, PersonRecord* out) {
    switch (id) {
    case 1:
        return SetFieldOnce(out->sb_min1, value, kErrMingEmpty, kErrMingTwice);
    case 2:
        return SetFieldOnce(out->sb_min2, value, kErrYouMingEmpty, kErrYouMingTwice);
    case 3:
        return SetFieldOnce(out->sb_min3, value, kErrYiMingEmpty, kErrYiMingTwice);
    case 4:
        return SetFieldOnce(out->sb_zihao1, value, kErrZiEmpty, kErrZiTwice);
    case 5:
        return SetFieldOnce(out->sb_zihao2, value, kErrYouZiEmpty, kErrYouZiTwice);
    case 6:
        return SetFieldOnce(out->sb_zihao3, value, kErrYiZiEmpty, kErrYiZiTwice);
    case 7:
        return SetFieldOnce(out->sb_hao1, value, kErrHaoEmpty, kErrHaoTwice);
    case 8:
        return SetFieldOnce(out->sb_hao2, value, kErrYouHaoEmpty, kErrYouHaoTwice);
    case 9:
        return SetFieldOnce(out->sb_hao3, value, kErrYiHaoEmpty, kErrYiHaoTwice);
    case 16:
        return SetFieldOnce(out->sb_hangji, value, kErrHangEmpty, kErrHangTwice);
    default:
        break;
    }
    // These kinds are collected in sb_hui as labelled groups, one after another, so a repeated
    // kind is appended and does not replace the earlier value.
    if (const wchar_t* label = name_kinds::LabelOfField(id)) {
        if (value.empty()) return Fail(kErrNameKindEmpty);
        out->sb_hui += MakeNameKindGroup(label, ToKString(value));
        return true;
    }
    return Fail(kErrUnknownField);
}

// ---- the remainder: heirs, children, free text --------------------------------

bool FindHeirSentence(const std::wstring& text, int from, int* start, int* end) {
    static Pattern heirSentence(
        L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|"
        L"([为承继兼爲][(祧*嗣)祧]曾*孙*))");
    int s = 0, e = 0;
    // A candidate counts only when it is not escaped and no break mark lies inside it. In 立甲，以乙为嗣
    // the match from 立 runs across the ，, so the search restarts behind that mark and finds 以乙为嗣.
    while (heirSentence.Find(text, from, &s, &e)) {
        if (s >= 2 && text[s - 1] == L'\\') {
            from = s + 1;
            continue;
        }
        int breakAt = -1;
        for (int i = s + 1; i < e; ++i)
            if (IsIn(L"，。（/！“”《》()）※", text[i])) {
                breakAt = i;
                break;
            }
        if (breakAt >= 0) {
            from = breakAt + 1;
            continue;
        }
        *start = s;
        *end = e;
        return true;
    }
    return false;
}

int GenealogyTextEngine::ParseRemainder(KString& text, PersonRecord* out) {
    std::wstring w = Wide(text);
    const bool ok = ParseRemainderText(w, out);
    text = ToKString(w);
    return ok ? 1 : 0;
}

// Heir sentences are read first, because they may contain words like 嗣子 that the clause readers
// would take for a clause with a count; they are hidden until the sons' clauses are done. On
// failure the lists and the text keep whatever was already converted.
bool GenealogyTextEngine::ParseRemainderText(std::wstring& text, PersonRecord* out) {
    if (text.empty()) return true;
    RemoveAllOf(text, L'|');

    int from = 0, s = 0, e = 0;
    while (FindHeirSentence(text, from, &s, &e)) {
        const int next = TagRelationPhrases(text, s, e, out);
        if (next < 0) return false;
        // Hiding words can shorten the sentence, so the next start is forced past s and the loop
        // always advances.
        from = next > s ? next : s + 1;
    }

    if (!ParseClauses(text, L"生子", out->sb_zi, L'<', L'>', false, kErrTooManySonClauses)) return false;
    // One clause of each kind is allowed: 养子二/甲/乙/ leaves YANGZI in the text and /甲/乙/ in
    // sb_yangzi.
    if (!ParseSpecialChildren(text, L"养子", out->sb_yangzi, L"YANGZI", kErrSecondYangzi) ||
        !ParseSpecialChildren(text, L"爱子", out->sb_aizi, L"AIZI", kErrSecondAizi) ||
        !ParseSpecialChildren(text, L"义子", out->sb_yizi, L"YIZI", kErrSecondYizi) ||
        !ParseSpecialChildren(text, L"螟蛉子", out->sb_mizi, L"MIZI", kErrSecondMizi) ||
        !ParseSpecialChildren(text, L"继子", out->sb_jizi, L"JIZI", kErrSecondJizi) ||
        !ParseSpecialChildren(text, L"嗣子", out->sb_sizi2, L"SIZI", kErrSecondSizi) ||
        !ParseSpecialChildren(text, L"祧子", out->sb_tiaozi2, L"TIAOZI", kErrSecondSizi) ||
        !ParseSpecialChildren(text, L"赘子", out->sb_zhuizi, L"ZHUIZI", kErrSecondZhuizi) ||
        !ParseSpecialChildren(text, L"嗣孙", out->sb_sisun2, L"SISUN", kErrSecondSisun) ||
        !ParseSpecialChildren(text, L"祧孙", out->sb_tiaosun2, L"TIAOSUN", kErrSecondTiaosun))
        return false;
    // The hidden words come back only after every reader of sons and grandsons has run. The
    // readers below look for words with 女, which none of the restored words contains.
    for (const ProtectedWord& p : kProtectedWords) ReplaceAllOf(text, p.marker, p.word);
    if (!ParseClauses(text, L"生女", out->sb_nv, L'{', L'}', true, kErrTooManyDaughterClauses)) return false;
    if (!ParseSpecialChildren(text, L"养女", out->sb_yangnv, L"YANGNV", kErrSecondYangnv) ||
        !ParseSpecialChildren(text, L"爱女", out->sb_ainv, L"AINV", kErrSecondAinv) ||
        !ParseSpecialChildren(text, L"继女", out->sb_jinv, L"JINV", kErrSecondJinv) ||
        !ParseSpecialChildren(text, L"嗣女", out->sb_sinv, L"SINV", kErrSecondSinv) ||
        !ParseSpecialChildren(text, L"祧女", out->sb_tiaonv, L"TIAONV", kErrSecondSinv))
        return false;
    // The check compares names across lists, so it has to wait until the lists are filled.
    if (!CheckDuplicateSiblingNames(*out)) return Fail(kErrDuplicateSiblings);
    // sb_text must be set before IsDetailElsewhereEntry runs, since that test reads both the text
    // and the lists of the record.
    out->sb_text = ToKString(text);
    out->sb_detail = -1;
    out->sb_bx = IsDetailElsewhereEntry(*out) ? 1 : 0;
    return true;
}

// lists must point to six strings; a seventh clause is an error. The clauses are numbered from 1
// in text order: 生子二/甲/乙/，生子一/丙/ becomes <1>，<2>, with /甲/乙/ in lists[0] and /丙/ in lists[1].
bool GenealogyTextEngine::ParseClauses(std::wstring& text, const wchar_t* word, KString* lists, wchar_t open,
                                       wchar_t close, bool daughters, int tooManyCode) {
    const size_t wordLength = std::wcslen(word);
    int clauses = 0;
    for (size_t p = text.find(word); p != std::wstring::npos; p = text.find(word, p)) {
        if (clauses == 6) return Fail(tooManyCode);
        const int pos = static_cast<int>(p + wordLength);
        const int consumed = ParseChildList(text, pos, daughters, lists[clauses]);
        if (consumed < 0) return false;
        ++clauses;
        std::wstring placeholder;
        placeholder += open;
        placeholder += std::to_wstring(clauses);
        placeholder += close;
        text.replace(p, pos + consumed - p, placeholder);
        // The search resumes behind the placeholder, whose length differs from that of the clause
        // it replaced.
        p += placeholder.size();
    }
    return true;
}

// Returns the number of characters from pos through the closing slash, or -1 with *code set. For
// 生子二/甲/乙/， and pos 2 the slashes lie at 1, 3 and 5 of the clause, so the result is 6 and the list
// is /甲/乙/.
int MeasureChildList(const std::wstring& text, int pos, bool daughters, KString* list, int* code) {
    static Pattern nextClause(L"(([生养嗣祧继爱赘义]|(螟蛉))子)|([生养嗣祧继爱]女)");
    int clauseEnd = static_cast<int>(text.size());
    int s = 0, e = 0;
    // The clause is cut at the next child word, so the slashes of a following list are not counted
    // against this one.
    if (nextClause.Find(text, pos, &s, &e)) clauseEnd = s;
    const int count = ChineseToNumber(text.c_str() + pos);
    if (count == 0) {
        *code = kErrChildCountMissing;
        return -1;
    }
    const std::wstring clause = text.substr(pos, clauseEnd - pos);
    const size_t first = clause.find(L'/');
    if (first == std::wstring::npos) {
        *code = kErrChildSlashes;
        return -1;
    }
    size_t at = first;
    // The stated number decides how many names are read; a slash missing on the way means fewer
    // names than announced.
    for (int i = 0; i < count; ++i) {
        const size_t next = clause.find(L'/', at + 1);
        if (next == std::wstring::npos) {
            *code = kErrChildSlashes;
            return -1;
        }
        if (next == at + 1) {
            *code = kErrChildNameEmpty;
            return -1;
        }
        // This copy serves the length check alone. The marriage note and other notes are cut from
        // it so that they do not count towards the limit of ten characters, but they stay in the
        // stored list.
        std::wstring name = clause.substr(at + 1, next - at - 1);
        if (daughters) {
            const size_t mark = name.find_first_of(L"适盟嫁");
            if (mark != std::wstring::npos) name.resize(mark);  // a note after the mark is cut with it
        }
        RemoveNotes(name);
        if (CharCount(name) > 10) {
            *code = kErrChildSlashes;
            return -1;
        }
        at = next;
    }
    // A slash after the last counted name means more names than announced: 一/甲/乙/ is refused.
    if (clause.find(L'/', at + 1) != std::wstring::npos) {
        *code = kErrChildSlashes;
        return -1;
    }
    // A null list makes this a pure measurement. The escapes are removed from the list only, so
    // the returned length still fits the original text.
    if (list) {
        std::wstring names = clause.substr(first, at - first + 1);
        RemoveAllOf(names, L'\\');
        *list = ToKString(names);
    }
    return static_cast<int>(at + 1);
}

int GenealogyTextEngine::ParseChildList(const std::wstring& text, int pos, bool daughters, KString& list) {
    return MeasureChildList(text, pos, daughters, &list, &m_code);
}

// A missing word is a success and leaves the list alone. The clause is replaced by its token
// first, and a second occurrence of the word behind the token then fails with code.
bool GenealogyTextEngine::ParseSpecialChildren(std::wstring& text, const wchar_t* word, KString& list,
                                               const wchar_t* token, int code) {
    const size_t p = text.find(word);
    if (p == std::wstring::npos) return true;
    const int pos = static_cast<int>(p + std::wcslen(word));
    const int consumed = ParseChildList(text, pos, false, list);
    if (consumed < 0) return false;
    text.replace(p, pos + consumed - p, token);
    if (text.find(word, p + std::wcslen(token)) != std::wstring::npos) return Fail(code);
    return true;
}

// s is the opening word and e the end of the match. Returns the end of the sentence after all
// replacements, or -1 with m_code set. 以甲、乙为嗣 becomes 以#1#、#2#为嗣, the list becomes /甲/乙/, and e
// goes from 6 to 10.
int GenealogyTextEngine::TagRelationPhrases(std::wstring& text, int s, int e, PersonRecord* out) {
    static Pattern heirWord(L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))");
    std::wstring phrase = text.substr(s + 1);
    int v = 0, ve = 0;
    if (!heirWord.Find(phrase, 0, &v, &ve)) return e;
    // The character behind the match tells sons from grandsons and great-grandsons; the end of the
    // text counts as none.
    const wchar_t after = e < static_cast<int>(text.size()) ? text[e] : 0;
    const bool grandson = after == L'孙';
    const bool greatGrandson = after == L'曾';
    const bool tiao = phrase.substr(v, ve - v).find(L'祧') != std::wstring::npos;
    // Only the part in front of the heir word holds names. For 以甲为兼祧 followed by 孙 it is 甲为, and
    // the 为 has to go or it would become part of the name.
    phrase.resize(v);
    if (tiao && grandson && !phrase.empty() && (phrase.back() == L'为' || phrase.back() == L'爲')) phrase.pop_back();

    // Hide special-children words of the sentence from the clause readers. The
    // grandson marks after the match (为嗣孙) belong to the sentence too, or
    // 嗣孙 would be read as a clause without count.
    int tail = e;
    while (tail < static_cast<int>(text.size()) && (text[tail] == L'曾' || text[tail] == L'孙')) ++tail;
    std::wstring sentence = text.substr(s + 1, tail - s - 1);
    for (const ProtectedWord& p : kProtectedWords) ReplaceAllOf(sentence, p.word, p.marker);
    text.replace(s + 1, tail - s - 1, sentence);
    // A marker can be shorter than its word (螟蛉子 becomes MZ), so the end moves by the difference.
    e += static_cast<int>(sentence.size()) - (tail - s - 1);

    KString kin = ToKString(phrase);
    StripKinshipWords(kin);
    phrase = Wide(kin);

    // Each pair of list and mark must agree with the heirs table in ExpandPlaceholders. 曾 decides
    // first, whether or not 祧 is present; without 曾, 祧 or 孙 the heir goes to sb_sizi1.
    KString* list = &out->sb_sizi1;
    wchar_t mark = L'#';
    if (greatGrandson) {
        list = &out->sb_sicunsun;
        mark = L'$';
    } else if (tiao && grandson) {
        list = &out->s_tiaosun1;
        mark = L'@';
    } else if (tiao) {
        list = &out->sb_tiaozi1;
        mark = L'*';
    } else if (grandson) {
        list = &out->sb_sisun1;
        mark = L'!';
    }

    int searchFrom = s + 1;
    while (!phrase.empty()) {
        int index = -1;
        const int r = FindRelationKeyword(phrase.c_str(), &index);
        // Everything through the relation keyword describes the kinship and is dropped; the heir's
        // name follows it.
        if (r >= 0) phrase.erase(0, r + std::wcslen(RelationKeywordAt(index).word));
        std::wstring name;
        const size_t comma = phrase.find(L'、');
        if (comma == std::wstring::npos) {
            name = phrase;
            phrase.clear();
        } else {
            name = phrase.substr(0, comma);
            phrase.erase(0, comma + 1);
        }
        if (name.empty()) {
            m_code = kErrHeirNameEmpty;
            return -1;
        }
        if (CharCount(name) > 2) {
            m_code = kErrHeirNameTooLong;
            return -1;
        }
        if (list->IsEmpty())
            *list = ToKString(L"/" + name + L"/");
        else
            *list += ToKString(name + L"/");
        // The number is the name's place in the whole list, so a second sentence of the same kind
        // continues the count and does not start again at 1.
        const int n = ListCount(*list);
        const size_t found = text.find(name, searchFrom);
        if (found == std::wstring::npos) {
            m_code = kErrHeirNotFound;
            return -1;
        }
        std::wstring marker;
        marker += mark;
        marker += std::to_wstring(n);
        marker += mark;
        text.replace(found, name.size(), marker);
        // The next name is looked for from this marker onwards, so the names are replaced in
        // reading order and an earlier part of the text is left alone.
        searchFrom = static_cast<int>(found);
        e += static_cast<int>(marker.size()) - static_cast<int>(name.size());
    }
    return e;
}

// One set covers the sons, the heirs in sb_sizi1 and sb_tiaozi1, and the daughters, so a son and a
// daughter may not share a name either. Names are compared without full-width spaces and notes,
// and a daughter's without her marriage: 乙适王 counts as 乙. Empty names are ignored.
bool GenealogyTextEngine::CheckDuplicateSiblingNames(const PersonRecord& r) {
    std::set<std::wstring> seen;
    auto add = [&seen](std::wstring name, bool daughter) {
        RemoveAllOf(name, L'\u3000');
        if (daughter) {
            const size_t mark = name.find_first_of(L"适盟嫁");
            if (mark != std::wstring::npos) name.resize(mark);
        }
        RemoveNotes(name);
        if (name.empty()) return true;
        return seen.insert(name).second;
    };
    for (int i = 0; i < 6; ++i)
        for (const std::wstring& n : ListNames(r.sb_zi[i]))
            if (!add(n, false)) return false;
    for (const KString* heirs : {&r.sb_sizi1, &r.sb_tiaozi1})
        for (const std::wstring& n : ListNames(*heirs))
            if (!add(n, false)) return false;
    for (int i = 0; i < 6; ++i)
        for (const std::wstring& n : ListNames(r.sb_nv[i]))
            if (!add(n, true)) return false;
    return true;
}

// ---- summary entries and placeholders -----------------------------------------

bool IsDetailElsewhereEntry(const PersonRecord& r) {
    static Pattern detailWords(
        L"(表详)|(详前)|(详后)|(前详)|(后详)|(表随)|(名表)|(细表)|(世表)|(详见)|(详情)|(见前)|(见后)|"
        L"(表见)|(详.*支下)|(详.*系下)|(详生父)|(详嗣父)");
    // Looking at the first list is enough for a parsed record, since ParseClauses fills the lists
    // from index 0. Any child or heir list with content means the details are given here, whatever
    // the text says.
    if (!r.sb_zi[0].IsEmpty() || !r.sb_nv[0].IsEmpty()) return false;
    for (const KString* l :
         {&r.sb_sizi1, &r.sb_tiaozi1, &r.sb_sisun1,  &r.s_tiaosun1, &r.sb_sicunsun, &r.sb_sisun2, &r.sb_tiaosun2,
          &r.sb_sizi2, &r.sb_sinv,    &r.sb_tiaozi2, &r.sb_tiaonv,  &r.sb_yangzi,   &r.sb_yangnv, &r.sb_aizi,
          &r.sb_yizi,  &r.sb_mizi,    &r.sb_jizi,    &r.sb_ainv,    &r.sb_jinv,     &r.sb_zhuizi})
        if (!l->IsEmpty()) return false;
    return detailWords.Find(Wide(r.sb_text));
}

void ExpandPlaceholders(PersonRecord& r) {
    std::wstring t = Wide(r.sb_text);
    // Rebuilds a clause as the word, the Chinese count and the list. The count is taken from the
    // list, so it follows the names now stored.
    auto clause = [](const wchar_t* word, const KString& list) {
        wchar_t count[8];
        NumberToChinese(ListCount(list), count, true);
        return std::wstring(word) + count + Wide(list);
    };
    for (int n = 1; n <= 6; ++n) {
        const std::wstring num = std::to_wstring(n);
        if (!r.sb_zi[n - 1].IsEmpty()) {
            // ParseClauses writes <n>; the ^n^ form is tried only when <n> is absent, and it shows
            // the same list under 养子. The daughters' {n} and &n& work the same way.
            if (t.find(L"<" + num + L">") != std::wstring::npos)
                ReplaceAllOf(t, L"<" + num + L">", clause(L"生子", r.sb_zi[n - 1]));
            else
                ReplaceAllOf(t, L"^" + num + L"^", clause(L"养子", r.sb_zi[n - 1]));
        }
        if (!r.sb_nv[n - 1].IsEmpty()) {
            if (t.find(L"{" + num + L"}") != std::wstring::npos)
                ReplaceAllOf(t, L"{" + num + L"}", clause(L"生女", r.sb_nv[n - 1]));
            else
                ReplaceAllOf(t, L"&" + num + L"&", clause(L"养女", r.sb_nv[n - 1]));
        }
    }
    // These are the tokens passed to ParseSpecialChildren. None is part of another, so the order
    // of the rows does not matter; a new token has to keep that.
    const struct {
        const wchar_t* token;
        const wchar_t* word;
        const KString* list;
    } specials[] = {
        {L"YANGZI", L"养子", &r.sb_yangzi},  {L"SISUN", L"嗣孙", &r.sb_sisun2},  {L"TIAOSUN", L"祧孙", &r.sb_tiaosun2},
        {L"AIZI", L"爱子", &r.sb_aizi},      {L"YIZI", L"义子", &r.sb_yizi},     {L"MIZI", L"螟蛉子", &r.sb_mizi},
        {L"ZHUIZI", L"赘子", &r.sb_zhuizi},  {L"JIZI", L"继子", &r.sb_jizi},     {L"SIZI", L"嗣子", &r.sb_sizi2},
        {L"TIAOZI", L"祧子", &r.sb_tiaozi2}, {L"YANGNV", L"养女", &r.sb_yangnv}, {L"AINV", L"爱女", &r.sb_ainv},
        {L"JINV", L"继女", &r.sb_jinv},      {L"SINV", L"嗣女", &r.sb_sinv},     {L"TIAONV", L"祧女", &r.sb_tiaonv},
    };
    for (const auto& s : specials)
        if (!s.list->IsEmpty()) ReplaceAllOf(t, s.token, clause(s.word, *s.list));
    // An heir marker stands for a single name, since the wording of the sentence stayed in the
    // text. The mark on both sides of the number keeps #1# from matching inside #10#.
    const struct {
        wchar_t mark;
        const KString* list;
    } heirs[] = {
        {L'*', &r.sb_tiaozi1}, {L'#', &r.sb_sizi1}, {L'@', &r.s_tiaosun1}, {L'!', &r.sb_sisun1}, {L'$', &r.sb_sicunsun},
    };
    for (const auto& h : heirs) {
        const std::vector<std::wstring> names = ListNames(*h.list);
        for (size_t i = 0; i < names.size(); ++i) {
            std::wstring marker;
            marker += h.mark;
            marker += std::to_wstring(i + 1);
            marker += h.mark;
            ReplaceAllOf(t, marker, names[i]);
        }
    }
    // Only the text changes; the lists keep their contents.
    r.sb_text = ToKString(t);
}

// ---- messages -----------------------------------------------------------------

void GenealogyTextEngine::ShowParseError() const {
    // A code without a text shows no box.
    if (const wchar_t* text = ParseErrorText(m_code)) AppMessageBoxEx(text, MB_OK | MB_ICONWARNING);
}
