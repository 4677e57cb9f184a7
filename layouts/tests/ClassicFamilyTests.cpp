// 欧式 arranged by family, measured: with three generations a lineage block
// the clan's blocks of generations 4 and 5 are spliced under their fathers
// in generation 3, and a family whose generations its bands do not show
// stands left of every column of the page behind a generation column of
// its own.
#include "layouts/tests/ClassicFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ClassicFamily : public ClassicBook {
protected:
    static constexpr int kGap = 1500;  // after an entry's text

    // The clan in 欧式, three generations a block, arranged by family.
    BookDocument& FamilyClan(int* pages) {
        m_generations = 3;
        m_settings.Set(layout::kOuArrangeByFamily, true);
        return PaginatedClan(0, pages);
    }

    // Where the text of an entry placed with its whole text ends on the left.
    static int LeftEnd(const BookDocument& doc, const BookEntry* e) {
        return e->columnPosition - (doc.nameCellWidth + 1000) - e->Position(0);
    }

    // The body width the page's bands start with.
    int StartRoom(BookDocument& doc, int page) {
        RECT r = {0, 0, m_pageWidth, kPageHeight};
        doc.DrawPageFrame(EntryOnPage(doc, page), page, &r, nullptr, nullptr, false, true);
        return (r.right - r.left) - 1000;
    }
};

// The print order of the family arrangement: each son of a man of the third
// generation follows his father with his own sons.
const wchar_t* const kFamilyOrder[] = {
    L"王始祖", L"王德",   L"王甲甲", L"王甲戊", L"王甲寅", L"王甲卯",
    L"王甲己", L"王甲辰", L"王甲巳", L"王甲乙", L"王甲庚",
};

// The entries whose bands show other generations when they come: the band
// they take shows generations of another family (or none). first..last are
// the bands that their family then takes.
struct Relabelled {
    const wchar_t* name;
    int firstBand, lastBand;
};
const Relabelled kRelabelled[] = {
    {L"王甲戊", 0, 1},  // under 王甲甲: bands 0-1 show generations 4 and 5
    {L"王甲乙", 2, 2},  // 王甲甲's brother: band 2 shows 王甲戊's family no more
    {L"王甲庚", 0, 1},  // under 王甲乙
    {L"王仁", 1, 2},    // 王德's brother with his sons in band 2
    {L"王甲壬", 0, 1},  // under 王甲丙
    {L"王甲丁", 2, 2},  //
    {L"王甲子", 0, 1},  // under 王甲丁
};

bool IsRelabelled(const std::wstring& name) {
    return std::any_of(std::begin(kRelabelled), std::end(kRelabelled),
                       [&](const Relabelled& r) { return name == r.name; });
}

TEST_F(ClassicFamily, AFamilyUnderItsFatherStandsLeftOfThePageBehindItsOwnGenerations) {
    struct Case {
        const char* name;
        int width;
        bool onePage;
    };
    // A page wide enough for the whole clan, and the fixture's page.
    const Case cases[] = {{"one wide page", 400000, true}, {"pages of the fixture", kPageWidth, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pageWidth = c.width;
        int pages = 0;
        BookDocument& doc = FamilyClan(&pages);
        ASSERT_EQ(doc.generationsPerTable, 3);
        // The fixture: the sons' blocks are spliced under their fathers in one lineage.
        const BookEntry* e = doc.firstEntry;
        for (const wchar_t* name : kFamilyOrder) {
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(Wide(e->displayName), name);
            ASSERT_EQ(e->lineageId, doc.firstEntry->lineageId) << Narrow(name);
            e = e->Next();
        }
        if (c.onePage) {
            EXPECT_EQ(pages, 1);
        } else {
            EXPECT_GT(pages, 2);
        }
        const int G = Classic(doc).GenerationColumnWidth();
        ASSERT_GT(G, 0);
        int relabelled = 0, under = 0;
        for (int page = 1; page <= pages; ++page) {
            // The least room of all bands before each entry: W, or the left
            // end of the texts placed so far and the gap after them.
            int least = StartRoom(doc, page);
            const BookEntry* previous = nullptr;
            for (const BookEntry* x = doc.firstEntry; x; x = x->Next()) {
                if (x->page != page || x->columnPosition < 0) continue;
                const std::wstring name = Wide(x->displayName);
                SCOPED_TRACE(Narrow(name));
                ASSERT_EQ(x->partCount, 0);  // the clan's texts are short
                if (previous) {
                    if (IsRelabelled(name)) {
                        // Left of every column of the page, by the width of a generation column.
                        EXPECT_EQ(x->columnPosition, least - G);
                        ++relabelled;
                    } else {
                        EXPECT_GE(x->columnPosition, least);
                    }
                    // The first son of a family stands directly under his father.
                    if (IsRelabelled(Wide(previous->displayName)) && x->level == previous->level + 1) {
                        EXPECT_EQ(x->columnPosition, previous->columnPosition);
                        ++under;
                    }
                }
                least = std::min(least, LeftEnd(doc, x) - kGap);
                previous = x;
            }
        }
        // Each family (bar one that begins a page) was seen.
        EXPECT_GE(relabelled, c.onePage ? 7 : 4);
        EXPECT_GT(under, 2);
        // A second pagination places everything as the first did.
        const std::vector<Placement> once = Placements(doc);
        EXPECT_EQ(Paginate(doc), pages);
        EXPECT_EQ(Placements(doc), once);
    }
}

}  // namespace
