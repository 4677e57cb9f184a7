#pragma once
// The correction table (cortbl): pairs of a wrong word and the right word that
// replaces it, checked when the user enters them, applied once to every
// stored record, and carried between genealogies as a ".lfjbfix" file.
//
// Invariants:
//  1. A pair never feeds on its own result: a right word that holds its wrong
//     word is stored with a "\" after each character of those occurrences, and
//     in the columns that keep names (no comparison there expects a "\") an
//     occurrence that already stands inside its right word is left alone.
//  2. Corrections never match inside what the parser stores for itself: the
//     placeholder tokens of sb_text (<1>, {2}, #1#, YANGZI ...) and the final
//     marker G or Z of a stored name.
//  3. A correction file is outside input: every length is checked against the
//     bytes that remain before anything is made of it, and a file that ends
//     inside a pair is refused whole.
//  4. Every unit that writes several rows is one transaction: an import adds
//     all of its new pairs or none; a run over the records keeps the rows done
//     when it is cancelled.
#include <string>
#include <vector>

class KBuffer;
class KDatabase;
class KProgressDlg;
struct LinkingContext;

struct CorrectionPair {
    std::wstring error;
    std::wstring right;
};

// The pairs of cortbl in table order.
std::vector<CorrectionPair> ReadCorrectionPairs(KDatabase& db);

enum class CorrectionRefusal {
    kNone,
    kKeyword,   // 57412: a digit, a lower-case Latin letter or ASCII punctuation
    kTooShort,  // 57596: a one-character wrong word inside its right word
};
// Checks a pair the user entered and, when it is accepted, protects right (a
// "\" after each character of every occurrence of error inside it).
CorrectionRefusal CheckCorrectionPair(const std::wstring& error, std::wstring& right);
// The refusal's message text; empty for kNone.
const wchar_t* CorrectionRefusalText(CorrectionRefusal refusal);

// The stored text of a record column with every pair applied, placeholders
// and final name markers untouched. nameColumn: a column that keeps names or
// lists of names (invariant 1).
std::wstring CorrectStoredText(const std::wstring& text, const std::vector<CorrectionPair>& pairs, bool nameColumn);

// 修正数据库: every row of the context's person table corrected, in one
// transaction committed also after a cancel (the rows done stay corrected).
// In the family-tree work mode only the columns that mode reads are written.
// The rows changed, or -1 when the run could not begin or commit.
int ApplyCorrectionsToRecords(const LinkingContext& context, const std::vector<CorrectionPair>& pairs,
                              KProgressDlg* progress = nullptr);

// The key of correction files: the setting "CorrectionFileKey" under the
// program's registry key, by default the string-table text.
std::wstring CorrectionFileKey();
// The file's bytes for the pairs, sealed under the key.
bool WriteCorrectionFile(const std::vector<CorrectionPair>& pairs, const wchar_t* key, KBuffer& out);
// The pairs of a file's bytes; false, with nothing in pairs, for a file that
// is not a correction file under that key or that ends inside a pair.
bool ReadCorrectionFile(const void* bytes, int size, const wchar_t* key, std::vector<CorrectionPair>& pairs);
// Adds the pairs whose wrong word is not in cortbl yet (letter case ignored),
// in one transaction: all or none. The pairs added, or -1 when nothing was
// stored.
int ImportCorrectionPairs(KDatabase& db, const std::vector<CorrectionPair>& pairs);
