#pragma once
// A compiled KRegExp over std::wstring working copies: the text engine cuts
// and splices its working texts as std::wstring and searches them here.
#include "framework/KRegExp.h"

#include <string>

class Pattern {
public:
    explicit Pattern(const wchar_t* pattern) : m_re(pattern) {}
    explicit Pattern(const std::wstring& pattern) : m_re(pattern.c_str()) {}
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool IsCompiled() const { return m_re.IsCompiled(); }
    // The first match at or after start: its start and end (exclusive).
    bool Find(const std::wstring& text, int start, int* matchStart, int* matchEnd);
    bool Find(const std::wstring& text, int start = 0) { return Find(text, start, nullptr, nullptr); }
    // Deletes every match, searching again where each deleted match began;
    // returns the number of characters deleted.
    int RemoveAll(std::wstring& text);
    // Replaces every match by the literal replacement; the next search starts
    // right after the inserted text.
    void ReplaceAll(std::wstring& text, const std::wstring& replacement);

private:
    KRegExp m_re;
};
