/*
 * Splits, escapes and compares person names, minding surrogate pairs and the closing honorifics 公
 * and 祖 with their markers G and Z. Some functions build pieces of regular expressions:
 * FirstCharOptional splits the name through NameCharacters and joins escaped parts. The others
 * compare plain text or take apart lists whose entries are separated by slashes.
 */
#include "textengine/NamePatterns.h"

#include "framework/KRegExp.h"

#include <cwchar>
#include <string_view>

std::vector<std::wstring> NameCharacters(const std::wstring& name) {
    std::vector<std::wstring> out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Both halves of a surrogate pair stay together as one character; an unpaired half becomes
        // an entry of its own.
        const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                          name[i + 1] <= 0xDFFF;
        out.push_back(name.substr(i, pair ? 2 : 1));
        if (pair) ++i;
    }
    return out;
}

std::wstring EscapedName(const std::wstring& name) {
    return KRegExp::Escape(name.c_str(), static_cast<int>(name.size()));
}

std::wstring OptionalChar(const std::wstring& character) {
    const std::wstring escaped = EscapedName(character);
    // A pair needs the brackets, otherwise the star would apply to its second half only.
    return (character.size() > 1 ? L"(" + escaped + L")" : escaped) + L"*";
}

std::wstring FirstCharOptional(const std::wstring& name) {
    const std::vector<std::wstring> chars = NameCharacters(name);
    // A name of one character stays required, as an optional one would also match nothing.
    if (chars.size() < 2) return EscapedName(name);
    return OptionalChar(chars[0]) + EscapedName(name.substr(chars[0].size()));
}

bool IsHonorific(wchar_t c) { return c == L'公' || c == L'祖' || c == L'G' || c == L'Z'; }

bool EndsInHonorific(const std::wstring& name) { return !name.empty() && IsHonorific(name.back()); }

// Expects a character that IsHonorific accepts: whatever is not 公 or G gives Z.
wchar_t HonorificMarker(wchar_t c) { return c == L'公' || c == L'G' ? L'G' : L'Z'; }

std::wstring WithoutMarker(const std::wstring& name) {
    if (!name.empty() && (name.back() == L'G' || name.back() == L'Z')) return name.substr(0, name.size() - 1);
    return name;
}

// Takes off 公 and 祖 as well, where WithoutMarker removes only G or Z: 张三公 becomes 张三 here and
// stays whole there.
std::wstring HonorificBase(const std::wstring& name) {
    return EndsInHonorific(name) ? name.substr(0, name.size() - 1) : name;
}

namespace {

// Counts up to the first null character, which may stand before size().
size_t SearchedLength(const std::wstring& text) { return std::wcslen(text.c_str()); }

}  // namespace

// For the name 张三, the text 张三G fits and 张三公 does not; an empty text never fits.
bool IsNameWithMarkers(const std::wstring& text, const std::wstring& name) {
    const size_t length = SearchedLength(text);
    if (length == 0 || length < name.size() || text.compare(0, name.size(), name) != 0) return false;
    for (size_t i = name.size(); i < length; ++i)
        if (text[i] != L'G' && text[i] != L'Z') return false;
    return true;
}

bool ListsName(const std::wstring& list, const std::wstring& name, const wchar_t* ends) {
    const std::wstring_view searched(list.c_str(), SearchedLength(list));
    const std::wstring needle = L"/" + name;
    // A hit followed by a character outside ends is passed over: looking for 张三, the entry 张三丰 is
    // rejected and the search goes on. A name that closes the list with nothing behind it does not
    // count.
    for (size_t at = searched.find(needle); at != std::wstring_view::npos; at = searched.find(needle, at + 1)) {
        const size_t end = at + needle.size();
        if (end < searched.size() && std::wcschr(ends, searched[end])) return true;
    }
    return false;
}

std::vector<std::wstring> ListEntries(const std::wstring& list, bool daughters) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L'/', start);
        if (end == std::wstring::npos) end = list.size();
        std::wstring entry = list.substr(start, end - start);
        // An entry ends at its note, a daughter's also at the marriage words: 秀英适王某 gives 秀英. What
        // is empty after the cut, such as the part before a leading slash, is dropped.
        const size_t cut = entry.find_first_of(daughters ? L"（适盟嫁许" : L"（");
        if (cut != std::wstring::npos) entry.erase(cut);
        if (!entry.empty()) out.push_back(entry);
        start = end + 1;
    }
    return out;
}
