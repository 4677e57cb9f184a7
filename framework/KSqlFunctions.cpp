#include "framework/KSqlFunctions.h"

#include "framework/KRegExp.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace {

std::atomic<long> g_regExpCompiles{0};
std::atomic<long> g_regExpBudgetFailures{0};

void LoWord(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1) return;
    sqlite3_result_int(ctx, sqlite3_value_int(argv[0]) & 0xFFFF);
}

void HiWord(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1) return;
    const std::uint32_t value = static_cast<std::uint32_t>(sqlite3_value_int(argv[0]));
    sqlite3_result_int(ctx, static_cast<int>(value >> 16));
}

void MakeLong(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2) return;
    const std::uint32_t low = static_cast<std::uint32_t>(sqlite3_value_int(argv[0])) & 0xFFFF;
    const std::uint32_t high = static_cast<std::uint32_t>(sqlite3_value_int(argv[1]));
    sqlite3_result_int(ctx, static_cast<int>((high << 16) | low));
}

void Mod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2) return;
    const std::uint32_t dividend = static_cast<std::uint32_t>(sqlite3_value_int(argv[0])) & 0xFFFF;
    const std::uint32_t divisor = static_cast<std::uint32_t>(sqlite3_value_int(argv[1])) & 0xFFFF;
    if (divisor == 0) return;  // no remainder: NULL rather than a division fault
    sqlite3_result_int(ctx, static_cast<int>(dividend % divisor));
}

void DestroyRegExp(void* re) { delete static_cast<KRegExp*>(re); }

void RegExp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) return;
    // With several texts: their join with a blank between each two, made in
    // one pass (a chain of || in SQL copies the growing text once per column).
    std::wstring joined;
    if (argc > 2) {
        for (int i = 1; i < argc; ++i) {
            if (i > 1) joined += L' ';
            const wchar_t* part = static_cast<const wchar_t*>(sqlite3_value_text16(argv[i]));
            if (part) joined.append(part, static_cast<size_t>(sqlite3_value_bytes16(argv[i])) / sizeof(wchar_t));
        }
    }
    const wchar_t* text = argc > 2 ? joined.c_str() : static_cast<const wchar_t*>(sqlite3_value_text16(argv[1]));
    if (!text) return;
    // A constant pattern stays compiled for every row of the statement.
    KRegExp* re = static_cast<KRegExp*>(sqlite3_get_auxdata(ctx, 0));
    if (!re) {
        const wchar_t* pattern = static_cast<const wchar_t*>(sqlite3_value_text16(argv[0]));
        if (!pattern) return;
        re = new KRegExp(pattern);
        re->SetStepBudget(kSqlRegExpStepBudget);
        ++g_regExpCompiles;
        sqlite3_set_auxdata(ctx, 0, re, DestroyRegExp);
        // On failure SQLite has already destroyed it.
        re = static_cast<KRegExp*>(sqlite3_get_auxdata(ctx, 0));
        if (!re) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    const bool found = re->Search(text, 0);
    if (re->BudgetExceeded()) {
        // The statement ends here with an error instead of going on for
        // minutes over the rest of the rows.
        ++g_regExpBudgetFailures;
        sqlite3_result_error(ctx, "regexp: step budget exceeded", -1);
        return;
    }
    sqlite3_result_int(ctx, found ? 1 : 0);
}

int Register(sqlite3* db, const char* name, int argc, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    if (!db) return SQLITE_MISUSE;
    return sqlite3_create_function(db, name, argc, SQLITE_ANY, nullptr, fn, nullptr, nullptr);
}

}  // namespace

int RegisterSqlLoWord(sqlite3* db) { return Register(db, "LoWord", 1, LoWord); }
int RegisterSqlHiWord(sqlite3* db) { return Register(db, "HiWord", 1, HiWord); }
int RegisterSqlMakeLong(sqlite3* db) { return Register(db, "MakeLong", 2, MakeLong); }
int RegisterSqlMod(sqlite3* db) { return Register(db, "Mod", 2, Mod); }
int RegisterSqlRegExp(sqlite3* db) {
    // One text, or up to kSqlRegExpMaxTexts; regexp(pattern) alone stays an error.
    for (int argc = 2; argc <= kSqlRegExpMaxTexts + 1; ++argc) {
        const int rc = Register(db, "RegExp", argc, RegExp);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int RegisterSqlFunctions(sqlite3* db) {
    int (*const all[])(sqlite3*) = {RegisterSqlLoWord, RegisterSqlHiWord, RegisterSqlMakeLong, RegisterSqlMod,
                                    RegisterSqlRegExp};
    for (auto registration : all) {
        int rc = registration(db);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

long GetSqlRegExpCompileCount() { return g_regExpCompiles.load(); }
long GetSqlRegExpBudgetFailures() { return g_regExpBudgetFailures.load(); }
