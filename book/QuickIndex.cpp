/*
 * Picks the name under which a person is looked up and turns a list of such rows into the final
 * table. QuickIndexName reads one record and falls through its sources until one gives text.
 * SortQuickIndexEntries works on the collected rows in place: it sorts light keys that hold
 * indexes, then moves the rows out in that order and asks PinyinInitial where a new letter begins.
 * Nothing is shared between calls except constant tables.
 */
#include "book/QuickIndex.h"

#include "framework/KWin32.h"
#include "textengine/PersonRecord.h"

#include <algorithm>
#include <string>

namespace {

constexpr LCID kChinese = 2052;

// The first character of each letter's syllables in the Chinese collation
// (I and J share one, as do U, V and W).
constexpr wchar_t kBoundaries[26] = {L'吖', L'八', L'嚓', L'咑', L'妸', L'发', L'旮', L'铪', L'丌',
                                     L'丌', L'咔', L'垃', L'妈', L'拏', L'噢', L'妑', L'七', L'呥',
                                     L'仨', L'他', L'屲', L'屲', L'屲', L'夕', L'丫', L'帀'};

// CompareStringW gives 1, 2 or 3, so subtracting CSTR_EQUAL (2) leaves -1, 0 or 1; a failed call
// gives 0 and thus -2, which reads as less.
int Compare(wchar_t a, wchar_t b) { return ::CompareStringW(kChinese, 0, &a, 1, &b, 1) - CSTR_EQUAL; }

// The first non-empty of three fields.
const KString* FirstOf(const KString& a, const KString& b, const KString& c) {
    // The result points into the caller's fields, so it lives only as long as they do;
    // QuickIndexName copies it at once.
    if (!a.IsEmpty()) return &a;
    if (!b.IsEmpty()) return &b;
    if (!c.IsEmpty()) return &c;
    return nullptr;
}

// The value of the 讳 group of sb_hui, empty when it has none.
KString TabooName(const KString& groups) {
    const std::wstring text(groups.GetString(), static_cast<std::size_t>(groups.GetLength()));
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, \x01 followed by d would become the single character 0x1D.
    static const std::wstring open =
        L"\x01"
        L"d讳\x02"
        L"d\x01"
        L"e";
    const std::size_t at = text.find(open);
    if (at == std::wstring::npos) return KString();
    // The opening mark is 7 characters long, so with the mark at 0 and a two-character value, from
    // is 7, end is 9 and 2 characters are copied.
    const std::size_t from = at + open.size();
    const std::size_t end = text.find(
        L"\x02"
        L"e",
        from);
    if (end == std::wstring::npos) return KString();
    return KString(text.c_str() + from, static_cast<int>(end - from));
}

// The sort key of a row: its name's key in the user's collation, which
// orders as lstrcmpW does.
std::string SortKey(const KString& name) {
    // For LCMAP_SORTKEY the size counts bytes, not wide characters, hence the std::string buffer
    // and the cast below. An empty name makes the call fail, and its empty key sorts first.
    const int size = ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, name.GetString(), name.GetLength(), nullptr, 0);
    if (size <= 0) return {};
    std::string key(static_cast<std::size_t>(size), '\0');
    ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, name.GetString(), name.GetLength(),
                   reinterpret_cast<LPWSTR>(key.data()), size);
    return key;
}

}  // namespace

int PinyinInitial(wchar_t c) {
    if (Compare(c, kBoundaries[0]) < 0) return -1;
    for (int letter = 1; letter < 26; ++letter) {
        const int order = Compare(c, kBoundaries[letter]);
        // The character lies before this boundary but not before the previous one, so it belongs
        // to the previous letter: between 八 and 嚓 the loop stops at letter 2 and returns 'A' + 1,
        // 'B'.
        if (order < 0) return 'A' + letter - 1;
        if (order == 0) return 'A' + letter;
    }
    return 'Z';
}

KString QuickIndexName(const PersonRecord& r, int nameOrder, bool professional) {
    if (!r.sb_dictname.IsEmpty()) return r.sb_dictname;
    if (professional) {
        // 名 1, 字 2, 讳 3 in the order the setting names.
        static const unsigned char kOrders[16][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 3, 0}, {1, 2, 3}, {1, 3, 2},
                                                     {2, 0, 0}, {2, 1, 0}, {2, 3, 0}, {2, 1, 3}, {2, 3, 1}, {3, 0, 0},
                                                     {3, 1, 0}, {3, 2, 0}, {3, 1, 2}, {3, 2, 1}};
        // A setting out of range uses row 0, whose groups are all 0 and yield nothing, so the
        // displayed name is taken. Setting 5 tries groups 1, 3 and 2 in turn.
        const int index = nameOrder >= 0 && nameOrder < 16 ? nameOrder : 0;
        for (unsigned char group : kOrders[index]) {
            KString found;
            if (group == 1) {
                if (const KString* n = FirstOf(r.sb_min1, r.sb_min2, r.sb_min3)) found = *n;
            } else if (group == 2) {
                if (const KString* n = FirstOf(r.sb_zihao1, r.sb_zihao2, r.sb_zihao3)) found = *n;
            } else if (group == 3) {
                found = TabooName(r.sb_hui);
            }
            if (!found.IsEmpty()) return found;
        }
    }
    KString shown;
    return DisplayName(shown, r.sb_min);
}

bool SortQuickIndexEntries(std::vector<QuickIndexEntry>& rows, int order, const std::function<bool()>& cancelled) {
    if (order == 1) {
        std::stable_sort(rows.begin(), rows.end(), [](const QuickIndexEntry& a, const QuickIndexEntry& b) {
            return a.generation < b.generation;
        });
        return true;
    }
    struct Keyed {
        std::string key;
        std::size_t at;
    };
    std::vector<Keyed> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keys.push_back({SortKey(rows[i].name), i});
    // The comparison reads generations through the stored indexes, so rows must stay untouched
    // until this sort is done.
    std::stable_sort(keys.begin(), keys.end(), [&rows](const Keyed& a, const Keyed& b) {
        const QuickIndexEntry& x = rows[a.at];
        const QuickIndexEntry& y = rows[b.at];
        if (x.generation != y.generation) return x.generation < y.generation;
        return a.key < b.key;
    });
    std::vector<QuickIndexEntry> sorted;
    sorted.reserve(rows.size() + rows.size() / 4 + 1);
    bool first = true;
    std::int32_t generation = 0;
    int initial = 0;
    bool stopped = false;
    for (const Keyed& k : keys) {
        QuickIndexEntry& row = rows[k.at];
        // Once stopped, the callback is not asked again, but the loop goes on: the remaining rows
        // are still moved over in sorted order, without headers, so none is lost.
        if (!stopped && cancelled && cancelled()) stopped = true;
        if (!stopped) {
            const int letter = row.name.IsEmpty() ? -1 : PinyinInitial(row.name.GetString()[0]);
            // Only the previous row is compared. Initials B, B, L in generation 3 and then L in
            // generation 4 give the headers B, L and L.
            if (first || row.generation != generation || letter != initial) {
                QuickIndexEntry header;
                const wchar_t shown[4] = {L' ', letter < 0 ? L'#' : static_cast<wchar_t>(letter), L' ', 0};
                header.name = shown;
                header.generation = row.generation;
                sorted.push_back(header);
            }
            first = false;
            generation = row.generation;
            initial = letter;
        }
        // The move comes last because the header and the remembered generation are read from the
        // row first.
        sorted.push_back(std::move(row));
    }
    rows = std::move(sorted);
    return !stopped;
}
