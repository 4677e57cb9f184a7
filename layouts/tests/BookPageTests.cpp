// 书籍式 and 书籍分栏式 through the book's own pagination: the clan of the
// fixture in the book styles, paginated on a screen DC, placements checked
// and pages drawn into a picture in memory.
#include "layouts/BookStyles.h"
#include "layouts/tests/StylePagesFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds the fixture's clan in a book style and gives the tests typed access to the style object
// that lays it out. Settings a test needs in the build are made before BookClan is called.
class BookPages : public StylePages {
protected:
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion can't be used in a function
    // that returns a value; the test goes on even when the build fails.
    BookDocument& BookClan(int style, const std::wstring& longText = {}) {
        MakeClan(style, longText);
        BookDocument& doc = Book();
        EXPECT_TRUE(Build(doc));
        return doc;
    }
    // The cast is unchecked, so it holds only for documents in a book style; the first test proves
    // the type for styles 9 and 10 with a dynamic_cast.
    static BookPageStyle& Style(BookDocument& doc) { return static_cast<BookPageStyle&>(doc.Style()); }
};

// Entries must come out in list order: no entry may stand on an earlier page than the one before
// it, and none before page 1.
TEST_F(BookPages, EachArrangementPaginatesStably) {
    struct Case {
        int style, nameLayout;
    };
    for (const Case c : {Case{9, 0}, Case{9, 1}, Case{9, 2}, Case{10, 0}}) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " name layout " << c.nameLayout);
        m_settings.Set(layout::kNameLayout, static_cast<std::uint8_t>(c.nameLayout));
        BookDocument& doc = BookClan(c.style);
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        EXPECT_NE(dynamic_cast<BookPageStyle*>(&doc.Style()), nullptr);
        EXPECT_GT(pages, 1);
        int last = 1;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            ASSERT_NE(e->page, -1) << Narrow(Wide(e->displayName));
            EXPECT_GE(e->page, last);
            last = e->page;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectStableRepagination(doc, pages));
        // The pagination keeps the lineage titles only while it runs, so the test holds them
        // itself before it draws a page.
        m_titles = std::make_unique<TitleHold>(m_context);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
        EXPECT_GT(picture.Ink({0, 0, kPageWidth, kPageHeight}), 1000);
        // Only name layout 0 is saved, which leaves one picture per style; the other layouts of
        // style 9 would write over the same file.
        if (c.nameLayout == 0) picture.Save(c.style == 9 ? L"book-style9-page1.png" : L"book-style10-page1.png");
        EXPECT_TRUE(m_shown.empty()) << Narrow(m_shown.empty() ? L"" : m_shown[0]);
    }
}

TEST_F(BookPages, ALongTextGoesOnAtItsRecordedOffsets) {
    for (int style : {9, 10}) {
        SCOPED_TRACE(style);
        BookDocument& doc = BookClan(style, LongText(50000));
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        ASSERT_NO_FATAL_FAILURE(ExpectTheLongTextRunsOn(doc));
        ASSERT_NO_FATAL_FAILURE(ExpectStableRepagination(doc, pages));
        // partCount is the number of pages the text runs on past its first: an entry on page 4
        // with partCount 2 ends on page 6.
        const BookEntry* e = Find(doc.firstEntry, L"王乙甲");
        // The next entry begins on the page where the text ends.
        EXPECT_EQ(e->Next()->page, e->page + e->partCount);
    }
}

