// regexp() over genealogy text in the shape of the full-text search: one
// statement over a person table of 100,000 rows whose 51 name and text
// columns are joined with blanks, on an enciphered database. Prints rows per
// second for the patterns the search builds (several keywords, one keyword
// used as typed, and one that matches nothing).
#include "framework/KDatabase.h"
#include "framework/KPathHelpers.h"
#include "framework/KSqlFunctions.h"
#include "framework/KString.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t* const kColumns[] = {
    L"sb_min", L"sb_min1", L"sb_min2", L"sb_hui", L"sb_zihao1", L"sb_hao1", L"sb_tiaozi1", L"sb_sizi1", L"sb_zi1",
    L"sb_nv1", L"sb_zi2", L"sb_nv2", L"sb_zi3", L"sb_nv3", L"sb_zi4", L"sb_nv4", L"sb_zi5", L"sb_nv5", L"sb_zi6",
    L"sb_nv6", L"sb_text", L"sb_hangji", L"sb_min3", L"sb_zihao2", L"sb_zihao3", L"sb_hao2", L"sb_hao3",
    L"sb_sizi2", L"sb_sinv", L"sb_yangzi", L"sb_yangnv", L"sb_memo", L"sb_hangwen", L"sb_tiaozi2", L"sb_tiaonv",
    L"sb_aizi", L"sb_jizi", L"sb_ainv", L"sb_jinv", L"sb_zhuizi", L"sb_fangxi", L"sb_zhixia", L"sb_cebiantitle",
    L"sb_sisun1", L"s_tiaosun1", L"sb_sisun2", L"sb_tiaosun2", L"sb_dictname", L"sb_sicunsun", L"sb_yizi", L"sb_mizi"};
// Fill numbers its SQL parameters from this count: the key is parameter 1 and the columns take 2
// to 52, so the list can change only together with the assertion below.
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
static_assert(kColumnCount == 51);
constexpr int kRows = 100000;

const wchar_t kSurnames[] = L"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
const wchar_t kGiven[] = L"德明文武世家国宗仁义礼智信忠孝廉元亨利贞正大光华永昌";
const wchar_t* const kEras[] = {L"乾隆", L"嘉庆", L"道光", L"咸丰", L"同治", L"光绪", L"宣统", L"民国"};
const wchar_t kNumerals[] = L"一二三四五六七八九十";

// A fixed start, so that repeated runs of one build search the same rows and their figures can be
// compared.
unsigned g_seed = 12345;
// A linear congruential step whose product wraps at 32 bits. Its low bits repeat after short
// cycles, so the result is taken from the bits above 16 and lies in 0 to 32767. From 12345 the
// first call gives 21468, and the first surname picked is then number 21468 % 20 = 8, counted from
// 0.
unsigned Next() {
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 16) & 0x7FFF;
}
// The set must hold at least one character, since its length is the divisor; each character must
// be one UTF-16 unit, or Pick would return half of one.
wchar_t Pick(const wchar_t* set) { return set[Next() % std::wcslen(set)]; }

std::wstring Name(wchar_t surname) { return std::wstring(1, surname) + Pick(kGiven) + Pick(kGiven); }

// One person's genealogy text as typists write it.
std::wstring PersonText(wchar_t surname) {
    // Each piece must be added to a std::wstring: a literal plus a single character would move the
    // pointer, and two characters would add up as numbers.
    std::wstring text = L"字" + std::wstring(1, Pick(kGiven)) + Pick(kGiven) + L"，号" + Pick(kGiven) + Pick(kGiven);
    text += L"，生于" + std::wstring(kEras[Next() % 8]) + Pick(kNumerals) + L"十" + Pick(kNumerals) + L"年" +
            Pick(kNumerals) + L"月初" + Pick(kNumerals) + L"日子时";
    text += L"，殁于" + std::wstring(kEras[Next() % 8]) + Pick(kNumerals) + L"年，葬本村后山";
    text += L"。配" + std::wstring(1, Pick(kSurnames)) + L"氏，生卒失考。";
    // About one text in four gets this sentence, the one that the three-keyword pattern looks for.
    if (Next() % 4 == 0)
        text += L"立侄" + Name(surname) + L"为嗣。";
    return text;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Creates the table and writes all rows in one transaction. A failed prepare or insert rolls the
// rows back and returns false, after the statement, if there is one, has been finalized.
bool Fill(KDatabase& db) {
    std::wstring create = L"CREATE TABLE tblShiBiao(sb_id INTEGER PRIMARY KEY";
    std::wstring insert = L"INSERT INTO tblShiBiao VALUES(?";
    for (const wchar_t* column : kColumns) {
        create += std::wstring(L", ") + column + L" TEXT";
        insert += L", ?";
    }
    if (!db.Exec((create + L")").c_str()))
        return false;
    insert += L")";
    const bool began = db.BeginTransaction();
    // One statement, stepped and reset for every row.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db.GetHandle(), insert.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        db.RollbackTransaction(began);
        return false;
    }
    for (int row = 0; row < kRows; ++row) {
        const wchar_t surname = Pick(kSurnames);
        const std::wstring name = Name(surname);
        const std::wstring sons = L"/" + Name(surname) + L"/" + Name(surname) + L"/";
        const std::wstring daughters = L"/" + std::wstring(1, Pick(kGiven)) + L"英适" + Pick(kSurnames) + L"/";
        const std::wstring text = PersonText(surname);
        // A statement that has been stepped takes new bindings only after a reset; before the
        // first row the reset does nothing.
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, row + 1);
        for (int c = 0; c < kColumnCount; ++c) {
            const std::wstring column = kColumns[c];
            // Columns without content get an empty string, not NULL: one NULL operand would turn
            // the whole chain of || into NULL, and no pattern could match that row.
            const wchar_t* value = L"";
            if (column == L"sb_min")
                value = name.c_str();
            else if (column == L"sb_zi1")
                value = sons.c_str();
            else if (column == L"sb_nv1")
                value = daughters.c_str();
            else if (column == L"sb_text")
                value = text.c_str();
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the bound value does not
            // depend on the row's local strings. Column c is parameter c + 2 because the key comes
            // first.
            sqlite3_bind_text16(stmt, c + 2, value, -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            db.RollbackTransaction(began);
            return false;
        }
    }
    sqlite3_finalize(stmt);
    return db.CommitTransaction(began);
}

