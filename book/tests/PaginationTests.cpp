// The pagination of the body through a page function that places a known
// number of entries per page: the numbering across sections, the entry with
// which a page begins, the odd-page starts, the printed page numbers, the
// page of a name, the page that places nothing, the folded sheet and the
// release of the page fonts.
#include "book/BookPages.h"
#include "book/tests/BookFixture.h"
#include "printing/KPrintDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

// A page function with a fixed measure: perPage entries a page, an entry
// with a page count in `spans` runs onto that many following pages, and
// entries in `refused` never fit. The odd-page rule keeps an even page blank
// before a lineage start. Drawing calls are recorded.
class ScriptedBook : public BookDocument {
public:
    ScriptedBook(const BookSource& source, int volume, bool redNames, bool linksValid)
        : BookDocument(source, volume, redNames, linksValid) {
        SetBodyStyle(std::make_unique<ScriptedStyle>(*this));
        pages = std::make_unique<BookPages>(*this, Style(), sheets);
    }

    // The book's pages as the preview and the print job use them, over a
    // print document whose sheet map the find of a name follows.
    KPrintDocument sheets;
    std::unique_ptr<BookPages> pages;
    BookPaginator& Paginator() { return pages->Paginator(); }
    BookPainter& Painter() { return pages->Painter(); }

    struct Drawn {
        int page;
        const BookEntry* first;
        RECT area;
        std::uint32_t red;
    };

    int perPage = 2;
    std::map<std::wstring, int> spans;
    std::set<std::wstring> refused;
    bool placeNothing = false;
    std::vector<Drawn> drawn;
    std::vector<int> measuredPages;
    bool countFonts = false;
    std::vector<HFONT> fontsMade;

    BookEntry* ScriptedPage(BookEntry* first, RECT* area, int page, BookEntry** state) {
        if (!state) {
            drawn.push_back({page, first, *area, redNamesNow});
            return nullptr;
        }
        measuredPages.push_back(page);
        *state = nullptr;
        if (placeNothing) return first;
        BookEntry* e = first;
        if (e && e->page != -1) {
            // The entry continues onto this page: its last part ends it.
            if (e->page + e->partCount > page) return e;
            *state = e;
            e = e->Next();
        } else if (e && layout.Get(layout::kEveryLineageOnOddPage) && page % 2 == 0 && e->lineageStart) {
            return e;
        }
        for (int n = *state ? 1 : 0; e && n < perPage; e = e->Next(), ++n) {
            const std::wstring name = Wide(e->displayName);
            if (refused.count(name)) break;
            if (n > 0 && e->lineageStart && layout.Get(layout::kEveryLineageOnOddPage)) break;
            e->page = page;
            e->measuredExtent = MeasureBodyEntryText(nullptr, 0, 0, e);
            if (!*state) *state = e;
            const auto span = spans.find(name);
            if (span != spans.end()) {
                e->partCount = static_cast<std::int16_t>(span->second);
                for (int i = 0; i < span->second; ++i) e->SetPartStart(i, static_cast<std::int16_t>(i + 1));
                return e;  // the following pages hold its rest
            }
        }
        return e;
    }
    // Ten units of text a line.
    int ScriptedMeasure(const BookEntry* e) const { return (e->body.GetLength() + 9) / 10; }
    // The book's style object: the scripted page function and measure.
    struct ScriptedStyle : BodyStyle {
        ScriptedBook& book;
        explicit ScriptedStyle(ScriptedBook& b) : book(b) {}
        BookEntry* LayoutBodyPage(BookEntry* first, HDC, RECT* area, int page, BookEntry** state) override {
            return book.ScriptedPage(first, area, page, state);
        }
        int MeasureBodyEntryText(HDC, int, int, BookEntry* e) override { return book.ScriptedMeasure(e); }
    };
    KFont* CreateFont(int size, const wchar_t* face, bool vertical, bool bold, bool italic, bool underline,
                      bool strikeout, int widthPercent) override {
        KFont* f = BookDocument::CreateFont(size, face, vertical, bold, italic, underline, strikeout, widthPercent);
        if (countFonts && f) fontsMade.push_back(f->deviceFont);
        return f;
    }
};

class Pagination : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        m_dc = ::GetDC(nullptr);
    }
    void TearDown() override {
        ::ReleaseDC(nullptr, m_dc);
        BookGenealogy::TearDown();
    }
    // A document of the style over entries named by names; an entry whose
    // name starts with '|' opens a lineage (the first always does).
    std::unique_ptr<ScriptedBook> Book(int style, const std::vector<std::wstring>& names, int volume = 2) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(style));
        m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
        auto doc = std::make_unique<ScriptedBook>(m_source, volume, false, false);
        BookEntry** link = &doc->firstEntry;
        BookEntry* previous = nullptr;
        int lineage = 0;
        std::uint32_t id = 1;
        for (const std::wstring& text : names) {
            const wchar_t* name = text.c_str();
            auto* e = new BookEntry;
            const bool start = name[0] == L'|' || !previous;
            if (name[0] == L'|') ++name;
            if (start) ++lineage;
            e->displayName = name;
            e->body = name;
            e->lineageId = lineage;
            e->lineageStart = start ? 1 : 0;
            e->personId = id++;
            *link = e;
            link = reinterpret_cast<BookEntry**>(&e->next);
            previous = e;
        }
        doc->sectionCodes = {kSectionBody};
        return doc;
    }
    static BookEntry* At(BookDocument& doc, int index) {
        BookEntry* e = doc.firstEntry;
        for (int i = 0; e && i < index; ++i) e = e->Next();
        return e;
    }
    static std::vector<int> Pages(const BookDocument& doc) {
        std::vector<int> pages;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) pages.push_back(e->page);
        return pages;
    }

    HDC m_dc = nullptr;
};

