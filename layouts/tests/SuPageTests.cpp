// 苏式 in free column widths through the book's own pagination: a clan built
// through the linking code, its model built by the book, the body paginated
// on a screen DC and the pages drawn into a picture in memory.
#include "layouts/SuStyle.h"
#include "layouts/tests/StylePagesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SuPages : public StylePages {
protected:
    BookDocument& SuClan(const std::wstring& longText = {}) {
        MakeClan(4, longText);
        BookDocument& doc = Book();
        EXPECT_TRUE(Build(doc));
        return doc;
    }
};

TEST_F(SuPages, ColumnsStandFromTheRightAndPaginateStably) {
    m_generations = 3;
    BookDocument& doc = SuClan();
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    EXPECT_NE(dynamic_cast<SuStyle*>(&doc.Style()), nullptr);
    EXPECT_GT(pages, 1);
    const BookEntry* previous = nullptr;
    int columns = 0, lineages = 0;
    for (const BookEntry* e = doc.firstEntry; e; previous = e, e = e->Next()) {
        const std::string who = Narrow(Wide(e->displayName));
        ASSERT_NE(e->page, -1) << who;
        if (e->nameOnly || e->continuation) continue;
        ++columns;
        EXPECT_GT(e->Position(0), 0) << who;
        EXPECT_LE(e->columnPosition, kPageWidth) << who;
        if (!previous) continue;
        if (e->lineageStart) {
            ++lineages;
            EXPECT_GT(e->page, previous->page + previous->partCount) << who;
        } else if (previous->page == e->page && previous->columnPosition >= 0) {
            // Leftwards, each column where the one before ended (after the
            // generation column of a new generation).
            EXPECT_EQ(e->columnPosition, previous->columnPosition - previous->Position(0) -
                                             (previous->generationStart ? doc.generationLabelWidth + 1000 : 0))
                << who;
        }
    }
    EXPECT_GE(columns, 31);
    const auto once = Placements(doc);
    int again = 0;
    ASSERT_TRUE(Repaginate(doc, &again));
    EXPECT_EQ(again, pages);
    EXPECT_EQ(Placements(doc), once);
    EXPECT_TRUE(m_shown.empty());
    // An entry that starts a lineage in the middle of a page starts a new one.
    BookEntry* middle = doc.firstEntry->Next()->Next();
    ASSERT_EQ(middle->page, doc.firstEntry->page);
    middle->lineageStart = 1;
    ASSERT_TRUE(Repaginate(doc, &again));
    EXPECT_GT(middle->page, doc.firstEntry->Next()->page);
    EXPECT_EQ(again, pages + 1);
    (void)lineages;
}

TEST_F(SuPages, AGenerationColumnStandsBeforeEachFirstPersonOfAGeneration) {
    for (bool atTop : {false, true}) {
        SCOPED_TRACE(atTop);
        m_settings.Set(layout::kSuGenerationAtTop, atTop);
        BookDocument& doc = SuClan();
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        int starts = 0;
        for (const BookEntry* e = doc.firstEntry; e && e->Next(); e = e->Next()) {
            const BookEntry* n = e->Next();
            if (n->page != e->page || n->lineageId != e->lineageId || e->columnPosition < 0) continue;
            const int gap = e->columnPosition - e->Position(0) - n->columnPosition;
            const int column = doc.generationLabelWidth + 1000;
            // The gap left of an entry is its own generation column, when it has one.
            const int expected = e->generationStart && !atTop ? column : 0;
            EXPECT_EQ(gap, expected) << Narrow(Wide(e->displayName));
            if (e->generationStart) ++starts;
        }
        EXPECT_GT(starts, 1);
    }
}

TEST_F(SuPages, SplitForTwoColumnsMakesEqualHalves) {
    struct Case {
        const wchar_t* text;
        const wchar_t* split;
        int count, firstUnits, firstCount;
    };
    const Case cases[] = {
        {L"", L"", 0, 0, 0},
        {L"长", L"长\u3000\u3000\u3000", 4, 2, 2},
        {L"长子", L"长子\u3000\u3000", 4, 2, 2},
        {L"王德子", L"王德\u3000子", 4, 2, 2},
        {L"王德长子之", L"王德长\u3000子之", 6, 3, 3},
        {L"\U00020000德子", L"\U00020000德\u3000子", 4, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        KString text = c.text;
        int units = -1, count = -1;
        EXPECT_EQ(SplitForTwoColumns(text, &units, &count), c.count);
        EXPECT_EQ(Wide(text), c.split);
        EXPECT_EQ(units, c.firstUnits);
        EXPECT_EQ(count, c.firstCount);
    }
    // One more before the space where the later half is asked to be shorter.
    KString text = L"王德长子之";
    int units = 0, count = 0;
    SplitForTwoColumns(text, &units, &count, true);
    EXPECT_EQ(Wide(text), L"王德长子\u3000之");
}

TEST_F(SuPages, AThreePartTopBarTitleShowsItsThirdPartWhereTheLineageStarts) {
    const KString title = L"上部；下部；始部";
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(title, 1, true)), L"始部");
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(title, 2, true)), L"始部");
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(title, 3, false)), L"上部");
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(title, 4, false)), L"下部");
    const KString two = L"单页；双页";
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(two, 1, true)), L"单页");
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(two, 2, false)), L"双页");
    EXPECT_EQ(Wide(SuStyle::TopBarTitlePart(L"王氏世系", 2, false)), L"王氏世系");
}