TEST_F(BookPages, TwoColumnsFitMoreOnAPageAndUseTheSecond) {
    BookDocument& one = BookClan(9);
    int single = 0;
    ASSERT_TRUE(Repaginate(one, &single));
    BookDocument& two = BookClan(10);
    int paired = 0;
    ASSERT_TRUE(Repaginate(two, &paired));
    m_titles = std::make_unique<TitleHold>(m_context);
    PagePicture picture(kPageWidth, kPageHeight);
    ASSERT_TRUE(DrawBookPage(two, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    const RECT area = BodyArea(two, 1);
    // The gutter between the columns is 2000 wide. A body from 0 to 20000 gives columns of 9000,
    // the second beginning at 11000.
    const int cw = (area.right - area.left - 2000) / 2;
    // Text in both columns, none in the gutter between them.
    EXPECT_GT(picture.Ink({area.left, area.top, area.left + cw, area.bottom}), 500);
    EXPECT_GT(picture.Ink({area.right - cw, area.top, area.right, area.bottom}), 500);
    // The strip checked keeps 200 clear of each column and skips the top 2000 of the body; in a
    // body from 0 to 20000 it runs from 9200 to 10800.
    EXPECT_EQ(picture.Ink({area.left + cw + 200, area.top + 2000, area.right - cw - 200, area.bottom}), 0);
    // The text measure of the columns is the column's.
    BookEntry* e = const_cast<BookEntry*>(Find(two.firstEntry, L"王甲甲"));
    // The column measure takes the full width and must take off the gutter and halve the rest
    // itself, so it has to equal the plain measure at that half width.
    EXPECT_EQ(Style(two).MeasureBookColumnEntry(m_dc, kPageWidth, kPageHeight, e),
              Style(two).MeasureBookEntry(m_dc, (kPageWidth - 2000) / 2, kPageHeight, e));
}

TEST_F(BookPages, AnUnnamedMemberLeftOutTakesNoRoom) {
    m_settings.Set(layout::kNoUnnamedMembers, true);
    BookDocument& doc = BookClan(9);
    BookEntry* unnamed = const_cast<BookEntry*>(Find(doc.firstEntry, L"王甲乙"));
    ASSERT_NE(unnamed, nullptr);
    unnamed->displayName = L"失讳";
    // The added text would need a large extent if it were laid out, so the zeros below show that
    // the entry was skipped and not merely short.
    unnamed->body += LongText(30000).c_str();
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    // A skipped entry still gets a page, with the values PlaceWithoutText records, so no entry is
    // left at -1.
    EXPECT_NE(unnamed->page, -1);
    EXPECT_EQ(unnamed->partCount, 0);
    EXPECT_EQ(unnamed->measuredExtent, 0);
    EXPECT_EQ(unnamed->Next()->page, unnamed->page);
}

TEST_F(BookPages, PhotosWidenTheBlockAndATallOneStillPlacesItsEntry) {
    // The height is packed in the high 16 bits and the width in the low 16: 3000 high, 2000 wide.
    m_settings.Set(layout::kPhotoSize, static_cast<std::int32_t>((3000 << 16) | 2000));
    BookDocument& doc = BookClan(9);
    BookEntry probe;
    PrintImage landscape;
    landscape.width = 400;
    landscape.height = 200;
    probe.photo1 = &landscape;
    // A landscape first photo takes 5000, as much room as two upright ones with their 500 each.
    EXPECT_EQ(Style(doc).PhotoBlockOf(&probe).width, 2 * 2000 + 500 + 500);
    // The frame marker has no shape to read and counts as a single width, 2500 with its gap.
    probe.photo1 = kEmptyPhotoFrame;
    EXPECT_EQ(Style(doc).PhotoBlockOf(&probe).width, 2000 + 500);
    probe.photo2 = kEmptyPhotoFrame;
    EXPECT_EQ(Style(doc).PhotoBlockOf(&probe).width, 2 * (2000 + 500));
    // The height stays 3500 with two photos: they widen the block but don't add to its height.
    EXPECT_EQ(Style(doc).PhotoBlockOf(&probe).height, 3000 + 500);
    probe.photo1 = probe.photo2 = nullptr;
    // A photo taller than the body: each entry still gets a page.
    m_settings.Set(layout::kPhotoSize, static_cast<std::int32_t>((60000 << 16) | 2000));
    BookDocument& tall = BookClan(9);
    for (BookEntry* e = tall.firstEntry; e; e = e->Next()) e->photo1 = kEmptyPhotoFrame;
    int pages = 0;
    ASSERT_TRUE(Repaginate(tall, &pages));
    for (const BookEntry* e = tall.firstEntry; e; e = e->Next()) EXPECT_NE(e->page, -1);
    EXPECT_TRUE(m_shown.empty());
    // Takes the marker out of the entries again, so none is left holding a pointer that is not a
    // real picture.
    for (BookEntry* e = tall.firstEntry; e; e = e->Next()) e->photo1 = nullptr;
}

TEST_F(BookPages, LineagesStartOnOddPagesWhenAsked) {
    m_settings.Set(layout::kEveryLineageOnOddPage, true);
    m_generations = 3;
    BookDocument& doc = BookClan(9);
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    int starts = 0;
    std::set<int> used;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
        // Collects the pages entries begin on; a page that only carries on a text is not among
        // them.
        used.insert(e->page);
        if (!e->lineageStart) continue;
        ++starts;
        EXPECT_EQ(e->page % 2, 1) << Narrow(Wide(e->displayName));
    }
    // Makes sure the odd-page check above ran for at least three lineages.
    EXPECT_GT(starts, 2);
    // Some even page before a lineage stays empty.
    EXPECT_LT(static_cast<int>(used.size()), pages);
}

TEST_F(BookPages, TwoColumnsNarrowerThanNothingStopWithAMessage) {
    BookDocument& doc = BookClan(10);
    int pages = 0;
    // Cleared after the build, so the single message expected below can only come from the
    // repagination.
    m_shown.clear();
    // A width of 1500 is less than the 2000 gutter alone, which leaves no room for either column.
    EXPECT_FALSE(Repaginate(doc, &pages, 1500, kPageHeight));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].find(L"无法排入任何谱文"), std::wstring::npos);
}

