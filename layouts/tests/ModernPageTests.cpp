// The modern chart styles (现代欧式, 现代吊线式 and their 后转 forms) through
// the book's own pagination: a clan built through the linking code, its model
// built by the book, the body paginated on a screen DC and the pages drawn
// into a picture in memory.
#include "layouts/ModernStyles.h"
#include "layouts/tests/StylePagesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

constexpr int kModernStyles[] = {5, 6, 7, 8};

class ModernPages : public StylePages {
protected:
    // The clan in that style, its model built and its body paginated by the
    // book at the fixture's page size; false when the pagination failed.
    bool PaginateClan(int style, int* pages, const std::wstring& longText = {}) {
        MakeClan(style, longText);
        BookDocument& doc = Book();
        EXPECT_TRUE(Build(doc));
        return Repaginate(doc, pages);
    }
    static ModernStyle& Modern(BookDocument& doc) { return static_cast<ModernStyle&>(doc.Style()); }
    // The clan in that style paginated and its first page drawn into picture.
    void DrawFirstPage(int style, PagePicture& picture) {
        int pages = 0;
        ASSERT_TRUE(PaginateClan(style, &pages));
        m_titles = std::make_unique<TitleHold>(m_context);
        ASSERT_TRUE(DrawBookPage(*m_doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    }
};

TEST_F(ModernPages, EachStylePlacesEveryEntryOnceAndPaginatesStably) {
    for (int style : kModernStyles) {
        SCOPED_TRACE(style);
        int pages = 0;
        ASSERT_TRUE(PaginateClan(style, &pages));
        BookDocument& doc = *m_doc;
        EXPECT_NE(dynamic_cast<ModernStyle*>(&doc.Style()), nullptr);
        EXPECT_GT(pages, 1);
        EXPECT_LT(pages, 40);
        const int usable = kPageWidth - 1000;
        int last = 1, placed = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            ASSERT_NE(e->page, -1) << Narrow(Wide(e->displayName));
            EXPECT_GE(e->page, last) << Narrow(Wide(e->displayName));
            last = e->page;
            if (e->continuation) continue;
            ++placed;
            EXPECT_GT(e->columnPosition, 0) << Narrow(Wide(e->displayName));
            EXPECT_LE(e->columnPosition, usable) << Narrow(Wide(e->displayName));
            // The block ends inside the usable width.
            EXPECT_LE(Modern(doc).GetModernFixedWidth(e, true) + e->Position(0), e->columnPosition)
                << Narrow(Wide(e->displayName));
        }
        EXPECT_GE(placed, 31);
        const std::vector<Placed> once = Placements(doc);
        int again = 0;
        ASSERT_TRUE(Repaginate(doc, &again));
        EXPECT_EQ(again, pages);
        EXPECT_EQ(Placements(doc), once);
        EXPECT_TRUE(m_shown.empty());
    }
}

TEST_F(ModernPages, BlocksKeepAFamilyTogetherUnderItsFather) {
    for (int style : {5, 6}) {
        SCOPED_TRACE(style);
        int pages = 0;
        ASSERT_TRUE(PaginateClan(style, &pages));
        BookDocument& doc = *m_doc;
        ModernStyle& m = Modern(doc);
        const int cell = doc.bodyCellWidth;
        ASSERT_GT(cell, 0);
        std::map<std::uint32_t, const BookEntry*> byId;
        int sons = 0, lasts = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            byId[e->personId] = e;
            const std::string who = Narrow(Wide(e->displayName));
            // Six characters a line at least, or all of a shorter text.
            const int chars = std::min(e->body.GetLength() - m.TextStart(e), 6);
            if (chars > 0 && e->PartStart(0) == -1) {
                EXPECT_GE(e->Position(0), chars * cell) << who;
            }
            // The last entry of a lineage takes what is left of its band.
            if (!e->Next() || e->Next()->lineageId != e->lineageId) {
                ++lasts;
                EXPECT_EQ(m.GetModernFixedWidth(e, true) + e->Position(0), e->columnPosition) << who;
            }
            // A son on his father's page stands under his father's block.
            auto f = byId.find(static_cast<std::uint32_t>(e->fatherId));
            if (e->fatherId <= 0 || f == byId.end() || f->second->page != e->page ||
                f->second->lineageId != e->lineageId)
                continue;
            const BookEntry* father = f->second;
            const int fatherStart = -father->columnPosition;
            const int fatherEnd = fatherStart + m.GetModernFixedWidth(father, true) + father->Position(0);
            const int start = -e->columnPosition;
            EXPECT_GE(start, fatherStart) << who;
            EXPECT_LT(start, fatherEnd) << who;
            ++sons;
        }
        EXPECT_GT(sons, 10);
        EXPECT_GE(lasts, 1);
    }
}