// The top of 王德's name in the name row of page 1, with the name row as long
// as the longest name or fixed at three names' height.
TEST_F(SuPages, AShortNameIsSqueezedToTheFixedHeightAndBottomAlignedOtherwise) {
    int tops[2] = {0, 0};
    for (int fixed : {0, 3}) {
        SCOPED_TRACE(fixed);
        m_settings.Set(layout::kSuFixedNameHeight, static_cast<std::uint8_t>(fixed));
        BookDocument& doc = SuClan();
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        const BookEntry* e = Find(doc.firstEntry, L"王德");
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(doc.longestNameLength, 3);
        m_titles = std::make_unique<TitleHold>(m_context);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_TRUE(doc.DrawPage(picture.canvas.Dc(), kPageWidth, kPageHeight, e->page, false));
        if (fixed == 3) picture.Save(L"su-free-page1.png");
        const RECT area = BodyArea(doc, e->page);
        SuStyle& su = static_cast<SuStyle&>(doc.Style());
        int father = 0, generation = 0, name = 0;
        su.GetSuHeaderRows(&father, &generation, &name);
        ASSERT_GT(name, 0);
        const int right = e->columnPosition - (e->generationStart ? doc.generationLabelWidth + 1000 : 0);
        const int x = right - e->Position(0) / 2;
        int rowTop = area.top + (father > 0 ? father + 100 : 0) + (generation > 0 ? generation + 100 : 0);
        if (doc.layout.Get(layout::kSuLineageTopBarTitle)) rowTop += doc.topBandHeight;
        tops[fixed ? 1 : 0] =
            picture.FirstInkRow(x - doc.nameCellWidth / 3, x + doc.nameCellWidth / 3, rowTop + 100, rowTop + name);
        EXPECT_GE(tops[fixed ? 1 : 0], rowTop) << "ink in the name row";
    }
    // Bottom-aligned, a two-character name starts one cell lower; squeezed
    // into three cells it starts at the row's top.
    EXPECT_GT(tops[0] - tops[1], 600);
}

TEST_F(SuPages, TheLastColumnOfAPageRulesOnToTheTablesLeftEdge) {
    BookDocument& doc = SuClan();
    // Wide enough that the whole clan stands on one page with room to spare.
    const int width = 4 * kPageWidth;
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages, width, kPageHeight));
    ASSERT_EQ(pages, 1);
    m_titles = std::make_unique<TitleHold>(m_context);
    PagePicture picture(width, kPageHeight);
    ASSERT_TRUE(doc.DrawPage(picture.canvas.Dc(), width, kPageHeight, 1, false));
    picture.Save(L"su-free-last-column.png");
    RECT area = {0, 0, width, kPageHeight};
    doc.DrawPageFrame(doc.FindEntryOnPage(1), 1, &area, nullptr, nullptr, false, true);
    const BookEntry* last = nullptr;
    for (const BookEntry* e = doc.firstEntry; e && e->page == 1; e = e->Next())
        if (e->columnPosition >= 0) last = e;
    ASSERT_NE(last, nullptr);
    SuStyle& su = static_cast<SuStyle&>(doc.Style());
    const int header = su.GetSuHeaderRows(nullptr, nullptr, nullptr);
    const int top = area.top + (doc.layout.Get(layout::kSuLineageTopBarTitle) ? doc.topBandHeight : 0);
    const int y = top + header - 50;  // the rule under the header rows
    const int lastLeft = last->columnPosition - last->Position(0);
    ASSERT_GT(lastLeft - area.left, 4000);
    // Between the table's left edge and the last column: the rule, and nothing under it.
    EXPECT_GT(picture.Ink({area.left + 500, y - 60, lastLeft - 500, y + 60}), (lastLeft - area.left - 1000) / 40);
    EXPECT_EQ(picture.Ink({area.left + 500, y + 600, lastLeft - 500, y + 2000}), 0);
}

TEST_F(SuPages, ALongTextContinuesAtItsOffsetsAndAPageTooNarrowStillPlaces) {
    BookDocument& doc = SuClan(std::wstring(50000, L'居'));
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    const BookEntry* e = Find(doc.firstEntry, L"王乙甲");
    ASSERT_NE(e, nullptr);
    ASSERT_GT(e->partCount, 2);
    int previous = 0;
    for (int i = 0; i < e->partCount; ++i) {
        EXPECT_GT(e->PartStart(i), previous) << i;
        previous = e->PartStart(i);
    }
    EXPECT_GT(previous, 32767);
    // A page narrower than one column still takes an entry a page.
    ASSERT_TRUE(Repaginate(doc, &pages, 9000, kPageHeight));
    for (const BookEntry* x = doc.firstEntry; x; x = x->Next()) EXPECT_NE(x->page, -1) << Narrow(Wide(x->displayName));
    EXPECT_TRUE(m_shown.empty());
}

}  // namespace