struct NumberingCase {
    const char* what;
    std::vector<std::int32_t> sections;
    int contentsPages, quickPages;
    bool contentsEven, quickEven, oddStarts;
    int blankPages;
    int firstBodyPage, total, contentsAfter, quickFirst;
};

TEST_F(Pagination, NumberingAcrossTheSections) {
    const NumberingCase cases[] = {
        {"body alone", {kSectionBody}, 0, 0, false, false, false, 0, 1, 3, 0, -1},
        {"contents of 3 ending on an even page", {1, 3}, 3, 0, true, false, false, 0, 5, 7, 4, -1},
        {"contents of 3 without the rule", {1, 3}, 3, 0, false, false, false, 0, 4, 6, 3, -1},
        {"7 pages before an odd-page body", {1, 3}, 7, 0, false, false, true, 0, 9, 11, 8, -1},
        {"quick-lookup pages after the contents", {1, 2, 3}, 2, 3, false, true, false, 0, 7, 9, 2, 3},
        {"a catalogue without a group counts nothing",
         {105, kSectionBody, 205},
         0,
         0,
         false,
         false,
         false,
         0,
         1,
         3,
         0,
         -1},
        {"blank pages of the volume", {kSectionBody}, 0, 0, false, false, false, 2, 1, 5, 0, -1},
    };
    for (const NumberingCase& c : cases) {
        m_settings.Set(layout::kContentsEndOnEvenPage, c.contentsEven);
        m_settings.Set(layout::kQuickIndexEndOnEvenPage, c.quickEven);
        m_settings.Set(layout::kEveryLineageOnOddPage, c.oddStarts);
        m_settings.Set(layout::kBlankPagesPerVolume, static_cast<std::uint8_t>(c.blankPages));
        auto doc = Book(9, {L"甲", L"乙", L"丙", L"丁", L"戊"});
        doc->sectionCodes = c.sections;
        doc->tocPageCount = c.contentsPages;
        doc->quickIndexPageCount = c.quickPages;
        EXPECT_EQ(doc->Paginator().NumberPages(m_dc, 10000, 15000), c.total) << c.what;
        EXPECT_EQ(At(*doc, 0)->page, c.firstBodyPage) << c.what;
        EXPECT_EQ(At(*doc, 4)->page, c.firstBodyPage + 2) << c.what;
        EXPECT_EQ(doc->tocPageCount, c.contentsAfter) << c.what;
        EXPECT_EQ(doc->quickIndexFirstPage, c.quickFirst) << c.what;
        EXPECT_EQ(doc->bodyPageCount, c.total - c.firstBodyPage + 1) << c.what;
    }
}

TEST_F(Pagination, AVolumeRunsPastPage32767) {
    // A body after 32,766 pages: its pages pass the range of 16 bits.
    auto doc = Book(0, {L"甲", L"乙", L"丙", L"丁", L"戊"});
    EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 32766), 32769);
    EXPECT_EQ(Pages(*doc), (std::vector<int>{32767, 32767, 32768, 32768, 32769}));
    EXPECT_EQ(doc->Paginator().FindEntryOnPage(32768), At(*doc, 2));
    EXPECT_EQ(doc->pages->FindNamePage(L"戊", 0), 32769);
}

