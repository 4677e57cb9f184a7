#include "textengine/Colorize.h"

#include "textengine/GenealogyTextEngine.h"
#include "textengine/RelationCodes.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

#include <richedit.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <set>

namespace {

// Stands for characters the parser has already taken (a clause read, a word
// hidden inside an heir sentence), so later searches do not see them, while
// every position keeps its place in the text.
constexpr wchar_t kTaken = L'\uE000';
// Stands for what the parser's text does not hold at all: '|' and whatever
// lies outside the remainder.
constexpr wchar_t kRemoved = L'\uE001';

std::wstring WithoutBackslashes(std::wstring s) {
    RemoveAllOf(s, L'\\');
    return s;
}

std::wstring Trimmed(std::wstring s) {
    TrimTrailingPunctuation(s);
    return s;
}

// The analysis walks the text as the parser consumes it: w is the text with
// the parser's deletions replaced by kTaken, so w[i] stands at position i of
// the text the user sees. A span [from, size) is the part not yet consumed.
class FaultFinder {
public:
    FaultFinder(const std::wstring& text, bool noFather) : m_text(text), m_noFather(noFather) {}

    std::vector<TextFault> Run() {
        Analyse();
        std::sort(m_faults.begin(), m_faults.end(),
                  [](const TextFault& a, const TextFault& b) { return a.start < b.start; });
        return m_faults;
    }

private:
    void Mark(int start, int end, bool strike = false) {
        if (start < 0) start = 0;
        if (end > static_cast<int>(m_text.size())) end = static_cast<int>(m_text.size());
        if (start < end) m_faults.push_back({start, end, strike});
    }

    // The rest of the text from position from.
    std::wstring Rest(int from) const { return m_text.substr(from); }

    // Leading punctuation the parser trims: how many characters at from.
    int LeadingPunctuation(int from) const {
        std::wstring rest = Rest(from);
        const size_t before = rest.size();
        TrimLeadingPunctuation(rest);
        return static_cast<int>(before - rest.size());
    }

    void Analyse() {
        int at = LeadingPunctuation(0);
        const size_t comma = m_text.find_first_of(L"，,", at);
        if (comma == std::wstring::npos) {
            Mark(0, static_cast<int>(m_text.size()));
            return;
        }
        m_name = Trimmed(WithoutBackslashes(m_text.substr(at, comma - at)));
        const int nameLength = CharCount(m_name);
        if (nameLength == 0)
            Mark(static_cast<int>(comma), static_cast<int>(comma) + 1);
        else if (nameLength > 10)
            Mark(at, static_cast<int>(comma));
        at = static_cast<int>(comma) + 1;
        if (!m_noFather) {
            at += LeadingPunctuation(at);
            int index = -1;
            const int g = FindRelationKeyword(Rest(at).c_str(), &index);
            if (g < 0) {
                // Nothing after the comma: the comma stands where the father belongs.
                if (at >= static_cast<int>(m_text.size())) Mark(static_cast<int>(comma), static_cast<int>(comma) + 1);
                Mark(at, static_cast<int>(m_text.size()));
                return;
            }
            const RelationKeyword& k = RelationKeywordAt(index);
            const int wordEnd = at + g + static_cast<int>(std::wcslen(k.word));
            std::wstring father = Trimmed(WithoutBackslashes(m_text.substr(at, g)));
            if (std::wstring(k.word) == L"公子") father += L'公';
            const int fatherLength = CharCount(father);
            if (g == 0 || fatherLength == 0 || fatherLength > 10 || father == m_name) Mark(at, wordEnd);
            at = wordEnd;
        }
        if (at >= static_cast<int>(m_text.size())) return;
        Fields(at);
    }

