#pragma once
// Genealogies in the forms older releases left them, crafted for the tests of
// the upgrade and of the opening code: each with four persons in three
// lineages, in the schema and rows of the stamp asked for.
#include "framework/KDatabase.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace oldforms {

std::wstring Str(long long v);

// Runs a statement and expects it to succeed.
bool Exec(KDatabase& db, const std::wstring& sql);

// Rows of a query as texts, one vector per row.
std::vector<std::vector<std::wstring>> Rows(KDatabase& db, const wchar_t* sql);

std::set<std::wstring> ColumnsOf(KDatabase& db, const wchar_t* table);

struct Person {
    int id;
    int generation;
    const wchar_t* name;
    int father;
    const wchar_t* lineage;
};

// The founder in his lineage, two sons who head the lineages 二房 and 三房,
// and a grandson in 三房.
extern const Person kPersons[4];

struct Crafted {
    std::uint32_t stamp;
    bool familyTree = false;
    bool oldBook = false;
};

// A genealogy "陈氏宗谱" in the form a release of that stamp left it, with
// persons, enciphered under the key (none: a plain file).
void CraftOldGenealogy(const std::wstring& path, const Crafted& c, const void* key = nullptr, int keyLength = 0);

}  // namespace oldforms