TEST_F(Pagination, EveryLineageStartsOnAnOddPageAndThePagesAreStable) {
    m_settings.Set(layout::kEveryLineageOnOddPage, true);
    auto doc = Book(0, {L"甲", L"乙", L"|丙", L"丁", L"戊", L"|己"});
    EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 5);
    // 丙 opens a lineage on even page 2, which stays blank; 戊 fills page 4
    // alone, since 己 opens a lineage and starts on page 5.
    const std::vector<int> want = {1, 1, 3, 3, 4, 5};
    EXPECT_EQ(Pages(*doc), want);
    EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 5);
    EXPECT_EQ(Pages(*doc), want);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Pagination, TheEntryWithWhichAPageBegins) {
    auto doc = Book(0, {L"甲", L"乙", L"丙", L"丁", L"戊"});
    // 甲 on 1, 乙 on 1 and running onto 2 and 3, 丙 on 5 after an empty page 4, 丁 and 戊 not placed.
    At(*doc, 0)->page = 1;
    At(*doc, 1)->page = 1;
    At(*doc, 1)->partCount = 2;
    At(*doc, 2)->page = 5;
    struct Case {
        int page;
        int entry;  // index, -1 none
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(doc->Paginator().FindEntryOnPage(c.page), c.entry < 0 ? nullptr : At(*doc, c.entry))
            << "page " << c.page;
    At(*doc, 3)->page = 5;
    At(*doc, 4)->page = 6;
    doc->Paginator().PlacementsChanged();
    EXPECT_EQ(doc->Paginator().FindEntryOnPage(7), nullptr);

    // The side title in force: set by a level-0 entry, emptied where the lineage changes.
    auto titled = Book(0, {L"甲", L"乙", L"|丙", L"丁"});
    const int pages[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) At(*titled, i)->page = static_cast<std::int16_t>(pages[i]);
    At(*titled, 0)->sideTitle = L"长房";
    At(*titled, 3)->sideTitle = L"次房";
    At(*titled, 3)->level = 1;  // not a level-0 entry: its title does not count
    const wchar_t* want[] = {L"长房", L"长房", L"", L""};
    for (int page = 1; page <= 4; ++page) {
        KString side = L"旧";
        titled->Paginator().FindEntryOnPage(page, &side);
        EXPECT_EQ(Wide(side), want[page - 1]) << "page " << page;
    }
}

// Drawing or printing every page of a paginated book asks for each page's
// first entry and side title: that costs about a walk of the chain in all,
// not a walk from the first entry per page (which grows with the square of
// the pages). The answers equal those of the plain walk.
TEST_F(Pagination, FindingEveryPageOfALongBookWalksTheChainAboutOnce) {
    constexpr int kEntries = 20000;
    std::vector<std::wstring> names;
    for (int i = 0; i < kEntries; ++i) names.push_back((i % 20 == 0 ? L"|" : L"") + std::to_wstring(i));
    auto doc = Book(0, names);
    int i = 0;
    for (BookEntry* e = doc->firstEntry; e; e = e->Next(), ++i) {
        e->page = i / 2 + 1;
        e->level = i % 20 == 0 ? 0 : 1;
        if (i % 40 == 0) e->sideTitle = (L"房" + std::to_wstring(i)).c_str();
    }
    const int pages = kEntries / 2;
    using Clock = std::chrono::steady_clock;
    auto best = [](int runs, const std::function<void()>& work) {
        Clock::duration fastest = Clock::duration::max();
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            work();
            fastest = std::min(fastest, Clock::now() - start);
        }
        return std::chrono::duration<double>(fastest).count();
    };
    long long sum = 0;
    const double chain = best(7, [&] {
        for (const BookEntry* e = doc->firstEntry; e; e = e->Next()) sum += e->page + e->sideTitle.GetLength();
    });
    std::vector<const BookEntry*> firsts(pages + 1);
    std::vector<std::wstring> titles(pages + 1);
    const double everyPage = best(3, [&] {
        doc->Paginator().PlacementsChanged();
        KString side;
        for (int page = 1; page <= pages; ++page) {
            firsts[page] = doc->Paginator().FindEntryOnPage(page, &side);
            titles[page] = Wide(side);
        }
    });
    EXPECT_LT(everyPage, 60 * chain + 0.002)
        << "every page: " << everyPage << " s, one chain walk: " << chain << " s (" << sum << ")";
    // The plain walk, on pages spread over the book.
    for (int page = 1; page <= pages; page += 997) {
        const BookEntry* want = nullptr;
        std::wstring title;
        bool any = false;
        int lineage = 0;
        for (const BookEntry* e = doc->firstEntry; e; e = e->Next()) {
            if (e->page > page) break;
            if (e->level != 0) continue;
            if (!any || e->lineageId != lineage) title.clear();
            any = true;
            lineage = e->lineageId;
            if (!e->sideTitle.IsEmpty()) title = Wide(e->sideTitle);
        }
        for (const BookEntry* e = doc->firstEntry; e; e = e->Next())
            if (e->page >= page) {
                want = e;
                break;
            }
        EXPECT_EQ(firsts[page], want) << "page " << page;
        EXPECT_EQ(titles[page], title) << "page " << page;
    }
    EXPECT_EQ(doc->Paginator().FindEntryOnPage(pages + 1), nullptr);
}

struct PrintedCase {
    const char* what;
    int style, frame;
    int foldBand;
    bool foldDouble, oneNumber, separateContents;
    int offset, contents, quick;
    int page, printed;
};

TEST_F(Pagination, PrintedPageNumbers) {
    const PrintedCase cases[] = {
        {"plain", 0, 0, 0, false, false, false, 0, 0, 0, 9, 9},
        {"the volume's start page", 0, 0, 0, false, false, false, 10, 0, 0, 9, 19},
        {"fold band with double numbers", 0, 6, 3000, true, false, false, 0, 0, 0, 9, 5},
        {"fold band with double numbers and start page 10", 0, 6, 3000, true, false, false, 10, 0, 0, 9, 10},
        {"double numbers without a fold band", 0, 0, 0, true, false, false, 0, 0, 0, 9, 9},
        {"one number for both sides", 5, 0, 0, false, true, false, 0, 0, 0, 10, 5},
        {"frame style 8 keeps its numbers", 0, 8, 0, false, true, false, 0, 0, 0, 10, 10},
        {"book style counts the body after contents and quick-lookup", 9, 0, 0, false, false, true, 0, 3, 2, 10, 5},
        {"book style without separate numbers", 9, 0, 0, false, false, false, 0, 3, 2, 10, 10},
    };
    for (const PrintedCase& c : cases) {
        m_settings.Set(layout::kBorderStyle, c.frame);
        m_settings.Set(layout::kFoldDoublePageNumber, c.foldDouble);
        m_settings.Set(layout::kOnePageNumberBothSides, c.oneNumber);
        m_settings.Set(layout::kSeparateContentsPageNumbers, c.separateContents);
        auto doc = Book(c.style, {L"甲"});
        doc->foldBandWidth = c.foldBand;
        doc->pageOffset = c.offset;
        doc->tocPageCount = c.contents;
        doc->quickIndexPageCount = c.quick;
        EXPECT_EQ(doc->PrintedPageNumber(c.page + doc->pageOffset), c.printed) << c.what;
    }
    // The second number of the double page numbers.
    auto doc = Book(0, {L"甲"});
    struct Second {
        int number, second;
    };
    for (const Second& c : {Second{20, 20}, Second{25, 104}, Second{21, 100}, Second{1, 1}})
        EXPECT_EQ(doc->SecondPageNumber(c.number), c.number) << "no ranges: " << c.number;
    doc->doublePageRanges = {{1, 1}, {21, 100}};
    for (const Second& c : {Second{20, 20}, Second{25, 104}, Second{21, 100}, Second{1, 1}})
        EXPECT_EQ(doc->SecondPageNumber(c.number), c.second) << c.number;
}

