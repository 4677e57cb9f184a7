// The classic chart styles measured: a clan built through the linking code,
// its model built by the book, the body paginated page by page through the
// page function in measuring mode.
#include "layouts/tests/ClassicFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ClassicPages : public ClassicBook {};

TEST_F(ClassicPages, EveryEntryIsPlacedOnceInPrintOrderAndPagesAreStable) {
    for (int style = 0; style <= 3; ++style) {
        SCOPED_TRACE(style);
        int pages = 0;
        BookDocument& doc = PaginatedClan(style, &pages);
        EXPECT_GT(pages, 1);
        EXPECT_LT(pages, 60);
        int last = 1, entries = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next(), ++entries) {
            EXPECT_GE(e->page, last) << Narrow(Wide(e->displayName));
            last = std::max<int>(last, e->page);
            if (!e->continuation) {
                EXPECT_GT(e->columnPosition, 0) << Narrow(Wide(e->displayName));
                EXPECT_LE(e->columnPosition, kPageWidth) << Narrow(Wide(e->displayName));
            }
        }
        EXPECT_GE(entries, 31);
        // Each page ends where the next begins, unless the next begins with
        // the rest of a text placed earlier.
        for (int p = 1; p < pages; ++p) {
            const BookEntry* next = EntryOnPage(doc, p + 1);
            if (next->page <= p)
                EXPECT_GE(next->page + next->partCount, p + 1) << "page " << p;
            else
                EXPECT_EQ(m_ends[p], next) << "page " << p;
        }
        EXPECT_EQ(m_ends[pages], nullptr);
        const std::vector<Placement> once = Placements(doc);
        EXPECT_EQ(Paginate(doc), pages);
        EXPECT_EQ(Placements(doc), once);
    }
}

TEST_F(ClassicPages, ColumnsStandFromTheRightAndChildrenUnderTheirFathers) {
    int pages = 0;
    BookDocument& doc = PaginatedClan(0, &pages);
    // In one band of one page the columns go leftwards in print order.
    std::map<std::pair<int, int>, int> lastColumn;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
        const std::pair<int, int> key(e->page, e->level);
        auto it = lastColumn.find(key);
        if (it != lastColumn.end()) {
            EXPECT_LT(e->columnPosition, it->second) << Narrow(Wide(e->displayName));
        }
        lastColumn[key] = e->columnPosition;
    }
    // A child on its father's page never stands right of him.
    std::map<std::uint32_t, const BookEntry*> byId;
    int checked = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
        byId[e->personId] = e;
        auto f = byId.find(static_cast<std::uint32_t>(e->fatherId));
        if (e->fatherId > 0 && f != byId.end() && f->second->page == e->page) {
            EXPECT_LE(e->columnPosition, f->second->columnPosition) << Narrow(Wide(e->displayName));
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

TEST_F(ClassicPages, ALongTextRunsOnOverTheFollowingPages) {
    int pages = 0;
    BookDocument& doc = PaginatedClan(0, &pages, LongText(900));
    const BookEntry* e = Find(doc.firstEntry, L"王乙甲");
    ASSERT_NE(e, nullptr);
    ASSERT_GE(e->partCount, 1);
    int previous = 0;
    for (int i = 0; i < e->partCount; ++i) {
        EXPECT_GT(e->PartStart(i), previous) << i;
        EXPECT_LT(e->PartStart(i), e->body.GetLength()) << i;
        previous = e->PartStart(i);
        // The page after each part begins with the rest of this text, or
        // with other texts running onto it too, this one among them.
        const int next = e->page + i + 1;
        const BookEntry* x = EntryOnPage(doc, next);
        while (x && x != e && x->page != -1 && x->page < next && x->page + x->partCount >= next) x = x->Next();
        EXPECT_EQ(x, e) << i;
    }
    EXPECT_EQ(e->PartStart(e->partCount), -1);
    EXPECT_LE(e->page + e->partCount, pages);
    EXPECT_NE(EntryOnPage(doc, e->page + e->partCount + 1), e);
    // Without the long text the clan needs fewer pages.
    MakeClan(0);
    BookDocument& shorter = Book();
    Prepare(shorter);
    EXPECT_LT(Paginate(shorter), pages);
}

TEST_F(ClassicPages, AnEmptyListAndAPageTooNarrowForTheFirstEntry) {
    MakeClan(0);
    BookDocument& doc = Book();
    Prepare(doc);
    BookEntry* state = reinterpret_cast<BookEntry*>(1);
    RECT r = {0, 0, kPageWidth, kPageHeight};
    EXPECT_EQ(Classic(doc).LayoutClassicPage(nullptr, nullptr, &r, 1, &state), nullptr);
    EXPECT_EQ(state, nullptr);
    // 2000 wide: less than a name column. The analysis run that built the
    // model paginated it: the entry starts unplaced here again.
    doc.firstEntry->page = -1;
    doc.firstEntry->partCount = 0;
    RECT narrow = {0, 0, 2000, kPageHeight};
    state = reinterpret_cast<BookEntry*>(1);
    EXPECT_EQ(Classic(doc).LayoutClassicPage(doc.firstEntry, nullptr, &narrow, 1, &state), doc.firstEntry);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(doc.firstEntry->page, -1);
}

TEST_F(ClassicPages, ALineageBlockStartsOnAnOddPageWhenAsked) {
    m_settings.Set(layout::kEveryLineageOnOddPage, true);
    int pages = 0;
    BookDocument& doc = PaginatedClan(2, &pages);
    int blocks = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next())
        if (e->lineageStart) {
            EXPECT_EQ(e->page % 2, 1) << Narrow(Wide(e->displayName)) << " on page " << e->page;
            ++blocks;
        }
    EXPECT_GT(blocks, 1);
    // An even page before a block stays empty; the odd page places it.
    BookEntry* start = doc.firstEntry;
    start->page = -1;
    RECT r = {0, 0, kPageWidth, kPageHeight};
    BookEntry* state = nullptr;
    EXPECT_EQ(Classic(doc).LayoutClassicPage(start, nullptr, &r, 4, &state), start);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(start->page, -1);
    Classic(doc).LayoutClassicPage(start, nullptr, &r, 5, &state);
    EXPECT_EQ(state, start);
    EXPECT_EQ(start->page, 5);
}

