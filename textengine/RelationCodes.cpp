#include "textengine/RelationCodes.h"

#include "textengine/ChineseNumerals.h"

#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Table {
    std::vector<std::wstring> words;
    std::vector<RelationKeyword> entries;
    // The entries by the first unit of their word, each list in table order.
    std::unordered_map<wchar_t, std::vector<int>> byFirstUnit;

    void Add(const std::wstring& word, int code) {
        words.push_back(word);
        entries.push_back({nullptr, static_cast<std::int16_t>(code)});
    }

    Table() {
        words.reserve(kRelationKeywordCount);
        Add(L"公子", 0);
        Add(L"之子", 0);
        Add(L"长子", 1);
        Add(L"長子", 1);
        Add(L"次子", 2);
        Add(L"幼子", 99);
        for (int n = 2; n <= 15; ++n) Add(OrdinalNumeral(n) + L"子", n);
        Add(L"养子", 98);
        Add(L"爱子", 94);
        Add(L"继子", 95);
        Add(L"赘子", 93);
        Add(L"义子", 90);
        Add(L"螟蛉子", 89);
        Add(L"嗣孙", 3000);
        Add(L"祧孙", 4000);
        Add(L"承祧孙", 4000);
        Add(L"嗣曾孙", 5000);
        Add(L"嗣子", 1000);
        Add(L"祧子", 2000);
        Add(L"兼祧子", 2001);
        Add(L"兼祧嗣子", 2001);
        Add(L"二祧嗣子", 2002);
        Add(L"两祧嗣子", 2002);
        static const wchar_t kThreeToNine[] = L"三四五六七八九";
        for (int n = 3; n <= 9; ++n) Add(std::wstring(1, kThreeToNine[n - 3]) + L"祧嗣子", 2000 + n);
        Add(L"之女", 100);
        Add(L"长女", 101);
        Add(L"長女", 101);
        Add(L"次女", 102);
        Add(L"幼女", 199);
        for (int n = 2; n <= 15; ++n) Add(OrdinalNumeral(n) + L"女", 100 + n);
        Add(L"爱女", 194);
        Add(L"继女", 195);
        Add(L"祧女", 196);
        Add(L"嗣女", 197);
        Add(L"养女", 198);
        for (int n = 16; n <= 50; ++n) Add(OrdinalNumeral(n) + L"子", n);
        // The ranks the composer writes beyond those: sons to 88 (89 is 螟蛉子)
        // and daughters to 93, so that every written term reads back.
        for (int n = 51; n <= 88; ++n) Add(OrdinalNumeral(n) + L"子", n);
        for (int n = 16; n <= 93; ++n) Add(OrdinalNumeral(n) + L"女", 100 + n);
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].word = words[i].c_str();
            byFirstUnit[words[i][0]].push_back(static_cast<int>(i));
        }
    }
};

const Table& KeywordTable() {
    static const Table table;
    return table;
}

}  // namespace

std::wstring OrdinalNumeral(int n) {
    static const wchar_t kDigits[] = L"〇一二三四五六七八九";
    if (n < 0) return std::wstring();
    if (n >= 100) {
        // Digit by digit, as the numerals write larger numbers.
        wchar_t digits[8];
        NumberToChinese(n, digits, true);
        return digits;
    }
    std::wstring s;
    if (n >= 20) s += kDigits[n / 10];
    if (n >= 10) s += L'十';
    if (n % 10 != 0 || n < 10) s += kDigits[n % 10];
    return s;
}

const RelationKeyword& RelationKeywordAt(int index) { return KeywordTable().entries.at(index); }

const RelationKeyword* RelationKeywordTable() { return KeywordTable().entries.data(); }

int FindRelationKeyword(const wchar_t* text, int* index) {
    if (!text || !*text) return -1;
    const Table& t = KeywordTable();
    // The earliest position where a word begins, and there the word that
    // stands first in the table: one pass over the text instead of a search
    // through it for each word.
    for (const wchar_t* at = text; *at; ++at) {
        const auto candidates = t.byFirstUnit.find(*at);
        if (candidates == t.byFirstUnit.end()) continue;
        for (int i : candidates->second) {
            const std::wstring& word = t.words[static_cast<size_t>(i)];
            if (std::wcsncmp(at, word.c_str(), word.size()) != 0) continue;
            if (index) *index = i;
            return static_cast<int>(at - text);
        }
    }
    return -1;
}

std::wstring FatherAndRelationTerm(const std::wstring& father, const std::wstring& term) {
    const std::wstring joined = father + term;
    int index = -1;
    // A term that is no relation word cannot be read back, with or without the mark.
    if (FindRelationKeyword(term.c_str(), &index) != 0 || term != RelationKeywordAt(index).word) return joined;
    if (FindRelationKeyword(joined.c_str(), &index) == static_cast<int>(father.size()) &&
        term == RelationKeywordAt(index).word)
        return joined;
    return father + L'\\' + term;
}