TEST_F(ModernPages, AFatherWhoseSonsNeedMoreWidthSpansThem) {
    // 王甲戊's two sons carry long texts: their blocks need more than his own
    // short text, so his block grows to the width of their band.
    MakeClan(5);
    BookDocument& doc = Book();
    ASSERT_TRUE(Build(doc));
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    BookEntry* father = const_cast<BookEntry*>(Find(doc.firstEntry, L"王甲戊"));
    ASSERT_NE(father, nullptr);
    const int narrow = father->Position(0);
    std::vector<BookEntry*> sons;
    for (BookEntry* e = doc.firstEntry; e; e = e->Next())
        if (e->fatherId == static_cast<std::int32_t>(father->personId) && e->lineageId == father->lineageId)
            sons.push_back(e);
    ASSERT_EQ(sons.size(), 2u);
    for (BookEntry* s : sons) s->body += LongText(80).c_str();
    ASSERT_TRUE(Repaginate(doc, &pages));
    ASSERT_EQ(sons[1]->page, father->page);
    ModernStyle& m = Modern(doc);
    // Both sons stand under the father's block, which grew for them.
    const int fatherEnd = -father->columnPosition + m.GetModernFixedWidth(father, true) + father->Position(0);
    EXPECT_GT(father->Position(0), narrow);
    EXPECT_GT(fatherEnd, -sons[1]->columnPosition);
    EXPECT_GE(-sons[1]->columnPosition,
              -sons[0]->columnPosition + m.GetModernFixedWidth(sons[0], true) + sons[0]->Position(0) + 1000);
}

TEST_F(ModernPages, EveryLineageStartsANewPage) {
    m_generations = 3;
    for (int style : {5, 8}) {
        SCOPED_TRACE(style);
        int pages = 0;
        ASSERT_TRUE(PaginateClan(style, &pages));
        std::set<int> lineages;
        const BookEntry* previous = nullptr;
        int starts = 0;
        for (const BookEntry* e = m_doc->firstEntry; e; previous = e, e = e->Next()) {
            lineages.insert(e->lineageId);
            if (previous && previous->lineageId != e->lineageId) {
                ++starts;
                EXPECT_GT(e->page, previous->page + previous->partCount) << Narrow(Wide(e->displayName));
            }
        }
        EXPECT_GT(lineages.size(), 2u);
        EXPECT_EQ(starts + 1, static_cast<int>(lineages.size()));
    }
}

TEST_F(ModernPages, ALongTextRunsOnAtItsRecordedOffsetsWithItsPartWidths) {
    // 50,000 characters: offsets past 32,767 are kept as they are.
    int pages = 0;
    ASSERT_TRUE(PaginateClan(5, &pages, LongText(50000)));
    const BookEntry* e = Find(m_doc->firstEntry, L"王乙甲");
    ASSERT_NE(e, nullptr);
    ASSERT_GE(e->partCount, 3);
    int previous = 0;
    for (int i = 0; i < e->partCount; ++i) {
        EXPECT_GT(e->PartStart(i), previous) << i;
        EXPECT_LT(e->PartStart(i), e->body.GetLength()) << i;
        EXPECT_GT(e->Position(i + 1), 0) << i;
        previous = e->PartStart(i);
        EXPECT_EQ(FirstOnPage(*m_doc, e->page + i + 1), e) << i;
    }
    EXPECT_GT(previous, 32767);
    EXPECT_EQ(e->PartStart(e->partCount), -1);
    EXPECT_LE(e->page + e->partCount, pages);
    const std::vector<Placed> once = Placements(*m_doc);
    int again = 0;
    ASSERT_TRUE(Repaginate(*m_doc, &again));
    EXPECT_EQ(again, pages);
    EXPECT_EQ(Placements(*m_doc), once);
}