// 书籍式 in table form: rows of the ancestors, the name and the description.
class BookTablePages : public BookPages {
protected:
    // Name layout 3 selects the table form. An ancestor depth of 3 gives the columns 0 to 2 for
    // 曾祖, 祖父 and 父, which puts 次第 in column 3.
    void SetUp() override {
        BookPages::SetUp();
        m_settings.Set(layout::kNameLayout, static_cast<std::uint8_t>(3));
        m_settings.Set(layout::kBookSameGenerationTogether, true);
        m_settings.Set(layout::kAncestorListDepth, static_cast<std::uint8_t>(3));
    }
};

TEST_F(BookTablePages, RowsPaginateStablyAndALineageEndsInEmptyRows) {
    m_generations = 3;
    BookDocument& doc = BookClan(9);
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    EXPECT_GT(pages, 1);
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) ASSERT_NE(e->page, -1);
    ASSERT_NO_FATAL_FAILURE(ExpectStableRepagination(doc, pages));
    BookPageStyle& style = Style(doc);
    // Asked without an entry, this gives the least height of a row, the measure for the empty rows
    // below.
    const int E = style.GetTableRowHeight(nullptr, 0);
    ASSERT_GT(E, 1000);
    m_titles = std::make_unique<TitleHold>(m_context);
    int ruled = 0;
    for (int page = 1; page <= pages; ++page) {
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, page));
        if (page == 1) picture.Save(L"book-table-page1.png");
        // The rows are those of the page drawn last, so they are read before the next page is
        // drawn.
        const auto& rows = style.LastDrawnRows();
        ASSERT_FALSE(rows.empty()) << page;
        // Rows follow one another (a generation box may stand between two); the
        // empty ones after the last entry close up to each other and are all alike.
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_GE(rows[i].top, rows[i - 1].top + rows[i - 1].height);
            if (!rows[i].entry) {
                EXPECT_EQ(rows[i].top, rows[i - 1].top + rows[i - 1].height);
                if (!rows[i - 1].entry) {
                    EXPECT_EQ(rows[i].height, rows[i - 1].height);
                }
            }
        }
        // As many empty rows as fit share the height left over, so each is at least E and less
        // than twice E: 5000 left with E at 1500 makes three rows of about 1666.
        if (!rows.back().entry) {
            ++ruled;
            EXPECT_GE(rows.back().height, E);
            EXPECT_LT(rows.back().height, 2 * E);
        }
    }
    // At least one page must have ended in empty rows, or the bounds above were never tested.
    EXPECT_GT(ruled, 0);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(BookTablePages, AncestorCellsMergeOverBrothersWhoShareThem) {
    BookDocument& doc = BookClan(9);
    BookPageStyle& style = Style(doc);
    BookEntry a, b, c;
    for (BookEntry* e : {&a, &b, &c}) {
        e->generation = 7;
        e->page = 3;
        e->ancestorLines = {L"王德", L"王甲甲", L"王甲戊"};
    }
    // Different relations make the 次第 cells read differently, so that column stays apart although
    // the ancestors are the same.
    a.relation = 1;
    b.relation = 2;
    // Same great-grandfather, grandfather and father: all three columns merge, 次第 not.
    for (int kind = 0; kind < 3; ++kind) EXPECT_TRUE(style.MergesDown(&a, &b, kind, true, 3)) << kind;
    EXPECT_FALSE(style.MergesDown(&a, &b, 3, true, 3));
    EXPECT_NE(style.CellText(&a, 3), style.CellText(&b, 3));
    // Another father: 曾祖 and 祖父 merge only.
    c.ancestorLines[2] = L"王甲己";
    EXPECT_TRUE(style.MergesDown(&b, &c, 0, true, 3));
    EXPECT_TRUE(style.MergesDown(&b, &c, 1, true, 3));
    EXPECT_FALSE(style.MergesDown(&b, &c, 2, true, 3));
    // A column merges only under a merged one, on the same page, in the same generation.
    EXPECT_FALSE(style.MergesDown(&a, &b, 1, false, 3));
    // Both entries stand on page 3, so asking for page 4 must refuse the merge.
    EXPECT_FALSE(style.MergesDown(&a, &b, 0, true, 4));
    // Changed last, because the checks of b against c above need both in generation 7.
    b.generation = 8;
    EXPECT_FALSE(style.MergesDown(&a, &b, 0, true, 3));
}

TEST_F(BookTablePages, ARowContinuedOnTheNextPageIsDrawnThereAgain) {
    BookDocument& doc = BookClan(9, LongText(50000));
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    ASSERT_NO_FATAL_FAILURE(ExpectTheLongTextRunsOn(doc));
    const BookEntry* e = Find(doc.firstEntry, L"王乙甲");
    m_titles = std::make_unique<TitleHold>(m_context);
    PagePicture picture(kPageWidth, kPageHeight);
    // The page after the one where the entry begins, which its long text must reach.
    ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, e->page + 1));
    const auto& rows = Style(doc).LastDrawnRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().entry, e);
    // It fills the page: the text goes on.
    EXPECT_EQ(rows.size(), 1u);
    picture.Save(L"book-table-continued.png");
}

}  // namespace