TEST_F(Pagination, ThePageOfAName) {
    m_settings.Set(layout::kNameAutoSpace, true);
    auto doc = Book(0, {L"王　德", L"王仁", L"王　德", L"王　德", L"王德明", L"王　德"});
    const int pages[] = {1, 2, 3, 4, 4, 5};
    for (int i = 0; i < 6; ++i) At(*doc, i)->page = static_cast<std::int16_t>(pages[i]);
    At(*doc, 2)->nameOnly = 1;      // a repeated name
    At(*doc, 5)->continuation = 1;  // the rest of a text on a later page
    struct Case {
        const wchar_t* name;
        int after, page;
    };
    const Case cases[] = {
        {L"王德", 0, 1},    // stored with U+3000 between the two characters
        {L"王德", 1, 4},    // the repeated name on page 3 is passed over
        {L"王德", 4, -1},   // a continuation is no entry of its own
        {L"王仁", 0, -1},   // stored without the space: the searched name gets one and misses
        {L"王德明", 0, 4},  // three characters get no space
        {L"王", 0, -1},     // only an exact name
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc->pages->FindNamePage(c.name, c.after), c.page) << Narrow(c.name) << " after " << c.after;

    // Under booklet imposition the answer is the sheet side that shows the
    // page: the first side after the given one holding page 1, then page 4.
    doc->sheets.impositionMode = kImposeBooklet;
    doc->sheets.CountSheetSides(8);
    const int side = doc->pages->FindNamePage(L"王德", 0);
    ASSERT_GT(side, 0);
    auto shows = [&](int s, int page) {
        int a = 0, b = 0;
        return doc->sheets.GetSheetPages(s, &a, &b) && (a == page || b == page);
    };
    EXPECT_TRUE(shows(side, 1));
    const int next = doc->pages->FindNamePage(L"王德", side);
    ASSERT_GT(next, side);
    EXPECT_TRUE(shows(next, 4)) << next;  // the repeated name (3) and the continuation (5) are passed over
    for (int s = side + 1; s < next; ++s) EXPECT_FALSE(shows(s, 1) || shows(s, 4)) << s;
    EXPECT_EQ(doc->pages->FindNamePage(L"王德", doc->sheets.PairCount()), -1);
}

// Under booklet imposition over a large book: every pair of pages that
// shows the name, one find after the other, as a walk of the page map over
// all entries finds them; paginated again, the answers follow the new pages.
TEST_F(Pagination, ThePairsOfANameInALargeBookletBook) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 3000; ++i) names.push_back(i % 7 == 3 ? L"王德明" : L"李" + std::to_wstring(i));
    names[5] = L"王德明";  // twice on page 3
    auto doc = Book(0, names);
    At(*doc, 10)->nameOnly = 1;      // a repeated name: never an answer
    At(*doc, 17)->continuation = 1;  // the rest of a text: never an answer
    auto walk = [&]() {
        std::vector<int> pairs;
        int a = 0, b = 0;
        for (int pair = 1; doc->sheets.GetSheetPages(pair, &a, &b); ++pair)
            for (const BookEntry* e = doc->firstEntry; e; e = e->Next())
                if ((e->page == a || e->page == b) && !e->nameOnly && !e->continuation &&
                    Wide(e->displayName) == L"王德明") {
                    pairs.push_back(pair);
                    break;
                }
        return pairs;
    };
    auto finds = [&]() {
        std::vector<int> pairs;
        for (int after = 0;;) {
            const int pair = doc->pages->FindNamePage(L"王德明", after);
            if (pair <= after) break;
            pairs.push_back(pair);
            after = pair;
        }
        return pairs;
    };
    doc->sheets.impositionMode = kImposeBooklet;
    doc->sheets.sheetsPerBooklet = 4;
    ASSERT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 1500);
    doc->sheets.CountSheetSides(1500);
    const std::vector<int> first = walk();
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(finds(), first);
    doc->perPage = 3;
    ASSERT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 1000);
    doc->sheets.CountSheetSides(1000);
    const std::vector<int> second = walk();
    ASSERT_NE(second, first);
    EXPECT_EQ(finds(), second);
}