    // ParseEntry step 5 and ParseFields.
    void Fields(int at) {
        std::wstring rest = Rest(at);
        int k = FindFieldKeyword(rest, nullptr, nullptr, 0, nullptr);
        if (k < 0) {
            int from = at + LeadingPunctuation(at);
            rest = Rest(from);
            if (rest == m_name) return;
            if (!m_name.empty() && rest.rfind(m_name, 0) == 0) {
                from += static_cast<int>(m_name.size());
                from += LeadingPunctuation(from);
            }
            Remainder(from, static_cast<int>(m_text.size()));
            return;
        }
        if (k > 0) {
            const int trimmed = LeadingPunctuation(at);
            k -= trimmed;
            at += trimmed;
            if (!(k >= 0 && m_text.compare(at, k, m_name) == 0 && static_cast<int>(m_name.size()) == k)) {
                Remainder(at, static_cast<int>(m_text.size()));
                return;
            }
            at += k;
        }
        int end = static_cast<int>(m_text.size());
        while (at < end) {
            rest = m_text.substr(at, end - at);
            int id1 = 0, end1 = 0;
            const int kk = FindFieldKeyword(rest, nullptr, &id1, 0, &end1);
            if (kk < 0) break;
            if (kk > 0 || id1 == kStopField) {
                Remainder(at, TrimmedEnd(at, end));
                return;
            }
            int idc = 0, endc = 0;
            const int c = FindFieldKeyword(rest, nullptr, &idc, end1, &endc);
            int valueStart = end1, valueEnd = 0, next = 0;
            if (c < 0) {
                valueEnd = static_cast<int>(rest.size());
                next = valueEnd;
            } else if (c == end1) {
                int idt = 0, endt = 0;
                const int t = FindFieldKeyword(rest, nullptr, &idt, c + 1, &endt);
                if (t >= 0 && idt == kStopField) {
                    Remainder(at, TrimmedEnd(at, end));
                    return;
                }
                valueStart = c;
                valueEnd = t < 0 ? static_cast<int>(rest.size()) : t;
                next = valueEnd;
            } else {
                valueEnd = c;
                next = c;
            }
            const std::wstring value = Trimmed(WithoutBackslashes(rest.substr(valueStart, valueEnd - valueStart)));
            Field(id1, value, at, at + end1, at + valueEnd);
            at += next;
            if (c < 0) return;
        }
        if (at < end) Remainder(at, TrimmedEnd(at, end));
    }

    // Where the text [at, end) ends after TrimTrailingPunctuation.
    int TrimmedEnd(int at, int end) const {
        std::wstring s = m_text.substr(at, end - at);
        TrimTrailingPunctuation(s);
        return at + static_cast<int>(s.size());
    }

    struct FieldRule {
        int id;
        int limit;
    };  // limit: the most characters the validation allows; 0 none

    void Field(int id, const std::wstring& value, int keywordStart, int keywordEnd, int valueEnd) {
        static const FieldRule kRules[] = {{1, 2}, {2, 2},  {3, 2},  {4, 3},  {5, 3},
                                           {6, 3}, {7, 10}, {8, 10}, {9, 10}, {16, 0}};
        for (const FieldRule& r : kRules) {
            if (r.id != id) continue;
            auto seen = m_fields.find(id);
            if (value.empty())
                Mark(keywordStart, keywordEnd);
            else if (seen != m_fields.end() && seen->second != value)
                Mark(keywordStart, valueEnd, true);
            else if (r.limit > 0 && CharCount(value) > r.limit)
                Mark(keywordStart, valueEnd);
            if (!value.empty()) m_fields[id] = value;
            return;
        }
        if (value.empty()) Mark(keywordStart, keywordEnd);  // a further name kind needs a value, of any length
    }

    // ---- ParseRemainder ---------------------------------------------------------------

    void Remainder(int from, int to) {
        if (from >= to) return;
        // The working text: the remainder in place, everything else taken; '|'
        // is removed by the parser, so it is taken too.
        std::wstring w(m_text.size(), kRemoved);
        for (int i = from; i < to; ++i) w[i] = m_text[i] == L'|' ? kRemoved : m_text[i];
        std::wstring sons = w;
        HeirSentences(sons);
        SonClauses(sons, w);
        DaughterClauses(w);
        DuplicateNames();
    }

    // The parser searches its text with '|' deleted; positions there map to w.
    std::wstring Compact(const std::wstring& w, std::vector<int>& map) const {
        std::wstring c;
        map.clear();
        for (int i = 0; i < static_cast<int>(w.size()); ++i)
            if (w[i] != kRemoved) {
                c += w[i];
                map.push_back(i);
            }
        map.push_back(static_cast<int>(w.size()));
        return c;
    }

