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
        ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, e->page));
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
    ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), width, kPageHeight, 1));
    picture.Save(L"su-free-last-column.png");
    RECT area = {0, 0, width, kPageHeight};
    doc.DrawPageFrame(FirstOnPage(doc, 1), 1, &area, nullptr, nullptr, false, true);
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

// 每列两行文字: equal slots from the right, two text lines a slot.
TEST_F(SuPages, TwoLineColumnsFillEqualSlotsFromTheRight) {
    m_settings.Set(layout::kSuColumnLayout, static_cast<std::uint8_t>(2));
    BookDocument& doc = SuClan(std::wstring(3000, L'居'));
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    SuStyle& su = static_cast<SuStyle&>(doc.Style());
    const RECT area = BodyArea(doc, 1);
    const SuStyle::SlotMetrics m = su.GetSuSlotMetrics(area.right - area.left);
    ASSERT_GT(m.count, 3);
    EXPECT_GE(m.width, m.line);
    EXPECT_LE(m.count * (m.width + 100) - 100, area.right - area.left);
    int checked = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
        const std::string who = Narrow(Wide(e->displayName));
        ASSERT_NE(e->page, -1) << who;
        if (e->columnPosition < 0) continue;
        EXPECT_LT(e->columnPosition, m.count) << who;
        EXPECT_GE(e->Position(0), 1) << who;
        const BookEntry* n = e->Next();
        if (!n || n->page != e->page || n->columnPosition < 0 || e->partCount > 0) continue;
        // The next entry takes the slot after this one's (and its generation column's).
        EXPECT_EQ(n->columnPosition, e->columnPosition - (e->generationStart ? 1 : 0) - e->Position(0)) << who;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    // The long text runs on over pages at its recorded offsets.
    const BookEntry* longer = Find(doc.firstEntry, L"王乙甲");
    ASSERT_GT(longer->partCount, 0);
    EXPECT_EQ(FirstOnPage(doc, longer->page + 1), longer);
    ASSERT_NO_FATAL_FAILURE(ExpectStableRepagination(doc, pages));
    m_titles = std::make_unique<TitleHold>(m_context);
    PagePicture picture(kPageWidth, kPageHeight);
    ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    picture.Save(L"su-two-line-page1.png");
    // A negative slot counter places nothing; no column on a page narrower than one.
    int slot = -1;
    EXPECT_EQ(su.FillSuTwoLineSlots(nullptr, area, &slot, m, longer, 0, 0, 0), 0);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(su.GetSuSlotMetrics(m.width / 2).count, 0);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(SuPages, TwoLineColumnsOnAPageNarrowerThanAColumnStopWithAMessage) {
    m_settings.Set(layout::kSuColumnLayout, static_cast<std::uint8_t>(2));
    BookDocument& doc = SuClan();
    int pages = 0;
    m_shown.clear();
    EXPECT_FALSE(Repaginate(doc, &pages, 5000, kPageHeight));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].find(L"无法排入任何谱文"), std::wstring::npos);
}

// 每列一行文字 and its side-by-side form: one text line a slot, the two-row
// notes and the birth-death blocks fitted into it.
class SuOneLinePages : public SuPages {
protected:
    // A text with a birth-death block, its short text below it and a note.
    static constexpr const wchar_t* kMarked =
        L"娶张氏\u037E生于道光三十年\u0380卒于咸丰元年\u037D葬祖山\n生子二\u0382长房次房\u0383居城南。";
    BookDocument& MarkedClan(int mode) {
        m_settings.Set(layout::kSuColumnLayout, static_cast<std::uint8_t>(mode));
        m_settings.Set(layout::kSideBySideDatesFont, FontSpec{L"宋体", fontword::Make(9)});  // 小五号
        BookDocument& doc = SuClan();
        for (BookEntry* e = doc.firstEntry; e; e = e->Next())
            if (e->level >= 2) e->body = KString(kMarked) + e->body;
        return doc;
    }
    // A probe entry of the book (so that the block reserve counts it) with that text.
    static BookEntry* Probe(BookDocument& doc, const std::wstring& text) {
        BookEntry* e = const_cast<BookEntry*>(Find(doc.firstEntry, L"王乙甲"));
        e->body = text.c_str();
        return e;
    }
};

TEST_F(SuOneLinePages, NotesAndBlocksPaginateStablyInBothModes) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        BookDocument& doc = MarkedClan(mode);
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        EXPECT_GT(pages, 1);
        SuStyle& su = static_cast<SuStyle&>(doc.Style());
        const SuStyle::SlotMetrics m = su.GetSuSlotMetrics(BodyArea(doc, 1).right - BodyArea(doc, 1).left);
        EXPECT_FALSE(m.twoLines);
        ASSERT_NE(doc.emphasisFont, nullptr);
        // Room for the note's two small columns in a slot.
        EXPECT_GE(m.width, 2 * doc.emphasisFont->cellWidth + 1000);
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            ASSERT_NE(e->page, -1) << Narrow(Wide(e->displayName));
            if (e->columnPosition >= 0) {
                EXPECT_LT(e->columnPosition, m.count);
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectStableRepagination(doc, pages));
        m_titles = std::make_unique<TitleHold>(m_context);
        PagePicture picture(kPageWidth, kPageHeight);
        ASSERT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 2));
        if (mode == 3) picture.Save(L"su-one-line-notes-page2.png");
        EXPECT_TRUE(m_shown.empty()) << Narrow(m_shown.empty() ? L"" : m_shown[0]);
        EXPECT_TRUE(su.Failure().empty());
    }
}