TEST_F(ModernPages, TheNarrowestWidthOfAText) {
    int pages = 0;
    ASSERT_TRUE(PaginateClan(5, &pages));
    BookDocument& doc = *m_doc;
    ModernStyle& m = Modern(doc);
    BookEntry probe;
    probe.body = LongText(60).c_str();
    const int cell = doc.bodyCellWidth, pitch = doc.GetLinePitch(doc.bodyFont);
    ASSERT_GT(cell, 0);
    ASSERT_GT(pitch, 0);
    bool fits = true;
    // Four lines: fifteen characters each.
    EXPECT_EQ(m.FitModernTextWidth(30000, 4 * pitch, &probe, 0, true, &fits), 15 * cell);
    EXPECT_TRUE(fits);
    // From offset 30: two lines of fifteen.
    EXPECT_EQ(m.FitModernTextWidth(30000, 2 * pitch, &probe, 30, true, &fits), 15 * cell);
    // Not all of it fits in the width: the width given, not fitting.
    EXPECT_EQ(m.FitModernTextWidth(10 * cell, 2 * pitch, &probe, 0, true, &fits), 10 * cell);
    EXPECT_FALSE(fits);
    // Fewer than six characters of room, a band lower than one line, no width.
    EXPECT_EQ(m.FitModernTextWidth(5 * cell, 40 * pitch, &probe, 0, true, &fits), -1);
    EXPECT_EQ(m.FitModernTextWidth(30000, pitch / 2, &probe, 0, true, &fits), -1);
    EXPECT_EQ(m.FitModernTextWidth(0, 4 * pitch, &probe, 0, true, &fits), -1);
    EXPECT_FALSE(fits);
    // A short text: all of it on one line; nothing left: 0, fitting.
    probe.body = L"葬祖山";
    EXPECT_EQ(m.FitModernTextWidth(30000, pitch, &probe, 0, true, &fits), 3 * cell);
    EXPECT_EQ(m.FitModernTextWidth(30000, pitch, &probe, 3, true, &fits), 0);
    EXPECT_TRUE(fits);
    // The band geometry: no bands or a page too low has none.
    RECT r = {0, 0, 10000, 900};
    EXPECT_FALSE(m.GetModernBandRect(0, &r));
    doc.generationsPerTable = 0;
    RECT whole = {0, 0, 10000, 20000};
    ASSERT_TRUE(m.GetModernBandRect(0, &whole));
    EXPECT_EQ(whole.top, 500);
    EXPECT_EQ(whole.bottom, 19500);
}

TEST_F(ModernPages, AnEntryWiderThanThePageIsClippedNotSentOnForEver) {
    // A name of 20 characters and two wide photos on a page narrower than
    // the block: each such entry still gets a page of its own.
    m_settings.Set(layout::kPhotoSize, static_cast<std::int32_t>((6000 << 16) | 6000));
    MakeClan(6);
    BookDocument& doc = Book();
    ASSERT_TRUE(Build(doc));
    BookEntry* wide = const_cast<BookEntry*>(Find(doc.firstEntry, L"王甲丙"));
    ASSERT_NE(wide, nullptr);
    wide->displayName = L"王甲丙乙丁戊己庚辛壬癸子丑寅卯辰巳午未申";
    wide->photo1 = kEmptyPhotoFrame;
    wide->photo2 = kEmptyPhotoFrame;
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages, 14000, kPageHeight));
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) EXPECT_NE(e->page, -1) << Narrow(Wide(e->displayName));
    EXPECT_NE(wide->columnPosition, -1);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(ModernPages, BodyTextTallerThanABandStopsWithAMessage) {
    // 51 points on a low page: not one line fits into a band, on any page.
    MakeClan(5);
    m_settings.Set(layout::kBodyFont, FontSpec{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 511)});
    BookDocument& doc = Book();
    Build(doc);
    int pages = 0;
    m_shown.clear();
    EXPECT_FALSE(Repaginate(doc, &pages, kPageWidth, 30000));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].find(L"无法排入任何谱文"), std::wstring::npos);
    // At the full height the same book paginates.
    m_shown.clear();
    EXPECT_TRUE(Repaginate(doc, &pages));
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(ModernPages, HangingLineStylesDrawACircleAtEachSon) {
    for (int style : {5, 6, 8}) {
        SCOPED_TRACE(style);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_NO_FATAL_FAILURE(DrawFirstPage(style, picture));
        BookDocument& doc = *m_doc;
        const RECT area = BodyArea(doc, 1);
        int sons = 0, ringed = 0;
        for (const BookEntry* e = doc.firstEntry; e && e->page == 1; e = e->Next()) {
            if (e->level < 1 || e->columnPosition < 0) continue;
            ++sons;
            RECT band = area;
            ASSERT_TRUE(Modern(doc).GetModernBandRect(e->level, &band));
            const int x = area.right - 500 - e->columnPosition + 1000 + doc.nameCellWidth / 2;
            const int y = band.top - 500;
            // The ring: ink at radius 420 left, right and below, none inside.
            auto inked = [&](int px, int py) { return picture.Ink({px - 60, py - 60, px + 60, py + 60}) > 0; };
            const bool ring = inked(x - 420, y) && inked(x + 420, y) && inked(x, y + 420) &&
                              picture.Ink({x + 60, y - 240, x + 240, y - 60}) == 0;
            if (ring) ++ringed;
        }
        EXPECT_GT(sons, 3);
        EXPECT_EQ(ringed, style == 5 ? 0 : sons);
        if (style == 6) picture.Save(L"modern-hanging-line-page1.png");
    }
}