    void HeirSentences(std::wstring& sons) {
        std::vector<int> map;
        const std::wstring text = Compact(sons, map);
        int from = 0, s = 0, e = 0;
        while (FindHeirSentence(text, from, &s, &e)) {
            int tail = e;
            while (tail < static_cast<int>(text.size()) && (text[tail] == L'曾' || text[tail] == L'孙')) ++tail;
            GenealogyTextEngine engine;
            PersonRecord heirs;
            KString sentence = ToKString(text.substr(s, tail - s));
            engine.ParseRemainder(sentence, &heirs);
            const int code = engine.GetErrorCode();
            if (code == kErrHeirNameEmpty || code == kErrHeirNameTooLong || code == kErrHeirNotFound) {
                Mark(map[s], map[e - 1] + 1);
            } else {
                for (const KString* list : {&heirs.sb_sizi1, &heirs.sb_tiaozi1})
                    for (const std::wstring& n : ListNames(*list))
                        m_heirs.push_back({n, false, map[s], map[tail - 1] + 1});
                // The special-children words of the sentence are not clauses.
                for (const wchar_t* word :
                     {L"养子", L"嗣子", L"祧子", L"爱子", L"义子", L"螟蛉子", L"继子", L"赘子", L"嗣孙", L"祧孙"}) {
                    const std::wstring wd = word;
                    for (size_t p = text.find(wd, s + 1); p != std::wstring::npos && static_cast<int>(p) < tail;
                         p = text.find(wd, p + 1))
                        for (size_t i = p; i < p + wd.size() && static_cast<int>(i) < tail; ++i) sons[map[i]] = kTaken;
                }
            }
            from = e > s ? e : s + 1;
        }
    }

    struct ListedName {
        std::wstring name;
        bool daughter;
        int start, end;  // where the clause or sentence stands
    };

    // Reads the clause of word at p of the compact text; the end of the
    // clause or -1 when refused.
    int Clause(const std::wstring& text, int p, int wordLength, bool daughters, std::wstring* list) {
        int code = 0;
        KString names;
        const int consumed = MeasureChildList(text, p + wordLength, daughters, &names, &code);
        if (consumed < 0) return -1;
        if (list) *list = Wide(names);
        return p + wordLength + consumed;
    }

    static void Take(std::wstring& w, const std::vector<int>& map, int from, int to) {
        for (int i = from; i < to; ++i) w[map[i]] = kTaken;
    }

    // The clauses of a word: the first `allowed` are read (six of 生子 and
    // 生女, one of a special word), every further one is too many. The names
    // of counted clauses are kept for the sibling check.
    void Clauses(std::wstring& w, std::wstring* alsoTake, const wchar_t* word, int allowed, bool daughters) {
        const std::wstring wd = word;
        const bool counted = allowed > 1;
        for (int clauses = 0;; ++clauses) {
            std::vector<int> map;
            const std::wstring text = Compact(w, map);
            const size_t p = text.find(wd);
            if (p == std::wstring::npos) return;
            std::wstring list;
            const int end = Clause(text, static_cast<int>(p), static_cast<int>(wd.size()), counted && daughters, &list);
            const int wordEnd = static_cast<int>(p + wd.size());
            const int taken = end < 0 ? wordEnd : end;
            if (clauses >= allowed)
                Mark(map[p], map[taken - 1] + 1, true);
            else if (end < 0)
                Mark(map[p], map[wordEnd - 1] + 1);
            else if (counted)
                for (const std::wstring& n : ListNames(list))
                    m_lists.push_back({n, daughters, map[p], map[end - 1] + 1});
            Take(w, map, static_cast<int>(p), taken);
            if (alsoTake) Take(*alsoTake, map, static_cast<int>(p), taken);
        }
    }

    // The sons' clauses are read on the text with the heir sentences' words
    // hidden; what they take is taken from the plain text too.
    void SonClauses(std::wstring& sons, std::wstring& w) {
        Clauses(sons, &w, L"生子", 6, false);
        for (const wchar_t* word :
             {L"养子", L"爱子", L"义子", L"螟蛉子", L"继子", L"嗣子", L"祧子", L"赘子", L"嗣孙", L"祧孙"})
            Clauses(sons, &w, word, 1, false);
    }

    void DaughterClauses(std::wstring& w) {
        Clauses(w, nullptr, L"生女", 6, true);
        for (const wchar_t* word : {L"养女", L"爱女", L"继女", L"嗣女", L"祧女"}) Clauses(w, nullptr, word, 1, true);
    }