TEST_F(Pagination, APageThatPlacesNothingNeverHangs) {
    // One entry that fits no page is forced onto a page of its own and the
    // rest goes on as measured.
    auto doc = Book(0, {L"甲", L"乙", L"巨", L"丙", L"丁"});
    doc->refused = {L"巨"};
    {
        KScopedMessageBoxResponder answer([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDOK;
        });
        EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 3);
    }
    EXPECT_EQ(Pages(*doc), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_TRUE(m_messages.empty());

    // A layout that places nothing at all: one entry is forced, the next
    // page places nothing again, and the pagination stops with a message.
    auto stuck = Book(0, {L"甲", L"乙", L"丙"});
    stuck->placeNothing = true;
    {
        KScopedMessageBoxResponder answer([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDOK;
        });
        EXPECT_EQ(stuck->Paginator().PaginateBody(m_dc, 20000, 30000, 0), -1);
    }
    EXPECT_EQ(stuck->measuredPages, (std::vector<int>{1, 2}));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(L"第 2 页无法排入任何谱文"), std::wstring::npos) << Narrow(m_messages[0]);
}

TEST_F(Pagination, PaginateCountsPagesAndReleasesEveryFont) {
    SetFrameFonts();
    m_settings.Set(layout::kBorderStyle, 0);
    auto doc = Book(0, {L"甲", L"乙", L"丙", L"丁", L"戊"});
    doc->spans = {{L"乙", 2}};  // 乙 runs onto pages 2 and 3
    doc->countFonts = true;
    int pages = 0;
    ASSERT_TRUE(doc->pages->Paginate(m_dc, 20000, 30000, &pages));
    doc->countFonts = false;
    // 甲 and 乙 on page 1, 乙 alone on page 2, its end and 丙 on page 3, 丁 and 戊 on page 4.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(Pages(*doc), (std::vector<int>{1, 1, 3, 4, 4}));
    EXPECT_EQ(doc->pageCount, 4);
    EXPECT_EQ(doc->Paginator().FindEntryOnPage(2), At(*doc, 1));
    EXPECT_EQ(doc->Paginator().FindEntryOnPage(3), At(*doc, 1));
    EXPECT_GT(doc->marginBandWidth, 2000);
    ASSERT_NE(doc->bodyFont, nullptr);
    ASSERT_NE(doc->pageNumberFont, nullptr);
    ASSERT_NE(doc->generationFont, nullptr);
    EXPECT_GT(doc->bodyCellWidth, 0);
    EXPECT_GT(doc->lineageNameCellHeight, 0);
    EXPECT_EQ(doc->quickTitleFont, nullptr);  // no quick-lookup entries
    ASSERT_FALSE(doc->fontsMade.empty());
    doc->ReleasePageFonts();
    EXPECT_EQ(doc->bodyFont, nullptr);
    EXPECT_EQ(doc->pageNumberFont, nullptr);
    EXPECT_EQ(doc->frameFonts.body, nullptr);
    for (HFONT f : doc->fontsMade) EXPECT_EQ(::GetObjectType(f), 0u) << "a font of the pagination was kept";
}

TEST_F(Pagination, TheFoldedFrameCountsSheetsAndACancelReleasesTheFonts) {
    SetFrameFonts();
    m_settings.Set(layout::kBorderStyle, 6);
    m_settings.Set(layout::kFoldUpperMainTitleText, L"王氏宗谱");
    auto doc = Book(0, {L"一", L"二", L"三", L"四", L"五"});
    doc->perPage = 1;
    int sheets = 0;
    ASSERT_TRUE(doc->pages->Paginate(m_dc, 20000, 15000, &sheets));
    EXPECT_EQ(sheets, 3);  // five logical pages on three sheets
    EXPECT_EQ(doc->bodyPageCount, 5);
    // The band holds the widest of the title (one column), the page number and
    // the margin title (two columns each), and 1000 more.
    const int cell = doc->pageNumberFont->cellWidth;
    EXPECT_EQ(doc->foldBandWidth, std::max(doc->upperTitleFont->cellWidth, 2 * cell + 500) + 1000);
    // The pages are laid out in half a sheet beside the band.
    for (const BookEntry* e = doc->firstEntry; e; e = e->Next()) EXPECT_NE(e->page, -1);
    doc->ReleasePageFonts();

    // The user cancels in the busy window: nothing is numbered, no font stays.
    KBusyWnd busy;
    busy.Show(true, L"请稍候...");
    ASSERT_NE(busy.Window(), nullptr);
    ::SendMessageW(::GetDlgItem(busy.Window(), KBusyWnd::kCancelId), BM_CLICK, 0, 0);
    doc->progress = &busy;
    doc->countFonts = true;
    doc->measuredPages.clear();
    EXPECT_FALSE(doc->pages->Paginate(m_dc, 20000, 15000, &sheets));
    EXPECT_EQ(sheets, 0);
    EXPECT_TRUE(doc->measuredPages.empty());
    EXPECT_EQ(doc->bodyFont, nullptr);
    EXPECT_EQ(doc->frameFonts.topTitle, nullptr);
    ASSERT_FALSE(doc->fontsMade.empty());
    for (HFONT f : doc->fontsMade) EXPECT_EQ(::GetObjectType(f), 0u) << "a font of the cancelled pagination was kept";
    doc->progress = nullptr;
}