// The lineage name and the generation labels of a lineage's first page
// stand in their columns left of the body, in every modern style: the name
// centred in its column, the gap before the first block's name clear of the
// labels.
TEST_F(ModernPages, TheLineageNameAndTheGenerationLabelsStandInTheirColumns) {
    for (int style : kModernStyles) {
        SCOPED_TRACE(style);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_NO_FATAL_FAILURE(DrawFirstPage(style, picture));
        BookDocument& doc = *m_doc;
        if (style == 6) picture.Save(L"modern-generation-column.png");
        const RECT area = BodyArea(doc, 1);
        const int G = doc.generationLabelWidth + 1000;
        ASSERT_GT(doc.generationLabelWidth, 0);
        for (int band = 0; band < 2; ++band) {
            SCOPED_TRACE(band);
            RECT r = area;
            ASSERT_TRUE(Modern(doc).GetModernBandRect(band, &r));
            // Every band starts with a block at the usable width's left:
            // 500 + its 1000 gap before the name; the hanging line is right of it.
            const int top = r.top, bottom = r.top + 3 * doc.generationCellHeight + 2000;
            EXPECT_EQ(picture.Ink({area.left + 150, top, area.left + 1400, bottom}), 0);
            EXPECT_GT(picture.Ink({area.left - G - 100, top, area.left - 100, bottom}), 20);
        }
        const int N = std::max(doc.lineageNameCellWidth, doc.bodyCellWidth) + 2000;
        const int columnLeft = area.left - 100 - G - N;
        const RECT name = picture.InkBox({columnLeft + 150, area.top, columnLeft + N - 150, area.top + 8000});
        ASSERT_LT(name.left, name.right);
        EXPECT_NEAR((name.left + name.right) / 2, columnLeft + N / 2, 200);
    }
}

TEST_F(ModernPages, TheCarryOverHeadingStandsAboveItsBand) {
    m_settings.Set(layout::kModernNoTopBarTitle, true);
    // The ink between the heading's line and the first band of page 1, with
    // and without a heading in the first text.
    auto inkAbove = [&](int style, bool heading) {
        MakeClan(style);
        BookDocument& doc = Book();
        EXPECT_TRUE(Build(doc));
        BookEntry* head = doc.firstEntry;
        EXPECT_EQ(head->level, 0);
        if (heading) head->body = KString(L"\x01\x03上接第十二页\x02\x03") + head->body;
        int pages = 0;
        EXPECT_TRUE(Repaginate(doc, &pages));
        ModernStyle& m = Modern(doc);
        EXPECT_EQ(m.TextStart(head), heading && style == 7 ? 10 : 0);
        m_titles = std::make_unique<TitleHold>(m_context);
        PagePicture picture(kPageWidth, kPageHeight);
        EXPECT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
        if (heading && style == 7) picture.Save(L"modern-carry-over-page1.png");
        const RECT area = BodyArea(doc, 1);
        RECT band = area;
        EXPECT_TRUE(m.GetModernBandRect(0, &band));
        const int x = area.right - 500 - head->columnPosition;
        const int cellH = doc.bodyCellHeight;
        return picture.Ink({x, band.top - cellH - 250, x + 6 * doc.bodyCellWidth, band.top - 300});
    };
    EXPECT_GT(inkAbove(7, true), inkAbove(7, false) + 50);
    // Without the 后转 the mark is a run like any other: nothing stands above the band.
    EXPECT_EQ(inkAbove(5, true), inkAbove(5, false));
}