    // CheckDuplicateSiblingNames: the sons, the heirs of heir sentences, then
    // the daughters; a name met again is marked where its clause stands.
    void DuplicateNames() {
        std::set<std::wstring> seen;
        std::vector<ListedName> order;
        for (const ListedName& n : m_lists)
            if (!n.daughter) order.push_back(n);
        for (const ListedName& n : m_heirs) order.push_back(n);
        for (const ListedName& n : m_lists)
            if (n.daughter) order.push_back(n);
        for (const ListedName& n : order) {
            std::wstring name = n.name;
            RemoveAllOf(name, L'\u3000');
            if (n.daughter) {
                const size_t mark = name.find_first_of(L"适盟嫁");
                if (mark != std::wstring::npos) name.resize(mark);
            }
            RemoveNotes(name);
            if (name.empty()) continue;
            if (!seen.insert(name).second) {
                Mark(n.start, n.end);
                return;  // the parser stops at the first
            }
        }
    }

    const std::wstring& m_text;
    bool m_noFather;
    std::wstring m_name;
    std::map<int, std::wstring> m_fields;
    std::vector<ListedName> m_lists;
    std::vector<ListedName> m_heirs;
    std::vector<TextFault> m_faults;
};

}  // namespace

std::vector<TextFault> FindGenealogyTextFaults(const std::wstring& text, bool noFather) {
    return FaultFinder(text, noFather).Run();
}

// ---- the rich edit ---------------------------------------------------------------------

namespace {

// SetRangeFormat; true when the range had to be formatted.
bool FormatRange(HWND richEdit, int start, int end, bool strikeout, bool underline, COLORREF color) {
    if (start >= end) return false;
    CHARRANGE range{start, end};
    ::SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATW format{};
    format.cbSize = sizeof(format);
    ::SendMessageW(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const DWORD wanted = (strikeout ? CFE_STRIKEOUT : 0) | (underline ? CFE_UNDERLINE : 0);
    const DWORD mask = CFM_COLOR | CFM_STRIKEOUT | CFM_UNDERLINE;
    if ((format.dwMask & mask) == mask && (format.dwEffects & CFE_AUTOCOLOR) == 0 && format.crTextColor == color &&
        (format.dwEffects & (CFE_STRIKEOUT | CFE_UNDERLINE)) == wanted)
        return false;
    format.dwMask = mask;
    format.dwEffects = wanted;
    format.crTextColor = color;
    ::SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return true;
}

}  // namespace

void SetRangeFormat(HWND richEdit, int start, int end, bool strikeout, bool underline, COLORREF color) {
    FormatRange(richEdit, start, end, strikeout, underline, color);
}

void ColorizeGenealogyText(HWND richEdit, bool analyse, const std::wstring& text, bool noFather) {
    CHARRANGE selection{};
    ::SendMessageW(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Drawing waits until the work is done: the selection moves from run to run.
    ::SendMessageW(richEdit, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(richEdit, EM_HIDESELECTION, TRUE, 0);
    std::vector<TextFault> faults;
    if (analyse) {
        // An accepted text has nothing to mark; the parser is the judge.
        GenealogyTextEngine engine;
        PersonRecord record;
        KString copy = ToKString(text);
        const bool accepted = engine.ParseEntry(copy, &record, noFather) == 1 && engine.GetErrorCode() == 0 &&
                              engine.ValidatePersonRecord(record, !noFather) == 1;
        if (!accepted) faults = FindGenealogyTextFaults(text, noFather);
    }
    // The text in runs of one look each: black between the faults, red on
    // them. Each run is formatted only when it does not look so already.
    const int length = static_cast<int>(text.size());
    std::vector<int> look(static_cast<size_t>(length), 0);  // 0 black, 1 red, 2 red struck through
    for (const TextFault& f : faults)
        for (int i = f.start; i < f.end && i < length; ++i) look[i] = std::max(look[i], f.strikeout ? 2 : 1);
    int runStart = 0;
    bool changed = false;
    for (int i = 1; i <= length; ++i) {
        if (i < length && look[i] == look[runStart]) continue;
        const int kind = look[runStart];
        changed |= FormatRange(richEdit, runStart, i, kind == 2, false, kind ? kFaultColour : RGB(0, 0, 0));
        runStart = i;
    }
    ::SendMessageW(richEdit, EM_HIDESELECTION, FALSE, 0);
    ::SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    ::SendMessageW(richEdit, WM_SETREDRAW, TRUE, 0);
    if (changed) ::InvalidateRect(richEdit, nullptr, FALSE);
}

void ColorizeGenealogyText(HWND richEdit, bool analyse, const KString& text, bool noFather) {
    ColorizeGenealogyText(richEdit, analyse, Wide(text), noFather);
}
