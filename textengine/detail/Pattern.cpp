/*
 * Searches a std::wstring with the compiled expression and edits it in place: both editing loops
 * call Find again after each match, and its range check on start ends them at the end of the text.
 */
#include "textengine/detail/Pattern.h"

bool Pattern::Find(const std::wstring& text, int start, int* matchStart, int* matchEnd) {
    if (start < 0 || start >= static_cast<int>(text.size()) || !m_re.Search(text.c_str(), start)) return false;
    if (matchStart) *matchStart = m_re.matchStart;
    if (matchEnd) *matchEnd = m_re.matchEnd;
    return true;
}

int Pattern::RemoveAll(std::wstring& text) {
    int removed = 0;
    int start = 0;
    int s = 0, e = 0;
    while (Find(text, start, &s, &e)) {
        if (e <= s) {  // an empty match deletes nothing: move on
            start = s + 1;
            continue;
        }
        text.erase(s, e - s);
        removed += e - s;
        start = s;
    }
    return removed;
}

void Pattern::ReplaceAll(std::wstring& text, const std::wstring& replacement) {
    int start = 0;
    int s = 0, e = 0;
    while (Find(text, start, &s, &e)) {
        text.replace(s, e - s, replacement);
        start = s + static_cast<int>(replacement.size());
        // Without this step an empty match would be found again right behind the inserted text,
        // and the loop would insert for ever.
        if (e == s) ++start;
    }
}