TEST_F(Pagination, TheFoldedSheetDrawsTwoPagesBesideTheBand) {
    m_settings.Set(layout::kBorderStyle, 6);
    SetFrameFonts();
    auto doc = Book(0, {L"一", L"二", L"三", L"四", L"五", L"六", L"七"});
    doc->CreateFrameFonts();
    doc->perPage = 1;
    ASSERT_EQ(doc->Paginator().PaginateBody(m_dc, 9000, 14000, 0), 7);
    doc->bodyPageCount = 7;
    doc->foldBandWidth = 2000;
    doc->redNamesOption = 1;
    const RECT sheet = {0, 0, 20000, 15400};
    RECT area = sheet;
    ASSERT_TRUE(doc->Painter().DrawFoldedSheet(m_dc, &area, 1, false));
    ASSERT_EQ(doc->drawn.size(), 2u);
    // Right to left: page 1 in the right half, page 2 left of the band; 700 kept on every side.
    const int half = (20000 - 2000 - 1400) / 2;
    EXPECT_EQ(doc->drawn[0].page, 1);
    EXPECT_EQ(doc->drawn[0].first, At(*doc, 0));
    EXPECT_EQ(doc->drawn[1].page, 2);
    EXPECT_EQ(doc->drawn[1].first, At(*doc, 1));
    const RECT pageArea[2] = {{19300 - half, 700, 19300, 14700},
                              {19300 - 2 * half - 2000, 700, 19300 - half - 2000, 14700}};
    for (int i = 0; i < 2; ++i) {
        // The frame of a fold page measures inside its half; the body edge on
        // the band side lies 50 out, on the frame line.
        EXPECT_GE(doc->drawn[i].area.left, pageArea[i].left - 50) << i;
        EXPECT_LE(doc->drawn[i].area.right, pageArea[i].right + 50) << i;
        EXPECT_GT(doc->drawn[i].area.right - doc->drawn[i].area.left, half / 2) << i;
        EXPECT_GE(doc->drawn[i].area.top, 700) << i;
        EXPECT_LE(doc->drawn[i].area.bottom, 14700) << i;
    }
    doc->drawn.clear();
    area = sheet;
    EXPECT_FALSE(doc->Painter().DrawFoldedSheet(m_dc, &area, 4, false));  // page 7 drawn, page 8 does not exist
    ASSERT_EQ(doc->drawn.size(), 1u);
    EXPECT_EQ(doc->drawn[0].page, 7);
    doc->drawn.clear();
    area = sheet;
    EXPECT_FALSE(doc->Painter().DrawFoldedSheet(m_dc, &area, 5, false));
    EXPECT_TRUE(doc->drawn.empty());

    // Names are red on the screen only.
    doc->drawn.clear();
    EXPECT_TRUE(doc->pages->DrawPage(m_dc, 20000, 15400, 2, false));
    EXPECT_TRUE(doc->pages->DrawPage(m_dc, 20000, 15400, 2, true));
    ASSERT_EQ(doc->drawn.size(), 4u);
    EXPECT_EQ(doc->drawn[0].red, 1u);
    EXPECT_EQ(doc->drawn[2].red, 0u);
    EXPECT_EQ(doc->drawn[2].page, 3);
}

