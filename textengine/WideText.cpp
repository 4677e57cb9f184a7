/*
 * Text helpers that work on UTF-16 units in place or split lists into pieces, without any state.
 */
#include "textengine/WideText.h"

int CharCount(const std::wstring& s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // A high surrogate counts together with the low one after it; an unpaired one counts as a
        // character by itself.
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
        ++n;
    }
    return n;
}

void RemoveAllOf(std::wstring& s, wchar_t c) {
    std::wstring out;
    out.reserve(s.size());
    for (wchar_t u : s)
        if (u != c) out += u;
    s.swap(out);
}

void ReplaceAllOf(std::wstring& s, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement containing the searched text
    // does not loop.
    for (size_t p = s.find(what); p != std::wstring::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

void RemoveNotes(std::wstring& s) {
    // Resumes at the same position because the text behind the note has moved up. A bracket never
    // closed stays with all that follows.
    for (size_t open = s.find(L'（'); open != std::wstring::npos; open = s.find(L'（', open)) {
        const size_t close = s.find(L'）', open + 1);
        if (close == std::wstring::npos) break;
        s.erase(open, close - open + 1);
    }
}

std::vector<std::wstring> ListNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t slash = list.find(L'/', start);
        if (slash == std::wstring::npos) slash = list.size();
        if (slash > start) names.push_back(list.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

std::vector<std::wstring> JoinedColumns(const std::wstring& columns) {
    std::vector<std::wstring> names;
    // Unlike ListNames it keeps empty pieces: "a||" gives "a" and an empty name, and an empty
    // input gives one empty name.
    for (size_t s = 0; s <= columns.size();) {
        size_t e = columns.find(L"||", s);
        if (e == std::wstring::npos) e = columns.size();
        names.push_back(columns.substr(s, e - s));
        s = e + 2;
    }
    return names;
}