TEST_F(ModernPages, TheTopBarTitleInOneLineTwoColumnsOrColumnsOfFive) {
    struct Mode {
        int mode, style;
    };
    // Six characters: one line of six, two lines of three, columns of five and one.
    const Mode modes[] = {{0, 5}, {6, 8}, {1, 6}, {7, 7}, {2, 5}, {8, 8}};
    const int expected[][2] = {{6, 1}, {6, 1}, {3, 2}, {3, 2}, {2, 5}, {2, 5}};
    for (size_t i = 0; i < std::size(modes); ++i) {
        const Mode& m = modes[i];
        SCOPED_TRACE(m.mode);
        m_settings.Set(layout::kTopBarText, static_cast<std::int32_t>(m.mode));
        MakeClan(m.style);
        BookDocument& doc = Book();
        ASSERT_TRUE(Build(doc));
        doc.firstEntry->topBarText = L"王氏长房支系";
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        m_titles = std::make_unique<TitleHold>(m_context);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
        if (m.mode == 7) picture.Save(L"modern-top-bar-mode7.png");
        const RECT area = BodyArea(doc, 1);
        const int x = area.right - 500 - doc.firstEntry->columnPosition;
        ASSERT_NE(doc.topBandFont, nullptr);
        const int cell = doc.topBandFont->cellWidth, cellH = doc.topBandFont->cellHeight;
        // The frame's top band, above the carry-over headings' line in the 后转 styles.
        const int turn = m.style == 7 || m.style == 8 ? doc.frameFonts.headerLine->cellHeight + 500 : 0;
        const int bandBottom = area.top - 100 - turn;
        const RECT box =
            picture.InkBox({x + 100, bandBottom - doc.topBandHeight + 150, x + 8 * cell, bandBottom - 150});
        const int columns = (box.right - box.left + cell / 2) / cell, rows = (box.bottom - box.top + cellH / 2) / cellH;
        EXPECT_EQ(columns, expected[i][0]);
        EXPECT_EQ(rows, expected[i][1]);
    }
}

// A band of a hanging-line page without an entry gets a line across the page
// when the entry the next page begins with stands in that band of the same
// lineage: the line leads to him.
TEST_F(ModernPages, AnEmptyBandLeadingToTheNextPageIsRuledAcross) {
    for (int style : {5, 6}) {
        SCOPED_TRACE(style);
        int pages = 0;
        ASSERT_TRUE(PaginateClan(style, &pages));
        BookDocument& doc = *m_doc;
        const int N = doc.generationsPerTable;
        ASSERT_GE(N, 3);
        m_titles = std::make_unique<TitleHold>(m_context);
        int checked = 0;
        for (int page = 1; page < pages; ++page) {
            const BookEntry* next = FirstOnPage(doc, page + 1);
            if (!next || next->page != page + 1 || next->level < 1 || next->level > N - 2) continue;
            bool used = false;
            for (const BookEntry* e = doc.firstEntry; e; e = e->Next())
                if (e->page == page && e->level == next->level && e->columnPosition >= 0) used = true;
            if (used || FirstOnPage(doc, page)->lineageId != next->lineageId) continue;
            PagePicture picture(kPageWidth, kPageHeight);
            ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, page));
            const RECT area = BodyArea(doc, page);
            const int pitch = (area.bottom - area.top - N * 100 + 100) / N + 100;
            const int y = pitch * next->level + area.top - 600;
            // Ink along most of the width at that height.
            int inked = 0;
            for (int x = area.left + 1000; x < area.right - 1000; x += 1000)
                if (picture.Ink({x, y - 40, x + 20, y + 40}) > 0) ++inked;
            const int steps = (area.right - area.left - 2000) / 1000;
            if (style == 6)
                EXPECT_GT(inked, steps * 9 / 10) << "page " << page;
            else
                EXPECT_LT(inked, steps / 2) << "page " << page;
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

TEST_F(ModernPages, AnUnnamedMemberLeftOutTakesNoSpaceAndIsNeverSplit) {
    m_settings.Set(layout::kNoUnnamedMembers, true);
    MakeClan(5);
    BookDocument& doc = Book();
    ASSERT_TRUE(Build(doc));
    BookEntry* unnamed = const_cast<BookEntry*>(Find(doc.firstEntry, L"王甲乙"));
    ASSERT_NE(unnamed, nullptr);
    unnamed->displayName = L"失讳";
    unnamed->body += LongText(3000).c_str();  // would run over pages if it were placed
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    EXPECT_NE(unnamed->page, -1);
    EXPECT_EQ(unnamed->columnPosition, -1);
    EXPECT_EQ(unnamed->partCount, 0);
    EXPECT_EQ(unnamed->measuredExtent, 0);
    // The entry after it takes the page and band room it would have had.
    const BookEntry* next = unnamed->Next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->page, unnamed->page);
    // With the unnamed members printed its long text runs on.
    m_settings.Set(layout::kNoUnnamedMembers, false);
    BookDocument& printed = Book();
    ASSERT_TRUE(Build(printed));
    BookEntry* shown = const_cast<BookEntry*>(Find(printed.firstEntry, L"王甲乙"));
    shown->displayName = L"失讳";
    shown->body += LongText(3000).c_str();
    ASSERT_TRUE(Repaginate(printed, &pages));
    EXPECT_GT(shown->partCount, 0);
    EXPECT_GE(shown->columnPosition, 0);
}

}  // namespace
