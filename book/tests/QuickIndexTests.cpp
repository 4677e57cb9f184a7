// The quick-lookup rows: the pinyin initial of a name's first character,
// the lookup name a person gets, and the two orders with their header rows
// (names before every syllable under " # ", equal rows in print order), at
// a cost that grows with the rows, not with their comparisons' collation.
#include "book/QuickIndex.h"

#include "textengine/PersonRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The explicit length keeps any embedded null characters in the copy, so a comparison sees the
// whole string.
std::wstring Wide(const KString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

QuickIndexEntry Row(const wchar_t* name, int generation, BookEntry* entry = nullptr) {
    QuickIndexEntry row;
    row.name = name;
    row.generation = generation;
    row.entry = entry;
    return row;
}

// "name/generation", a header shown as "[X]/generation".
std::vector<std::wstring> Shown(const std::vector<QuickIndexEntry>& rows) {
    std::vector<std::wstring> out;
    for (const QuickIndexEntry& r : rows) {
        std::wstring name = Wide(r.name);
        // A header is known only by its null entry and its form, space, one character, space: " L
        // " becomes "[L]". A row made without an entry, such as "Abe", passes through unchanged
        // because its first character is no space.
        if (!r.entry && name.size() == 3 && name[0] == L' ' && name[2] == L' ') name = L"[" + name.substr(1, 1) + L"]";
        out.push_back(name + L"/" + std::to_wstring(r.generation));
    }
    return out;
}

TEST(QuickIndex, PinyinInitials) {
    struct Case {
        wchar_t c;
        int letter;
    };
    const Case cases[] = {{L'八', 'B'}, {L'嚓', 'C'}, {L'吖', 'A'}, {L'丌', 'I'}, {L'屲', 'U'},
                          {L'张', 'Z'}, {L'王', 'W'}, {L'李', 'L'}, {L'赵', 'Z'}, {L'吴', 'W'},
                          {L'a', -1},   {L'Z', -1},   {L'7', -1},   {L'#', -1}};
    for (const Case& c : cases) EXPECT_EQ(PinyinInitial(c.c), c.letter) << static_cast<int>(c.c);
}

TEST(QuickIndex, ByInitialWithHeadersAndByPrintOrder) {
    // The pointers are mere identity tags and point at no object, so the sort may carry and
    // compare them but must not read through them.
    BookEntry* const one = reinterpret_cast<BookEntry*>(1);
    BookEntry* const two = reinterpret_cast<BookEntry*>(2);
    BookEntry* const three = reinterpret_cast<BookEntry*>(3);
    const std::vector<QuickIndexEntry> made = {Row(L"王一", 5, one), Row(L"李二", 5, two), Row(L"王三", 6, three)};
    std::vector<QuickIndexEntry> rows = made;
    ASSERT_TRUE(SortQuickIndexEntries(rows, 0));
    // Generation comes before initial: L and W follow each other within 5, then W gets a second
    // header because the generation changes to 6.
    EXPECT_EQ(Shown(rows), (std::vector<std::wstring>{L"[L]/5", L"李二/5", L"[W]/5", L"王一/5", L"[W]/6", L"王三/6"}));
    EXPECT_EQ(rows[1].entry, two);
    EXPECT_EQ(rows[0].entry, nullptr);
    EXPECT_EQ(rows[0].page, -1);

    rows = {Row(L"王三", 6, three), Row(L"王一", 5, one), Row(L"李二", 5, two)};
    ASSERT_TRUE(SortQuickIndexEntries(rows, 1));
    // Order 1 adds no headers and ignores the initials: 王一 stays before 李二 although L precedes W.
    EXPECT_EQ(Shown(rows), (std::vector<std::wstring>{L"王一/5", L"李二/5", L"王三/6"}));
}

TEST(QuickIndex, NamesBeforeEverySyllableAndEqualRows) {
    BookEntry* const first = reinterpret_cast<BookEntry*>(1);
    BookEntry* const second = reinterpret_cast<BookEntry*>(2);
    std::vector<QuickIndexEntry> rows = {Row(L"王一", 3, first),  Row(L"Abe", 3),          Row(L"2号", 3),
                                         Row(L"王一", 3, second), Row(L"\xD840\xDC00", 3), Row(L"", 3)};
    ASSERT_TRUE(SortQuickIndexEntries(rows, 0));
    const std::vector<std::wstring> shown = Shown(rows);
    // One header for the names that sort before 吖, none made of code -1.
    int hashHeaders = 0;
    for (const QuickIndexEntry& r : rows) {
        ASSERT_GE(r.name.GetLength(), 0);
        // 0xFFFF is what -1, the result for a character without an initial, becomes in a 16-bit
        // wchar_t.
        for (int i = 0; i < r.name.GetLength(); ++i) EXPECT_NE(r.name.GetString()[i], static_cast<wchar_t>(0xFFFF));
        if (!r.entry && Wide(r.name) == L" # ") ++hashHeaders;
    }
    EXPECT_GE(hashHeaders, 1);
    // The six rows must all survive, with only headers added. Reading s[0] is valid even for the
    // empty name, which Shown turns into "/3".
    EXPECT_EQ(rows.size(), 6u + static_cast<size_t>(std::count_if(shown.begin(), shown.end(),
                                                                  [](const std::wstring& s) { return s[0] == L'['; })));
    // The two equal rows keep their print order.
    std::vector<BookEntry*> wang;
    for (const QuickIndexEntry& r : rows)
        if (Wide(r.name) == L"王一") wang.push_back(r.entry);
    EXPECT_EQ(wang, (std::vector<BookEntry*>{first, second}));
}

TEST(QuickIndex, ACancelStopsTheHeaders) {
    std::vector<QuickIndexEntry> rows = {Row(L"王一", 5), Row(L"李二", 5), Row(L"王三", 6)};
    int asked = 0;
    // The first query answers false and the second true, so one header joins the three rows. A
    // query made before the headers begin would use up the false answer and leave only three.
    EXPECT_FALSE(SortQuickIndexEntries(rows, 0, [&] { return ++asked > 1; }));
    EXPECT_EQ(rows.size(), 4u) << "the first row got its header, the rest stand sorted";
}

TEST(QuickIndex, TheLookupName) {
    // One record is changed step by step, so each expectation relies on the fields set or emptied
    // above it.
    PersonRecord r;
    r.sb_min = L"王德G";
    r.sb_min1 = L"德";
    r.sb_zihao2 = L"子明";
    EXPECT_EQ(Wide(QuickIndexName(r, 7, true)), L"子明") << "字 first, its first non-empty field";
    r.sb_zihao2.Empty();
    EXPECT_EQ(Wide(QuickIndexName(r, 7, true)), L"德") << "no 字: 名";
    r.sb_hui = MakeNameKindGroup(L"讳", KString(L"大成"));
    // Order 11 takes the 讳 group although 名 is still filled.
    EXPECT_EQ(Wide(QuickIndexName(r, 11, true)), L"大成");
    EXPECT_EQ(Wide(QuickIndexName(r, 0, true)), L"王德公") << "no order: the displayed name (G is 公)";
    EXPECT_EQ(Wide(QuickIndexName(r, 7, false)), L"王德公") << "outside the professional mode";
    r.sb_dictname = L"王德福";
    // A dictionary name wins over every order tried, including 0, which otherwise gives the
    // displayed name.
    for (int order : {0, 1, 7, 11, 15}) EXPECT_EQ(Wide(QuickIndexName(r, order, true)), L"王德福") << order;
    r.sb_dictname.Empty();
    EXPECT_EQ(Wide(QuickIndexName(r, 99, true)), L"王德公") << "an order out of range";
}

// Sorting twice the rows costs about twice the time, not four times: the
// collation keys are made once a row and the order is n log n.
TEST(QuickIndex, SortingGrowsWithTheRows) {
    static const wchar_t* const kSurnames[] = {L"王", L"李", L"张", L"刘", L"陈", L"杨", L"赵", L"黄", L"周", L"吴"};
    static const wchar_t kGiven[] = L"德仁义礼智信忠孝廉耻温良恭俭让";
    auto make = [&](int count) {
        std::vector<QuickIndexEntry> rows;
        for (int i = 0; i < count; ++i) {
            // Names and generations repeat together every 10 * 15 * 15 = 2,250 rows, so 20,000
            // rows hold each pair eight or nine times and the sort meets many equal rows.
            std::wstring name = kSurnames[i % 10];
            name += kGiven[(i / 10) % 15];
            name += kGiven[(i / 150) % 15];
            rows.push_back(Row(name.c_str(), 1 + i % 30));
        }
        return rows;
    };
    auto seconds = [&](int count) {
        double best = 1e9;
        // The fastest of five runs counts, which drops those slowed by other load. Each run needs
        // fresh rows, made before the clock starts, because the sort works in place and adds
        // headers.
        for (int run = 0; run < 5; ++run) {
            std::vector<QuickIndexEntry> rows = make(count);
            const auto start = std::chrono::steady_clock::now();
            SortQuickIndexEntries(rows, 0);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    const double small = seconds(20000), large = seconds(40000);
    // The fixed limit catches a high cost per row, which the ratio below cannot show.
    EXPECT_LT(small, 0.5) << "20,000 rows";
    // Doubling n log n work here gives a factor of about 2.14 and quadratic work 4, so 3 separates
    // them; the extra 0.02 s absorbs timing noise when the small run is very short.
    EXPECT_LT(large, 3.0 * small + 0.02) << small << " s for 20,000, " << large << " s for 40,000";
}

}  // namespace