TEST_F(Pagination, TheAnalysisStoresThePrintedPageOfEveryPlacedPerson) {
    // Volume 3 starts at page 12: its first page prints 12.
    const int de = Insert(L"王德，王始祖长子");
    const int ren = Insert(L"王仁，王始祖次子");
    ASSERT_GT(de, 0);
    ASSERT_GT(ren, 0);
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [BOOKID](bkid, name, tblname, pgstart, type, bkord, func) "
                  L"VALUES(3, '卷三', 'tblShiBiao', 11, 2, 2, 0)"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_book=3"));
    m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
    ScriptedBook doc(m_source, 3, false, false);
    doc.keepModelAfterRun = true;
    ASSERT_TRUE(Build(doc));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Pages(doc), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(doc.pageOffset, 11);
    // Page number × 32768 + volume, doubled, plus the turn-back bit.
    auto stored = [&](int id) {
        return m_db.QueryIntF(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=%d", id);
    };
    EXPECT_EQ(stored(1), 786438);  // the founder
    EXPECT_EQ(stored(de), 786438);
    EXPECT_EQ(stored(ren), (13 * 32768 + 3) * 2);
}

// The analysis keeps every link or none: a refused write or a pagination
// that stopped leaves all stored links as they were and reports failure.
TEST_F(Pagination, TheAnalysisWritesEveryLinkOrNone) {
    const int de = Insert(L"王德，王始祖长子");
    const int ren = Insert(L"王仁，王始祖次子");
    ASSERT_GT(de, 0);
    ASSERT_GT(ren, 0);
    struct Case {
        const char* what;
        bool refuseRen;     // a trigger aborts the write of 王仁's link
        bool placeNothing;  // the layout places nothing: the pagination stops
    };
    const Case cases[] = {
        {"the last person's write is refused", true, false},
        {"the pagination stops", false, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER IF EXISTS refuse_link"));
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=0,sb_dropsxtnextbkpg=0"));
        if (c.refuseRen) {
            ASSERT_TRUE(
                m_db.ExecF(L"CREATE TRIGGER refuse_link BEFORE UPDATE OF sb_turnnextbkpg ON [tblShiBiao] "
                           L"WHEN NEW.sb_id=%d BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           ren));
        }
        m_messages.clear();
        m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
        ScriptedBook doc(m_source, 2, false, false);
        doc.placeNothing = c.placeNothing;
        EXPECT_FALSE(Build(doc)) << c.what;
        EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg<>0"), 0) << c.what;
        EXPECT_EQ(m_messages.size(), c.placeNothing ? 1u : 0u) << c.what;
    }
    // Without the trigger and with pages every person gets his link.
    m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
    ScriptedBook doc(m_source, 2, false, false);
    EXPECT_TRUE(Build(doc));
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0"), 0);
}

// ---- father-child page numbers and turn-back notes ----------------------------------------

using PageReferences = Pagination;

const wchar_t* const kFatherSlot = L"\x01\u0384fff\x02\u0384";

// A child slot of code 901 + index holding text.
std::wstring ChildSlot(int index, const wchar_t* text) {
    const wchar_t code = static_cast<wchar_t>(0x0385 + index);
    return std::wstring(L"\x01") + code + text + L"\x02" + code;
}
std::wstring ChildName(const wchar_t* name) { return std::wstring(L"\x01\x08") + name + L"\x02\x08"; }

TEST_F(PageReferences, PreparationKeepsTheSlotsOfPrintedRelatives) {
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    m_settings.Set(layout::kChartKind, 3);
    m_settings.Set(layout::kChartEntryPageReference, 1);
    auto doc = Book(0, {L"李大", L"李二", L"王公", L"王五", L"李.大", L"李六"});
    BookEntry* father = At(*doc, 0);
    BookEntry* child = At(*doc, 1);
    BookEntry* gong = At(*doc, 2);
    BookEntry* gongSon = At(*doc, 3);
    BookEntry* dotted = At(*doc, 4);
    BookEntry* dottedSon = At(*doc, 5);
    child->parent = father;
    gongSon->parent = gong;
    dottedSon->parent = dotted;
    // 李三 is not in the book: his slot goes.
    father->body = ToKString(L"李大，生子二：" + ChildName(L"李二") + ChildSlot(0, L"zzz") + L"、" +
                             ChildName(L"李三") + ChildSlot(1, L"zzz"));
    child->body = ToKString(std::wstring(L"李二，李大公") + kFatherSlot + L"之子");
    // The text writes the father without his 公.
    gongSon->body = ToKString(std::wstring(L"王五，王") + kFatherSlot + L"之子");
    // A name with a pattern character matches only itself: 李X大 is someone else.
    dottedSon->body = ToKString(std::wstring(L"李六，李X大") + kFatherSlot + L"之子");
    child->chartText = L"迁湖南\n见第12页";
    doc->Paginator().PreparePageReferences();
    EXPECT_EQ(Wide(father->body),
              L"李大，生子二：" + ChildName(L"李二") + ChildSlot(0, L"xxx") + L"、" + ChildName(L"李三"));
    EXPECT_EQ(Wide(child->body), L"李二，李大公\x01\u0384yyy\x02\u0384之子");
    EXPECT_EQ(Wide(gongSon->body), L"王五，王\x01\u0384yyy\x02\u0384之子");
    EXPECT_EQ(Wide(dottedSon->body), L"李六，李X大之子");
    EXPECT_EQ(Wide(child->chartText), L"迁湖南\n见第\u3000\u3000\u3000\u3000\u3000\u3000\u3000页");
    EXPECT_EQ(child->crossReferenceComplete, 0u);
}

struct FillCase {
    const char* what;
    int fatherPage, childPage;
    const wchar_t* fatherSlot;  // the child's page in the father's text before
    int fatherPad;              // the father's text is padded to this length
    int fatherParts;            // pages the father's text runs onto
    int restart;                // the result of filling the father's text
    const wchar_t* fatherAfter;
};

TEST_F(PageReferences, FillingOnePageNumber) {
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    const FillCase cases[] = {
        {"child on 30, father on 9", 9, 30, L"xxx", 0, 0, -1, L"30"},
        {"the slot already holds the page", 9, 12, L"12", 0, 0, -1, L"12"},
        {"a shorter text measures one line less", 9, 30, L"xxx", 21, 0, 9, L"30"},
        {"a text running on with a longer number", 9, 30, L"7", 0, 1, 9, L"30"},
        {"the same length where the text runs on", 9, 30, L"12", 0, 1, -1, L"30"},
        {"a father not placed yet", -1, 30, L"xxx", 21, 0, -1, L"30"},
    };
    for (const FillCase& c : cases) {
        auto doc = Book(0, {L"李大", L"李二", L"李三"});
        BookEntry* father = At(*doc, 0);
        BookEntry* child = At(*doc, 1);
        BookEntry* later = At(*doc, 2);
        child->parent = father;
        std::wstring text = L"李大，子" + ChildName(L"李二") + ChildSlot(0, c.fatherSlot);
        while (static_cast<int>(text.size()) < c.fatherPad) text += L"。";
        father->body = ToKString(text);
        father->page = static_cast<std::int16_t>(c.fatherPage);
        father->measuredExtent = doc->MeasureBodyEntryText(nullptr, 0, 0, father);
        if (c.fatherParts) {
            father->partCount = static_cast<std::int16_t>(c.fatherParts);
            father->SetPartStart(0, static_cast<std::int16_t>(father->body.GetLength() - 1));
        }
        child->body = ToKString(std::wstring(L"李二，李大") + L"\x01\u0384yyy\x02\u0384之子");
        child->page = static_cast<std::int16_t>(c.childPage);
        child->measuredExtent = doc->MeasureBodyEntryText(nullptr, 0, 0, child);
        later->page = static_cast<std::int16_t>(c.childPage);
        const std::wstring childBefore = Wide(child->body);

        EXPECT_EQ(doc->Paginator().FillRelativePage(child, father, true, m_dc, 0, 0), c.restart) << c.what;
        const std::wstring body = Wide(father->body);
        EXPECT_NE(body.find(ChildSlot(0, c.fatherAfter)), std::wstring::npos) << c.what;
        EXPECT_EQ(Wide(child->body), childBefore) << c.what;
        if (c.restart != -1) {
            // Every placement from the father's page on is cleared.
            EXPECT_EQ(father->page, -1) << c.what;
            EXPECT_EQ(child->page, -1) << c.what;
            EXPECT_EQ(later->page, -1) << c.what;
            continue;
        }
        EXPECT_EQ(child->page, c.childPage) << c.what;
        if (c.fatherPage == -1) continue;
        // The father's page into the child's text.
        EXPECT_EQ(doc->Paginator().FillRelativePage(child, father, false, m_dc, 0, 0), -1) << c.what;
        EXPECT_EQ(Wide(child->body),
                  std::wstring(L"李二，李大\x01\u0384") + std::to_wstring(c.fatherPage) + L"\x02\u0384之子")
            << c.what;
    }
}

TEST_F(PageReferences, PaginationFillsTheNumbersAndRestartsWhereTheLayoutChanged) {
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    // The child stands before his father: he waits on the father's list.
    auto waiting = Book(0, {L"李二", L"李大"});
    waiting->perPage = 1;
    At(*waiting, 0)->parent = At(*waiting, 1);
    At(*waiting, 0)->body = ToKString(std::wstring(L"李二，李大") + kFatherSlot + L"之子");
    At(*waiting, 1)->body = ToKString(L"李大，子" + ChildName(L"李二") + ChildSlot(0, L"zzz"));
    EXPECT_EQ(waiting->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 2);
    EXPECT_EQ(Wide(At(*waiting, 0)->body), L"李二，李大\x01\u03842\x02\u0384之子");
    EXPECT_EQ(Wide(At(*waiting, 1)->body), L"李大，子" + ChildName(L"李二") + ChildSlot(0, L"1"));
    EXPECT_EQ(waiting->measuredPages, (std::vector<int>{1, 2}));

    // The father's text loses a line with the number (21 units to 19): the
    // pagination goes back to his page; then the child's text (11 to 9).
    auto doc = Book(0, {L"李大", L"李二"});
    doc->perPage = 1;
    BookEntry* father = At(*doc, 0);
    BookEntry* child = At(*doc, 1);
    child->parent = father;
    std::wstring text = L"李大，子" + ChildName(L"李二") + ChildSlot(0, L"zzz");
    text.insert(2, 21 - text.size(), L'。');
    father->body = ToKString(text);
    child->body = ToKString(std::wstring(L"李大") + kFatherSlot + L"之子");
    ASSERT_EQ(child->body.GetLength(), 11);
    EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 2);
    EXPECT_EQ(doc->measuredPages, (std::vector<int>{1, 2, 1, 2, 2}));
    EXPECT_EQ(Pages(*doc), (std::vector<int>{1, 2}));
    EXPECT_EQ(father->measuredExtent, 2);
    EXPECT_EQ(child->measuredExtent, 1);
}

TEST_F(PageReferences, TurnBackNotesOfABookWithoutVolumes) {
    m_settings.Set(layout::kNoContinuationPageNumbers, false);
    auto doc =
        Book(2, {L"王甲", L"|王乙", L"一", L"二", L"三", L"四", L"五", L"六", L"七", L"八", L"九", L"|王甲"}, -1);
    doc->perPage = 1;
    BookEntry* earlier = At(*doc, 0);
    BookEntry* unlinked = At(*doc, 1);
    BookEntry* full = At(*doc, 11);
    earlier->level = 1;
    earlier->body = L"\x01\x03后转第    页\x02\x03";
    const KString placeholder = L"\x01\x03上接第    页\x02\x03\n";
    unlinked->body = placeholder + L"王乙，迁居湖南";
    full->body = placeholder + L"王甲，字子美";
    full->personId = 77;
    doc->turnBackLinks[77] = earlier;
    for (int pass = 0; pass < 2; ++pass) {
        // A second pagination fills the same notes again.
        EXPECT_EQ(doc->Paginator().PaginateBody(m_dc, 20000, 30000, 0), 12) << pass;
        EXPECT_EQ(full->page, 12);
        EXPECT_EQ(Wide(earlier->body), L"\x01\x03世表详第12页  \x02\x03") << pass;
        EXPECT_EQ(Wide(full->body), L"\x01\x03上接第1页   \x02\x03\n王甲，字子美") << pass;
        EXPECT_EQ(Wide(unlinked->body), L"王乙，迁居湖南") << pass;
    }
}

}  // namespace
