#pragma once
// The scalar functions that every database the wrapper opens carries:
// regexp(pattern, text) with the system's own regular expressions (also
// regexp(pattern, text1, text2, ...) over the texts joined by blanks, NULL
// counting as empty), and the
// 16-bit packing helpers LoWord, HiWord, MakeLong and Mod. SQL names match
// without regard to case.
struct sqlite3;

// Each registers one function on the connection; SQLite's result code.
int RegisterSqlLoWord(sqlite3* db);
int RegisterSqlHiWord(sqlite3* db);
int RegisterSqlMakeLong(sqlite3* db);
int RegisterSqlMod(sqlite3* db);
int RegisterSqlRegExp(sqlite3* db);

// All five; SQLITE_OK, or the code of the first registration that failed.
int RegisterSqlFunctions(sqlite3* db);

// How many patterns regexp() has compiled in this process: a statement that
// evaluates one constant pattern over many rows compiles it once.
long GetSqlRegExpCompileCount();

// The step budget of one regexp() call (one row), see KRegExp::SetStepBudget:
// far above what any genealogy text needs of a sane pattern, far below what a
// runaway pattern would take. A call that runs out ends its statement with an
// error; the count of such calls in this process lets a caller tell that
// failure from others.
inline constexpr long kSqlRegExpStepBudget = 2000000;
long GetSqlRegExpBudgetFailures();
// The most texts one regexp() call joins.
inline constexpr int kSqlRegExpMaxTexts = 64;
