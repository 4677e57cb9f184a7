#pragma once
// The text-format rules of a genealogy (table symtbl): before each key word of
// a person's body text the printed text gets a symbol, a line break or an
// indentation of blanks. A print run composes thousands of persons, so the
// rules are read once into one process-wide list that its users hold by
// reference count.
//
// Invariants:
//  1. The list exists exactly while the reference count is above 0; Reload
//     never creates it, Release without a holder does nothing.
//  2. The rules stand longest key first, so one pass per rule is enough: a
//     treated key is protected from the shorter keys that follow.
//  3. A key is matched as literal text, never as a pattern. A rule that cannot
//     be applied (an empty key, which would match everywhere, a key holding the
//     protection marks, a symbol that is no character, a blank count out of
//     range) is left out of the list and named in a warning through the
//     message-box seam.
#include "framework/KString.h"

#include <string>
#include <vector>

class KDatabase;

struct TextFormatRule {
    std::wstring key;
    int symbol = 0;  // a character inserted before the key; 0 none
    int crlf = 0;    // non-zero: a line break before the key
    int blanks = 0;  // U+3000 blanks of indentation before the key
};

class TextFormatRuleCache {
public:
    // The first holder loads the rules from db; later holders only count.
    static void Acquire(KDatabase& db);
    // While someone holds the cache: the rules are read again from db.
    static void Reload(KDatabase& db);
    static void Release();

    static bool IsHeld();
    static int ReferenceCount();
    // The rules in application order; empty while the cache is absent.
    static const std::vector<TextFormatRule>& Rules();

    // The largest blank count a rule may ask for.
    static constexpr int kMaxBlanks = 100;
};

// Holds the cache for a scope: acquired on construction, released on destruction.
class TextFormatRuleHold {
public:
    explicit TextFormatRuleHold(KDatabase& db) { TextFormatRuleCache::Acquire(db); }
    ~TextFormatRuleHold() { TextFormatRuleCache::Release(); }
    TextFormatRuleHold(const TextFormatRuleHold&) = delete;
    TextFormatRuleHold& operator=(const TextFormatRuleHold&) = delete;
};

// Applies the held rules to text; noBreaks inserts only the symbols. Nothing
// happens while the cache is absent.
void ApplyTextFormatRules(KString& text, bool noBreaks);
void ApplyTextFormatRules(std::wstring& text, bool noBreaks);
// The same with a list of one's own (longest key first).
void ApplyTextFormatRules(std::wstring& text, bool noBreaks, const std::vector<TextFormatRule>& rules);