// pattern null: the same statement with the joined text only measured, to
// tell the cost of regexp from that of joining the columns.
void Measure(KDatabase& db, const std::wstring& joined, const wchar_t* pattern, const wchar_t* label) {
    const std::wstring sql = pattern ? L"SELECT sb_id FROM tblShiBiao WHERE regexp(?, " + joined + L") = 1"
                                     : L"SELECT sb_id FROM tblShiBiao WHERE length(" + joined + L") < ?";
    sqlite3_stmt* stmt = db.Prepare(sql.c_str());
    // With 0 bound, length(...) < 0 is false for every row: the statement still has to join all
    // the columns but returns nothing.
    if (pattern)
        KDatabase::BindText(stmt, 1, pattern);
    else
        KDatabase::BindInt(stmt, 1, 0);
    // The counter runs on across statements, so only its growth during this one is printed; it
    // shows whether a pattern is compiled once or again for each row.
    const long compiles = GetSqlRegExpCompileCount();
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    int found = 0;
    // Keeps the code that ended the loop, so that a query broken off by an error is marked in the
    // output and not taken for a complete one.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ++found;
    ::QueryPerformanceCounter(&end);
    sqlite3_finalize(stmt);
    const double seconds = Seconds(start, end);
    std::wprintf(L"%-30ls %6d of %d rows match  %7.3f s  %9.0f rows/s  compiled %ld time(s)%ls\n", label, found, kRows,
                 seconds, kRows / seconds, GetSqlRegExpCompileCount() - compiles,
                 rc == SQLITE_DONE ? L"" : L"  (step failed)");
}

}  // namespace

int wmain() {
    KDatabase::ConfigureEngine();
    const KString path = GetTempFolder() + L"kinloom-regexp-benchmark.ZPD";
    ::DeleteFileW(path);
    // The bytes come from a formula because the key only has to be the same for the whole run; it
    // makes the database an enciphered one.
    unsigned char key[128];
    for (int i = 0; i < 128; ++i)
        key[i] = static_cast<unsigned char>(i * 37 + 11);
    {
        KDatabase db;
        if (!db.Create(path, key, sizeof(key))) {
            std::wprintf(L"cannot create the benchmark database\n");
            return 1;
        }
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        if (!Fill(db)) {
            std::wprintf(L"cannot fill the benchmark database\n");
            return 1;
        }
        ::QueryPerformanceCounter(&end);
        std::wprintf(L"%d rows of %d joined columns written in %.2f s (enciphered database)\n", kRows, kColumnCount,
                     Seconds(start, end));
        // Builds the SQL expression a || ' ' || b and so on. The blank between two columns keeps a
        // plain keyword from matching across the end of one value and the start of the next.
        std::wstring joined;
        for (const wchar_t* column : kColumns)
            joined += (joined.empty() ? L"" : L" || ' ' || ") + std::wstring(column);
        // Runs first as the baseline: the time of a later line less this one is roughly what
        // regexp itself costs.
        Measure(db, joined, nullptr, L"joining only (no regexp)");
        Measure(db, joined, L"(张).*(德).*", L"two keywords (U+5F20 U+5FB7)");
        Measure(db, joined, L"(王).*(立侄).*(为嗣).*", L"three keywords");
        // The dot stands for one character, so 乾隆三十 matches, while 乾隆十年 does not: there the dot
        // takes 十 and 年 follows.
        Measure(db, joined, L"乾隆.十", L"one keyword with a wildcard");
        // Without a match the search cannot stop early in any row.
        Measure(db, joined, L"无此人", L"a keyword found nowhere");
        db.Close();
    }
    ::DeleteFileW(path);
    return 0;
}
