#pragma once
// Relation codes (sb_bei): the person's relation to the father, and at the
// same time which of the father's lists names the person.
//   -1 none; 0..99 sons (0 place not stated, n the n-th, 89..98 special sons,
//   99 youngest); 100..199 daughters (100 + n the n-th, 194..198 special,
//   199 youngest); 1000, 2000..2099, 3000, 4000..4099, 5000 heirs named by an
//   heir sentence; 20000 and above no relation stated.
#include <cstdint>
#include <string>

enum RelationCode : std::int16_t {
    kRelationNone = -1,
    kRelationSon = 0,
    kRelationEldestSon = 1,
    kRelationMizi = 89,
    kRelationYizi = 90,
    kRelationTiaosunListed = 91,
    kRelationSisunListed = 92,
    kRelationZhuizi = 93,
    kRelationAizi = 94,
    kRelationJizi = 95,
    kRelationTiaoziListed = 96,
    kRelationSiziListed = 97,
    kRelationYangzi = 98,
    kRelationYoungestSon = 99,
    kRelationDaughter = 100,
    kRelationEldestDaughter = 101,
    kRelationAinv = 194,
    kRelationJinv = 195,
    kRelationTiaonv = 196,
    kRelationSinv = 197,
    kRelationYangnv = 198,
    kRelationYoungestDaughter = 199,
    kRelationSiziHeir = 1000,
    kRelationTiaoziHeir = 2000,
    kRelationSisunHeir = 3000,
    kRelationTiaosunHeir = 4000,
    kRelationSicunsunHeir = 5000,
    kRelationUnstated = 20000,
};

struct RelationKeyword {
    const wchar_t* word;
    std::int16_t code;
};

constexpr int kRelationKeywordCount = 218;
// The table in search order; the order decides ties.
const RelationKeyword& RelationKeywordAt(int index);
// The kRelationKeywordCount entries in search order, as one array.
const RelationKeyword* RelationKeywordTable();

// The position of the earliest occurrence in text of any relation word, and
// through index that word's table index; -1 when none occurs. On equal
// positions the earlier table entry wins: in 李长子之子 长子 (1) beats 之子 (3),
// in 王五二十一子 二十一子 beats 十一子 because it starts earlier.
int FindRelationKeyword(const wchar_t* text, int* index);

// The father's name followed by the relation term as text that reads back as
// both: a "\" between them when the term would otherwise be found elsewhere,
// as 王五 + 十一子 would read as 王 + 五十一子.
std::wstring FatherAndRelationTerm(const std::wstring& father, const std::wstring& term);

// 1..99 as relation words write them: 二, 十一, 二十, 二十一 (never 廿);
// 100 and more digit by digit (一二三); empty below 0.
std::wstring OrdinalNumeral(int n);

inline bool IsSonCode(int code) { return code >= 0 && code <= 99; }
inline bool IsDaughterCode(int code) { return code >= 100 && code <= 199; }