TEST_F(ClassicPages, NamedLineagesStartANewPageNamelessOnesShareIt) {
    struct Case {
        const char* name;
        bool nameless, newPageOption, shares;
    };
    const Case cases[] = {
        {"named", false, false, false},
        {"nameless", true, false, true},
        {"nameless, every lineage on a new page", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.Set(layout::kEmptyLineageNewPage, c.newPageOption);
        MakeClan(2);
        BookDocument& doc = Book();
        Prepare(doc);
        if (c.nameless) {
            m_titles = std::make_unique<TitleHold>(m_context);
            ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_name=''"));
            ReloadLineageTitleNames(m_context);
        }
        Paginate(doc);
        // The second block's first entry and the entry before it.
        const BookEntry* before = nullptr;
        const BookEntry* second = nullptr;
        for (const BookEntry* e = doc.firstEntry; e->Next(); e = e->Next())
            if (e->Next()->lineageId != e->lineageId) {
                before = e;
                second = e->Next();
                break;
            }
        ASSERT_NE(second, nullptr);
        KString title;
        GetLineageTitle(second->lineageId, 0, title, nullptr);
        EXPECT_EQ(title.IsEmpty(), c.nameless);
        EXPECT_EQ(second->page == before->page, c.shares) << second->page << " after " << before->page;
    }
}

TEST_F(ClassicPages, TheEntryTextMeasure) {
    MakeClan(0, LongText(300));
    BookDocument& doc = Book();
    Prepare(doc);
    BookEntry* e = const_cast<BookEntry*>(Find(doc.firstEntry, L"王乙甲"));
    ASSERT_NE(e, nullptr);
    // Off without the father-child page numbers.
    EXPECT_EQ(Classic(doc).MeasureClassicEntryText(nullptr, 20000, 20000, e), -1);
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    // The whole text, laid out band after band: wider than one band holds.
    const int whole = Classic(doc).MeasureClassicEntryText(nullptr, 20000, 20000, e);
    EXPECT_GT(whole, 20000);
    EXPECT_EQ(doc.MeasureBodyEntryText(nullptr, 20000, 20000, e), whole);
    // Twice the height, about half the extent.
    const int taller = Classic(doc).MeasureClassicEntryText(nullptr, 20000, 40000, e);
    EXPECT_LT(taller, whole * 6 / 10);
    // A 失讳 member takes no room where such members are left out.
    struct Case {
        int style;
        bool leaveOut;
        bool zero;
    };
    const Case cases[] = {{0, true, true}, {2, true, true}, {1, true, false}, {3, true, false}, {0, false, false}};
    const KString name = e->displayName;
    e->displayName = L"失讳";
    for (const Case& c : cases) {
        doc.styleCode = PageStyleOf(c.style);
        AttachBodyStyle(doc);
        m_settings.Set(layout::kNoUnnamedMembers, c.leaveOut);
        const int extent = Classic(doc).MeasureClassicEntryText(nullptr, 20000, 20000, e);
        EXPECT_EQ(extent == 0, c.zero) << "style " << c.style << " leave out " << c.leaveOut;
    }
    e->displayName = name;
}

TEST_F(ClassicPages, UnnamedMembersTakeNoRoomInTheStylesWithoutHangingLines) {
    struct Case {
        int style;
        bool placedWithoutColumn;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.style);
        m_settings.Set(layout::kNoUnnamedMembers, true);
        MakeClan(c.style);
        BookDocument& doc = Book();
        Prepare(doc);
        BookEntry* e = const_cast<BookEntry*>(Find(doc.firstEntry, L"王仁"));
        ASSERT_NE(e, nullptr);
        e->displayName = L"失讳";
        Paginate(doc);
        EXPECT_GE(e->page, 1);
        EXPECT_EQ(e->columnPosition == -1, c.placedWithoutColumn);
    }
}