TEST_F(SuOneLinePages, TheSlotFillerPlacesWhatFitsAndSaysWhenANoteCannot) {
    BookDocument& doc = MarkedClan(3);
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    SuStyle& su = static_cast<SuStyle&>(doc.Style());
    const SuStyle::SlotMetrics m = su.GetSuSlotMetrics(30000);
    ASSERT_GT(m.count, 3);
    const int fh = doc.emphasisFont->cellHeight;
    // Used slots and code units placed of a text in slots of that height.
    struct Filled {
        int units, slots;
    };
    auto fill = [&](const std::wstring& text, int height, int slot = 3) {
        BookEntry* e = Probe(doc, text);
        su.BeginRun();
        const RECT area = {0, 0, 30000, height};
        const int before = slot;
        const int units = su.FillSuOneLineSlots(nullptr, area, &slot, m, e, 0, 0, 0);
        return Filled{units, before - slot};
    };
    const std::wstring note = L"\u0382长房次房三房\u0383";  // six characters: three rows
    // The note takes its three rows, not six: it fits a slot of 3.5 rows.
    Filled f = fill(note, 3 * fh + fh / 2);
    EXPECT_EQ(f.units, static_cast<int>(note.size()));
    EXPECT_EQ(f.slots, 1);
    EXPECT_TRUE(su.Failure().empty());
    // After a line of text the note goes to the next slot when the rest is too low.
    const std::wstring after = std::wstring(L"居城南") + note;
    f = fill(after, 3 * fh + fh / 2);
    EXPECT_EQ(f.units, static_cast<int>(after.size()));
    EXPECT_EQ(f.slots, 2);
    // A block with its short text below it takes one slot; a longer text
    // after the block continues in the next slot.
    const int tall = 40 * doc.bodyCellHeight;
    f = fill(L"\u037E生于道光\u0380卒于咸丰\u037D葬祖山", tall);
    EXPECT_EQ(f.slots, 1);
    f = fill(L"\u037E生于道光\u0380卒于咸丰\u037D葬于祖山之阳城南之东\n", tall);
    EXPECT_EQ(f.slots, 2);
    EXPECT_TRUE(su.Failure().empty());
    // A negative counter places nothing.
    f = fill(note, tall, -1);
    EXPECT_EQ(f.units, 0);
    EXPECT_EQ(f.slots, 0);
    // Unbalanced and nested marks: laid out, never a hang.
    f = fill(L"居\u0383城\u0382长\u0382房次\u0381南\u037D", tall);
    EXPECT_GT(f.units, 0);
    EXPECT_TRUE(su.Failure().empty());
    // A note taller than an empty slot fails the run; the warning quotes
    // the rest of the text, at most 200 characters.
    f = fill(L"\u0382" + std::wstring(1000, L'房') + L"\u0383", tall);
    EXPECT_EQ(f.units, 0);
    const std::wstring& failure = su.Failure();
    EXPECT_EQ(failure.rfind(L"纸张高度太小，无法放置双排文字！请在“版面设置”中将字体调小或调整纸张大小。\n\n"
                            L"要双排打印的原文如下：\n",
                            0),
              0u);
    EXPECT_NE(failure.find(std::wstring(200, L'房') + L"…"), std::wstring::npos);
    EXPECT_EQ(failure.find(std::wstring(201, L'房')), std::wstring::npos);
    EXPECT_TRUE(m_shown.empty());  // the style says nothing itself
}

// The failure of a note that no slot can hold is a result wherever the
// filler runs: while a page is drawn (the preview's WM_PAINT) and while the
// book is paginated; the warning is shown once a run.
TEST_F(SuOneLinePages, AnOversizedNoteEndsTheRunWithOneWarningWhereverItIsMet) {
    BookDocument& doc = MarkedClan(3);
    int pages = 0;
    ASSERT_TRUE(Repaginate(doc, &pages));
    BookEntry* e = const_cast<BookEntry*>(FirstOnPage(doc, 1));
    while (e && (e->columnPosition < 0 || e->partCount > 0)) e = e->Next();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->page, 1);
    const KString kept = e->body;
    e->body = KString((L"\u0382" + std::wstring(3000, L'房') + L"\u0383").c_str()) + kept;
    m_titles = std::make_unique<TitleHold>(m_context);
    PagePicture picture(kPageWidth, kPageHeight);
    m_shown.clear();
    EXPECT_FALSE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].rfind(L"纸张高度太小，无法放置双排文字！", 0), 0u);
    // Painted again: still no page, no second box.
    EXPECT_FALSE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    EXPECT_EQ(m_shown.size(), 1u);
    // Paginated again (as after the page set-up): the run stops with the warning.
    EXPECT_FALSE(Repaginate(doc, &pages));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1], m_shown[0]);
    // Without the note the book paginates and draws again.
    e->body = kept;
    m_shown.clear();
    EXPECT_TRUE(Repaginate(doc, &pages));
    EXPECT_TRUE(DrawBookPage(doc, picture.canvas.Dc(), kPageWidth, kPageHeight, 1));
    EXPECT_TRUE(m_shown.empty());
}

}  // namespace
