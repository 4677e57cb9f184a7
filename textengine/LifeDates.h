#pragma once
// Birth and death dates of a person and the person's spouses, read out of the
// genealogy text each time (they are not stored as columns).
#include "textengine/EraTable.h"

#include <string>
#include <vector>

struct LifeDates {
    int birthAmbiguous = 0;
    int deathAmbiguous = 0;
    std::wstring birthText;
    std::wstring deathText;
    int birthYear = kYearNone;
    int deathYear = kYearNone;
};

using SpouseList = std::vector<LifeDates>;

// Fills out with the person's own birth and death and, when spouses is given,
// appends one LifeDates per spouse in the order they are written. wholePhrases
// lets each date text run to the next delimiter (month, day and hour
// included); otherwise it ends after its year.
void ExtractPersonFields(const std::wstring& text, LifeDates& out, SpouseList* spouses, bool wholePhrases);
void ExtractPersonFields(const KString& text, LifeDates& out, SpouseList* spouses, bool wholePhrases);
void ExtractPersonFields(const wchar_t* text, LifeDates& out, SpouseList* spouses, bool wholePhrases);

// The length of the year part at the start of p, -1 when it holds neither
// 年/岁 nor a sexagenary pair.
int DatePhraseLength(const wchar_t* p);

// The first position at or after pos that holds a date delimiter, or the end.
int ExtendToDelimiter(const wchar_t* text, int pos);

// The birth date of a person's text as a PackedDate; 0 when it has no birth year.
PackedDate ParseDatePhrase(const std::wstring& text);
PackedDate ParseDatePhrase(const KString& text);
PackedDate ParseDatePhrase(const wchar_t* text);