TEST(ClassicBands, BandRectanglesAndTheirMargins) {
    struct Case {
        const char* name;
        int style, charsPerLine, charSpacing;
        bool sunk, belowTitle;
        int band;
        RECT want;
        int margin;
    };
    // Two bands in 10400: d = 5150, gap 100; a 正文 cell of 1000.
    const Case cases[] = {
        {"automatic, first band", 0, 0, 100, false, false, 0, {0, 75, 500, 5075}, 75},
        {"automatic, second band", 0, 0, 100, false, false, 1, {0, 5325, 500, 10325}, 75},
        {"hanging lines add 700", 1, 0, 100, false, false, 0, {0, 775, 500, 4375}, 775},
        {"four characters a line", 2, 4, 100, false, false, 0, {0, 575, 500, 4575}, 575},
        {"four and sunk one", 2, 4, 100, true, false, 0, {0, 75, 500, 5075}, 75},
        {"six do not fit", 0, 6, 100, false, false, 0, {0, 75, 500, 5075}, 75},
        {"wider pitch grows the bottom", 0, 0, 120, false, false, 0, {0, 275, 500, 5075}, 275},
        {"other styles", 5, 0, 100, false, false, 0, {0, 1000, 500, 4150}, 1000},
        {"below the chart title", 0, 0, 100, false, true, 0, {0, 3500, 500, 5400}, 1000},
    };
    for (const Case& c : cases) {
        LayoutSettings s;
        s.Set(layout::kEntryCharsPerLine, static_cast<std::uint8_t>(c.charsPerLine));
        s.Set(layout::kBodyCharSpacing, static_cast<std::uint8_t>(c.charSpacing));
        s.Set(layout::kEntrySunkOneChar, c.sunk);
        KDatabase db;
        BookSource source;
        source.db = &db;
        source.layout = &s;
        BookDocument doc(source, 2, false, false);
        doc.styleCode = PageStyleOf(c.style);
        doc.bodyCellHeight = 1000;
        // The band geometry serves the charts of every style: the classic
        // object measures by the document's style.
        ClassicStyle classic(doc, PageStyle::kOu);
        classic.chartGenerationCellHeight = 1500;
        RECT r = {0, 0, 500, 10400};
        EXPECT_EQ(classic.GetBandRect(c.band, &r, 2, c.belowTitle), c.margin) << c.name;
        EXPECT_EQ(r.top, c.want.top) << c.name;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.name;
        EXPECT_EQ(r.left, 0) << c.name;
        EXPECT_EQ(r.right, 500) << c.name;
    }
}

TEST(ClassicLabels, RelationLabelsUnderTheName) {
    struct Case {
        std::uint32_t relationClass;
        const wchar_t* word;
        const wchar_t* label;
    };
    const Case cases[] = {
        {0, L"", L""},
        {1, L"嗣子", L"(嗣子)"},
        {9, L"赘子", L"(赘子)"},
        {12, L"嗣曾孙", L"(嗣曾孙)"},
        {14, L"螟蛉子", L"(螟蛉子)"},
        {16, L"继女", L"(继女)"},
        {17, L"女", L"(女)"},
        {51, L"长女", L"(女)"},
        {60, L"十女", L"(女)"},
        {61, L"女", L"(女)"},
        {149, L"幼女", L"(女)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(RelationWord(c.relationClass)), c.word) << c.relationClass;
        EXPECT_EQ(ClassicRelationLabel(c.relationClass), c.label) << c.relationClass;
    }
}

}  // namespace

namespace {

TEST_F(ClassicPages, AutomaticLineSpacingFitsATextThatWouldRunOn) {
    m_settings.Set(layout::kBodyLineSpacing, 200);
    int pages = 0;
    // At the default spacing: how much of a long text one band holds.
    PaginatedClan(0, &pages, LongText(400));
    const BookEntry* probe = Find(m_doc->firstEntry, L"王乙甲");
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->defaultLineSpacing, 200);
    ASSERT_GE(probe->partCount, 1);
    const int holds = probe->PartStart(0);
    ASSERT_GT(holds, 10);
    // A text half as long again: it runs on at 200 percent ...
    const std::wstring text = LongText(holds * 3 / 2);
    PaginatedClan(0, &pages, text);
    const BookEntry* e = Find(m_doc->firstEntry, L"王乙甲");
    EXPECT_EQ(e->partCount, 1);
    EXPECT_EQ(e->PartStart(0), holds);
    EXPECT_EQ(e->lineSpacing, 200);
    // ... and fits at a lower spacing, never below 100, when that is allowed.
    m_settings.Set(layout::kAutoLineSpacing, true);
    PaginatedClan(0, &pages, text);
    e = Find(m_doc->firstEntry, L"王乙甲");
    EXPECT_EQ(e->partCount, 0);
    EXPECT_LT(e->lineSpacing, 200);
    EXPECT_GE(e->lineSpacing, 100);
    // The spacing found is the largest that fits: one percent more runs on.
    BookDocument& doc = *m_doc;
    RECT body = {0, 0, kPageWidth, kPageHeight};
    doc.DrawPageFrame(EntryOnPage(doc, e->page), e->page, &body, nullptr, nullptr, false, true);
    RECT area = body;
    Classic(doc).GetBandRect(e->level, &area, doc.generationsPerTable, false);
    area.left = body.left + 500;
    area.right = body.left + 500 + e->columnPosition - (doc.nameCellWidth + 1000);
    doc.currentFont = doc.bodyFont;
    auto fits = [&](int spacing) {
        doc.lineSpacingPercent = static_cast<std::uint8_t>(spacing);
        return doc.DrawFormattedText(nullptr, e->body.GetString(), e->body.GetLength(), 0, &area, nullptr, 0,
                                     kTextMeasureOnly, nullptr) >= e->body.GetLength();
    };
    EXPECT_TRUE(fits(e->lineSpacing));
    EXPECT_FALSE(fits(e->lineSpacing + 1));
}

TEST_F(ClassicPages, TheGenerationColumnOnEveryPageNarrowsTheBody) {
    struct Case {
        bool everyPage;
        bool narrowed;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.everyPage);
        m_settings.Set(layout::kGenerationOnEveryPage, c.everyPage);
        int pages = 0;
        BookDocument& doc = PaginatedClan(0, &pages);
        ASSERT_GE(pages, 2);
        // Page 2 goes on with the founder's block: its columns start left of the column.
        RECT body = {0, 0, kPageWidth, kPageHeight};
        BookEntry* first = EntryOnPage(doc, 2);
        ASSERT_FALSE(first->lineageStart);
        doc.DrawPageFrame(first, 2, &body, nullptr, nullptr, false, true);
        int rightmost = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next())
            if (e->page == 2) rightmost = std::max(rightmost, e->columnPosition);
        const int W = body.right - body.left - 1000;
        EXPECT_EQ(rightmost, c.narrowed ? W - Classic(doc).GenerationColumnWidth() : W);
    }
}

}  // namespace

namespace {

TEST_F(ClassicPages, ATextGoingRoundTheNameHoldsMoreOnItsFirstPage) {
    int pages = 0;
    PaginatedClan(0, &pages, LongText(600));
    const BookEntry* plain = Find(m_doc->firstEntry, L"王乙甲");
    ASSERT_NE(plain, nullptr);
    ASSERT_GE(plain->partCount, 1);
    const int beside = plain->PartStart(0), column = plain->columnPosition;
    m_settings.Set(layout::kEntryAroundName, true);
    PaginatedClan(0, &pages, LongText(600));
    const BookEntry* round = Find(m_doc->firstEntry, L"王乙甲");
    ASSERT_GE(round->partCount, 1);
    // The column under the name takes the first characters; the text area as many as before.
    EXPECT_GT(round->PartStart(0), beside);
    EXPECT_EQ(round->columnPosition, column);
}

}  // namespace

namespace {

TEST_F(ClassicPages, TheAncestorListAndTheBranchColumnWidenALevelZeroEntry) {
    // The head's first son 王甲寅 stands under him, left of what the extra columns take.
    for (const ExtraColumns& c : kExtraColumns) {
        SCOPED_TRACE(c.name);
        BookDocument& doc = ClanWithExtraColumns(c);
        const BookEntry* head = Find(doc.firstEntry, L"王甲戊");
        const BookEntry* son = Find(doc.firstEntry, L"王甲寅");
        ASSERT_TRUE(head && son);
        ASSERT_EQ(head->level, 0);
        ASSERT_EQ(head->ancestorLines.size(), c.ancestors ? 3u : 0u);
        ASSERT_EQ(head->zhixiaText.IsEmpty(), !c.branch);
        ASSERT_EQ(son->page, head->page);
        EXPECT_EQ(head->columnPosition - son->columnPosition, ExtraWidth(doc, c));
        // A pagination again places them as the first did.
        const std::vector<Placement> once = Placements(doc);
        Paginate(doc);
        EXPECT_EQ(Placements(doc), once);
    }
}

}  // namespace
